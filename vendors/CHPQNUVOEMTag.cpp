#include "CHPQNUVOEMTag.h"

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
// A missing or empty key reads as this value, which lies above the largest usable one.
constexpr UINT kMissingBrandFileValue = 0xFFFF;
constexpr UINT kLargestBrandFileValue = 0xFF00;
// Room for a key's text: a longer one is a number of more digits than any usable value.
constexpr DWORD kBrandValueChars = 256;
// Stands for a key the file does not hold: no text of a file has it.
const wchar_t kAbsentKey[] = L"\x1";
// Stands in the fields a form does not fill: one above any value accepted.
constexpr UINT kBrandFileFiller = 0xFF01;
constexpr UINT kFormWithBrandType = 0x000C;
constexpr UINT kFormWithoutBrandType = 0x000A;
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

// A brand file key's text, and the number the profile functions read from
// it: blanks skipped, a sign, a 0x, 0o or 0b prefix, then the digits up to
// the first that is none. Counted without wrapping: a number above
// kLargestBrandFileValue as the file writes it, of however many digits, or
// below 0, is not usable, where GetPrivateProfileIntW would wrap it.
struct CBrandValue
{
    wchar_t text[kBrandValueChars];
    UINT value;
    bool absent;     // the key is not in the file (or the file cannot be read)
    bool numeric;    // the text is a number and nothing else

    bool IsUsable() const noexcept { return value <= kLargestBrandFileValue; }
};

void ParseBrandValue(CBrandValue& read) noexcept
{
    const wchar_t* digit = read.text;
    read.numeric = false;
    if (read.absent || *digit == L'\0')
    {
        read.value = kMissingBrandFileValue;
        return;
    }
    while (*digit != L'\0' && *digit <= L' ')
    {
        ++digit;
    }
    const bool negative = *digit == L'-';
    if (*digit == L'+' || *digit == L'-')
    {
        ++digit;
    }
    unsigned base = 10;
    if (digit[0] == L'0' && (digit[1] == L'x' || digit[1] == L'o' || digit[1] == L'b'))
    {
        base = digit[1] == L'x' ? 16 : digit[1] == L'o' ? 8 : 2;
        digit += 2;
    }
    uint64_t magnitude = 0;
    const wchar_t* const first = digit;
    for (;; ++digit)
    {
        const wchar_t c = *digit;
        const unsigned value = c >= L'0' && c <= L'9' ? c - L'0'
                             : c >= L'A' && c <= L'Z' ? c - L'A' + 10
                             : c >= L'a' && c <= L'z' ? c - L'a' + 10
                                                      : base;
        if (value >= base)
        {
            break;
        }
        // Past the largest usable value it stays there: no wrap.
        magnitude = std::min<uint64_t>(magnitude * base + value, uint64_t(kMissingBrandFileValue) + 1);
    }
    read.numeric = digit != first && *digit == L'\0';
    // A text cut at the array's end is a longer number than any usable one.
    const bool cut = std::wcslen(read.text) + 1 == kBrandValueChars && digit != first && *digit == L'\0';
    read.value = cut || magnitude > kLargestBrandFileValue || (negative && magnitude != 0)
                     ? kMissingBrandFileValue + 1
                     : static_cast<UINT>(magnitude);
}

void ReadBrandFileValue(const wchar_t* key, CBrandValue& read) noexcept
{
    GetPrivateProfileStringW(kBrandFileSection, key, kAbsentKey, read.text, kBrandValueChars, kBrandFilePath);
    read.absent = std::wcscmp(read.text, kAbsentKey) == 0;
    ParseBrandValue(read);
}

// Loads the maker's library, first of its names that gives a module, finds
// exportName in it and runs use(file, function) while it is loaded; the
// failures of loading and finding, told.
struct CMakerLibrary
{
    const wchar_t* file;
    DWORD searchFlags;
};

template <class TFunction, class TUse>
HRESULT UseMakerExport(const CNUVOEMTagSteps& steps, const CMakerLibrary* names, size_t nameCount,
                       const char* exportName, TUse&& use)
{
    CLoadedLibrary loaded = {nullptr, S_OK};
    const wchar_t* file = nullptr;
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
    // The maker's library goes into the reader's own scoped handle.
    const Velloc::CSmartModuleHandle library(loaded.module.release());
    if (library.IsNull())
    {
        return kNoLibrary;
    }
    // Where the loader took it from, for the explanation.
    wchar_t loadedFrom[MAX_PATH] = L"";
    if (steps.IsListening() && GetModuleFileNameW(library.Get(), loadedFrom, MAX_PATH) != 0)
    {
        file = loadedFrom;
    }
    TFunction* function = nullptr;
    if (FAILED(CSystemLibrary::Find(library.Get(), exportName, function)))
    {
        steps.Report(kNoExport, NUVOEM_REASON_NO_EXPORT, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
            source.Append(file);
            detail.Append(L"loaded, but it has no export ").AppendAscii(exportName);
        });
        return kNoExport;
    }
    return use(file, function);
}

