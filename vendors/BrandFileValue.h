// The number a key of HP's brand file holds, read from the key's text:
// a pure function of that text, apart from the profile read that fetches
// it (CHPQNUVOEMTag.cpp), so that the native fuzz target (tests/fuzz)
// builds it alone.
#pragma once

#include <cstddef>
#include <cstdint>

// A missing or empty key reads as this value, which lies above the largest usable one.
constexpr uint32_t kMissingBrandFileValue = 0xFFFF;
constexpr uint32_t kLargestBrandFileValue = 0xFF00;
// Room for a key's text: a longer one is a number of more digits than any usable value.
constexpr uint32_t kBrandValueChars = 256;

// A brand file key's text, and the number the profile functions read from
// it: blanks skipped, a sign, a 0x, 0o or 0b prefix, then the digits up to
// the first that is none. Counted without wrapping: a number above
// kLargestBrandFileValue as the file writes it, of however many digits, or
// below 0, is not usable, where GetPrivateProfileIntW would wrap it.
struct CBrandValue
{
    wchar_t text[kBrandValueChars];
    uint32_t value;
    bool absent;     // the key is not in the file (or the file cannot be read)
    bool numeric;    // the text is a number and nothing else

    bool IsUsable() const noexcept { return value <= kLargestBrandFileValue; }
};

// Sets value and numeric from text and absent.
void ParseBrandValue(CBrandValue& read) noexcept;
