// Would break if the runtime's win32 lock and once types (bits/gthr-default.h) changed as the asserts check.
//
// The runtime's own functions give every lock a semaphore that is never
// closed. These take their place (the linker takes a definition from the
// program before it looks into the runtime's archives) with slim
// reader/writer locks stored in the lock's own handle field: no kernel
// object to create or close. They use the toolchain's own types and
// declarations, so a change there stops the build here.
#include "KroRuntimeVersion.h"

#include <bits/gthr.h>

#include <windows.h>

namespace
{
// A lock's handle field holds its SRW lock.
template <class TLock>
PSRWLOCK SrwLockOf(TLock* lock) noexcept
{
    static_assert(sizeof(lock->sema) == sizeof(SRWLOCK) && alignof(decltype(lock->sema)) >= alignof(SRWLOCK),
                  "the runtime lock's handle field holds an SRW lock");
    return reinterpret_cast<PSRWLOCK>(&lock->sema);
}

// A lock the runtime initialises statically, without calling the init
// function below, is then already an unlocked SRW lock (SRWLOCK_INIT is zero).
constexpr __gthread_mutex_t kStaticMutex = __GTHREAD_MUTEX_INIT_DEFAULT;
static_assert(kStaticMutex.sema == nullptr, "a statically initialised lock is an unlocked SRW lock");
constexpr __gthread_recursive_mutex_t kStaticRecursiveMutex = __GTHREAD_RECURSIVE_MUTEX_INIT_DEFAULT;
static_assert(kStaticRecursiveMutex.sema == nullptr && kStaticRecursiveMutex.depth == 0
                  && kStaticRecursiveMutex.owner == 0,
              "a statically initialised recursive lock is unowned and an unlocked SRW lock");
// The first caller's InterlockedIncrement of `started` gives 0.
constexpr __gthread_once_t kStaticOnce = __GTHREAD_ONCE_INIT;
static_assert(kStaticOnce.done == 0 && kStaticOnce.started == -1, "a once starts not done, started at -1");
static_assert(sizeof(kStaticOnce.started) == sizeof(LONG), "InterlockedIncrement takes a once's `started`");

// The owning thread enters a recursive lock again without waiting. Only
// the owner writes `owner` while it holds the lock, so the read is exact
// for the calling thread.
bool EnterAgainIfOwned(__gthread_recursive_mutex_t* mutex, unsigned long self) noexcept
{
    if (__atomic_load_n(&mutex->owner, __ATOMIC_RELAXED) != self)
    {
        return false;
    }
    ++mutex->depth;
    return true;
}

// The calling thread has just acquired the recursive lock's SRW lock.
void TakeOwnership(__gthread_recursive_mutex_t* mutex, unsigned long self) noexcept
{
    __atomic_store_n(&mutex->owner, self, __ATOMIC_RELAXED);
    mutex->depth = 1;
}
} // namespace

extern "C" {

int __gthr_win32_once(__gthread_once_t* once, void (*function)(void))
{
    if (once == nullptr || function == nullptr)
    {
        return ERROR_INVALID_PARAMETER;
    }
    // The first caller runs the function; the others wait until it is done.
    if (!__atomic_load_n(&once->done, __ATOMIC_ACQUIRE))
    {
        if (InterlockedIncrement(&once->started) == 0)
        {
            function();
            __atomic_store_n(&once->done, 1, __ATOMIC_RELEASE);
        }
        else
        {
            while (!__atomic_load_n(&once->done, __ATOMIC_ACQUIRE))
            {
                SwitchToThread();
            }
        }
    }
    return 0;
}

void __gthr_win32_mutex_init_function(__gthread_mutex_t* mutex)
{
    mutex->counter = -1;
    InitializeSRWLock(SrwLockOf(mutex));
}

void __gthr_win32_mutex_destroy(__gthread_mutex_t*)
{
    // An SRW lock has nothing to free.
}

int __gthr_win32_mutex_lock(__gthread_mutex_t* mutex)
{
    AcquireSRWLockExclusive(SrwLockOf(mutex));
    return 0;
}

int __gthr_win32_mutex_trylock(__gthread_mutex_t* mutex)
{
    return TryAcquireSRWLockExclusive(SrwLockOf(mutex)) ? 0 : 1;
}

int __gthr_win32_mutex_unlock(__gthread_mutex_t* mutex)
{
    ReleaseSRWLockExclusive(SrwLockOf(mutex));
    return 0;
}

void __gthr_win32_recursive_mutex_init_function(__gthread_recursive_mutex_t* mutex)
{
    mutex->counter = -1;
    mutex->depth = 0;
    mutex->owner = 0;
    InitializeSRWLock(SrwLockOf(mutex));
}

int __gthr_win32_recursive_mutex_destroy(__gthread_recursive_mutex_t*)
{
    return 0;
}

int __gthr_win32_recursive_mutex_lock(__gthread_recursive_mutex_t* mutex)
{
    const unsigned long self = GetCurrentThreadId();
    if (!EnterAgainIfOwned(mutex, self))
    {
        AcquireSRWLockExclusive(SrwLockOf(mutex));
        TakeOwnership(mutex, self);
    }
    return 0;
}

int __gthr_win32_recursive_mutex_trylock(__gthread_recursive_mutex_t* mutex)
{
    const unsigned long self = GetCurrentThreadId();
    if (!EnterAgainIfOwned(mutex, self))
    {
        if (!TryAcquireSRWLockExclusive(SrwLockOf(mutex)))
        {
            return 1;
        }
        TakeOwnership(mutex, self);
    }
    return 0;
}

int __gthr_win32_recursive_mutex_unlock(__gthread_recursive_mutex_t* mutex)
{
    if (--mutex->depth == 0)
    {
        __atomic_store_n(&mutex->owner, 0UL, __ATOMIC_RELAXED);
        ReleaseSRWLockExclusive(SrwLockOf(mutex));
    }
    return 0;
}

} // extern "C"
