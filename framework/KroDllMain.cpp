// The DLL entry point: nothing of the library's own happens on load or
// unload; objects still alive at unload are neither destroyed nor reported.
// With the GCC runtime: on load the stack canary gets its value, before any
// protected function of the library runs, and the unwind tables are
// registered, before any code of the module can throw; what the statically
// linked runtime took at load is given back when a host unloads the
// library, and nothing at all is done when the process ends: the system
// reclaims it, and a thread it ended mid-throw may have held the runtime's
// locks.
#include <windows.h>

#if defined(__MINGW32__)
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
#else
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
#endif
