// The question round on the show harness: whole rounds of scripted humans and seeded computers
// read back from the show's trace, the typing of the question text, the markers and the reveal,
// and a frame of the question panel on the pack.
#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "Agnostic/Model/AvatarBehaviourMachine.h"
#include "Agnostic/Screens/Interactive/ScreenHelpers.h"
#include "Audio/FAudioModule.h"
#include "Graph/FImageWidget.h"
#include "Graph/FSceneGroup2D.h"
#include "Graph/FTextWidget.h"
#include "Graph/FVideoAsset.h"
#include "Graph/SceneProxy.h"
#include "Support/Engine/Milestones.h"
#include "Support/Engine/ShowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

using showharness::ShowHarness;
namespace gs = layouts::gamescreen;
namespace qr = layouts::gamescreen::questionround;

namespace {

constexpr std::uint16_t k_seatKeys[3] = {GMRGameModel::k_keySpace, GMRGameModel::computerHotKey(1),
                                         GMRGameModel::computerHotKey(2)};

// What a scripted human does in one answer window.
enum class Choice { k_right, k_wrong, k_silent };

// One question as the trace tells it.
struct QuestionRecord {
    std::int32_t correct = -1;
    std::int32_t buzzer = -1;
    std::vector<std::pair<std::int32_t, std::int32_t>> answers;  // seat, answer, in scoring order
    std::vector<std::int32_t> hidden;
    std::map<std::int32_t, std::int32_t> timeUps;  // seat -> the answer given
    std::vector<std::int32_t> countdown;
    std::vector<std::pair<std::int32_t, std::int32_t>> markers;  // answer, level
    std::int32_t revealed = -1;
    std::vector<std::pair<std::int32_t, std::int32_t>> announced;  // seat, spins
    std::vector<std::int32_t> phases;
    std::set<std::int32_t> hitButton;  // seats whose machine entered the hit-the-button state
};

// The round's questions, cut from the trace at each question shown; stops at the next round.
std::vector<QuestionRecord> questionsOf(const std::vector<ShowEvent>& events) {
    std::vector<QuestionRecord> found;
    for (const ShowEvent& e : events) {
        if (e.kind == ShowEvent::k_round) break;
        if (e.kind == ShowEvent::k_question) {
            found.emplace_back();
            found.back().correct = e.b;
            continue;
        }
        if (found.empty()) continue;
        QuestionRecord& q = found.back();
        switch (e.kind) {
            case ShowEvent::k_buzz:
                q.buzzer = e.a;
                break;
            case ShowEvent::k_answer:
                q.answers.emplace_back(e.a, e.b);
                break;
            case ShowEvent::k_hiddenAnswer:
                q.hidden.push_back(e.a);
                break;
            case ShowEvent::k_timeUp:
                q.timeUps[e.a] = e.b;
                break;
            case ShowEvent::k_countdown:
                q.countdown.push_back(e.a);
                break;
            case ShowEvent::k_marker:
                q.markers.emplace_back(e.a, e.b);
                break;
            case ShowEvent::k_reveal:
                q.revealed = e.a;
                break;
            case ShowEvent::k_announce:
                q.announced.emplace_back(e.a, e.b);
                break;
            case ShowEvent::k_phase:
                q.phases.push_back(e.a);
                break;
            case ShowEvent::k_avatarState:
                if (e.b == AvatarBehaviourMachine::k_hitButton) q.hitButton.insert(e.a);
                break;
            default:
                break;
        }
    }
    return found;
}

// The rules of a question, checked on its record: every contestant in play answers once, the
// buzzer first and the others by seat; a time-up answer and the hidden answer are never the
// right one (nor, after a wrong buzzer, the buzzer's); the reveal shows the right answer; the
// right contestants are announced in seat order with 3 spins for the buzzer and 1 for the others;
// each marker's level counts the markers already on its answer.
void checkRules(const QuestionRecord& q, std::int32_t seats, std::size_t index) {
    SCOPED_TRACE("question " + std::to_string(index));
    ASSERT_GE(q.correct, 0);
    ASSERT_EQ(q.answers.size(), static_cast<std::size_t>(seats));
    std::vector<std::int32_t> order;
    for (const auto& [seat, answer] : q.answers) order.push_back(seat);
    std::vector<std::int32_t> expected;
    if (q.buzzer >= 0) expected.push_back(q.buzzer);
    for (std::int32_t seat = 0; seat < seats; ++seat)
        if (seat != q.buzzer) expected.push_back(seat);
    EXPECT_EQ(order, expected);
    ASSERT_EQ(q.hidden.size(), 1u);
    EXPECT_NE(q.hidden[0], q.correct);
    if (q.buzzer >= 0 && q.answers[0].second != q.correct) {
        EXPECT_NE(q.hidden[0], q.answers[0].second);
    }
    // No one who chose after the removal chose the hidden answer (a time-up's draw may).
    for (std::size_t i = q.buzzer >= 0 ? 1 : 0; i < q.answers.size(); ++i)
        if (!q.timeUps.count(q.answers[i].first)) {
            EXPECT_NE(q.answers[i].second, q.hidden[0]) << "seat " << q.answers[i].first;
        }
    for (const auto& [seat, answer] : q.timeUps) EXPECT_NE(answer, q.correct) << "time-up of seat " << seat;
    EXPECT_EQ(q.markers.size(), q.answers.size() - q.timeUps.size());
    // A marker stacks on the markers already on its answer; a time-up's drawn answer has none.
    std::map<std::int32_t, std::int32_t> onAnswer;
    for (const auto& [answer, level] : q.markers) EXPECT_EQ(level, std::min(onAnswer[answer]++, 2)) << answer;
    EXPECT_EQ(q.revealed, q.correct);
    std::vector<std::pair<std::int32_t, std::int32_t>> announced;
    for (std::int32_t seat = 0; seat < seats; ++seat) {
        const auto it =
            std::find_if(q.answers.begin(), q.answers.end(), [&](const auto& a) { return a.first == seat; });
        if (it != q.answers.end() && it->second == q.correct) announced.emplace_back(seat, seat == q.buzzer ? 3 : 1);
    }
    EXPECT_EQ(q.announced, announced);
    if (q.buzzer >= 0) {
        // Buzzed, the buzzer hits the button (its machine then writes phase 3 through the screen
        // and runs the dispatcher), then its answer window.
        const auto at = std::find(q.phases.begin(), q.phases.end(), GameScreen::k_buzzed);
        ASSERT_NE(at, q.phases.end());
        ASSERT_GT(q.phases.end() - at, 2);
        EXPECT_EQ(*(at + 1), GameScreen::k_buzzerAtButton);
        EXPECT_EQ(*(at + 2), GameScreen::k_buzzerAnswering);
        EXPECT_TRUE(q.hitButton.count(q.buzzer));
    }
}

// Plays the humans of a show by a script: for question q, the seat that buzzes (-1 none) and
// what each human seat does in its answer window.
struct HumanScript {
    std::vector<std::int32_t> buzzers;
    std::vector<std::array<Choice, 3>> choices;
};

class RoundPlayer {
public:
    RoundPlayer(ShowHarness& harness, HumanScript script) : m_harness(harness), m_script(std::move(script)) {}

