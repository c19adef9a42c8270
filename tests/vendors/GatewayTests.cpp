// The Gateway reader against partner.ini files that the test program writes
// itself at the reader's own path, so that test and reader see the same file
// whatever the WOW64 redirection of system32 does with it.
#include "support/ChildProcess.h"
#include "support/GuardedBuffer.h"
#include "support/NuvoemLibrary.h"
#include "CGTWYNUVOEMTag.h"
#include "support/ExplainCheck.h"
#include "support/TestThread.h"
#include "UnusableFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <atomic>
#include <vector>

namespace
{
const wchar_t kPartnerIniPath[] = L"C:\\windows\\system32\\partner.ini";
const wchar_t kCanary = L'#';
const char* const kKeys[] = {"Mfg", "Model", "Year", "Quarter", "SystemType", "Channel", "Language"};

// The example file of the run command; its tag is the seven values joined.
const char kExampleIni[] = "[General]\r\nMfg=GTW\r\nModel=GX100\r\nYear=2026\r\nQuarter=Q4\r\n"
                           "SystemType=DT\r\nChannel=RTL\r\nLanguage=EN\r\n";
const wchar_t kExampleTag[] = L"GTWGX1002026Q4DTRTLEN";

struct CloseFile
{
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

// partner.ini with the given bytes (none: no file) for the life of the
// object; removed again afterwards, and before, should a run have left one.
class CPartnerIniFile
{
public:
    explicit CPartnerIniFile(const std::optional<std::string>& content)
    {
        DeleteFileW(kPartnerIniPath);
        if (!content)
        {
            m_ready = GetFileAttributesW(kPartnerIniPath) == INVALID_FILE_ATTRIBUTES;
            return;
        }
        const HANDLE handle = CreateFileW(kPartnerIniPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
        {
            return;
        }
        const std::unique_ptr<void, CloseFile> file(handle);
        DWORD written = 0;
        m_ready = WriteFile(file.get(), content->data(), static_cast<DWORD>(content->size()),
                              &written, nullptr)
                 && written == content->size();
    }
    ~CPartnerIniFile() { DeleteFileW(kPartnerIniPath); }
    CPartnerIniFile(const CPartnerIniFile&) = delete;
    CPartnerIniFile& operator=(const CPartnerIniFile&) = delete;

    bool IsReady() const { return m_ready; }

private:
    bool m_ready = false;
};

// n characters that differ from their neighbours, so a cut shows where it fell.
std::string Text(char first, size_t n)
{
    static const char kCycle[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string text(1, first);
    while (text.size() < n)
    {
        text += kCycle[(text.size() - 1) % (sizeof(kCycle) - 1)];
    }
    return text.substr(0, n);
}

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Seven values of 33 characters: the longest tag there is, 231 characters.
std::string LongestIni()
{
    std::string ini = "[General]\r\n";
    for (size_t i = 0; i < 7; ++i)
    {
        ini += std::string(kKeys[i]) + "=" + Text(static_cast<char>('A' + i), 33) + "\r\n";
    }
    return ini;
}

std::wstring LongestTag()
{
    std::wstring tag;
    for (size_t i = 0; i < 7; ++i)
    {
        tag += Wide(Text(static_cast<char>('A' + i), 33));
    }
    return tag;
}

// The whole buffer as it should be: the tag, its NUL and the canary after
// it, or nothing but canary when no tag is written.
std::wstring Image(const std::optional<std::wstring>& tag, uint32_t chars)
{
    std::wstring image(chars, kCanary);
    if (tag)
    {
        image.replace(0, tag->size() + 1, *tag + L'\0');
    }
    return image;
}

struct GatewayCase
{
    const char* name;
    std::optional<std::string> ini;  // none: no partner.ini
    uint32_t bufferChars;
    HRESULT expected;
    std::optional<std::wstring> tag;  // none: the buffer keeps its canary
    bool nullBuffer = false;
};

TEST(GatewayTag, TableOfFilesAndTags)
{
    const std::wstring longest = LongestTag();
    const std::vector<GatewayCase> cases = {
        {"the seven values joined in key order", kExampleIni, 34, S_OK, kExampleTag},
        {"key order, not the file's line order",
         "[General]\r\nLanguage=7\r\nChannel=6\r\nSystemType=5\r\nQuarter=4\r\nYear=3\r\nModel=2\r\nMfg=1\r\n",
         34, S_OK, L"1234567"},
        {"a missing key ends the tag, later keys set",
         "[General]\r\nMfg=A\r\nModel=B\r\nYear=C\r\nSystemType=D\r\nChannel=E\r\nLanguage=F\r\n", 34, S_OK,
         L"ABC"},
        {"an empty key ends the tag, later keys set",
         "[General]\r\nMfg=A\r\nModel=B\r\nYear=\r\nQuarter=Q\r\nSystemType=D\r\nChannel=E\r\nLanguage=F\r\n",
         34, S_OK, L"AB"},
        {"a value of 40 contributes its first 33",
         "[General]\r\nMfg=" + Text('M', 40) + "\r\nModel=B\r\n", 64, S_OK, Wide(Text('M', 33)) + L"B"},
        {"231 characters cut to 33 at the smallest buffer", LongestIni(), 34, S_OK, longest.substr(0, 33)},
        {"231 characters cut to 99", LongestIni(), 100, S_OK, longest.substr(0, 99)},
        {"231 characters in 232: whole, NUL last", LongestIni(), 232, S_OK, longest},
        {"33 characters in 34: whole, NUL last", "[General]\r\nMfg=" + Text('M', 33) + "\r\n", 34, S_OK,
         Wide(Text('M', 33))},
        {"keys of another section contribute nothing",
         "[Other]\r\nMfg=X\r\nModel=Y\r\nYear=Z\r\n[General]\r\nMfg=A\r\nModel=B\r\n[Later]\r\nYear=W\r\n", 34,
         S_OK, L"AB"},
        {"no partner.ini", std::nullopt, 34, S_OK, std::nullopt},
        {"empty partner.ini", "", 34, S_OK, std::nullopt},
        {"no section General", "[Other]\r\nMfg=A\r\nModel=B\r\n", 34, S_OK, std::nullopt},
        {"Mfg missing", "[General]\r\nModel=B\r\nYear=C\r\n", 34, S_OK, std::nullopt},
        {"Mfg empty", "[General]\r\nMfg=\r\nModel=B\r\nYear=C\r\n", 34, S_OK, std::nullopt},
        {"UTF-16 with a byte order mark is read as text",
         std::string("\xFF\xFE[\0G\0e\0n\0e\0r\0a\0l\0]\0\r\0\n\0M\0f\0g\0=\0A\0\r\0\n\0", 38), 34, S_OK, L"A"},
        {"UTF-16 without one gives no tag",
         std::string("[\0G\0e\0n\0e\0r\0a\0l\0]\0\r\0\n\0M\0f\0g\0=\0A\0\r\0\n\0", 36), 34, S_OK, std::nullopt},
        {"33 characters: too small, nothing written", kExampleIni, 33,
         HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), std::nullopt},
        {"null buffer first, even with 0 characters", kExampleIni, 0, E_POINTER, std::nullopt, true},
    };
    for (const GatewayCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPartnerIniFile file(c.ini);
        ASSERT_TRUE(file.IsReady());
        std::vector<wchar_t> buffer(std::max<uint32_t>(c.bufferChars, 1), kCanary);
        CGTWYNUVOEMTag reader;
        EXPECT_EQ(c.expected, reader.GetTag(c.nullBuffer ? nullptr : buffer.data(), c.bufferChars));
        EXPECT_EQ(Image(c.tag, static_cast<uint32_t>(buffer.size())),
                  std::wstring(buffer.begin(), buffer.end()));
        EXPECT_TRUE(ExplainsLikeThePlainCall(NUVOEM_VENDOR_GATEWAY, c.bufferChars, c.nullBuffer, kCanary));
    }
}

// What the explanation adds for a 32-bit process on 64-bit Windows: the
// folder the system reads the file in.
std::wstring Redirection()
{
    BOOL wow64 = FALSE;
    wchar_t folder[MAX_PATH] = L"";
    if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64 && GetSystemWow64DirectoryW(folder, MAX_PATH) != 0)
    {
        return std::wstring(L" (this 32-bit process reads it in ") + folder + L")";
    }
    return L"";
}

// What the explanation tells of each key: the keys read in order, which
// were set, and the one that decided.
TEST(GatewayTag, ExplanationNamesEachKeyReadAndTheOneThatEnded)
{
    const std::wstring path = L"C:\\windows\\system32\\partner.ini [General] ";
    struct ExplainCase
    {
        const char* name;
        std::optional<std::string> ini;
        std::vector<std::wstring> steps;  // source, then detail, of each step; the last decides
        uint32_t reason;                  // the deciding step's
    };
    const std::vector<ExplainCase> cases = {
        {"two keys, the third not set", "[General]\r\nMfg=A\r\nModel=B\r\nQuarter=Q\r\n",
         {path + L"Mfg", L"set: \"A\"", path + L"Model", L"set: \"B\"", path + L"Year",
          L"not set: the tag is the 2 value(s) before"}, NUVOEM_REASON_NO_TAG},
        {"all seven", kExampleIni,
         {path + L"Mfg", L"set: \"GTW\"", path + L"Model", L"set: \"GX100\"", path + L"Year", L"set: \"2026\"",
          path + L"Quarter", L"set: \"Q4\"", path + L"SystemType", L"set: \"DT\"", path + L"Channel",
          L"set: \"RTL\"", path + L"Language", L"set: \"EN\"; the tag is all seven values"}, NUVOEM_REASON_FOUND},
        {"no file", std::nullopt, {path + L"Mfg", L"not set: the file is missing" + Redirection() + L"; no tag"}, NUVOEM_REASON_MISSING},
        {"Mfg empty", "[General]\r\nMfg=\r\nModel=B\r\n", {path + L"Mfg", L"set, but empty: no tag"}, NUVOEM_REASON_EMPTY},
        {"Model empty", "[General]\r\nMfg=A\r\nModel=\r\nYear=C\r\n",
         {path + L"Mfg", L"set: \"A\"", path + L"Model", L"set, but empty: the tag is the 1 value(s) before"}, NUVOEM_REASON_EMPTY},
        {"Mfg not set", "[General]\r\nModel=B\r\n", {path + L"Mfg", L"not set: no tag"}, NUVOEM_REASON_NO_TAG},
        {"UTF-16 without a byte order mark", std::string("[\0G\0e\0n\0e\0r\0a\0l\0]\0\r\0\n\0M\0f\0g\0=\0A\0\r\0\n\0", 36),
         {path + L"Mfg", L"UTF-16 without a byte order mark, unread by the profile functions: no tag"}, NUVOEM_REASON_ENCODING},
    };
    for (const ExplainCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPartnerIniFile file(c.ini);
        ASSERT_TRUE(file.IsReady());
        EXPECT_TRUE(ExplainsWithSteps(NUVOEM_VENDOR_GATEWAY, S_OK, c.steps, true));
        EXPECT_TRUE(DecidedBy(NUVOEM_VENDOR_GATEWAY, 34, c.steps[c.steps.size() - 2], c.reason, c.steps.back()));
    }
}

// A partner.ini that is there but cannot be read is the open's error, not
// "no tag"; the buffer is not written, and no step says "not set".
TEST(GatewayTag, FileThereButUnreadableGivesTheOpensError)
{
    for (const CUnusableShape& c : kUnusableShapes)
    {
        SCOPED_TRACE(c.name);
        CPartnerIniFile none(std::nullopt);
        ASSERT_TRUE(none.IsReady());
        CUnusableFile file(kPartnerIniPath, c.shape, kExampleIni);
        ASSERT_TRUE(file.IsReady());
        std::vector<wchar_t> buffer(34, kCanary);
        EXPECT_EQ(UnusableResult(c.shape), CGTWYNUVOEMTag().GetTag(buffer.data(), 34));
        EXPECT_EQ(Image(std::nullopt, 34), std::wstring(buffer.begin(), buffer.end()));
        EXPECT_TRUE(ExplainsLikeThePlainCall(NUVOEM_VENDOR_GATEWAY, 34, false, kCanary));
        EXPECT_TRUE(DecidedBy(NUVOEM_VENDOR_GATEWAY, 34, kPartnerIniPath, NUVOEM_REASON_UNREADABLE, L"there, but cannot be read: "));
    }
}

// Another thread replaces the file whole (a new file renamed over it) while
// the reader runs: every answer is one version's tag, never a mix.
TEST(GatewayTag, FileReplacedWhileReadGivesOneVersionsTag)
{
    const std::string versions[] = {
        "[General]\r\nMfg=AAAA\r\nModel=BBBB\r\nYear=CCCC\r\nQuarter=DD\r\nSystemType=EE\r\nChannel=FF\r\nLanguage=GG\r\n",
        "[General]\r\nMfg=1111\r\nModel=2222\r\nYear=3333\r\nQuarter=44\r\nSystemType=55\r\nChannel=66\r\nLanguage=77\r\n",
    };
    const std::wstring tags[] = {L"AAAABBBBCCCCDDEEFFGG", L"11112222333344556677"};
    CPartnerIniFile file{versions[0]};
    ASSERT_TRUE(file.IsReady());
    std::atomic<bool> done{false};
    CTestThread writer([&] {
        const std::wstring temporary = std::wstring(kPartnerIniPath) + L".new";
        for (size_t round = 1; !done; ++round)
        {
            const std::string& text = versions[round % 2];
            const HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                              FILE_ATTRIBUTE_NORMAL, nullptr);
            DWORD written = 0;
            WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
            CloseHandle(handle);
            MoveFileExW(temporary.c_str(), kPartnerIniPath, MOVEFILE_REPLACE_EXISTING);
            Sleep(1);
        }
        DeleteFileW(temporary.c_str());
    });
    int torn = 0;
    for (int call = 0; call < 400; ++call)
    {
        std::vector<wchar_t> buffer(34, kCanary);
        const HRESULT hr = CGTWYNUVOEMTag().GetTag(buffer.data(), 34);
        // A failure leaves the canary, with no terminator.
        const std::wstring tag(buffer.data(), std::find(buffer.begin(), buffer.end(), L'\0') - buffer.begin());
        // A failure is the documented one of a file that kept changing, or
        // of one caught mid-rename.
        if (SUCCEEDED(hr) ? (tag != tags[0] && tag != tags[1])
                          : (hr != HRESULT_FROM_WIN32(ERROR_RETRY) && hr != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION)))
        {
            ++torn;
            ADD_FAILURE() << "call " << call << ": result " << std::hex << hr << ", tag "
                          << std::string(tag.begin(), tag.end());
        }
    }
    done = true;
    writer.Join();
    EXPECT_EQ(0, torn);
}

