/*
 * Starts child processes one at a time, times them or reads the figures they print, and reduces
 * the samples to medians, 90th percentiles and ratios. Each of the four measuring methods goes
 * through one private helper that starts a child, waits for it and returns its wall time, exit
 * code and captured output. Results gather in members, and the const reporting methods at the end
 * only read them, so the measuring has to come first. A name filter can turn a measurement into a
 * no-op, which then leaves no result behind. Progress and errors go to standard error, the table
 * and the JSON to standard output.
 */
#include "ColdRunner.h"

#include "KernelHandle.h"
#include "nuvoem.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace
{
// Pairs or rounds run first and dropped: the first starts of a program
// read its file from disk and fill the system's caches.
constexpr int kWarmupRounds = 3;
// A process that the system would not start (Wine on a loaded machine has
// refused one with ERROR_INTERNAL_ERROR) is started again: nothing of it
// was timed.
constexpr int kStartAttempts = 3;

// The soak's calibration: cycles per short run; the cost of a cycle is the
// difference of a long and a short run, so that process start cancels.
constexpr long kCalibrationShortCycles = 20;
// RunSoak divides the difference of the two runs by 220 - 20 = 200 cycles. Changing either
// constant is fine as long as this one stays the larger.
constexpr long kCalibrationLongCycles = 220;
// Each code is calibrated on its own in RunSoak and then kept or dropped for the real run. The
// same text is passed to the cycle program as an argument.
const wchar_t* const kSoakCodes[] = {NUVOEM_VENDOR_GATEWAY, NUVOEM_VENDOR_HP, NUVOEM_VENDOR_INTEL, NUVOEM_VENDOR_DELL};

// Replaces every UTF-16 unit outside ASCII with '?', so the result has as many characters as the
// input and is meant for reports, not for opening files.
std::string Narrow(const std::wstring& text)
{
    std::string narrow;
    for (const wchar_t c : text)
    {
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return narrow;
}

// Keeps a path with spaces together as one argument. Nothing inside is escaped, since a Windows
// file name cannot contain a quote.
std::wstring Quoted(const std::wstring& path)
{
    return L"\"" + path + L"\"";
}

// With an even count this is the upper of the two middle values, not their mean: for four values
// Percentile picks index 0.5 * 3 + 0.5 = 2, the third smallest. No values give 0.
double Median(const std::vector<double>& values)
{
    return Percentile(values, 0.5);
}

// 0 stands for "no ratio" when the denominator is zero or negative, which keeps infinities and NaN
// out of the medians and out of the JSON.
double Ratio(double numerator, double denominator)
{
    return denominator > 0 ? numerator / denominator : 0;
}

// A goal of 0 or less means that none was set, and the column stays blank. A ratio equal to the
// goal still passes.
const char* Verdict(double ratio, double goal)
{
    if (goal <= 0)
    {
        return "";
    }
    return ratio <= goal ? "ok" : "ABOVE";
}

// Blank under the same condition as Verdict. The text is rounded to two decimals while Verdict
// compares the full value, so 1.254 against a goal of 1.25 prints as ABOVE.
std::string Goal(double goal)
{
    char text[16] = "";
    if (goal > 0)
    {
        std::snprintf(text, sizeof(text), "%.2f", goal);
    }
    return text;
}

// The value of a numeric member of a flat JSON object, or 0.
long JsonNumber(const std::string& json, const char* member)
{
    // The key is matched as exact text with one space after the colon; other spacing counts as a
    // missing member. For "handles_lost": 3, the parse starts at the 3 and stops at the comma.
    const std::string key = std::string("\"") + member + "\": ";
    const size_t at = json.find(key);
    return at == std::string::npos ? 0 : std::strtol(json.c_str() + at + key.size(), nullptr, 10);
}

// Both sides look for the same tag, so their exit codes should agree; a difference means that the
// two times do not describe the same work. Equal codes are read as found when 0 and as not found
// otherwise.
std::string ExitNote(DWORD libraryExit, DWORD bareExit)
{
    if (libraryExit != bareExit)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "SIDES DIFFER: library exit %lu, bare exit %lu",
                      static_cast<unsigned long>(libraryExit), static_cast<unsigned long>(bareExit));
        return text;
    }
    return libraryExit == 0 ? "both found the tag" : "neither found a tag";
}
} // namespace

