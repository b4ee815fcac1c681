#include "Agnostic/Model/AvatarBehaviourMachine.h"

#include "Agnostic/Model/GMRGameModel.h"
#include "Agnostic/Model/GSContestant.h"
#include "Agnostic/Model/SquareKinds.h"
#include "Graph/FScreenBase.h"
#include "Modules/Application/FApplicationModule.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Core/FRandomModule.h"
#include "Utilities/FLog.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <unordered_map>

void switchActiveObject(AvatarBehaviourState* newState, AvatarStateSlot& slot) {
    slot.m_previous = slot.m_active;
    if (slot.m_active) slot.m_active->exit();
    slot.m_active = newState;
    if (slot.m_active) slot.m_active->enter();
}

namespace {

using Avatar = ContestantAvatar;
using Machine = AvatarBehaviourMachine;

bool contains(const std::vector<std::int32_t>& seats, std::int32_t seat) {
    return std::find(seats.begin(), seats.end(), seat) != seats.end();
}

// The guest's poses belong to the shows numbered 3, 7, 11, ...
bool isGuestShow(const GMRGameModel& model) { return (model.m_showNumber + 1) % 4 == 0; }

// The show's phase in which the contestant whose turn it is chooses to spin or pass.
constexpr std::int32_t k_spinOrPassPhase = 13;

// Live machines by serial number. An end report names its machine by serial, so a report that
// arrives after its machine is gone (the avatar can outlive it) finds nothing and does nothing.
std::mutex g_liveLock;
std::unordered_map<std::uint64_t, Machine*> g_liveMachines;
std::uint64_t g_nextSerial = 1;

std::uint64_t registerMachine(Machine* machine) {
    const std::lock_guard<std::mutex> lock(g_liveLock);
    const std::uint64_t serial = g_nextSerial++;
    g_liveMachines.emplace(serial, machine);
    return serial;
}

void unregisterMachine(std::uint64_t serial) {
    const std::lock_guard<std::mutex> lock(g_liveLock);
    g_liveMachines.erase(serial);
}

// Runs an end step on the machine of the serial, if it still lives. Machines are built and
// destroyed on the thread that runs the steps, so the machine found stays alive while it runs.
void runOnLiveMachine(std::uint64_t serial, std::int32_t step) {
    Machine* machine = nullptr;
    {
        const std::lock_guard<std::mutex> lock(g_liveLock);
        const auto found = g_liveMachines.find(serial);
        if (found != g_liveMachines.end()) machine = found->second;
    }
    if (machine) machine->runEndStep(step);
}

// The job an end report posts to the application thread.
class EndStepJob final : public FPostedCall {
public:
    EndStepJob(std::uint64_t serial, std::int32_t step)
        : FPostedCall(nullptr, nullptr), m_serial(serial), m_step(step) {}
    void invoke() override { runOnLiveMachine(m_serial, m_step); }

private:
    std::uint64_t m_serial;
    std::int32_t m_step;
};

// The avatar's end callback: posts the machine's end step to the dispatcher, so that the step
// runs on the application thread, in the order the ends are reported.
class EndReport final : public FDelegate<void()> {
public:
    EndReport(FCallDispatcher* dispatcher, std::uint64_t serial, std::int32_t step)
        : m_dispatcher(dispatcher), m_serial(serial), m_step(step) {}

    void invoke() const override {
        if (m_dispatcher) m_dispatcher->post(new (std::nothrow) EndStepJob(m_serial, m_step));
        else runOnLiveMachine(m_serial, m_step);
    }
    FDelegate<void()>* clone() const override {
        return FDelegateDetail::makeBlock<EndReport>(m_dispatcher, m_serial, m_step);
    }

private:
    FCallDispatcher* m_dispatcher;
    std::uint64_t m_serial;
    std::int32_t m_step;
};

// A state that keeps the show floor it fetched when it was entered.
class ShowState : public AvatarBehaviourState {
public:
    using AvatarBehaviourState::AvatarBehaviourState;

protected:
    void fetchShow() { m_show = m_machine.fetchShow(); }
    ShowFloor* show() const { return m_machine.liveShow(m_show); }

