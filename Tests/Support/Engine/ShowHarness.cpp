/*
 * Plays a whole quiz show on the stepped screen harness and records what happens in it. startShow
 * seats three contestants, requests the game screen and loads the question pool, and runUntil then
 * drives the show: each pass runs due scripted input and the player callback, steps the clock, and
 * ends due figure animations. Show events and sound lines come back through the observer and
 * listener callbacks and are stored with show times, and m_playerActing marks those that arise
 * inside a scripted act. The same loop holds the watchdog, which fails the test once
 * continuationPending has found nothing to wait for during more than stallMs.
 */
#include "Support/Engine/ShowHarness.h"

#include "Agnostic/Application/GMRApplication.h"
#include "Agnostic/Application/ScreenFactory.h"
#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "Agnostic/Catalogue/LayoutCatalogue.h"
#include "Agnostic/Model/AvatarBehaviourMachine.h"
#include "Agnostic/Model/AvatarPreset.h"
#include "Agnostic/Screens/Interactive/ScreenHelpers.h"
#include "Graph/FDataAsset.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Core/FRandomModule.h"
#include "Modules/Graphics/FScreenModule.h"
#include "Utilities/FMemoryStreambuf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace showharness {

namespace {

constexpr std::int32_t k_gameScreenId = 3;

}  // namespace

void playFirstShow(GMRGameModel& model) {
    ProfileManager& profiles = model.profileManager();
    if (!profiles.getCurrentProfile()) {
        EXPECT_TRUE(profiles.createProfile(u"Ann"));
    }
    // A profile that already counts a show is left as it is, so calling this again adds nothing.
    GMRPlayerProfile& profile = *profiles.getCurrentProfile();
    while (profile.getSavedInformation() < 1) profile.incrementShowCounter();
}

// --- The stand-ins ---

ScriptedShow::~ScriptedShow() {
    // The screen is destroyed by its shared pointers, not by the harness, so it clears the
    // harness's raw pointer here; code that tests m_show then sees null instead of a dead screen.
    m_harness.m_showGone = true;
    m_harness.m_show = nullptr;
}

bool ScriptedShow::ended() const {
    // The last end of the show that no replay followed.
    const auto& events = m_harness.events();
    // Searching backwards finds whichever of the two steps ran last. End, replay gives false; end,
    // replay, end gives true; a trace with neither gives false.
    const auto last = std::find_if(events.rbegin(), events.rend(), [](const ShowEvent& e) {
        return e.kind == ShowEvent::k_step && (e.a == k_stepEndShow || e.a == k_stepReplay);
    });
    return last != events.rend() && last->a == k_stepEndShow;
}

// --- The contestants' figures: an animation played once ends k_animationMs later ---

class ShowHarness::Figure final : public ContestantAvatar {
public:
    explicit Figure(ShowHarness& harness) : m_harness(harness) {}
    AvatarVisualRecord getVisual() const override { return {}; }
    void setPartModelOnOwnerThread(const std::string&) override {}
    void showPart10OnOwnerThread() override {}
    void playAnimation(std::int32_t slot, std::uint32_t mode, bool) override {
        // Returning here keeps the running animation's end time, so asking for the same slot again
        // does not postpone its end.
        if (slot == m_slot) return;  // the slot runs already
        m_slot = slot;
        // Zero stands for no end to wait for, as with a looping animation. One played once at 1000
        // ends at 1800. Starting another slot overwrites the time, so the end of the animation it
        // replaces is not reported.
        m_endAt = mode == k_once ? m_harness.m_screens->now() + k_animationMs : 0;
    }
    void setAnimationEndCallback(const EndCallback* callback) override {
        // The figure owns its clone and frees it when the callback is replaced; a null callback
        // just clears it.
        m_end.reset(callback ? callback->clone() : nullptr);
    }
    bool pending() const { return m_endAt != 0; }
    // The end of an animation played once, reported as the avatar reports it.
    void tick(std::uint32_t now) {
        if (m_endAt == 0 || now < m_endAt) return;
        // The slot and end time are cleared before the callback runs, because the callback may
        // start the next animation on this figure. Clearing them afterwards would wipe that
        // animation out, and a stale slot would make playAnimation ignore a repeat of the same
        // one.
        m_endAt = 0;
        m_slot = -1;
        if (m_end) m_end->invoke();
    }

private:
    struct Free {
        void operator()(EndCallback* callback) const { freeDelegate(callback); }
    };
    ShowHarness& m_harness;
    std::int32_t m_slot = -1;
    std::uint32_t m_endAt = 0;
    std::unique_ptr<EndCallback, Free> m_end;
};

