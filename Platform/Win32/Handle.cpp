/*
 * Keeps the process-wide map from handle values to shared objects, and each thread's last error
 * code. openHandle adds an entry, lookupHandle copies its reference and CloseHandle removes it,
 * all under one mutex, so an object found by one thread outlives a close by another.
 */
#include "Win32/HandleTable.h"

#include <mutex>
#include <unordered_map>

namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

struct HandleTable {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, std::shared_ptr<win32::KernelObject>> entries;
    std::uintptr_t next = 0x1000;  // handle values are multiples of 4, far from the pseudo-handles
};

HandleTable& table() {
    static HandleTable* instance = new HandleTable;  // outlives every static destructor
    return *instance;
}

}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

namespace win32 {

HANDLE openHandle(std::shared_ptr<KernelObject> object) {
    if (!object) return nullptr;
    HandleTable& t = table();
    std::lock_guard guard(t.lock);
    std::uintptr_t value = t.next;
    // Values only count up (0x1000, 0x1004, ...), so a closed handle does not soon name a newer
    // object.
    t.next += 4;
    t.entries.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> lookupHandle(HANDLE handle) {
    HandleTable& t = table();
    std::lock_guard guard(t.lock);
    auto it = t.entries.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == t.entries.end() ? nullptr : it->second;
}

std::size_t openHandleCount() {
    HandleTable& t = table();
    std::lock_guard guard(t.lock);
    return t.entries.size();
}

}  // namespace win32

BOOL CloseHandle(HANDLE handle) {
    std::shared_ptr<win32::KernelObject> released;  // destroyed outside the table lock
    HandleTable& t = table();
    {
        std::lock_guard guard(t.lock);
        auto it = t.entries.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == t.entries.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Moving the reference out leaves erase nothing to destroy. If it was the last one, the
        // object's destructor runs after the guard is gone and may itself use the table without
        // deadlock.
        released = std::move(it->second);
        t.entries.erase(it);
    }
    return TRUE;
}
