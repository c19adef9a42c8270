// The system maker object: which maker built this computer, as the
// firmware's SMBIOS table names it, and the vendor code the library knows
// for that maker. A tear-off of the OEM information object, which hands it
// out for IID_INUVOEMSystemMaker: every other identity is that object's.
#pragma once

#include "NUVOEMMakerNames.h"
#include "KroTearOffImpl.h"

#include <cstddef>

class CNUVOEMSystemMaker : public CKroTearOffImpl<CNUVOEMSystemMaker, INUVOEMSystemMaker>
{
public:
    // Its own interface; the owner answers every other identity.
    static bool AcceptsInterface(const GUID& iid) noexcept;

    HRESULT STDMETHODCALLTYPE GetSystemMaker(wchar_t* vendorCode, uint32_t vendorCodeChars,
                                             wchar_t* manufacturer,
                                             uint32_t manufacturerChars) override;
};

// GetSystemMaker's answer from SMBIOS raw data already read: the buffer
// checks in their order, the manufacturer the table names, its code in
// names. Never throws; writes the buffers only on success.
HRESULT DescribeSystemMaker(const void* rawData, size_t rawBytes, const CNUVOEMMakerNameRow* names,
                            wchar_t* vendorCode, uint32_t vendorCodeChars, wchar_t* manufacturer,
                            uint32_t manufacturerChars) noexcept;
