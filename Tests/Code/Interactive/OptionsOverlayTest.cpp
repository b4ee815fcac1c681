// The options overlay of an interactive screen built from folders 6, 12 and 17: the volume
// sliders drive the sound director and the settings, the check box switches the display mode, and
// the done button saves "settings.xml" with its integrity file.
#include "Agnostic/GMRUserData.h"
#include "Agnostic/Screens/Interactive/InteractiveScreen.h"
#include "Agnostic/SoundDirector.h"
#include "Agnostic/Widgets/CheckBoxWidget.h"
#include "Library/Modules/GameShow/SaveFileTesting.h"
#include "Support/NullAudio.h"

#include "InteractiveFolders.h"

#include <gtest/gtest.h>

using interactivetest::InteractiveFolders;
using interactivetest::RecordingHost;

namespace {

// Voices that remember the last volume they were given.
class VolumeVoice : public testsupport::NullVoice {
public:
    // Keeps the value instead of playing anything; -1 means that no volume has been set yet.
    void setVolume(std::int32_t volume) override { last = volume; }
    std::int32_t last = -1;
};

class VolumeAudio : public testsupport::NullAudioService {
public:
    // Every voice the director gets from this service is a VolumeVoice, which the unchecked cast
    // in volumeOf relies on.
    void createVoice(FSharedPtr<FAudioVoiceHandle>& voice) override {
        voice = FSharedPtr<FAudioVoiceHandle>::wrap(new VolumeVoice);
    }
};

std::int32_t volumeOf(FAudioVoiceHandle& voice) { return static_cast<VolumeVoice&>(voice).last; }

class Options : public savetesting::UserFolderTest {
protected:
    // The host has to know the settings and the director before the screen is activated, because
    // building the panel already reads and applies the volumes.
    Options() {
        data.worker().start();
        host.settings = &data.settings();
        host.director = &director;
    }
    // Kept out of the constructor so that a test can store its settings first.
    void activate() { screen.onActivate(); }
    SliderWidget& slider(CreditsWidget::Row row) { return *screen.optionsPanel()->slider(row); }
    std::int32_t busVolume(SoundDirector::Group group) { return volumeOf(director.routeVoice(group)); }

