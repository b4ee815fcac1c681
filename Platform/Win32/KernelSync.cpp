// Critical sections, semaphores, events and mutexes. A named mutex is also a lock file in the
// user's runtime folder, so that its name is shared with the user's other processes.

#include "Win32/KernelInternal.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

// ---------------------------------------------------------------------------------------------
// Critical sections

namespace {

static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::Opaque));
static_assert(alignof(pthread_mutex_t) <= alignof(CRITICAL_SECTION));

pthread_mutex_t* mutexOf(LPCRITICAL_SECTION section) {
    return std::launder(reinterpret_cast<pthread_mutex_t*>(section->Opaque));
}

// How long the display thread waits for a critical section between two looks at its service.
constexpr long k_sectionServeNanoseconds = 5000000;

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(new (section->Opaque) pthread_mutex_t, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    pthread_mutex_t* mutex = mutexOf(section);
    if (pthread_mutex_trylock(mutex) == 0) return;
    if (!win32::isWaitServiceThread()) {
        pthread_mutex_lock(mutex);
        return;
    }
    // The display thread serves while it waits here too, as in its other waits: a thread that
    // shows a box while it holds this section needs the display thread to bring the box up (on
    // Windows the box is that thread's own), and would otherwise never let the section go.
    for (;;) {
        win32::serveWaitServiceIfAsked();
        timespec until{};
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_nsec += k_sectionServeNanoseconds;
        if (until.tv_nsec >= 1000000000L) {
            until.tv_nsec -= 1000000000L;
            ++until.tv_sec;
        }
        const int result = pthread_mutex_timedlock(mutex, &until);
        if (result == 0) return;
        if (result != ETIMEDOUT && result != EINTR) {
            pthread_mutex_lock(mutex);
            return;
        }
    }
}
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    return pthread_mutex_trylock(mutexOf(section)) == 0 ? TRUE : FALSE;
}
void LeaveCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_unlock(mutexOf(section)); }
void DeleteCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_destroy(mutexOf(section)); }

// ---------------------------------------------------------------------------------------------
// Semaphores and events

namespace win32 {
namespace {

class SemaphoreObject : public Waitable {
public:
    SemaphoreObject(LONG count, LONG maximum) : m_count(count), m_maximum(maximum) {}
    bool isSignalledFor(const ThreadObject&) const override { return m_count > 0; }
    bool acquire(ThreadObject&) override {
        --m_count;
        return false;
    }

    LONG m_count;  // (lock)
    const LONG m_maximum;
};

class EventObject : public Waitable {
public:
    EventObject(bool manualReset, bool signalled) : m_manualReset(manualReset), m_signalled(signalled) {}
    bool isSignalledFor(const ThreadObject&) const override { return m_signalled; }
    bool acquire(ThreadObject&) override {
        if (!m_manualReset) m_signalled = false;
        return false;
    }

    const bool m_manualReset;
    bool m_signalled;  // (lock)
};

// Unnamed semaphores and events only: a name would have to be shared with other processes.
bool refuseName(bool named, const char* call) {
    if (!named) return false;
    logKernelFailure(std::string(call) + ": named objects are not supported");
    SetLastError(ERROR_NOT_SUPPORTED);
    return true;
}

HANDLE createSemaphore(LONG initialCount, LONG maximumCount, bool named) {
    if (refuseName(named, "CreateSemaphore")) return nullptr;
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return openHandle(std::make_shared<SemaphoreObject>(initialCount, maximumCount));
}

HANDLE createEvent(BOOL manualReset, BOOL initialState, bool named) {
    if (refuseName(named, "CreateEvent")) return nullptr;
    SetLastError(ERROR_SUCCESS);
    return openHandle(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
}

BOOL setEventState(HANDLE handle, bool signalled) {
    auto event = lookupHandleAs<EventObject>(handle);
    if (!event) return FALSE;
    KernelChange change;
    event->m_signalled = signalled;
    if (signalled) event->wakeWaiters(change);
    return TRUE;
}

}  // namespace
}  // namespace win32

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCWSTR name) {
    return win32::createSemaphore(initialCount, maximumCount, name != nullptr);
}

