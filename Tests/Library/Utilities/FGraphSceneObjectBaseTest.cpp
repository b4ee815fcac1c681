#include "Utilities/FGraphSceneObjectBase.h"
#include "Support/Engine/SceneTestLoop.h"
#include "Modules/Core/FEngine.h"
#include "Utilities/FCallOnOwnerThread.h"
#include "Utilities/FThreadCallQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace {

// A scene object with one setter and its owner-thread twin.
class Widget : public FGraphSceneObjectBase {
public:
    explicit Widget(bool lockedReads = false) : m_lockedReads(lockedReads) {
        std::lock_guard guard(liveLock());
        live().insert(this);
    }
    ~Widget() override {
        std::lock_guard guard(liveLock());
        live().erase(this);
        ++destroyed;
    }

    bool needsLock() const override { return m_lockedReads; }

    void setValue(const int& v) {
        {
            std::lock_guard guard(liveLock());
            if (!live().count(this)) {
                ++callsOnDeadWidgets;
                return;
            }
        }
        value = v;
        history.push_back(v);
    }
    bool setValueOnOwnerThread(int v) { return marshalCall(this, &Widget::setValue, v); }

    // Whether another thread could take the object's lock right now.
    bool lockIsFree() const {
        bool free = false;
        std::thread([&] {
            free = lock().tryLock();
            if (free) lock().unlock();
        }).join();
        return free;
    }
    int readValue() const { return value; }

    int value = 0;
    std::vector<int> history;
    static inline int destroyed = 0;
    static inline int callsOnDeadWidgets = 0;

private:
    static std::mutex& liveLock() {
        static std::mutex lock;
        return lock;
    }
    static std::set<const Widget*>& live() {
        static std::set<const Widget*> widgets;
        return widgets;
    }

    bool m_lockedReads;
};

// Destroys a widget it owns when asked (an earlier record of the same drain).
class Owner : public FGraphSceneObjectBase {
public:
    void dropWidget() { widget.reset(); }
    std::unique_ptr<Widget> widget = std::make_unique<Widget>();
};

class SceneObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        Widget::destroyed = 0;
        Widget::callsOnDeadWidgets = 0;
    }

    FEngine m_engine;
    FThreadCallQueue m_queue;
    std::optional<TestCallQueueService> m_service{std::in_place, m_queue};
};

TEST_F(SceneObjectTest, ANewObjectIsDetachedUntrackedAndReadWithoutItsLock) {
    Widget widget;
    EXPECT_FALSE(widget.isMarshalled());
    EXPECT_FALSE(widget.m_tracked.load());
    EXPECT_EQ(widget.m_pauseCount, 0);
    EXPECT_FALSE(static_cast<FGraphSceneObjectBase&>(widget).FGraphSceneObjectBase::needsLock());
    widget.attach();
    EXPECT_TRUE(widget.isMarshalled());
    widget.detach();
    EXPECT_FALSE(widget.isMarshalled());
}

TEST_F(SceneObjectTest, CallLockedTakesTheOwnLockOnlyForLiveLockingObjectsOffTheDrainingThread) {
    struct Case {
        bool attached, needsLock, onDrainingThread, locked;
    };
    const Case cases[] = {
        {true, true, false, true},   {true, true, true, false},    {true, false, false, false},
        {false, true, false, false}, {false, false, false, false}, {true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "attached " << c.attached << " needsLock " << c.needsLock << " draining "
                                        << c.onDrainingThread);
        Widget widget(c.needsLock);
        if (c.attached) widget.attach();
        std::optional<FThreadCallQueue::OwnerScope> frame;
        if (c.onDrainingThread) frame.emplace(m_queue);
        EXPECT_EQ(FGraphSceneObjectBase::callLocked(&widget, &Widget::lockIsFree), !c.locked);
    }
    // Without a call queue no thread is the draining one: live locking objects are read locked.
    m_service.reset();
    Widget widget(true);
    widget.attach();
    EXPECT_FALSE(FGraphSceneObjectBase::callLocked(&widget, &Widget::lockIsFree));
}