    ShowFloor* m_show = nullptr;
};

// 0: idle.
class IdleState final : public ShowState {
public:
    IdleState(Machine& machine) : ShowState(machine, Machine::k_idle) {}
    void enter() override {
        fetchShow();
        m_machine.play(Avatar::k_idleLoop, Avatar::k_loop, true);
    }
    void update(std::int32_t) override {
        if (m_machine.showPhase() == 6) m_machine.switchTo(Machine::k_reaction);
    }
};

// 1: start: hands over to the applause at the first update.
class StartState final : public AvatarBehaviourState {
public:
    StartState(Machine& machine) : AvatarBehaviourState(machine, Machine::k_start) {}
    void update(std::int32_t) override { m_machine.switchTo(Machine::k_applause); }
};

// 2: waiting at the buzzer (or at the board's button); a computer rolls for its buzz.
class WaitToBuzzState final : public ShowState {
public:
    WaitToBuzzState(Machine& machine) : ShowState(machine, Machine::k_waitToBuzz) {}
    void enter() override {
        m_buzzAccumulator = 0;
        fetchShow();
        if (m_show && m_show->skipFlag()) return;
        if (m_machine.isBoardRound() && m_machine.isComputer())
            m_machine.play(Avatar::k_idlePressTalking, Avatar::k_loop, true);
        else m_machine.play(Avatar::k_idlePressMuteLoop, Avatar::k_loop, true);
    }
    void update(std::int32_t elapsedMs) override {
        const std::int32_t phase = m_machine.showPhase();
        if (phase == 2 || phase == 4 || phase == 5) {
            m_machine.switchTo(Machine::k_answer);
            return;
        }
        ShowFloor* floor = show();
        if (m_machine.isBoardRound() || !m_machine.isComputer() || !floor || !floor->isBuzzOpen()) return;
        // One roll for every stretch of the window above the roll time: what a frame brings past
        // one roll counts toward the next, so the rolls keep their pace at any frame rate.
        m_buzzAccumulator += elapsedMs;
        while (m_buzzAccumulator > Machine::k_buzzRollMs) {
            m_buzzAccumulator -= Machine::k_buzzRollMs;
            if (m_machine.roll(1, 10) <= m_machine.m_buzzerSpeed) {
                floor->onKey(m_machine.m_contestant->m_hotKey);
                return;
            }
        }
    }

private:
    std::int32_t m_buzzAccumulator = 0;
};

// 3: answering; a computer answers at the first frame of its turn.
class AnswerState final : public ShowState {
public:
    AnswerState(Machine& machine) : ShowState(machine, Machine::k_answer) {}
    void enter() override {
        m_machine.play(Avatar::k_idleThinkLoop, Avatar::k_loop, true);
        fetchShow();
        m_answered = false;
        m_roll = m_machine.roll(1, 10);
    }
    void update(std::int32_t) override {
        if (!m_machine.isComputer() || m_answered) return;
        ShowFloor* floor = show();
        if (!floor) return;
        const std::int32_t phase = m_machine.showPhase();
        const std::int32_t answering = phase == 4 ? floor->firstBuzzer() : phase == 5 ? floor->currentPlayer() : -1;
        if (answering < 0 || answering != m_machine.seat()) return;
        const FSharedPtr<Question> question = m_machine.m_gameModel->questionList().currentQuestion();
        if (!question) {
            F_LOG(Warn) << "seat " << answering << " has no question to answer";
            return;
        }
        m_answered = true;
        const std::int32_t correct = question->m_correctPosition;
        std::int32_t answer = correct;
        if (m_roll > m_machine.m_questionStrength) {
            // A wrong answer among the buttons still shown; with none left the draw could not
            // end, and the right one is given.
            bool anyWrong = false;
            for (std::int32_t a = 0; a < 4; ++a) anyWrong = anyWrong || (a != correct && floor->isAnswerVisible(a));
            if (anyWrong) {
                do answer = m_machine.roll(0, 3);
                while (answer == correct || !floor->isAnswerVisible(answer));
            }
        }
        floor->setAnswerChosen(answer);
        floor->recordAnswer();
    }

private:
    std::int32_t m_roll = 0;
    bool m_answered = false;
};

// 4: spin or pass.
class SpinOrPassState final : public ShowState {
public:
    SpinOrPassState(Machine& machine) : ShowState(machine, Machine::k_spinOrPass) {}
    void enter() override {
        m_waitingToDecide = false;
        fetchShow();
        if (!m_show) return;
        if (m_show->skipFlag()) {
            decide();
        } else if (isGuestShow(*m_machine.m_gameModel) && m_machine.roundIndex() == 3 && m_machine.seat() == 1 &&
                   !m_show->isPoseShown(ShowFloor::Pose::k_decision)) {
            m_show->setPoseShown(ShowFloor::Pose::k_decision);
            m_machine.armEndStep(Machine::EndStep::k_decide);
            m_show->playGuestPose(true);
            m_thinkTimer = 500;
        } else {
            m_waitingToDecide = true;
            m_machine.play(Avatar::k_idleThinkLoop, Avatar::k_loop, false);
            m_thinkTimer = 500;
        }
    }
    void update(std::int32_t elapsedMs) override {
        ShowFloor* floor = show();
        if (!floor || floor->skipFlag() || !m_waitingToDecide || !m_machine.isComputer()) return;
        m_thinkTimer -= elapsedMs;
        if (m_thinkTimer > 0) return;
        m_thinkTimer = 100000000;  // decided once
        decide();
    }
    // Spin (6) or pass (7), delivered in the local game modes.
    void decide() {
        ShowFloor* floor = show();
        if (!floor) return;
        m_amountsByKind = floor->typeValues();
        const std::int32_t action = m_machine.spinOrPass(m_amountsByKind, floor->boardSetTypes());
        if (m_machine.isLocalMode()) floor->onPlayerAction(action);
    }

private:
    std::int32_t m_thinkTimer = 0;
    bool m_waitingToDecide = false;
    std::vector<std::int32_t> m_amountsByKind;
};

// 5: applause.
class ApplauseState final : public AvatarBehaviourState {
public:
    ApplauseState(Machine& machine) : AvatarBehaviourState(machine, Machine::k_applause) {}
    void enter() override { m_machine.play(Avatar::k_clapHappyLoop, Avatar::k_loop, true); }
};

// 6: the reaction after the reveal.
class ReactionState final : public ShowState {
public:
    ReactionState(Machine& machine) : ShowState(machine, Machine::k_reaction) {}
    void enter() override {
        fetchShow();
        m_machine.armEndStep(Machine::EndStep::k_backToIdleLoop);
        const GSContestant& contestant = *m_machine.m_contestant;
        const std::int32_t seat = m_machine.seat();
        const std::vector<std::int32_t> right = m_show ? m_show->rightList() : std::vector<std::int32_t>();
        if (right.empty()) {
            m_machine.play(Avatar::k_loseSmall, Avatar::k_once, true);
        } else if (contains(right, seat)) {
            if (seat == m_show->firstBuzzer()) {
                if (isGuestShow(*m_machine.m_gameModel) && seat == 1 &&
                    !m_show->isPoseShown(ShowFloor::Pose::k_reaction)) {
                    m_show->setPoseShown(ShowFloor::Pose::k_reaction);
                    m_show->playGuestPose(true);
                } else {
                    m_machine.play(Avatar::k_winMedium, Avatar::k_once, true);
                }
            } else {
                m_machine.play(Avatar::k_winSmall, Avatar::k_once, true);
            }
        } else {
            m_machine.play(contestant.m_grumkins >= 4 ? Avatar::k_clapHappyLoop : Avatar::k_loseSmall, Avatar::k_once,
                           true);
        }
    }
    void update(std::int32_t) override {
        if (m_machine.showPhase() == 1) m_machine.switchTo(Machine::k_idle);
        else if (m_machine.isBoardRound()) m_machine.switchTo(Machine::k_applause);
    }
};

// 7: passing the spins.
class PassState final : public AvatarBehaviourState {
public:
    PassState(Machine& machine) : AvatarBehaviourState(machine, Machine::k_passState) {}
    void enter() override {
        m_machine.armEndStep(Machine::EndStep::k_toIdleState);
        m_machine.play(Avatar::k_pass, Avatar::k_once, true);
    }
};

// 8: a good landing, or the end of the show for a winner.
class WinState final : public ShowState {
public:
    WinState(Machine& machine) : ShowState(machine, Machine::k_win) {}
    void enter() override {
        fetchShow();
        m_machine.armEndStep(Machine::EndStep::k_toIdleState);
        if (m_machine.showPhase() == 14) {
            m_machine.play(Avatar::k_winBig, Avatar::k_once, true);
            return;
        }
        if (!m_show) return;
        GMRGameModel& model = *m_machine.m_gameModel;
        const std::int32_t seat = m_machine.seat();
        const std::vector<std::int32_t> queue = m_show->boardQueue();
        if (isGuestShow(model) && m_machine.roundIndex() == 3 && seat == 1 &&
            !m_show->isPoseShown(ShowFloor::Pose::k_bigWin) && m_show->lastGain() >= 4000) {
            m_show->setPoseShown(ShowFloor::Pose::k_bigWin);
            m_show->playGuestPose(true);
        } else if (!queue.empty() && queue.back() == seat) {
            m_machine.play(Avatar::k_winSmall, Avatar::k_once, true);
        } else {
            const std::int32_t kind = m_show->squareType();
            const std::vector<std::int32_t> amounts = m_show->typeValues();
            const bool special = kind == 8 || kind == 9 || kind == 11 || kind == 13 || kind == 14 || kind == 15 ||
                                 kind == 18 || (kind >= 37 && kind <= 45);
            const bool big = kind >= 0 && static_cast<std::size_t>(kind) < amounts.size() && amounts[kind] >= 1000;
            m_machine.play(special || big ? Avatar::k_winMedium : Avatar::k_winSmall, Avatar::k_once, true);
        }
        // The opponents applaud, then go back to idle.
        for (std::int32_t other = 0; other < model.seatCount(); ++other) {
            if (other == seat) continue;
            GSContestant* contestant = model.contestantInSeat(other);
            if (!contestant || !contestant->m_behaviour) continue;
            contestant->m_behaviour->armEndStep(Machine::EndStep::k_toIdleState);
            contestant->m_behaviour->play(Avatar::k_clapHappyLoop, Avatar::k_once, true);
        }
    }
};

// 9: a grumkin, or the end of the show for a loser.
class LoseState final : public AvatarBehaviourState {
public:
    LoseState(Machine& machine) : AvatarBehaviourState(machine, Machine::k_lose) {}
    void enter() override {
        m_machine.armEndStep(Machine::EndStep::k_toIdleState);
        const std::int32_t phase = m_machine.showPhase();
        if (phase == 14) {
            m_machine.play(Avatar::k_loseBig, Avatar::k_once, true);
        } else if (phase == 0) {
            m_machine.play(Avatar::k_loseBig, Avatar::k_loop, true);
            m_machine.clearEndStep();
        } else {
            m_machine.play(m_machine.m_contestant->m_grumkins >= 4 ? Avatar::k_loseBig : Avatar::k_loseSmall,
                           Avatar::k_once, true);
        }
    }
};

// 10: hitting the button: a buzz, or the stop of the board.
class HitButtonState final : public ShowState {
public:
    HitButtonState(Machine& machine) : ShowState(machine, Machine::k_hitButton) {}
    void enter() override {
        fetchShow();
        m_machine.armEndStep(Machine::EndStep::k_hitButtonEnd);
        const bool board = m_machine.isBoardRound();
        m_machine.play(board && m_machine.isComputer() ? Avatar::k_hitButtonTalking : Avatar::k_hitButtonMute,
                       Avatar::k_once, true);
        if (board && m_show && m_machine.isLocalMode()) m_show->onBoardAction(-1);
    }
    void hitButtonEnd() {
        if (m_machine.isBoardRound()) {
            m_machine.play(Avatar::k_idleLoop, Avatar::k_loop, true);
            return;
        }
        ShowFloor* floor = show();
        if (!floor) return;
        floor->setShowPhase(ShowFloor::k_buzzerAtButtonPhase);
        floor->setAnswersPending();
        floor->dispatchPhase();
        m_machine.switchTo(Machine::k_answer);
    }
};

// Types whose landing gives spins: the neighbour choice values the other neighbour when one of
// them is such a square. A type outside the table gives none.
bool givesSpins(std::int32_t kind) { return kind >= 0 && kind < board::k_types && board::isSpinKind(kind); }

std::int32_t amountOf(const std::vector<std::int32_t>& amounts, std::int32_t kind) {
    return kind >= 0 && static_cast<std::size_t>(kind) < amounts.size() ? amounts[kind] : 0;
}

}  // namespace

