// The OEM information object: the one object hosts create.
#pragma once

#include "KroObjectImpl.h"

class CNUVOEMInfoAll : public CKroObjectImpl<CNUVOEMInfoAll, INUVOEMInfoAll>
{
public:
    static bool AcceptsInterface(const GUID& iid) noexcept;

    // IID_INUVOEMSystemMaker and IID_INUVOEMExplain hand out a new tear-off; every
    // other identity is answered as AcceptsInterface says.
    KRORESULT STDMETHODCALLTYPE QueryInterface(const GUID* iid, void** out) override;

    HRESULT STDMETHODCALLTYPE GetOEMVendorTag(const wchar_t* vendorCode, wchar_t* buffer,
                                              uint32_t bufferChars) override;
};
