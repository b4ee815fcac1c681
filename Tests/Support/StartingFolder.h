// The folder a test program was started from. The test main enters a working folder of its own
// before the tests run; what lies beside the program (the content pack) is found from here.
#pragma once

#include <filesystem>

namespace testsupport {

// The folder the program was started from; the current folder in programs whose main did not
// say (the benchmarks).
std::filesystem::path startingFolder();
// The test main, before it leaves that folder.
void setStartingFolder(const std::filesystem::path& folder);

}  // namespace testsupport