    // The director holds on to the audio service, so audio is declared before it and destroyed
    // after it.
    VolumeAudio audio;
    SoundDirector director{audio, nullptr};
    GMRUserData data;
    RecordingHost host;
    InteractiveFolders folders;
    InteractiveScreen screen;
};

TEST_F(Options, SlidersSetTheDirectorAndTheSettingsRaisedToEightWhileShowingTheLowerValue) {
    data.settings().m_musicVolume = 40;
    activate();
    EXPECT_EQ(slider(CreditsWidget::k_music).value(), 40);
    EXPECT_EQ(busVolume(SoundDirector::k_music), 40);
    // The test leaves these two volumes at their starting value, and activation still has to pass
    // them on to the director.
    EXPECT_EQ(busVolume(SoundDirector::k_effects), 35);
    EXPECT_EQ(busVolume(SoundDirector::k_lines), 35);

    struct Case {
        CreditsWidget::Row row;
        SoundDirector::Group group;
        // A pointer to member lets one loop check the setting that belongs to each row.
        std::int16_t GameSettings::*setting;
    };
    for (const Case& c : {Case{CreditsWidget::k_music, SoundDirector::k_music, &GameSettings::m_musicVolume},
                          Case{CreditsWidget::k_effects, SoundDirector::k_effects, &GameSettings::m_fxVolume},
                          Case{CreditsWidget::k_voice, SoundDirector::k_lines, &GameSettings::m_voiceVolume}}) {
        // 3 is below the floor of 8: the slider keeps showing 3 while the director and the
        // settings get 8. 60 is above it and passes through unchanged.
        slider(c.row).setValue(3);
        EXPECT_EQ(slider(c.row).value(), 3);
        EXPECT_EQ(busVolume(c.group), 8);
        EXPECT_EQ(data.settings().*c.setting, 8);
        slider(c.row).setValue(60);
        EXPECT_EQ(busVolume(c.group), 60);
        EXPECT_EQ(data.settings().*c.setting, 60);
    }
}

// The floor applies to low volumes but not to silence: a stored 3 becomes 8 in both the settings
// and the director, while a stored 0 stays 0 in both.
TEST_F(Options, AStoredLowVolumeIsRaisedWhenThePanelIsBuiltAndAStoredZeroIsKept) {
    data.settings().m_musicVolume = 3;
    data.settings().m_voiceVolume = 0;
    activate();
    EXPECT_EQ(data.settings().m_musicVolume, 8);
    EXPECT_EQ(busVolume(SoundDirector::k_music), 8);
    EXPECT_EQ(data.settings().m_voiceVolume, 0);
    EXPECT_EQ(busVolume(SoundDirector::k_lines), 0);
}

TEST_F(Options, TheCheckBoxSwitchesTheDisplayModeAndDoneSavesTheSettingsWithTheirIntegrityFile) {
    host.fullScreen = true;
    activate();
    // Activated twice on purpose: the single mode switch expected below shows that a rebuilt panel
    // does not react twice to one press.
    activate();
    CheckBoxWidget& box = *screen.fullScreenBox();
    EXPECT_TRUE(box.isTicked());
    // The press alone flips the box. Unticking it asks for windowed mode, hence the recorded true,
    // and clears the full-screen flag; nothing is written until the done button.
    box.onPointerDown(0, 6, box.getRect().center());
    EXPECT_EQ(host.modeSwitches, (std::vector<bool>{true}));
    EXPECT_FALSE(host.fullScreen);
    EXPECT_FALSE(exists("settings.xml"));

    screen.onOptionsDoneClicked(nullptr);
    EXPECT_NE(read("settings.xml").find("<isFullScreen>false</isFullScreen>"), std::string::npos) << read("settings.xml");
    EXPECT_TRUE(exists("settings.xml.crc"));
    // A second user data object has to get the flag from the saved file, so this checks that the
    // file loads and not just what is in memory.
    GMRUserData reread;
    reread.worker().start();
    ASSERT_TRUE(reread.settings().load());
    EXPECT_FALSE(reread.settings().m_isFullScreen);
}

TEST_F(Options, EachActivationRebuildsTheRowsAndFramesOnce) {
    activate();
    const std::size_t children = screen.optionsPanel()->childCount();
    // Holding this reference keeps the old slider alive, so the new one cannot get the same
    // address and the comparison below is meaningful.
    const FSharedPtr<SliderWidget> first = screen.optionsPanel()->slider(CreditsWidget::k_music);
    activate();
    // An equal count shows that the old rows were removed before the new ones were added.
    EXPECT_EQ(screen.optionsPanel()->childCount(), children);
    EXPECT_FALSE(screen.optionsPanel()->slider(CreditsWidget::k_music) == first);
    // The rebuilt slider drives the director; the dropped one no longer does.
    slider(CreditsWidget::k_music).setValue(50);
    EXPECT_EQ(busVolume(SoundDirector::k_music), 50);
    EXPECT_EQ(screen.pageFrame()->getParent(), screen.creditsPage());
    EXPECT_EQ(screen.panelFrame()->getRect(), screen.savedRects()[4]);
}

TEST_F(Options, HelpShowsItsSecondPartOnlyWhenAsked) {
    activate();
    screen.showHelp(makeSharedPtr<FString>(FString::fromUtf8("hint")), true, {100, 120});
    EXPECT_TRUE(screen.helpPanel()->isVisible());
    EXPECT_EQ(screen.helpPanel()->getPosition(), (FPoint{100, 120}));
    screen.showHelp(makeSharedPtr<FString>(FString::fromUtf8("hint")), false, {0, 0});
    // This widget belongs to the second part and must be hidden again, although the call before
    // had asked for it; the flag applies to each call.
    EXPECT_FALSE(folders.keyed(17, 30)->isVisible());
    screen.hideHelp();
    EXPECT_FALSE(screen.helpPanel()->isVisible());
}

}  // namespace
