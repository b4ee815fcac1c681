// Whole shows played headless, from the game screen's activation to the results: one scripted
// human against two seeded computers, and three scripted humans sharing the keyboard. A referee
// watches every event as it is traced and checks the show's rules at that moment: the round
// index and its jumps, the questions of each round in the walk's order, the spins each answer
// earns, the board rounds' play order, and the spins earned, played, passed and won adding up;
// at the end the winners and the podium counters are the model's.
#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "Agnostic/Model/AvatarBehaviourMachine.h"
#include "Agnostic/Screens/Show/StageScene.h"
#include "Agnostic/Screens/Show/StageSceneAdapter.h"
#include "Stage/AGAvatar.h"
#include "Stage/AGModel.h"
#include "Support/Engine/ShowHarness.h"
#include "Support/EngineError.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

using showharness::ShowHarness;
namespace gs = layouts::gamescreen;

namespace {

bool isBoardRound(std::int32_t round) { return round == 1 || round == 3; }

// Checks the rules as the show goes; every failure names the show time and the round.
class Referee {
public:
    explicit Referee(ShowHarness& harness) : m_harness(harness) {
        m_walkStart = model().m_questionList.currentIndex();
        harness.setWatcher([this](const ShowEvent& e) { onEvent(e); });
    }

    // What the scripted players read: the question and the board turn under way.
    std::int32_t questions() const { return m_questionCount; }
    std::int32_t correct() const { return m_correct; }
    std::int32_t turns() const { return m_turnCount; }
    bool answered(std::int32_t seat) const { return m_answered[static_cast<std::size_t>(seat)]; }
    const std::vector<std::int32_t>& rounds() const { return m_rounds; }
    std::int32_t passes() const { return m_passes; }
    std::int32_t spins() const { return m_spins; }
    std::int32_t buzzes() const { return m_buzzes; }
    std::int32_t wrongAnswers() const { return m_wrong; }
    std::int32_t skips() const { return m_skips; }

    // A spin as the trace has it: its start and its stop (indices into the events), and whether
    // it was a computer's spin presented with its lines (no skip while it ran).
    struct Spin {
        std::size_t spinEvent = 0, stopEvent = 0;
        std::int32_t seat = -1;
        bool presentedComputer = false;
    };
    const std::vector<Spin>& spinList() const { return m_spinList; }

    // The end: the last round, the winners and the podiums' counters against the model.
    void checkEnd() {
        GMRGameModel& game = model();
        const std::int32_t seats = seatCount();
        EXPECT_TRUE(m_round == 4 || game.allSeatsOut()) << "the show ended in round " << m_round;
        std::vector<std::int32_t> winners;
        std::int32_t best = 0;
        for (std::int32_t s = 0; s < seats; ++s) {
            if (game.isSeatOut(s)) continue;
            const std::int32_t w = game.contestantInSeat(s)->m_winnings;
            if (w > best) winners.clear(), best = w;
            if (w == best && w > 0) winners.push_back(s);
        }
        EXPECT_EQ(m_harness.show().winners(), winners);
        const auto* stage = dynamic_cast<StageSceneAdapter*>(&m_harness.show().stage());
        ASSERT_TRUE(stage);
        m_harness.settle();
        const std::string blank(StageScene::k_counterCells, '_');
        for (std::int32_t s = 0; s < seats; ++s) {
            const GSContestant& c = *game.contestantInSeat(s);
            EXPECT_EQ(stage->scene().counterShown(s * 4 + StageScene::k_cash),
                      StageScene::cashCounterText(c.m_winnings))
                << "seat " << s;
            const std::pair<std::int32_t, std::int32_t> spinCounters[] = {{StageScene::k_earnedSpins, c.m_earnedSpins},
                                                                          {StageScene::k_passedSpins, c.m_passedSpins}};
            for (const auto& [k, value] : spinCounters) {
                const std::string shown = stage->scene().counterShown(s * 4 + k);
                if (shown != blank) {
                    EXPECT_EQ(shown, StageScene::spinCounterText(value)) << "seat " << s << " k " << k;
                }
            }
        }
    }

private:
    GMRGameModel& model() { return m_harness.model(); }
    std::int32_t seatCount() {
        return model().gameMode() == GMRGameModelBase::k_modeLocalPlayers ? model().playerCount() : 3;
    }
    std::string where() {
        std::ostringstream at;
        at << " (at " << m_harness.showTime() << " ms, round " << m_round << ")";
        return at.str();
    }
    // The board play ended early: two seats out (the empty third seat of a two-player show
    // counts), the human out in a one-player show, or everybody out.
    bool endedByOuts() {
        GMRGameModel& game = model();
        std::int32_t out = game.gameMode() == GMRGameModelBase::k_modeLocalPlayers && game.playerCount() == 2 ? 1 : 0;
        for (std::int32_t s = 0; s < seatCount(); ++s) out += game.isSeatOut(s) ? 1 : 0;
        const bool humanOut = game.gameMode() == GMRGameModelBase::k_modeOnePlayer && game.isSeatOut(0);
        return out >= 2 || humanOut || game.allSeatsOut();
    }

