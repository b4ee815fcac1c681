// Benchmarks that measure the engine beside a peer library doing the same work. Each program
// runs with several repetitions in random interleaved order (unless the command line says
// otherwise), so that load on a shared machine falls on both sides alike, and after its table
// prints one line per comparison: "ratio vs <peer>: <x>", x being the engine's speed divided by
// the peer's (peer median time / engine median time).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace peerratio {

struct Comparison {
    std::string ours;   // benchmark name of the engine's run, e.g. "Engine/2"
    std::string peer;   // benchmark name of the peer's run
    std::string label;  // printed after "ratio vs ", e.g. "libjpeg-turbo (4:2:0)"
};

// The console table, then the ratio of each comparison from the median times of its runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Comparison> comparisons) : m_comparisons(std::move(comparisons)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Iteration)
                m_times[name].push_back(run.GetAdjustedRealTime());
            else if (run.aggregate_name == "median")
                m_medians[name] = run.GetAdjustedRealTime();
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Comparison& c : m_comparisons) {
            const double ours = median(c.ours);
            const double peer = median(c.peer);
            if (ours <= 0 || peer <= 0) continue;
            std::printf("ratio vs %s: %.2f\n", c.label.c_str(), peer / ours);
        }
        std::fflush(stdout);
    }

private:
    double median(const std::string& name) const {
        if (const auto it = m_medians.find(name); it != m_medians.end()) return it->second;
        const auto it = m_times.find(name);
        if (it == m_times.end() || it->second.empty()) return 0;
        std::vector<double> times = it->second;
        std::sort(times.begin(), times.end());
        const std::size_t n = times.size();
        return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    }

    std::vector<Comparison> m_comparisons;
    std::map<std::string, std::vector<double>> m_times;
    std::map<std::string, double> m_medians;
};

// Runs the registered benchmarks: 9 repetitions, randomly interleaved, aggregates shown, unless
// the command line sets those flags itself.
inline int runWithRatios(int argc, char** argv, std::vector<Comparison> comparisons) {
    std::vector<char*> args(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=9";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_display_aggregates_only=true";
    const auto given = [&](const char* flag) {
        return std::any_of(args.begin() + 1, args.end(), [&](const char* a) { return std::strncmp(a, flag, std::strlen(flag)) == 0; });
    };
    if (!given("--benchmark_repetitions")) args.push_back(repetitions);
    if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleave);
    if (!given("--benchmark_display_aggregates_only") && !given("--benchmark_report_aggregates_only"))
        args.push_back(aggregates);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RatioReporter reporter(std::move(comparisons));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace peerratio
