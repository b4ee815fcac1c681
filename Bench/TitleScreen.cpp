// The title screen drawn from the content pack by the software device, the way the start-up
// shows it: the game's application object, the screen module and the pack under the headless
// screen harness. Reports the time of one whole frame (scene update, draw, present) and the
// frames a second it allows; MenuScreenDraw measures the 2D frame budget it is held against.
#include "Agnostic/Screens/Startup/TitleScreen.h"
#include "Support/Engine/ScreenHarness.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

// The folder of the content pack of this build (a generated source).
extern const char k_benchPackFolder[];

namespace {

class TitleOnly final : public FScreenFactory {
public:
    FSharedPtr<FScreenBase> createScreen(std::int32_t id) override {
        if (id != k_titleScreen) return {};
        return FSharedPtr<FScreenBase>::wrap(new startup::TitleScreen);
    }
};

void titleScreenFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("GLINTMOOR_PACK_DIR", k_benchPackFolder, 0);
    TitleOnly screens;
    screenharness::ScreenHarness harness(screens);
    harness.request(k_titleScreen);
    harness.run(100);
    if (harness.currentId() != k_titleScreen) {
        state.SkipWithError("the title screen did not come up");
        return;
    }
    harness.drawFrame();  // the pictures are made into materials once
    for (auto _ : state) harness.drawFrame();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(titleScreenFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
