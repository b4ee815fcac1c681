// The program body: builds the engine, creates the modules in their fixed order, starts them,
// runs the main loop until quit and stops them again.
#pragma once

#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"

class FEngine;

// The whole run, on the main thread. Errors propagate (the engine is still destroyed).
void runGame(FSharedPtr<FString> commandLine);

// Appends the engine and game modules to the engine's module list in their fixed order; the
// process module gets the command line. Main thread.
void createModules(FEngine& engine, const FSharedPtr<FString>& commandLine);

// A new string holding the game's version text, "1.0.2". Any thread.
FSharedPtr<FString> GameVersion();

// Runs the game on the command line and answers the exit code: 0 after a clean run, 1 when an
// error ended it. Main thread.
int runApplication(const FSharedPtr<FString>& commandLine);
