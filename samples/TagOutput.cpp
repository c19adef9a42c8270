#include "TagOutput.h"

#include <wbemcli.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>

namespace NuvoemTag
{
namespace
{
struct ResultName
{
    // HRESULT is signed, and a literal such as 0x80041001 is unsigned and too large for it; the
    // braces of the table refuse that narrowing, hence the casts there.
    HRESULT hr;
    const char* name;
};

// A result by the name it is written with: the name is the code's own.
#define NUVOEM_TAG_RESULT(code) {static_cast<HRESULT>(code), #code},

// The results the library and its readers pass up, by name.
const ResultName kResultNames[] = {
    NUVOEM_TAG_RESULT(S_OK)
    NUVOEM_TAG_RESULT(S_FALSE)
    NUVOEM_TAG_RESULT(E_FAIL)
    NUVOEM_TAG_RESULT(E_POINTER)
    NUVOEM_TAG_RESULT(E_UNEXPECTED)
    NUVOEM_TAG_RESULT(E_OUTOFMEMORY)
    NUVOEM_TAG_RESULT(E_INVALIDARG)
    NUVOEM_TAG_RESULT(E_NOINTERFACE)
    NUVOEM_TAG_RESULT(E_NOTIMPL)
    NUVOEM_TAG_RESULT(E_ACCESSDENIED)
    NUVOEM_TAG_RESULT(NUVOEM_S_UNKNOWN_MAKER)
    NUVOEM_TAG_RESULT(NUVOEM_E_NO_MAKER)
    NUVOEM_TAG_RESULT(NUVOEM_E_BAD_SMBIOS)
    NUVOEM_TAG_RESULT(KRO_E_NOINTERFACE)
    NUVOEM_TAG_RESULT(KRO_E_OUTOFMEMORY)
    NUVOEM_TAG_RESULT(KRO_E_INVALIDARG)
    NUVOEM_TAG_RESULT(HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER))
    NUVOEM_TAG_RESULT(HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE))
    NUVOEM_TAG_RESULT(HRESULT_FROM_WIN32(ERROR_CALL_NOT_IMPLEMENTED))
    NUVOEM_TAG_RESULT(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
    NUVOEM_TAG_RESULT(HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE))
    NUVOEM_TAG_RESULT(RPC_E_CHANGED_MODE)
    NUVOEM_TAG_RESULT(REGDB_E_CLASSNOTREG)
    NUVOEM_TAG_RESULT(CO_E_NOTINITIALIZED)
    NUVOEM_TAG_RESULT(WBEM_E_FAILED)
    NUVOEM_TAG_RESULT(WBEM_E_NOT_FOUND)
    NUVOEM_TAG_RESULT(WBEM_E_ACCESS_DENIED)
    NUVOEM_TAG_RESULT(WBEM_E_INVALID_NAMESPACE)
    NUVOEM_TAG_RESULT(WBEM_E_INVALID_CLASS)
    NUVOEM_TAG_RESULT(WBEM_E_INVALID_QUERY)
};
#undef NUVOEM_TAG_RESULT

struct ReasonName
{
    uint32_t code;
    const char* name;
};

// The reasons' names, from the header's one list of them.
#define NUVOEM_TAG_REASON(code, value, name) {code, name},
constexpr ReasonName kReasonNames[] = {NUVOEM_REASONS(NUVOEM_TAG_REASON)};
#undef NUVOEM_TAG_REASON

// Each code is its entry's index, and each name says something.
constexpr bool IndexedByCode()
{
    for (uint32_t i = 0; i < std::size(kReasonNames); ++i)
    {
        if (kReasonNames[i].code != i || kReasonNames[i].name[0] == '\0')
        {
            return false;
        }
    }
    return true;
}
static_assert(IndexedByCode(), "the reasons run from 0 in steps of 1, each with a name");