std::int32_t squareValueForDecision(const std::vector<std::int32_t>& types, std::int32_t position,
                                    const std::vector<std::int32_t>& amounts, std::int32_t winnings) {
    const std::int32_t size = static_cast<std::int32_t>(types.size());
    if (size == 0) return 0;
    std::vector<bool> passed(types.size(), false);
    std::int32_t p = ((position % size) + size) % size;
    for (;;) {
        if (passed[p]) return 0;  // a chain of moves that comes back
        passed[p] = true;
        const std::int32_t kind = types[p];
        switch (kind) {
            case board::k_prizeChoice:
                return 2000;
            case board::k_opposite:
                if (board::isCorner(p)) return 0;
                p = board::oppositeSquare(p);
                continue;
            case board::k_addOne:
                return 0;
            case board::k_twoOn:
                p = (p + 2) % size;
                continue;
            case board::k_bestOfOtherSide: {
                // The best amount on the other side of the board.
                const board::ScanRange range = board::otherSideRange(p);
                std::int32_t best = 0;
                for (std::int32_t i = 0; i < range.count; ++i)
                    best = std::max(best, amountOf(amounts, types[(range.first + i) % size]));
                return best;
            }
            case board::k_doubleMoney:
                return 2 * winnings;
            case board::k_twoBack:
                p = (p - 2 + size) % size;
                continue;
            case board::k_neighbourChoice: {
                const std::int32_t next = types[(p + 1) % size], previous = types[(p - 1 + size) % size];
                if (givesSpins(next) != givesSpins(previous))
                    return amountOf(amounts, givesSpins(next) ? next : previous);
                return std::max(amountOf(amounts, previous), amountOf(amounts, next));
            }
            default:
                if (kind >= 0 && kind < board::k_types && board::isCashKind(kind)) return amountOf(amounts, kind);
                return 0;  // the grumkins and any type outside the table
        }
    }
}

