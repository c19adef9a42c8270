// The Intel reader against real PSIP.INI files, written as raw bytes where
// SHGetFolderPathW puts the common program files folder for this program's
// own bitness, and removed again after every case.
#include "HResultError.h"
#include "support/ChildProcess.h"
#include "support/ExplainCheck.h"
#include "support/FailingAllocator.h"
#include "support/GuardedBuffer.h"
#include "support/NuvoemLibrary.h"
#include "CINTELNUVOEMTag.h"
#include "UnusableFile.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr HRESULT kInsufficientBuffer = HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
constexpr wchar_t kCanary = L'#';
constexpr size_t kBufferChars = 320;

struct CFileCloser
{
    void operator()(FILE* file) const noexcept { std::fclose(file); }
};

std::wstring PsipFolder()
{
    wchar_t folder[MAX_PATH + 1] = L"";
    SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, SHGFP_TYPE_CURRENT, folder);
    return std::wstring(folder) + L"\\intel";
}

std::wstring PsipPath()
{
    return PsipFolder() + L"\\PSIP.INI";
}

bool WritePsip(const std::string& bytes)
{
    CreateDirectoryW(PsipFolder().c_str(), nullptr);
    std::unique_ptr<FILE, CFileCloser> file(_wfopen(PsipPath().c_str(), L"wb"));
    return file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}

// False while the file is still open: the runtime opens it without
// FILE_SHARE_DELETE, so a leaked handle fails the delete.
bool RemovePsip()
{
    if (DeleteFileW(PsipPath().c_str()))
    {
        return true;
    }
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Each byte as the character of the same value, as the runtime reads it.
std::wstring Widen(const std::string& bytes)
{
    std::wstring text;
    for (char byte : bytes)
    {
        text += static_cast<wchar_t>(static_cast<unsigned char>(byte));
    }
    return text;
}

std::string Printable(const std::string& bytes)
{
    std::string text;
    for (char byte : bytes)
    {
        const auto value = static_cast<unsigned char>(byte);
        if (value >= 0x20 && value < 0x7F && value != '\\')
        {
            text += byte;
        }
        else
        {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", value);
            text += escaped;
        }
    }
    return text;
}

std::string Printable(const std::wstring& text)
{
    std::string bytes;
    for (wchar_t c : text)
    {
        bytes += static_cast<char>(c);
    }
    return Printable(bytes);
}

void FillCanary(wchar_t (&buffer)[kBufferChars])
{
    std::fill(std::begin(buffer), std::end(buffer), kCanary);
}

// No tag: every character is still the canary. A tag: exactly it, one NUL,
// and the canary after the NUL.
::testing::AssertionResult Holds(const wchar_t (&buffer)[kBufferChars],
                                 const std::optional<std::wstring>& tag)
{
    const std::wstring all(buffer, kBufferChars);
    if (!tag)
    {
        if (all == std::wstring(kBufferChars, kCanary))
        {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "buffer was written: \""
                                             << Printable(all.substr(0, all.find(L'\0'))) << "\"";
    }
    const size_t length = tag->size();
    if (all.compare(0, length, *tag) != 0 || all[length] != L'\0')
    {
        return ::testing::AssertionFailure() << "buffer holds \"" << Printable(all.substr(0, all.find(L'\0')))
                                             << "\", expected \"" << Printable(*tag) << "\"";
    }
    if (all.find_first_not_of(kCanary, length + 1) != std::wstring::npos)
    {
        return ::testing::AssertionFailure() << "written after the terminator";
    }
    return ::testing::AssertionSuccess();
}

class IntelTag : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(RemovePsip()); }
    void TearDown() override { EXPECT_TRUE(RemovePsip()) << "the reader left PSIP.INI open"; }
};

struct TagCase
{
    const char* name;
    std::optional<std::string> file;  // none: no PSIP.INI at all
    uint32_t bufferChars;
    HRESULT expected;
    std::optional<std::wstring> tag;  // none: buffer untouched
};

