// The show simulation harness: a whole show played on the screen harness (the real engine,
// screens, content pack and game application object, with one logic thread that the test drives
// and a stepped clock). The engine's random service is seeded, input is scripted at virtual
// times, every event of the show is traced, and a watchdog fails the test when the show waits
// for nothing: the phase is not the end of the show and no timer, host line, job or scripted
// input is pending.
//
// Every step of the show is the game screen's own (ScriptedShow only reports its end to the
// harness): the show has ended once its end step ran with no replay after it.
// Sound plays on a virtual audio output that renders in step with the clock, so a host line
// ends once its sound's length has passed; with `virtualAudio` unset there is no audio service
// and every host line ends at once (the line's end runs as the next job).
// Contestants without a figure on the stage get a stand-in figure whose animations played once
// end k_animationMs after they start (a buzzer's hit on the button, say).
//
// It listens to the show as a player would: every line the sound director plays is recorded
// with its start, and its end or what cut it (lines()), together with the show events traced
// around it and whether a scripted player's act cut it.
//
// Threads: the test thread plays the main and the application thread.
#pragma once

#include "Agnostic/Screens/Show/GameScreen.h"
#include "Support/Engine/ScreenHarness.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace showharness {

// One line of the sound director as a listener heard it.
struct HeardLine {
    std::string file;  // the sound's file in the pack
    std::int32_t soundId = -1;  // the object id the file is numbered by (-1: none)
    std::uint32_t startMs = 0;  // show time
    std::int64_t endMs = -1;  // show time; -1 while it is heard
    SoundDirector::LineEnd how = SoundDirector::LineEnd::k_ended;
    std::int32_t bySoundId = -1;  // the line that cut it (LineEnd::k_nextLine)
    // The show's trace when it started and when it stopped being heard (indices into events()).
    std::size_t startEvent = 0, endEvent = 0;
    // It stopped being heard inside a scripted player's act (a click, a key, a scripted action
    // and the jobs it ran).
    bool byPlayer = false;
};

struct Options {
    std::uint32_t seed = 1;
    // Game mode and, in mode 2, the player count.
    std::int32_t gameMode = GMRGameModelBase::k_modeOnePlayer;
    std::int32_t playerCount = 3;
    // Seat 0 is human (its hot key the space bar), seats 1 and 2 computers with these keys.
    bool humanInSeat0 = true;
    // The computers' strengths: the question strength 10 always answers right; buzzer speed 0
    // never buzzes, so the humans' scripted buzzes decide.
    std::int32_t questionStrength = 10;
    std::int32_t buzzerSpeed = 0;
    // The program's window procedure serves the window (see screenharness::Options).
    bool platformWindow = false;
    // Runs once the contestants are seated, before the game screen is built (a saved show, say).
    std::function<void(GMRGameModel&)> beforeShow;
    // How long the watchdog waits with nothing pending before it fails the test.
    std::uint32_t stallMs = 2000;
    // An audio module on SDL's audio device (host lines take their real, wall-clock time; with
    // no device to open, their length in virtual time).
    bool audioDevice = false;
    // An audio module whose output renders in step with the harness's clock (host lines last
    // their sounds' lengths in virtual time); unset (and no device): no audio service.
    bool virtualAudio = true;
    // The lengths of runUntil's steps (ms), taken in turn; empty: the application's period.
    std::vector<std::uint32_t> stepsMs;
};

class ShowHarness;

// For Options::beforeShow: the current profile (a new one, Ann, when there is none) plays its
// first show, which brings the first-show helps.
void playFirstShow(GMRGameModel& model);

// The game screen as the harness runs it: it reports its end to the harness and puts the flow's
// helpers in the tests' reach.
class ScriptedShow : public GameScreen {
public:
    explicit ScriptedShow(ShowHarness& harness) : m_harness(harness) {}
    ~ScriptedShow() override;
    // The end of the show ran (and no replay followed it).
    bool ended() const;
    const std::vector<std::int32_t>& winners() const { return m_stageManager.m_winners; }
    // Friends of the test: the flow's helpers in reach.
    using GameScreen::armLineEnd;
    using GameScreen::armShowTimer;
    using GameScreen::audioOf;
    using GameScreen::keyedObject2D;
    using GameScreen::layoutText;
    using GameScreen::m_dispatch;
    using GameScreen::m_returnToMenuHandler;
    using GameScreen::objectById;
    using GameScreen::optionsKeyed;
    using GameScreen::showResultAvatar;
    using GameScreen::stopShowTimer;

private:
    ShowHarness& m_harness;
};