    void onEvent(const ShowEvent& e) {
        GMRGameModel& game = model();
        switch (e.kind) {
            case ShowEvent::k_round: {
                const std::int32_t from = m_round;
                const bool jump = from == 1 && e.a == 3;
                EXPECT_TRUE(e.a == from + 1 || jump) << "round " << from << " -> " << e.a << where();
                EXPECT_TRUE(!jump || endedByOuts()) << "the first board jumps to the end with seats in" << where();
                if ((from == 0 || from == 2) && e.a == from + 1) {
                    EXPECT_EQ(m_perRound[static_cast<std::size_t>(from)], game.m_questionList.m_perRound)
                        << "questions of round " << from << where();
                }
                if (isBoardRound(from) && !endedByOuts()) {
                    EXPECT_EQ(game.m_stageManager.spinsInPlay(), 0) << "spins left at the board's end" << where();
                    for (std::int32_t s = 0; s < 3; ++s) EXPECT_EQ(m_ledger[static_cast<std::size_t>(s)], 0) << s;
                }
                m_round = e.a;
                m_rounds.push_back(e.a);
                if (isBoardRound(e.a)) startBoardRound();
                break;
            }
            case ShowEvent::k_question: {
                EXPECT_TRUE(m_round == 0 || m_round == 2) << "a question in round " << m_round;
                ++m_perRound[static_cast<std::size_t>(std::clamp(m_round, 0, 4))];
                ++m_questionCount;
                const auto& pool = game.m_questionList.questions();
                const std::size_t at = (m_walkStart + static_cast<std::size_t>(m_questionCount)) % pool.size();
                EXPECT_EQ(e.a, pool[at]->m_id) << "question " << m_questionCount << " leaves the walk" << where();
                m_correct = e.b;
                m_buzzer = -1;
                m_answered = {};
                break;
            }
            case ShowEvent::k_buzz:
                ++m_buzzes;
                if (m_buzzer < 0) m_buzzer = e.a;
                break;
            case ShowEvent::k_answer: {
                auto& seen = m_answered.at(static_cast<std::size_t>(e.a));
                EXPECT_FALSE(seen) << "seat " << e.a << " answered twice" << where();
                seen = true;
                const bool right = e.b == m_correct;
                m_wrong += right ? 0 : 1;
                m_ledger.at(static_cast<std::size_t>(e.a)) += right ? (e.a == m_buzzer ? 3 : 1) : 0;
                m_scoring = e.a;
                return;  // scored next
            }
            case ShowEvent::k_score:
                EXPECT_EQ(e.a, m_scoring) << where();
                m_scoring = -1;
                break;
            case ShowEvent::k_turn:
                dropOutSeats();
                ++m_turnCount;
                if (m_queue.empty()) ADD_FAILURE() << "seat " << e.a << " plays with nobody queued" << where();
                else EXPECT_EQ(e.a, m_queue.front()) << "play order" << where();
                if (e.b == 0 && !m_queue.empty()) m_queue.erase(m_queue.begin());  // no spins: the next one
                break;
            case ShowEvent::k_spin:
                ++m_spins;
                --m_ledger.at(static_cast<std::size_t>(e.a));
                m_landing = {};
                m_spinList.push_back({m_harness.events().size() - 1, 0, e.a, false});
                break;
            case ShowEvent::k_stop: {
                m_landing.at(static_cast<std::size_t>(e.a)) = 1;  // the landing may give one spin
                // Nothing clears the skip flag during a spin: clear at its stop, the spin was
                // presented from its start.
                const GSContestant* c = game.contestantInSeat(e.a);
                if (!m_spinList.empty() && m_spinList.back().seat == e.a && !m_spinList.back().stopEvent) {
                    m_spinList.back().stopEvent = m_harness.events().size() - 1;
                    m_spinList.back().presentedComputer = c && c->m_isComputer && !game.m_stageManager.m_skipFlag;
                }
                break;
            }
            case ShowEvent::k_pass: {
                ++m_passes;
                auto& passer = m_ledger.at(static_cast<std::size_t>(e.a));
                m_ledger.at(static_cast<std::size_t>(e.b)) += passer;
                passer = 0;
                if (m_queue.empty() || m_queue.front() != e.a) ADD_FAILURE() << "seat " << e.a << " passes out of turn";
                else m_queue.erase(m_queue.begin());
                if (std::find(m_queue.begin(), m_queue.end(), e.b) == m_queue.end())
                    m_queue.insert(m_queue.begin(), e.b);
                break;
            }
            case ShowEvent::k_skip:
                ++m_skips;
                break;
            case ShowEvent::k_out:
                m_ledger.at(static_cast<std::size_t>(e.a)) = 0;
                break;
            default:
                break;
        }
        if (m_scoring < 0) checkSpins();
    }