TEST_F(IntelTag, TableOfFilesAndTags)
{
    const std::string key = "VendorTag=";
    const std::string a89(89, 'a');
    const std::string a90(90, 'a');
    const std::string b50(50, 'b');
    const std::nullopt_t untouched = std::nullopt;
    const std::vector<TagCase> cases = {
        {"CRLF line end", "VendorTag=X\r\n", 34, S_OK, L"X"},
        {"LF line end", "VendorTag=X\n", 34, S_OK, L"X"},
        {"last line without a line end", "[PSIP]\r\nVendorTag=X", 34, S_OK, L"X"},
        {"blanks around the = and at the end stay", "VendorTag = X \t\r\n", 34, S_OK, L" X \t"},
        {"a lone CR before the line end stays", "VendorTag=X\r\r\n", 34, S_OK, L"X\r"},
        {"key is case-sensitive", "vendortag=X\r\nVENDORTAG=Y\r\n", 34, S_OK, untouched},
        {"key anywhere before the =", "OldVendorTag=X\r\n", 34, S_OK, L"X"},
        {"key as the value", "A=VendorTag\r\n", 34, S_OK, L"VendorTag"},
        {"the first = only", "VendorTag=a=b\r\n", 34, S_OK, L"a=b"},
        {"key without = and a section header", "VendorTag\r\n[VendorTag]\r\n", 34, S_OK, untouched},
        {"tag lines joined in file order", "VendorTag=X\r\nOther=1\r\n; note\r\n\r\nVendorTag=Y\r\n", 34, S_OK, L"XY"},
        {"an empty value adds nothing", "VendorTag=\r\nVendorTag=Y\r\n", 34, S_OK, L"Y"},
        {"only an empty value", "VendorTag=\r\n", 34, S_OK, untouched},
        {"99 characters and CRLF are one piece", key + a89 + "\r\nVendorTag=Z\r\n", 128, S_OK,
         Widen(a89 + "Z")},
        {"rest of a long line without the key", key + a90 + "X=1\r\n", 128, S_OK, Widen(a90)},
        {"rest of a long line with key and =", key + a90 + "Y=VendorTag\r\n", 128, S_OK,
         Widen(a90 + "VendorTag")},
        {"bytes from 0x80 as U+0080 to U+00FF", "VendorTag=\x80\xC4\xFF\r\n", 34, S_OK, L"\u0080\u00C4\u00FF"},
        // msvcrt's text mode, Wine's too: Ctrl-Z is the end of the file.
        {"Ctrl-Z ends the file", "VendorTag=X\x1AY\r\nVendorTag=Z\r\n", 34, S_OK, L"X"},
        {"no file", std::nullopt, 34, S_OK, untouched},
        {"empty file", "", 34, S_OK, untouched},
        {"cut to bufferChars - 1, still S_OK", key + b50 + "\r\n", 34, S_OK, Widen(b50.substr(0, 33))},
        {"33 characters rejected before reading", "VendorTag=X\r\n", 33, kInsufficientBuffer, untouched},
    };
    for (const TagCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.file)
        {
            ASSERT_TRUE(WritePsip(*c.file));
        }
        wchar_t buffer[kBufferChars];
        FillCanary(buffer);
        EXPECT_EQ(c.expected, CINTELNUVOEMTag().GetTag(buffer, c.bufferChars));
        EXPECT_TRUE(Holds(buffer, c.tag));
        EXPECT_TRUE(ExplainsLikeThePlainCall(NUVOEM_VENDOR_INTEL, c.bufferChars));
        EXPECT_TRUE(RemovePsip()) << "the reader left PSIP.INI open";
    }
}

