// The explanation over a reader table of the test's own: its own checks,
// the record written whole at the end and never before, the bound on its
// steps, and the dispatch's own steps.
#include "NUVOEMExplain.h"
#include "NUVOEMVendorTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Calls ExplainVendorTag with small scripted readers and checks the record it leaves: result, step
// count, texts, and which step decides. Records start out filled with kFill, so a byte the call
// did not write can be told from one it set to zero. CSteppingReader looks at the caller's record
// while the call is still running; it finds the record through g_callersRecord and leaves its
// answer in g_untouchedDuringTheCall, so a test that wants the answer sets the pointer before the
// call.
constexpr unsigned char kFill = 0xA5;
const NUVOEM_EXPLANATION* g_callersRecord = nullptr;
bool g_untouchedDuringTheCall = false;

// Compares the raw bytes, padding included, so a write to one field or a clearing of the whole
// record shows up alike.
bool IsFilled(const NUVOEM_EXPLANATION& record)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    for (std::size_t i = 0; i < sizeof record; ++i)
    {
        if (bytes[i] != kFill)
        {
            return false;
        }
    }
    return true;
}

// Reports `TSteps` steps, and looks at the caller's record meanwhile.
template <uint32_t TSteps>
class CSteppingReader : public CNUVOEMVendorTag
{
public:
    using CNUVOEMVendorTag::CNUVOEMVendorTag;

    // With i = 2 the callback gives the source "step 2" and the detail "said 0x02", the texts the
    // tests look for. The 'T' put in the buffer is the sign that the reader ran.
    HRESULT GetTag(wchar_t* buffer, uint32_t) override
    {
        for (uint32_t i = 0; i < TSteps; ++i)
        {
            m_steps.Report(S_OK, NUVOEM_REASON_DONE, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
                source.Append(L"step ").AppendDecimal(i);
                detail.Append(L"said ").AppendHex(i, 2);
            });
        }
        // Looked at after the last Report, when a record written step by step would already show
        // changes. Without a record to look at, the answer is false.
        g_untouchedDuringTheCall = g_callersRecord != nullptr && IsFilled(*g_callersRecord);
        buffer[0] = L'T';
        buffer[1] = L'\0';
        return S_OK;
    }
};

// Tells one step, then fails past it with a result no step carries; or, with
// no step at all.
template <uint32_t TSteps>
class CFailingReader : public CNUVOEMVendorTag
{
public:
    using CNUVOEMVendorTag::CNUVOEMVendorTag;

    HRESULT GetTag(wchar_t*, uint32_t) override
    {
        for (uint32_t i = 0; i < TSteps; ++i)
        {
            m_steps.Report(L"a file", S_OK, NUVOEM_REASON_DONE, L"opened");
        }
        return E_UNEXPECTED;
    }
};

// L"203" is left out on purpose: it is the unknown code of a later test. The reader of L"202"
// reports five steps more than a record can hold.
const CNUVOEMVendorRow kTable[] = {
    {L"201", &CreateNUVOEMVendorTag<CSteppingReader<3>>},
    {L"202", &CreateNUVOEMVendorTag<CSteppingReader<NUVOEM_EXPLAIN_MAX_STEPS + 5>>},
    {L"204", &CreateNUVOEMVendorTag<CFailingReader<1>>},
    {L"205", &CreateNUVOEMVendorTag<CFailingReader<0>>},
    {nullptr, nullptr},
};

std::unique_ptr<NUVOEM_EXPLANATION> FilledRecord()
{
    auto record = std::make_unique<NUVOEM_EXPLANATION>();
    std::memset(record.get(), kFill, sizeof *record);
    return record;
}