// Random files against a model of the rules: the values in key order, each
// cut to 33, up to the first missing or empty one; the tag cut to the
// buffer; nothing written without a tag.
TEST(GatewayTag, RandomFilesMatchTheModel)
{
    const unsigned seed = 20260516;
    std::mt19937 random(seed);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

    for (int round = 0; round < 200; ++round)
    {
        std::vector<std::string> lines;
        std::wstring model;
        bool ended = false;
        for (const char* key : kKeys)
        {
            const int kind = pick(0, 99);  // < 10 missing, < 17 empty, else a value
            std::string value;
            if (kind >= 17)
            {
                for (int n = pick(28, 40); n > 0; --n)
                {
                    value += alphabet[pick(0, static_cast<int>(alphabet.size()) - 1)];
                }
            }
            if (kind >= 10)
            {
                lines.push_back(std::string(key) + "=" + value);
            }
            ended = ended || value.empty();
            if (!ended)
            {
                model += Wide(value.substr(0, 33));
            }
        }
        std::shuffle(lines.begin(), lines.end(), random);
        std::string ini = "[General]\r\n";
        for (const std::string& line : lines)
        {
            ini += line + "\r\n";
        }
        if (pick(0, 1) == 1)
        {
            ini = "[Other]\r\nMfg=decoy\r\nModel=decoy\r\n" + ini;
        }
        const uint32_t chars = static_cast<uint32_t>(pick(34, 240));
        std::optional<std::wstring> expected;
        if (!model.empty())
        {
            expected = model.substr(0, chars - 1);
        }

        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round) + ", "
                     + std::to_string(chars) + " characters, file:\n" + ini);
        CPartnerIniFile file(ini);
        ASSERT_TRUE(file.IsReady());
        std::vector<wchar_t> buffer(chars, kCanary);
        CGTWYNUVOEMTag reader;
        ASSERT_EQ(S_OK, reader.GetTag(buffer.data(), chars));
        ASSERT_EQ(Image(expected, chars), std::wstring(buffer.begin(), buffer.end()));
    }
}

