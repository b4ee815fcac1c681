// The start-up screens on the real pack, driven by the headless harness with a stepped clock:
// the timings of the notice, the logos, the movies and the loading screen's hand-over.
#include "Agnostic/Screens/Interactive/InteractiveHost.h"
#include "Agnostic/Screens/Startup/LoadingScreen.h"
#include "Agnostic/Screens/Startup/IntroMovieScreen.h"
#include "Agnostic/Screens/Startup/OpeningMovieScreen.h"
#include "Agnostic/Screens/Interactive/ScreenHelpers.h"
#include "Agnostic/Screens/Startup/LogoScreen.h"
#include "Agnostic/Screens/Startup/NoticeScreen.h"
#include "Agnostic/Screens/Startup/TimeoutScreen.h"
#include "Agnostic/Screens/Startup/TitleScreen.h"
#include "Graph/FButtonWidget.h"
#include "Graph/FVideoAsset.h"
#include "Support/Engine/ScreenHarness.h"
#include "Support/TestEnvironment.h"
#include "Code/Agnostic/Screens/Startup/StartupTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace startup;
using screenharness::ScreenHarness;

namespace startuptest {
namespace {

class StartupScreens : public StartupTest {};

TEST_F(StartupScreens, TheNoticeAsksForTheOpeningMovieAfterTenSeconds) {
    table().remove(k_openingMovieScreen);
    harness().request(k_noticeScreen);
    harness().run(9990, 10);
    EXPECT_EQ(harness().requests(k_openingMovieScreen), 0);
    harness().run(10, 10);
    EXPECT_EQ(harness().requestedAt(k_openingMovieScreen) - harness().shownAt(k_noticeScreen), 10000);
}

// A release at a time after the notice came up: what it leads to, and when the movie starts.
TEST_F(StartupScreens, TheNoticeTakesOnlyTheAcceptCodeAndOnlyAfterThreeSeconds) {
    const struct {
        std::uint32_t releaseAt;
        std::int32_t code;
        std::int64_t movieAt;
    } cases[] = {
        {1000, 19, 10000},  // too early: ignored, the delay runs out
        {3000, 19, 10000},  // exactly 3 s: still 7000 ms left, not below
        {3010, 19, 3010},  // accepted at once
        {5000, 8, 10000},  // the left button is not the accept code
        {5000, 6, 10000},  // nor its equivalent
    };
    table().remove(k_openingMovieScreen);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "release of " << c.code << " at " << c.releaseAt);
        rebuild();
        harness().request(k_noticeScreen);
        const std::int64_t shown = harness().shownAt(k_noticeScreen);
        harness().run(c.releaseAt, 10);
        harness().pointerUp(0, c.code, {400, 300});
        harness().run(10000 - c.releaseAt, 10);
        EXPECT_EQ(harness().requestedAt(k_openingMovieScreen) - shown, c.movieAt);
    }
}

TEST_F(StartupScreens, TheTimeoutGoesBackToTheNoticeAfterAMinuteOrAtTheFirstRelease) {
    table().remove(k_noticeScreen);
    harness().step();  // past the start-up's own request of the notice
    harness().request(k_timeoutScreen);
    const std::int64_t shown = harness().shownAt(k_timeoutScreen);
    harness().run(59990, 10);
    EXPECT_EQ(harness().requests(k_noticeScreen, shown), 0);
    harness().run(10, 10);
    EXPECT_EQ(harness().requestedAt(k_noticeScreen, shown) - shown, 60000);

    rebuild();
    harness().step();
    harness().request(k_timeoutScreen);
    const std::int64_t again = harness().shownAt(k_timeoutScreen);
    harness().run(1000, 10);
    harness().pointerUp(0, 19, {10, 10});
    harness().pointerUp(0, 8, {10, 10});  // accepted once: the second release asks for nothing
    EXPECT_EQ(harness().requestedAt(k_noticeScreen, again) - again, 1000);
    EXPECT_EQ(harness().requests(k_noticeScreen, again), 1);
}

