#include "PairRunner.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace
{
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

double TimeCall(const std::function<void()>& call)
{
    const double start = NowMicroseconds();
    call();
    return NowMicroseconds() - start;
}
} // namespace

double NowMicroseconds()
{
    static const double ticksPerMicrosecond = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart) / 1e6;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / ticksPerMicrosecond;
}

void CPairRunner::Run(const std::string& name, const std::function<void()>& library,
                      const std::function<void()>& bare, int calls, int warmup,
                      const std::string& note)
{
    PairResult result;
    result.name = name;
    result.calls = calls;
    result.note = note;
    result.firstLibraryUs = TimeCall(library);
    result.firstBareUs = TimeCall(bare);
    for (int i = 0; i < warmup; ++i)
    {
        library();
        bare();
    }

    std::vector<double> libraryTimes;
    std::vector<double> bareTimes;
    std::vector<double> ratios;
    for (int i = 0; i < calls; ++i)
    {
        double libraryTime;
        double bareTime;
        if (i % 2 == 0)
        {
            libraryTime = TimeCall(library);
            bareTime = TimeCall(bare);
        }
        else
        {
            bareTime = TimeCall(bare);
            libraryTime = TimeCall(library);
        }
        libraryTimes.push_back(libraryTime);
        bareTimes.push_back(bareTime);
        if (bareTime > 0)
        {
            ratios.push_back(libraryTime / bareTime);
        }
    }
    result.library = StatsOf(libraryTimes);
    result.bare = StatsOf(bareTimes);
    result.ratio = Percentile(ratios, 0.5);
    m_results.push_back(result);
    std::fprintf(stderr, "  %-34s ratio %.3f\n", name.c_str(), result.ratio);
}

void CPairRunner::PrintTable() const
{
    std::printf("%-34s %7s %12s %12s %12s %12s %8s %12s\n", "pair", "calls", "library med",
                "library p90", "bare med", "bare p90", "ratio", "first lib");
    for (const PairResult& r : m_results)
    {
        std::printf("%-34s %7d %10.2fus %10.2fus %10.2fus %10.2fus %8.3f %10.1fus%s%s\n",
                    r.name.c_str(), r.calls, r.library.median, r.library.p90, r.bare.median,
                    r.bare.p90, r.ratio, r.firstLibraryUs, r.note.empty() ? "" : "  ",
                    r.note.c_str());
    }
}

void CPairRunner::PrintJson() const
{
    std::printf("{\"pairs\": [");
    const char* separator = "";
    for (const PairResult& r : m_results)
    {
        std::printf("%s\n  {\"name\": \"%s\", \"calls\": %d, "
                    "\"library_us\": {\"median\": %.3f, \"p90\": %.3f}, "
                    "\"bare_us\": {\"median\": %.3f, \"p90\": %.3f}, \"ratio\": %.4f, "
                    "\"first_call_us\": {\"library\": %.3f, \"bare\": %.3f}}",
                    separator, r.name.c_str(), r.calls, r.library.median, r.library.p90,
                    r.bare.median, r.bare.p90, r.ratio, r.firstLibraryUs, r.firstBareUs);
        separator = ",";
    }
    std::printf("\n]}\n");
}
