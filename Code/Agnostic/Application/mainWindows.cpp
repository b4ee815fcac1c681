// The Windows entry point of the game.
#include "Agnostic/Application/GameProgram.h"
#include "Modules/Core/FSingleInstance.h"
#include "Utilities/FLog.h"
#include "Win32/WinMain.h"

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    const char* text = commandLine ? commandLine : "";
    FString line;
    std::string error;
    if (!FString::tryFromUtf8(text, line, &error)) {
        // Arguments that are not UTF-8 keep their place; each bad sequence reads as U+FFFD.
        F_LOG(Warn) << "command line is not UTF-8 (" << error << "); bad bytes replaced";
        line = FString::fromUtf8Lenient(text);
    }
    return RunSingleInstance(makeSharedString(line), runGame);
}
