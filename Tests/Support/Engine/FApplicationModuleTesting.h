// The headless harness of the application module tests: a main loop on a thread of its own (the
// scene tests' loop) that runs the jobs posted to the main thread and the frames, a screen that
// records what the module does to it and on which thread, a factory of such screens, and a
// fixture with an engine, a fake clock and an inline application module whose turns the test
// thread drives (the test thread is then the application thread).
#pragma once

#include "Graph/F2DPreparationRenderer.h"
#include "Graph/FScreenBase.h"
#include "Support/Engine/SceneTestLoop.h"
#include "Support/Engine/NullMainLoopService.h"
#include "Support/Engine/ModuleTesting.h"
#include "Modules/Application/FApplicationModule.h"
#include "Modules/Core/FBoundCall.h"
#include "Modules/Core/FProcessModule.h"
#include "Modules/Graphics/FScreenFactory.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace apptest {

using Events = std::vector<std::string>;

// A thread-safe list of events.
class EventLog {
public:
    void add(std::string event) {
        std::lock_guard guard(m_lock);
        m_events.push_back(std::move(event));
    }
    Events events() const {
        std::lock_guard guard(m_lock);
        return m_events;
    }
    void clear() {
        std::lock_guard guard(m_lock);
        m_events.clear();
    }

private:
    mutable std::mutex m_lock;
    Events m_events;
};

// Names the threads events happen on: "app", "main" or "other".
class ThreadNames {
public:
    void setApplication(DWORD id) { m_application = id; }
    void setMain(DWORD id) { m_main = id; }
    std::string here() const {
        const DWORD id = GetCurrentThreadId();
        if (id == m_application.load()) return "app";
        if (id == m_main.load()) return "main";
        return "other";
    }

private:
    std::atomic<DWORD> m_application{0};
    std::atomic<DWORD> m_main{0};
};

// The main thread of a run: posted jobs (the drains of the flush hand-shake among them) run on it
// in order, frames run on it when asked for.
class TestMainLoop final : public testsupport::NullMainLoopService {
public:
    TestMainLoop(FThreadCallQueue& queue, ThreadNames& names) : m_loop(queue) {
        m_loop.runAndWait([&names] { names.setMain(GetCurrentThreadId()); });
    }

    // Jobs left when the loop ends are finished unrun (a drain job lets its flusher go on).
    int post(FBoundCall* job) override {
        m_loop.post(
            [job] {
                job->invoke();
                job->finish();
            },
            [job] { job->finish(); });
        ++m_posted;
        return 0;
    }
    // One frame on the loop thread, as the graphics module draws it: update, then draw.
    void frame() {
        m_loop.runAndWait([] {
            auto* service = getService<FCallQueueService>(FEngine::k_slotCallQueue);
            service->frameUpdate();
            service->draw();
        });
    }
    void runAndWait(const std::function<void()>& work) { m_loop.runAndWait(work); }
    // While held, jobs queue up without running.
    void hold() { m_loop.hold(); }
    void resume() { m_loop.resume(); }
    std::size_t queued() const { return m_loop.queuedJobs(); }
    int posted() const { return m_posted.load(); }

private:
    SceneTestLoop m_loop;
    std::atomic<int> m_posted{0};
};

// A screen that logs what the module does to it, with the thread it happens on.
class TestScreen : public FScreenBase {
public:
    TestScreen(std::string name, EventLog& log, const ThreadNames& threads)
        : m_name(std::move(name)), m_log(log), m_threads(threads) {}
    ~TestScreen() override { note("destroyed"); }

