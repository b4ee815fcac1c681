#include "Audio/FAudioGraph.h"
#include "Support/Engine/AudioTesting.h"
#include "Support/Latch.h"
#include "Utilities/FErrorReporter.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace audiotest;

namespace {

// A node that writes one constant frame over its range.
class ConstantNode : public FAudioNode {
public:
    ConstantNode(std::int32_t left, std::int32_t right) : m_left(left), m_right(right) {}
    void render(FAudioMixParams& block) override {
        FAudioSampleFormat& destination = *block.format();
        FAudioRange& range = *block.range();
        if (destination.m_silent) {
            destination.clearFrames(0, destination.m_capacity);
            destination.m_silent = 0;
        }
        const std::int32_t v = effectiveVolume(block);
        for (; range.m_done < range.m_count; ++range.m_done)
            destination.writeFrame(range.m_start + range.m_done, (m_left * v) >> 6, (m_right * v) >> 6);
    }
    void makeComponent(FAudioMixParams&) override {}

private:
    std::int32_t m_left, m_right;
};

class AudioGraph : public AudioEngineTest {
protected:
    FSharedPtr<FAudioVoiceHandle> voiceWith(std::int32_t left, std::int32_t right) {
        FSharedPtr<FAudioVoiceHandle> voice;
        audio().createVoice(voice);
        voice->setNodeSound(FAudioNodeRef(makeSharedPtr<ConstantNode>(left, right)));
        return voice;
    }
    FAudioVolume& volumeOf(const FSharedPtr<FAudioVoiceHandle>& voice) {
        return *static_cast<FAudioGraphVoiceHandle*>(voice.get())->volume();
    }

