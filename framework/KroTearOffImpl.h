// The tear-off: a second object behind one more interface of an owner
// object. It answers its own interface itself and hands every other
// identity to its owner, so that IKroBase is the owner's one pointer
// whichever interface it is asked from, and every interface of the pair
// answers for every other. It holds one reference on its owner from its
// creation to its destruction.
#pragma once

#include "KroFactoryImpl.h"

#include <wrl/client.h>

// TDerived supplies `static bool AcceptsInterface(const GUID& iid)`, which
// answers the tear-off's own interface only; TInterface is that interface.
// The tear-off is a framework object of its own: it counts in the live-object
// count, and its reference count is its own, so its Release returns that
// count; the owner's count holds one reference per live tear-off.
template <class TDerived, class TInterface>
class CKroTearOffImpl : public CKroObjectImpl<TDerived, TInterface>
{
    using Base = CKroObjectImpl<TDerived, TInterface>;

public:
    // A new tear-off of owner (an interface pointer of the owner object) in
    // *out, through TInterface with one reference. KRO_E_OUTOFMEMORY stores
    // null and leaves the owner's count as it was.
    static KRORESULT Create(IKroBase* owner, void** out) noexcept
    {
        *out = nullptr;
        TDerived* const tearOff = KroNewObject<TDerived>();
        if (tearOff == nullptr)
        {
            return KRO_E_OUTOFMEMORY;
        }
        tearOff->m_owner = owner;
        TInterface* const itf = tearOff;
        *out = itf;
        itf->AddRef();
        return KRO_OK;
    }

    KRORESULT STDMETHODCALLTYPE QueryInterface(const GUID* iid, void** out) override
    {
        // The checks of every framework object, and the tear-off's own
        // interface, stay here; the owner answers the rest, IKroBase among them.
        if (out == nullptr || iid == nullptr || TDerived::AcceptsInterface(*iid))
        {
            return Base::QueryInterface(iid, out);
        }
        return m_owner->QueryInterface(iid, out);
    }

private:
    // Released by the tear-off's destruction: the last reference on the
    // owner may be this one.
    Microsoft::WRL::ComPtr<IKroBase> m_owner;
};
