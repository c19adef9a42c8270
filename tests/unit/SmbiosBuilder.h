// Hand-made SMBIOS raw data for the tests: the 8-byte header that
// GetSystemFirmwareTable('RSMB') puts first, then structures.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace SmbiosBuilder
{
using Bytes = std::vector<uint8_t>;

inline Bytes& Append(Bytes& to, const Bytes& more)
{
    to.insert(to.end(), more.begin(), more.end());
    return to;
}

// type, length (4 + formatted), handle, the formatted area, the strings
// each with its NUL, and the NUL that ends the set (two NULs for none).
inline Bytes Structure(uint8_t type, const Bytes& formatted, const std::vector<std::string>& strings)
{
    Bytes bytes = {type, static_cast<uint8_t>(4 + formatted.size()), 0x34, 0x12};
    Append(bytes, formatted);
    for (const std::string& s : strings)
    {
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
    }
    if (strings.empty())
    {
        bytes.push_back(0);
    }
    bytes.push_back(0);
    return bytes;
}

// A System (1), Baseboard (2) or Chassis (3) structure whose manufacturer
// is string `number`; product, version and serial name none.
inline Bytes Named(uint8_t type, uint8_t number, const std::vector<std::string>& strings)
{
    return Structure(type, {number, 0, 0, 0}, strings);
}

inline Bytes Maker(uint8_t type, const std::string& manufacturer)
{
    return Named(type, 1, {manufacturer});
}

inline Bytes EndOfTable()
{
    return Structure(127, {}, {});
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
    {
        Append(all, part);
    }
    return all;
}

// The raw data header with the given table length, then the table.
inline Bytes RawWithLength(uint32_t length, const Bytes& table)
{
    Bytes raw = {0, 3, 4, 0, 0, 0, 0, 0};
    std::memcpy(&raw[4], &length, sizeof(length));
    return Append(raw, table);
}

inline Bytes Raw(const Bytes& table)
{
    return RawWithLength(static_cast<uint32_t>(table.size()), table);
}

inline Bytes Raw(std::initializer_list<Bytes> structures)
{
    return Raw(Concat(structures));
}

// What Wine hands over when the host has no DMI files: BIOS, System,
// Baseboard, Chassis and Boot structures without a string, then the end.
inline Bytes WineWithoutDmi()
{
    return Raw({Structure(0, Bytes(20, 0), {}), Structure(1, Bytes(23, 0), {}),
                Structure(2, Bytes(11, 0), {}), Structure(3, Bytes(17, 0), {}),
                Structure(32, Bytes(16, 0), {}), EndOfTable()});
}
} // namespace SmbiosBuilder
