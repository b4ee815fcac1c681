// The contestants' behaviour machines on the game model with recording avatars, a recording show
// floor and a queue standing in for the application thread, and the engine's random service
// seeded: the slots each state plays, the moves on a phase change and on an animation's end, the
// computer's buzz cadence, answers and spin-or-pass decisions, and end reports from another
// thread running later on the application thread, in report order.
#include "Agnostic/Model/AvatarBehaviourMachine.h"
#include "Agnostic/Model/AvatarPreset.h"
#include "Code/Agnostic/Model/BehaviourTesting.h"
#include "Code/Agnostic/Model/GameModelTesting.h"
#include "Utilities/FMemoryStreambuf.h"
#include "Writers/QuestionPoolWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <thread>

namespace {

using behaviourtest::QueueDispatcher;
using behaviourtest::RecordingAvatar;
using behaviourtest::RecordingShow;
using Machine = AvatarBehaviourMachine;
using Avatar = ContestantAvatar;

std::string once(std::int32_t slot) { return std::to_string(slot) + " once blend"; }
std::string loop(std::int32_t slot) { return std::to_string(slot) + " loop blend"; }

// Three contestants (seat 0 human with the space bar, seats 1 and 2 computers), each machine
// with a recording avatar, the recording show floor and the test's dispatcher.
class BehaviourTest : public modeltesting::GameModelTest {
public:
    BehaviourTest() {
        model().setGameMode(GMRGameModel::k_modeOnePlayer);
        const std::uint16_t keys[3] = {0x20, 0xA1, 0xA2};
        for (std::int32_t seat = 0; seat < 3; ++seat) {
            model().addContestant(seat == 0 ? 0 : 1, seat, AvatarPreset::Guy1, keys[seat]);
            Machine& m = machine(seat);
            m.m_avatar = &m_avatars[seat];
            m.setShowOverride(&m_show);
            m.setDispatcher(&m_dispatcher);
        }
        model().m_showPhase = 1;
        model().m_roundIndex = 0;
        model().setShowNumber(0);
        random().seed(11);
    }

    Machine& machine(std::int32_t seat) { return *model().contestantInSeat(seat)->m_behaviour; }
    GSContestant& contestant(std::int32_t seat) { return *model().contestantInSeat(seat); }
    RecordingAvatar& avatar(std::int32_t seat) { return m_avatars[seat]; }
    // Switches the seat's machine and forgets what its avatar played before.
    void enter(std::int32_t seat, std::int32_t state) {
        m_avatars[seat].plays.clear();
        machine(seat).switchTo(state);
    }
    // An avatar's end report, then the application thread's turn.
    void endOf(std::int32_t seat) {
        EXPECT_TRUE(m_avatars[seat].fireEnd()) << "seat " << seat << " has no end callback";
        m_dispatcher.runAll();
    }
    // A pool of four questions, walked to its first; the question's right answer at `correct`.
    void showQuestion(std::int32_t correct) {
        const std::vector<std::uint8_t> bytes =
            writeQuestionPool({{1, "Q1?", "a", {"b", "c", "d"}}, {2, "Q2?", "a", {"b", "c", "d"}}});
        if (!model().questionList().loaded()) {
            FMemoryStreambuf stream(bytes.data(), bytes.size());
            model().questionList().load(stream);
            model().questionList().pickStart(2, random());
        }
        model().questionList().nextQuestion()->m_correctPosition = correct;
    }