// Makes a copy of standard error that children can inherit, because the original handle need not
// be inheritable. Run uses NUL in its place while the member is null.
CColdRunner::CColdRunner()
{
    // The children's own complaints reach the same standard error.
    DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(), &m_errorOutput,
                    0, TRUE, DUPLICATE_SAME_ACCESS);
}

CColdRunner::~CColdRunner()
{
    if (m_errorOutput != nullptr)
    {
        CloseHandle(m_errorOutput);
    }
}

std::wstring CColdRunner::ProgramFolderPath(const wchar_t* fileName)
{
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    // Cuts behind the last separator and keeps it, so C:\bench\a.exe becomes C:\bench\. Without a
    // separator npos + 1 wraps to 0, the path becomes empty and the bare file name is returned.
    path.resize(path.find_last_of(L"\\/") + 1);
    return path + fileName;
}

std::wstring CColdRunner::QuotedProgramFolderPath(const wchar_t* fileName)
{
    return Quoted(ProgramFolderPath(fileName));
}

// Runs one child to its end and returns what is known of it. The caller has to look at started
// before it uses the time or the exit code, because both keep their zero defaults when no process
// came up. Without captureOutput the child's standard output goes to NUL, so that console speed
// does not enter the time.
CColdRunner::ChildRun CColdRunner::Run(const std::wstring& commandLine, bool captureOutput) const
{
    ChildRun run;
    // The TRUE makes handles created with these attributes inheritable, which the child needs for
    // those passed to it as standard handles.
    SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
    const CKernelHandle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        &inheritable, OPEN_EXISTING, 0, nullptr));
    CKernelHandle readEnd;
    CKernelHandle writeEnd;
    if (captureOutput)
    {
        if (!CreatePipe(readEnd.Receive(), writeEnd.Receive(), &inheritable, 0))
        {
            return run;
        }
        // CreatePipe made both ends inheritable. Only the write end is for the child, so the read
        // end is taken out of inheritance before the process starts.
        SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul.Get();
    startup.hStdOutput = captureOutput ? writeEnd.Get() : nul.Get();
    startup.hStdError = m_errorOutput != nullptr ? m_errorOutput : nul.Get();
    // CreateProcessW may write into its command line, so it gets a copy of its own and the
    // caller's string stays untouched.
    std::wstring mutableLine = commandLine;
    PROCESS_INFORMATION process = {};

    double start = 0;
    // Leaves by the break once a child runs, or by the return after the last of kStartAttempts
    // refusals.
    for (int attempt = 1;; ++attempt)
    {
        // Taken anew for every attempt, so that a refused start and its message do not count in
        // wallUs.
        start = NowMicroseconds();
        if (CreateProcessW(nullptr, &mutableLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                           &process))
        {
            break;
        }
        char text[512];
        std::snprintf(text, sizeof(text), "cannot start %ls, error %lu", commandLine.c_str(), GetLastError());
        std::fprintf(stderr, "nuvoem_bench: %s%s\n", text, attempt < kStartAttempts ? "; starting it again" : "");
        if (attempt == kStartAttempts)
        {
            run.error = text;
            return run;
        }
        // The refused call may have changed the buffer; the next attempt needs the full line
        // again.
        mutableLine = commandLine;
    }
    // Both handles are owned from here on and closed on return. The thread handle is not used
    // otherwise, but would leak once per child.
    const CKernelHandle processHandle(process.hProcess);
    const CKernelHandle threadHandle(process.hThread);
    // The clock stops when the child has exited, before its output is read, so that reading the
    // pipe is not part of the time. A captured child therefore has to write no more than the
    // pipe's buffer holds.
    WaitForSingleObject(processHandle.Get(), INFINITE);
    run.wallUs = NowMicroseconds() - start;
    run.started = true;
    GetExitCodeProcess(processHandle.Get(), &run.exitCode);

    if (captureOutput)
    {
        // The child has exited: what it wrote waits in the pipe, and with
        // this end closed the read ends there.
        writeEnd.Close();
        char chunk[512];
        DWORD got = 0;
        // Once the pipe is drained and no writer is left, ReadFile fails and the loop ends. Were
        // our own write end still open, it would wait here forever.
        while (ReadFile(readEnd.Get(), chunk, sizeof(chunk), &got, nullptr) && got > 0)
        {
            run.output.append(chunk, got);
        }
    }
    return run;
}

