// The HP reader against fake maker libraries (tests/fakes) and a real
// C:\System.SAV\Brand.ini: the order of the sources, every failure result,
// the brand name table, both brand file forms, the OEM information tag,
// where the libraries are and are not looked for, the exact buffer
// contents, and vendor code "002" through NUVOEM.dll.
#include "fakes/FakeSettings.h"
#include "support/ChildProcess.h"
#include "support/ExplainCheck.h"
#include "support/GuardedBuffer.h"
#include "support/NuvoemLibrary.h"
#include "CHPQNUVOEMTag.h"
#include "UnusableFile.h"
#include "SmartHandle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The fakes as built, in the fakes folder beside the test program.
const wchar_t kFakeBrand[] = NUVOEM_FAKE_BRAND_LIBRARY;
// These two names come from the build settings, while the three below are spelled out here.
// FakePath resolves any of them to the fakes folder, and Plant copies the result under a maker
// library's name.
const wchar_t kFakeOEMInfo[] = NUVOEM_FAKE_OEMINFO_LIBRARY;
const wchar_t kFakeNoExport[] = L"fake-noexport.dll";
const wchar_t kFakeDependentBrand[] = L"fake-hpqnt-dependent.dll";
const wchar_t kFakeDependency[] = L"fake-dependency.dll";

// The names under which the fakes are planted and by which a case checks that nothing stayed
// loaded. The planted copy has to carry the maker's name, because the loader matches on the file
// name and not on the fake's own.
const wchar_t kBrandLibrary[] = L"hpqnt.dll";
const wchar_t kOEMInfoLibrary[] = L"OEMINFO.dll";
const wchar_t kSystemSav[] = L"C:\\System.SAV";
const wchar_t kUtilFolder[] = L"C:\\System.SAV\\util";
const wchar_t kBrandFile[] = L"C:\\System.SAV\\Brand.ini";
// A folder that is neither the program's nor one the reader searches.
const wchar_t kPlantFolder[] = L"C:\\nuvoem-hp-plant";

// What the fakes answer, and what they were called with (FakeCallLog.h).
const char kBrandAnswerVariable[] = NUVOEM_FAKE_BRAND_VARIABLE;
const char kVendorTagAnswerVariable[] = NUVOEM_FAKE_VENDOR_TAG_VARIABLE;
const char kCallsVariable[] = NUVOEM_FAKE_CALLS_VARIABLE;
// One entry of the call log, with the argument values the fake saw. Entries follow each other
// without a separator other than their semicolon, so a brand call and then a vendor tag call read
// "hpqGetBrand(0);GetVendorTag(34,zeroed);", which shows the order as well as the arguments.
const char kBrandCall[] = "hpqGetBrand(0);";
const char kVendorTagCall[] = "GetVendorTag(34,zeroed);";

// The four values differ, so a tag that swapped two keys could not match by chance. The two texts
// below each leave out one key: without BrandType one form can still succeed, without TargetMarket
// neither can.
const char kExampleFile[] =
    "[General]\r\nTargetMarket=1\r\nPlatformType=2\r\nDeliveryType=3\r\nBrandType=4\r\n";
const char kNoBrandTypeFile[] = "[General]\r\nTargetMarket=1\r\nPlatformType=2\r\nDeliveryType=3\r\n";
const char kNoTargetMarketFile[] = "[General]\r\nPlatformType=2\r\nDeliveryType=3\r\nBrandType=4\r\n";
// The last four groups of four hex digits are TargetMarket, PlatformType, DeliveryType and
// BrandType: 1, 2, 3, 4 give 0001 0002 0003 0004. The form without BrandType has one more fixed
// group in front and ends in three values, so both forms are 32 characters long.
const wchar_t kExampleWithBrandTypeTag[] = L"000CFF01FF01FF010001000200030004";
const wchar_t kExampleWithoutBrandTypeTag[] = L"000AFF01FF01FF01FF01000100020003";

// The first number is what the fake returns, the rest are the bytes it stores: 4F, 45 and 4D are
// the characters O, E and M.
const char kOEMAnswer[] = "1 4F454D";  // "OEM"
const wchar_t kOEMTag[] = L"OEM";

// The folder is given without a trailing backslash, since the separator is added here.
std::wstring InFolder(const wchar_t* folder, const wchar_t* file)
{
    return std::wstring(folder) + L"\\" + file;
}

// The file name is appended to a folder path that already ends in a backslash, so it must be a
// bare name. The result is a full path and does not depend on the current folder, which some cases
// change.
std::wstring FakePath(const wchar_t* fake)
{
    return CNuvoemLibrary::ProgramFolderPath(L"fakes\\") + fake;
}

// Null fields plant nothing, leave the fake's answer unset (a failure) or
// leave the brand file away.
struct CMakerFixture
{
    const wchar_t* brandByName = nullptr;  // planted as hpqnt.dll in the program folder
    const wchar_t* brandAtPath = nullptr;  // planted as C:\System.SAV\util\hpqnt.dll
    const wchar_t* oemInfo = nullptr;      // planted as OEMINFO.dll in the program folder
    const char* brandAnswer = nullptr;     // "<result> <code>", or "<result>": stores nothing
    const char* vendorTagAnswer = nullptr; // "<truth> <hex bytes>"
    const char* brandFile = nullptr;       // text of Brand.ini
    const char* overrun = nullptr;         // bytes the fakes write from their answer on
};

// With every field null, Arrange plants nothing and clears the answers, which is the state of a
// machine without any of the sources.
const CMakerFixture kNothing = {};
// The fields are given by position, in the order of CMakerFixture. Brand code 2, the tag OEM and
// the example file each lead to a different tag, so the tag in the buffer tells which source gave
// it.
const CMakerFixture kEverySourceAnswers = {kFakeBrand, nullptr, kFakeOEMInfo, "0 2", kOEMAnswer, kExampleFile};

std::string GetVariable(const char* name)
{
    char value[1024] = "";
    // For a value that does not fit, the call returns the size it needs, which is at least 1024.
    // Such a value therefore reads as empty, just as an unset one does, and a call log has to stay
    // below 1024 characters to be seen.
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
    return length < sizeof(value) ? std::string(value, length) : std::string();
}

std::wstring GetWideVariable(const wchar_t* name)
{
    // The first call returns the size with the terminating NUL, the second the length without it,
    // so the second resize drops the NUL. A value of three characters gives 4 and then 3. For an
    // unset variable both calls return 0 and the result is empty.
    std::wstring value(GetEnvironmentVariableW(name, nullptr, 0), L'\0');
    value.resize(GetEnvironmentVariableW(name, &value[0], static_cast<DWORD>(value.size())));
    return value;
}

// The reader is told kStatedChars; the array is longer, so that a write
// past the stated capacity shows as a changed canary.
constexpr uint32_t kStatedChars = 100;
// None of the tags expected in these cases contains this character, so a position that still holds
// it was not written with tag text.
constexpr wchar_t kCanary = L'#';

struct CCanaryBuffer
{
    // The whole array is filled, the part past the stated capacity included, so that Holds can
    // tell an untouched character from a written one at each position.
    CCanaryBuffer() { std::fill(std::begin(chars), std::end(chars), kCanary); }
    // Positions 0 to 99 are the buffer as the reader knows it. Positions 100 to 107 belong to the
    // test and must keep the canary when the stated capacity is kStatedChars.
    wchar_t chars[kStatedChars + 8];
};

// Which of the last two applies depends on the source: the cases expect a brand name to be padded,
// and a tag from the OEM information library or the brand file to be just terminated. A failure
// must leave the buffer as it was.
enum class Written
{
    Nothing,     // the buffer is as it was
    Terminated,  // the tag and its NUL; the rest keeps its canary
    Padded,      // the tag, then NULs to the stated capacity
};

