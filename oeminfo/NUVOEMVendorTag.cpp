#include "NUVOEMVendorTag.h"

#include "HResultError.h"

#include <algorithm>
#include <cwchar>

void CheckTagBuffer(const wchar_t* buffer, uint32_t bufferChars)
{
    if (buffer == nullptr)
    {
        ThrowHResult(E_POINTER);
    }
    if (bufferChars < kMinTagBufferChars)
    {
        ThrowHResult(HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    }
}

void CopyTagTruncated(const std::wstring& tag, wchar_t* buffer, uint32_t bufferChars) noexcept
{
    const size_t count = std::min<size_t>(tag.size(), bufferChars - 1);
    std::copy_n(tag.data(), count, buffer);
    buffer[count] = L'\0';
}

void CopyTagPadded(const wchar_t* tag, wchar_t* buffer, uint32_t bufferChars) noexcept
{
    size_t count = 0;
    while (count < bufferChars - 1 && tag[count] != L'\0')
    {
        buffer[count] = tag[count];
        ++count;
    }
    std::fill(buffer + count, buffer + bufferChars, L'\0');
}
