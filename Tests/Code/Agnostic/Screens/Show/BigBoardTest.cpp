// The big board's spin and landings against a recording stand-in of the show around it: the
// board's calls into the game screen, the stage manager and the behaviour machines are recorded
// as a trace, the host's line ends and the posted calls run when the test says.
#include "Agnostic/Screens/Show/BigBoard.h"

#include "Agnostic/Catalogue/BoardObjects.h"
#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "Agnostic/Model/GMRGameModel.h"
#include "Agnostic/Model/SquareKinds.h"
#include "Agnostic/Screens/Widgets/WidgetHandles.h"
#include "Graph/FButtonWidget.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Core/FRandomModule.h"
#include "Modules/Script/FScriptInstance.h"
#include "Support/Engine/SceneTestLoop.h"

#include <gtest/gtest.h>

#include <deque>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace gs = layouts::gamescreen;
namespace bb = layouts::gamescreen::bigboard;

// Queued draws first, then the low end of each range (or, spread, values across it).
class DrawQueue : public FRandomService {
public:
    void seed(std::uint32_t) override {}
    std::int32_t range(std::int32_t low, std::int32_t high) override {
        ranges.push_back({low, high});
        if (draws.empty()) return spread ? low + static_cast<std::int32_t>(m_next++ * 7u % (high - low + 1u)) : low;
        const std::int32_t v = draws.front();
        draws.pop_front();
        return v;
    }
    std::uint32_t next() override { return 0; }
    std::deque<std::int32_t> draws;
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    bool spread = false;

private:
    std::uint32_t m_next = 1;
};

// Posted calls wait here until the test runs them (the application thread's jobs). Any thread
// posts.
class HeldCalls : public FCallDispatcher {
public:
    ~HeldCalls() { drop(); }
    void post(FPostedCall* job) override {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_jobs.push_back(job);
    }
    int run() {
        int ran = 0;
        while (FPostedCall* job = take()) {
            job->invoke();
            delete job;
            ++ran;
        }
        return ran;
    }
    void drop() {
        const std::lock_guard<std::mutex> guard(m_lock);
        for (FPostedCall* job : m_jobs) delete job;
        m_jobs.clear();
    }

private:
    FPostedCall* take() {
        const std::lock_guard<std::mutex> guard(m_lock);
        if (m_jobs.empty()) return nullptr;
        FPostedCall* job = m_jobs.front();
        m_jobs.pop_front();
        return job;
    }

    std::mutex m_lock;
    std::deque<FPostedCall*> m_jobs;
};

// The show around the board: its objects, and a trace of what the board asks of it.
class RecordingShow : public BoardHost {
public:
    RecordingShow() {
        for (std::int32_t i = 0; i < 18; ++i)
            for (std::int32_t first : {bb::k_firstHighlight, bb::k_firstContent, bb::k_firstFrame}) {
                auto w = makeSharedPtr<FImageWidget>();
                w->setRect({(i % 6) * 80, (i / 6) * 80, (i % 6) * 80 + 76, (i / 6) * 80 + 76});
                m_objects[first + i] = shareAs<FSceneObject2D>(w);
            }
        for (std::int32_t index : {gs::k_stopButton, gs::k_skipButton})
            m_objects[index] = shareAs<FSceneObject2D>(makeSharedPtr<FButtonWidget>());
        for (std::int32_t index : {gs::k_boardBackdropPicture, gs::k_neighbourChoicePanel, bb::k_prizeChoicePanel,
                                   gs::k_skipPanel, gs::k_stageScene})
            m_objects[index] = shareAs<FSceneObject2D>(makeSharedPtr<FImageWidget>());
        for (std::int32_t i = 0; i < 4; ++i)
            m_objects[gs::k_firstNeighbourOption + i] = shareAs<FSceneObject2D>(makeSharedPtr<FImageWidget>());
    }
    ~RecordingShow() override { setLineEndCallback(nullptr); }

    FSceneObject2D* keyedObject(std::int32_t index) override {
        const auto found = m_objects.find(index);
        return found == m_objects.end() ? nullptr : found->second.get();
    }
    FImageRef picture(std::int32_t id) override {
        FImageRef& image = m_pictures[id];
        if (!image) image = makeSharedPtr<FImage>();
        return image;
    }
    FImageWidget* image(std::int32_t index) { return dynamic_cast<FImageWidget*>(keyedObject(index)); }
    // Draining thread: the objects join (or leave) the live scene, as the game screen's do.
    void attachObjects(bool attach) {
        for (auto& [index, object] : m_objects) attach ? object->attach() : object->detach();
    }

