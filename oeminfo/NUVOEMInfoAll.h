// The OEM information object: the one object hosts create.
#pragma once

#include "framework/KroObjectImpl.h"

class CNUVOEMInfoAll : public CKroObjectImpl<CNUVOEMInfoAll, INUVOEMInfoAll>
{
public:
    static bool AcceptsInterface(const GUID& iid) noexcept;

    HRESULT STDMETHODCALLTYPE GetOEMVendorTag(const wchar_t* vendorCode, wchar_t* buffer,
                                              uint32_t bufferChars) override;
};
