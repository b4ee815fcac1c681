/*
 * Checks the assembled program at three levels: the module list as it is built, a run inside the
 * test process, and the real executable started as a child process. Runs inside the process block
 * the calling thread until the main loop ends, so a helper thread waits for the loop and then
 * posts the quit or the failing job. Child runs are followed through a pipe on their error output:
 * the tests read the log for its messages, send a termination signal and then collect the exit
 * status. The log must be read to its end before the status is collected.
 */
#include "Agnostic/Application/GMRGameModule.h"
#include "Agnostic/Application/GameHookService.h"
#include "Agnostic/Application/GameProgram.h"
#include "Audio/FAudioModule.h"
#include "Audio/FMusicAsset.h"
#include "Audio/FSoundLoader.h"
#include "Lobby/FKavroLobbyModule.h"
#include "Modules/Graphics/FAssetLoader.h"
#include "Modules/Core/FDebugLinkModule.h"
#include "Modules/Graphics/FFontAssetLoader.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Files/FFileModule.h"
#include "Modules/Graphics/FGraphDX9Module.h"
#include "Modules/Core/FIdleModule.h"
#include "Modules/Input/FInputModule.h"
#include "Modules/Core/FPlatformSpecificModuleWindows.h"
#include "Modules/Graphics/FPngModule.h"
#include "Modules/Core/FProcessModule.h"
#include "Modules/Core/FRandomModule.h"
#include "Modules/Graphics/FScreenModule.h"
#include "Modules/Core/FThreadPoolModule.h"
#include "Modules/Core/FTimerModule.h"
#include "Modules/Core/FValueModule.h"
#include "Modules/Files/FZLibModule.h"
#include "Modules/Files/FZipModule.h"
#include "Network/FNetworkModuleWindows.h"
#include "Network/FUpdateCheckModule.h"
#include "Support/TestEnvironment.h"
#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"
#include "Win32/WinMain.h"
#include "World/Module/FKavroWorldModule.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

// Handed to posix_spawn, so the child gets this process's environment as it stands at the moment
// of the start.
extern char** environ;