BOOL ReleaseSemaphore(HANDLE handle, LONG releaseCount, LONG* previousCount) {
    auto semaphore = win32::lookupHandleAs<win32::SemaphoreObject>(handle);
    if (!semaphore) return FALSE;
    if (releaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    win32::KernelChange change;
    if (releaseCount > semaphore->m_maximum - semaphore->m_count) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    if (previousCount) *previousCount = semaphore->m_count;
    semaphore->m_count += releaseCount;
    semaphore->wakeWaiters(change);
    return TRUE;
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
    return win32::createEvent(manualReset, initialState, name != nullptr);
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    return win32::createEvent(manualReset, initialState, name != nullptr);
}

BOOL SetEvent(HANDLE event) { return win32::setEventState(event, true); }
BOOL ResetEvent(HANDLE event) { return win32::setEventState(event, false); }

// ---------------------------------------------------------------------------------------------
// Mutexes

namespace win32 {

class MutexObject : public Waitable {
public:
    ~MutexObject() override {
        std::lock_guard guard(kernelMutex());
        forgetOwner();
    }
    bool isSignalledFor(const ThreadObject& thread) const override { return m_owner == 0 || m_owner == thread.m_id; }
    bool acquire(ThreadObject& thread) override {
        const bool abandoned = std::exchange(m_abandoned, false);
        if (m_owner != thread.m_id) {
            m_owner = thread.m_id;
            m_ownerThread = &thread;
            thread.m_ownedMutexes.push_back(this);
        }
        ++m_recursion;
        return abandoned;
    }
    // Inside a change: the owner lets go (released, or ended: `abandoned`).
    void free(KernelChange& change, bool abandoned) {
        forgetOwner();
        m_owner = 0;
        m_recursion = 0;
        m_abandoned = abandoned;
        wakeWaiters(change);
    }

    DWORD m_owner = 0;  // (lock) id of the owning thread, 0 when free
    DWORD m_recursion = 0;  // (lock)

private:
    void forgetOwner() {
        if (!m_ownerThread) return;
        auto& owned = m_ownerThread->m_ownedMutexes;
        owned.erase(std::remove(owned.begin(), owned.end(), this), owned.end());
        m_ownerThread = nullptr;
    }

    ThreadObject* m_ownerThread = nullptr;  // (lock) the owner's record while it holds the mutex
    bool m_abandoned = false;  // (lock) the last owner ended without releasing
};

void abandonMutexes(KernelChange& change, ThreadObject& thread) {
    while (!thread.m_ownedMutexes.empty()) thread.m_ownedMutexes.back()->free(change, true);
}

namespace {

// The user's runtime folder: $XDG_RUNTIME_DIR, else a private folder of the user under /tmp.
// Empty when neither can be used safely.
std::string runtimeFolder() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (xdg && xdg[0] == '/' && stat(xdg, &info) == 0 && S_ISDIR(info.st_mode)) return xdg;

    const std::string folder = "/tmp/runtime-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 077) != 0) {
        logKernelFailure(folder + " is not a private folder of this user");
        return {};
    }
    return folder;
}

// A file name for a mutex name: letters, digits, '-' and '_' stay; every other byte is %XX.
std::string lockFileName(const std::string& name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + ".mutex";
}

int openLockFile(const std::string& path) {
    return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

int lockFile(int fd, int operation) {
    int rc;
    do {
        rc = flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

class NamedMutexObject;

struct NamedMutexRegistry {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<NamedMutexObject>> byName;
};

NamedMutexRegistry& namedMutexes() {
    static NamedMutexRegistry* instance = new NamedMutexRegistry;
    return *instance;
}

// Every process with a handle to the name holds a shared lock on its file; the one that finds no
// other holder (its exclusive try succeeds) created it. Creators take turns through the gate
// file, so that the try and the step down to shared are seen together.
class NamedMutexObject : public MutexObject {
public:
    NamedMutexObject(std::string name, int fd) : m_name(std::move(name)), m_fd(fd) {}
    ~NamedMutexObject() override {
        NamedMutexRegistry& registry = namedMutexes();
        std::lock_guard guard(registry.lock);
        close(m_fd);
        auto it = registry.byName.find(m_name);
        if (it != registry.byName.end() && it->second.expired()) registry.byName.erase(it);
    }

private:
    const std::string m_name;
    const int m_fd;
};

DWORD errorFromErrno(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case ENAMETOOLONG:
            return ERROR_INVALID_PARAMETER;
        default:
            return ERROR_GEN_FAILURE;
    }
}

// Under the registry lock. Sets *existed when another process holds the name.
int openSharedName(const std::string& name, bool* existed) {
    const std::string folder = runtimeFolder();
    if (folder.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    const std::string path = folder + "/" + lockFileName(name);
    const int gate = openLockFile(path + "-gate");
    if (gate < 0 || lockFile(gate, LOCK_EX) != 0) {
        const int error = errno;
        if (gate >= 0) close(gate);
        logKernelFailure("CreateMutex: cannot lock " + path + "-gate");
        SetLastError(errorFromErrno(error));
        return -1;
    }
    int fd = openLockFile(path);
    const int error = errno;
    if (fd >= 0) {
        *existed = lockFile(fd, LOCK_EX | LOCK_NB) != 0;
        if (lockFile(fd, LOCK_SH | LOCK_NB) != 0) {
            close(fd);
            fd = -1;
        }
    }
    close(gate);
    if (fd < 0) {
        logKernelFailure("CreateMutex: cannot lock " + path);
        SetLastError(errorFromErrno(error));
    }
    return fd;
}

HANDLE createMutex(BOOL initialOwner, const std::string* name) {
    std::shared_ptr<MutexObject> mutex;
    bool existed = false;
    if (!name) {
        mutex = std::make_shared<MutexObject>();
    } else {
        NamedMutexRegistry& registry = namedMutexes();
        std::lock_guard guard(registry.lock);
        auto& entry = registry.byName[*name];
        std::shared_ptr<NamedMutexObject> named = entry.lock();
        if (named) {
            existed = true;
        } else {
            const int fd = openSharedName(*name, &existed);
            if (fd < 0) {
                registry.byName.erase(*name);
                return nullptr;
            }
            named = std::make_shared<NamedMutexObject>(*name, fd);
            entry = named;
        }
        mutex = std::move(named);
    }
    if (initialOwner && !existed) {
        std::shared_ptr<ThreadObject> self = currentThread();
        std::lock_guard guard(kernelMutex());
        mutex->acquire(*self);
    }
    HANDLE handle = openHandle(mutex);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

}  // namespace
}  // namespace win32

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
    if (!name) return win32::createMutex(initialOwner, nullptr);
    const std::string text = win32::utf::wideToUtf8(name);
    return win32::createMutex(initialOwner, &text);
}

BOOL ReleaseMutex(HANDLE handle) {
    auto mutex = win32::lookupHandleAs<win32::MutexObject>(handle);
    if (!mutex) return FALSE;
    const DWORD self = GetCurrentThreadId();
    win32::KernelChange change;
    if (mutex->m_owner != self) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--mutex->m_recursion == 0) mutex->free(change, false);
    return TRUE;
}