    void draw(F2DRenderer& renderer) override {
        const FApplicationModule* module = FApplicationModule::instance();
        const bool preparing = module && &renderer == module->preparationRenderer().get();
        note(preparing ? "draw prepared" : "draw frame");
        for (const FImageRef& image : m_images) renderer.drawImage(image, {}, {}, {}, 1.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 0);
    }
    void update(std::int32_t, std::int32_t elapsed) override { note("scene " + std::to_string(elapsed)); }
    void update(std::int32_t elapsed) override { note("turn " + std::to_string(elapsed)); }
    void attach() override {
        FScreenBase::attach();
        note("attach");
    }
    void detach() override {
        FScreenBase::detach();
        note("detach");
    }
    void onFirstInsert() override { note("first insert"); }
    void reportToDebugLink() override { note("report"); }
    void onDeactivate() override { note("deactivate"); }
    void dropCachedScreens() override {
        note("drop cached");
        if (!m_keepsCache) FScreenBase::dropCachedScreens();
    }
    void onKey(std::uint16_t key) override { note("key " + std::to_string(key)); }
    void onKeyRepeated(std::uint16_t key) override { note("repeat " + std::to_string(key)); }
    void onKeyReleased(std::uint16_t key) override { note("release " + std::to_string(key)); }
    void onPointerMove(std::int32_t device, const FPoint& p) override {
        note("move " + std::to_string(device) + " " + point(p));
    }
    void onPointerDown(std::int32_t device, std::int32_t button, const FPoint& p) override {
        note("down " + std::to_string(device) + " " + std::to_string(button) + " " + point(p));
    }
    void onPointerUp(std::int32_t device, std::int32_t button, const FPoint& p) override {
        note("up " + std::to_string(device) + " " + std::to_string(button) + " " + point(p));
    }
    void onDeviceCursor(std::int32_t device) override { note("cursor " + std::to_string(device)); }
    void onInput6(std::int32_t value) override { note("input6 " + std::to_string(value)); }
    void onInput7(std::int32_t value) override { note("input7 " + std::to_string(value)); }
    void onInput8(std::int32_t value) override { note("input8 " + std::to_string(value)); }
    void onInput9(std::int32_t value) override { note("input9 " + std::to_string(value)); }
    void onInput10(std::int32_t value) override { note("input10 " + std::to_string(value)); }
    void onScreenNoticeA(std::int32_t value) override { note("notice A " + std::to_string(value)); }
    void onScreenNoticeB() override { note("notice B"); }
    void onSpareEvent0(std::int32_t value) override { note("spare0 " + std::to_string(value)); }
    void onSpareEvent1(std::int32_t value, const FSharedPtr<void>& handle) override {
        note("spare1 " + std::to_string(value) + (handle ? " handle" : ""));
    }
    void onSpareEvent2() override { note("spare2"); }
    void onNetworkError(std::int32_t id, std::int32_t code) override {
        note("network error " + std::to_string(id) + " " + std::to_string(code));
    }
    void onNetworkEvent1(std::int32_t value) override { note("network event1 " + std::to_string(value)); }
    void onDataReceived(std::int32_t id, const FSharedPtr<void>& data) override {
        note("data " + std::to_string(id) + (data ? " handle" : ""));
    }
    void onFileReceived(std::int32_t id, const FString& file) override {
        note("file " + std::to_string(id) + " " + file.toUtf8());
    }
    void onObjectReceived(std::int32_t value) override { note("object " + std::to_string(value)); }
    void onConnectionFinished(std::int32_t value) override { note("finished " + std::to_string(value)); }
    void onWorldProgress(std::int32_t a, std::int32_t b, std::int32_t c) override {
        note("progress " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    }
    void onWindowActivated() override { note("activated"); }
    void onPause() override { note("pause"); }
    void onResume() override { note("resume"); }
    void onActivate() override { note("activate"); }
    void onShown() override { note("shown"); }

    bool m_keepsCache = false;
    std::vector<FImageRef> m_images;  // drawn by every draw

private:
    static std::string point(const FPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
    void note(const std::string& what) { m_log.add(m_name + " " + what + "@" + m_threads.here()); }

    std::string m_name;
    EventLog& m_log;
    const ThreadNames& m_threads;
};

// Builds a TestScreen for the ids it knows and counts what it built.
class TestScreenFactory final : public FScreenFactory {
public:
    TestScreenFactory(EventLog& log, const ThreadNames& threads) : m_log(log), m_threads(threads) {}

    FSharedPtr<FScreenBase> createScreen(std::int32_t id) override {
        ++m_built[id];
        if (m_unknown.count(id)) return {};
        auto* screen = new TestScreen("s" + std::to_string(id), m_log, m_threads);
        screen->m_keepsCache = m_keepCache;
        screen->m_images = m_images;
        return FSharedPtr<FScreenBase>::wrap(screen);
    }

    int built(std::int32_t id) const {
        const auto found = m_built.find(id);
        return found == m_built.end() ? 0 : found->second;
    }

    bool m_keepCache = false;
    std::set<std::int32_t> m_unknown;
    std::vector<FImageRef> m_images;  // what the screens built draw

private:
    EventLog& m_log;
    const ThreadNames& m_threads;
    std::map<std::int32_t, int> m_built;
};

// The application module with its do-nothing operations logged, and a count of the loop's
// after-message calls (how the tests see whether a round of jobs ran anything).
class TestApplication : public FApplicationModule {
public:
    TestApplication(FScreenFactory* screens, bool isInline, EventLog& log, const ThreadNames& threads)
        : FApplicationModule(screens, isInline), m_log(log), m_threads(threads) {}

    void afterMessages(std::uint32_t remaining) override {
        ++m_afterMessages;
        FApplicationModule::afterMessages(remaining);
    }
    void onCloseRequest() override {
        note("close request");
        FApplicationModule::onCloseRequest();
    }
    void onDeactivate() override {
        note("deactivate");
        FApplicationModule::onDeactivate();
    }
    void onPointerEnter(std::int32_t device) override { note("enter " + std::to_string(device)); }
    void onPointerLeave(std::int32_t device) override { note("leave " + std::to_string(device)); }
    void onCommandLine(const FSharedPtr<FString>& line) override { note("command line " + line->toUtf8()); }
    void onSuspend() override { note("suspend"); }
    void forwardPlatformRequest() override { note("platform request"); }
    void onHook11() override { note("hook11"); }
    void onWorldEvent0() override { note("world0"); }
    void onWorldEvent1() override { note("world1"); }
    void onWorldRecord(const FSharedPtr<FWorldRecord>&) override { note("world record"); }
    void deferredHook() override { note("deferred"); }

    std::atomic<int> m_afterMessages{0};

private:
    void note(const std::string& what) { m_log.add("app " + what + "@" + m_threads.here()); }

    EventLog& m_log;
    const ThreadNames& m_threads;
};

// An engine with a fake clock, a main loop on its own thread and an inline application module:
// the test thread is the application thread and drives the turns.
class ApplicationTest : public EngineTest {
protected:
    ApplicationTest() {
        m_threads.setApplication(GetCurrentThreadId());
        m_module.start();
        m_module.startComplete();
    }
    ~ApplicationTest() override {
        m_module.requestStop();
        runJobs();
    }

    // One turn as the module's loop runs it: the tick, its flush, then the waiting jobs.
    void turn(std::uint32_t elapsedMs = FApplicationModule::k_periodMs) {
        m_module.tick(elapsedMs);
        m_module.afterMessages(0);
        runJobs();
    }
    // Runs the waiting jobs, each followed by the flush the loop makes after it, until a round
    // runs none (or `rounds` rounds ran: a switch waiting for the window retries for ever).
    void runJobs(int rounds = 50) {
        for (int i = 0; i < rounds; ++i) {
            const int before = m_module.m_afterMessages.load();
            m_module.runMessages(false);
            if (m_module.m_afterMessages.load() == before) return;
        }
    }
    // Game code asks for a screen in one of its jobs.
    void askForScreen(std::int32_t id) {
        m_module.applicationService().post(makeBoundCall(&m_module, &FApplicationModule::setScreen, id));
    }
    // The screen with this id asked for, switched in and told it is shown.
    void show(std::int32_t id) {
        askForScreen(id);
        runJobs();
    }
    // Shown and settled: it takes input.
    void showSettled(std::int32_t id) {
        show(id);
        turn();
        turn();
    }
    Events takeEvents() {
        Events events = m_log.events();
        m_log.clear();
        return events;
    }

    FakeClock m_clock{1000};
    ThreadNames m_threads;
    EventLog m_log;
    TestScreenFactory m_factory{m_log, m_threads};
    TestApplication m_module{&m_factory, true, m_log, m_threads};
    TestMainLoop m_mainLoop{m_module.callQueue(), m_threads};
};

}  // namespace apptest