    // Plays until the first question round is over; false when it did not end in time.
    bool playFirstRound() {
        return m_harness.runUntil(
            [&] {
                act();
                return !m_harness.eventsOf(ShowEvent::k_round).empty();
            },
            600000);
    }

private:
    void act() {
        GameScreen& show = m_harness.show();
        GMRGameModel& model = m_harness.model();
        const std::size_t q = m_harness.eventsOf(ShowEvent::k_question).size();
        if (q == 0 || q > m_script.buzzers.size()) return;
        const std::int32_t phase = model.m_showPhase;
        if (phase == GameScreen::k_buzzersOpen && show.isBuzzOpen() && m_buzzed < q) {
            m_buzzed = q;
            const std::int32_t seat = m_script.buzzers[q - 1];
            if (seat >= 0) m_harness.screens().keyDown(k_seatKeys[seat]);
            return;
        }
        if ((phase != GameScreen::k_buzzerAnswering && phase != GameScreen::k_answeringInTurn) ||
            show.countdownValue() != 9)
            return;
        const std::int32_t seat = phase == GameScreen::k_buzzerAnswering ? model.m_stageManager.m_firstBuzzer
                                                                         : model.m_stageManager.m_currentPlayer;
        const std::pair<std::size_t, std::int32_t> window{q, seat};
        if (seat < 0 || m_answered.count(window)) return;
        m_answered.insert(window);
        const std::int32_t right = model.m_questionList.currentQuestion()->m_correctPosition;
        switch (m_script.choices[q - 1][static_cast<std::size_t>(seat)]) {
            case Choice::k_right:
                show.takeAnswerClick(right);
                break;
            case Choice::k_wrong:
                for (std::int32_t a = 0; a < 4; ++a) {
                    if (a != right && show.isAnswerButtonShown(a)) {
                        show.takeAnswerClick(a);
                        break;
                    }
                }
                break;
            case Choice::k_silent:
                break;
        }
    }

    ShowHarness& m_harness;
    HumanScript m_script;
    std::size_t m_buzzed = 0;
    std::set<std::pair<std::size_t, std::int32_t>> m_answered;
};

std::int32_t earnedBy(const std::vector<QuestionRecord>& questions, std::int32_t seat) {
    std::int32_t spins = 0;
    for (const QuestionRecord& q : questions)
        for (const auto& [s, n] : q.announced) spins += s == seat ? n : 0;
    return spins;
}

}  // namespace

// Mode 2: before the first question each human in turn reads in the caption which key buzzes for
// its seat.
TEST(QuestionRound, ALocalShowTellsEachHumanItsBuzzerKeyInTheCaption) {
    showharness::Options options;
    options.gameMode = GMRGameModelBase::k_modeLocalPlayers;
    options.playerCount = 3;
    ShowHarness harness(options);
    harness.startShow();
    auto* caption = dynamic_cast<FTextWidget*>(harness.show().keyedObject(gs::k_hostCaption));
    ASSERT_NE(caption, nullptr);
    std::vector<std::string> shown;
    ASSERT_TRUE(harness.runUntil(
        [&] {
            if (caption->isVisible() && caption->getText()) {
                const std::string text = caption->getText()->toUtf8();
                if (text.rfind("Player ", 0) == 0 && (shown.empty() || shown.back() != text)) shown.push_back(text);
            }
            return harness.model().m_showPhase == GameScreen::k_buzzersOpen;
        },
        120000));
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Player 1: press Shift to buzz in", "Player 2: press the space bar to buzz in",
                                        "Player 3: press Enter to buzz in"}));
}

// Mode 2, three humans at one keyboard: a wrong buzzer, a right buzzer, nobody buzzing with all
// three right on one answer, and silent players whose time runs out.
TEST(QuestionRound, ThreeHumansPlayARoundByTheRules) {
    showharness::Options options;
    options.gameMode = GMRGameModelBase::k_modeLocalPlayers;
    options.playerCount = 3;
    ShowHarness harness(options);
    harness.startShow();
    using C = Choice;
    HumanScript script{{1, 2, -1, -1},
                       {{C::k_right, C::k_wrong, C::k_silent},
                        {C::k_wrong, C::k_right, C::k_right},
                        {C::k_right, C::k_right, C::k_right},
                        {C::k_silent, C::k_wrong, C::k_silent}}};
    RoundPlayer player(harness, script);
    ASSERT_TRUE(player.playFirstRound());
    const std::vector<QuestionRecord> questions = questionsOf(harness.events());
    ASSERT_EQ(questions.size(), static_cast<std::size_t>(harness.model().m_questionList.m_perRound));
    for (std::size_t i = 0; i < questions.size(); ++i) checkRules(questions[i], 3, i);

    // The first question: seat 1 buzzed wrong, seat 0 right, seat 2 timed out after 9 .. 0.
    EXPECT_EQ(questions[0].buzzer, 1);
    EXPECT_EQ(questions[0].announced, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 1}}));
    EXPECT_EQ(questions[0].timeUps.count(2), 1u);
    EXPECT_EQ(questions[0].countdown, (std::vector<std::int32_t>{9, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    // The second: a right buzzer earns 3, the two others right 1 each.
    EXPECT_EQ(questions[1].announced, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 1}, {2, 3}}));
    // The third: nobody buzzed, all three on the right answer: markers stacked 0, 1, 2 and
    // three announcements in seat order.
    EXPECT_EQ(questions[2].buzzer, -1);
    EXPECT_EQ(questions[2].markers,
              (std::vector<std::pair<std::int32_t, std::int32_t>>{
                  {questions[2].correct, 0}, {questions[2].correct, 1}, {questions[2].correct, 2}}));
    EXPECT_EQ(questions[2].announced, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 1}, {1, 1}, {2, 1}}));
    // The fourth: nobody right, nobody announced; two time-ups.
    EXPECT_TRUE(questions[3].announced.empty());
    EXPECT_EQ(questions[3].timeUps.size(), 2u);
    // The spins announced are the spins scored.
    for (std::int32_t seat = 0; seat < 3; ++seat)
        EXPECT_EQ(harness.model().contestantInSeat(seat)->m_earnedSpins, earnedBy(questions, seat)) << seat;
    // After the round's last question the show moves on to the next round.
    EXPECT_EQ(harness.eventsOf(ShowEvent::k_round).front(), (ShowEvent{ShowEvent::k_round, 1, 0}));
}

