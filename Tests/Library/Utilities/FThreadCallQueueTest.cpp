#include "Graph/FPoint.h"
#include "Graph/FRect.h"
#include "Utilities/FCallOnOwnerThread.h"
#include "Utilities/FDelegate.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"
#include "Utilities/FThreadCallQueue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts the live copies of an argument.
struct Tally {
    explicit Tally(int v) : value(v) { ++live; }
    Tally(const Tally& other) : value(other.value) {
        if (failCopies) throw std::runtime_error("copy refused");
        ++live;
    }
    ~Tally() { --live; }
    int value;
    static inline int live = 0;
    static inline bool failCopies = false;
};

struct Probe {
    ~Probe() { ++destroyed; }
    static inline int destroyed = 0;
};

// A target whose members log what they receive, one member per kind of argument.
class Recorder : public FBase {
public:
    void flag(const bool& v) { log.push_back(v ? "true" : "false"); }
    void number(const std::int32_t& v) { log.push_back(std::to_string(v)); }
    void ratio(float v) { log.push_back(std::to_string(v)); }
    void pointer(Recorder* const& p) { log.push_back(p == this ? "self" : "other"); }
    void point(const FPoint& p) { log.push_back(std::to_string(p.x) + "," + std::to_string(p.y)); }
    void rect(const FRect& r) {
        log.push_back(std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                      std::to_string(r.bottom));
    }
    void text(const FString& s) { log.push_back(s.toUtf8()); }
    void shared(const FSharedPtr<int>& p) { log.push_back("shared " + std::to_string(*p)); }
    void none() { log.push_back("none"); }
    void addToTotal(const int& v) {
        total += v;
        log.push_back("total " + std::to_string(total));
    }
    void take(const Tally& t) {
        log.push_back("tally " + std::to_string(t.value) + " live " + std::to_string(Tally::live));
    }
    void fail(const Tally&) { throw std::runtime_error("setter failed"); }
    void drainAgain(FThreadCallQueue* const& queue) { nestedDrain = queue->drain(); }
    void relay(FThreadCallQueue* const& queue) { relayQueued = callOnOwnerThread(*queue, this, &Recorder::number, 3); }

    std::vector<std::string> log;
    int total = 0;
    bool nestedDrain = true;
    bool relayQueued = true;
};

class FThreadCallQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tally::live = 0;
        Tally::failCopies = false;
        Probe::destroyed = 0;
    }

    template <class Member, class... Args>
    void queue(Recorder& target, Member member, Args&&... args) {
        ASSERT_TRUE(callOnOwnerThread(m_queue, &target, member, std::forward<Args>(args)...));
    }

    FThreadCallQueue m_queue;
    Recorder m_target;
};

using Log = std::vector<std::string>;

TEST_F(FThreadCallQueueTest, DrainOfAnEmptyQueueRunsNothing) {
    EXPECT_FALSE(m_queue.hasPendingCalls());
    EXPECT_TRUE(m_queue.drain());
    EXPECT_TRUE(m_target.log.empty());
    EXPECT_EQ(m_queue.drainingThread(), 0u);
}

TEST_F(FThreadCallQueueTest, RecordsRunAtTheDrainInWritingOrderWithTheirArgumentCopies) {
    const FString longText(200, u'x');
    queue(m_target, &Recorder::flag, true);
    queue(m_target, &Recorder::number, -7);
    queue(m_target, &Recorder::ratio, 2.5f);
    queue(m_target, &Recorder::pointer, &m_target);
    queue(m_target, &Recorder::point, FPoint{1, 2});
    queue(m_target, &Recorder::rect, FRect{1, 2, 3, 4});
    queue(m_target, &Recorder::text, FString(u"short"));
    queue(m_target, &Recorder::text, longText);
    queue(m_target, &Recorder::shared, makeSharedPtr<int>(42));
    queue(m_target, &Recorder::none);
    queue(m_target, &Recorder::addToTotal, 5);
    queue(m_target, &Recorder::addToTotal, 6);  // sees the effect of the record before it
    EXPECT_TRUE(m_target.log.empty());
    EXPECT_TRUE(m_queue.hasPendingCalls());

    EXPECT_TRUE(m_queue.drain());
    const Log expected{"true",      "-7",   "2.500000", "self",    "1,2", "1,2,3,4", "short", std::string(200, 'x'),
                       "shared 42", "none", "total 5",  "total 11"};
    EXPECT_EQ(m_target.log, expected);
    EXPECT_FALSE(m_queue.hasPendingCalls());
    EXPECT_EQ(m_queue.drainingThread(), 0u);
}