// Frees what FormatMessageW allocated.
struct CLocalFreeDeleter
{
    // FormatMessageW allocates such text with LocalAlloc, so the delete that unique_ptr uses by
    // default would be the wrong partner.
    void operator()(wchar_t* text) const noexcept { LocalFree(text); }
};

} // namespace

// Converts in two calls, the first to measure and the second to write. If the measuring fails, the
// result is an empty string.
std::string ToUtf8(const std::wstring& text)
{
    // WideCharToMultiByte treats a length of zero as an error, so empty text is answered before it
    // is called.
    if (text.empty())
    {
        return std::string();
    }
    // The length is passed explicitly, so no terminator is counted: a single U+00E9 gives a size
    // of 2, its two UTF-8 bytes.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0)
    {
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], size,
                            nullptr, nullptr);
    }
    return utf8;
}

// The result includes the surrounding quotes, so callers put it into the document as it is.
std::string JsonString(const std::string& utf8)
{
    std::string out = "\"";
    // Unsigned matters: as signed chars, the bytes of non-ASCII UTF-8 would be negative, fall
    // below 0x20 and be escaped one by one instead of copied.
    for (unsigned char c : utf8)
    {
        switch (c)
        {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20)
            {
                char escaped[8];
                std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
                out += escaped;
            }
            else
            {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// A null pointer becomes the bare word null, while an empty string becomes a pair of quotes, so
// readers can tell them apart.
std::string JsonStringOrNull(const char* text)
{
    return text != nullptr ? JsonString(text) : "null";
}

std::string TrimRight(std::string text)
{
    // The test for empty comes first because back() on an empty string is undefined; text of
    // blanks alone shrinks to nothing.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'
                             || text.back() == '\n'))
    {
        text.pop_back();
    }
    return text;
}

// Null for a result not in the table, so callers must check before using it as text: the JSON
// writes null, and ResultWithName leaves the number alone.
const char* ResultNameOf(HRESULT hr)
{
    for (const ResultName& known : kResultNames)
    {
        if (known.hr == hr)
        {
            return known.name;
        }
    }
    return nullptr;
}

// Compares the whole code, so 1 does not match 001. An unmatched code gives a word rather than
// null, so the result can go straight into a format.
const char* MakerOf(const std::wstring& code)
{
    for (const Maker& maker : kMakers)
    {
        if (code == maker.code)
        {
            return maker.name;
        }
    }
    return "unknown";
}

const char* ReasonNameOf(uint32_t reason)
{
    // A code this tool does not know reads as a failure, as the header asks.
    return kReasonNames[reason < std::size(kReasonNames) ? reason : NUVOEM_REASON_FAILED].name;
}

// The tag as JSON: null when the library wrote none (a failure, or a
// reader whose source holds no tag), else its text, maybe empty.
static std::string TagJson(const Answer& answer)
{
    // Tests hasTag, not the text, so a tag that was written but is empty comes out as an empty
    // string instead of null.
    return answer.hasTag ? JsonString(ToUtf8(answer.tag)) : "null";
}

// The cast makes negative results print as their bit pattern: E_FAIL gives 0x80004005.
std::string Hex(long value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(value));
    return text;
}

// The system's text for a Windows error or HRESULT; empty when it has none.
std::string SystemMessage(DWORD code)
{
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function stores a pointer to its own buffer, so the
    // address of text is passed, cast to the parameter's type. IGNORE_INSERTS leaves marks such as
    // %1 alone, as there are no arguments to fill them.
    const DWORD chars = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                           | FORMAT_MESSAGE_IGNORE_INSERTS,
                                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // Takes ownership before the checks, so the buffer is freed on either return.
    const std::unique_ptr<wchar_t, CLocalFreeDeleter> owner(text);
    if (chars == 0 || text == nullptr)
    {
        return std::string();
    }
    // System messages usually end in a line break, which would split the one-line messages they
    // are put into.
    return TrimRight(ToUtf8(std::wstring(text, chars)));
}

