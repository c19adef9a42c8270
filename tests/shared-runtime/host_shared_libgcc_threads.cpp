// A C++ host linked with the shared GCC runtime (its own exceptions unwind
// through libgcc_s_dw2-1.dll on x86, libgcc_s_seh-1.dll on x64) whose own
// threads throw and catch all the while it drives NUVOEM.dll into its one
// unexpected path, an allocation failure inside it: every call still ends
// in its documented results, and neither side waits on the other's
// unwinder. Built by GCC's own driver, as such hosts are. Exit status 0
// when every check passed.
#define CINTERFACE
#include "out_of_memory_cases.h"

#include <stdexcept>

namespace
{
constexpr int kThreads = 4;
constexpr int kRounds = 50;
LONG volatile g_stop = 0;
LONG volatile g_hostCatches = 0;

__attribute__((noinline)) void HostThrow(int value)
{
    throw std::runtime_error(value % 2 == 0 ? "even" : "odd");
}

DWORD WINAPI HostThrowingThread(void*)
{
    for (int i = 0; InterlockedCompareExchange(&g_stop, 0, 0) == 0; ++i)
    {
        try
        {
            HostThrow(i);
        }
        catch (const std::runtime_error&)
        {
            InterlockedIncrement(&g_hostCatches);
        }
    }
    return 0;
}
} // namespace

int main()
{
    CaseCheck(GetModuleHandleW(NUVOEM_TEST_LIBGCC) != nullptr, "the host runs on the shared libgcc", 0);
    const HMODULE library = LoadNuvoemBesideParent(L"NUVOEM.dll");
    CaseCheck(library != nullptr, "the host loads NUVOEM.dll", static_cast<long>(GetLastError()));
    if (library == nullptr)
    {
        return 1;
    }
    HANDLE threads[kThreads];
    for (HANDLE& thread : threads)
    {
        thread = CreateThread(nullptr, 0, &HostThrowingThread, nullptr, 0, nullptr);
        CaseCheck(thread != nullptr, "a throwing thread of the host", static_cast<long>(GetLastError()));
    }
    for (int round = 0; round < kRounds; ++round)
    {
        RunOutOfMemoryRound(library);
    }
    InterlockedExchange(&g_stop, 1);
    for (HANDLE thread : threads)
    {
        if (thread != nullptr)
        {
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
    }
    CaseCheck(g_hostCatches > 0, "the host's threads threw and caught", g_hostCatches);
    CaseCheck(FreeLibrary(library), "FreeLibrary(NUVOEM.dll)", 0);
    std::printf("%s: %d rounds beside %d throwing threads, %d failures\n", g_caseFailures == 0 ? "ok" : "FAILED",
                kRounds, kThreads, g_caseFailures);
    return g_caseFailures == 0 ? 0 : 1;
}
