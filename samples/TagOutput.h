// nuvoem-tag's output: what it learnt, as text lines or as one JSON
// document, and the names it gives results, makers and Windows errors.
#pragma once

#include "nuvoem.h"

#include <string>
#include <vector>

namespace NuvoemTag
{
const char kToolVersion[] = NUVOEM_TAG_VERSION;

struct Maker
{
    const wchar_t* code;
    const char* name;
};

// The vendor codes NUVOEM.dll knows, in the order it knows them.
const Maker kMakers[] = {
    {NUVOEM_VENDOR_DELL, NUVOEM_VENDOR_DELL_NAME},
    {NUVOEM_VENDOR_HP, NUVOEM_VENDOR_HP_NAME},
    {NUVOEM_VENDOR_GATEWAY, NUVOEM_VENDOR_GATEWAY_NAME},
    {NUVOEM_VENDOR_INTEL, NUVOEM_VENDOR_INTEL_NAME},
};

std::string ToUtf8(const std::wstring& text);
std::string JsonString(const std::string& utf8);
std::string JsonStringOrNull(const char* text);
std::string TrimRight(std::string text);
const char* ResultNameOf(HRESULT hr);
const char* MakerOf(const std::wstring& code);
// The JSON name of a step's reason, such as "missing".
const char* ReasonNameOf(uint32_t reason);
std::string Hex(long value);
// The system's text for a Windows error or HRESULT; empty when it has none.
std::string SystemMessage(DWORD code);

// A Windows error number with its text beside it.
struct WindowsError
{
    DWORD code = ERROR_SUCCESS;
    std::string text;

    static WindowsError Last()
    {
        WindowsError error;
        error.code = GetLastError();
        error.text = SystemMessage(error.code);
        return error;
    }

    std::string Describe() const
    {
        std::string described = "Windows error " + std::to_string(code);
        return text.empty() ? described : described + ": " + text;
    }
};

// One step of an explanation: a source the reader tried, what it answered,
// why (a NUVOEM_REASON_ code and in words), and whether it decided.
struct Step
{
    std::wstring source;
    HRESULT hr;
    std::wstring detail;
    uint32_t reason = NUVOEM_REASON_FAILED;
    bool decided = false;
};

struct Answer
{
    std::wstring code;
    HRESULT hr = E_FAIL;
    std::wstring tag;
    bool hasTag = false;  // the library wrote a tag, maybe an empty one
    bool explained = false;  // --explain: steps holds the reader's steps
    std::vector<Step> steps;
};

// What GetSystemMaker said, or why it was not asked.
struct Firmware
{
    HRESULT hr = E_FAIL;
    std::wstring vendorCode;
    std::wstring manufacturer;
    bool asked = false;
};

// Why the library could not be used: the message, and the Windows error
// or framework result behind it.
struct LibraryError
{
    std::string message;
    WindowsError windows;
    bool hasWindowsError = false;
    KRORESULT result = 0;
    bool hasResult = false;
};

void PrintError(const std::string& message);
std::string LibraryErrorJson(const LibraryError& error);
std::string ResultWithName(HRESULT hr);
std::string FirmwareLine(const Firmware& firmware);
std::string FirmwareJson(const Firmware& firmware);
// The text form: the firmware line, then a line per code; an explained
// code's steps follow its line, indented.
void PrintTable(const Firmware& firmware, const std::vector<Answer>& answers);
void PrintJson(const std::wstring& dllPath, const char* libraryVersion, const Firmware* firmware,
               const std::vector<Answer>& answers, const LibraryError* error);
} // namespace NuvoemTag