// Each round starts one child per subject and keeps the round only if every child delivered its
// two numbers. The vectors are indexed by subject, not by position in the round, and grow
// together, so entry n of each comes from the same round. Name, round count and goal are single
// members while m_loads is appended to, so the state fits one call per runner.
void CColdRunner::RunLoads(const std::string& name, const std::vector<LoadSubject>& subjects, int rounds,
                           double goal)
{
    if (!Wants(name) || subjects.empty())
    {
        return;
    }
    const std::wstring child = QuotedProgramFolderPath(L"nuvoem_cold_load.exe");
    const size_t count = subjects.size();
    std::vector<std::vector<double>> loads(count);
    std::vector<std::vector<double>> unloads(count);
    std::vector<std::vector<double>> loadRatios(count);
    std::vector<std::vector<double>> unloadRatios(count);
    // Holds subject indexes, sorted at first because next_permutation walks the orders from there.
    // It wraps to the sorted order after the last one: three subjects repeat after six rounds, two
    // simply alternate.
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i)
    {
        order[i] = i;
    }
    for (int round = 0; round < kWarmupRounds + rounds; ++round)
    {
        // Every order of the subjects in turn, so that none always follows
        // another.
        std::next_permutation(order.begin(), order.end());
        std::vector<double> load(count);
        std::vector<double> unload(count);
        bool complete = true;
        for (const size_t subject : order)
        {
            const ChildRun run = Run(child + L" " + Quoted(subjects[subject].path), true);
            // A child counts as measured only if it started, exited with 0 and printed two
            // numbers, the load time and then the unload time.
            if (!run.started || run.exitCode != 0
                || std::sscanf(run.output.c_str(), "%lf %lf", &load[subject], &unload[subject]) != 2)
            {
                char text[640];
                std::snprintf(text, sizeof(text), "the load of %s failed (%s)", subjects[subject].name.c_str(),
                              run.started ? ("exit " + std::to_string(run.exitCode)).c_str() : run.error.c_str());
                std::fprintf(stderr, "nuvoem_bench: %s\n", text);
                // Only the first failure is kept for the reports; later ones are seen on standard
                // error alone.
                if (m_loadError.empty())
                {
                    m_loadError = text;
                }
                // The other subjects of the round still run, but their figures are dropped with
                // it.
                complete = false;
            }
        }
        // An incomplete round would leave a ratio without its partner. A failure in a warm-up
        // round drops nothing that counts, yet it is still reported through m_loadError.
        if (round < kWarmupRounds || !complete)
        {
            continue;
        }
        for (size_t i = 0; i < count; ++i)
        {
            loads[i].push_back(load[i]);
            unloads[i].push_back(unload[i]);
            // Subject 0 is the numerator, so above 1 means that this DLL loads faster than the
            // first. With 300 us for subject 0 and 250 us for this one the ratio is 1.2; subject 0
            // against itself gives 1.
            loadRatios[i].push_back(Ratio(load[0], load[i]));
            unloadRatios[i].push_back(Ratio(unload[0], unload[i]));
        }
    }
    m_loadName = name;
    // Counts the rounds that were kept, which is fewer than asked for when some failed.
    m_loadRounds = static_cast<int>(loads[0].size());
    m_loadGoal = goal;
    for (size_t i = 0; i < count; ++i)
    {
        LoadResult result;
        result.name = subjects[i].name;
        result.load = StatsOf(loads[i]);
        result.unload = StatsOf(unloads[i]);
        result.loadRatio = Median(loadRatios[i]);
        result.unloadRatio = Median(unloadRatios[i]);
        m_loads.push_back(result);
        std::fprintf(stderr, "  %-42s load %.1f us\n", (name + "/" + result.name).c_str(), result.load.median);
    }
}

