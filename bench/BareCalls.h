// The platform calls each vendor path makes, made directly in the same
// order, with only what it takes to leave the same tag in the buffer.
#pragma once

#include <cstdint>

// Gateway: seven keys of partner.ini, stopping at an empty one.
void BareGatewayCalls(wchar_t* buffer, uint32_t bufferChars);
// Intel: folder lookup, open, piece by piece.
void BareIntelCalls(wchar_t* buffer, uint32_t bufferChars);
// HP: the brand library, the OEM information library, the brand file with
// and without brand type, each tried while the ones before found nothing.
void BareHPCalls(wchar_t* buffer, uint32_t bufferChars);
// Dell: the COM and WMI calls of one enclosure query, on the calling thread.
void BareDellCalls(wchar_t* buffer, uint32_t bufferChars);
