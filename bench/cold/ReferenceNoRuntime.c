/* The limit for a DLL's load: no C runtime at all, its own entry point, no
 * imports. Linked with -nostdlib. */
#include <windows.h>

__declspec(dllexport) int ReferenceCall(int value)
{
    return value;
}

BOOL WINAPI ReferenceEntry(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    (void)module;
    (void)reason;
    (void)reserved;
    return TRUE;
}