// --- The screen table: screen 3 is the scripted show ---

class ShowHarness::Screens final : public FScreenFactory {
public:
    explicit Screens(ShowHarness& harness) : m_harness(harness) {}
    FSharedPtr<FScreenBase> createScreen(std::int32_t id) override {
        if (id != k_gameScreenId) return m_gameScreens.createScreen(id);
        built = new ScriptedShow(m_harness);
        // The observer is set before the screen is handed over, so events it traces from then on
        // reach the harness.
        built->setObserver(&m_harness);
        return FSharedPtr<FScreenBase>::wrap(built);
    }
    // Not owned: the shared pointer returned by createScreen owns the screen. startShow reads this
    // right after its request.
    ScriptedShow* built = nullptr;

private:
    ShowHarness& m_harness;
    ScreenFactory m_gameScreens;  // every other screen is the game's
};

// The table must exist before the screen harness, which is given a reference to it. The seed is
// applied after the first step, so it governs only the random numbers drawn from then on.
ShowHarness::ShowHarness(Options options) : m_options(options), m_table(std::make_unique<Screens>(*this)) {
    screenharness::Options screens;
    screens.platformWindow = options.platformWindow;
    screens.audioDevice = options.audioDevice;
    screens.virtualAudio = options.virtualAudio;
    m_screens = std::make_unique<screenharness::ScreenHarness>(*m_table, screens);
    m_screens->step();
    if (auto* random = getService<FRandomService>(FEngine::k_slotRandom)) random->seed(options.seed);
}

// The screens go first: the jobs they run as they go still trace into this harness.
ShowHarness::~ShowHarness() {
    // Null when startShow never got as far as listening. The sound director is detached while the
    // application still exists.
    if (m_listenedTo) m_listenedTo->setLineListener(nullptr);
    m_screens.reset();
    // The contestants' behaviours hold raw pointers to these figures, so the figures outlive the
    // screens. The members' reverse order of declaration would destroy the figures and the event
    // list first, hence the explicit order.
    m_figures.clear();
}

GMRGameModel& ShowHarness::model() { return GMRApplication::instance()->gameModel(); }

// Must run before the methods that need a show. The ASSERT checks leave only this function, so
// after a failure the caller carries on, possibly with a null m_show.
void ShowHarness::startShow() {
    GMRGameModel& game = model();
    game.setGameMode(m_options.gameMode);
    game.setPlayerCount(m_options.playerCount);
    game.contestants().clear();
    const std::uint16_t keys[3] = {GMRGameModel::k_keySpace, GMRGameModel::computerHotKey(1),
                                   GMRGameModel::computerHotKey(2)};
    for (std::int32_t seat = 0; seat < 3; ++seat) {
        // Seats 1 and 2 can be human only in the local players mode. With playerCount 2, seat 1 is
        // human and seat 2 a computer; in other modes playerCount has no say here.
        const bool human =
            seat == 0 ? m_options.humanInSeat0
                      : m_options.gameMode == GMRGameModelBase::k_modeLocalPlayers && seat < m_options.playerCount;
        GSContestant& c = game.addContestant(human ? 0 : 1, seat, AvatarPreset::Guy1, keys[seat]);
        if (!human) {
            c.m_behaviour->m_questionStrength = m_options.questionStrength;
            c.m_behaviour->m_buzzerSpeed = m_options.buzzerSpeed;
        }
    }
    // These resets come before beforeShow, so that a phase or round set by that callback stands.
    game.m_showPhase = -1;
    game.m_roundIndex = 0;
    game.m_questionList.m_askedInRound = 0;
    if (m_options.beforeShow) m_options.beforeShow(game);
    m_listenedTo = &game.soundDirector();
    // Listening starts before the screen is requested, so a line that starts during the request is
    // recorded too.
    m_listenedTo->setLineListener(this);
    m_screens->request(k_gameScreenId);
    // Relies on the request having built the screen before it returned, which the check below
    // confirms.
    m_show = m_table->built;
    ASSERT_TRUE(m_show) << "the game screen was not built";
    // The question pool, read from its data object as the game reads it.
    if (!game.m_questionList.loaded()) {
        FSharedPtr<FDataAsset> pool = m_show->questionPool();
        ASSERT_TRUE(pool) << "the pack has no question pool";
        pool->load();
        FMemoryStreambuf stream(pool->bytes(), static_cast<std::size_t>(pool->size()));
        game.m_questionList.load(stream);
        // The starting question is drawn from the seeded random service, so it depends on
        // Options::seed.
        game.m_questionList.pickStart(-1, *getService<FRandomService>(FEngine::k_slotRandom));
    }
    // Contestants without a figure on the stage get one of the harness's.
    for (std::int32_t seat = 0; seat < 3; ++seat) {
        GSContestant* c = game.contestantInSeat(seat);
        if (!c || !c->m_behaviour || c->m_behaviour->m_avatar) continue;
        m_figures.push_back(std::make_unique<Figure>(*this));
        c->m_behaviour->m_avatar = m_figures.back().get();
    }
    // Show time zero and the watchdog's idle time both start here, after the loading.
    m_startMs = m_screens->now();
    m_idleSinceMs = m_startMs;
}

