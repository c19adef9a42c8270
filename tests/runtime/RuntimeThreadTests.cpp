// The runtime pieces that NUVOEM.dll links in place of the GCC runtime's
// own, through the runtime probe DLL: each thread's exception state is its
// own, also on a thread that was running before the DLL was loaded (the
// loader gives it a TLS block of the DLL's then), and nothing of it
// outlives an unload.
#include "support/NuvoemLibrary.h"
#include "support/TestThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace
{
using ProbeThrowFunction = LONG(WINAPI*)(LONG depth);
constexpr LONG kDepth = 50;
constexpr LONG kExpected = static_cast<LONG>(0x80040000L) + kDepth - 1;
constexpr int kThreads = 8;
constexpr int kLoads = 5;

TEST(RuntimeProbe, EveryThreadThrowsAndCatchesOnItsOwn)
{
    const std::wstring path = CNuvoemLibrary::ProgramFolderPath(L"cycle\\nuvoem_runtime_probe.dll");
    for (int load = 0; load < kLoads; ++load)
    {
        SCOPED_TRACE(::testing::Message() << "load " << load);
        // Started before the DLL is loaded, so that the loader must give it
        // a TLS block of the DLL's when the DLL comes.
        const HANDLE loaded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ProbeThrowFunction probeThrow = nullptr;
        std::atomic<int> failures{0};
        std::vector<std::unique_ptr<CTestThread>> threads;
        threads.push_back(std::make_unique<CTestThread>([&] {
            WaitForSingleObject(loaded, INFINITE);
            if (probeThrow(kDepth) != kExpected)
            {
                ++failures;
            }
        }));

        const HMODULE module = LoadLibraryW(path.c_str());
        ASSERT_NE(nullptr, module);
        probeThrow = reinterpret_cast<ProbeThrowFunction>(reinterpret_cast<void*>(GetProcAddress(module, "ProbeThrow")));
        ASSERT_NE(nullptr, probeThrow);
        for (int t = 0; t < kThreads; ++t)
        {
            threads.push_back(std::make_unique<CTestThread>([&] {
                if (probeThrow(kDepth) != kExpected)
                {
                    ++failures;
                }
            }));
        }
        SetEvent(loaded);
        EXPECT_EQ(kExpected, probeThrow(kDepth)) << "the loading thread";
        for (const auto& thread : threads)
        {
            thread->Join();
        }
        EXPECT_EQ(0, failures.load());
        EXPECT_TRUE(FreeLibrary(module));
        CloseHandle(loaded);
    }
}
} // namespace
