/*
 * Writes numbers as bare digits, filling from the right so that the most significant comes first.
 */
#include "NumberText.h"

void WriteHexDigits(uint32_t value, std::size_t digits, wchar_t* out) noexcept
{
    static const wchar_t kHexDigits[] = L"0123456789ABCDEF";
    for (std::size_t digit = digits; digit-- > 0;)
    {
        out[digit] = kHexDigits[value & 0xF];
        value >>= 4;
    }
}

std::size_t WriteDecimalDigits(uint32_t value, wchar_t* out) noexcept
{
    std::size_t count = 0;
    // Counts the digits after the first: 405 takes two rounds (405, 40) and ++count below makes it
    // 3, while 0 still gets one digit.
    for (uint32_t rest = value; rest >= 10; rest /= 10)
    {
        ++count;
    }
    for (std::size_t digit = ++count; digit-- > 0;)
    {
        out[digit] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    }
    return count;
}
