/* Ends the process while its threads are inside a DLL's throw, and exits
 * with EXIT_MID_THROW_CODE unless the DLL's work at process exit hangs or
 * fails.
 *
 *   exit_mid_throw nuvoem   NUVOEM.dll, so that every GetOEMVendorTag
 *                           throws inside it;
 *   exit_mid_throw probe    the tests' runtime probe (cycle\nuvoem_runtime_probe.dll),
 *                           whose ProbeThrow throws and catches.
 *
 * In both the DLL's allocations fail, as they do whenever NUVOEM.dll
 * throws: its exceptions then come from the runtime's emergency pool, and
 * no thread is inside the heap. (A thread that ExitProcess ends inside the
 * heap leaves the heap's lock held, and Wine 8 then waits for it for ever
 * in the first heap call of a DLL's process detach, the C runtime's own
 * among them, whatever the DLL.) The threads loop for ever; once each has
 * made a few calls, the main thread calls ExitProcess, which ends them
 * wherever they are, the unwinder's lock or the emergency pool's held
 * among the places. */
#include "out_of_memory_cases.h"

#define EXIT_MID_THROW_CODE 42
#define THREADS 6
#define CALLS_BEFORE_EXIT 3

typedef LONG(WINAPI* ProbeThrowFunction)(LONG depth);

static INUVOEMInfoAll* g_info = NULL;
static ProbeThrowFunction g_probeThrow = NULL;
static LONG volatile g_calls[THREADS];

static DWORD WINAPI ThrowingThread(void* parameter)
{
    LONG volatile* const calls = (LONG volatile*)parameter;
    wchar_t buffer[40];
    for (;;)
    {
        if (g_info != NULL)
        {
            INUVOEMInfoAll_GetOEMVendorTag(g_info, NUVOEM_VENDOR_GATEWAY, buffer, 40);
        }
        else
        {
            g_probeThrow(50);
        }
        InterlockedIncrement(calls);
    }
}

int main(int argc, char** argv)
{
    HMODULE library;
    int t;
    int ready = 0;
    if (argc != 2 || (strcmp(argv[1], "nuvoem") != 0 && strcmp(argv[1], "probe") != 0))
    {
        fprintf(stderr, "usage: exit_mid_throw nuvoem|probe\n");
        return 2;
    }
    if (strcmp(argv[1], "nuvoem") == 0)
    {
        IKroFactory2* factory = NULL;
        PFN_NUVOEM_GET_FACTORY getFactory;
        library = LoadNuvoemBesideParent(L"NUVOEM.dll");
        if (library == NULL)
        {
            return 3;
        }
        getFactory = (PFN_NUVOEM_GET_FACTORY)(void*)GetProcAddress(library, NUVOEM_GET_FACTORY_NAME);
        if (getFactory == NULL || KRO_FAILED(getFactory(&CLSID_NUVOEMInfoAll, (void**)&factory))
            || KRO_FAILED(IKroFactory2_CreateInstance(factory, &IID_INUVOEMInfoAll, (void**)&g_info)))
        {
            return 4;
        }
        if (PatchImport(library, "msvcrt.dll", "malloc", (void*)&FailingMalloc) == NULL)
        {
            return 5;
        }
    }
    else
    {
        library = LoadNuvoemBesideParent(L"cycle\\nuvoem_runtime_probe.dll");
        g_probeThrow = library == NULL ? NULL : (ProbeThrowFunction)(void*)GetProcAddress(library, "ProbeThrow");
        if (g_probeThrow == NULL)
        {
            return 3;
        }
        if (PatchImport(library, "msvcrt.dll", "malloc", (void*)&FailingMalloc) == NULL)
        {
            return 5;
        }
    }
    for (t = 0; t < THREADS; ++t)
    {
        if (CreateThread(NULL, 0, &ThrowingThread, (void*)&g_calls[t], 0, NULL) == NULL)
        {
            return 6;
        }
    }
    while (!ready)
    {
        Sleep(1);
        ready = 1;
        for (t = 0; t < THREADS; ++t)
        {
            ready = ready && InterlockedCompareExchange(&g_calls[t], 0, 0) >= CALLS_BEFORE_EXIT;
        }
    }
    ExitProcess(EXIT_MID_THROW_CODE);
}
