// The application module's event operations: what each event does unless the game's application
// object says otherwise. Most hand the event on to the current screen.
#include "Graph/FInputService.h"
#include "Graph/FScreenBase.h"
#include "Modules/Application/FApplicationModule.h"
#include "Modules/Application/FApplicationModuleNeighbours.h"

// Keeps its own handle to the screen for the length of the call, so a screen that gets replaced
// during its own event stays alive until the call returns. With no current screen the event is
// dropped silently. The call runs before this returns, which is why the lambdas below may capture
// their parameters by reference.
template <class Call>
void FApplicationModule::forwardToScreen(Call&& call) {
    const FSharedPtr<FScreenBase> screen = currentScreen();
    if (screen) call(*screen);
}

// --- The window ---

void FApplicationModule::onActivate() {
    // Set before the screen is told, so the flag already holds while onWindowActivated runs, and
    // it is set even when there is no screen to tell.
    m_active = true;
    forwardToScreen([](FScreenBase& screen) { screen.onWindowActivated(); });
}

// Leaves m_active as it is: the screen hears a pause, and only that.
void FApplicationModule::onMinimize() {
    forwardToScreen([](FScreenBase& screen) { screen.onPause(); });
}

void FApplicationModule::onRestore() {
    forwardToScreen([](FScreenBase& screen) { screen.onResume(); });
}

// --- Keys and pointers: only once the screen takes input ---

void FApplicationModule::onKeyDown(std::uint16_t key) {
    // The check is made when the event is handled, not when the key was pressed. A key pressed
    // while a new screen is settling is dropped if it is handled then, and delivered if it is
    // handled after input was enabled.
    if (isInputEnabled()) forwardToScreen([key](FScreenBase& screen) { screen.onKey(key); });
}

void FApplicationModule::onKeyRepeat(std::uint16_t key) {
    if (isInputEnabled()) forwardToScreen([key](FScreenBase& screen) { screen.onKeyRepeated(key); });
}

// Checked on its own, with no memory of the key down: if a screen change turns input off between
// the two, the press is delivered and the release is not. A screen can't count on the two coming
// in pairs.
void FApplicationModule::onKeyUp(std::uint16_t key) {
    if (isInputEnabled()) forwardToScreen([key](FScreenBase& screen) { screen.onKeyReleased(key); });
}

void FApplicationModule::onPointerMove(std::int32_t device, const FPoint& position) {
    if (isInputEnabled()) forwardToScreen([&](FScreenBase& screen) { screen.onPointerMove(device, position); });
}

void FApplicationModule::onPointerDown(std::int32_t device, std::int32_t button, const FPoint& position) {
    if (isInputEnabled()) forwardToScreen([&](FScreenBase& screen) { screen.onPointerDown(device, button, position); });
}

void FApplicationModule::onPointerUp(std::int32_t device, std::int32_t button, const FPoint& position) {
    if (isInputEnabled()) forwardToScreen([&](FScreenBase& screen) { screen.onPointerUp(device, button, position); });
}

// --- Device events ---

void FApplicationModule::onDeviceCursor(std::int32_t device) {
    // Refuses the whole event, so the screen isn't told either: both -1 and k_pointerDevices
    // itself end here.
    if (device < 0 || device >= k_pointerDevices) return;
    // Only the mouse's cursor is shown by the input module.
    if (device == 0) {
        // While the input slot is empty the cursor is left alone and the screen is still told. The
        // service use ends with this statement, before the screen is called.
        if (const FServiceUse<FInputService> input(FEngine::k_slotInput); input) input->setCursor(m_cursors[device]);
    }
    forwardToScreen([device](FScreenBase& screen) { screen.onDeviceCursor(device); });
}

// The screen gets the removal as onInput6, with the device number unchecked, unlike
// onDeviceCursor.
void FApplicationModule::onPointerDeviceRemoved(std::int32_t device) {
    forwardToScreen([device](FScreenBase& screen) { screen.onInput6(device); });
}