void ShowHarness::settle() {
    m_screens->runJobs();
    m_screens->application().afterMessages(0);
    // A second run, for jobs queued by the flush itself.
    m_screens->runJobs();
}

std::uint32_t ShowHarness::showTime() const { return m_screens->now() - m_startMs; }

void ShowHarness::at(std::uint32_t ms, std::function<void(ShowHarness&)> action) {
    m_script.push_back({ms, std::move(action)});
    // The sort is stable, so actions given the same time run in the order they were added.
    std::stable_sort(m_script.begin(), m_script.end(),
                     [](const Scripted& a, const Scripted& b) { return a.atMs < b.atMs; });
}

void ShowHarness::runScripted() {
    while (!m_script.empty() && m_script.front().atMs <= showTime()) {
        // The action is moved out and its entry erased before it runs, since it may call at(),
        // which changes and sorts the vector. If it adds an action that is already due, this same
        // loop runs it.
        auto action = std::move(m_script.front().action);
        m_script.erase(m_script.begin());
        m_playerActing = true;
        action(*this);
        // The jobs the action caused run while the flag is still set, so events and line ends they
        // produce count as the player's.
        m_screens->runJobs();
        m_playerActing = false;
    }
}

// Tells the watchdog whether something can still move the show on. A scripted action far ahead
// counts too, so the show may idle until then without failing.
bool ShowHarness::continuationPending() const {
    if (!m_show) return false;
    const bool animating = std::any_of(m_figures.begin(), m_figures.end(), [](const auto& f) { return f->pending(); });
    return m_show->showTimer().isRunning() || m_show->isLineEndArmed() || m_show->boardPending() || !m_script.empty() ||
           animating || cameraMoving();
}

// The stage's camera moves are started on the drawing thread: while the show waits for one to
// end, every step draws (a frame without pixels: only picture() is looked at).
bool ShowHarness::cameraMoving() const {
    // A stage of another type, or no show, gives null and counts as a camera at rest.
    const auto* stage = m_show ? dynamic_cast<const StageSceneAdapter*>(&m_show->stage()) : nullptr;
    return stage && stage->cameraEndAwaited();
}

bool ShowHarness::runUntilPhase(std::int32_t phase, std::uint32_t limitMs) {
    // Only events traced from here on count, so a phase entered earlier does not satisfy the wait.
    // An index is kept because the vector may reallocate as it grows.
    const std::size_t from = m_events.size();
    return runUntil(
        [&] {
            return std::any_of(m_events.begin() + static_cast<std::ptrdiff_t>(from), m_events.end(),
                               [&](const ShowEvent& e) { return e.kind == ShowEvent::k_phase && e.a == phase; });
        },
        limitMs);
}

