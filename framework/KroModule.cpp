#include "KroModule.h"

// Provided by the linker (MSVC and MinGW alike): the DOS header of the image
// this code is linked into, i.e. its module handle.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace
{
LONG volatile g_liveObjects = 0;
}

namespace Kro
{
void ModuleObjectCreated() noexcept
{
    InterlockedIncrement(&g_liveObjects);
}

void ModuleObjectDestroyed() noexcept
{
    if (InterlockedDecrement(&g_liveObjects) == 0)
    {
        ReleaseModuleHolds();
    }
}

LONG ModuleObjectCount() noexcept
{
    // An interlocked no-op read: atomic and a full barrier, like the writes.
    return InterlockedCompareExchange(&g_liveObjects, 0, 0);
}

HMODULE ModuleHandle() noexcept
{
    return reinterpret_cast<HMODULE>(&__ImageBase);
}
} // namespace Kro
