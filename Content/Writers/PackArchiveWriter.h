// Writes a plain zip archive of named entries, deterministically: entries in byte-wise name
// order, one fixed time stamp, deflated. Used for the content pack and by tests that need a
// small archive of real files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace content {

class PackArchiveWriter {
public:
    // Adds or replaces the entry `name` (forward slashes, no leading slash).
    void add(const std::string& name, std::vector<std::uint8_t> bytes);
    void add(const std::string& name, const std::string& text);

    bool contains(const std::string& name) const { return m_entries.count(name) != 0; }
    std::size_t size() const { return m_entries.size(); }
    const std::map<std::string, std::vector<std::uint8_t>>& entries() const { return m_entries; }

    // Writes the archive to a temporary file beside `path` and renames it over `path`; throws
    // std::runtime_error with libzip's message when anything fails (no partial archive is left).
    void write(const std::filesystem::path& path) const;

private:
    std::map<std::string, std::vector<std::uint8_t>> m_entries;
};

}  // namespace content
