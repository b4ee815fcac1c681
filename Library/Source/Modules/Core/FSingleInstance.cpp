#include "Modules/Core/FSingleInstance.h"

#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FLog.h"
#include "Utilities/FUtilPlatformWindows.h"
#include "Win32/Windows.h"

namespace {

constexpr int k_attempts = 5;
constexpr int k_looks = 6;
constexpr DWORD k_lookIntervalMs = 200;

void closeLock(HANDLE& lock) {
    if (lock) CloseHandle(lock);
    lock = nullptr;
}

}  // namespace

const char16_t* const k_alreadyStartingText =
    u"The game is already starting.\n\nIts window comes up as soon as it is ready; if it asks a question "
    u"first, please answer it there.";

bool passToRunningInstance(const FSharedPtr<FString>& commandLine, FRunningCopy* seen) {
    FRunningCopy found = FRunningCopy::k_gone;
    const auto outcome = [&](bool accepted) {
        if (seen) *seen = found;
        return accepted;
    };
    for (int look = 0; look < k_looks; ++look) {
        if (look > 0) waitForObject(FErrorReporter::instance(), nullptr, k_lookIntervalMs);
        SetLastError(ERROR_SUCCESS);
        HWND window = FindWindowA(k_windowClassName, nullptr);
        if (!window) {
            // The copy that answers without a window is on its way up (or down): the last look says.
            found = GetLastError() == ERROR_NOT_READY ? FRunningCopy::k_starting : FRunningCopy::k_gone;
            continue;
        }

        const FString empty;
        const FString& text = commandLine ? *commandLine : empty;
        COPYDATASTRUCT data{k_commandLineCopyDataTag, static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)),
                            const_cast<char16_t*>(text.c_str())};
        // A send that cannot be delivered answers 0 too; only the error code tells it apart.
        SetLastError(ERROR_SUCCESS);
        const LRESULT answer = SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        const DWORD error = GetLastError();
        SetForegroundWindow(window);
        if (error == ERROR_TIMEOUT) {
            // Its window is there, held by something that waits for the player (a start-up box).
            F_LOG(System) << "the running copy did not take the command line in time: it is busy";
            found = FRunningCopy::k_busy;
            return outcome(false);
        }
        if (error != ERROR_SUCCESS) {
            F_LOG(System) << "the running copy did not receive the command line (error " << error << ")";
            found = FRunningCopy::k_gone;
            return outcome(false);
        }
        found = FRunningCopy::k_gone;
        return outcome(answer == 0);
    }
    return outcome(false);
}

// No terminate or unexpected-exception handler is installed: the language has no unexpected
// handler any more, and a terminate handler may not leave by throwing (the process aborts either
// way). Every exception that reaches this function is caught below.
int RunSingleInstance(const FSharedPtr<FString>& commandLine, FRunGame runGame) {
    HANDLE lock = nullptr;
    try {
        for (int attempt = 1;; ++attempt) {
            lock = CreateMutexW(nullptr, FALSE, k_instanceName);
            if (GetLastError() != ERROR_ALREADY_EXISTS) break;
            // Another copy holds the lock: it gets the command line, or the lock is stale. Our own
            // handle goes back first: while it is open the name exists, so no later attempt could
            // find the lock free after the other copy has ended.
            closeLock(lock);
            FRunningCopy seen = FRunningCopy::k_gone;
            if (passToRunningInstance(commandLine, &seen)) return 0;
            // A copy that runs but cannot take the command line now is not one that failed to
            // end: message 11 (log out or reboot) is only for a copy that no longer answers.
            if (seen == FRunningCopy::k_busy || (attempt == k_attempts && seen == FRunningCopy::k_starting)) {
                F_LOG(System) << "the game is already starting: this start ends";
                FErrorReporter::instance().inform(k_alreadyStartingText);
                return 0;
            }
            if (attempt == k_attempts) F_RAISE(11, "");
        }
    } catch (...) {
        closeLock(lock);
        return 1;
    }
    if (!lock) F_LOG(Warn) << "no instance lock (error " << GetLastError() << "); running without it";

    try {
        runGame(commandLine);
    } catch (...) {
        closeLock(lock);
        return 1;
    }
    closeLock(lock);
    return 0;
}