    bool boardStopArmed() const override { return armed; }
    void onStopClicked() override { note("stop"); }
    void onBoardOptionAClicked() override { note("option A"); }
    void onBoardOptionBClicked() override { note("option B"); }
    void dispatchPhase() override { note("dispatch"); }
    void setShowPhase(std::int32_t phase) override { note("phase " + std::to_string(phase)); }
    bool introRunning() const override { return intro; }
    void continueIntroAfter(std::int32_t delay) override { note("intro next " + std::to_string(delay)); }
    void playRandomLine(std::int32_t list, bool notify, bool second) override {
        note("line " + std::to_string(list) + (notify ? " notify" : "") + (second ? " outcome" : ""));
    }
    void setLineEndCallback(const FDelegate<void()>* callback) override {
        freeDelegate(m_lineEnd);
        m_lineEnd = cloneDelegate(callback);
    }
    void playMusic(std::int32_t id) override { note("music " + std::to_string(id)); }
    void playBackground(std::int32_t id) override { note("background " + std::to_string(id)); }
    void fadeBackground(std::int32_t volume, std::int32_t ms) override {
        note("fade " + std::to_string(volume) + " " + std::to_string(ms));
    }
    void restoreBackground() override { note("restore background"); }
    void playLandingCrowd() override { note("crowd"); }
    void playGrumkinClip() override { note("clip"); }
    void showGrumkinOnPodium() override { note("podium"); }
    void onGrumkinClipEnd() override { note("clip end"); }
    void restoreStageView() override {}
    void buildFaceOffAvatars(std::int32_t a, std::int32_t b) override {
        note("face-off " + std::to_string(a) + " " + std::to_string(b));
    }
    void deleteFaceOffAvatars() override { note("face-off gone"); }
    void playStageCamera(std::int32_t camera) override {
        if (camera) note("camera " + std::to_string(camera));
    }
    void addGrumkinLights(std::int32_t count, std::int32_t seat) override {
        note("lights " + std::to_string(count) + " " + std::to_string(seat));
    }
    std::int32_t currentPlayer() const override { return current; }
    bool skipFlag() const override { return skip; }
    std::int32_t spinsInPlay() const override { return spins; }
    std::int32_t activePlayerCount() const override { return active; }
    void choosePassTarget() override { note("pass target"); }
    void removeGrumkin() override { note("remove grumkin"); }
    void showPassedSpins(std::int32_t seat, std::int32_t n) override {
        note("passed " + std::to_string(seat) + " " + std::to_string(n));
    }
    void showEarnedSpins(std::int32_t seat, std::int32_t n) override {
        note("earned " + std::to_string(seat) + " " + std::to_string(n));
    }
    void showBoardSpins() override {}
    void showWinnings() override {}
    bool putSeatOut(std::int32_t seat) override {
        note("out " + std::to_string(seat));
        return false;
    }
    void switchBehaviour(std::int32_t seat, std::int32_t state) override {
        note("behaviour " + std::to_string(seat) + " " + std::to_string(state));
    }

    // Ends the line that is playing: its callback runs (once).
    void endLine() {
        FDelegate<void()>* callback = m_lineEnd;
        m_lineEnd = nullptr;
        ASSERT_NE(callback, nullptr) << "no line-end callback";
        callback->invoke();
        freeDelegate(callback);
    }
    void note(const std::string& event) { trace.push_back(event); }
    bool saw(const std::string& event) const { return std::find(trace.begin(), trace.end(), event) != trace.end(); }

    bool armed = true, intro = false, skip = false;
    std::int32_t current = 0, spins = 3, active = 3;
    std::vector<std::string> trace;

private:
    std::map<std::int32_t, FSceneObject2DRef> m_objects;
    std::map<std::int32_t, FImageRef> m_pictures;
    FDelegate<void()>* m_lineEnd = nullptr;
};

constexpr const char* k_tunables =
    "BBTimeForHighLightMove = 100 BBTimeToShift = 1 BBTimeForShowing = 1500 BBTimeToChoose = 8000\n"
    "BBTimeToPutOff = 1 BBTimeForSkippedTurn = 1600 BBTimeForSkippedHighLightMove = 50 BBTimeForSkippedShift = 1\n"
    "BBOneCashLevelToApplause = 2000 BBTwoCashLevelToApplause = 5000 BBTimeForAIToAnswer = 3001\n"
    "BBTimeForHumanToAnswer = 10000\n";

class BigBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        FScriptInstance::setScriptReader([this](const std::string&, std::string& text) {
            text = m_script;
            return true;
        });
        m_model.setGameMode(GMRGameModelBase::k_modeOnePlayer);
        m_model.m_roundIndex = 1;
        for (std::int32_t seat = 0; seat < 3; ++seat)
            m_model.contestants().push_back(
                makeSharedPtr<GSContestant>(&m_model, seat, seat == 0 ? 0 : 1, AvatarVisualRecord()));
    }
    void TearDown() override {
        m_calls.drop();
        FScriptInstance::setScriptReader(nullptr);
    }

    // A board whose three boards are all `row`, set up for the turn of `seat`.
    BigBoard& board(const board::Row& row, std::int32_t seat = 0) {
        std::ostringstream lua;
        lua << k_tunables << "local row = {";
        for (std::int32_t t : row) lua << t << ",";
        lua << "}\nBBGrids = {}\nfor r = 1, 48 do BBGrids[r] = row end\n";
        m_script = lua.str();
        m_tunables = std::make_unique<FScriptInstance>("params.lua");
        m_board = makeSharedPtr<BigBoard>(BigBoard::Services{&m_model, m_tunables.get(), &m_random, &m_calls});
        m_board->setHost(&m_show);
        m_show.current = seat;
        m_board->startTurn();
        return *m_board;
    }
    GSContestant& contestant(std::int32_t seat) { return *m_model.contestantInSeat(seat); }

    // The highlight stops on `square`: the game screen's stop operation, then the landing.
    void landOn(std::int32_t square) {
        m_show.armed = true;
        m_board->showHighlightAt(square);
        m_show.armed = false;
        m_board->stopTimers();
        m_board->revealAtStop();
        m_board->onBoardAction(BigBoard::k_stopComplete);
    }
    // Frames of 10 ms, each followed by the jobs its effects posted (the application thread's turn).
    void advance(std::int32_t ms) {
        for (std::int32_t t = 0; t < ms; t += 10) {
            m_board->update(0, 10);
            m_calls.run();
        }
    }
    // The human lands on the neighbour choice of square 7 (before it 6, $3000; after it 8, $200)
    // and its announcement ends: the options are offered.
    BigBoard& humanChoosesANeighbour() {
        m_random.draws = {0, 1};
        BigBoard& b = board(rowOf({{7, 17}, {6, 13}, {8, 0}}), 0);
        landOn(7);
        m_show.endLine();
        m_calls.run();
        return b;
    }

    static board::Row rowOf(std::initializer_list<std::pair<int, int>> squares, int fill = 0) {
        board::Row row{};
        row.fill(fill);
        for (auto [s, t] : squares) row[static_cast<std::size_t>(s)] = t;
        return row;
    }

    std::string m_script;
    GMRGameModel m_model{nullptr};
    DrawQueue m_random;
    HeldCalls m_calls;
    RecordingShow m_show;
    std::unique_ptr<FScriptInstance> m_tunables;
    FSharedPtr<BigBoard> m_board;
};

TEST_F(BigBoardTest, TheHighlightJumpsTheBoardSwitchesEverySecondJumpAndAComputerStopsWithinItsTime) {
    m_random.draws = {0, /*choice default*/ 1, /*switch*/ 0, /*first jump*/ 5, /*stop offset*/ 1500};
    BigBoard& b = board(rowOf({}), 1);
    // The first jump is jump 1; the stop time of answerTime 3001 lies within 1501 to 4501.
    EXPECT_EQ(b.square(), 5);
    EXPECT_EQ(b.stopTime(), 4501);
    EXPECT_EQ(std::count(m_random.ranges.begin(), m_random.ranges.end(), std::make_pair(-1500, 1500)), 1);
    EXPECT_TRUE(m_show.image(bb::k_firstHighlight + 5)->isVisible());
    EXPECT_EQ(m_model.m_boardSet.m_current, 1);  // the set-up's redraw switched from board 0

    m_random.draws = {7, 1, 9};
    advance(100);  // jump 2: the board switches (1 -> 2), then the highlight shows on 7
    EXPECT_EQ(b.square(), 7);
    EXPECT_EQ(m_model.m_boardSet.m_current, 2);
    EXPECT_FALSE(m_show.image(bb::k_firstHighlight + 5)->isVisible());
    advance(100);  // jump 3: no switch
    EXPECT_EQ(b.square(), 9);
    EXPECT_EQ(m_model.m_boardSet.m_current, 2);

    // The stop timer ends after the stop time: the game screen's stop.
    advance(4501 - 200 - 10);
    EXPECT_TRUE(m_show.trace.empty());
    advance(10);
    EXPECT_TRUE(m_show.saw("stop"));
    // A jump after the stop changes nothing.
    m_show.armed = false;
    const std::int32_t stopped = b.square();
    m_random.draws = {(stopped + 1) % 18};
    b.jumpHighlight();
    b.showHighlightAt((stopped + 1) % 18);
    EXPECT_EQ(b.square(), stopped);
}

// The spin keeps its times whatever the frames: the highlight jumps once for every
// "BBTimeForHighLightMove" (100 ms here) that passes, several in a long frame (each jump once lost
// what its frame went past it), and a human's board stops within a frame of its answer time.
TEST_F(BigBoardTest, TheSpinKeepsItsTimesWhateverTheFrames) {
    board(rowOf({}), 0);
    const auto jumps = [&] {
        return std::count(m_random.ranges.begin(), m_random.ranges.end(), std::make_pair(0, BigBoard::k_squares - 1));
    };
    ASSERT_EQ(jumps(), 1);  // the set-up's
    const std::int32_t frames[] = {7, 250, 33, 120, 16, 190, 61, 99, 1, 230};
    std::int32_t spun = 0, last = 0;
    for (std::size_t i = 0; !m_show.saw("stop") && spun < 20000; ++i) {
        last = frames[i % std::size(frames)];
        m_board->update(0, last);
        m_calls.run();
        spun += last;
        if (spun < 10000) {
            EXPECT_EQ(jumps(), 1 + spun / 100) << "at " << spun << " ms";
        }
    }
    EXPECT_GE(spun, 10000);
    EXPECT_LT(spun - last, 10000) << "the stop came a frame late";
}

