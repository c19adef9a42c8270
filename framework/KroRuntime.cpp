// The parts of the GCC runtime that a DLL linked with it statically must
// give back when it is unloaded. As shipped, the runtime takes, per load, a
// TLS slot and per-thread blocks for the exception state (emulated TLS), a
// semaphore for every lock it initialises, and a 19 KB (x86) / 73 KB (x64)
// emergency pool for exceptions; none of them is returned at unload, so a
// host that loads and unloads the library runs out of TLS slots after about
// a thousand cycles. The definitions below take the place of the runtime's
// own (the linker takes a definition from the program before it looks into
// the runtime's archives), and Kro::ReleaseRuntime gives back the pool.
//
// - The exception state of each thread lives in the module's PE TLS block,
//   which the loader allocates for every thread and frees at thread exit
//   and when the module is unloaded.
// - The runtime's locks (frame registration, the emergency pool) are slim
//   reader/writer locks stored in the lock's own fields: no kernel object
//   to create or close.
#include "KroRuntime.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace
{
// The per-thread exception state of the Itanium C++ ABI, as the runtime's
// throw and catch code uses it.
struct CKroExceptionGlobals
{
    void* caughtExceptions;
    unsigned int uncaughtExceptions;
};

// The template of this variable lies in the module's TLS section; each
// thread's copy is at the same offset in that thread's TLS block.
__attribute__((section(".tls$KRO"), used)) CKroExceptionGlobals g_exceptionGlobalsTemplate = {nullptr, 0};

// TEB.ThreadLocalStoragePointer: the array of the thread's TLS blocks, one
// for each module with a TLS directory, indexed by the module's TLS index.
constexpr std::size_t kTebTlsArrayIndex = 11;

const IMAGE_TLS_DIRECTORY* ModuleTlsDirectory() noexcept
{
    // Addresses computed as integers: the headers lie beyond the one DOS
    // header the linker's symbol names.
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(&__ImageBase);
    const auto* const nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + __ImageBase.e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS];
    return reinterpret_cast<const IMAGE_TLS_DIRECTORY*>(base + entry.VirtualAddress);
}

CKroExceptionGlobals* ThreadExceptionGlobals() noexcept
{
    // Read once per call; both are fixed while the module is loaded.
    const IMAGE_TLS_DIRECTORY* const directory = ModuleTlsDirectory();
    const ULONG index = *reinterpret_cast<const ULONG*>(directory->AddressOfIndex);
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(&g_exceptionGlobalsTemplate)
        - static_cast<std::uintptr_t>(directory->StartAddressOfRawData);
    // GCC takes the segment-relative read inside NtCurrentTeb for an access
    // through a null pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    char** const blocks = reinterpret_cast<char***>(NtCurrentTeb())[kTebTlsArrayIndex];
#pragma GCC diagnostic pop
    return reinterpret_cast<CKroExceptionGlobals*>(blocks[index] + offset);
}

// The runtime's lock, as its win32 thread model lays it out: a counter and a
// pointer-sized field, which here holds the SRW lock.
struct CKroRuntimeMutex
{
    long counter;
    void* lock;
};

struct CKroRuntimeRecursiveMutex
{
    long counter;
    long depth;
    unsigned long owner;
    void* lock;
};

struct CKroRuntimeOnce
{
    int done;
    long started;
};

PSRWLOCK SrwLockOf(void** field) noexcept
{
    static_assert(sizeof(SRWLOCK) == sizeof(void*), "an SRW lock is one pointer");
    return reinterpret_cast<PSRWLOCK>(field);
}
} // namespace

