#include "Audio/FAudioModule.h"
#include "Support/Engine/ModuleTesting.h"
#include "Support/Latch.h"
#include "Utilities/FEngineServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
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

// Keeps the assets announced new and those whose kind was reported.
class AssetLink final : public FEngineInterface, public FAssetDebugLink {
public:
    AssetLink() : FEngineInterface(FEngineServices::k_slotDebugLink) {}
    void assetNew(const void* asset) override { announced.insert(asset); }
    void assetName(const void*) override {}
    void assetType(const void* asset) override { typed.insert(asset); }
    void assetState(const void*, int) override {}
    void assetDelete(const void*) override {}

    std::set<const void*> announced;
    std::set<const void*> typed;
};

// A new mixer and a new voice are announced like every asset: new, then their kind.
TEST_F(AudioModule, MixersAndVoicesAnnounceThemselvesOnTheDebugLink) {
    FAudioModule audio;
    AssetLink link;
    FSharedPtr<FAudioMixer> mixer;
    audio.service().createMixer(mixer);
    FSharedPtr<FAudioVoiceHandle> voice;
    audio.service().createVoiceOn(mixer, voice);
    const void* node =
        static_cast<FAsset*>(static_cast<FAudioGraphVoiceHandle*>(voice.get())->connection()->m_node.get());
    for (const void* asset : {static_cast<const void*>(static_cast<FAsset*>(mixer.get())), node}) {
        EXPECT_TRUE(link.announced.count(asset));
        EXPECT_TRUE(link.typed.count(asset));
    }
    voice.release();
}

}  // namespace
