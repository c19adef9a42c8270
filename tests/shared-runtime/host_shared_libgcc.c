/* A host that holds the shared GCC runtime (libgcc_s_dw2-1.dll on x86,
 * libgcc_s_seh-1.dll on x64) when it loads NUVOEM.dll, as a MinGW program
 * or plug-in linked with the shared libgcc does: NUVOEM.dll's one
 * unexpected path, an allocation failure inside it, still ends in its
 * documented results, and NUVOEM.dll holds no reference on the host's
 * libgcc.
 *
 * libgcc_s_dw2-1.dll takes a reference on itself when it is loaded (its own
 * crtbegin.o does), so it does not unload at its host's one FreeLibrary,
 * NUVOEM.dll or not. The host therefore counts the FreeLibrary calls that
 * unload it while NUVOEM.dll is loaded, and again with a fresh load and no
 * NUVOEM.dll: the same number. Exit status 0 when every check passed. */
#include "out_of_memory_cases.h"

#define ROUNDS 20
/* More than any count of references the test makes. */
#define MAX_FREES 8

/* FreeLibrary on the module until it is unloaded; the number of calls, or
 * MAX_FREES + 1 when it stays. */
static int FreesToUnload(HMODULE module, const wchar_t* name)
{
    int frees = 0;
    while (GetModuleHandleW(name) == module && frees <= MAX_FREES)
    {
        FreeLibrary(module);
        ++frees;
    }
    return frees;
}

int main(void)
{
    wchar_t path[MAX_PATH];
    HMODULE libgcc;
    HMODULE library;
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    wchar_t* slash;
    int round;
    int freesWithNuvoem;
    int freesAlone;
    path[length < MAX_PATH ? length : MAX_PATH - 1] = L'\0';
    slash = wcsrchr(path, L'\\');
    if (slash == NULL)
    {
        return 2;
    }
    wcscpy(slash + 1, NUVOEM_TEST_LIBGCC);
    libgcc = LoadLibraryW(path);
    CaseCheck(libgcc != NULL, "the host loads the shared libgcc", (long)GetLastError());
    library = LoadNuvoemBesideParent(L"NUVOEM.dll");
    CaseCheck(library != NULL, "the host loads NUVOEM.dll", (long)GetLastError());
    if (libgcc == NULL || library == NULL)
    {
        return 1;
    }
    for (round = 0; round < ROUNDS; ++round)
    {
        RunOutOfMemoryRound(library);
    }
    freesWithNuvoem = FreesToUnload(libgcc, NUVOEM_TEST_LIBGCC);
    CaseCheck(GetModuleHandleW(L"NUVOEM.dll") == library, "NUVOEM.dll still loaded", 0);
    CaseCheck(FreeLibrary(library), "FreeLibrary(NUVOEM.dll)", 0);

    libgcc = LoadLibraryW(path);
    CaseCheck(libgcc != NULL, "the host loads the shared libgcc again", (long)GetLastError());
    freesAlone = libgcc == NULL ? 0 : FreesToUnload(libgcc, NUVOEM_TEST_LIBGCC);
    CaseCheck(freesAlone <= MAX_FREES, "the shared libgcc unloads", freesAlone);
    CaseCheck(freesWithNuvoem == freesAlone, "NUVOEM.dll holds no reference on the host's libgcc", freesWithNuvoem);
    printf("%s: %d rounds; %s unloads after %d FreeLibrary calls beside NUVOEM.dll, %d alone; %d failures\n",
           g_caseFailures == 0 ? "ok" : "FAILED", ROUNDS, "the host's libgcc", freesWithNuvoem, freesAlone,
           g_caseFailures);
    return g_caseFailures == 0 ? 0 : 1;
}
