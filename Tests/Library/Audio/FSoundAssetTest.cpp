/*
 * Checks sound assets from bytes to output: decoding of sample files, lengths and headers,
 * playback on a voice, streaming in chunks, and the shutdown of a loader during a decode.
 * Whole-file tests build an asset and compare its decoded PCM with hand-worked values. Playback
 * tests attach the asset to a voice, step the output with playTo() and read rendered frames with
 * at(). Streamed sounds are decoded on the side into a ring that the voice drains, so those tests
 * poll with eventually() or hold the decoder back with signals and latches.
 */
#include "Audio/FAudioGWSample.h"
#include "Audio/FImaAdpcm.h"
#include "Support/Engine/AudioTesting.h"
#include "Modules/Files/FFileModule.h"
#include "Support/EngineError.h"
#include "Support/Latch.h"
#include "Support/TestEnvironment.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FMemoryStreambuf.h"
#include "Writers/ScreenFileWriter.h"
#include "Writers/VorbisWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

using namespace audiotest;

namespace {

// Writes six big-endian words, with the last two zero, and then the codes. pcmBytes is the decoded
// size: 4 bytes are two 16-bit samples, which take one code byte. In flags, 4 means stereo and 8
// adds mid/side. Nothing ties pcmBytes to the number of codes, so a test can declare more than it
// supplies.
std::vector<std::uint8_t> sampleFile(std::uint32_t version, std::uint32_t pcmBytes, std::uint32_t flags,
                                     std::uint32_t rate, const std::vector<std::uint8_t>& codes) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t word : {version, pcmBytes, flags, rate, 0u, 0u}) appendU32BE(out, word);
    out.insert(out.end(), codes.begin(), codes.end());
    return out;
}

// m_capacity counts frames, so it is multiplied by the channels to reach the end of the
// interleaved samples. The asset must be decoded whole; a streamed one has no decoded() to read.
std::vector<std::int16_t> samplesOf(const FSoundAsset& sound) {
    const FAudioSampleFormat& decoded = *sound.decoded();
    return std::vector<std::int16_t>(decoded.samples16(),
                                     decoded.samples16() + decoded.m_capacity * decoded.m_channels);
}

// A tone with a little of everything: two sines, a step.
std::vector<std::int16_t> tone(std::int32_t frames, std::int32_t channels, std::uint32_t rate) {
    std::vector<std::int16_t> pcm;
    for (std::int32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The two amplitudes add up to at most 15000, which stays well inside 16 bits. The second
        // channel holds the step, from 8000 to -8000 at the middle frame.
        pcm.push_back(
            static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440 * t) + 3000 * std::sin(2 * M_PI * 97 * t)));
        if (channels == 2) pcm.push_back(static_cast<std::int16_t>(i < frames / 2 ? 8000 : -8000));
    }
    return pcm;
}

class SoundAssets : public AudioEngineTest {};

// Each channel keeps its own predictor and step index. In the stereo case the left goes 0 + 11 =
// 11, then code 0 at step 16 adds 2 for 13; the right stays at 0 and then adds 11. The mid/side
// case decodes the same numbers first and converts afterwards: (13, 11) becomes (24, 2).
TEST_F(SoundAssets, ImaAdpcmDecodesHighNibbleFirstAsTheHandTableSays) {
    // Codes 7 then 8: 7 at index 0 adds 11 and moves to index 8 (step 16); 8 there subtracts 2.
    EXPECT_EQ(samplesOf(*sound(sampleFile(4, 4, 0, 44100, {0x78}))), (std::vector<std::int16_t>{11, 9}));
    // Codes 0 and 8 at index 0 change nothing.
    EXPECT_EQ(samplesOf(*sound(sampleFile(4, 4, 0, 44100, {0x08}))), (std::vector<std::int16_t>{0, 0}));
    // Stereo codes interleave by frame: (L 7, R 0), (L 0, R 7).
    EXPECT_EQ(samplesOf(*sound(sampleFile(4, 8, 4, 44100, {0x70, 0x07}))), (std::vector<std::int16_t>{11, 0, 13, 11}));
    // Mid/side: (m + s, m - s).
    EXPECT_EQ(samplesOf(*sound(sampleFile(4, 8, 12, 44100, {0x70, 0x07}))), (std::vector<std::int16_t>{11, 11, 24, 2}));
    // The sum 40000 is clamped to 32767, while the difference is 10000 - 30000 = -20000. The
    // difference must come from the original m: taken from the clamped sum it would be 2767.
    std::int16_t m = 10000, s = 30000;
    midSideToStereo(m, s);
    EXPECT_EQ(m, 32767);
    EXPECT_EQ(s, -20000);
}