namespace {

// Waits on another thread until the run's main loop turns, then hands its service to `act`.
std::thread whenMainLoopRuns(std::function<void(FMainLoopService&)> act) {
    // The action is moved into the thread, so it outlives the call that started it. It runs once,
    // on this helper thread and not on the main loop's own, and the caller has to join the thread.
    return std::thread([act = std::move(act)] {
        for (;;) {
            // The engine is looked up afresh on each turn because there is none until the run has
            // created it. Both the running state and a published main loop are needed before the
            // action is called; otherwise the thread sleeps 2 ms and looks again.
            FEngine* engine = FEngine::instance();
            if (engine && engine->runState() == FEngine::k_runRunning) {
                if (auto* loop = engine->service<FMainLoopService>(FEngine::k_slotMainLoop)) {
                    act(*loop);
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

// Runs in the folder of the content pack, where a run finds its asset archive.
class InPackFolder {
public:
    // The old folder is stored by the initializer before the body changes it, so the destructor
    // can return there. The current folder belongs to the whole process, not to one thread.
    InPackFolder() : m_previous(std::filesystem::current_path()) { std::filesystem::current_path(GLINTMOOR_PACK_DIR); }
    ~InPackFolder() { std::filesystem::current_path(m_previous); }

private:
    std::filesystem::path m_previous;
};

struct FailingJob : FBase {
    // Raises inside a job posted to the main loop, so the error has to travel out through the run
    // to the program's entry.
    void fail() { F_RAISE(3, "main-thread job failed"); }
};

}  // namespace

TEST(GameProgram, CreatesTheModulesInTableOrderWithTheirStartGroupsAndServices) {
    FEngine engine;
    const FSharedPtr<FString> commandLine = makeSharedString(u"/lang:fr");
    // The modules are only created here, never started, so the services checked below must already
    // be published at this stage.
    createModules(engine, commandLine);
    const std::vector<FModule*>& modules = engine.modules();
    // This stops the test on a wrong count, since the loop below uses each module's index to read
    // the table of 31 rows.
    ASSERT_EQ(modules.size(), 31u);
    // Each row gives a module's type and start group, in order of creation and not of group. Some
    // types repeat, such as ImageAssetLoader at indexes 10, 16 and 20, so a row's position matters
    // as well as its type.
    const std::pair<const std::type_info*, int> expected[] = {
        {&typeid(FNetworkModuleWindows), 7},
        {&typeid(FZipModule), 11},
        {&typeid(FTimerModule), 1},
        {&typeid(FGraphDX9Module), 14},
        {&typeid(FValueModule), 0},
        {&typeid(VideoAssetLoader), 10},
        {&typeid(FUpdateCheckModule), 8},
        {&typeid(AssetLoader), 9},
        {&typeid(FAudioGWMusicModule), 9},
        {&typeid(FInputModule), 19},
        {&typeid(ImageAssetLoader), 9},
        {&typeid(FontAssetLoader), 9},
        {&typeid(FKavroWorldModule), 19},
        {&typeid(FScreenModule), 15},
        {&typeid(FZLibModule), 9},
        {&typeid(FDebugLinkModule), 2},
        {&typeid(ImageAssetLoader), 9},
        {&typeid(VideoAssetLoader), 10},
        {&typeid(FPngModule), 2},
        {&typeid(SoundLoader), 9},
        {&typeid(ImageAssetLoader), 9},
        {&typeid(FAudioModule), 11},
        {&typeid(FKavroLobbyModule), 19},
        {&typeid(SoundLoader), 9},
        {&typeid(FIdleModule), 3},
        {&typeid(FPlatformSpecificModuleWindows), 3},
        {&typeid(FProcessModule), 13},
        {&typeid(FRandomModule), 2},
        {&typeid(FThreadPoolModule), 2},
        {&typeid(FFileModule), 13},
        {&typeid(GMRGameModule), 3},
    };
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const auto& module = *modules[i];
        EXPECT_EQ(typeid(module), *expected[i].first) << i;
        EXPECT_EQ(modules[i]->startGroup(), expected[i].second) << i;
    }
    // The cast is unchecked and relies on index 26 being the process module, as in the table
    // above. Adding or moving a module before it means changing this index too.
    EXPECT_EQ(static_cast<FProcessModule*>(modules[26])->commandLine(), commandLine);  // the same string
    // One reference is the local variable and the other is the process module's, so nothing else
    // may have kept the string.
    EXPECT_EQ(commandLine.holder()->count(), 2);
    for (FEngine::Slot slot : {FEngine::k_slotClock,
                               FEngine::k_slotValueStore,
                               FEngine::k_slotIdleListeners,
                               FEngine::k_slotMainLoop,
                               FEngine::k_slotThreadPool,
                               FEngine::k_slotGameModule,
                               FEngine::k_slotInput,
                               FEngine::k_slotPlatform,
                               FEngine::k_slotDebugLink,
                               FEngine::k_slotRandom,
                               FEngine::k_slotGraphics,
                               FEngine::k_slotZipArchives,
                               FEngine::k_slotZlib,
                               FEngine::k_slotFileSystem,
                               FEngine::k_slotLoaderJpeg,
                               FEngine::k_slotLoaderJ32,
                               FEngine::k_slotLoaderPng,
                               FEngine::k_slotLoaderVideo,
                               FEngine::k_slotLoaderVideo2,
                               FEngine::k_slotNetwork,
                               FEngine::k_slotLoaderFont,
                               FEngine::k_slotAudio,
                               FEngine::k_slotLoaderSample,
                               FEngine::k_slotLoaderVorbis,
                               FEngine::k_slotLoaderMusic,
                               FEngine::k_slotLoaderRawData,
                               FEngine::k_slotScreens,
                               FEngine::k_slotLobby,
                               FEngine::k_slotWorld,
                               FEngine::k_slotWorldConnection,
                               FEngine::k_slotWorldNetworkSink}) {
        EXPECT_NE(engine.service(slot), nullptr) << slot;
    }

    // The game module's hooks have no effect.
    auto* hooks = engine.service<GameHookService>(FEngine::k_slotGameModule);
    // Any value would do: it is passed to the hook and compared afterwards to show that the call
    // left it alone.
    std::uint32_t value = 7;
    hooks->notify(value);
    hooks->notify();
    EXPECT_FALSE(hooks->query());
    EXPECT_EQ(value, 7u);

    // The test deletes the modules itself, last created first, while the engine they belong to is
    // still alive. The check after it shows that the main loop's service is withdrawn along with
    // its module.
    for (auto it = modules.rbegin(); it != modules.rend(); ++it) delete *it;
    EXPECT_EQ(engine.service(FEngine::k_slotMainLoop), nullptr);
}

TEST(GameProgram, VersionIsOnePointZeroPointTwo) {
    const FSharedPtr<FString> first = GameVersion();
    const FSharedPtr<FString> second = GameVersion();
    EXPECT_EQ(*first, FString(u"1.0.2"));
    EXPECT_EQ(*second, FString(u"1.0.2"));
    // Comparing the shared pointers compares identity, whereas the two lines above compare the
    // text.
    EXPECT_FALSE(first == second);  // a new string every time
}

TEST(GameProgram, RunEndsCleanlyWhenQuitIsRequested) {
    testsupport::ScopedUserEnvironment user;
    InPackFolder pack;
    // The helper has to be started first, because runApplication does not return until the loop
    // has been told to quit.
    std::thread quitter = whenMainLoopRuns([](FMainLoopService& loop) { loop.requestQuit(); });
    EXPECT_EQ(runApplication(makeSharedString(u"/debug")), 0);
    quitter.join();
    // A finished run leaves no engine behind, so another run in the same process can start afresh.
    EXPECT_EQ(FEngine::instance(), nullptr);
}

TEST(GameProgramDeathTest, EntryAnswersOneAfterAnEngineError) {
    // In this style the test program is executed again for the death test instead of only being
    // forked, so the statement, which starts threads of its own, begins in a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both parts must hold: exit code 1, and the job's message in the error output of the child.
    EXPECT_EXIT(
        {
            int code = 0;
            {
                testsupport::ScopedUserEnvironment user;
                InPackFolder pack;
                static FailingJob job;
                std::thread poster =
                    whenMainLoopRuns([](FMainLoopService& loop) { loop.post(makeBoundCall(&job, &FailingJob::fail)); });
                char commandLine[] = "";
                code = WinMain(nullptr, nullptr, commandLine, SW_SHOWDEFAULT);
                poster.join();
            }
            std::_Exit(code);  // the folders above are gone: nothing else is left to clean
        },
        testing::ExitedWithCode(1), "main-thread job failed");
}

namespace {

// The program, started from the build folder with its log on a pipe; `blocked` signals are held
// back by the mask it starts with.
struct StartedProgram {
    // Stays 0 when the pipe or the start failed, which is what the callers test before they send a
    // signal; kill with pid 0 would reach the test's own process group.
    pid_t pid = 0;
    int log = -1;
};

StartedProgram startProgram(std::initializer_list<int> blocked = {}) {
    // readlink adds no terminator, so the buffer is zeroed and one byte is held back to keep the
    // path a proper string.
    char self[4096] = {};
    EXPECT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // Goes up two folders from the test program: /build/tests/unit leads to /build/glintmoor.
    const std::filesystem::path program = std::filesystem::path(self).parent_path().parent_path() / "glintmoor";
    EXPECT_TRUE(std::filesystem::exists(program)) << program;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's error output becomes the write end of the pipe, and the child drops its copy of
    // the read end, which only the parent uses.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t mask;
    sigemptyset(&mask);
    for (int signal : blocked) sigaddset(&mask, signal);
    posix_spawnattr_setsigmask(&attributes, &mask);
    // Without this flag the mask set above would be ignored and the child would inherit the mask
    // of the calling thread. With no blocked signals given, the child starts with an empty mask.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    const std::string path = program.string();
    // The list must end with a null pointer. The last argument holds a space, so it arrives as one
    // argument and not two.
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("/debug"), const_cast<char*>("a b"), nullptr};
    StartedProgram started;
    // posix_spawn returns an error number and may leave the pid undefined on failure, so it is set
    // back to 0.
    if (posix_spawn(&started.pid, path.c_str(), &actions, &attributes, argv, environ) != 0) started.pid = 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or reading the log would never meet an end after the
    // child has exited.
    close(pipeFds[1]);
    started.log = pipeFds[0];
    return started;
}

// Reads the log until `text` or its end; what was read. A hang guard of two minutes, not a
// timing check: a program that has not got there by then is killed.
std::string readLogUntil(const StartedProgram& program, const std::string& text) {
    // One deadline covers the whole wait: each turn polls only for the time left, so a program
    // that keeps logging without reaching the text is stopped too.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    std::string output;
    char buffer[256];
    // An empty text means reading to the end of the log. The search runs over everything read so
    // far, so a phrase split between two reads is still found.
    while (text.empty() || output.find(text) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd readable{program.log, POLLIN, 0};
        if (left <= 0 || poll(&readable, 1, static_cast<int>(left)) <= 0) {
            kill(program.pid, SIGKILL);
            ADD_FAILURE() << "the program hung; its log:\n" << output;
            break;
        }
        const ssize_t n = read(program.log, buffer, sizeof buffer);
        // Zero bytes means that every write end of the pipe is closed, normally because the
        // program has exited; a read error ends the loop as well.
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    return output;
}

// The exit status of the program once its log has ended.
int endOf(StartedProgram& program) {
    close(program.log);
    int status = 0;
    // Waits without a time limit and also reaps the child, so it can be called only once for each
    // program.
    EXPECT_EQ(waitpid(program.pid, &status, 0), program.pid);
    return status;
}

}  // namespace

TEST(GameProgram, ProgramQuitsWithExitCodeZeroOnTermination) {
    testsupport::ScopedUserEnvironment user;
    StartedProgram program = startProgram();
    ASSERT_GT(program.pid, 0);
    // Wait until the program says its main loop runs, then ask it to end.
    const std::string output = readLogUntil(program, "main loop running");
    ASSERT_NE(output.find("main loop running"), std::string::npos) << output;
    ASSERT_EQ(kill(program.pid, SIGTERM), 0);
    // Keeps emptying the pipe while the program shuts down. Otherwise a full pipe could block its
    // last log lines, and closing the read end early could end it with SIGPIPE.
    readLogUntil(program, "");
    const int status = endOf(program);
    // The exit code has a meaning only after a normal exit. An unhandled SIGTERM would end the
    // process by signal 15 and fail here.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A termination request from the very start, before the program could have set up anything: it
// waits in the mask the program starts with until the program takes it, which is then at once.
// The program runs its start, ends its main loop at the first step and exits with 0.
TEST(GameProgram, ATerminationRequestAtTheStartEndsTheRunCleanly) {
    testsupport::ScopedUserEnvironment user;
    // A blocked signal stays blocked across the start of a new program, so the SIGTERM sent next
    // stays pending instead of killing the child before it is ready.
    StartedProgram program = startProgram({SIGTERM});
    ASSERT_GT(program.pid, 0);
    ASSERT_EQ(kill(program.pid, SIGTERM), 0);
    const std::string output = readLogUntil(program, "");
    const int status = endOf(program);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Exit code 0 alone would not show how far the run got; this line in the log shows that it
    // went through the main loop.
    EXPECT_NE(output.find("main loop ended"), std::string::npos) << output;
}
