// Interface sounds heard from the whole game: the game's application object on the content pack,
// the title screen with a message up, the pointer pressing the message's button (whose skin
// sounds the pack's click), and the audio module playing on SDL's disk driver. The capture plays in real time, so the test waits on it.
#include "Agnostic/Screens/Startup/TitleScreen.h"
#include "Audio/FSoundAsset.h"
#include "Code/Agnostic/Screens/Startup/StartupTesting.h"
#include "Graph/FButtonWidget.h"
#include "Support/AudioCapture.h"
#include "Support/Engine/ScreenHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace startup;

namespace startuptest {
namespace {

class TitleScreenSounds : public testing::Test {
protected:
    TitleScreenSounds() {
        m_table.remove(k_loadingScreen);  // the title stays
        setNextScreenId(k_mainMenuScreen);
        screenharness::Options options;
        options.audioDevice = true;
        m_harness = std::make_unique<screenharness::ScreenHarness>(m_table, options);
    }

    // The loudest sample captured from sample `from` on.
    int peakSince(std::size_t from) const {
        const std::vector<std::int16_t> samples = m_capture.samples();
        int loudest = 0;
        for (std::size_t i = from; i < samples.size(); ++i)
            loudest = std::max(loudest, std::abs(static_cast<int>(samples[i])));
        return loudest;
    }
    // Waits (at most `ms` of capture) for a sample above `level` from `from` on; the peak.
    int waitForSound(std::size_t from, int level, int ms = 5000) const {
        int loudest = 0;
        for (int i = 0; i < ms / 100 && loudest <= level; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            loudest = peakSince(from);
        }
        return loudest;
    }
    // Samples captured so far: what the device plays from now on lies after them.
    std::size_t mark() const { return m_capture.samples().size(); }
    void click(const FPoint& at) {
        m_harness->pointerDown(0, 8, at);
        m_harness->step();
        m_harness->pointerUp(0, 8, at);
        m_harness->step();
    }

    testsupport::AudioCapture m_capture;  // before the device opens
    StartupTable m_table;
    std::unique_ptr<screenharness::ScreenHarness> m_harness;
};

TEST_F(TitleScreenSounds, PressingTheMessagesButtonIsHeardAndPointingBesideItIsNot) {
    screenharness::ScreenHarness& harness = *m_harness;
    harness.step();
    harness.request(k_titleScreen);
    ASSERT_EQ(harness.currentId(), k_titleScreen);
    auto& title = dynamic_cast<TitleScreen&>(*m_table.lastBuilt(k_titleScreen));
    harness.run(50, 10);
    title.pushMessage(makeSharedString(u"Ready?"), PopupMessage::k_oneButton, true, nullptr,
                      InteractiveScreen::k_kindConfirmation);
    harness.run(500, 10);

    FButtonWidget* button = title.firstButton();
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(button->skin().isNull());
    // Screen files give skins no sounds: the game sets them. Here the pack's click is set on the
    // pressed state of the message button's skin, loaded by name as the game would load it.
    auto clickSound = makeSharedPtr<FSoundAsset>();
    clickSound->loadFromFile(u"Sounds/click.gwsample");
    button->skin()->state(FButtonSkin::k_pressed).m_sound = clickSound;
    const FRect rect = button->getRect();
    const FPoint centre =
        button->getParent()->convertFrom({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}, nullptr);
    const FPoint beside = button->getParent()->convertFrom({rect.left - 30, rect.bottom + 30}, nullptr);

    // Silence while the title is up, and after a press beside the button.
    const std::size_t start = mark();
    EXPECT_EQ(waitForSound(start, 0, 800), 0);
    const std::size_t besideAt = mark();
    click(beside);
    EXPECT_EQ(title.frontMessageKind(), InteractiveScreen::k_kindConfirmation);
    EXPECT_EQ(waitForSound(besideAt, 0, 800), 0);

    // The press on the button: its pressed state's sound on an interface voice, out of the device.
    const std::size_t pressAt = mark();
    click(centre);
    EXPECT_GT(waitForSound(pressAt, 3000), 3000);
}

}  // namespace
}  // namespace startuptest
