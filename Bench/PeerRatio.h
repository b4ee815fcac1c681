// Runs a benchmark program whose cases come in pairs, the engine's and a peer library's doing
// the same work, and prints after the usual table one line per pair:
// `ratio vs <peer>: <x>`, our speed divided by the peer's (above 1: we are faster).
//
// Unless the command line says otherwise, every case is repeated 15 times with the repetitions
// of all cases interleaved in random order, so that a change of load on the machine falls on
// both sides alike; the ratio compares the medians of the CPU time per iteration (the programs
// are single-threaded; CPU time does not count the time other processes hold the core).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace peerbench {

struct Pair {
    const char* ours;  // benchmark function names
    const char* peer;
    const char* peerName;  // as printed after "ratio vs"
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Pair> pairs) : m_pairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Pair& pair : m_pairs) {
            const double ours = median(pair.ours), peer = median(pair.peer);
            if (ours > 0.0 && peer > 0.0) std::printf("ratio vs %s: %.2f\n", pair.peerName, peer / ours);
        }
        std::fflush(stdout);
    }

private:
    double median(const std::string& name) {
        std::vector<double>& times = m_times[name];
        if (times.empty()) return 0.0;
        std::sort(times.begin(), times.end());
        const std::size_t n = times.size();
        return n % 2 ? times[n / 2] : 0.5 * (times[n / 2 - 1] + times[n / 2]);
    }

    std::vector<Pair> m_pairs;
    std::map<std::string, std::vector<double>> m_times;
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
    if (!given("--benchmark_repetitions")) args.push_back(repetitions);
    if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleaving);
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
