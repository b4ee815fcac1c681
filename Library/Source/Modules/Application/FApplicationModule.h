// FApplicationModule: the threaded module on whose thread all game logic runs. The game's
// application object derives from it and overrides its event operations. It is made of five parts,
// one per job:
//
// - the services it publishes (FApplicationServices): every event reported through them becomes
//   a job on the module's own queue, so game code only ever runs on the application thread;
// - its turn and the window's state (this class): every 17 ms the turn hands the elapsed time to
//   the current screen; activation, minimizing (scene time stands still) and the close request;
//   the event operations forward to the current screen (FApplicationModuleEvents.cpp);
// - the scene graph's call queue and the flush hand-shake with the main thread
//   (FApplicationCallQueue), with the frame's update and draw on the main thread;
// - the screens: the current one, the ones built so far by id, and switching between them on the
//   draining thread (FApplicationScreens);
// - interface sounds on eight voices in turn (FApplicationUiSounds).
//
// Threads are stated per operation: "application thread" is the module's own thread, "draining
// thread" the thread that drains the call queue (the main thread).
#pragma once

#include "Graph/FPoint.h"
#include "Modules/Application/FApplicationCallQueue.h"
#include "Modules/Application/FApplicationScreens.h"
#include "Modules/Application/FApplicationUiSounds.h"
#include "Modules/Core/FApplicationService.h"
#include "Modules/Core/FThreadedModule.h"
#include "Utilities/FCallQueueService.h"
#include "Utilities/FDelegate.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"
#include "Utilities/FThreadCallQueue.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class F2DRenderer;
class FApplicationServices;
class FCursor;
class FScreenBase;
class FScreenFactory;
class FSoundAsset;
class FWorldRecord;

class FApplicationModule : public FThreadedModule, public FCallDispatcher {
public:
    static constexpr std::uint32_t k_periodMs = 17;
    static constexpr int k_startGroup = 22;
    static constexpr std::size_t k_voiceCount = FApplicationUiSounds::k_voiceCount;
    // Pointer devices 0 to 3; device 0 is the mouse, the one whose cursor is drawn.
    static constexpr std::int32_t k_pointerDevices = 4;
    static constexpr std::int32_t k_settleTurns = FApplicationScreens::k_settleTurns;
    static constexpr std::int32_t k_gameScreenId = FApplicationScreens::k_gameScreenId;
    static constexpr std::int32_t k_noScreenId = FApplicationScreens::k_noScreenId;
    // Last frame time values: no frame yet (or just restored), and scene time frozen.
    static constexpr std::int32_t k_noFrameYet = 0;
    static constexpr std::int32_t k_sceneTimeFrozen = -1;

    // Main thread. Publishes the services and the call queue. `screens` builds the screens by id
    // (null: none is ever built). An inline module has no thread of its own: whoever owns it
    // drives its turns (tests do).
    explicit FApplicationModule(FScreenFactory* screens, bool isInline = false);
    // Main thread, after the module stopped. Runs the calls still queued, releases the screens,
    // then withdraws the queue and the services.
    ~FApplicationModule() override;

    // The module of the run (through the application service), or null. The threads the module
    // outlives: the main thread (which destroys it) and the application thread (which has ended
    // before). Any other thread holds it with FApplicationModuleUse for its call.
    static FApplicationModule* instance();

    int startGroup() const override { return k_startGroup; }
    // Application thread, when the module starts.
    void onStart() override;
    // Application thread, when the module is released into its loop: turns begin.
    void onRunning() override;
    // Application thread, when the module stops: turns end and the current screen is switched away.
    void onStop() override;
    // Application thread: one turn: the next one is armed, then the current screen is updated.
    void tick(std::uint32_t elapsedMs) override;
    // Application thread: flushes the call queue after a turn, after a job when a flush was
    // requested, and when the job queue ran empty (remaining 0).
    void afterMessages(std::uint32_t remaining) override { m_calls.afterMessages(remaining); }

    // Any thread: the dispatcher of posted delegates; the job runs on the application thread, and
    // not at all when its target dies first.
    void post(FPostedCall* job) override;

