// The one blank test of the text the library reads from the firmware: a
// space or a tab (SMBIOS strings are bytes).
#pragma once

#include <cstdint>

inline bool IsBlank(uint8_t c) noexcept
{
    return c == ' ' || c == '\t';
}
