/*
 * Fills the digits from the right, four bits each, so 0x2F in four digits gives 002F.
 */
#include "HexText.h"

void WriteHexDigits(uint32_t value, std::size_t digits, wchar_t* out) noexcept
{
    static const wchar_t kHexDigits[] = L"0123456789ABCDEF";
    for (std::size_t digit = digits; digit-- > 0;)
    {
        out[digit] = kHexDigits[value & 0xF];
        value >>= 4;
    }
}