AvatarBehaviourMachine::AvatarBehaviourMachine(GMRGameModel* model, GSContestant* contestant)
    : m_contestant(contestant), m_gameModel(model) {
    m_states[k_idle] = std::make_unique<IdleState>(*this);
    m_states[k_start] = std::make_unique<StartState>(*this);
    m_states[k_waitToBuzz] = std::make_unique<WaitToBuzzState>(*this);
    m_states[k_answer] = std::make_unique<AnswerState>(*this);
    m_states[k_spinOrPass] = std::make_unique<SpinOrPassState>(*this);
    m_states[k_applause] = std::make_unique<ApplauseState>(*this);
    m_states[k_reaction] = std::make_unique<ReactionState>(*this);
    m_states[k_passState] = std::make_unique<PassState>(*this);
    m_states[k_win] = std::make_unique<WinState>(*this);
    m_states[k_lose] = std::make_unique<LoseState>(*this);
    m_states[k_hitButton] = std::make_unique<HitButtonState>(*this);
    if (model) m_dispatcher = model->m_application;
    m_serial = registerMachine(this);
}

AvatarBehaviourMachine::~AvatarBehaviourMachine() { unregisterMachine(m_serial); }

void AvatarBehaviourMachine::update(std::int32_t elapsedMs) {
    if (m_stateSlot.m_active) m_stateSlot.m_active->update(elapsedMs);
}

