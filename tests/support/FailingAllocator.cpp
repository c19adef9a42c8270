/*
 * Replaces this program's global new and delete with versions on the process heap that can fail on
 * demand. The countdown and the failure flag are thread-local, so arming one thread leaves the
 * others' allocations alone.
 */
#include "FailingAllocator.h"

#include <windows.h>

#include <cstddef>
#include <new>

namespace
{
thread_local int t_allocationsBeforeFailure = -1;
thread_local bool t_allocationFailed = false;
} // namespace

CFailAllocationAfter::CFailAllocationAfter(int allocations)
{
    t_allocationsBeforeFailure = allocations;
    t_allocationFailed = false;
}

CFailAllocationAfter::~CFailAllocationAfter()
{
    // Only the countdown is reset, so Failed() can still be asked after the scope ends.
    t_allocationsBeforeFailure = -1;
}

bool CFailAllocationAfter::Failed()
{
    return t_allocationFailed;
}

void* operator new(std::size_t size)
{
    // Armed with 2, two allocations succeed and the third throws. Disarming first lets later
    // allocations, such as those of error handling, succeed.
    if (t_allocationsBeforeFailure == 0)
    {
        t_allocationsBeforeFailure = -1;
        t_allocationFailed = true;
        throw std::bad_alloc();
    }
    if (t_allocationsBeforeFailure > 0)
    {
        --t_allocationsBeforeFailure;
    }
    // HeapAlloc rather than malloc, so that the compiler does not pair a C
    // allocation with the C++ delete below.
    if (void* p = HeapAlloc(GetProcessHeap(), 0, size == 0 ? 1 : size))
    {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    if (p != nullptr)
    {
        HeapFree(GetProcessHeap(), 0, p);
    }
}

void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}
