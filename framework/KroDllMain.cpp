// The DLL entry point: nothing of the library's own happens on load or
// unload; objects still alive at unload are neither destroyed nor reported.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