// partner.ini is the parent's: it writes the file before starting the child.
NUVOEM_CHILD_CASE(GatewayLongestTagAtTheGuard)
{
    const std::wstring longest = LongestTag();
    int failure = 10;
    for (uint32_t chars : {232u, 34u})
    {
        CGuardedBuffer buffer(chars);
        CGTWYNUVOEMTag reader;
        if (!buffer.IsValid())
        {
            return failure;
        }
        if (reader.GetTag(buffer.Data(), chars) != S_OK)
        {
            return failure + 1;
        }
        // Reading up to the NUL faults at the guard if none was written.
        if (std::wstring(buffer.Data()) != longest.substr(0, chars - 1))
        {
            return failure + 2;
        }
        failure += 10;
    }
    return 0;
}

TEST(GatewayTag, LongestTagStaysInsideABufferEndingAtAGuardPage)
{
    CPartnerIniFile file(LongestIni());
    ASSERT_TRUE(file.IsReady());
    EXPECT_EQ(0u, RunChildCase("GatewayLongestTagAtTheGuard"));
}

TEST(GatewayTag, VendorCode016ThroughTheLibrary)
{
    CPartnerIniFile file{std::string(kExampleIni)};
    ASSERT_TRUE(file.IsReady());
    CNuvoemLibrary library;
    ASSERT_TRUE(library.IsLoaded());
    INUVOEMInfoAll* info = library.CreateInfoAll();
    ASSERT_NE(nullptr, info);
    std::vector<wchar_t> buffer(40, kCanary);
    EXPECT_EQ(S_OK, info->GetOEMVendorTag(NUVOEM_VENDOR_GATEWAY, buffer.data(), 40));
    EXPECT_EQ(Image(std::wstring(kExampleTag), 40), std::wstring(buffer.begin(), buffer.end()));
    EXPECT_EQ(0, info->Release());
}
} // namespace