    RecordingAvatar m_avatars[3];
    RecordingShow m_show;
    QueueDispatcher m_dispatcher;
};

TEST_F(BehaviourTest, ANewContestantApplaudsFromItsFirstUpdate) {
    EXPECT_EQ(machine(1).activeStateId(), Machine::k_start);
    EXPECT_TRUE(avatar(1).plays.empty());
    machine(1).update(16);
    EXPECT_EQ(machine(1).activeStateId(), Machine::k_applause);
    EXPECT_EQ(avatar(1).plays, (std::vector<std::string>{loop(Avatar::k_clapHappyLoop)}));
}

// What each state plays on entering, and whether it waits for the animation's end.
TEST_F(BehaviourTest, EachStatePlaysItsSlots) {
    struct Case {
        const char* what;
        std::int32_t seat, state, phase, round;
        std::function<void(BehaviourTest&)> setUp;
        std::vector<std::string> plays;
        bool waitsForEnd;
    };
    const auto none = [](BehaviourTest&) {};
    const Case cases[] = {
        {"idle", 0, Machine::k_idle, 1, 0, none, {loop(Avatar::k_idleLoop)}, false},
        {"start", 0, Machine::k_start, 1, 0, none, {}, false},
        {"buzzer, question round", 1, Machine::k_waitToBuzz, 1, 0, none, {loop(Avatar::k_idlePressMuteLoop)}, false},
        {"button, computer", 1, Machine::k_waitToBuzz, 8, 1, none, {loop(Avatar::k_idlePressTalking)}, false},
        {"button, human", 0, Machine::k_waitToBuzz, 8, 3, none, {loop(Avatar::k_idlePressMuteLoop)}, false},
        {"button, skipped turn",
         1,
         Machine::k_waitToBuzz,
         8,
         1,
         [](BehaviourTest& t) { t.m_show.skip = true; },
         {},
         false},
        {"answer", 0, Machine::k_answer, 3, 0, none, {loop(Avatar::k_idleThinkLoop)}, false},
        {"spin or pass thinks without blending",
         0,
         Machine::k_spinOrPass,
         13,
         1,
         none,
         {std::to_string(Avatar::k_idleThinkLoop) + " loop"},
         false},
        {"applause", 2, Machine::k_applause, 1, 0, none, {loop(Avatar::k_clapHappyLoop)}, false},
        {"pass", 1, Machine::k_passState, 8, 1, none, {once(Avatar::k_pass)}, true},
        {"lose at the end of the show", 1, Machine::k_lose, 14, 4, none, {once(Avatar::k_loseBig)}, true},
        {"lose, fourth grumkin",
         1,
         Machine::k_lose,
         8,
         1,
         [](BehaviourTest& t) { t.contestant(1).m_grumkins = 4; },
         {once(Avatar::k_loseBig)},
         true},
        {"lose, a grumkin", 1, Machine::k_lose, 8, 1, none, {once(Avatar::k_loseSmall)}, true},
        {"lose in phase 0 loops with no end step", 1, Machine::k_lose, 0, 0, none, {loop(Avatar::k_loseBig)}, false},
        {"hit the button, buzz", 1, Machine::k_hitButton, 1, 0, none, {once(Avatar::k_hitButtonMute)}, true},
        {"hit the button, computer at the board",
         1,
         Machine::k_hitButton,
         8,
         3,
         none,
         {once(Avatar::k_hitButtonTalking)},
         true},
        {"hit the button, human at the board",
         0,
         Machine::k_hitButton,
         8,
         1,
         none,
         {once(Avatar::k_hitButtonMute)},
         true},
    };
    for (const Case& c : cases) {
        m_show = RecordingShow();
        contestant(c.seat).m_grumkins = 0;
        avatar(c.seat).setAnimationEndCallback(nullptr);
        model().m_showPhase = c.phase;
        model().m_roundIndex = c.round;
        c.setUp(*this);
        enter(c.seat, c.state);
        EXPECT_EQ(machine(c.seat).activeStateId(), c.state) << c.what;
        EXPECT_EQ(avatar(c.seat).plays, c.plays) << c.what;
        EXPECT_EQ(avatar(c.seat).hasEndCallback(), c.waitsForEnd) << c.what;
    }
}

// The reaction after the reveal, by who answered right; it ends back in the idle loop.
TEST_F(BehaviourTest, TheRevealsReactionFollowsTheAnswers) {
    struct Case {
        const char* what;
        std::int32_t seat;
        std::vector<std::int32_t> right;
        std::int32_t firstBuzzer, grumkins, showNumber;
        std::string play;  // "" when the guest pose plays instead
    };
    const Case cases[] = {
        {"nobody right", 1, {}, 1, 0, 0, once(Avatar::k_loseSmall)},
        {"the buzzer right", 1, {2, 1}, 1, 0, 0, once(Avatar::k_winMedium)},
        {"right in turn", 2, {1, 2}, 1, 0, 0, once(Avatar::k_winSmall)},
        {"wrong", 2, {1}, 1, 0, 0, once(Avatar::k_loseSmall)},
        {"wrong and out", 2, {1}, 1, 4, 0, once(Avatar::k_clapHappyLoop)},
        {"the guest buzzer right in show 3", 1, {1}, 1, 0, 3, ""},
        {"the guest's pose comes once a round", 1, {1}, 1, 0, 3, once(Avatar::k_winMedium)},
        {"a guest of show 3 right in turn", 1, {0, 1}, 0, 0, 3, once(Avatar::k_winSmall)},
    };
    for (const Case& c : cases) {
        m_show.calls.clear();
        m_show.rightSeats = c.right;
        m_show.firstBuzzerSeat = c.firstBuzzer;
        contestant(c.seat).m_grumkins = c.grumkins;
        model().setShowNumber(c.showNumber);
        model().m_showPhase = 6;
        enter(c.seat, Machine::k_reaction);
        if (c.play.empty()) {
            EXPECT_TRUE(avatar(c.seat).plays.empty()) << c.what;
            EXPECT_EQ(m_show.calls, (std::vector<std::string>{"guestPose blend"})) << c.what;
            EXPECT_TRUE(m_show.poseShown[0]) << c.what;
        } else {
            EXPECT_EQ(avatar(c.seat).plays, (std::vector<std::string>{c.play})) << c.what;
            EXPECT_TRUE(m_show.calls.empty()) << c.what;
        }
        endOf(c.seat);
        EXPECT_EQ(avatar(c.seat).lastPlay(), loop(Avatar::k_idleLoop)) << c.what;
        EXPECT_EQ(machine(c.seat).activeStateId(), Machine::k_reaction) << c.what;
    }
}

// A landing's reaction, by the show's moment and the square; the opponents applaud and every
// one of them goes back to idle when their animation ends.
TEST_F(BehaviourTest, AWinningLandingCheersAndTheOpponentsApplaud) {
    struct Case {
        const char* what;
        std::int32_t phase, round, showNumber, type, gain;
        std::vector<std::int32_t> queue;
        std::string play;  // "" for the guest pose
        bool applause;
    };
    const Case cases[] = {
        {"the end of the show", 14, 4, 0, 5, 0, {}, once(Avatar::k_winBig), false},
        {"the guest's big win", 8, 3, 7, 5, 4000, {1}, "", true},
        {"the guest's small win", 8, 3, 7, 4, 3999, {}, once(Avatar::k_winSmall), true},
        {"the last of the play order", 8, 1, 0, 8, 0, {2, 1}, once(Avatar::k_winSmall), true},
        {"a spin square", 8, 1, 0, 8, 0, {1, 2}, once(Avatar::k_winMedium), true},
        {"a square of 1000", 8, 1, 0, 5, 0, {}, once(Avatar::k_winMedium), true},
        {"a square of 500", 8, 1, 0, 4, 0, {}, once(Avatar::k_winSmall), true},
    };
    for (const Case& c : cases) {
        m_show = RecordingShow();
        m_show.values = std::vector<std::int32_t>(46, 0);
        m_show.values[4] = 500;
        m_show.values[5] = 1000;
        m_show.landedType = c.type;
        m_show.gain = c.gain;
        m_show.queue = c.queue;
        model().m_showPhase = c.phase;
        model().m_roundIndex = c.round;
        model().setShowNumber(c.showNumber);
        for (std::int32_t seat = 0; seat < 3; ++seat) {
            enter(seat, Machine::k_applause);
            avatar(seat).plays.clear();
            avatar(seat).setAnimationEndCallback(nullptr);
        }
        enter(1, Machine::k_win);
        if (c.play.empty()) {
            EXPECT_TRUE(avatar(1).plays.empty()) << c.what;
            EXPECT_EQ(m_show.calls, (std::vector<std::string>{"guestPose blend"})) << c.what;
        } else {
            EXPECT_EQ(avatar(1).plays, (std::vector<std::string>{c.play})) << c.what;
        }
        for (std::int32_t seat : {0, 2}) {
            EXPECT_EQ(avatar(seat).plays,
                      c.applause ? std::vector<std::string>{once(Avatar::k_clapHappyLoop)} : std::vector<std::string>())
                << c.what;
            if (c.applause) {
                endOf(seat);
                EXPECT_EQ(machine(seat).activeStateId(), Machine::k_idle) << c.what;
            }
        }
        endOf(1);
        EXPECT_EQ(machine(1).activeStateId(), Machine::k_idle) << c.what;
    }
}

// The states that move by themselves when the show phase changes.
TEST_F(BehaviourTest, StatesMoveOnWhenThePhaseChanges) {
    struct Case {
        const char* what;
        std::int32_t from, phase, round, to;
    };
    const Case cases[] = {
        {"idle to the reaction at the reveal", Machine::k_idle, 6, 0, Machine::k_reaction},
        {"idle stays before it", Machine::k_idle, 5, 0, Machine::k_idle},
        {"the reaction to idle at the next question", Machine::k_reaction, 1, 0, Machine::k_idle},
        {"the reaction to the applause in a board round", Machine::k_reaction, 8, 1, Machine::k_applause},
        {"the reaction stays in a question round", Machine::k_reaction, 7, 2, Machine::k_reaction},
        {"the buzzer to answering when nobody buzzed", Machine::k_waitToBuzz, 2, 0, Machine::k_answer},
        {"the buzzer to answering when another buzzed", Machine::k_waitToBuzz, 4, 0, Machine::k_answer},
        {"the buzzer to answering in turn", Machine::k_waitToBuzz, 5, 2, Machine::k_answer},
        {"the buzzer stays while it is open", Machine::k_waitToBuzz, 1, 0, Machine::k_waitToBuzz},
        {"applause stays", Machine::k_applause, 6, 0, Machine::k_applause},
    };
    for (const Case& c : cases) {
        model().m_showPhase = 1;
        model().m_roundIndex = c.round;
        enter(0, c.from);
        model().m_showPhase = c.phase;
        machine(0).update(16);
        EXPECT_EQ(machine(0).activeStateId(), c.to) << c.what;
    }
}

// The end of a buzzer's hit-button animation opens the answers; at the board the press stops the
// board in the local game modes and the figure goes back to idle.
TEST_F(BehaviourTest, HittingTheButtonMovesOnAtTheAnimationsEnd) {
    model().m_showPhase = 1;
    std::int32_t phaseAtDispatch = -1;
    m_show.dispatchHook = [&] { phaseAtDispatch = m_show.phase; };
    enter(2, Machine::k_hitButton);
    EXPECT_TRUE(m_show.calls.empty());
    EXPECT_TRUE(avatar(2).fireEnd());
    EXPECT_EQ(machine(2).activeStateId(), Machine::k_hitButton) << "nothing runs on the reporting thread";
    m_dispatcher.runAll();
    EXPECT_EQ(m_show.calls, (std::vector<std::string>{"phase 3", "answersPending", "dispatch"}));
    EXPECT_EQ(phaseAtDispatch, 3);
    EXPECT_EQ(machine(2).activeStateId(), Machine::k_answer);

    for (const std::int32_t mode : {GMRGameModel::k_modeOnePlayer, GMRGameModel::k_modeOnline}) {
        m_show.calls.clear();
        model().setGameMode(mode);
        model().m_roundIndex = 3;
        model().m_showPhase = 13;
        enter(2, Machine::k_hitButton);
        EXPECT_EQ(m_show.calls, mode == GMRGameModel::k_modeOnline ? std::vector<std::string>()
                                                                   : std::vector<std::string>{"boardAction -1"});
        endOf(2);
        EXPECT_EQ(avatar(2).lastPlay(), loop(Avatar::k_idleLoop));
        EXPECT_EQ(machine(2).activeStateId(), Machine::k_hitButton);
        EXPECT_EQ(model().m_showPhase, 13);
    }
}

// A computer rolls once for every stretch of more than 300 ms of open buzzer window, whatever the
// frames that bring the time; with speed 10 every roll buzzes, so its key presses show the rolls.
TEST_F(BehaviourTest, AComputerRollsForItsBuzzEveryThreeHundredMilliseconds) {
    machine(1).m_buzzerSpeed = 10;
    std::vector<std::int32_t> pressedAt;
    std::int32_t now = 0;
    m_show.onKeyHook = [&](std::uint16_t key) {
        EXPECT_EQ(key, 0xA1);
        pressedAt.push_back(now);
    };
    enter(1, Machine::k_waitToBuzz);
    for (; now < 1000; ++now) machine(1).update(1);  // the host still reads: no roll
    EXPECT_TRUE(pressedAt.empty());
    m_show.buzzOpen = true;
    const std::int32_t opened = now;
    for (; now < opened + 3000; ++now) machine(1).update(1);
    std::vector<std::int32_t> expected;
    for (std::int32_t k = 1; k <= 9; ++k) expected.push_back(opened + 300 * k);
    EXPECT_EQ(pressedAt, expected) << "at most nine rolls in 3000 ms";

    // Frames of any sizes: roll k comes in the frame that brings the window past 300 k ms, so
    // the rolls keep their pace (the time a frame brings past a roll counts toward the next);
    // entering again starts the count afresh.
    const std::int32_t frames[] = {100, 100, 100, 100, 17, 250, 33, 120, 299, 1, 180, 64, 211, 300, 5};
    pressedAt.clear();
    enter(1, Machine::k_waitToBuzz);
    now = 0;
    std::vector<std::int32_t> frameOf;  // each press's frame length
    for (std::int32_t round = 0; round < 4; ++round)
        for (std::int32_t ms : frames) {
            now += ms;
            const std::size_t before = pressedAt.size();
            machine(1).update(ms);
            if (pressedAt.size() > before) frameOf.push_back(ms);
        }
    EXPECT_EQ(pressedAt.size(), static_cast<std::size_t>((now - 1) / 300));
    for (std::size_t k = 1; k <= pressedAt.size(); ++k) {
        const std::int32_t due = 300 * static_cast<std::int32_t>(k) + 1;  // more than 300 k ms
        EXPECT_GE(pressedAt[k - 1], due) << "roll " << k;
        EXPECT_LT(pressedAt[k - 1] - frameOf[k - 1], due) << "roll " << k;
    }
    EXPECT_EQ(pressedAt[0], 400) << "frames of 100 ms: at the fourth";

    // A human, a board round and a closed buzzer never roll.
    pressedAt.clear();
    machine(0).m_buzzerSpeed = 10;
    enter(0, Machine::k_waitToBuzz);
    for (int frame = 0; frame < 50; ++frame) machine(0).update(100);
    model().m_roundIndex = 1;
    enter(1, Machine::k_waitToBuzz);
    for (int frame = 0; frame < 50; ++frame) machine(1).update(100);
    EXPECT_TRUE(pressedAt.empty());
}

// A computer answers once, in its own window: as the buzzer in phase 4, in turn in phase 5.
TEST_F(BehaviourTest, AComputerAnswersOnlyInItsWindow) {
    machine(2).m_questionStrength = 10;
    showQuestion(2);
    struct Case {
        const char* what;
        std::int32_t phase, firstBuzzer, currentPlayer;
        bool answers;
    };
    const Case cases[] = {
        {"the buzzer", 4, 2, 0, true},    {"another buzzer", 4, 1, 2, false},       {"in turn", 5, 1, 2, true},
        {"not its turn", 5, 2, 1, false}, {"the answers not open", 3, 2, 2, false},
    };
    for (const Case& c : cases) {
        m_show.calls.clear();
        m_show.firstBuzzerSeat = c.firstBuzzer;
        m_show.currentPlayerSeat = c.currentPlayer;
        model().m_showPhase = c.phase;
        enter(2, Machine::k_answer);
        machine(2).update(16);
        machine(2).update(16);
        EXPECT_EQ(m_show.calls,
                  (c.answers ? std::vector<std::string>{"answerChosen 2", "recordAnswer"} : std::vector<std::string>()))
            << c.what;
    }
    // A human's machine leaves the answer to the human.
    m_show.calls.clear();
    m_show.firstBuzzerSeat = 0;
    model().m_showPhase = 4;
    enter(0, Machine::k_answer);
    machine(0).update(16);
    EXPECT_TRUE(m_show.calls.empty());
}

// Over many questions a computer buzzes on a roll and answers right as often as its strengths
// say (strength / 10), and a wrong answer is never the right one nor a hidden button.
TEST_F(BehaviourTest, BuzzRateAndAccuracyFollowTheStrengths) {
    constexpr int k_trials = 2000;
    std::printf("strength  buzz expected/measured  right expected/measured\n");
    for (std::int32_t strength = 1; strength <= 10; ++strength) {
        machine(1).m_buzzerSpeed = strength;
        machine(1).m_questionStrength = strength;
        int buzzes = 0, right = 0;
        m_show.onKeyHook = [&](std::uint16_t) { ++buzzes; };
        m_show.buzzOpen = true;
        m_show.answerVisible[3] = false;  // a removed wrong answer
        for (int trial = 0; trial < k_trials; ++trial) {
            model().m_showPhase = 1;
            enter(1, Machine::k_waitToBuzz);
            machine(1).update(301);  // one roll

            showQuestion(trial % 3);
            m_show.calls.clear();
            m_show.firstBuzzerSeat = 1;
            model().m_showPhase = 4;
            enter(1, Machine::k_answer);
            machine(1).update(16);
            ASSERT_EQ(m_show.calls.size(), 2u);
            if (m_show.answerChosen == trial % 3) ++right;
            ASSERT_NE(m_show.answerChosen, 3) << "a hidden button";
        }
        const double buzzRate = double(buzzes) / k_trials, accuracy = double(right) / k_trials;
        std::printf("%8d  %8.2f / %-8.3f       %8.2f / %-8.3f\n", strength, strength / 10.0, buzzRate, strength / 10.0,
                    accuracy);
        EXPECT_NEAR(buzzRate, strength / 10.0, 0.04) << strength;
        EXPECT_NEAR(accuracy, strength / 10.0, 0.04) << strength;
    }
}

// Square values for the decision: amounts by type, moves followed, the special kinds.
TEST(SpinOrPassValue, SquaresAreValuedByTheirKind) {
    std::vector<std::int32_t> amounts(46, 0);
    for (std::int32_t k = 0; k < 46; ++k) amounts[k] = 100 * k;
    struct Case {
        const char* what;
        std::vector<std::pair<std::int32_t, std::int32_t>> squares;  // position, type (the rest 0)
        std::int32_t position, winnings, value;
    };
    const Case cases[] = {
        {"an amount", {{3, 5}}, 3, 0, 500},
        {"kind 7", {{3, 7}}, 3, 0, 2000},
        {"kind 11", {{3, 11}}, 3, 0, 0},
        {"kind 15 doubles the winnings", {{3, 15}}, 3, 1234, 2468},
        {"kinds 19 and 20", {{3, 19}}, 3, 0, 0},
        {"kind 46 and above", {{3, 46}}, 3, 0, 0},
        {"kind 10 across the board", {{3, 10}, {11, 6}}, 3, 0, 600},
        {"kind 10 on the short sides", {{7, 10}, {16, 4}}, 7, 0, 400},
        {"kind 12 two on", {{17, 12}, {1, 3}}, 17, 0, 300},
        {"kind 16 two back", {{1, 16}, {17, 3}}, 1, 0, 300},
        {"chains are followed", {{2, 12}, {4, 10}, {10, 2}}, 2, 0, 200},
        {"a chain that comes back is worth 0", {{2, 12}, {4, 16}}, 2, 0, 0},
        {"kind 14: the best of squares 9 to 14", {{2, 14}, {9, 6}, {14, 5}, {15, 45}}, 2, 0, 600},
        {"kind 14: squares 14 to 0", {{7, 14}, {0, 21}, {1, 30}}, 7, 0, 2100},
        {"kind 17: the one spin neighbour", {{5, 17}, {4, 8}, {6, 30}}, 5, 0, 800},
        {"kind 17: no spin neighbour, the larger", {{5, 17}, {4, 3}, {6, 30}}, 5, 0, 3000},
        {"kind 17: two spin neighbours, the larger", {{5, 17}, {4, 40}, {6, 9}}, 5, 0, 4000},
    };
    for (const Case& c : cases) {
        std::vector<std::int32_t> board(18, 0);
        for (const auto& [position, type] : c.squares) board[position] = type;
        EXPECT_EQ(squareValueForDecision(board, c.position, amounts, c.winnings), c.value) << c.what;
    }
}

// A computer spins while five times the boards' average square is worth more than its winnings.
TEST_F(BehaviourTest, AComputerSpinsOrPassesByTheBoardsWorth) {
    model().m_roundIndex = 1;
    model().m_showPhase = 13;
    m_show.values = std::vector<std::int32_t>(46, 0);
    m_show.values[5] = 1000;
    m_show.boards.assign(3, std::vector<std::int32_t>(18, 5));  // sum 54000: worth 5000
    struct Case {
        std::int32_t winnings;
        const char* action;
    };
    for (const Case& c : {Case{4999, "action 6"}, Case{5000, "action 7"}, Case{0, "action 6"}}) {
        m_show.calls.clear();
        contestant(1).m_winnings = c.winnings;
        enter(1, Machine::k_spinOrPass);
        machine(1).update(499);
        EXPECT_TRUE(m_show.calls.empty()) << "it thinks for 500 ms";
        machine(1).update(1);
        machine(1).update(1000);
        EXPECT_EQ(m_show.calls, (std::vector<std::string>{c.action})) << c.winnings;
    }
    // Boards worth nothing: even a contestant without winnings passes.
    m_show.calls.clear();
    m_show.boards.assign(3, std::vector<std::int32_t>(18, 11));
    contestant(1).m_winnings = 0;
    enter(1, Machine::k_spinOrPass);
    machine(1).update(500);
    EXPECT_EQ(m_show.calls, (std::vector<std::string>{"action 7"}));
}

TEST_F(BehaviourTest, TheSpinOrPassDecisionComesAsTheShowAsks) {
    model().m_roundIndex = 3;
    model().m_showPhase = 13;
    m_show.values = std::vector<std::int32_t>(46, 0);
    m_show.values[5] = 1000;
    m_show.boards.assign(3, std::vector<std::int32_t>(18, 5));

    // A skipped turn decides at once, with no thinking.
    m_show.skip = true;
    enter(2, Machine::k_spinOrPass);
    EXPECT_EQ(m_show.calls, (std::vector<std::string>{"action 6"}));
    EXPECT_TRUE(avatar(2).plays.empty());
    machine(2).update(1000);
    EXPECT_EQ(m_show.calls.size(), 1u);

    // The guest of show 7 strikes a pose first and decides when it ends, once a round.
    m_show = RecordingShow();
    m_show.values = std::vector<std::int32_t>(46, 0);
    m_show.values[5] = 1000;
    m_show.boards.assign(3, std::vector<std::int32_t>(18, 5));
    model().setShowNumber(7);
    enter(1, Machine::k_spinOrPass);
    machine(1).update(1000);
    EXPECT_EQ(m_show.calls, (std::vector<std::string>{"guestPose blend"}));
    endOf(1);
    EXPECT_EQ(m_show.calls, (std::vector<std::string>{"guestPose blend", "action 6"}));
    m_show.calls.clear();
    enter(1, Machine::k_spinOrPass);
    machine(1).update(500);
    EXPECT_EQ(m_show.calls, (std::vector<std::string>{"action 6"}));

    // A human only thinks; online, nothing is delivered.
    m_show.calls.clear();
    enter(0, Machine::k_spinOrPass);
    machine(0).update(5000);
    model().setGameMode(GMRGameModel::k_modeOnline);
    enter(2, Machine::k_spinOrPass);
    machine(2).update(5000);
    EXPECT_TRUE(m_show.calls.empty());
}

// The guest's decision at the end of its pose comes only while its turn is still open (the
// spin-or-pass state in the choosing phase): once a time-up has spun for it, or the turn has moved
// on, the pose's end decides nothing (it once handed a spin or a pass to the turn after).
TEST_F(BehaviourTest, TheGuestDecidesAtItsPosesEndOnlyWhileItsTurnIsOpen) {
    model().m_roundIndex = 3;
    model().setShowNumber(7);
    const struct {
        const char* what;
        std::function<void()> meanwhile;
        bool decides;
    } cases[] = {
        {"the turn still open", [] {}, true},
        {"a time-up spun for it",
         [&] {
             model().m_showPhase = 8;
             machine(1).switchTo(Machine::k_waitToBuzz);
         },
         false},
        {"the show moved on to the next turn", [&] { model().m_showPhase = 8; }, false},
        {"the contestant was sent idle", [&] { machine(1).switchTo(Machine::k_idle); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_show = RecordingShow();
        m_show.values = std::vector<std::int32_t>(46, 0);
        m_show.values[5] = 1000;
        m_show.boards.assign(3, std::vector<std::int32_t>(18, 5));
        model().m_showPhase = 13;
        enter(1, Machine::k_spinOrPass);
        c.meanwhile();
        endOf(1);
        const std::vector<std::string> decided{"guestPose blend", "action 6"};
        EXPECT_EQ(m_show.calls, c.decides ? decided : std::vector<std::string>{"guestPose blend"});
    }
}

// The avatar reports ends on the drawing thread: each report's step runs later, on the
// application thread, in the order of the reports; a report for a machine that is gone does
// nothing.
TEST_F(BehaviourTest, EndReportsRunOnTheApplicationThreadInReportOrder) {
    std::vector<std::string> order;
    model().m_showPhase = 1;
    enter(1, Machine::k_passState);  // its end: back to the idle state
    enter(2, Machine::k_hitButton);  // its end: the answers open
    const std::thread::id application = std::this_thread::get_id();
    std::thread drawing([&] {
        EXPECT_TRUE(avatar(2).fireEnd());
        EXPECT_TRUE(avatar(1).fireEnd());
    });
    drawing.join();
    EXPECT_EQ(machine(1).activeStateId(), Machine::k_passState);
    EXPECT_EQ(machine(2).activeStateId(), Machine::k_hitButton);
    ASSERT_EQ(m_dispatcher.pending(), 2u);
    std::int32_t phaseSeenBySeat1 = -1;
    m_show.dispatchHook = [&] {
        EXPECT_EQ(std::this_thread::get_id(), application);
        order.push_back("dispatch");
        phaseSeenBySeat1 = machine(1).activeStateId();
    };
    m_dispatcher.runAll();
    EXPECT_EQ(order, (std::vector<std::string>{"dispatch"}));
    EXPECT_EQ(phaseSeenBySeat1, Machine::k_passState) << "seat 2's end was reported first";
    EXPECT_EQ(machine(1).activeStateId(), Machine::k_idle);
    EXPECT_EQ(machine(2).activeStateId(), Machine::k_answer);

    // Many reports from another thread arrive whole and in order.
    enter(1, Machine::k_reaction);
    std::thread burst([&] {
        for (int i = 0; i < 200; ++i) avatar(1).fireEnd();
    });
    burst.join();
    EXPECT_EQ(m_dispatcher.pending(), 200u);
    avatar(1).plays.clear();
    m_dispatcher.runAll();
    EXPECT_EQ(avatar(1).plays.size(), 200u);

    // The contestants go; their avatars still report.
    enter(1, Machine::k_passState);
    model().contestants().clear();
    EXPECT_TRUE(m_avatars[1].fireEnd());
    EXPECT_EQ(m_dispatcher.runAll(), 1u);
}

}  // namespace