    // A board round starts (its index just written): the order the rules give it.
    void startBoardRound() {
        GMRGameModel& game = model();
        std::vector<std::tuple<std::int32_t, std::int32_t>> keyed;
        for (std::int32_t s = 0; s < seatCount(); ++s) {
            if (game.isSeatOut(s)) continue;
            const GSContestant& c = *game.contestantInSeat(s);
            EXPECT_EQ(c.m_passedSpins, 0) << "seat " << s << " holds passed spins from before" << where();
            keyed.emplace_back(m_round == 1 ? c.m_earnedSpins : c.m_winnings, s);
        }
        std::sort(keyed.begin(), keyed.end());
        m_queue.clear();
        for (const auto& [key, s] : keyed)
            if (game.contestantInSeat(s)->m_earnedSpins > 0) m_queue.push_back(s);
    }

    void dropOutSeats() {
        m_queue.erase(
            std::remove_if(m_queue.begin(), m_queue.end(), [&](std::int32_t s) { return model().isSeatOut(s); }),
            m_queue.end());
    }

    // Every seat holds the spins the ledger says: a landing may add one, a seat out has none.
    void checkSpins() {
        for (std::int32_t s = 0; s < 3; ++s) {
            const GSContestant* c = model().contestantInSeat(s);
            if (!c) continue;
            auto& expected = m_ledger[static_cast<std::size_t>(s)];
            auto& landing = m_landing[static_cast<std::size_t>(s)];
            const std::int32_t held = c->m_earnedSpins + c->m_passedSpins;
            if (held == expected) continue;
            if (landing && held == expected + 1) {
                landing = 0;
                ++expected;
                continue;
            }
            if (c->m_grumkins >= 4 && held == 0) {
                expected = 0;
                continue;
            }
            ADD_FAILURE() << "seat " << s << " holds " << held << " spins, the rules give " << expected << where();
            expected = held;  // one report per fault
        }
    }

