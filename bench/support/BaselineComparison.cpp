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
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Iteration)
                nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime() * multiplier(run.time_unit);
            else if (run.aggregate_name == "median")
                nanoseconds[run.run_name.str()] = run.GetAdjustedRealTime() * multiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> nanoseconds;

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

std::string argumentsOf(const std::string& name, const std::string& prefix)
{
    if (name.rfind(prefix, 0) != 0)
        return {};
    auto rest = name.substr(prefix.size());
    return rest.empty() || rest[0] == '/' ? rest : std::string();
}

}

int runComparingWithBaselines(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& pairs)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (const auto& [measured, baseline] : pairs) {
        for (const auto& [name, time] : reporter.nanoseconds) {
            if (name.rfind(measured, 0) != 0 || (name.size() > measured.size() && name[measured.size()] != '/'))
                continue;
            auto arguments = argumentsOf(name, measured);
            auto found = reporter.nanoseconds.find(baseline + arguments);
            if (found == reporter.nanoseconds.end())
                continue;
            std::printf("%s vs %s: %.2fx (%.0f ns vs %.0f ns)\n", name.c_str(), found->first.c_str(), time / found->second, time,
                found->second);
        }
    }
    return 0;
}

}
