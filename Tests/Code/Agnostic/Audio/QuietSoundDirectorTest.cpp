#include "Agnostic/Audio/QuietSoundDirector.h"
#include "Audio/FSoundAsset.h"

#include <gtest/gtest.h>

namespace {

using Ending = QuietSoundDirector::Ending;

FSharedPtr<FSoundAsset> soundOf(std::int32_t lengthMs) {
    auto sound = makeSharedPtr<FSoundAsset>();
    sound->m_length = lengthMs;
    return sound;
}

void countHook(int* count) { ++*count; }
SoundDirector::Hook* hook(int& count) { return makeFunctionDelegate(&count, &countHook); }

TEST(QuietSoundDirector, ALineWithNotifyEndsAtOnceAndItsHookRunsOnce) {
    QuietSoundDirector director;
    SoundDirector& sound = director;  // used as the director it stands in for
    int ends = 0;
    sound.setLineEndCallback(hook(ends));
    EXPECT_TRUE(sound.isEndPending(SoundDirector::k_lines));
    sound.playLine(true, soundOf(2000), false);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(sound.isEndPending(SoundDirector::k_lines));
    // The hook was spent: a second line ends with nothing to run, and a line without notify
    // never ends.
    sound.playLine(true, soundOf(2000), false);
    sound.playLine(false, soundOf(2000), false);
    sound.update(5000);
    EXPECT_EQ(ends, 1);
}

TEST(QuietSoundDirector, ALineEndArmedAfterTheLineRunsAsItIsArmed) {
    QuietSoundDirector director;
    int ends = 0;
    director.playLine(true, soundOf(1000), false);
    EXPECT_EQ(ends, 0);
    director.setLineEndCallback(hook(ends));
    EXPECT_EQ(ends, 1);
    // Only once: the next hook waits for the next line.
    int later = 0;
    director.setLineEndCallback(hook(later));
    EXPECT_EQ(later, 0);
    director.playRandomLine({}, true, false);  // nothing to say: ends at once
    EXPECT_EQ(later, 1);
}

// As on the director's held buses, a line played while they are held (the show's pause) is not
// over before their release: it ends at the first update after it.
TEST(QuietSoundDirector, ALinePlayedOnHeldBusesEndsOnlyAfterTheirRelease) {
    QuietSoundDirector director;
    int ends = 0;
    director.setLineEndCallback(hook(ends));
    director.holdBuses();
    director.playLine(true, soundOf(2000), false);
    director.update(5000);
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(director.isEndPending(SoundDirector::k_lines));
    director.releaseBuses();
    EXPECT_EQ(ends, 0);
    director.update(17);
    EXPECT_EQ(ends, 1);
}

TEST(QuietSoundDirector, SoundsEndAfterTheirLengthAsUpdateAdvances) {
    QuietSoundDirector director(Ending::k_afterLength);
    int lines = 0, effects = 0, background = 0;
    director.setLineEndCallback(hook(lines));
    director.setEffectEndCallback(hook(effects));
    director.setBackgroundEndCallback(hook(background));
    director.playLine(true, soundOf(300), false);
    director.playEffect(soundOf(100), true);
    director.playBackground(soundOf(200), true);
    director.playBackground(soundOf(0), true);  // a sound without a length ends at once
    EXPECT_EQ(background, 1);
    director.update(99);
    EXPECT_EQ(effects, 0);
    EXPECT_TRUE(director.isEndPending(SoundDirector::k_effects));
    director.update(1);
    EXPECT_EQ(effects, 1);
    director.update(199);
    EXPECT_EQ(lines, 0);
    EXPECT_TRUE(director.isEndPending(SoundDirector::k_lines));
    director.update(1);
    EXPECT_EQ(lines, 1);
    EXPECT_FALSE(director.isEndPending(SoundDirector::k_lines));
}

// As with audio, a background is not started again while it plays, but is once faded out (to 0)
// or cleared: played with notify, it then ends again after its length.
TEST(QuietSoundDirector, ABackgroundFadedOutOrClearedIsStartedAgain) {
    QuietSoundDirector director(Ending::k_afterLength);
    int ends = 0;
    const auto background = soundOf(100);
    director.setBackgroundEndCallback(hook(ends));
    director.playBackground(background, true);
    director.update(100);
    ASSERT_EQ(ends, 1);
    director.setBackgroundEndCallback(hook(ends));
    director.playBackground(background, true);  // the current one, not faded out: nothing
    director.update(100);
    EXPECT_EQ(ends, 1);
    director.fadeBackground(2000, 64);
    director.playBackground(background, true);
    director.update(100);
    EXPECT_EQ(ends, 1);
    director.fadeBackground(3000, 0);
    director.playBackground(background, true);
    director.update(100);
    EXPECT_EQ(ends, 2) << "faded out, it starts again";
    director.setBackgroundEndCallback(hook(ends));
    director.clearAllSounds();
    director.playBackground(background, true);
    director.update(100);
    EXPECT_EQ(ends, 3) << "cleared, it starts again";
}

TEST(QuietSoundDirector, EffectsEndOnlyWhenArmedAndStoppedSoundsNeverEnd) {
    QuietSoundDirector director(Ending::k_afterLength);
    int effects = 0, lines = 0;
    director.playEffect(soundOf(100), true);  // not armed: no end to report
    director.setEffectEndCallback(hook(effects));
    director.update(500);
    EXPECT_EQ(effects, 0);

    director.playEffect(soundOf(100), true);
    director.setLineEndCallback(hook(lines));
    director.playLine(true, soundOf(100), false);
    director.stopEffectsAndLines();
    director.update(500);
    EXPECT_EQ(effects, 0);
    EXPECT_EQ(lines, 0);
}

TEST(QuietSoundDirector, AnAbortableLineEndsWhenAborted) {
    QuietSoundDirector director(Ending::k_afterLength);
    int ends = 0;
    director.setLineEndCallback(hook(ends));
    director.playLine(true, soundOf(5000), false);
    director.abortLine();  // not abortable
    EXPECT_EQ(ends, 0);
    director.playLine(true, soundOf(5000), true);
    director.abortLine();
    EXPECT_EQ(ends, 1);
    director.update(10000);
    EXPECT_EQ(ends, 1);
}

TEST(QuietSoundDirector, ItsVoicesTakeEveryCall) {
    QuietSoundDirector director;
    director.routeVoice(SoundDirector::k_lines).setMuted(true);
    director.masterVoice().pause();
    director.voice(SoundDirector::k_music, director.currentIndex(SoundDirector::k_music)).fadeVolume(0, 100);
    director.crossfadeBackground(500, soundOf(100));
    director.clearAllSounds();
    EXPECT_FALSE(director.isEndPending(SoundDirector::k_background));
}

}  // namespace