    // --- Event operations (application thread unless stated). The game overrides them. ---
    virtual void postDeferredHook();
    virtual void deferredHook() {}
    // The window became active: input-taking switches go ahead; the screen is told
    // (FScreenBase::onWindowActivated). A screen's own activation is FScreenBase::onActivate.
    virtual void onActivate();
    virtual void onCloseRequest();
    virtual void onDeactivate();
    virtual void onMinimize();
    virtual void onRestore();
    // Draining thread, every frame before the screen's update.
    virtual void onFrameUpdate(const FSharedPtr<F2DRenderer>& context, std::int32_t elapsedMs);
    // Draining thread, every frame: draws the current screen.
    virtual void drawScreen(const FSharedPtr<F2DRenderer>& context);
    // Key events from the key listener, while input is enabled: a key went down (the screen's
    // onKey, which hands it to the focus's onKeyDown), was repeated (onKeyRepeated) or released
    // (onKeyReleased).
    virtual void onKeyDown(std::uint16_t key);
    virtual void onKeyRepeat(std::uint16_t key);
    virtual void onKeyUp(std::uint16_t key);
    virtual void onPointerEnter(std::int32_t) {}
    virtual void onPointerMove(std::int32_t device, const FPoint& position);
    virtual void onPointerLeave(std::int32_t) {}
    virtual void onPointerDown(std::int32_t device, std::int32_t button, const FPoint& position);
    virtual void onPointerUp(std::int32_t device, std::int32_t button, const FPoint& position);
    // The input listener's device events (FInputListener). The device's cursor goes back to its
    // default (for the mouse, in the input module too); the device was removed.
    virtual void onDeviceCursor(std::int32_t device);
    virtual void onPointerDeviceRemoved(std::int32_t device);
    // The listener's inputs 7 to 10 reach the screen's hooks of the same names; onInput9 takes
    // input 10 and onInput10 input 9. The interactive screens read input 7 as a saved-games
    // status code and input 8 as a change of the input devices (1: one was removed, 2: one was
    // found); inputs 9 and 10 carry nothing this game reads.
    virtual void onInput7(std::int32_t value);
    virtual void onInput8(std::int32_t value);
    virtual void onInput9(std::int32_t value);
    virtual void onInput10(std::int32_t value);
    virtual void onCommandLine(const FSharedPtr<FString>&) {}
    virtual void onSuspend() {}
    virtual void forwardPlatformRequest() {}
    // The application's own notice (FApplicationService::notifyApplication); no screen sees it.
    virtual void onHook11() {}
    virtual void onWorldEvent0() {}
    virtual void onWorldEvent1() {}
    virtual void onWorldProgress(std::int32_t a, std::int32_t b, std::int32_t c);
    virtual void onWorldRecord(const FSharedPtr<FWorldRecord>&) {}
    // Network events reach the world connection's sink, when there is one, then the screen.
    virtual void onNetworkError(std::int32_t requestId, std::int32_t code);
    // A request was sent: `value` is its id (the listener's onRequestSent).
    virtual void onNetworkEvent1(std::int32_t value);
    virtual void onDataReceived(std::int32_t requestId, const FSharedPtr<void>& data);
    virtual void onFileReceived(std::int32_t requestId, const FString& file);
    virtual void onObjectReceived(std::int32_t value);
    virtual void onConnectionFinished(std::int32_t value);
    virtual void onSpareEvent0(std::int32_t value);
    virtual void onSpareEvent1(std::int32_t value, const FSharedPtr<void>& handle);
    virtual void onSpareEvent2();
    virtual void onScreenNoticeA(std::int32_t value);
    virtual void onScreenNoticeB();
    // Any thread: the window is active.
    virtual bool isActive() const { return m_active.load(); }

    // --- Screens (FApplicationScreens) ---
    // Application thread: shows the screen with this id: the cached one, or one built through the
    // screen factory and cached. An id the factory has no screen for is logged and changes nothing.
    virtual void setScreen(std::int32_t id) { m_screens.show(id); }
    // Application thread: prepares `screen` and has it switched in on the draining thread. Nothing
    // when it is the current screen already; an empty handle just switches the current one away.
    void activateScreen(const FSharedPtr<FScreenBase>& screen, std::int32_t id) { m_screens.activate(screen, id); }
    // Draining thread: makes `screen` current; while the window is inactive it waits (retried
    // from the application thread every 10 ms).
    void switchScreen(std::int32_t id, const FSharedPtr<FScreenBase>& screen) { m_screens.switchTo(id, screen); }
    // Application thread: a new reference to the show's screen; empty while it is not cached.
    FSharedPtr<FScreenBase> getGameScreen() const { return m_screens.gameScreen(); }
    // Application thread: the next setScreen(3) builds a new show screen.
    void discardGameScreen() { m_screens.discardGameScreen(); }
    // Releases every screen (the cached ones, the current one, and the jobs that hold them). A
    // subclass whose members the screens use calls it first in its destructor, while they stand.
    void releaseScreens();
    // Application thread: releases every cached screen (FScreenBase::dropCachedScreens).
    void clearScreenCache() { m_screens.clearCache(); }
    // Application thread: whether a screen with this id is cached.
    bool isScreenCached(std::int32_t id) const { return m_screens.isCached(id); }