// Times the two commands back to back in pairs and takes a ratio within each pair, so that a slow
// spell of the machine hits both halves. One process that cannot be started ends the measurement:
// the pairs so far are discarded and only an error entry is stored. Exit codes do not fail a pair,
// they only go into the note.
void CColdRunner::RunProcesses(const std::string& name, const std::wstring& libraryCommand,
                               const std::wstring& bareCommand, int pairs, double goal)
{
    if (!Wants(name))
    {
        return;
    }
    std::vector<double> libraryTimes;
    std::vector<double> bareTimes;
    std::vector<double> ratios;
    DWORD libraryExit = 0;
    DWORD bareExit = 0;
    for (int i = 0; i < kWarmupRounds + pairs; ++i)
    {
        ChildRun library;
        ChildRun bare;
        // Run waits for its child, so the two never overlap. Swapping the order spreads any gain
        // from running second over both sides.
        if (i % 2 == 0)
        {
            library = Run(libraryCommand, false);
            bare = Run(bareCommand, false);
        }
        else
        {
            bare = Run(bareCommand, false);
            library = Run(libraryCommand, false);
        }
        if (!library.started || !bare.started)
        {
            ColdPairResult failed;
            failed.name = name;
            failed.error = !library.started ? library.error : bare.error;
            m_processes.push_back(failed);
            return;
        }
        // Overwritten by every pair, so the note at the end speaks of the last one.
        libraryExit = library.exitCode;
        bareExit = bare.exitCode;
        if (i < kWarmupRounds)
        {
            continue;
        }
        libraryTimes.push_back(library.wallUs);
        bareTimes.push_back(bare.wallUs);
        // The reported ratio is the median of these and can differ from the ratio of the two
        // medians printed beside it.
        ratios.push_back(Ratio(library.wallUs, bare.wallUs));
    }
    ColdPairResult result;
    result.name = name;
    result.samples = pairs;
    result.library = StatsOf(libraryTimes);
    result.bare = StatsOf(bareTimes);
    result.ratio = Median(ratios);
    result.goal = goal;
    result.note = ExitNote(libraryExit, bareExit);
    m_processes.push_back(result);
    std::fprintf(stderr, "  %-42s ratio %.3f\n", name.c_str(), result.ratio);
}

// Each child times both sides itself and prints library time, bare time and whether the buffers
// matched. Half of the children call the library first and half the bare side, and the samples are
// kept apart by order so that the ratios can compare like with like. A single failed child, even
// in the warm-up, replaces the whole result with an error.
void CColdRunner::RunFirstCalls(const std::string& name, const wchar_t* code, int processes, double goal)
{
    if (!Wants(name))
    {
        return;
    }
    const std::wstring child = QuotedProgramFolderPath(L"nuvoem_cold_first.exe") + L" " + code;
    // [0]: library first, [1]: bare first.
    std::vector<double> library[2];
    std::vector<double> bare[2];
    bool allSame = true;
    // Twice the warm-up rounds gives each order its three dropped runs. The count is even, so the
    // measured runs begin with library first, and an odd number of processes gives that order one
    // sample more.
    for (int i = 0; i < kWarmupRounds * 2 + processes; ++i)
    {
        const int order = i % 2;
        const ChildRun run = Run(child + (order == 0 ? L" library-first" : L" bare-first"), true);
        double libraryUs = 0;
        double bareUs = 0;
        int same = 0;
        if (!run.started || run.exitCode != 0
            || std::sscanf(run.output.c_str(), "%lf %lf %d", &libraryUs, &bareUs, &same) != 3)
        {
            ColdPairResult failed;
            failed.name = name;
            failed.error = run.started ? "the first-call process failed, exit " + std::to_string(run.exitCode)
                                       : run.error;
            std::fprintf(stderr, "nuvoem_bench: %s: %s\n", name.c_str(), failed.error.c_str());
            m_firstCalls.push_back(failed);
            return;
        }
        // Warm-up runs are included, as a differing buffer matters whether or not the run was
        // timed.
        allSame = allSame && same == 1;
        if (i < kWarmupRounds * 2)
        {
            continue;
        }
        library[order].push_back(libraryUs);
        bare[order].push_back(bareUs);
    }
    ColdPairResult result;
    result.name = name;
    result.samples = processes;
    // Median and p90 in the table cover both orders together, while the ratios below use the
    // medians of each order.
    std::vector<double> allLibrary = library[0];
    allLibrary.insert(allLibrary.end(), library[1].begin(), library[1].end());
    std::vector<double> allBare = bare[0];
    allBare.insert(allBare.end(), bare[1].begin(), bare[1].end());
    result.library = StatsOf(allLibrary);
    result.bare = StatsOf(allBare);
    // Each side once first and once second: whichever goes first pays the
    // process's one-time costs, and the sum carries them once on each side.
    result.ratio = Ratio(Median(library[0]) + Median(library[1]), Median(bare[0]) + Median(bare[1]));
    // The indexes cross because the bare side went first in the processes of bare[1]. Take library
    // medians of 300 first and 100 second, bare medians of 280 first and 90 second: as first 300 /
    // 280 = 1.071, as second 100 / 90 = 1.111, and the overall ratio is 400 / 370 = 1.081.
    result.asFirstRatio = Ratio(Median(library[0]), Median(bare[1]));
    result.asSecondRatio = Ratio(Median(library[1]), Median(bare[0]));
    result.goal = goal;
    result.note = allSame ? "same buffer" : "BARE CALLS LEAVE ANOTHER BUFFER";
    m_firstCalls.push_back(result);
    std::fprintf(stderr, "  %-42s ratio %.3f\n", name.c_str(), result.ratio);
}

