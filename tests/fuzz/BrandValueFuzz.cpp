// libFuzzer target: the number of a brand file key (HP's reader), read
// from any text of up to the key's room. The first byte says whether the
// key is absent; the rest are UTF-16 units.
#include "BrandFileValue.h"

#include <cstdint>
#include <cstdlib>
#include <cwchar>

namespace
{
bool IsReadValue(uint32_t value)
{
    return value <= kLargestBrandFileValue || value == kMissingBrandFileValue || value == kMissingBrandFileValue + 1;
}

// The value of a text of decimal digits alone, as the file writes it:
// above the largest usable value, one past the missing value.
uint32_t DecimalValue(const wchar_t* text)
{
    uint64_t value = 0;
    for (; *text != L'\0'; ++text)
    {
        value = value * 10 + static_cast<uint64_t>(*text - L'0');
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
    if (size == 0)
    {
        return 0;
    }
    CBrandValue read = {};
    read.absent = (data[0] & 1) != 0;
    size_t length = 0;
    for (size_t i = 1; i + 1 < size && length + 1 < kBrandValueChars; i += 2)
    {
        read.text[length++] = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    }
    read.text[length] = L'\0';
    ParseBrandValue(read);

    if (!IsReadValue(read.value))
    {
        std::abort();
    }
    if ((read.absent || read.text[0] == L'\0') && (read.value != kMissingBrandFileValue || read.numeric))
    {
        std::abort();
    }
    // A text of decimal digits alone, shorter than the key's room, reads as
    // its value whatever its zeros.
    const size_t textLength = std::wcslen(read.text);
    bool digits = textLength != 0 && !read.absent;
    for (size_t i = 0; i < textLength && digits; ++i)
    {
        digits = read.text[i] >= L'0' && read.text[i] <= L'9';
    }
    if (digits && textLength + 1 < kBrandValueChars && (!read.numeric || read.value != DecimalValue(read.text)))
    {
        std::abort();
    }
    return 0;
}
