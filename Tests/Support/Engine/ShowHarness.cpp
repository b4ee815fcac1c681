#include "Support/Engine/ShowHarness.h"

#include "Agnostic/Application/GMRApplication.h"
#include "Agnostic/Application/ScreenFactory.h"
#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "Agnostic/Catalogue/LayoutCatalogue.h"
#include "Agnostic/Model/AvatarBehaviourMachine.h"
#include "Agnostic/Model/AvatarPreset.h"
#include "Agnostic/Screens/Startup/StartupScreen.h"
#include "Graph/FDataAsset.h"
#include "Graph/FSceneGroup2D.h"
#include "Graph/FWidgetFactory.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Core/FRandomModule.h"
#include "Modules/Graphics/FScreenModule.h"
#include "Utilities/FMemoryStreambuf.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace showharness {

namespace {

constexpr std::int32_t k_gameScreenId = 3;
constexpr std::int32_t k_cashPerLanding = 1000;

}  // namespace

// --- The stand-ins ---

ScriptedShow::~ScriptedShow() {
    m_harness.m_showGone = true;
    m_harness.m_show = nullptr;
}

bool ScriptedShow::ended() const {
    // The last end of the show that no replay followed.
    const auto& events = m_harness.events();
    const auto last = std::find_if(events.rbegin(), events.rend(), [](const ShowEvent& e) {
        return e.kind == ShowEvent::k_step && (e.a == k_stepEndShow || e.a == k_stepReplay);
    });
    return last != events.rend() && last->a == k_stepEndShow;
}

void ScriptedShow::openBuzzers() {
    laterStep(k_stepOpenBuzzers);
    m_questionList.nextQuestion();
    m_stageManager.resetAnswers();
    m_answeredSeats = 0;
    m_buzzOpen = true;
    setPhase(k_buzzersOpen);
    armShowTimer(m_dispatch, m_qrTimeForBuzzer);
}

void ScriptedShow::onBuzz(std::int32_t seat) {
    trace(ShowEvent::k_buzz, seat);
    m_buzzOpen = false;
    m_stageManager.m_firstBuzzer = seat;
    m_stageManager.recordBuzzerContestant();
    m_answersPending = true;
    setPhase(k_buzzerAtButton);
    dispatchPhase();
}

void ScriptedShow::openAnswerWindow(std::int32_t phase, std::int32_t seat) {
    m_answerGiven = false;
    setPhase(phase);
    const GSContestant* c = m_gameModel.contestantInSeat(seat);
    if (c && c->m_isComputer) {
        armShowTimer(startup::postedEndHandler(this, &ScriptedShow::computerAnswers), 1);
    } else {
        setAnswerButtonsEnabled(true);
        armShowTimer(m_dispatch, m_qrTimeForHumanPlayerToAnswer);
    }
}

void ScriptedShow::openBuzzerAnswer() {
    laterStep(k_stepOpenBuzzerAnswer);
    openAnswerWindow(k_buzzerAnswering, m_stageManager.m_firstBuzzer);
}

void ScriptedShow::computerAnswers() {
    const GSContestant* c = m_gameModel.contestantInSeat(
        m_gameModel.m_showPhase == k_buzzerAnswering ? m_stageManager.m_firstBuzzer : m_stageManager.m_currentPlayer);
    if (!c || c->m_answer != -1) return;
    const FSharedPtr<Question> question = m_questionList.currentQuestion();
    m_answerChosen = question ? question->m_correctPosition : 0;
    recordAnswer();
}

void ScriptedShow::askNextInTurn() {
    laterStep(k_stepAskNextInTurn);
    const GSContestant* c = m_gameModel.contestantInSeat(m_stageManager.m_currentPlayer);
    if (c && c->m_answer == -1 && !m_gameModel.isSeatOut(c->m_seatId)) {
        openAnswerWindow(k_answeringInTurn, c->m_seatId);
        return;
    }
    setPhase(k_nextInTurn);
    dispatchPhase();
}

void ScriptedShow::onAnswerTimeUp() {
    laterStep(k_stepAnswerTimeUp);
    // Nobody answers for the seat: it is passed over with no answer.
    if (GSContestant* c =
            m_gameModel.contestantInSeat(m_gameModel.m_showPhase == k_buzzerAnswering ? m_stageManager.m_firstBuzzer
                                                                                      : m_stageManager.m_currentPlayer))
        c->m_answer = 4;
    setPhase(m_gameModel.allContestantsAnswered() ? k_allAnswered : k_nextInTurn);
    dispatchPhase();
}

