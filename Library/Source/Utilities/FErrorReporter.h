// The error reporter: shows the first error of a run in a system-modal box and tells every wait
// what to do after it. One per process, shared by all threads.
#pragma once

#include "Utilities/FString.h"
#include "Utilities/FSyncWindows.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class FErrorReporter {
public:
    enum State : std::int32_t { k_stateNoError = 0, k_stateBoxShown = 1, k_stateReported = 2 };

    static FErrorReporter& instance();

    // True for the first error of the run, which is shown alone (the program's own foreground
    // window is hidden first; the call returns when the box is closed); false at once for every
    // later one, which touches no window. Any thread.
    bool report(const FString& text);
    // The same for a narrow (UTF-8) text, such as a standard exception's what().
    bool reportNarrow(const char* text);
    // Shows a warning the run goes on after (a save that could not be written): a box with the
    // text, or the test box; the error state is left as it is. Returns when the box is closed.
    void warn(const FString& text);
    // The same with an information box: a notice that ends nothing.
    void inform(const FString& text);

    State state() const { return static_cast<State>(m_state.load()); }

    // Last time (clock milliseconds) a wait was signalled.
    std::atomic<std::uint32_t> m_lastWake{0};

    // Caption of the error box: the application title ("Glintmoor" until the process module sets it).
    void setApplicationTitle(const FString& title);
    FString applicationTitle() const;

    // Hides the foreground window when it belongs to this process and answers whether it did.
    // The windowing layer installs it; until then no window is hidden.
    using HideForegroundWindow = bool (*)();
    void setHideForegroundWindow(HideForegroundWindow hide) { m_hideForegroundWindow = hide; }

    // For tests: replaces the message box; it receives the text and caption (UTF-8). An empty
    // function restores the real box.
    using TestBox = std::function<void(const std::string& text, const std::string& caption)>;
    void setMessageBoxForTest(TestBox box);
    // For tests: back to "no error".
    void resetForTest() { m_state = k_stateNoError; }

private:
    FErrorReporter();

    // The protocol around showing a box; showBox gets the caption and the test box, if any.
    bool report(const std::function<void(const FString& caption, const TestBox& testBox)>& showBox);
    // A box outside the error protocol (warn, inform).
    void showNotice(const FString& text, unsigned style);

    mutable FMutexWindows m_lock;  // guards the state changes, the title and the test box
    std::atomic<std::int32_t> m_state{k_stateNoError};
    FString m_title;
    std::atomic<HideForegroundWindow> m_hideForegroundWindow{nullptr};
    TestBox m_testBox;
};
