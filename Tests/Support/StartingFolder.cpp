/*
 * Keeps one process-wide path in a function-local static, built on first use; while it is empty,
 * each call looks up the current folder afresh.
 */
#include "Support/StartingFolder.h"

namespace testsupport {

namespace {

std::filesystem::path& startingFolderSlot() {
    static std::filesystem::path folder;
    return folder;
}

}  // namespace

std::filesystem::path startingFolder() {
    const std::filesystem::path& folder = startingFolderSlot();
    return folder.empty() ? std::filesystem::current_path() : folder;
}

void setStartingFolder(const std::filesystem::path& folder) { startingFolderSlot() = folder; }

}  // namespace testsupport