TEST_F(FThreadCallQueueTest, ArgumentCopiesLiveUntilTheirCallHasRun) {
    FSharedPtr<Probe> handle = makeSharedPtr<Probe>();
    FString text(100, u'a');
    ASSERT_TRUE(callOnOwnerThread(m_queue, &m_target, &Recorder::take, Tally(1)));
    ASSERT_TRUE(callOnOwnerThread(m_queue, &m_target, &Recorder::take, Tally(2)));
    std::int32_t keptAlive = -1;
    struct Keeper : FBase {
        void keep(const FSharedPtr<Probe>&) { *destroyedAtCall = Probe::destroyed; }
        std::int32_t* destroyedAtCall;
    } keeper;
    keeper.destroyedAtCall = &keptAlive;
    ASSERT_TRUE(callOnOwnerThread(m_queue, &keeper, &Keeper::keep, handle));
    queue(m_target, &Recorder::text, text);
    handle.release();  // the record's copy is now the only reference
    text.assign(u"changed");
    EXPECT_EQ(Tally::live, 2);
    EXPECT_EQ(Probe::destroyed, 0);

    m_queue.drain();
    // Each copy is released right after its own call.
    EXPECT_EQ(m_target.log, (Log{"tally 1 live 2", "tally 2 live 1", std::string(100, 'a')}));
    EXPECT_EQ(keptAlive, 0);
    EXPECT_EQ(Probe::destroyed, 1);
    EXPECT_EQ(Tally::live, 0);
}

TEST_F(FThreadCallQueueTest, DestroyingTheQueueReleasesUnrunCopiesWithoutCalling) {
    Recorder target;
    {
        FThreadCallQueue queue;
        ASSERT_TRUE(callOnOwnerThread(queue, &target, &Recorder::take, Tally(1)));
        ASSERT_TRUE(callOnOwnerThread(queue, &target, &Recorder::shared, FSharedPtr<int>(makeSharedPtr<int>(1))));
        ASSERT_TRUE(callOnOwnerThread(queue, &target, &Recorder::text, FString(300, u'z')));
    }
    EXPECT_TRUE(target.log.empty());
    EXPECT_EQ(Tally::live, 0);
}

TEST_F(FThreadCallQueueTest, RecordsBeyondOneAreaAreChainedAndAllRunInOrder) {
    // Each record of this kind takes 64 bytes: several areas' worth between two drains.
    constexpr int k_records = 3 * FThreadCallQueue::k_areaBytes / 64;
    for (int round = 0; round < 2; ++round) {
        m_target.log.clear();
        for (int i = 0; i < k_records; ++i) queue(m_target, &Recorder::number, i);
        m_queue.drain();
        ASSERT_EQ(m_target.log.size(), static_cast<std::size_t>(k_records));
        for (int i = 0; i < k_records; ++i) ASSERT_EQ(m_target.log[i], std::to_string(i));
        EXPECT_FALSE(m_queue.hasPendingCalls());
    }
}

TEST_F(FThreadCallQueueTest, ARecordThatThrowsLeavesTheRestQueuedAheadOfNewerRecords) {
    queue(m_target, &Recorder::number, 1);
    queue(m_target, &Recorder::fail, Tally(2));
    queue(m_target, &Recorder::number, 3);
    queue(m_target, &Recorder::number, 4);

    EXPECT_THROW(m_queue.drain(), std::runtime_error);
    EXPECT_EQ(m_target.log, Log{"1"});
    EXPECT_EQ(Tally::live, 0);  // the failing record's copy was released
    EXPECT_EQ(m_queue.drainingThread(), 0u);
    EXPECT_TRUE(m_queue.hasPendingCalls());

    queue(m_target, &Recorder::number, 5);
    EXPECT_TRUE(m_queue.drain());
    EXPECT_EQ(m_target.log, (Log{"1", "3", "4", "5"}));
    EXPECT_FALSE(m_queue.hasPendingCalls());
}

TEST_F(FThreadCallQueueTest, ARecordWhoseArgumentCannotBeCopiedIsNotWritten) {
    queue(m_target, &Recorder::number, 1);
    const Tally refused(2);
    Tally::failCopies = true;
    EXPECT_THROW(callOnOwnerThread(m_queue, &m_target, &Recorder::take, refused), std::runtime_error);
    Tally::failCopies = false;
    queue(m_target, &Recorder::number, 3);
    m_queue.drain();
    EXPECT_EQ(m_target.log, (Log{"1", "3"}));
}