TEST_F(BigBoardTest, AHumansBoardStopsByItselfAfterExactlyItsAnswerTime) {
    BigBoard& b = board(rowOf({}), 0);
    EXPECT_EQ(b.stopTime(), 10000);
    EXPECT_EQ(b.stopTimer().remaining(), 10000);
}

TEST_F(BigBoardTest, CashLandingsPayFinishAfterTheShowingTimeAndTheOutcomeLine) {
    struct Case {
        int type;
        int before, after, gain, spins;
    };
    const Case cases[] = {
        {0, 100, 300, 200, 0},       {45, 0, 5000, 5000, 1},
        {15, 700, 1400, 700, 1},     {15, 0, 0, 0, 1},
        {11, 0, 10, 10, 0},          {11, 500, 1500, 1000, 0},
        {11, 2250, 12250, 10000, 0}, {11, 1000000000, 2147483647, 1147483647, 0},  // saturates
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        m_show.trace.clear();
        BigBoard& b = board(rowOf({{4, c.type}}), 0);
        contestant(0).m_winnings = c.before;
        contestant(0).m_earnedSpins = 0;
        landOn(4);
        EXPECT_EQ(contestant(0).m_winnings, c.after);
        EXPECT_EQ(contestant(0).getPlayerInfoRef()->m_playerScore, c.after);
        EXPECT_EQ(b.lastGain(), c.gain);
        EXPECT_EQ(contestant(0).m_earnedSpins, c.spins);
        advance(1500);
        m_calls.run();
        EXPECT_TRUE(m_show.saw("phase 8"));
        EXPECT_TRUE(m_show.saw("behaviour 0 8"));
        EXPECT_TRUE(m_show.saw("line " + std::to_string(c.type) + " notify outcome"));
        m_show.endLine();
        m_calls.run();
        EXPECT_EQ(m_show.trace.back(), "dispatch");
    }
}

TEST_F(BigBoardTest, MovesApplyTheSquareTheyReach) {
    // Two on from 16 reaches 0, a grumkin there is applied in full.
    BigBoard& b = board(rowOf({{16, 12}, {0, 19}}), 0);
    contestant(0).m_winnings = 900;
    landOn(16);
    EXPECT_TRUE(m_show.saw("line 12 notify"));
    m_show.endLine();
    m_calls.run();
    EXPECT_EQ(b.square(), 0);
    EXPECT_TRUE(m_show.saw("crowd"));
    m_show.endLine();  // the grumkin's announcement: a direct call
    EXPECT_EQ(contestant(0).m_winnings, 0);
    EXPECT_EQ(contestant(0).m_grumkins, 1);
    EXPECT_TRUE(m_show.saw("camera 10"));
    EXPECT_TRUE(m_show.saw("clip"));

    // Opposite: from 3 to 11, a cash square there pays with its own outcome line.
    m_show.trace.clear();
    BigBoard& across = board(rowOf({{3, 10}, {11, 13}}), 0);
    contestant(0).m_winnings = 0;
    landOn(3);
    m_show.endLine();
    m_calls.run();
    EXPECT_EQ(across.square(), 11);
    EXPECT_EQ(contestant(0).m_winnings, 3000);
    EXPECT_TRUE(m_show.saw("line 13 notify outcome"));
    m_show.endLine();
    m_calls.run();
    EXPECT_TRUE(m_show.saw("phase 8"));
}

TEST_F(BigBoardTest, AMoveLoopThatSlippedPastTheRowsEndsOnTheSquareItReachesAgain) {
    // Two opposite squares facing each other: the generator refuses such rows, so the boards
    // are set by hand here.
    BigBoard& b = board(rowOf({}), 1);
    m_show.skip = true;
    for (const FSharedPtr<BoardRecord>& record : m_model.m_boardSet.m_boards) {
        record->m_squares[2].type = board::k_opposite;
        record->m_squares[12].type = board::k_opposite;
    }
    contestant(1).m_winnings = 100;
    landOn(2);
    EXPECT_EQ(b.square(), 2);  // 2 -> 12 -> 2 again
    EXPECT_EQ(contestant(1).m_winnings, 100 + board::valueOf(board::k_opposite));
    EXPECT_TRUE(m_show.saw("dispatch"));
}

TEST_F(BigBoardTest, BestOfTheOtherSidePaysTheValueOfTheSquareReached) {
    BigBoard& b = board(rowOf({{2, 14}, {10, 9}, {12, 18}}), 0);
    landOn(2);
    m_show.endLine();
    m_calls.run();
    EXPECT_EQ(b.square(), 12);
    EXPECT_EQ(contestant(0).m_winnings, 4000);
    EXPECT_EQ(contestant(0).m_earnedSpins, 1);  // the spin of the equal-valued square before it
    EXPECT_TRUE(m_show.saw("line 18 notify outcome"));
}

