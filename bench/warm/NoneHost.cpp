// One side of a warm pair in a host that holds none of the shell, user and
// COM libraries: this program imports only kernel32 and msvcrt, and its
// bare calls load those libraries on first use and keep them
// (BareImport.h). The benchmark starts one process per side, both of this
// program, and asks each in turn for a sample, so that the two sides
// alternate call by call as the in-process pairs do.
//
//   nuvoem_warm_none library|bare|bare-beside-library CODE
//
// bare-beside-library: the bare calls in a process that has NUVOEM.dll
// loaded and its object created, never called: the control for what the
// library's mere presence costs other DLL loads in the process.
//
// Makes the first call untimed (it is the cold section's), then prints
// "ready TAG" with what the call left in a canary-filled buffer. Then, for
// every line "CALLS" read from standard input, makes that many calls and
// prints "MICROSECONDS LOADS": the time they took and the system libraries
// the loader mapped meanwhile. Ends at the end of its input. Exit status 0, 2 for bad
// usage or no library.
#include "BareCalls.h"
#include "PairRunner.h"

#include "nuvoem.h"
#include "support/DllLoadCounter.h"
#include "support/NuvoemLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>

namespace
{
const uint32_t kTagChars = 256;

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const CodeCalls* const calls = argc == 3 ? FindBareCodeCalls(argv[2]) : nullptr;
    const bool librarySide = argc == 3 && std::wcscmp(argv[1], L"library") == 0;
    const bool besideLibrary = argc == 3 && std::wcscmp(argv[1], L"bare-beside-library") == 0;
    if (calls == nullptr || (!librarySide && !besideLibrary && std::wcscmp(argv[1], L"bare") != 0))
    {
        std::fprintf(stderr, "usage: nuvoem_warm_none library|bare|bare-beside-library 016|006|002|001\n");
        return 2;
    }
    const CDllLoadCounter loads;
    if (!loads.IsCounting())
    {
        std::fprintf(stderr, "nuvoem_warm_none: no loader notifications\n");
        return 2;
    }
    // The plain bare side's process is a host without NUVOEM.dll.
    std::unique_ptr<CNuvoemLibrary> nuvoem;
    INUVOEMInfoAll* info = nullptr;
    if (librarySide || besideLibrary)
    {
        nuvoem.reset(new CNuvoemLibrary(L"..\\NUVOEM.dll"));
        info = nuvoem->IsLoaded() ? nuvoem->CreateInfoAll() : nullptr;
        if (info == nullptr)
        {
            std::fprintf(stderr, "nuvoem_warm_none: cannot load ..\\NUVOEM.dll\n");
            return 2;
        }
    }
    wchar_t buffer[kTagChars];
    const std::function<void()> call = [&] {
        if (librarySide)
        {
            info->GetOEMVendorTag(calls->code, buffer, kTagChars);
        }
        else
        {
            calls->bare(buffer, kTagChars);
        }
    };

    std::wstring first(kTagChars, L'#');
    first.back() = L'\0';
    std::wmemcpy(buffer, first.c_str(), kTagChars);
    call();
    std::printf("ready %ls\n", buffer);
    std::fflush(stdout);

    char line[32];
    while (std::fgets(line, sizeof(line), stdin) != nullptr)
    {
        const int count = std::atoi(line);
        const LONG loadsBefore = loads.SystemLoads();
        const double start = NowMicroseconds();
        for (int i = 0; i < count; ++i)
        {
            call();
        }
        const double elapsed = NowMicroseconds() - start;
        std::printf("%.3f %ld\n", elapsed, static_cast<long>(loads.SystemLoads() - loadsBefore));
        std::fflush(stdout);
    }
    if (info != nullptr)
    {
        info->Release();
    }
    return 0;
}
