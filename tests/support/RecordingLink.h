// A host's link object that records what the library does with it.
#pragma once

#include "nuvoem.h"

#include <functional>

// Stands in for the host in tests: each interface method bumps a counter, and tests read the
// public fields afterwards. Reaching a reference count of zero deletes nothing, so the test owns
// the object and can inspect it after the last Release.
class CRecordingLink : public IKroLink
{
public:
    KRORESULT STDMETHODCALLTYPE QueryInterface(const GUID*, void** out) override
    {
        ++queryInterfaceCalls;
        if (out != nullptr)
        {
            *out = nullptr;
        }
        return KRO_E_NOINTERFACE;
    }
    LONG STDMETHODCALLTYPE AddRef() override { ++addRefCalls; return ++refCount; }
    LONG STDMETHODCALLTYPE Release() override { ++releaseCalls; return --refCount; }
    KRORESULT STDMETHODCALLTYPE Reserved3() override { return Unexpected(); }
    KRORESULT STDMETHODCALLTYPE Reserved4() override { return Unexpected(); }
    KRORESULT STDMETHODCALLTYPE Reserved5() override { return Unexpected(); }
    KRORESULT STDMETHODCALLTYPE Reserved6() override { return Unexpected(); }
    KRORESULT STDMETHODCALLTYPE Reserved7() override { return Unexpected(); }
    KRORESULT STDMETHODCALLTYPE Reserved8() override { return Unexpected(); }
    KRORESULT STDMETHODCALLTYPE DetachModule(HMODULE module) override
    {
        ++detachCalls;
        detachedModule = module;
        // Snapshots taken during the call show the order of events: whether the library still held
        // its reference to the link, and how many objects were alive, when it detached. Later
        // releases change refCount but not these.
        refCountAtDetach = refCount;
        if (objectCount)
        {
            objectCountAtDetach = objectCount();
        }
        return KRO_OK;
    }
    KRORESULT STDMETHODCALLTYPE AttachModule(HMODULE module) override
    {
        ++attachCalls;
        attachedModule = module;
        // A test can set attachResult to an error beforehand to see how the library handles a
        // refused attach.
        return attachResult;
    }

    // Total calls of any kind: a link that "receives no call" has 0.
    int TotalCalls() const
    {
        return queryInterfaceCalls + addRefCalls + releaseCalls + detachCalls + attachCalls
             + unexpectedCalls;
    }

    LONG refCount = 1;  // the host's own reference
    int queryInterfaceCalls = 0;
    int addRefCalls = 0;
    int releaseCalls = 0;
    int detachCalls = 0;
    int attachCalls = 0;
    int unexpectedCalls = 0;
    HMODULE detachedModule = nullptr;
    HMODULE attachedModule = nullptr;
    // Stays -1 until DetachModule runs, which tells "never detached" from a real count of 0.
    LONG refCountAtDetach = -1;
    LONG objectCountAtDetach = -1;
    KRORESULT attachResult = KRO_OK;
    std::function<LONG()> objectCount;  // asked at DetachModule, if set

private:
    // Answers success so that the library carries on; the stray call shows up in the counter
    // instead.
    KRORESULT Unexpected() { ++unexpectedCalls; return KRO_OK; }
};
