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

// What the looks for the running copy's window found of that copy when it did not take the
// command line.
enum class FRunningCopy {
    k_gone,  // nothing answers for the window class: the copy that holds the lock is gone
    k_starting,  // it answers but has no window yet (it is starting, or closing)
    k_busy,  // its window is there but did not answer in time (a start-up box holds it)
};

// Text of the notice a second start shows when the running copy cannot take its command line
// yet.
extern const char16_t* const k_alreadyStartingText;

// Takes the instance lock and runs the game, or hands the command line to the running copy.
// Answers the exit code: 0 after a run or a hand-off, 1 when an error ended it (the first error
// has then been shown). A running copy that is busy, or still starting after five attempts, is
// left to run: this start tells the player so and ends with 0. When the lock is taken and nothing
// answers for the running copy after five attempts, message 11 is reported. Main thread, once per
// process.
int RunSingleInstance(const FSharedPtr<FString>& commandLine, FRunGame runGame);

// Looks for the running copy's window (six looks 200 ms apart) and sends it the command line as
// copy-data tag 1 (UTF-16 with its terminator), then brings it to the front. True when the window
// accepted it; otherwise `seen` (when given) says what the looks found. Main thread.
bool passToRunningInstance(const FSharedPtr<FString>& commandLine, FRunningCopy* seen = nullptr);
