#include "CHPQNUVOEMTag.h"

#include "BrandFileValue.h"
#include "CMakerAnswer.h"
#include "FileState.h"
#include "NumberText.h"
#include "NUVOEMTagSteps.h"
#include "NUVOEMVendorTable.h"
#include "SmartHandle.h"
#include "SystemLibrary.h"
#include "TagCopy.h"

#include <algorithm>
#include <array>
#include <cwchar>
#include <iterator>
#include <memory>
#include <utility>

namespace
{
// The makers' exports use the C calling convention.
using HpqGetBrandFunction = int __cdecl(int* brandCode);
using GetVendorTagFunction = unsigned char __cdecl(char* buffer, int size);

const wchar_t kBrandLibraryName[] = L"hpqnt.dll";
// Tried only when the plain name finds nothing. Whoever can write this
// folder supplies the library, so its rights decide whom the host trusts.
const wchar_t kBrandLibraryPath[] = L"C:\\System.SAV\\util\\hpqnt.dll";
const char kHpqGetBrandName[] = "hpqGetBrand";

const wchar_t kOEMInfoLibraryName[] = L"OEMINFO.dll";
const char kGetVendorTagName[] = "GetVendorTag";
constexpr size_t kVendorTagBytes = 34;

// By plain name: the host's application folder, System32 and the folders
// the host itself added, never the current folder or PATH, where anyone
// may plant a library of that name.
constexpr DWORD kByNameSearch = LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
// By full path: the library's own dependencies come from its folder, not
// from the current one.
constexpr DWORD kByPathSearch = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

struct CBrandName
{
    int code;
    const wchar_t* tag;
};

const CBrandName kBrandNames[] = {
    {0, L"MPC - 0 - Unknown brand"},
    {1, L"MPC - 1 - Presario"},
    {2, L"MPC - 2 - Pavilion"},
    {3, L"MPC - 3 - Commercial"},
    {4, L"MPC - 4 - SMB"},
    {5, L"MPC - 5 - Tablet PC SMB"},
    {6, L"MPC - 6 - Tablet PC Commercial"},
    {7, L"MPC - 7 - Tablet PC Consumer"},
};
const wchar_t kUnknownBrandName[] = L"MPC - E - Unknown";

const wchar_t kBrandFilePath[] = L"C:\\System.SAV\\Brand.ini";
const wchar_t kBrandFileSection[] = L"General";
// Read in this order; the form without brand type reads the first three.
const wchar_t* const kBrandFileKeys[] = {L"TargetMarket", L"PlatformType", L"DeliveryType", L"BrandType"};
constexpr size_t kKeysWithBrandType = 4;
constexpr size_t kKeysWithoutBrandType = 3;
// Room for the usual key's text; a longer one is read again into a block
// twice the size, up to kLongestBrandValueChars (a file of its own size).
constexpr DWORD kShortBrandValueChars = 64;
// Stands in the fields a form does not fill: one above any value accepted.
constexpr UINT kBrandFileFiller = 0xFF01;
// Eight fields of four hexadecimal digits each, and the terminator.
constexpr size_t kBrandFileFields = 8;
constexpr size_t kBrandFileFieldDigits = 4;
constexpr size_t kBrandFileTagChars = kBrandFileFields * kBrandFileFieldDigits + 1;

// Each source ends with these results, not with the loader's error or
// ERROR_PROC_NOT_FOUND: a host tells "no library" from "no export" by them,
// whatever the loader's reason was.
constexpr HRESULT kNoLibrary = HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
constexpr HRESULT kNoExport = HRESULT_FROM_WIN32(ERROR_CALL_NOT_IMPLEMENTED);

const wchar_t* BrandName(int brandCode) noexcept
{
    const auto found = std::find_if(std::begin(kBrandNames), std::end(kBrandNames),
                                    [brandCode](const CBrandName& row) { return row.code == brandCode; });
    return found != std::end(kBrandNames) ? found->tag : kUnknownBrandName;
}

// A brand file key's text as the file writes it, and the number the
// profile functions read from it (ParseBrandNumber). Read with an empty
// default, so that no text a file holds stands for a missing key.
class CBrandValue
{
public:
    // S_OK with the key's value (empty when the file does not hold it), or
    // the read's failure; raises std::bad_alloc when a long text finds no
    // room.
    HRESULT Read(const wchar_t* key);

