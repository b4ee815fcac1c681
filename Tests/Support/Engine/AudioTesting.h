// Shared pieces of the audio tests: PCM buffers, sound assets made from bytes in memory, and an
// audio module whose output has no device, so a test drives its refills with a fake position.
#pragma once

#include "Audio/FAudioModule.h"
#include "Audio/FAudioSampleFormat.h"
#include "Audio/FSoundAsset.h"
#include "Audio/FSoundLoader.h"
#include "Support/Engine/ModuleTesting.h"
#include "Modules/Core/FThreadPoolModule.h"
#include "Writers/SampleWriter.h"
#include "Utilities/FMemoryStreambuf.h"

#include <cstring>
#include <vector>

namespace audiotest {

// A 16-bit buffer holding `samples` (interleaved).
inline FSharedPtr<FAudioSampleFormat> pcm16(std::int32_t channels, float rate, const std::vector<std::int16_t>& samples,
                                            std::int32_t firstFrame = 0) {
    auto format = FAudioSampleFormat::allocate16(channels, rate, static_cast<std::int32_t>(samples.size()) / channels,
                                                 firstFrame);
    std::memcpy(format->samples16(), samples.data(), samples.size() * 2);
    return format;
}

// An input stream result over a copy of the bytes.
inline FInStreamPtr memoryStream(const std::vector<std::uint8_t>& bytes) {
    void* block = FHeapRegistry::allocate(bytes.size() + 1);
    std::memcpy(block, bytes.data(), bytes.size());
    FSharedPtr<void> owner = wrapBuffer(block);
    return makeAsyncResult<FInStreambuf>(new FMemoryStreambuf(block, bytes.size(), owner));
}

// A constant stereo PCM run.
inline std::vector<std::int16_t> constant(std::int32_t frames, std::int16_t left, std::int16_t right) {
    std::vector<std::int16_t> pcm;
    for (std::int32_t i = 0; i < frames; ++i) {
        pcm.push_back(left);
        pcm.push_back(right);
    }
    return pcm;
}

// The audio module with a deviceless output, the sample loader and the thread pool.
class AudioEngineTest : public EngineTest {
protected:
    AudioEngineTest() { m_audio.createOutput(FAudioPlatformWindows::k_noDevice); }

    FAudioService& audio() { return m_audio.service(); }
    FAudioPlatformWindows& output() { return *audio().output(); }
    FAudioMixer& root() { return *m_audio.lockRecord().m_root; }

    // Renders as if the device had played up to frame `frame` (frames counted since it opened).
    void playTo(std::uint64_t frame) { output().refillAt(frame * 4); }
    // Left and right of a device buffer frame.
    std::pair<int, int> at(std::int32_t frame) {
        const std::int16_t* s = output().samples();
        return {s[2 * frame], s[2 * frame + 1]};
    }

    // A sound asset decoded (or, with keepSource, streamed) from sample-format bytes.
    FSharedPtr<FSoundAsset> sound(const std::vector<std::uint8_t>& bytes, bool keepSource = false) {
        auto asset = makeSharedPtr<FSoundAsset>();
        asset->m_keepSource = keepSource;
        asset->setLoader(&m_samples.service());
        asset->setSource(memoryStream(bytes));
        return asset;
    }
    FSharedPtr<FSoundAsset> sound(const std::vector<std::int16_t>& pcm, const SampleWriterOptions& options,
                                  bool keepSource = false) {
        return sound(writeSample(pcm, options), keepSource);
    }

    FThreadPoolModule m_pool;
    SoundLoader m_samples{SoundLoader::k_sample};
    FAudioModule m_audio;
};

}  // namespace audiotest
