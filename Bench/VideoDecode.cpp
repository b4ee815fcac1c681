// Decoding the pack's opening movie (".theora", 800 x 600) through the Theora player on one
// core: frames per second of the whole player path (Ogg pages, Theora decode, YCbCr to BGRA, the
// frame image), and of the colour conversion alone.
#include "Images/FYCbCr.h"
#include "Utilities/FMemoryStreambuf.h"
#include "Video/FVideoTheora.h"
#include "Writers/StartupMovies.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const std::string& openingMovie() {
    static const std::string movie = writeStartupMovie(StartupMovie::opening);
    return movie;
}

void OpeningMovieFrames(benchmark::State& state) {
    const std::string& bytes = openingMovie();
    FSharedPtr<FVideoAsset> video = makeSharedPtr<FVideoAsset>();
    video->m_deferLoad = true;
    video->setSource(makeAsyncResult<FInStreambuf>(new FMemoryStreambuf(bytes.data(), bytes.size())));
    auto owned = std::make_unique<FVideoTheora>(*video);
    FVideoTheora& player = *owned;
    video->setPlayer(std::move(owned));
    video->load();
    player.open();
    FVideoConsumer consumer;
    std::int64_t frames = 0;
    std::int32_t n = 0;
    for (auto _ : state) {
        if (player.showFrame(consumer, n, false) == FVideoPlayer::k_endOfVideo) {
            n = 0;
            player.showFrame(consumer, n, false);
        }
        ++n;
        ++frames;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(OpeningMovieFrames)->Unit(benchmark::kMillisecond);

void StudioConversion420(benchmark::State& state) {
    const int w = 800, h = 600;
    std::vector<std::uint8_t> y(static_cast<std::size_t>(w) * h, 120),
        cb(static_cast<std::size_t>(w / 2) * (h / 2), 100), cr(cb.size(), 160),
        out(static_cast<std::size_t>(w) * h * 4);
    for (auto _ : state) {
        ycbcrToBgraStudio2(out.data(), w * 4, y.data(), cb.data(), cr.data(), w, w / 2, w, h);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(StudioConversion420)->Unit(benchmark::kMillisecond);

}  // namespace
