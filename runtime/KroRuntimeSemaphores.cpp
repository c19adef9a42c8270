// Would break if libgcc's x86 unwinder made its lock's semaphore other than through CreateSemaphoreW.
//
// (That semaphore would then stay open after each unload, which the unload
// cycles show.)
//
// On x86 the runtime's frame registration initialises its lock inline, with
// a semaphore of its own, and never closes it. The runtime reaches
// CreateSemaphoreW through its import slot; the module's own definition of
// that slot takes its place and records every semaphore made through it, so
// that the module closes them when it is unloaded.
#include "KroRuntime.h"

#if defined(__i386__)
#include "KroRuntimeVersion.h"

#include <windows.h>

#include <cstddef>
#include <type_traits>

namespace
{
// One record per semaphore, on the process heap: no limit on their number.
struct alignas(MEMORY_ALLOCATION_ALIGNMENT) CKroSemaphoreRecord
{
    SLIST_ENTRY entry;
    HANDLE semaphore;
};

// A list entry is its record (CONTAINING_RECORD's null-based offset is
// undefined behaviour, which the checked build traps).
static_assert(offsetof(CKroSemaphoreRecord, entry) == 0, "a record begins with its list entry");

// Zero is an empty list, as InitializeSListHead leaves it.
SLIST_HEADER g_runtimeSemaphores;

HANDLE WINAPI CreateRuntimeSemaphore(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount,
                                     LPCWSTR name)
{
    const HANDLE semaphore =
        CreateSemaphoreExW(attributes, initialCount, maximumCount, name, 0, SEMAPHORE_ALL_ACCESS);
    if (semaphore == nullptr)
    {
        return nullptr;
    }
    void* const memory = HeapAlloc(GetProcessHeap(), 0, sizeof(CKroSemaphoreRecord));
    if (memory != nullptr)
    {
        auto* const record = static_cast<CKroSemaphoreRecord*>(memory);
        record->semaphore = semaphore;
        InterlockedPushEntrySList(&g_runtimeSemaphores, &record->entry);
    }
    // Without a record the semaphore stays open until the process ends: a
    // lock without its semaphore would not hold.
    return semaphore;
}

// The slot's type is the system header's, and so is its decorated name's
// argument size.
static_assert(std::is_same_v<decltype(&CreateRuntimeSemaphore), decltype(&::CreateSemaphoreW)>,
              "the replacement has CreateSemaphoreW's type");
static_assert(sizeof(LPSECURITY_ATTRIBUTES) + 2 * sizeof(LONG) + sizeof(LPCWSTR) == 16,
              "CreateSemaphoreW's arguments take 16 bytes: __imp__CreateSemaphoreW@16");
} // namespace

extern "C" decltype(&::CreateSemaphoreW) CreateSemaphoreImportSlot __asm__("__imp__CreateSemaphoreW@16");
decltype(&::CreateSemaphoreW) CreateSemaphoreImportSlot = &CreateRuntimeSemaphore;

namespace Kro
{
void CloseRuntimeSemaphores() noexcept
{
    // The whole list is taken at once, so a second call finds it empty:
    // each semaphore is closed once.
    SLIST_ENTRY* entry = InterlockedFlushSList(&g_runtimeSemaphores);
    while (entry != nullptr)
    {
        auto* const record = reinterpret_cast<CKroSemaphoreRecord*>(entry);
        entry = entry->Next;
        CloseHandle(record->semaphore);
        HeapFree(GetProcessHeap(), 0, record);
    }
}
} // namespace Kro
#endif