// Works in three steps: measure what a cycle costs with no code and with each code alone, drop
// codes until the estimate fits the budget, then run the cycle program once for the full count and
// keep its report. The cycle count itself is never reduced.
void CColdRunner::RunSoak(const std::wstring& cycleProgram, const std::wstring& dll, long cycles,
                          double budgetSeconds)
{
    if (!Wants("soak"))
    {
        return;
    }
    const std::wstring base = Quoted(cycleProgram) + L" --dll " + Quoted(dll) + L" --warmup 1 --cycles ";
    // Milliseconds a cycle for one set of codes, process start cancelled.
    const auto cycleMs = [&](const std::wstring& codes) {
        std::vector<double> costs;
        for (int i = 0; i < 3; ++i)
        {
            const ChildRun shortRun = Run(base + std::to_wstring(kCalibrationShortCycles) + codes, false);
            const ChildRun longRun = Run(base + std::to_wstring(kCalibrationLongCycles) + codes, false);
            // Microseconds to milliseconds, then per cycle. A short run of 0.6 s and a long one of
            // 2.6 s differ by 2000 ms, which over 200 cycles is 10 ms a cycle. The median of three
            // such costs shrugs off one disturbed pair.
            costs.push_back((longRun.wallUs - shortRun.wallUs) / 1000.0
                            / static_cast<double>(kCalibrationLongCycles - kCalibrationShortCycles));
        }
        return Median(costs);
    };
    const double loadUnloadMs = cycleMs(L"");
    char text[96];
    std::snprintf(text, sizeof(text), "load and unload %.2f ms", loadUnloadMs);
    m_soak.calibration = text;
    struct CodeCost
    {
        const wchar_t* code;
        double ms;
    };
    std::vector<CodeCost> costs;
    for (const wchar_t* code : kSoakCodes)
    {
        // What the code adds on top of load and unload, which its own run includes as well. Noise
        // can push a cheap code below the baseline; the clamp keeps it from lowering the estimate.
        const double ms = std::max(0.0, cycleMs(std::wstring(L" ") + code) - loadUnloadMs);
        costs.push_back({code, ms});
        std::snprintf(text, sizeof(text), ", %ls +%.2f ms", code, ms);
        m_soak.calibration += text;
    }
    // Every code while the cycles fit the budget; else without the dearest.
    const auto estimate = [&] {
        // Load and unload are paid once per cycle however many codes it uses, so they are added
        // once and the codes on top.
        double ms = loadUnloadMs;
        for (const CodeCost& cost : costs)
        {
            ms += cost.ms;
        }
        return ms;
    };
    // With 2 ms for load and unload and codes of 1, 5, 3 and 2 ms, 10000 cycles take 130 s; for a
    // budget of 90 s the 5 ms code goes and 80 s remain. If load and unload alone exceed the
    // budget, the list runs empty and the soak still runs in full.
    while (!costs.empty() && estimate() * static_cast<double>(cycles) / 1000.0 > budgetSeconds)
    {
        costs.erase(std::max_element(costs.begin(), costs.end(),
                                     [](const CodeCost& a, const CodeCost& b) { return a.ms < b.ms; }));
    }
    std::wstring codes;
    for (const CodeCost& cost : costs)
    {
        codes += std::wstring(L" ") + cost.code;
        m_soak.codes.push_back(Narrow(cost.code));
    }
    // Worked out again over the codes that are left, so it describes the run that follows.
    m_soak.calibrationCycleMs = estimate();
    m_soak.cycles = cycles;
    std::fprintf(stderr, "  soak: %ld cycles with codes%ls, about %.0f s (%s)\n", cycles,
                 codes.empty() ? L" none" : codes.c_str(), m_soak.calibrationCycleMs * cycles / 1000.0,
                 m_soak.calibration.c_str());

    // Unlike the calibration runs, this one asks for the JSON report and captures it.
    const ChildRun run = Run(Quoted(cycleProgram) + L" --dll " + Quoted(dll) + L" --cycles "
                                 + std::to_wstring(cycles) + L" --json" + codes,
                             true);
    // True as soon as the program started, whatever its outcome; flat carries the verdict.
    m_soak.ran = run.started;
    m_soak.error = run.error;
    m_soak.seconds = run.wallUs / 1e6;
    m_soak.cycleJson = run.output;
    // The report is embedded as a value in PrintJson, so the line end that follows it is cut off.
    while (!m_soak.cycleJson.empty() && std::strchr("\r\n ", m_soak.cycleJson.back()) != nullptr)
    {
        m_soak.cycleJson.pop_back();
    }
    // Needs a clean exit as well as the program's own verdict. The text is matched literally, with
    // one space after the colon.
    m_soak.flat = run.started && run.exitCode == 0 && m_soak.cycleJson.find("\"flat\": true") != std::string::npos;
    std::fprintf(stderr, "  soak: %s after %.0f s\n", m_soak.flat ? "flat" : "NOT FLAT", m_soak.seconds);
}

