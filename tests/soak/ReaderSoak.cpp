// A soak of the readers, not a test: run by hand, in a Wine prefix of its
// own (tests/own-prefix.sh), because it lays files at the makers' paths.
//
// reader-soak replace SECONDS THREADS
//   THREADS threads call "016" and "002" through NUVOEM.dll while another
//   replaces partner.ini and Brand.ini whole (a new file renamed over the
//   old one) every 2 ms, between two versions. Counts every answer: one
//   version's tag, a documented failure, or torn (anything else).
// reader-soak refusals SECONDS THREADS
//   For each of PSIP.INI ("006"), partner.ini ("016") and Brand.ini
//   ("002") in turn: THREADS threads read that one code while a maker's
//   updater replaces the file whole (temp file, then MoveFileExW with
//   MOVEFILE_REPLACE_EXISTING) every 100 ms for SECONDS seconds. Counts
//   the replacements the readers' opens refused, by error.
// reader-soak memory MEGABYTES
//   The peak working set of an "006" call on a one-line PSIP.INI, then on
//   one of MEGABYTES MB of tag lines (deleted after).
#include "support/NuvoemLibrary.h"

#include <windows.h>
#include <psapi.h>
#include <shlobj.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const wchar_t kPartnerIni[] = L"C:\\windows\\system32\\partner.ini";
const wchar_t kBrandIni[] = L"C:\\System.SAV\\Brand.ini";
// Every value differs between the two versions, so an answer mixed from both matches neither tag.
// The expected tag is the values joined in file order.
const char* const kPartnerVersions[] = {
    "[General]\r\nMfg=GWA1111\r\nModel=MA22222\r\nYear=YB33333\r\nQuarter=Q1\r\nSystemType=S1\r\nChannel=C1\r\nLanguage=L1\r\n",
    "[General]\r\nMfg=GWB4444\r\nModel=MB55555\r\nYear=YC66666\r\nQuarter=Q2\r\nSystemType=S2\r\nChannel=C2\r\nLanguage=L2\r\n",
};
const wchar_t* const kPartnerTags[] = {L"GWA1111MA22222YB33333Q1S1C1L1", L"GWB4444MB55555YC66666Q2S2C2L2"};
const char* const kBrandVersions[] = {
    "[General]\r\nTargetMarket=1\r\nPlatformType=2\r\nDeliveryType=3\r\nBrandType=4\r\n",
    "[General]\r\nTargetMarket=5\r\nPlatformType=6\r\nDeliveryType=7\r\n",
};
// Read in groups of four digits, the first tag ends in the values 1 to 4. The second version has
// no BrandType: its tag has a fourth FF01 and ends in 5, 6, 7.
const wchar_t* const kBrandTags[] = {L"000CFF01FF01FF010001000200030004", L"000AFF01FF01FF01FF01000500060007"};

// CREATE_ALWAYS empties an existing file first, and share mode 0 keeps others from opening it
// until it is closed. A short write counts as a failure.
bool WriteWhole(const wchar_t* path, const std::string& text)
{
    const HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        return false;
    }
    DWORD written = 0;
    const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == text.size();
}

// Written beside it, then renamed over it: the file is always one version.
bool Replace(const wchar_t* path, const std::string& text)
{
    // The same folder means the same volume, so the move is a rename and not a copy. If it fails,
    // the old version stays in place.
    const std::wstring temporary = std::wstring(path) + L".new";
    return WriteWhole(temporary.c_str(), text)
        && MoveFileExW(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING) != FALSE;
}

struct CCounts
{
    std::atomic<long> versionTags{0};
    std::atomic<long> failures{0};
    std::atomic<long> torn{0};
};

// One instance is shared by all threads of a run. info and endTick are set before the first thread
// starts and only read by the threads; what changes during the run is atomic.
struct CSoak
{
    INUVOEMInfoAll* info = nullptr;
    DWORD endTick = 0;
    std::atomic<bool> done{false};
    CCounts partner;
    CCounts brand;
};