    std::uint64_t m_frame = 0;  // played so far, for tests that play on from where they are
};

TEST_F(AudioGraph, AMixerPassesSixtyOfSixtyFourthsAndItsBusVolumeLaw) {
    auto voice = voiceWith(32767, -16384);
    struct Case {
        std::int32_t busVolume;
        int left;
    } cases[] = {{64, 30719}, {65, 30719}, {200, 30719}, {16, 7679}, {0, 0}, {-1, 0}};
    std::uint64_t frame = 0;
    for (const Case& c : cases) {
        output().block().m_bus->m_volume = c.busVolume;
        frame += 100;
        playTo(frame);
        EXPECT_EQ(at(static_cast<std::int32_t>(frame) - 1).first, c.left) << "bus volume " << c.busVolume;
    }
    EXPECT_EQ(output().block().m_voicesPlaying, 1);
}

TEST_F(AudioGraph, AMixerWithoutInputsFlagsOrClearsItsDestination) {
    auto voice = voiceWith(1000, 1000);
    playTo(100);
    EXPECT_EQ(at(50).first, 937);
    voice.release();  // the slot is freed; the connection goes at the next pass
    playTo(200);
    EXPECT_FALSE(output().buffer().m_silent);  // part of the buffer: cleared
    EXPECT_EQ(at(150).first, 0);
    EXPECT_EQ(at(50).first, 937);
    playTo(100 + FAudioPlatformWindows::k_frames);  // the rest of the lap in two passes
    EXPECT_EQ(at(50).first, 0);
}

TEST_F(AudioGraph, ConnectReusesTheFreedSlotWithTheHighestIndex) {
    FSharedPtr<FAudioVoiceHandle> a, b, c, d;
    audio().createVoice(a);
    audio().createVoice(b);
    audio().createVoice(c);
    EXPECT_EQ(root().inputCount(), 3);
    const FAudioConnection* second = static_cast<FAudioGraphVoiceHandle*>(b.get())->connection().get();
    a.release();
    b.release();
    EXPECT_EQ(root().indexOf(second), -1);
    audio().createVoice(d);
    EXPECT_EQ(root().indexOf(static_cast<FAudioGraphVoiceHandle*>(d.get())->connection().get()), 1);
    EXPECT_EQ(root().inputCount(), 3);

    // A connection of another mixer changes nothing.
    FSharedPtr<FAudioMixer> other;
    audio().createMixer(other);
    audio().removeVoice(other, static_cast<FAudioGraphVoiceHandle*>(c.get())->connection());
    EXPECT_EQ(root().indexOf(static_cast<FAudioGraphVoiceHandle*>(c.get())->connection().get()), 2);
    EXPECT_EQ(audio().bufferMs(), 150);
}

TEST_F(AudioGraph, FadesRunPerPassAndCallTheirListeners) {
    auto voice = voiceWith(6400, 6400);
    std::vector<std::int32_t> ends;
    FAudioVolume& volume = volumeOf(voice);
    volume.m_fadeEndListeners.insert(
        {[](void* c, std::int32_t v) { static_cast<std::vector<std::int32_t>*>(c)->push_back(v); }, &ends});

    voice->fadeVolume(32, 1);  // shorter than a pass: done in the pass that starts it
    playTo(1000);
    EXPECT_EQ(volume.m_current, 32 << 8);
    EXPECT_EQ(ends, (std::vector<std::int32_t>{32}));

    // A step that computes to 0 moves by 1/256 per pass.
    voice->fadeVolume(33, 1000000);
    playTo(1100);
    playTo(1200);
    EXPECT_EQ(volume.m_current, (32 << 8) + 2);

    // A paused voice keeps its volume; setVolume cancels the fade.
    voice->fadeVolume(0, 1000);
    voice->pause();
    playTo(3000);
    EXPECT_EQ(volume.m_current, (32 << 8) + 2);
    voice->resume();
    playTo(4000);
    EXPECT_LT(volume.m_current, (32 << 8) + 2);
    voice->setVolume(300);  // only the low 8 bits count
    EXPECT_EQ(volume.m_current, 44 << 8);
    EXPECT_EQ(volume.m_fadeMs, 0);
}

TEST_F(AudioGraph, FadingToZeroOverASecondSilencesTheVoiceWithinIt) {
    auto voice = voiceWith(6400, 6400);
    voice->fadeVolume(0, 1000);
    std::uint64_t frame = 0;
    for (int pass = 0; pass < 28; ++pass) playTo(frame += 1630);  // 28 passes of 37 ms
    EXPECT_EQ(volumeOf(voice).m_current, 0);
    EXPECT_EQ(at(static_cast<std::int32_t>(frame % FAudioPlatformWindows::k_frames) - 1).first, 0);
}

// A fade lasts the frames of its time however the output's passes cut them: a refill that wraps
// the buffer renders a short pass first, and a fade that starts on one still ends on time, having
// moved evenly on the way.
TEST_F(AudioGraph, AFadeLastsItsTimeWhateverThePassSizes) {
    struct Case {
        const char* name;
        std::int32_t first;  // the first pass after the request
        std::int32_t least, most;  // the passes after it, drawn between these
    } cases[] = {{"a short first pass", 100, 1630, 1630},
                 {"a one-frame first pass", 1, 1630, 1630},
                 {"passes of every size", 100, 1, 3000}};
    constexpr std::int64_t k_fadeFrames = 44100;  // 1000 ms
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto voice = voiceWith(6400, 6400);
        FAudioVolume& volume = volumeOf(voice);
        playTo(m_frame += 1000);
        voice->fadeVolume(0, 1000);
        std::uniform_int_distribution<std::int32_t> size(c.least, c.most);
        std::int64_t rendered = 0;
        std::int32_t pass = c.first;
        bool halfSeen = false;
        while (volume.m_fadeMs != 0 && rendered < 4 * k_fadeFrames) {
            playTo(m_frame += static_cast<std::uint64_t>(pass));
            rendered += pass;
            if (!halfSeen && rendered >= k_fadeFrames / 2) {
                // Half the time: half the volume, within what one pass moves.
                halfSeen = true;
                const double expected = 0x4000 * (1.0 - static_cast<double>(rendered) / k_fadeFrames);
                EXPECT_NEAR(volume.m_current, expected, 0x4000 * static_cast<double>(pass) / k_fadeFrames + 2);
            }
            if (volume.m_fadeMs != 0) pass = size(random);
        }
        EXPECT_EQ(volume.m_current, 0);
        EXPECT_GE(rendered, k_fadeFrames) << "the fade ended early";
        EXPECT_LT(rendered - pass, k_fadeFrames) << "the fade ended more than one pass late";
    }
}

TEST_F(AudioGraph, MutingFreezesAFadeAndUnmutingRestoresTheVolume) {
    auto voice = voiceWith(6400, 6400);
    voice->fadeVolume(0, 1000);
    playTo(1630);
    playTo(3260);
    const std::int32_t frozen = volumeOf(voice).m_current;
    voice->setMuted(true);
    playTo(4890);
    EXPECT_EQ(at(4000).first, 0);
    EXPECT_EQ(volumeOf(voice).m_current, frozen);
    voice->setMuted(false);
    playTo(6000);
    EXPECT_EQ(at(5500).first, ((6400 * (frozen >> 8)) >> 6) * 60 / 64);
}

TEST_F(AudioGraph, DelayFramesComeFirstAsSilence) {
    auto voice = voiceWith(6400, 6400);
    volumeOf(voice).m_delayFrames = 150;
    playTo(100);
    playTo(200);
    EXPECT_EQ(at(149).first, 0);
    EXPECT_EQ(at(150).first, 6000);
}