// 700 + 500 + 2500 + 500 ms, whatever the frames' lengths: each step counts from the end of the
// one before; the last fade ends its group, which asks for the movie, one frame later.
TEST_F(StartupScreens, TheLogoSequenceRequestsTheIntroMovieOnceAfterItsFourSteps) {
    const std::vector<std::uint32_t> patterns[] = {{10}, {90, 7, 130, 33, 2, 61}};
    for (const std::vector<std::uint32_t>& frames : patterns) {
        SCOPED_TRACE(testing::Message() << "frames from " << frames.front() << " ms");
        table().remove(k_introMovieScreen);
        rebuild();
        harness().request(k_logoScreen);
        const std::int64_t shown = harness().shownAt(k_logoScreen);
        std::int64_t askAt = -1;  // the end of the frame after the one in which 4200 ms passed
        bool passed = false;
        for (std::size_t k = 0; harness().now() - shown < 6000; ++k) {
            harness().step(frames[k % frames.size()]);
            if (passed && askAt < 0) askAt = harness().now() - shown;
            passed = passed || harness().now() - shown >= 4200;
        }
        EXPECT_EQ(harness().requestedAt(k_introMovieScreen) - shown, askAt);
        EXPECT_EQ(harness().requests(k_introMovieScreen), 1);
    }
}

// The application's full-screen flag, and the display modes asked for.
class DisplayHost final : public interactive::InteractiveHost {
public:
    DisplayHost() : m_previous(interactive::installInteractiveHost(this)) {}
    ~DisplayHost() override { interactive::installInteractiveHost(m_previous); }
    bool isFullScreen() override { return fullScreen; }
    void setDisplayWindowed(bool windowed) override { asked.push_back(windowed); }

    bool fullScreen = false;
    std::vector<bool> asked;  // true: windowed

private:
    interactive::InteractiveHost* m_previous;
};

TEST_F(StartupScreens, EachLogoVisitPutsTheDisplayInTheModeOfTheFullScreenFlag) {
    table().remove(k_introMovieScreen);
    DisplayHost host;
    for (bool fullScreen : {true, false}) {
        rebuild();
        host.fullScreen = fullScreen;
        host.asked.clear();
        harness().request(k_logoScreen);
        EXPECT_EQ(host.asked, std::vector<bool>{!fullScreen}) << "full screen " << fullScreen;
        harness().run(4300, 10);
        EXPECT_EQ(host.asked.size(), 1u);
    }
}

TEST_F(StartupScreens, TheLoadingScreenRequestsTheStoredIdOncePerVisit) {
    setNextScreenId(k_logoScreen);
    harness().request(k_loadingScreen);
    harness().step(1);
    EXPECT_EQ(harness().currentId(), k_logoScreen);

    // Without a screen for the stored id the loading screen stays and asks only once.
    setNextScreenId(k_mainMenuScreen);
    harness().request(k_loadingScreen);
    harness().run(2000, 17);
    EXPECT_EQ(harness().currentId(), k_loadingScreen);
    EXPECT_EQ(harness().requests(k_mainMenuScreen), 1);
    harness().request(k_logoScreen);
    harness().request(k_loadingScreen);
    harness().run(500, 17);
    EXPECT_EQ(harness().requests(k_mainMenuScreen), 2);
}

// Each loading animation is a movie of several frames, shown through a proxy and looped at 10
// frames a second; every frame reaches the drawn picture (none is taken for a repeat of the last).
TEST_F(StartupScreens, TheLoadingAnimationLoopsItsFramesAtTenASecond) {
    setNextScreenId(k_mainMenuScreen);  // no such screen here: the loading screen stays
    harness().request(k_loadingScreen);
    auto& loading = dynamic_cast<LoadingScreen&>(*table().lastBuilt(k_loadingScreen));
    const SceneProxyRef& proxy = loading.animation();
    ASSERT_TRUE(proxy);
    EXPECT_NE(dynamic_cast<FVideoAsset*>(proxy->getTargetRef().get()), nullptr);
    EXPECT_EQ(proxy->useCount(), 1);  // the picture shows the proxy
    EXPECT_TRUE(proxy->isStarted());
    const std::int32_t frames = proxy->frameCount();
    ASSERT_GT(frames, 1);

    // The ring (64 x 64 at 368, 268) as drawn, once a frame over two turns.
    const auto ring = [this] {
        const d3d9testing::Picture shown = harness().picture();
        std::vector<std::uint32_t> pixels;
        for (int y = 268; y < 332; ++y)
            for (int x = 368; x < 432; ++x) pixels.push_back(shown.at(x, y));
        return pixels;
    };
    std::vector<std::int32_t> shownFrames;
    std::vector<std::vector<std::uint32_t>> drawn;
    for (std::int32_t k = 0; k < 2 * frames; ++k) {
        harness().run(LoadingScreen::k_frameMs, 10);
        shownFrames.push_back(proxy->currentFrame());
        drawn.push_back(ring());
    }
    for (std::int32_t k = 1; k < 2 * frames; ++k) {
        SCOPED_TRACE(testing::Message() << "frame step " << k);
        EXPECT_EQ(shownFrames[k], (shownFrames[k - 1] + 1) % frames);
        EXPECT_NE(drawn[k], drawn[k - 1]);
        if (k >= frames) {
            EXPECT_EQ(drawn[k], drawn[k - frames]);  // the loop shows the same pictures again
        }
    }
}