// Mode 0: a scripted human and two seeded computers of middling strength, over several seeds:
// the computers buzz after the reading and answer by their rolls; the rules hold for every question.
TEST(QuestionRound, AHumanAndTwoComputersPlayARoundByTheRules) {
    std::int32_t computerBuzzes = 0, wrongComputers = 0;
    for (std::uint32_t seed : {3u, 11u, 29u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        showharness::Options options;
        options.seed = seed;
        options.buzzerSpeed = 2;
        options.questionStrength = 5;
        ShowHarness harness(options);
        harness.startShow();
        using C = Choice;
        HumanScript script{{-1, 0, -1, -1},
                           {{C::k_right, C::k_right, C::k_right},
                            {C::k_right, C::k_right, C::k_right},
                            {C::k_silent, C::k_right, C::k_right},
                            {C::k_wrong, C::k_right, C::k_right}}};
        RoundPlayer player(harness, script);
        ASSERT_TRUE(player.playFirstRound());
        const std::vector<QuestionRecord> questions = questionsOf(harness.events());
        ASSERT_EQ(questions.size(), static_cast<std::size_t>(harness.model().m_questionList.m_perRound));
        for (std::size_t i = 0; i < questions.size(); ++i) {
            checkRules(questions[i], 3, i);
            computerBuzzes += questions[i].buzzer > 0 ? 1 : 0;
            for (const auto& [seat, answer] : questions[i].answers)
                wrongComputers += seat > 0 && answer != questions[i].correct ? 1 : 0;
            // Computers never run out of time; only the silent human does.
            for (const auto& [seat, answer] : questions[i].timeUps) EXPECT_EQ(seat, 0);
        }
        for (std::int32_t seat = 0; seat < 3; ++seat)
            EXPECT_EQ(harness.model().contestantInSeat(seat)->m_earnedSpins, earnedBy(questions, seat)) << seat;
    }
    // Over the seeds the computers both buzzed and missed (buzz 2 in 10 a roll, right 5 in 10).
    EXPECT_GT(computerBuzzes, 0);
    EXPECT_GT(wrongComputers, 0);
}

namespace {

class QuestionPanelTest : public testing::Test {
protected:
    QuestionPanelTest() { m_harness.startShow(); }
    GameScreen& show() { return m_harness.show(); }
    GMRGameModel& model() { return m_harness.model(); }
    bool runUntil(const std::function<bool()>& done, std::uint32_t limitMs = 60000) {
        const bool reached = m_harness.runUntil(done, limitMs) || done();
        m_harness.settle();
        return reached;
    }
    bool atBuzzerWindow() { return model().m_showPhase == GameScreen::k_buzzersOpen && show().isBuzzOpen(); }
    // The human buzzes as soon as the buzzers open and picks the right answer: its index (-1
    // when the window never came).
    std::int32_t buzzAndPickTheRightAnswer() {
        if (!runUntil([&] { return atBuzzerWindow(); })) return -1;
        show().onKey(GMRGameModel::k_keySpace);
        if (!runUntil([&] { return model().m_showPhase == GameScreen::k_buzzerAnswering; })) return -1;
        const std::int32_t right = model().m_questionList.currentQuestion()->m_correctPosition;
        show().takeAnswerClick(right);
        m_harness.settle();
        return right;
    }
    // The picture a keyed image widget shows, and the folder's picture or movie of an id.
    FImage* shownBy(std::int32_t key) {
        auto* widget = dynamic_cast<FImageWidget*>(show().keyedObject(key));
        return widget ? widget->image().get() : nullptr;
    }
    FImage* folderPicture(std::int32_t id) { return show().picture(id).get(); }
    FAsset* folderAsset(std::int32_t id) {
        const layouts::ObjectHandle* handle = m_harness.show().objectById(id);
        return handle ? startup::assetOf<FAsset>(*handle).get() : nullptr;
    }
    // The asset a proxy shows (null for another picture).
    static FAsset* movieShownBy(FImage* image) {
        auto* proxy = dynamic_cast<SceneProxy*>(image);
        return proxy ? proxy->getTargetRef().get() : nullptr;
    }
    FPoint centreOf(const FRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    // The question the show will ask next.
    Question& nextQuestion() {
        const auto& pool = model().m_questionList.questions();
        return *pool[(model().m_questionList.currentIndex() + 1) % pool.size()];
    }

    ShowHarness m_harness;
};

}  // namespace

// The text types one character a step while the buzzers are open, stops where it was at a buzz
// and shows whole when the others' turns begin.
TEST_F(QuestionPanelTest, TheTextTypesUntilABuzzAndShowsWholeForTheOthersTurns) {
    ASSERT_TRUE(runUntil([&] { return show().isTyping() && show().visibleChars() >= 3; }));
    const std::int32_t length = static_cast<std::int32_t>(model().m_questionList.currentQuestion()->m_text->size());
    ASSERT_GT(show().msPerChar(), 0);
    ASSERT_LT(show().visibleChars(), length);
    show().onKey(GMRGameModel::k_keySpace);
    m_harness.settle();
    const std::int32_t frozen = show().visibleChars();
    ASSERT_TRUE(runUntil([&] { return model().m_showPhase == GameScreen::k_buzzerAnswering; }));
    EXPECT_EQ(show().visibleChars(), frozen);
    show().takeAnswerClick(0);
    ASSERT_TRUE(runUntil([&] { return model().m_showPhase == GameScreen::k_answeringInTurn; }));
    ASSERT_TRUE(runUntil([&] { return show().visibleChars() == length + 1; }, 1000));
    EXPECT_FALSE(show().isTyping());
}

// With nobody buzzing, the text is whole when half of the host's reading has played, on the
// timer's rhythm: a character does not wait for a turn of the application thread before the next
// one is timed (it once did, and the text was whole at about two thirds of the reading).
TEST_F(QuestionPanelTest, TheTextIsWholeAtHalfTheHostsReading) {
    ASSERT_TRUE(runUntil([&] { return show().isTyping(); }));
    const auto questions = m_harness.eventsOf(ShowEvent::k_question);
    ASSERT_EQ(questions.size(), 1u);
    const FSharedPtr<Question> question = model().m_questionList.currentQuestion();
    const std::int32_t length = static_cast<std::int32_t>(question->m_text->size());
    const std::int32_t clipMs = question->getQuestionClip(show())->m_length;
    ASSERT_GT(length, 10);
    ASSERT_GT(show().msPerChar(), 0);
    const std::uint32_t start = m_harness.showTime();
    ASSERT_TRUE(runUntil([&] { return show().visibleChars() >= length; }, static_cast<std::uint32_t>(clipMs)));
    ASSERT_EQ(model().m_showPhase, GameScreen::k_buzzersOpen);
    const std::uint32_t whole = m_harness.showTime() - start;
    // The typing's own steps (each truncated to whole milliseconds), give or take a frame.
    const std::uint32_t due = static_cast<std::uint32_t>(show().msPerChar() * length);
    EXPECT_LE(whole, due + 2 * FApplicationModule::k_periodMs) << "a reading of " << clipMs << " ms";
    EXPECT_GE(whole + FApplicationModule::k_periodMs, due);
}

// After a buzz the text shows whole only once the others' turns begin (phase 2, before the next
// answer window); in a buzz's phases and in the answer windows it stays where the buzz left it.
TEST_F(QuestionPanelTest, AfterABuzzOnlyTheOthersTurnsShowTheWholeText) {
    ASSERT_TRUE(runUntil([&] { return show().isTyping() && show().visibleChars() >= 3; }));
    const std::int32_t length = static_cast<std::int32_t>(model().m_questionList.currentQuestion()->m_text->size());
    show().onKey(GMRGameModel::k_keySpace);
    m_harness.settle();
    const std::int32_t frozen = show().visibleChars();
    ASSERT_LT(frozen, length);
    for (std::int32_t phase : {GameScreen::k_buzzed, GameScreen::k_buzzerAtButton, GameScreen::k_buzzerAnswering,
                               GameScreen::k_answeringInTurn, GameScreen::k_nextInTurn}) {
        show().setPhase(phase);
        show().typeQuestionText();
        EXPECT_EQ(show().visibleChars(), frozen) << phase;
    }
    show().setPhase(GameScreen::k_nobodyBuzzed);
    show().typeQuestionText();
    EXPECT_EQ(show().visibleChars(), length + 1);
}

// An empty question text has nothing to type: it shows whole at once, with no typing step
// (the step is the clip's half length divided by the text's length).
TEST_F(QuestionPanelTest, AnEmptyQuestionTextShowsWholeAtOnce) {
    nextQuestion().m_text = makeSharedPtr<FString>();
    ASSERT_TRUE(runUntil([&] { return atBuzzerWindow(); }));
    EXPECT_EQ(model().m_questionList.currentQuestion()->m_text->size(), 0u);
    EXPECT_EQ(show().msPerChar(), 0);
    EXPECT_EQ(show().visibleChars(), 1);
    EXPECT_FALSE(show().isTyping());
}

// The marker lands on the chosen answer before the answer is scored; the reveal shows the right
// answer over its button and goes with the markers once the next question starts.
TEST_F(QuestionPanelTest, MarkersLandBeforeScoringAndTheRevealClearsAfter) {
    const std::int32_t right = buzzAndPickTheRightAnswer();
    ASSERT_GE(right, 0);
    EXPECT_FALSE(show().isAnswerButtonEnabled(right));
    // Mid-flight: shown, not yet scored.
    m_harness.screens().run(200);
    m_harness.settle();
    EXPECT_TRUE(show().isMarkerShown(right, 0));
    EXPECT_EQ(model().contestantInSeat(0)->m_answer, -1);
    ASSERT_TRUE(runUntil([&] { return model().contestantInSeat(0)->m_answer == right; }));
    EXPECT_EQ(model().contestantInSeat(0)->m_earnedSpins, 3);
    ASSERT_TRUE(runUntil([&] { return model().m_showPhase == GameScreen::k_afterReveal; }));
    EXPECT_TRUE(show().isRevealShown());
    if (const char* folder = std::getenv("GLINTMOOR_SCREEN_PICTURES"))
        m_harness.screens().savePicture(std::filesystem::path(folder) / "game_question_reveal.png");
    EXPECT_TRUE(show().isMarkerShown(right, 0));
    ASSERT_TRUE(runUntil([&] { return m_harness.eventsOf(ShowEvent::k_question).size() == 2; }));
    EXPECT_FALSE(show().isRevealShown());
    for (std::int32_t a = 0; a < 4; ++a)
        for (std::int32_t l = 0; l < 3; ++l) EXPECT_FALSE(show().isMarkerShown(a, l)) << a << " " << l;
}

// The buzzers open as the question panel swoops in, but a key or a click buzzes only once the
// question is on the screen: nobody answers a question not yet shown.
TEST_F(QuestionPanelTest, NoBuzzBeforeTheQuestionIsShown) {
    ASSERT_TRUE(runUntil([&] { return model().m_showPhase == GameScreen::k_buzzersOpen; }));
    ASSERT_TRUE(m_harness.eventsOf(ShowEvent::k_question).empty());
    show().onKey(GMRGameModel::k_keySpace);
    show().onPointerUp(0, 0, {400, 300});
    m_harness.settle();
    EXPECT_TRUE(m_harness.eventsOf(ShowEvent::k_buzz).empty());
    EXPECT_EQ(model().m_showPhase, GameScreen::k_buzzersOpen);
    ASSERT_TRUE(runUntil([&] { return !m_harness.eventsOf(ShowEvent::k_question).empty(); }));
    show().onKey(GMRGameModel::k_keySpace);
    m_harness.settle();
    EXPECT_EQ(m_harness.eventsOf(ShowEvent::k_buzz).size(), 1u);
}

// The answer a human picks shows the human's chosen look for a while; a computer points at its
// answer (its arm turned by the angle of its seat, answer and level, playing the folder's movie
// of that seat and answer) before its marker leaves, and its answer shows the computer's chosen
// look; the reveal's bursts turn over the right answer until the next question. Set
// GLINTMOOR_SCREEN_PICTURES to a folder to keep the frames.
TEST_F(QuestionPanelTest, ChosenLookComputersArmAndTheRevealsBursts) {
    const char* folder = std::getenv("GLINTMOOR_SCREEN_PICTURES");
    const auto keep = [&](const char* name) {
        if (folder) m_harness.screens().savePicture(std::filesystem::path(folder) / name);
    };
    const std::int32_t right = buzzAndPickTheRightAnswer();
    ASSERT_GE(right, 0);
    EXPECT_TRUE(show().isChosenLookShown(right));
    EXPECT_EQ(show().answerLook(right), show().lookOf(qr::k_humanChosenLook));
    m_harness.screens().run(100);
    keep("game_question_chosen.png");

    ASSERT_TRUE(runUntil([&] { return show().isPointerShown(1) || show().isPointerShown(2); }));
    const std::int32_t seat = show().isPointerShown(1) ? 1 : 2;
    const ShowEvent marker = m_harness.eventsOf(ShowEvent::k_marker).back();
    EXPECT_FLOAT_EQ(show().armAngle(), qr::k_armAngles[seat][marker.a][marker.b]);
    auto* arm = dynamic_cast<FImageWidget*>(show().keyedObject(gs::k_firstArm + 2 * seat + marker.a / 2));
    ASSERT_NE(arm, nullptr);
    EXPECT_TRUE(arm->isVisible());
    EXPECT_EQ(movieShownBy(arm->image().get()), folderAsset(qr::k_firstArmFrames + 4 * seat + marker.a));
    m_harness.screens().run(600);  // the arm has reached out; its marker flies
    keep("game_question_arm.png");
    m_harness.settle();
    EXPECT_EQ(show().answerLook(marker.a), show().lookOf(qr::k_computerChosenLook));
    ASSERT_TRUE(runUntil([&] { return !show().isPointerShown(1) && !show().isPointerShown(2); }, 1500));

    ASSERT_TRUE(runUntil([&] { return model().m_showPhase == GameScreen::k_afterReveal; }));
    EXPECT_TRUE(show().areRevealBurstsShown());
    m_harness.screens().run(500);
    keep("game_question_bursts.png");
    ASSERT_TRUE(runUntil([&] { return m_harness.eventsOf(ShowEvent::k_question).size() == 2; }));
    EXPECT_FALSE(show().areRevealBurstsShown());
    // The chosen look lasted two seconds after the last answer picked.
    for (std::int32_t a = 0; a < 4; ++a) EXPECT_FALSE(show().isChosenLookShown(a)) << a;
}

// The shown answer buttons take the layout's active look while a human is to answer and its
// inactive look while a computer is, and keep the inactive look for the reveal.
TEST_F(QuestionPanelTest, TheAnswerButtonsLookActiveForAHumanAndInactiveForAComputerAndTheReveal) {
    const auto look = [&](std::int32_t id) {
        const layouts::ObjectHandle* handle = m_harness.show().objectById(id);
        return handle ? startup::assetOf<FButtonSkin>(*handle) : FButtonSkinRef();
    };
    const FButtonSkinRef active = look(gs::k_answerActiveLook), inactive = look(gs::k_answerInactiveLook);
    ASSERT_TRUE(active && inactive);
    ASSERT_NE(active, inactive);
    const auto shownLooks = [&](const FButtonSkinRef& expected, const char* when) {
        std::int32_t shown = 0;
        for (std::int32_t a = 0; a < 4; ++a)
            if (show().isAnswerButtonShown(a)) {
                ++shown;
                EXPECT_EQ(show().answerLook(a), expected) << when << ", answer " << a;
            }
        EXPECT_GT(shown, 0) << when;
    };
    ASSERT_TRUE(runUntil([&] { return atBuzzerWindow(); }));
    show().onKey(GMRGameModel::k_keySpace);
    ASSERT_TRUE(runUntil([&] { return model().m_showPhase == GameScreen::k_buzzerAnswering; }));
    shownLooks(active, "the human buzzer answers");
    show().takeAnswerClick(model().m_questionList.currentQuestion()->m_correctPosition);
    ASSERT_TRUE(runUntil([&] {
        return model().m_showPhase == GameScreen::k_answeringInTurn && model().m_stageManager.m_currentPlayer > 0;
    }));
    shownLooks(inactive, "a computer answers in turn");
    ASSERT_TRUE(runUntil([&] { return model().m_showPhase == GameScreen::k_afterReveal; }));
    shownLooks(inactive, "the reveal");
}

// Every picture of the round is the folder's own: the bursts, the reveal's panel, the title
// card's band of light, the countdown's plate and dial and the dimming overlay show the folder's
// pictures; the sparkle and each seat's arm for each answer show the folder's movies of frames
// (more than one frame each).
TEST_F(QuestionPanelTest, TheRoundsPicturesAndMoviesAreTheFoldersOwn) {
    const struct {
        const char* what;
        std::int32_t key;
        std::int32_t picture;
    } pictures[] = {{"first burst", gs::k_firstBurstPicture, qr::k_firstBurstImage},
                    {"second burst", gs::k_firstBurstPicture + 1, qr::k_firstBurstImage + 1},
                    {"reveal panel", gs::k_revealPanel, qr::k_revealPanelImage},
                    {"title card's band", gs::k_roundTitleBackground, qr::k_roundTitleBackgroundImage},
                    {"countdown's plate", gs::k_countdownPlate, qr::k_countdownPlateImage},
                    {"countdown's dial", gs::k_countdownDial, qr::k_countdownDialImage}};
    for (const auto& p : pictures) {
        ASSERT_NE(folderPicture(p.picture), nullptr) << p.what;
        EXPECT_EQ(shownBy(p.key), folderPicture(p.picture)) << p.what;
    }
    ASSERT_NE(show().dimmingOverlay(), nullptr);
    ASSERT_NE(folderPicture(qr::k_overlayImage), nullptr);
    EXPECT_EQ(show().dimmingOverlay()->image().get(), folderPicture(qr::k_overlayImage));
    const auto isMovie = [](FAsset* asset) { return dynamic_cast<FVideoAsset*>(asset) != nullptr; };
    ASSERT_TRUE(isMovie(folderAsset(qr::k_sparkleFrames)));
    EXPECT_EQ(movieShownBy(shownBy(gs::k_sparkle)), folderAsset(qr::k_sparkleFrames));
    EXPECT_GT(show().sparkleClip()->frameCount(), 1);
    for (std::int32_t seat = 0; seat < 3; ++seat)
        for (std::int32_t answer = 0; answer < 4; ++answer) {
            const SceneProxyRef& clip = show().armClip(seat, answer);
            ASSERT_TRUE(clip) << seat << " " << answer;
            EXPECT_TRUE(isMovie(clip->getTargetRef().get())) << seat << " " << answer;
            EXPECT_EQ(clip->getTargetRef().get(), folderAsset(qr::k_firstArmFrames + 4 * seat + answer));
            EXPECT_GT(clip->frameCount(), 1) << seat << " " << answer;
        }
}

// A human's marker wears the seat's picture and flies from its own place to its pair's waypoint 2
// in 175 ms, then on to waypoint 1, where it lands, in 175 ms more.
TEST_F(QuestionPanelTest, AMarkerFliesFromItsPlaceByItsTwoWaypoints) {
    ASSERT_TRUE(runUntil([&] { return atBuzzerWindow(); }));
    show().onKey(GMRGameModel::k_keySpace);
    ASSERT_TRUE(runUntil([&] { return model().m_showPhase == GameScreen::k_buzzerAnswering; }));
    const std::int32_t right = model().m_questionList.currentQuestion()->m_correctPosition;
    const std::int32_t marker = gs::k_firstAnswerMarker + right;  // level 0: the first on the answer
    const FRect home = show().keyedRect(marker);
    const FRect passing = show().keyedRect(gs::k_firstMarkerWaypoint + 2 * right + 1);
    const FRect landing = show().keyedRect(gs::k_firstMarkerWaypoint + 2 * right);
    ASSERT_NE(home, passing);
    ASSERT_NE(passing, landing);
    show().takeAnswerClick(right);
    m_harness.settle();
    EXPECT_TRUE(show().isMarkerShown(right, 0));
    EXPECT_EQ(shownBy(marker), folderPicture(qr::k_firstSeatMarker));
    EXPECT_EQ(show().keyedRect(marker), home);
    m_harness.screens().run(175);
    m_harness.settle();
    EXPECT_EQ(show().keyedRect(marker), passing);
    m_harness.screens().run(175);
    m_harness.settle();
    EXPECT_EQ(show().keyedRect(marker), landing);
    // Every marker wears the picture of the seat that answered: the markers land, and are
    // scored, in the order of the answers.
    ASSERT_TRUE(runUntil([&] { return model().m_showPhase == GameScreen::k_afterReveal; }));
    const std::vector<ShowEvent> markers = m_harness.eventsOf(ShowEvent::k_marker);
    const std::vector<ShowEvent> answers = m_harness.eventsOf(ShowEvent::k_answer);
    ASSERT_EQ(markers.size(), 3u);
    ASSERT_EQ(answers.size(), 3u);
    for (std::size_t i = 0; i < markers.size(); ++i)
        EXPECT_EQ(shownBy(gs::k_firstAnswerMarker + 4 * markers[i].b + markers[i].a),
                  folderPicture(qr::k_firstSeatMarker + answers[i].a))
            << "seat " << answers[i].a;
}

// Each seat's arm turns about the seat's pivot by the angle its seat, answer and level give
// (degrees, counter-clockwise), plays its movie from the first frame to the last over 1000 ms
// and then hides.
TEST_F(QuestionPanelTest, AComputersArmTurnsByTheAngleOfItsSeatAnswerAndLevel) {
    const struct {
        std::int32_t seat, answer, level;
        float angle;
    } cases[] = {{0, 0, 0, 106.0f}, {0, 1, 1, 100.5f}, {0, 3, 2, 30.0f},  {1, 0, 2, 125.0f},
                 {1, 2, 1, 71.0f},  {2, 1, 0, 154.5f}, {2, 1, 1, 154.5f}, {2, 3, 2, 106.0f}};
    ASSERT_TRUE(runUntil([&] { return atBuzzerWindow(); }));
    auto* holder = dynamic_cast<FSceneGroup2D*>(show().keyedObject(gs::k_armHolder));
    ASSERT_NE(holder, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "seat " << c.seat << ", answer " << c.answer << ", level " << c.level);
        show().animateComputerPointer(c.seat, c.answer, c.level);
        m_harness.settle();
        EXPECT_TRUE(show().isPointerShown(c.seat));
        EXPECT_FLOAT_EQ(holder->getRotation(), c.angle);
        // The pivot's centre stays where it is: the arm turns about it.
        const FRect pivot = show().keyedRect(gs::k_firstArmPivot + c.seat);
        const FPoint centre = centreOf(pivot);
        const FPoint onScreen{holder->getRect().left + centre.x, holder->getRect().top + centre.y};
        EXPECT_EQ(holder->toLocal(onScreen), centre);
        const SceneProxyRef& clip = show().armClip(c.seat, c.answer);
        m_harness.screens().run(500);
        m_harness.settle();
        EXPECT_GT(clip->currentFrame(), 0);
        EXPECT_LT(clip->currentFrame(), clip->frameCount() - 1);
        m_harness.screens().run(520);
        m_harness.settle();
        EXPECT_FALSE(show().isPointerShown(c.seat));
    }
}

// The reveal's bursts are centred on the right answer's button and turn about their pivots, the
// first by +360 degrees and the second by -360 over 6000 ms: half way at 3000 ms (the show's
// timer held so that the reveal stays); the sparkle's movie plays meanwhile.
TEST_F(QuestionPanelTest, TheRevealsBurstsTurnHalfWayIn3000Ms) {
    const std::int32_t right = buzzAndPickTheRightAnswer();
    ASSERT_GE(right, 0);
    ASSERT_TRUE(runUntil([&] { return show().areRevealBurstsShown(); }));
    m_harness.show().stopShowTimer();
    const FPoint centre = centreOf(show().keyedRect(gs::k_firstAnswerButton + right));
    for (std::int32_t b = 0; b < 2; ++b) {
        EXPECT_EQ(centreOf(show().keyedRect(gs::k_firstBurst + b)), centre) << b;
        EXPECT_FLOAT_EQ(show().burstAngle(b), 0.0f) << b;
    }
    EXPECT_EQ(centreOf(show().keyedRect(gs::k_revealText)), centre);
    EXPECT_EQ(centreOf(show().keyedRect(gs::k_revealPanel)), centre);
    m_harness.screens().run(550);
    m_harness.settle();
    EXPECT_TRUE(show().isKeyedShown(gs::k_sparkle));
    EXPECT_GT(show().sparkleClip()->currentFrame(), 0);
    m_harness.screens().run(2450);
    m_harness.settle();
    EXPECT_NEAR(show().burstAngle(0), 180.0f, 0.5f);
    EXPECT_NEAR(show().burstAngle(1), -180.0f, 0.5f);
}

// The question panel's copy swoops in while the caption is hidden, from its home by the folder's
// three corners (in 300, 120 and 60 ms); then the caption shows in its own frame and the copy
// waits at its home again. The pause, spin-or-pass and neighbour-choice panels each hold a
// background frame behind their buttons.
TEST_F(QuestionPanelTest, TheCaptionFrameItsSwoopingCopyAndThePanelBackgrounds) {
    ASSERT_TRUE(runUntil([&] { return model().m_showPhase == GameScreen::k_buzzersOpen; }));
    m_harness.settle();
    NineSliceFrame* copy = show().frame(GameScreen::k_panelIntroFrame);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isVisible());
    EXPECT_FALSE(show().frame(GameScreen::k_captionFrame)->isVisible());
    const FRect home = show().keyedRect(gs::k_panelHome);
    const auto corner = [&](std::int32_t k) {
        const FRect r = show().keyedRect(gs::k_firstPanelCorner + k);
        return FPoint{r.left, r.top};
    };
    EXPECT_EQ(copy->getRect(), home);
    m_harness.screens().run(300);
    m_harness.settle();
    EXPECT_EQ((FPoint{copy->getRect().left, copy->getRect().top}), corner(0));
    m_harness.screens().run(120);
    m_harness.settle();
    EXPECT_EQ((FPoint{copy->getRect().left, copy->getRect().top}), corner(1));
    ASSERT_TRUE(runUntil([&] { return !m_harness.eventsOf(ShowEvent::k_question).empty(); }));
    EXPECT_FALSE(copy->isVisible());
    EXPECT_TRUE(show().frame(GameScreen::k_captionFrame)->isVisible());
    EXPECT_EQ(copy->getRect(), home);
    EXPECT_EQ(corner(2), (FPoint{show().keyedRect(gs::k_hostCaption).left, show().keyedRect(gs::k_hostCaption).top}));
    const std::pair<std::size_t, std::int32_t> panels[] = {{GameScreen::k_pauseFrame, gs::k_pausePanel},
                                                           {GameScreen::k_spinOrPassFrame, gs::k_spinOrPassPanel},
                                                           {GameScreen::k_choiceFrame, gs::k_neighbourChoicePanel},
                                                           {GameScreen::k_prizeFrame, gs::k_prizeChoicePanel}};
    for (const auto& [index, key] : panels) {
        NineSliceFrame* frame = show().frame(index);
        ASSERT_NE(frame, nullptr) << key;
        auto* panel = dynamic_cast<FSceneGroup2D*>(show().keyedObject(key));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->getChildAt(0).get(), frame) << key;  // drawn first: behind the buttons
    }
    show().openPauseMenu(nullptr);
    m_harness.screens().run(100);
    if (const char* folder = std::getenv("GLINTMOOR_SCREEN_PICTURES"))
        m_harness.screens().savePicture(std::filesystem::path(folder) / "game_pause_panel.png");
    show().closePauseMenu(nullptr);
}

