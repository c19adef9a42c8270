// HP's bare calls: kernel32 alone; the maker libraries are loaded by name.
#include "BareCalls.h"
#include "BareCopy.h"

#include <windows.h>

#include <cstdio>

using Bare::Copy;
using Bare::CopyPadded;

namespace
{
// The HP reader loads with the search flags and falls back to the plain
// call only where a system rejects them.
HMODULE LoadMakerLibrary(const wchar_t* file, DWORD flags)
{
    HMODULE module = LoadLibraryExW(file, nullptr, flags);
    // Only this error leads to a second attempt, so a library that is simply absent costs one load
    // call.
    if (module == nullptr && GetLastError() == ERROR_INVALID_PARAMETER)
    {
        module = LoadLibraryW(file);
    }
    return module;
}

const wchar_t* const kBrandNames[] = {
    L"MPC - 0 - Unknown brand", L"MPC - 1 - Presario", L"MPC - 2 - Pavilion",
    L"MPC - 3 - Commercial", L"MPC - 4 - SMB", L"MPC - 5 - Tablet PC SMB",
    L"MPC - 6 - Tablet PC Commercial", L"MPC - 7 - Tablet PC Consumer",
};

// Returns true once the library has answered, even with a code outside the table; false leaves the
// buffer untouched for the next source.
bool BrandLibrary(wchar_t* buffer, uint32_t bufferChars)
{
    HMODULE module = LoadMakerLibrary(L"hpqnt.dll", LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (module == nullptr)
    {
        // Tried only when the search by bare name finds nothing. The full path is required by the
        // load-directory flag.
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
        // Zero means success here, whereas GetVendorTag below signals success with a nonzero
        // result.
        if (hpqGetBrand(&code) == 0)
        {
            CopyPadded(code >= 0 && code < 8 ? kBrandNames[code] : L"MPC - E - Unknown", buffer, bufferChars);
            written = true;
        }
    }
    // The names copied above live in this program's own table, so the library can go before the
    // caller reads the buffer.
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
        // Zeroed so that a short answer without its own NUL still ends properly.
        char answer[34] = {};
        if (getVendorTag(answer, 34) != 0)
        {
            // Finds the end within the array; an answer with no NUL in its 34 bytes is treated as
            // none.
            const void* const end = std::memchr(answer, '\0', sizeof(answer));
            if (end != nullptr)
            {
                const int length = static_cast<int>(static_cast<const char*>(end) - answer);
                wchar_t tag[35];
                // Converts with the calling thread's ANSI code page. For "AB" length is 2, and
                // three characters are written, NUL included.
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

bool BrandFile(bool withBrandType, wchar_t* buffer, uint32_t bufferChars)
{
    const wchar_t* const keys[] = {L"TargetMarket", L"PlatformType", L"DeliveryType", L"BrandType"};
    UINT values[4] = {};
    // Without the brand type only the first three keys are read, so BrandType must stay last in
    // the list.
    const int count = withBrandType ? 4 : 3;
    for (int i = 0; i < count; ++i)
    {
        values[i] = GetPrivateProfileIntW(L"General", keys[i], 0xFFFF, L"C:\\System.SAV\\Brand.ini");
        // Catches a missing key, whose default is 0xFFFF, as well as a value too high to use.
        if (values[i] > 0xFF00)
        {
            return false;
        }
    }
    // Room for the 32 hex digits and their NUL.
    wchar_t tag[34] = {};
    if (withBrandType)
    {
        std::swprintf(tag, 34, L"%04X%04X%04X%04X%04X%04X%04X%04X", 0x000Cu, 0xFF01u, 0xFF01u, 0xFF01u,
                      values[0], values[1], values[2], values[3]);
    }
    else
    {
        std::swprintf(tag, 34, L"%04X%04X%04X%04X%04X%04X%04X%04X", 0x000Au, 0xFF01u, 0xFF01u, 0xFF01u,
                      0xFF01u, values[0], values[1], values[2]);
    }
    Copy(tag, buffer, bufferChars);
    return true;
}
} // namespace

void BareHPCalls(wchar_t* buffer, uint32_t bufferChars)
{
    // The short circuit keeps the second library from being loaded once the first has answered.
    if (BrandLibrary(buffer, bufferChars) || OEMInfoLibrary(buffer, bufferChars))
    {
        return;
    }
    // If BrandType alone is missing, the first attempt fails at its fourth key and the second
    // reads the other three again. If both fail, the buffer is unchanged.
    if (!BrandFile(true, buffer, bufferChars))
    {
        BrandFile(false, buffer, bufferChars);
    }
}