void ScriptedShow::announceTurnOrder() {
    laterStep(k_stepAnnounceTurnOrder);
    dispatchPhase();
}

void ScriptedShow::revealAnswer() {
    laterStep(k_stepRevealAnswer);
    setPhase(k_afterReveal);
    dispatchPhase();
}

void ScriptedShow::checkQRResults() {
    laterStep(k_stepCheckResults);
    for (std::int32_t seat : m_stageManager.m_rightList) {
        if (const GSContestant* c = m_gameModel.contestantInSeat(seat)) m_stageManager.showQuestionSpins(*c);
    }
    setPhase(m_questionList.m_askedInRound < m_questionList.m_perRound ? k_roundStart : k_nextRound);
    dispatchPhase();
}

void ScriptedShow::startNextRound() {
    laterStep(k_stepStartNextRound);
    setRound(m_gameModel.m_roundIndex + 1);
    if (m_gameModel.m_roundIndex >= 4) {
        setPhase(k_endOfShow);
        dispatchPhase();
        return;
    }
    m_questionList.m_askedInRound = 0;
    m_stageManager.buildBoardOrder(m_gameModel.m_roundIndex);
    setPhase(k_roundStart);
    dispatchPhase();
}

void ScriptedShow::continueBoardRound() {
    laterStep(k_stepContinueBoardRound);
    const std::int32_t front = m_stageManager.frontOfBoardQueue();
    if (m_stageManager.m_boardQueue.empty()) {
        setPhase(k_nextRound);
        dispatchPhase();
        return;
    }
    m_stageManager.setCurrentPlayer(front);
    const GSContestant* c = m_gameModel.contestantInSeat(front);
    setPhase(c && c->m_passedSpins > 0 ? k_passedSpinsToPlay : k_spinOrPass);
    armShowTimer(m_dispatch, m_timeForSpinOrpass);
}

void ScriptedShow::takeSpin() {
    laterStep(k_stepTakeSpin);
    GSContestant* c = m_gameModel.contestantInSeat(m_stageManager.m_currentPlayer);
    if (c) {
        if (c->m_passedSpins > 0) --c->m_passedSpins;
        else if (c->m_earnedSpins > 0) --c->m_earnedSpins;
        c->m_winnings += k_cashPerLanding;
        m_stageManager.showWinnings();
        if (c->m_earnedSpins == 0 && c->m_passedSpins == 0) m_stageManager.removeFrontPlayer();
    }
    setPhase(k_boardTurn);
    dispatchPhase();
}

// --- The screen table: screen 3 is the scripted show ---

class ShowHarness::Screens final : public FScreenFactory {
public:
    explicit Screens(ShowHarness& harness) : m_harness(harness) {}
    FSharedPtr<FScreenBase> createScreen(std::int32_t id) override {
        if (id != k_gameScreenId) return m_gameScreens.createScreen(id);
        // The board and the stage read as plain groups until their widgets join the game.
        FWidgetFactory& widgets = findService<FScreenService>(FEngine::k_slotScreens)->widgetFactory();
        for (std::uint32_t hash : {layouts::k_hashBigBoard, layouts::k_hashStageScene}) {
            if (!widgets.knows(hash)) widgets.registerType(hash, &FWidgetFactory::make<FSceneGroup2D>);
        }
        built = new ScriptedShow(m_harness);
        built->setObserver(&m_harness);
        return FSharedPtr<FScreenBase>::wrap(built);
    }
    ScriptedShow* built = nullptr;

private:
    ShowHarness& m_harness;
    ScreenFactory m_gameScreens;  // every other screen is the game's
};

ShowHarness::ShowHarness(Options options) : m_options(options), m_table(std::make_unique<Screens>(*this)) {
    screenharness::Options screens;
    screens.audioDevice = options.audioDevice;
    m_screens = std::make_unique<screenharness::ScreenHarness>(*m_table, screens);
    m_screens->step();
    if (auto* random = getService<FRandomService>(FEngine::k_slotRandom)) random->seed(options.seed);
}

// The screens go first: the jobs they run as they go still trace into this harness.
ShowHarness::~ShowHarness() { m_screens.reset(); }

GMRGameModel& ShowHarness::model() { return GMRApplication::instance()->gameModel(); }

