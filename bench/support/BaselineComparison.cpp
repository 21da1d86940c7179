/*
 * Runs the registered benchmarks, printing the usual console table, and then one line per
 * comparison with the ratio of a measured benchmark to its baseline. A reporter passed to the
 * library stores each result by name while the table is printed. After the run, names are matched
 * by their argument suffix, so each size is set against the same size of the baseline. A
 * comparison uses either real time or one named counter, and pairs without a recorded baseline
 * print nothing.
 */
#include "bench/support/BaselineComparison.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace ampora::bench {

namespace {

class RecordingReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // A benchmark run several times is compared by the median of its repetitions, which are
        // reported after the runs themselves.
        for (const auto& run : runs) {
            // Failed runs are not stored, so no ratio is printed for them.
            if (run.error_occurred)
                continue;
            std::string name;
            if (run.run_type == Run::RT_Iteration)
                name = run.benchmark_name();
            else if (run.aggregate_name == "median")
                name = run.run_name.str();
            else
                continue;
            // Times arrive in the unit chosen for the benchmark: 2.5 in microseconds is stored as
            // 2500.
            nanoseconds[name] = run.GetAdjustedRealTime() * multiplier(run.time_unit);
            for (const auto& [counter, value] : run.counters)
                counters[name][counter] = value.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> nanoseconds;
    std::map<std::string, std::map<std::string, double>> counters;

private:
    static double multiplier(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1;
        case benchmark::kMicrosecond:
            return 1e3;
        case benchmark::kMillisecond:
            return 1e6;
        case benchmark::kSecond:
            return 1e9;
        }
        return 1;
    }
};

// For "BM_X/10" and the prefix "BM_X" this gives "/10". A longer name such as "BM_XY/10" gives an
// empty string.
std::string argumentsOf(const std::string& name, const std::string& prefix)
{
    if (name.rfind(prefix, 0) != 0)
        return {};
    auto rest = name.substr(prefix.size());
    return rest.empty() || rest[0] == '/' ? rest : std::string();
}

}

int runComparingWithBaselines(int argc, char** argv, const std::vector<Comparison>& comparisons)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (const auto& [measured, baseline, counter] : comparisons) {
        for (const auto& [name, time] : reporter.nanoseconds) {
            // Accepts the exact name or the name followed by a slash, which keeps out benchmarks
            // whose names merely begin the same way.
            if (name.rfind(measured, 0) != 0 || (name.size() > measured.size() && name[measured.size()] != '/'))
                continue;
            auto arguments = argumentsOf(name, measured);
            auto found = reporter.nanoseconds.find(baseline + arguments);
            if (found == reporter.nanoseconds.end())
                continue;
            if (counter.empty()) {
                std::printf("%s vs %s: %.2fx (%.0f ns vs %.0f ns)\n", name.c_str(), found->first.c_str(), time / found->second, time,
                    found->second);
                continue;
            }
            // A counter that was not recorded reads as 0; with a base of 0 the ratio is printed as
            // 0.00x instead of dividing.
            const double value = reporter.counters[name][counter];
            const double base = reporter.counters[found->first][counter];
            std::printf("%s vs %s, %s: %.2fx (%.0f vs %.0f)\n", name.c_str(), found->first.c_str(), counter.c_str(), base ? value / base : 0.0,
                value, base);
        }
    }
    return 0;
}

}
