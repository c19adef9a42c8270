// The number a key of HP's brand file holds, read from the key's text: a
// pure function of the text, apart from the profile reads that fetch it
// (CBrandValue in CHPQNUVOEMTag.cpp), so that the native fuzz target
// (tests/fuzz) builds it alone.
#pragma once

#include <cstdint>

// A missing or empty key reads as this value, which lies above the largest usable one.
constexpr uint32_t kMissingBrandFileValue = 0xFFFF;
constexpr uint32_t kLargestBrandFileValue = 0xFF00;
// The longest text the reads take (a file of its own size).
constexpr uint32_t kLongestBrandValueChars = uint32_t(1) << 24;

struct CBrandNumber
{
    uint32_t value;
    bool numeric;  // the text is a number and nothing else
};

// The number the profile functions read from a key's text: blanks
// skipped, a sign, a 0x, 0o or 0b prefix, then the digits up to the first
// that is none. Counted without wrapping: a number above
// kLargestBrandFileValue as the file writes it, of however many digits,
// or below 0, is not usable (kMissingBrandFileValue + 1), where
// GetPrivateProfileIntW would wrap it. An empty text is
// kMissingBrandFileValue.
CBrandNumber ParseBrandNumber(const wchar_t* text) noexcept;
