/*
 * Copies tags into a caller's buffer, keeping one character back for the NUL.
 */
#include "TagCopy.h"

#include <algorithm>

void CopyTagTruncated(const wchar_t* tag, std::size_t length, wchar_t* buffer, uint32_t bufferChars) noexcept
{
    // With bufferChars 4 and length 10 this is 3; a bufferChars of 0 would wrap and lift the
    // bound.
    const std::size_t count = std::min<std::size_t>(length, bufferChars - 1);
    std::copy_n(tag, count, buffer);
    buffer[count] = L'\0';
}

void CopyTagPadded(const wchar_t* tag, wchar_t* buffer, uint32_t bufferChars) noexcept
{
    std::size_t count = 0;
    // The bound is tested first, so tag is not read beyond bufferChars - 1 characters.
    while (count < bufferChars - 1 && tag[count] != L'\0')
    {
        buffer[count] = tag[count];
        ++count;
    }
    std::fill(buffer + count, buffer + bufferChars, L'\0');
}