TEST_F(SoundAssets, WrittenSamplesDecodeCloseToTheirSourceWithTheirFields) {
    // The durations follow from the 4410 frames each case writes: 4410 / 44 gives 100 ms and 4410
    // / 22 gives 200 ms, both rounded down.
    struct Case {
        const char* name;
        SampleWriterOptions options;
        std::int32_t durationMs;
    } cases[] = {
        {"mono", {44100, 1, false, false, false, 0, 0}, 100},
        {"stereo", {44100, 2, false, true, false, 0, 0}, 100},
        {"mid/side", {44100, 2, false, false, true, 0, 0}, 100},
        {"looping", {44100, 1, true, false, false, 1000, 2000}, 100},
        {"22050 Hz", {22050, 1, false, false, false, 0, 0}, 200},
    };
    for (const Case& c : cases) {
        const auto pcm = tone(4410, c.options.m_channels, c.options.m_rate);
        auto asset = sound(pcm, c.options);
        const auto decoded = samplesOf(*asset);
        ASSERT_EQ(decoded.size(), pcm.size()) << c.name;
        double error = 0;
        // ADPCM is lossy, so the mean absolute difference is bounded instead of asking for equal
        // samples. The subtraction is done in int and cannot overflow.
        for (std::size_t i = 0; i < pcm.size(); ++i) error += std::abs(decoded[i] - pcm[i]);
        EXPECT_LT(error / static_cast<double>(pcm.size()), 150) << c.name;
        EXPECT_EQ(asset->m_loop, c.options.m_loop) << c.name;
        EXPECT_EQ(asset->m_secondFlag, c.options.m_secondFlag ? 1 : 0) << c.name;
        EXPECT_EQ(asset->m_loopStart, static_cast<std::int32_t>(c.options.m_loopStart)) << c.name;
        EXPECT_EQ(asset->m_loopLength, static_cast<std::int32_t>(c.options.m_loopLength)) << c.name;
        EXPECT_EQ(asset->m_length, c.durationMs) << c.name;
        EXPECT_EQ(asset->decoded()->m_rate, static_cast<float>(c.options.m_rate)) << c.name;
    }
}

// The last case has 2000 bytes, or 1000 frames, at 500 Hz and lasts 2000 ms. Dividing by whole
// kilohertz would divide by zero there, so such rates need a calculation of their own.
TEST_F(SoundAssets, MalformedSamplesRaiseClearErrors) {
    EXPECT_EQ(testsupport::engineErrorText([&] { sound(sampleFile(3, 4, 0, 44100, {0})); }), "version (3) == 4)");
    EXPECT_EQ(testsupport::engineErrorText([&] { sound(sampleFile(4, 4, 0, 0, {0})); }), "rate (0) > 0");
    // Four thousand million PCM bytes need a thousand million code bytes, and one is supplied.
    EXPECT_EQ(testsupport::engineErrorText([&] { sound(sampleFile(4, 4000000000u, 0, 8000, {0})); }), "No more bytes");
    // The version is valid but the header stops after it. The test asks only that some error is
    // raised, not which.
    EXPECT_NE(testsupport::engineErrorText([&] { sound(std::vector<std::uint8_t>{0, 0, 0, 4}); }), "<no error>");
    // Rates below 1000 have a duration.
    EXPECT_EQ(sound(sampleFile(4, 2000, 0, 500, std::vector<std::uint8_t>(500)))->m_length, 2000);
}