// Each movie is shown through a proxy over the movie asset: the frames the screen steps are the
// proxy's, and what the screen draws is the proxy's picture. The opening movie stops its proxy
// when it ends.
TEST_F(StartupScreens, EachMoviePlaysThroughAProxyOverItsMovie) {
    const struct {
        std::int32_t id, next;
        bool stopsAtEnd;
    } movies[] = {{k_openingMovieScreen, k_logoScreen, true}, {k_introMovieScreen, k_titleScreen, false}};
    for (const auto& movie : movies) {
        SCOPED_TRACE(testing::Message() << "movie " << movie.id);
        table().remove(movie.next);
        rebuild();
        harness().step();
        harness().request(movie.id);
        const MoviePlayback& playback = moviePlayback(movie.id);
        const SceneProxyRef& proxy = playback.proxy();
        ASSERT_TRUE(proxy);
        EXPECT_NE(dynamic_cast<FVideoAsset*>(proxy->getTargetRef().get()), nullptr);
        EXPECT_EQ(proxy->useCount(), 1);
        EXPECT_TRUE(proxy->isStarted());
        EXPECT_EQ(proxy->currentFrame(), 0);

        harness().run(20 * 1000 / playback.framesPerSecond(), 10);
        EXPECT_GE(proxy->currentFrame(), 17);
        EXPECT_EQ(proxy->currentFrame(), playback.frameOnScreen());
        const d3d9testing::Picture shown = harness().picture();
        const FImage::Size size = proxy->getSize();
        ASSERT_GT(size.w, 0);
        const std::uint32_t expected = proxy->readPixel(size.w / 2, size.h / 2);
        const std::uint32_t drawn = shown.at(400, 300);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>(drawn >> shift & 0xFF), static_cast<int>(expected >> shift & 0xFF), 24)
                << "channel at bit " << shift;

        harness().run(60000, 10);
        ASSERT_FALSE(playback.isPlaying());
        EXPECT_EQ(harness().requests(movie.next), 1);
        EXPECT_EQ(proxy->isStarted(), !movie.stopsAtEnd);
        EXPECT_LE(playback.frameOnScreen(), playback.frameCount() - 1);
    }
}

TEST_F(StartupScreens, TheTitleHandsOverToTheMainMenuTenTurnsAndThreeSecondsAfterItCameUp) {
    table().remove(k_loadingScreen);
    harness().step();
    harness().request(k_titleScreen);
    const std::int64_t shown = harness().shownAt(k_titleScreen);
    harness().run(5000, 10);
    EXPECT_EQ(harness().requestedAt(k_loadingScreen, shown) - shown, 10 * 10 + 3000);
    EXPECT_EQ(harness().requests(k_loadingScreen, shown), 1);
    EXPECT_EQ(nextScreenId(), k_mainMenuScreen);
}

TEST_F(StartupScreens, APopupHoldsTheTitleAndClosingAConfirmationStartsTheCountAgain) {
    table().remove(k_loadingScreen);
    harness().step();
    harness().request(k_titleScreen);
    auto& title = dynamic_cast<TitleScreen&>(*table().lastBuilt(k_titleScreen));
    harness().run(50, 10);
    title.pushMessage(makeSharedString(u"Ready?"), PopupMessage::k_oneButton, true, nullptr,
                      InteractiveScreen::k_kindConfirmation);
    harness().run(10000, 10);
    EXPECT_EQ(harness().requests(k_loadingScreen, 2), 0);  // held while the message waits

    // A click on the message's button reaches it, though presses do not skip the title.
    const FRect button = title.firstButton()->getRect();
    const FPoint centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    const FPoint absolute = title.firstButton()->getParent()->convertFrom(centre, nullptr);
    harness().pointerDown(0, 8, absolute);
    harness().pointerUp(0, 8, absolute);
    ASSERT_EQ(title.frontMessageKind(), 0);
    const std::int64_t closed = harness().now();
    harness().run(5000, 10);
    EXPECT_EQ(harness().requestedAt(k_loadingScreen, closed) - closed, 10 * 10 + 3000);
}

