#include "Support/TestEnvironment.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace testsupport {

TempDir::TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        m_path = base / ("glintmoor-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(m_path)) break;
    }
}

TempDir::~TempDir() {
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