TEST(Explain, ItsOwnChecksReadNoSourceAndWriteNothing)
{
    struct Case
    {
        const char* name;
        bool nullRecord;
        uint32_t bytes;
        HRESULT expected;
    };
    // Each row fails one check. Code and tag buffer are good throughout, so the result can come
    // only from the record's pointer or its size.
    const Case cases[] = {
        {"null record", true, sizeof(NUVOEM_EXPLANATION), E_POINTER},
        {"one byte short", false, sizeof(NUVOEM_EXPLANATION) - 1, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)},
        {"no bytes", false, 0, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto record = FilledRecord();
        wchar_t buffer[34] = L"canary";
        // Only the claimed size shrinks; the record behind it stays whole, so a write despite the
        // refusal lands in the test's own memory, where IsFilled finds it.
        EXPECT_EQ(c.expected, ExplainVendorTag(kTable, L"201", buffer, 34, c.nullRecord ? nullptr : record.get(),
                                               c.bytes));
        EXPECT_TRUE(IsFilled(*record));
        EXPECT_STREQ(L"canary", buffer) << "the reader ran";
    }
}

TEST(Explain, TheRecordIsWrittenWholeOnlyAfterTheReader)
{
    const auto record = FilledRecord();
    g_callersRecord = record.get();
    wchar_t buffer[34] = L"canary";
    EXPECT_EQ(S_OK, ExplainVendorTag(kTable, L"201", buffer, 34, record.get(), sizeof *record));
    // The record is freed when this test ends, and the next test runs a CSteppingReader too; a
    // pointer left here would make that reader look at freed memory.
    g_callersRecord = nullptr;
    EXPECT_TRUE(g_untouchedDuringTheCall);
    EXPECT_STREQ(L"T", buffer);
    EXPECT_EQ(S_OK, record->result);
    // An ASSERT, because the lines below index steps that mean something only if the count is
    // right.
    ASSERT_EQ(3u, record->stepCount);
    EXPECT_STREQ(L"step 2", record->steps[2].source);
    EXPECT_STREQ(L"said 0x02", record->steps[2].detail);
    EXPECT_EQ(NUVOEM_REASON_DONE, record->steps[2].reason);
    // The last step decides, and only it.
    EXPECT_EQ(0u, record->steps[0].decided);
    EXPECT_EQ(0u, record->steps[1].decided);
    EXPECT_EQ(1u, record->steps[2].decided);
    // Records past the steps are zero, not what the caller's memory held.
    EXPECT_EQ(0, record->steps[3].result);
    EXPECT_EQ(L'\0', record->steps[NUVOEM_EXPLAIN_MAX_STEPS - 1].source[0]);
}

TEST(Explain, StepsBeyondTheBoundAreLeftOutAndSaidSo)
{
    const auto record = FilledRecord();
    wchar_t buffer[34] = L"";
    EXPECT_EQ(S_OK, ExplainVendorTag(kTable, L"202", buffer, 34, record.get(), sizeof *record));
    ASSERT_EQ(NUVOEM_EXPLAIN_MAX_STEPS, record->stepCount);
    // The bound is 32: the reader reports steps 0 to 36, steps 0 to 30 keep their places, and the
    // last place, index 31, goes to the notice instead of "step 31". Hence "step 30" stands at the
    // bound minus 2.
    EXPECT_STREQ(L"step 30", record->steps[NUVOEM_EXPLAIN_MAX_STEPS - 2].source);
    const NUVOEM_EXPLAIN_STEP& last = record->steps[NUVOEM_EXPLAIN_MAX_STEPS - 1];
    EXPECT_EQ(E_FAIL, last.result);
    // A find result of 0 means the detail begins with these words; what follows them is left open.
    EXPECT_EQ(0u, std::wstring(last.detail).find(L"more steps than an explanation holds"));
}