TEST_F(BigBoardTest, BestOfTheOtherSideOnASquareWithoutACommentStillEndsTheLanding) {
    // The square reached has no outcome line of its own: no line end will come, so the result
    // shows for the showing time and the turn goes back to the dispatcher.
    struct Case {
        int reached, fill, square, pays;
    };
    const Case cases[] = {
        {board::k_prizeChoice, 0, 12, 2000},
        {board::k_bestOfOtherSide, 0, 11, 2500},
        {board::k_grumkin, board::k_grumkin, 14, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reached);
        m_show.trace.clear();
        BigBoard& b = board(rowOf({{2, board::k_bestOfOtherSide}, {c.square, c.reached}}, c.fill), 0);
        contestant(0).m_winnings = 0;
        landOn(2);
        m_show.endLine();
        m_calls.run();
        EXPECT_EQ(b.square(), c.square);
        EXPECT_EQ(contestant(0).m_winnings, c.pays);
        EXPECT_EQ(contestant(0).m_grumkins, 0);  // reached, not applied
        for (int step = 0; step < 2; ++step) {
            advance(1500);
            m_calls.run();
        }
        EXPECT_TRUE(m_show.saw("phase 8"));
        ASSERT_FALSE(m_show.trace.empty());
        EXPECT_EQ(m_show.trace.back(), "dispatch");
    }
}

TEST_F(BigBoardTest, NeighbourChoiceForAComputerAHumanAndByDefault) {
    // The computer takes the spin square.
    BigBoard& computer = board(rowOf({{7, 17}, {6, 13}, {8, 37}}), 1);
    landOn(7);
    m_show.endLine();
    m_calls.run();
    EXPECT_EQ(computer.square(), 8);
    EXPECT_EQ(contestant(1).m_earnedSpins, 1);

    // A human who does not choose gets the turn's default (1: next).
    m_random.draws = {0, 1};
    BigBoard& human = board(rowOf({{7, 17}, {6, 13}, {8, 0}}), 0);
    EXPECT_EQ(human.choiceDefault(), 1);
    landOn(7);
    EXPECT_TRUE(m_show.image(gs::k_neighbourChoicePanel)->isVisible());
    m_show.endLine();
    m_calls.run();
    EXPECT_TRUE(human.choosing());
    advance(8000);
    m_calls.run();
    EXPECT_FALSE(human.choosing());
    EXPECT_EQ(human.square(), 8);
    EXPECT_EQ(contestant(0).m_winnings, 200);

    // A human's own choice (a release over the previous square's frame) stops the default.
    m_random.draws = {0, 1};
    contestant(0).m_winnings = 0;
    BigBoard& chooser = board(rowOf({{7, 17}, {6, 13}, {8, 0}}), 0);
    landOn(7);
    m_show.endLine();
    m_calls.run();
    chooser.setVisible(true);
    chooser.onPointerUp(0, 0, m_show.image(bb::k_firstFrame + 6)->getRect().center());
    EXPECT_EQ(chooser.square(), 6);
    EXPECT_EQ(contestant(0).m_winnings, 3000);
    advance(8000);
    m_calls.run();
    EXPECT_EQ(contestant(0).m_winnings, 3000);

    // A press on an option's frame chooses it at once; once chosen, the frames take no press.
    m_random.draws = {0, 1};
    contestant(0).m_winnings = 0;
    BigBoard& presser = board(rowOf({{7, 17}, {6, 13}, {8, 0}}), 0);
    landOn(7);
    m_show.endLine();
    m_calls.run();
    FImageWidget* after = m_show.image(bb::k_firstFrame + 8);
    after->onPointerDown(0, 6, after->getRect().center());
    EXPECT_FALSE(presser.choosing());
    EXPECT_EQ(presser.square(), 8);
    EXPECT_EQ(contestant(0).m_winnings, 200);
    FImageWidget* before = m_show.image(bb::k_firstFrame + 6);
    before->onPointerDown(0, 6, before->getRect().center());
    EXPECT_EQ(contestant(0).m_winnings, 200);
}

// Once a neighbour is chosen no blink is left: the options' blinks and the chosen square's own
// stop at once, every option opaque, while the chosen square's outcome line plays (the chosen
// square once went on pulsing through it). The chosen square keeps its highlight.
TEST_F(BigBoardTest, AChosenNeighbourStopsEveryBlinkAtOnce) {
    BigBoard& b = humanChoosesANeighbour();
    ASSERT_TRUE(b.choosing());
    advance(100);
    FImageWidget* previous = m_show.image(bb::k_firstFrame + 6);
    previous->onPointerDown(0, 6, previous->getRect().center());
    ASSERT_EQ(b.square(), 6);
    EXPECT_TRUE(m_show.saw("line 13 notify outcome"));
    const auto alpha = [&](std::int32_t key) { return m_show.keyedObject(key)->getAlpha(); };
    for (std::int32_t step = 0; step < 8; ++step) {
        advance(100);
        for (std::int32_t key :
             {bb::k_firstContent + 6, bb::k_firstHighlight + 6, bb::k_firstContent + 8, bb::k_firstHighlight + 8})
            EXPECT_EQ(alpha(key), 255) << "object " << key << " at " << (step + 1) * 100 << " ms";
    }
    EXPECT_TRUE(m_show.image(bb::k_firstHighlight + 6)->isVisible());
    EXPECT_FALSE(m_show.image(bb::k_firstHighlight + 8)->isVisible());
}

