// The process entry: runs WinMain with the command-line text Windows would pass.
#include "Win32/KernelInternal.h"
#include "Win32/ProcessSettings.h"
#include "Win32/WinMain.h"

#include <cstdlib>

int main(int argc, char** argv) {
    // Before anything else: a close request from the first moment on ends the run cleanly.
    win32::takeCloseSignalsForTheRun();
    // The product names the per-user folders; the test harness marks the processes it starts.
    const char* underTest = std::getenv("GLINTMOOR_UNDER_TEST");
    win32::configureProcess({"glintmoor", underTest != nullptr && *underTest != '\0'});
    std::string commandLine = win32::commandLineText(argc, argv);
    return WinMain(nullptr, nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