void AvatarBehaviourMachine::switchTo(std::int32_t id) {
    if (AvatarBehaviourState* next = state(id)) switchActiveObject(next, m_stateSlot);
}

AvatarBehaviourState* AvatarBehaviourMachine::state(std::int32_t id) const {
    if (id < 0 || id >= k_stateCount) return nullptr;
    return m_states[id].get();
}

ShowFloor* AvatarBehaviourMachine::fetchShow() const {
    if (m_showOverride) return m_showOverride;
    FApplicationModule* application = m_gameModel ? m_gameModel->m_application : nullptr;
    if (!application) return nullptr;
    const FSharedPtr<FScreenBase> screen = application->getGameScreen();
    return dynamic_cast<ShowFloor*>(screen.get());
}

ShowFloor* AvatarBehaviourMachine::liveShow(ShowFloor* fetched) const {
    return fetched && fetched == fetchShow() ? fetched : nullptr;
}

void AvatarBehaviourMachine::play(std::int32_t slot, std::uint32_t mode, bool blend) {
    if (m_avatar) m_avatar->playAnimation(slot, mode, blend);
}

void AvatarBehaviourMachine::armEndStep(EndStep step) {
    if (!m_avatar) return;
    const EndReport report(m_dispatcher, m_serial, static_cast<std::int32_t>(step));
    m_avatar->setAnimationEndCallback(&report);
}

