#include "Utilities/FErrorReporter.h"

#include "Win32/Windows.h"

namespace {

constexpr UINT k_errorBoxStyle = MB_TOPMOST | MB_SYSTEMMODAL | MB_ICONERROR;
constexpr UINT k_warningBoxStyle = MB_OK | MB_ICONWARNING;
constexpr UINT k_informationBoxStyle = MB_OK | MB_ICONINFORMATION;
constexpr DWORD k_afterHideMilliseconds = 10;

// Hides the foreground window when it belongs to this process, so the error box stands alone.
bool hideOwnForegroundWindow() {
    HWND window = GetForegroundWindow();
    if (!window) return false;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId != GetCurrentProcessId()) return false;
    ShowWindowAsync(window, SW_HIDE);
    return true;
}

}  // namespace

FErrorReporter& FErrorReporter::instance() {
    static FErrorReporter* reporter = new FErrorReporter;
    return *reporter;
}

FErrorReporter::FErrorReporter() : m_title(u"Glintmoor") { m_hideForegroundWindow = hideOwnForegroundWindow; }

void FErrorReporter::setApplicationTitle(const FString& title) {
    FScopedLock guard(m_lock);
    m_title = title;
}

FString FErrorReporter::applicationTitle() const {
    FScopedLock guard(m_lock);
    return m_title;
}

void FErrorReporter::setMessageBoxForTest(TestBox box) {
    FScopedLock guard(m_lock);
    m_testBox = std::move(box);
}

bool FErrorReporter::report(const std::function<void(const FString& caption, const TestBox& testBox)>& showBox) {
    bool first = false;
    FString caption;
    TestBox testBox;
    {
        FScopedLock guard(m_lock);
        if (m_state == k_stateNoError) {
            m_state = k_stateBoxShown;
            first = true;
            caption = m_title;
            testBox = m_testBox;
        }
    }
    if (!first) return false;

    // The state moves on when the box closes, even if showing it failed with an exception:
    // a state stuck at "box shown" would freeze every wait for good.
    struct Closed {
        FErrorReporter& reporter;
        ~Closed() {
            FScopedLock guard(reporter.m_lock);
            reporter.m_state = k_stateReported;
        }
    } closed{*this};
    // Only the first error hides the game's window, once it is known to be the first: while its
    // box is up, the foreground window is that box, which a later error must not take away.
    if (const HideForegroundWindow hide = m_hideForegroundWindow.load(); hide && hide()) {
        SleepEx(k_afterHideMilliseconds, TRUE);
    }
    showBox(caption, testBox);
    return true;
}

bool FErrorReporter::report(const FString& text) {
    return report([&](const FString& caption, const TestBox& testBox) {
        if (testBox) {
            testBox(text.toUtf8(), caption.toUtf8());
        } else {
            MessageBoxW(nullptr, text.c_str(), caption.c_str(), k_errorBoxStyle);
        }
    });
}

bool FErrorReporter::reportNarrow(const char* text) {
    const char* narrow = text ? text : "";
    return report([&](const FString& caption, const TestBox& testBox) {
        if (testBox) {
            testBox(narrow, caption.toUtf8());
        } else {
            MessageBoxA(nullptr, narrow, caption.toUtf8().c_str(), k_errorBoxStyle);
        }
    });
}

void FErrorReporter::warn(const FString& text) { showNotice(text, k_warningBoxStyle); }

void FErrorReporter::inform(const FString& text) { showNotice(text, k_informationBoxStyle); }

void FErrorReporter::showNotice(const FString& text, unsigned style) {
    TestBox testBox;
    FString caption;
    {
        FScopedLock guard(m_lock);
        testBox = m_testBox;
        caption = m_title;
    }
    if (testBox) {
        testBox(text.toUtf8(), caption.toUtf8());
    } else {
        MessageBoxW(nullptr, text.c_str(), caption.c_str(), style);
    }
}