    ShowHarness& m_harness;
    std::size_t m_walkStart = 0;
    std::int32_t m_round = 0;
    std::vector<std::int32_t> m_rounds;
    std::array<std::int32_t, 5> m_perRound{};
    std::int32_t m_questionCount = 0;
    std::int32_t m_correct = -1;
    std::int32_t m_buzzer = -1;
    std::array<bool, 3> m_answered{};
    std::int32_t m_scoring = -1;
    std::array<std::int32_t, 3> m_ledger{};  // earned and passed spins each seat should hold
    std::array<std::int32_t, 3> m_landing{};  // a landing since the seat's stop may add a spin
    std::vector<std::int32_t> m_queue;  // the board's play order as the rules make it
    std::int32_t m_turnCount = 0;
    std::int32_t m_passes = 0;
    std::int32_t m_spins = 0;
    std::int32_t m_buzzes = 0;
    std::int32_t m_wrong = 0;
    std::int32_t m_skips = 0;
    std::vector<Spin> m_spinList;
};

constexpr std::uint16_t k_seatKeys[3] = {GMRGameModel::k_keySpace, GMRGameModel::computerHotKey(1),
                                         GMRGameModel::computerHotKey(2)};

// The humans at the keyboard, playing by a plan drawn from the question and turn numbers: who
// buzzes, who answers wrong or lets the time run out, who passes, when they stop the board, and
// in a one-player show which computer turns the human skips. Each act comes a little after the
// show offers it, as a player's would.
class Players {
public:
    // `look`, when given, looks at the show before every step too.
    Players(ShowHarness& harness, const Referee& referee, std::function<void(ShowHarness&)> look = {})
        : m_harness(harness), m_referee(referee) {
        harness.setPlayer([this, look](ShowHarness& h) {
            play();
            if (look) look(h);
        });
    }

private:
    GMRGameModel& model() { return m_harness.model(); }
    bool human(std::int32_t seat) {
        const GSContestant* c = model().contestantInSeat(seat);
        return c && !c->m_isComputer;
    }
    bool onePlayer() { return model().gameMode() == GMRGameModelBase::k_modeOnePlayer; }
    // True once `delayMs` have passed since the offer named by the key was first seen.
    bool after(std::int32_t kind, std::int32_t number, std::int32_t seat, std::uint32_t delayMs) {
        const auto key = std::make_tuple(kind, number, seat);
        const auto [at, fresh] = m_seen.emplace(key, m_harness.showTime());
        return !fresh && m_harness.showTime() - at->second >= delayMs && m_done.insert(key).second;
    }
    void press(std::uint16_t key) {
        m_harness.screens().keyDown(key);
        m_harness.screens().keyUp(key);
    }

