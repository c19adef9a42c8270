#include "BrandFileValue.h"

#include <algorithm>
#include <cwchar>

CBrandNumber ParseBrandNumber(const wchar_t* text) noexcept
{
    const wchar_t* digit = text;
    if (*digit == L'\0')
    {
        return {kMissingBrandFileValue, false};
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
    const bool numeric = digit != first && *digit == L'\0';
    // A text longer than any read takes is a number of more digits than
    // any usable value has, or no number.
    const bool cut = std::wcslen(text) + 1 >= kLongestBrandValueChars;
    const uint32_t value = cut || magnitude > kLargestBrandFileValue || (negative && magnitude != 0)
                               ? kMissingBrandFileValue + 1
                               : static_cast<uint32_t>(magnitude);
    return {value, numeric};
}
