// A reference for NUVOEM.dll's load: a C++ DLL of the same toolchain, flags
// and statically linked runtime with nothing but its entry point, so that
// it carries only what the runtime links into every DLL (no exception
// support, no unwinder).
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
