// The application module's screens: one screen is current at a time. A screen asked for by id is
// the one cached under that id or one built through the screen factory and cached; it is prepared
// on the application thread (one dry update and draw, so that everything it draws is loaded),
// switched in on the draining thread, told when it is shown, and takes input after two settle
// turns.
//
// Threads are stated per operation: "application thread" is the module's own thread, "draining
// thread" the thread that drains the call queue (the main thread). The current and previous
// handles change only on the draining thread while the application thread waits in a flush, or
// before the module's thread runs.
#pragma once

#include "Utilities/FSharedPtr.h"

#include <atomic>
#include <cstdint>
#include <map>

class F2DRenderer;
class FApplicationModule;
class FScreenBase;
class FScreenFactory;

class FApplicationScreens {
public:
    // Turns a new screen is given with zero elapsed time before it takes input.
    static constexpr std::int32_t k_settleTurns = 2;
    // The show's screen (gameScreen, discardGameScreen).
    static constexpr std::int32_t k_gameScreenId = 3;
    static constexpr std::int32_t k_noScreenId = -1;
    // How often a switch asked for while the window is inactive looks again.
    static constexpr std::uint32_t k_inactiveRetryMs = 10;

    // `factory` builds the screens by id (null: none is ever built).
    FApplicationScreens(FApplicationModule& module, FScreenFactory* factory);
    ~FApplicationScreens();
    FApplicationScreens(const FApplicationScreens&) = delete;
    FApplicationScreens& operator=(const FApplicationScreens&) = delete;

    // Application thread: shows the screen with this id: the cached one, or one built through the
    // factory and cached. An id the factory has no screen for is logged and changes nothing.
    void show(std::int32_t id);
    // Application thread: prepares `screen` and has it switched in on the draining thread. Nothing
    // when it is the current screen already; an empty handle just switches the current one away.
    void activate(const FSharedPtr<FScreenBase>& screen, std::int32_t id);
    // Draining thread: makes `screen` current; while the window is inactive it waits (retried
    // from the application thread every 10 ms).
    void switchTo(std::int32_t id, const FSharedPtr<FScreenBase>& screen);
    // Application thread: the shown report after a switch.
    void reportShown();
    // Application thread: the retry of a switch that waits for the window to become active.
    void retrySwitch(std::int32_t id, const FSharedPtr<FScreenBase>& screen);
    // Application thread, every turn of a started module: a shown screen is updated, with zero
    // elapsed time for its settle turns (after which it takes input), then with `elapsedMs`.
    void turn(std::uint32_t elapsedMs);

    // Application thread: a new reference to the show's screen; empty while it is not cached.
    FSharedPtr<FScreenBase> gameScreen() const;
    // Application thread: the next show(3) builds a new show screen.
    void discardGameScreen();
    // Application thread: releases every cached screen.
    void clearCache();
    bool isCached(std::int32_t id) const { return m_cache.count(id) != 0; }

    // Application thread, or the draining thread during a drain or frame.
    const FSharedPtr<FScreenBase>& current() const { return m_current; }
    // Any thread.
    std::int32_t currentId() const { return m_currentId.load(); }
    std::int32_t previousId() const { return m_previousId.load(); }
    bool isInputEnabled() const { return m_inputEnabled.load(); }
    bool isShown() const { return m_shown.load(); }
    // The renderer that draws nothing, into which screens are drawn once before they are shown.
    const FSharedPtr<F2DRenderer>& preparationRenderer() const { return m_preparationRenderer; }

    // The draining thread, at the end of a drain: the screen the last switch replaced goes.
    void releasePrevious() { m_previous.release(); }
    // The module's teardown, in this order: the cache and the preparation renderer, later the
    // current screen.
    void releaseCacheAndRenderer();
    void releaseCurrent() { m_current.release(); }

private:
    // Has switchTo run on the draining thread, at once or at the next drain (flushed soon).
    void switchOnDrainingThread(std::int32_t id, const FSharedPtr<FScreenBase>& screen);

    FApplicationModule& m_module;
    FScreenFactory* const m_factory;
    FSharedPtr<FScreenBase> m_current;
    FSharedPtr<FScreenBase> m_previous;  // kept alive until the drain after its switch ends
    std::atomic<bool> m_shown{false};  // the current screen had its shown report
    std::map<std::int32_t, FSharedPtr<FScreenBase>> m_cache;  // application thread
    std::atomic<std::int32_t> m_previousId{-2};
    std::atomic<std::int32_t> m_currentId{k_noScreenId};
    std::atomic<std::int32_t> m_settleCountdown{k_settleTurns};
    std::atomic<bool> m_inputEnabled{false};
    FSharedPtr<F2DRenderer> m_preparationRenderer;  // application thread
};
