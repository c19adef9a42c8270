// The library's two exports.
#include "KroModule.h"

extern "C" KRORESULT WINAPI GetFactory(const GUID* classId, void** factory)
{
    if (factory == nullptr)
    {
        return KRO_E_INVALIDARG;
    }
    // A wrong class is reported as an invalid argument, not as no interface.
    if (classId == nullptr || !Kro::IsEqualId(*classId, *Kro::g_servedClass.classId))
    {
        return KRO_E_INVALIDARG;
    }

    IKroFactory2* const created = Kro::g_servedClass.createFactory();
    if (created == nullptr)
    {
        return KRO_E_OUTOFMEMORY;
    }
    *factory = created;
    created->AddRef();
    return KRO_OK;
}

extern "C" LONG WINAPI GetObjectCount(void)
{
    return Kro::ModuleObjectCount();
}
