// The game's application object: its start-up, pause and resume on losing and regaining the
// window, the pointer filters, the device events and the pause list. The object runs inline: the
// test thread is its application thread and drives its jobs.
#include "Agnostic/Application/GMRApplication.h"
#include "Agnostic/Model/GMRUserData.h"
#include "Agnostic/Model/ParamsTable.h"
#include "Support/Engine/FApplicationModuleTesting.h"
#include "Support/Engine/NullGraphicsService.h"
#include "Support/Engine/PlatformModuleTesting.h"
#include "Modules/Files/FFileModule.h"
#include "Support/EngineError.h"
#include "Support/NullAudio.h"
#include "Support/TestEnvironment.h"
#include "Utilities/FMemoryStreambuf.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace apptest;

namespace {

// Voices that log their pauses and resumes, numbered in the order they were made (the sound
// director makes its master voice first).
class RecordingAudio final : public testsupport::NullAudioService {
public:
    class Voice final : public testsupport::NullVoice {
    public:
        Voice(RecordingAudio& audio, int number) : m_audio(audio), m_number(number) {}
        void pause() override { m_audio.m_log.add("voice " + std::to_string(m_number) + " pause"); }
        void resume() override { m_audio.m_log.add("voice " + std::to_string(m_number) + " resume"); }

    private:
        RecordingAudio& m_audio;
        int m_number;
    };

    void createVoice(FSharedPtr<FAudioVoiceHandle>& voice) override {
        voice = FSharedPtr<FAudioVoiceHandle>::wrap(new Voice(*this, m_made++));
    }

    EventLog m_log;

private:
    int m_made = 0;
};

// The application object with the application module's own start only (the game's start-up
// needs a file system; its tests below give it one).
class EventsOnlyApplication final : public GMRApplication {
public:
    using GMRApplication::GMRApplication;
    void onStart() override { FApplicationModule::onStart(); }
};

class GMRApplicationEvents : public EngineTest {
protected:
    GMRApplicationEvents() {
        m_threads.setApplication(GetCurrentThreadId());
        m_module.start();
        m_module.startComplete();
    }
    ~GMRApplicationEvents() override {
        m_module.requestStop();
        runJobs();
    }

    void runJobs() {
        for (int i = 0; i < 50; ++i) m_module.runMessages(false);
    }
    // The screen is current, shown and takes input.
    void showSettled(std::int32_t id) {
        m_module.applicationService().post(makeBoundCall(&m_module, &FApplicationModule::setScreen, id));
        runJobs();
        for (int i = 0; i < 2; ++i) {
            m_module.tick(FApplicationModule::k_periodMs);
            m_module.afterMessages(0);
            runJobs();
        }
        m_log.clear();
        m_audio.m_log.clear();
    }
    Events events() {
        Events all = m_log.events();
        for (std::string& voice : m_audio.m_log.events()) all.push_back(voice);
        m_log.clear();
        m_audio.m_log.clear();
        return all;
    }

    FakeClock m_clock{1000};
    RecordingAudio m_audio;  // published before the model is built
    ThreadNames m_threads;
    EventLog m_log;
    TestScreenFactory m_factory{m_log, m_threads};
    EventsOnlyApplication m_module{&m_factory, true};
    TestMainLoop m_mainLoop{m_module.callQueue(), m_threads};
};

}  // namespace

TEST(KeysMatch, EqualCodesAndTheThreePairsMatchInEitherOrder) {
    EXPECT_TRUE(keysMatch(8, 8));
    EXPECT_TRUE(keysMatch(0, 0));
    for (const auto& [a, b] : std::vector<std::pair<int, int>>{{4, 17}, {6, 8}, {5, 18}}) {
        EXPECT_TRUE(keysMatch(a, b)) << a << " " << b;
        EXPECT_TRUE(keysMatch(b, a)) << a << " " << b;
    }
    for (const auto& [a, b] : std::vector<std::pair<int, int>>{{4, 18}, {6, 9}, {6, 10}, {5, 17}, {8, 17}, {17, 18}}) {
        EXPECT_FALSE(keysMatch(a, b)) << a << " " << b;
        EXPECT_FALSE(keysMatch(b, a)) << a << " " << b;
    }
}

