// The layer's own process settings: what the process entry (or a test program's main) tells the
// layer before WinMain runs, and the command-line texts it builds. Only the layer, the process
// entry and the tests include this header.
#pragma once

#include <string>
#include <vector>

namespace win32 {

// What the process entry tells the layer before WinMain runs (test programs tell it from their
// own main). The product name names the layer's per-user folders ("<name>/registry" under the
// configuration folders, "<name>/common" under the data folder); without one the executable's
// file name serves. Under test, message boxes print and answer their default button.
struct ProcessSettings {
    std::string productName;
    bool underTest = false;
};
// Main thread, before any other call into the layer.
void configureProcess(const ProcessSettings& settings);
// Any thread.
const std::string& productName();
bool underTest();

// The command-line text Windows would pass for these arguments (argv[1] on): the arguments
// separated by blanks, each one that is empty or holds a blank or tab in double quotes. Any thread.
std::string commandLineText(int argc, const char* const* argv);

// The command-line text of these arguments (the first is the program name), as
// GetCommandLineW gives it.
std::string commandLineOf(const std::vector<std::string>& arguments);

}  // namespace win32