    // The text as the file writes it, up to its first kShortBrandValueChars - 1
    // characters: what an explanation shows of it.
    const wchar_t* Text() const noexcept { return m_text; }
    UINT Value() const noexcept { return m_value; }
    bool IsUsable() const noexcept { return m_value <= kLargestBrandFileValue; }
    // The text is a number and nothing else.
    bool IsNumeric() const noexcept { return m_numeric; }

private:
    void Parse(const wchar_t* text) noexcept
    {
        const CBrandNumber number = ParseBrandNumber(text);
        m_value = number.value;
        m_numeric = number.numeric;
    }

    wchar_t m_text[kShortBrandValueChars] = L"";
    UINT m_value = kMissingBrandFileValue;
    bool m_numeric = false;
};

HRESULT CBrandValue::Read(const wchar_t* key)
{
    m_value = kMissingBrandFileValue;
    m_numeric = false;
    DWORD length = 0;
    HRESULT read = ReadProfileText(kBrandFilePath, kBrandFileSection, key, m_text, kShortBrandValueChars, length);
    if (FAILED(read) || length + 1 < kShortBrandValueChars)
    {
        if (SUCCEEDED(read))
        {
            Parse(m_text);
        }
        return read;
    }
    // Cut at the room's end: read whole into a block of its own, twice the
    // room each time, and keep only its number.
    std::unique_ptr<wchar_t[]> whole;
    for (DWORD chars = kShortBrandValueChars; length + 1 >= chars && chars < kLongestBrandValueChars;)
    {
        chars *= 2;
        whole.reset(new wchar_t[chars]);
        read = ReadProfileText(kBrandFilePath, kBrandFileSection, key, whole.get(), chars, length);
        if (FAILED(read))
        {
            return read;
        }
    }
    Parse(whole.get());
    return S_OK;
}

// A name a maker's library is loaded by, and how the loader searches for it.
struct CMakerLibrary
{
    const wchar_t* file;
    DWORD searchFlags;
};

// The first of the names that gives a module, and the file it names; the
// names that give none, told. Empty when none does.
CUniqueModule LoadMakerLibrary(const CNUVOEMTagSteps& steps, const CMakerLibrary* names, size_t nameCount,
                               const wchar_t*& file)
{
    CLoadedLibrary loaded = {nullptr, S_OK};
    for (size_t name = 0; name < nameCount && loaded.module == nullptr; ++name)
    {
        file = names[name].file;
        loaded = CSystemLibrary::Load(file, names[name].searchFlags);
        if (loaded.module == nullptr)
        {
            // Not there, and there but not loadable, alike end the search of
            // this name; the explanation tells which.
            const bool last = name + 1 == nameCount;
            const HRESULT told = last ? kNoLibrary : loaded.result;
            const HRESULT loaderResult = loaded.result;
            steps.Report(told, IsAbsence(loaderResult) ? NUVOEM_REASON_MISSING : NUVOEM_REASON_UNREADABLE, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
                source.Append(file);
                if (IsAbsence(loaderResult))
                {
                    detail.Append(last ? L"not found" : L"not found by name; the fixed path is next");
                }
                else
                {
                    detail.Append(L"there, but cannot be loaded: ").AppendSystemText(loaderResult);
                }
            });
        }
    }
    return std::move(loaded.module);
}

// exportName in library, and where the loader took the library from for
// the explanation (into loadedFrom, when someone listens); the missing
// export, told.
HRESULT FindMakerExport(const CNUVOEMTagSteps& steps, HINSTANCE library, const char* exportName,
                        wchar_t (&loadedFrom)[MAX_PATH], const wchar_t*& file, void*& function)
{
    if (steps.IsListening() && GetModuleFileNameW(library, loadedFrom, MAX_PATH) != 0)
    {
        file = loadedFrom;
    }
    if (FAILED(CSystemLibrary::Find(library, exportName, function)))
    {
        steps.Report(kNoExport, NUVOEM_REASON_NO_EXPORT, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
            source.Append(file);
            detail.Append(L"loaded, but it has no export ").AppendAscii(exportName);
        });
        return kNoExport;
    }
    return S_OK;
}

