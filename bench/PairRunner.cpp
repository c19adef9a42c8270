/*
 * Compares two ways of doing the same work, a library side and a bare side, by timing them in
 * alternating batches within this process. Each pair is warmed up, given a batch size large enough
 * for the performance counter, sampled, and reduced to median, 90th percentile and a median ratio,
 * along with the system libraries loaded per call. Finished pairs, measured or failed, are
 * appended to a result list that the table, the JSON and the failure list read afterwards. The
 * clock, percentile and JSON escaping helpers are shared with the code that measures child
 * processes.
 */
#include "PairRunner.h"

#include "support/DllLoadCounter.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace
{
// A batched sample lasts at least this many counter ticks, so that one
// tick more or less moves it by 0.2% at most.
constexpr double kMinSampleTicks = 500;
// Ends the doubling for calls so quick that even 65536 of them stay under the minimum.
constexpr int kMaxBatch = 1 << 16;

double CounterFrequency()
{
    // The frequency is fixed while the system runs, so one query on first use is enough.
    static const double frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return static_cast<double>(value.QuadPart);
    }();
    return frequency;
}

// Doubles the batch until the quickest of a few bare batches lasts long enough.
int CalibrateBatch(const TimedBatch& bare)
{
    // At 10 MHz a tick is 0.1 us and the minimum 50 us. A call of 0.3 us then gets a batch of 256,
    // which lasts 76.8 us, since 128 would last only 38.4 us.
    const double minSampleUs = kMinSampleTicks * CounterTickMicroseconds();
    int batch = 1;
    while (batch < kMaxBatch)
    {
        // The quickest of five is used because an interrupted batch looks longer than it is and
        // would end the doubling too early.
        double quickest = bare(batch);
        for (int i = 0; i < 4; ++i)
        {
            quickest = std::min(quickest, bare(batch));
        }
        if (quickest >= minSampleUs)
        {
            break;
        }
        batch *= 2;
    }
    return batch;
}

// About four significant digits, whatever the size.
std::string Micro(double us)
{
    char text[32];
    // 123.456 prints as 123.5, 2.34567 as 2.346 and 0.01234 in full.
    std::snprintf(text, sizeof(text), us >= 100 ? "%.1f" : us >= 1 ? "%.3f" : "%.5f", us);
    return text;
}

// The system libraries loaded in this process since its first pair began.
long ProcessLoads()
{
    // Created on the first call and shared by both sides. The value only grows in meaning as a
    // difference, which Run takes around each batch.
    static const CDllLoadCounter counter;
    return counter.SystemLoads();
}

const char* Verdict(const PairResult& r)
{
    if (r.goal <= 0)
    {
        return "";
    }
    return r.ratio <= r.goal ? "ok" : "ABOVE";
}
} // namespace

std::string JsonEscaped(const std::string& text)
{
    std::string escaped;
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
        {
            escaped += '\\';
            escaped += c;
        }
        else if (static_cast<unsigned char>(c) < 0x20)
        {
            char code[8];
            std::snprintf(code, sizeof(code), "\\u%04x", static_cast<unsigned>(c));
            escaped += code;
        }
        else
        {
            escaped += c;
        }
    }
    return escaped;
}

// Takes its own copy because it sorts. The position is rounded to the nearest element, with no
// interpolation: of ten values, 0.9 gives 0.9 * 9 + 0.5 = 8.6, so index 8, the ninth smallest. An
// empty list gives 0.
double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
    {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

CallStats StatsOf(const std::vector<double>& values)
{
    return CallStats{Percentile(values, 0.5), Percentile(values, 0.9)};
}

// Counts from the counter's own starting point, so only the difference of two readings means
// anything.
double NowMicroseconds()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1e6 / CounterFrequency();
}

double CounterTickMicroseconds()
{
    return 1e6 / CounterFrequency();
}

