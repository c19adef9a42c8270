// The two ways the readers leave a tag in the caller's buffer, shared by
// the bare calls of every code.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>

namespace Bare
{
// Writes tag and its NUL, cut to the buffer.
inline void Copy(const wchar_t* tag, wchar_t* buffer, uint32_t bufferChars)
{
    const size_t length = std::min<size_t>(std::wcslen(tag), bufferChars - 1);
    std::wmemcpy(buffer, tag, length);
    buffer[length] = L'\0';
}

// Writes tag, then NULs to the end of the buffer.
inline void CopyPadded(const wchar_t* tag, wchar_t* buffer, uint32_t bufferChars)
{
    std::wcsncpy(buffer, tag, bufferChars - 1);  // pads with NULs
    buffer[bufferChars - 1] = L'\0';
}
} // namespace Bare