    void play() {
        GameScreen& show = m_harness.show();
        const std::int32_t phase = model().m_showPhase;
        const std::int32_t q = m_referee.questions();
        const std::int32_t t = m_referee.turns();
        const StageManager& stage = model().m_stageManager;
        if (model().m_pauseDepth > 0) return;
        // In a one-player show the human cuts the host's reading of every third question (the
        // next after those it buzzes for once the reading has ended).
        if (onePlayer() && phase == GameScreen::k_buzzersOpen && show.localBuzzOpen() && !show.isBuzzOpen()) {
            if (q % 3 == 1 && human(0) && after(5, q, 0, 300 + 100 * static_cast<std::uint32_t>(q % 4)))
                press(k_seatKeys[0]);
            return;
        }
        if (phase == GameScreen::k_buzzersOpen && show.isBuzzOpen()) {
            // Every fourth question nobody buzzes; otherwise the seat of the plan, when human.
            const std::int32_t seat = onePlayer() ? (q % 3 == 0 ? 0 : -1) : (q % 4 == 3 ? -1 : q % 4);
            if (seat >= 0 && human(seat) && after(0, q, seat, 250 + 100 * static_cast<std::uint32_t>(q % 5)))
                press(k_seatKeys[seat]);
            return;
        }
        if ((phase == GameScreen::k_buzzerAnswering || phase == GameScreen::k_answeringInTurn) &&
            show.countdownValue() >= 0) {
            const std::int32_t seat =
                phase == GameScreen::k_buzzerAnswering ? stage.m_firstBuzzer : stage.m_currentPlayer;
            if (seat < 0 || !human(seat) || m_referee.answered(seat)) return;
            // Every seventh answer is left to run out; every third is wrong.
            const std::int32_t n = q + seat;
            if (n % 7 == 5 || !after(1, q, seat, 700 + 150 * static_cast<std::uint32_t>(n % 4))) return;
            std::int32_t pick = m_referee.correct();
            if (n % 3 == 0) {
                for (std::int32_t i = 0; i < 4; ++i)
                    if (i != pick && show.isAnswerButtonShown(i)) {
                        pick = i;
                        break;
                    }
            }
            show.takeAnswerClick(pick);
            return;
        }
        if (phase == GameScreen::k_spinOrPass && human(stage.m_currentPlayer) &&
            show.isKeyedShown(gs::k_spinOrPassPanel)) {
            // Every fifth turn the choice's time runs out (the show spins).
            if (t % 5 == 4 || !after(2, t, stage.m_currentPlayer, 600)) return;
            // Every third turn passes while somebody can take the spins; the others spin.
            if (t % 3 == 2 && !show.m_onlyPlayerLeft) show.onPassClicked(nullptr);
            else show.onSpinClicked(nullptr);
            return;
        }
        if (show.boardStopArmed() && isBoardRound(model().m_roundIndex)) {
            const std::int32_t seat = stage.m_currentPlayer;
            const std::int32_t spin = m_referee.spins();
            if (human(seat)) {
                if (after(3, spin, seat, 300 + 230 * static_cast<std::uint32_t>(spin % 7)))
                    press(GMRGameModel::k_keySpace);
            } else if (onePlayer() && spin % 4 == 1 && after(4, spin, seat, 400)) {
                show.onPointerUp(0, 0, {400, 300});  // the human skips this computer's spin
            }
        }
    }