// The length is the frames divided by the rate in whole kilohertz.
TEST_F(SoundAssets, TheLengthDividesTheFramesByTheRateInWholeKilohertz) {
    // Frames are pcmBytes / 2 for mono and pcmBytes / 4 for stereo. The rate is cut to whole
    // kilohertz before dividing, so 44100 / 44 gives 1002 and not 1000. The codes take a quarter
    // of pcmBytes, as 4 bits stand for each 16-bit sample.
    struct Case {
        std::uint32_t pcmBytes, flags, rate;
        std::int32_t lengthMs;
    } cases[] = {
        {88200, 0, 44100, 1002},  // one second of mono: 44100 / 44
        {176400, 4, 44100, 1002},  // one second of stereo
        {44100, 0, 22050, 1002},  // 22050 / 22
        {16000, 0, 8000, 1000},   {2000, 0, 1999, 1000},  // the rate counts in whole kilohertz: 1
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            sound(sampleFile(4, c.pcmBytes, c.flags, c.rate, std::vector<std::uint8_t>(c.pcmBytes / 4)))->m_length,
            c.lengthMs)
            << c.pcmBytes << " bytes at " << c.rate;
    }
}

TEST_F(SoundAssets, AScreenRecordGivesTheLengthBigEndian) {
    // The length comes last, after the file id, the name and another 16-bit field. Its four
    // different bytes would show a wrong byte order.
    const std::string record = screenfile::ByteWriter().s16(12).cstring("click").s16(0).s32(0x01020304).data();
    auto asset = makeSharedPtr<FSoundAsset>();
    FMemoryStreambuf in(record.data(), record.size());
    asset->readRecordHeader(in);
    EXPECT_EQ(asset->fileId(), 12);
    EXPECT_EQ(asset->m_length, 0x01020304);
    // Reading the header fills in the fields but loads no sound.
    EXPECT_EQ(asset->loadState(), FAsset::k_stateClosed);

    // Dropping one byte leaves the length field incomplete, so the read must raise instead of
    // returning a partial value.
    const std::string cut = record.substr(0, record.size() - 1);
    FMemoryStreambuf shortIn(cut.data(), cut.size());
    auto other = makeSharedPtr<FSoundAsset>();
    EXPECT_EQ(testsupport::engineError([&] { other->readRecordHeader(shortIn); }), "No more bytes");
}

// A voice on the root mixer playing `sound`, with an end counter.
class Playback : public AudioEngineTest {
protected:
    // The sound is set before the listeners, as a voice without a sound does not keep them.
    void play(const FSharedPtr<FSoundAsset>& sound) {
        audio().createVoice(m_voice);
        m_voice->setSound(sound);
        m_voice->addEndListener({&count, &m_ends});
        m_voice->addEndListener({&count, &m_ends});  // a listener is held once
    }
    static void count(void* ends, FSoundAsset*) { ++*static_cast<int*>(ends); }
    // Valid only while the voice has a sound, since the state is dereferenced without a check.
    FAudioSoundState& state() {
        return *static_cast<FAudioGraphVoiceHandle*>(m_voice.get())->voice()->block().m_soundState;
    }

    FSharedPtr<FAudioVoiceHandle> m_voice;
    int m_ends = 0;
};

TEST_F(Playback, ASoundAtItsOwnRateAdvancesOneFramePerOutputFrameAndEndsOnce) {
    std::vector<std::int16_t> ramp;
    for (int i = 0; i < 300; ++i) ramp.push_back(static_cast<std::int16_t>(i * 64));
    auto asset = makeSharedPtr<FSoundAsset>();
    asset->setDecoded(pcm16(1, 44100, ramp));
    play(asset);
    playTo(100);
    EXPECT_EQ(state().m_cursor.m_position, 102);  // two frames primed ahead
    // Full interpolation weight is 65535, not 65536, so 640 becomes 639 after the shift. The
    // voice's level of 60/64 then gives 599.
    EXPECT_EQ(at(10).first, ((10 * 64 * 65535) >> 16) * 60 / 64);
    EXPECT_EQ(m_ends, 0);
    // The 300 frames run out within this pass. The later playTo(500) shows that the end is not
    // announced again.
    playTo(400);
    EXPECT_EQ(m_ends, 1);
    EXPECT_EQ(at(350).first, 0);
    playTo(500);
    EXPECT_EQ(m_ends, 1);
}

