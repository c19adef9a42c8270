// The manufacturer names that each maker's machines report in their SMBIOS
// tables, by vendor code. The rows live beside the vendor table.
#pragma once

#include "nuvoem.h"

struct CNUVOEMMakerNameRow
{
    const wchar_t* code;  // a NUVOEM_VENDOR_ code of the vendor table
    const char* name;     // ASCII; null ends the table
};

// Matched as whole names, ignoring the case of ASCII letters and the blanks
// around the firmware's string; rows in order, the first match wins.
extern const CNUVOEMMakerNameRow g_NUVOEMMakerNames[];