void PrintError(const std::string& message)
{
    std::fprintf(stderr, "nuvoem-tag: %s\n", message.c_str());
}

// A flag that is off leaves its members out altogether. A failed load gives the windows_ members,
// and a failed object creation gives result and name.
std::string LibraryErrorJson(const LibraryError& error)
{
    std::string json = "{\"message\": " + JsonString(error.message);
    if (error.hasWindowsError)
    {
        json += ", \"windows_error\": " + std::to_string(error.windows.code) + ", \"windows_message\": "
              + JsonString(error.windows.text);
    }
    if (error.hasResult)
    {
        json += ", \"result\": " + JsonString(Hex(error.result)) + ", \"name\": "
              + JsonStringOrNull(ResultNameOf(error.result));
    }
    return json + "}";
}

// E_FAIL gives 0x80004005 E_FAIL; a result without a name gives the number alone.
std::string ResultWithName(HRESULT hr)
{
    const char* name = ResultNameOf(hr);
    return name != nullptr ? Hex(hr) + " " + name : Hex(hr);
}

std::string FirmwareLine(const Firmware& firmware)
{
    const std::string manufacturer = "\"" + ToUtf8(firmware.manufacturer) + "\"";
    // Tested first, because hr then belongs to the interface query and says nothing about the
    // firmware.
    if (!firmware.asked)
    {
        return "firmware maker not asked: this NUVOEM.dll has no INUVOEMSystemMaker ("
             + ResultWithName(firmware.hr) + ")";
    }
    // The exact results are tested before the general ones: S_OK also passes SUCCEEDED, and in the
    // other order its vendor code would never be shown.
    if (firmware.hr == S_OK)
    {
        return "firmware names " + manufacturer + ": vendor code " + ToUtf8(firmware.vendorCode) + " ("
             + MakerOf(firmware.vendorCode) + ")";
    }
    if (SUCCEEDED(firmware.hr))
    {
        return "firmware names " + manufacturer + ": no vendor code for this maker ("
             + ResultWithName(firmware.hr) + ")";
    }
    if (firmware.hr == NUVOEM_E_NO_MAKER)
    {
        return "firmware names no maker: " + ResultWithName(firmware.hr)
             + " (no SMBIOS table, or it names no manufacturer)";
    }
    const std::string text = SystemMessage(static_cast<DWORD>(firmware.hr));
    return "firmware names no maker: " + ResultWithName(firmware.hr) + (text.empty() ? "" : " (" + text + ")");
}

std::string FirmwareJson(const Firmware& firmware)
{
    // S_OK fills every member; another success fills the manufacturer but leaves vendor_code and
    // maker null; a failure, or a maker not asked, leaves all three null.
    const bool named = firmware.asked && SUCCEEDED(firmware.hr);
    const bool coded = named && firmware.hr == S_OK;
    return "{\"result\": " + JsonString(Hex(firmware.hr)) + ", \"name\": "
         + JsonStringOrNull(ResultNameOf(firmware.hr)) + ", \"succeeded\": "
         + (named ? "true" : "false") + ", \"vendor_code\": "
         + (coded ? JsonString(ToUtf8(firmware.vendorCode)) : "null") + ", \"maker\": "
         + (coded ? JsonString(MakerOf(firmware.vendorCode)) : "null") + ", \"manufacturer\": "
         + (named ? JsonString(ToUtf8(firmware.manufacturer)) : "null") + "}";
}

