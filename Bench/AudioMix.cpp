// The audio refill: 32 voices (resampled from 22050 Hz at several pitches, looping, fading) mixed
// into the 44100 Hz device buffer, one 37 ms pass at a time. The goal is at most 1% of one core:
// core_share is the time of a pass over the 37 ms of sound it makes. It runs on the best kernel
// path of this CPU (0) and on the portable one (1), for comparison.
#include "Audio/FAudioKernels.h"
#include "Audio/FAudioModule.h"
#include "Audio/FSoundAsset.h"
#include "Modules/Core/FEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

FSharedPtr<FSoundAsset> loopingTone(double frequency) {
    const std::int32_t frames = 22050;
    auto decoded = FAudioSampleFormat::allocate16(2, 22050, frames, 0);
    std::int16_t* samples = decoded->samples16();
    for (std::int32_t i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * frequency * i / 22050.0));
        samples[2 * i] = v;
        samples[2 * i + 1] = static_cast<std::int16_t>(-v);
    }
    auto sound = makeSharedPtr<FSoundAsset>();
    sound->setDecoded(decoded);
    sound->m_loop = true;
    sound->m_loopStart = 1000;
    sound->m_loopLength = 20000;
    return sound;
}

void BM_Mix32Voices(benchmark::State& state) {
    setAudioKernelPath(state.range(0) == 0 ? bestAudioKernelPath() : FAudioKernelPath::k_portable);
    FEngine engine;
    FAudioModule audio;
    audio.createOutput(FAudioPlatformWindows::k_noDevice);
    std::vector<FSharedPtr<FAudioVoiceHandle>> voices(32);
    std::vector<FSharedPtr<FSoundAsset>> sounds;
    for (int i = 0; i < 32; ++i) {
        sounds.push_back(loopingTone(110.0 * (1 + i % 7)));
        audio.service().createVoice(voices[static_cast<std::size_t>(i)]);
        voices[static_cast<std::size_t>(i)]->setSound(sounds.back());
        FAudioMixer& root = *audio.lockRecord().m_root;
        auto* voice = root.voiceAt(i);
        voice->block().m_soundState->m_note = 48 + (i % 5) - 2;  // pitches around the recorded one
    }
    FAudioPlatformWindows& output = *audio.service().output();
    std::uint64_t frame = 0;
    int pass = 0;
    for (auto _ : state) {
        if (pass++ % 40 == 0)
            for (int i = 0; i < 32; ++i)
                voices[static_cast<std::size_t>(i)]->fadeVolume((pass / 40) % 2 ? 16 : 64, 1000);
        frame += 1632;  // 37 ms
        output.refillAt(frame * 4);
        benchmark::DoNotOptimize(output.samples()[0]);
    }
    state.counters["core_share"] =
        benchmark::Counter(0.037, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    setAudioKernelPath(bestAudioKernelPath());
}
BENCHMARK(BM_Mix32Voices)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
