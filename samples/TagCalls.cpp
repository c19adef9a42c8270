/*
 * Loads the library the options name, creates its information object through the exported factory,
 * asks it for the firmware's maker and then for the tag of each code, and gathers the replies in
 * an Asked. The maker comes first because, with autoCode, its vendor code joins options.codes
 * before the loop over them starts. Interface pointers live in an inner scope, so they are
 * released before the object count is read and before the module handle goes. A failed answer for
 * one code is recorded in that answer and the loop goes on.
 */
#include "TagCalls.h"

#include "ModuleHandle.h"

#include <wrl/client.h>

#include <memory>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace NuvoemTag
{
namespace
{
// Gateway and Intel leave the buffer as it was when the maker's source
// holds no tag, so each call starts from this non-character: still there
// afterwards, no tag was written (an empty tag is one).
const uint32_t kTagChars = 256;
const wchar_t kUntouched = L'\xFFFF';

// Only the first character carries the mark; the rest are zeros, so a library that writes just one
// character still leaves a terminated string.
std::vector<wchar_t> TagBuffer()
{
    std::vector<wchar_t> buffer(kTagChars, L'\0');
    buffer[0] = kUntouched;
    return buffer;
}

// answer.hr must be set before this call, since a failed result means no tag whatever the buffer
// holds. On success, a first character of L'\0' gives hasTag true with an empty tag, and an intact
// mark gives hasTag false.
void TakeTag(Answer& answer, const std::vector<wchar_t>& buffer)
{
    answer.hasTag = SUCCEEDED(answer.hr) && buffer[0] != kUntouched;
    answer.tag = answer.hasTag ? std::wstring(buffer.data()) : std::wstring();
}

const uint32_t kManufacturerChars = 256;

// With asked false, hr is the failure of the interface query; with asked true, it is
// GetSystemMaker's own result. FirmwareLine relies on this to tell the two apart.
Firmware AskFirmware(const ComPtr<INUVOEMInfoAll>& info)
{
    Firmware firmware;
    ComPtr<INUVOEMSystemMaker> maker;
    const KRORESULT queried = info.As(&maker);
    if (KRO_FAILED(queried))
    {
        // An older NUVOEM.dll, which does not know the interface.
        firmware.hr = queried;
        return firmware;
    }
    firmware.asked = true;
    wchar_t code[NUVOEM_VENDOR_CODE_CHARS] = L"";
    std::vector<wchar_t> manufacturer(kManufacturerChars, L'\0');
    firmware.hr = maker->GetSystemMaker(code, NUVOEM_VENDOR_CODE_CHARS, manufacturer.data(),
                                        kManufacturerChars);
    // On failure both strings stay empty. A success other than S_OK is copied too, but AskLibrary
    // and the output use vendorCode only for S_OK.
    if (SUCCEEDED(firmware.hr))
    {
        firmware.vendorCode = code;
        firmware.manufacturer = manufacturer.data();
    }
    return firmware;
}

// The tag of code and, through INUVOEMExplain, every step its reader took.
// An older NUVOEM.dll that does not know the interface gives the plain
// answer and one step saying so.
Answer Explain(const ComPtr<INUVOEMInfoAll>& info, const std::wstring& code)
{
    Answer answer;
    answer.code = code;
    // Set before anything can fail, so PrintJson writes the sources of this answer even when no
    // explanation could be made.
    answer.explained = true;
    ComPtr<INUVOEMExplain> explain;
    const KRORESULT queried = info.As(&explain);
    std::vector<wchar_t> buffer = TagBuffer();
    if (KRO_FAILED(queried))
    {
        // The answer takes the plain call's result, while the step keeps the query's, so a found
        // tag can stand beside a failed step.
        answer.hr = info->GetOEMVendorTag(code.c_str(), buffer.data(), kTagChars);
        answer.steps.push_back({L"INUVOEMExplain", queried, L"this NUVOEM.dll cannot explain"});
    }
    else
    {
        // Large, so not on the stack.
        const auto explanation = std::make_unique<NUVOEM_EXPLANATION>();
        // Two results come back: the returned one says whether an explanation was made, and
        // explanation->result is the answer for the code itself.
        const HRESULT explained = explain->ExplainVendorTag(code.c_str(), buffer.data(), kTagChars,
                                                            explanation.get(), sizeof(NUVOEM_EXPLANATION));
        if (FAILED(explained))
        {
            answer.hr = explained;
            answer.steps.push_back({L"INUVOEMExplain", explained, L"the explanation failed"});
            return answer;
        }
        answer.hr = explanation->result;
        // The second bound ends the loop at NUVOEM_EXPLAIN_MAX_STEPS even if the library reports a
        // larger stepCount.
        for (uint32_t i = 0; i < explanation->stepCount && i < NUVOEM_EXPLAIN_MAX_STEPS; ++i)
        {
            const NUVOEM_EXPLAIN_STEP& step = explanation->steps[i];
            // Step holds its texts as std::wstring, so they are copies that outlive explanation,
            // which is freed at the end of this block.
            answer.steps.push_back({step.source, step.result, step.detail, step.reason, step.decided != 0});
        }
    }
    TakeTag(answer, buffer);
    return answer;
}
} // namespace

// The file version of the version resource, all four fields; false
// with the Windows error when the file has none.
bool ReadFileVersion(const std::wstring& path, std::string* version, WindowsError* error)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<BYTE> data(size);
    // Will point into data, so data must live until the version is built. Each 32-bit half packs
    // two fields: 0x00010002 and 0x00030004 read as 1.2.3.4.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, data.data())
        || !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize)
        || fixed == nullptr || fixedSize < sizeof(VS_FIXEDFILEINFO))
    {
        *error = WindowsError::Last();
        return false;
    }
    *version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS))
             + "." + std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionLS));
    return true;
}

