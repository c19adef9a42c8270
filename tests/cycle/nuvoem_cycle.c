/* Loads a DLL, uses it, releases everything and unloads it, over and over,
 * and reports what the process has lost: TLS slots, handles and heap bytes.
 *
 *   nuvoem_cycle [--dll PATH] [--cycles N] [--warmup N] [--json] [--probe] [CODE ...]
 *
 * Each cycle: LoadLibraryW, GetFactory, CreateInstance, GetOEMVendorTag for
 * each CODE (none: only the factory and the object), Release both,
 * GetObjectCount must be 0, FreeLibrary. A DLL without the exports (a
 * reference DLL of the benchmark) is only loaded and unloaded. --probe:
 * the DLL is the tests' runtime probe, whose ProbeThrow(3) throws and
 * catches three nested exceptions each cycle.
 *
 * The counts are taken after the warm-up cycles and again after the
 * measured cycles. The warm-up (100 cycles by default) lets what the
 * process grows once settle: Wine's loader, for one, grows a table of its
 * own by some 1.4 KB over the first hundred loads of a maker library.
 * "flat": nothing grew at all. "steady": nothing is lost per cycle; what
 * grew is less than one TLS slot, handle or heap block in 20 cycles and
 * one byte a cycle, so that a table Wine grows once does not count, where
 * a loss in every cycle grows by at least one a cycle. Exit status 0 when steady, 1 when not or a cycle failed, 2
 * for bad usage. Written in C with no runtime of its
 * own beyond msvcrt, so that the host itself takes nothing per cycle. */
#define COBJMACROS
#include "nuvoem.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

typedef struct Counts
{
    DWORD tlsSlots;     /* TLS slots in use */
    DWORD handles;      /* the lowest free handle value */
    SIZE_T heapBytes;   /* busy bytes in every heap of the process */
    SIZE_T heapBlocks;
} Counts;

/* The TLS slots in use: every free slot is taken, counted and given back. */
static DWORD UsedTlsSlots(void)
{
    static DWORD taken[TLS_MINIMUM_AVAILABLE + 1088];
    DWORD count = 0;
    DWORD i;
    while (count < sizeof taken / sizeof taken[0])
    {
        const DWORD slot = TlsAlloc();
        if (slot == TLS_OUT_OF_INDEXES)
        {
            break;
        }
        taken[count++] = slot;
    }
    for (i = 0; i < count; ++i)
    {
        TlsFree(taken[i]);
    }
    return (DWORD)(sizeof taken / sizeof taken[0]) - count;
}

/* The lowest free handle value: the handle table hands out its lowest free
 * entry, so a handle lost per cycle pushes it up. */
static DWORD LowestFreeHandle(void)
{
    HANDLE probe = CreateEventW(NULL, TRUE, FALSE, NULL);
    const DWORD value = (DWORD)(ULONG_PTR)probe;
    CloseHandle(probe);
    return value;
}

static void TakeCounts(Counts* counts)
{
    HANDLE heaps[256];
    DWORD heapCount = GetProcessHeaps(256, heaps);
    DWORD i;
    memset(counts, 0, sizeof *counts);
    counts->tlsSlots = UsedTlsSlots();
    counts->handles = LowestFreeHandle();
    if (heapCount > 256)
    {
        heapCount = 256;
    }
    for (i = 0; i < heapCount; ++i)
    {
        PROCESS_HEAP_ENTRY entry;
        entry.lpData = NULL;
        if (!HeapLock(heaps[i]))
        {
            continue;
        }
        while (HeapWalk(heaps[i], &entry))
        {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
            {
                counts->heapBytes += entry.cbData;
                counts->heapBlocks += 1;
            }
        }
        HeapUnlock(heaps[i]);
    }
}

typedef LONG(WINAPI* ProbeThrowFunction)(LONG depth);
static const LONG kProbeDepth = 3;

/* One cycle; 0 on success, else a short reason. */
static const char* RunCycle(const wchar_t* dllPath, wchar_t** codes, int codeCount, int probe)
{
    HMODULE module = LoadLibraryW(dllPath);
    PFN_NUVOEM_GET_FACTORY getFactory;
    PFN_NUVOEM_GET_OBJECT_COUNT getObjectCount;
    const char* failure = NULL;
    if (module == NULL)
    {
        return "LoadLibraryW failed";
    }
    getFactory = (PFN_NUVOEM_GET_FACTORY)(void*)GetProcAddress(module, NUVOEM_GET_FACTORY_NAME);
    getObjectCount =
        (PFN_NUVOEM_GET_OBJECT_COUNT)(void*)GetProcAddress(module, NUVOEM_GET_OBJECT_COUNT_NAME);
    if (probe)
    {
        const ProbeThrowFunction probeThrow = (ProbeThrowFunction)(void*)GetProcAddress(module, "ProbeThrow");
        if (probeThrow == NULL)
        {
            failure = "no ProbeThrow";
        }
        else if (probeThrow(kProbeDepth) != (LONG)0x80040000L + kProbeDepth - 1)
        {
            failure = "ProbeThrow did not catch what it threw";
        }
    }
    else if (getFactory != NULL && getObjectCount != NULL)
    {
        IKroFactory2* factory = NULL;
        INUVOEMInfoAll* info = NULL;
        int i;
        if (KRO_FAILED(getFactory(&CLSID_NUVOEMInfoAll, (void**)&factory)))
        {
            failure = "GetFactory failed";
        }
        else
        {
            if (KRO_FAILED(IKroFactory2_CreateInstance(factory, &IID_INUVOEMInfoAll, (void**)&info)))
            {
                failure = "CreateInstance failed";
            }
            else
            {
                for (i = 0; i < codeCount; ++i)
                {
                    wchar_t tag[256] = L"";
                    INUVOEMInfoAll_GetOEMVendorTag(info, codes[i], tag, 256);
                }
                INUVOEMInfoAll_Release(info);
            }
            IKroFactory2_Release(factory);
        }
        if (failure == NULL && getObjectCount() != 0)
        {
            failure = "objects left alive";
        }
    }
    if (!FreeLibrary(module))
    {
        failure = "FreeLibrary failed";
    }
    return failure;
}

