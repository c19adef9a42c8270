// libFuzzer target: the number of a brand file key (HP's reader), read
// from any text: the input's bytes as UTF-16 units, up to the first NUL.
#include "BrandFileValue.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
bool IsReadValue(uint32_t value)
{
    return value <= kLargestBrandFileValue || value == kMissingBrandFileValue || value == kMissingBrandFileValue + 1;
}

// The value of a text of decimal digits alone, as the file writes it:
// above the largest usable value, one past the missing value.
uint32_t DecimalValue(const std::wstring& text)
{
    uint64_t value = 0;
    for (wchar_t c : text)
    {
        value = value * 10 + static_cast<uint64_t>(c - L'0');
        if (value > kLargestBrandFileValue)
        {
            return kMissingBrandFileValue + 1;
        }
    }
    return static_cast<uint32_t>(value);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::wstring text;
    for (size_t i = 0; i + 1 < size; i += 2)
    {
        const wchar_t unit = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
        if (unit == L'\0')
        {
            break;
        }
        text += unit;
    }
    const CBrandNumber number = ParseBrandNumber(text.c_str());
    if (!IsReadValue(number.value))
    {
        std::abort();
    }
    if (text.empty() && (number.value != kMissingBrandFileValue || number.numeric))
    {
        std::abort();
    }
    // A text of decimal digits alone reads as its value, whatever its
    // length and leading zeros.
    const bool digits =
        !text.empty() && text.find_first_not_of(L"0123456789") == std::wstring::npos;
    if (digits && (!number.numeric || number.value != DecimalValue(text)))
    {
        std::abort();
    }
    return 0;
}
