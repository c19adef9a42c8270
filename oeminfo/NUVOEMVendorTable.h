// The vendor table and the dispatch over it: vendor code to reader.
#pragma once

#include "NUVOEMVendorTag.h"

// Allocates a new reader into *reader, which tells its steps to steps;
// returns an HRESULT.
using NUVOEMVendorTagCreator = HRESULT (*)(CNUVOEMVendorTag** reader, CNUVOEMTagSteps steps);

struct CNUVOEMVendorRow
{
    const wchar_t* code;             // three decimal digits
    NUVOEMVendorTagCreator creator;  // null ends the table
};

// The creator of every row: an allocation failure passes out as thrown.
template <class TReader>
HRESULT CreateNUVOEMVendorTag(CNUVOEMVendorTag** reader, CNUVOEMTagSteps steps)
{
    *reader = new TReader(steps);
    return S_OK;
}

// The creators of the library's own table: each reader's source defines
// its own, so that the table names the readers without knowing them.
HRESULT CreateDELLNUVOEMTag(CNUVOEMVendorTag** reader, CNUVOEMTagSteps steps);
HRESULT CreateHPQNUVOEMTag(CNUVOEMVendorTag** reader, CNUVOEMTagSteps steps);
HRESULT CreateGTWYNUVOEMTag(CNUVOEMVendorTag** reader, CNUVOEMTagSteps steps);
HRESULT CreateINTELNUVOEMTag(CNUVOEMVendorTag** reader, CNUVOEMTagSteps steps);

// The library's own table, ended by a row of nulls.
extern const CNUVOEMVendorRow g_NUVOEMVendorTable[];

// Checks the buffer, finds vendorCode in table (whole string, case-
// insensitive), creates that row's reader, lets it write the tag and
// destroys it again. Unknown, empty and null codes give E_FAIL. Never
// throws; never writes the buffer itself. The checks and the reader tell
// their steps to steps.
HRESULT DispatchVendorTag(const CNUVOEMVendorRow* table, const wchar_t* vendorCode,
                          wchar_t* buffer, uint32_t bufferChars,
                          CNUVOEMTagSteps steps = CNUVOEMTagSteps()) noexcept;