// The predicate is tested before anything moves, so one that already holds costs no step. An ended
// show stops the loop with the predicate's own answer.
bool ShowHarness::runUntil(const std::function<bool()>& done, std::uint32_t limitMs) {
    const std::uint32_t until = m_screens->now() + limitMs;
    while (m_screens->now() < until) {
        if (done()) return true;
        if (m_show && m_show->ended()) return done();
        runScripted();
        if (m_player && m_show) {
            m_playerActing = true;
            m_player(*this);
            m_screens->runJobs();
            m_playerActing = false;
        }
        if (m_options.stepsMs.empty()) m_screens->step();
        else m_screens->step(m_options.stepsMs[m_nextStep++ % m_options.stepsMs.size()]);
        if (cameraMoving()) m_screens->drawUnseenFrame();
        // Figures are ticked after the step, against the new time, so an animation ends in the
        // first step that reaches its end time.
        for (const auto& figure : m_figures) figure->tick(m_screens->now());
        if (continuationPending() || (m_show && m_show->ended())) {
            m_idleSinceMs = m_screens->now();
        } else if (m_screens->now() - m_idleSinceMs > m_options.stallMs) {
            m_stalled = true;
            ADD_FAILURE() << "the show stalls in phase " << model().m_showPhase << " of round " << model().m_roundIndex
                          << ": nothing is pending";
            return false;
        }
    }
    // The last step may have met the condition just as the limit ran out.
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

// --- The lines heard ---

std::int32_t ShowHarness::soundIdOf(const std::string& file) {
    // For "003/006818_0.gwsample" the slash is at 3 and the underscore at 10, so the digits are
    // "006818" and the id 6818. Searching from the slash skips underscores in folder names. A
    // missing underscore, no digits or any other character before it gives -1.
    const std::size_t slash = file.find_last_of("/\\");
    const std::size_t underscore = file.find('_', slash == std::string::npos ? 0 : slash);
    const std::size_t from = slash == std::string::npos ? 0 : slash + 1;
    if (underscore == std::string::npos || underscore <= from) return -1;
    const std::string digits = file.substr(from, underscore - from);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoi(digits);
}

void ShowHarness::onLineStarted(const SoundDirector::SoundRef& line) {
    HeardLine heard;
    heard.file = line->fileName().toUtf8();
    heard.soundId = soundIdOf(heard.file);
    heard.startMs = showTime();
    // The count so far, which is the index of the next event to be traced.
    heard.startEvent = m_events.size();
    m_lines.push_back(heard);
}

void ShowHarness::onLineEnded(const SoundDirector::SoundRef& line, SoundDirector::LineEnd how,
                              const SoundDirector::SoundRef& by) {
    const std::string file = line->fileName().toUtf8();
    // The line heard is the last one started that is still heard.
    for (auto it = m_lines.rbegin(); it != m_lines.rend(); ++it) {
        // A file may be played several times; entries already closed are passed over, so each
        // keeps its first end. An end that matches no open entry is dropped.
        if (it->endMs >= 0 || it->file != file) continue;
        it->endMs = showTime();
        it->how = how;
        it->bySoundId = by ? soundIdOf(by->fileName().toUtf8()) : -1;
        it->endEvent = m_events.size();
        it->byPlayer = m_playerActing;
        return;
    }
}

std::string ShowHarness::describe(const HeardLine& line) const {
    std::ostringstream text;
    text << "line " << line.soundId << " (" << line.file << ") from " << line.startMs << " ms";
    // A line still heard has no end data yet, so the text stops here.
    if (line.endMs < 0) {
        text << ", still heard";
        return text.str();
    }
    text << " to " << line.endMs << " ms: " << SoundDirector::nameOf(line.how);
    if (line.how == SoundDirector::LineEnd::k_nextLine) text << " " << line.bySoundId;
    if (line.byPlayer) text << ", in a player's act";
    text << "; the show's events before it (kind:a,b):";
    // Up to six events: with endEvent 10, those at 4 to 9.
    const std::size_t from = line.endEvent > 6 ? line.endEvent - 6 : 0;
    for (std::size_t i = from; i < line.endEvent && i < m_events.size(); ++i)
        text << " " << static_cast<int>(m_events[i].kind) << ":" << m_events[i].a << "," << m_events[i].b;
    return text.str();
}

}  // namespace showharness
