// The application module's interface voices play through the audio module.
#include "Audio/FAudioModule.h"
#include "Audio/FSoundLoader.h"
#include "Graph/FButtonWidget.h"
#include "Graph/FScreen.h"
#include "Support/Engine/AudioTesting.h"
#include "Support/Engine/FApplicationModuleTesting.h"
#include "Support/AudioCapture.h"
#include "Writers/SampleSynth.h"
#include "Writers/SampleWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace apptest {
namespace {

// The pack's click, decoded through the sample loader from the bytes the pack holds.
FSharedPtr<FSoundAsset> packClick(SoundLoader& samples) {
    const SynthSound click = synthInterfaceSounds().front();
    auto sound = makeSharedPtr<FSoundAsset>();
    sound->setLoader(&samples.service());
    sound->setSource(audiotest::memoryStream(writeSample(click.m_pcm, {click.m_rate, 1, false, false, false, 0, 0})));
    return sound;
}

class InterfaceSounds : public ApplicationTest {
protected:
    InterfaceSounds() { m_audio.createOutput(FAudioPlatformWindows::k_noDevice); }

    // The loudest sample of the output's first 2000 frames, mixed now.
    int loudestOfTheFirstFrames() {
        FAudioPlatformWindows& output = *m_audio.service().output();
        output.refillAt(2000 * 4);
        int loudest = 0;
        for (int i = 0; i < 2 * 2000; ++i) loudest = std::max(loudest, std::abs(static_cast<int>(output.samples()[i])));
        return loudest;
    }

    FThreadPoolModule m_pool;
    SoundLoader m_samples{SoundLoader::k_sample};
    FAudioModule m_audio;
};

TEST_F(InterfaceSounds, AClickOnAScreenIsHeard) {
    show(1);
    m_module.currentScreen()->playUiSound(packClick(m_samples));
    EXPECT_GT(loudestOfTheFirstFrames(), 3000);
    EXPECT_EQ(m_audio.lockRecord().m_root->inputCount(), 1);
}

// Stopping the interface sounds silences what plays, not what is played after: a click on each
// voice, the stop, then a click that reuses the first voice is heard.
TEST_F(InterfaceSounds, AClickAfterTheInterfaceSoundsWereStoppedIsHeard) {
    show(1);
    for (int i = 0; i < 8; ++i) m_module.currentScreen()->playUiSound(packClick(m_samples));
    m_module.currentScreen()->stopUiSounds();
    m_module.currentScreen()->playUiSound(packClick(m_samples));
    EXPECT_GT(loudestOfTheFirstFrames(), 3000);
}

// A screen of one button whose pressed state sounds the click.
class ClickScreen final : public FScreen {
public:
    explicit ClickScreen(const FSharedPtr<FSoundAsset>& click) {
        auto skin = FButtonSkinRef::wrap(new FButtonSkin());
        skin->state(FButtonSkin::k_pressed).m_sound = click;
        auto* button = new FButtonWidget();
        button->setRect({100, 100, 300, 200});
        button->setAsset(skin);
        addChild(FSceneObject2DRef::wrap(button));
    }
    void reloadScreenFiles(std::int32_t) override {}
};

class ClickScreens final : public FScreenFactory {
public:
    FSharedPtr<FScreenBase> createScreen(std::int32_t) override {
        return FSharedPtr<FScreenBase>::wrap(new ClickScreen(m_click));
    }
    FSharedPtr<FSoundAsset> m_click;
};

// The whole way on the real device: the pointer event through the application module into the
// screen's button, its sound on an interface voice, the mix out of SDL's disk driver.
class InterfaceSoundsOnTheDevice : public EngineTest {
protected:
    InterfaceSoundsOnTheDevice() {
        m_screens.m_click = packClick(m_samples);
        m_threads.setApplication(GetCurrentThreadId());
        m_module.start();
        m_module.startComplete();
    }
    ~InterfaceSoundsOnTheDevice() override {
        m_module.requestStop();
        runJobs();
    }
    void runJobs() {
        for (int i = 0; i < 50; ++i) {
            const int before = m_module.m_afterMessages.load();
            m_module.runMessages(false);
            if (m_module.m_afterMessages.load() == before) return;
        }
    }
    void turn() {
        m_module.tick(FApplicationModule::k_periodMs);
        m_module.afterMessages(0);
        runJobs();
    }

    testsupport::AudioCapture m_capture;  // before the device opens
    FThreadPoolModule m_pool;
    SoundLoader m_samples{SoundLoader::k_sample};
    FAudioModule m_audio;
    FakeClock m_clock{1000};
    ThreadNames m_threads;
    EventLog m_log;
    ClickScreens m_screens;
    TestApplication m_module{&m_screens, true, m_log, m_threads};
    TestMainLoop m_mainLoop{m_module.callQueue(), m_threads};
};

TEST_F(InterfaceSoundsOnTheDevice, AButtonClickedByThePointerIsHeard) {
    m_audio.createOutput(FAudioPlatformWindows::k_openDevice);
    ASSERT_TRUE(m_audio.service().output()->isOpen());
    m_module.applicationService().post(makeBoundCall(&m_module, &FApplicationModule::setScreen, 1));
    runJobs();
    turn();
    turn();  // settled: the screen takes input

    const auto peak = [&] {
        int loudest = 0;
        for (std::int16_t s : m_capture.samples()) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
        return loudest;
    };
    // The capture grows by a second of sound a second: read it now and then.
    const auto heard = [&] {
        int loudest = 0;
        for (int i = 0; i < 50 && loudest <= 3000; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            loudest = peak();
        }
        return loudest;
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(peak(), 0);  // nothing before the click
    auto* input = getService<FInputListener>(FEngine::k_slotInputListener);
    input->pointerDown(0, 8, {150, 150});
    runJobs();
    input->pointerUp(0, 8, {150, 150});
    runJobs();
    turn();
    EXPECT_GT(heard(), 3000);
}

}  // namespace
}  // namespace apptest
