// Shared test helpers: a scoped temporary folder, a scoped per-user environment (XDG base
// folders pointed into a temporary folder) so tests never touch the real user's files, and
// whether the tests were built under a sanitizer.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// A fresh folder under the system temp folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

    // Writes a file (creating parent folders) and returns its path.
    std::filesystem::path write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path m_path;
};

// Points HOME and the XDG base folders (config, data, cache, runtime, and the machine-wide data
// and config folders) into a temporary folder for its lifetime, restoring the previous values
// afterwards.
class ScopedUserEnvironment {
public:
    ScopedUserEnvironment();
    ~ScopedUserEnvironment();

    const TempDir& root() const { return m_root; }

private:
    TempDir m_root;
    struct Saved {
        std::string name;
        bool had;
        std::string value;
    };
    Saved m_saved[7];
};

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// Path of a committed fixture under Tests/Fixtures.
std::filesystem::path fixture(const std::string& relative);

// Built with AddressSanitizer or ThreadSanitizer, which run the code several times slower: the
// heaviest tests then do a smaller, still telling share of their work (the plain build does all).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool k_underSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool k_underSanitizer = true;
#else
inline constexpr bool k_underSanitizer = false;
#endif
#else
inline constexpr bool k_underSanitizer = false;
#endif

}  // namespace testsupport