extern "C" {

void* __cxa_get_globals() noexcept
{
    return ThreadExceptionGlobals();
}

void* __cxa_get_globals_fast() noexcept
{
    return ThreadExceptionGlobals();
}

int __gthr_win32_once(CKroRuntimeOnce* once, void (*function)()) noexcept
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

void __gthr_win32_mutex_init_function(CKroRuntimeMutex* mutex) noexcept
{
    mutex->counter = -1;
    InitializeSRWLock(SrwLockOf(&mutex->lock));
}

void __gthr_win32_mutex_destroy(CKroRuntimeMutex*) noexcept
{
    // An SRW lock has nothing to free.
}

int __gthr_win32_mutex_lock(CKroRuntimeMutex* mutex) noexcept
{
    AcquireSRWLockExclusive(SrwLockOf(&mutex->lock));
    return 0;
}

int __gthr_win32_mutex_trylock(CKroRuntimeMutex* mutex) noexcept
{
    return TryAcquireSRWLockExclusive(SrwLockOf(&mutex->lock)) ? 0 : 1;
}

int __gthr_win32_mutex_unlock(CKroRuntimeMutex* mutex) noexcept
{
    ReleaseSRWLockExclusive(SrwLockOf(&mutex->lock));
    return 0;
}

void __gthr_win32_recursive_mutex_init_function(CKroRuntimeRecursiveMutex* mutex) noexcept
{
    mutex->counter = -1;
    mutex->depth = 0;
    mutex->owner = 0;
    InitializeSRWLock(SrwLockOf(&mutex->lock));
}

void __gthr_win32_recursive_mutex_destroy(CKroRuntimeRecursiveMutex*) noexcept {}

int __gthr_win32_recursive_mutex_lock(CKroRuntimeRecursiveMutex* mutex) noexcept
{
    const unsigned long self = GetCurrentThreadId();
    if (__atomic_load_n(&mutex->owner, __ATOMIC_RELAXED) == self)
    {
        ++mutex->depth;
        return 0;
    }
    AcquireSRWLockExclusive(SrwLockOf(&mutex->lock));
    __atomic_store_n(&mutex->owner, self, __ATOMIC_RELAXED);
    mutex->depth = 1;
    return 0;
}

int __gthr_win32_recursive_mutex_trylock(CKroRuntimeRecursiveMutex* mutex) noexcept
{
    const unsigned long self = GetCurrentThreadId();
    if (__atomic_load_n(&mutex->owner, __ATOMIC_RELAXED) == self)
    {
        ++mutex->depth;
        return 0;
    }
    if (!TryAcquireSRWLockExclusive(SrwLockOf(&mutex->lock)))
    {
        return 1;
    }
    __atomic_store_n(&mutex->owner, self, __ATOMIC_RELAXED);
    mutex->depth = 1;
    return 0;
}

int __gthr_win32_recursive_mutex_unlock(CKroRuntimeRecursiveMutex* mutex) noexcept
{
    if (--mutex->depth == 0)
    {
        __atomic_store_n(&mutex->owner, 0UL, __ATOMIC_RELAXED);
        ReleaseSRWLockExclusive(SrwLockOf(&mutex->lock));
    }
    return 0;
}

} // extern "C"

#if defined(__i386__)
// On x86 the runtime's frame registration (the tables its unwinder reads,
// registered at load) initialises its lock inline, with a semaphore of its
// own, and never closes it. The runtime reaches CreateSemaphoreW through its
// import slot; the module's own definition of that slot takes its place,
// and the semaphores made through it are closed at unload.
namespace
{
constexpr LONG kRuntimeSemaphoreSlots = 8;
HANDLE g_runtimeSemaphores[kRuntimeSemaphoreSlots];
LONG volatile g_runtimeSemaphoreCount = 0;

HANDLE WINAPI CreateRuntimeSemaphore(LPSECURITY_ATTRIBUTES attributes, LONG initialCount,
                                     LONG maximumCount, LPCWSTR name) noexcept
{
    const HANDLE semaphore =
        CreateSemaphoreExW(attributes, initialCount, maximumCount, name, 0, SEMAPHORE_ALL_ACCESS);
    if (semaphore != nullptr)
    {
        const LONG slot = InterlockedIncrement(&g_runtimeSemaphoreCount) - 1;
        if (slot < kRuntimeSemaphoreSlots)
        {
            g_runtimeSemaphores[slot] = semaphore;
        }
    }
    return semaphore;
}

void CloseRuntimeSemaphores() noexcept
{
    const LONG made = g_runtimeSemaphoreCount;
    const LONG count = made < kRuntimeSemaphoreSlots ? made : kRuntimeSemaphoreSlots;
    for (LONG slot = 0; slot < count; ++slot)
    {
        CloseHandle(g_runtimeSemaphores[slot]);
        g_runtimeSemaphores[slot] = nullptr;
    }
    g_runtimeSemaphoreCount = 0;
}
} // namespace

extern "C" decltype(&CreateRuntimeSemaphore) CreateSemaphoreImportSlot __asm__("__imp__CreateSemaphoreW@16");
decltype(&CreateRuntimeSemaphore) CreateSemaphoreImportSlot = &CreateRuntimeSemaphore;
#endif

// What runs when an exception finds no handler, which no path of the
// library lets happen: the process ends at once, as std::abort ends it. The
// runtime's own default handler first prints the exception's name, through
// a demangler and a printf of its own, 60 KB of the DLL; this definition
// takes its place as the default.
namespace __gnu_cxx
{
[[noreturn]] void __verbose_terminate_handler()
{
    std::abort();
}
} // namespace __gnu_cxx

namespace __gnu_cxx
{
// Frees the runtime's emergency exception pool (declared by the runtime
// itself for leak checkers).
void __freeres() noexcept;
} // namespace __gnu_cxx

namespace Kro
{
void ReleaseRuntime() noexcept
{
    __gnu_cxx::__freeres();
#if defined(__i386__)
    // The loader lock is held and no call of the module runs any more, so
    // the lock is not contended while the runtime deregisters its frames
    // after this, and its semaphore is not waited on.
    CloseRuntimeSemaphores();
#endif
}
} // namespace Kro
