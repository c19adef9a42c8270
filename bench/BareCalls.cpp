/*
 * Builds a vendor tag in the caller's buffer with direct platform calls, one entry point for each
 * kind of source: INI keys, INI lines, a chain of libraries backed by a brand file, and a WMI
 * query. The helpers of the library chain return whether they wrote a tag, and the chain stops at
 * the first that did. Text reaches the buffer through Copy or CopyPadded alone. A source that is
 * missing leaves the buffer as it was, so the caller must set it beforehand to tell the two cases
 * apart.
 */
#include "BareCalls.h"

#include <windows.h>
#include <shlobj.h>
#include <wbemidl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace
{
// Writes tag and its NUL, cut to the buffer.
void Copy(const wchar_t* tag, wchar_t* buffer, uint32_t bufferChars)
{
    // bufferChars counts the NUL and must be at least 1, as the subtraction is unsigned. A tag of
    // 40 characters in a buffer of 34 keeps its first 33.
    const size_t length = std::min<size_t>(std::wcslen(tag), bufferChars - 1);
    std::wmemcpy(buffer, tag, length);
    buffer[length] = L'\0';
}

// Writes tag, then NULs to the end of the buffer.
void CopyPadded(const wchar_t* tag, wchar_t* buffer, uint32_t bufferChars)
{
    std::wcsncpy(buffer, tag, bufferChars - 1);  // pads with NULs
    // wcsncpy adds no NUL when the tag fills all the characters it may write, so the last one is
    // set here.
    buffer[bufferChars - 1] = L'\0';
}

// The HP reader loads with the search flags and falls back to the plain
// call only where a system rejects them.
HMODULE LoadMakerLibrary(const wchar_t* file, DWORD flags)
{
    HMODULE module = LoadLibraryExW(file, nullptr, flags);
    // The error code must be read before any other call can replace it. Other failures, such as a
    // missing file, return null without a second attempt.
    if (module == nullptr && GetLastError() == ERROR_INVALID_PARAMETER)
    {
        module = LoadLibraryW(file);
    }
    return module;
}

// Indexed by the code hpqGetBrand gives, so the order matters, and the bound of 8 in BrandLibrary
// must match the number of entries.
const wchar_t* const kBrandNames[] = {
    L"MPC - 0 - Unknown brand", L"MPC - 1 - Presario", L"MPC - 2 - Pavilion",
    L"MPC - 3 - Commercial", L"MPC - 4 - SMB", L"MPC - 5 - Tablet PC SMB",
    L"MPC - 6 - Tablet PC Commercial", L"MPC - 7 - Tablet PC Consumer",
};

bool BrandLibrary(wchar_t* buffer, uint32_t bufferChars)
{
    HMODULE module = LoadMakerLibrary(L"hpqnt.dll", LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (module == nullptr)
    {
        // LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR needs a full path; it lets the library's own
        // dependencies be found beside it.
        module = LoadMakerLibrary(L"C:\\System.SAV\\util\\hpqnt.dll",
                                  LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    }
    if (module == nullptr)
    {
        return false;
    }
    bool written = false;
    using HpqGetBrand = int(__cdecl*)(int*);
    if (const auto hpqGetBrand = reinterpret_cast<HpqGetBrand>(
            reinterpret_cast<void*>(GetProcAddress(module, "hpqGetBrand"))))
    {
        int code = 0;
        if (hpqGetBrand(&code) == 0)
        {
            // Codes 0 to 7 pick a name; 8 or -1 gives the "E" text. That still counts as an answer
            // and ends the search in BareHPCalls.
            CopyPadded(code >= 0 && code < 8 ? kBrandNames[code] : L"MPC - E - Unknown", buffer, bufferChars);
            written = true;
        }
    }
    FreeLibrary(module);
    return written;
}

bool OEMInfoLibrary(wchar_t* buffer, uint32_t bufferChars)
{
    HMODULE module = LoadMakerLibrary(L"OEMINFO.dll", LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (module == nullptr)
    {
        return false;
    }
    bool written = false;
    using GetVendorTag = unsigned char(__cdecl*)(char*, int);
    if (const auto getVendorTag = reinterpret_cast<GetVendorTag>(
            reinterpret_cast<void*>(GetProcAddress(module, "GetVendorTag"))))
    {
        char answer[34] = {};
        if (getVendorTag(answer, 34) != 0)
        {
            // An answer that fills all 34 bytes without a NUL is dropped, because the conversion
            // below is told to read up to a NUL.
            const void* const end = std::memchr(answer, '\0', sizeof(answer));
            if (end != nullptr)
            {
                const int length = static_cast<int>(static_cast<const char*>(end) - answer);
                wchar_t tag[35];
                // The length of -1 converts the NUL too, hence length + 1. The longest accepted
                // answer has 33 characters and needs 34 places of the 35. An empty answer still
                // converts one character, so it counts as written.
                if (MultiByteToWideChar(CP_THREAD_ACP, 0, answer, -1, tag, length + 1) != 0)
                {
                    Copy(tag, buffer, bufferChars);
                    written = true;
                }
            }
        }
    }
    FreeLibrary(module);
    return written;
}

// All or nothing: the first key without a usable value returns false before the buffer is touched.
bool BrandFile(bool withBrandType, wchar_t* buffer, uint32_t bufferChars)
{
    const wchar_t* const keys[] = {L"TargetMarket", L"PlatformType", L"DeliveryType", L"BrandType"};
    UINT values[4] = {};
    const int count = withBrandType ? 4 : 3;
    for (int i = 0; i < count; ++i)
    {
        // A missing key yields the default 0xFFFF, which the limit below rejects; 0xFF00 is the
        // highest value accepted. The limit also keeps each value within four hex digits.
        values[i] = GetPrivateProfileIntW(L"General", keys[i], 0xFFFF, L"C:\\System.SAV\\Brand.ini");
        if (values[i] > 0xFF00)
        {
            return false;
        }
    }
    wchar_t tag[34] = {};
    if (withBrandType)
    {
        // Eight groups of four digits make 32 characters and a NUL. Values 1, 2, 3, 4 give
        // 000CFF01FF01FF010001000200030004.
        std::swprintf(tag, 34, L"%04X%04X%04X%04X%04X%04X%04X%04X", 0x000Cu, 0xFF01u, 0xFF01u, 0xFF01u,
                      values[0], values[1], values[2], values[3]);
    }
    else
    {
        // The fifth group holds 0xFF01 in place of a value, which no accepted value can equal.
        // Values 1, 2, 3 give 000AFF01FF01FF01FF01000100020003.
        std::swprintf(tag, 34, L"%04X%04X%04X%04X%04X%04X%04X%04X", 0x000Au, 0xFF01u, 0xFF01u, 0xFF01u,
                      0xFF01u, values[0], values[1], values[2]);
    }
    Copy(tag, buffer, bufferChars);
    return true;
}

template <class TInterface>
void ReleaseIfSet(TInterface* object)
{
    if (object != nullptr)
    {
        object->Release();
    }
}
} // namespace

void BareGatewayCalls(wchar_t* buffer, uint32_t bufferChars)
{
    static const wchar_t* const keys[] = {L"Mfg", L"Model", L"Year", L"Quarter",
                                          L"SystemType", L"Channel", L"Language"};
    std::wstring tag;
    for (const wchar_t* key : keys)
    {
        wchar_t value[34];
        GetPrivateProfileStringW(L"General", key, L"", value, 34, L"C:\\windows\\system32\\partner.ini");
        // A missing key reads as empty through the default, so both end the loop. With Mfg=GTW and
        // no Model, the tag is "GTW" even if Year is present.
        if (value[0] == L'\0')
        {
            break;
        }
        tag += value;
    }
    if (!tag.empty())
    {
        Copy(tag.c_str(), buffer, bufferChars);
    }
}

void BareIntelCalls(wchar_t* buffer, uint32_t bufferChars)
{
    wchar_t folder[MAX_PATH + 1];
    std::wstring tag;
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, SHGFP_TYPE_CURRENT, folder)))
    {
        const std::wstring path = std::wstring(folder) + L"\\intel\\PSIP.INI";
        if (FILE* file = _wfopen(path.c_str(), L"r"))
        {
            wchar_t line[101];
            // At most 100 characters arrive at a time. A longer line comes in pieces, and each
            // piece is searched on its own.
            while (fgetws(line, 101, file) != nullptr)
            {
                if (wcsstr(line, L"VendorTag") == nullptr)
                {
                    continue;
                }
                if (const wchar_t* equals = wcschr(line, L'='))
                {
                    // Steps past the '=' and appends, so several matching lines join into one tag:
                    // "=AB-" followed by "=42" gives "AB-42".
                    tag += CharNextW(equals);
                    // Text mode has already turned CR LF into a single newline. It must go before
                    // the next value is appended, or it would end up inside the tag.
                    while (!tag.empty() && tag.back() == L'\n')
                    {
                        tag.pop_back();
                    }
                }
            }
            fclose(file);
        }
    }
    if (!tag.empty())
    {
        Copy(tag.c_str(), buffer, bufferChars);
    }
}

