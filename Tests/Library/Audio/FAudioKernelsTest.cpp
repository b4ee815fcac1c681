// The mixing kernels: every path gives the samples the portable one gives, and a mix of many
// kinds of voices comes out as it always has.
#include "Audio/FAudioKernels.h"
#include "Support/Engine/AudioTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace audiotest;

namespace {

struct VoiceSetup {
    std::int32_t channels;
    float rate;
    std::int32_t frames;
    std::int16_t amplitude;
    std::int32_t note;
    std::int32_t loopStart;  // -1: no loop
    std::int32_t loopLength;
    std::int32_t pan;  // both pans
};

FSharedPtr<FSoundAsset> toneSound(const VoiceSetup& setup, int seed) {
    std::vector<std::int16_t> pcm;
    for (std::int32_t i = 0; i < setup.frames; ++i) {
        const double t = static_cast<double>(i) / setup.rate;
        const double v = setup.amplitude * std::sin(2 * M_PI * (200 + 37 * seed) * t + seed);
        pcm.push_back(static_cast<std::int16_t>(v));
        if (setup.channels == 2)
            pcm.push_back(static_cast<std::int16_t>(i % 50 < 25 ? setup.amplitude : -setup.amplitude));
    }
    auto sound = makeSharedPtr<FSoundAsset>();
    sound->setDecoded(pcm16(setup.channels, setup.rate, pcm));
    if (setup.loopStart >= 0) {
        sound->m_loop = true;
        sound->m_loopStart = setup.loopStart;
        sound->m_loopLength = setup.loopLength;
    }
    return sound;
}

class MixOfVoices : public EngineTest {
protected:
    // FNV-1a over the device buffer after each of a run of passes of uneven lengths, with fades,
    // mutes and volume changes on the way.
    std::uint64_t mixHash() {
        FAudioModule module;
        module.createOutput(FAudioPlatformWindows::k_noDevice);
        FAudioService& audio = module.service();
        const std::vector<VoiceSetup> setups{
            {2, 22050, 22050, 8000, 48, 1000, 20000, 64},  // half rate, long loop
            {1, 22050, 9000, 12000, 60, -1, 0, 64},  // exactly one frame a frame, ends
            {2, 44100, 30000, 20000, 55, 500, 7000, 48},  // between one and two frames a frame
            {1, 11025, 8000, 16000, 70, 100, 5000, 64},
            {2, 48000, 40000, 9000, 67, 0, 39999, 64},  // near three frames a frame
            {1, 44100, 300, 30000, 48, -1, 0, 64},  // over within the first pass
            {2, 44100, 5000, 32767, 44, 0, 4000, 200},  // gains past 16 bits, clamped
            {1, 22050, 2000, 25000, 59, 1500, 3, 64},  // a loop of three frames
            {2, 32000, 16000, 32767, 50, 0, 16000, 64},  // full scale: the device clamps
        };
        std::vector<FSharedPtr<FAudioVoiceHandle>> voices(setups.size());
        for (std::size_t i = 0; i < setups.size(); ++i) {
            audio.createVoice(voices[i]);
            voices[i]->setSound(toneSound(setups[i], static_cast<int>(i)));
            FAudioSoundState& state =
                *static_cast<FAudioGraphVoiceHandle*>(voices[i].get())->voice()->block().m_soundState;
            state.m_note = setups[i].note;
            state.m_cursor.m_leftPan = state.m_cursor.m_rightPan = setups[i].pan;
        }
        std::uint64_t hash = 1469598103934665603ull;
        std::uint64_t frame = 0;
        for (int pass = 0; pass < 40; ++pass) {
            if (pass == 5) voices[0]->fadeVolume(10, 100);
            if (pass == 9) voices[2]->setMuted(true);
            if (pass == 14) voices[2]->setMuted(false);
            if (pass == 18) voices[3]->setVolume(0);
            if (pass == 22) voices[3]->fadeVolume(64, 50);
            if (pass == 30) voices[4]->pause();
            frame += 700 + 97 * static_cast<std::uint64_t>(pass);
            audio.output()->refillAt(frame * 4);
            const std::int16_t* samples = audio.output()->samples();
            for (std::int32_t i = 0; i < 2 * FAudioPlatformWindows::k_frames; ++i) {
                hash ^= static_cast<std::uint16_t>(samples[i]);
                hash *= 1099511628211ull;
            }
        }
        return hash;
    }
};

// The paths this machine runs; the best one is set back at the end.
class KernelPaths {
public:
    ~KernelPaths() { setAudioKernelPath(bestAudioKernelPath()); }
    static std::vector<FAudioKernelPath> all() {
        std::vector<FAudioKernelPath> paths{FAudioKernelPath::k_portable};
        if (bestAudioKernelPath() != FAudioKernelPath::k_portable) paths.push_back(bestAudioKernelPath());
        return paths;
    }
};

// The hash the mix has given since the bus loops were first written: every later form of them
// must leave it as it is. (It changed once, with nothing else, when fades came to last their time
// whatever the passes: the two fades of the run end elsewhere.)
TEST_F(MixOfVoices, ComesOutAsItAlwaysHasOnEveryPath) {
    KernelPaths restore;
    for (FAudioKernelPath path : KernelPaths::all()) {
        setAudioKernelPath(path);
        EXPECT_EQ(mixHash(), 0xa1b63cf775a35e06ull) << "path " << static_cast<int>(path);
    }
}

// Random runs of each routine on the best path against the portable one, with values inside 16
// bits (the vector lanes) and past them (the portable fallback), and lengths that leave tails.
TEST(AudioKernels, EveryPathGivesThePortableSamples) {
    const FAudioKernels& portable = audioKernelsFor(FAudioKernelPath::k_portable);
    const FAudioKernels& best = audioKernelsFor(bestAudioKernelPath());
    std::mt19937 random(7);
    const auto draw = [&](std::int32_t bound) {
        return std::uniform_int_distribution<std::int32_t>(-bound, bound)(random);
    };
    for (int round = 0; round < 200; ++round) {
        const bool wide = round % 4 == 3;
        const std::int32_t count = 1 + round % 37;
        const std::int32_t bound = wide ? 200000 : 32768;
        const std::int32_t gainLeft = wide ? draw(70000) : draw(4096) + 4096;
        const std::int32_t gainRight = round % 5 == 0 ? 0 : draw(4096) + 4096;

        std::vector<std::int16_t> pcm(2 * static_cast<std::size_t>(count));
        for (auto& s : pcm) s = static_cast<std::int16_t>(draw(32767) - (round % 2));
        for (std::int32_t channels : {1, 2}) {
            std::vector<std::int32_t> a(2 * static_cast<std::size_t>(count)), b(a.size());
            portable.gainFrames(pcm.data(), channels, count, gainLeft, gainRight, a.data());
            best.gainFrames(pcm.data(), channels, count, gainLeft, gainRight, b.data());
            EXPECT_EQ(a, b) << "gainFrames round " << round << " channels " << channels;
        }

        const std::int32_t step = std::uniform_int_distribution<std::int32_t>(0, 4 * 65536)(random);
        const std::int32_t phase = std::uniform_int_distribution<std::int32_t>(0, 65535)(random);
        const std::int64_t pairs = ((phase + static_cast<std::int64_t>(count) * step) >> 16) + 2;
        std::vector<std::int32_t> frames(2 * static_cast<std::size_t>(pairs));
        for (auto& v : frames) v = draw(bound);
        if (!wide && round % 8 == 0) frames[0] = -32768;
        std::vector<std::int32_t> a(2 * static_cast<std::size_t>(count)), b(a.size());
        portable.interpolate(frames.data(), phase, step, count, a.data());
        best.interpolate(frames.data(), phase, step, count, b.data());
        EXPECT_EQ(a, b) << "interpolate round " << round;

        std::vector<std::int32_t> bus(2 * static_cast<std::size_t>(count));
        for (auto& v : bus) v = round % 3 == 0 ? draw(40000) : draw(32768);
        std::vector<std::int16_t> start(bus.size());
        for (auto& s : start) s = static_cast<std::int16_t>(draw(32767));
        for (bool add : {false, true}) {
            std::vector<std::int16_t> x = start, y = start;
            (add ? portable.addBusInto16 : portable.setBusInto16)(x.data(), bus.data(), count, gainLeft, gainRight);
            (add ? best.addBusInto16 : best.setBusInto16)(y.data(), bus.data(), count, gainLeft, gainRight);
            EXPECT_EQ(x, y) << (add ? "add" : "set") << " round " << round;
        }
    }
}

}  // namespace
