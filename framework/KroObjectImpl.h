// What every concrete framework class has on top of its object base:
// reference counting through its one interface, the interface's
// QueryInterface, and the link to a host's IKroLink.
#pragma once

#include "KroBaseImpl.h"

#include <cstddef>

namespace Kro
{
// What a Release that brought the count to zero does, in this order:
// OnFinalRelease, a reference of its own on the link (read only now), the
// object's destruction through its virtual destructor, and, when a link was
// set, DetachModule and the release of that reference. Returns 0, the
// count that the final Release returns.
LONG DestroyReleasedObject(IKroBaseImpl<CKroThreadSafeRefCount>& object, IKroLink* const& link);

// Memory for an object of `size` bytes whose byte `lineStart` begins a cache
// line; from the global operator new, so a failure throws std::bad_alloc.
void* AllocateObject(std::size_t size, std::size_t lineStart);
void FreeObject(void* object) noexcept;
} // namespace Kro

// TDerived supplies `static bool AcceptsInterface(const GUID& iid)`, the
// identities its QueryInterface answers; TInterface is its one interface.
// Layout: the object base (primary table: destructor, OnConstruct,
// OnFinalRelease, then GetLink, SetLink, AttachLink), the interface, the link.
template <class TDerived, class TInterface>
class CKroObjectImpl : public IKroBaseImpl<CKroThreadSafeRefCount>, public TInterface
{
public:
    using Interface = TInterface;

    CKroObjectImpl() noexcept : m_link(nullptr) {}

    // The interface's table pointer, which every call of a host reads,
    // begins a cache line; the reference count just before it, which AddRef
    // and Release write, ends the line before. Threads that share an object
    // then contend for the count's line only, not for the table pointer's
    // too. The object's layout is the same; only its address is chosen. The
    // interface part follows the object base, so it begins at the base's size.
    static void* operator new(std::size_t size)
    {
        return Kro::AllocateObject(size, sizeof(IKroBaseImpl<CKroThreadSafeRefCount>));
    }
    static void operator delete(void* object) noexcept { Kro::FreeObject(object); }

    ~CKroObjectImpl() override
    {
        if (m_link != nullptr)
        {
            m_link->Release();
            m_link = nullptr;
        }
    }

    // Primary side.

    // The stored link, no reference added.
    virtual IKroLink* GetLink() { return m_link; }

    virtual void SetLink(IKroLink* link)
    {
        if (link == m_link)
        {
            return;
        }
        if (link != nullptr)
        {
            link->AddRef();
        }
        if (m_link != nullptr)
        {
            m_link->Release();
            m_link = nullptr;
        }
        m_link = link;
    }

    virtual KRORESULT AttachLink(IKroLink* link)
    {
        if (link != nullptr)
        {
            const KRORESULT attached = link->AttachModule(Kro::ModuleHandle());
            if (KRO_FAILED(attached))
            {
                return attached;
            }
        }
        SetLink(link);
        return KRO_OK;
    }

    // The interface's IKroBase operations.

    KRORESULT STDMETHODCALLTYPE QueryInterface(const GUID* iid, void** out) override
    {
        if (out == nullptr)
        {
            return KRO_E_INVALIDARG;
        }
        if (iid == nullptr)
        {
            *out = nullptr;
            return KRO_E_INVALIDARG;
        }
        if (!TDerived::AcceptsInterface(*iid))
        {
            *out = nullptr;
            return KRO_E_NOINTERFACE;
        }
        TInterface* itf = this;
        *out = itf;
        itf->AddRef();
        return KRO_OK;
    }

    LONG STDMETHODCALLTYPE AddRef() override { return IncrementRefCount(); }

    LONG STDMETHODCALLTYPE Release() override
    {
        const LONG remaining = DecrementRefCount();
        if (remaining != 0)
        {
            return remaining;
        }
        // Out of line, so that a Release that leaves the object alive runs
        // without a stack frame of its own.
        return Kro::DestroyReleasedObject(*this, m_link);
    }

private:
    IKroLink* m_link;
};