class ShowHarness : public ShowObserver, public SoundDirector::LineListener {
public:
    explicit ShowHarness(Options options = {});
    ~ShowHarness();

    // Seats the contestants, loads the question pool and shows the game screen (screen 3).
    void startShow();
    ScriptedShow& show() { return *m_show; }
    GMRGameModel& model();
    screenharness::ScreenHarness& screens() { return *m_screens; }

    // Scripted input: the action runs in the first step at or after the virtual time (ms after
    // the show started).
    void at(std::uint32_t ms, std::function<void(ShowHarness&)> action);
    // Steps until the predicate holds, the show ends or `limitMs` pass; the watchdog runs each step.
    bool runUntil(const std::function<bool()>& done, std::uint32_t limitMs);
    // Steps until the show enters `phase` (a phase event after this call), as runUntil.
    bool runUntilPhase(std::int32_t phase, std::uint32_t limitMs = 60000);
    // Runs the show to its end; false when it did not end within the limit.
    bool runToEnd(std::uint32_t limitMs = 600000);
    std::uint32_t showTime() const;

    const std::vector<ShowEvent>& events() const { return m_events; }
    std::vector<ShowEvent> eventsOf(ShowEvent::Kind kind) const;
    // The phases in the order they were written.
    std::vector<std::int32_t> phases() const;
    bool stalled() const { return m_stalled; }
    // Whether the show's screen was destroyed (discarded and released).
    bool showGone() const { return m_showGone; }
    // Runs the jobs waiting, then the scene calls they queued (the flush at the end of a turn).
    void settle();
    // A player that looks at the show before every step and acts (scripted humans); it is not
    // something the show waits for, so the watchdog does not count it.
    void setPlayer(std::function<void(ShowHarness&)> player) { m_player = std::move(player); }
    // Called with every event as it is traced, while the show is in the state that traced it.
    void setWatcher(std::function<void(const ShowEvent&)> watcher) { m_watcher = std::move(watcher); }

    void onShowEvent(const ShowEvent& event) override {
        m_events.push_back(event);
        m_eventsByPlayer.push_back(m_playerActing);
        if (m_watcher) m_watcher(event);
    }
    // Whether event `index` was traced inside a scripted player's act.
    bool isPlayersEvent(std::size_t index) const { return index < m_eventsByPlayer.size() && m_eventsByPlayer[index]; }

    // The lines heard so far, in the order they started.
    const std::vector<HeardLine>& lines() const { return m_lines; }
    // A line as a sentence for a test's report: its sound, when it started, how it ended, and the
    // show events traced just before it ended.
    std::string describe(const HeardLine& line) const;
    // The object id a sound's file of the pack is numbered by ("003/006818_0.gwsample": 6818).
    static std::int32_t soundIdOf(const std::string& file);
    void onLineStarted(const SoundDirector::SoundRef& line) override;
    void onLineEnded(const SoundDirector::SoundRef& line, SoundDirector::LineEnd how,
                     const SoundDirector::SoundRef& by) override;

    // How long an animation that a contestant's figure plays once lasts.
    static constexpr std::uint32_t k_animationMs = 800;

private:
    class Screens;
    class Figure;
    bool cameraMoving() const;
    struct Scripted {
        std::uint32_t atMs;
        std::function<void(ShowHarness&)> action;
    };
    bool continuationPending() const;
    void runScripted();

    Options m_options;
    std::unique_ptr<Screens> m_table;
    std::unique_ptr<screenharness::ScreenHarness> m_screens;
    ScriptedShow* m_show = nullptr;
    std::vector<ShowEvent> m_events;
    std::vector<Scripted> m_script;
    std::function<void(ShowHarness&)> m_player;
    std::function<void(const ShowEvent&)> m_watcher;
    std::vector<HeardLine> m_lines;
    std::vector<bool> m_eventsByPlayer;
    bool m_playerActing = false;
    SoundDirector* m_listenedTo = nullptr;
    std::vector<std::unique_ptr<Figure>> m_figures;
    std::uint32_t m_startMs = 0;
    std::uint32_t m_idleSinceMs = 0;
    std::size_t m_nextStep = 0;  // into m_options.stepsMs
    bool m_stalled = false;
    bool m_showGone = false;
    friend class ScriptedShow;
};

}  // namespace showharness