void BareHPCalls(wchar_t* buffer, uint32_t bufferChars)
{
    if (BrandLibrary(buffer, bufferChars) || OEMInfoLibrary(buffer, bufferChars))
    {
        return;
    }
    // The four-key form comes first because the three-key form would also succeed on a complete
    // file and lose the brand type.
    if (!BrandFile(true, buffer, bufferChars))
    {
        BrandFile(false, buffer, bufferChars);
    }
}

void BareDellCalls(wchar_t* buffer, uint32_t bufferChars)
{
    const HRESULT initialized = CoInitialize(nullptr);
    // RPC_E_CHANGED_MODE means the thread already runs COM in another mode: COM is usable, but
    // this call took no reference to give back.
    if (FAILED(initialized) && initialized != RPC_E_CHANGED_MODE)
    {
        return;
    }
    const BSTR namespacePath = SysAllocString(L"\\\\.\\root\\cimv2");
    const BSTR language = SysAllocString(L"WQL");
    const BSTR query = SysAllocString(L"select * from Win32_SystemEnclosure");

    IWbemLocator* locator = nullptr;
    IWbemServices* services = nullptr;
    IEnumWbemClassObject* enumerator = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                  reinterpret_cast<void**>(&locator));
    if (SUCCEEDED(hr))
    {
        hr = locator->ConnectServer(namespacePath, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services);
    }
    if (SUCCEEDED(hr))
    {
        // Lets WMI act under the caller's identity for calls made through this proxy.
        hr = CoSetProxyBlanket(services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                               RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    }
    if (SUCCEEDED(hr))
    {
        hr = services->ExecQuery(language, query, WBEM_FLAG_FORWARD_ONLY, nullptr, &enumerator);
    }
    if (SUCCEEDED(hr))
    {
        IWbemClassObject* object = nullptr;
        ULONG returned = 0;
        enumerator->Next(WBEM_NO_WAIT, 1, &object, &returned);
        VARIANT value;
        VariantInit(&value);
        // The count tells whether an enclosure came back. With none, hr keeps its success and
        // value stays VT_EMPTY, so the buffer is filled with NULs.
        if (returned != 0)
        {
            hr = object->Get(L"SerialNumber", 0, &value, nullptr, nullptr);
            object->Release();
            // A null serial number is left unconverted and ends as empty text; another type is
            // turned into a string in place.
            if (SUCCEEDED(hr) && V_VT(&value) != VT_NULL && V_VT(&value) != VT_BSTR)
            {
                hr = VariantChangeType(&value, &value, 0, VT_BSTR);
            }
        }
        if (SUCCEEDED(hr))
        {
            CopyPadded(V_VT(&value) == VT_BSTR && V_BSTR(&value) != nullptr ? V_BSTR(&value) : L"",
                       buffer, bufferChars);
        }
        // Frees the string that CopyPadded read from, so it must follow the copy.
        VariantClear(&value);
    }
    // Interfaces are released before CoUninitialize. After a failed step the later pointers are
    // still null, which ReleaseIfSet allows for.
    ReleaseIfSet(enumerator);
    ReleaseIfSet(services);
    ReleaseIfSet(locator);
    SysFreeString(query);
    SysFreeString(language);
    SysFreeString(namespacePath);
    if (initialized == S_OK || initialized == S_FALSE)
    {
        CoUninitialize();
    }
}