// While the pointer is over an option of the neighbour choice the two options hold still (their
// blinks run on the layout's four stand-ins) with the other option's highlight off; off both
// options they pulse again.
TEST_F(BigBoardTest, ThePointerOverANeighbourOptionStillsBothOptions) {
    BigBoard& b = humanChoosesANeighbour();
    ASSERT_TRUE(b.choosing());
    b.setVisible(true);
    const auto alpha = [&](std::int32_t key) { return m_show.keyedObject(key)->getAlpha(); };
    const std::int32_t options[] = {bb::k_firstContent + 6, bb::k_firstHighlight + 6, bb::k_firstContent + 8,
                                    bb::k_firstHighlight + 8};
    advance(100);
    for (std::int32_t key : options) EXPECT_LT(alpha(key), 255) << key;

    const struct { std::int32_t over, hidden; } hovers[] = {{8, 6}, {6, 8}};
    for (const auto& h : hovers) {
        SCOPED_TRACE(h.over);
        b.onPointerMove(0, m_show.image(bb::k_firstFrame + h.over)->getRect().center());
        advance(600);
        for (std::int32_t key : options) EXPECT_EQ(alpha(key), 255) << key;
        EXPECT_FALSE(m_show.image(bb::k_firstHighlight + h.hidden)->isVisible());
        std::int32_t stirred = 0;
        for (std::int32_t i = 0; i < 4; ++i) stirred += alpha(gs::k_firstNeighbourOption + i) < 255 ? 1 : 0;
        EXPECT_EQ(stirred, 4);
    }

    // Off both options: both highlights show and the options pulse again.
    b.onPointerMove(0, {-50, -50});
    EXPECT_TRUE(m_show.image(bb::k_firstHighlight + 6)->isVisible());
    EXPECT_TRUE(m_show.image(bb::k_firstHighlight + 8)->isVisible());
    std::int32_t pulsing = 0;
    for (std::int32_t step = 0; step < 40; ++step) {
        advance(10);
        for (std::int32_t key : options) pulsing += alpha(key) < 255 ? 1 : 0;
    }
    EXPECT_GT(pulsing, 0);
}

TEST_F(BigBoardTest, PrizeChoiceIsCashAtOnceWithoutGrumkinsElseAPanelWithADefault) {
    BigBoard& b = board(rowOf({{3, 7}}), 0);
    landOn(3);
    m_show.endLine();
    m_calls.run();
    EXPECT_TRUE(m_show.saw("option A"));  // no grumkin: the cash at once
    b.onBoardAction(BigBoard::k_takeCash);
    EXPECT_EQ(contestant(0).m_winnings, 2000);
    EXPECT_EQ(b.lastGain(), 2000);

    m_show.trace.clear();
    m_random.draws = {0, 0};  // default 0: remove a grumkin
    BigBoard& human = board(rowOf({{3, 7}}), 0);
    contestant(0).m_grumkins = 2;
    landOn(3);
    m_show.endLine();
    m_calls.run();
    EXPECT_FALSE(m_show.saw("option A"));
    EXPECT_TRUE(m_show.image(bb::k_prizeChoicePanel)->isVisible());
    advance(8000);
    m_calls.run();
    EXPECT_TRUE(m_show.saw("option B"));
    human.onBoardAction(BigBoard::k_removeGrumkin);
    EXPECT_TRUE(m_show.saw("remove grumkin"));
    EXPECT_FALSE(m_show.image(bb::k_prizeChoicePanel)->isVisible());
}

TEST_F(BigBoardTest, ASkippedFourthGrumkinPutsTheContestantOut) {
    m_show.skip = true;
    board(rowOf({{4, 20}}), 2);
    contestant(2).m_grumkins = 3;
    contestant(2).m_passedSpins = 2;
    contestant(2).m_winnings = 800;
    landOn(4);
    EXPECT_EQ(contestant(2).m_winnings, 0);
    EXPECT_EQ(contestant(2).m_grumkins, 4);
    // The show puts it out (its spins, the play queue, the end of the board play: the show's
    // own tests); the board then runs the dispatcher.
    const std::vector<std::string> expected = {"podium", "phase 8", "lights 4 2", "out 2", "dispatch"};
    std::vector<std::string> tail(m_show.trace.end() - static_cast<long>(expected.size()), m_show.trace.end());
    EXPECT_EQ(tail, expected);
}

