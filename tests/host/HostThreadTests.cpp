// Several threads creating, querying, adding and releasing references at
// once, on shared and on their own objects.
#include "support/NuvoemLibrary.h"
#include "support/TestThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace
{
TEST(HostThreads, CountsReturnToWhereTheyStarted)
{
    CNuvoemLibrary library;
    ASSERT_TRUE(library.IsLoaded());

    INUVOEMInfoAll* shared = library.CreateInfoAll();
    ASSERT_NE(nullptr, shared);
    ASSERT_EQ(1, library.GetObjectCount());

    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::atomic<int> failures{0};
    std::atomic<bool> go{false};
    std::vector<std::unique_ptr<CTestThread>> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.push_back(std::make_unique<CTestThread>([&] {
            while (!go.load())
            {
                SwitchToThread();
            }
            for (int round = 0; round < kRounds; ++round)
            {
                // The shared object: references come and go from every thread.
                void* again = nullptr;
                if (shared->QueryInterface(&IID_IKroBase, &again) != KRO_OK || again != shared)
                {
                    ++failures;
                }
                shared->AddRef();
                shared->Release();
                static_cast<IKroBase*>(again)->Release();

                // An object of this thread's own, through a factory of its own.
                INUVOEMInfoAll* own = library.CreateInfoAll();
                if (own == nullptr || library.GetObjectCount() < 2)
                {
                    ++failures;
                }
                if (own != nullptr && own->Release() != 0)
                {
                    ++failures;
                }
            }
        }));
    }
    go = true;
    for (const auto& thread : threads)
    {
        thread->Join();
    }

    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(1, library.GetObjectCount());
    EXPECT_EQ(2, shared->AddRef()) << "the shared object's count is back at 1";
    shared->Release();
    EXPECT_EQ(0, shared->Release());
    EXPECT_EQ(0, library.GetObjectCount());
}
} // namespace
