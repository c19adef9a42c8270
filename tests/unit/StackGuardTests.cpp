// The library's stack canary: a protected function whose canary is
// overwritten ends the process at once with STATUS_STACK_BUFFER_OVERRUN,
// and the entry point's set-up gives the canary a value of its own unless
// the loader seeded it.
#include "KroStackGuard.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdint>

extern "C" std::uintptr_t __stack_chk_guard;

// In StackGuardVictim.cpp, which is compiled with canaries.
int OverrunLocalArray(int count);

namespace
{
NUVOEM_CHILD_CASE(OverrunEndsTheProcess)
{
    OverrunLocalArray(64);
    return 0;  // not reached
}

TEST(StackGuard, OverrunEndsTheProcessWithItsOwnCode)
{
    EXPECT_EQ(0, OverrunLocalArray(8)) << "within the array nothing happens";
    EXPECT_EQ(static_cast<DWORD>(STATUS_STACK_BUFFER_OVERRUN), RunChildCase("OverrunEndsTheProcess"));
}

TEST(StackGuard, SetUpGivesAValueOfItsOwn)
{
    // A test program has no load configuration: the loader left the default.
    const std::uintptr_t fixed = __stack_chk_guard;
    ASSERT_EQ(Kro::kDefaultStackGuard, fixed);
    Kro::InitializeStackGuard();
    const std::uintptr_t first = __stack_chk_guard;
    // Back to the value the frames on the stack began with (this one too,
    // where the test program itself has canaries).
    __stack_chk_guard = fixed;
    EXPECT_NE(fixed, first);
    EXPECT_NE(0u, first);
#if UINTPTR_MAX == UINT64_MAX
    EXPECT_EQ(0u, first >> 48) << "a string copy cannot write the top bytes back";
#endif
}
TEST(StackGuard, SetUpKeepsAValueTheLoaderSeeded)
{
    const std::uintptr_t fixed = __stack_chk_guard;
    const std::uintptr_t seeded = fixed ^ 0x5A5A5A5Au;
    __stack_chk_guard = seeded;
    Kro::InitializeStackGuard();
    const std::uintptr_t after = __stack_chk_guard;
    __stack_chk_guard = fixed;
    EXPECT_EQ(seeded, after);
}
} // namespace