// Lists only what could not be measured. A ratio above its goal or a soak that ran and was not
// flat does not appear here; SoakFlat answers for the latter.
std::vector<std::string> CColdRunner::Failures() const
{
    std::vector<std::string> failures;
    if (!m_loadError.empty())
    {
        failures.push_back(m_loadName + ": " + m_loadError);
    }
    for (const std::vector<ColdPairResult>* figures : {&m_processes, &m_firstCalls})
    {
        for (const ColdPairResult& r : *figures)
        {
            if (!r.error.empty())
            {
                failures.push_back(r.name + ": " + r.error);
            }
        }
    }
    if (!m_soak.error.empty())
    {
        failures.push_back("soak: " + m_soak.error);
    }
    return failures;
}

// Prints a section only for measurements that left results, so filtered ones take no space. A
// failed pair keeps its row, with the error in place of the figures.
void CColdRunner::PrintTable() const
{
    if (!m_loads.empty())
    {
        std::printf("\n%s: LoadLibraryW and FreeLibrary in fresh processes (nuvoem_cold_load), %d rounds of "
                    "one process per DLL, the order changing every round; us, ratio = %s / this DLL "
                    "(median of the rounds)\n",
                    m_loadName.c_str(), m_loadRounds, m_loads[0].name.c_str());
        std::printf("%-30s %10s %10s %10s %10s %11s %11s %5s\n", "DLL", "load med", "load p90", "free med",
                    "free p90", "load ratio", "free ratio", "goal");
        for (size_t i = 0; i < m_loads.size(); ++i)
        {
            const LoadResult& r = m_loads[i];
            // The goal of RunLoads applies to the second subject alone; the other rows get 0,
            // which Goal and Verdict turn into blanks.
            const double goal = i == 1 ? m_loadGoal : 0;
            std::printf("%-30s %10.1f %10.1f %10.1f %10.1f %11.3f %11.3f %5s %s\n", r.name.c_str(), r.load.median,
                        r.load.p90, r.unload.median, r.unload.p90, r.loadRatio, r.unloadRatio,
                        Goal(goal).c_str(), Verdict(r.loadRatio, goal));
        }
        if (!m_loadError.empty())
        {
            std::printf("NOT MEASURED (a round failed; the figures above leave it out): %s\n", m_loadError.c_str());
        }
    }
    if (!m_processes.empty())
    {
        std::printf("\ncold/process: whole processes, CreateProcess to exit, a one-code host through NUVOEM.dll "
                    "(nuvoem_cold_host) against its bare twin (nuvoem_cold_bare_CODE), alternating; us, ratio = "
                    "median of the pairs' ratios\n");
        std::printf("%-42s %7s %11s %11s %11s %11s %7s %5s\n", "pair", "pairs", "library med", "library p90",
                    "bare med", "bare p90", "ratio", "goal");
        for (const ColdPairResult& r : m_processes)
        {
            if (!r.error.empty())
            {
                std::printf("%-42s NOT MEASURED: %s\n", r.name.c_str(), r.error.c_str());
                continue;
            }
            std::printf("%-42s %7d %11.1f %11.1f %11.1f %11.1f %7.3f %5s %-5s %s\n", r.name.c_str(), r.samples,
                        r.library.median, r.library.p90, r.bare.median, r.bare.p90, r.ratio,
                        Goal(r.goal).c_str(), Verdict(r.ratio, r.goal), r.note.c_str());
        }
    }
    if (!m_firstCalls.empty())
    {
        std::printf("\ncold/first: the first library call and the first bare calls of a code in fresh processes "
                    "(nuvoem_cold_first), half library first, half bare first; us over both orders, ratio = "
                    "(sum of the two orders' library medians) / (the same for bare); as first: library first in its process against bare first in its, as second likewise\n");
        std::printf("%-42s %7s %11s %11s %11s %11s %7s %5s %9s %9s\n", "code", "procs", "library med",
                    "library p90", "bare med", "bare p90", "ratio", "goal", "as first", "as second");
        for (const ColdPairResult& r : m_firstCalls)
        {
            if (!r.error.empty())
            {
                std::printf("%-42s NOT MEASURED: %s\n", r.name.c_str(), r.error.c_str());
                continue;
            }
            std::printf("%-42s %7d %11.1f %11.1f %11.1f %11.1f %7.3f %5s %-5s %9.3f %9.3f %s\n", r.name.c_str(),
                        r.samples, r.library.median, r.library.p90, r.bare.median, r.bare.p90, r.ratio,
                        Goal(r.goal).c_str(), Verdict(r.ratio, r.goal), r.asFirstRatio, r.asSecondRatio,
                        r.note.c_str());
        }
    }
    // A soak that could not start prints nothing here; its error comes out through Failures and
    // PrintJson.
    if (m_soak.ran)
    {
        std::printf("\nsoak: nuvoem_cycle, %ld load/use/release/unload cycles, codes", m_soak.cycles);
        for (const std::string& code : m_soak.codes)
        {
            std::printf(" %s", code.c_str());
        }
        // The four losses are picked out of the cycle program's report, and one that it does not
        // contain shows as 0. The verdict at the end comes from m_soak.flat, not from these
        // numbers.
        std::printf(" (%s), %.0f s\n  TLS slots lost %ld, handles lost %ld, heap bytes lost %ld, heap blocks "
                    "lost %ld: %s\n",
                    m_soak.calibration.c_str(), m_soak.seconds, JsonNumber(m_soak.cycleJson, "tls_slots_lost"),
                    JsonNumber(m_soak.cycleJson, "handles_lost"), JsonNumber(m_soak.cycleJson, "heap_bytes_lost"),
                    JsonNumber(m_soak.cycleJson, "heap_blocks_lost"), m_soak.flat ? "flat" : "NOT FLAT");
    }
}