// Makes a failure message readable when the text holds NULs or characters outside ASCII. A buffer
// that begins with the tag OEM and its NUL prints as OEM\0##, with the canaries visible after it.
std::string Printable(const std::wstring& text)
{
    std::string printable;
    for (const wchar_t c : text)
    {
        if (c == L'\0')
        {
            printable += "\\0";
        }
        else if (c < 0x80)
        {
            printable += static_cast<char>(c);
        }
        else
        {
            // Eight bytes are enough: a backslash, the x, four hex digits and the NUL take seven,
            // as a wide character has 16 bits on Windows.
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%04X", static_cast<unsigned>(c));
            printable += escaped;
        }
    }
    return printable;
}

::testing::AssertionResult Holds(const CCanaryBuffer& buffer, uint32_t statedChars, Written written,
                                 const wchar_t* tag)
{
    // The expected contents start out as all 108 canaries and are then overwritten the way the
    // reader should have done it. Comparing the whole array catches a missing character, one too
    // many and a write past the stated capacity in one step.
    std::wstring expected(std::size(buffer.chars), kCanary);
    if (written != Written::Nothing)
    {
        // The tag is read just for the two written states, so a case that expects Nothing may pass
        // null.
        const size_t length = std::wcslen(tag);
        // The NUL is copied along with the tag. An empty tag therefore still changes one
        // character: position 0 becomes NUL and position 1 keeps its canary.
        expected.replace(0, length + 1, std::wstring(tag, length + 1));
        if (written == Written::Padded)
        {
            // The tag must be shorter than the stated capacity, and that capacity must not exceed
            // the array. For "MPC - 2 - Pavilion", 18 characters, and a capacity of 100, positions
            // 18 to 99 become NUL and 100 to 107 stay canaries.
            std::fill(expected.begin() + length, expected.begin() + statedChars, L'\0');
        }
    }
    // The length is passed explicitly, because a string built from the pointer alone would end at
    // the first NUL and hide everything after the tag.
    const std::wstring actual(buffer.chars, std::size(buffer.chars));
    if (actual == expected)
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "buffer holds \"" << Printable(actual) << "\"\n expected \""
                                         << Printable(expected) << "\"";
}

// Every library a case may load: none may stay loaded after a call.
::testing::AssertionResult NoMakerLibraryLoaded()
{
    // The dependency is in the list because a brand library that needs it brings it into the
    // process too. The other fakes need no entry of their own, since they are loaded under the
    // maker names they were planted as.
    for (const wchar_t* library : {kBrandLibrary, kOEMInfoLibrary, kFakeDependency})
    {
        // GetModuleHandleW takes no reference, so asking does not keep a library loaded. A bare
        // name finds the module whatever folder it came from.
        if (GetModuleHandleW(library) != nullptr)
        {
            return ::testing::AssertionFailure() << Printable(library) << " is still loaded";
        }
    }
    return ::testing::AssertionSuccess();
}

using Source = HRESULT (CHPQNUVOEMTag::*)(wchar_t*, uint32_t);

// A new reader is made for each call, so no result can depend on what an earlier call left in the
// object. The member pointer lets a table of cases name the source it means.
HRESULT Call(Source source, wchar_t* buffer, uint32_t bufferChars)
{
    CHPQNUVOEMTag reader;
    return (reader.*source)(buffer, bufferChars);
}

