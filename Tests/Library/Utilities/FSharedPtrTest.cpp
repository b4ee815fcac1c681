#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Counts its destructions and runs an optional hook while it dies.
struct Probe {
    explicit Probe(int v = 0) : value(v) {}
    virtual ~Probe() {
        ++destroyed;
        if (onDestroy) onDestroy();
    }
    int value;
    std::function<void()> onDestroy;
    static inline int destroyed = 0;
};

struct DerivedProbe : Probe {
    DerivedProbe() : Probe(9) {}
    long extra[4] = {};
};

class FSharedPtrTest : public ::testing::Test {
protected:
    void SetUp() override { Probe::destroyed = 0; }
};

TEST_F(FSharedPtrTest, CopiesAndAssignmentsCountReferences) {
    FSharedPtr<Probe> a = FSharedPtr<Probe>::wrap(new Probe(1));
    FSharedPtrHolder* holder = a.holder();
    EXPECT_EQ(holder->count(), 1);
    EXPECT_EQ(holder->link(), holder);

    FSharedPtr<Probe> b = a;
    EXPECT_EQ(holder->count(), 2);
    b = a;  // the same holder: no change
    EXPECT_EQ(holder->count(), 2);
    a = std::move(b);  // both named the holder; one reference goes
    EXPECT_EQ(holder->count(), 1);
    EXPECT_TRUE(b.isNull());

    FSharedPtr<Probe> other = FSharedPtr<Probe>::wrap(new Probe(2));
    b = other;
    b = a;  // releases other's second reference, takes a's
    EXPECT_EQ(holder->count(), 2);
    EXPECT_EQ(other.holder()->count(), 1);

    b = FSharedPtr<Probe>();  // a null handle takes no reference
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(b.get(), nullptr);
    EXPECT_EQ(holder->count(), 1);
    EXPECT_EQ(Probe::destroyed, 0);
    a.release();
    other.release();
    EXPECT_EQ(Probe::destroyed, 2);
}

TEST_F(FSharedPtrTest, AssignmentFromAHandleOwnedByTheOldObjectIsSafe) {
    struct Node {
        FSharedPtr<Node> next;
    };
    FSharedPtr<Node> head = makeSharedPtr<Node>();
    head->next = makeSharedPtr<Node>();
    FSharedPtr<Node> second = head->next;
    // The right side lives inside the object that the assignment destroys.
    head = head->next;
    EXPECT_EQ(head, second);
    EXPECT_EQ(second.holder()->count(), 2);
}

TEST_F(FSharedPtrTest, FactoriesDestroyByTheirOwnType) {
    {
        FSharedPtr<Probe> viaBase = FSharedPtr<Probe>::wrap(new DerivedProbe);
        EXPECT_EQ(viaBase->value, 9);
        FSharedPtr<Probe> adopted = FSharedPtr<Probe>::adopt(newOfKind<DerivedProbe>(0));
        FSharedPtr<Probe> made = makeSharedPtr<Probe>(3);
        EXPECT_EQ(made->value, 3);
    }
    EXPECT_EQ(Probe::destroyed, 3);

    FSharedPtr<char> buffer = wrapBuffer(static_cast<char*>(FHeapRegistry::allocate(10)));
    EXPECT_NE(buffer.get(), nullptr);
    FSharedPtr<void> none = wrapBuffer<void>(nullptr);
    EXPECT_FALSE(none.isNull());  // a holder without an object: an empty handle
    EXPECT_FALSE(none);
    EXPECT_FALSE(FSharedPtr<Probe>::empty());

    FSharedPtr<FString> text = makeSharedString(u"t\u00E9xt");
    EXPECT_EQ(*text, u"t\u00E9xt");
}

TEST_F(FSharedPtrTest, SwappingObjectsChangesWhatEverySharerSees) {
    FSharedPtr<Probe> a = makeSharedPtr<Probe>(1);
    FSharedPtr<Probe> b = makeSharedPtr<Probe>(2);
    FSharedPtr<Probe> sharerOfA = a;
    FSharedPtrHolder::swapObjects(a.holder(), b.holder());
    EXPECT_EQ(sharerOfA->value, 2);
    EXPECT_EQ(b->value, 1);
    a.release();
    sharerOfA.release();  // destroys the object that came from b, by its own deleter
    EXPECT_EQ(Probe::destroyed, 1);
    EXPECT_EQ(b->value, 1);
}