// A human's answer window shows the layout's countdown, its plate, its dial and its number, in
// that order in front of the question and its answers; the number, in the folder's font, counts
// from 9 to 0, and all three hide when the window ends (here its time runs out).
TEST_F(QuestionPanelTest, TheCountdownsPlateDialAndNumberShowThroughAHumansWindow) {
    const std::int32_t parts[] = {gs::k_countdownPlate, gs::k_countdownDial, gs::k_countdownText};
    const auto shownParts = [&] {
        std::int32_t shown = 0;
        for (std::int32_t key : parts) shown += show().isKeyedShown(key) ? 1 : 0;
        return shown;
    };
    const auto place = [&](std::int32_t key) {
        for (std::size_t i = 0; i < show().childCount(); ++i)
            if (show().getChildAt(static_cast<std::int32_t>(i)).get() == show().keyedObject(key)) return i;
        ADD_FAILURE() << "keyed object " << key << " is not the screen's own";
        return std::size_t{0};
    };
    auto* number = dynamic_cast<FTextWidget*>(show().keyedObject(gs::k_countdownText));
    ASSERT_NE(number, nullptr);
    EXPECT_TRUE(number->getFont());
    const auto shownNumber = [&] { return number->getText() ? number->getText()->toUtf8() : std::string(); };
    ASSERT_TRUE(runUntil([&] { return atBuzzerWindow(); }));
    EXPECT_EQ(shownParts(), 0);
    show().onKey(GMRGameModel::k_keySpace);
    ASSERT_TRUE(runUntil([&] { return model().m_showPhase == GameScreen::k_buzzerAnswering; }));
    EXPECT_EQ(shownParts(), 3);
    EXPECT_EQ(shownNumber(), "9");
    EXPECT_LT(place(gs::k_countdownPlate), place(gs::k_countdownDial));
    EXPECT_LT(place(gs::k_countdownDial), place(gs::k_countdownText));
    for (std::int32_t front : {std::int32_t{gs::k_hostCaption}, std::int32_t{gs::k_firstAnswerButton + 3}})
        EXPECT_GT(place(gs::k_countdownPlate), place(front)) << front;
    ASSERT_TRUE(runUntil([&] { return show().countdownValue() == 0; }, 10000));
    EXPECT_EQ(shownNumber(), "0");
    EXPECT_EQ(shownParts(), 3);
    ASSERT_TRUE(runUntil([&] { return !show().m_countdownShown; }, 2000));
    EXPECT_LT(show().countdownValue(), 0);  // the time ran out
    EXPECT_TRUE(m_harness.eventsOf(ShowEvent::k_marker).empty());
    EXPECT_EQ(shownParts(), 0);
}