// What the explanation tells: the folder lookup, the file's path, the open,
// and how many tag lines matched.
TEST_F(IntelTag, ExplanationNamesTheFolderTheFileAndTheLinesMatched)
{
    const std::wstring folder = PsipFolder().substr(0, PsipFolder().size() - std::wcslen(L"\\intel"));
    const std::wstring lookup = L"SHGetFolderPathW(CSIDL_PROGRAM_FILES_COMMON)";
    struct Case
    {
        const char* name;
        std::optional<std::string> file;
        std::vector<std::wstring> steps;  // source, then detail, of each step
    };
    const std::vector<Case> cases = {
        {"two tag lines among others", "[x]\r\nVendorTag=AB\r\nOther=1\r\nVendorTag=CD\r\n",
         {lookup, folder, PsipPath(), L"opened", PsipPath(), L"2 VendorTag lines matched"}},
        {"no tag line", "Other=1\r\n",
         {lookup, folder, PsipPath(), L"opened", PsipPath(), L"0 VendorTag lines matched: no tag"}},
        {"no file", std::nullopt, {lookup, folder, PsipPath(), L"missing: no tag"}},
        {"a tag that fits the buffer exactly is not cut", "VendorTag=" + std::string(33, 'e') + "\r\nVendorTag=\r\n",
         {lookup, folder, PsipPath(), L"opened", PsipPath(), L"2 VendorTag lines matched"}},
        {"one character more is cut", "VendorTag=" + std::string(33, 'e') + "\r\nVendorTag=f\r\n",
         {lookup, folder, PsipPath(), L"opened", PsipPath(),
          L"2 VendorTag lines matched; the tag is cut at 33 characters, the buffer's room"}},
        {"a key cut in two at the 100-character mark", std::string(95, 'x') + "VendorTag=X\r\n",
         {lookup, folder, PsipPath(), L"opened", PsipPath(),
          L"0 VendorTag lines matched: no tag; 1 cut in two at a 100-character piece's end"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.file)
        {
            ASSERT_TRUE(WritePsip(*c.file));
        }
        EXPECT_TRUE(ExplainsWithSteps(NUVOEM_VENDOR_INTEL, S_OK, c.steps));
        EXPECT_TRUE(RemovePsip()) << "the reader left PSIP.INI open";
    }
}

// A PSIP.INI that is there but cannot be opened is the open's error, not
// "no tag"; the buffer is not written and the explanation says why.
TEST_F(IntelTag, FileThereButUnreadableGivesTheOpensError)
{
    for (const CUnusableShape& c : kUnusableShapes)
    {
        SCOPED_TRACE(c.name);
        CreateDirectoryW(PsipFolder().c_str(), nullptr);
        CUnusableFile file(PsipPath(), c.shape, "VendorTag=X\r\n");
        ASSERT_TRUE(file.IsReady());
        wchar_t buffer[kBufferChars];
        FillCanary(buffer);
        EXPECT_EQ(UnusableResult(c.shape), CINTELNUVOEMTag().GetTag(buffer, 34));
        EXPECT_TRUE(Holds(buffer, std::nullopt));
        EXPECT_TRUE(ExplainsLikeThePlainCall(NUVOEM_VENDOR_INTEL, 34));
        EXPECT_TRUE(DecidedBy(NUVOEM_VENDOR_INTEL, 34, PsipPath(), NUVOEM_REASON_UNREADABLE, L"there, but cannot be opened: "));
    }
}

// Reading stops once the tag fills the buffer: a file of a few hundred MB
// of tag lines gives the cut tag at once, whatever its size.
TEST_F(IntelTag, HugeFileOfTagLinesGivesTheCutTag)
{
    const std::string line = "VendorTag=" + std::string(80, 'v') + "\r\n";
    {
        CreateDirectoryW(PsipFolder().c_str(), nullptr);
        std::unique_ptr<FILE, CFileCloser> file(_wfopen(PsipPath().c_str(), L"wb"));
        ASSERT_NE(nullptr, file);
        std::string block;
        for (int i = 0; i < 4096; ++i)
        {
            block += line;
        }
        // 256 MB in all.
        for (size_t written = 0; written < (256u << 20); written += block.size())
        {
            ASSERT_EQ(block.size(), std::fwrite(block.data(), 1, block.size(), file.get()));
        }
    }
    wchar_t buffer[kBufferChars];
    FillCanary(buffer);
    EXPECT_EQ(S_OK, CINTELNUVOEMTag().GetTag(buffer, 200));
    EXPECT_TRUE(Holds(buffer, std::wstring(199, L'v')));
    EXPECT_TRUE(DecidedBy(NUVOEM_VENDOR_INTEL, 34, PsipPath(), NUVOEM_REASON_CUT,
                          L"1 VendorTag line matched; the tag is cut at 33 characters, the buffer's room"));
}

// A UTF-16 file has no 8-bit tag line; the explanation says what it is.
TEST_F(IntelTag, Utf16FileIsExplainedAsSuch)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const std::string utf16NoMark("V\0T\0=\0X\0\r\0\n\0", 12);
    const Case cases[] = {
        {"with a byte order mark", std::string("\xFF\xFE", 2) + utf16NoMark},
        {"without one", utf16NoMark},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WritePsip(c.bytes));
        wchar_t buffer[kBufferChars];
        FillCanary(buffer);
        EXPECT_EQ(S_OK, CINTELNUVOEMTag().GetTag(buffer, 34));
        EXPECT_TRUE(Holds(buffer, std::nullopt));
        EXPECT_TRUE(DecidedBy(NUVOEM_VENDOR_INTEL, 34, PsipPath(), NUVOEM_REASON_ENCODING,
                              L"0 VendorTag lines matched: the file is UTF-16 text, read as 8-bit: no tag"));
        EXPECT_TRUE(RemovePsip());
    }
}

