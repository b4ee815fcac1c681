// The main of every test program: tells the platform layer the product's name and that it runs
// under test, as the process entry does for the program, picks the headless drivers unless the
// caller chose others, then runs the tests. The same defaults hold under ctest, the order check and
// a program started by hand.
#include "Win32/WinMain.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    win32::configureProcess({"glintmoor", true});
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