void PrintTable(const Firmware& firmware, const std::vector<Answer>& answers)
{
    std::printf("%s\n", FirmwareLine(firmware).c_str());
    for (const Answer& answer : answers)
    {
        const char* name = ResultNameOf(answer.hr);
        char line[128];
        // snprintf cuts the line at 127 characters, so a long code from the command line cannot
        // overrun it. The tag is joined on afterwards and so is never cut.
        std::snprintf(line, sizeof(line), "%-4s %-8s %s %-22s ", ToUtf8(answer.code).c_str(),
                      MakerOf(answer.code), Hex(answer.hr).c_str(), name != nullptr ? name : "");
        // The padding goes where no tag follows; a tag is printed as it is.
        const std::string tag = ToUtf8(answer.tag);
        // A tag not written and an empty one look the same here; only the JSON tells them apart.
        std::printf("%s\n", tag.empty() ? TrimRight(line).c_str() : (line + tag).c_str());
        // Without --explain there are no steps, and the line stands alone.
        for (const Step& step : answer.steps)
        {
            std::printf("     %s\n       %s: %s\n", ToUtf8(step.source).c_str(), ResultWithName(step.hr).c_str(),
                        ToUtf8(step.detail).c_str());
        }
    }
}

// A null libraryVersion or firmware is written as null, whereas a null error leaves its member
// out. The results array is there in either case, so LibraryFailed can pass an empty list and
// still give a complete document.
void PrintJson(const std::wstring& dllPath, const char* libraryVersion, const Firmware* firmware,
               const std::vector<Answer>& answers, const LibraryError* error)
{
    std::printf("{\"library\": %s, \"library_version\": %s, \"tool_version\": %s, \"firmware\": %s",
                JsonString(ToUtf8(dllPath)).c_str(), JsonStringOrNull(libraryVersion).c_str(),
                JsonString(kToolVersion).c_str(), firmware != nullptr ? FirmwareJson(*firmware).c_str() : "null");
    if (error != nullptr)
    {
        std::printf(", \"error\": %s", LibraryErrorJson(*error).c_str());
    }
    std::printf(", \"results\": [");
    // Empty before the first item and a comma from then on, so commas stand only between items;
    // stepSeparator does the same for the steps.
    const char* separator = "";
    for (const Answer& answer : answers)
    {
        const char* name = ResultNameOf(answer.hr);
        std::printf("%s\n  {\"code\": %s, \"maker\": %s, \"result\": %s, \"name\": %s, "
                    "\"succeeded\": %s, \"tag\": %s",
                    separator, JsonString(ToUtf8(answer.code)).c_str(),
                    JsonString(MakerOf(answer.code)).c_str(), JsonString(Hex(answer.hr)).c_str(),
                    JsonStringOrNull(name).c_str(), SUCCEEDED(answer.hr) ? "true" : "false",
                    TagJson(answer).c_str());
        // Depends on explained, not on steps, so an explanation without steps still gives an empty
        // sources array.
        if (answer.explained)
        {
            std::printf(", \"sources\": [");
            const char* stepSeparator = "";
            // The host's own step (no explanation to be had) is the only
            // one, and decides.
            const bool anyDecided = std::any_of(answer.steps.begin(), answer.steps.end(),
                                                [](const Step& step) { return step.decided; });
            for (size_t i = 0; i < answer.steps.size(); ++i)
            {
                const Step& step = answer.steps[i];
                // Flags from the library win when at least one is set. If none is, the last step
                // counts: a lone step saying that the explanation failed is shown as decided.
                const bool decided = anyDecided ? step.decided : i + 1 == answer.steps.size();
                std::printf("%s\n    {\"source\": %s, \"result\": %s, \"resultName\": %s, \"reason\": %s, "
                            "\"decided\": %s, \"detail\": %s}",
                            stepSeparator, JsonString(ToUtf8(step.source)).c_str(), JsonString(Hex(step.hr)).c_str(),
                            JsonStringOrNull(ResultNameOf(step.hr)).c_str(), JsonString(ReasonNameOf(step.reason)).c_str(),
                            decided ? "true" : "false", JsonString(ToUtf8(step.detail)).c_str());
                stepSeparator = ",";
            }
            std::printf("]");
        }
        std::printf("}");
        separator = ",";
    }
    // With no answers the array closes at once as []; otherwise the bracket goes on a line of its
    // own.
    std::printf("%s]}\n", answers.empty() ? "" : "\n");
}
} // namespace NuvoemTag