// Loads the maker's library, finds exportName in it and runs use(file,
// function) while it is loaded. Only the call has the export's type.
template <class TFunction, class TUse>
HRESULT UseMakerExport(const CNUVOEMTagSteps& steps, const CMakerLibrary* names, size_t nameCount,
                       const char* exportName, TUse&& use)
{
    const wchar_t* file = nullptr;
    // The maker's library goes into the reader's own scoped handle.
    const Velloc::CSmartModuleHandle library(LoadMakerLibrary(steps, names, nameCount, file).release());
    if (library.IsNull())
    {
        return kNoLibrary;
    }
    wchar_t loadedFrom[MAX_PATH] = L"";
    void* function = nullptr;
    const HRESULT found = FindMakerExport(steps, library.Get(), exportName, loadedFrom, file, function);
    if (FAILED(found))
    {
        return found;
    }
    return use(file, reinterpret_cast<TFunction*>(function));
}

// No room on the heap for the answer: the library is not called. The
// source fails as for any other exception it meets (E_UNEXPECTED), and
// says so in its step.
HRESULT ReportNoRoom(const CNUVOEMTagSteps& steps, const wchar_t* file, const char* exportName)
{
    steps.Report(E_UNEXPECTED, NUVOEM_REASON_FAILED, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
        source.Append(file);
        detail.Append(L"no memory for ").AppendAscii(exportName).Append(L"'s answer: not called");
    });
    return E_UNEXPECTED;
}

void ReportOverrun(const CNUVOEMTagSteps& steps, const wchar_t* file, const char* exportName, size_t bytes)
{
    steps.Report(E_FAIL, NUVOEM_REASON_OVERRUN, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
        source.Append(file);
        detail.AppendAscii(exportName).Append(L" wrote past its ").AppendDecimal(static_cast<uint32_t>(bytes))
            .Append(L"-byte buffer: its answer is not used");
    });
}

// A brand file form: its first field and how many keys it reads.
struct CBrandFileForm
{
    UINT field;
    size_t keyCount;
};
const CBrandFileForm kFormWithBrandType = {0x000C, kKeysWithBrandType};
const CBrandFileForm kFormWithoutBrandType = {0x000A, kKeysWithoutBrandType};

// A form that meets a key it cannot use fails with this.
constexpr HRESULT kUnusableKey = E_FAIL;

const wchar_t* FormName(size_t keyCount) noexcept
{
    return keyCount == kKeysWithBrandType ? L"the form with BrandType" : L"the form without BrandType";
}

// The four sources as an explanation names them, in the order tried: a
// library, or the brand file in one of its forms (the keys it reads).
struct CSourceName
{
    const wchar_t* file;
    size_t formKeys;  // 0 for a library
};

const CSourceName kSourceNames[] = {
    {kBrandLibraryName, 0},
    {kOEMInfoLibraryName, 0},
    {kBrandFilePath, kKeysWithBrandType},
    {kBrandFilePath, kKeysWithoutBrandType},
};
constexpr size_t kFormWithBrandTypeSource = 2;

void ReportSourceNotTried(const CNUVOEMTagSteps& steps, const CSourceName& name) noexcept
{
    steps.Report(S_FALSE, NUVOEM_REASON_NOT_TRIED, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
        source.Append(name.file);
        if (name.formKeys != 0)
        {
            source.Append(L", ").Append(FormName(name.formKeys));
        }
        detail.Append(L"not tried: an earlier source gave the tag");
    });
}

void AppendKeySource(CNUVOEMStepText& source, const wchar_t* key) noexcept
{
    source.Append(kBrandFilePath).Append(L" [").Append(kBrandFileSection).Append(L"] ").Append(key);
}

// What one form read of the file: its keys in order, up to the first that
// is not usable (kUnusableKey) or whose read failed (that failure).
struct CFormRead
{
    CBrandValue values[kKeysWithBrandType];
    size_t keys = 0;  // read and usable
    HRESULT result = S_OK;
};

HRESULT ReadForm(const CBrandFileForm& form, CFormRead& read)
{
    for (read.keys = 0; read.keys < form.keyCount; ++read.keys)
    {
        const CBrandValue& value = read.values[read.keys];
        read.result = read.values[read.keys].Read(kBrandFileKeys[read.keys]);
        if (SUCCEEDED(read.result) && !value.IsUsable())
        {
            read.result = kUnusableKey;
        }
        if (FAILED(read.result))
        {
            return read.result;
        }
    }
    return read.result = S_OK;
}

