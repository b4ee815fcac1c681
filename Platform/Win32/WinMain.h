// The program's entry point as Windows calls it: the program defines WinMain; the process entry
// (Platform/Main) builds the command-line text and calls it.
#pragma once

#include "Win32/Types.h"

#include <string>

#ifndef SW_SHOWDEFAULT
#define SW_SHOWDEFAULT 10
#endif

// `commandLine` is the text after the program name (UTF-8). Returns the process exit code.
// Main thread.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);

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

}  // namespace win32