// Sorts one answer into exactly one counter. A success must equal one of the two tags in full:
// S_OK with the Mfg of one version and the Model of the other is torn, and so is a failure code
// the caller does not list as documented.
void Count(CCounts& counts, HRESULT hr, const wchar_t* tag, const wchar_t* const (&tags)[2], bool failureDocumented)
{
    if (SUCCEEDED(hr) ? (std::wcscmp(tag, tags[0]) == 0 || std::wcscmp(tag, tags[1]) == 0) : false)
    {
        ++counts.versionTags;
    }
    else if (FAILED(hr) && failureDocumented)
    {
        ++counts.failures;
    }
    else
    {
        // The value the atomic increment returns decides, so each source prints five lines at
        // most, however many threads get here at once.
        if (++counts.torn <= 5)
        {
            std::printf("torn: 0x%08lX \"%ls\"\n", static_cast<unsigned long>(hr), tag);
        }
    }
}

DWORD WINAPI Caller(void* context)
{
    CSoak& soak = *static_cast<CSoak*>(context);
    // The signed difference holds across the wrap of the tick count: at tick 0xFFFFFFF0 with the
    // end at 0x10 it is -32, so the loop goes on.
    while (static_cast<LONG>(GetTickCount() - soak.endTick) < 0)
    {
        wchar_t buffer[64] = L"";
        HRESULT hr = soak.info->GetOEMVendorTag(NUVOEM_VENDOR_GATEWAY, buffer, 64);
        // A file that kept changing, or one caught mid-rename.
        Count(soak.partner, hr, buffer, kPartnerTags,
              hr == HRESULT_FROM_WIN32(ERROR_RETRY) || hr == HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION));
        // Emptied so that the partner tag cannot pass for this call's answer when the call writes
        // nothing.
        buffer[0] = L'\0';
        hr = soak.info->GetOEMVendorTag(NUVOEM_VENDOR_HP, buffer, 64);
        // HP's one failure: every source failed.
        Count(soak.brand, hr, buffer, kBrandTags, hr == E_FAIL);
    }
    return 0;
}

DWORD WINAPI Writer(void* context)
{
    CSoak& soak = *static_cast<CSoak*>(context);
    // Starts at 1 because Replacement has already written version 0 of both files. The partner
    // file changes every round, the brand file every third (rounds 3 to 5 have version 1, 6 to 8
    // version 0), so the pairs vary. A replacement that fails is left to a later round.
    for (unsigned round = 1; !soak.done; ++round)
    {
        Replace(kPartnerIni, kPartnerVersions[round % 2]);
        Replace(kBrandIni, kBrandVersions[(round / 3) % 2]);
        Sleep(2);
    }
    return 0;
}

// Returns 0 when no answer was torn, 1 when one was, and 2 when the soak could not be set up.
int Replacement(int seconds, int threads)
{
    CreateDirectoryW(L"C:\\System.SAV", nullptr);
    if (!WriteWhole(kPartnerIni, kPartnerVersions[0]) || !WriteWhole(kBrandIni, kBrandVersions[0]))
    {
        std::printf("cannot write the files\n");
        return 2;
    }
    CNuvoemLibrary library;
    CSoak soak;
    soak.info = library.IsLoaded() ? library.CreateInfoAll() : nullptr;
    if (soak.info == nullptr)
    {
        std::printf("cannot load NUVOEM.dll\n");
        return 2;
    }
    soak.endTick = GetTickCount() + static_cast<DWORD>(seconds) * 1000;
    const HANDLE writer = CreateThread(nullptr, 0, &Writer, &soak, 0, nullptr);
    std::vector<HANDLE> callers;
    for (int i = 0; i < threads; ++i)
    {
        callers.push_back(CreateThread(nullptr, 0, &Caller, &soak, 0, nullptr));
    }
    for (HANDLE caller : callers)
    {
        WaitForSingleObject(caller, INFINITE);
        CloseHandle(caller);
    }
    // Set only after the last caller has ended, so the files keep changing for as long as anyone
    // reads. The writer must be gone before the files are deleted, or it would create them again.
    soak.done = true;
    WaitForSingleObject(writer, INFINITE);
    CloseHandle(writer);
    soak.info->Release();
    DeleteFileW(kPartnerIni);
    DeleteFileW(kBrandIni);
    std::printf("%d threads, %d s\n", threads, seconds);
    std::printf("016: %ld version tags, %ld documented failures, %ld torn\n", soak.partner.versionTags.load(),
                soak.partner.failures.load(), soak.partner.torn.load());
    std::printf("002: %ld version tags, %ld documented failures, %ld torn\n", soak.brand.versionTags.load(),
                soak.brand.failures.load(), soak.brand.torn.load());
    return soak.partner.torn == 0 && soak.brand.torn == 0 ? 0 : 1;
}

