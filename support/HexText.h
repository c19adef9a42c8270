// Hexadecimal digits of a number, the one copy the explanation texts and
// the HP brand file tag share.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the low `digits` hexadecimal digits of value, upper case, most
// significant first, into out; no terminator.
void WriteHexDigits(uint32_t value, std::size_t digits, wchar_t* out) noexcept;
