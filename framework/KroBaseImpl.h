// The object base of every concrete framework class and its reference-count
// policy.
#pragma once

#include "KroModule.h"

// Interlocked increment and decrement: AddRef and Release may race.
class CKroThreadSafeRefCount
{
public:
    static LONG Increment(LONG volatile* count) noexcept { return InterlockedIncrement(count); }
    static LONG Decrement(LONG volatile* count) noexcept { return InterlockedDecrement(count); }
};

// Not derived from IKroBase: it is the primary side of an object, reachable
// only from the library's own code. Its table: destructor, OnConstruct,
// OnFinalRelease.
template <class TRefCount>
class IKroBaseImpl
{
public:
    IKroBaseImpl() noexcept : m_refCount(0) { Kro::ModuleObjectCreated(); }
    virtual ~IKroBaseImpl() { Kro::ModuleObjectDestroyed(); }

    IKroBaseImpl(const IKroBaseImpl&) = delete;
    IKroBaseImpl& operator=(const IKroBaseImpl&) = delete;

    virtual KRORESULT OnConstruct() { return KRO_OK; }
    virtual void OnFinalRelease() {}

protected:
    LONG IncrementRefCount() noexcept { return TRefCount::Increment(&m_refCount); }
    LONG DecrementRefCount() noexcept { return TRefCount::Decrement(&m_refCount); }

private:
    LONG volatile m_refCount;
};
