// The system libraries a reader needs, as a host that holds none of them
// sees them: loaded on the first need, held while any of the library's
// objects lives, freed when the last one goes, and never left referenced.
// Each case runs in a fresh child process (this program imports only
// kernel32, msvcrt and version), so that it starts with shell32 unloaded;
// the Intel reader's folder lookup is what needs shell32, with or without
// a PSIP.INI.
#include "support/ChildProcess.h"
#include "support/DllLoadCounter.h"
#include "support/NuvoemLibrary.h"
#include "support/TestThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
const wchar_t kShell[] = L"shell32.dll";
constexpr uint32_t kTagChars = 256;
constexpr int kRacingThreads = 8;
constexpr int kRaceRounds = 20;

// A failed step of a child case: says what it saw, gives the step's number.
int Failed(int step, const char* what)
{
    std::fprintf(stderr, "step %d: %s\n", step, what);
    return step;
}

bool ShellLoaded()
{
    return GetModuleHandleW(kShell) != nullptr;
}

HRESULT AskIntel(INUVOEMInfoAll* info)
{
    wchar_t tag[kTagChars];
    return info->GetOEMVendorTag(NUVOEM_VENDOR_INTEL, tag, kTagChars);
}

NUVOEM_CHILD_CASE(ShellHeldWhileAnObjectLives)
{
    if (ShellLoaded())
    {
        return Failed(1, "shell32 is loaded before the library is");
    }
    const CDllLoadCounter loads(kShell);
    if (!loads.IsCounting())
    {
        return Failed(2, "no loader notifications");
    }
    const CNuvoemLibrary nuvoem;
    INUVOEMInfoAll* info = nuvoem.IsLoaded() ? nuvoem.CreateInfoAll() : nullptr;
    if (info == nullptr)
    {
        return Failed(3, "no object");
    }
    for (int call = 0; call < 3; ++call)
    {
        if (FAILED(AskIntel(info)) || !ShellLoaded())
        {
            return Failed(4, "a call failed, or shell32 is not loaded after it");
        }
    }
    if (loads.WatchedLoads() != 1)
    {
        return Failed(5, "shell32 loaded more than once across three calls");
    }
    info->Release();
    if (nuvoem.GetObjectCount() != 0 || ShellLoaded())
    {
        return Failed(6, "shell32 still loaded with no object left");
    }

    // Held until the count returns to 0: the factory is an object too.
    IKroFactory2* factory = nullptr;
    if (KRO_FAILED(nuvoem.GetFactory(&CLSID_NUVOEMInfoAll, reinterpret_cast<void**>(&factory)))
        || KRO_FAILED(factory->CreateInstance(&IID_INUVOEMInfoAll, reinterpret_cast<void**>(&info))))
    {
        return Failed(7, "no factory or object");
    }
    AskIntel(info);
    info->Release();
    if (!ShellLoaded() || loads.WatchedLoads() != 2)
    {
        return Failed(8, "shell32 not loaded anew for the new object, or not held while the factory lives");
    }
    factory->Release();
    if (ShellLoaded())
    {
        return Failed(9, "shell32 still loaded after the factory's release");
    }
    return 0;
}

NUVOEM_CHILD_CASE(HostHeldShellIsOnlyReferenced)
{
    const CDllLoadCounter loads(kShell);
    const HMODULE hostShell = LoadLibraryW(kShell);
    if (hostShell == nullptr || !loads.IsCounting())
    {
        return Failed(1, "the host cannot load shell32, or no loader notifications");
    }
    {
        const CNuvoemLibrary nuvoem;
        INUVOEMInfoAll* const info = nuvoem.IsLoaded() ? nuvoem.CreateInfoAll() : nullptr;
        if (info == nullptr)
        {
            return Failed(2, "no object");
        }
        AskIntel(info);
        AskIntel(info);
        info->Release();
    }
    if (loads.WatchedLoads() != 1 || !ShellLoaded())
    {
        return Failed(3, "shell32 loaded again, or the host's own reference is gone");
    }
    FreeLibrary(hostShell);
    if (ShellLoaded())
    {
        return Failed(4, "the library left a reference on shell32 behind");
    }
    return 0;
}

NUVOEM_CHILD_CASE(ThreadsFirstNeedingShellAtOnceLoadItOnce)
{
    const CDllLoadCounter loads(kShell);
    const CNuvoemLibrary nuvoem;
    if (!loads.IsCounting() || !nuvoem.IsLoaded())
    {
        return Failed(1, "no loader notifications, or no library");
    }
    // Round by round, so that the race of the first need is run many times.
    for (int round = 1; round <= kRaceRounds; ++round)
    {
        INUVOEMInfoAll* const info = nuvoem.CreateInfoAll();
        if (info == nullptr || ShellLoaded())
        {
            return Failed(2, "no object, or shell32 loaded before the round");
        }
        // Spinning, not waiting: the threads set off within moments of each other.
        std::atomic<bool> start{false};
        LONG volatile failures = 0;
        {
            std::vector<std::unique_ptr<CTestThread>> threads;
            for (int i = 0; i < kRacingThreads; ++i)
            {
                threads.push_back(std::make_unique<CTestThread>([&] {
                    while (!start.load())
                    {
                        YieldProcessor();
                    }
                    if (FAILED(AskIntel(info)))
                    {
                        InterlockedIncrement(&failures);
                    }
                }));
            }
            start = true;
        }
        if (failures != 0 || loads.WatchedLoads() != round)
        {
            return Failed(3, "a call failed, or shell32 loaded more than once in a round");
        }
        info->Release();
        if (ShellLoaded())
        {
            return Failed(4, "a racing thread's reference on shell32 was left behind");
        }
    }
    return 0;
}

TEST(SystemLibraries, HeldFromTheFirstNeedUntilTheLastObjectGoes)
{
    EXPECT_EQ(0u, RunChildCase("ShellHeldWhileAnObjectLives")) << "the failed step, as the child printed it";
}

TEST(SystemLibraries, ALibraryTheHostHoldsIsOnlyReferenced)
{
    EXPECT_EQ(0u, RunChildCase("HostHeldShellIsOnlyReferenced")) << "the failed step, as the child printed it";
}

TEST(SystemLibraries, ThreadsThatFirstNeedALibraryAtOnceLoadItOnce)
{
    EXPECT_EQ(0u, RunChildCase("ThreadsFirstNeedingShellAtOnceLoadItOnce"))
        << "the failed step, as the child printed it";
}
} // namespace
