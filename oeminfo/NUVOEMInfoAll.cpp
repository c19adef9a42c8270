/*
 * Answers identity queries and tag requests for the OEM information object. Two interface ids lead
 * to a tear-off created with this object as its owner; the rest go to the base's lookup. Tag
 * requests go to the dispatcher with the library's own table and no step sink.
 */
#include "NUVOEMInfoAll.h"

#include "NUVOEMExplain.h"
#include "NUVOEMSystemMaker.h"
#include "NUVOEMVendorTable.h"

bool CNUVOEMInfoAll::AcceptsInterface(const GUID& iid) noexcept
{
    return Kro::IsEqualId(iid, IID_IKroBase) || Kro::IsEqualId(iid, IID_INUVOEMInfoAll);
}

KRORESULT STDMETHODCALLTYPE CNUVOEMInfoAll::QueryInterface(const GUID* iid, void** out)
{
    // Null arguments skip the comparisons, which dereference iid, and are left to the base to
    // answer.
    if (out != nullptr && iid != nullptr)
    {
        INUVOEMInfoAll* const self = this;
        if (Kro::IsEqualId(*iid, IID_INUVOEMSystemMaker))
        {
            return CNUVOEMSystemMaker::Create(self, out);
        }
        if (Kro::IsEqualId(*iid, IID_INUVOEMExplain))
        {
            return CNUVOEMExplain::Create(self, out);
        }
    }
    return CKroObjectImpl::QueryInterface(iid, out);
}

HRESULT STDMETHODCALLTYPE CNUVOEMInfoAll::GetOEMVendorTag(const wchar_t* vendorCode,
                                                          wchar_t* buffer, uint32_t bufferChars)
{
    return DispatchVendorTag(g_NUVOEMVendorTable, vendorCode, buffer, bufferChars);
}
