// The class factory template: creates T objects and hands out their
// interface for the identity the caller asks for.
#pragma once

#include "KroObjectImpl.h"

#include <wrl/client.h>

#include <new>

// Allocates a framework object; a failed allocation is reported as null, so
// that no exception leaves a framework operation.
template <class T>
T* KroNewObject() noexcept
{
    try
    {
        return new T();
    }
    catch (...)
    {
        return nullptr;
    }
}

template <class T>
class CKroFactoryImpl : public CKroObjectImpl<CKroFactoryImpl<T>, IKroFactory2>
{
public:
    static bool AcceptsInterface(const GUID& iid) noexcept
    {
        return Kro::IsEqualId(iid, IID_IKroBase) || Kro::IsEqualId(iid, IID_IKroFactory)
            || Kro::IsEqualId(iid, IID_IKroFactory2);
    }

    KRORESULT STDMETHODCALLTYPE CreateInstance(const GUID* iid, void** out) override
    {
        IKroFactory2* const self = this;
        return self->CreateLinkedInstance(iid, out, nullptr);
    }

    KRORESULT STDMETHODCALLTYPE CreateLinkedInstance(const GUID* iid, void** out,
                                                     IKroLink* link) override
    {
        if (out == nullptr)
        {
            return KRO_E_INVALIDARG;
        }
        *out = nullptr;

        T* const object = KroNewObject<T>();
        if (object == nullptr)
        {
            return KRO_E_OUTOFMEMORY;
        }
        // The creation's own reference, given back on every way out: a
        // failure then releases only what the creation took, and the object
        // goes with its last reference, never while one it handed out (a
        // tear-off's on it) lives.
        const Microsoft::WRL::ComPtr<IKroBase> creation(static_cast<typename T::Interface*>(object));

        // The object decides which identities it serves, before OnConstruct.
        const KRORESULT queried = object->QueryInterface(iid, out);
        if (KRO_FAILED(queried))
        {
            return queried;
        }

        const KRORESULT constructed = object->OnConstruct();
        if (KRO_FAILED(constructed))
        {
            static_cast<IKroBase*>(*out)->Release();
            *out = nullptr;
            return constructed;
        }

        if (link != nullptr)
        {
            object->SetLink(link);
        }
        return constructed;
    }
};
