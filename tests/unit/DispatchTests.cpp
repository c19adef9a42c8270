// The vendor dispatch over a reader table of the test's own: buffer checks
// and their order, code matching, and what becomes of each reader outcome.
#include "HResultError.h"
#include "NUVOEMVendorTable.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace
{
// Runs DispatchVendorTag over kTable, whose rows pair a code with a creator or reader that ends in
// one known way, and compares the result with kCases. The counters here are shared: CCountedReader
// and the GetTag overrides raise them and the table test reads them after each call, so they must
// go back to 0 before each row, or counts from the row before would add up. The last test leaves
// kTable aside and walks the library's own g_NUVOEMVendorTable.
int g_created = 0;
int g_destroyed = 0;
int g_tagCalls = 0;
uint32_t g_lastBufferChars = 0;

// Each failure has a value of its own, so an expected HRESULT in kCases also tells where it came
// from: returned by GetTag, thrown as an HRESULT error, or returned by a creator.
constexpr HRESULT kReaderFailure = static_cast<HRESULT>(0x8004DEAD);
constexpr HRESULT kRaisedFailure = static_cast<HRESULT>(0x80041002);
constexpr HRESULT kCreatorFailure = static_cast<HRESULT>(0x80070008);

class CCountedReader : public CNUVOEMVendorTag
{
public:
    explicit CCountedReader(CNUVOEMTagSteps steps = CNUVOEMTagSteps()) : CNUVOEMVendorTag(steps) { ++g_created; }
    ~CCountedReader() override { ++g_destroyed; }
};

// The result is a template argument because a table row has room only for a code and a creator
// function; each result thus makes its own class and its own CreateNUVOEMVendorTag instance.
template <HRESULT Result>
class CResultReader : public CCountedReader
{
public:
    using CCountedReader::CCountedReader;
    HRESULT GetTag(wchar_t*, uint32_t bufferChars) override
    {
        ++g_tagCalls;
        g_lastBufferChars = bufferChars;
        return Result;
    }
};

class CRaisingReader : public CCountedReader
{
public:
    using CCountedReader::CCountedReader;
    HRESULT GetTag(wchar_t*, uint32_t) override
    {
        ++g_tagCalls;
        ThrowHResult(kRaisedFailure);
    }
};

class CThrowingReader : public CCountedReader
{
public:
    using CCountedReader::CCountedReader;
    HRESULT GetTag(wchar_t*, uint32_t) override
    {
        ++g_tagCalls;
        throw std::runtime_error("not an HRESULT error");
    }
};

HRESULT FailingCreator(CNUVOEMVendorTag** reader, CNUVOEMTagSteps)
{
    *reader = nullptr;
    return kCreatorFailure;
}

// Success without a reader: a dispatch that looked only at the HRESULT would go on to call GetTag
// through a null pointer. Row L"106" expects E_POINTER.
HRESULT NullCreator(CNUVOEMVendorTag** reader, CNUVOEMTagSteps)
{
    *reader = nullptr;
    return S_OK;
}

HRESULT OutOfMemoryCreator(CNUVOEMVendorTag**, CNUVOEMTagSteps)
{
    throw std::bad_alloc();
}

// The reader is already in the out parameter when the exception leaves, so the dispatch has to own
// it by then; row L"108" expects one reader made, one destroyed and no GetTag call.
HRESULT RaisingCreator(CNUVOEMVendorTag** reader, CNUVOEMTagSteps)
{
    *reader = new CResultReader<S_OK>();
    ThrowHResult(kRaisedFailure);
}

const CNUVOEMVendorRow kTable[] = {
    {L"101", &CreateNUVOEMVendorTag<CResultReader<S_OK>>},
    {L"102", &CreateNUVOEMVendorTag<CResultReader<kReaderFailure>>},
    {L"103", &CreateNUVOEMVendorTag<CRaisingReader>},
    {L"104", &CreateNUVOEMVendorTag<CThrowingReader>},
    {L"105", &FailingCreator},
    {L"106", &NullCreator},
    {L"107", &OutOfMemoryCreator},
    {L"108", &RaisingCreator},
    {L"abc", &CreateNUVOEMVendorTag<CResultReader<S_FALSE>>},
    {L"101", &CreateNUVOEMVendorTag<CResultReader<kReaderFailure>>},  // never reached
    {nullptr, nullptr},
    {L"999", &CreateNUVOEMVendorTag<CResultReader<S_OK>>},  // after the end
};

struct DispatchCase
{
    const char* name;
    const wchar_t* code;
    bool nullBuffer;
    uint32_t bufferChars;
    HRESULT expected;
    int readersCreated;
    int tagCalls;
};

// The first row breaks three rules at once (null buffer, length 0, unknown code), and E_POINTER
// shows which check comes first. 33 and 34 stand on either side of the smallest accepted length.
// 0xFFFFFFFF would be -1 in a signed comparison and be refused as less than 34.
const DispatchCase kCases[] = {
    {"null buffer first, even with length 0 and unknown code", L"003", true, 0, E_POINTER, 0, 0},
    {"null buffer with a known code", L"101", true, 34, E_POINTER, 0, 0},
    {"33 characters: no reader", L"101", false, 33, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), 0, 0},
    {"0 characters", L"101", false, 0, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), 0, 0},
    {"34 characters: the reader runs", L"101", false, 34, S_OK, 1, 1},
    {"huge length passes (unsigned)", L"101", false, 0xFFFFFFFFu, S_OK, 1, 1},
    {"unknown code", L"003", false, 34, E_FAIL, 0, 0},
    {"shorter form of a number", L"1", false, 34, E_FAIL, 0, 0},
    {"longer form of a number", L"0101", false, 34, E_FAIL, 0, 0},
    {"blank before", L" 101", false, 34, E_FAIL, 0, 0},
    {"blank after", L"101 ", false, 34, E_FAIL, 0, 0},
    {"empty code", L"", false, 34, E_FAIL, 0, 0},
    {"null code", nullptr, false, 34, E_FAIL, 0, 0},
    {"code after the end row", L"999", false, 34, E_FAIL, 0, 0},
    {"case-insensitive match", L"ABC", false, 34, S_FALSE, 1, 1},
    {"reader failure comes back unchanged", L"102", false, 34, kReaderFailure, 1, 1},
    {"reader raises an HRESULT error", L"103", false, 34, kRaisedFailure, 1, 1},
    {"reader raises another exception", L"104", false, 34, E_UNEXPECTED, 1, 1},
    {"creator fails", L"105", false, 34, kCreatorFailure, 0, 0},
    {"creator gives no reader", L"106", false, 34, E_POINTER, 0, 0},
    {"reader allocation fails", L"107", false, 34, E_UNEXPECTED, 0, 0},
    {"creator raises after making a reader", L"108", false, 34, kRaisedFailure, 1, 0},
};