// The show's timers last their time whatever the frames: the buzzers' window (a single wait of
// the show timer, as the answer times and the help's are) ends within a frame of its ten seconds,
// each second of the human's countdown shows within a frame of its time and the time runs out
// within a frame of the tenth (each second once lost what its frame went past it, and the window
// ran long).
TEST(QuestionRound, TheBuzzersWindowAndTheHumansCountdownLastTheirTimeWhateverTheFrames) {
    showharness::Options options;
    options.stepsMs = {250, 16, 190, 33, 240, 7, 120, 201};
    const std::uint32_t longest = *std::max_element(options.stepsMs.begin(), options.stepsMs.end());
    ShowHarness harness(options);
    std::vector<std::pair<std::int32_t, std::uint32_t>> shown;  // value, show time
    std::int64_t opened = -1, nobodyBuzzed = -1, timeUp = -1;
    harness.setWatcher([&](const ShowEvent& e) {
        if (e.kind == ShowEvent::k_phase && e.a == GameScreen::k_nobodyBuzzed && nobodyBuzzed < 0)
            nobodyBuzzed = harness.showTime();
        if (e.kind == ShowEvent::k_countdown) shown.emplace_back(e.a, harness.showTime());
        if (e.kind == ShowEvent::k_line && e.b == gs::k_timeUpLine && timeUp < 0) timeUp = harness.showTime();
    });
    harness.startShow();
    // Nobody buzzes; the human's turn to answer comes after the window, and its time runs out.
    ASSERT_TRUE(harness.runUntil(
        [&] {
            // The step that armed it, once its start has reached the drawing thread (the turn's
            // flush hands it over).
            if (opened < 0 && harness.show().isBuzzOpen() && harness.show().showTimer().isRunning())
                opened = harness.showTime();
            return timeUp >= 0;
        },
        180000));
    ASSERT_GE(opened, 0);
    EXPECT_GE(nobodyBuzzed - opened, 10000);
    EXPECT_LT(nobodyBuzzed - opened, 10000 + longest);
    ASSERT_EQ(shown.size(), 10u);
    const std::uint32_t start = shown.front().second;
    for (std::size_t second = 0; second < shown.size(); ++second) {
        SCOPED_TRACE(second);
        EXPECT_EQ(shown[second].first, 9 - static_cast<std::int32_t>(second));
        EXPECT_GE(shown[second].second - start, 1000 * second);
        EXPECT_LT(shown[second].second - start, 1000 * second + longest);
    }
    EXPECT_GE(timeUp - start, 10000);
    EXPECT_LT(timeUp - start, 10000 + longest);
}

