// The reference for NUVOEM.dll's load: a DLL of the same toolchain, flags
// and statically linked runtime, with no code of its own but one exception
// thrown and caught, so that it carries the runtime's exception support and
// unwinder as NUVOEM.dll does.
#include <windows.h>

namespace
{
struct CReferenceFailure
{
    int code;
};

// Out of line, so that the compiler keeps the throw.
__attribute__((noinline)) int Check(int value)
{
    if (value < 0)
    {
        throw CReferenceFailure{value};
    }
    return value;
}
} // namespace

extern "C" __declspec(dllexport) int ReferenceCall(int value)
{
    try
    {
        return Check(value);
    }
    catch (const CReferenceFailure& failure)
    {
        return failure.code;
    }
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
