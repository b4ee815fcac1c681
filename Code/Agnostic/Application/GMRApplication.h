// GMRApplication: the game's application object, the application module specialised for the
// game. The program body appends it last to the module list; it starts last (group 22) and stops
// first. It owns the game model and the tunables, runs the game's start-up on its own thread
// (guests, tunables, user data, window mode, then the first screen) and adjusts a few of the
// application module's reactions:
// - losing the window pauses the current screen (each screen's pause ignores a second one) and,
//   unless it is the show, everything the sound director plays (its master voice); regaining it
//   resumes what was paused. A screen switch while the window is away hands the pause over: the
//   new screen comes up paused and the one left is resumed;
// - pointer events reach a screen only from valid devices, and buttons only when keysMatch finds
//   them in the screen's list (the right and middle mouse buttons never reach a screen);
// - the four device events go to the seat input map instead of the screen, and keys reach
//   the screen only while the seat input map does not block them;
// - every screen switch empties the pause list first.
//
// Threads: everything runs on the application thread (the start-up included) unless stated.
#pragma once

#include "Agnostic/Model/GMRGameModel.h"
#include "Agnostic/Model/ParamsTable.h"
#include "Modules/Application/FApplicationModule.h"
#include "Modules/Script/FScriptInstance.h"
#include "Utilities/FGraphSceneObjectBase.h"
#include "Utilities/FKeysMatch.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class FScreenFactory;
class FScreenService;

class GMRApplication : public FApplicationModule {
public:
    // The first screen the start-up shows.
    static constexpr std::int32_t k_firstScreenId = 0;
    // The main menu: its buttons list is shorter.
    static constexpr std::int32_t k_mainMenuScreenId = 5;
    // Window modes of the graphics service.
    static constexpr std::int32_t k_fullScreenMode = 0;
    static constexpr std::int32_t k_windowedMode = 1;

    // Main thread. `screens` builds the screens (null: the game's ScreenFactory). The game model
    // is built with the object. An inline module is driven by its owner (tests).
    explicit GMRApplication(FScreenFactory* screens = nullptr, bool isInline = false);
    ~GMRApplication() override;

    // The application object of the run, or null. Any thread.
    static GMRApplication* instance();

    // The start-up (see the .cpp). Errors end the run through the engine's error path.
    void onStart() override;

    // Empties the pause list and lets go of the keys the main menu holds behind its spinner,
    // then shows the screen.
    void setScreen(std::int32_t id) override;

    // Draining thread, every frame before the screen's update: the sound director's end timers
    // advance (their hooks run here), unless the show is paused, on every screen but those that
    // step it in their own turn (the show, the main menu, the show intro).
    void onFrameUpdate(const FSharedPtr<F2DRenderer>& context, std::int32_t elapsedMs) override;
    // Draining thread: the base's draw; the first frame is logged ("first frame drawn").
    void drawScreen(const FSharedPtr<F2DRenderer>& context) override;

    // Application thread: one turn; a screen switched in while the window is away is paused first.
    void tick(std::uint32_t elapsedMs) override;
    // Application thread: the base's flush, after which a screen switched in while the window is
    // away is paused at once (before it is told that it is shown).
    void afterMessages(std::uint32_t remaining) override;

    void onActivate() override;
    void onDeactivate() override;
    void onMinimize() override;
    void onRestore() override;
    // Keys reach the screen unless the seat input map blocks them (while the menus rebuild an
    // avatar).
    void onKeyDown(std::uint16_t key) override;
    void onKeyRepeat(std::uint16_t key) override;
    void onKeyUp(std::uint16_t key) override;
    void onPointerMove(std::int32_t device, const FPoint& position) override;
    void onPointerDown(std::int32_t device, std::int32_t button, const FPoint& position) override;
    void onPointerUp(std::int32_t device, std::int32_t button, const FPoint& position) override;
    void onDeviceCursor(std::int32_t device) override;
    void onPointerDeviceRemoved(std::int32_t device) override;
    void onInput7(std::int32_t value) override;
    void onInput8(std::int32_t value) override;

    // Whether a pointer event of this device and button reaches the current screen.
    bool isDeviceValid(std::int32_t device) const;
    bool passesButton(std::int32_t button) const;

    GMRGameModel& gameModel() { return *m_gameModel; }
    // Empty until the start-up has made them.
    ParamsTable* params() { return m_params.get(); }
    // Objects whose pause counter the game screen raises while the show is paused.
    std::vector<FGraphSceneObjectBase*>& pauseList() { return m_pauseList; }
    void addToPauseList(FGraphSceneObjectBase* object) { m_pauseList.push_back(object); }
    // The screen the loading screen requests once loading is done.
    std::int32_t nextScreenId() const { return m_nextScreenId; }
    void setNextScreenId(std::int32_t id) { m_nextScreenId = id; }
    bool isFullScreen() const { return m_fullScreen; }
    void setFullScreen(bool fullScreen) { m_fullScreen = fullScreen; }

    // Reads scripts from the program's archives, then from its own folder; never from folders
    // the user can write. Through the file system service; any thread.
    static FScriptInstance::ScriptReader programScriptReader();
    // Whether the script (a path such as "Scripts/params.lua") is there for programScriptReader.
    static bool programScriptExists(const std::string& path);

    // Whether the window is away (lost, or minimised) and its pause is held.
    bool isAway() const { return m_away; }

private:
    // The window went away: the current screen is held (pauseScreen). resume lets go of what is
    // held, whichever screen is current by then.
    void pause();
    void resume();
    // Holds `screen` paused while the window is away: it is told of the pause, and unless it is
    // the show (which pauses its own sounds) the sound director's master voice is paused too.
    // Nothing when it is held already; a screen held before is resumed after the new one is held.
    void pauseScreen(const FSharedPtr<FScreenBase>& screen, std::int32_t id);
    // While away, the pause follows a screen switch.
    void followScreenSwitch();
    // Adds the game's widget types and asset kinds to the screen module's factories.
    static void registerGameTypes(FScreenService& screens);

    std::vector<FGraphSceneObjectBase*> m_pauseList;
    std::unique_ptr<GMRGameModel> m_gameModel;
    std::unique_ptr<ParamsTable> m_params;
    std::int32_t m_nextScreenId = -1;
    bool m_fullScreen = false;
    bool m_holdFirstScreen = false;  // screens asked for while the first is up are not shown
    // The window is away; the screen its pause holds (may be empty: no screen was current), and
    // whether that pause holds the master voice. Application thread.
    bool m_away = false;
    FSharedPtr<FScreenBase> m_pausedScreen;
    bool m_masterPaused = false;
    std::atomic<bool> m_frameDrawn{false};
};
