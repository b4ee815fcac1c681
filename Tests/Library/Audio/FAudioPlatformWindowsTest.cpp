#include "Audio/FAudioPlatformWindows.h"
#include "Support/Engine/AudioTesting.h"
#include "Support/FakeOpener.h"
#include "WaveOut/WaveOutTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

using namespace audiotest;

namespace {

// A node that writes a constant frame and counts the nodes alive.
class CountedNode : public FAudioNode {
public:
    explicit CountedNode(std::atomic<int>& alive) : m_alive(alive) { ++m_alive; }
    ~CountedNode() override { --m_alive; }
    void render(FAudioMixParams& block) override {
        FAudioRange& range = *block.range();
        for (; range.m_done < range.m_count; ++range.m_done)
            block.format()->writeFrame(range.m_start + range.m_done, 1000, 1000);
    }
    void makeComponent(FAudioMixParams&) override {}

private:
    std::atomic<int>& m_alive;
};

// An audio module whose output opens the device (SDL's driver as the test sets it) on the
// engine's clock, which the test moves.
class AudioOutputDevice : public EngineTest {
protected:
    void open() {
        m_audio.createOutput(FAudioPlatformWindows::k_openDevice);
        m_output = m_audio.service().output();
    }
    // Moves the clock on and refills as the output's worker would on its next turn.
    void play(std::uint32_t ms) {
        m_clock.advance(ms);
        m_output->refill();
    }
    FSharedPtr<FAudioVoiceHandle> voiceWith(const FSharedPtr<FSoundAsset>& sound) {
        FSharedPtr<FAudioVoiceHandle> voice;
        m_audio.service().createVoice(voice);
        voice->setSound(sound);
        voice->addEndListener({[](void* ends, FSoundAsset*) { ++*static_cast<std::atomic<int>*>(ends); }, &m_ends});
        return voice;
    }
    static FSharedPtr<FSoundAsset> tone(std::int32_t frames) {
        auto sound = makeSharedPtr<FSoundAsset>();
        sound->setDecoded(pcm16(2, 44100, constant(frames, 4000, 4000)));
        return sound;
    }
    FAudioVolume& volumeOf(const FSharedPtr<FAudioVoiceHandle>& voice) {
        return *static_cast<FAudioGraphVoiceHandle*>(voice.get())->volume();
    }

    FakeClock m_clock{1000};
    FThreadPoolModule m_pool;
    FAudioModule m_audio;
    FAudioPlatformWindows* m_output = nullptr;
    std::atomic<int> m_ends{0};
};

// A machine with no sound output: the output says so once and goes on on the clock, so that
// sounds end by their length, fades end on time, voices let go are released and the clock
// answers as with a device.
TEST_F(AudioOutputDevice, WithoutADeviceTheOutputPlaysOnTheClock) {
    LogLines log;
    const testsupport::ScopedVariable driver("SDL_AUDIODRIVER", "glintmoor-no-such-driver");
    open();
    ASSERT_FALSE(m_output->isOpen());
    ASSERT_TRUE(m_output->playsOnClock());
    const auto said = log.lines();
    EXPECT_EQ(std::count_if(said.begin(), said.end(),
                            [](const std::string& line) {
                                return line.find("no audio device: the game runs silent") != std::string::npos;
                            }),
              1);

    auto line = voiceWith(tone(4410));  // 100 ms
    auto faded = voiceWith(tone(441000));
    faded->fadeVolume(0, 500);
    std::atomic<int> alive{0};
    FSharedPtr<FAudioVoiceHandle> dropped;
    m_audio.service().createVoice(dropped);
    dropped->setNodeSound(FAudioNodeRef(makeSharedPtr<CountedNode>(alive)));
    dropped.release();  // its voice goes at the next pass
    play(60);
    EXPECT_EQ(m_ends, 0);
    EXPECT_EQ(alive, 0);
    play(60);
    EXPECT_EQ(m_ends, 1) << "a sound ends once its length has passed";
    play(370);
    EXPECT_GT(volumeOf(faded).m_current, 0);
    play(20);
    EXPECT_EQ(volumeOf(faded).m_current, 0) << "a fade ends on time";

    // A clock step longer than the buffer is played whole.
    auto longer = voiceWith(tone(44100));
    play(999);
    EXPECT_EQ(m_ends, 1);
    play(2);
    EXPECT_EQ(m_ends, 2);
    EXPECT_GT(m_output->timeUntilHeard(static_cast<std::int64_t>(m_output->block().m_position->m_frames)), 0);
}

// A device unplugged while it plays: the output goes on on the clock from where it was.
TEST_F(AudioOutputDevice, ADeviceLostWhilePlayingGoesOnOnTheClock) {
    open();
    ASSERT_TRUE(m_output->isOpen());
    ASSERT_FALSE(m_output->playsOnClock());
    auto line = voiceWith(tone(10 * 44100));  // 10 s: the device does not end it meanwhile
    LogLines log;
    waveouttesting::unplugOpenDevices();
    play(0);
    ASSERT_TRUE(m_output->playsOnClock());
    const auto said = log.lines();
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const std::string& text) {
        return text.find("the audio device is gone: the game runs silent") != std::string::npos;
    }));
    EXPECT_EQ(m_ends, 0);
    for (int step = 0; step < 100 && m_ends == 0; ++step) play(110);
    EXPECT_EQ(m_ends, 1) << "the sound ends by its length on the clock";
}

}  // namespace