// A form of a file that is not there stops at its first key, as its reads
// would, without them: a PC without the brand file pays only the look at
// its state.
HRESULT ReadFormOf(const CFileStamp& file, const CBrandFileForm& form, CFormRead& read)
{
    if (!file.present)
    {
        read = CFormRead{};
        return read.result = kUnusableKey;
    }
    return ReadForm(form, read);
}

// Why the key a form stopped at is not usable, in the file's own terms:
// the file missing or unreadable, the key not set, empty, or its number
// as the file writes it. Only the explanation looks at the file itself.
void ReportStoppedKey(const CNUVOEMTagSteps& steps, size_t keyCount, const CFormRead& read)
{
    if (!steps.IsListening())
    {
        return;
    }
    const wchar_t* const key = kBrandFileKeys[read.keys];
    const wchar_t* const text = read.values[read.keys].Text();
    const bool failed = read.result != kUnusableKey;
    const bool present = GetFileAttributesW(kBrandFilePath) != INVALID_FILE_ATTRIBUTES;
    const bool empty = !failed && present && text[0] == L'\0';
    const bool set = empty && IsProfileKeySet(kBrandFilePath, kBrandFileSection, key);
    const uint32_t reason = failed   ? NUVOEM_REASON_UNREADABLE
                          : !present ? NUVOEM_REASON_MISSING
                          : set      ? NUVOEM_REASON_EMPTY
                          : empty    ? NUVOEM_REASON_NO_TAG
                                     : NUVOEM_REASON_OUT_OF_RANGE;
    // The form's result is kUnusableKey either way: HP answers E_FAIL
    // when the brand file gives nothing.
    steps.Report(kUnusableKey, reason, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
        AppendKeySource(source, key);
        switch (reason)
        {
        case NUVOEM_REASON_UNREADABLE:
            detail.Append(L"the file is there, but cannot be read: ").AppendSystemText(read.result);
            break;
        case NUVOEM_REASON_MISSING: detail.Append(L"not set: the file is missing"); break;
        case NUVOEM_REASON_EMPTY: detail.Append(L"set, but empty"); break;
        case NUVOEM_REASON_NO_TAG: detail.Append(L"not set"); break;
        default: detail.Append(L"value ").Append(text).Append(L" is out of range (at most 65280)"); break;
        }
        detail.Append(L": ").Append(FormName(keyCount)).Append(L" stops here");
    });
}

// A form's answer from a read the file held still for: its tag into the
// caller's buffer, or why there is none; the steps that tell it.
HRESULT WriteFormTag(const CBrandFileForm& form, const CFormRead& read, wchar_t* buffer, uint32_t bufferChars,
                     const CNUVOEMTagSteps& steps)
{
    if (FAILED(read.result))
    {
        ReportStoppedKey(steps, form.keyCount, read);
        return kUnusableKey;
    }
    // The form's keys fill its last fields, in order; field 1 names the
    // form and the fields between hold the filler.
    std::array<UINT, kBrandFileFields> fields;
    fields.fill(kBrandFileFiller);
    fields[0] = form.field;
    for (size_t key = 0; key < form.keyCount; ++key)
    {
        const CBrandValue& value = read.values[key];
        fields[fields.size() - form.keyCount + key] = value.Value();
        // A usable value whose text is not a number alone, such as "7abc":
        // the profile functions read its leading digits, or 0.
        if (!value.IsNumeric())
        {
            steps.Report(S_OK, NUVOEM_REASON_NOT_A_NUMBER, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
                AppendKeySource(source, kBrandFileKeys[key]);
                detail.Append(L"\"").Append(value.Text()).Append(L"\" is not a number: read as ").AppendDecimal(value.Value());
            });
        }
    }
    wchar_t tag[kBrandFileTagChars] = {};
    for (size_t field = 0; field < fields.size(); ++field)
    {
        WriteHexDigits(fields[field], kBrandFileFieldDigits, tag + field * kBrandFileFieldDigits);
    }
    steps.Report(S_OK, NUVOEM_REASON_FOUND, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
        source.Append(kBrandFilePath);
        detail.Append(FormName(form.keyCount)).Append(L" gave tag ").Append(tag);
    });
    CopyTagTruncated(tag, kBrandFileTagChars - 1, buffer, bufferChars);
    return S_OK;
}

