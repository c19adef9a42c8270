#include "NUVOEMInfoAll.h"

#include "NUVOEMExplain.h"
#include "NUVOEMSystemMaker.h"
#include "NUVOEMVendorTable.h"
#include "KroFactoryImpl.h"
#include "SystemLibrary.h"

bool CNUVOEMInfoAll::AcceptsInterface(const GUID& iid) noexcept
{
    return Kro::IsEqualId(iid, IID_IKroBase) || Kro::IsEqualId(iid, IID_INUVOEMInfoAll);
}

KRORESULT STDMETHODCALLTYPE CNUVOEMInfoAll::QueryInterface(const GUID* iid, void** out)
{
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

namespace
{
IKroFactory2* CreateInfoAllFactory() noexcept
{
    return KroNewObject<CKroFactoryImpl<CNUVOEMInfoAll>>();
}
} // namespace

// The class GetFactory serves.
const Kro::KroServedClass Kro::g_servedClass = {&CLSID_NUVOEMInfoAll, &CreateInfoAllFactory};

// The system libraries the readers loaded stay while any object lives.
void Kro::ReleaseModuleHolds() noexcept
{
    CSystemLibrary::ReleaseHeld();
}
