// The services that other threads reach while their module is built or destroyed: a caller on
// another thread gets the whole service or none, never one half built or half destroyed (the
// clock's own test is in FTimerModuleTest.cpp).
#include "Support/Engine/ModuleTesting.h"
#include "Support/RaceThread.h"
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
// `use` (which answers whether it found the service); true when it found it. The rounds start once
// that thread runs; every other round keeps its module until one whole use ran inside it, which
// must find the service, and the others race it freely against the module's build and destruction.
bool raceBuildAndDestruction(const std::function<std::shared_ptr<void>()>& build, const std::function<bool()>& use,
                             int rounds = 30) {
    std::atomic<int> found{0};
    testsupport::RaceThread user([&] { found += use() ? 1 : 0; });
    user.waitForPasses();
    for (int i = 0; i < rounds; ++i) {
        std::shared_ptr<void> module = build();
        if (i % 2 == 0) {
            user.waitForPasses(2);
        } else {
            std::this_thread::yield();
        }
    }
    user.stop();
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