// Works on real folders, the process environment and the current folder, all of which are shared
// by the whole process. The tests therefore cannot run side by side, and a test that changes more
// than Arrange and Clean cover has to undo it itself.
class HPQReader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The parent folder has to come before util. A folder that already exists makes the call
        // fail, which is fine here. All three must exist before Clean runs, because deleting a
        // file in a missing folder gives a path error that Clean reports as a failure.
        CreateDirectoryW(kSystemSav, nullptr);
        CreateDirectoryW(kUtilFolder, nullptr);
        CreateDirectoryW(kPlantFolder, nullptr);
        m_path = GetWideVariable(L"PATH");
        // The first call gives the size with the NUL. The second fills the string and returns the
        // length without it, which the outer resize then sets.
        m_directory.resize(GetCurrentDirectoryW(0, nullptr));
        m_directory.resize(GetCurrentDirectoryW(static_cast<DWORD>(m_directory.size()), &m_directory[0]));
        // Also clears what a run that crashed may have left behind.
        Clean();
    }

    void TearDown() override
    {
        // Runs even when an ASSERT ended the test early, for example while the plant folder was
        // still the current folder or PATH still began with it. Both are put back before the
        // planted files are removed.
        SetCurrentDirectoryW(m_directory.c_str());
        SetEnvironmentVariableW(L"PATH", m_path.c_str());
        Clean();
    }

    // Sets up one case from nothing. Because it starts with Clean, whatever a case adds by hand,
    // such as an extra plant or a locked brand file, has to come after this call. The call log is
    // empty afterwards, so Calls tells just what this case did.
    static void Arrange(const CMakerFixture& fixture)
    {
        Clean();
        Plant(fixture.brandByName, CNuvoemLibrary::ProgramFolderPath(kBrandLibrary));
        Plant(fixture.brandAtPath, InFolder(kUtilFolder, kBrandLibrary));
        Plant(fixture.oemInfo, CNuvoemLibrary::ProgramFolderPath(kOEMInfoLibrary));
        // A null answer removes the variable, so a fake is told nothing instead of being given an
        // empty text. Both are valid arrangements, and the cases rely on the difference.
        SetEnvironmentVariableA(kBrandAnswerVariable, fixture.brandAnswer);
        SetEnvironmentVariableA(kVendorTagAnswerVariable, fixture.vendorTagAnswer);
        SetEnvironmentVariableA(NUVOEM_FAKE_OVERRUN_VARIABLE, fixture.overrun);
        if (fixture.brandFile != nullptr)
        {
            WriteBrandFile(fixture.brandFile);
        }
    }

    static void Plant(const wchar_t* fake, const std::wstring& target)
    {
        // Null means that the case has no such library. The last argument lets the copy replace an
        // existing file, and a copy that fails is reported, since the case would otherwise test a
        // missing library without saying so.
        if (fake != nullptr && !CopyFileW(FakePath(fake).c_str(), target.c_str(), FALSE))
        {
            ADD_FAILURE() << "cannot plant " << Printable(fake) << " as " << Printable(target)
                          << ", error " << GetLastError();
        }
    }

    // Writes the bytes as they stand, without a terminating NUL. An ASSERT in here leaves just
    // this function, so the calling test goes on with its failure recorded.
    static void WriteBrandFile(const char* text)
    {
        const HANDLE file = CreateFileW(kBrandFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD written = 0;
        const BOOL ok = WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
        // Closed before the result is checked, so that a failed write does not leave the file
        // open. It was opened without sharing, and an open handle would keep the reader and Clean
        // from using it.
        CloseHandle(file);
        ASSERT_TRUE(ok);
    }

    // Removes every planted library and the brand file, and clears the
    // fakes' answers and their call log.
    static void Clean()
    {
        // The entries for the plant folder and the dependency belong to tests that plant files
        // beyond what Arrange does. A path that a new test plants has to be added here, or it
        // would carry over into later cases.
        const std::wstring targets[] = {
            CNuvoemLibrary::ProgramFolderPath(kBrandLibrary),
            CNuvoemLibrary::ProgramFolderPath(kOEMInfoLibrary),
            InFolder(kUtilFolder, kBrandLibrary),
            InFolder(kUtilFolder, kFakeDependency),
            InFolder(kPlantFolder, kBrandLibrary),
            InFolder(kPlantFolder, kOEMInfoLibrary),
            InFolder(kPlantFolder, kFakeDependency),
            kBrandFile,
        };
        for (const std::wstring& target : targets)
        {
            // A file that is not there is the normal case. Any other error is a failure of the
            // test: Windows does not delete a library that is still mapped, so a leaked load also
            // shows up here.
            if (!DeleteFileW(target.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
            {
                ADD_FAILURE() << "cannot remove " << Printable(target) << ", error " << GetLastError();
            }
        }
        SetEnvironmentVariableA(kBrandAnswerVariable, nullptr);
        SetEnvironmentVariableA(kVendorTagAnswerVariable, nullptr);
        SetEnvironmentVariableA(kCallsVariable, nullptr);
        SetEnvironmentVariableA(NUVOEM_FAKE_OVERRUN_VARIABLE, nullptr);
    }

    // Read from this process's own environment, where the fakes leave their log. An empty text
    // means that no fake export was called since the last Clean.
    static std::string Calls() { return GetVariable(kCallsVariable); }

    // The tests that enter the plant folder use this to go back between two cases.
    std::wstring m_directory;

private:
    std::wstring m_path;
};

// What the explanation tells of each source: where it stopped, in order.
TEST_F(HPQReader, ExplanationTellsWhereEachSourceStopped)
{
    // The start of a step's source text for a single key; the key's name is appended to it. The
    // space at the end is part of the text that is compared.
    const std::wstring brandFile = std::wstring(kBrandFile) + L" [General] ";
    struct Step
    {
        std::wstring source;
        HRESULT result;  // kAnyFailure: any failure (the loader's own result)
        std::wstring detailStart;
    };
    // The steps are compared one by one and their number must match exactly, so an extra step
    // fails the case just as a missing one does.
    struct Case
    {
        const char* name;
        CMakerFixture fixture;
        HRESULT expected;
        std::vector<Step> steps;
    };
    // A marker that stands for no particular result. The load by name can fail with different
    // codes depending on the system, so that step is checked with FAILED alone.
    const HRESULT kAnyFailure = static_cast<HRESULT>(0xFFFFFFFF);
    const HRESULT noLibrary = HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
    const HRESULT noExport = HRESULT_FROM_WIN32(ERROR_CALL_NOT_IMPLEMENTED);
    const std::wstring utilLibrary = InFolder(kUtilFolder, kBrandLibrary);
    // A loaded library is named by the full path the loader took it from.
    const std::wstring brandLoaded = CNuvoemLibrary::ProgramFolderPath(kBrandLibrary);
    const std::wstring oemInfoLoaded = CNuvoemLibrary::ProgramFolderPath(kOEMInfoLibrary);
    // A library that was not loaded is named as it was asked for, a loaded one by its full path.
    // The fixed path has a step of its own just when the name found nothing. In the third case
    // TargetMarket stops both forms, so the BrandType of 65281 is not reached. Sources after a
    // success are listed with S_FALSE.
    const Case cases[] = {
        {"no source at all", kNothing, E_FAIL,
         {{kBrandLibrary, kAnyFailure, L"not found by name; the fixed path is next"},
          {utilLibrary, noLibrary, L"not found"},
          {kOEMInfoLibrary, noLibrary, L"not found"},
          {brandFile + L"TargetMarket", E_FAIL, L"not set: the file is missing: the form with BrandType stops here"},
          {brandFile + L"TargetMarket", E_FAIL, L"not set: the file is missing: the form without BrandType"}}},
        {"an export missing, an export that gives nothing, BrandType not set",
         {kFakeNoExport, nullptr, kFakeOEMInfo, nullptr, "0", kNoBrandTypeFile}, S_OK,
         {{brandLoaded, noExport, L"loaded, but it has no export hpqGetBrand"},
          {oemInfoLoaded, E_FAIL, L"GetVendorTag gave nothing: it returned 0"},
          {brandFile + L"BrandType", E_FAIL, L"not set: the form with BrandType stops here"},
          {kBrandFile, S_OK, std::wstring(L"the form without BrandType gave tag ") + kExampleWithoutBrandTypeTag}}},
        {"hpqGetBrand fails, BrandType out of range, TargetMarket out of range",
         {kFakeBrand, nullptr, nullptr, "1 2", nullptr,
          "[General]\r\nTargetMarket=65536\r\nPlatformType=2\r\nDeliveryType=3\r\nBrandType=65281\r\n"},
         E_FAIL,
         {{brandLoaded, E_FAIL, L"hpqGetBrand gave nothing: it returned 1"},
          {kOEMInfoLibrary, noLibrary, L"not found"},
          {brandFile + L"TargetMarket", E_FAIL, L"value 65536 is out of range"},
          {brandFile + L"TargetMarket", E_FAIL, L"value 65536 is out of range"}}},
        {"the brand library decides", kEverySourceAnswers, S_OK,
         {{brandLoaded, S_OK, L"hpqGetBrand gave brand code 2: \"MPC - 2 - Pavilion\""},
          {kOEMInfoLibrary, S_FALSE, L"not tried: an earlier source gave the tag"},
          {std::wstring(kBrandFile) + L", the form with BrandType", S_FALSE, L"not tried"},
          {std::wstring(kBrandFile) + L", the form without BrandType", S_FALSE, L"not tried"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Arrange(c.fixture);
        std::vector<wchar_t> buffer(kStatedChars, L'#');
        const auto explanation = std::make_unique<NUVOEM_EXPLANATION>();
        ASSERT_EQ(S_OK, ExplainCode(NUVOEM_VENDOR_HP, buffer.data(), kStatedChars, *explanation));
        EXPECT_EQ(c.expected, explanation->result);
        // Has to end the case when it fails, because the loop below indexes the explanation by the
        // expected number of steps.
        ASSERT_EQ(c.steps.size(), explanation->stepCount) << DescribeSteps(*explanation);
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const NUVOEM_EXPLAIN_STEP& step = explanation->steps[i];
            SCOPED_TRACE(DescribeSteps(*explanation));
            EXPECT_EQ(c.steps[i].source, step.source) << i;
            if (c.steps[i].result == kAnyFailure)
            {
                EXPECT_TRUE(FAILED(step.result)) << i;
            }
            else
            {
                EXPECT_EQ(c.steps[i].result, step.result) << i;
            }
            // A result of 0 means that the detail begins with the expected text. What follows may
            // differ, such as the wording for a system error.
            EXPECT_EQ(0u, std::wstring(step.detail).find(c.steps[i].detailStart)) << i;
        }
        EXPECT_TRUE(NoMakerLibraryLoaded());
    }
}

// A source that is there but cannot be used is explained as such, never as
// "not set" or "not found"; the plain result stays HP's own.
TEST_F(HPQReader, SourcesThereButUnusableAreExplainedAsSuch)
{
    // The states that CMakerFixture cannot describe. They are built by hand after Arrange, each in
    // the place of a file that Arrange left away.
    enum class Shape
    {
        AsArranged,
        BrandFileLocked,
        BrandFileFolder,
        TextAsBrandLibrary,
    };
    struct Case
    {
        const char* name;
        CMakerFixture fixture;
        Shape shape;
        HRESULT expected;
        // The same source can appear in two steps, because both brand file forms begin with
        // TargetMarket. One of them with the right text and reason is enough.
        std::wstring source;  // the step that tells
        std::wstring detailStart;
        uint32_t reason;
    };
    const std::wstring brandFile = std::wstring(kBrandFile) + L" [General] ";
    const std::wstring brandLoaded = CNuvoemLibrary::ProgramFolderPath(kBrandLibrary);
    const std::wstring oemInfoLoaded = CNuvoemLibrary::ProgramFolderPath(kOEMInfoLibrary);
    // Unusable does not always mean failed. With TargetMarket=abc the text counts as 0, the
    // missing BrandType rules out one form, and the other succeeds with 0, 2 and 3. The
    // explanation still has to say that the value was not a number. In the overrun cases the fakes
    // answer with success, yet the result has to be E_FAIL.
    const Case cases[] = {
        {"Brand.ini held open without sharing", kNothing, Shape::BrandFileLocked, E_FAIL, brandFile + L"TargetMarket",
         L"the file is there, but cannot be read: ", NUVOEM_REASON_UNREADABLE},
        {"a folder named Brand.ini", kNothing, Shape::BrandFileFolder, E_FAIL, brandFile + L"TargetMarket",
         L"the file is there, but cannot be read: ", NUVOEM_REASON_UNREADABLE},
        {"an empty TargetMarket",
         {nullptr, nullptr, nullptr, nullptr, nullptr, "[General]\r\nTargetMarket=\r\nPlatformType=2\r\n"},
         Shape::AsArranged, E_FAIL, brandFile + L"TargetMarket", L"set, but empty: the form with", NUVOEM_REASON_EMPTY},
        {"TargetMarket 4294967296",
         {nullptr, nullptr, nullptr, nullptr, nullptr, "[General]\r\nTargetMarket=4294967296\r\nPlatformType=2\r\n"},
         Shape::AsArranged, E_FAIL, brandFile + L"TargetMarket", L"value 4294967296 is out of range (at most 65280)", NUVOEM_REASON_OUT_OF_RANGE},
        {"TargetMarket abc",
         {nullptr, nullptr, nullptr, nullptr, nullptr, "[General]\r\nTargetMarket=abc\r\nPlatformType=2\r\nDeliveryType=3\r\n"},
         Shape::AsArranged, S_OK, brandFile + L"TargetMarket", L"\"abc\" is not a number: read as 0", NUVOEM_REASON_NOT_A_NUMBER},
        {"a text file named hpqnt.dll", kNothing, Shape::TextAsBrandLibrary, E_FAIL, kBrandLibrary,
         L"there, but cannot be loaded: ", NUVOEM_REASON_UNREADABLE},
        {"hpqGetBrand writes past its code", {kFakeBrand, nullptr, nullptr, "0 2", nullptr, nullptr, "256"},
         Shape::AsArranged, E_FAIL, brandLoaded, L"hpqGetBrand wrote past its 4-byte buffer", NUVOEM_REASON_OVERRUN},
        {"GetVendorTag writes past its 34 bytes", {nullptr, nullptr, kFakeOEMInfo, nullptr, kOEMAnswer, nullptr, "64"},
         Shape::AsArranged, E_FAIL, oemInfoLoaded, L"GetVendorTag wrote past its 34-byte buffer", NUVOEM_REASON_OVERRUN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Arrange(c.fixture);
        // Declared inside the loop and released at its end, because the next Arrange has to be
        // able to delete the file.
        std::unique_ptr<CUnusableFile> unusable;
        if (c.shape == Shape::BrandFileLocked || c.shape == Shape::BrandFileFolder)
        {
            unusable = std::make_unique<CUnusableFile>(
                kBrandFile, c.shape == Shape::BrandFileLocked ? EUnusable::Locked : EUnusable::Folder, kExampleFile);
            ASSERT_TRUE(unusable->IsReady());
        }
        if (c.shape == Shape::TextAsBrandLibrary)
        {
            unusable = std::make_unique<CUnusableFile>(brandLoaded, EUnusable::Folder, "");
            // The folder is removed to free the name, as CreateFileW cannot put a file where a
            // folder stands. The text file then takes its place, so the loader finds something by
            // name that is no library.
            RemoveDirectoryW(brandLoaded.c_str());
            const HANDLE file = CreateFileW(brandLoaded.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, file);
            DWORD written = 0;
            // The text is 15 bytes long: 13 characters and the line end.
            WriteFile(file, "not a library\r\n", 15, &written, nullptr);
            // Closed before the reader runs. Otherwise the load would fail because the file is in
            // use, and not because of what it contains.
            CloseHandle(file);
        }
        CCanaryBuffer buffer;
        EXPECT_EQ(c.expected, CHPQNUVOEMTag().GetTag(buffer.chars, kStatedChars));
        EXPECT_TRUE(ExplainsLikeThePlainCall(NUVOEM_VENDOR_HP, kStatedChars));
        std::vector<wchar_t> explained(kStatedChars, L'#');
        const auto explanation = std::make_unique<NUVOEM_EXPLANATION>();
        ASSERT_EQ(S_OK, ExplainCode(NUVOEM_VENDOR_HP, explained.data(), kStatedChars, *explanation));
        const std::string steps = DescribeSteps(*explanation);
        // Collected over all steps and checked once after the loop, so a case also fails when no
        // step names the expected source at all.
        bool told = false;
        for (uint32_t i = 0; i < explanation->stepCount; ++i)
        {
            const NUVOEM_EXPLAIN_STEP& step = explanation->steps[i];
            if (c.source == step.source)
            {
                told = told || (std::wstring(step.detail).find(c.detailStart) == 0 && step.reason == c.reason);
                // Passes when the text is absent or stands further back; just a detail that begins
                // with it fails. This holds for each step of that source, not merely for the one
                // that matched.
                EXPECT_NE(0u, std::wstring(step.detail).find(L"not set")) << steps;
                EXPECT_NE(0u, std::wstring(step.detail).find(L"not found")) << steps;
            }
        }
        EXPECT_TRUE(told) << steps;
        // Gives the file back before the library check and before the next case cleans up.
        unusable.reset();
        EXPECT_TRUE(NoMakerLibraryLoaded());
    }
}

// Proves the order from two sides: the tag shows which source won, and the call log shows which
// libraries were asked on the way. A source that was asked needlessly would leave the tag right
// but the log wrong.
TEST_F(HPQReader, SourcesAreTriedInOrderAndTheFirstSuccessEndsTheSearch)
{
    struct Case
    {
        const char* name;
        CMakerFixture fixture;
        HRESULT expected;
        Written written;
        const wchar_t* tag;
        const char* calls;
    };
    // Both entries in the order in which they have to occur. A search that asked the OEM
    // information library first would log them the other way round.
    const std::string both = std::string(kBrandCall) + kVendorTagCall;
    // The by-name cases fix one rule that is easy to break: once a brand library is found by name,
    // that one counts. If it lacks the export, the search goes on to the OEM information library
    // and not to the copy at the fixed path, although that copy would have answered with code 5.
    const Case cases[] = {
        {"brand library first, nothing else consulted", kEverySourceAnswers,
         S_OK, Written::Padded, L"MPC - 2 - Pavilion", kBrandCall},
        {"brand library fails: OEM information library",
         {kFakeBrand, nullptr, kFakeOEMInfo, "1 2", kOEMAnswer, kExampleFile},
         S_OK, Written::Terminated, kOEMTag, both.c_str()},
        {"no brand library anywhere: OEM information library",
         {nullptr, nullptr, kFakeOEMInfo, "0 2", kOEMAnswer, kExampleFile},
         S_OK, Written::Terminated, kOEMTag, kVendorTagCall},
        {"brand library only at the fixed path is used",
         {nullptr, kFakeBrand, kFakeOEMInfo, "0 5", kOEMAnswer, kExampleFile},
         S_OK, Written::Padded, L"MPC - 5 - Tablet PC SMB", kBrandCall},
        {"the name is tried before the fixed path",
         {kFakeBrand, kFakeNoExport, kFakeOEMInfo, "0 5", kOEMAnswer, kExampleFile},
         S_OK, Written::Padded, L"MPC - 5 - Tablet PC SMB", kBrandCall},
        {"found by name without the export: fixed path not tried, OEM information library next",
         {kFakeNoExport, kFakeBrand, kFakeOEMInfo, "0 5", kOEMAnswer, kExampleFile},
         S_OK, Written::Terminated, kOEMTag, kVendorTagCall},
        {"empty OEM information tag is a tag: the brand file is not read",
         {nullptr, nullptr, kFakeOEMInfo, nullptr, "1", kExampleFile},
         S_OK, Written::Terminated, L"", kVendorTagCall},
        {"both libraries fail: brand file with brand type",
         {kFakeBrand, nullptr, kFakeOEMInfo, "3 1", "0 4F454D", kExampleFile},
         S_OK, Written::Terminated, kExampleWithBrandTypeTag, both.c_str()},
        {"OEM information library without the export: brand file",
         {nullptr, nullptr, kFakeNoExport, nullptr, kOEMAnswer, kExampleFile},
         S_OK, Written::Terminated, kExampleWithBrandTypeTag, ""},
        {"no BrandType: brand file without brand type",
         {nullptr, nullptr, nullptr, nullptr, nullptr, kNoBrandTypeFile},
         S_OK, Written::Terminated, kExampleWithoutBrandTypeTag, ""},
        {"BrandType 65281: brand file without brand type",
         {nullptr, nullptr, nullptr, nullptr, nullptr,
          "[General]\r\nTargetMarket=1\r\nPlatformType=2\r\nDeliveryType=3\r\nBrandType=65281\r\n"},
         S_OK, Written::Terminated, kExampleWithoutBrandTypeTag, ""},
        {"TargetMarket missing and both libraries fail: E_FAIL, buffer unchanged",
         {kFakeBrand, nullptr, kFakeOEMInfo, "1", "0", kNoTargetMarketFile},
         E_FAIL, Written::Nothing, nullptr, both.c_str()},
        {"no source at all: E_FAIL, buffer unchanged", kNothing, E_FAIL, Written::Nothing, nullptr, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Arrange(c.fixture);
        CCanaryBuffer buffer;
        EXPECT_EQ(c.expected, CHPQNUVOEMTag().GetTag(buffer.chars, kStatedChars));
        EXPECT_TRUE(Holds(buffer, kStatedChars, c.written, c.tag));
        // Compared before the explanation check below, so that the log holds the calls of the
        // plain GetTag and nothing later.
        EXPECT_EQ(c.calls, Calls());
        EXPECT_TRUE(NoMakerLibraryLoaded());
        EXPECT_TRUE(ExplainsLikeThePlainCall(NUVOEM_VENDOR_HP, kStatedChars));
        EXPECT_TRUE(NoMakerLibraryLoaded());
    }
}

// Runs each public source and GetTag itself against the same bad buffers, as each can be called
// directly and has to do its own checks.
TEST_F(HPQReader, BufferChecksComeFirstInEveryOperation)
{
    const struct
    {
        const char* name;
        Source source;
    } operations[] = {
        {"GetTag", &CHPQNUVOEMTag::GetTag},
        {"GetBrandLibraryTag", &CHPQNUVOEMTag::GetBrandLibraryTag},
        {"GetOEMInfoLibraryTag", &CHPQNUVOEMTag::GetOEMInfoLibraryTag},
        {"GetBrandFileTagWithBrandType", &CHPQNUVOEMTag::GetBrandFileTagWithBrandType},
        {"GetBrandFileTag", &CHPQNUVOEMTag::GetBrandFileTag},
    };
    // Null with 0 characters breaks both rules, and E_POINTER shows that the pointer is checked
    // first. With 33 characters a short name such as "MPC - 2 - Pavilion" would fit, but the limit
    // is fixed: the OEM information library may give 33 characters, which need 34 with the NUL.
    const struct
    {
        const char* name;
        bool nullBuffer;
        uint32_t bufferChars;
        HRESULT expected;
    } checks[] = {
        {"null buffer and 0 characters", true, 0, E_POINTER},
        {"null buffer and 34 characters", true, 34, E_POINTER},
        {"33 characters", false, 33, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)},
    };
    // All sources would succeed here, so a failure can come from the buffer checks alone. It is
    // done once for all combinations, and the log keeps growing, so an early call in any of them
    // stays visible.
    Arrange(kEverySourceAnswers);
    for (const auto& operation : operations)
    {
        for (const auto& check : checks)
        {
            SCOPED_TRACE(std::string(operation.name) + ", " + check.name);
            CCanaryBuffer buffer;
            EXPECT_EQ(check.expected,
                      Call(operation.source, check.nullBuffer ? nullptr : buffer.chars, check.bufferChars));
            EXPECT_TRUE(Holds(buffer, check.bufferChars, Written::Nothing, nullptr));
            EXPECT_EQ("", Calls()) << "no library is called before the checks pass";
        }
    }
    // The smallest capacity is enough for every source.
    CCanaryBuffer buffer;
    // Here the padding ends at position 33, and everything from position 34 on has to keep its
    // canary, although the array goes on.
    EXPECT_EQ(S_OK, CHPQNUVOEMTag().GetTag(buffer.chars, 34));
    EXPECT_TRUE(Holds(buffer, 34, Written::Padded, L"MPC - 2 - Pavilion"));
}

// Calls the sources one at a time, because GetTag goes on to the next source after a failure and
// the result of a single one would not be seen.
TEST_F(HPQReader, EachSourceFailsWithItsOwnResultAndLeavesTheBuffer)
{
    struct Case
    {
        const char* name;
        Source source;
        CMakerFixture fixture;
        HRESULT expected;
        const char* calls;
    };
    const Source brand = &CHPQNUVOEMTag::GetBrandLibraryTag;
    const Source oemInfo = &CHPQNUVOEMTag::GetOEMInfoLibraryTag;
    // Fields left out at the end of a fixture stay null. The value 256 has a lowest byte of 0, so
    // a function that returns one byte gives false. The answer without a NUL is 34 bytes long,
    // three times ten and four more, and so fills the buffer to its last byte. An overrun has to
    // fail although the fake reports success.
    const Case cases[] = {
        {"brand library under neither name", brand, kNothing, HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE), ""},
        {"brand library by name lacks hpqGetBrand", brand, {kFakeNoExport, nullptr, nullptr, "0 2"},
         HRESULT_FROM_WIN32(ERROR_CALL_NOT_IMPLEMENTED), ""},
        {"brand library at the fixed path lacks hpqGetBrand", brand, {nullptr, kFakeNoExport, nullptr, "0 2"},
         HRESULT_FROM_WIN32(ERROR_CALL_NOT_IMPLEMENTED), ""},
        {"hpqGetBrand returns 1", brand, {kFakeBrand, nullptr, nullptr, "1 2"}, E_FAIL, kBrandCall},
        {"hpqGetBrand returns -1", brand, {kFakeBrand, nullptr, nullptr, "-1 2"}, E_FAIL, kBrandCall},
        {"no OEM information library", oemInfo, kNothing, HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE), ""},
        {"OEM information library lacks GetVendorTag", oemInfo, {nullptr, nullptr, kFakeNoExport, nullptr, kOEMAnswer},
         HRESULT_FROM_WIN32(ERROR_CALL_NOT_IMPLEMENTED), ""},
        {"GetVendorTag returns false", oemInfo, {nullptr, nullptr, kFakeOEMInfo, nullptr, "0 4F454D"},
         E_FAIL, kVendorTagCall},
        {"only the returned byte counts: 256 is false", oemInfo,
         {nullptr, nullptr, kFakeOEMInfo, nullptr, "256 4F454D"}, E_FAIL, kVendorTagCall},
        {"no NUL in the 34 bytes", oemInfo,
         {nullptr, nullptr, kFakeOEMInfo, nullptr, "1 4142434445464748494A4142434445464748494A4142434445464748494A41424344"},
         E_FAIL, kVendorTagCall},
        {"hpqGetBrand writes 256 bytes into its 4", brand,
         {kFakeBrand, nullptr, nullptr, "0 2", nullptr, nullptr, "256"}, E_FAIL, kBrandCall},
        {"GetVendorTag writes 64 bytes into its 34", oemInfo,
         {nullptr, nullptr, kFakeOEMInfo, nullptr, kOEMAnswer, nullptr, "64"}, E_FAIL, kVendorTagCall},
        {"brand file missing, form with brand type", &CHPQNUVOEMTag::GetBrandFileTagWithBrandType, kNothing,
         E_FAIL, ""},
        {"brand file missing, form without brand type", &CHPQNUVOEMTag::GetBrandFileTag, kNothing, E_FAIL, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Arrange(c.fixture);
        CCanaryBuffer buffer;
        EXPECT_EQ(c.expected, Call(c.source, buffer.chars, kStatedChars));
        EXPECT_TRUE(Holds(buffer, kStatedChars, Written::Nothing, nullptr));
        EXPECT_EQ(c.calls, Calls());
        EXPECT_TRUE(NoMakerLibraryLoaded());
    }
}

// Covers the eight known codes, two unknown ones and a call that succeeds without storing a code.
// The last one must read as code 0, which works because the code is set before the call.
TEST_F(HPQReader, BrandCodesBecomeBrandNamesThatFillTheWholeBuffer)
{
    // Code 8 is the first past the table and 0xFFFFFFFF the largest possible. Both give the same
    // text, which holds the letter E in place of the number. That is still a success, so an
    // unknown code ends the search too.
    const struct
    {
        const char* brandAnswer;
        const wchar_t* tag;
    } cases[] = {
        {"0 0", L"MPC - 0 - Unknown brand"},
        {"0 1", L"MPC - 1 - Presario"},
        {"0 2", L"MPC - 2 - Pavilion"},
        {"0 3", L"MPC - 3 - Commercial"},
        {"0 4", L"MPC - 4 - SMB"},
        {"0 5", L"MPC - 5 - Tablet PC SMB"},
        {"0 6", L"MPC - 6 - Tablet PC Commercial"},
        {"0 7", L"MPC - 7 - Tablet PC Consumer"},
        {"0 8", L"MPC - E - Unknown"},
        {"0 0xFFFFFFFF", L"MPC - E - Unknown"},
        {"0", L"MPC - 0 - Unknown brand"},  // succeeds without storing a code
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.brandAnswer);
        // OEMINFO.dll and a brand file are there: neither may be consulted.
        Arrange({kFakeBrand, nullptr, kFakeOEMInfo, c.brandAnswer, kOEMAnswer, kExampleFile});
        CCanaryBuffer buffer;
        EXPECT_EQ(S_OK, CHPQNUVOEMTag().GetTag(buffer.chars, kStatedChars));
        EXPECT_TRUE(Holds(buffer, kStatedChars, Written::Padded, c.tag));
        EXPECT_EQ(kBrandCall, Calls()) << "the code is set to 0 before the call";
        EXPECT_TRUE(NoMakerLibraryLoaded());
    }
}

TEST_F(HPQReader, BrandFileFormsTakeValuesUpTo65280)
{
    const struct
    {
        const char* name;
        std::string file;
        const wchar_t* withBrandType;     // null: the form fails with E_FAIL
        const wchar_t* withoutBrandType;
    } cases[] = {
        {"all four keys", kExampleFile, kExampleWithBrandTypeTag, kExampleWithoutBrandTypeTag},
        {"no BrandType", kNoBrandTypeFile, nullptr, kExampleWithoutBrandTypeTag},
        {"65280 is accepted and written as FF00",
         "[General]\r\nTargetMarket=65280\r\nPlatformType=0\r\nDeliveryType=65280\r\nBrandType=65280\r\n",
         L"000CFF01FF01FF01FF000000FF00FF00", L"000AFF01FF01FF01FF01FF000000FF00"},
        {"BrandType 65281",
         "[General]\r\nTargetMarket=1\r\nPlatformType=2\r\nDeliveryType=3\r\nBrandType=65281\r\n",
         nullptr, kExampleWithoutBrandTypeTag},
        {"BrandType 65535, the value a missing key reads as",
         "[General]\r\nTargetMarket=1\r\nPlatformType=2\r\nDeliveryType=3\r\nBrandType=65535\r\n",
         nullptr, kExampleWithoutBrandTypeTag},
        {"DeliveryType 65281 fails both forms",
         "[General]\r\nTargetMarket=1\r\nPlatformType=2\r\nDeliveryType=65281\r\nBrandType=4\r\n",
         nullptr, nullptr},
        {"TargetMarket missing fails both forms", kNoTargetMarketFile, nullptr, nullptr},
        {"negative TargetMarket fails both forms",
         "[General]\r\nTargetMarket=-1\r\nPlatformType=2\r\nDeliveryType=3\r\nBrandType=4\r\n", nullptr, nullptr},
        {"4294967296 does not wrap to 0",
         "[General]\r\nTargetMarket=4294967296\r\nPlatformType=2\r\nDeliveryType=3\r\nBrandType=4\r\n", nullptr,
         nullptr},
        {"4294967297 does not wrap to 1",
         "[General]\r\nTargetMarket=1\r\nPlatformType=2\r\nDeliveryType=3\r\nBrandType=4294967297\r\n", nullptr,
         kExampleWithoutBrandTypeTag},
        {"a number of 40 digits",
         "[General]\r\nTargetMarket=1000000000000000000000000000000000000001\r\nPlatformType=2\r\nDeliveryType=3\r\n",
         nullptr, nullptr},
        {"-4294967295 does not wrap to 1",
         "[General]\r\nTargetMarket=-4294967295\r\nPlatformType=2\r\nDeliveryType=3\r\n", nullptr, nullptr},
        {"an empty value fails both forms",
         "[General]\r\nTargetMarket=\r\nPlatformType=2\r\nDeliveryType=3\r\nBrandType=4\r\n", nullptr, nullptr},
        {"text, leading digits, a prefix and -0 read as the profile functions read them",
         "[General]\r\nTargetMarket=abc\r\nPlatformType=7abc\r\nDeliveryType=0x10\r\nBrandType=-0\r\n",
         L"000CFF01FF01FF010000000700100000", L"000AFF01FF01FF01FF01000000070010"},
        {"keys in another section", "[Other]\r\nTargetMarket=1\r\nPlatformType=2\r\nDeliveryType=3\r\n",
         nullptr, nullptr},
        {"U+0001 is text like any other: read as 0",
         "[General]\r\nTargetMarket=\x01\r\nPlatformType=2\r\nDeliveryType=3\r\nBrandType=\x01\r\n",
         L"000CFF01FF01FF010000000200030000", L"000AFF01FF01FF01FF01000000020003"},
        {"300 characters of zeros and a 7, and of + and zeros and a 7, read as 7",
         ("[General]\r\nTargetMarket=" + std::string(299, '0') + "7\r\nPlatformType=+" + std::string(298, '0')
          + "7\r\nDeliveryType=3\r\nBrandType=" + std::string(4000, '0') + "4\r\n"),
         L"000CFF01FF01FF010007000700030004", L"000AFF01FF01FF01FF01000700070003"},
        {"a zero-padded 65281 of 300 characters is still out of range",
         ("[General]\r\nTargetMarket=1\r\nPlatformType=2\r\nDeliveryType=3\r\nBrandType=" + std::string(295, '0')
          + "65281\r\n"),
         nullptr, kExampleWithoutBrandTypeTag},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Arrange({nullptr, nullptr, nullptr, nullptr, nullptr, c.file.c_str()});
        const struct
        {
            Source source;
            const wchar_t* tag;
        } forms[] = {
            {&CHPQNUVOEMTag::GetBrandFileTagWithBrandType, c.withBrandType},
            {&CHPQNUVOEMTag::GetBrandFileTag, c.withoutBrandType},
        };
        for (const auto& form : forms)
        {
            CCanaryBuffer buffer;
            EXPECT_EQ(form.tag != nullptr ? S_OK : E_FAIL, Call(form.source, buffer.chars, kStatedChars));
            EXPECT_TRUE(Holds(buffer, kStatedChars, form.tag != nullptr ? Written::Terminated : Written::Nothing,
                              form.tag));
        }
    }
}

TEST_F(HPQReader, OEMInformationTagIsConvertedFromTheThreadsCodePage)
{
    // The locale's ANSI code page is 1251, where the bytes C0 and E9 are the Cyrillic letters
    // U+0410 and U+0439. In code page 1252 the same bytes are accented Latin letters, so a
    // conversion with another code page gives a different tag.
    const LCID russian = MAKELCID(MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT), SORT_DEFAULT);
    // The longest answer has 33 bytes, three times ten and three more, which leaves one byte of
    // the 34 for the NUL. One byte more would leave no NUL, and that is a failure and not a
    // shortened tag.
    const struct
    {
        const char* name;
        const char* answer;
        LCID threadLocale;  // 0: the thread's own
        const wchar_t* tag;
    } cases[] = {
        {"a tag", "1 48502D4F454D2D5441472D31", 0, L"HP-OEM-TAG-1"},
        {"the longest: 33 bytes", "1 414243444546474849304142434445464748493041424344454647484930414243", 0,
         L"ABCDEFGHI0ABCDEFGHI0ABCDEFGHI0ABC"},
        {"empty", "1", 0, L""},
        {"any non-zero byte is true", "2 4F454D", 0, kOEMTag},
        {"code page 1251 of a Russian thread locale", "1 C0E9", russian, L"\x0410\x0439"},
    };
    // The thread's locale outlasts the test, so it is kept here and put back after each call.
    const LCID ownLocale = GetThreadLocale();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Arrange({nullptr, nullptr, kFakeOEMInfo, nullptr, c.answer, nullptr});
        SetThreadLocale(c.threadLocale != 0 ? c.threadLocale : ownLocale);
        CCanaryBuffer buffer;
        EXPECT_EQ(S_OK, CHPQNUVOEMTag().GetOEMInfoLibraryTag(buffer.chars, kStatedChars));
        // Put back before the checks, so that just the reader's call runs under the case's locale.
        SetThreadLocale(ownLocale);
        EXPECT_TRUE(Holds(buffer, kStatedChars, Written::Terminated, c.tag));
        EXPECT_EQ(kVendorTagCall, Calls()) << "34 zeroed bytes and the size 34";
        EXPECT_TRUE(NoMakerLibraryLoaded());
    }
}

// The reader must find neither library in these places, even though an ordinary load by name does.
// Each case first shows that the plant can be loaded and then that the reader passes it by.
TEST_F(HPQReader, LibrariesInTheCurrentFolderOrOnPathAreNotLoaded)
{
    const struct
    {
        const char* name;
        const wchar_t* fake;
        const wchar_t* library;
        Source source;
        bool onPath;  // else the current folder
    } cases[] = {
        {"hpqnt.dll in the current folder", kFakeBrand, kBrandLibrary, &CHPQNUVOEMTag::GetBrandLibraryTag, false},
        {"hpqnt.dll on PATH", kFakeBrand, kBrandLibrary, &CHPQNUVOEMTag::GetBrandLibraryTag, true},
        {"OEMINFO.dll in the current folder", kFakeOEMInfo, kOEMInfoLibrary, &CHPQNUVOEMTag::GetOEMInfoLibraryTag,
         false},
        {"OEMINFO.dll on PATH", kFakeOEMInfo, kOEMInfoLibrary, &CHPQNUVOEMTag::GetOEMInfoLibraryTag, true},
    };
    // Kept so that each case starts from the original PATH. TearDown restores it as well if a case
    // ends early.
    const std::wstring path = GetWideVariable(L"PATH");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The answers are set although no library is arranged, so that a plant loaded by mistake
        // would succeed and leave a log entry, and the case could not pass unnoticed.
        Arrange({nullptr, nullptr, nullptr, "0 2", kOEMAnswer, nullptr});
        // Comes after Arrange, whose cleanup would delete it again.
        Plant(c.fake, InFolder(kPlantFolder, c.library));
        if (c.onPath)
        {
            // The plant folder goes in front and the old value stays behind it, so whatever else
            // is found through PATH can still be found.
            SetEnvironmentVariableW(L"PATH", (std::wstring(kPlantFolder) + L";" + path).c_str());
        }
        else
        {
            ASSERT_TRUE(SetCurrentDirectoryW(kPlantFolder));
        }
        // The standard search would load the plant, so the case shows something.
        const HMODULE planted = LoadLibraryW(c.library);
        ASSERT_NE(nullptr, planted);
        // Released before the reader runs. A library that is already loaded is found by its bare
        // name without any search, so the reader would get the plant and the case would test
        // nothing.
        FreeLibrary(planted);

        CCanaryBuffer buffer;
        EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE), Call(c.source, buffer.chars, kStatedChars));
        EXPECT_TRUE(Holds(buffer, kStatedChars, Written::Nothing, nullptr));
        EXPECT_EQ("", Calls());
        EXPECT_TRUE(NoMakerLibraryLoaded());
        SetEnvironmentVariableW(L"PATH", path.c_str());
        // Done for each case, so that a PATH case after a current folder case does not find the
        // plant in both places.
        SetCurrentDirectoryW(m_directory.c_str());
    }
}