TEST_F(StartupScreens, PressesAndKeysDoNotSkipTheTitle) {
    table().remove(k_loadingScreen);
    harness().step();
    harness().request(k_titleScreen);
    const std::int64_t shown = harness().shownAt(k_titleScreen);
    harness().run(100, 10);
    harness().pointerDown(0, 8, {400, 300});
    harness().pointerUp(0, 8, {400, 300});
    harness().keyDown(0xE001);
    harness().keyDown(u' ');
    harness().run(2900, 10);
    EXPECT_EQ(harness().requests(k_loadingScreen, shown), 0);
    harness().run(100, 10);
    EXPECT_EQ(harness().requestedAt(k_loadingScreen, shown) - shown, 10 * 10 + 3000);
}

// Frame k is due k / fps seconds after the movie starts, whatever the turns' lengths: the frames
// keep with the sound track to the end.
TEST_F(StartupScreens, EachMovieLeavesAfterItsFramesPassingEveryFrameAndNeverBeyondTheLast) {
    // Each movie at two lengths of short turns, at turns longer than a frame and at turns of
    // changing lengths. Under a sanitizer, where every turn costs several times more, each movie
    // leaves out one of the short lengths: both movies and every kind of turn still play.
    const std::vector<std::uint32_t> irregular{3, 41, 17, 120, 9, 66, 1, 30, 250, 12};
    const struct {
        std::int32_t id, next;
        std::vector<std::uint32_t> turns;
        bool underSanitizer;
    } cases[] = {
        {k_openingMovieScreen, k_logoScreen, {10}, true}, {k_openingMovieScreen, k_logoScreen, {17}, false},
        {k_openingMovieScreen, k_logoScreen, {95}, true}, {k_openingMovieScreen, k_logoScreen, irregular, true},
        {k_introMovieScreen, k_titleScreen, {10}, false}, {k_introMovieScreen, k_titleScreen, {17}, true},
        {k_introMovieScreen, k_titleScreen, {95}, true},  {k_introMovieScreen, k_titleScreen, irregular, true},
    };
    for (const auto& movie : cases) {
        if (testsupport::k_underSanitizer && !movie.underSanitizer) continue;
        table().remove(movie.next);
        const std::uint32_t longest = *std::max_element(movie.turns.begin(), movie.turns.end());
        SCOPED_TRACE(testing::Message() << "movie " << movie.id << ", turns of " << movie.turns.front() << " ms"
                                        << (movie.turns.size() > 1 ? " and more" : ""));
        rebuild();
        harness().step();
        harness().request(movie.id);
        const MoviePlayback& playback = moviePlayback(movie.id);
        const std::int64_t fps = playback.framesPerSecond();
        const std::int64_t shown = harness().shownAt(movie.id);
        EXPECT_EQ(playback.frameOnScreen(), 0);
        std::int32_t last = 0;
        std::int64_t played = 0;  // the movie's time: the first two turns after the switch settle it
        std::int64_t settled = 0;
        for (std::size_t turn = 0; harness().requests(movie.next, shown) == 0 && harness().now() - shown < 60000u;
             ++turn) {
            const std::uint32_t ms = movie.turns[turn % movie.turns.size()];
            harness().step(ms);
            (turn < 2 ? settled : played) += ms;
            if (!playback.isPlaying()) break;
            const std::int32_t now = playback.frameOnScreen();
            EXPECT_EQ(now, std::min<std::int64_t>(played * fps / 1000, playback.frameCount() - 1))
                << "after " << played << " ms";
            last = now;
        }
        const std::int32_t frames = playback.frameCount();
        EXPECT_GT(frames, 1);
        // The last turn may end the movie before the last frame was due on its own.
        EXPECT_LE(last, frames - 1);
        EXPECT_GE(last, frames - 1 - static_cast<std::int32_t>((longest * fps + 999) / 1000));
        EXPECT_LE(playback.frameOnScreen(), frames - 1);
        // It asks for the next screen in the turn in which frame n is due. A video that tells
        // its length only when asked for a frame past its end (Theora) learns it once that
        // position was applied at the drain: one turn later.
        const bool lengthKnown = playback.proxy()->frameCount() != FVideoPlayer::k_endOfVideo;
        const std::int64_t leaveAfter = (frames * 1000 + fps - 1) / fps + settled;
        const std::int64_t left = harness().requestedAt(movie.next, shown) - shown;
        EXPECT_GE(left, leaveAfter);
        EXPECT_LT(left, leaveAfter + (lengthKnown ? 1 : 2) * std::int64_t{longest});
    }
}