void ReportOverrun(const CNUVOEMTagSteps& steps, const wchar_t* file, const char* exportName, size_t bytes)
{
    steps.Report(E_FAIL, NUVOEM_REASON_OVERRUN, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
        source.Append(file);
        detail.AppendAscii(exportName).Append(L" wrote past its ").AppendDecimal(static_cast<uint32_t>(bytes))
            .Append(L"-byte buffer: its answer is not used");
    });
}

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

// Why a brand file key is not usable, in the file's own terms: the file
// missing or unreadable, the key not set, empty, or its number as the file
// writes it. Only the explanation looks at the file itself.
void ReportUnusableKey(const CNUVOEMTagSteps& steps, size_t keyCount, const wchar_t* key, const CBrandValue& read)
{
    if (!steps.IsListening())
    {
        return;
    }
    const bool present = GetFileAttributesW(kBrandFilePath) != INVALID_FILE_ATTRIBUTES;
    const HRESULT opened = present && read.absent ? ProbeFileRead(kBrandFilePath) : S_OK;
    const uint32_t reason = !present          ? NUVOEM_REASON_MISSING
                          : FAILED(opened)    ? NUVOEM_REASON_UNREADABLE
                          : read.absent       ? NUVOEM_REASON_NO_TAG
                          : read.text[0] == 0 ? NUVOEM_REASON_EMPTY
                                              : NUVOEM_REASON_OUT_OF_RANGE;
    steps.Report(E_FAIL, reason, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
        AppendKeySource(source, key);
        if (!present)
        {
            detail.Append(L"not set: the file is missing");
        }
        else if (FAILED(opened))
        {
            detail.Append(L"the file is there, but cannot be read: ").AppendSystemText(opened);
        }
        else if (read.absent)
        {
            detail.Append(L"not set");
        }
        else if (read.text[0] == L'\0')
        {
            detail.Append(L"set, but empty");
        }
        else
        {
            detail.Append(L"value ").Append(read.text).Append(L" is out of range (at most 65280)");
        }
        detail.Append(L": ").Append(FormName(keyCount)).Append(L" stops here");
    });
}

// No brand file: each form stops at its first key, as its reads would,
// without them.
HRESULT ReportBrandFileMissing(const CNUVOEMTagSteps& steps)
{
    CBrandValue missing = {};
    missing.value = kMissingBrandFileValue;
    missing.absent = true;
    ReportUnusableKey(steps, kKeysWithBrandType, kBrandFileKeys[0], missing);
    ReportUnusableKey(steps, kKeysWithoutBrandType, kBrandFileKeys[0], missing);
    return E_FAIL;
}

// A usable value whose text is not a number alone, such as "7abc": the
// profile functions read its leading digits, or 0.
void ReportLooseNumber(const CNUVOEMTagSteps& steps, const wchar_t* key, const CBrandValue& read)
{
    steps.Report(S_OK, NUVOEM_REASON_NOT_A_NUMBER, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
        AppendKeySource(source, key);
        detail.Append(L"\"").Append(read.text).Append(L"\" is not a number: read as ").AppendDecimal(read.value);
    });
}

// The form's keys fill its last fields, in order; field 1 names the form
// and the fields between hold the filler. The first unusable key fails the
// form, and the keys after it are not read. The keys come from one version
// of the file: each profile read opens it again.
HRESULT WriteBrandFileFormTag(UINT formField, size_t keyCount, wchar_t* buffer, uint32_t bufferChars,
                              const CNUVOEMTagSteps& steps)
{
    std::array<UINT, kBrandFileFields> fields;
    for (int read = 0; read < kFileReads; ++read)
    {
        const CFileStamp before = CFileStamp::Of(kBrandFilePath);
        fields.fill(kBrandFileFiller);
        fields[0] = formField;
        size_t key = 0;
        CBrandValue value;
        for (; key < keyCount; ++key)
        {
            ReadBrandFileValue(kBrandFileKeys[key], value);
            if (!value.IsUsable())
            {
                break;
            }
            fields[fields.size() - keyCount + key] = value.value;
        }
        if (!before.IsSameAs(CFileStamp::Of(kBrandFilePath)))
        {
            continue;
        }
        if (key < keyCount)
        {
            ReportUnusableKey(steps, keyCount, kBrandFileKeys[key], value);
            return E_FAIL;
        }
        for (key = 0; steps.IsListening() && key < keyCount; ++key)
        {
            ReadBrandFileValue(kBrandFileKeys[key], value);
            if (!value.numeric)
            {
                ReportLooseNumber(steps, kBrandFileKeys[key], value);
            }
        }
        wchar_t tag[kBrandFileTagChars] = {};
        for (size_t field = 0; field < fields.size(); ++field)
        {
            WriteHexDigits(fields[field], kBrandFileFieldDigits, tag + field * kBrandFileFieldDigits);
        }
        steps.Report(S_OK, NUVOEM_REASON_FOUND, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
            source.Append(kBrandFilePath);
            detail.Append(FormName(keyCount)).Append(L" gave tag ").Append(tag);
        });
        CopyTagTruncated(tag, kBrandFileTagChars - 1, buffer, bufferChars);
        return S_OK;
    }
    steps.Report(E_FAIL, NUVOEM_REASON_CHANGED, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
        source.Append(kBrandFilePath);
        detail.Append(L"changed while read, ").AppendDecimal(kFileReads).Append(L" times: ").Append(FormName(keyCount))
            .Append(L" gives nothing");
    });
    return E_FAIL;
}
} // namespace

