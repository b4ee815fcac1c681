// Single-instance start: only one copy of the program runs for the logged-on user. A second copy
// hands its command line to the window of the first and ends without running the game.
#pragma once

#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"

// The application run: builds the engine, creates and runs the modules, tears them down.
using FRunGame = void (*)(FSharedPtr<FString> commandLine);

// Name of the instance lock and of the program's window class.
inline constexpr const char16_t* k_instanceName = u"Glintmoor";
inline constexpr const char* k_windowClassName = "Glintmoor";
// Copy-data tag of a command line handed to the running copy.
inline constexpr unsigned long k_commandLineCopyDataTag = 1;

// Takes the instance lock and runs the game, or hands the command line to the running copy.
// Answers the exit code: 0 after a run or a hand-off, 1 when an error ended it (the first error
// has then been shown). When the lock is taken but no running copy accepts the command line after
// five attempts, message 11 is reported. Main thread, once per process.
int RunSingleInstance(const FSharedPtr<FString>& commandLine, FRunGame runGame);

// Looks for the running copy's window (six looks 200 ms apart) and sends it the command line as
// copy-data tag 1 (UTF-16 with its terminator), then brings it to the front. True when the window
// accepted it. Main thread.
bool passToRunningInstance(const FSharedPtr<FString>& commandLine);
