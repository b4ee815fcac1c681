// The big-board rounds on the game screen under the show harness, with the game's own board: the
// play order, passed spins, spin or pass with its time limits, the computers' decisions, passes,
// the skip, grumkins and the fourth one that puts a contestant out, the last spin and the
// applause, each read from the show's trace. A show starts in its board round from a saved show
// (the rounds replay from their start), and the test decides what the board's squares hold.
#include "Agnostic/Application/GMRApplication.h"
#include "Agnostic/Avatars/GameAvatar.h"
#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "Agnostic/Catalogue/OptionsMenuObjects.h"
#include "Agnostic/Screens/Show/BigBoard.h"
#include "Agnostic/Screens/Show/StageScene.h"
#include "Graph/FImageWidget.h"
#include "Graph/FTextWidget.h"
#include "Graph/SceneProxy.h"
#include "Stage/AGCamera.h"
#include "Support/Engine/ShowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

using showharness::ScriptedShow;
using showharness::ShowHarness;

namespace {

struct SeatSave {
    std::int32_t earned = 0, passed = 0, grumkins = 0;
};

// The square type every square of the round's boards holds, by the seat whose turn it is and
// whether the board runs (decisions read the boards between spins, the landing while it runs).
using Rig = std::function<std::int32_t(std::int32_t seat, bool running)>;

constexpr std::int32_t k_cash200 = 0;
constexpr std::int32_t k_cash2500 = 6;
constexpr std::int32_t k_grumkin = 19;

class BoardRound {
public:
    BoardRound(std::int32_t round, std::array<SeatSave, 3> seats) : m_harness(options(round, seats)) {
        m_harness.startShow();
    }

    // Plays until `done` holds or the show ends, keeping the boards rigged.
    bool play(const std::function<bool()>& done, std::uint32_t limitMs = 300000) {
        return m_harness.runUntil(
            [&] {
                rig();
                return done();
            },
            limitMs);
    }
    bool playToRound(std::int32_t round) {
        return play([&] { return has(ShowEvent::k_round, round, -1, 1); });
    }
    bool playToEnd() {
        return play([&] { return m_harness.show().ended(); });
    }

    // Events of a kind whose a (and b, unless -1) match; from the first event on.
    std::vector<ShowEvent> find(ShowEvent::Kind kind, std::int32_t a = -1, std::int32_t b = -1,
                                std::size_t from = 0) const {
        std::vector<ShowEvent> found;
        const auto& events = m_harness.events();
        for (std::size_t i = from; i < events.size(); ++i) {
            const ShowEvent& e = events[i];
            if (e.kind == kind && (a == -1 || e.a == a) && (b == -1 || e.b == b)) found.push_back(e);
        }
        return found;
    }
    // The index of the first matching event at or after `from` (the trace's size when none).
    std::size_t indexOf(ShowEvent::Kind kind, std::int32_t a = -1, std::int32_t b = -1, std::size_t from = 0) const {
        const auto& events = m_harness.events();
        for (std::size_t i = from; i < events.size(); ++i) {
            const ShowEvent& e = events[i];
            if (e.kind == kind && (a == -1 || e.a == a) && (b == -1 || e.b == b)) return i;
        }
        return events.size();
    }
    bool has(ShowEvent::Kind kind, std::int32_t a, std::int32_t b = -1, std::size_t count = 1) const {
        return find(kind, a, b).size() >= count;
    }
    // The saved round is set, taken back and replayed: the round events from the replay on.
    std::size_t replayStart() const { return indexOf(ShowEvent::k_step, GameScreen::k_stepStartNextRound); }
    // The seats in the order their first turn started.
    std::vector<std::int32_t> turnOrder() const {
        std::vector<std::int32_t> seats;
        for (const ShowEvent& e : find(ShowEvent::k_turn))
            if (std::find(seats.begin(), seats.end(), e.a) == seats.end()) seats.push_back(e.a);
        return seats;
    }

    GameScreen& show() { return m_harness.show(); }
    GMRGameModel& model() { return m_harness.model(); }
    ShowHarness m_harness;
    Rig m_rig = [](std::int32_t, bool) { return k_cash200; };

private:
    static showharness::Options options(std::int32_t round, std::array<SeatSave, 3> seats) {
        showharness::Options options;
        options.beforeShow = [round, seats](GMRGameModel& model) {
            if (!model.profileManager().getCurrentProfile()) {
                EXPECT_TRUE(model.profileManager().createProfile(u"Ann"));
            }
            GMRPlayerProfile& profile = *model.profileManager().getCurrentProfile();
            profile.m_hasASaveGame = true;
            profile.m_round = round;
            profile.m_idShow = 0;
            while (profile.getSavedInformation() < 1) profile.incrementShowCounter();  // the first show
            for (std::int32_t seat = 0; seat < 3; ++seat) {
                const SeatSave& s = seats[static_cast<std::size_t>(seat)];
                model.contestantInSeat(seat)->getPlayerInfoRef()->m_informationPlayer = {
                    {0, s.earned}, {1, s.passed}, {2, s.grumkins}};
            }
        };
        return options;
    }

    void rig() {
        if (!m_harness.showGone() && !m_harness.show().ended()) {
            const bool running = show().boardStopArmed();
            const std::int32_t type = m_rig(model().m_stageManager.m_currentPlayer, running);
            for (const FSharedPtr<BoardRecord>& board : model().m_boardSet.m_boards)
                for (BoardSquare& square : board->m_squares) square.type = type;
        }
    }
};

}  // namespace

namespace {

namespace br = layouts::gamescreen::boardround;

// The chatter variant (1 to 3) of a sound; 0 for any other sound.
std::int32_t chatterVariant(std::int32_t sound) {
    for (std::int32_t k = 0; k < 3; ++k)
        if (sound == br::k_chatterLines[k][0] || sound == br::k_chatterLines[k][1]) return k + 1;
    return 0;
}

}  // namespace

