// The interactive screens on the content pack: the headless screen harness runs the game's
// application object over a screen table whose first screen is a bare interactive screen (folders
// 6, 12 and 17 of the pack, loaded by the real screen module). The application has an audio
// service whose voices remember their volume, so that it builds its sound director; the screens
// reach the application through its own host, and a counting host in front of it records the
// operations that have no effect of their own.
#pragma once

#include "Agnostic/Application/GMRApplication.h"
#include "Agnostic/Screens/Interactive/InteractiveHost.h"
#include "Agnostic/Screens/Interactive/InteractiveScreen.h"
#include "Support/Engine/ScreenHarness.h"
#include "Support/NullAudio.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace interactivetest {

// The interactive layer alone, as the harness's first screen; it records the answers.
class PackScreen : public InteractiveScreen {
public:
    void onMessageDone(std::int32_t kind) override {
        done.push_back(kind);
        InteractiveScreen::onMessageDone(kind);
    }
    std::vector<std::int32_t> done;
};

class PackScreens final : public FScreenFactory {
public:
    FSharedPtr<FScreenBase> createScreen(std::int32_t id) override;
    PackScreen* built = nullptr;
};

// Voices that remember the last volume they were given.
class VolumeVoice : public testsupport::NullVoice {
public:
    void setVolume(std::int32_t volume) override { last = volume; }
    std::int32_t last = -1;
};

class VolumeAudio : public testsupport::NullAudioService {
public:
    void createVoice(FSharedPtr<FAudioVoiceHandle>& voice) override {
        voice = FSharedPtr<FAudioVoiceHandle>::wrap(new VolumeVoice);
    }
};

// Forwards to the application's host; counts what has no effect of its own.
class CountingHost final : public interactive::InteractiveHost {
public:
    CountingHost() : m_application(interactive::interactiveHost()) {
        m_previous = interactive::installInteractiveHost(this);
    }
    ~CountingHost() override { interactive::installInteractiveHost(m_previous); }

    GameSettings* gameSettings() override { return m_application.gameSettings(); }
    SoundDirector& soundDirector() override { return m_application.soundDirector(); }
    void setDisplayWindowed(bool windowed) override { m_application.setDisplayWindowed(windowed); }
    bool isFullScreen() override { return m_application.isFullScreen(); }
    void setFullScreenFlag(bool on) override { m_application.setFullScreenFlag(on); }
    FString versionText() override { return m_application.versionText(); }
    void setSeatInputScreen(InteractiveScreen* screen) override { seatScreen = screen; }
    void assignSeatDevices() override { ++deviceAssignments; }
    void restartLoadWorker() override { ++workerRestarts; }
    bool reloadUserData() override {
        ++userDataReloads;
        return m_application.reloadUserData();
    }
    std::vector<FString> takeSaveNotices() override { return m_application.takeSaveNotices(); }
    void notifyPlatform() override { ++platformNotices; }
    void showGameScreenPausePanel() override { ++pausePanels; }

    InteractiveScreen* seatScreen = nullptr;
    int deviceAssignments = 0;
    int workerRestarts = 0;
    int userDataReloads = 0;
    int platformNotices = 0;
    int pausePanels = 0;

private:
    interactive::InteractiveHost& m_application;
    interactive::InteractiveHost* m_previous;
};

class PackTest : public testing::Test {
protected:
    PackTest();
    ~PackTest() override;

    screenharness::ScreenHarness& harness() { return *m_harness; }
    PackScreen& screen() { return *m_screens.built; }
    GMRApplication& application() { return dynamic_cast<GMRApplication&>(m_harness->application()); }
    // The last volume given to a group's route voice.
    std::int32_t busVolume(std::int32_t group);
    void enter();
    // A text of the pack by id (its folder loaded), as the screen module made it.
    static std::string packText(std::int32_t id);

    CountingHost host;

private:
    PackScreens m_screens;
    std::unique_ptr<screenharness::ScreenHarness> m_harness;
};

}  // namespace interactivetest
