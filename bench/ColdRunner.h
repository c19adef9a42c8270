// The cold section: what only fresh processes show. Every figure is a
// ratio of child processes of two (or three) kinds started one after the
// other from this one, the kinds taking turns, so that the machine's drift
// over the run falls on every side alike.
#pragma once

#include "PairRunner.h"

#include <windows.h>

#include <string>
#include <vector>

// A DLL whose load and unload a fresh process times.
struct LoadSubject
{
    std::string name;
    std::wstring path;
};

struct LoadResult
{
    std::string name;
    CallStats load;   // microseconds
    CallStats unload;
    // Against the first subject, round by round: median of subject / this one.
    double loadRatio = 0;
    double unloadRatio = 0;
};

// Two kinds of process, or two calls in one, side by side.
struct ColdPairResult
{
    std::string name;
    int samples = 0;
    CallStats library;  // microseconds
    CallStats bare;
    double ratio = 0;
    double goal = 0;
    // First calls only: each side as the process's first call of the two
    // (library in the library-first processes against bare in the
    // bare-first ones), and each as the second.
    double asFirstRatio = 0;
    double asSecondRatio = 0;
    std::string note;
    std::string error;  // empty when measured
};

struct SoakResult
{
    bool ran = false;
    std::vector<std::string> codes;
    long cycles = 0;
    double calibrationCycleMs = 0;  // estimated for the chosen codes
    std::string calibration;        // ms a cycle: load and unload alone, and what each code adds
    double seconds = 0;
    std::string cycleJson;          // the cycle program's own report
    bool flat = false;
    std::string error;              // empty when the cycle program ran
};

class CColdRunner
{
public:
    CColdRunner();
    ~CColdRunner();
    CColdRunner(const CColdRunner&) = delete;
    CColdRunner& operator=(const CColdRunner&) = delete;

    void SetFilter(const std::string& prefix) { m_filter = prefix; }
    bool Wants(const std::string& name) const { return name.compare(0, m_filter.size(), m_filter) == 0; }

    // A file beside this program, and the same in quotes for a command line.
    static std::wstring ProgramFolderPath(const wchar_t* fileName);
    static std::wstring QuotedProgramFolderPath(const wchar_t* fileName);

    // Round by round, one fresh process per DLL, in an order that changes
    // every round, each timing its LoadLibraryW and FreeLibrary. The first
    // subject's figures are set against each of the others. goal: the
    // largest load ratio against the second subject.
    void RunLoads(const std::string& name, const std::vector<LoadSubject>& subjects, int rounds, double goal);

    // Pairs of whole processes, CreateProcess to exit: the library side and
    // the bare side, which goes first changing every pair.
    void RunProcesses(const std::string& name, const std::wstring& libraryCommand,
                      const std::wstring& bareCommand, int pairs, double goal);

    // Fresh processes that each make the first library call and the first
    // bare call of code, half of them library first, half bare first.
    void RunFirstCalls(const std::string& name, const wchar_t* code, int processes, double goal);

    // The load/unload soak: times a short run of the cycle program for
    // load and unload alone and for each code, chooses the codes whose
    // cycles fit `cycles` into budgetSeconds, then runs them.
    void RunSoak(const std::wstring& cycleProgram, const std::wstring& dll, long cycles, double budgetSeconds);

    // false when the soak ran and lost something or failed, or could not run.
    bool SoakFlat() const { return m_soak.error.empty() && (!m_soak.ran || m_soak.flat); }

    // "NAME: ERROR" for each figure that could not be measured.
    std::vector<std::string> Failures() const;

    void PrintTable() const;
    // The value of the document's "cold" member.
    void PrintJson() const;

private:
    struct ChildRun
    {
        bool started = false;
        double wallUs = 0;  // CreateProcess to exit
        DWORD exitCode = 0;
        std::string output;
        std::string error;  // why it did not start
    };
    ChildRun Run(const std::wstring& commandLine, bool captureOutput) const;

    std::string m_filter;
    HANDLE m_errorOutput = nullptr;  // this process's standard error, inheritable
    std::string m_loadName;
    int m_loadRounds = 0;
    double m_loadGoal = 0;
    std::string m_loadError;
    std::vector<LoadResult> m_loads;
    std::vector<ColdPairResult> m_processes;
    std::vector<ColdPairResult> m_firstCalls;
    SoakResult m_soak;
};
