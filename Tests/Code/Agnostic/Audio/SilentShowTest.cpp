#include "Agnostic/Audio/QuietSoundDirector.h"
#include "Audio/FAudioModule.h"
#include "Support/Engine/ShowHarness.h"
#include "Support/FakeOpener.h"
#include "Support/TestEnvironment.h"
#include "WaveOut/WaveOutTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using showharness::ShowHarness;

namespace {

// A show played through with the real sound director on a machine whose sound output is missing
// from the start, or unplugged once the show has begun: the output plays on the clock, so every
// host line lasts its length, ends and hands the show on, and the show reaches its results.
TEST(SilentShow, AShowWithoutSoundOutputPlaysToItsResults) {
    struct Case {
        const char* name;
        const char* driver;  // SDL's audio driver
        bool unplugged;  // the device goes once the show has begun
    } cases[] = {{"no sound output", "glintmoor-no-such-driver", false},
                 {"the output unplugged during the show", "dummy", true}};
    for (const Case& c : cases) {
        // Under a sanitizer one show: the unplugged one meets both paths, the device's and the clock's.
        if (testsupport::k_underSanitizer && !c.unplugged) continue;
        SCOPED_TRACE(c.name);
        const testsupport::ScopedVariable driver("SDL_AUDIODRIVER", c.driver);
        showharness::Options options;
        options.audioDevice = true;
        ShowHarness harness(options);
        harness.startShow();
        EXPECT_EQ(dynamic_cast<QuietSoundDirector*>(&harness.model().soundDirector()), nullptr)
            << "the real director plays";
        FAudioPlatformWindows* output = getService<FAudioService>(FEngine::k_slotAudio)->output();
        ASSERT_TRUE(output);
        if (c.unplugged) {
            ASSERT_TRUE(output->isOpen());
            harness.screens().run(300);
            waveouttesting::unplugOpenDevices();
        }
        // The silent human lets every choice and every stop run out.
        ASSERT_TRUE(harness.runToEnd(20 * 60 * 1000)) << "phase " << harness.model().m_showPhase;
        EXPECT_TRUE(output->playsOnClock());
        EXPECT_FALSE(harness.stalled());
        const auto& lines = harness.lines();
        const auto ended = std::count_if(lines.begin(), lines.end(), [](const showharness::HeardLine& line) {
            return line.how == SoundDirector::LineEnd::k_ended && line.endMs > line.startMs;
        });
        EXPECT_GT(ended, 20) << "host lines end by their length";
        const auto phases = harness.phases();
        EXPECT_NE(std::find(phases.begin(), phases.end(), GameScreen::k_endOfShow), phases.end());
    }
}

}  // namespace
