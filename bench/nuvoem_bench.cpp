// nuvoem_bench: what NUVOEM.dll costs next to the bare platform calls it
// must make, measured side by side: warm calls in this process (a host
// that holds the shell, user and COM libraries) and in pairs of child
// processes that hold none of them (ChildSide.h), then the cold section in
// fresh child processes (ColdRunner.h). Lays its own fixtures in the prefix
// it runs in and plants the fake maker libraries beside itself. Prints a
// table, or with --json one document
// {"pairs": [{"name", "library_us", "bare_us", "ratio", "library_loads_per_call",
//             "bare_loads_per_call"}, ...],
//  "cold": {"load": ..., "processes": [...], "first_calls": [...]}}.
// --soak runs the load/unload soak alone ("cold": {..., "soak": ...}).
// A figure that could not be measured carries "error" instead; the exit
// status is then 1, and standard error names each such figure.
#include "BareCalls.h"
#include "BenchFixtures.h"
#include "ChildSide.h"
#include "ColdRunner.h"
#include "PairRunner.h"

#include "nuvoem.h"
#include "support/NuvoemLibrary.h"
#include "support/TestThread.h"
#include "vendors/FakeWmiProvider.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
const uint32_t kTagChars = 256;
constexpr double kVendorGoal = 1.05;
constexpr double kFrameworkGoal = 1.2;
// The cold section's goals: NUVOEM.dll's load against the empty C++ DLL of
// the same toolchain, a one-code host process against its bare twin, a
// first call against the first bare calls.
constexpr double kColdLoadGoal = 1.5;
constexpr double kColdProcessGoal = 1.1;
constexpr double kColdFirstCallGoal = 1.05;
// Samples of the cold section: rounds of one process per DLL, pairs of
// processes, first-call processes (half in each order).
constexpr int kColdLoadRounds = 300;
constexpr int kColdProcessPairs = 200;
constexpr int kColdFirstCallProcesses = 200;
// The soak: cycles, and the time they may take on one architecture.
constexpr long kSoakCycles = 100000;
constexpr double kSoakBudgetSeconds = 15 * 60;
// NUVOEM.dll in the build folder, as seen from the benchmark's own.
const wchar_t kLibraryPath[] = L"..\\NUVOEM.dll";
const wchar_t kCycleProgramPath[] = L"..\\cycle\\nuvoem_cycle.exe";

// Runs one call of each side into a canary-filled buffer and says what the
// library answered, and whether the bare calls left the same buffer.
std::string Outcome(const std::function<HRESULT(wchar_t*)>& library,
                    const std::function<void(wchar_t*)>& bare)
{
    std::wstring libraryBuffer(kTagChars, L'#');
    std::wstring bareBuffer(kTagChars, L'#');
    const HRESULT hr = library(&libraryBuffer[0]);
    bare(&bareBuffer[0]);
    char text[160];
    if (SUCCEEDED(hr))
    {
        std::snprintf(text, sizeof(text), "tag \"%ls\"", libraryBuffer.c_str());
    }
    else
    {
        std::snprintf(text, sizeof(text), "fails 0x%08lX", static_cast<unsigned long>(hr));
    }
    std::string outcome = text;
    if (libraryBuffer != bareBuffer)
    {
        outcome += "; BARE CALLS LEAVE ANOTHER BUFFER";
        std::fprintf(stderr, "nuvoem_bench: the bare calls leave another buffer: \"%ls\"\n",
                     bareBuffer.c_str());
    }
    return outcome;
}

