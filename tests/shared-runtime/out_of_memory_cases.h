/* What the hosts of this folder share: allocation failures caused inside
 * NUVOEM.dll from outside, and the results every host gets from it then.
 *
 * The host points the DLL's import of msvcrt's malloc at a function that
 * fails: every allocation of the DLL's code then fails (operator new and
 * the runtime's exception allocation among them) while the host's own go
 * on. C, and C++ with CINTERFACE. */
#ifndef OUT_OF_MEMORY_CASES_H
#define OUT_OF_MEMORY_CASES_H

#define COBJMACROS
#include "nuvoem.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

static inline void* __cdecl FailingMalloc(size_t size)
{
    (void)size;
    return NULL;
}

/* Points the module's import of `function` from `library` at
 * `replacement`; returns what it pointed at, or NULL when the module does
 * not import it. Only while no other thread calls through the import. */
static inline void* PatchImport(HMODULE module, const char* library, const char* function, void* replacement)
{
    BYTE* const base = (BYTE*)module;
    const IMAGE_NT_HEADERS* const nt = (const IMAGE_NT_HEADERS*)(base + ((const IMAGE_DOS_HEADER*)base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY* const imports = &nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    const IMAGE_IMPORT_DESCRIPTOR* descriptor = (const IMAGE_IMPORT_DESCRIPTOR*)(base + imports->VirtualAddress);
    for (; descriptor->Name != 0; ++descriptor)
    {
        const BYTE* names;
        BYTE* slots;
        if (lstrcmpiA((const char*)(base + descriptor->Name), library) != 0)
        {
            continue;
        }
        /* Entries read and written as bytes: lld places the tables and
         * the name entries where their types' alignment does not hold. */
        names = base + descriptor->OriginalFirstThunk;
        slots = base + descriptor->FirstThunk;
        for (;; names += sizeof(ULONG_PTR), slots += sizeof(ULONG_PTR))
        {
            ULONG_PTR entry;
            DWORD protection;
            void* previous;
            memcpy(&entry, names, sizeof entry);
            if (entry == 0)
            {
                break;
            }
            if (IMAGE_SNAP_BY_ORDINAL(entry)
                || strcmp((const char*)(base + entry + offsetof(IMAGE_IMPORT_BY_NAME, Name)), function) != 0)
            {
                continue;
            }
            VirtualProtect(slots, sizeof(void*), PAGE_READWRITE, &protection);
            memcpy(&previous, slots, sizeof previous);
            memcpy(slots, &replacement, sizeof replacement);
            VirtualProtect(slots, sizeof(void*), protection, &protection);
            return previous;
        }
    }
    return NULL;
}

static int g_caseFailures = 0;

static inline void CaseCheck(int passed, const char* what, long value)
{
    if (!passed)
    {
        printf("FAILED: %s (0x%08lX)\n", what, (unsigned long)value);
        fflush(stdout);
        ++g_caseFailures;
    }
}

/* NUVOEM.dll beside the folder this program runs from. */
static inline HMODULE LoadNuvoemBesideParent(const wchar_t* fileName)
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    wchar_t* slash;
    path[length < MAX_PATH ? length : MAX_PATH - 1] = L'\0';
    slash = wcsrchr(path, L'\\');
    if (slash != NULL)
    {
        *slash = L'\0';
        slash = wcsrchr(path, L'\\');
    }
    if (slash == NULL || (size_t)(slash - path) + 1 + wcslen(fileName) >= MAX_PATH)
    {
        return NULL;
    }
    wcscpy(slash + 1, fileName);
    return LoadLibraryW(path);
}

static const wchar_t* const kOutOfMemoryCodes[] = {NUVOEM_VENDOR_DELL, NUVOEM_VENDOR_HP, NUVOEM_VENDOR_GATEWAY,
                                                   NUVOEM_VENDOR_INTEL};

/* One round with the DLL's allocations failing, on objects made before:
 * every vendor code and the system maker give E_UNEXPECTED and write
 * nothing, every creation KRO_E_OUTOFMEMORY and stores null; afterwards the
 * objects work again and go back to zero. */
static inline void RunOutOfMemoryRound(HMODULE library)
{
    PFN_NUVOEM_GET_FACTORY getFactory =
        (PFN_NUVOEM_GET_FACTORY)(void*)GetProcAddress(library, NUVOEM_GET_FACTORY_NAME);
    PFN_NUVOEM_GET_OBJECT_COUNT getObjectCount =
        (PFN_NUVOEM_GET_OBJECT_COUNT)(void*)GetProcAddress(library, NUVOEM_GET_OBJECT_COUNT_NAME);
    IKroFactory2* factory = NULL;
    INUVOEMInfoAll* info = NULL;
    INUVOEMSystemMaker* maker = NULL;
    void* out;
    void* previous;
    wchar_t buffer[40];
    wchar_t code[NUVOEM_VENDOR_CODE_CHARS];
    wchar_t name[NUVOEM_MIN_MANUFACTURER_CHARS];
    KRORESULT result;
    HRESULT hr;
    size_t i;

    CaseCheck(getFactory != NULL && getObjectCount != NULL, "the exports", 0);
    if (getFactory == NULL || getObjectCount == NULL)
    {
        return;
    }
    result = getFactory(&CLSID_NUVOEMInfoAll, (void**)&factory);
    CaseCheck(result == KRO_OK, "GetFactory", result);
    if (factory == NULL)
    {
        return;
    }
    result = IKroFactory2_CreateInstance(factory, &IID_INUVOEMInfoAll, (void**)&info);
    CaseCheck(result == KRO_OK, "CreateInstance", result);
    if (info == NULL)
    {
        IKroFactory2_Release(factory);
        return;
    }
    result = INUVOEMInfoAll_QueryInterface(info, &IID_INUVOEMSystemMaker, (void**)&maker);
    CaseCheck(result == KRO_OK, "QueryInterface(IID_INUVOEMSystemMaker)", result);
    if (maker == NULL)
    {
        INUVOEMInfoAll_Release(info);
        IKroFactory2_Release(factory);
        return;
    }

    previous = PatchImport(library, "msvcrt.dll", "malloc", (void*)&FailingMalloc);
    CaseCheck(previous != NULL, "NUVOEM.dll imports msvcrt's malloc", 0);
    for (i = 0; i < sizeof kOutOfMemoryCodes / sizeof kOutOfMemoryCodes[0]; ++i)
    {
        wmemset(buffer, L'#', 40);
        hr = INUVOEMInfoAll_GetOEMVendorTag(info, kOutOfMemoryCodes[i], buffer, 40);
        CaseCheck(hr == E_UNEXPECTED, "GetOEMVendorTag without memory gives E_UNEXPECTED", hr);
        CaseCheck(buffer[0] == L'#' && buffer[39] == L'#', "GetOEMVendorTag without memory writes nothing", hr);
    }
    wmemset(code, L'#', NUVOEM_VENDOR_CODE_CHARS);
    wmemset(name, L'#', NUVOEM_MIN_MANUFACTURER_CHARS);
    hr = INUVOEMSystemMaker_GetSystemMaker(maker, code, NUVOEM_VENDOR_CODE_CHARS, name, NUVOEM_MIN_MANUFACTURER_CHARS);
    CaseCheck(hr == E_UNEXPECTED, "GetSystemMaker without memory gives E_UNEXPECTED", hr);
    CaseCheck(code[0] == L'#' && name[0] == L'#', "GetSystemMaker without memory writes nothing", hr);
    out = &out;
    result = INUVOEMInfoAll_QueryInterface(info, &IID_INUVOEMSystemMaker, &out);
    CaseCheck(result == KRO_E_OUTOFMEMORY && out == NULL, "QueryInterface(IID_INUVOEMSystemMaker) without memory",
              result);
    out = &out;
    result = IKroFactory2_CreateInstance(factory, &IID_INUVOEMInfoAll, &out);
    CaseCheck(result == KRO_E_OUTOFMEMORY && out == NULL, "CreateInstance without memory", result);
    out = &out;
    result = getFactory(&CLSID_NUVOEMInfoAll, &out);
    CaseCheck(result == KRO_E_OUTOFMEMORY && out == &out, "GetFactory without memory", result);
    CaseCheck(getObjectCount() == 3, "factory, OEM information object and system maker counted", getObjectCount());
    if (previous != NULL)
    {
        PatchImport(library, "msvcrt.dll", "malloc", previous);
    }

    hr = INUVOEMInfoAll_GetOEMVendorTag(info, L"003", buffer, 40);
    CaseCheck(hr == E_FAIL, "GetOEMVendorTag(\"003\") with memory again", hr);
    INUVOEMSystemMaker_Release(maker);
    INUVOEMInfoAll_Release(info);
    IKroFactory2_Release(factory);
    CaseCheck(getObjectCount() == 0, "every object released", getObjectCount());
}

#endif /* OUT_OF_MEMORY_CASES_H */