TEST_F(GMRApplicationEvents, ButtonsReachTheScreenOnlyWhenTheScreensListHasThem) {
    struct Case {
        std::int32_t screen;
        std::int32_t button;
        bool passes;
    };
    const Case cases[] = {
        {0, 8, true},   {0, 9, false},  {0, 10, false}, {0, 5, true},  {0, 18, true},  {0, 21, true},
        {0, 19, true},  {0, 4, false},  {5, 8, true},   {5, 9, false}, {5, 10, false}, {5, 5, false},
        {5, 18, false}, {5, 21, false}, {5, 7, true},   {5, 20, true},
    };
    for (const Case& c : cases) {
        showSettled(c.screen);
        auto* input = getService<FInputListener>(FEngine::k_slotInputListener);
        input->pointerDown(0, c.button, FPoint{3, 4});
        input->pointerUp(0, c.button, FPoint{3, 4});
        runJobs();
        const std::string s = "s" + std::to_string(c.screen) + " ";
        const Events expected = c.passes ? Events{s + "down 0 " + std::to_string(c.button) + " 3,4@app",
                                                  s + "up 0 " + std::to_string(c.button) + " 3,4@app"}
                                         : Events{};
        EXPECT_EQ(events(), expected) << "screen " << c.screen << " button " << c.button;
    }
}

TEST_F(GMRApplicationEvents, PointerEventsOfOtherDevicesAreDropped) {
    showSettled(0);
    auto* input = getService<FInputListener>(FEngine::k_slotInputListener);
    input->pointerMove(1, FPoint{5, 6});
    input->pointerDown(1, 8, FPoint{5, 6});
    input->pointerUp(2, 8, FPoint{5, 6});
    runJobs();
    EXPECT_EQ(events(), Events{});
    input->pointerMove(0, FPoint{5, 6});
    runJobs();
    EXPECT_EQ(events(), Events{"s0 move 0 5,6@app"});
}

TEST_F(GMRApplicationEvents, DeviceEventsGoToTheSeatInputNotTheScreen) {
    showSettled(0);
    auto* input = getService<FInputListener>(FEngine::k_slotInputListener);
    input->deviceCursor(0);
    input->pointerDeviceRemoved(0);
    input->input7(1);
    input->input8(2);
    input->input9(3);  // inputs 9 and 10 reach the screen
    input->input10(4);
    runJobs();
    EXPECT_EQ(events(), (Events{"s0 input10 3@app", "s0 input9 4@app"}));
}

TEST_F(GMRApplicationEvents, KeysDoNotReachTheScreenWhileTheSeatInputBlocksThem) {
    showSettled(0);
    auto* keys = getService<FKeyListener>(FEngine::k_slotKeyListener);
    m_module.gameModel().seatInput().setBlocked(true);
    keys->keyDown(0x20);
    keys->keyRepeat(0x20);
    keys->keyUp(0x20);
    runJobs();
    EXPECT_EQ(events(), Events{});
    m_module.gameModel().seatInput().setBlocked(false);
    keys->keyDown(0x41);
    runJobs();
    EXPECT_NE(events(), Events{});
}