// N persistent threads that run one task at once. Each thread times its own
// part; a run lasts from the first thread's start to the last one's end,
// so the signalling between runs is not counted.
class CThreadGang
{
public:
    explicit CThreadGang(int threads)
        : m_slots(threads), m_allDone(CreateEventW(nullptr, FALSE, FALSE, nullptr))
    {
        for (int i = 0; i < threads; ++i)
        {
            m_workers.push_back(std::make_unique<CTestThread>([this, i] { Work(i); }));
        }
    }
    ~CThreadGang()
    {
        m_stop = true;
        ++m_generation;
        for (const auto& worker : m_workers)
        {
            worker->Join();
        }
        CloseHandle(m_allDone);
    }
    CThreadGang(const CThreadGang&) = delete;
    CThreadGang& operator=(const CThreadGang&) = delete;

    double Run(const std::function<void(int)>& task, int calls)
    {
        m_task = &task;
        m_calls = calls;
        m_done = 0;
        ++m_generation;
        // Waits without spinning, so that this thread takes no share of a
        // processor core that a worker runs on.
        WaitForSingleObject(m_allDone, INFINITE);
        double start = m_slots[0].start;
        double end = m_slots[0].end;
        for (const Slot& slot : m_slots)
        {
            start = std::min(start, slot.start);
            end = std::max(end, slot.end);
        }
        return end - start;
    }

private:
    // One cache line each, so that the threads' own timings do not touch
    // each other's lines.
    struct alignas(64) Slot
    {
        double start = 0;
        double end = 0;
    };

    void Work(int index)
    {
        unsigned seen = 0;
        for (;;)
        {
            // Spinning, not sleeping: every thread starts within moments
            // of the others.
            while (m_generation.load() == seen)
            {
                YieldProcessor();
            }
            seen = m_generation.load();
            if (m_stop)
            {
                return;
            }
            m_slots[index].start = NowMicroseconds();
            (*m_task)(m_calls);
            m_slots[index].end = NowMicroseconds();
            if (++m_done == static_cast<int>(m_slots.size()))
            {
                SetEvent(m_allDone);
            }
        }
    }

    std::vector<Slot> m_slots;
    const HANDLE m_allDone;
    std::vector<std::unique_ptr<CTestThread>> m_workers;
    std::atomic<unsigned> m_generation{0};
    std::atomic<int> m_done{0};
    std::atomic<bool> m_stop{false};
    const std::function<void(int)>* m_task = nullptr;
    int m_calls = 0;
};

// The same allocations as a factory and an object: two table pointers, a
// reference count and a link each.
struct SameSizeAsAFrameworkObject
{
    void* primaryTable;
    void* interfaceTable;
    LONG refCount;
    void* link;
};

// Where the bare allocations go, so that the compiler cannot leave them out.
void* volatile g_allocationSink = nullptr;

// The bare side's shared variable, alone on its cache line.
struct alignas(64) SharedCount
{
    LONG volatile value = 1;
};
SharedCount g_sharedCount;