// Inputs 7 to 10 don't ask isInputEnabled, so they reach a screen that is still settling.
void FApplicationModule::onInput7(std::int32_t value) {
    forwardToScreen([value](FScreenBase& screen) { screen.onInput7(value); });
}

void FApplicationModule::onInput8(std::int32_t value) {
    forwardToScreen([value](FScreenBase& screen) { screen.onInput8(value); });
}

void FApplicationModule::onInput9(std::int32_t value) {
    forwardToScreen([value](FScreenBase& screen) { screen.onInput9(value); });
}

void FApplicationModule::onInput10(std::int32_t value) {
    forwardToScreen([value](FScreenBase& screen) { screen.onInput10(value); });
}

// --- The online world and the network ---

void FApplicationModule::onWorldProgress(std::int32_t a, std::int32_t b, std::int32_t c) {
    forwardToScreen([&](FScreenBase& screen) { screen.onWorldProgress(a, b, c); });
}

namespace {

// Looked up afresh for each event instead of being kept, so a sink published or withdrawn between
// two events is noticed at the next one.
FServiceUse<FWorldNetworkSink> networkSink() { return FServiceUse<FWorldNetworkSink>(FEngine::k_slotWorldNetworkSink); }

}  // namespace

// The sink goes first, so what it changes in response is in place when the screen is told. It
// returns nothing that is looked at here and can't hold the event back from the screen.
void FApplicationModule::onNetworkError(std::int32_t requestId, std::int32_t code) {
    if (const auto sink = networkSink()) sink->onNetworkError(requestId, code);
    forwardToScreen([&](FScreenBase& screen) { screen.onNetworkError(requestId, code); });
}

void FApplicationModule::onNetworkEvent1(std::int32_t value) {
    if (const auto sink = networkSink()) sink->onRequestSent(value);
    forwardToScreen([&](FScreenBase& screen) { screen.onNetworkEvent1(value); });
}

// Sink and screen are given the same object, not a copy each, so a change the sink makes to the
// data is seen by the screen.
void FApplicationModule::onDataReceived(std::int32_t requestId, const FSharedPtr<void>& data) {
    if (const auto sink = networkSink()) sink->onDataReceived(requestId, data);
    forwardToScreen([&](FScreenBase& screen) { screen.onDataReceived(requestId, data); });
}

void FApplicationModule::onFileReceived(std::int32_t requestId, const FString& file) {
    if (const auto sink = networkSink()) sink->onFileReceived(requestId, file);
    forwardToScreen([&](FScreenBase& screen) { screen.onFileReceived(requestId, file); });
}

void FApplicationModule::onObjectReceived(std::int32_t value) {
    if (const auto sink = networkSink()) sink->onPostSent(value);
    forwardToScreen([&](FScreenBase& screen) { screen.onObjectReceived(value); });
}

void FApplicationModule::onConnectionFinished(std::int32_t value) {
    if (const auto sink = networkSink()) sink->onFinished(value);
    forwardToScreen([&](FScreenBase& screen) { screen.onConnectionFinished(value); });
}

// --- Notices to the screen ---

void FApplicationModule::onSpareEvent0(std::int32_t value) {
    forwardToScreen([value](FScreenBase& screen) { screen.onSpareEvent0(value); });
}

void FApplicationModule::onSpareEvent1(std::int32_t value, const FSharedPtr<void>& handle) {
    forwardToScreen([&](FScreenBase& screen) { screen.onSpareEvent1(value, handle); });
}

void FApplicationModule::onSpareEvent2() {
    forwardToScreen([](FScreenBase& screen) { screen.onSpareEvent2(); });
}

void FApplicationModule::onScreenNoticeA(std::int32_t value) {
    forwardToScreen([value](FScreenBase& screen) { screen.onScreenNoticeA(value); });
}

void FApplicationModule::onScreenNoticeB() {
    forwardToScreen([](FScreenBase& screen) { screen.onScreenNoticeB(); });
}