void ShowHarness::startShow() {
    GMRGameModel& game = model();
    game.setGameMode(m_options.gameMode);
    game.setPlayerCount(m_options.playerCount);
    game.contestants().clear();
    const std::uint16_t keys[3] = {GMRGameModel::k_keySpace, GMRGameModel::k_keyOpponentA2,
                                   GMRGameModel::k_keyOpponentA1};
    for (std::int32_t seat = 0; seat < 3; ++seat) {
        const bool human =
            seat == 0 ? m_options.humanInSeat0
                      : m_options.gameMode == GMRGameModelBase::k_modeLocalPlayers && seat < m_options.playerCount;
        GSContestant& c = game.addContestant(human ? 0 : 1, seat, AvatarPreset::Guy1, keys[seat]);
        if (!human) {
            c.m_behaviour->m_questionStrength = m_options.questionStrength;
            c.m_behaviour->m_buzzerSpeed = m_options.buzzerSpeed;
        }
    }
    game.m_showPhase = -1;
    game.m_roundIndex = 0;
    game.m_questionList.m_askedInRound = 0;
    if (m_options.beforeShow) m_options.beforeShow(game);
    m_screens->request(k_gameScreenId);
    m_show = m_table->built;
    ASSERT_TRUE(m_show) << "the game screen was not built";
    // The question pool, read from its data object as the game reads it.
    if (!game.m_questionList.loaded()) {
        FSharedPtr<FDataAsset> pool = m_show->questionPool();
        ASSERT_TRUE(pool) << "the pack has no question pool";
        pool->load();
        FMemoryStreambuf stream(pool->bytes(), static_cast<std::size_t>(pool->size()));
        game.m_questionList.load(stream);
        game.m_questionList.pickStart(-1, *getService<FRandomService>(FEngine::k_slotRandom));
    }
    m_startMs = m_screens->now();
    m_idleSinceMs = m_startMs;
}

void ShowHarness::settle() {
    m_screens->runJobs();
    m_screens->application().afterMessages(0);
    m_screens->runJobs();
}

std::uint32_t ShowHarness::showTime() const { return m_screens->now() - m_startMs; }

void ShowHarness::at(std::uint32_t ms, std::function<void(ShowHarness&)> action) {
    m_script.push_back({ms, std::move(action)});
    std::stable_sort(m_script.begin(), m_script.end(),
                     [](const Scripted& a, const Scripted& b) { return a.atMs < b.atMs; });
}

void ShowHarness::runScripted() {
    while (!m_script.empty() && m_script.front().atMs <= showTime()) {
        auto action = std::move(m_script.front().action);
        m_script.erase(m_script.begin());
        action(*this);
        m_screens->runJobs();
    }
}

bool ShowHarness::continuationPending() const {
    if (!m_show) return false;
    return m_show->showTimer().isRunning() || m_show->isLineEndArmed() || !m_script.empty();
}

bool ShowHarness::runUntil(const std::function<bool()>& done, std::uint32_t limitMs) {
    const std::uint32_t until = m_screens->now() + limitMs;
    while (m_screens->now() < until) {
        if (done()) return true;
        if (m_show && m_show->ended()) return done();
        runScripted();
        m_screens->step();
        if (continuationPending() || (m_show && m_show->ended())) {
            m_idleSinceMs = m_screens->now();
        } else if (m_screens->now() - m_idleSinceMs > m_options.stallMs) {
            m_stalled = true;
            ADD_FAILURE() << "the show stalls in phase " << model().m_showPhase << " of round " << model().m_roundIndex
                          << ": nothing is pending";
            return false;
        }
    }
    return done();
}

bool ShowHarness::runToEnd(std::uint32_t limitMs) {
    return runUntil([this] { return m_show && m_show->ended(); }, limitMs);
}

std::vector<ShowEvent> ShowHarness::eventsOf(ShowEvent::Kind kind) const {
    std::vector<ShowEvent> found;
    std::copy_if(m_events.begin(), m_events.end(), std::back_inserter(found),
                 [kind](const ShowEvent& e) { return e.kind == kind; });
    return found;
}

std::vector<std::int32_t> ShowHarness::phases() const {
    std::vector<std::int32_t> found;
    for (const ShowEvent& e : m_events) {
        if (e.kind == ShowEvent::k_phase) found.push_back(e.a);
    }
    return found;
}

}  // namespace showharness