// What a user would run for the Dell tag. Wine's wmic has no
// "systemenclosure" alias; the path form runs the same query.
void RunWmic()
{
    wchar_t commandLine[] = L"wmic path Win32_SystemEnclosure get SerialNumber";
    SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
    const HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inheritable, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = nul;
    startup.hStdError = nul;
    PROCESS_INFORMATION process = {};
    if (CreateProcessW(nullptr, commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
    {
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(nul);
}

// Warm pairs in a host that holds none of the shell, user and COM
// libraries: each side in a process of its own (nuvoem_warm_none), both
// started for the pair and asked for samples in turn.
void RunNoneHostPairs(CPairRunner& runner, CFixtures& fixtures, int scale)
{
    struct NoneCase
    {
        const char* name;
        const wchar_t* code;
        int samples;
        std::function<void()> lay;
        const wchar_t* bareSide = L"bare";
    };
    const NoneCase cases[] = {
        {"none/016", NUVOEM_VENDOR_GATEWAY, 1000, [&] { fixtures.WritePartnerIni(); }},
        {"none/006", NUVOEM_VENDOR_INTEL, 2000, [&] { fixtures.WritePsipIni(); }},
        {"none/002/brand-library", NUVOEM_VENDOR_HP, 1000, [&] { fixtures.PlantBrandLibrary("0 2"); }},
        // The control: the bare side's process holds NUVOEM.dll as well,
        // unused, so that each side's load of the maker's library meets the
        // same modules in its process.
        {"none/002/brand-library/bare-beside-library", NUVOEM_VENDOR_HP, 1000, [&] { fixtures.PlantBrandLibrary("0 2"); },
         L"bare-beside-library"},
        {"none/002/brand-file-with-brand-type", NUVOEM_VENDOR_HP, 1000, [&] { fixtures.WriteBrandIni(true); }},
        // Wine's own WMI: the fake provider needs COM in this process.
        {"none/001/wine-wmi", NUVOEM_VENDOR_DELL, 500, [] {}},
    };
    for (const NoneCase& c : cases)
    {
        if (!runner.Wants(c.name))
        {
            continue;
        }
        c.lay();
        {
            const std::wstring program = CColdRunner::QuotedProgramFolderPath(L"nuvoem_warm_none.exe");
            CChildSide library(program + L" library " + c.code);
            CChildSide bare(program + L" " + c.bareSide + L" " + c.code);
            PairSpec pair;
            pair.name = c.name;
            pair.describe = [&] {
                const bool untouched = library.FirstTag().find_first_not_of('#') == std::string::npos;
                std::string outcome = untouched ? "first call: buffer untouched"
                                                : "first call: tag \"" + library.FirstTag() + "\"";
                if (library.FirstTag() != bare.FirstTag())
                {
                    outcome += "; BARE CALLS LEAVE ANOTHER BUFFER";
                    std::fprintf(stderr, "nuvoem_bench: %s: the bare calls leave another buffer: \"%s\"\n", c.name,
                                 bare.FirstTag().c_str());
                }
                return outcome;
            };
            pair.library = [&](int calls) { return library.Sample(calls); };
            pair.bare = [&](int calls) { return bare.Sample(calls); };
            pair.libraryLoads = [&] { return library.Loads(); };
            pair.bareLoads = [&] { return bare.Loads(); };
            pair.failure = [&] { return !library.Error().empty() ? library.Error() : bare.Error(); };
            pair.samples = c.samples / scale;
            pair.goal = kVendorGoal;
            pair.note = "host holds none";
            runner.Run(pair);
        }
        fixtures.RemovePartnerIni();
        fixtures.RemovePsipIni();
        fixtures.RemoveBrandIni();
        fixtures.RemoveMakerLibraries();
    }
}

// The cold section, in fresh processes started from this one.
void RunColdSection(CColdRunner& cold, CFixtures& fixtures, int scale)
{
    const auto here = [](const wchar_t* file) { return CColdRunner::ProgramFolderPath(file); };
    cold.RunLoads("cold/load",
                  {{"NUVOEM.dll", here(kLibraryPath)},
                   {"empty C++ DLL, same runtime", here(L"reference_cxx.dll")},
                   {"C++ DLL with only DllMain", here(L"reference_dllmain.dll")},
                   {"DLL without C runtime", here(L"reference_no_runtime.dll")}},
                  kColdLoadRounds / scale, kColdLoadGoal);

    // Each code in the state of the machine it reads: the maker files laid
    // or the maker libraries planted, then removed again.
    struct ColdCase
    {
        const char* name;
        const wchar_t* code;
        std::function<void()> lay;
    };
    const ColdCase cases[] = {
        {"016", NUVOEM_VENDOR_GATEWAY, [&] { fixtures.WritePartnerIni(); }},
        {"006", NUVOEM_VENDOR_INTEL, [&] { fixtures.WritePsipIni(); }},
        {"002/brand-library", NUVOEM_VENDOR_HP, [&] { fixtures.PlantBrandLibrary("0 2"); }},
        // The machines without HP's libraries: the brand file answers, or nothing does.
        {"002/brand-file", NUVOEM_VENDOR_HP, [&] { fixtures.WriteBrandIni(true); }},
        {"002/nothing", NUVOEM_VENDOR_HP, [] {}},
        // Wine's own WMI: a fresh process cannot have the fake provider registered.
        {"001/wine-wmi", NUVOEM_VENDOR_DELL, [] {}},
    };
    for (const ColdCase& c : cases)
    {
        c.lay();
        const std::wstring host = CColdRunner::QuotedProgramFolderPath(L"nuvoem_cold_host.exe") + L" " + c.code;
        const std::wstring twinName = std::wstring(L"nuvoem_cold_bare_") + c.code + L".exe";
        const std::wstring twin = CColdRunner::QuotedProgramFolderPath(twinName.c_str());
        cold.RunProcesses(std::string("cold/process/") + c.name, host, twin, kColdProcessPairs / scale,
                          kColdProcessGoal);
        cold.RunFirstCalls(std::string("cold/first/") + c.name, c.code, kColdFirstCallProcesses / scale,
                           kColdFirstCallGoal);
        fixtures.RemovePartnerIni();
        fixtures.RemovePsipIni();
        fixtures.RemoveBrandIni();
        fixtures.RemoveMakerLibraries();
    }
}
// Names on standard error each figure that could not be measured; the
// exit status: 1 when there is one.
int ReportFailures(const CPairRunner& runner, const CColdRunner& cold)
{
    std::vector<std::string> failures = runner.Failures();
    const std::vector<std::string> coldFailures = cold.Failures();
    failures.insert(failures.end(), coldFailures.begin(), coldFailures.end());
    for (const std::string& failure : failures)
    {
        std::fprintf(stderr, "nuvoem_bench: NOT MEASURED: %s\n", failure.c_str());
    }
    return failures.empty() ? 0 : 1;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    bool json = false;
    bool quick = false;
    bool soak = false;
    CPairRunner runner;
    CColdRunner cold;
    for (int i = 1; i < argc; ++i)
    {
        if (std::wcscmp(argv[i], L"--json") == 0)
        {
            json = true;
        }
        else if (std::wcscmp(argv[i], L"--quick") == 0)
        {
            quick = true;
        }
        else if (std::wcscmp(argv[i], L"--soak") == 0)
        {
            soak = true;
        }
        else if (std::wcscmp(argv[i], L"--only") == 0 && i + 1 < argc)
        {
            char prefix[128];
            std::snprintf(prefix, sizeof(prefix), "%ls", argv[++i]);
            runner.SetFilter(prefix);
            cold.SetFilter(prefix);
        }
        else
        {
            std::fprintf(stderr, "usage: nuvoem_bench [--json] [--quick] [--only NAME-PREFIX] [--soak]\n");
            return 2;
        }
    }
    const int scale = quick ? 10 : 1;
    const auto printDocument = [&] {
        if (json)
        {
            std::printf("{\"pairs\": ");
            runner.PrintJson();
            std::printf(",\n\"cold\": ");
            cold.PrintJson();
            std::printf("}\n");
        }
        else
        {
            runner.PrintTable();
            cold.PrintTable();
        }
    };
    if (soak)
    {
        // The makers' files laid, so that the readers that find them do
        // their whole work in every cycle.
        CFixtures fixtures;
        fixtures.WritePartnerIni();
        fixtures.WritePsipIni();
        fixtures.WriteBrandIni(true);
        cold.RunSoak(CColdRunner::ProgramFolderPath(kCycleProgramPath), CColdRunner::ProgramFolderPath(kLibraryPath),
                     kSoakCycles / scale, kSoakBudgetSeconds / scale);
        printDocument();
        const int failures = ReportFailures(runner, cold);
        return cold.SoakFlat() ? failures : 1;
    }

    // Loaded by full path, as a host does. The program runs from a folder of
    // its own, where it plants the maker libraries without disturbing the
    // tests' program folder.
    const CNuvoemLibrary nuvoem(kLibraryPath);
    INUVOEMInfoAll* const info = nuvoem.IsLoaded() ? nuvoem.CreateInfoAll() : nullptr;
    if (info == nullptr)
    {
        std::fprintf(stderr, "nuvoem_bench: cannot load ..\\NUVOEM.dll from the program folder\n");
        return 1;
    }
    CFixtures fixtures;
    wchar_t buffer[kTagChars];

    const auto libraryCall = [info](const wchar_t* code) {
        return [info, code](wchar_t* into) { return info->GetOEMVendorTag(code, into, kTagChars); };
    };
    const auto bareCall = [](void (*calls)(wchar_t*, uint32_t)) {
        return [calls](wchar_t* into) { calls(into, kTagChars); };
    };
    // A vendor path through NUVOEM.dll next to its bare calls.
    const auto runVendor = [&](const std::string& name, const wchar_t* code,
                               void (*calls)(wchar_t*, uint32_t), int samples) {
        const auto library = libraryCall(code);
        const auto bare = bareCall(calls);
        PairSpec pair;
        pair.name = name;
        pair.describe = [&] { return Outcome(library, bare); };
        pair.library = Timed([&] { library(buffer); });
        pair.bare = Timed([&] { bare(buffer); });
        pair.samples = samples;
        pair.goal = kVendorGoal;
        runner.Run(pair);
    };

    // The noise floor: the bare calls against themselves.
    fixtures.WritePartnerIni();
    {
        PairSpec pair;
        pair.name = "aa/bare-016";
        pair.library = Timed([&] { BareGatewayCalls(buffer, kTagChars); });
        pair.bare = pair.library;
        pair.samples = 2000 / scale;
        pair.warmup = 50;
        pair.note = "A/A: noise floor";
        runner.Run(pair);
    }
    runVendor("vendor/016", NUVOEM_VENDOR_GATEWAY, BareGatewayCalls, 2000 / scale);
    fixtures.RemovePartnerIni();

    fixtures.WritePsipIni();
    runVendor("vendor/006", NUVOEM_VENDOR_INTEL, BareIntelCalls, 2000 / scale);
    fixtures.RemovePsipIni();

    // HP, in each of its four outcomes: the first source that answers.
    fixtures.PlantBrandLibrary("0 2");
    runVendor("vendor/002/brand-library", NUVOEM_VENDOR_HP, BareHPCalls, 1000 / scale);
    fixtures.RemoveMakerLibraries();
    fixtures.PlantOEMInfoLibrary("1 4F454D2D44454D4F");  // "OEM-DEMO"
    runVendor("vendor/002/oem-info-library", NUVOEM_VENDOR_HP, BareHPCalls, 1000 / scale);
    fixtures.RemoveMakerLibraries();
    fixtures.WriteBrandIni(true);
    runVendor("vendor/002/brand-file-with-brand-type", NUVOEM_VENDOR_HP, BareHPCalls, 1000 / scale);
    fixtures.WriteBrandIni(false);
    runVendor("vendor/002/brand-file-without-brand-type", NUVOEM_VENDOR_HP, BareHPCalls, 1000 / scale);
    fixtures.RemoveBrandIni();

    // Dell, on this thread in a single-threaded apartment, as a host's
    // window thread: first the fake provider, registered as the class
    // object of CLSID_WbemLocator, then Wine's own WMI.
    const HRESULT apartment = CoInitialize(nullptr);
    {
        CFakeWmiProvider provider({WmiStep::None, S_OK, VT_BSTR, L"DELL-SERIAL-0042", 0});
        CFakeWmiRegistration registration(provider);
        if (FAILED(registration.Result()))
        {
            std::fprintf(stderr, "nuvoem_bench: cannot register the fake WMI provider: 0x%08lX\n",
                         static_cast<unsigned long>(registration.Result()));
        }
        runVendor("vendor/001/fake-wmi", NUVOEM_VENDOR_DELL, BareDellCalls, 2000 / scale);
    }
    runVendor("vendor/001/wine-wmi", NUVOEM_VENDOR_DELL, BareDellCalls, 500 / scale);

    // What a user would otherwise run: a wmic process, next to the call.
    {
        PairSpec pair;
        pair.name = "user/wmic";
        pair.library = Timed([&] { info->GetOEMVendorTag(NUVOEM_VENDOR_DELL, buffer, kTagChars); });
        pair.bare = Timed(RunWmic);
        pair.samples = quick ? 3 : 20;
        pair.warmup = 1;
        pair.note = "bare side: a wmic process";
        runner.Run(pair);
    }
    if (SUCCEEDED(apartment))
    {
        CoUninitialize();
    }

    RunNoneHostPairs(runner, fixtures, scale);

    // The framework: creation of a factory and an object, and their release.
    const auto bareAllocation = [] {
        auto* factory = new SameSizeAsAFrameworkObject();
        g_allocationSink = factory;
        auto* object = new SameSizeAsAFrameworkObject();
        g_allocationSink = object;
        delete object;
        delete factory;
    };
    {
        PairSpec pair;
        pair.name = "aa/bare-alloc";
        pair.library = Timed(bareAllocation);
        pair.bare = pair.library;
        pair.samples = 2000 / scale;
        pair.warmup = 200;
        pair.batch = 0;
        pair.note = "A/A: noise floor of batched calls";
        runner.Run(pair);
    }
    {
        const PFN_NUVOEM_GET_FACTORY getFactory = nuvoem.GetFactory;
        PairSpec pair;
        pair.name = "framework/create";
        pair.library = Timed([getFactory] {
            IKroFactory2* factory = nullptr;
            getFactory(&CLSID_NUVOEMInfoAll, reinterpret_cast<void**>(&factory));
            IKroBase* object = nullptr;
            factory->CreateInstance(&IID_INUVOEMInfoAll, reinterpret_cast<void**>(&object));
            object->Release();
            factory->Release();
        });
        pair.bare = Timed(bareAllocation);
        pair.samples = 2000 / scale;
        pair.warmup = 200;
        pair.batch = 0;
        pair.goal = kFrameworkGoal;
        pair.note = "GetFactory, CreateInstance, Release of both";
        runner.Run(pair);
    }

    // Reference counting on one shared object from several threads at once.
    INUVOEMInfoAll* const shared = info;
    const std::function<void(int)> addRefRelease = [shared](int calls) {
        // A local, like the bare side's pointer: the loop reads no memory but the object's.
        INUVOEMInfoAll* const object = shared;
        for (int i = 0; i < calls; ++i)
        {
            object->AddRef();
            object->Release();
        }
    };
    const std::function<void(int)> interlocked = [](int calls) {
        LONG volatile* const count = &g_sharedCount.value;
        for (int i = 0; i < calls; ++i)
        {
            InterlockedIncrement(count);
            InterlockedDecrement(count);
        }
    };
    for (int threads : {1, 2, 4, 8})
    {
        std::unique_ptr<CThreadGang> gang(new CThreadGang(threads));
        PairSpec pair;
        pair.name = "refcount/" + std::to_string(threads);
        pair.library = [&](int calls) { return gang->Run(addRefRelease, calls); };
        pair.bare = [&](int calls) { return gang->Run(interlocked, calls); };
        pair.samples = 1000 / scale;
        pair.warmup = 20;
        pair.batch = 0;
        pair.rounds = quick ? 2 : 10;
        pair.newRound = [&] {
            gang.reset();
            gang.reset(new CThreadGang(threads));
        };
        pair.goal = kFrameworkGoal;
        pair.note = "one AddRef and Release a call on each thread";
        runner.Run(pair);
    }

    info->Release();

    RunColdSection(cold, fixtures, scale);
    printDocument();
    return ReportFailures(runner, cold);
}