std::wstring IntelFolder()
{
    wchar_t folder[MAX_PATH + 1] = L"";
    SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, SHGFP_TYPE_CURRENT, folder);
    return std::wstring(folder) + L"\\intel";
}

struct CUpdaterTrial
{
    const wchar_t* code;
    std::wstring path;
    const char* versions[2];
};

struct CUpdaterRun
{
    INUVOEMInfoAll* info = nullptr;
    const wchar_t* code = nullptr;
    std::atomic<bool> done{false};
    std::atomic<long> calls{0};
};

DWORD WINAPI TrialCaller(void* context)
{
    CUpdaterRun& run = *static_cast<CUpdaterRun*>(context);
    while (!run.done)
    {
        wchar_t buffer[64] = L"";
        run.info->GetOEMVendorTag(run.code, buffer, 64);
        ++run.calls;
    }
    return 0;
}

// One file's trial: replacements tried and refused (by error code).
void RunUpdaterTrial(INUVOEMInfoAll* info, const CUpdaterTrial& trial, int seconds, int threads)
{
    WriteWhole(trial.path.c_str(), trial.versions[0]);
    CUpdaterRun run;
    run.info = info;
    run.code = trial.code;
    std::vector<HANDLE> callers;
    for (int i = 0; i < threads; ++i)
    {
        callers.push_back(CreateThread(nullptr, 0, &TrialCaller, &run, 0, nullptr));
    }
    const std::wstring temporary = trial.path + L".new";
    long tried = 0;
    long refused = 0;
    DWORD firstError = ERROR_SUCCESS;
    const DWORD end = GetTickCount() + static_cast<DWORD>(seconds) * 1000;
    for (unsigned round = 1; static_cast<LONG>(GetTickCount() - end) < 0; ++round)
    {
        Sleep(100);
        if (!WriteWhole(temporary.c_str(), trial.versions[round % 2]))
        {
            continue;
        }
        ++tried;
        if (!MoveFileExW(temporary.c_str(), trial.path.c_str(), MOVEFILE_REPLACE_EXISTING))
        {
            ++refused;
            firstError = firstError == ERROR_SUCCESS ? GetLastError() : firstError;
        }
    }
    run.done = true;
    for (HANDLE caller : callers)
    {
        WaitForSingleObject(caller, INFINITE);
        CloseHandle(caller);
    }
    DeleteFileW(temporary.c_str());
    DeleteFileW(trial.path.c_str());
    std::printf("%ls %ls: %ld of %ld replacements refused (first error %lu), %ld calls\n", trial.code,
                trial.path.c_str(), refused, tried, static_cast<unsigned long>(firstError), run.calls.load());
}

