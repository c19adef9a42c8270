// The DLL entry point: nothing of the library's own happens on load or
// unload; objects still alive at unload are neither destroyed nor reported.
// On load the stack canary gets its value where the loader did not seed it,
// before any protected function of the library runs, and the unwind tables
// are registered, before any code of the module can throw; what the
// statically linked GCC runtime took at load is given back when a host
// unloads the library, and nothing at all is done when the process ends:
// the system reclaims it, and a thread it ended mid-throw may have held the
// runtime's locks.
#include <windows.h>

#include "KroRuntime.h"
#include "KroStackGuard.h"

extern "C" __attribute__((no_stack_protector)) BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH)
    {
        Kro::InitializeStackGuard();
        Kro::RegisterFrameTables();
    }
    else if (reason == DLL_PROCESS_DETACH && reserved == nullptr)
    {
        Kro::ReleaseRuntime();
    }
    return TRUE;
}