// The round's chains of 2D steps keep their times whatever the frames: each step is started by
// the end of the one before (most through a posted job, which once lost the rest of that frame at
// every link), yet each comes in the frame in which its time since the chain began has passed.
// The title card slides in (400 ms), settles (100 ms), holds (2100 ms in the first round) and
// slides out (200 ms); the question panel's copy swoops by its three corners (300, 120, 60 ms)
// before the question shows; a computer points for half a second before its marker flies its two
// legs (175 ms each).
TEST(QuestionRound, ItsChainsOfStepsKeepTheirTimesWhateverTheFrames) {
    showharness::Options options;
    options.stepsMs = {250, 16, 190, 33, 240, 7, 120, 201, 95};
    ShowHarness harness(options);
    harness.startShow();
    showharness::ScriptedShow& show = harness.show();
    GMRGameModel& model = harness.model();
    testsupport::Milestones title, swoop, computerMarker;
    const auto at = [&](std::int32_t key, const FRect& place) { return show.keyedRect(key) == place; };
    const auto cornerAt = [&](std::int32_t k) {
        const FRect copy = show.frame(GameScreen::k_panelIntroFrame)->getRect();
        const FRect corner = show.keyedRect(gs::k_firstPanelCorner + k);
        return copy.left == corner.left && copy.top == corner.top;
    };
    const auto shown = [&] { return !harness.eventsOf(ShowEvent::k_question).empty(); };
    swoop.add("at its first corner", 300, [&] { return cornerAt(0) || cornerAt(1) || shown(); });
    swoop.add("at its second corner", 420, [&] { return cornerAt(1) || shown(); });
    swoop.add("the question", 480, shown);
    // The first computer's answer (the second marker, after the human's): its pointing, then its
    // marker's legs.
    std::int32_t markers = 0, pointingSeat = -1;
    harness.setWatcher([&](const ShowEvent& e) {
        if (e.kind != ShowEvent::k_marker || ++markers != 2) return;
        const std::int32_t index = gs::k_answerButtonCount * e.b + e.a;
        const FRect passing = show.keyedRect(gs::k_firstMarkerWaypoint + 2 * index + 1);
        const FRect landing = show.keyedRect(gs::k_firstMarkerWaypoint + 2 * index);
        const std::int32_t marker = gs::k_firstAnswerMarker + index;
        computerMarker.add("the marker leaves", 500, [&, e] { return show.isMarkerShown(e.a, e.b); });
        computerMarker.add("at its waypoint", 675,
                           [&, marker, passing, landing] { return at(marker, passing) || at(marker, landing); });
        computerMarker.add("the marker lands", 850, [&, marker, landing] { return at(marker, landing); });
        pointingSeat = show.currentPlayer();
    });
    std::uint32_t last = 0;
    bool buzzed = false, answered = false;
    harness.setPlayer([&](ShowHarness& h) {
        const std::uint32_t now = h.showTime();
        // Each chain starts when what it moves is shown (with its first step, in one hand-over).
        if (!swoop.started() && show.frame(GameScreen::k_panelIntroFrame)->isVisible()) swoop.start(now);
        if (!computerMarker.started() && pointingSeat >= 0 && show.isPointerShown(pointingSeat))
            computerMarker.start(now);
        if (!title.started() && show.isRoundTitleShown()) {
            const std::int32_t hold = model.m_roundIndex == 2 ? 2250 : 2100;
            title.add("at its first stop", 400, [&] {
                return at(gs::k_roundTitleCard, show.keyedRect(gs::k_firstRoundTitlePlace + 1)) ||
                       at(gs::k_roundTitleCard, show.keyedRect(gs::k_firstRoundTitlePlace + 2));
            });
            title.add("at its second stop", 500,
                      [&] { return at(gs::k_roundTitleCard, show.keyedRect(gs::k_firstRoundTitlePlace + 2)); });
            title.add("slid out", 500 + hold + 200, [&] { return !show.isRoundTitleShown(); });
            title.start(now);
        }
        for (testsupport::Milestones* chain : {&title, &swoop, &computerMarker}) chain->look(now, now - last);
        last = now;
        // The human buzzes as soon as it may and answers right.
        if (!buzzed && model.m_showPhase == GameScreen::k_buzzersOpen && show.isBuzzOpen()) {
            buzzed = true;
            show.onKey(GMRGameModel::k_keySpace);
        } else if (buzzed && !answered && model.m_showPhase == GameScreen::k_buzzerAnswering) {
            answered = true;
            show.takeAnswerClick(model.m_questionList.currentQuestion()->m_correctPosition);
        }
    });
    ASSERT_TRUE(harness.runUntil([&] { return computerMarker.started() && computerMarker.allCame(); }, 180000));
    for (const auto& [what, chain] :
         {std::pair{"title card", &title}, {"swoop", &swoop}, {"computer's marker", &computerMarker}}) {
        SCOPED_TRACE(what);
        chain->expectOnTime();
    }
}