// Round 1 plays by ascending earned spins: seat 0 (1), seat 2 (2 and 2 passed), seat 1 (3). The
// host names the order by its first and last seat; seat 2 plays its passed spins, one a turn and
// without a choice, before it may spin or pass; the silent human's choice and stop both time out;
// the computers decide at once (small winnings on rich boards: they spin).
TEST(GameScreenBoard, TurnsFollowThePlayOrderWithPassedSpinsFirstAndTheHumansTimeOuts) {
    BoardRound round(1, {{{1, 0, 0}, {3, 0, 0}, {2, 2, 0}}});
    ASSERT_TRUE(round.playToRound(2));
    EXPECT_EQ(round.turnOrder(), (std::vector<std::int32_t>{0, 2, 1}));
    EXPECT_TRUE(round.has(ShowEvent::k_line, -1, 6831));  // order line of (0, 1)

    std::vector<std::int32_t> seat2;
    for (const ShowEvent& e : round.find(ShowEvent::k_turn, 2)) seat2.push_back(e.b);
    EXPECT_EQ(seat2, (std::vector<std::int32_t>{12, 12, 13, 13, 0}));
    EXPECT_EQ(round.find(ShowEvent::k_spin, 2, 1).size(), 2u);  // passed spins, no choice
    EXPECT_EQ(round.find(ShowEvent::k_line, 59).size(), 2u);  // the passed-spins line each time

    // The human's time-outs: spin or pass, then the board's own stop.
    EXPECT_EQ(round.find(ShowEvent::k_boardTimeUp), (std::vector<ShowEvent>{{ShowEvent::k_boardTimeUp, 0, 13}}));
    const std::size_t timeUp = round.indexOf(ShowEvent::k_boardTimeUp);
    EXPECT_LT(round.indexOf(ShowEvent::k_spin, 0, 0, timeUp), round.indexOf(ShowEvent::k_stop, 0, -1, timeUp));
    // Every computer turn: the decision state, then a spin of its own (no time-out).
    EXPECT_EQ(round.find(ShowEvent::k_avatarState, 1, 4).size(), 3u);
    EXPECT_EQ(round.find(ShowEvent::k_spin, 1, 0).size(), 3u);
    EXPECT_TRUE(round.find(ShowEvent::k_pass).empty());
    // Each landing of 200 is applauded as an effect; no winnings passed the applause level.
    EXPECT_EQ(round.find(ShowEvent::k_applause, 1, 200).size(), 8u);
    EXPECT_TRUE(round.find(ShowEvent::k_applause, 0).empty());
    EXPECT_EQ(round.model().contestantInSeat(1)->m_winnings, 600);

    // Sounds of the shared set: the human's spin presses one of the two press sounds; every
    // presented spin starts with the start sound.
    namespace br = layouts::gamescreen::boardround;
    const auto presses = round.find(ShowEvent::k_effect, br::k_pressSounds[0]).size() +
                         round.find(ShowEvent::k_effect, br::k_pressSounds[1]).size();
    EXPECT_EQ(presses, 1u);
    EXPECT_EQ(round.find(ShowEvent::k_effect, br::k_spinStartSound).size(), 8u);
    const std::size_t press = std::min(round.indexOf(ShowEvent::k_effect, br::k_pressSounds[0]),
                                       round.indexOf(ShowEvent::k_effect, br::k_pressSounds[1]));
    EXPECT_LT(press, round.indexOf(ShowEvent::k_spin, 0, 0));
}

// Boards full of grumkins make a computer with nothing to lose pass: seat 1 passes to the lower
// of two equally poor seats, the human, who plays the passed spins at once (no choice) and is
// queued first; then seat 2 passes to the now richer human.
TEST(GameScreenBoard, ComputersPassOnGrumkinBoardsAndTheTargetPlaysThePassedSpins) {
    BoardRound round(1, {{{0, 0, 0}, {2, 0, 0}, {2, 0, 0}}});
    round.m_rig = [](std::int32_t, bool running) { return running ? k_cash200 : k_grumkin; };
    ASSERT_TRUE(round.playToRound(2));
    EXPECT_TRUE(round.has(ShowEvent::k_line, -1, 6852));  // order line of (1, 2)
    EXPECT_EQ(round.find(ShowEvent::k_pass),
              (std::vector<ShowEvent>{{ShowEvent::k_pass, 1, 0}, {ShowEvent::k_pass, 2, 0}}));
    EXPECT_TRUE(round.has(ShowEvent::k_line, -1, 6824));  // seat 0 is named by the pass line
    EXPECT_EQ(round.find(ShowEvent::k_spin, 0, 1).size(), 4u);
    EXPECT_TRUE(round.find(ShowEvent::k_boardTimeUp).empty());  // passed spins wait for no choice
    EXPECT_EQ(round.model().contestantInSeat(0)->m_winnings, 800);
    EXPECT_EQ(round.model().contestantInSeat(1)->m_earnedSpins, 0);
}

// A click while a computer's board runs skips its turn: its remaining spin runs without host
// lines, and the next contestant's turn is presented again. Winnings above the first board's
// applause level bring the applause.
TEST(GameScreenBoard, ASkippedComputerTurnRunsSilentlyAndTheNextTurnIsPresented) {
    BoardRound round(1, {{{0, 0, 0}, {2, 0, 0}, {2, 0, 0}}});
    round.m_rig = [](std::int32_t, bool) { return k_cash2500; };
    ASSERT_TRUE(round.play([&] { return round.show().boardStopArmed(); }));
    ASSERT_EQ(round.model().m_stageManager.m_currentPlayer, 1);
    round.show().onPointerUp(0, 0, {400, 300});
    ASSERT_TRUE(round.playToRound(2));

    const std::size_t skip = round.indexOf(ShowEvent::k_skip, 1);
    const std::size_t next = round.indexOf(ShowEvent::k_turn, 2, -1, skip);
    ASSERT_LT(next, round.m_harness.events().size());
    EXPECT_EQ(round.find(ShowEvent::k_spin, 1, 0, skip).size(), 1u);  // the second spin, silently
    for (std::size_t i = skip; i < next; ++i) {
        const ShowEvent& e = round.m_harness.events()[i];
        if (e.kind == ShowEvent::k_line) {
            EXPECT_EQ(e.a, 70) << "only seat 2's announcement: " << e.b;
        }
    }
    EXPECT_FALSE(round.find(ShowEvent::k_line, 74, -1, next).empty());  // seat 2's spin-or-pass line
    EXPECT_EQ(round.model().contestantInSeat(1)->m_winnings, 5000);
    // Seat 2 lands 2500 (above the level of 2000) and then 5000: applause both times.
    EXPECT_EQ(round.find(ShowEvent::k_applause, 0, -1, next),
              (std::vector<ShowEvent>{{ShowEvent::k_applause, 0, 2500}, {ShowEvent::k_applause, 0, 5000}}));
}