// True means that the information object could be created; a failed firmware query or code stays
// in its own hr.
bool AskLibrary(Options& options, Asked* asked, LibraryError* failure)
{
    // Converted before the load, so that no conversion call comes between LoadLibraryW and the
    // reading of its error.
    const std::string path = ToUtf8(options.dllPath);
    const CUniqueModule library(LoadLibraryW(options.dllPath.c_str()));
    if (library == nullptr)
    {
        LibraryError error;
        error.windows = WindowsError::Last();
        error.hasWindowsError = true;
        error.message = "cannot load " + path + " (" + error.windows.Describe() + ")";
        *failure = error;
        return false;
    }
    const auto getFactory = reinterpret_cast<PFN_NUVOEM_GET_FACTORY>(
        reinterpret_cast<void*>(GetProcAddress(library.get(), NUVOEM_GET_FACTORY_NAME)));
    const auto getObjectCount = reinterpret_cast<PFN_NUVOEM_GET_OBJECT_COUNT>(
        reinterpret_cast<void*>(GetProcAddress(library.get(), NUVOEM_GET_OBJECT_COUNT_NAME)));
    if (getFactory == nullptr || getObjectCount == nullptr)
    {
        LibraryError error;
        error.windows = WindowsError::Last();
        error.hasWindowsError = true;
        error.message = path + " lacks the exports GetFactory and GetObjectCount ("
                      + error.windows.Describe() + ")";
        *failure = error;
        return false;
    }

    WindowsError versionError;
    // An unreadable version does not end the run: versionRead stays false and the JSON shows null
    // for it.
    asked->versionRead = ReadFileVersion(options.dllPath, &asked->libraryVersion, &versionError);

    Firmware& firmware = asked->firmware;
    std::vector<Answer>& answers = asked->answers;
    {
        ComPtr<INUVOEMInfoAll> info;
        KRORESULT created;
        {
            ComPtr<IKroFactory2> factory;
            created = getFactory(&CLSID_NUVOEMInfoAll, &factory);
            if (KRO_SUCCEEDED(created))
            {
                created = factory->CreateInstance(&__uuidof(INUVOEMInfoAll), &info);
            }
        }
        if (KRO_FAILED(created))
        {
            LibraryError error;
            error.result = created;
            error.hasResult = true;
            error.message = "cannot create the OEM information object (" + ResultWithName(created) + ")";
            *failure = error;
            return false;
        }

        firmware = AskFirmware(info);
        // Other successes carry no usable code, so SUCCEEDED would be too wide a test. If nothing
        // is added, codes and answers stay empty, which wmain reports for --auto.
        if (options.autoCode && firmware.hr == S_OK)
        {
            options.codes.push_back(firmware.vendorCode);
        }
        for (const std::wstring& code : options.codes)
        {
            if (options.explain)
            {
                answers.push_back(Explain(info, code));
                continue;
            }
            // A fresh buffer for each code: a reused one would still hold the last tag, and its
            // first character would pass for a new answer.
            std::vector<wchar_t> buffer = TagBuffer();
            Answer answer;
            answer.code = code;
            answer.hr = info->GetOEMVendorTag(code.c_str(), buffer.data(), kTagChars);
            TakeTag(answer, buffer);
            answers.push_back(answer);
        }
    }
    // Every object is released; a host may unload the library now.
    if (getObjectCount() != 0)
    {
        PrintError("objects still alive after release");
    }
    return true;
}
} // namespace NuvoemTag
