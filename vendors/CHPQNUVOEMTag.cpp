#include "CHPQNUVOEMTag.h"

#include "HResultError.h"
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
constexpr int kVendorTagBytes = 34;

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
// A missing key reads as this default, which lies above the largest usable value.
constexpr UINT kMissingBrandFileValue = 0xFFFF;
constexpr UINT kLargestBrandFileValue = 0xFF00;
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

// False when the key is missing or its value is not usable.
bool ReadBrandFileValue(const wchar_t* key, UINT& value) noexcept
{
    value = GetPrivateProfileIntW(kBrandFileSection, key, kMissingBrandFileValue, kBrandFilePath);
    return value <= kLargestBrandFileValue;
}

// A library that could not be loaded: the source's result, and the loader's.
void ReportNoLibrary(const CNUVOEMTagSteps& steps, const wchar_t* file, HRESULT result, HRESULT loaderResult,
                     const wchar_t* why)
{
    steps.Report(result, [&](CNUVOEMStepSource& source, CNUVOEMStepDetail& detail) {
        source.Append(file);
        detail.Append(why);
        if (loaderResult != result)
        {
            detail.Append(L" (the loader's result ").AppendHex(static_cast<uint32_t>(loaderResult)).Append(L")");
        }
    });
}

void ReportNoExport(const CNUVOEMTagSteps& steps, const wchar_t* file, const char* exportName)
{
    steps.Report(kNoExport, [&](CNUVOEMStepSource& source, CNUVOEMStepDetail& detail) {
        source.Append(file);
        detail.Append(L"loaded, but it has no export ").AppendAscii(exportName);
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

void ReportSource(const CNUVOEMTagSteps& steps, const CSourceName& name, HRESULT result, const wchar_t* why)
{
    steps.Report(result, [&](CNUVOEMStepSource& source, CNUVOEMStepDetail& detail) {
        source.Append(name.file);
        if (name.formKeys != 0)
        {
            source.Append(L", ").Append(FormName(name.formKeys));
        }
        detail.Append(why);
    });
}

// Why a brand file key is not usable. A missing key and one that holds
// 65535 read alike, so the key's text tells them apart; only asked when
// someone listens.
void ReportUnusableKey(const CNUVOEMTagSteps& steps, size_t keyCount, const wchar_t* key, UINT value)
{
    steps.Report(E_FAIL, [&](CNUVOEMStepSource& source, CNUVOEMStepDetail& detail) {
        source.Append(kBrandFilePath).Append(L" [").Append(kBrandFileSection).Append(L"] ").Append(key);
        wchar_t text[2] = L"";
        const wchar_t kAbsent[] = L"\x1";
        GetPrivateProfileStringW(kBrandFileSection, key, kAbsent, text, 2, kBrandFilePath);
        if (GetFileAttributesW(kBrandFilePath) == INVALID_FILE_ATTRIBUTES)
        {
            detail.Append(L"not set: the file is missing");
        }
        else if (value == kMissingBrandFileValue && std::wcscmp(text, kAbsent) == 0)
        {
            detail.Append(L"not set");
        }
        else
        {
            detail.Append(L"value ").AppendHex(value).Append(L" is out of range (at most 0xFF00)");
        }
        detail.Append(L": ").Append(FormName(keyCount)).Append(L" stops here");
    });
}

// Writes n hexadecimal digits of value, upper case, most significant first.
void FormatHexField(UINT value, wchar_t* digits) noexcept
{
    static const wchar_t kHexDigits[] = L"0123456789ABCDEF";
    for (size_t digit = kBrandFileFieldDigits; digit-- > 0;)
    {
        digits[digit] = kHexDigits[value & 0xF];
        value >>= 4;
    }
}

// The form's keys fill its last fields, in order; field 1 names the form
// and the fields between hold the filler. The first unusable key fails the
// form, and the keys after it are not read.
HRESULT WriteBrandFileFormTag(UINT formField, size_t keyCount, wchar_t* buffer, uint32_t bufferChars,
                              const CNUVOEMTagSteps& steps) noexcept
{
    std::array<UINT, kBrandFileFields> fields;
    fields.fill(kBrandFileFiller);
    fields[0] = formField;
    for (size_t key = 0; key < keyCount; ++key)
    {
        UINT& field = fields[fields.size() - keyCount + key];
        if (!ReadBrandFileValue(kBrandFileKeys[key], field))
        {
            ReportUnusableKey(steps, keyCount, kBrandFileKeys[key], field);
            return E_FAIL;
        }
    }
    wchar_t tag[kBrandFileTagChars] = {};
    for (size_t field = 0; field < fields.size(); ++field)
    {
        FormatHexField(fields[field], tag + field * kBrandFileFieldDigits);
    }
    steps.Report(S_OK, [&](CNUVOEMStepSource& source, CNUVOEMStepDetail& detail) {
        source.Append(kBrandFilePath);
        detail.Append(FormName(keyCount)).Append(L" gave tag ").Append(tag);
    });
    CopyTagTruncated(tag, kBrandFileTagChars - 1, buffer, bufferChars);
    return S_OK;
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
    return GuardHResult([&] {
        HRESULT hr = CheckTagBuffer(buffer, bufferChars);
        if (FAILED(hr))
        {
            return hr;
        }
        for (size_t source = 0; source < std::size(kSources); ++source)
        {
            hr = (this->*kSources[source])(buffer, bufferChars);
            if (SUCCEEDED(hr))
            {
                ReportDecided(source);
                return S_OK;
            }
        }
        // Only the last source's failure is reported.
        return hr;
    });
}

void CHPQNUVOEMTag::ReportDecided(size_t source) const noexcept
{
    for (size_t later = source + 1; later < std::size(kSourceNames); ++later)
    {
        ReportSource(m_steps, kSourceNames[later], S_FALSE, L"not tried: an earlier source gave the tag");
    }
    ReportSource(m_steps, kSourceNames[source], S_OK, L"gave the tag");
}

HRESULT CHPQNUVOEMTag::GetBrandLibraryTag(wchar_t* buffer, uint32_t bufferChars)
{
    return GuardHResult([&] {
        const HRESULT checked = CheckTagBuffer(buffer, bufferChars);
        if (FAILED(checked))
        {
            return checked;
        }
        // The fixed path only when the name finds nothing: a library found
        // by name that lacks the export ends this source.
        const wchar_t* file = kBrandLibraryName;
        CLoadedLibrary loaded = CSystemLibrary::Load(file, kByNameSearch);
        if (loaded.module == nullptr)
        {
            ReportNoLibrary(m_steps, file, loaded.result, loaded.result, L"not found by name; the fixed path is next");
            file = kBrandLibraryPath;
            loaded = CSystemLibrary::Load(file, kByPathSearch);
        }
        const Velloc::CSmartModuleHandle library(loaded.module);
        if (library.IsNull())
        {
            ReportNoLibrary(m_steps, file, kNoLibrary, loaded.result, L"not found");
            return kNoLibrary;
        }
        HpqGetBrandFunction* hpqGetBrand = nullptr;
        if (FAILED(CSystemLibrary::Find(library.Get(), kHpqGetBrandName, hpqGetBrand)))
        {
            ReportNoExport(m_steps, file, kHpqGetBrandName);
            return kNoExport;
        }

        int brandCode = 0;
        const int answered = hpqGetBrand(&brandCode);
        if (answered != 0)
        {
            m_steps.Report(E_FAIL, [&](CNUVOEMStepSource& source, CNUVOEMStepDetail& detail) {
                source.Append(file);
                detail.Append(L"hpqGetBrand gave nothing: it returned ").AppendSigned(answered);
            });
            return E_FAIL;
        }
        m_steps.Report(S_OK, [&](CNUVOEMStepSource& source, CNUVOEMStepDetail& detail) {
            source.Append(file);
            detail.Append(L"hpqGetBrand gave brand code ").AppendSigned(brandCode)
                .Append(L": \"").Append(BrandName(brandCode)).Append(L"\"");
        });
        CopyTagPadded(BrandName(brandCode), buffer, bufferChars);
        return S_OK;
    });
}

HRESULT CHPQNUVOEMTag::GetOEMInfoLibraryTag(wchar_t* buffer, uint32_t bufferChars)
{
    return GuardHResult([&] {
        const HRESULT checked = CheckTagBuffer(buffer, bufferChars);
        if (FAILED(checked))
        {
            return checked;
        }
        const CLoadedLibrary loaded = CSystemLibrary::Load(kOEMInfoLibraryName, kByNameSearch);
        const Velloc::CSmartModuleHandle library(loaded.module);
        if (library.IsNull())
        {
            ReportNoLibrary(m_steps, kOEMInfoLibraryName, kNoLibrary, loaded.result, L"not found");
            return kNoLibrary;
        }
        GetVendorTagFunction* getVendorTag = nullptr;
        if (FAILED(CSystemLibrary::Find(library.Get(), kGetVendorTagName, getVendorTag)))
        {
            ReportNoExport(m_steps, kOEMInfoLibraryName, kGetVendorTagName);
            return kNoExport;
        }

        char answer[kVendorTagBytes] = {};
        if (getVendorTag(answer, kVendorTagBytes) == 0)
        {
            m_steps.Report(kOEMInfoLibraryName, E_FAIL, L"GetVendorTag gave nothing: it returned 0");
            return E_FAIL;
        }
        // An answer with no terminator in its bytes is no tag; nothing past
        // them is read.
        const char* const end = std::find(answer, answer + kVendorTagBytes, '\0');
        if (end == answer + kVendorTagBytes)
        {
            m_steps.Report(kOEMInfoLibraryName, E_FAIL, L"GetVendorTag's answer has no terminator in its 34 bytes");
            return E_FAIL;
        }
        // At most one UTF-16 character a byte, and the terminator.
        wchar_t tag[kVendorTagBytes] = {};
        const int length = static_cast<int>(end - answer);
        const int converted = MultiByteToWideChar(CP_THREAD_ACP, 0, answer, -1, tag, length + 1);
        if (converted == 0)
        {
            m_steps.Report(kOEMInfoLibraryName, E_FAIL, L"GetVendorTag's answer does not convert to UTF-16");
            return E_FAIL;
        }
        m_steps.Report(S_OK, [&](CNUVOEMStepSource& source, CNUVOEMStepDetail& detail) {
            source.Append(kOEMInfoLibraryName);
            detail.Append(L"GetVendorTag gave \"").Append(tag).Append(L"\"");
        });
        CopyTagTruncated(tag, static_cast<size_t>(converted - 1), buffer, bufferChars);
        return S_OK;
    });
}

HRESULT CHPQNUVOEMTag::GetBrandFileTagWithBrandType(wchar_t* buffer, uint32_t bufferChars)
{
    return GuardHResult([&] {
        const HRESULT checked = CheckTagBuffer(buffer, bufferChars);
        if (FAILED(checked))
        {
            return checked;
        }
        return WriteBrandFileFormTag(kFormWithBrandType, kKeysWithBrandType, buffer, bufferChars, m_steps);
    });
}

HRESULT CHPQNUVOEMTag::GetBrandFileTag(wchar_t* buffer, uint32_t bufferChars)
{
    return GuardHResult([&] {
        const HRESULT checked = CheckTagBuffer(buffer, bufferChars);
        if (FAILED(checked))
        {
            return checked;
        }
        return WriteBrandFileFormTag(kFormWithoutBrandType, kKeysWithoutBrandType, buffer, bufferChars, m_steps);
    });
}

HRESULT CreateHPQNUVOEMTag(CNUVOEMVendorTag** reader, CNUVOEMTagSteps steps)
{
    return CreateNUVOEMVendorTag<CHPQNUVOEMTag>(reader, steps);
}