// Wine 8 keeps a library whose dependency was not found mapped, and its
// file locked, until the process ends; so that the plant can be removed,
// this load runs in a child. Its exit code is the source's result.
NUVOEM_CHILD_CASE(HPQBrandLibraryWithoutItsDependency)
{
    CCanaryBuffer buffer;
    const HRESULT hr = CHPQNUVOEMTag().GetBrandLibraryTag(buffer.chars, kStatedChars);
    // A child can report just its exit code, so all side conditions share the value 1. That is
    // neither S_OK nor a failure HRESULT, so the parent cannot take it for the expected result.
    if (!Holds(buffer, kStatedChars, Written::Nothing, nullptr) || !GetVariable(kCallsVariable).empty()
        || !NoMakerLibraryLoaded())
    {
        return 1;
    }
    // The conversion keeps the bits. The expected result is 0x80070006, and the parent compares
    // the exit code as an unsigned number.
    return static_cast<int>(hr);
}

// Uses a brand library that itself needs another library. Its dependency has to be found beside
// it, and the current folder must not stand in when it is missing there.
TEST_F(HPQReader, FixedPathLibraryTakesItsDependenciesFromItsOwnFolder)
{
    {
        SCOPED_TRACE("dependency beside the library");
        Arrange({nullptr, kFakeDependentBrand});
        // No brand answer is arranged in either block. The code 3 behind the expected name and the
        // different log entry come from the dependent fake itself, which proves that this library
        // ran.
        Plant(kFakeDependency, InFolder(kUtilFolder, kFakeDependency));
        CCanaryBuffer buffer;
        EXPECT_EQ(S_OK, CHPQNUVOEMTag().GetBrandLibraryTag(buffer.chars, kStatedChars));
        EXPECT_TRUE(Holds(buffer, kStatedChars, Written::Padded, L"MPC - 3 - Commercial"));
        EXPECT_EQ("hpqGetBrand(dependent);", Calls());
        EXPECT_TRUE(NoMakerLibraryLoaded());
    }
    {
        SCOPED_TRACE("dependency only in the current folder");
        Arrange({nullptr, kFakeDependentBrand});
        Plant(kFakeDependency, InFolder(kPlantFolder, kFakeDependency));
        // Has to happen before the load that proves the plant and before the child starts. It
        // stays in force until TearDown.
        ASSERT_TRUE(SetCurrentDirectoryW(kPlantFolder));
        // The standard load of the full path would take it from there.
        const HMODULE planted = LoadLibraryW(InFolder(kUtilFolder, kBrandLibrary).c_str());
        ASSERT_NE(nullptr, planted);
        // Releases the library and with it the dependency, so that neither is mapped in the parent
        // when the files are deleted.
        FreeLibrary(planted);
        EXPECT_EQ(static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE)),
                  RunChildCase("HPQBrandLibraryWithoutItsDependency"));
    }
}