TEST_F(IntelTag, NullBufferComesFirst)
{
    ASSERT_TRUE(WritePsip("VendorTag=X\r\n"));
    EXPECT_EQ(E_POINTER, CINTELNUVOEMTag().GetTag(nullptr, 0));
    EXPECT_EQ(E_POINTER, CINTELNUVOEMTag().GetTag(nullptr, 34));
}

// The rules as the file's bytes see them: text mode turns CR LF into LF and
// every other byte into one character; pieces end after a LF or at 100
// characters; a piece with the key and an = adds what follows its first =,
// and the tag then loses its trailing line feeds.
std::wstring ModelTag(const std::string& bytes)
{
    std::wstring text;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
        {
            text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]));
        }
    }
    std::wstring tag;
    for (size_t start = 0; start < text.size();)
    {
        size_t end = std::min(text.size(), start + 100);
        const size_t lineFeed = text.find(L'\n', start);
        if (lineFeed < end)
        {
            end = lineFeed + 1;
        }
        const std::wstring piece = text.substr(start, end - start);
        start = end;
        const size_t separator = piece.find(L'=');
        if (piece.find(L"VendorTag") != std::wstring::npos && separator != std::wstring::npos)
        {
            tag += piece.substr(separator + 1);
            while (!tag.empty() && tag.back() == L'\n')
            {
                tag.pop_back();
            }
        }
    }
    return tag;
}

// Lines from a few shapes. No NUL and no Ctrl-Z: both end what the string
// functions or text mode see, and the table shows Ctrl-Z.
std::string RandomPsip(std::mt19937& rng)
{
    auto pick = [&rng](size_t count) { return static_cast<size_t>(rng() % count); };
    const char* const prefixes[] = {"", "", "Old", "; ", "A="};
    const char* const keys[] = {"VendorTag", "VendorTag", "vendortag", "Vendor", ""};
    const char* const separators[] = {"=", "=", " = ", ""};
    const char* const endings[] = {"\r\n", "\r\n", "\n", "\r", ""};
    const std::string letters = "abcXYZ09 \t\"=";

    std::string file;
    for (size_t line = pick(7); line > 0; --line)
    {
        file += prefixes[pick(5)];
        file += keys[pick(5)];
        file += separators[pick(4)];
        const size_t length = pick(4) == 0 ? 80 + pick(50) : pick(12);
        for (size_t i = 0; i < length; ++i)
        {
            const size_t kind = pick(10);
            if (kind < 6)
            {
                file += letters[pick(letters.size())];
            }
            else if (kind < 9)
            {
                file += static_cast<char>(0x80 + pick(0x80));
            }
            else
            {
                file += '\r';
            }
        }
        file += endings[pick(5)];
    }
    return file;
}