TEST_F(FThreadCallQueueTest, ADrainStartedByARecordRunsNothing) {
    queue(m_target, &Recorder::number, 1);
    queue(m_target, &Recorder::drainAgain, &m_queue);
    queue(m_target, &Recorder::number, 2);
    EXPECT_TRUE(m_queue.drain());
    EXPECT_FALSE(m_target.nestedDrain);
    EXPECT_EQ(m_target.log, (Log{"1", "2"}));
}

TEST_F(FThreadCallQueueTest, DroppedRecordsDoNotRunButReleaseTheirCopies) {
    Recorder other;
    queue(m_target, &Recorder::take, Tally(1));
    queue(other, &Recorder::number, 2);
    queue(m_target, &Recorder::number, 3);
    EXPECT_TRUE(m_target.m_tracked.load());
    EXPECT_EQ(m_queue.dropCallsFor(&m_target), 2u);
    EXPECT_EQ(m_queue.dropCallsFor(&m_target), 0u);
    m_queue.drain();
    EXPECT_TRUE(m_target.log.empty());
    EXPECT_EQ(other.log, Log{"2"});
    EXPECT_EQ(Tally::live, 0);
}

TEST_F(FThreadCallQueueTest, CallsRunAtOnceOnTheDrainingThreadAndAreQueuedElsewhere) {
    int wakes = 0;
    FDelegate<void()>* waker = makeFunctionDelegate(
        &wakes, +[](int* count) { ++*count; });
    FThreadCallQueue queue(waker);
    freeDelegate(waker);  // the queue keeps its own clone

    EXPECT_TRUE(callOnOwnerThread(queue, &m_target, &Recorder::number, 1));
    EXPECT_EQ(wakes, 1);
    EXPECT_TRUE(m_target.log.empty());
    {
        FThreadCallQueue::OwnerScope frame(queue);  // inside a frame's update or draw
        EXPECT_TRUE(queue.isDrainingThread());
        EXPECT_FALSE(callOnOwnerThread(queue, &m_target, &Recorder::number, 2));
    }
    EXPECT_EQ(m_target.log, Log{"2"});
    EXPECT_EQ(queue.drainingThread(), 0u);
    // A record that calls another setter during the drain runs it at once, ahead of later records.
    EXPECT_TRUE(callOnOwnerThread(queue, &m_target, &Recorder::relay, &queue));
    EXPECT_TRUE(callOnOwnerThread(queue, &m_target, &Recorder::number, 4));
    EXPECT_EQ(wakes, 3);

    queue.drain();
    EXPECT_FALSE(m_target.relayQueued);
    EXPECT_EQ(m_target.log, (Log{"2", "1", "3", "4"}));
    EXPECT_EQ(wakes, 3);
}

TEST_F(FThreadCallQueueTest, AMemberOfABaseAtAnOffsetRunsOnThatBase) {
    struct Left {
        virtual ~Left() = default;
        int left = 0;
    };
    struct Right {
        void setRight(const int& v) { right = v; }
        int right = 0;
    };
    struct Both : Left, Right {};
    Both both;
    ASSERT_NE(static_cast<void*>(static_cast<Right*>(&both)), static_cast<void*>(&both));

    EXPECT_TRUE(callOnOwnerThread(m_queue, &both, &Right::setRight, 5));
    EXPECT_EQ(both.right, 0);
    m_queue.drain();
    EXPECT_EQ(both.right, 5);
    {
        FThreadCallQueue::OwnerScope frame(m_queue);
        EXPECT_FALSE(callOnOwnerThread(m_queue, &both, &Right::setRight, 6));
    }
    EXPECT_EQ(both.right, 6);
    EXPECT_EQ(both.left, 0);
}

TEST_F(FThreadCallQueueTest, UntrackDropsTheObjectsRecordsInEveryLiveQueue) {
    FThreadCallQueue second;
    Recorder leaving;
    queue(leaving, &Recorder::number, 1);
    ASSERT_TRUE(callOnOwnerThread(second, &leaving, &Recorder::take, Tally(2)));
    queue(m_target, &Recorder::number, 3);
    leaving.untrack();  // what a destructor does
    m_queue.drain();
    second.drain();
    EXPECT_TRUE(leaving.log.empty());
    EXPECT_EQ(m_target.log, Log{"3"});
    EXPECT_EQ(Tally::live, 0);
}

}  // namespace
