#include "Utilities/FSyncWindows.h"

#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FUtilPlatformWindows.h"

namespace {

constexpr LONG k_signalMaximum = 1000000;
constexpr int k_createSemaphoreLine = 9;  // line of the error tag

}  // namespace

FMutexWindows::FMutexWindows(std::uint8_t state) : m_section(new CRITICAL_SECTION), m_state(state) {
    InitializeCriticalSection(m_section);
}

FMutexWindows::~FMutexWindows() {
    DeleteCriticalSection(m_section);
    delete m_section;
}

void FMutexWindows::lock() { EnterCriticalSection(m_section); }
bool FMutexWindows::tryLock() { return TryEnterCriticalSection(m_section) != FALSE; }
void FMutexWindows::unlock() { LeaveCriticalSection(m_section); }

FSignalWindows::FSignalWindows() : m_handle(CreateSemaphoreW(nullptr, 0, k_signalMaximum, nullptr)) {
    if (!m_handle) {
        raiseError(beginError(__FILE__, k_createSemaphoreLine) << messageText(19) << u"\n\n"
                                                               << "CreateSemaphore (NULL)");
    }
}

FSignalWindows::~FSignalWindows() { CloseHandle(m_handle); }

void FSignalWindows::release() { ReleaseSemaphore(m_handle, 1, nullptr); }

bool FSignalWindows::wait(DWORD milliseconds) {
    return waitForObject(FErrorReporter::instance(), m_handle, milliseconds);
}

FEventWindows::FEventWindows(bool set) : FMutexWindows(set ? 1 : 0) {
    if (set) m_signal.release();
}

void FEventWindows::set() {
    lock();
    m_state = 1;
    m_signal.release();
    unlock();
}

void FEventWindows::wait() {
    for (;;) {
        lock();
        if (m_state) break;
        unlock();
        m_signal.wait(INFINITE);
    }
    m_state = 0;
    m_signal.release();  // lets another waiter wake and re-check the state
    unlock();
}

FScopedLock::FScopedLock(FMutexWindows& lock, FSignalWindows* signal, bool signalOnExit)
    : m_lock(lock), m_signal(signal), m_signalOnExit(signalOnExit) {
    m_lock.lock();
}

FScopedLock::FScopedLock(FEventWindows& event, bool signalOnExit) : FScopedLock(event, &event.signal(), signalOnExit) {}

FScopedLock::~FScopedLock() {
    if (m_signalOnExit && m_signal) m_signal->release();
    m_lock.unlock();
}