    ShowHarness& m_harness;
    const Referee& m_referee;
    std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t>, std::uint32_t> m_seen;
    std::set<std::tuple<std::int32_t, std::int32_t, std::int32_t>> m_done;
};

namespace br = layouts::gamescreen::boardround;

bool isChatter(std::int32_t sound) {
    for (const auto& variant : br::k_chatterLines)
        if (sound == variant[0] || sound == variant[1]) return true;
    return false;
}

std::int32_t chatterVariant(std::int32_t sound) {
    for (std::int32_t k = 0; k < 3; ++k)
        if (sound == br::k_chatterLines[k][0] || sound == br::k_chatterLines[k][1]) return k + 1;
    return 0;
}

bool isStopShout(std::int32_t sound) { return sound == br::k_stopShouts[0] || sound == br::k_stopShouts[1]; }

// The board's announcement of a square whose landing goes on after the line (a choice, a move,
// the other side's best, a grumkin).
bool isAnnouncement(std::int32_t sound) {
    for (std::int32_t list : {7, 10, 12, 14, 16, 17, 19}) {
        const auto& lines = gs::hostLineList(list);
        if (std::find(lines.begin(), lines.end(), sound) != lines.end()) return true;
    }
    return false;
}

// What a listener heard of a show: its lines, how many were cut where the show cuts them, the
// chatter of the computers' spins and the host's readings a buzz cut.
struct Heard {
    std::int32_t lines = 0, cut = 0, chatter = 0, computerSpins = 0, readingsCut = 0;
};

// Every host and contestant line is heard to its end unless the show cuts it where it means to:
// a skip or an abort (the buzz over the question), a stop (a computer's stop shout over its
// chatter; the landing the stop starts at once, whose announcement takes over from the shout),
// the leave, or a player's own act (a pass or a spin over the host's question); no turn starts
// over a line. A buzz while the host reads the question cuts the reading there and then. Every
// computer spin presented with its lines has its chatter, which never repeats the variant just
// played and ends with the spin's stop.
Heard checkLinesHeard(const ShowHarness& harness, const Referee& referee) {
    Heard heard;
    const auto& lines = harness.lines();
    const auto& events = harness.events();
    using End = SoundDirector::LineEnd;
    // A player who acted while the line played cut it short (an answer given while the host asks
    // for it brings the host's comment once the marker lands).
    const auto playerActedDuring = [&](const showharness::HeardLine& line) {
        for (std::size_t i = line.startEvent; i < line.endEvent; ++i)
            if (harness.isPlayersEvent(i)) return true;
        return line.byPlayer;
    };
    for (const showharness::HeardLine& line : lines) {
        ++heard.lines;
        if (line.endMs < 0 || line.how == End::k_ended) continue;
        ++heard.cut;
        if (line.how != End::k_nextLine || playerActedDuring(line)) continue;
        if (isChatter(line.soundId) && isStopShout(line.bySoundId)) continue;
        if (isStopShout(line.soundId) && isAnnouncement(line.bySoundId) && line.endMs == line.startMs) continue;
        ADD_FAILURE() << "cut by another line: " << harness.describe(line);
    }
    // The host's reading of a question starts just before the question is traced.
    for (const showharness::HeardLine& line : lines) {
        if (line.startEvent >= events.size() || events[line.startEvent].kind != ShowEvent::k_question) continue;
        const std::size_t heardUntil = line.endMs < 0 ? events.size() : line.endEvent;
        for (std::size_t i = line.startEvent; i < heardUntil; ++i) {
            if (events[i].kind != ShowEvent::k_buzz) continue;
            ++heard.readingsCut;
            EXPECT_TRUE(line.how == End::k_aborted && line.endEvent == i + 1)
                << "seat " << events[i].a << " buzzes (event " << i
                << ") during the reading, which goes on: " << harness.describe(line);
            break;
        }
    }
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].kind != ShowEvent::k_turn || harness.isPlayersEvent(i)) continue;
        for (const showharness::HeardLine& line : lines) {
            const bool over = line.startEvent <= i && (line.endMs < 0 || line.endEvent > i);
            if (over) {
                ADD_FAILURE() << "the turn of seat " << events[i].a << " starts over " << harness.describe(line);
            }
        }
    }
    for (const Referee::Spin& spin : referee.spinList()) {
        if (!spin.presentedComputer) continue;
        ++heard.computerSpins;
        std::int32_t last = 0;
        bool chattered = false;
        for (const showharness::HeardLine& line : lines) {
            if (!isChatter(line.soundId) || line.startEvent <= spin.spinEvent || line.startEvent > spin.stopEvent)
                continue;
            chattered = true;
            ++heard.chatter;
            const std::int32_t variant = chatterVariant(line.soundId);
            EXPECT_NE(variant, last) << "the chatter repeats itself: " << harness.describe(line);
            last = variant;
        }
        EXPECT_TRUE(chattered) << "seat " << spin.seat << "'s spin (events " << spin.spinEvent << " to "
                               << spin.stopEvent << ") has no chatter";
    }
    // No chatter outlives its spin's stop.
    for (const showharness::HeardLine& line : lines) {
        if (!isChatter(line.soundId)) continue;
        const bool inSpin = std::any_of(referee.spinList().begin(), referee.spinList().end(), [&](const auto& spin) {
            return line.startEvent > spin.spinEvent && (spin.stopEvent == 0 || line.startEvent <= spin.stopEvent);
        });
        EXPECT_TRUE(inSpin) << "chatter outside a running spin: " << harness.describe(line);
    }
    return heard;
}

