// The shared helpers of the readers and of the tests: the buffer checks and
// copies, and the guarded buffer, whose fault must fail a child case.
#include "HResultError.h"
#include "NUVOEMVendorTag.h"
#include "SystemLibrary.h"
#include "TagCopy.h"
#include "support/ChildProcess.h"
#include "support/GuardedBuffer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The tests call the buffer checks, the exception mapping, the copies and the library loader
// directly and compare results and buffer contents with fixed expectations. Writes past a buffer
// show in two ways: a '#' just behind the offered characters must survive, and a guarded buffer
// turns a stray write into a fault. Such a fault ends its process, so the guarded copies are child
// cases, which the last test runs by name and judges by their exit codes.
TEST(Support, BufferChecksInOrder)
{
    wchar_t buffer[34];
    // Null and too small at once: E_POINTER shows that the pointer is checked before the count.
    EXPECT_EQ(E_POINTER, CheckTagBuffer(nullptr, 0));
    EXPECT_EQ(E_POINTER, CheckTagBuffer(nullptr, 34));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), CheckTagBuffer(buffer, 33));
    EXPECT_EQ(S_OK, CheckTagBuffer(buffer, 34));
    EXPECT_EQ(S_OK, CheckTagBuffer(buffer, 0xFFFFFFFFu));
}

TEST(Support, GuardHResultMapsExceptions)
{
    EXPECT_EQ(static_cast<HRESULT>(0x80041002), GuardHResult([]() -> HRESULT { ThrowHResult(0x80041002); }));
    // An exception that carries no HRESULT, here a plain int, comes out as E_UNEXPECTED.
    EXPECT_EQ(E_UNEXPECTED, GuardHResult([]() -> HRESULT { throw 42; }));
    EXPECT_EQ(S_FALSE, GuardHResult([] { return S_FALSE; }));
    EXPECT_NO_THROW(ThrowIfFailed(S_FALSE));
}

TEST(Support, CopiesStayWithinTheBuffer)
{
    wchar_t buffer[36];
    // std::wstring::copy adds no terminator, so indexes 0 to 34 all hold '#'; index 34 is the
    // first past the 34 characters offered.
    std::wstring(35, L'#').copy(buffer, 35);
    const std::wstring longTag(50, L'x');
    CopyTagTruncated(longTag.data(), longTag.size(), buffer, 34);
    EXPECT_EQ(std::wstring(33, L'x'), std::wstring(buffer));
    EXPECT_EQ(L'#', buffer[34]) << "nothing after the terminator";

    std::wstring(35, L'#').copy(buffer, 35);
    CopyTagPadded(L"abc", buffer, 34);
    EXPECT_STREQ(L"abc", buffer);
    for (int i = 3; i < 34; ++i)
    {
        ASSERT_EQ(L'\0', buffer[i]) << i;
    }
    EXPECT_EQ(L'#', buffer[34]);

    CopyTagPadded(std::wstring(40, L'y').c_str(), buffer, 34);
    EXPECT_EQ(std::wstring(33, L'y'), std::wstring(buffer));
}

NUVOEM_CHILD_CASE(WritesUpToTheGuard)
{
    CGuardedBuffer buffer(34);
    if (!buffer.IsValid())
    {
        return 10;
    }
    CopyTagPadded(std::wstring(40, L'z').c_str(), buffer.Data(), 34);
    return buffer.Data()[33] == L'\0' ? 0 : 11;
}

NUVOEM_CHILD_CASE(WritesPastTheGuard)
{
    CGuardedBuffer buffer(34);
    // Padding fills the whole count, so even a one-character tag reaches index 34, the first past
    // the guarded 34.
    CopyTagPadded(L"x", buffer.Data(), 35);  // one character too many
    return 0;
}

// The load's result and its module come back together: a failed load keeps
// the loader's error, and the library's lookups then find nothing.
TEST(Support, SystemLibraryKeepsWhatTheLoadGave)
{
    struct Case
    {
        const char* name;
        const wchar_t* library;
        HRESULT loadResult;
        HRESULT findResult;
    };
    const Case cases[] = {
        {"held by every process", L"kernel32.dll", S_OK, S_OK},
        {"loaded for the call", L"version.dll", S_OK, HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)},
        {"not in the system folder", L"nuvoem-no-such-library.dll", HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND),
         HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CLoadedLibrary loaded = CSystemLibrary::Load(c.library, CSystemLibrary::kSystemFolder);
        EXPECT_EQ(c.loadResult, loaded.result);
        using GetTickCountFunction = decltype(::GetTickCount);
        // A non-null start value shows that a failed Find clears the pointer instead of leaving it
        // as it was.
        GetTickCountFunction* function = reinterpret_cast<GetTickCountFunction*>(1);
        EXPECT_EQ(c.findResult, CSystemLibrary::Find(loaded.module.get(), "GetTickCount", function));
        EXPECT_EQ(SUCCEEDED(c.findResult), function != nullptr);
    }
    const CLoadedLibrary missing = CSystemLibrary::Load(L"nuvoem-no-such-library.dll", CSystemLibrary::kSystemFolder);
    EXPECT_EQ(nullptr, missing.module);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), missing.result);
}

TEST(Support, GuardedBufferFaultFailsTheChildNotTheRun)
{
    // 0 rules out the case's own codes: 10 for no guarded buffer, 11 for a missing terminator at
    // index 33.
    EXPECT_EQ(0u, RunChildCase("WritesUpToTheGuard"));
    EXPECT_EQ(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), RunChildCase("WritesPastTheGuard"));
}
} // namespace