TEST_F(BigBoardTest, ApplauseOnlyAboveTheRoundsLevelAndTheLastSpinViews) {
    board(rowOf({{4, 35}}), 0);  // $2000: equal to the first round's level
    landOn(4);
    EXPECT_TRUE(m_show.saw("restore background"));
    m_show.trace.clear();
    landOn(4);  // $4000
    EXPECT_TRUE(m_show.saw("background 6759"));

    // The last spin of the second board round shows the face-off of the leading opponent (the
    // later seat on a tie, and never a seat that is out).
    m_show.trace.clear();
    m_model.m_roundIndex = 3;
    m_show.spins = 0;
    contestant(1).m_winnings = 500;
    contestant(2).m_winnings = 500;
    BigBoard& last = board(rowOf({}), 0);
    EXPECT_TRUE(m_show.saw("pass target"));
    EXPECT_TRUE(m_show.saw("face-off 0 2"));
    EXPECT_EQ(last.leadingOpponent(), 2);
    landOn(4);
    EXPECT_TRUE(m_show.saw("music " + std::to_string(bb::k_lastSpinMusic)));

    // A richer contestant who is out (four grumkins) is never the leading opponent: the face-off
    // shows one still playing.
    m_show.trace.clear();
    contestant(2).m_winnings = 9000;
    contestant(2).m_grumkins = 4;
    BigBoard& withOneOut = board(rowOf({}), 0);
    EXPECT_TRUE(m_show.saw("face-off 0 1"));
    EXPECT_EQ(withOneOut.leadingOpponent(), 1);
}

TEST_F(BigBoardTest, TheIntroFillsOneSquareEvery200Milliseconds) {
    m_show.intro = true;
    BigBoard& b = board(rowOf({}), 0);
    b.playIntroFill();  // square 0 at once
    for (int i = 1; i < 18; ++i) {
        advance(200);
        m_calls.run();
    }
    const FImageRef expected[] = {b.typePictures()[0],  b.typePictures()[14], b.typePictures()[19],
                                  b.typePictures()[18], b.typePictures()[20], b.typePictures()[7]};
    EXPECT_EQ(m_show.image(bb::k_firstContent + 0)->image(), expected[0]);
    EXPECT_EQ(m_show.image(bb::k_firstContent + 1)->image(), expected[1]);
    EXPECT_EQ(m_show.image(bb::k_firstContent + 4)->image(), expected[2]);
    EXPECT_EQ(m_show.image(bb::k_firstContent + 5)->image(), expected[3]);
    EXPECT_EQ(m_show.image(bb::k_firstContent + 14)->image(), expected[4]);
    EXPECT_EQ(m_show.image(bb::k_firstContent + 7)->image(), expected[5]);
    EXPECT_EQ(m_show.image(bb::k_firstFrame + 4)->image(), m_show.picture(bb::k_grumkinFrame));
    EXPECT_FALSE(m_show.saw("intro next 2000"));
    advance(200);
    m_calls.run();
    EXPECT_TRUE(m_show.saw("intro next 2000"));
    EXPECT_EQ(b.square(), 0);
}

// The intro fill keeps its 200 ms a square whatever the frames (each square once lost what its
// frame went past it): after t ms of fill, 1 + t / 200 squares show, and the hand-over to the
// opening comes within a frame of the eighteenth step.
TEST_F(BigBoardTest, TheIntroFillKeepsItsStepsWhateverTheFrames) {
    m_show.intro = true;
    BigBoard& b = board(rowOf({}), 0);
    b.playIntroFill();
    const std::int32_t frames[] = {7, 250, 33, 120, 16, 190, 61, 99, 1, 230};
    std::int32_t filled = 0, last = 0;
    for (std::size_t i = 0; !m_show.saw("intro next 2000") && filled < 10000; ++i) {
        last = frames[i % std::size(frames)];
        m_board->update(0, last);
        m_calls.run();
        filled += last;
        if (filled < 18 * 200) {
            EXPECT_EQ(b.square(), 1 + filled / 200) << "at " << filled << " ms";
        }
    }
    EXPECT_GE(filled, 18 * 200);
    EXPECT_LT(filled - last, 18 * 200) << "the hand-over came a frame late";
    EXPECT_EQ(b.square(), 0);
}

// A frame that stalls at the last square (a figure's animation loaded in it, a busy machine) takes
// the fill's end step and one or more after it at once: the fill still ends once and hands over
// to the opening once. The step after the end once started the fill over, and the opening held
// its wide shot another 3.6 s.
TEST_F(BigBoardTest, TheIntroFillEndsOnceWhateverTheStallAtItsLastSquare) {
    for (std::int32_t stall : {200, 650}) {
        SCOPED_TRACE(stall);
        m_show.trace.clear();
        m_show.intro = true;
        BigBoard& b = board(rowOf({}), 0);
        b.playIntroFill();
        for (int frame = 0; frame < 1000 && b.square() < 18; ++frame) {
            m_board->update(0, 16);
            m_calls.run();
        }
        ASSERT_EQ(b.square(), 18);
        m_board->update(0, b.highlightTimer().remaining() + stall);
        m_calls.run();
        EXPECT_EQ(b.square(), 0);
        EXPECT_FALSE(b.highlightTimer().isRunning());
        advance(4000);
        EXPECT_EQ(std::count(m_show.trace.begin(), m_show.trace.end(), "intro next 2000"), 1);
        EXPECT_EQ(b.square(), 0);
    }
}

