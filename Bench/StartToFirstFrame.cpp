// Start to first frame: the wall time from starting the program (fork and exec of glintmoor,
// headless: SDL's offscreen video and dummy audio drivers) to its first drawn frame, which the
// program reports on its log ("first frame drawn", written right before that frame is
// presented). Each run is ended with SIGTERM and must exit 0. A first start (fresh user folder:
// the default settings and profiles are written) and a later start (the same folder again) are
// measured separately.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::filesystem::path programPath() {
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "glintmoor";
}

// A user folder for the runs, removed at the end.
class UserFolder {
public:
    UserFolder() {
        char pattern[] = "/tmp/glintmoor-start-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
        m_path = pattern;
    }
    ~UserFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The environment of a headless run whose user folders are under `home`.
std::vector<std::string> runEnvironment(const std::filesystem::path& home) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (name == "HOME" || name.rfind("XDG_", 0) == 0 || name.rfind("SDL_", 0) == 0) continue;
        variables.push_back(text);
    }
    variables.push_back("HOME=" + home.string());
    variables.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    variables.push_back("XDG_DATA_HOME=" + (home / "data").string());
    variables.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
    variables.push_back("XDG_RUNTIME_DIR=" + home.string());
    variables.push_back("SDL_VIDEODRIVER=offscreen");
    variables.push_back("SDL_AUDIODRIVER=dummy");
    return variables;
}

// Starts the program, waits for its first frame and ends it; the seconds to the first frame.
double startToFirstFrame(const std::filesystem::path& home) {
    const std::string program = programPath().string();
    std::vector<std::string> variables = runEnvironment(home);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) throw std::runtime_error("cannot start " + program);

    std::string output;
    char buffer[4096];
    bool drawn = false;
    auto firstFrame = start;
    while (!drawn) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
        if (output.find("first frame drawn") != std::string::npos) {
            firstFrame = std::chrono::steady_clock::now();
            drawn = true;
        }
    }
    kill(child, SIGTERM);
    while (read(pipeFds[0], buffer, sizeof buffer) > 0) {}
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!drawn) throw std::runtime_error("no frame was drawn:\n" + output);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the program did not exit 0");
    return std::chrono::duration<double>(firstFrame - start).count();
}

void FirstStart(benchmark::State& state) {
    for (auto _ : state) {
        UserFolder home;
        state.SetIterationTime(startToFirstFrame(home.path()));
    }
}

void LaterStart(benchmark::State& state) {
    UserFolder home;
    startToFirstFrame(home.path());  // writes the user data
    for (auto _ : state) state.SetIterationTime(startToFirstFrame(home.path()));
}

}  // namespace

BENCHMARK(FirstStart)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(LaterStart)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