TEST_F(FSharedPtrTest, OwnerReleaseDestroysTheObjectForEverySharer) {
    FOwnerPtr<Probe> owner(makeSharedPtr<Probe>(5));
    FSharedPtr<Probe> sharer1 = owner.share();
    FSharedPtr<Probe> sharer2 = owner.share();
    FSharedPtrHolder* holder = sharer1.holder();
    EXPECT_EQ(holder->count(), 3);

    owner.release();
    EXPECT_EQ(Probe::destroyed, 1);
    EXPECT_EQ(sharer1.get(), nullptr);
    EXPECT_EQ(sharer2.get(), nullptr);
    EXPECT_EQ(holder->count(), 2);
    sharer1.release();
    sharer2.release();  // the holder goes with the last one (checked by the sanitizer builds)
    EXPECT_EQ(Probe::destroyed, 1);

    // A borrowed owner only drops its reference.
    FSharedPtr<Probe> kept = makeSharedPtr<Probe>(6);
    {
        FOwnerPtr<Probe> borrowed(kept, true);
        EXPECT_TRUE(borrowed.isBorrowed());
    }
    EXPECT_EQ(kept->value, 6);
    EXPECT_EQ(kept.holder()->count(), 1);
}

TEST_F(FSharedPtrTest, LinkedHandleFollowsItsTargetThroughResets) {
    FSharedPtr<Probe> target = makeAsyncResult(new Probe(1));
    FSharedPtr<Probe> handle = FSharedHandle::create(target);
    EXPECT_EQ(handle->value, 1);
    EXPECT_EQ(target.holder()->count(), 2);  // the handle keeps its target alive
    EXPECT_EQ(handle.holder()->observed(), target.holder());

    FSharedHandle::reset(target, new Probe(2));
    EXPECT_EQ(Probe::destroyed, 1);
    EXPECT_EQ(handle->value, 2);

    // A handle of a handle follows the same object, and follows its direct target when that
    // gets an object of its own.
    FSharedPtr<Probe> second = FSharedHandle::create(handle);
    EXPECT_EQ(second->value, 2);
    FSharedHandle::reset(handle, new DerivedProbe);
    EXPECT_EQ(handle->value, 9);
    EXPECT_EQ(second->value, 9);
    EXPECT_EQ(target->value, 2);
    EXPECT_EQ(handle.holder()->observed(), nullptr);
    EXPECT_EQ(handle.holder()->link(), handle.holder());
    EXPECT_EQ(target.holder()->count(), 1);  // the former target lost the handle's reference
    EXPECT_EQ(target.holder()->observerAt(0), nullptr);

    // A reset with a raw buffer frees the former buffer.
    FSharedPtr<void> buffers = makeAsyncResult<void>();
    FSharedHandle::resetBuffer(buffers, FHeapRegistry::allocate(8));
    FSharedHandle::resetBuffer(buffers, FHeapRegistry::allocate(8));
    EXPECT_NE(buffers.get(), nullptr);
}

TEST_F(FSharedPtrTest, DestroyingAnObserverFreesItsEntryForTheNextAttach) {
    FSharedPtr<Probe> target = makeAsyncResult(new Probe(1));
    FSharedPtr<Probe> first = FSharedHandle::create(target);
    FSharedPtr<Probe> second = FSharedHandle::create(target);
    FSharedPtrHolder* t = target.holder();
    ASSERT_EQ(t->observerSlots(), 2u);
    EXPECT_EQ(t->observerAt(0), first.holder());
    EXPECT_EQ(t->observerAt(1), second.holder());
    EXPECT_EQ(t->count(), 3);

    first.release();
    EXPECT_EQ(t->observerAt(0), nullptr);
    EXPECT_EQ(t->count(), 2);

    FSharedPtr<Probe> third = FSharedHandle::create(target);
    EXPECT_EQ(t->observerSlots(), 2u);
    EXPECT_EQ(t->observerAt(0), third.holder());
    EXPECT_EQ(third->value, 1);
}

TEST_F(FSharedPtrTest, HolderDestroysItsObjectBeforeLeavingItsTarget) {
    FSharedPtr<Probe> target = makeAsyncResult(new Probe(1));
    Probe* own = new Probe(2);
    int targetCountWhileDying = 0;
    own->onDestroy = [&] { targetCountWhileDying = target.holder()->count(); };
    FSharedPtr<Probe> follower = makeAsyncResult(own);
    FSharedHandle::attach(follower.holder(), target.holder());
    EXPECT_EQ(follower->value, 1);  // reads the target's object
    follower.release();
    EXPECT_EQ(targetCountWhileDying, 2);
    EXPECT_EQ(target.holder()->count(), 1);
}

