#include "BrandFileValue.h"

#include <algorithm>
#include <cwchar>

void ParseBrandValue(CBrandValue& read) noexcept
{
    const wchar_t* digit = read.text;
    read.numeric = false;
    if (read.absent || *digit == L'\0')
    {
        read.value = kMissingBrandFileValue;
        return;
    }
    while (*digit != L'\0' && *digit <= L' ')
    {
        ++digit;
    }
    const bool negative = *digit == L'-';
    if (*digit == L'+' || *digit == L'-')
    {
        ++digit;
    }
    unsigned base = 10;
    if (digit[0] == L'0' && (digit[1] == L'x' || digit[1] == L'o' || digit[1] == L'b'))
    {
        base = digit[1] == L'x' ? 16 : digit[1] == L'o' ? 8 : 2;
        digit += 2;
    }
    uint64_t magnitude = 0;
    const wchar_t* const first = digit;
    for (;; ++digit)
    {
        const wchar_t c = *digit;
        const unsigned value = c >= L'0' && c <= L'9' ? c - L'0'
                             : c >= L'A' && c <= L'Z' ? c - L'A' + 10
                             : c >= L'a' && c <= L'z' ? c - L'a' + 10
                                                      : base;
        if (value >= base)
        {
            break;
        }
        // Past the largest usable value it stays there: no wrap.
        magnitude = std::min<uint64_t>(magnitude * base + value, uint64_t(kMissingBrandFileValue) + 1);
    }
    read.numeric = digit != first && *digit == L'\0';
    // A text cut at the array's end is a longer number than any usable one.
    const bool cut = std::wcslen(read.text) + 1 == kBrandValueChars && digit != first && *digit == L'\0';
    read.value = cut || magnitude > kLargestBrandFileValue || (negative && magnitude != 0)
                     ? kMissingBrandFileValue + 1
                     : static_cast<uint32_t>(magnitude);
}