TEST(Dispatch, TableOfCodesBuffersAndReaderOutcomes)
{
    for (const DispatchCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        g_created = g_destroyed = g_tagCalls = 0;
        wchar_t buffer[40] = L"canary";
        const HRESULT hr = DispatchVendorTag(kTable, c.code, c.nullBuffer ? nullptr : buffer,
                                             c.bufferChars);
        EXPECT_EQ(c.expected, hr);
        EXPECT_EQ(c.readersCreated, g_created);
        EXPECT_EQ(g_created, g_destroyed) << "every reader is destroyed before the call returns";
        EXPECT_EQ(c.tagCalls, g_tagCalls);
        EXPECT_STREQ(L"canary", buffer) << "the dispatch never writes the buffer itself";
        if (c.tagCalls == 1)
        {
            EXPECT_EQ(c.bufferChars, g_lastBufferChars) << "the reader gets the caller's length";
        }
    }
}

TEST(Dispatch, FirstMatchingRowIsTaken)
{
    g_created = g_destroyed = 0;
    wchar_t buffer[34] = L"";
    EXPECT_EQ(S_OK, DispatchVendorTag(kTable, L"101", buffer, 34));
}

TEST(Dispatch, LibraryTableHoldsTheFourMakersInOrder)
{
    const wchar_t* const expected[] = {NUVOEM_VENDOR_DELL, NUVOEM_VENDOR_HP, NUVOEM_VENDOR_GATEWAY,
                                       NUVOEM_VENDOR_INTEL};
    const CNUVOEMVendorRow* row = g_NUVOEMVendorTable;
    for (const wchar_t* code : expected)
    {
        // Stops the test on a table that ends early, before row can step past the end row.
        ASSERT_NE(nullptr, row->creator);
        EXPECT_STREQ(code, row->code);
        ++row;
    }
    // After four rows, row points at the fifth, so a maker added to the library table fails here
    // until expected lists it too.
    EXPECT_EQ(nullptr, row->code);
    EXPECT_EQ(nullptr, row->creator);
}
} // namespace