// Writes one object without a line end, for the caller to place in a larger document. The members
// load, processes and first_calls are present even when nothing ran, with empty arrays; soak
// appears only after an error or a run.
void CColdRunner::PrintJson() const
{
    const auto stats = [](const CallStats& s) {
        char text[96];
        std::snprintf(text, sizeof(text), "{\"median\": %.1f, \"p90\": %.1f}", s.median, s.p90);
        return std::string(text);
    };
    std::printf("{\"load\": {\"rounds\": %d, \"goal\": %.2f, ", m_loadRounds, m_loadGoal);
    if (!m_loadError.empty())
    {
        std::printf("\"error\": \"%s\", ", JsonEscaped(m_loadError).c_str());
    }
    std::printf("\"dlls\": [");
    // Empty before the first element and a comma after it, so no array ends in a comma. It is
    // reset before each further array.
    const char* separator = "";
    for (const LoadResult& r : m_loads)
    {
        std::printf("%s\n  {\"name\": \"%s\", \"load_us\": %s, \"free_us\": %s, \"load_ratio\": %.4f, "
                    "\"free_ratio\": %.4f}",
                    separator, r.name.c_str(), stats(r.load).c_str(), stats(r.unload).c_str(), r.loadRatio,
                    r.unloadRatio);
        separator = ",";
    }
    std::printf("]},\n\"processes\": [");
    separator = "";
    // Holds separator by reference, so that error entries and measured entries share one comma
    // sequence in both arrays below.
    const auto printError = [&separator](const ColdPairResult& r) {
        std::printf("%s\n  {\"name\": \"%s\", \"error\": \"%s\"}", separator, r.name.c_str(),
                    JsonEscaped(r.error).c_str());
        separator = ",";
    };
    for (const ColdPairResult& r : m_processes)
    {
        if (!r.error.empty())
        {
            printError(r);
            continue;
        }
        std::printf("%s\n  {\"name\": \"%s\", \"pairs\": %d, \"library_us\": %s, \"bare_us\": %s, "
                    "\"ratio\": %.4f, \"goal\": %.2f, \"note\": \"%s\"}",
                    separator, r.name.c_str(), r.samples, stats(r.library).c_str(), stats(r.bare).c_str(), r.ratio,
                    r.goal, r.note.c_str());
        separator = ",";
    }
    std::printf("],\n\"first_calls\": [");
    separator = "";
    for (const ColdPairResult& r : m_firstCalls)
    {
        if (!r.error.empty())
        {
            printError(r);
            continue;
        }
        std::printf("%s\n  {\"name\": \"%s\", \"processes\": %d, \"library_us\": %s, \"bare_us\": %s, "
                    "\"ratio\": %.4f, \"as_first_ratio\": %.4f, \"as_second_ratio\": %.4f, \"goal\": %.2f, "
                    "\"note\": \"%s\"}",
                    separator, r.name.c_str(), r.samples, stats(r.library).c_str(), stats(r.bare).c_str(), r.ratio,
                    r.asFirstRatio, r.asSecondRatio, r.goal, r.note.c_str());
        separator = ",";
    }
    std::printf("]");
    // The error comes first because a soak that did not start has no figures to print.
    if (!m_soak.error.empty())
    {
        std::printf(",\n\"soak\": {\"error\": \"%s\"}", JsonEscaped(m_soak.error).c_str());
    }
    else if (m_soak.ran)
    {
        std::printf(",\n\"soak\": {\"cycles\": %ld, \"codes\": [", m_soak.cycles);
        separator = "";
        for (const std::string& code : m_soak.codes)
        {
            std::printf("%s\"%s\"", separator, code.c_str());
            separator = ", ";
        }
        // The cycle program's report goes in unquoted, as a nested JSON value; null takes its
        // place when the program wrote nothing, as an empty value would break the document.
        std::printf("], \"calibration\": \"%s\", \"estimated_cycle_ms\": %.3f, \"seconds\": %.1f, \"flat\": %s, "
                    "\"cycle_program\": %s}",
                    m_soak.calibration.c_str(), m_soak.calibrationCycleMs, m_soak.seconds,
                    m_soak.flat ? "true" : "false", m_soak.cycleJson.empty() ? "null" : m_soak.cycleJson.c_str());
    }
    std::printf("}");
}
