// Measures two sides of a pair alternately inside one process, so that the
// ratio holds on a noisy machine: batches of calls drift by ±15% on shared
// machines while call-by-call alternation holds within ±3%.
#pragma once

#include <functional>
#include <string>
#include <vector>

// One side of a pair: makes `calls` calls in a row and returns how many
// microseconds they took.
using TimedBatch = std::function<double(int calls)>;

// Microseconds since an arbitrary start, from the performance counter.
double NowMicroseconds();
// One tick of the performance counter, in microseconds.
double CounterTickMicroseconds();

// A side that times `call` made `calls` times in a row.
template <class TCall>
TimedBatch Timed(TCall call)
{
    return [call](int calls) mutable {
        const double start = NowMicroseconds();
        for (int i = 0; i < calls; ++i)
        {
            call();
        }
        return NowMicroseconds() - start;
    };
}

struct PairSpec
{
    std::string name;
    TimedBatch library;
    TimedBatch bare;
    int samples = 1000;
    int warmup = 20;
    // Calls a sample. 0: as many as make a sample of the bare side last
    // well above the counter's resolution; the sides still alternate,
    // batch by batch.
    int batch = 1;
    double goal = 0;  // largest ratio aimed at; 0: none
    std::string note;
    // Called once before the warm-up; what it returns is added to the note.
    std::function<std::string()> describe;
    // The samples come in this many rounds, each begun by newRound (for
    // instance fresh threads, which the system may place elsewhere), so
    // that no one placement decides the ratio.
    int rounds = 1;
    std::function<void()> newRound;
    // The system libraries each side has had the loader map so far; by
    // default both read this process's own count, taken around each side's
    // batches.
    std::function<long()> libraryLoads;
    std::function<long()> bareLoads;
    // Asked before the warm-up and after the samples: anything but an empty
    // string says why the pair could not be measured.
    std::function<std::string()> failure;
};

struct CallStats
{
    double median = 0;
    double p90 = 0;
};

// The median and 90th percentile of values (0 for none).
CallStats StatsOf(const std::vector<double>& values);
double Percentile(std::vector<double> values, double fraction);

struct PairResult
{
    std::string name;
    int samples = 0;
    int batch = 1;
    CallStats library;  // microseconds a call
    CallStats bare;
    double ratio = 0;   // median of the per-sample ratios library / bare
    double goal = 0;
    std::string note;
    // System libraries the loader mapped per call of each side, over the
    // samples.
    double libraryLoadsPerCall = 0;
    double bareLoadsPerCall = 0;
    std::string error;  // empty when measured
};

// text as the contents of a JSON string, without the quotes.
std::string JsonEscaped(const std::string& text);

class CPairRunner
{
public:
    // Warms both sides up, then takes `samples` samples of each side,
    // swapping which goes first on every pair of samples. The first calls
    // of a process are the cold section's (ColdRunner.h).
    void Run(const PairSpec& pair);

    // Only pairs whose name begins with prefix run.
    void SetFilter(const std::string& prefix) { m_filter = prefix; }
    bool Wants(const std::string& name) const { return name.compare(0, m_filter.size(), m_filter) == 0; }

    void PrintTable() const;
    // The value of the document's "pairs" member.
    void PrintJson() const;

    // "NAME: ERROR" for each pair that could not be measured.
    std::vector<std::string> Failures() const;

private:
    std::vector<PairResult> m_results;
    std::string m_filter;
};
