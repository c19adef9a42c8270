// A number's digits as text, the one copy the explanation texts and the
// HP brand file tag share.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the low `digits` hexadecimal digits of value, upper case, most
// significant first, into out; no terminator.
void WriteHexDigits(uint32_t value, std::size_t digits, wchar_t* out) noexcept;

// The decimal digits of value, most significant first, into out (room for
// kMaxDecimalDigits); no terminator. Returns how many it wrote.
constexpr std::size_t kMaxDecimalDigits = 10;
std::size_t WriteDecimalDigits(uint32_t value, wchar_t* out) noexcept;
