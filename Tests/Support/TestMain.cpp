// The main of every test program: tells the platform layer the product's name and that it runs
// under test, as the process entry does for the program, then runs the tests.
#include "Win32/WinMain.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    win32::configureProcess({"glintmoor", true});
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
