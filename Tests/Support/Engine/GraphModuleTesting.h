// Shared pieces of the graphics module tests: a window class named as the program's whose
// procedure draws a frame on every paint message, a call-queue service that records the frame's
// calls, a 3D stage engine that counts its ticks, and a fixture that starts the module headless.
#pragma once

#include "Direct3D9/D3D9Testing.h"
#include "Graph/FGraphicsService.h"
#include "Support/Engine/ModuleTesting.h"
#include "Modules/Graphics/FGraphDX9Module.h"
#include "Support/TestEnvironment.h"
#include "Utilities/FCallQueueService.h"
#include "Win32/Windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace graphtest {

inline FGraphicsService* graphics() { return getService<FGraphicsService>(FEngine::k_slotGraphics); }

// How many times the window was minimised (WM_SIZE with SIZE_MINIMIZED).
inline int& minimizedCount() {
    static int count = 0;
    return count;
}

// What the platform module's window procedure does with paint messages.
inline LRESULT CALLBACK paintingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SIZE && wParam == SIZE_MINIMIZED) ++minimizedCount();
    if (message == WM_PAINT) {
        if (FGraphicsService* service = graphics()) service->renderFrame();
        ValidateRect(window, nullptr);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

inline void pump() {
    MSG m;
    for (int i = 0; i < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&m);
}

// The call-queue service as the frame uses it: "u" for each update, "d" for each draw.
class FakeScene : public FCallQueueService {
public:
    FThreadCallQueue* getCallQueue() override { return nullptr; }
    void flushCalls() override {}
    void requestFlush() override {}
    void setFrameContext(const FSharedPtr<F2DRenderer>& renderer) override { context = renderer; }
    void frameUpdate() override { calls += "u"; }
    void draw() override {
        calls += "d";
        if (onDraw) onDraw();
    }

    FSharedPtr<F2DRenderer> context;
    std::string calls;
    std::function<void()> onDraw;
};

struct StageRecord {
    int created = 0;
    int ticks = 0;
    IDirect3DDevice9* device = nullptr;
    FCallQueueService* callQueue = nullptr;
};

class RecordingStage : public F3DStageEngine {
public:
    explicit RecordingStage(StageRecord& record) : m_record(record) {}
    void create(HWND, IDirect3DDevice9* device, FCallQueueService* callQueue) override {
        ++m_record.created;
        m_record.device = device;
        m_record.callQueue = callQueue;
    }
    void tickTimer() override { ++m_record.ticks; }

private:
    StageRecord& m_record;
};

class GraphModuleTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        d3d9testing::resetAdapter();
        minimizedCount() = 0;
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = paintingProc;
        windowClass.lpszClassName = "Glintmoor";
        ASSERT_NE(RegisterClassExA(&windowClass), 0);
    }

    void TearDown() override {
        const HWND window = m_module ? m_module->window() : nullptr;
        m_module.reset();
        if (window && IsWindow(window)) DestroyWindow(window);
        pump();
        UnregisterClassA("Glintmoor", nullptr);
        d3d9testing::resetAdapter();
        EngineTest::TearDown();
    }

    // Builds and starts the module with the window created in `mode`.
    FGraphDX9Module& start(std::int32_t mode = 1) {
        m_module = std::make_unique<FGraphDX9Module>();
        m_module->setStageEngine(std::make_unique<RecordingStage>(m_stage));
        graphics()->setWindowMode(mode);
        m_module->start();
        return *m_module;
    }

    // Started, and the call queue drained once: frames are drawn from now on.
    FGraphDX9Module& startDrawing(std::int32_t mode = 1) {
        FGraphDX9Module& module = start(mode);
        graphics()->afterDrain();
        return module;
    }

    // One paint message through the window's procedure.
    void paint() {
        InvalidateRect(m_module->window(), nullptr, FALSE);
        pump();
    }

    IDirect3DDevice9* device() const { return m_module->device(); }
    unsigned presents() const { return d3d9testing::presentCount(device()); }
    d3d9testing::Picture picture() const { return d3d9testing::backBuffer(device()); }
    FPoint clientSize() const {
        RECT client{};
        GetClientRect(m_module->window(), &client);
        return {client.right - client.left, client.bottom - client.top};
    }

    testsupport::ScopedUserEnvironment m_environment;  // the window class's socket
    FakeScene m_scene;
    StageRecord m_stage;
    std::unique_ptr<FGraphDX9Module> m_module;
};

}  // namespace graphtest
