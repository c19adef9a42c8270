#include "SmbiosTable.h"

#include "BlankText.h"

#include <cstring>

namespace
{
constexpr size_t kLengthOffset = 4;          // in the raw data header
constexpr size_t kStructureHeaderBytes = 4;  // type, length, handle
constexpr size_t kManufacturerOffset = 4;    // in types 1, 2 and 3 alike
constexpr uint8_t kTypeSystem = 1;
constexpr uint8_t kTypeBaseboard = 2;
constexpr uint8_t kTypeChassis = 3;
constexpr uint8_t kTypeEndOfTable = 127;
// The walk keeps one name per type, indexed by type - 1, in this rank.
static_assert(kTypeBaseboard == kTypeSystem + 1 && kTypeChassis == kTypeBaseboard + 1,
              "System, Baseboard and Chassis are types 1, 2 and 3");

// String `number` (1-based) of the string set [first, last], where last is
// the NUL of the set's final string. False for 0, one past the strings, or
// a string that is empty or only blanks.
bool FindNamedString(const uint8_t* first, const uint8_t* last, uint8_t number,
                     CSmbiosText* text) noexcept
{
    if (number == 0)
    {
        return false;
    }
    const uint8_t* string = first;
    for (uint8_t index = 1; string <= last; ++index)
    {
        // Every string ends at or before last, which is a NUL.
        const uint8_t* end = string;
        while (*end != 0)
        {
            ++end;
        }
        if (index == number)
        {
            for (const uint8_t* c = string; c != end; ++c)
            {
                if (!IsBlank(*c))
                {
                    *text = {string, static_cast<size_t>(end - string)};
                    return true;
                }
            }
            return false;
        }
        string = end + 1;
    }
    return false;
}
} // namespace

HRESULT FindSmbiosManufacturer(const void* rawData, size_t rawBytes,
                               CSmbiosText* manufacturer) noexcept
{
    if (rawData == nullptr || rawBytes < kSmbiosRawHeaderBytes)
    {
        return NUVOEM_E_BAD_SMBIOS;
    }
    const uint8_t* const raw = static_cast<const uint8_t*>(rawData);
    uint32_t tableBytes = 0;
    std::memcpy(&tableBytes, raw + kLengthOffset, sizeof(tableBytes));
    if (tableBytes > kMaxSmbiosTableBytes || tableBytes > rawBytes - kSmbiosRawHeaderBytes)
    {
        return NUVOEM_E_BAD_SMBIOS;
    }

    const uint8_t* const table = raw + kSmbiosRawHeaderBytes;
    // Bytes past the claimed length are not part of the table.
    const uint8_t* const tableEnd = table + tableBytes;
    CSmbiosText found[kTypeChassis] = {};
    bool named[kTypeChassis] = {};

    const uint8_t* structure = table;
    while (static_cast<size_t>(tableEnd - structure) >= kStructureHeaderBytes)
    {
        const uint8_t type = structure[0];
        const uint8_t length = structure[1];
        if (length < kStructureHeaderBytes || length > tableEnd - structure)
        {
            return NUVOEM_E_BAD_SMBIOS;
        }
        // The string set follows the formatted area and ends with two NULs;
        // a structure without strings has just the two.
        const uint8_t* const strings = structure + length;
        const uint8_t* last = strings;
        while (tableEnd - last >= 2 && (last[0] != 0 || last[1] != 0))
        {
            ++last;
        }
        if (tableEnd - last < 2)
        {
            return NUVOEM_E_BAD_SMBIOS;
        }
        if (type == kTypeEndOfTable)
        {
            break;
        }
        if (type >= kTypeSystem && type <= kTypeChassis && !named[type - 1]
            && length > kManufacturerOffset)
        {
            named[type - 1] = FindNamedString(strings, last, structure[kManufacturerOffset],
                                              &found[type - 1]);
            // Nothing after it can outrank the System Information structure.
            if (type == kTypeSystem && named[0])
            {
                break;
            }
        }
        structure = last + 2;
    }

    for (size_t index = 0; index < kTypeChassis; ++index)
    {
        if (named[index])
        {
            *manufacturer = found[index];
            return S_OK;
        }
    }
    return NUVOEM_E_NO_MAKER;
}
