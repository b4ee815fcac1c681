#include "Support/TestEnvironment.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <vector>

namespace testsupport {

namespace {

// The private folders alive in this process. A program that ends without unwinding its stack (an
// exit() from a test, an abort, a crash) removes them on the way out: at exit, or in the handler
// of the fatal signal. A forked child removes only those it made itself.
class LiveFolders {
public:
    static LiveFolders& instance() {
        // Never destroyed: folders of other static objects may still come and go at exit.
        static LiveFolders* folders = [] {
            auto* made = new LiveFolders;
            std::atexit([] { instance().removeAll(); });
            return made;
        }();
        return *folders;
    }

    void add(const std::filesystem::path& path) {
        std::call_once(m_handlersSet, [] {
            for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
                // Only where nobody (a sanitizer, the code under test) handles the signal already.
                struct sigaction current {};
                if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
                struct sigaction action {};
                action.sa_handler = &LiveFolders::onFatalSignal;
                action.sa_flags = SA_RESETHAND;
                sigaction(signal, &action, nullptr);
            }
        });
        const std::lock_guard<std::mutex> guard(m_lock);
        m_folders.push_back({::getpid(), path});
    }
    void remove(const std::filesystem::path& path) {
        const std::lock_guard<std::mutex> guard(m_lock);
        std::erase_if(m_folders, [&](const Folder& f) { return f.path == path; });
    }
    void removeAll() {
        std::vector<Folder> folders;
        if (m_lock.try_lock()) {
            folders.swap(m_folders);
            m_lock.unlock();
        }
        for (const Folder& f : folders) {
            std::error_code ignored;
            if (f.owner == ::getpid()) std::filesystem::remove_all(f.path, ignored);
        }
    }

private:
    struct Folder {
        pid_t owner;
        std::filesystem::path path;
    };
    static void onFatalSignal(int signal) {
        instance().removeAll();
        std::raise(signal);  // the default action now: the program ends as it would have
    }

    std::mutex m_lock;
    std::vector<Folder> m_folders;
    std::once_flag m_handlersSet;
};

}  // namespace

TempDir::TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        m_path = base / ("glintmoor-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(m_path)) break;
    }
    LiveFolders::instance().add(m_path);
}

TempDir::~TempDir() {
    LiveFolders::instance().remove(m_path);
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& bytes) const {
    const auto p = m_path / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
}

ScopedUserEnvironment::ScopedUserEnvironment() {
    const char* names[7] = {"HOME",          "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                            "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"};
    const char* subdirs[7] = {"home",      "home/.config", "home/.local/share", "home/.cache", "run",
                              "usr/share", "etc/xdg"};
    for (int i = 0; i < 7; ++i) {
        const char* old = std::getenv(names[i]);
        m_saved[i] = {names[i], old != nullptr, old ? old : ""};
        const auto dir = m_root.path() / subdirs[i];
        std::filesystem::create_directories(dir);
        setenv(names[i], dir.c_str(), 1);
    }
}

ScopedUserEnvironment::~ScopedUserEnvironment() {
    for (const Saved& s : m_saved) {
        if (s.had) {
            setenv(s.name.c_str(), s.value.c_str(), 1);
        } else {
            unsetenv(s.name.c_str());
        }
    }
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::filesystem::path fixture(const std::string& relative) {
    return std::filesystem::path(GLINTMOOR_FIXTURES) / relative;
}

}  // namespace testsupport
