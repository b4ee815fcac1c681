#include "Audio/FAudioModule.h"
#include "Support/Engine/ModuleTesting.h"
#include "Support/Latch.h"
#include "Utilities/FEngineServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

using AudioModule = EngineTest;

// A caller on another thread that holds the service while the module is destroyed finishes its
// call on a whole module: the destructor withdraws the service before anything of it goes.
TEST_F(AudioModule, ACallerHoldingTheServiceFinishesOnAWholeModule) {
    auto audio = std::make_unique<FAudioModule>();
    testsupport::Latch holding(1);
    FSharedPtr<FAudioVoiceHandle> voice;
    std::thread caller([&] {
        FServiceUse<FAudioService> use(FEngine::k_slotAudio);
        holding.countDown();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (use) use->createVoice(voice);
    });
    holding.wait();
    audio.reset();
    caller.join();
    EXPECT_TRUE(voice);
    // Later callers find no service.
    EXPECT_EQ(getService<FAudioService>(FEngine::k_slotAudio), nullptr);
    voice.release();
}

}  // namespace
