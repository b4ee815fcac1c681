/*
 * Follows service events, marshalled calls and frames between the application thread and the main
 * thread, and through the module's construction and destruction. Most tests report something
 * through a service, run the waiting jobs with runJobs and compare the shared event log with the
 * exact lines expected; the ending @app or @main names the thread that did the work. Work for the
 * application and its screens runs as posted jobs, while setters of live scene objects are queued
 * by marshalCall and run when the call queue is drained. Tests that first show a screen call
 * takeEvents once to discard what that logged. The lifetime tests build and destroy the module
 * themselves, because its end is what they examine.
 */
#include "Support/Engine/FApplicationModuleTesting.h"
#include "Support/Engine/NullGraphicsService.h"
#include "Modules/Application/FApplicationModuleNeighbours.h"
#include "Support/Latch.h"
#include "Utilities/FCallOnOwnerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace apptest {
namespace {

// A live scene object whose setter logs the value and the thread it runs on.
class Probe : public FGraphSceneObjectBase {
public:
    // Keeps references only, so the log and the thread names must outlive the probe.
    Probe(EventLog& log, const ThreadNames& threads) : m_log(log), m_threads(threads) {}
    void set(const std::int32_t& value) { m_log.add("set " + std::to_string(value) + "@" + m_threads.here()); }

private:
    EventLog& m_log;
    const ThreadNames& m_threads;
};

using ApplicationEvents = ApplicationTest;

// Each report must give exactly one job, and the jobs must run in the order of the reports, since
// the expected list is simply the table from top to bottom. The table holds a single pointer move,
// because a second one could replace the first while it waits and leave a line missing.
TEST_F(ApplicationEvents, EveryServiceEventBecomesAJobForItsOperationOnTheApplicationThread) {
    showSettled(1);
    takeEvents();
    auto* application = getService<FApplicationService>(FEngine::k_slotApplication);
    auto* input = getService<FInputListener>(FEngine::k_slotInputListener);
    auto* keys = getService<FKeyListener>(FEngine::k_slotKeyListener);
    auto* world = getService<WorldListener>(FEngine::k_slotWorldListener);
    auto* network = getService<FNetworkListener>(FEngine::k_slotNetworkEventListener);
    auto* spare = getService<FSpareEventListener>(FEngine::k_slotApplicationExtra);
    ASSERT_TRUE(application && input && keys && world && network && spare);
    const auto handle = FSharedPtr<void>::empty();
    const auto commandLine = makeSharedPtr<FString>(u"/play");

    // The job text leaves out the thread ending, which is added below. Lines starting with "app"
    // are logged for the application itself, those with "s1" for screen 1. Keys are logged by
    // their number, so u'A' appears as 65.
    const struct {
        std::function<void()> report;
        const char* job;
    } cases[] = {
        {[&] { application->deactivated(); }, "app deactivate"},
        {[&] { application->activated(); }, "s1 activated"},
        {[&] { application->commandLineReceived(commandLine); }, "app command line /play"},
        {[&] { application->suspending(); }, "app suspend"},
        {[&] { application->platformRequest(); }, "app platform request"},
        {[&] { application->notifyApplication(); }, "app hook11"},
        {[&] { application->screenNoticeA(5); }, "s1 notice A 5"},
        {[&] { application->screenNoticeB(); }, "s1 notice B"},
        {[&] { application->minimized(); }, "s1 pause"},
        {[&] { application->restored(); }, "s1 resume"},
        {[&] { application->closeRequest(); }, "app close request"},
        {[&] { input->pointerEnter(1); }, "app enter 1"},
        {[&] {
             input->pointerMove(0, {3, 4});
         },
         "s1 move 0 3,4"},
        {[&] {
             input->pointerDown(0, 8, {1, 2});
         },
         "s1 down 0 8 1,2"},
        {[&] {
             input->pointerUp(0, 8, {1, 3});
         },
         "s1 up 0 8 1,3"},
        {[&] { input->pointerLeave(2); }, "app leave 2"},
        {[&] { input->deviceCursor(1); }, "s1 cursor 1"},
        {[&] { input->pointerDeviceRemoved(3); }, "s1 input6 3"},
        {[&] { input->input7(7); }, "s1 input7 7"},
        {[&] { input->input8(8); }, "s1 input8 8"},
        {[&] { input->input9(9); }, "s1 input10 9"},
        {[&] { input->input10(10); }, "s1 input9 10"},
        {[&] { keys->keyDown(u'A'); }, "s1 key 65"},
        {[&] { keys->keyRepeat(u'A'); }, "s1 repeat 65"},
        {[&] { keys->keyUp(u'A'); }, "s1 release 65"},
        {[&] { world->worldEvent0(); }, "app world0"},
        {[&] { world->worldEvent1(); }, "app world1"},
        {[&] { world->reportProgress(1, 2, 3); }, "s1 progress 1 2 3"},
        {[&] { world->worldRecord(1, 2, {}); }, "app world record"},
        {[&] { network->onNetworkError(4, 5); }, "s1 network error 4 5"},
        {[&] { network->onRequestSent(6); }, "s1 network event1 6"},
        {[&] { network->onDataReceived(7, handle); }, "s1 data 7"},
        {[&] { network->onFileReceived(8, u"f.txt"); }, "s1 file 8 f.txt"},
        {[&] { network->onPostSent(9); }, "s1 object 9"},
        {[&] { network->onFinished(10); }, "s1 finished 10"},
        {[&] { spare->spareEvent0(1); }, "s1 spare0 1"},
        {[&] { spare->spareEvent1(2, handle); }, "s1 spare1 2"},
        {[&] { spare->spareEvent2(); }, "s1 spare2"},
    };

    // Reporting from a thread that is neither the application nor the main thread shows that the
    // @app in the results comes from the handover and not from the caller. One thread makes all
    // the reports, so their order is fixed, and the join ends them before the log is read.
    std::thread reporter([&] {
        for (const auto& c : cases) c.report();
    });
    reporter.join();
    // Had an operation run directly inside its report, its line would already be here.
    EXPECT_TRUE(m_log.events().empty()) << "reports only post";
    runJobs();

    Events expected;
    for (const auto& c : cases) expected.push_back(std::string(c.job) + "@app");
    EXPECT_EQ(takeEvents(), expected);
    // The table contains a close request, so the application is quitting by now and the main loop
    // has been asked to quit. The module stays active all the same, which is why the jobs queued
    // after the close request still ran.
    EXPECT_TRUE(application->isQuitting());
    EXPECT_TRUE(m_mainLoop.quitAsked());
    EXPECT_TRUE(m_module.isActive());
}

// The newer move takes over the place of the waiting one instead of going to the end. Moves to 1,1
// and 5,6 with a pointer down between them therefore run as move 5,6 and then down 1,1, and the
// position 1,1 is never reported as a move.
TEST_F(ApplicationEvents, ANewerPointerMoveReplacesOneStillWaiting) {
    showSettled(1);
    takeEvents();
    auto* input = getService<FInputListener>(FEngine::k_slotInputListener);

    input->pointerMove(0, {1, 1});
    input->pointerDown(0, 8, {1, 1});
    input->pointerMove(0, {5, 6});
    runJobs();
    input->pointerMove(0, {7, 8});  // nothing waits: queued anew
    runJobs();

    EXPECT_EQ(takeEvents(), (Events{"s1 move 0 5,6@app", "s1 down 0 8 1,1@app", "s1 move 0 7,8@app"}));
}

// No call here registers the sink: it receives events for as long as it exists. Its lines carry no
// thread ending because it logs only the event.
TEST_F(ApplicationEvents, NetworkEventsReachTheWorldSinkBeforeTheScreenAndTheScreenWithoutIt) {
    class Sink final : public FWorldNetworkSink {
    public:
        explicit Sink(EventLog& log) : m_log(log) {}
        void onNetworkError(std::int32_t id, std::int32_t code) override {
            m_log.add("sink error " + std::to_string(id) + " " + std::to_string(code));
        }
        void onRequestSent(std::int32_t) override { m_log.add("sink event1"); }
        void onDataReceived(std::int32_t, const FSharedPtr<void>&) override { m_log.add("sink data"); }
        void onFileReceived(std::int32_t, const FString& file) override { m_log.add("sink file " + file.toUtf8()); }
        void onPostSent(std::int32_t) override { m_log.add("sink object"); }
        void onFinished(std::int32_t) override { m_log.add("sink finished"); }

    private:
        EventLog& m_log;
    };
    showSettled(1);
    takeEvents();
    auto* network = getService<FNetworkListener>(FEngine::k_slotNetworkEventListener);

    {
        // The jobs have to run before this block ends, since the sink is called from the job and
        // not from the report. The expected order shows it: both reports are made first, yet the
        // sink's file line comes after the screen's error line.
        Sink sink(m_log);
        network->onNetworkError(1, 2);
        network->onFileReceived(3, u"a");
        runJobs();
    }
    // The sink is gone by now, so only the screen gets this error.
    network->onNetworkError(4, 5);
    runJobs();

    EXPECT_EQ(takeEvents(), (Events{"sink error 1 2", "s1 network error 1 2@app", "sink file a", "s1 file 3 a@app",
                                    "s1 network error 4 5@app"}));
}

// Three jobs are posted, two of their objects are destroyed before the queue runs, and only the
// job of the surviving object may log. A job that still ran for a destroyed object would use freed
// memory.
TEST_F(ApplicationEvents, JobsOfAnObjectDestroyedBeforeTheyRunAreDropped) {
    struct Target : FBase {
        EventLog& log;
        explicit Target(EventLog& l) : log(l) {}
        // Runs while the members of Target still exist, before the destructor of the base.
        ~Target() { untrack(); }
        void fire() { log.add("fired"); }
    };
    // Declares no destructor of its own, unlike Target, so the dropping of its job rests on the
    // base class alone.
    struct Module : FModule {
        EventLog& log;
        explicit Module(EventLog& l) : log(l) {}
        void job() { log.add("module job"); }
    };
    auto kept = std::make_unique<Target>(m_log);
    auto lost = std::make_unique<Target>(m_log);
    auto* module = new Module(m_log);
    // Invoking such a delegate does not call fire directly but posts a job for it. The delegate is
    // separate from its target and has to be freed by the test.
    FDelegate<void()>* keptClick = makePostedDelegate(&m_module, kept.get(), &Target::fire);
    FDelegate<void()>* lostClick = makePostedDelegate(&m_module, lost.get(), &Target::fire);

    std::thread([&] {
        keptClick->invoke();
        lostClick->invoke();
        m_module.applicationService().post(makeBoundCall(module, &Module::job));
    }).join();
    // Both objects must go after the posting thread has been joined and before runJobs, as only
    // then are their jobs waiting without an object.
    lost.reset();
    delete module;
    runJobs();

    EXPECT_EQ(takeEvents(), (Events{"fired"}));
    freeDelegate(keptClick);
    freeDelegate(lostClick);
}

using ApplicationFlush = ApplicationTest;

// The flush is a blocking call: it has a drain run on the main thread and returns only after that.
// Holding the main loop makes the wait visible.
TEST_F(ApplicationFlush, TheApplicationThreadWaitsInTheFlushUntilTheMainThreadHasDrained) {
    Probe probe(m_log, m_threads);
    probe.attach();
    // Compared rather than expected to be zero, since the fixture may have posted to the main loop
    // before.
    const int postedBefore = m_mainLoop.posted();
    m_module.callQueueService().flushCalls();
    EXPECT_EQ(m_mainLoop.posted(), postedBefore) << "nothing queued: no drain";

    // The probe is attached, so the call is queued and not run here, as the empty log further down
    // confirms.
    EXPECT_TRUE(marshalCall(&probe, &Probe::set, 7));
    // Must come before the flush, otherwise the drain could run before the checks look at the
    // waiting state.
    m_mainLoop.hold();
    std::atomic<bool> flushed{false};
    std::thread application([&] {
        m_module.callQueueService().flushCalls();
        flushed = true;
    });
    // Once the drain is in the held queue, the flushing thread cannot get past its wait, so the
    // two checks below do not depend on timing.
    ASSERT_TRUE(eventually([&] { return m_mainLoop.queued() == 1; }));
    EXPECT_FALSE(flushed.load());  // its drain is held on the main thread
    EXPECT_TRUE(m_log.events().empty());
    // The loop has to resume before the join; the other way round, the join would wait for a flush
    // whose drain is still held.
    m_mainLoop.resume();
    application.join();

    EXPECT_EQ(takeEvents(), (Events{"set 7@main"}));
}

// Both rounds queue the same setter from job 1. With the request its line stands between the two
// jobs, without it the setter waits until turn() and comes last.
TEST_F(ApplicationFlush, AJobThatAsksForAFlushIsDrainedBeforeTheNextJobOthersAtTheTurn) {
    struct Jobs : FBase {
        Probe& probe;
        EventLog& log;
        Jobs(Probe& p, EventLog& l) : probe(p), log(l) {}
        void queueCall(bool askForFlush) {
            log.add("job 1");
            marshalCall(&probe, &Probe::set, 1);
            // Only asks for the flush; the drain follows when this job has returned and before the
            // next one starts.
            if (askForFlush) getService<FCallQueueService>(FEngine::k_slotCallQueue)->requestFlush();
        }
        void next() { log.add("job 2"); }
    };
    // Each round has its own probe and jobs, and takeEvents empties the log at its end, so the
    // second round starts from nothing.
    for (const bool askForFlush : {true, false}) {
        Probe probe(m_log, m_threads);
        probe.attach();
        Jobs jobs(probe, m_log);
        m_module.applicationService().post(makeBoundCall(&jobs, &Jobs::queueCall, askForFlush));
        m_module.applicationService().post(makeBoundCall(&jobs, &Jobs::next));
        runJobs();
        turn();

        const Events expected =
            askForFlush ? Events{"job 1", "set 1@main", "job 2"} : Events{"job 1", "job 2", "set 1@main"};
        EXPECT_EQ(takeEvents(), expected) << "flush asked for: " << askForFlush;
    }
}

using ApplicationFrames = ApplicationTest;

// Frames at 1000 and 1016 pass 0 and 16. While minimized, 1050 and 1100 pass 0. After restoring,
// 1200 passes 0 again and 1217 passes 17, so no time spent minimized ever reaches the scene.
TEST_F(ApplicationFrames, MinimizingFreezesSceneTimeAndTheFirstFrameAfterRestoringPassesZero) {
    showSettled(1);
    takeEvents();
    FApplicationService& application = m_module.applicationService();
    // The clock is set first, since the elapsed time is worked out from it during the frame.
    auto frameAt = [&](std::uint32_t now) {
        m_clock.set(now);
        m_mainLoop.frame();
    };

    frameAt(1000);  // the first frame
    frameAt(1016);
    application.minimized();
    // The pause is a posted job, so the next frame sees it only if the job has run; the same holds
    // for the resume below.
    runJobs();
    frameAt(1050);
    frameAt(1100);
    application.restored();
    runJobs();
    // Without the zero for the first frame after restoring, the scene would jump by 100, counted
    // from the last frame, or by 184, counted from the last one before the pause.
    frameAt(1200);
    frameAt(1217);

    EXPECT_EQ(takeEvents(), (Events{"s1 scene 0@main", "s1 scene 16@main", "s1 pause@app", "s1 scene 0@main",
                                    "s1 scene 0@main", "s1 resume@app", "s1 scene 0@main", "s1 scene 17@main"}));
}

TEST_F(ApplicationFrames, FramesDrawTheCurrentScreenIntoTheFrameContext) {
    showSettled(1);
    takeEvents();
    m_mainLoop.frame();  // no context yet: updated, not drawn
    // Gives the second frame an elapsed time of 17, which tells its scene line from that of the
    // first.
    m_clock.advance(17);
    m_module.callQueueService().setFrameContext(FSharedPtr<F2DRenderer>::wrap(new F2DPreparationRenderer));
    m_mainLoop.frame();

    EXPECT_EQ(takeEvents(), (Events{"s1 scene 0@main", "s1 scene 17@main", "s1 draw frame@main"}));
}

// Elapsed time is 17 only with a pause count of 0; counts of 1 and 2 both give 0. The lock is held
// only if the object is live and also asks for it, so either condition missing leaves it free.
TEST(UpdateSceneObject, PassesZeroWhilePausedAndTakesTheLockOnlyForLiveObjectsThatAskForIt) {
    class Object : public FGraphSceneObjectBase {
    public:
        bool needsLock() const override { return m_needsLock; }
        void update(std::int32_t, std::int32_t elapsed) override {
            m_elapsed = elapsed;
            // The lock is tried from a second thread, because a recursive lock would let the
            // updating thread in again and look free. A failed try means that the update runs
            // under the lock; a successful one must be undone at once.
            std::thread([this] {
                m_locked = !lock().tryLock();
                if (!m_locked) lock().unlock();
            }).join();
        }
        bool m_needsLock = false;
        // No case expects -1, so an update that was never called fails the comparison.
        std::int32_t m_elapsed = -1;
        bool m_locked = false;
    };
    const struct {
        int paused;
        bool live;
        bool needsLock;
        std::int32_t elapsed;
        bool locked;
    } cases[] = {
        {0, true, true, 17, true},   {1, true, true, 0, true},    {0, false, true, 17, false},
        {0, true, false, 17, false}, {2, false, false, 0, false},
    };
    for (const auto& c : cases) {
        Object object;
        object.m_pauseCount = c.paused;
        object.m_needsLock = c.needsLock;
        if (c.live) object.attach();
        FGraphSceneObjectBase::updateSceneObject(1000, 17, object);
        EXPECT_EQ(object.m_elapsed, c.elapsed) << c.paused << c.live << c.needsLock;
        EXPECT_EQ(object.m_locked, c.locked) << c.paused << c.live << c.needsLock;
    }
}

using ApplicationLifetime = EngineTest;

// The destructor has to drain the queue itself, on the thread that destroys the module, and leave
// no service behind that points into it.
TEST_F(ApplicationLifetime, DestroyingTheModuleRunsTheCallsStillQueuedAndWithdrawsItsServices) {
    ThreadNames threads;
    // The test thread is named main because the last drain runs on it, hence the expected "set
    // 3@main".
    threads.setMain(GetCurrentThreadId());
    EventLog log;
    Probe probe(log, threads);
    probe.attach();
    auto module = std::make_unique<FApplicationModule>(nullptr, true);
    // The use is a temporary that ends with this statement, so it no longer holds the queue when
    // the module goes.
    EXPECT_EQ(FCallQueueUse().get(), &module->callQueue());
    EXPECT_EQ(FApplicationModule::instance(), module.get());

    marshalCall(&probe, &Probe::set, 3);
    EXPECT_TRUE(log.events().empty());
    module.reset();

    EXPECT_EQ(log.events(), (Events{"set 3@main"}));
    EXPECT_EQ(FCallQueueUse().get(), nullptr);
    EXPECT_EQ(FApplicationModule::instance(), nullptr);
    for (FEngine::Slot slot : {FEngine::k_slotApplication, FEngine::k_slotInputListener, FEngine::k_slotCallQueue,
                               FEngine::k_slotKeyListener, FEngine::k_slotWorldListener,
                               FEngine::k_slotNetworkEventListener, FEngine::k_slotApplicationExtra}) {
        EXPECT_EQ(m_engine.service(slot), nullptr) << slot;
    }
}

// Calls marshalled from another thread while the module goes each run once: queued before the
// module withdraws its queue (and run by its last drains), or at once on the calling thread
// after; never written into a queue that is being drained for the last time or has gone.
TEST_F(ApplicationLifetime, CallsMarshalledWhileTheModuleGoesRunOnceEach) {
    class Counter : public FGraphSceneObjectBase {
    public:
        void add(const std::int32_t& n) { m_count.fetch_add(n); }
        // Atomic because add can run in a drain on the destroying thread or directly on the
        // calling one.
        std::atomic<std::int32_t> m_count{0};
    };
    // The moment at which the destructor meets the caller differs from run to run, so the race is
    // tried twenty times.
    for (int round = 0; round < 20; ++round) {
        Counter counter;
        counter.attach();
        auto module = std::make_unique<FApplicationModule>(nullptr, true);
        std::atomic<bool> stop{false};
        std::atomic<std::int32_t> made{0};
        std::thread caller([&] {
            while (!stop.load()) {
                marshalCall(&counter, &Counter::add, 1);
                made.fetch_add(1);
            }
        });
        // Makes sure that calls are in full flow before the module goes.
        ASSERT_TRUE(eventually([&] { return made.load() > 50; }));
        module.reset();
        const std::int32_t atReset = made.load();
        // Demands more than 50 further calls, which can only run directly because the queue is
        // gone.
        ASSERT_TRUE(eventually([&] { return made.load() > atReset + 50; }));
        stop = true;
        // The caller counts a call after making it, so the totals can be compared only when it has
        // finished. A lost call would make the counter smaller than made, a call run twice larger.
        caller.join();
        EXPECT_EQ(counter.m_count.load(), made.load()) << round;
    }
}

// A thread that holds the module for its call finishes it on a whole module: the destructor
// withdraws the application service before anything of the module goes.
TEST_F(ApplicationLifetime, ACallerHoldingTheModuleFinishesOnAWholeModule) {
    auto module = std::make_unique<FApplicationModule>(nullptr, true);
    testsupport::Latch holding(1);
    // Starts as true so that the test also fails if the caller never got hold of the module.
    bool pending = true;
    std::thread caller([&] {
        const FApplicationModuleUse use;
        holding.countDown();
        // Keeps the use alive long enough for the main thread to enter the destructor, which then
        // has to wait for it.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (use) pending = use->callQueue().hasPendingCalls();
    });
    holding.wait();
    module.reset();
    caller.join();
    EXPECT_FALSE(pending);
    EXPECT_FALSE(FApplicationModuleUse());
}

TEST_F(ApplicationLifetime, TheWindowIsShownAtTheStartDestroyedAtTheStopAndTheGraphicsAreToldOfEveryDrain) {
    class Graphics final : public NullGraphicsService {
    public:
        Graphics(EventLog& log, const ThreadNames& threads) : m_log(log), m_threads(threads) {}
        void showWindow() override { m_log.add("show window@" + m_threads.here()); }
        void destroyWindow() override { m_log.add("destroy window@" + m_threads.here()); }
        void beforeDrain() override { m_log.add("before drain@" + m_threads.here()); }
        void afterDrain() override { m_log.add("after drain@" + m_threads.here()); }

    private:
        EventLog& m_log;
        const ThreadNames& m_threads;
    };
    ThreadNames threads;
    // Here the test thread plays the application thread, and the drain is logged under the main
    // loop's thread.
    threads.setApplication(GetCurrentThreadId());
    EventLog log;
    Graphics graphics(log, threads);
    FApplicationModule module(nullptr, true);
    // Declared after the module and so destroyed before it, because it works on the module's call
    // queue.
    TestMainLoop mainLoop(module.callQueue(), threads);
    Probe probe(log, threads);
    probe.attach();

    module.start();
    module.startComplete();
    marshalCall(&probe, &Probe::set, 1);
    module.afterMessages(0);
    module.requestStop();
    module.runMessages(false);

    EXPECT_EQ(log.events(),
              (Events{"show window@app", "before drain@main", "set 1@main", "after drain@main", "destroy window@app"}));
}

}  // namespace
}  // namespace apptest