TEST_F(GMRApplicationEvents, LosingTheWindowOnAMenuPausesTheScreenAndTheMasterVoice) {
    showSettled(0);
    FApplicationService& application = m_module.applicationService();
    application.deactivated();
    runJobs();
    EXPECT_EQ(events(), (Events{"s0 pause@app", "voice 0 pause"}));
    EXPECT_FALSE(m_module.isActive());
    application.activated();
    runJobs();
    EXPECT_EQ(events(), (Events{"s0 activated@app", "s0 resume@app", "voice 0 resume"}));

    // Minimised (or full screen losing the focus): the base tells the screen as well; a screen's
    // pause ignores the second.
    application.minimized();
    runJobs();
    EXPECT_EQ(events(), (Events{"s0 pause@app", "s0 pause@app", "voice 0 pause"}));
    application.restored();
    runJobs();
    EXPECT_EQ(events(), (Events{"s0 resume@app", "s0 resume@app", "voice 0 resume"}));
}

TEST_F(GMRApplicationEvents, LosingTheWindowDuringTheShowPausesTheShowNotTheMasterVoice) {
    showSettled(FApplicationModule::k_gameScreenId);
    FApplicationService& application = m_module.applicationService();
    application.deactivated();
    runJobs();
    EXPECT_EQ(events(), Events{"s3 pause@app"});
    application.activated();
    runJobs();
    EXPECT_EQ(events(), (Events{"s3 activated@app", "s3 resume@app"}));
    // The base passes a minimise to the screen too: the show's own pause ignores the second.
    application.minimized();
    runJobs();
    EXPECT_EQ(events(), (Events{"s3 pause@app", "s3 pause@app"}));
    application.restored();
    runJobs();
    EXPECT_EQ(events(), (Events{"s3 resume@app", "s3 resume@app"}));
}

// In full screen a window that goes away comes as a minimise, which holds no screen switch: a
// screen switched in meanwhile comes up paused, and the one left is resumed. Into the show the
// pause moves from the master voice to the show; out of it, back.
TEST_F(GMRApplicationEvents, AScreenSwitchWhileTheWindowIsAwayHandsThePauseOver) {
    // What the switch and the window do to the screens' pause, then to the master voice.
    const auto pauses = [&] {
        Events kept;
        for (const std::string& e : events()) {
            for (const char* word : {"pause", "resume", "shown"})
                if (e.find(word) != std::string::npos) {
                    kept.push_back(e);
                    break;
                }
        }
        return kept;
    };
    const auto switchTo = [&](std::int32_t id) {
        m_module.applicationService().post(makeBoundCall(&m_module, &FApplicationModule::setScreen, id));
        runJobs();
        m_module.tick(FApplicationModule::k_periodMs);
        m_module.afterMessages(0);
        runJobs();
    };
    showSettled(4);
    FApplicationService& application = m_module.applicationService();
    application.minimized();
    runJobs();
    EXPECT_EQ(pauses(), (Events{"s4 pause@app", "s4 pause@app", "voice 0 pause"}));
    // The show is paused before it hears that it is shown.
    switchTo(FApplicationModule::k_gameScreenId);
    EXPECT_EQ(pauses(), (Events{"s3 pause@app", "s4 resume@app", "s3 shown@app", "voice 0 resume"}));
    switchTo(GMRApplication::k_mainMenuScreenId);
    EXPECT_EQ(pauses(), (Events{"s5 pause@app", "s3 resume@app", "s5 shown@app", "voice 0 pause"}));
    switchTo(FApplicationModule::k_gameScreenId);
    EXPECT_EQ(pauses(), (Events{"s3 pause@app", "s5 resume@app", "s3 shown@app", "voice 0 resume"}));
    // Back: the show, which holds the pause now, resumes; the master voice plays.
    application.restored();
    runJobs();
    EXPECT_EQ(pauses(), (Events{"s3 resume@app", "s3 resume@app"}));
    EXPECT_FALSE(m_module.isAway());
}

