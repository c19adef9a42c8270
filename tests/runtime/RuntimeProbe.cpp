// A DLL built with NUVOEM.dll's runtime pieces (runtime/KroRuntime.cpp,
// KroStackGuard.cpp, KroDllMain.cpp) and a C++ exception that NUVOEM.dll's
// expected paths never raise: the unload cycles and the thread test drive
// the runtime's throw and catch through it.
#include "HResultError.h"

#include <windows.h>

#include <exception>
#include <new>

namespace
{
[[noreturn]] __attribute__((noinline)) void RaiseNested(HRESULT hr)
{
    try
    {
        throw std::bad_alloc();
    }
    catch (const std::bad_alloc&)
    {
        // A second exception while the first is being handled: the
        // runtime's per-thread state holds both.
        ThrowHResult(hr);
    }
}
} // namespace

// Throws and catches `depth` exceptions in a row, each raised while another
// is handled, and returns the last one's HRESULT; 0 when the runtime's
// per-thread state is not back at rest afterwards.
extern "C" __declspec(dllexport) LONG WINAPI ProbeThrow(LONG depth)
{
    HRESULT last = S_OK;
    for (LONG i = 0; i < depth; ++i)
    {
        last = GuardHResult([i]() -> HRESULT { RaiseNested(static_cast<HRESULT>(0x80040000L + i)); });
    }
    return std::uncaught_exceptions() == 0 && std::current_exception() == nullptr ? last : 0;
}