TEST_F(SceneObjectTest, TwinsRunAtOnceOnADetachedObjectFromAnyThread) {
    Widget widget;
    std::thread([&] { EXPECT_FALSE(widget.setValueOnOwnerThread(1)); }).join();
    EXPECT_EQ(widget.value, 1);
    EXPECT_FALSE(m_queue.hasPendingCalls());

    widget.attach();
    m_service.reset();  // no queue (the run is over): nothing to marshal to
    EXPECT_FALSE(widget.setValueOnOwnerThread(2));
    EXPECT_EQ(widget.value, 2);
}

TEST_F(SceneObjectTest, RecordsForAnObjectDestroyedBeforeTheDrainNeverRun) {
    Widget survivor;
    survivor.attach();
    auto doomed = std::make_unique<Widget>();
    doomed->attach();
    EXPECT_TRUE(doomed->setValueOnOwnerThread(1));
    EXPECT_TRUE(survivor.setValueOnOwnerThread(2));
    EXPECT_TRUE(doomed->setValueOnOwnerThread(3));
    std::thread([&] { doomed.reset(); }).join();  // the last handle goes on another thread
    EXPECT_TRUE(m_queue.drain());
    EXPECT_EQ(survivor.history, std::vector<int>{2});
    EXPECT_EQ(Widget::callsOnDeadWidgets, 0);
}

TEST_F(SceneObjectTest, AnObjectDestroyedByAnEarlierRecordMissesItsLaterRecords) {
    Owner owner;
    owner.attach();
    owner.widget->attach();
    Widget* widget = owner.widget.get();
    EXPECT_TRUE(widget->setValueOnOwnerThread(1));
    EXPECT_TRUE(marshalCall(&owner, &Owner::dropWidget));
    EXPECT_TRUE(widget->setValueOnOwnerThread(2));
    EXPECT_TRUE(m_queue.drain());
    EXPECT_EQ(Widget::destroyed, 1);
    EXPECT_EQ(Widget::callsOnDeadWidgets, 0);
    EXPECT_FALSE(m_queue.hasPendingCalls());
}

// The scene seen through a test main loop: the test thread plays the application thread.
TEST_F(SceneObjectTest, ApplicationThreadSettersShowOnlyAfterTheFlushInCallOrder) {
    SceneTestLoop mainLoop(m_queue);
    Widget widget;
    mainLoop.runAndWait([&] { widget.attach(); });  // attach runs on the owner thread
    EXPECT_TRUE(widget.setValueOnOwnerThread(1));
    EXPECT_TRUE(widget.setValueOnOwnerThread(2));
    EXPECT_TRUE(widget.setValueOnOwnerThread(3));

    int drawn = -1;
    mainLoop.frame([&] { drawn = widget.value; });  // the stub renderer draws the old state
    EXPECT_EQ(drawn, 0);
    EXPECT_TRUE(m_queue.flush(mainLoop));
    mainLoop.frame([&] {
        drawn = widget.value;
        widget.setValueOnOwnerThread(4);  // on the draining thread: at once
    });
    EXPECT_EQ(drawn, 3);
    EXPECT_EQ(widget.history, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(m_queue.hasPendingCalls());
}

TEST_F(SceneObjectTest, AnObjectDroppedOnTheApplicationThreadBeforeTheFlushGetsNoCalls) {
    SceneTestLoop mainLoop(m_queue);
    auto widget = std::make_unique<Widget>();
    Widget survivor;
    mainLoop.runAndWait([&] {
        widget->attach();
        survivor.attach();
    });
    widget->setValueOnOwnerThread(1);
    survivor.setValueOnOwnerThread(2);
    widget.reset();
    EXPECT_TRUE(m_queue.flush(mainLoop));
    EXPECT_EQ(survivor.history, std::vector<int>{2});
    EXPECT_EQ(Widget::callsOnDeadWidgets, 0);
}

}  // namespace
