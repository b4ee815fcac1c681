#include "Agnostic/Audio/SoundDirector.h"
#include "Audio/FMusicAsset.h"
#include "Support/Engine/AudioTesting.h"
#include "Modules/Files/FFileModule.h"
#include "Modules/Core/FRandomModule.h"
#include "Support/AudioCapture.h"
#include "Writers/MusicSynth.h"
#include "Writers/VorbisWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <thread>

using namespace audiotest;

namespace {

class Director : public AudioEngineTest {
protected:
    Director() {
        m_director.setEffectsVolume(64);
        m_director.setMusicVolume(64);
        m_director.setVoiceVolume(64);
    }

    // A decoded stereo sound of constant level.
    static FSharedPtr<FSoundAsset> tone(std::int32_t frames, std::int16_t level) {
        auto sound = makeSharedPtr<FSoundAsset>();
        sound->setDecoded(pcm16(2, 44100, constant(frames, level, level)));
        return sound;
    }
    FAudioVoice& voiceOf(FAudioVoiceHandle& handle) { return *static_cast<FAudioGraphVoiceHandle&>(handle).voice(); }
    FAudioVolume& volumeOf(FAudioVoiceHandle& handle) { return *static_cast<FAudioGraphVoiceHandle&>(handle).volume(); }
    bool paused(SoundDirector::Group group, int index) { return voiceOf(m_director.voice(group, index)).m_paused != 0; }
    // Renders `ms` of sound, 10 ms at a time, updating the director as a screen would.
    void run(std::int32_t ms) {
        for (std::int32_t t = 0; t < ms; t += 10) {
            playTo(m_frame += 441);
            m_director.update(10);
        }
    }
    // The last frame rendered (the buffer is a loop: frame 0 follows its last frame).
    int level() {
        const auto frames = static_cast<std::uint64_t>(FAudioPlatformWindows::k_frames);
        return at(static_cast<std::int32_t>((m_frame + frames - 1) % frames)).first;
    }

    static void countHook(int* count) { ++*count; }
    SoundDirector::Hook* hook(int& count) { return makeFunctionDelegate(&count, &Director::countHook); }