TEST_F(FSharedPtrTest, AsyncResultIsFilledOnAWorkerAndReadAfterWaiting) {
    FSharedPtr<Probe> result = makeAsyncResult<Probe>();
    FAsyncResult::take(result);  // closed until the worker completes it
    FSharedPtr<Probe> producerHandle = FSharedHandle::create(result);
    FSharedPtrHolder* observer = producerHandle.holder();
    std::thread worker([&] {
        FSharedHandle::reset(result, new Probe(42));
        EXPECT_FALSE(FAsyncResult::complete(FAsyncResult::of(result.holder()), observer));
    });
    Probe* value = FAsyncResult::wait(result);
    worker.join();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->value, 42);
    EXPECT_EQ(FAsyncResult::wait(result), value);  // the gate stays open for later waits
    // Completion detached the producer's handle and took back its reference.
    EXPECT_EQ(observer->observed(), nullptr);
    EXPECT_EQ(result.holder()->count(), 1);
    EXPECT_EQ(result.holder()->observerAt(0), nullptr);

    // The last reference dropped by completion destroys the result.
    FSharedPtr<Probe> lone = makeAsyncResult(new Probe(7));
    EXPECT_TRUE(FAsyncResult::complete(FAsyncResult::of(lone.detachHolder()), nullptr));
    EXPECT_EQ(Probe::destroyed, 1);
}

TEST_F(FSharedPtrTest, WaitingOnAResultUnwindsOnceAnErrorWasReported) {
    FSharedPtr<Probe> result = makeAsyncResult<Probe>();
    FAsyncResult::take(result);  // never completed
    FErrorReporter::instance().resetForTest();
    EXPECT_THROW(FString::fromUtf8("\xC0\x80"), FDebug::CordavinException);
    EXPECT_THROW(FAsyncResult::wait(result), FDebug::TreatedException);
    FErrorReporter::instance().resetForTest();
}

TEST_F(FSharedPtrTest, ReplacingAKeptResultReleasesTheFormerOne) {
    FSharedPtr<Probe> source = makeAsyncResult(new Probe(1));
    source = makeAsyncResult<Probe>();
    EXPECT_EQ(Probe::destroyed, 1);
    EXPECT_EQ(source.holder()->count(), 1);
    EXPECT_EQ(FAsyncResult::wait(source), nullptr);  // signalled and empty
}

TEST_F(FSharedPtrTest, FindComponentWalksUpToTheFirstNodeHoldingOne) {
    struct Node {
        Node* parent = nullptr;
        FSharedPtr<int> volume;
    };
    Node root, middle, leaf;
    middle.parent = &root;
    leaf.parent = &middle;
    root.volume = makeSharedPtr<int>(64);
    middle.volume = FSharedPtr<int>::empty();  // an empty handle does not count
    EXPECT_EQ(*findComponent(&leaf, &Node::parent, &Node::volume), 64);
    leaf.volume = makeSharedPtr<int>(10);
    EXPECT_EQ(*findComponent(&leaf, &Node::parent, &Node::volume), 10);
    root.volume.release();
    EXPECT_EQ(findComponent(&middle, &Node::parent, &Node::volume), nullptr);
}

// Objects for the concurrency tests: they live in a static pool that is never reused, so a
// reader may look at any pointer it was handed, and every destruction is counted per object.
struct Token {
    static constexpr int k_pool = 8192;
    static void* operator new(std::size_t) {
        const int i = next.fetch_add(1);
        if (i >= k_pool) throw std::bad_alloc();
        return &storage[i * sizeof(Token)];
    }
    static void operator delete(void* p) { ++deletes[index(p)]; }
    static int index(const void* p) {
        return static_cast<int>((static_cast<const unsigned char*>(p) - storage) / sizeof(Token));
    }
    // A pointer some handle published: inside the pool and on an object boundary.
    static bool published(const Token* t) {
        const auto* b = reinterpret_cast<const unsigned char*>(t);
        return b >= storage && b < storage + next.load() * sizeof(Token) && (b - storage) % sizeof(Token) == 0;
    }
    static void resetPool() {
        next = 0;
        for (auto& d : deletes) d = 0;
    }
    static int deletesOf(const Token* t) { return deletes[index(t)].load(); }

    long payload[2] = {1, 2};
    alignas(long) static inline unsigned char storage[k_pool * sizeof(long[2])];
    static inline std::atomic<int> next{0};
    static inline std::atomic<int> deletes[k_pool];
};
static_assert(sizeof(Token) == sizeof(long[2]));

class FSharedPtrConcurrency : public ::testing::Test {
protected:
    void SetUp() override { Token::resetPool(); }
    template <class F>
    static void runThreads(int n, F body) {
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i) threads.emplace_back(body, i);
        for (std::thread& t : threads) t.join();
    }
};

