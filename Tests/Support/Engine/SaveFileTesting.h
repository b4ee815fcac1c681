// Shared pieces of the saved-file tests: a per-user environment with test salts set as the
// program's settings, the data folder, and the integrity digest recomputed by `sha1sum`.
#pragma once

#include "Support/TestEnvironment.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FUtilPlatformServices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace savetesting {

inline const std::string k_salt1 = "test-salt-one/0123456789abcdefghij";  // 34
inline const std::string k_salt2 = "test-salt-two/0123456789abcdefghijklmnopqrst";  // 44

// The 20 raw bytes that `sha1sum` gives for salt + file + salt.
inline std::string sha1sumOf(const std::filesystem::path& file) {
    const testsupport::TempDir dir;
    const auto head = dir.write("head", k_salt1);
    const auto tail = dir.write("tail", k_salt2);
    const std::string command = "cat '" + head.string() + "' '" + file.string() + "' '" + tail.string() + "' | sha1sum";
    FILE* pipe = popen(command.c_str(), "r");
    char hex[41] = {};
    const bool read = pipe && std::fread(hex, 1, 40, pipe) == 40;
    if (pipe) pclose(pipe);
    std::string bytes;
    for (int i = 0; read && i < 40; i += 2) bytes += static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16));
    return bytes;
}

// The same for bytes in memory.
inline std::string digestOf(const std::string& bytes) {
    const testsupport::TempDir dir;
    return sha1sumOf(dir.write("bytes", bytes));
}

class UserFolderTest : public testing::Test {
protected:
    UserFolderTest() {
        writeSetting(u"SaveSalt1", k_salt1);
        writeSetting(u"SaveSalt2", k_salt2);
        FErrorReporter::instance().resetForTest();
    }
    ~UserFolderTest() override { FErrorReporter::instance().resetForTest(); }

    std::filesystem::path folder() const {
        return std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Kavro" / "Glintmoor";
    }
    std::filesystem::path file(const std::string& name) const { return folder() / name; }
    std::string read(const std::string& name) const { return testsupport::readFile(file(name)); }
    void write(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(file(name).parent_path());
        FILE* out = std::fopen(file(name).c_str(), "wb");
        ASSERT_TRUE(out);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

    testsupport::ScopedUserEnvironment m_user;
};

}  // namespace savetesting
