// The vendor table and the dispatch over it: vendor code to reader.
#pragma once

#include "NUVOEMVendorTag.h"

// Allocates a new reader into *reader; returns an HRESULT.
using NUVOEMVendorTagCreator = HRESULT (*)(CNUVOEMVendorTag** reader);

struct CNUVOEMVendorRow
{
    const wchar_t* code;             // three decimal digits
    NUVOEMVendorTagCreator creator;  // null ends the table
};

// The creator of every row: an allocation failure passes out as thrown.
template <class TReader>
HRESULT CreateNUVOEMVendorTag(CNUVOEMVendorTag** reader)
{
    *reader = new TReader();
    return S_OK;
}

// The creators of the library's own table: each reader's source defines
// its own, so that the table names the readers without knowing them.
HRESULT CreateDELLNUVOEMTag(CNUVOEMVendorTag** reader);
HRESULT CreateHPQNUVOEMTag(CNUVOEMVendorTag** reader);
HRESULT CreateGTWYNUVOEMTag(CNUVOEMVendorTag** reader);
HRESULT CreateINTELNUVOEMTag(CNUVOEMVendorTag** reader);

// The library's own table, ended by a row of nulls.
extern const CNUVOEMVendorRow g_NUVOEMVendorTable[];

// Checks the buffer, finds vendorCode in table (whole string, case-
// insensitive), creates that row's reader, lets it write the tag and
// destroys it again. Unknown, empty and null codes give E_FAIL. Never
// throws; never writes the buffer itself.
HRESULT DispatchVendorTag(const CNUVOEMVendorRow* table, const wchar_t* vendorCode,
                          wchar_t* buffer, uint32_t bufferChars) noexcept;
