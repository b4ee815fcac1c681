// Runs a benchmark program whose cases come in pairs, the engine's and a peer library's doing
// the same work, and prints after the usual table one line per pair:
// `ratio vs <peer>: <x>`, our speed divided by the peer's (above 1: we are faster).
//
// Unless the command line says otherwise, every case is repeated 15 times with the repetitions
// of all cases interleaved in random order, so that a change of load on the machine falls on
// both sides alike, and only the aggregates are shown. The ratio compares medians: of the CPU
// time per iteration for single-threaded work (CPU time does not count the time other processes
// hold the core), of the wall time where the work spans threads.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace peerbench {

enum class Clock { cpu, wall };

struct Pair {
    std::string ours;  // benchmark names: the function name, or the full run name ("Engine/2")
    std::string peer;
    std::string peerName;  // as printed after "ratio vs"
    Clock clock = Clock::cpu;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Pair> pairs) : m_pairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const Times times{run.GetAdjustedCPUTime(), run.GetAdjustedRealTime()};
            // A pair names a run by its full name or by its function's name alone.
            std::vector<std::string> names{run.run_name.str()};
            if (run.run_name.function_name != names.front()) names.push_back(run.run_name.function_name);
            for (const std::string& name : names) {
                if (run.run_type == Run::RT_Iteration) m_runs[name].push_back(times);
                else if (run.aggregate_name == "median") m_medians[name] = times;
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Pair& pair : m_pairs) {
            const double ours = median(pair.ours, pair.clock), peer = median(pair.peer, pair.clock);
            if (ours > 0.0 && peer > 0.0) std::printf("ratio vs %s: %.2f\n", pair.peerName.c_str(), peer / ours);
        }
        std::fflush(stdout);
    }

private:
    struct Times {
        double cpu, wall;
        double of(Clock clock) const { return clock == Clock::cpu ? cpu : wall; }
    };

    double median(const std::string& name, Clock clock) const {
        if (const auto found = m_medians.find(name); found != m_medians.end()) return found->second.of(clock);
        const auto found = m_runs.find(name);
        if (found == m_runs.end() || found->second.empty()) return 0.0;
        std::vector<double> times;
        for (const Times& t : found->second) times.push_back(t.of(clock));
        std::sort(times.begin(), times.end());
        const std::size_t n = times.size();
        return n % 2 ? times[n / 2] : 0.5 * (times[n / 2 - 1] + times[n / 2]);
    }

    std::vector<Pair> m_pairs;
    std::map<std::string, std::vector<Times>> m_runs;
    std::map<std::string, Times> m_medians;
};

// The program's main: the defaults above, then the benchmarks, then the ratios.
inline int runWithRatios(int argc, char** argv, std::vector<Pair> pairs) {
    std::vector<char*> args(argv, argv + argc);
    auto given = [&](const char* flag) {
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
        return false;
    };
    static char repetitions[] = "--benchmark_repetitions=15";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_display_aggregates_only=true";
    if (!given("--benchmark_repetitions")) args.push_back(repetitions);
    if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleaving);
    if (!given("--benchmark_display_aggregates_only") && !given("--benchmark_report_aggregates_only"))
        args.push_back(aggregates);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace peerbench