// What a show played to its results came to.
struct Played {
    std::string figures;
    std::int32_t buzzes = 0, wrongAnswers = 0, spins = 0, passes = 0;
    Heard heard;
};

// Plays a show to its results under the referee, the humans following their plan (with
// `players` unset nobody touches the keyboard or the pointer).
Played playWholeShow(const showharness::Options& options, std::function<void(ShowHarness&)> look = {},
                     bool players = true) {
    ShowHarness harness(options);
    harness.startShow();
    Referee referee(harness);
    std::unique_ptr<Players> atTheKeyboard;
    if (players) atTheKeyboard = std::make_unique<Players>(harness, referee, std::move(look));
    bool ended = false;
    EXPECT_EQ(testsupport::engineErrorBox([&] { ended = harness.runToEnd(30 * 60 * 1000); }), "<no error>");
    if (!ended) {
        std::ostringstream last;
        const auto& events = harness.events();
        for (std::size_t i = events.size() > 12 ? events.size() - 12 : 0; i < events.size(); ++i)
            last << " " << static_cast<int>(events[i].kind) << ":" << events[i].a << "," << events[i].b;
        ADD_FAILURE() << "the show did not reach its results: phase " << harness.model().m_showPhase << ", round "
                      << harness.model().m_roundIndex << ", last events" << last.str();
    }
    EXPECT_FALSE(harness.stalled());
    if (ended) referee.checkEnd();
    const Heard heard = checkLinesHeard(harness, referee);
    std::ostringstream figures;
    figures << harness.showTime() / 1000 << " s of show, " << referee.questions() << " questions, " << referee.buzzes()
            << " buzzes, " << referee.wrongAnswers() << " wrong answers, " << referee.spins() << " spins, "
            << referee.passes() << " passes, " << referee.skips() << " skips; " << heard.lines << " lines heard, "
            << heard.cut << " cut by the show (" << heard.readingsCut << " readings by a buzz), " << heard.chatter
            << " chatter lines over " << heard.computerSpins << " computer spins";
    // The screens go with the harness after the referee and the players: they watch no more.
    harness.setWatcher({});
    harness.setPlayer({});
    return {figures.str(), referee.buzzes(), referee.wrongAnswers(), referee.spins(), referee.passes(), heard};
}

}  // namespace

// One human (seat 0) against two computers whose choices the seeded random service makes; three
// seeds, one of them under a sanitizer (a show there takes minutes).
TEST(WholeShow, OneHumanAgainstTwoSeededComputersPlaysByTheRules) {
    const std::vector<std::uint32_t> seeds =
        testsupport::k_underSanitizer ? std::vector<std::uint32_t>{7u} : std::vector<std::uint32_t>{1u, 7u, 2026u};
    for (const std::uint32_t seed : seeds) {
        SCOPED_TRACE(seed);
        showharness::Options options;
        options.seed = seed;
        options.questionStrength = 6;
        options.buzzerSpeed = 3;
        std::cout << "seed " << seed << ": " << playWholeShow(options).figures << "\n";
    }
}

// Three humans sharing the keyboard: buzzes by each seat, wrong answers, time-outs, passes and
// spins stopped at different moments.
TEST(WholeShow, ThreeHumansAtTheKeyboardPlayByTheRules) {
    showharness::Options options;
    options.gameMode = GMRGameModelBase::k_modeLocalPlayers;
    options.playerCount = 3;
    options.seed = 5;
    const Played played = playWholeShow(options);
    std::cout << played.figures << "\n";
    EXPECT_GT(played.buzzes, 0);
    EXPECT_GT(played.wrongAnswers, 0);
    EXPECT_GT(played.spins, 0);
    EXPECT_GT(played.passes, 0);
}

