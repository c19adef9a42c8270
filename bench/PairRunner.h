// Measures two sides of a pair call by call, alternating inside one
// process, so that the ratio holds on a noisy machine: batches drift by
// ±15% on shared machines while call-by-call alternation holds within ±3%.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct CallStats
{
    double median = 0;
    double p90 = 0;
};

struct PairResult
{
    std::string name;
    CallStats library;  // microseconds a call
    CallStats bare;
    double ratio = 0;   // median of the per-pair ratios library / bare
    double firstLibraryUs = 0;  // the first call, before any warm-up
    double firstBareUs = 0;
    int calls = 0;
    std::string note;
};

class CPairRunner
{
public:
    // Calls each side once (reported apart), warms both up, then runs
    // `calls` pairs, swapping which side goes first on every pair.
    void Run(const std::string& name, const std::function<void()>& library,
             const std::function<void()>& bare, int calls, int warmup = 20,
             const std::string& note = std::string());

    void PrintTable() const;
    void PrintJson() const;

private:
    std::vector<PairResult> m_results;
};

// Microseconds since an arbitrary start, from the performance counter.
double NowMicroseconds();
