// The services that other threads reach while their module is built or destroyed: a caller on
// another thread gets the whole service or none, never one half built or half destroyed (the
// clock's own test is in FTimerModuleTest.cpp).
#include "Support/Engine/ModuleTesting.h"
#include "Modules/Application/FApplicationModule.h"
#include "Modules/Core/FProcessModule.h"
#include "Modules/Core/FThreadPoolModule.h"
#include "Utilities/FCallQueueService.h"
#include "Utilities/FThreadCallQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

using ServicesPublishedWhole = EngineTest;

// Builds and destroys a module `rounds` times while another thread uses its service through
// `use` (which answers whether it found the service), and on until that thread has found it (at
// most 100000 rounds); true when it found it at all. A race in which it never did tested nothing.
bool raceBuildAndDestruction(const std::function<std::shared_ptr<void>()>& build, const std::function<bool()>& use,
                             int rounds = 30) {
    std::atomic<bool> done{false};
    std::atomic<int> found{0};
    std::thread user([&] {
        while (!done) found += use() ? 1 : 0;
    });
    for (int i = 0; i < rounds || (found.load() == 0 && i < 100000); ++i) {
        std::shared_ptr<void> module = build();
        std::this_thread::yield();
    }
    done = true;
    user.join();
    return found.load() > 0;
}

TEST_F(ServicesPublishedWhole, ThePoolIsUsedWholeWhileItIsBuiltAndDestroyed) {
    EXPECT_TRUE(raceBuildAndDestruction([] { return std::make_shared<FThreadPoolModule>(); },
                                        [] {
                                            FServiceUse<FThreadPoolService> pool(FEngine::k_slotThreadPool);
                                            if (!pool) return false;
                                            if (FThread* thread = pool->pop()) pool->push(thread);
                                            return true;
                                        }))
        << "the other thread never found the pool";
    EXPECT_EQ(getService<FThreadPoolService>(FEngine::k_slotThreadPool), nullptr);
}

TEST_F(ServicesPublishedWhole, TheMainLoopIsUsedWholeWhileItIsBuiltAndDestroyed) {
    EXPECT_TRUE(raceBuildAndDestruction([] { return std::make_shared<FProcessModule>(makeSharedString(u"/a:1")); },
                                        [] {
                                            FServiceUse<FMainLoopService> loop(FEngine::k_slotMainLoop);
                                            if (!loop) return false;
                                            return !loop->switches().empty();
                                        }))
        << "the other thread never found the main loop whole";
    EXPECT_EQ(getService<FMainLoopService>(FEngine::k_slotMainLoop), nullptr);
}

TEST_F(ServicesPublishedWhole, TheCallQueueIsUsedWholeWhileItsModuleIsBuiltAndDestroyed) {
    EXPECT_TRUE(raceBuildAndDestruction([] { return std::make_shared<FApplicationModule>(nullptr, true); },
                                        [] {
                                            FServiceUse<FCallQueueService> service(FEngine::k_slotCallQueue);
                                            if (!service) return false;
                                            EXPECT_NE(service->getCallQueue(), nullptr);
                                            service->requestFlush();
                                            return true;
                                        }))
        << "the other thread never found the call queue";
    EXPECT_EQ(getService<FCallQueueService>(FEngine::k_slotCallQueue), nullptr);
}

}  // namespace
