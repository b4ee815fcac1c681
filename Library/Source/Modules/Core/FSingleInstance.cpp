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

bool passToRunningInstance(const FSharedPtr<FString>& commandLine) {
    for (int look = 0; look < k_looks; ++look) {
        if (look > 0) waitForObject(FErrorReporter::instance(), nullptr, k_lookIntervalMs);
        HWND window = FindWindowA(k_windowClassName, nullptr);
        if (!window) continue;

        const FString empty;
        const FString& text = commandLine ? *commandLine : empty;
        COPYDATASTRUCT data{k_commandLineCopyDataTag, static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)),
                            const_cast<char16_t*>(text.c_str())};
        // A send that cannot be delivered answers 0 too; only the error code tells it apart.
        SetLastError(ERROR_SUCCESS);
        const LRESULT answer = SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        const DWORD error = GetLastError();
        SetForegroundWindow(window);
        if (error != ERROR_SUCCESS) {
            F_LOG(System) << "the running copy did not receive the command line (error " << error << ")";
            return false;
        }
        return answer == 0;
    }
    return false;
}

int RunSingleInstance(const FSharedPtr<FString>& commandLine, FRunGame runGame) {
    HANDLE lock = nullptr;
    try {
        for (int attempt = 1;; ++attempt) {
            lock = CreateMutexW(nullptr, FALSE, k_instanceName);
            if (GetLastError() != ERROR_ALREADY_EXISTS) break;
            // Another copy holds the lock: it gets the command line, or the lock is stale.
            closeLock(lock);
            if (passToRunningInstance(commandLine)) return 0;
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