// A human's buzz while the host reads the question cuts the reading at the buzz (it once read on
// until the buzzer's turn line), and a pause and Continue right after it do not bring the reading
// back mid-sentence.
TEST_F(QuestionPanelTest, ABuzzCutsTheHostsReadingWhichStaysCutThroughAPause) {
    ASSERT_TRUE(runUntil([&] { return show().isTyping() && show().visibleChars() >= 3; }));
    ASSERT_FALSE(show().isBuzzOpen()) << "the host still reads";
    SoundDirector& sound = model().soundDirector();
    auto* reading = dynamic_cast<FAudioGraphVoiceHandle*>(&sound.currentVoice(SoundDirector::k_lines));
    ASSERT_TRUE(reading && reading->voice());
    ASSERT_FALSE(m_harness.lines().empty());
    const std::size_t line = m_harness.lines().size() - 1;
    ASSERT_LT(m_harness.lines()[line].endMs, 0);
    show().onKey(GMRGameModel::k_keySpace);
    const showharness::HeardLine& heard = m_harness.lines()[line];
    EXPECT_EQ(heard.how, SoundDirector::LineEnd::k_aborted) << m_harness.describe(heard);
    EXPECT_EQ(heard.endMs, static_cast<std::int64_t>(m_harness.showTime()));
    show().openPauseMenu(nullptr);
    m_harness.screens().run(100);
    show().closePauseMenu(nullptr);
    m_harness.settle();
    m_harness.screens().run(100);
    EXPECT_TRUE(reading->voice()->m_paused) << "the reading goes on after Continue";
}

// A click outside a human's answer window is not taken.
TEST_F(QuestionPanelTest, ClicksOutsideTheAnswerWindowAreNotTaken) {
    ASSERT_TRUE(runUntil([&] { return atBuzzerWindow(); }));
    show().takeAnswerClick(0);
    show().onKey(GMRGameModel::k_keySpace);
    ASSERT_TRUE(runUntil([&] { return model().m_showPhase == GameScreen::k_buzzerAnswering; }));
    show().openPauseMenu(nullptr);
    show().takeAnswerClick(1);
    show().closePauseMenu(nullptr);
    m_harness.settle();
    EXPECT_EQ(m_harness.eventsOf(ShowEvent::k_marker).size(), 0u);
}