TEST_F(Playback, HalfRateSoundsInterpolateHalfway) {
    auto asset = makeSharedPtr<FSoundAsset>();
    asset->setDecoded(pcm16(1, 22050, {0, 6400, 12800, 19200, 25600, 32000}));
    play(asset);
    playTo(6);
    EXPECT_EQ(at(0).first, 0);
    EXPECT_EQ(at(1).first, ((6400 * 32768) >> 16) * 60 / 64);
    EXPECT_EQ(at(2).first, ((6400 * 65535) >> 16) * 60 / 64);
    // The cursor moves half a source frame per output frame, so frame 3 lies between 6400 and
    // 12800. The weights 32768 and 32767 add up to 65535: the mix is 9599, and 8999 at 60/64.
    EXPECT_EQ(at(3).first, ((12800 * 32768 + 6400 * 32767) >> 16) * 60 / 64);
}

TEST_F(Playback, SilentVoicesKeepTheirPlaceAndLoopsNeverEnd) {
    auto asset = makeSharedPtr<FSoundAsset>();
    asset->setDecoded(pcm16(1, 44100, std::vector<std::int16_t>(1000, 1000)));
    asset->m_loop = true;
    asset->m_loopStart = 100;
    asset->m_loopLength = 500;
    play(asset);
    m_voice->setVolume(0);
    playTo(300);
    EXPECT_EQ(at(100).first, 0);
    // Volume 0 silences the output but must not stop the cursor, or the sound would resume from
    // the wrong place.
    EXPECT_GT(state().m_cursor.m_position, 250);
    m_voice->setVolume(64);
    for (std::uint64_t frame = 300; frame < 20000; frame += 1630) playTo(frame);
    EXPECT_EQ(m_ends, 0);
    // The loop covers source frames 100 to 599. After nearly 20000 output frames the cursor has
    // gone round many times and must still lie in that range.
    EXPECT_GE(state().m_cursor.m_position, 100);
    EXPECT_LT(state().m_cursor.m_position, 600);
    // Frame 10 was first rendered at volume 0, so 936 here means the output buffer has come round
    // and been written again.
    EXPECT_EQ(at(10).first, ((1000 * 65535) >> 16) * 60 / 64);
}

TEST_F(Playback, ASoundWithoutADecoderEndsAtOnce) {
    auto asset = makeSharedPtr<FSoundAsset>();  // no loader: it loads empty
    play(asset);
    playTo(100);
    EXPECT_EQ(m_ends, 1);
    playTo(200);
    EXPECT_EQ(m_ends, 1);
}

TEST_F(Playback, EndListenersNeedASound) {
    // End listeners are kept with the voice's sound: one added while the voice has none is not
    // kept, so the sound set afterwards ends without calling it, and calls only its own.
    audio().createVoice(m_voice);
    m_voice->addEndListener({&count, &m_ends});
    // Removing a listener from a voice without a sound must be accepted too.
    m_voice->removeEndListener({&count, &m_ends});
    m_voice->addEndListener({&count, &m_ends});
    auto asset = makeSharedPtr<FSoundAsset>();
    asset->setDecoded(pcm16(1, 44100, std::vector<std::int16_t>(300, 100)));
    m_voice->setSound(asset);
    int soundEnds = 0;
    m_voice->addEndListener({&count, &soundEnds});
    playTo(400);
    EXPECT_EQ(soundEnds, 1);
    EXPECT_EQ(m_ends, 0);
}