void ReportBrandFileChanged(const CNUVOEMTagSteps& steps, const wchar_t* outcome) noexcept
{
    steps.Report(kUnusableKey, NUVOEM_REASON_CHANGED, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
        source.Append(kBrandFilePath);
        detail.Append(L"changed while read, ").AppendDecimal(kFileReads).Append(L" times: ").Append(outcome);
    });
}

// One form alone, from one version of the file: each profile read opens
// it again.
HRESULT WriteBrandFileFormTag(const CBrandFileForm& form, wchar_t* buffer, uint32_t bufferChars,
                              const CNUVOEMTagSteps& steps)
{
    CFormRead read;
    if (ReadWhileStill(kBrandFilePath, [&](const CFileStamp& before) { return ReadFormOf(before, form, read); }) == kFileKeptChanging)
    {
        ReportBrandFileChanged(steps, FormName(form.keyCount));
        return kUnusableKey;
    }
    return WriteFormTag(form, read, buffer, bufferChars, steps);
}
} // namespace

HRESULT CHPQNUVOEMTag::GetTag(wchar_t* buffer, uint32_t bufferChars)
{
    return Enter(buffer, bufferChars, [&] {
        if (SUCCEEDED(GetBrandLibraryTag(buffer, bufferChars)))
        {
            ReportNotTried(0);
            return S_OK;
        }
        if (SUCCEEDED(GetOEMInfoLibraryTag(buffer, bufferChars)))
        {
            ReportNotTried(1);
            return S_OK;
        }
        return GetBrandFileForms(buffer, bufferChars);
    });
}

HRESULT CHPQNUVOEMTag::GetBrandFileForms(wchar_t* buffer, uint32_t bufferChars)
{
    // Both forms from one version of the file: the form without brand type
    // answers only when the form with it met a key it cannot use on that
    // same version, else a tag could mix two versions' forms. A read that
    // failed fails the brand file: the other form would answer for a file
    // that may hold what this read could not.
    CFormRead with;
    CFormRead without;
    const HRESULT read = ReadWhileStill(kBrandFilePath, [&](const CFileStamp& before) {
        const HRESULT first = ReadFormOf(before, kFormWithBrandType, with);
        return first == kUnusableKey ? ReadFormOf(before, kFormWithoutBrandType, without) : first;
    });
    if (read == kFileKeptChanging)
    {
        ReportBrandFileChanged(m_steps, L"no tag");
        return kUnusableKey;
    }
    if (SUCCEEDED(WriteFormTag(kFormWithBrandType, with, buffer, bufferChars, m_steps)))
    {
        ReportNotTried(kFormWithBrandTypeSource);
        return S_OK;
    }
    if (with.result != kUnusableKey)
    {
        return kUnusableKey;
    }
    // Only the last source's failure is reported.
    return WriteFormTag(kFormWithoutBrandType, without, buffer, bufferChars, m_steps);
}

void CHPQNUVOEMTag::ReportNotTried(size_t source) const noexcept
{
    for (size_t later = source + 1; later < std::size(kSourceNames); ++later)
    {
        ReportSourceNotTried(m_steps, kSourceNames[later]);
    }
}

HRESULT CHPQNUVOEMTag::GetBrandLibraryTag(wchar_t* buffer, uint32_t bufferChars)
{
    // The fixed path only when the name finds nothing: a library found by
    // name that lacks the export ends this source.
    static const CMakerLibrary kNames[] = {{kBrandLibraryName, kByNameSearch}, {kBrandLibraryPath, kByPathSearch}};
    return Enter(buffer, bufferChars, [&] {
        return UseMakerExport<HpqGetBrandFunction>(
            m_steps, kNames, std::size(kNames), kHpqGetBrandName, [&](const wchar_t* file, HpqGetBrandFunction* hpqGetBrand) {
                // The brand code lives on the heap, with room after it that
                // shows a write past it.
                const CMakerAnswer answer(sizeof(int));
                if (answer.Data() == nullptr)
                {
                    return ReportNoRoom(m_steps, file, kHpqGetBrandName);
                }
                int* const brandCode = reinterpret_cast<int*>(answer.Data());
                const int answered = hpqGetBrand(brandCode);
                if (answer.WasOverrun())
                {
                    ReportOverrun(m_steps, file, kHpqGetBrandName, answer.Bytes());
                    return E_FAIL;
                }
                if (answered != 0)
                {
                    m_steps.Report(E_FAIL, NUVOEM_REASON_MAKER_FAILED, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
                        source.Append(file);
                        detail.Append(L"hpqGetBrand gave nothing: it returned ").AppendSigned(answered);
                    });
                    return E_FAIL;
                }
                const wchar_t* const tag = BrandName(*brandCode);
                m_steps.Report(S_OK, NUVOEM_REASON_FOUND, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
                    source.Append(file);
                    detail.Append(L"hpqGetBrand gave brand code ").AppendSigned(*brandCode)
                        .Append(L": \"").Append(tag).Append(L"\"");
                });
                CopyTagPadded(tag, buffer, bufferChars);
                return S_OK;
            });
    });
}