// Seat 1's fourth grumkin puts it out: the count line of four, its spins gone, out of the play;
// seat 2's first grumkin gets the one-grumkin line and the round goes on to its end.
TEST(GameScreenBoard, AComputersFourthGrumkinPutsItOutAndTheRoundGoesOn) {
    BoardRound round(1, {{{0, 0, 0}, {1, 0, 3}, {2, 0, 0}}});
    round.m_rig = [](std::int32_t, bool running) { return running ? k_grumkin : k_cash2500; };
    ASSERT_TRUE(round.playToRound(2));
    EXPECT_TRUE(round.has(ShowEvent::k_grumkin, 1, 4));
    EXPECT_EQ(round.find(ShowEvent::k_out), (std::vector<ShowEvent>{{ShowEvent::k_out, 1, 0}}));
    const std::size_t out = round.indexOf(ShowEvent::k_out);
    EXPECT_LT(round.indexOf(ShowEvent::k_line, 80, -1, round.indexOf(ShowEvent::k_grumkin, 1, 4)),
              round.indexOf(ShowEvent::k_turn, 2, -1, out));
    EXPECT_LT(round.indexOf(ShowEvent::k_turn, 2, 13, out), round.m_harness.events().size());
    EXPECT_TRUE(round.has(ShowEvent::k_grumkin, 2, 1));
    EXPECT_TRUE(round.has(ShowEvent::k_line, 77));
    EXPECT_TRUE(round.has(ShowEvent::k_grumkin, 2, 2));
    EXPECT_TRUE(round.has(ShowEvent::k_line, 78));
    const StageManager& stage = round.model().m_stageManager;
    EXPECT_EQ(stage.m_activePlayers, (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(round.model().contestantInSeat(1)->m_earnedSpins, 0);
}

// A skipped turn settles its landing silently, but a fourth grumkin there puts the computer out
// as a presented one does: the out event, its spins gone, out of the play queue; the round goes
// on with the next seat.
TEST(GameScreenBoard, AFourthGrumkinInASkippedTurnPutsTheComputerOutToo) {
    BoardRound round(1, {{{0, 0, 0}, {1, 0, 3}, {2, 0, 0}}});
    const StageManager& stage = round.model().m_stageManager;
    round.m_rig = [&stage](std::int32_t seat, bool running) {
        return seat == 1 && (running || stage.m_skipFlag) ? k_grumkin : k_cash200;
    };
    ASSERT_TRUE(round.play([&] { return round.show().boardStopArmed(); }));
    ASSERT_EQ(round.model().m_stageManager.m_currentPlayer, 1);
    round.show().onPointerUp(0, 0, {400, 300});
    ASSERT_TRUE(round.playToRound(2));

    const std::size_t skip = round.indexOf(ShowEvent::k_skip, 1);
    ASSERT_LT(skip, round.m_harness.events().size());
    EXPECT_EQ(round.find(ShowEvent::k_out), (std::vector<ShowEvent>{{ShowEvent::k_out, 1, 0}}));
    const std::size_t out = round.indexOf(ShowEvent::k_out);
    EXPECT_LT(skip, out);
    EXPECT_TRUE(round.find(ShowEvent::k_turn, 1, -1, out).empty());
    EXPECT_LT(round.indexOf(ShowEvent::k_turn, 2, -1, out), round.m_harness.events().size());
    EXPECT_EQ(stage.m_activePlayers, (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(round.model().contestantInSeat(1)->m_earnedSpins, 0);
    // The skipped turn's grumkin says nothing: the host's grumkin line once ran on under the
    // next turn's lines.
    EXPECT_TRUE(round.find(ShowEvent::k_line, -1, layouts::gamescreen::boardround::k_grumkinHostLine, skip).empty());
}

// A grumkin on the show's last spin: no clip, the podium's light and the last-spin line at once,
// heard whole, then the end of the show. The host's grumkin line is not begun there: the last-spin
// line took over from it in the same instant.
TEST(GameScreenBoard, AGrumkinOnTheLastSpinGetsTheLastSpinLineWhole) {
    BoardRound round(3, {{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}});
    round.m_rig = [](std::int32_t, bool running) { return running ? k_grumkin : k_cash200; };
    ASSERT_TRUE(round.playToEnd());
    EXPECT_TRUE(round.has(ShowEvent::k_grumkin, 1, 1));
    EXPECT_TRUE(round.find(ShowEvent::k_grumkinClip).empty());
    EXPECT_FALSE(round.has(ShowEvent::k_line, -1, br::k_grumkinHostLine));
    bool lastSpinLine = false;
    for (const showharness::HeardLine& line : round.m_harness.lines()) {
        if (line.soundId != br::k_lastSpinGrumkinLine) continue;
        lastSpinLine = true;
        EXPECT_EQ(line.how, SoundDirector::LineEnd::k_ended) << round.m_harness.describe(line);
    }
    EXPECT_TRUE(lastSpinLine);
}

// The same branch when the skipped turn is the one-player show's human (the skip flag forced, as
// no click skips a human's own turn): its fourth grumkin ends the board play and the show.
TEST(GameScreenBoard, AFourthGrumkinInASkippedTurnOfTheHumanEndsAOnePlayerShow) {
    BoardRound round(1, {{{1, 0, 3}, {1, 0, 0}, {1, 0, 0}}});
    round.m_rig = [](std::int32_t seat, bool running) { return running && seat == 0 ? k_grumkin : k_cash200; };
    ASSERT_TRUE(
        round.play([&] { return round.show().boardStopArmed() && round.model().m_stageManager.m_currentPlayer == 0; }));
    round.model().m_stageManager.m_skipFlag = true;
    round.show().onStopClicked(nullptr);
    ASSERT_TRUE(round.playToEnd());
    EXPECT_EQ(round.find(ShowEvent::k_out), (std::vector<ShowEvent>{{ShowEvent::k_out, 0, 0}}));
    std::vector<std::int32_t> rounds;
    for (const ShowEvent& e : round.find(ShowEvent::k_round, -1, -1, round.indexOf(ShowEvent::k_out)))
        rounds.push_back(e.a);
    EXPECT_EQ(rounds, (std::vector<std::int32_t>{3, 4}));
    EXPECT_TRUE(round.find(ShowEvent::k_turn, 1).empty());
}

// A grumkin landing shows one of the pack's clips over the whole screen, a frame of the movie at
// a time, with the clip's own sound; the clip is one the profile had not seen and joins the
// profile's record. The podium step comes 2 s into the 3.6-second clip; the clip's end hides it.
// The host's grumkin line of the podium step is heard whole before the clip's end brings the count
// line (the three-second clips once cut it short).
TEST(GameScreenBoard, AGrumkinLandingShowsAnUnseenClipFullScreenWithItsSound) {
    namespace gs = layouts::gamescreen;
    BoardRound round(1, {{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}});
    round.m_rig = [](std::int32_t, bool running) { return running ? k_grumkin : k_cash200; };
    auto* clipImage = dynamic_cast<FImageWidget*>(round.m_harness.show().keyedObject2D(gs::k_grumkinClip));
    ASSERT_TRUE(clipImage);
    const FRect screen = clipImage->getRect();
    EXPECT_EQ(screen.right - screen.left, 800);
    EXPECT_EQ(screen.bottom - screen.top, 600);
    std::vector<std::int32_t>& seen = round.model().profileManager().getCurrentProfile()->getSavedArray();
    const std::vector<std::int32_t> seenBefore = seen;
    bool shownAtPodium = false;
    std::int32_t frameAtPodium = -1;
    FImage::Size pictureAtPodium{};
    round.m_harness.setWatcher([&](const ShowEvent& e) {
        if (e.kind != ShowEvent::k_grumkin) return;
        shownAtPodium = clipImage->isVisible();
        // GLINTMOOR_SCREEN_PICTURES names a folder to keep the frame on the screen as a PNG.
        if (const char* folder = std::getenv("GLINTMOOR_SCREEN_PICTURES"))
            round.m_harness.screens().savePicture(std::filesystem::path(folder) / "grumkin_clip.png");
        if (auto* proxy = dynamic_cast<SceneProxy*>(clipImage->image().get())) {
            frameAtPodium = proxy->currentFrame();
            if (proxy->currentImage()) pictureAtPodium = proxy->currentImage()->getSize();
        }
    });
    ASSERT_TRUE(round.playToRound(2));
    const std::vector<ShowEvent> clips = round.find(ShowEvent::k_grumkinClip);
    ASSERT_EQ(clips.size(), 1u);
    const std::int32_t clip = clips[0].a;
    ASSERT_GE(clip, 0);
    ASSERT_LT(clip, gs::k_grumkinClipCount);
    EXPECT_EQ(clips[0].b, 72);
    EXPECT_EQ(std::count(seenBefore.begin(), seenBefore.end(), clip), 0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), clip);
    // 2 s at 20 frames a second, give or take a step.
    EXPECT_TRUE(shownAtPodium);
    EXPECT_NEAR(frameAtPodium, 40, 3);
    EXPECT_EQ(pictureAtPodium.w, 320);
    EXPECT_EQ(pictureAtPodium.h, 240);
    EXPECT_FALSE(clipImage->isVisible());
    // The clip's sound was played (loaded by its voice), the grumkin crowd behind it.
    const FSharedPtr<FSoundAsset> sound = round.model().m_stageManager.getCurrentImageRef();
    ASSERT_TRUE(sound);
    EXPECT_TRUE(sound->isLoaded());
    EXPECT_GT(sound->m_length, 300);
    EXPECT_LT(round.indexOf(ShowEvent::k_grumkinClip),
              round.indexOf(ShowEvent::k_line, -1, gs::boardround::k_grumkinHostLine));
    std::int32_t hostLines = 0;
    for (const showharness::HeardLine& line : round.m_harness.lines()) {
        if (line.soundId != gs::boardround::k_grumkinHostLine) continue;
        ++hostLines;
        EXPECT_EQ(line.how, SoundDirector::LineEnd::k_ended) << round.m_harness.describe(line);
    }
    EXPECT_EQ(hostLines, 1);
}

// In a one-human local show the human's fourth grumkin ends the show for the player, even in the
// first board round: the round index jumps from 1 to 3 and the next advance ends the show.
TEST(GameScreenBoard, TheHumansFourthGrumkinEndsAOnePlayerShowFromTheFirstBoard) {
    BoardRound round(1, {{{1, 0, 3}, {1, 0, 0}, {1, 0, 0}}});
    round.m_rig = [](std::int32_t seat, bool running) { return running && seat == 0 ? k_grumkin : k_cash200; };
    ASSERT_TRUE(round.playToEnd());
    EXPECT_EQ(round.find(ShowEvent::k_out), (std::vector<ShowEvent>{{ShowEvent::k_out, 0, 0}}));
    const std::size_t out = round.indexOf(ShowEvent::k_out);
    std::vector<std::int32_t> rounds;
    for (const ShowEvent& e : round.find(ShowEvent::k_round, -1, -1, out)) rounds.push_back(e.a);
    EXPECT_EQ(rounds, (std::vector<std::int32_t>{3, 4}));
    EXPECT_TRUE(round.has(ShowEvent::k_line, 80));
    EXPECT_TRUE(round.find(ShowEvent::k_turn, 1).empty());
    EXPECT_TRUE(round.find(ShowEvent::k_turn, 2).empty());
}

// The show's last spin: seat 1's second spin of the second board. A skip of its first spin is
// cancelled there because the leading opponent (the pass target, the lower seat on a tie) is the
// human; the face-off views show seat 1 and the other seat with the highest winnings, the later
// seat on a tie; with one contestant queued no order line is played.
TEST(GameScreenBoard, TheLastSpinShowsTheFaceOffAndCancelsASkipAgainstAHuman) {
    BoardRound round(3, {{{0, 0, 0}, {2, 0, 0}, {0, 0, 0}}});
    ASSERT_TRUE(round.play([&] { return round.show().boardStopArmed(); }));
    // The stage view is moved away while the board runs; the landing's end puts it back at the
    // place the activation recorded (keyed 65).
    const FRect place = round.show().stagePlace();
    ASSERT_GT(place.width(), 0);
    round.show().keyedObject(layouts::gamescreen::k_stageScene)->setRectOnOwnerThread({10, 10, 200, 100});
    round.show().onPointerUp(0, 0, {400, 300});
    ASSERT_TRUE(round.play([&] { return round.show().boardStopArmed() && round.has(ShowEvent::k_lastSpin, 1); }));
    EXPECT_EQ(round.show().keyedObject(layouts::gamescreen::k_stageScene)->getRect(), place);

    // The face-off: both views shown with the two contestants' figures, the stage hidden.
    round.m_harness.screens().run(500);
    for (std::size_t view = 0; view < 2; ++view) EXPECT_NE(round.show().faceOffAvatar(view), nullptr) << view;
    EXPECT_TRUE(round.show().isKeyedShown(layouts::gamescreen::k_lastSpinViewA));
    EXPECT_TRUE(round.show().isKeyedShown(layouts::gamescreen::k_lastSpinViewB));
    EXPECT_FALSE(round.show().isKeyedShown(layouts::gamescreen::k_stageScene));
    if (const char* folder = std::getenv("GLINTMOOR_SCREEN_PICTURES"))
        round.m_harness.screens().savePicture(std::filesystem::path(folder) / "game_last_spin_face_off.png");
    ASSERT_TRUE(round.playToEnd());
    for (std::size_t view = 0; view < 2; ++view) EXPECT_EQ(round.show().faceOffAvatar(view), nullptr) << view;
    for (std::int32_t line : {6831, 6832, 6851, 6852, 6869, 6870}) EXPECT_FALSE(round.has(ShowEvent::k_line, -1, line));
    const std::size_t skip = round.indexOf(ShowEvent::k_skip, 1);
    ASSERT_LT(skip, round.m_harness.events().size());
    EXPECT_EQ(round.find(ShowEvent::k_lastSpin, -1, -1, skip), (std::vector<ShowEvent>{{ShowEvent::k_lastSpin, 1, 2}}));
    EXPECT_FALSE(round.model().m_stageManager.m_skipFlag);
    EXPECT_EQ(round.model().m_roundIndex, 4);
}

// The human's last spin of the show, taken in the frame the player pauses the show (the pause's
// click first): the spin runs in the paused show, and the face-off's two 3D views it shows stand
// still with the show, behind the pause menu, until Continue.
TEST(GameScreenBoard, AFaceOffShownInThePausesFrameStandsStillBehindThePauseMenu) {
    namespace gs = layouts::gamescreen;
    BoardRound round(3, {{{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}});
    GameScreen& show = round.show();
    ASSERT_TRUE(round.play([&] {
        return round.model().m_showPhase == GameScreen::k_spinOrPass &&
               round.model().m_stageManager.m_currentPlayer == 0 && show.isKeyedShown(gs::k_spinOrPassPanel);
    }));
    show.onSpinClicked(nullptr);  // the spin's job, posted
    show.openPauseMenu(nullptr);
    round.m_harness.settle();
    ASSERT_TRUE(round.has(ShowEvent::k_lastSpin, 0));
    const auto place = [&](std::int32_t key) {
        for (std::size_t i = 0; i < show.childCount(); ++i)
            if (show.getChildAt(static_cast<std::int32_t>(i)).get() == show.keyedObject(key)) return i;
        ADD_FAILURE() << "keyed object " << key << " is not the screen's own";
        return std::size_t{0};
    };
    for (std::int32_t view : {gs::k_lastSpinViewA, gs::k_lastSpinViewB}) {
        EXPECT_TRUE(show.isKeyedShown(view)) << view;
        EXPECT_EQ(show.keyedObject(view)->m_pauseCount, 1) << view;
        EXPECT_GT(place(gs::k_pausePanel), place(view)) << view;
    }
    show.closePauseMenu(nullptr);
    round.m_harness.settle();
    for (std::int32_t view : {gs::k_lastSpinViewA, gs::k_lastSpinViewB})
        EXPECT_EQ(show.keyedObject(view)->m_pauseCount, 0) << view;
}

// A human's turn inside the game screen, drawn from the pack: the host's caption names the
// player and the choice over the spin-or-pass panel, then the board runs mid-spin. The first spin
// of the profile's first show brings the board's help for a while; the second does not. Set
// GLINTMOOR_SCREEN_PICTURES to a folder to keep the PNGs.
TEST(GameScreenBoard, AHumansTurnAndTheBoardMidSpinAreDrawnInsideTheGameScreen) {
    BoardRound round(1, {{{2, 0, 0}, {3, 0, 0}, {0, 0, 0}}});
    ASSERT_EQ(round.model().profileManager().getCurrentProfile()->getSavedInformation(), 1);
    const char* folder = std::getenv("GLINTMOOR_SCREEN_PICTURES");
    const auto colours = [&](const char* name) {
        const d3d9testing::Picture frame = round.m_harness.screens().picture();
        if (folder) round.m_harness.screens().savePicture(std::filesystem::path(folder) / name);
        std::set<std::uint32_t> found;
        for (int y = 0; y < 600; y += 7)
            for (int x = 0; x < 800; x += 7) found.insert(frame.at(x, y) & 0xffffffu);
        return found.size();
    };
    ASSERT_TRUE(round.play([&] { return round.has(ShowEvent::k_turn, 0, 13); }));
    round.m_harness.screens().run(300);
    EXPECT_TRUE(round.show().isKeyedShown(layouts::gamescreen::k_spinOrPassPanel));
    auto* caption = dynamic_cast<FTextWidget*>(round.show().keyedObject(layouts::gamescreen::k_hostCaption));
    ASSERT_NE(caption, nullptr);
    ASSERT_TRUE(caption->getText());
    EXPECT_NE(caption->getText()->toUtf8().find(" 1 "), std::string::npos) << caption->getText()->toUtf8();
    EXPECT_GT(colours("game_spin_or_pass.png"), 8u);

    round.show().onSpinClicked(nullptr);
    ASSERT_TRUE(round.play([&] { return round.show().boardStopArmed(); }));
    round.m_harness.settle();
    EXPECT_TRUE(round.show().isHelpShown());
    // The help says the layout's words at the layout's help place.
    ASSERT_NE(round.show().helpPanel(), nullptr);
    const FRect helpPlace = round.show().keyedObject(layouts::gamescreen::k_helpPlace)->getRect();
    EXPECT_EQ(round.show().helpPanel()->getRect().left, helpPlace.left);
    EXPECT_EQ(round.show().helpPanel()->getRect().top, helpPlace.top);
    ASSERT_TRUE(round.play([&] { return !round.show().isHelpShown(); }));
    round.m_harness.screens().run(300);
    BigBoard* board = round.show().board();
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->isVisible());
    EXPECT_TRUE(round.show().boardStopArmed());
    EXPECT_FALSE(round.show().isKeyedShown(layouts::gamescreen::k_spinOrPassPanel));
    EXPECT_GT(colours("game_board_mid_spin.png"), 8u);

    // The player's own stop, then the second spin: no help.
    round.show().onKey(GameScreen::k_keySpace);
    EXPECT_TRUE(round.has(ShowEvent::k_stop, 0));
    ASSERT_TRUE(round.play([&] { return round.find(ShowEvent::k_turn, 0, 13).size() == 2; }));
    round.show().onSpinClicked(nullptr);
    ASSERT_TRUE(round.play([&] { return round.show().boardStopArmed(); }));
    round.m_harness.settle();
    EXPECT_FALSE(round.show().isHelpShown());
}

// The human stops the board with the space bar while the first spin's help is up: the help goes
// with the stop, and its time, which runs on the show's timer, ends there too: it once ran on
// into the computer's turn that followed and started that turn over (a second spin-or-pass line
// over the first).
TEST(GameScreenBoard, AStopDuringTheFirstSpinsHelpEndsTheHelpAndItsTime) {
    BoardRound round(1, {{{1, 0, 0}, {3, 0, 0}, {0, 0, 0}}});
    ASSERT_TRUE(round.play([&] { return round.has(ShowEvent::k_turn, 0, 13); }));
    round.show().onSpinClicked(nullptr);
    ASSERT_TRUE(round.play([&] { return round.show().boardStopArmed(); }));
    round.m_harness.settle();
    ASSERT_TRUE(round.show().isHelpShown());
    round.m_harness.screens().run(500);
    round.show().onKey(GameScreen::k_keySpace);
    round.m_harness.settle();
    EXPECT_TRUE(round.has(ShowEvent::k_stop, 0));
    EXPECT_FALSE(round.show().isHelpShown());
    const std::size_t stop = round.indexOf(ShowEvent::k_stop, 0);
    ASSERT_TRUE(round.playToRound(2));
    EXPECT_EQ(round.find(ShowEvent::k_turn, 1, 13, stop).size(), 3u);  // one a spin, none twice
    for (const showharness::HeardLine& line : round.m_harness.lines()) {
        if (line.startEvent < stop || chatterVariant(line.soundId) || line.endMs < 0) continue;
        EXPECT_EQ(line.how, SoundDirector::LineEnd::k_ended) << round.m_harness.describe(line);
    }
}

// A computer talks while its board runs: the variant after the one used last, then one of the
// two others at each line's end, never the one just played, until its stop, whose shout cuts the
// line it is saying (the chatter once never played: its first line came before the board's stop
// was armed, which the chatter waits for).
TEST(GameScreenBoard, AComputerChattersThroughItsSpinUntilItsStop) {
    BoardRound round(1, {{{0, 0, 0}, {3, 0, 0}, {0, 0, 0}}});
    ASSERT_TRUE(round.playToRound(2));
    const auto spins = round.find(ShowEvent::k_spin, 1);
    ASSERT_EQ(spins.size(), 3u);
    const auto& lines = round.m_harness.lines();
    const auto& events = round.m_harness.events();
    std::int32_t last = 1;  // a new screen's last variant
    std::size_t from = 0;
    std::size_t longest = 0;
    for (std::size_t spin = 0; spin < 3; ++spin) {
        SCOPED_TRACE(spin);
        const std::size_t start = round.indexOf(ShowEvent::k_spin, 1, -1, from);
        const std::size_t stop = round.indexOf(ShowEvent::k_stop, 1, -1, start);
        ASSERT_LT(stop, events.size());
        from = stop;
        std::vector<const showharness::HeardLine*> chatter;
        for (const showharness::HeardLine& line : lines)
            if (chatterVariant(line.soundId) && line.startEvent > start && line.startEvent <= stop)
                chatter.push_back(&line);
        ASSERT_FALSE(chatter.empty()) << "no chatter in the spin";
        longest = std::max(longest, chatter.size());
        EXPECT_EQ(chatterVariant(chatter.front()->soundId), last % 3 + 1);
        for (const showharness::HeardLine* line : chatter) {
            const std::int32_t variant = chatterVariant(line->soundId);
            if (line != chatter.front()) {
                EXPECT_NE(variant, last) << round.m_harness.describe(*line);
            }
            last = variant;
        }
        // The last one ends at the stop (traced with the shout that follows it): cut by the
        // shout, unless it had ended.
        const showharness::HeardLine& atStop = *chatter.back();
        EXPECT_LE(atStop.endEvent, stop + 2) << round.m_harness.describe(atStop);
        if (atStop.how != SoundDirector::LineEnd::k_ended) {
            EXPECT_EQ(atStop.how, SoundDirector::LineEnd::k_nextLine);
            EXPECT_TRUE(atStop.bySoundId == br::k_stopShouts[0] || atStop.bySoundId == br::k_stopShouts[1])
                << round.m_harness.describe(atStop);
        }
    }
    // No chatter starts after the last stop.
    for (const showharness::HeardLine& line : lines)
        if (chatterVariant(line.soundId)) {
            EXPECT_LE(line.startEvent, from);
        }
    EXPECT_GE(longest, 2u) << "every spin said one line only: the chain was not seen";
}

// A pass stops the choice's timer: the host's pass line and the line that names the next player
// are heard whole, the next turn starts after them, and no time-up comes inside it (the computer
// decides 500 ms into its 3000 ms and the timer once ran on, starting the next turn over those
// lines; a human's pass left its 10 s running into the target's turn). Seat 1 (computer) and
// then the human pass on grumkin boards.
TEST(GameScreenBoard, APassStopsTheChoicesTimerAndItsLinesAreHeardWhole) {
    BoardRound round(1, {{{2, 0, 0}, {3, 0, 0}, {4, 0, 0}}});
    round.m_rig = [](std::int32_t, bool running) { return running ? k_cash200 : k_grumkin; };
    std::int32_t humanPasses = 0;
    ASSERT_TRUE(round.play([&] {
        GameScreen& show = round.show();
        const bool choosing = round.model().m_showPhase == GameScreen::k_spinOrPass &&
                              round.model().m_stageManager.m_currentPlayer == 0 &&
                              show.isKeyedShown(layouts::gamescreen::k_spinOrPassPanel);
        // The human passes once the host has asked (the question's line has ended).
        const auto& heard = round.m_harness.lines();
        if (choosing && humanPasses == 0 && !heard.empty() && heard.back().endMs >= 0) {
            ++humanPasses;
            show.onPassClicked(nullptr);
        }
        return round.has(ShowEvent::k_round, 2);
    }));
    const auto passes = round.find(ShowEvent::k_pass);
    ASSERT_GE(passes.size(), 2u);
    EXPECT_TRUE(round.has(ShowEvent::k_pass, 0)) << "the human passed";
    EXPECT_TRUE(round.find(ShowEvent::k_boardTimeUp).empty());
    const auto& lines = round.m_harness.lines();
    std::int32_t passLines = 0;
    for (const showharness::HeardLine& line : lines) {
        const bool passLine =
            std::find(std::begin(layouts::gamescreen::k_passLines), std::end(layouts::gamescreen::k_passLines),
                      line.soundId) != std::end(layouts::gamescreen::k_passLines);
        passLines += passLine ? 1 : 0;
        if (chatterVariant(line.soundId) || line.endMs < 0) continue;
        EXPECT_EQ(line.how, SoundDirector::LineEnd::k_ended) << round.m_harness.describe(line);
    }
    EXPECT_EQ(passLines, static_cast<std::int32_t>(passes.size()));
}

// The choice's time runs out in the frame of a human's pass (its time-up job comes after the
// pass): the time-up finds no choice open and does nothing, so the target's turn starts once,
// after the host's pass line and the line that names the target, both heard whole (the time-up
// once started the target's turn at once, over the pass line, and again when the lines ended).
TEST(GameScreenBoard, ATimeUpInTheFrameOfAPassDoesNotStartTheNextTurnAgain) {
    BoardRound round(1, {{{2, 0, 0}, {3, 0, 0}, {0, 0, 0}}});
    ASSERT_TRUE(round.play([&] {
        return round.has(ShowEvent::k_turn, 0, 13) && round.show().isKeyedShown(layouts::gamescreen::k_spinOrPassPanel);
    }));
    round.m_harness.settle();
    round.show().showTimer().finishOnOwnerThread();  // the time-up fires in this frame ...
    round.show().onPassClicked(nullptr);  // ... after the pass's click
    round.m_harness.settle();
    const std::size_t pass = round.indexOf(ShowEvent::k_pass, 0);
    ASSERT_LT(pass, round.m_harness.events().size());
    ASSERT_TRUE(round.play([&] { return round.has(ShowEvent::k_spin, 1); }));
    EXPECT_TRUE(round.find(ShowEvent::k_boardTimeUp).empty());
    const std::size_t spin = round.indexOf(ShowEvent::k_spin, 1);
    EXPECT_EQ(round.find(ShowEvent::k_turn, -1, -1, pass).size() - round.find(ShowEvent::k_turn, -1, -1, spin).size(),
              1u)
        << "turns started between the pass and the target's spin";
    for (const showharness::HeardLine& line : round.m_harness.lines()) {
        if (line.startEvent < pass || line.startEvent > spin || chatterVariant(line.soundId)) continue;
        EXPECT_EQ(line.how, SoundDirector::LineEnd::k_ended) << round.m_harness.describe(line);
    }
}

// A click on spin as the choice's time runs out hands two spins to the same turn: the board runs
// once and one spin is spent.
TEST(GameScreenBoard, ASecondSpinOfTheSameTurnSpendsNothing) {
    BoardRound round(1, {{{2, 0, 0}, {3, 0, 0}, {0, 0, 0}}});
    ASSERT_TRUE(round.play([&] { return round.has(ShowEvent::k_turn, 0, 13); }));
    round.show().onSpinClicked(nullptr);
    round.show().onSpinClicked(nullptr);
    round.m_harness.settle();
    EXPECT_TRUE(round.show().boardStopArmed());
    EXPECT_EQ(round.find(ShowEvent::k_spin, 0).size(), 1u);
    EXPECT_EQ(round.model().contestantInSeat(0)->m_earnedSpins, 1);
}

// The options panel opened from the pause menu sits beside the stage during a show, its done
// button and frame at the places the options layer keeps for that; leaving the show puts them
// back. During the show the frame holds every row and the done button, which covers no label
// (it once stood over the voice row's label, the frame around the title only).
TEST(GameScreenBoard, TheOptionsPanelIsArrangedForTheShowAndPutBack) {
    namespace options = layouts::options;
    ShowHarness harness;
    harness.startShow();
    ASSERT_TRUE(harness.runUntil([&] { return harness.model().m_showPhase == GameScreen::k_buzzersOpen; }, 60000));
    ScriptedShow& show = harness.show();
    show.openPauseMenu(nullptr);
    show.onOptionsClicked(nullptr);
    harness.settle();
    ASSERT_NE(show.doneButton(), nullptr);
    const auto& rects = show.savedRects();
    ASSERT_NE(rects[GameScreen::k_showDoneRect], rects[GameScreen::k_doneRect]);  // or the test shows nothing
    EXPECT_EQ(show.doneButton()->getRect(), rects[GameScreen::k_showDoneRect]);
    EXPECT_EQ(show.panelFrame()->getRect(), rects[GameScreen::k_showFrameRect]);
    const auto inside = [](const FRect& outer, const FRect& inner) {
        return outer.left <= inner.left && inner.right <= outer.right && outer.top <= inner.top &&
               inner.bottom <= outer.bottom;
    };
    const auto overlap = [](const FRect& a, const FRect& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    const FRect done = show.doneButton()->getRect();
    const FRect frame = show.panelFrame()->getRect();
    EXPECT_TRUE(inside(frame, done));
    for (const std::int32_t part : {options::k_titleLabel, options::k_musicLabel, options::k_effectsLabel,
                                    options::k_voiceLabel, options::k_fullScreenLabel, options::k_musicArea,
                                    options::k_effectsArea, options::k_voiceArea, options::k_fullScreenBox}) {
        SCOPED_TRACE(part);
        const FSceneObject2D* object = show.optionsKeyed(static_cast<std::size_t>(part));
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->isVisible());
        EXPECT_TRUE(inside(frame, object->getRect()));
        EXPECT_FALSE(overlap(done, object->getRect()));
    }
    show.onOptionsDoneClicked(nullptr);
    show.leaveShow();
    harness.settle();
    EXPECT_EQ(show.doneButton()->getRect(), rects[GameScreen::k_doneRect]);
    EXPECT_EQ(show.panelFrame()->getRect(), rects[GameScreen::k_panelFrameRect]);
}

// A human's first spin lands on the prize square (with a grumkin to lose) or on the neighbour
// square: the square's own panel shows its own buttons, a click on one settles the landing, and
// a stray code of the other choice changes nothing. The round goes on with one landing paid:
// the second spin lands on $200.
TEST(GameScreenBoard, AHumanOnAChoiceSquareChoosesOnItsOwnPanelAndIsPaidOnce) {
    namespace gs = layouts::gamescreen;
    const struct {
        std::int32_t type, panel, button, otherPanel, gain;
    } cases[] = {{7, gs::k_prizeChoicePanel, gs::k_boardOptionAButton, gs::k_neighbourChoicePanel, 2000},
                 {17, gs::k_neighbourChoicePanel, gs::k_squareAfterButton, gs::k_prizeChoicePanel, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        BoardRound round(1, {{{2, 0, 1}, {3, 0, 0}, {0, 0, 0}}});
        const std::int32_t type = c.type;
        round.m_rig = [&round, type](std::int32_t seat, bool running) {
            return running && seat == 0 && round.find(ShowEvent::k_stop, 0).empty() ? type : k_cash200;
        };
        ASSERT_TRUE(round.play([&] { return round.has(ShowEvent::k_turn, 0, 13); }));
        round.show().onSpinClicked(nullptr);
        ASSERT_TRUE(round.play([&] { return round.show().boardStopArmed(); }));
        round.show().onKey(GameScreen::k_keySpace);
        BigBoard* board = round.show().board();
        ASSERT_NE(board, nullptr);
        ASSERT_TRUE(
            round.play([&] { return round.show().isKeyedShown(c.panel) && (c.type != 17 || board->choosing()); }));
        EXPECT_FALSE(round.show().isKeyedShown(c.otherPanel));
        FSceneObject2D* button = round.m_harness.show().keyedObject2D(c.button);
        ASSERT_NE(button, nullptr);
        ASSERT_EQ(button->getParent(), round.m_harness.show().keyedObject2D(c.panel));
        ASSERT_TRUE(button->isVisible());
        round.m_harness.screens().click(*button);
        round.m_harness.settle();
        EXPECT_EQ(round.model().contestantInSeat(0)->m_winnings, c.gain);
        // The other choice's code, as a late click or a default would bring it.
        if (c.type == 17) round.show().onBoardOptionAClicked(nullptr);
        else board->chooseNext();
        round.m_harness.settle();
        EXPECT_EQ(round.model().contestantInSeat(0)->m_winnings, c.gain);
        ASSERT_TRUE(round.playToRound(2));
        EXPECT_FALSE(round.show().isKeyedShown(c.panel));
        EXPECT_EQ(round.find(ShowEvent::k_spin, 0).size(), 2u);
        EXPECT_EQ(round.model().contestantInSeat(0)->m_winnings, c.gain + 200);
        EXPECT_EQ(round.model().contestantInSeat(0)->m_grumkins, 1);
    }
}

// A click on Stop as the human's stop timer fires: the timer's stop is already on its way, and
// the spin lands once.
TEST(GameScreenBoard, AStopAsTheStopTimerFiresLandsTheSpinOnce) {
    BoardRound round(1, {{{1, 0, 0}, {3, 0, 0}, {0, 0, 0}}});
    ASSERT_TRUE(round.play([&] { return round.has(ShowEvent::k_turn, 0, 13); }));
    round.show().onSpinClicked(nullptr);
    ASSERT_TRUE(round.play([&] { return round.show().boardStopArmed(); }));
    // The timer ends (its stop is posted and waits as a job), then the click comes.
    round.show().board()->stopTimer().finishOnOwnerThread();
    round.m_harness.screens().application().afterMessages(0);
    round.show().onStopClicked(nullptr);
    ASSERT_TRUE(round.playToRound(2));
    EXPECT_EQ(round.find(ShowEvent::k_stop, 0).size(), 1u);
    EXPECT_EQ(round.model().contestantInSeat(0)->m_winnings, 200);
}

// A computer spins once ($2500, applauded), then passes on grumkin boards: the target's turn
// after the pass is not applauded again for the passer's landing.
TEST(GameScreenBoard, APassLeavesNoGainForTheTargetsTurnToApplaud) {
    BoardRound round(1, {{{0, 0, 0}, {2, 0, 0}, {3, 0, 0}}});
    round.m_rig = [&round](std::int32_t seat, bool running) {
        if (running) return k_cash2500;
        return seat == 1 && !round.find(ShowEvent::k_stop, 1).empty() ? k_grumkin : k_cash200;
    };
    ASSERT_TRUE(round.play([&] { return round.has(ShowEvent::k_pass, 1); }));
    ASSERT_TRUE(round.playToRound(2));
    EXPECT_EQ(round.find(ShowEvent::k_spin, 1).size(), 1u);
    const std::size_t pass = round.indexOf(ShowEvent::k_pass, 1);
    const std::size_t next = round.indexOf(ShowEvent::k_turn, -1, -1, pass);
    ASSERT_LT(next, round.m_harness.events().size());
    for (std::size_t i = pass; i < next; ++i) EXPECT_NE(round.m_harness.events()[i].kind, ShowEvent::k_applause) << i;
}

// A board round opens with the board camera flying back from the end of its move; the second
// question round opens with its own title card and the stage back on its question displays.
TEST(GameScreenBoard, BoardRoundsFlyTheBoardCameraBackAndTheSecondQuestionRoundHasItsTitleCard) {
    namespace gs = layouts::gamescreen;
    BoardRound round(1, {{{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}});
    auto* scene = dynamic_cast<StageScene*>(round.show().keyedObject(gs::k_stageScene));
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(round.play([&] { return round.has(ShowEvent::k_line, 55); }));
    round.m_harness.screens().run(20);
    ASSERT_EQ(scene->m_currentCamera.load(), 7);
    EXPECT_EQ(scene->m_cameras[7]->m_controller.m_mode, AGController::k_reverseOnce);

    ASSERT_TRUE(round.playToRound(2));
    ASSERT_TRUE(round.play([&] { return round.show().isRoundTitleShown(); }));
    round.m_harness.screens().run(600);
    if (const char* folder = std::getenv("GLINTMOOR_SCREEN_PICTURES"))
        round.m_harness.screens().savePicture(std::filesystem::path(folder) / "game_round_two_title.png");
    auto* card = dynamic_cast<FImageWidget*>(round.show().keyedObject(gs::k_roundTitleCard));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->image().get(), round.show().picture(gs::k_roundTwoTitle).get());
    EXPECT_EQ(scene->boardMode(), 0);
}

// The host's caption names whose turn it is from the folder's texts, a computer's as a human's:
// the turn text, the seat's number and the spin-or-pass or passed-spin text; the round's end
// clears it.
TEST(GameScreenBoard, TheTurnCaptionNamesThePlayerWhoseTurnItIs) {
    BoardRound round(1, {{{0, 0, 0}, {1, 1, 0}, {0, 0, 0}}});
    auto* caption = dynamic_cast<FTextWidget*>(round.show().keyedObject(layouts::gamescreen::k_hostCaption));
    ASSERT_NE(caption, nullptr);
    const auto captionNow = [&] {
        round.m_harness.settle();
        return caption->getText() ? caption->getText()->toUtf8() : std::string();
    };
    ASSERT_TRUE(round.play([&] { return round.has(ShowEvent::k_spin, 1, 1); }));
    EXPECT_EQ(captionNow(), "Player 2 plays a passed spin");
    ASSERT_TRUE(round.play([&] { return round.has(ShowEvent::k_turn, 1, 13); }));
    EXPECT_EQ(captionNow(), "Player 2 Spin or pass?");
    const std::size_t turn = round.indexOf(ShowEvent::k_turn, 1, 13);
    ASSERT_TRUE(round.play([&] { return !round.find(ShowEvent::k_phase, GameScreen::k_nextRound, -1, turn).empty(); }));
    EXPECT_EQ(captionNow(), "");
}

// Each continuation of a board round hides the question round's correct-answer panel.
TEST(GameScreenBoard, ContinuingTheRoundHidesTheCorrectAnswerPanel) {
    BoardRound round(1, {{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}});
    const auto shownFrom = [&](std::int32_t phase) {
        return round.play([&] {
            if (!round.has(ShowEvent::k_phase, phase)) return false;
            round.show().keyedObject(layouts::gamescreen::k_revealPanel)->setVisibleOnOwnerThread(true);
            return true;
        });
    };
    ASSERT_TRUE(shownFrom(GameScreen::k_boardTurn));
    ASSERT_TRUE(round.play([&] { return round.has(ShowEvent::k_turn, 1, 13); }));
    round.m_harness.settle();
    EXPECT_FALSE(round.show().isKeyedShown(layouts::gamescreen::k_revealPanel));
}

// The show's last spin: at its stop the spinner in the face-off hits the button, the human
// silently (animation 15), a computer talking (16).
TEST(GameScreenBoard, AtTheLastSpinsStopTheFaceOffsSpinnerHitsTheButton) {
    for (const auto& spin : {std::pair{0, 15}, std::pair{1, 16}}) {
        const std::int32_t spinner = spin.first, animation = spin.second;
        SCOPED_TRACE(spinner);
        std::array<SeatSave, 3> seats{};
        seats[static_cast<std::size_t>(spinner)].earned = 1;
        BoardRound round(3, seats);
        ASSERT_TRUE(
            round.play([&] { return round.show().boardStopArmed() && round.has(ShowEvent::k_lastSpin, spinner); }));
        round.m_harness.settle();
        auto* figure = dynamic_cast<GameAvatar*>(round.show().faceOffAvatar(0));
        ASSERT_NE(figure, nullptr);
        EXPECT_NE(figure->currentSlot(), animation);
        ASSERT_FALSE(figure->slotAnimations(animation).empty());  // the pack's figures have it
        ASSERT_TRUE(round.play([&] { return round.has(ShowEvent::k_stop, spinner); }));
        round.m_harness.settle();
        ASSERT_EQ(round.show().faceOffAvatar(0), figure);
        EXPECT_EQ(figure->currentSlot(), animation);
    }
}

// A second board nobody has a spin for is skipped: the show's end still switches the podiums to
// their board displays.
TEST(GameScreenBoard, AfterASkippedSecondBoardTheEndShowsTheBoardDisplays) {
    BoardRound round(3, {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}});
    auto* scene = dynamic_cast<StageScene*>(round.show().keyedObject(layouts::gamescreen::k_stageScene));
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(round.play([&] { return round.has(ShowEvent::k_round, 3); }));
    round.m_harness.settle();
    EXPECT_EQ(scene->boardMode(), 0);
    ASSERT_TRUE(round.playToRound(4));
    round.m_harness.settle();
    EXPECT_EQ(scene->boardMode(), 1);
}

namespace {

void countEnd(int* count) { ++*count; }

}  // namespace

// The second question round starts with none of the sound director's end hooks left over from
// the board round.
TEST(GameScreenBoard, TheSecondQuestionRoundClearsEveryEndHookOfTheSound) {
    BoardRound round(1, {{{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}});
    SoundDirector& director = round.model().soundDirector();
    int ends = 0;
    const SoundDirector::Group groups[] = {SoundDirector::k_lines, SoundDirector::k_effects, SoundDirector::k_music,
                                           SoundDirector::k_background};
    round.m_harness.setWatcher([&](const ShowEvent& e) {
        if (e.kind != ShowEvent::k_round || e.a != 2) return;
        director.setLineEndCallback(makeFunctionDelegate(&ends, &countEnd));
        director.setEffectEndCallback(makeFunctionDelegate(&ends, &countEnd));
        director.setMusicEndCallback(makeFunctionDelegate(&ends, &countEnd));
        director.setBackgroundEndCallback(makeFunctionDelegate(&ends, &countEnd));
    });
    ASSERT_TRUE(round.playToRound(2));
    round.m_harness.setWatcher({});
    for (SoundDirector::Group group : groups) EXPECT_FALSE(director.hasEndHook(group)) << group;
}