TEST_F(IntelTag, RandomFilesMatchTheModel)
{
    const uint32_t seed = 20240611;
    std::mt19937 rng(seed);
    for (int i = 0; i < 300; ++i)
    {
        const std::string file = RandomPsip(rng);
        const uint32_t bufferChars = 34 + rng() % 200;
        SCOPED_TRACE(::testing::Message() << "seed " << seed << ", file " << i << " \"" << Printable(file)
                                          << "\", bufferChars " << bufferChars);
        ASSERT_TRUE(WritePsip(file));
        const std::wstring tag = ModelTag(file);
        wchar_t buffer[kBufferChars];
        FillCanary(buffer);
        ASSERT_EQ(S_OK, CINTELNUVOEMTag().GetTag(buffer, bufferChars));
        ASSERT_TRUE(Holds(buffer, tag.empty() ? std::nullopt
                                              : std::optional<std::wstring>(tag.substr(0, bufferChars - 1))));
        ASSERT_TRUE(RemovePsip());
    }
}

// Forty pieces that each carry the longest value a piece can: 99 characters
// after an = at its start. The tag is cut flush to a buffer of 34 and fits a
// buffer of exactly its own length and NUL, both ending at a guard page.
NUVOEM_CHILD_CASE(IntelLongestTagEndsAtTheGuard)
{
    std::string file;
    std::wstring tag;
    for (int i = 0; i < 40; ++i)
    {
        const std::string value = "VendorTag" + std::string(90, static_cast<char>('a' + i % 26));
        file += "=" + value + "\r\n";
        tag += Widen(value);
    }
    if (!WritePsip(file))
    {
        return 10;
    }
    int status = 0;
    for (const size_t chars : {size_t{34}, tag.size() + 1})
    {
        CGuardedBuffer buffer(chars);
        if (!buffer.IsValid())
        {
            status = 11;
        }
        else if (CINTELNUVOEMTag().GetTag(buffer.Data(), static_cast<uint32_t>(chars)) != S_OK)
        {
            status = 12;
        }
        else if (tag.compare(0, chars - 1, buffer.Data()) != 0)
        {
            status = 13;
        }
    }
    return RemovePsip() ? status : 14;
}

TEST_F(IntelTag, LongestTagStopsAtAGuardPage)
{
    EXPECT_EQ(0u, RunChildCase("IntelLongestTagEndsAtTheGuard"));
}

TEST_F(IntelTag, OutOfMemoryIsUnexpectedAndClosesTheFile)
{
    const std::string file = "VendorTag=" + std::string(60, 'x') + "\r\nVendorTag=" + std::string(60, 'y') + "\r\n";
    int failures = 0;
    for (int allocations = 0;; ++allocations)
    {
        SCOPED_TRACE(::testing::Message() << "allocation " << allocations << " fails");
        ASSERT_TRUE(WritePsip(file));
        wchar_t buffer[kBufferChars];
        FillCanary(buffer);
        HRESULT hr;
        {
            CFailAllocationAfter failure(allocations);
            hr = CINTELNUVOEMTag().GetTag(buffer, kBufferChars);
        }
        const bool failed = CFailAllocationAfter::Failed();
        ASSERT_TRUE(RemovePsip()) << "the reader left PSIP.INI open";
        if (!failed)
        {
            EXPECT_EQ(S_OK, hr);
            EXPECT_TRUE(Holds(buffer, Widen(std::string(60, 'x') + std::string(60, 'y'))));
            break;
        }
        ++failures;
        EXPECT_EQ(E_UNEXPECTED, hr);
        EXPECT_TRUE(Holds(buffer, std::nullopt));
    }
    // The path and the tag both grow on the heap, the tag while the file is open.
    EXPECT_GE(failures, 2);
}

// "006" through the library's own table, as a host calls it.
TEST_F(IntelTag, VendorCode006ThroughTheLibrary)
{
    ASSERT_TRUE(WritePsip("[PSIP]\r\nVendorTag=INTEL-\r\nVendorTag=0042\r\n"));
    CNuvoemLibrary library;
    ASSERT_TRUE(library.IsLoaded());
    INUVOEMInfoAll* info = library.CreateInfoAll();
    ASSERT_NE(nullptr, info);
    wchar_t buffer[kBufferChars];
    FillCanary(buffer);
    EXPECT_EQ(S_OK, info->GetOEMVendorTag(NUVOEM_VENDOR_INTEL, buffer, kBufferChars));
    EXPECT_TRUE(Holds(buffer, std::wstring(L"INTEL-0042")));
    info->Release();
}
} // namespace
