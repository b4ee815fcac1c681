// The program's entry point as Windows calls it: the program defines WinMain; the process entry
// (Platform/Main) builds the command-line text and calls it.
#pragma once

#include "Win32/Types.h"

#ifndef SW_SHOWDEFAULT
#define SW_SHOWDEFAULT 10
#endif

// `commandLine` is the text after the program name (UTF-8). Returns the process exit code.
// Main thread.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);
