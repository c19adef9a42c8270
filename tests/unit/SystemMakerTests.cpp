// GetSystemMaker's answer from tables the tests make (the seam under the
// firmware read): buffer checks and their order, which maker each name
// stands for, what is written on each outcome.
#include "NUVOEMSystemMaker.h"
#include "NUVOEMVendorTable.h"
#include "support/ChildProcess.h"
#include "support/GuardedBuffer.h"
#include "unit/SmbiosBuilder.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace
{
using namespace SmbiosBuilder;

// Each test builds a raw firmware table in memory, hands it to DescribeSystemMaker and looks at
// the result code and at both output buffers. Most go through Describe, which fills the buffers
// with '#' first, so that Untouched and single sentinel positions can tell written characters from
// unwritten ones. Two tests walk the names table and the vendor table themselves, up to the null
// row that ends each, so new rows are covered without a change here. The last test repeats the
// writes in a child process, against guarded buffers of the smallest accepted size.
constexpr uint32_t kCodeChars = NUVOEM_VENDOR_CODE_CHARS;
constexpr uint32_t kNameChars = NUVOEM_MIN_MANUFACTURER_CHARS;

// Buffers one character larger than offered, filled with '#', so that a
// write past what was offered shows.
struct Answer
{
    HRESULT hr = E_FAIL;
    wchar_t code[kCodeChars + 1];
    // The 200 spare characters also leave room for a test that offers more than the minimum,
    // kNameChars + 100.
    wchar_t name[kNameChars + 200];
};

// nameChars is only what the call is told; the array has kNameChars + 200 characters, and
// nameChars must stay below that for a sentinel to remain behind it.
Answer Describe(const Bytes& raw, uint32_t nameChars = kNameChars,
                const CNUVOEMMakerNameRow* names = g_NUVOEMMakerNames)
{
    Answer answer;
    std::wmemset(answer.code, L'#', kCodeChars + 1);
    std::wmemset(answer.name, L'#', kNameChars + 200);
    answer.hr = DescribeSystemMaker(raw.data(), raw.size(), names, answer.code, kCodeChars,
                                    answer.name, nameChars);
    return answer;
}

// Meant for ASCII text: where char is signed, a byte above 0x7F would be sign-extended, so the
// Latin-1 test compares with a wide literal instead.
std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Relies on the caller having filled the buffer with '#'. A count of 0 gives true.
bool Untouched(const wchar_t* buffer, size_t chars)
{
    for (size_t i = 0; i < chars; ++i)
    {
        if (buffer[i] != L'#')
        {
            return false;
        }
    }
    return true;
}

TEST(SystemMaker, BufferChecksComeFirstAndInOrder)
{
    // The table is a good one with a known maker, so a failure below can only come from the buffer
    // arguments.
    const Bytes raw = Raw({Maker(1, "Dell Inc.")});
    wchar_t code[8];
    wchar_t name[80];
    struct Case
    {
        const char* name;
        wchar_t* code;
        uint32_t codeChars;
        wchar_t* manufacturer;
        uint32_t manufacturerChars;
        HRESULT expected;
    };
    // Where two arguments are wrong, the expected code fixes the order: a null code with both
    // counts 0 must give E_POINTER, not the size error. The last row proves that the exact minimum
    // is accepted.
    const Case cases[] = {
        {"null code", nullptr, 8, name, 80, E_POINTER},
        {"null manufacturer", code, 8, nullptr, 80, E_POINTER},
        {"null before small", nullptr, 0, name, 0, E_POINTER},
        {"code too small", code, kCodeChars - 1, name, 80, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)},
        {"manufacturer too small", code, 8, name, kNameChars - 1, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)},
        {"both smallest", code, kCodeChars, name, kNameChars, S_OK},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::wmemset(code, L'#', 8);
        std::wmemset(name, L'#', 80);
        EXPECT_EQ(c.expected, DescribeSystemMaker(raw.data(), raw.size(), g_NUVOEMMakerNames, c.code,
                                                  c.codeChars, c.manufacturer, c.manufacturerChars));
        if (FAILED(c.expected))
        {
            EXPECT_TRUE(Untouched(code, 8) && Untouched(name, 80)) << "nothing written";
        }
    }
    // The buffers are checked before the table is looked at.
    EXPECT_EQ(E_POINTER, DescribeSystemMaker(nullptr, 0, g_NUVOEMMakerNames, nullptr, 8, name, 80));
}