HRESULT CHPQNUVOEMTag::GetTag(wchar_t* buffer, uint32_t bufferChars)
{
    using Source = HRESULT (CHPQNUVOEMTag::*)(wchar_t*, uint32_t);
    static constexpr Source kSources[] = {
        &CHPQNUVOEMTag::GetBrandLibraryTag,
        &CHPQNUVOEMTag::GetOEMInfoLibraryTag,
        &CHPQNUVOEMTag::GetBrandFileTagWithBrandType,
        &CHPQNUVOEMTag::GetBrandFileTag,
    };
    static_assert(std::size(kSources) == std::size(kSourceNames), "an explanation names every source");
    // The two brand file forms each read one version of the file; the
    // form without brand type answers only when the form with it failed on
    // that same version, else a tag could mix two versions' forms.
    constexpr size_t kFirstBrandFileSource = 2;
    constexpr size_t kLastBrandFileSource = 3;
    return Enter(buffer, bufferChars, [&] {
        HRESULT hr = E_FAIL;
        CFileStamp brandFile;
        int brandFileReads = 0;
        for (size_t source = 0; source < std::size(kSources); ++source)
        {
            if (source == kFirstBrandFileSource)
            {
                brandFile = CFileStamp::Of(kBrandFilePath);
                ++brandFileReads;
                // The one look a PC without the file pays.
                if (!brandFile.present)
                {
                    return ReportBrandFileMissing(m_steps);
                }
            }
            if (source != kLastBrandFileSource)
            {
                hr = (this->*kSources[source])(buffer, bufferChars);
            }
            else
            {
                // Into a tag of its own first: the caller's buffer gets it
                // only once the file is known to have stayed the same.
                wchar_t tag[kBrandFileTagChars + 1];
                hr = GetBrandFileTag(tag, static_cast<uint32_t>(std::size(tag)));
                if (SUCCEEDED(hr) && !brandFile.IsSameAs(CFileStamp::Of(kBrandFilePath)))
                {
                    if (brandFileReads < kFileReads)
                    {
                        source = kFirstBrandFileSource - 1;
                        continue;
                    }
                    ReportBrandFileChanged();
                    hr = E_FAIL;
                }
                if (SUCCEEDED(hr))
                {
                    CopyTagTruncated(tag, kBrandFileTagChars - 1, buffer, bufferChars);
                }
            }
            if (SUCCEEDED(hr))
            {
                ReportNotTried(source);
                return S_OK;
            }
        }
        // Only the last source's failure is reported.
        return hr;
    });
}

void CHPQNUVOEMTag::ReportBrandFileChanged() const noexcept
{
    m_steps.Report(E_FAIL, NUVOEM_REASON_CHANGED, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
        source.Append(kBrandFilePath);
        detail.Append(L"changed between its two forms, ").AppendDecimal(kFileReads).Append(L" times: no tag");
    });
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
        return WriteBrandFileFormTag(kFormWithBrandType, kKeysWithBrandType, buffer, bufferChars, m_steps);
    });
}

HRESULT CHPQNUVOEMTag::GetBrandFileTag(wchar_t* buffer, uint32_t bufferChars)
{
    return Enter(buffer, bufferChars, [&] {
        return WriteBrandFileFormTag(kFormWithoutBrandType, kKeysWithoutBrandType, buffer, bufferChars, m_steps);
    });
}

HRESULT CreateHPQNUVOEMTag(CNUVOEMVendorTag** reader, CNUVOEMTagSteps steps)
{
    return CreateNUVOEMVendorTag<CHPQNUVOEMTag>(reader, steps);
}