TEST_F(AudioGraph, OutputRefillsFollowTheDevicePosition) {
    FAudioPlatformWindows& out = output();
    playTo(5000);
    EXPECT_EQ(out.lastWrite(), 5000);
    const std::uint64_t frames = out.block().m_position->m_frames;
    out.refillAt(5000 * 4);  // no movement: nothing rendered
    EXPECT_EQ(out.block().m_position->m_frames, frames);
    playTo(6000);
    EXPECT_EQ(out.lead(), 5615);
    // A wrap renders 6000..6614, then 0..99.
    playTo(6000 + 615 + 100);
    EXPECT_EQ(out.lastWrite(), 100);
    EXPECT_EQ(out.block().m_position->m_frames, frames + 3 * FAudioPlatformWindows::k_frames);
    EXPECT_EQ(out.lead(), 6615 - 100);

    // The clock: (frame - position + lead + 4410) x 1000 / 44100.
    const auto position = static_cast<std::int64_t>(out.block().m_position->m_frames);
    EXPECT_EQ(out.timeUntilHeard(position - out.lead()), 100);
    EXPECT_EQ(out.timeUntilHeard(position - out.lead() + 6615), 250);
}

// After the pass that reaches the end of the buffer the output asks the device again: what it
// played meanwhile is rendered in the same refill.
TEST_F(AudioGraph, AfterAWrapTheOutputAsksTheDeviceForItsPositionAgain) {
    FAudioPlatformWindows& out = output();
    playTo(6000);
    auto voice = voiceWith(1000, 1000);
    const std::uint64_t lap = FAudioPlatformWindows::k_frames;
    const std::uint64_t asked[] = {(lap + 100) * 4, (lap + 250) * 4, (lap + 400) * 4};
    int asks = 0;
    out.refillFrom([&] { return asked[asks++]; });
    EXPECT_EQ(asks, 2);
    EXPECT_EQ(out.lastWrite(), 250);
    EXPECT_EQ(out.lead(), FAudioPlatformWindows::k_frames - 250);
    EXPECT_EQ(at(6614).first, 937);
    EXPECT_EQ(at(249).first, 937);
}

// A stream decoder that, told to stop, holds its worker until the test lets it go: the join of
// the ring that owns it waits meanwhile.
struct HeldDecoder {
    static inline testsupport::Latch* stopping = nullptr;
    static inline testsupport::Latch* letGo = nullptr;
    static void decode(FSoundAsset&, FAudioStreamRing& ring) {
        while (ring.waitFree()) {}
        stopping->countDown();
        letGo->wait();
    }
};

// A sound replaced on its voice is let go outside the audio lock: joining a streamed sound's
// decoder may take a while, and the output's refill must not wait for it.
TEST_F(AudioGraph, ASoundReplacedOnItsVoiceIsLetGoOutsideTheAudioLock) {
    testsupport::Latch stopping(1), letGo(1);
    HeldDecoder::stopping = &stopping;
    HeldDecoder::letGo = &letGo;
    auto streamed = makeSharedPtr<FSoundAsset>();
    streamed->setStreamDecoder(&HeldDecoder::decode, memoryStream({0}));
    FSharedPtr<FAudioVoiceHandle> voice;
    audio().createVoice(voice);
    voice->setSound(streamed);
    std::thread replacing([&] { voice->setSound({}); });
    stopping.wait();  // the old sound's decoder is being joined now
    FMutexWindows& audioLock = m_audio.lockRecord().m_section;
    const bool refillCouldRun = audioLock.tryLock();
    if (refillCouldRun) audioLock.unlock();
    letGo.countDown();
    replacing.join();
    EXPECT_TRUE(refillCouldRun) << "the old sound's decoder was joined inside the audio lock";
    EXPECT_FALSE(static_cast<FAudioGraphVoiceHandle*>(voice.get())->voice()->sound());
}

}  // namespace

namespace {

class AudioOutputDeathTest : public EngineTest {};

// Closing the device while an earlier error unwinds the program (every engine wait then throws)
// ends the refill thread quietly: the program goes on to its orderly exit.
TEST_F(AudioOutputDeathTest, ClosingTheDeviceAfterAReportedErrorEndsQuietly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FErrorReporter::instance().setMessageBoxForTest([](const std::string&, const std::string&) {});
            {
                FAudioModule audio;
                audio.createOutput(FAudioPlatformWindows::k_openDevice);
                if (!audio.service().output()->isOpen()) std::_Exit(2);
                FErrorReporter::instance().reportNarrow("an earlier error");
            }
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