TEST(SystemMaker, EveryNameOfTheTableGivesItsCode)
{
    for (const CNUVOEMMakerNameRow* row = g_NUVOEMMakerNames; row->name != nullptr; ++row)
    {
        std::string upper = row->name;
        for (char& c : upper)
        {
            // toupper takes only values of unsigned char or EOF, so a negative char has to be
            // converted first.
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        }
        // Case and surrounding blanks must not matter for the code, yet the name has to come back
        // with both as written, for example two leading spaces and a trailing space and tab.
        for (const std::string& written : {std::string(row->name), upper, "  " + upper + " \t"})
        {
            SCOPED_TRACE(written);
            const Answer answer = Describe(Raw({Maker(1, written)}));
            EXPECT_EQ(S_OK, answer.hr);
            EXPECT_STREQ(row->code, answer.code);
            EXPECT_EQ(L'#', answer.code[kCodeChars]);
            EXPECT_EQ(Widen(written), answer.name) << "as the firmware wrote it";
        }
    }
}

TEST(SystemMaker, NamesMatchAsWholeNames)
{
    struct Case
    {
        const char* written;
        const wchar_t* code;  // null: no code
    };
    // Case and outer blanks are forgiven, nothing else: "Dell Inc. " gets the code, while "Dell
    // Inc" without its full stop and "Dell  Inc." with two inner spaces do not. "HPE" shows that a
    // known name at the start is not enough.
    const Case cases[] = {
        {"Dell Inc.", NUVOEM_VENDOR_DELL},
        {"dell computer corporation", NUVOEM_VENDOR_DELL},
        {"Hewlett-Packard", NUVOEM_VENDOR_HP},
        {"HP", NUVOEM_VENDOR_HP},
        {"GATEWAY 2000", NUVOEM_VENDOR_GATEWAY},
        {"Intel(R) Client Systems", NUVOEM_VENDOR_INTEL},
        {"Dell Inc", nullptr},
        {"Dell Inc. ", NUVOEM_VENDOR_DELL},
        {"Dell  Inc.", nullptr},
        {"HPE", nullptr},
        {"Hewlett Packard Enterprise", nullptr},
        {"Gateway Computers", nullptr},
        {"Intel Corporation\x01", nullptr},
        {"To Be Filled By O.E.M.", nullptr},
        {"Acme", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.written);
        const Answer answer = Describe(Raw({Maker(1, c.written)}));
        // A maker without a code is still a success: the code is the empty string and the name is
        // written all the same.
        EXPECT_EQ(c.code != nullptr ? S_OK : NUVOEM_S_UNKNOWN_MAKER, answer.hr);
        EXPECT_STREQ(c.code != nullptr ? c.code : L"", answer.code);
        EXPECT_EQ(Widen(c.written), answer.name);
    }
}

TEST(SystemMaker, TheNamesTableAndTheVendorTableAgree)
{
    for (const CNUVOEMMakerNameRow* row = g_NUVOEMMakerNames; row->name != nullptr; ++row)
    {
        SCOPED_TRACE(row->name);
        bool known = false;
        for (const CNUVOEMVendorRow* vendor = g_NUVOEMVendorTable; vendor->creator != nullptr; ++vendor)
        {
            known = known || std::wcscmp(vendor->code, row->code) == 0;
        }
        EXPECT_TRUE(known) << "every name's code is in the vendor table";
        // Strictly less, because the terminator needs a place among the kCodeChars characters too.
        EXPECT_LT(std::wcslen(row->code), kCodeChars);
    }
    for (const CNUVOEMVendorRow* vendor = g_NUVOEMVendorTable; vendor->creator != nullptr; ++vendor)
    {
        // The other direction: a vendor row that fewer than two names lead to fails, so a new
        // vendor needs its names added along with it.
        int names = 0;
        for (const CNUVOEMMakerNameRow* row = g_NUVOEMMakerNames; row->name != nullptr; ++row)
        {
            names += std::wcscmp(vendor->code, row->code) == 0 ? 1 : 0;
        }
        EXPECT_GE(names, 2) << "a maker's machines report several names; code "
                            << std::string(vendor->code, vendor->code + std::wcslen(vendor->code));
    }
}