TEST_F(GMRApplicationEvents, ActivationMessagesOfTheWindowPauseAndResume) {
    platformtest::GraphicsStandIn graphics;
    FPlatformSpecificModuleWindows platform;
    const HWND window = CreateWindowExA(0, k_windowClassName, "Glintmoor", WS_CAPTION, 0, 0, 320, 240, nullptr, nullptr,
                                        nullptr, &platform);
    ASSERT_NE(window, nullptr);
    graphics.m_window = window;
    showSettled(0);
    const auto send = [&](UINT message, WPARAM wParam) {
        SendMessageA(window, message, wParam, 0);
        runJobs();
        return events();
    };
    EXPECT_EQ(send(WM_ACTIVATE, WA_INACTIVE), (Events{"s0 pause@app", "voice 0 pause"}));
    EXPECT_EQ(send(WM_ACTIVATE, WA_CLICKACTIVE), (Events{"s0 activated@app", "s0 resume@app", "voice 0 resume"}));
    EXPECT_EQ(send(WM_SIZE, SIZE_MINIMIZED), (Events{"s0 pause@app", "s0 pause@app", "voice 0 pause"}));
    EXPECT_EQ(send(WM_SIZE, SIZE_RESTORED), (Events{"s0 resume@app", "s0 resume@app", "voice 0 resume"}));
    graphics.m_fullScreen = true;
    EXPECT_EQ(send(WM_ACTIVATE, WA_INACTIVE), (Events{"s0 pause@app", "s0 pause@app", "voice 0 pause"}));
    EXPECT_EQ(send(WM_ACTIVATE, WA_ACTIVE), (Events{"s0 resume@app", "s0 resume@app", "voice 0 resume"}));
    // Closing the window asks the application, which quits.
    SendMessageA(window, WM_CLOSE, 0, 0);
    runJobs();
    EXPECT_TRUE(m_module.isQuitting());
    EXPECT_TRUE(IsWindow(window));
    DestroyWindow(window);
}

TEST_F(GMRApplicationEvents, EveryScreenSwitchStartsWithAnEmptyPauseList) {
    showSettled(5);
    FGraphSceneObjectBase object;
    for (int i = 0; i < 4; ++i) m_module.addToPauseList(&object);
    EXPECT_EQ(m_module.pauseList().size(), 4u);
    showSettled(3);
    EXPECT_TRUE(m_module.pauseList().empty());
}

namespace {

// An archive held in memory, mounted as the program's asset archives are.
class MemoryArchive final : public FFileArchive {
public:
    explicit MemoryArchive(std::map<std::string, std::string> files) : m_bytes(std::move(files)) {
        for (const auto& [name, bytes] : m_bytes) {
            auto record = makeSharedPtr<FFile>();
            record->m_archive = this;
            record->m_name = FString::fromUtf8(name);
            FFile::toLower(record->m_name);
            record->m_extension = FFile::extensionOf(record->m_name);
            record->m_priority = k_productArchivePriority;
            record->m_size = static_cast<std::int64_t>(bytes.size());
            m_files.insert(record);
        }
    }

    FInStreamPtr open(const FFile& record) override {
        for (const auto& [name, bytes] : m_bytes) {
            FString lower = FString::fromUtf8(name);
            FFile::toLower(lower);
            if (lower == record.m_name) {
                const auto copy = makeSharedPtr<const std::string>(bytes);
                return FSharedPtr<FInStreambuf>::wrap(new FMemoryStreambuf(copy->data(), copy->size(), copy));
            }
        }
        return FInStreamPtr();
    }
    FInStreamPtr openNumbered(std::int32_t, std::int32_t) override { return FInStreamPtr(); }
    FFilePtr findNumbered(std::int32_t, std::int32_t) override { return FFilePtr(); }

private:
    std::map<std::string, std::string> m_bytes;
};

class RecordingGraphics final : public NullGraphicsService {
public:
    void setWindowMode(std::int32_t mode) override { m_modes.push_back(mode); }
    std::vector<std::int32_t> m_modes;
};

// A script with every tunable the program reads.
std::string completeParams() {
    std::string script = "test = 1\n";
    for (const char* key : {ParamsTable::k_bbTimeForHighLightMove, ParamsTable::k_qrNbOfQuestionsPerRound}) {
        script += std::string(key) + " = 4\n";
    }
    return script;
}

// The game's start-up over a file system whose asset archive holds `files`, a per-user data
// folder of its own and a graphics service that records the window mode.
class GMRApplicationStartUp : public EngineTest {
protected:
    void mountArchive(std::map<std::string, std::string> files) {
        m_files.mounts().append(FSharedPtr<FFileArchive>::wrap(new MemoryArchive(std::move(files))));
    }
    // The start-up; the error text it raised, or "<no error>".
    std::string startUp() {
        return testsupport::engineError([&] { m_module.start(); });
    }