    FRandomModule m_random;
    SoundDirector m_director{audio(), getService<FRandomService>(FEngine::k_slotRandom)};
    std::uint64_t m_frame = 0;
};

TEST_F(Director, EachNewSoundTakesTheGroupsOtherVoiceAndPausesTheLastOne) {
    const auto sound = tone(100000, 1000);
    m_director.playEffect(sound, false);
    EXPECT_EQ(m_director.currentIndex(SoundDirector::k_effects), 1);
    m_director.playEffect(sound, false);
    EXPECT_EQ(m_director.currentIndex(SoundDirector::k_effects), 0);
    EXPECT_TRUE(paused(SoundDirector::k_effects, 1));
    EXPECT_FALSE(paused(SoundDirector::k_effects, 0));
    m_director.playEffect(sound, false);
    EXPECT_EQ(m_director.currentIndex(SoundDirector::k_effects), 1);
    EXPECT_TRUE(paused(SoundDirector::k_effects, 0));

    // The first line replaces the spare group on the first lines voice.
    EXPECT_EQ(volumeOf(m_director.voice(SoundDirector::k_lines, 0)).m_current, 30 << 8);
    m_director.playLine(false, sound, false);
    EXPECT_EQ(m_director.currentIndex(SoundDirector::k_lines), 0);
    run(20);
    EXPECT_GT(level(), 0);
}

TEST_F(Director, VolumesApplyTwiceAlongTheChain) {
    const auto sound = tone(100000, 16000);
    m_director.playLine(false, sound, false);
    run(50);
    const int full = level();
    // Four mixer levels, each passing 60/64.
    EXPECT_NEAR(full, 16000 * std::pow(60.0 / 64, 4), 8);
    m_director.setVoiceVolume(32);
    run(50);
    EXPECT_NEAR(level(), full / 4, 4);
}

// A background already playing is not started again; a cross-fade brings the new one up to the
// effects volume while the old one fades to silence, keeping its sound.
TEST_F(Director, BackgroundsPlayOnceAndCrossFade) {
    const auto first = tone(1000000, 4000);
    const auto second = tone(1000000, 4000);
    m_director.playBackground(first, false);
    const int index = m_director.currentIndex(SoundDirector::k_background);
    m_director.playBackground(first, false);  // still playing: nothing
    m_director.crossfadeBackground(1000, first);
    EXPECT_EQ(m_director.currentIndex(SoundDirector::k_background), index);

    m_director.playBackground(second, false);
    run(20);
    FAudioVoiceHandle& old = m_director.currentVoice(SoundDirector::k_background);
    m_director.crossfadeBackground(2000, first);
    FAudioVoiceHandle& fresh = m_director.currentVoice(SoundDirector::k_background);
    EXPECT_NE(&old, &fresh);
    run(2100);
    EXPECT_EQ(volumeOf(old).m_current, 0);
    EXPECT_TRUE(voiceOf(old).sound());
    EXPECT_EQ(volumeOf(fresh).m_current, 64 << 8);
    EXPECT_GT(level(), 0);

    // The new background comes up to the player's effects volume, as every background plays.
    m_director.setEffectsVolume(40);
    m_director.crossfadeBackground(1000, second);
    FAudioVoiceHandle& quieter = m_director.currentVoice(SoundDirector::k_background);
    run(1100);
    EXPECT_EQ(volumeOf(quieter).m_current, 40 << 8);
}

// A background faded out (the results fade the board's to 0 before the replay) or detached with
// every sound is started again by the next play or cross-fade of it: the replayed show's opening
// has its background.
TEST_F(Director, ABackgroundFadedOutOrClearedIsStartedAgain) {
    const auto background = tone(1000000, 4000);
    const auto other = tone(1000000, 4000);
    struct Case {
        const char* name;
        bool cleared;  // else faded out
        bool crossfade;  // else played
    } cases[] = {{"faded out, played", false, false},
                 {"faded out, cross-faded", false, true},
                 {"cleared, played", true, false},
                 {"cleared, cross-faded", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_director.playBackground(other, false);
        m_director.playBackground(background, false);
        run(20);
        ASSERT_GT(level(), 0);
        if (c.cleared) {
            m_director.clearAllSounds();
        } else {
            m_director.fadeBackground(300, 0);
        }
        run(400);
        ASSERT_EQ(level(), 0);
        if (c.crossfade) {
            m_director.crossfadeBackground(200, background);
        } else {
            m_director.playBackground(background, false);
        }
        run(300);
        EXPECT_GT(level(), 0) << "the background is heard again";
    }
}

// Fades and cross-fades last what they were asked however the output's passes cut their time (a
// refill that wraps the buffer renders a short pass first): the music's fade-out, the results'
// fade of the background to silence, and the background cross-fades, each started on a pass of
// about 100 frames and played on in passes of every size, end within one pass of their time.
TEST_F(Director, FadesAndCrossFadesEndOnTimeWhateverThePassSizes) {
    const auto sound = tone(10000000, 4000);
    const auto other = tone(10000000, 4000);
    std::mt19937 random(11);
    std::uniform_int_distribution<std::int32_t> size(1, 3000);
    // Renders in irregular passes until every volume's fade has ended; the frames rendered and
    // the size of the last pass.
    const auto playUntilEnded = [&](std::vector<FAudioVolume*> volumes) {
        std::int64_t rendered = 0;
        std::int32_t pass = 100;
        for (;;) {
            playTo(m_frame += static_cast<std::uint64_t>(pass));
            rendered += pass;
            const bool running =
                std::any_of(volumes.begin(), volumes.end(), [](FAudioVolume* v) { return v->m_fadeMs != 0; });
            if (!running || rendered > 44100 * 20) return std::pair{rendered, pass};
            pass = size(random);
        }
    };
    const auto expectOnTime = [](std::pair<std::int64_t, std::int32_t> ended, std::int32_t ms) {
        const std::int64_t frames = std::int64_t{ms} * 441 / 10;
        EXPECT_GE(ended.first, frames) << "ended early";
        EXPECT_LT(ended.first - ended.second, frames) << "ended more than one pass late";
    };

    m_director.playMusic(FAudioNodeRef(sound));
    run(20);
    m_director.fadeOutMusic();
    FAudioVolume& music = volumeOf(m_director.currentVoice(SoundDirector::k_music));
    expectOnTime(playUntilEnded({&music}), 1000);
    EXPECT_EQ(music.m_current, 0);

    for (const std::int32_t ms : {3000, 8000}) {
        SCOPED_TRACE(ms);
        m_director.playBackground(ms == 3000 ? other : sound, false);
        run(20);
        FAudioVolume& old = volumeOf(m_director.currentVoice(SoundDirector::k_background));
        m_director.crossfadeBackground(ms, ms == 3000 ? sound : other);
        FAudioVolume& fresh = volumeOf(m_director.currentVoice(SoundDirector::k_background));
        expectOnTime(playUntilEnded({&old, &fresh}), ms);
        EXPECT_EQ(old.m_current, 0);
        EXPECT_EQ(fresh.m_current, 64 << 8);
    }

    m_director.fadeBackground(2900, 0);
    FAudioVolume& background = volumeOf(m_director.currentVoice(SoundDirector::k_background));
    expectOnTime(playUntilEnded({&background}), 2900);
    EXPECT_EQ(background.m_current, 0);
}

// The 50 ms before an end hook runs pass with the updates, whatever their steps: the hook of an
// effect of 10 ms runs in the step in which 60 ms have passed, give or take one step.
TEST_F(Director, AnEndHookWaitsItsFiftyMillisecondsWhateverTheSteps) {
    for (const std::vector<std::int32_t>& steps :
         {std::vector<std::int32_t>{7, 13, 1, 29, 3, 11}, {1}, {9}, {49}, {51}, {120, 5}}) {
        SCOPED_TRACE(steps.front());
        int ends = 0;
        m_director.setEffectEndCallback(hook(ends));
        m_director.playEffect(tone(441, 1000), true);
        const std::int32_t longest = *std::max_element(steps.begin(), steps.end());
        const std::uint64_t start = m_frame;
        std::int32_t passed = 0, last = 0;
        for (std::size_t i = 0; ends == 0 && passed < 1000; ++i) {
            last = steps[i % steps.size()];
            passed += last;
            playTo(m_frame = start + static_cast<std::uint64_t>(passed) * 441 / 10);
            m_director.update(last);
        }
        EXPECT_EQ(ends, 1);
        EXPECT_GE(passed, 60 - longest) << "the hook ran early";
        EXPECT_LT(passed - last, 60) << "the hook ran more than one step late";
    }
}

TEST_F(Director, EndHooksRunFiftyMillisecondsLaterThroughUpdate) {
    int effectEnds = 0;
    m_director.setEffectEndCallback(hook(effectEnds));
    m_director.playEffect(tone(441, 1000), true);  // 10 ms
    run(40);
    EXPECT_EQ(effectEnds, 0);  // ended, the timer runs
    run(30);
    EXPECT_EQ(effectEnds, 1);
    m_director.playEffect(tone(441, 1000), false);  // without notify: no hook
    run(200);
    EXPECT_EQ(effectEnds, 1);
    m_director.playEffect(tone(441, 1000), true);
    run(200);
    EXPECT_EQ(effectEnds, 2);
}

// An abortable line cut short stays cut: a later resume of the lines bus does not bring it back.
TEST_F(Director, OnlyAbortableLinesAbortAndTheirHookStillRuns) {
    int lineEnds = 0;
    m_director.setLineEndCallback(hook(lineEnds));
    const auto line = tone(1000000, 8000);
    m_director.playLine(true, line, false);
    m_director.abortLine();
    run(100);
    EXPECT_GT(level(), 0);
    EXPECT_EQ(lineEnds, 0);

    m_director.playLine(true, line, true);
    run(20);
    m_director.abortLine();
    EXPECT_FALSE(m_director.isArmed(SoundDirector::k_lines));
    run(30);
    EXPECT_EQ(level(), 0);
    EXPECT_EQ(lineEnds, 0);
    run(40);
    EXPECT_EQ(lineEnds, 1);

    // A pause of the lines bus and its resume (the show's pause and Continue) leave the aborted
    // line silent; the next line is heard.
    m_director.routeVoice(SoundDirector::k_lines).pause();
    m_director.routeVoice(SoundDirector::k_lines).resume();
    run(50);
    EXPECT_EQ(level(), 0);
    m_director.playLine(false, tone(100000, 8000), false);
    run(20);
    EXPECT_GT(level(), 0);
}

// Held buses (the show's pause) stay silent for a line or an effect played meanwhile, which is
// heard from the release on.
TEST_F(Director, HeldBusesKeepWhatIsPlayedMeanwhileSilentUntilTheirRelease) {
    m_director.holdBuses();
    m_director.playLine(false, tone(100000, 8000), false);
    m_director.playEffect(tone(100000, 8000), false);
    run(50);
    EXPECT_EQ(level(), 0);
    m_director.releaseBuses();
    EXPECT_FALSE(m_director.busesHeld());
    run(50);
    EXPECT_GT(level(), 0);
}

// A line or effect with no sound (missing from the content) ends at once: the show does not
// wait for it forever.
TEST_F(Director, ALineOrEffectWithoutASoundEndsAtOnce) {
    int lineEnds = 0, effectEnds = 0;
    m_director.setLineEndCallback(hook(lineEnds));
    m_director.setEffectEndCallback(hook(effectEnds));
    m_director.playLine(true, {}, false);
    m_director.playEffect({}, true);
    run(30);
    EXPECT_EQ(lineEnds, 0);
    run(40);
    EXPECT_EQ(lineEnds, 1);
    EXPECT_EQ(effectEnds, 1);
    m_director.playLine(false, {}, false);  // without notify: no hook
    run(100);
    EXPECT_EQ(lineEnds, 1);
    EXPECT_FALSE(m_director.isEndPending(SoundDirector::k_lines));
}

// A random line from a list with no sounds ends at once as well.
TEST_F(Director, ARandomLineFromAnEmptyListEndsAtOnce) {
    int lineEnds = 0;
    m_director.setLineEndCallback(hook(lineEnds));
    m_director.playRandomLine({}, true, false);
    run(100);
    EXPECT_EQ(lineEnds, 1);
    m_director.playRandomLine({}, false, false);  // without notify: no hook
    run(100);
    EXPECT_EQ(lineEnds, 1);
}

// A line's end is pending while it plays and until its hook has run; one played without notify,
// or cut by the next line, leaves nothing pending.
TEST_F(Director, ALinesEndIsPendingUntilItsHookRuns) {
    int lineEnds = 0;
    m_director.setLineEndCallback(hook(lineEnds));
    m_director.playLine(true, tone(4410, 1000), false);  // 100 ms
    run(60);
    EXPECT_TRUE(m_director.isEndPending(SoundDirector::k_lines));
    run(200);
    EXPECT_EQ(lineEnds, 1);
    EXPECT_FALSE(m_director.isEndPending(SoundDirector::k_lines));
    m_director.playLine(true, tone(100000, 1000), false);
    run(20);
    m_director.playLine(false, tone(441, 1000), false);
    EXPECT_FALSE(m_director.isEndPending(SoundDirector::k_lines));
}

// The lines as a listener hears them: each start, and each end or what cut it (the next line,
// an abort, a mute, a stop), told once each; a line the output played to its end before the next
// one started ended, it was not cut. A mute lasts until the next line.
TEST_F(Director, TheListenerHearsEachLineStartAndEndOrItsCut) {
    struct Heard final : SoundDirector::LineListener {
        std::string name(const SoundDirector::SoundRef& line) const {
            for (const auto& [sound, called] : names)
                if (sound == line.get()) return called;
            return "?";
        }
        void onLineStarted(const SoundDirector::SoundRef& line) override { said.push_back(name(line) + " starts"); }
        void onLineEnded(const SoundDirector::SoundRef& line, SoundDirector::LineEnd how,
                         const SoundDirector::SoundRef& by) override {
            said.push_back(name(line) + " " + SoundDirector::nameOf(how) + (by ? " " + name(by) : ""));
        }
        std::vector<std::pair<FSoundAsset*, std::string>> names;
        std::vector<std::string> said;
    } heard;
    const auto shortLine = tone(4410, 1000);  // 100 ms
    const auto longLine = tone(1000000, 1000);
    heard.names = {{shortLine.get(), "short"}, {longLine.get(), "long"}};
    m_director.setLineListener(&heard);
    using Said = std::vector<std::string>;

    m_director.playLine(false, shortLine, false);
    run(200);
    m_director.playLine(true, longLine, true);
    run(20);
    m_director.playLine(false, shortLine, false);
    EXPECT_EQ(heard.said, (Said{"short starts", "short ends", "long starts", "long is cut by the next line short",
                                "short starts"}));
    heard.said.clear();

    m_director.playLine(true, longLine, true);
    run(20);
    m_director.abortLine();
    m_director.playLine(false, longLine, false);
    run(20);
    m_director.setLinesMuted(true);
    m_director.setLinesMuted(true);  // nothing is heard: nothing more to cut
    m_director.playLine(false, longLine, false);
    run(20);
    EXPECT_GT(level(), 0) << "the next line is heard again";
    m_director.stopEffectsAndLines();
    EXPECT_EQ(heard.said, (Said{"short is cut by the next line long", "long starts", "long is aborted", "long starts",
                                "long is muted", "long starts", "long is stopped"}));
    heard.said.clear();
    m_director.stopEffectsAndLines();
    run(50);
    EXPECT_TRUE(heard.said.empty());
    m_director.setLineListener(nullptr);
}

// Every way out of a show clears all sounds: no line goes on under the next screen, whichever of
// the two lines voices it is on.
TEST_F(Director, ClearingAllSoundsSilencesTheLineOnEitherVoice) {
    const auto line = tone(1000000, 4000);
    for (int index : {0, 1}) {
        m_director.playLine(false, line, false);
        ASSERT_EQ(m_director.currentIndex(SoundDirector::k_lines), index);
        run(20);
        ASSERT_GT(level(), 0);
        m_director.clearAllSounds();
        EXPECT_TRUE(paused(SoundDirector::k_lines, index)) << index;
        run(50);
        EXPECT_EQ(level(), 0) << "a line on voice " << index << " goes on after the show is left";
    }
}

// A line's end runs the hook set for it. Ended and waiting out its 50 ms, it runs the hook in
// place then, also when another line starts meanwhile (one without a hook of its own); but once a
// later step has set the hook again and started a newer line, the hook is that line's and the old
// end runs nothing (a computer's chatter ending just before its stop once ran the landing's step,
// set for the announcement that had just begun). A hook set after its line ended at once still
// runs.
TEST_F(Director, AWaitingLineEndRunsTheHookOfItsOwnLine) {
    int first = 0, second = 0, third = 0;
    const auto shortLine = tone(441, 1000);  // 10 ms
    const auto longLine = tone(100000, 1000);
    m_director.setLineEndCallback(hook(first));
    m_director.playLine(true, shortLine, false);
    run(30);  // ended; its end waits
    ASSERT_EQ(first, 0);
    m_director.setLineEndCallback(hook(second));
    m_director.playLine(true, longLine, false);
    run(200);
    EXPECT_EQ(first + second, 0) << "the long line still plays";

    m_director.setLineEndCallback(hook(first));
    m_director.playLine(true, shortLine, false);
    run(30);
    m_director.playLine(false, longLine, false);  // no hook of its own
    run(100);
    EXPECT_EQ(first, 1);

    m_director.playLine(true, {}, false);  // nothing to say: ends at once
    m_director.setLineEndCallback(hook(third));
    run(100);
    EXPECT_EQ(third, 1);
    EXPECT_EQ(second, 0);
}

TEST_F(Director, RandomLinesComeFromTheEngineGenerator) {
    const std::vector<SoundDirector::SoundRef> lines{tone(1000, 1), tone(1000, 2), tone(1000, 3)};
    m_director.playRandomLine({}, false, false);  // nothing
    EXPECT_EQ(m_director.currentIndex(SoundDirector::k_lines), 1);
    getService<FRandomService>(FEngine::k_slotRandom)->seed(7);
    m_director.playRandomLine(lines, false, false);
    getService<FRandomService>(FEngine::k_slotRandom)->seed(7);
    const std::int32_t expected = getService<FRandomService>(FEngine::k_slotRandom)->range(0, 2);
    EXPECT_EQ(voiceOf(m_director.currentVoice(SoundDirector::k_lines)).sound().get(),
              static_cast<FAudioNode*>(lines[static_cast<std::size_t>(expected)].get()));
}

}  // namespace

namespace {

// The pack's music (the menu's, the show's round and last-spin songs) and background loop, played
// by the director into SDL's disk driver.

struct Beats {
    static void count(void* c, FMusicAsset*, FMusicPlayerState*, std::int32_t, std::int32_t) {
        ++*static_cast<std::atomic<int>*>(c);
    }
};

TEST(DirectorOnTheDevice, PlaysThePacksMusicAndBackgroundLoopAudibly) {
    testsupport::AudioCapture capture;
    testsupport::ScopedUserEnvironment user;
    FEngine engine;
    FThreadPoolModule pool;
    FFileModule files;
    SoundLoader samples(SoundLoader::k_sample);
    SoundLoader vorbis(SoundLoader::k_vorbis);
    FAudioGWMusicModule musicLoader;
    FAudioModule audio;
    const SynthMusic songs[] = {synthMenuMusic(), synthRoundMusic(), synthLastSpinMusic()};
    const auto folder = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Kavro/Glintmoor/samples";
    std::filesystem::create_directories(folder);
    for (const SynthMusic& synth : songs)
        for (const auto& [id, pcm] : synth.m_samples)
            writeSampleFile((folder / (std::to_string(id) + ".samp")).string(), pcm,
                            {synth.m_sampleRate, 1, false, false, false, 0, 0});
    std::int32_t rate = 0;
    const auto loopPcm = synthBackgroundLoop(rate);
    VorbisWriterOptions options;
    options.m_rate = rate;
    options.m_comments = {"loopstart=0", "looplength=" + std::to_string(loopPcm.size() / 2)};
    auto background = makeSharedPtr<FSoundAsset>();
    background->setLoader(&vorbis.service());
    background->setSource(memoryStream(writeVorbis(loopPcm, options)));
    ASSERT_TRUE(background->m_loop);

    audio.createOutput(FAudioPlatformWindows::k_openDevice);
    ASSERT_TRUE(audio.service().output()->isOpen());
    SoundDirector director(audio.service(), nullptr);
    director.setMusicVolume(64);
    director.setEffectsVolume(64);
    for (const SynthMusic& synth : songs) {
        auto music = makeSharedPtr<FMusicAsset>();
        music->setLoader(&musicLoader.service());
        music->setSource(memoryStream(writeMusic(synth.m_song)));
        std::atomic<int> beats{0};
        director.playMusic(FAudioNodeRef(music));
        const std::size_t before = capture.samples().size();
        {
            FScopedLock guard(audio.service().lock());
            auto& voice = *static_cast<FAudioGraphVoiceHandle&>(director.currentVoice(SoundDirector::k_music)).voice();
            voice.block().m_musicState->m_beatListeners.insert({&Beats::count, &beats});
        }
        // A beat every half second or less: the first with the song's start, two more within
        // about a second of sound.
        ASSERT_TRUE(eventually([&] { return beats >= 3; })) << synth.m_song.m_tempo;
        // What was mixed reaches the device's file as the device plays it, however busy the machine.
        int loudest = 0;
        EXPECT_TRUE(eventually([&] {
            const auto out = capture.samples();
            for (std::size_t i = before; i < out.size(); ++i)
                loudest = std::max(loudest, std::abs(static_cast<int>(out[i])));
            return loudest > 1000;
        })) << synth.m_song.m_tempo
            << " " << loudest;
    }
    director.clearAllSounds();
    director.playBackground(background, false);
    const std::size_t before = capture.samples().size() + 4000;  // past what was mixed before
    ASSERT_TRUE(eventually([&] { return capture.samples().size() > before + 8000; }));
    const auto out = capture.samples();
    int loudest = 0;
    for (std::size_t i = before; i < out.size(); ++i) loudest = std::max(loudest, std::abs(static_cast<int>(out[i])));
    EXPECT_GT(loudest, 1000);
}

}  // namespace
