// NUVOEM.dll as the framework's module: the class GetFactory serves, and
// what the module holds only while its objects live (KroModule.h declares
// both; the framework knows nothing of either).
#include "NUVOEMInfoAll.h"

#include "KroFactoryImpl.h"
#include "KroModule.h"
#include "SystemLibrary.h"

namespace
{
IKroFactory2* CreateInfoAllFactory() noexcept
{
    return KroNewObject<CKroFactoryImpl<CNUVOEMInfoAll>>();
}
} // namespace

const Kro::KroServedClass Kro::g_servedClass = {&CLSID_NUVOEMInfoAll, &CreateInfoAllFactory};

// The system libraries the readers loaded stay while any object lives.
void Kro::ReleaseModuleHolds() noexcept
{
    CSystemLibrary::ReleaseHeld();
}
