#include "KroStackGuard.h"

#include <windows.h>

#include <cstdint>

extern "C" {
// The default value, which the loader replaces when it maps an image whose
// load configuration points here (KroLoadConfig.cpp); else the module's
// entry point does. Test programs that link the library's sources keep it.
std::uintptr_t __stack_chk_guard = Kro::kDefaultStackGuard;

// A protected function found its canary overwritten: the stack is not to
// be trusted any more, so nothing of it runs. The process ends at once.
[[noreturn]] void __stack_chk_fail()
{
    if (IsProcessorFeaturePresent(PF_FASTFAIL_AVAILABLE))
    {
        // __fastfail: the system ends the process without running any of
        // its code, and reports why.
        __asm__ volatile("int $0x29" : : "c"(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE) : "memory");
    }
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_STACK_BUFFER_OVERRUN));
    __builtin_unreachable();
}
} // extern "C"

namespace Kro
{
__attribute__((no_stack_protector)) void InitializeStackGuard() noexcept
{
    if (__stack_chk_guard != kDefaultStackGuard)
    {
        return;  // the loader seeded it, and frames on the stack hold its value
    }
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    LARGE_INTEGER counter = {};
    QueryPerformanceCounter(&counter);
    std::uint64_t value = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) ^ now.dwLowDateTime;
    value ^= static_cast<std::uint64_t>(GetCurrentThreadId()) << 16;
    value ^= GetCurrentProcessId();
    value ^= static_cast<std::uint64_t>(counter.QuadPart) << 32 ^ static_cast<std::uint64_t>(counter.QuadPart);
    value ^= GetTickCount64();
    // The address of a local: different with every placement of the stack.
    value ^= reinterpret_cast<std::uintptr_t>(&value);
#if UINTPTR_MAX == UINT64_MAX
    // The top 16 bits zero, as for /GS: a string copy that runs over the
    // canary cannot write it back.
    value &= 0x0000FFFFFFFFFFFFULL;
#endif
    std::uintptr_t guard = static_cast<std::uintptr_t>(value);
    if (guard == 0 || guard == kDefaultStackGuard)
    {
        guard ^= static_cast<std::uintptr_t>(0x4711BB40E64EULL);
    }
    __stack_chk_guard = guard;
}
} // namespace Kro