// The question panel as a player sees it: the question and the four answers in the buzzer's
// answer window. Set GLINTMOOR_SCREEN_PICTURES to a folder to keep a PNG of it.
TEST_F(QuestionPanelTest, TheQuestionPanelShowsTheQuestionAndItsAnswers) {
    ASSERT_TRUE(runUntil([&] { return atBuzzerWindow() && show().visibleChars() > 0 && !show().isTyping(); }));
    show().onKey(GMRGameModel::k_keySpace);
    ASSERT_TRUE(runUntil([&] { return model().m_showPhase == GameScreen::k_buzzerAnswering; }));
    m_harness.screens().run(100);
    const d3d9testing::Picture frame = m_harness.screens().picture();
    if (const char* folder = std::getenv("GLINTMOOR_SCREEN_PICTURES"))
        m_harness.screens().savePicture(std::filesystem::path(folder) / "game_question_panel.png");
    for (std::int32_t a = 0; a < 4; ++a) EXPECT_TRUE(show().isAnswerButtonShown(a));
    // The question is written in the caption's strip: light text over the dark backdrop.
    const FRect strip = show().keyedRect(gs::k_hostCaption);
    int light = 0;
    for (int y = strip.top; y < strip.bottom; ++y)
        for (int x = strip.left; x < strip.right; ++x) {
            const std::uint32_t c = frame.at(x, y);
            light += ((c >> 16) & 0xff) > 200 && ((c >> 8) & 0xff) > 200 && (c & 0xff) > 200 ? 1 : 0;
        }
    EXPECT_GT(light, 200);
}

// The first round's title card slides in with its band of light over the screen dimmed by the
// folder's picture, from its start place to its first stop in 400 ms and its second in 100 ms
// more, slides out and is gone when the first question comes.
TEST_F(QuestionPanelTest, TheRoundTitleCardComesAtTheRoundsStartAndGoesForTheQuestion) {
    ASSERT_TRUE(runUntil([&] { return show().isRoundTitleShown(); }));
    FImageWidget* overlay = show().dimmingOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->image().get(), folderPicture(qr::k_overlayImage));
    EXPECT_TRUE(show().isKeyedShown(gs::k_roundTitleBackground));
    EXPECT_EQ(show().keyedRect(gs::k_roundTitleCard), show().keyedRect(gs::k_firstRoundTitlePlace));
    m_harness.screens().run(400);
    m_harness.settle();
    EXPECT_EQ(show().keyedRect(gs::k_roundTitleCard), show().keyedRect(gs::k_firstRoundTitlePlace + 1));
    m_harness.screens().run(100);
    m_harness.settle();
    EXPECT_EQ(show().keyedRect(gs::k_roundTitleCard), show().keyedRect(gs::k_firstRoundTitlePlace + 2));
    m_harness.screens().run(100);
    if (const char* folder = std::getenv("GLINTMOOR_SCREEN_PICTURES"))
        m_harness.screens().savePicture(std::filesystem::path(folder) / "game_round_title.png");
    EXPECT_TRUE(show().isRoundTitleShown());
    // It slides out to its exit before the first question takes it away.
    const FRect settled = show().keyedRect(gs::k_firstRoundTitlePlace + 2);
    bool slidOut = false;
    ASSERT_TRUE(runUntil([&] {
        const FRect card = show().keyedRect(gs::k_roundTitleCard);
        slidOut = slidOut || (show().isRoundTitleShown() && card.left < settled.left - settled.width() / 2);
        return atBuzzerWindow();
    }));
    EXPECT_TRUE(slidOut);
    EXPECT_FALSE(show().isRoundTitleShown());
    EXPECT_FALSE(show().isKeyedShown(gs::k_roundTitleBackground));
    EXPECT_FALSE(overlay->isVisible());
}

// Every question of the pool, laid out in the caption's strip as the show types it, stands inside
// the strip: a question of two lines once ran over the strip's frame at its foot.
TEST_F(QuestionPanelTest, EveryQuestionOfThePoolFitsTheCaptionsStrip) {
    auto* caption = dynamic_cast<FTextWidget*>(show().keyedObject(gs::k_hostCaption));
    ASSERT_NE(caption, nullptr);
    ASSERT_TRUE(caption->wraps());
    caption->setVisible(true);
    const FRect strip = caption->getRect();
    constexpr std::int32_t k_border = 4;  // the strip's frame
    std::size_t twoLines = 0;
    for (const FSharedPtr<Question>& question : model().m_questionList.questions()) {
        caption->setText(question->m_text);
        m_harness.settle();
        caption->relayout();
        SCOPED_TRACE(question->m_text->toUtf8());
        ASSERT_FALSE(caption->lines().empty());
        twoLines += caption->lines().size() > 1 ? 1 : 0;
        for (const FTextWidget::Line& line : caption->lines()) {
            EXPECT_GE(line.band.top, k_border);
            EXPECT_LE(line.band.bottom, strip.height() - k_border);
        }
    }
    EXPECT_GT(twoLines, 0u) << "some questions take two lines, or the test shows nothing";
}

// The Pause button answers while a round's title card is up (the card's dimming overlay lay over
// it and took the click); Continue gives the card its dimming back until the first question.
TEST_F(QuestionPanelTest, PauseWorksWhileTheRoundTitleCardIsUp) {
    ASSERT_TRUE(runUntil([&] { return show().isRoundTitleShown(); }));
    m_harness.screens().run(200);
    m_harness.screens().click(*show().keyedObject(gs::k_pauseButton));
    m_harness.settle();
    EXPECT_TRUE(show().isKeyedShown(gs::k_pausePanel));
    EXPECT_EQ(model().m_pauseDepth, 1);
    m_harness.screens().run(500);
    EXPECT_TRUE(show().isRoundTitleShown()) << "the card waits while the show is paused";
    m_harness.screens().click(*show().keyedObject(gs::k_continueButton));
    m_harness.settle();
    EXPECT_FALSE(show().isKeyedShown(gs::k_pausePanel));
    EXPECT_EQ(model().m_pauseDepth, 0);
    ASSERT_TRUE(show().isRoundTitleShown());
    EXPECT_TRUE(show().dimmingOverlay()->isVisible());
    const auto place = [&](const FSceneObject2D* object) {
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(show().childCount()); ++i)
            if (show().getChildAt(i).get() == object) return i;
        return -1;
    };
    const std::int32_t overlay = place(show().dimmingOverlay());
    for (std::int32_t key : {std::int32_t{gs::k_roundTitleCard}, std::int32_t{gs::k_pauseButton}})
        EXPECT_GT(place(show().keyedObject(key)), overlay) << key;
    ASSERT_TRUE(runUntil([&] { return atBuzzerWindow(); }));
    EXPECT_FALSE(show().dimmingOverlay()->isVisible());
}

// The reveal lasts until the host has named the right answer, whichever answer of the pool it
// is: the next host line (an announcement, or the nobody-right line) never cuts the naming short.
TEST_F(QuestionPanelTest, TheRevealOutlastsTheHostNamingAnyAnswerOfThePool) {
    std::int64_t revealAt = -1, nextLineAt = -1;
    m_harness.setWatcher([&](const ShowEvent& e) {
        if (e.kind == ShowEvent::k_reveal && revealAt < 0) revealAt = m_harness.showTime();
        else if (e.kind == ShowEvent::k_line && e.a >= 0 && revealAt >= 0 && nextLineAt < 0)
            nextLineAt = m_harness.showTime();
    });
    ASSERT_GE(buzzAndPickTheRightAnswer(), 0);
    ASSERT_TRUE(runUntil([&] { return nextLineAt >= 0; }));
    const std::int64_t reveal = nextLineAt - revealAt;
    std::int32_t longest = 0;
    for (const FSharedPtr<Question>& q : model().m_questionList.questions()) {
        const FSharedPtr<FSoundAsset> naming = q->getAnswerClip(show());
        ASSERT_TRUE(naming) << q->m_id;
        naming->load();
        longest = std::max(longest, naming->m_length);
    }
    EXPECT_GT(longest, 1000);
    EXPECT_GE(reveal, longest + 100);
}