// The board as the program runs it, on two threads: a thread of the test is the drawing thread
// (each frame it runs the calls queued for the scene, then steps the board's effects by 100 ms: a
// jump every frame, a blink's half every second one) while the test thread is the application
// thread: it runs the jobs the effects post, stops each spin as the game screen does, and stops
// and starts the landed square's blink as the frames go on. The square a stop applies is the one
// whose highlight shows and blinks, with the current board's type, and a stopped blink stays
// stopped.
TEST_F(BigBoardTest, TheSpinAndItsBlinksKeepToTheApplicationThreadWhileTheFramesRun) {
    FEngine engine;
    FThreadCallQueue queue;
    const TestCallQueueService published(queue);
    m_random.spread = true;
    board::Row row{};
    const std::int32_t cash[BigBoard::k_squares] = {0, 1, 2, 21, 22, 23, 24, 25, 26, 27, 3, 28, 29, 30, 4, 5, 31, 32};
    std::copy(std::begin(cash), std::end(cash), row.begin());
    BigBoard& b = board(row, 0);
    {
        FThreadCallQueue::OwnerScope drawing(queue);
        b.attach();
        m_show.attachObjects(true);
    }
    // One frame as the drawing thread runs it.
    const auto frame = [&] {
        queue.drain();
        FThreadCallQueue::OwnerScope drawing(queue);
        FGraphSceneObjectBase::updateSceneObject(0, 100, b);
    };
    // The two threads keep step as in the program, each at most one frame ahead of the other: a
    // frame runs while the application thread takes its turn and acts.
    std::atomic<bool> drawing{true};
    std::atomic<int> frames{0}, turns{0};
    std::thread drawingThread([&] {
        while (drawing.load()) {
            if (frames.load() > turns.load()) {
                std::this_thread::yield();
                continue;
            }
            frame();
            frames.fetch_add(1);
        }
    });
    const auto turnsWhile = [&](int count) {
        for (int turn = 0; turn < count; ++turn) {
            m_calls.run();
            const int taken = turns.fetch_add(1) + 1;
            while (frames.load() < taken) std::this_thread::yield();
        }
    };
    const auto stopSpin = [&] {
        m_show.armed = false;
        b.stopTimers();
        b.revealAtStop();
        b.onBoardAction(BigBoard::k_stopComplete);
    };
    for (int spin = 0; spin < 12; ++spin) {
        SCOPED_TRACE(spin);
        if (spin > 0) {
            m_show.armed = true;
            b.startTurn();
        }
        turnsWhile(2 + spin % 4);
        stopSpin();
        EXPECT_EQ(b.squareType(), m_model.m_boardSet.currentType(b.square()));
        for (int again = 0; again < 120; ++again) {
            turnsWhile(1 + again % 3);
            b.stopLandedBlink();
            b.blinkLandedDown();
        }
        turnsWhile(1);
        b.stopLandedBlink();
    }
    m_show.armed = true;
    b.startTurn();
    turnsWhile(3);
    stopSpin();
    const std::int32_t landed = b.square();
    turnsWhile(3);
    drawing = false;
    drawingThread.join();
    for (int settle = 0; settle < 2; ++settle) {
        queue.drain();
        m_calls.run();
    }
    EXPECT_EQ(b.squareType(), m_model.m_boardSet.currentType(landed));
    for (std::int32_t square = 0; square < BigBoard::k_squares; ++square) {
        EXPECT_EQ(m_show.image(bb::k_firstHighlight + square)->isVisible(), square == landed) << square;
        if (square == landed) continue;
        EXPECT_EQ(m_show.image(bb::k_firstHighlight + square)->getAlpha(), 255) << square;
        EXPECT_EQ(m_show.image(bb::k_firstContent + square)->getAlpha(), 255) << square;
    }

    b.stopLandedBlink();
    for (int late = 0; late < 6; ++late) {
        frame();
        m_calls.run();
    }
    for (std::int32_t square = 0; square < BigBoard::k_squares; ++square) {
        EXPECT_FALSE(m_show.image(bb::k_firstHighlight + square)->isVisible()) << square;
        EXPECT_EQ(m_show.image(bb::k_firstHighlight + square)->getAlpha(), 255) << square;
        EXPECT_EQ(m_show.image(bb::k_firstContent + square)->getAlpha(), 255) << square;
    }
    FThreadCallQueue::OwnerScope drawingAgain(queue);
    b.detach();
    m_show.attachObjects(false);
}

}  // namespace
