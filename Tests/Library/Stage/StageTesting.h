// Stage files served from memory: the resource manager reads `files` by path while the scope
// lives.
#pragma once

#include "Stage/AGResource.h"

#include <map>
#include <string>

namespace stagetest {

class MemoryFiles {
public:
    MemoryFiles() {
        AGResourceManager::setFileReader([this](const std::string& path) -> std::optional<std::vector<std::uint8_t>> {
            const auto it = files.find(path);
            if (it == files.end()) return std::nullopt;
            return std::vector<std::uint8_t>(it->second.begin(), it->second.end());
        });
    }
    ~MemoryFiles() { AGResourceManager::setFileReader(nullptr); }
    MemoryFiles(const MemoryFiles&) = delete;
    MemoryFiles& operator=(const MemoryFiles&) = delete;

    std::map<std::string, std::string> files;
};

}  // namespace stagetest
