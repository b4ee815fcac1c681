// FScreenBase: what the application module needs of a screen, the root of a widget tree that the
// module shows one at a time. The module builds a screen once through the game's screen factory,
// prepares it before every switch (onActivate, one update and one draw into a renderer that draws
// nothing), switches it in on the thread that drains the call queue (attach), tells it on the
// application thread that it is shown, and from then on hands it the turn's time, the keys and the
// pointer events. The screens of the 2D scene graph implement it.
//
// Threads: the module calls the hooks, the input operations and update(elapsed) on the application
// thread; attach, detach, onFirstInsert, reportToDebugLink, onDeactivate, the frame's
// update(now, elapsed) and draw on the thread that drains the call queue (the main thread). The
// preparation (onActivate, update, draw) runs on the application thread while the screen is not
// attached.
#pragma once

#include "Utilities/FGraphSceneObjectBase.h"
#include "Graph/FPoint.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"

#include <atomic>
#include <cstdint>

class F2DRenderer;
class FSoundAsset;

// The scene-object part is shared (virtual): the 2D screen is a 2D object as well.
class FScreenBase : public virtual FGraphSceneObjectBase {
public:
    FScreenBase() = default;
    ~FScreenBase() override = default;

    using FGraphSceneObjectBase::update;

    // Draws the screen into the renderer.
    virtual void draw(F2DRenderer& renderer) = 0;
    // The first time the screen becomes current.
    virtual void onFirstInsert() {}
    // Announces the screen and its widgets to the remote debug link.
    virtual void reportToDebugLink() {}
    // The screen, after it was shown, is switched away.
    virtual void onDeactivate() {}

    // Called once on a screen the application module has just built, before it is cached: empties
    // the module's screen cache, so that only the newest built screen stays cached. A screen that
    // wants the others kept overrides it.
    virtual void dropCachedScreens();

    // Input, delivered once the screen has settled after its switch. A key press arrives as
    // onKey (the application module's onKeyDown one hop earlier); the screen hands it to its
    // focus's FSceneObject2D::onKeyDown.
    virtual void onKey(std::uint16_t) {}
    virtual void onKeyRepeated(std::uint16_t) {}
    virtual void onKeyReleased(std::uint16_t) {}
    virtual void onPointerMove(std::int32_t, const FPoint&) {}
    virtual void onPointerDown(std::int32_t, std::int32_t, const FPoint&) {}
    virtual void onPointerUp(std::int32_t, std::int32_t, const FPoint&) {}

    // Hooks for the application's events, in the order of the screen's operations.
    virtual void onDeviceCursor(std::int32_t) {}
    // A pointer device is gone (the input listener's device removal).
    virtual void onInput6(std::int32_t) {}
    virtual void onInput7(std::int32_t) {}
    virtual void onInput8(std::int32_t) {}
    virtual void onInput9(std::int32_t) {}
    virtual void onInput10(std::int32_t) {}
    virtual void onScreenNoticeA(std::int32_t) {}
    virtual void onScreenNoticeB() {}
    virtual void onSpareEvent0(std::int32_t) {}
    virtual void onSpareEvent1(std::int32_t, const FSharedPtr<void>&) {}
    virtual void onSpareEvent2() {}
    virtual void onNetworkError(std::int32_t, std::int32_t) {}
    // A network request was sent (its id).
    virtual void onNetworkEvent1(std::int32_t) {}
    virtual void onDataReceived(std::int32_t, const FSharedPtr<void>&) {}
    virtual void onFileReceived(std::int32_t, const FString&) {}
    virtual void onObjectReceived(std::int32_t) {}
    virtual void onConnectionFinished(std::int32_t) {}
    virtual void onWorldProgress(std::int32_t, std::int32_t, std::int32_t) {}
    // The window became active.
    virtual void onWindowActivated() {}
    // The window was minimized, and restored.
    virtual void onPause() {}
    virtual void onResume() {}
    // Every turn of the application thread with the elapsed milliseconds (0 while the screen
    // settles after its switch).
    virtual void update(std::int32_t) {}
    // Just before the screen is prepared and switched in (each time it becomes current; the
    // window's activation is onWindowActivated).
    virtual void onActivate() {}
    // Once after the switch, on the application thread.
    virtual void onShown() {}

    // Application thread: plays a short interface sound, and stops them all.
    void playUiSound(FSharedPtr<FSoundAsset> sound);
    void stopUiSounds();

    // Set by the module the first time the screen becomes current (draining thread).
    bool m_insertedOnce = false;
    // Set by the module once onShown has run; cleared when the shown screen is switched away.
    std::atomic<bool> m_shown{false};
};