    // --- Interface sounds (application thread; FApplicationUiSounds) ---
    // Plays the sound on the next of eight voices in turn; without an audio service nothing plays.
    void playUiSound(FSharedPtr<FSoundAsset> sound) { m_uiSounds.play(std::move(sound)); }
    // Pauses every voice made so far.
    void stopUiSounds() { m_uiSounds.stop(); }

    // --- Reads ---
    // Any thread: the default cursor of a pointer device (empty outside 0 to 3).
    FSharedPtr<FCursor> deviceCursor(std::int32_t device) const {
        return device >= 0 && device < k_pointerDevices ? m_cursors[device] : FSharedPtr<FCursor>();
    }
    // Application thread, or the draining thread during a drain or frame.
    const FSharedPtr<FScreenBase>& currentScreen() const { return m_screens.current(); }
    // Any thread.
    std::int32_t currentScreenId() const { return m_screens.currentId(); }
    std::int32_t previousScreenId() const { return m_screens.previousId(); }
    bool isInputEnabled() const { return m_screens.isInputEnabled(); }
    bool isQuitting() const { return m_quitting.load(); }
    bool isShown() const { return m_screens.isShown(); }
    FThreadCallQueue& callQueue() { return m_calls.queue(); }
    // The renderer that draws nothing, into which screens are drawn once before they are shown.
    const FSharedPtr<F2DRenderer>& preparationRenderer() const { return m_screens.preparationRenderer(); }
    FApplicationService& applicationService();
    FCallQueueService& callQueueService();

private:
    friend class FApplicationServices;
    friend class FApplicationScreens;

    // Posts a job calling member with copies of the values to the module's own queue. Any thread.
    template <class Member, class... Values>
    void postJob(Member member, Values&&... values) {
        postMessage(makeBoundCall(this, member, std::forward<Values>(values)...));
    }

    // Calls `call` on the current screen while holding a reference to it. Application thread.
    template <class Call>
    void forwardToScreen(Call&& call);

    // The posted parts of the application service's minimized and restored reports.
    void minimizedJob();
    void restoredJob();
    // Draining thread: the frame's update and draw (call-queue service).
    void frameUpdate();
    void frameDraw();
    // Application thread: the jobs of a screen switch (FApplicationScreens).
    void shownJob() { m_screens.reportShown(); }
    void retrySwitchJob(std::int32_t id, const FSharedPtr<FScreenBase>& screen) { m_screens.retrySwitch(id, screen); }

    std::unique_ptr<FApplicationServices> m_services;  // first built, last destroyed
    FApplicationScreens m_screens;
    FApplicationUiSounds m_uiSounds;
    // One cursor per pointer device. The handles keep their holders: a new cursor is swapped
    // into them, so that every copy given out sees it.
    std::array<FSharedPtr<FCursor>, k_pointerDevices> m_cursors;

    std::atomic<bool> m_started{false};
    std::atomic<bool> m_quitting{false};
    std::atomic<bool> m_active{true};

    // The frame. The context is set and read on the main thread.
    FSharedPtr<F2DRenderer> m_frameContext;
    // Clock time of the previous frame update; k_noFrameYet or k_sceneTimeFrozen.
    std::atomic<std::int32_t> m_lastFrameTime{k_noFrameYet};

    FApplicationCallQueue m_calls;
};

// One use of the run's application module from any thread: while it lives the module's
// application service is not withdrawn, and the module withdraws it first thing in its
// destructor, so the module stays whole for the call (as FServiceUse does for a service). Null
// when no module publishes it. Hold it for one call, never while waiting for the main thread.
class FApplicationModuleUse {
public:
    FApplicationModuleUse();
    FApplicationModuleUse(const FApplicationModuleUse&) = delete;
    FApplicationModuleUse& operator=(const FApplicationModuleUse&) = delete;

    explicit operator bool() const { return m_module != nullptr; }
    FApplicationModule* operator->() const { return m_module; }
    FApplicationModule& operator*() const { return *m_module; }
    FApplicationModule* get() const { return m_module; }

private:
    FServiceUse<FApplicationService> m_service;
    FApplicationModule* m_module;
};