int Refusals(int seconds, int threads)
{
    CreateDirectoryW(L"C:\\System.SAV", nullptr);
    CreateDirectoryW(IntelFolder().c_str(), nullptr);
    CNuvoemLibrary library;
    INUVOEMInfoAll* info = library.IsLoaded() ? library.CreateInfoAll() : nullptr;
    if (info == nullptr)
    {
        std::printf("cannot load NUVOEM.dll\n");
        return 2;
    }
    const CUpdaterTrial trials[] = {
        {NUVOEM_VENDOR_INTEL, IntelFolder() + L"\\PSIP.INI", {"VendorTag=INTEL-A\r\n", "VendorTag=INTEL-B\r\n"}},
        {NUVOEM_VENDOR_GATEWAY, kPartnerIni, {kPartnerVersions[0], kPartnerVersions[1]}},
        {NUVOEM_VENDOR_HP, kBrandIni, {kBrandVersions[0], kBrandVersions[1]}},
    };
    std::printf("%d threads, a replacement every 100 ms for %d s\n", threads, seconds);
    for (const CUpdaterTrial& trial : trials)
    {
        RunUpdaterTrial(info, trial, seconds, threads);
    }
    info->Release();
    return 0;
}

// The peak covers the life of the process and never falls, so Memory has to measure the small file
// before the large one.
SIZE_T PeakWorkingSet()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakWorkingSetSize;
}

int Memory(unsigned megabytes)
{
    const std::wstring intel = IntelFolder();
    const std::wstring psip = intel + L"\\PSIP.INI";
    CreateDirectoryW(intel.c_str(), nullptr);
    CNuvoemLibrary library;
    INUVOEMInfoAll* info = library.IsLoaded() ? library.CreateInfoAll() : nullptr;
    if (info == nullptr)
    {
        std::printf("cannot load NUVOEM.dll\n");
        return 2;
    }
    const std::string line = "VendorTag=" + std::string(80, 'v') + "\r\n";
    wchar_t buffer[256] = L"";
    WriteWhole(psip.c_str(), line);
    HRESULT hr = info->GetOEMVendorTag(NUVOEM_VENDOR_INTEL, buffer, 256);
    const SIZE_T normal = PeakWorkingSet();
    std::printf("one line: 0x%08lX, %zu characters, peak working set %zu KB\n", static_cast<unsigned long>(hr),
                std::wcslen(buffer), normal / 1024);

    // Written in blocks, so the soak itself stays small.
    {
        const HANDLE file = CreateFileW(psip.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                        nullptr);
        std::string block;
        while (block.size() < (1u << 20))
        {
            block += line;
        }
        for (unsigned long long written = 0; written < (static_cast<unsigned long long>(megabytes) << 20);
             written += block.size())
        {
            DWORD count = 0;
            WriteFile(file, block.data(), static_cast<DWORD>(block.size()), &count, nullptr);
        }
        CloseHandle(file);
    }
    const DWORD start = GetTickCount();
    buffer[0] = L'\0';
    hr = info->GetOEMVendorTag(NUVOEM_VENDOR_INTEL, buffer, 256);
    const DWORD elapsed = GetTickCount() - start;
    const SIZE_T huge = PeakWorkingSet();
    std::printf("%u MB: 0x%08lX, %zu characters, %lu ms, peak working set %zu KB (+%zu KB)\n", megabytes,
                static_cast<unsigned long>(hr), std::wcslen(buffer), static_cast<unsigned long>(elapsed),
                huge / 1024, (huge - normal) / 1024);
    DeleteFileW(psip.c_str());
    info->Release();
    return hr == S_OK && std::wcslen(buffer) == 255 && huge - normal <= (8u << 20) ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "replace")
    {
        return Replacement(std::atoi(argv[2]), std::atoi(argv[3]));
    }
    if (argc == 4 && std::string(argv[1]) == "refusals")
    {
        return Refusals(std::atoi(argv[2]), std::atoi(argv[3]));
    }
    if (argc == 3 && std::string(argv[1]) == "memory")
    {
        return Memory(static_cast<unsigned>(std::atoi(argv[2])));
    }
    std::printf("usage: reader-soak replace SECONDS THREADS | refusals SECONDS THREADS | memory MEGABYTES\n");
    return 2;
}
