// Stand-ins of the environment the platform's shell calls read: a variable set for a scope, and
// an opener ("xdg-open") first on PATH that records the arguments it gets.
#pragma once

#include "Support/TestEnvironment.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Sets (or, with null, removes) an environment variable for the scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (old) m_old = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedVariable() { m_had ? setenv(m_name.c_str(), m_old.c_str(), 1) : unsetenv(m_name.c_str()); }

private:
    std::string m_name;
    bool m_had = false;
    std::string m_old;
};

// Puts a stand-in opener first on PATH that records each argument vector it gets.
class FakeOpener {
public:
    FakeOpener() : m_path("PATH", (m_dir.path().string() + ":" + std::getenv("PATH")).c_str()) {
        const std::filesystem::path script = m_dir / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" >> '" << (m_dir / "calls").string()
                              << "'\necho >> '" << (m_dir / "calls").string() << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }

    // The calls recorded so far once there are `count` of them (waits for the openers to run).
    std::vector<std::string> calls(std::size_t count) const {
        std::vector<std::string> lines;
        for (int attempt = 0; attempt < 1000; ++attempt) {
            std::istringstream in(readFile(m_dir / "calls"));
            lines.clear();
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            if (lines.size() >= count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lines;
    }

    const TempDir& dir() const { return m_dir; }

private:
    TempDir m_dir;
    ScopedVariable m_path;
};

}  // namespace testsupport