// Times one pair and appends exactly one result, unless the filter skips it. Both sides use the
// same batch size and take turns at going first.
void CPairRunner::Run(const PairSpec& pair)
{
    if (!Wants(pair.name))
    {
        return;
    }
    PairResult result;
    result.name = pair.name;
    result.samples = pair.samples;
    result.goal = pair.goal;
    result.note = pair.note;
    if (pair.describe)
    {
        const std::string description = pair.describe();
        result.note += result.note.empty() ? description : "; " + description;
    }
    // Asks the pair whether it can be measured, and if not, stores the error and tells the caller
    // to stop. It runs before any timing and again after it, since a side may fail only while it
    // is running.
    const auto failed = [&] {
        result.error = pair.failure ? pair.failure() : std::string();
        if (result.error.empty())
        {
            return false;
        }
        m_results.push_back(result);
        std::fprintf(stderr, "  %-42s NOT MEASURED: %s\n", result.name.c_str(), result.error.c_str());
        return true;
    };
    if (failed())
    {
        return;
    }
    const std::function<long()> libraryLoads = pair.libraryLoads ? pair.libraryLoads : ProcessLoads;
    const std::function<long()> bareLoads = pair.bareLoads ? pair.bareLoads : ProcessLoads;
    long libraryLoaded = 0;
    long bareLoaded = 0;
    // One side's batch, with the DLLs loaded during it added to its count.
    const auto timeSide = [](const TimedBatch& side, const std::function<long()>& loads, long& loaded,
                             int calls) {
        // The time is the one the side returns, so reading the load counter before and after is
        // not part of it.
        const long before = loads();
        const double time = side(calls);
        loaded += loads() - before;
        return time;
    };
    // Comes before the calibration, so that first-call costs do not make a batch look long enough.
    for (int i = 0; i < pair.warmup; ++i)
    {
        pair.library(1);
        pair.bare(1);
    }
    result.batch = pair.batch > 0 ? pair.batch : CalibrateBatch(pair.bare);

    std::vector<double> libraryTimes;
    std::vector<double> bareTimes;
    std::vector<double> ratios;
    // Rounded up, so that no more than the requested rounds come out: 10 samples in 3 rounds give
    // 4 each, with new rounds before samples 4 and 8 and only 2 samples in the last. rounds must
    // be at least 1.
    const int samplesPerRound = (pair.samples + pair.rounds - 1) / pair.rounds;
    for (int i = 0; i < pair.samples; ++i)
    {
        if (i > 0 && i % samplesPerRound == 0 && pair.newRound)
        {
            pair.newRound();
            // A new round may have to be warmed again. These batches are full-sized but neither
            // timed nor counted for loads.
            for (int w = 0; w < pair.warmup; ++w)
            {
                pair.library(result.batch);
                pair.bare(result.batch);
            }
        }
        double libraryTime;
        double bareTime;
        if (i % 2 == 0)
        {
            libraryTime = timeSide(pair.library, libraryLoads, libraryLoaded, result.batch);
            bareTime = timeSide(pair.bare, bareLoads, bareLoaded, result.batch);
        }
        else
        {
            bareTime = timeSide(pair.bare, bareLoads, bareLoaded, result.batch);
            libraryTime = timeSide(pair.library, libraryLoads, libraryLoaded, result.batch);
        }
        libraryTimes.push_back(libraryTime / result.batch);
        bareTimes.push_back(bareTime / result.batch);
        // A batch too short for the clock has no ratio, so this list can be shorter than the other
        // two; with no entry at all the ratio is reported as 0.
        if (bareTime > 0)
        {
            ratios.push_back(libraryTime / bareTime);
        }
    }
    result.library = StatsOf(libraryTimes);
    result.bare = StatsOf(bareTimes);
    result.ratio = Percentile(ratios, 0.5);
    // Loads were summed over every timed batch, so they are divided by samples times batch: 20
    // loads in 10 samples of 4 calls are 0.5 per call.
    const double calls = static_cast<double>(pair.samples) * result.batch;
    result.libraryLoadsPerCall = libraryLoaded / calls;
    result.bareLoadsPerCall = bareLoaded / calls;
    // If the pair reports an error now, the error entry is stored and the figures above do not
    // reach the reports.
    if (failed())
    {
        return;
    }
    m_results.push_back(result);
    std::fprintf(stderr, "  %-42s ratio %.3f\n", result.name.c_str(), result.ratio);
}

void CPairRunner::PrintTable() const
{
    if (m_results.empty())
    {
        return;
    }
    std::printf("performance counter: %.0f Hz, one tick %.3f us\n\n", CounterFrequency(),
                CounterTickMicroseconds());
    std::printf("loads: system libraries the loader mapped per call, library side / bare side\n");
    std::printf("%-42s %7s %6s %11s %11s %11s %11s %7s %5s %-5s %11s\n", "pair (us a call)", "samples",
                "batch", "library med", "library p90", "bare med", "bare p90", "ratio", "goal", "", "loads");
    for (const PairResult& r : m_results)
    {
        if (!r.error.empty())
        {
            std::printf("%-42s NOT MEASURED: %s\n", r.name.c_str(), r.error.c_str());
            continue;
        }
        char goal[16] = "";
        if (r.goal > 0)
        {
            std::snprintf(goal, sizeof(goal), "%.2f", r.goal);
        }
        std::printf("%-42s %7d %6d %11s %11s %11s %11s %7.3f %5s %-5s %5.2f/%-5.2f %s\n", r.name.c_str(),
                    r.samples, r.batch, Micro(r.library.median).c_str(), Micro(r.library.p90).c_str(),
                    Micro(r.bare.median).c_str(), Micro(r.bare.p90).c_str(), r.ratio, goal, Verdict(r),
                    r.libraryLoadsPerCall, r.bareLoadsPerCall, r.note.c_str());
    }
}

// Goal, note, sample count and batch size appear only in the table. Times use five significant
// digits rather than fixed decimals, so that calls far below a microsecond keep their precision.
void CPairRunner::PrintJson() const
{
    std::printf("[");
    const char* separator = "";
    for (const PairResult& r : m_results)
    {
        if (!r.error.empty())
        {
            std::printf("%s\n  {\"name\": \"%s\", \"error\": \"%s\"}", separator, r.name.c_str(),
                        JsonEscaped(r.error).c_str());
            separator = ",";
            continue;
        }
        std::printf("%s\n  {\"name\": \"%s\", "
                    "\"library_us\": {\"median\": %.5g, \"p90\": %.5g}, "
                    "\"bare_us\": {\"median\": %.5g, \"p90\": %.5g}, \"ratio\": %.4f, "
                    "\"library_loads_per_call\": %.4f, \"bare_loads_per_call\": %.4f}",
                    separator, r.name.c_str(), r.library.median, r.library.p90, r.bare.median,
                    r.bare.p90, r.ratio, r.libraryLoadsPerCall, r.bareLoadsPerCall);
        separator = ",";
    }
    std::printf("\n]");
}

// Holds pairs that could not be measured, in the order they ran; a ratio above its goal is not a
// failure here.
std::vector<std::string> CPairRunner::Failures() const
{
    std::vector<std::string> failures;
    for (const PairResult& r : m_results)
    {
        if (!r.error.empty())
        {
            failures.push_back(r.name + ": " + r.error);
        }
    }
    return failures;
}