// The parent arranges the sources; the child inherits the environment and
// writes the tag into a buffer that ends at a guard page.
const wchar_t kGuardCharsVariable[] = L"NUVOEM_HP_GUARD_CHARS";
// Carries the expected tag to the child, which has no access to the parent's table of cases. The
// comparison is made there because the buffer exists in the child alone.
const wchar_t kGuardTagVariable[] = L"NUVOEM_HP_GUARD_TAG";

NUVOEM_CHILD_CASE(HPQGetTagIntoGuardedBuffer)
{
    // An unset variable reads as empty text and gives 0.
    const uint32_t bufferChars = std::wcstoul(GetWideVariable(kGuardCharsVariable).c_str(), nullptr, 10);
    // The buffer ends where an inaccessible page begins, so a single character written past it
    // stops the child at once. That is why this runs in a child: the parent sees an exit code
    // other than 0 instead of going down itself.
    CGuardedBuffer buffer(bufferChars);
    if (!buffer.IsValid())
    {
        return 10;
    }
    // Each way to fail has its own code: 10 for the buffer, 11 for the call and 12 for a wrong
    // tag. A value outside these points to a child that ended early.
    if (CHPQNUVOEMTag().GetTag(buffer.Data(), bufferChars) != S_OK)
    {
        return 11;
    }
    return GetWideVariable(kGuardTagVariable) == buffer.Data() ? 0 : 12;
}