void AvatarBehaviourMachine::clearEndStep() {
    if (m_avatar) m_avatar->setAnimationEndCallback(nullptr);
}

void AvatarBehaviourMachine::runEndStep(std::int32_t step) {
    switch (static_cast<EndStep>(step)) {
        case EndStep::k_backToIdleLoop:
            play(ContestantAvatar::k_idleLoop, ContestantAvatar::k_loop, true);
            break;
        case EndStep::k_toIdleState:
            switchTo(k_idle);
            break;
        case EndStep::k_decide:
            // The pose's end decides only while the turn is still open: a time-up or a skip may
            // have decided for it meanwhile, and the decision would land in the next turn.
            if (activeStateId() == k_spinOrPass && showPhase() == k_spinOrPassPhase)
                static_cast<SpinOrPassState&>(*m_states[k_spinOrPass]).decide();
            break;
        case EndStep::k_hitButtonEnd:
            static_cast<HitButtonState&>(*m_states[k_hitButton]).hitButtonEnd();
            break;
    }
}

std::int32_t AvatarBehaviourMachine::roll(std::int32_t low, std::int32_t high) const {
    if (const FServiceUse<FRandomService> random(FEngine::k_slotRandom); random) return random->range(low, high);
    F_LOG(Warn) << "no random service: the behaviour machine takes " << low;
    return low;
}

std::int32_t AvatarBehaviourMachine::seat() const { return m_contestant ? m_contestant->m_seatId : -1; }
bool AvatarBehaviourMachine::isComputer() const { return m_contestant && m_contestant->m_isComputer != 0; }
std::int32_t AvatarBehaviourMachine::showPhase() const { return m_gameModel ? m_gameModel->m_showPhase : -1; }
std::int32_t AvatarBehaviourMachine::roundIndex() const { return m_gameModel ? m_gameModel->m_roundIndex : 0; }
bool AvatarBehaviourMachine::isBoardRound() const { return roundIndex() == 1 || roundIndex() == 3; }

bool AvatarBehaviourMachine::isLocalMode() const {
    const std::int32_t mode = m_gameModel ? m_gameModel->gameMode() : -1;
    return mode == GMRGameModel::k_modeOnePlayer || mode == GMRGameModel::k_modeLocalPlayers;
}

std::int32_t AvatarBehaviourMachine::spinOrPass(const std::vector<std::int32_t>& amounts,
                                                const std::vector<std::vector<std::int32_t>>& boards) const {
    const std::int32_t winnings = m_contestant ? m_contestant->m_winnings : 0;
    double sum = 0;
    for (const std::vector<std::int32_t>& board : boards)
        for (std::int32_t p = 0; p < static_cast<std::int32_t>(board.size()); ++p)
            sum += squareValueForDecision(board, p, amounts, winnings);
    const float x = static_cast<float>((sum * 5.0 / 54.0 - winnings) / 6.0);
    return x > 0 ? 6 : 7;
}