    testsupport::ScopedUserEnvironment m_user;
    FakeClock m_clock{1000};
    FFileModule m_files;
    RecordingGraphics m_graphics;
    ThreadNames m_threads;
    EventLog m_log;
    TestScreenFactory m_factory{m_log, m_threads};
    GMRApplication m_module{&m_factory, true};
    TestMainLoop m_mainLoop{m_module.callQueue(), m_threads};
};

}  // namespace

TEST_F(GMRApplicationStartUp, ReadsTheTunablesAndUserDataThenShowsTheFirstScreen) {
    m_threads.setApplication(GetCurrentThreadId());
    mountArchive({{"Scripts/params.lua", completeParams() + "test = 7\n"}});
    ASSERT_EQ(startUp(), "<no error>");
    ASSERT_NE(m_module.params(), nullptr);
    EXPECT_EQ(m_module.params()->test(), 7);
    EXPECT_EQ(m_module.params()->script().getInt(ParamsTable::k_qrNbOfQuestionsPerRound), 4);
    // A first run writes default settings: full screen.
    EXPECT_TRUE(m_module.gameModel().settings().m_isFullScreen);
    EXPECT_TRUE(m_module.isFullScreen());
    EXPECT_EQ(m_graphics.m_modes, std::vector<std::int32_t>{GMRApplication::k_fullScreenMode});
    EXPECT_EQ(m_factory.built(0), 1);
    const Events events = m_log.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "s0 drop cached@app");
    m_module.requestStop();
}

TEST_F(GMRApplicationStartUp, SettingsWithoutFullScreenStartWindowed) {
    {
        GMRUserData saved;
        saved.worker().start();
        saved.settings().m_isFullScreen = false;
        ASSERT_TRUE(saved.settings().save());
    }
    mountArchive({{"Scripts/params.lua", completeParams()}});
    ASSERT_EQ(startUp(), "<no error>");
    EXPECT_FALSE(m_module.isFullScreen());
    EXPECT_EQ(m_graphics.m_modes, std::vector<std::int32_t>{GMRApplication::k_windowedMode});
    m_module.requestStop();
}

TEST_F(GMRApplicationStartUp, WithoutTheScriptTheStartUpStops) {
    mountArchive({{"Scripts/other.lua", "test = 1\n"}});
    EXPECT_EQ(startUp(), "Unable to find script (Scripts/params.lua)");
    EXPECT_EQ(m_module.params(), nullptr);
    EXPECT_EQ(m_factory.built(0), 0);
}

TEST_F(GMRApplicationStartUp, AScriptWithoutTestStopsWithTheScriptsError) {
    mountArchive({{"Scripts/params.lua", "BBGrids = {}\n"}});
    EXPECT_EQ(startUp(), "Could not found variable 'test'");
    EXPECT_EQ(m_factory.built(0), 0);
}

TEST_F(GMRApplicationStartUp, ScriptsComeFromTheArchivesOrTheProgramsFolderOnly) {
    // A script in the current folder (which the user can write) is not the program's.
    testsupport::TempDir work;
    work.write("Scripts/params.lua", completeParams());
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(work.path());
    EXPECT_EQ(startUp(), "Unable to find script (Scripts/params.lua)");
    std::filesystem::current_path(previous);
}
