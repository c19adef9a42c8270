// The DLL entry point: nothing of the library's own happens on load or
// unload; objects still alive at unload are neither destroyed nor reported.
// On load the stack canary gets its value, before any protected function
// of the library runs. What the statically linked runtime took at load is
// given back when a host unloads the library (not when the process ends:
// the system reclaims it).
#include "KroRuntime.h"
#include "KroStackGuard.h"

#include <windows.h>

extern "C" __attribute__((no_stack_protector)) BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH)
    {
        Kro::InitializeStackGuard();
    }
    else if (reason == DLL_PROCESS_DETACH && reserved == nullptr)
    {
        Kro::ReleaseRuntime();
    }
    return TRUE;
}