TEST_F(Playback, AVoiceUsesItsSoundWhileItIsAttached) {
    auto first = sound(constant(100, 1000, 1000), {44100, 2, false, false, false, 0, 0});
    // With this policy the decoded samples go when the use count reaches zero, which makes a lost
    // or extra use visible through decoded().
    first->m_unloadPolicy = FAsset::k_policyRelease;
    play(first);
    EXPECT_EQ(std::make_pair(first->ownerCount(), first->useCount()), std::make_pair(1, 1));
    // The new use has to be taken before the old one is dropped. In the other order the count
    // would touch zero and the policy would release the samples.
    m_voice->setSound(first);  // again: the sound is never without its use
    EXPECT_EQ(first->useCount(), 1);
    EXPECT_TRUE(first->decoded());

    auto second = sound(constant(100, 2000, 2000), {44100, 2, false, false, false, 0, 0});
    m_voice->setSound(second);
    EXPECT_EQ(std::make_pair(first->ownerCount(), first->useCount()), std::make_pair(0, 0));
    EXPECT_FALSE(first->decoded());  // its policy releases it with its last use
    EXPECT_EQ(second->useCount(), 1);

    // A sound that fails to load is not kept, and the one it replaced is let go.
    auto broken = makeSharedPtr<FSoundAsset>();
    // Deferring the load keeps setSource() from raising, so the bad version first shows when the
    // sound is attached.
    broken->m_deferLoad = true;
    broken->setLoader(&m_samples.service());
    broken->setSource(memoryStream(sampleFile(3, 4, 0, 44100, {0})));
    {
        // The mixer is called directly here and not through the voice handle, so the test takes
        // the audio lock itself.
        FScopedLock guard(audio().lock());
        EXPECT_EQ(testsupport::engineErrorText([&] { root().setSound(0, FAudioNodeRef(broken)); }),
                  "version (3) == 4)");
    }
    EXPECT_EQ(std::make_pair(broken->ownerCount(), broken->useCount()), std::make_pair(0, 0));
    // The failed replacement has already displaced the old sound, so the voice is left with
    // neither.
    EXPECT_EQ(second->useCount(), 0);

    m_voice->setSound(second);
    m_voice.release();  // the voice goes at the next pass, and its use with it
    playTo(100);
    EXPECT_EQ(std::make_pair(second->ownerCount(), second->useCount()), std::make_pair(0, 0));
}

// Streamed sounds: a decoder the test feeds chunk by chunk.
struct FedDecoder {
    // The decoder is a plain function with no context argument, so the signal is reached through a
    // static. A test must point it at a live signal before the sound starts to play.
    static inline FSignalWindows* s_go = nullptr;
    // Each of the three chunks needs one release of the signal and then a free place in the ring.
    // A wait that times out, or a ring that gives no place, ends the stream early. The chunks hold
    // 1000, 2000 and 3000, so the level heard tells which one is playing.
    static void decode(FSoundAsset&, FAudioStreamRing& ring) {
        for (std::int32_t first = 0; first < 3000; first += 1000) {
            if (!s_go->wait(5000)) return;
            if (!ring.waitFree()) return;
            ring.push(pcm16(1, 44100, std::vector<std::int16_t>(1000, static_cast<std::int16_t>(1000 + first)), first));
        }
    }
};

