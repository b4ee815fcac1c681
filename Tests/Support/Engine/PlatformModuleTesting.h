// Fixture of the platform and input module tests: an engine with stand-ins for the services the
// window's messages reach (graphics, application with its key and input listeners, main loop,
// clock), the real platform and input modules, and the program's window made the way the
// graphics module makes it. Display events are injected as in the window layer's tests.
#pragma once

#include "Support/Engine/NullGraphicsService.h"
#include "Support/Engine/ModuleTesting.h"
#include "Modules/Core/FApplicationService.h"
#include "Modules/Core/FBoundCall.h"
#include "Modules/Input/FInputModule.h"
#include "Modules/Core/FPlatformSpecificModuleWindows.h"
#include "Modules/Core/FProcessModule.h"
#include "Modules/Core/FSingleInstance.h"
#include "Modules/Core/FThreadedModule.h"
#include "Support/WindowTesting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platformtest {

using Events = std::vector<std::string>;

class GraphicsStandIn : public NullGraphicsService {
public:
    void layout(std::int32_t width, std::int32_t height) override {
        m_layouts.push_back({width, height});
        m_fitted = {0, 0, width, height};
    }
    const FPoint& logicalSize() override { return m_logical; }
    const FRect& fittedRectangle() override { return m_fitted; }
    bool isFullScreen() override { return m_fullScreen; }
    HWND window() override { return m_window; }
    void renderFrame() override {
        ++m_frames;
        if (m_onFrame) m_onFrame();
    }

    FPoint m_logical{800, 600};
    FRect m_fitted;
    bool m_fullScreen = false;
    HWND m_window = nullptr;
    int m_frames = 0;
    std::function<void()> m_onFrame;  // run as each frame is drawn (a frame that takes time)
    std::vector<FPoint> m_layouts;
};

class MainLoopStandIn : public FMainLoopService {
public:
    int post(FBoundCall* job) override {
        delete job;
        return 0;
    }
    void quit() override { m_quit = true; }
    void requestQuit() override { m_quit = true; }
    bool step(int) override { return !m_quit; }
    void runPendingJobs() override { ++m_pendingRuns; }
    const FSwitchMap& switches() const override { return m_switches; }

    bool m_quit = false;
    int m_pendingRuns = 0;
    FSwitchMap m_switches;
};

// The application's thread: a threaded module that runs what is posted to it.
class ApplicationThread : public FThreadedModule {
public:
    explicit ApplicationThread(bool isInline) : FThreadedModule(k_noPeriod, isInline) {}
};

// Records every call as one line of text, in order. With a thread attached, calls are posted
// to it (moves replacing a waiting move) and recorded when they run there.
class ApplicationStandIn : public FApplicationService, public FKeyListener, public FInputListener {
public:
    void activated() override { deliver("activated"); }
    void closeRequest() override { deliver("close request"); }
    void deactivated() override { deliver("deactivated"); }
    void minimized() override { deliver("minimized"); }
    void restored() override { deliver("restored"); }
    void commandLineReceived(const FSharedPtr<FString>& line) override {
        if (m_thread) {
            m_thread->postMessage(makeBoundCall(this, &ApplicationStandIn::receiveCommandLine, line));
        } else {
            receiveCommandLine(line);
        }
    }
    void suspending() override { deliver("suspending"); }

    void keyDown(const std::uint16_t& code) override { deliver("down " + hex(code)); }
    void keyUp(const std::uint16_t& code) override { deliver("up " + hex(code)); }
    void keyRepeat(const std::uint16_t& code) override { deliver("repeat " + hex(code)); }

    void pointerEnter(const std::int32_t& device) override { deliver("enter " + std::to_string(device)); }
    void pointerMove(const std::int32_t& device, const FPoint& p) override {
        const std::string text = "move " + std::to_string(device) + " " + point(p);
        if (m_thread) {
            m_thread->postOrReplaceMessage(makeBoundCall(this, &ApplicationStandIn::recordMove, text));
        } else {
            record(text);
        }
    }
    void pointerLeave(const std::int32_t& device) override { deliver("leave " + std::to_string(device)); }
    void pointerDown(const std::int32_t& device, const std::int32_t& button, const FPoint& p) override {
        deliver("down " + std::to_string(device) + " " + std::to_string(button) + " " + point(p));
    }
    void pointerUp(const std::int32_t& device, const std::int32_t& button, const FPoint& p) override {
        deliver("up " + std::to_string(device) + " " + std::to_string(button) + " " + point(p));
    }