// The dispatch's own steps: the buffer checks and an unknown code.
TEST(Explain, TheDispatchSaysWhyNoReaderRan)
{
    struct Case
    {
        const char* name;
        const wchar_t* code;
        bool nullBuffer;
        uint32_t chars;
        HRESULT expected;
        const wchar_t* source;
        const wchar_t* detail;
    };
    const Case cases[] = {
        {"null buffer", L"201", true, 34, E_POINTER, L"the caller's buffer", L"null"},
        {"small buffer", L"201", false, 33, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), L"the caller's buffer",
         L"holds 33 characters; at least 34 are needed"},
        {"unknown code", L"203", false, 34, E_FAIL, L"the vendor table",
         L"\"203\" names no maker the library knows"},
        {"null code", nullptr, false, 34, E_FAIL, L"the vendor table", L"no vendor code given"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto record = FilledRecord();
        wchar_t buffer[34] = L"canary";
        // S_OK here says that an explanation was written, not that a tag was read. The dispatch's
        // own failure is in record->result and in the one step.
        EXPECT_EQ(S_OK, ExplainVendorTag(kTable, c.code, c.nullBuffer ? nullptr : buffer, c.chars, record.get(),
                                         sizeof *record));
        EXPECT_EQ(c.expected, record->result);
        ASSERT_EQ(1u, record->stepCount);
        EXPECT_EQ(c.expected, record->steps[0].result);
        EXPECT_STREQ(c.source, record->steps[0].source);
        EXPECT_STREQ(c.detail, record->steps[0].detail);
        EXPECT_EQ(NUVOEM_REASON_REFUSED, record->steps[0].reason);
        EXPECT_EQ(1u, record->steps[0].decided);
        EXPECT_STREQ(L"canary", buffer);
    }
}

// A failure that no step of the reader carries gets a step of its own,
// which decides: every explanation has a step, and exactly one decides.
TEST(Explain, AFailurePastTheStepsIsAStepOfItsOwn)
{
    struct Case
    {
        const char* name;
        const wchar_t* code;
        uint32_t steps;
    };
    // L"204" reports one step with S_OK and then returns E_UNEXPECTED, so the added step makes
    // two; L"205" reports none, so the added step stands alone.
    const Case cases[] = {
        {"after one step", L"204", 2},
        {"with no step", L"205", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto record = FilledRecord();
        wchar_t buffer[34] = L"canary";
        EXPECT_EQ(S_OK, ExplainVendorTag(kTable, c.code, buffer, 34, record.get(), sizeof *record));
        EXPECT_EQ(E_UNEXPECTED, record->result);
        ASSERT_EQ(c.steps, record->stepCount);
        const NUVOEM_EXPLAIN_STEP& last = record->steps[c.steps - 1];
        EXPECT_EQ(E_UNEXPECTED, last.result);
        EXPECT_EQ(NUVOEM_REASON_FAILED, last.reason);
        EXPECT_EQ(1u, last.decided);
        EXPECT_STREQ(L"GetOEMVendorTag", last.source);
        // With a single step, steps[0] is the deciding step itself, and this check would
        // contradict the one above.
        if (c.steps > 1)
        {
            EXPECT_EQ(0u, record->steps[0].decided);
        }
    }
}
} // namespace

// The system's texts, asked for without inserts, keep none of their
// placeholders ("Bad EXE format for %1" reads "Bad EXE format for").
TEST(Explain, SystemTextsCarryNoInsertPlaceholders)
{
    const struct
    {
        const char* name;
        HRESULT result;
    } cases[] = {
        {"a corrupt library", HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT)},
        {"an ordinal not found", HRESULT_FROM_WIN32(ERROR_INVALID_ORDINAL)},
        {"a library of the other bitness", HRESULT_FROM_WIN32(ERROR_EXE_MACHINE_TYPE_MISMATCH)},
        {"a sharing violation", HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION)},
        {"no system text", static_cast<HRESULT>(0x80049999)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        wchar_t text[NUVOEM_EXPLAIN_DETAIL_CHARS];
        CNUVOEMStepText detail(text);
        detail.Append(L"cannot be loaded: ").AppendSystemText(c.result);
        const std::wstring told = detail.Get();
        EXPECT_EQ(std::wstring::npos, told.find(L'%')) << std::string(told.begin(), told.end());
        EXPECT_GT(told.size(), std::wcslen(L"cannot be loaded: ")) << std::string(told.begin(), told.end());
        EXPECT_NE(L' ', told.back());
    }
}