// Complements the canary checks, which see just the eight characters behind the buffer and see
// writes but not reads.
TEST_F(HPQReader, LongestTagsStayWithinABufferThatEndsAtAGuardPage)
{
    // With 34 characters the OEM information tag and its NUL fill the buffer to the last position.
    // The brand name has 30 characters, so its padding covers positions 30 to 33 and must stop
    // there.
    const struct
    {
        const char* name;
        CMakerFixture fixture;
        const wchar_t* tag;
    } cases[] = {
        {"longest brand name, padded to the end", {kFakeBrand, nullptr, nullptr, "0 6"},
         L"MPC - 6 - Tablet PC Commercial"},
        {"longest OEM information tag",
         {nullptr, nullptr, kFakeOEMInfo, nullptr, "1 414243444546474849304142434445464748493041424344454647484930414243"},
         L"ABCDEFGHI0ABCDEFGHI0ABCDEFGHI0ABC"},
        {"brand file tag", {nullptr, nullptr, nullptr, nullptr, nullptr, kExampleFile}, kExampleWithBrandTypeTag},
    };
    for (const auto& c : cases)
    {
        // Given as text because the value goes into an environment variable. 34 is the smallest
        // capacity accepted, and 100 makes the padding run over a longer stretch.
        for (const wchar_t* chars : {L"34", L"100"})
        {
            SCOPED_TRACE(std::string(c.name) + ", " + Printable(chars) + " characters");
            Arrange(c.fixture);
            // Set after Arrange and before the child starts, which takes over the environment as
            // it is at that moment. Clean does not know these two variables, so the test removes
            // them at its end.
            SetEnvironmentVariableW(kGuardCharsVariable, chars);
            SetEnvironmentVariableW(kGuardTagVariable, c.tag);
            EXPECT_EQ(0u, RunChildCase("HPQGetTagIntoGuardedBuffer"));
        }
    }
    SetEnvironmentVariableW(kGuardCharsVariable, nullptr);
    SetEnvironmentVariableW(kGuardTagVariable, nullptr);
}