    // Not reached by the platform and input modules.
    void post(FBoundCall* job) override { delete job; }
    bool isQuitting() override { return false; }
    void setScreen(std::int32_t) override {}
    void platformRequest() override {}
    void notifyApplication() override {}
    void screenNoticeA(std::int32_t) override {}
    void screenNoticeB() override {}
    void dropJobs(const FBase*) override {}
    void deviceCursor(const std::int32_t&) override {}
    void pointerDeviceRemoved(const std::int32_t&) override {}
    void input7(const std::int32_t&) override {}
    void input8(const std::int32_t&) override {}
    void input9(const std::int32_t&) override {}
    void input10(const std::int32_t&) override {}

    Events events() {
        std::lock_guard guard(m_lock);
        return m_events;
    }
    void clear() {
        std::lock_guard guard(m_lock);
        m_events.clear();
        m_commandLines.clear();
    }
    // The command lines received, and whether each arrived on the application's thread.
    std::vector<std::pair<FString, bool>> commandLines() {
        std::lock_guard guard(m_lock);
        return m_commandLines;
    }

    ApplicationThread* m_thread = nullptr;
    DWORD m_threadId = 0;  // the application thread's id, when it has one
    void noteThread() { m_threadId = GetCurrentThreadId(); }

private:
    static std::string hex(std::uint16_t code) {
        char text[8];
        std::snprintf(text, sizeof text, "%04X", code);
        return text;
    }
    static std::string point(const FPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

    void deliver(std::string text) {
        if (m_thread) {
            m_thread->postMessage(makeBoundCall(this, &ApplicationStandIn::record, std::move(text)));
        } else {
            record(text);
        }
    }
    void record(std::string text) {
        std::lock_guard guard(m_lock);
        m_events.push_back(std::move(text));
    }
    void recordMove(std::string text) { record(std::move(text)); }
    void receiveCommandLine(FSharedPtr<FString> line) {
        std::lock_guard guard(m_lock);
        m_events.push_back("command line");
        m_commandLines.emplace_back(line ? *line : FString(u"<none>"), GetCurrentThreadId() == m_threadId);
    }

    std::mutex m_lock;
    Events m_events;
    std::vector<std::pair<FString, bool>> m_commandLines;
};

using windowtest::injectButton;
using windowtest::injectMotion;
using windowtest::injectWheel;

class PlatformTest : public EngineTest {
protected:
    static constexpr int k_clientWidth = 320;
    static constexpr int k_clientHeight = 240;
    static constexpr DWORD k_style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

    void SetUp() override {
        EngineTest::SetUp();
        drainQueue();
        RECT outer{0, 0, k_clientWidth, k_clientHeight};
        AdjustWindowRectEx(&outer, k_style, FALSE, 0);
        m_window = CreateWindowExA(0, k_windowClassName, "Glintmoor", k_style, 40, 30, outer.right - outer.left,
                                   outer.bottom - outer.top, nullptr, nullptr, nullptr, &m_platform);
        ASSERT_NE(m_window, nullptr);
        m_graphics->m_window = m_window;
        m_graphics->layout(k_clientWidth, k_clientHeight);
        ShowWindow(m_window, SW_SHOWNORMAL);
        pump();
        m_application->clear();
    }

    void TearDown() override {
        stopApplicationThread();
        if (IsWindow(m_window)) DestroyWindow(m_window);
        drainQueue();
        EngineTest::TearDown();
    }

    // Gives the application a thread of its own; calls are then posted to it.
    void startApplicationThread() {
        m_applicationThread.emplace(false);
        m_applicationThread->start();
        m_applicationThread->startComplete();
        m_applicationThread->postAndWait(makeBoundCall(&*m_application, &ApplicationStandIn::noteThread));
        m_application->m_thread = &*m_applicationThread;
    }
    void stopApplicationThread() {
        if (!m_applicationThread) return;
        m_application->m_thread = nullptr;
        m_applicationThread->requestStop();
        while (!m_applicationThread->isStopped(50)) {}
        m_applicationThread.reset();
    }

public:
    void pumpOnce() { m_platform.pumpMessages(1); }

protected:
    // Turns of the main loop's message part, with the clock standing still.
    void pump(int turns = 10) {
        for (int i = 0; i < turns; ++i) m_platform.pumpMessages(1);
    }
    // Empties the thread's queue, WM_QUIT included, without handling anything.
    static void drainQueue() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
    }

    testsupport::ScopedUserEnvironment m_environment;  // class sockets and locks go to a private folder
    FakeClock m_clock{0};
    std::optional<GraphicsStandIn> m_graphics{std::in_place};
    MainLoopStandIn m_mainLoop;
    std::optional<ApplicationStandIn> m_application{std::in_place};
    FPlatformSpecificModuleWindows m_platform;
    FInputModule m_input;
    std::optional<ApplicationThread> m_applicationThread;
    HWND m_window = nullptr;
};

}  // namespace platformtest