static void PrintCounts(const char* name, const Counts* counts)
{
    printf("  %-6s TLS slots %lu, lowest free handle %lu, heap %lu bytes in %lu blocks\n", name,
           (unsigned long)counts->tlsSlots, (unsigned long)counts->handles,
           (unsigned long)counts->heapBytes, (unsigned long)counts->heapBlocks);
}

static long Grown(SIZE_T after, SIZE_T before)
{
    return after >= before ? (long)(after - before) : -(long)(before - after);
}

int wmain(int argc, wchar_t** argv)
{
    wchar_t dllPath[MAX_PATH] = L"";
    long cycles = 1000;
    long warmup = 100;
    int json = 0;
    int probe = 0;
    wchar_t* codes[16];
    int codeCount = 0;
    Counts before, after;
    long cycle;
    const char* failure = NULL;
    long failedCycle = 0;
    int i;
    int flat;
    int steady;

    for (i = 1; i < argc; ++i)
    {
        if (wcscmp(argv[i], L"--dll") == 0 && i + 1 < argc)
        {
            wcsncpy(dllPath, argv[++i], MAX_PATH - 1);
        }
        else if (wcscmp(argv[i], L"--cycles") == 0 && i + 1 < argc)
        {
            cycles = wcstol(argv[++i], NULL, 10);
        }
        else if (wcscmp(argv[i], L"--warmup") == 0 && i + 1 < argc)
        {
            warmup = wcstol(argv[++i], NULL, 10);
        }
        else if (wcscmp(argv[i], L"--json") == 0)
        {
            json = 1;
        }
        else if (wcscmp(argv[i], L"--probe") == 0)
        {
            probe = 1;
        }
        else if (argv[i][0] != L'-' && codeCount < 16)
        {
            codes[codeCount++] = argv[i];
        }
        else
        {
            fprintf(stderr, "usage: nuvoem_cycle [--dll PATH] [--cycles N] [--warmup N] [--json] [--probe] [CODE ...]\n");
            return 2;
        }
    }
    if (dllPath[0] == L'\0')
    {
        /* NUVOEM.dll beside this program. */
        DWORD length = GetModuleFileNameW(NULL, dllPath, MAX_PATH);
        while (length > 0 && dllPath[length - 1] != L'\\' && dllPath[length - 1] != L'/')
        {
            --length;
        }
        dllPath[length] = L'\0';
        wcsncat(dllPath, L"NUVOEM.dll", MAX_PATH - 1 - length);
    }
    if (cycles < 1 || warmup < 1)
    {
        fprintf(stderr, "nuvoem_cycle: --cycles and --warmup need a positive count\n");
        return 2;
    }

    TakeCounts(&before);
    for (cycle = 0; cycle < warmup + cycles && failure == NULL; ++cycle)
    {
        if (cycle == warmup)
        {
            TakeCounts(&before);
        }
        failure = RunCycle(dllPath, codes, codeCount, probe);
        failedCycle = cycle + 1;
    }
    TakeCounts(&after);

    {
        const long tlsLost = Grown(after.tlsSlots, before.tlsSlots);
        /* Handle values step by 4. */
        const long handlesLost = Grown(after.handles, before.handles) / 4;
        const long bytesLost = Grown(after.heapBytes, before.heapBytes);
        const long blocksLost = Grown(after.heapBlocks, before.heapBlocks);
        flat = failure == NULL && tlsLost <= 0 && handlesLost <= 0 && bytesLost <= 0 && blocksLost <= 0;
        steady = failure == NULL && tlsLost * 20 < cycles && handlesLost * 20 < cycles
            && blocksLost * 20 < cycles && bytesLost < cycles;
        if (json)
        {
            printf("{\"dll\": \"%ls\", \"cycles\": %ld, \"codes\": %d, \"tls_slots_lost\": %ld, "
                   "\"handles_lost\": %ld, \"heap_bytes_lost\": %ld, \"heap_blocks_lost\": %ld, "
                   "\"failure\": %s%s%s, \"flat\": %s, \"steady\": %s}\n",
                   wcsrchr(dllPath, L'\\') ? wcsrchr(dllPath, L'\\') + 1 : dllPath, cycles, codeCount,
                   tlsLost, handlesLost, bytesLost, blocksLost,
                   failure ? "\"" : "", failure ? failure : "null", failure ? "\"" : "",
                   flat ? "true" : "false", steady ? "true" : "false");
        }
        else
        {
            printf("%ls: %ld cycles after %ld warm-up cycles, %d codes a cycle\n", dllPath, cycles, warmup,
                   codeCount);
            PrintCounts("before", &before);
            PrintCounts("after", &after);
            if (failure != NULL)
            {
                printf("  cycle %ld failed: %s\n", failedCycle, failure);
            }
            printf("%s\n", failure != NULL ? "FAILED" : flat ? "flat" : steady ? "steady (grew once, nothing lost per cycle)" : "LOSES PER CYCLE");
        }
    }
    return steady ? 0 : 1;
}