TEST_F(Playback, AStreamedSoundWaitsOutAnUnderrunAndGoesOnWhereItStopped) {
    FSignalWindows go;
    FedDecoder::s_go = &go;
    auto asset = makeSharedPtr<FSoundAsset>();
    asset->setStreamDecoder(&FedDecoder::decode, memoryStream({0}));
    play(asset);
    playTo(500);
    EXPECT_EQ(at(100).first, 0);  // nothing decoded yet: silence
    go.release();
    // One frame is rendered at a time, so the loop stops at the first audible frame and the
    // positions below can be counted from there.
    ASSERT_TRUE(eventually([&] {
        playTo(output().lastWrite() + 1);
        return at(output().lastWrite() - 1).first != 0;
    }));
    const std::int32_t resumed = output().lastWrite();
    playTo(resumed + 10);
    EXPECT_EQ(at(resumed + 5).first, ((1000 * 65535) >> 16) * 60 / 64);  // the first chunk, from its start
    playTo(resumed + 1500);  // past the first chunk: underrun until the next arrives
    // The chunk has 1000 frames, so 1200 frames on it is used up and the voice gives silence while
    // it waits.
    EXPECT_EQ(at(resumed + 1200).first, 0);
    // One release for each of the two chunks still to come.
    go.release();
    go.release();
    ASSERT_TRUE(eventually([&] {
        playTo(output().lastWrite() + 1);
        return at(output().lastWrite() - 1).first != 0;
    }));
    const std::int32_t again = output().lastWrite();
    playTo(again + 10);
    // Hearing 1874, the second chunk's level, shows that the silent frames did not use up any of
    // the sound.
    EXPECT_EQ(at(again + 5).first, ((2000 * 65535) >> 16) * 60 / 64);  // the second chunk
    ASSERT_TRUE(eventually([&] {
        playTo(output().lastWrite() + 500);
        return m_ends == 1;
    }));
}

// A decoder slower than any render: each chunk comes 30 ms late.
struct SlowDecoder {
    static void decode(FSoundAsset&, FAudioStreamRing& ring) {
        for (std::int32_t first = 0; first < 3000; first += 1000) {
            Sleep(30);
            if (!ring.waitFree()) return;
            ring.push(pcm16(1, 44100, std::vector<std::int16_t>(1000, static_cast<std::int16_t>(1000 + first)), first));
        }
    }
};

TEST_F(Playback, AnOutputSteppedByHandWaitsForItsDecoderAndPlaysTheSoundWhole) {
    // Rendering now waits for the next chunk instead of giving silence. Without this, the 30 ms
    // delays would leave gaps and move the chunks away from the positions checked below.
    output().setWaitsForDecoders(true);
    auto asset = makeSharedPtr<FSoundAsset>();
    asset->setStreamDecoder(&SlowDecoder::decode, memoryStream({0}));
    play(asset);
    playTo(4000);
    // No underrun: the three chunks back to back from the first frame, then the end, once.
    for (std::int32_t chunk = 0; chunk < 3; ++chunk)
        EXPECT_EQ(at(chunk * 1000 + 500).first, ((1000 * (chunk + 1) * 65535) >> 16) * 60 / 64) << chunk;
    EXPECT_EQ(m_ends, 1);
}

TEST_F(SoundAssets, StreamedSamplesComeInChunksOfHalfASecondOrAtLeast16384Frames) {
    // Half a second at 44100 Hz is 22050 frames, leaving 50000 - 44100 = 5900 for the last chunk.
    // At 22050 Hz half a second is only 11025, so the minimum applies: three chunks of 16384 make
    // 49152 and leave 848.
    struct Case {
        std::uint32_t rate;
        std::vector<std::int32_t> chunks;
    } cases[] = {{44100, {22050, 22050, 5900}}, {22050, {16384, 16384, 16384, 848}}};
    for (const Case& c : cases) {
        auto asset = sound(tone(50000, 1, c.rate), {c.rate, 1, false, false, false, 0, 0}, true);
        ASSERT_FALSE(asset->decoded());
        FAudioSoundState state(*asset);  // starts the ring
        ASSERT_NE(state.m_ring, nullptr);
        std::vector<std::int32_t> sizes;
        std::int32_t expectedFirst = 0;
        ASSERT_TRUE(eventually([&] {
            if (auto chunk = state.m_ring->currentChunk()) {
                EXPECT_EQ(chunk->m_firstFrame, expectedFirst);
                expectedFirst += chunk->m_capacity;
                sizes.push_back(chunk->m_capacity);
                // No voice plays here, so the test itself marks the chunk as used up. The next
                // currentChunk() must then give the one that follows, or m_firstFrame would not
                // match expectedFirst.
                state.m_ring->m_underrun = 1;
            }
            return sizes.size() == c.chunks.size();
        }));
        EXPECT_EQ(sizes, c.chunks) << c.rate;
        EXPECT_TRUE(eventually([&] { return state.m_ring->m_ended.load() == 1; }));
    }
}

