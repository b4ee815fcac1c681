// The application module on a thread of its own, with a main loop, frames and reporters running
// at the same time (the threading core worth running under ThreadSanitizer).
#include "Support/Engine/FApplicationModuleTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace apptest {
namespace {

using ApplicationThread = EngineTest;

// Carries a job that names whichever thread runs it, so that lines logged there end in @app.
struct ThreadNote {
    ThreadNames& names;
    void note() { names.setApplication(GetCurrentThreadId()); }
};

// Two threads press keys at once. Nothing fixes how their keys mix, so only the order within each
// thread's own range is checked.
TEST_F(ApplicationThread, KeysFromSeveralThreadsReachTheShownScreenInOrderWhileFramesAreDrawn) {
    FakeClock clock(1000);
    ThreadNames threads;
    EventLog log;
    TestScreenFactory factory(log, threads);
    auto* module = new TestApplication(&factory, false, log, threads);
    TestMainLoop mainLoop(module->callQueue(), threads);
    module->start();
    module->startComplete();
    ThreadNote note{threads};
    // Posted ahead of setScreen, so the thread has its name before the screen logs anything.
    module->applicationService().post(makeBoundCall(&note, &ThreadNote::note));
    module->applicationService().post(makeBoundCall(module, &FApplicationModule::setScreen, 1));
    mainLoop.runAndWait([] {
        getService<FCallQueueService>(FEngine::k_slotCallQueue)
            ->setFrameContext(FSharedPtr<F2DRenderer>::wrap(new F2DPreparationRenderer));
    });

    std::atomic<bool> running{true};
    std::thread ticker([&] {  // turns come due as the clock moves on
        while (running) {
            clock.advance(FApplicationModule::k_periodMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::thread painter([&] {
        while (running) mainLoop.frame();
    });
    // Keys are pressed only once the screen has been shown and input is enabled.
    ASSERT_TRUE(eventually([&] { return module->isInputEnabled(); }));

    auto* keys = getService<FKeyListener>(FEngine::k_slotKeyListener);
    auto press = [keys](std::uint16_t first) {
        for (std::uint16_t key = first; key < first + 50; ++key) keys->keyDown(key);
    };
    // The ranges 100 to 149 and 1000 to 1049 do not overlap, so a key's number tells which thread
    // pressed it.
    std::thread left(press, 100);
    std::thread right(press, 1000);
    left.join();
    right.join();
    auto keysSeen = [&] {
        Events seen;
        for (const std::string& event : log.events()) {
            if (event.rfind("s1 key ", 0) == 0) seen.push_back(event);
        }
        return seen;
    };
    EXPECT_TRUE(eventually([&] { return keysSeen().size() == 100; }));

    // Ticker and painter must end before the module is deleted, as the painter draws frames
    // through a main loop built on the module's queue.
    running = false;
    ticker.join();
    painter.join();
    module->requestStop();
    // The module may be deleted only after its thread has stopped, which requestStop does not wait
    // for.
    EXPECT_TRUE(eventually([&] { return module->isStopped(50); }));
    delete module;

    const Events seen = keysSeen();
    for (const std::uint16_t first : {100, 1000}) {
        Events fromOne;
        std::copy_if(seen.begin(), seen.end(), std::back_inserter(fromOne), [first](const std::string& event) {
            // The prefix "s1 key " is 7 characters long and stoi stops at the @, so "s1 key
            // 104@app" gives 104.
            const int key = std::stoi(event.substr(7));
            return key >= first && key < first + 50;
        });
        Events expected;
        for (int key = first; key < first + 50; ++key) expected.push_back("s1 key " + std::to_string(key) + "@app");
        EXPECT_EQ(fromOne, expected);
    }
    const Events all = log.events();
    EXPECT_NE(std::find(all.begin(), all.end(), "s1 attach@main"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "s1 draw frame@main"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "s1 detach@main"), all.end());  // stopping switched it away
}

}  // namespace
}  // namespace apptest
