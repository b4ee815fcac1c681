// The services the application module publishes (the seventh, the call-queue service, lives with
// the call queue). They are how the rest of the engine reaches the game: the platform module
// reports window events to the application service and keys to the key listener, the input module
// reports pointer events to the input listener, the network and world modules report to their
// listeners. Every event is turned into a job on the application thread, so game code only ever
// runs there.
//
// Threads: any thread may call every operation. Unless an operation says otherwise it only posts
// a job and returns.
#pragma once

#include "Graph/FRect.h"
#include "Modules/Core/FEngine.h"
#include "Utilities/FApplicationJobs.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"

#include <cstdint>

class FBase;
class FBoundCall;
class FWorldRecord;

// The application service (slot 0): window state, close requests, screens and the job queue of
// the application thread. Dropping the jobs of a dying object comes from FApplicationJobs.
class FApplicationService : public FApplicationJobs {
public:
    // Appends a job to the application thread's queue (the module takes it).
    virtual void post(FBoundCall* job) = 0;
    // The window became active.
    virtual void activated() = 0;
    // The user asked to close the window; the application decides.
    virtual void closeRequest() = 0;
    // At once: a close request was accepted and the program is ending.
    virtual bool isQuitting() = 0;
    virtual void deactivated() = 0;
    // Scene time stands still from the next frame on, until restored.
    virtual void minimized() = 0;
    virtual void restored() = 0;
    // The command line another copy of the program handed over.
    virtual void commandLineReceived(const FSharedPtr<FString>& commandLine) = 0;
    // The system is about to suspend.
    virtual void suspending() = 0;
    // Application thread, at once: shows the screen with this id (built and cached on first use).
    virtual void setScreen(std::int32_t id) = 0;
    virtual void platformRequest() = 0;
    // A notice for the application object itself (onHook11, empty unless the game gives it a
    // meaning); the screen does not see it. Nothing in this program sends it.
    virtual void notifyApplication() = 0;
    // Notices handed on to the current screen; nothing in this program sends them.
    virtual void screenNoticeA(std::int32_t value) = 0;
    virtual void screenNoticeB() = 0;
};

// The key listener (slot 18). Engine key codes are 16-bit: a printable key is its UTF-16
// character, the others take codes from the private range (Enter 0xE001 ...).
class FKeyListener : public FEngineInterface {
public:
    FKeyListener() : FEngineInterface(FEngine::k_slotKeyListener) {}

    virtual void keyDown(const std::uint16_t& code) = 0;
    virtual void keyUp(const std::uint16_t& code) = 0;
    // A key that is already down was reported down again.
    virtual void keyRepeat(const std::uint16_t& code) = 0;
};

// The input listener (slot 8). Pointer devices are numbered 0 to 3; device 0 is the mouse, whose
// buttons are 8 (left), 9 (right) and 10 (middle). Positions are in logical screen coordinates.
class FInputListener : public FEngineInterface {
public:
    FInputListener() : FEngineInterface(FEngine::k_slotInputListener) {}

    virtual void pointerEnter(const std::int32_t& device) = 0;
    // A move still waiting in the queue is replaced by the newer one: only the latest is delivered.
    virtual void pointerMove(const std::int32_t& device, const FPoint& position) = 0;
    virtual void pointerLeave(const std::int32_t& device) = 0;
    virtual void pointerDown(const std::int32_t& device, const std::int32_t& button, const FPoint& position) = 0;
    virtual void pointerUp(const std::int32_t& device, const std::int32_t& button, const FPoint& position) = 0;
    // The device's cursor is to be set back to its default; the device was removed.
    virtual void deviceCursor(const std::int32_t& device) = 0;
    virtual void pointerDeviceRemoved(const std::int32_t& device) = 0;
    // Inputs 7 to 10, one value each: they run the application's onInput7, onInput8, onInput10
    // and onInput9, in this order (input 9 runs onInput10). Input 7 is a saved-games status code,
    // input 8 a change of the input devices (1: removed, 2: found); nothing in this program
    // reports them yet.
    virtual void input7(const std::int32_t& value) = 0;
    virtual void input8(const std::int32_t& value) = 0;
    virtual void input9(const std::int32_t& value) = 0;
    virtual void input10(const std::int32_t& value) = 0;
};

// The world listener (slot 45): events of the online world module.
class WorldListener : public FEngineInterface {
public:
    WorldListener() : FEngineInterface(FEngine::k_slotWorldListener) {}

    virtual void worldEvent0() = 0;
    virtual void worldEvent1() = 0;
    // The step that just advanced, its percentage and the overall percentage of a profile load.
    virtual void reportProgress(std::int32_t step, std::int32_t stepPercent, std::int32_t overallPercent) = 0;
    virtual void worldRecord(std::int32_t a, std::int32_t b, const FSharedPtr<FWorldRecord>& record) = 0;
};

// The six events of the network module's requests, in order. The application module receives
// them in the network-event listener's slot (20) and hands each on to the world connection's sink
// (slot 47), which takes the same six.
template <FEngine::Slot Slot>
class FNetworkEventReceiver : public FEngineInterface {
public:
    explicit FNetworkEventReceiver(Publishing publishing = k_publishNow) : FEngineInterface(Slot, publishing) {}

    virtual void onNetworkError(std::int32_t requestId, std::int32_t code) = 0;
    // The request `requestId` went out whole.
    virtual void onRequestSent(std::int32_t requestId) = 0;
    virtual void onDataReceived(std::int32_t requestId, const FSharedPtr<void>& data) = 0;
    virtual void onFileReceived(std::int32_t requestId, const FString& file) = 0;
    // A POST went out whole (on the caller's thread).
    virtual void onPostSent(std::int32_t requestId) = 0;
    // A GET ended with a complete answer and its connection closed.
    virtual void onFinished(std::int32_t requestId) = 0;
};

using FNetworkListener = FNetworkEventReceiver<FEngine::k_slotNetworkEventListener>;

// A further listener (slot 21) whose events reach the current screen; nothing reports to it yet.
class FSpareEventListener : public FEngineInterface {
public:
    FSpareEventListener() : FEngineInterface(FEngine::k_slotApplicationExtra) {}

    virtual void spareEvent0(std::int32_t value) = 0;
    virtual void spareEvent1(std::int32_t value, const FSharedPtr<void>& handle) = 0;
    virtual void spareEvent2() = 0;
};