TEST_F(FSharedPtrConcurrency, CopiesAndReleasesOnManyThreadsLoseNoCount) {
    FSharedPtr<Token> shared = FSharedPtr<Token>::wrap(new Token);
    Token* object = shared.get();
    runThreads(4, [&](int) {
        FSharedPtr<Token> local = shared;
        for (int i = 0; i < 20000; ++i) {
            FSharedPtr<Token> copy = local;
            FSharedPtr<Token> moved = std::move(copy);
            local = moved;
        }
    });
    EXPECT_EQ(shared.holder()->count(), 1);
    EXPECT_EQ(Token::deletesOf(object), 0);
    shared.release();
    EXPECT_EQ(Token::deletesOf(object), 1);
}

TEST_F(FSharedPtrConcurrency, LinkedHandlesComeAndGoWhileTheTargetIsReset) {
    FSharedPtr<Token> target = makeAsyncResult(new Token);
    std::atomic<bool> stop{false};
    std::atomic<int> badReads{0};
    std::atomic<bool> producing{false};
    std::thread producer([&] {
        while (!stop && Token::next < Token::k_pool - 1) {
            FSharedHandle::reset(target, new Token);
            producing = true;
        }
        producing = true;
    });
    while (!producing) std::this_thread::yield();  // the readers start once the producer runs
    runThreads(3, [&](int) {
        for (int i = 0; i < 400; ++i) {
            FSharedPtr<Token> handle = FSharedHandle::create(target);
            FSharedPtr<Token> chained = FSharedHandle::create(handle);
            for (int k = 0; k < 4; ++k) {
                if (!Token::published(handle.get()) || !Token::published(chained.get())) ++badReads;
            }
        }
    });
    stop = true;
    producer.join();

    EXPECT_EQ(badReads, 0);
    FSharedPtrHolder* t = target.holder();
    EXPECT_EQ(t->count(), 1);
    for (std::size_t i = 0; i < t->observerSlots(); ++i) EXPECT_EQ(t->observerAt(i), nullptr);
    // Every replaced object was destroyed exactly once; the current one is alive.
    const int made = Token::next;
    Token* current = target.get();
    for (int i = 0; i < made; ++i)
        ASSERT_EQ(Token::deletes[i].load(), Token::index(current) == i ? 0 : 1) << "object " << i;
    target.release();
    EXPECT_EQ(Token::deletesOf(current), 1);
}

TEST_F(FSharedPtrConcurrency, OwnerReleaseRacingSharersDestroysOnce) {
    for (int round = 0; round < 20; ++round) {
        FOwnerPtr<Token> owner(FSharedPtr<Token>::wrap(new Token));
        Token* object = owner.get();
        FSharedPtr<Token> shared = owner.share();
        std::atomic<int> started{0};
        std::thread releaser([&] {
            while (started < 3) std::this_thread::yield();
            owner.release();
        });
        runThreads(3, [&](int) {
            FSharedPtr<Token> base = shared;
            ++started;
            for (int i = 0; i < 500; ++i) {
                FSharedPtr<Token> copy = base;
                Token* seen = copy.get();
                ASSERT_TRUE(seen == nullptr || seen == object);
            }
        });
        releaser.join();
        EXPECT_EQ(Token::deletesOf(object), 1);
        EXPECT_EQ(shared.get(), nullptr);
        EXPECT_EQ(shared.holder()->count(), 1);
    }
}

TEST_F(FSharedPtrConcurrency, ResultsFilledByWorkersAreSeenByEveryConsumer) {
    constexpr int k_results = 16;
    std::vector<FSharedPtr<Probe>> results;
    for (int i = 0; i < k_results; ++i) {
        results.push_back(makeAsyncResult<Probe>());
        FAsyncResult::take(results.back());
    }
    std::atomic<long> sum{0};
    std::thread workers[2];
    for (int w = 0; w < 2; ++w) {
        // Each worker gets its own reference to the results it fills and completes.
        std::vector<FSharedPtr<Probe>> mine;
        for (int i = w; i < k_results; i += 2) mine.push_back(results[i]);
        workers[w] = std::thread([mine = std::move(mine)]() mutable {
            for (FSharedPtr<Probe>& r : mine) {
                FSharedHandle::reset(r, new Probe(static_cast<int>(&r - mine.data()) + 1));
                FAsyncResult::complete(FAsyncResult::of(r.detachHolder()), nullptr);
            }
        });
    }
    runThreads(3, [&](int) {
        for (const FSharedPtr<Probe>& r : results) sum += FAsyncResult::wait(r)->value;
    });
    for (std::thread& w : workers) w.join();
    // Worker 0 fills 8 results with 1..8, worker 1 likewise; three consumers read all.
    EXPECT_EQ(sum, 3 * 2 * (8 * 9 / 2));
    for (const FSharedPtr<Probe>& r : results) EXPECT_EQ(r.holder()->count(), 1);
}

}  // namespace
