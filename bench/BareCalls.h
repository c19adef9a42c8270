// The platform calls each vendor path makes, made directly in the same
// order, with only what it takes to leave the same tag in the buffer.
#pragma once

#include "nuvoem.h"

#include <cstdint>
#include <cwchar>

// Gateway: seven keys of partner.ini, stopping at an empty one.
void BareGatewayCalls(wchar_t* buffer, uint32_t bufferChars);
// Intel: folder lookup, open, piece by piece.
void BareIntelCalls(wchar_t* buffer, uint32_t bufferChars);
// HP: the brand library, the OEM information library, the brand file with
// and without brand type, each tried while the ones before found nothing.
void BareHPCalls(wchar_t* buffer, uint32_t bufferChars);
// Dell: the COM and WMI calls of one enclosure query, on the calling thread.
void BareDellCalls(wchar_t* buffer, uint32_t bufferChars);

// A vendor code and the bare calls of its path.
struct CodeCalls
{
    const wchar_t* code;
    void (*bare)(wchar_t*, uint32_t);
};

// The child programs' codes, in the benchmark's order.
inline const CodeCalls kBareCodeCalls[] = {
    {NUVOEM_VENDOR_GATEWAY, BareGatewayCalls},
    {NUVOEM_VENDOR_INTEL, BareIntelCalls},
    {NUVOEM_VENDOR_HP, BareHPCalls},
    {NUVOEM_VENDOR_DELL, BareDellCalls},
};

// The entry for code, or null for a code the benchmark has no bare calls for.
inline const CodeCalls* FindBareCodeCalls(const wchar_t* code)
{
    for (const CodeCalls& entry : kBareCodeCalls)
    {
        if (std::wcscmp(code, entry.code) == 0)
        {
            return &entry;
        }
    }
    return nullptr;
}
