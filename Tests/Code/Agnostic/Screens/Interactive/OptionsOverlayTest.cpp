// The options overlay of an interactive screen built from folders 6, 12 and 17 of the pack: the
// volume sliders drive the application's sound director and settings, the check box switches the
// display mode, and the done button saves "settings.xml" with its integrity file.
#include "Agnostic/Model/GMRUserData.h"
#include "Agnostic/Audio/SoundDirector.h"
#include "Agnostic/Screens/Widgets/CheckBoxWidget.h"
#include "Agnostic/Screens/Widgets/WidgetHandles.h"
#include "Graph/FGraphicsService.h"
#include "Modules/Core/FEngine.h"
#include "Support/TestEnvironment.h"

#include "Support/Engine/InteractiveTesting.h"

#include <cstdlib>
#include <filesystem>

using interactivetest::PackTest;

namespace {

class Options : public PackTest {
protected:
    GameSettings& settings() { return application().gameModel().settings(); }
    SliderWidget& slider(CreditsWidget::Row row) { return *screen().optionsPanel()->slider(row); }
    // As a switch to the screen does; input reaches it again after two turns.
    void activate() {
        screen().onActivate();
        harness().step();
        harness().step();
    }
    static std::filesystem::path dataFile(const std::string& name) {
        return std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Kavro" / "Glintmoor" / name;
    }
    static std::int32_t windowMode() { return getService<FGraphicsService>(FEngine::k_slotGraphics)->windowMode(); }
};

TEST_F(Options, SlidersSetTheDirectorAndTheSettingsRaisedToEightWhileShowingTheLowerValue) {
    settings().m_musicVolume = 40;
    activate();
    EXPECT_EQ(slider(CreditsWidget::k_music).value(), 40);
    EXPECT_EQ(busVolume(SoundDirector::k_music), 40);
    EXPECT_EQ(busVolume(SoundDirector::k_effects), 35);
    EXPECT_EQ(busVolume(SoundDirector::k_lines), 35);

    struct Case {
        CreditsWidget::Row row;
        SoundDirector::Group group;
        std::int16_t GameSettings::*setting;
    };
    for (const Case& c : {Case{CreditsWidget::k_music, SoundDirector::k_music, &GameSettings::m_musicVolume},
                          Case{CreditsWidget::k_effects, SoundDirector::k_effects, &GameSettings::m_fxVolume},
                          Case{CreditsWidget::k_voice, SoundDirector::k_lines, &GameSettings::m_voiceVolume}}) {
        slider(c.row).setValue(3);
        EXPECT_EQ(slider(c.row).value(), 3);
        EXPECT_EQ(busVolume(c.group), 8);
        EXPECT_EQ(settings().*c.setting, 8);
        slider(c.row).setValue(60);
        EXPECT_EQ(busVolume(c.group), 60);
        EXPECT_EQ(settings().*c.setting, 60);
    }
}

TEST_F(Options, DraggingAKnobSetsItsVolumeAndTheDragGoesOnPastTheSlidersEnds) {
    screen().showOptionsPanel();
    harness().step();
    SliderWidget& music = slider(CreditsWidget::k_music);
    const FPoint grip = screenharness::centreOf(*screen().optionsPanel()->knob(CreditsWidget::k_music));
    const std::int32_t left = music.getAbsolutePosition().x;
    harness().pointerDown(0, 8, grip);
    harness().pointerMove(0, {left - 60, grip.y + 40});
    EXPECT_EQ(music.value(), 0);
    EXPECT_EQ(busVolume(SoundDirector::k_music), InteractiveScreen::k_leastVolume);
    harness().pointerMove(0, {left + music.getWidth() + 60, grip.y - 40});
    harness().pointerUp(0, 8, {left + music.getWidth() + 60, grip.y - 40});
    EXPECT_EQ(music.value(), InteractiveScreen::k_maximumVolume);
    EXPECT_EQ(busVolume(SoundDirector::k_music), InteractiveScreen::k_maximumVolume);
    EXPECT_EQ(settings().m_musicVolume, InteractiveScreen::k_maximumVolume);
    // The knob follows the value to the slider's right end.
    harness().step();
    const FPoint end = screenharness::centreOf(*screen().optionsPanel()->knob(CreditsWidget::k_music));
    EXPECT_EQ(end.x, left + music.getWidth() * 64 / 65);
}

// The knob shows its pressed picture while it is held and its normal one once let go, though the
// pointer is released over it (the knob follows the pointer); the drag moved the volume.
TEST_F(Options, ALetGoKnobShowsItsNormalPictureAgain) {
    screen().showOptionsPanel();
    harness().step();
    SliderWidget& music = slider(CreditsWidget::k_music);
    PopupEntryWidget& knob = *screen().optionsPanel()->knob(CreditsWidget::k_music);
    const auto& picture = dynamic_cast<const FImageWidget&>(*knob.imageWidget());
    const FImageRef normal = picture.image();
    const std::int32_t before = music.value();
    const FPoint grip = screenharness::centreOf(knob);
    const FPoint moved{grip.x + music.getWidth() / 8, grip.y};
    harness().pointerMove(0, grip);
    harness().pointerDown(0, 8, grip);
    harness().step();
    EXPECT_NE(picture.image(), normal) << "pressed";
    harness().pointerMove(0, moved);
    harness().pointerUp(0, 8, moved);
    harness().step();
    EXPECT_EQ(picture.image(), normal);
    EXPECT_GT(music.value(), before);
    EXPECT_EQ(settings().m_musicVolume, music.value());
    EXPECT_EQ(screen().captured(0), nullptr);
    // Let go: a further move changes nothing.
    const std::int32_t after = music.value();
    harness().pointerMove(0, {moved.x + 20, moved.y});
    harness().step();
    EXPECT_EQ(music.value(), after);
}

TEST_F(Options, AStoredLowVolumeIsRaisedWhenThePanelIsBuiltAndAStoredZeroIsKept) {
    settings().m_musicVolume = 3;
    settings().m_voiceVolume = 0;
    activate();
    EXPECT_EQ(settings().m_musicVolume, 8);
    EXPECT_EQ(busVolume(SoundDirector::k_music), 8);
    EXPECT_EQ(settings().m_voiceVolume, 0);
    EXPECT_EQ(busVolume(SoundDirector::k_lines), 0);
}

TEST_F(Options, TheCheckBoxSwitchesTheDisplayModeAndDoneSavesTheSettingsWithTheirIntegrityFile) {
    // The start-up wrote the default settings: gone, so that the save is seen.
    std::filesystem::remove(dataFile("settings.xml"));
    std::filesystem::remove(dataFile("settings.xml.crc"));
    application().setFullScreen(true);
    activate();
    activate();
    screen().showOptionsPanel();
    harness().step();
    CheckBoxWidget& box = *screen().fullScreenBox();
    EXPECT_TRUE(box.isTicked());
    harness().click(box);
    EXPECT_FALSE(box.isTicked());
    EXPECT_EQ(windowMode(), GMRApplication::k_windowedMode);
    EXPECT_FALSE(application().isFullScreen());
    EXPECT_FALSE(std::filesystem::exists(dataFile("settings.xml")));  // switched, not yet saved

    harness().click(*screen().doneButton());
    const std::string saved = testsupport::readFile(dataFile("settings.xml"));
    EXPECT_NE(saved.find("<isFullScreen>false</isFullScreen>"), std::string::npos) << saved;
    EXPECT_TRUE(std::filesystem::exists(dataFile("settings.xml.crc")));
    GMRUserData reread;
    reread.worker().start();
    ASSERT_TRUE(reread.settings().load());
    EXPECT_FALSE(reread.settings().m_isFullScreen);

    // Ticking it again goes back to full screen at once.
    harness().click(box);
    EXPECT_EQ(windowMode(), GMRApplication::k_fullScreenMode);
    EXPECT_TRUE(application().isFullScreen());
}

TEST_F(Options, EachActivationRebuildsTheRowsAndFramesOnce) {
    activate();
    const std::size_t children = screen().optionsPanel()->childCount();
    const FSharedPtr<SliderWidget> first = screen().optionsPanel()->slider(CreditsWidget::k_music);
    activate();
    EXPECT_EQ(screen().optionsPanel()->childCount(), children);
    EXPECT_FALSE(screen().optionsPanel()->slider(CreditsWidget::k_music) == first);
    // The rebuilt slider drives the director; the dropped one no longer does.
    slider(CreditsWidget::k_music).setValue(50);
    EXPECT_EQ(busVolume(SoundDirector::k_music), 50);
    EXPECT_EQ(screen().pageFrame()->getParent(), screen().creditsPage());
    EXPECT_EQ(screen().panelFrame()->getRect(), screen().savedRects()[InteractiveScreen::k_panelFrameRect]);
    // Rebuilt while the screen is live, the frames still lie behind what they frame.
    EXPECT_TRUE(screen().optionsPanel()->getChildAt(0) == shareAs<FSceneObject2D>(screen().panelFrame()));
    EXPECT_TRUE(screen().creditsPage()->getChildAt(0) == shareAs<FSceneObject2D>(screen().pageFrame()));
}

// Each activation builds the sliders again over fill bars the last ones shortened: the bars keep
// the full width the screen file gives them (in the pack, the width of the slider's area).
TEST_F(Options, FillBarsKeepTheirFullWidthOverActivations) {
    settings().m_musicVolume = 32;
    settings().m_fxVolume = 16;
    settings().m_voiceVolume = 48;
    for (int visit = 0; visit < 2; ++visit) {
        activate();
        for (const auto& [row, value] : {std::pair{CreditsWidget::k_music, 32}, std::pair{CreditsWidget::k_effects, 16},
                                         std::pair{CreditsWidget::k_voice, 48}}) {
            SliderWidget& bar = slider(row);
            const std::int32_t full = bar.getWidth();
            ASSERT_GT(full, 0);
            EXPECT_EQ(bar.trackWidth(), full) << "visit " << visit << ", row " << row;
            EXPECT_EQ(bar.track()->getWidth(), value * full / InteractiveScreen::k_maximumVolume)
                << "visit " << visit << ", row " << row;
        }
    }
    slider(CreditsWidget::k_music).setValue(InteractiveScreen::k_maximumVolume);
    harness().step();
    EXPECT_EQ(slider(CreditsWidget::k_music).track()->getWidth(), slider(CreditsWidget::k_music).getWidth());
}

TEST_F(Options, HelpShowsItsSecondPartOnlyWhenAsked) {
    screen().showHelp(makeSharedPtr<FString>(FString::fromUtf8("hint")), true, {100, 120});
    harness().step();
    EXPECT_TRUE(screen().helpPanel()->isVisible());
    EXPECT_EQ(screen().helpPanel()->getPosition(), (FPoint{100, 120}));
    EXPECT_TRUE(screen().helpSecondPart()->isVisible());
    screen().showHelp(makeSharedPtr<FString>(FString::fromUtf8("hint")), false, {0, 0});
    harness().step();
    EXPECT_FALSE(screen().helpSecondPart()->isVisible());
    screen().hideHelp();
    harness().step();
    EXPECT_FALSE(screen().helpPanel()->isVisible());
}

}  // namespace