TEST(SystemMaker, WhatEachOutcomeWrites)
{
    // A table of the test's own: the first matching row wins.
    const CNUVOEMMakerNameRow names[] = {
        {L"123", "Maker"}, {L"456", "Maker"}, {nullptr, nullptr},
    };
    Answer known = Describe(Raw({Maker(1, "maker")}), kNameChars, names);
    EXPECT_EQ(S_OK, known.hr);
    EXPECT_STREQ(L"123", known.code);
    EXPECT_STREQ(L"maker", known.name);
    // "maker" takes indexes 0 to 4 and its terminator 5. The '#' at 6 shows that the rest is not
    // padded with NULs, as CopyTagPadded would do.
    EXPECT_EQ(L'#', known.name[6]) << "nothing after the terminator";

    Answer unknown = Describe(Raw({Maker(2, "Other")}), kNameChars, names);
    EXPECT_EQ(NUVOEM_S_UNKNOWN_MAKER, unknown.hr);
    EXPECT_TRUE(SUCCEEDED(unknown.hr));
    EXPECT_EQ(L'\0', unknown.code[0]);
    EXPECT_TRUE(Untouched(unknown.code + 1, kCodeChars)) << "only the empty string";
    EXPECT_STREQ(L"Other", unknown.name);

    // The loop accepts either failure code, since its point is the untouched buffers; the two
    // checks after it pin the code for one table of each kind.
    for (const Bytes& raw : {WineWithoutDmi(), Raw(Bytes{}), Bytes{1, 2, 3}, Raw(Bytes{1, 2, 0, 0, 0, 0})})
    {
        const Answer failed = Describe(raw);
        EXPECT_TRUE(failed.hr == NUVOEM_E_NO_MAKER || failed.hr == NUVOEM_E_BAD_SMBIOS) << failed.hr;
        EXPECT_TRUE(Untouched(failed.code, kCodeChars + 1) && Untouched(failed.name, kNameChars + 200))
            << "a failure writes nothing";
    }
    EXPECT_EQ(NUVOEM_E_NO_MAKER, Describe(WineWithoutDmi()).hr);
    EXPECT_EQ(NUVOEM_E_BAD_SMBIOS, Describe(Bytes{1, 2, 3}).hr);
}

TEST(SystemMaker, LongNamesAreCutAndBytesReadAsLatin1)
{
    // 9 characters and 100 blanks make 109, more than the smallest name buffer holds. Trimming the
    // whole name still leaves "Dell Inc.", so the cut affects the name returned and not the match.
    const std::string longName = "Dell Inc." + std::string(100, ' ');
    Answer cut = Describe(Raw({Maker(1, longName)}));
    EXPECT_EQ(S_OK, cut.hr) << "the code comes from the whole name";
    EXPECT_STREQ(NUVOEM_VENDOR_DELL, cut.code);
    // kNameChars - 1 characters remain, the terminator takes the last place offered, and index
    // kNameChars keeps its '#'.
    EXPECT_EQ(Widen(longName.substr(0, kNameChars - 1)), cut.name);
    EXPECT_EQ(L'#', cut.name[kNameChars]);

    Answer wider = Describe(Raw({Maker(1, longName)}), kNameChars + 100);
    EXPECT_EQ(Widen(longName), wider.name);

    // Each byte becomes the character of the same value: 0x80 must give U+0080, not the euro sign
    // that Windows code page 1252 has there.
    Answer latin1 = Describe(Raw({Maker(1, "Soci\xE9t\xE9 \x80\xFF")}));
    EXPECT_EQ(NUVOEM_S_UNKNOWN_MAKER, latin1.hr);
    EXPECT_STREQ(L"Soci\u00E9t\u00E9 \u0080\u00FF", latin1.name);
}

NUVOEM_CHILD_CASE(SystemMakerWritesUpToTheGuards)
{
    CGuardedBuffer code(kCodeChars);
    CGuardedBuffer name(kNameChars);
    if (!code.IsValid() || !name.IsValid())
    {
        return 10;
    }
    // The first name is far too long and has no code, so it fills the name buffer up to its guard.
    // The second call then writes a real code into the same buffers. Exit code 10 means a buffer
    // could not be set up, 11 a wrong result.
    const Bytes raw = Raw({Maker(1, "  Gateway  " + std::string(200, 'x'))});
    const HRESULT hr = DescribeSystemMaker(raw.data(), raw.size(), g_NUVOEMMakerNames, code.Data(),
                                           kCodeChars, name.Data(), kNameChars);
    const Bytes known = Raw({Maker(1, "Gateway 2000")});
    const HRESULT knownHr = DescribeSystemMaker(known.data(), known.size(), g_NUVOEMMakerNames,
                                                code.Data(), kCodeChars, name.Data(), kNameChars);
    const bool coded = knownHr == S_OK && std::wcscmp(code.Data(), NUVOEM_VENDOR_GATEWAY) == 0;
    return hr == NUVOEM_S_UNKNOWN_MAKER && coded ? 0 : 11;
}

TEST(SystemMaker, WritesStayWithinTheSmallestBuffers)
{
    EXPECT_EQ(0u, RunChildCase("SystemMakerWritesUpToTheGuards"));
}
} // namespace
