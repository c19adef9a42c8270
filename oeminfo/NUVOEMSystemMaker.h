// The system maker object: which maker built this computer, as the
// firmware's SMBIOS table names it, and the vendor code the library knows
// for that maker.
#pragma once

#include "NUVOEMMakerNames.h"
#include "KroObjectImpl.h"

#include <cstddef>

class CNUVOEMSystemMaker : public CKroObjectImpl<CNUVOEMSystemMaker, INUVOEMSystemMaker>
{
public:
    static bool AcceptsInterface(const GUID& iid) noexcept;

    // A new object in *out, through INUVOEMSystemMaker with one reference,
    // holding a reference on owner (the OEM information object that hands
    // it out) until its own final Release. KRO_E_OUTOFMEMORY stores null.
    static KRORESULT Create(IKroBase* owner, void** out) noexcept;

    ~CNUVOEMSystemMaker() override;

    HRESULT STDMETHODCALLTYPE GetSystemMaker(wchar_t* vendorCode, uint32_t vendorCodeChars,
                                             wchar_t* manufacturer,
                                             uint32_t manufacturerChars) override;

private:
    IKroBase* m_owner = nullptr;
};

// GetSystemMaker's answer from SMBIOS raw data already read: the buffer
// checks in their order, the manufacturer the table names, its code in
// names. Never throws; writes the buffers only on success.
HRESULT DescribeSystemMaker(const void* rawData, size_t rawBytes, const CNUVOEMMakerNameRow* names,
                            wchar_t* vendorCode, uint32_t vendorCodeChars, wchar_t* manufacturer,
                            uint32_t manufacturerChars) noexcept;