// Goes through the public interface instead of the class, one case for each kind of source and one
// for failure. It shows that result, tag and padding arrive unchanged.
TEST_F(HPQReader, VendorCode002ReachesThisReaderThroughTheLibrary)
{
    // Declared before the interface is obtained, since the object's code lives in this library and
    // has to stay loaded until Release.
    CNuvoemLibrary library;
    ASSERT_TRUE(library.IsLoaded());
    INUVOEMInfoAll* info = library.CreateInfoAll();
    ASSERT_NE(nullptr, info);
    const struct
    {
        const char* name;
        CMakerFixture fixture;
        HRESULT expected;
        Written written;
        const wchar_t* tag;
    } cases[] = {
        {"brand library", {kFakeBrand, nullptr, nullptr, "0 1"}, S_OK, Written::Padded, L"MPC - 1 - Presario"},
        {"OEM information library", {nullptr, nullptr, kFakeOEMInfo, nullptr, kOEMAnswer}, S_OK,
         Written::Terminated, kOEMTag},
        {"brand file", {nullptr, nullptr, nullptr, nullptr, nullptr, kExampleFile}, S_OK, Written::Terminated,
         kExampleWithBrandTypeTag},
        {"no source", kNothing, E_FAIL, Written::Nothing, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Arrange(c.fixture);
        CCanaryBuffer buffer;
        EXPECT_EQ(c.expected, info->GetOEMVendorTag(NUVOEM_VENDOR_HP, buffer.chars, kStatedChars));
        EXPECT_TRUE(Holds(buffer, kStatedChars, c.written, c.tag));
        EXPECT_TRUE(NoMakerLibraryLoaded());
    }
    // Comes before the count, which must then be 0: the one object made here is gone and the calls
    // have left none behind.
    info->Release();
    EXPECT_EQ(0, library.GetObjectCount());
}

// Replaces a real release function by a count. The members are static because the smart handle is
// given this as a type and not as an object, so the values also outlive the handle.
struct CCountingDestructor
{
    static void Destroy(int handle) noexcept
    {
        ++calls;
        lastHandle = handle;
    }
    static int calls;
    static int lastHandle;
};
int CCountingDestructor::calls = 0;
int CCountingDestructor::lastHandle = 0;

// Relies on the counter being 0 at the start and on its blocks running in order: the second block
// expects the count that the first one left.
TEST(SmartHandle, ReleasesAHeldHandleOnceAndAnEmptyOneNever)
{
    {
        // The inner block ends the handle's life before the count is read. The value 7 has no
        // meaning except that it can be recognised in lastHandle.
        const Velloc::CSmartHandleT<int, CCountingDestructor> held(7);
        EXPECT_EQ(7, held.Get());
    }
    EXPECT_EQ(1, CCountingDestructor::calls);
    EXPECT_EQ(7, CCountingDestructor::lastHandle);
    {
        const Velloc::CSmartHandleT<int, CCountingDestructor> empty;
        EXPECT_TRUE(empty.IsNull());
    }
    // Still 1, which shows that destroying the empty handle did not call the release function.
    EXPECT_EQ(1, CCountingDestructor::calls);

    {
        // The same with a real library. The full path makes sure that the fake is the one loaded,
        // and the check after the block works because this handle holds the single reference to
        // it.
        const Velloc::CSmartModuleHandle module(LoadLibraryW(FakePath(kFakeNoExport).c_str()));
        ASSERT_FALSE(module.IsNull());
    }
    EXPECT_EQ(nullptr, GetModuleHandleW(kFakeNoExport)) << "FreeLibrary on destruction";
}
} // namespace