// ---- the window going away while a movie is on

// Heard output: the loudest sample of heard() from `from` up to its end.
int loudest(const std::vector<std::int16_t>& heard, std::size_t from) {
    int peak = 0;
    for (std::size_t i = from; i < heard.size(); ++i) peak = std::max(peak, std::abs(static_cast<int>(heard[i])));
    return peak;
}

screenharness::Options heardOptions() {
    screenharness::Options options;
    options.virtualAudio = true;
    options.keepHeard = true;
    return options;
}

constexpr int k_audible = 300;

const struct {
    std::int32_t id, next;
} k_movies[] = {{k_openingMovieScreen, k_logoScreen}, {k_introMovieScreen, k_titleScreen}};

// In a window, a switch waits while the window is not active: a movie asked for then is not
// heard before it is on the display, and its sound track starts with its first frame. (A switch
// that waits looks again every 10 ms of real time: one movie, and few steps.)
TEST_F(StartupScreens, AMovieWaitingForTheWindowStartsItsSoundTrackWithItsPictures) {
    table().remove(k_logoScreen);
    rebuild(heardOptions());
    harness().step();
    FApplicationService& window = harness().application().applicationService();
    window.deactivated();
    harness().runJobs();
    harness().request(k_openingMovieScreen);
    harness().step(1500);
    ASSERT_NE(harness().currentId(), k_openingMovieScreen);
    EXPECT_LT(loudest(harness().heard(), 0), k_audible) << "heard while the window was away";
    window.activated();
    harness().runJobs();
    ASSERT_EQ(harness().currentId(), k_openingMovieScreen);
    const std::size_t shownAt = harness().heard().size();
    EXPECT_EQ(moviePlayback(k_openingMovieScreen).frameOnScreen(), 0);
    harness().run(500);
    EXPECT_GE(loudest(harness().heard(), shownAt), k_audible);
}

// Away from a full-screen window (a minimise), the movie stands still, pictures and sound, and
// goes on from where it stood when the player is back.
TEST_F(StartupScreens, AMovieStandsStillWhileTheWindowIsAway) {
    // 20 ms of the output: what it had rendered ahead when the voice paused.
    constexpr std::size_t k_renderedAhead = 44100 * 2 / 50;
    for (const auto& movie : k_movies) {
        SCOPED_TRACE(testing::Message() << "movie " << movie.id);
        table().remove(movie.next);
        rebuild(heardOptions());
        harness().step();
        harness().request(movie.id);
        harness().run(600);
        const MoviePlayback& playback = moviePlayback(movie.id);
        const std::int32_t frame = playback.frameOnScreen();
        ASSERT_GT(frame, 0);
        FApplicationService& window = harness().application().applicationService();
        window.minimized();
        harness().runJobs();
        const std::size_t awayFrom = harness().heard().size() + k_renderedAhead;
        harness().run(5000);
        EXPECT_EQ(playback.frameOnScreen(), frame);
        EXPECT_TRUE(playback.isPlaying());
        EXPECT_EQ(harness().requests(movie.next), 0);
        EXPECT_LT(loudest(harness().heard(), awayFrom), k_audible) << "heard while the window was away";
        window.restored();
        harness().runJobs();
        const std::size_t backAt = harness().heard().size();
        harness().run(300);
        EXPECT_GT(playback.frameOnScreen(), frame);
        EXPECT_GE(loudest(harness().heard(), backAt), k_audible);
    }
}

}  // namespace
}  // namespace startuptest
