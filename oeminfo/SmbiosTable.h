// The SMBIOS structure table as GetSystemFirmwareTable('RSMB') hands it
// over, read for the one thing the library asks of it: which manufacturer
// the firmware names. The bytes come from outside the library, so every
// read stays inside them and every malformation is a result.
#pragma once

#include "nuvoem.h"

#include <cstddef>
#include <cstdint>

// The raw data header before the structure table: calling method, major
// and minor version, DMI revision, then the table's length (4 bytes).
constexpr size_t kSmbiosRawHeaderBytes = 8;
// Real tables are a few kilobytes; a larger one is refused before it is
// read or allocated.
constexpr uint32_t kMaxSmbiosTableBytes = 1024 * 1024;

// A string of the table: bytes inside it, without their NUL.
struct CSmbiosText
{
    const uint8_t* bytes;
    size_t length;
};

// Finds the manufacturer named by the first System Information structure
// (type 1) that names one, else the first Baseboard (type 2), else the
// first Chassis (type 3) structure. A string that is empty or only blanks
// names none; so does a string number of 0 or one past the structure's
// strings. The walk ends at the end-of-table structure (type 127), at the
// end of the table, or where fewer bytes than a structure header remain.
// Results:
//   S_OK with *manufacturer pointing into rawData;
//   NUVOEM_E_NO_MAKER when no structure names one (an empty table too);
//   NUVOEM_E_BAD_SMBIOS when the raw data is shorter than its header or
//     than the table length it claims, the table is longer than
//     kMaxSmbiosTableBytes, or, before a type 1 manufacturer is found, a
//     structure is shorter than its 4-byte header, runs past the table, or
//     its strings lack their double-NUL end.
// *manufacturer is written only on S_OK.
HRESULT FindSmbiosManufacturer(const void* rawData, size_t rawBytes,
                               CSmbiosText* manufacturer) noexcept;
