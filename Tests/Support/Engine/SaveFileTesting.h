// Shared pieces of the saved-file tests: a per-user environment with test salts set as the
// program's settings, the data folder, the integrity digest recomputed by `sha1sum`, and a folder
// in memory whose file operations fail when a test says so.
#pragma once

#include "PlayerData/GSSaveFileSystem.h"
#include "Support/TestEnvironment.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FUtilPlatformServices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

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

// A folder in memory behind the save code's file operations. Each create, write, flush, rename,
// remove and read is counted from 1; the operations whose numbers are armed fail, each once and
// in its own way: a create makes no file, a write writes half the bytes (a short write), a flush
// leaves every byte but answers failure, a rename or a remove changes nothing, a read reads
// nothing. Looking whether a file is there is not counted and never fails. A kill stops the
// process at an operation: that one fails in its own way and nothing after it reaches the folder.
// A pinned file can be neither renamed nor removed (a file the folder's rights hold in place).
class FaultyFiles final : public GSSaveFileSystem {
public:
    enum class Op { k_create, k_write, k_flush, k_rename, k_remove, k_read };

    Read read(const FString& path, std::string& bytes, std::int64_t most) override {
        const auto found = m_files.find(path);
        if (found == m_files.end()) return Read::k_missing;
        if (static_cast<std::int64_t>(found->second.size()) > most) return Read::k_tooLarge;
        if (fails(Op::k_read, path)) return Read::k_failed;
        bytes = found->second;
        return Read::k_read;
    }
    bool write(const FString& path, const std::string& bytes) override {
        if (fails(Op::k_create, path)) return false;
        std::string& file = m_files[path];
        file.clear();
        if (fails(Op::k_write, path)) {
            file = bytes.substr(0, bytes.size() / 2);
            return false;
        }
        file = bytes;
        return !fails(Op::k_flush, path);
    }
    bool rename(const FString& from, const FString& to, bool replace) override {
        const auto found = m_files.find(from);
        if (found == m_files.end() || (!replace && m_files.count(to))) return false;
        if (fails(Op::k_rename, from) || m_pinned.count(from)) return false;
        std::string bytes = std::move(found->second);
        m_files.erase(found);
        m_files[to] = std::move(bytes);
        return true;
    }
    bool remove(const FString& path) override {
        if (!m_files.count(path)) return false;
        if (fails(Op::k_remove, path) || m_pinned.count(path)) return false;
        m_files.erase(path);
        return true;
    }
    bool exists(const FString& path) override { return m_files.count(path) != 0; }

    // The operations with these numbers fail; the count starts again.
    void arm(std::set<long> failing) {
        m_failing = std::move(failing);
        m_count = 0;
        m_failed.clear();
    }
    // The process is killed at operation `number` (counted from the last arm).
    void killAt(long number) { m_killedAt = number; }
    void pin(const FString& path) { m_pinned.insert(path); }
    void unpin(const FString& path) { m_pinned.erase(path); }
    const std::set<FString>& pinned() const { return m_pinned; }
    // The next `times` operations of this kind on this path fail as well.
    void failNext(Op op, const FString& path, int times = 1) { m_next.push_back({op, path, times}); }
    // Operations counted since the last arm.
    long count() const { return m_count; }
    // The operations that failed: their number, kind and path.
    struct Failure {
        long number;
        Op op;
        FString path;
    };
    const std::vector<Failure>& failed() const { return m_failed; }

    std::map<FString, std::string>& files() { return m_files; }
    const std::map<FString, std::string>& files() const { return m_files; }

private:
    bool fails(Op op, const FString& path) {
        ++m_count;
        bool fail = m_failing.count(m_count) != 0 || (m_killedAt > 0 && m_count >= m_killedAt);
        for (Next& next : m_next)
            if (!fail && next.times > 0 && next.op == op && next.path == path) {
                --next.times;
                fail = true;
            }
        if (fail) m_failed.push_back({m_count, op, path});
        return fail;
    }

    struct Next {
        Op op;
        FString path;
        int times;
    };
    std::map<FString, std::string> m_files;
    std::vector<Next> m_next;
    std::set<long> m_failing;
    std::set<FString> m_pinned;
    long m_killedAt = 0;
    long m_count = 0;
    std::vector<Failure> m_failed;
};

}  // namespace savetesting
