/* Maps a DLL without running any of its code (no entry point, no TLS
 * callback, no imports resolved) and prints the value its load
 * configuration's SecurityCookie points at: what the loader left there. */
#include <windows.h>

#include <stdio.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
    {
        fputs("usage: cookie_probe <dll>\n", stderr);
        return 2;
    }
    HMODULE module = LoadLibraryExW(argv[1], NULL, DONT_RESOLVE_DLL_REFERENCES);
    if (module == NULL)
    {
        fprintf(stderr, "LoadLibraryExW: error %lu\n", GetLastError());
        return 1;
    }
    const BYTE* base = (const BYTE*)module;
    const IMAGE_NT_HEADERS* nt = (const IMAGE_NT_HEADERS*)(base + ((const IMAGE_DOS_HEADER*)base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY* entry = &nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG];
    int result = 1;
    if (entry->VirtualAddress == 0)
    {
        fputs("no load configuration\n", stderr);
    }
    else
    {
        /* The loader relocated the pointer with the rest of the image. */
        const IMAGE_LOAD_CONFIG_DIRECTORY* config = (const IMAGE_LOAD_CONFIG_DIRECTORY*)(base + entry->VirtualAddress);
        const ULONG_PTR* cookie = (const ULONG_PTR*)(ULONG_PTR)config->SecurityCookie;
        printf("0x%llx\n", (unsigned long long)*cookie);
        result = 0;
    }
    FreeLibrary(module);
    return result;
}
