/* A fresh process that loads one DLL and unloads it again, and prints how
 * long each call took: "LOAD_US FREE_US". Written in C on msvcrt alone, as
 * the cycle program is, so that the process has nothing loaded beyond what
 * every MinGW program has when the DLL comes in.
 *
 *   nuvoem_cold_load DLL-PATH
 *
 * Exit status 0, or 1 when the DLL does not load. */
#include <windows.h>

#include <stdio.h>

static double Microseconds(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER frequency)
{
    return (double)(to.QuadPart - from.QuadPart) * 1e6 / (double)frequency.QuadPart;
}

int wmain(int argc, wchar_t** argv)
{
    LARGE_INTEGER frequency, start, loaded, freed;
    HMODULE module;
    if (argc != 2)
    {
        fprintf(stderr, "usage: nuvoem_cold_load DLL-PATH\n");
        return 2;
    }
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    module = LoadLibraryW(argv[1]);
    QueryPerformanceCounter(&loaded);
    if (module == NULL)
    {
        fprintf(stderr, "nuvoem_cold_load: cannot load %ls, error %lu\n", argv[1], GetLastError());
        return 1;
    }
    FreeLibrary(module);
    QueryPerformanceCounter(&freed);
    printf("%.1f %.1f\n", Microseconds(start, loaded, frequency), Microseconds(loaded, freed, frequency));
    return 0;
}