TEST_F(SoundAssets, AStreamedSampleShorterThanItsHeaderSaysRaisesBeforeAllocatingAChunk) {
    // The message box callback may run on another thread than the test, so both sides take this
    // lock to touch boxes.
    std::mutex lock;
    std::vector<std::string> boxes;
    FErrorReporter::instance().setMessageBoxForTest([&](const std::string& text, const std::string&) {
        std::lock_guard guard(lock);
        boxes.push_back(text);
    });
    // Two thousand million frames at a rate that makes them a single chunk, and four bytes of codes.
    auto asset = sound(sampleFile(4, 0xFFFFFFFCu, 0, 0xFFFFFFFFu, {1, 2, 3, 4}), true);
    ASSERT_FALSE(asset->decoded());
    {
        // 0xFFFFFFFC bytes are 2147483646 mono frames, and half of the rate is 2147483647, so all
        // of them fit in one chunk. The missing codes must be noticed before memory for that chunk
        // is requested.
        FAudioSoundState state(*asset);
        ASSERT_NE(state.m_ring, nullptr);
        EXPECT_TRUE(eventually([&] { return state.m_ring->m_ended.load() == 1; }));
    }
    // The report is queued, so it has to be drained before the boxes are counted.
    drainQueuedCalls();
    std::lock_guard guard(lock);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("No more bytes"), std::string::npos) << boxes[0];
}

TEST_F(SoundAssets, LoopingStreamsWithoutFramesEnd) {
    // One stereo sample: no whole frame, so every pass of the loop yields nothing.
    auto asset = sound(std::vector<std::int16_t>{7}, {44100, 2, true, false, false, 0, 0}, true);
    // One sample over two channels makes zero frames. A loop that restarted without checking for
    // this would never finish, so the stream has to end by itself.
    FAudioSoundState state(*asset);
    ASSERT_NE(state.m_ring, nullptr);
    EXPECT_TRUE(eventually([&] { return state.m_ring->m_ended.load() == 1; }));
    // It ended with the format error, reported; the next tests start clean.
    EXPECT_EQ(FErrorReporter::instance().state(), FErrorReporter::k_stateReported);
    // Queued calls are run before the reset, so that none of them is left to act on the cleared
    // reporter.
    drainQueuedCalls();
    FErrorReporter::instance().resetForTest();
}

// Streams of a sound loaded from a file of the user data folder.
class FileSounds : public AudioEngineTest {
protected:
    testsupport::ScopedUserEnvironment m_user;
    // Both channels hold 3200, which one voice plays at 3200 * 60 / 64 = 3000. That figure is the
    // basis of the levels checked in the test.
    FileSounds() {
        const auto data = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Kavro/Glintmoor/sounds";
        std::filesystem::create_directories(data);
        writeSampleFile((data / "hum.gwsample").string(), constant(30000, 3200, 3200),
                        {44100, 2, false, false, false, 0, 0});
    }
    FFileModule m_files;
};

TEST_F(FileSounds, TwoVoicesStreamOneSoundEachFromAStreamOfItsOwn) {
    auto asset = makeSharedPtr<FSoundAsset>();
    asset->m_keepSource = true;
    asset->loadFromFile(u"sounds/hum.gwsample");
    FSharedPtr<FAudioVoiceHandle> first, second;
    audio().createVoice(first);
    audio().createVoice(second);
    first->setSound(asset);
    second->setSound(asset);
    std::uint64_t frame = 0;
    // One voice alone reaches about 3000, so a level above 4000 appears only when both are heard.
    // The streams may start at different passes, hence the polling.
    ASSERT_TRUE(eventually([&] {
        playTo(frame += 100);
        return at(static_cast<std::int32_t>(frame % FAudioPlatformWindows::k_frames) - 1).first > 4000;
    }));
    // Both voices: twice one voice's 60/64 of the decoded level.
    const int level = at(static_cast<std::int32_t>(frame % FAudioPlatformWindows::k_frames) - 1).first;
    // The tolerance of 200 allows for the loss in ADPCM coding.
    EXPECT_NEAR(level, 2 * 3000, 200);
}

