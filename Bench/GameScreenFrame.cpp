// The game screen during a big-board spin, drawn from the content pack by the software device on
// one thread: the 3D stage with its contestants, the board over it and the 2D overlay (counters,
// captions, the pause button). The show is played headless by the show harness (the real game
// screen, its folder and the game's application object; one human who never answers, two
// computers who always answer right) up to the first spin, and one frame is drawn per iteration
// with the clock held there. The device is told to draw every frame even though each repeats the
// last (a still screen would be skipped). Reports, as the median of the repetitions:
// - cpu_ms_per_frame: the processor time of the whole process (every thread) over the frames
//   drawn. This is the figure the frame's goal reads; run pinned to one core (taskset -c N).
// - the wall time per frame, which on a display is the 60 Hz pacing of the presents (16.7 ms),
//   not the work.
//
// Before it, a whole show played by the same harness from the opening to the end of the show,
// reporting the process's peak resident memory (VmHWM) once it is over. The harness mixes the
// sound on a virtual output in step with its clock, so the show keeps its full length in show
// time and still runs in seconds.
//
// GLINTMOOR_BENCH_FRAMES=N (for profiling): no whole show, one repetition of N frames.
#include "Direct3D9/D3D9Testing.h"
#include "Support/Engine/ShowHarness.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

// The folder of the content pack of this build (a generated source).
extern const char k_benchPackFolder[];

namespace {

void setUp() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("GLINTMOOR_UNDER_TEST", "1", 0);
    setenv("GLINTMOOR_PACK_DIR", k_benchPackFolder, 0);
}

// Processor time of the whole process, every thread, in milliseconds.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The process's peak resident memory in MiB, or -1 when /proc does not tell.
double peakResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
        std::getline(status, key);
    }
    return -1;
}

void wholeShowPeakMemory(benchmark::State& state) {
    setUp();
    std::uint32_t showMs = 0;
    for (auto _ : state) {
        showharness::ShowHarness harness;
        harness.startShow();
        if (!harness.runToEnd()) {
            state.SkipWithError("the show did not reach its end");
            return;
        }
        showMs = harness.showTime();
    }
    state.counters["VmHWM_MiB"] = peakResidentMiB();
    state.counters["show_s"] = showMs / 1000.0;
}

void gameScreenSpinFrame(benchmark::State& state) {
    setUp();
    showharness::ShowHarness harness;
    harness.startShow();
    // The first spin, then half a second: the board is up and its highlight running.
    const bool spinning = harness.runUntil([&] { return !harness.eventsOf(ShowEvent::k_spin).empty(); }, 600000) &&
                          (harness.runUntil([] { return false; }, 500), harness.show().board() != nullptr);
    if (!spinning) {
        state.SkipWithError("the show reached no spin");
        return;
    }
    // The clock is held, so every frame repeats the last: each is to be drawn all the same.
    d3d9testing::skipRepeatedFrames(false);
    harness.screens().drawFrame();  // the pictures are made into materials once
    const double cpuStart = processCpuMs();
    for (auto _ : state) harness.screens().drawFrame();
    const double cpuMs = processCpuMs() - cpuStart;
    d3d9testing::skipRepeatedFrames(true);
    state.counters["cpu_ms_per_frame"] = cpuMs / static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel("goal reads cpu_ms_per_frame (whole process); the wall time is the display's pacing");
}
// GLINTMOOR_BENCH_FRAMES=N draws N frames in one repetition and skips the whole show, so that a
// profiler's run is mostly the frames rather than the replays before them.
const bool registered = [] {
    const char* frames = std::getenv("GLINTMOOR_BENCH_FRAMES");
    const long count = frames != nullptr ? std::strtol(frames, nullptr, 10) : 0;
    if (count > 0) {
        benchmark::RegisterBenchmark("gameScreenSpinFrame", gameScreenSpinFrame)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MeasureProcessCPUTime()
            ->Iterations(count);
        return true;
    }
    // The whole show first: the peak is the show's, before the frame benchmark's show runs.
    benchmark::RegisterBenchmark("wholeShowPeakMemory", wholeShowPeakMemory)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("gameScreenSpinFrame", gameScreenSpinFrame)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    return true;
}();

}  // namespace