HRESULT CHPQNUVOEMTag::GetOEMInfoLibraryTag(wchar_t* buffer, uint32_t bufferChars)
{
    static const CMakerLibrary kNames[] = {{kOEMInfoLibraryName, kByNameSearch}};
    return Enter(buffer, bufferChars, [&] {
        return UseMakerExport<GetVendorTagFunction>(
            m_steps, kNames, std::size(kNames), kGetVendorTagName, [&](const wchar_t* file, GetVendorTagFunction* getVendorTag) {
                // The 34 bytes live on the heap, with room after them that
                // shows a write past them; nothing of such a write is read.
                const CMakerAnswer answer(kVendorTagBytes);
                if (answer.Data() == nullptr)
                {
                    return ReportNoRoom(m_steps, file, kGetVendorTagName);
                }
                char* const bytes = reinterpret_cast<char*>(answer.Data());
                const unsigned char answered = getVendorTag(bytes, static_cast<int>(kVendorTagBytes));
                if (answer.WasOverrun())
                {
                    ReportOverrun(m_steps, file, kGetVendorTagName, kVendorTagBytes);
                    return E_FAIL;
                }
                if (answered == 0)
                {
                    m_steps.Report(file, E_FAIL, NUVOEM_REASON_MAKER_FAILED, L"GetVendorTag gave nothing: it returned 0");
                    return E_FAIL;
                }
                // An answer with no terminator in its bytes is no tag.
                const char* const end = std::find(bytes, bytes + kVendorTagBytes, '\0');
                if (end == bytes + kVendorTagBytes)
                {
                    m_steps.Report(file, E_FAIL, NUVOEM_REASON_MAKER_FAILED, L"GetVendorTag's answer has no terminator in its 34 bytes");
                    return E_FAIL;
                }
                // At most one UTF-16 character a byte, and the terminator.
                wchar_t tag[kVendorTagBytes] = {};
                const int length = static_cast<int>(end - bytes);
                const int converted = MultiByteToWideChar(CP_THREAD_ACP, 0, bytes, -1, tag, length + 1);
                if (converted == 0)
                {
                    m_steps.Report(file, E_FAIL, NUVOEM_REASON_MAKER_FAILED, L"GetVendorTag's answer does not convert to UTF-16");
                    return E_FAIL;
                }
                m_steps.Report(S_OK, NUVOEM_REASON_FOUND, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
                    source.Append(file);
                    detail.Append(L"GetVendorTag gave \"").Append(tag).Append(L"\"");
                });
                CopyTagTruncated(tag, static_cast<size_t>(converted - 1), buffer, bufferChars);
                return S_OK;
            });
    });
}

HRESULT CHPQNUVOEMTag::GetBrandFileTagWithBrandType(wchar_t* buffer, uint32_t bufferChars)
{
    return Enter(buffer, bufferChars, [&] {
        return WriteBrandFileFormTag(kFormWithBrandType, buffer, bufferChars, m_steps);
    });
}

HRESULT CHPQNUVOEMTag::GetBrandFileTag(wchar_t* buffer, uint32_t bufferChars)
{
    return Enter(buffer, bufferChars, [&] {
        return WriteBrandFileFormTag(kFormWithoutBrandType, buffer, bufferChars, m_steps);
    });
}

HRESULT CreateHPQNUVOEMTag(CNUVOEMVendorTag** reader, CNUVOEMTagSteps steps)
{
    return CreateNUVOEMVendorTag<CHPQNUVOEMTag>(reader, steps);
}