// A stream whose first read waits until the test lets it go. The data size is given to the
// virtual base itself: a base class's constructor would not set it, and readers that go by the
// size (the Ogg feed) would then read nothing.
class HeldStream : public FInStreambuf {
public:
    // The size is read while the base is being initialised, before bytes is moved into m_bytes;
    // after the move it could no longer be relied on.
    explicit HeldStream(std::vector<std::uint8_t> bytes)
        : FStreambufInterface(static_cast<std::int64_t>(bytes.size())), m_bytes(std::move(bytes)) {}
    void start() override {}

    // m_reading opens when the decoder asks for its first byte, and m_letGo is opened by the test
    // to let that read return.
    testsupport::Latch m_reading{1};
    testsupport::Latch m_letGo{1};

protected:
    // Hands over the whole buffer in a single read and reports the end after that. The first call
    // signals m_reading and then blocks, which holds the decode in the middle of its work. The
    // bytes must not be empty, as the first one is returned without a check.
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (m_given) return traits_type::eof();
        m_reading.countDown();
        m_letGo.wait();
        m_given = true;
        char* begin = reinterpret_cast<char*>(m_bytes.data());
        setg(begin, begin, begin + m_bytes.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    std::vector<std::uint8_t> m_bytes;
    bool m_given = false;
};

using LoaderModules = EngineTest;

TEST_F(LoaderModules, ADecodeUnderWayFinishesBeforeItsLoaderModuleGoes) {
    for (const SoundLoader::Kind kind : {SoundLoader::k_sample, SoundLoader::k_vorbis}) {
        const std::vector<std::int16_t> pcm = tone(4000, 1, 22050);
        std::vector<std::uint8_t> bytes;
        if (kind == SoundLoader::k_sample) {
            bytes = writeSample(pcm, {22050, 1, false, false, false, 0, 0});
        } else {
            VorbisWriterOptions options;
            options.m_channels = 1;
            options.m_rate = 22050;
            bytes = writeVorbis(pcm, options);
        }
        auto loader = std::make_unique<SoundLoader>(kind);
        // The slot is noted while the loader exists, because it is needed to look up the service
        // after the loader has been destroyed.
        const FEngine::Slot slot = loader->service().slot();
        // The plain pointer is kept so the test can work the latches once the stream is wrapped in
        // the source.
        auto* stream = new HeldStream(bytes);
        const FInStreamPtr source = makeAsyncResult<FInStreambuf>(stream);
        auto asset = makeSharedPtr<FSoundAsset>();
        asset->setLoader(&loader->service());
        // Decoding takes place inside setSource(), which blocks on the held stream, so it needs a
        // thread of its own.
        std::thread decoding([&] { asset->setSource(source); });
        // Destruction must not start until the decode is known to be reading, or there would be
        // nothing for it to wait for.
        stream->m_reading.wait();
        std::atomic<bool> gone{false};
        std::thread destroying([&] {
            loader.reset();
            gone = true;
        });
        // The module has withdrawn its loader; its destruction waits for the decode under way.
        ASSERT_TRUE(eventually([&] { return getService<FSoundLoaderService>(slot) == nullptr; })) << kind;
        // Gives a destructor that does not wait the time to finish and set gone. A slow machine
        // can hide such a mistake but cannot make a correct run fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(gone.load()) << kind;
        // This has to come before the joins: the decode waits for the latch and the destruction
        // waits for the decode, so joining first would never return.
        stream->m_letGo.countDown();
        decoding.join();
        destroying.join();
        EXPECT_TRUE(gone.load());
        // The decode that was held up must still deliver all 4000 frames, although its module was
        // being destroyed.
        ASSERT_TRUE(asset->decoded()) << kind;
        EXPECT_EQ(asset->decoded()->m_capacity, 4000) << kind;
    }
}

}  // namespace