// Two humans sharing the keyboard: the third seat's contestant stays for the show's bookkeeping,
// but its figure is never drawn, from the opening to the results; the players' figures are.
TEST(WholeShow, TwoHumansAtTheKeyboardPlayWithTheThirdFigureUnseen) {
    showharness::Options options;
    options.gameMode = GMRGameModelBase::k_modeLocalPlayers;
    options.playerCount = 2;
    options.seed = 9;
    std::int32_t looks = 0;
    std::int64_t thirdSeenAt = -1;
    bool playersSeen = true;
    bool pictured = false;
    const auto figureSeen = [](const AGAvatar* figure) {
        if (!figure) return false;
        if (figure->isVisible()) return true;
        return std::any_of(std::begin(figure->m_parts), std::end(figure->m_parts),
                           [](const AGModel* part) { return part && part->isVisible(); });
    };
    const Played played = playWholeShow(options, [&](ShowHarness& harness) {
        if (harness.showGone() || harness.show().ended()) return;
        const auto* stage = dynamic_cast<const StageSceneAdapter*>(&harness.show().stage());
        if (!stage || !stage->scene().avatar(2)) return;
        ++looks;
        if (thirdSeenAt < 0 && figureSeen(stage->scene().avatar(2))) thirdSeenAt = harness.showTime();
        for (std::int32_t seat : {0, 1}) playersSeen = playersSeen && figureSeen(stage->scene().avatar(seat));
        // GLINTMOOR_SCREEN_PICTURES: the stage with the two players as the first buzzers open.
        if (const char* folder = std::getenv("GLINTMOOR_SCREEN_PICTURES");
            folder && !pictured && harness.model().m_showPhase == GameScreen::k_buzzersOpen &&
            harness.show().isBuzzOpen()) {
            harness.screens().savePicture(std::filesystem::path(folder) / "game_two_players.png");
            pictured = true;
        }
    });
    std::cout << played.figures << "\n";
    EXPECT_GT(played.spins, 0);
    EXPECT_GT(looks, 1000);
    EXPECT_EQ(thirdSeenAt, -1) << "the third seat's figure is shown at " << thirdSeenAt << " ms of the show";
    EXPECT_TRUE(playersSeen);
}

// What a listener hears over whole shows of many seeds: computers only, and one human who
// buzzes (also while the host reads, which must cut the reading at the buzz), answers wrong, lets
// answers and choices run out, passes, skips computer spins and stops the board early and late. The plain build plays a few seeds; GLINTMOOR_SHOW_SEEDS plays
// that many of each (scripts/show-lines); a sanitizer build one show.
TEST(WholeShowLines, EveryLineIsHeardWholeUnlessTheShowCutsItAndEveryComputerSpinChatters) {
    std::uint32_t seeds = testsupport::k_underSanitizer ? 1u : 2u;
    if (const char* count = std::getenv("GLINTMOOR_SHOW_SEEDS")) seeds = static_cast<std::uint32_t>(std::atoi(count));
    Heard total;
    for (std::uint32_t seed = 1; seed <= seeds; ++seed) {
        for (const bool human : {false, true}) {
            if (testsupport::k_underSanitizer && human) continue;
            SCOPED_TRACE(std::string(human ? "one human" : "computers only") + ", seed " + std::to_string(seed));
            showharness::Options options;
            options.seed = seed;
            options.humanInSeat0 = human;
            options.questionStrength = 6;
            options.buzzerSpeed = 3;
            const Played played = playWholeShow(options, {}, human);
            std::cout << "seed " << seed << (human ? ", one human: " : ", computers: ") << played.figures << "\n";
            total.lines += played.heard.lines;
            total.chatter += played.heard.chatter;
            total.computerSpins += played.heard.computerSpins;
            total.readingsCut += played.heard.readingsCut;
        }
    }
    std::cout << seeds << " seeds: " << total.lines << " lines heard, " << total.chatter << " chatter lines over "
              << total.computerSpins << " computer spins, " << total.readingsCut << " readings cut by a buzz\n";
    EXPECT_GT(total.computerSpins, 0);
    if (!testsupport::k_underSanitizer) {
        EXPECT_GT(total.readingsCut, 0);
    }
}
