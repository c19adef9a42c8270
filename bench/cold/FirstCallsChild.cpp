// A fresh process that makes the first call of one code through NUVOEM.dll
// and the first bare calls of the same code, in the order it is given, and
// prints both times: "LIBRARY_US BARE_US SAME" (SAME 1 when both left the
// same buffer). Whichever goes first pays the process's one-time costs
// (the first profile read, the first shell folder lookup, COM's start), so
// the benchmark runs half its processes in each order.
//
//   nuvoem_cold_first CODE library-first|bare-first
//
// The library is loaded and its object created before either call: the
// load is measured apart. Exit status 0, 2 for bad usage or no library.
#include "BareCalls.h"
#include "PairRunner.h"

#include "nuvoem.h"
#include "support/NuvoemLibrary.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace
{
const uint32_t kTagChars = 256;

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const CodeCalls* const calls = argc == 3 ? FindBareCodeCalls(argv[1]) : nullptr;
    const bool libraryFirst = argc == 3 && std::wcscmp(argv[2], L"library-first") == 0;
    if (calls == nullptr || (!libraryFirst && std::wcscmp(argv[2], L"bare-first") != 0))
    {
        std::fprintf(stderr, "usage: nuvoem_cold_first 016|006|002|001 library-first|bare-first\n");
        return 2;
    }
    const CNuvoemLibrary nuvoem(L"..\\NUVOEM.dll");
    INUVOEMInfoAll* const info = nuvoem.IsLoaded() ? nuvoem.CreateInfoAll() : nullptr;
    if (info == nullptr)
    {
        std::fprintf(stderr, "nuvoem_cold_first: cannot load ..\\NUVOEM.dll\n");
        return 2;
    }
    // Canary-filled, so that a side that writes nothing shows as well.
    std::wstring libraryBuffer(kTagChars, L'#');
    std::wstring bareBuffer(kTagChars, L'#');
    const auto library = [&] {
        const double start = NowMicroseconds();
        info->GetOEMVendorTag(calls->code, &libraryBuffer[0], kTagChars);
        return NowMicroseconds() - start;
    };
    const auto bare = [&] {
        const double start = NowMicroseconds();
        calls->bare(&bareBuffer[0], kTagChars);
        return NowMicroseconds() - start;
    };
    double libraryUs;
    double bareUs;
    if (libraryFirst)
    {
        libraryUs = library();
        bareUs = bare();
    }
    else
    {
        bareUs = bare();
        libraryUs = library();
    }
    info->Release();
    std::printf("%.1f %.1f %d\n", libraryUs, bareUs, libraryBuffer == bareBuffer ? 1 : 0);
    return 0;
}
