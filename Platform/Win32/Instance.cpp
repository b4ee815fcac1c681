// Windows of other processes: every registered class listens on a per-user local socket named
// after it, so that FindWindow in another process of the same user finds the class's windows and
// SendMessage(WM_COPYDATA) reaches their window procedure on the window's own thread.
//
// Requests and answers are fixed little records (host byte order, both ends are on this machine):
//   request:  magic, operation, window handle, then for "find" a title length and title (length
//             k_anyTitle for any title), for "copy data" the tag, byte count and bytes
//   answer:   status, value (window handle or the procedure's result), process id, thread id
#include "Posix/WholeTransfer.h"
#include "Win32/WindowInternal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace win32::window {

namespace {

constexpr std::uint32_t k_magic = 0x57434C53;  // request marker
constexpr std::uint32_t k_find = 1;
constexpr std::uint32_t k_copyData = 2;
constexpr std::uint32_t k_raise = 3;
constexpr std::uint32_t k_anyTitle = 0xFFFFFFFFu;
constexpr std::uint32_t k_maxTitleBytes = 4096;
// How long a connection, a request or an answer that needs no window procedure may take: the
// other program's listener answers at once unless it hangs (or its queue is full and nobody
// takes from it), and a start that looks for a running copy must not wait on such a one for long.
constexpr int k_peerTimeoutMilliseconds = 1000;
// How long a sending thread waits for the other program's window procedure, serving what is
// sent to it meanwhile, and how often it looks at its own queue while it waits.
constexpr int k_sendAnswerMilliseconds = 5000;
constexpr int k_servePollMilliseconds = 5;

// Tests shorten both waits (0: as above).
std::atomic<int> g_peerTimeoutForTest{0};
int peerTimeout() { return g_peerTimeoutForTest ? g_peerTimeoutForTest.load() : k_peerTimeoutMilliseconds; }
int sendAnswerTimeout() { return g_peerTimeoutForTest ? g_peerTimeoutForTest.load() : k_sendAnswerMilliseconds; }
// How long the listener lets its window's thread take a message: less than the sender waits, so
// that the sender hears "busy" rather than nothing.
DWORD listenerSendTimeout() { return static_cast<DWORD>(sendAnswerTimeout() * 4 / 5); }
DWORD listenerRaiseTimeout() { return static_cast<DWORD>(peerTimeout() / 2); }

// busy: the window's thread did not take the message in time (it was withdrawn, undelivered).
// timedOut and unreachable are never sent: the asking side's own outcomes.
enum Status : std::uint32_t { found = 0, noWindow = 1, refused = 2, timedOut = 3, unreachable = 4, busy = 5 };

struct Answer {
    std::uint32_t status = refused;
    std::uint64_t value = 0;
    std::uint32_t process = 0;
    std::uint32_t thread = 0;
};

template <typename T>
void append(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
bool readValue(int fd, T* value) {
    return posix::receiveAll(fd, value, sizeof *value);
}

void setTimeouts(int fd, int milliseconds) {
    timeval tv{milliseconds / 1000, (milliseconds % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Says once per socket that the program behind it does not answer.
void reportSilentPeer(const std::string& path, const char* what) {
    static std::mutex lock;
    static std::set<std::string> reported;
    std::lock_guard guard(lock);
    if (reported.insert(path).second) logLine(std::string("the program listening on ") + path + " " + what);
}

// Only processes of the same user may talk to each other.
bool peerIsSameUser(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
}

// The folder of the sockets: the user's runtime folder, or a private folder under /tmp.
std::string socketFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (runtime && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)) return runtime;
    const std::string folder = "/tmp/win32-windows-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077)) {
        logLine("refusing the socket folder " + folder + ": not a private folder of this user");
        return {};
    }
    return folder;
}

bool addressOf(const std::string& path, sockaddr_un* address) {
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address->sun_path) return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

int connectTo(const std::string& path) {
    sockaddr_un address;
    if (!addressOf(path, &address)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // The send time-out bounds the connection too: a listener whose queue is full and never
    // taken from would otherwise hold the caller for good.
    setTimeouts(fd, peerTimeout());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINPROGRESS)
            reportSilentPeer(path, "takes no connection: it is taken for gone");
        ::close(fd);
        return -1;
    }
    if (!peerIsSameUser(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Waits until the answer starts to arrive, at most k_sendAnswerMilliseconds, running the work
// other threads send to this one meanwhile (the peer's procedure may itself send to us). True
// when there is something to read.
bool awaitAnswer(int fd) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(sendAnswerTimeout());
    for (;;) {
        handleSentMessages();
        pollfd one{fd, POLLIN, 0};
        const int ready = ::poll(&one, 1, k_servePollMilliseconds);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
        if (Clock::now() >= deadline) return false;
    }
}

// Sends a request and reads the answer; `wait` says whether the answer may take longer (the
// other program's window procedure runs before it comes). A peer that does not answer in time
// counts as no window, with ERROR_TIMEOUT.
Answer ask(const std::string& path, const std::string& request, bool wait) {
    Answer answer;
    const int fd = connectTo(path);
    if (fd < 0) {
        answer.status = unreachable;
        return answer;
    }
    if (wait && (!posix::sendAll(fd, request.data(), request.size()) || !awaitAnswer(fd))) {
        logLine("a window of another process did not answer in time");
        ::close(fd);
        SetLastError(ERROR_TIMEOUT);
        answer.status = timedOut;
        return answer;
    }
    errno = 0;
    if ((!wait && !posix::sendAll(fd, request.data(), request.size())) || !readValue(fd, &answer.status) ||
        !readValue(fd, &answer.value) || !readValue(fd, &answer.process) || !readValue(fd, &answer.thread)) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) reportSilentPeer(path, "does not answer: it is taken for gone");
        answer = Answer{};
        answer.status = unreachable;
    }
    ::close(fd);
    return answer;
}

bool titleMatches(const std::string& title, const std::string* wanted) {
    return !wanted || sameNameIgnoringCase(title, *wanted);
}

// A local window of the class (by handle when one is given).
std::shared_ptr<Window> classWindow(const std::string& className, HWND handle, const std::string* title) {
    std::lock_guard guard(windowLock());
    for (const auto& w : localWindowsLocked()) {
        if (!sameNameIgnoringCase(w->windowClass->name, className)) continue;
        if (handle && w->handle != handle) continue;
        if (!titleMatches(w->title, title)) continue;
        return w;
    }
    return nullptr;
}

class Listener {
public:
    Listener(std::string className, std::string path, int fd)
        : m_className(std::move(className)), m_path(std::move(path)), m_fd(fd) {
        if (::pipe2(m_wake, O_CLOEXEC) != 0) m_wake[0] = m_wake[1] = -1;
        m_thread = std::thread([this] { run(); });
    }

    // Stops listening. `serveSends`: the listener may be waiting for a message it sent to the
    // stopping thread, which therefore keeps handling such messages until the listener ends.
    void stop(bool serveSends) {
        if (m_wake[1] >= 0) {
            const char stop = 1;
            [[maybe_unused]] ssize_t n = ::write(m_wake[1], &stop, 1);
        }
        while (serveSends && !m_finished) {
            handleSentMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (m_thread.joinable()) m_thread.join();
    }

    ~Listener() {
        stop(false);
        ::close(m_fd);
        ::unlink(m_path.c_str());
        for (int fd : m_wake) {
            if (fd >= 0) ::close(fd);
        }
    }

private:
    void run() {
        struct Finished {
            std::atomic<bool>& flag;
            ~Finished() { flag = true; }
        } finished{m_finished};
        for (;;) {
            pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            if (::poll(fds, m_wake[0] >= 0 ? 2 : 1, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents) return;
            if (!(fds[0].revents & POLLIN)) continue;
            const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            if (peerIsSameUser(client)) {
                setTimeouts(client, peerTimeout());
                serve(client);
            }
            ::close(client);
        }
    }

    void serve(int fd) {
        std::uint32_t magic, operation;
        std::uint64_t handleValue;
        if (!readValue(fd, &magic) || magic != k_magic || !readValue(fd, &operation) || !readValue(fd, &handleValue)) {
            return;
        }
        const HWND handle = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handleValue));
        Answer answer;
        answer.process = static_cast<std::uint32_t>(::getpid());
        switch (operation) {
            case k_find: {
                std::uint32_t length;
                if (!readValue(fd, &length)) return;
                std::string title;
                if (length != k_anyTitle) {
                    if (length > k_maxTitleBytes) break;
                    title.resize(length);
                    if (!posix::receiveAll(fd, title.data(), length)) return;
                }
                auto w = classWindow(m_className, nullptr, length == k_anyTitle ? nullptr : &title);
                answer.status = w ? found : noWindow;
                if (w) {
                    answer.value = reinterpret_cast<std::uintptr_t>(w->handle);
                    answer.thread = w->threadId;
                }
                break;
            }
            case k_copyData: {
                std::uint64_t tag;
                std::uint32_t size;
                if (!readValue(fd, &tag) || !readValue(fd, &size)) return;
                if (size > k_maxCopyDataBytes) {
                    logLine("refused a copy-data message of " + std::to_string(size) + " bytes");
                    break;  // answered as refused; the payload is never read
                }
                std::vector<BYTE> data(size);
                if (size && !posix::receiveAll(fd, data.data(), size)) return;
                if (!classWindow(m_className, handle, nullptr)) {
                    answer.status = noWindow;
                    break;
                }
                COPYDATASTRUCT cds{static_cast<ULONG_PTR>(tag), size, size ? data.data() : nullptr};
                // The window's thread may be held for long (its program's start-up box waits for
                // the player): a message it has not taken in time is withdrawn, so that this
                // listener goes on answering the program's other callers.
                LRESULT result = 0;
                if (!sendMessageWithin(handle, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), listenerSendTimeout(),
                                       result)) {
                    answer.status = classWindow(m_className, handle, nullptr) ? busy : noWindow;
                    break;
                }
                answer.value = static_cast<std::uint64_t>(result);
                answer.status = found;
                break;
            }
            case k_raise: {
                // Waited for within the time the asker waits for any answer, for the same reason.
                const auto w = classWindow(m_className, handle, nullptr);
                BOOL raised = FALSE;
                if (!w) {
                    answer.status = noWindow;
                } else if (!runOnThreadWithin(
                               w->threadId, [&] { raised = SetForegroundWindow(handle); }, listenerRaiseTimeout())) {
                    answer.status = busy;
                } else {
                    answer.status = raised ? found : noWindow;
                }
                break;
            }
        }
        posix::sendAll(fd, &answer.status, sizeof answer.status) &&
            posix::sendAll(fd, &answer.value, sizeof answer.value) &&
            posix::sendAll(fd, &answer.process, sizeof answer.process) &&
            posix::sendAll(fd, &answer.thread, sizeof answer.thread);
    }

    std::string m_className;
    std::string m_path;
    int m_fd;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

struct Listeners {
    std::mutex lock;
    std::map<std::string, std::unique_ptr<Listener>> byPath;
};

Listeners& listeners() {
    static Listeners instance;  // stops the listeners at exit
    return instance;
}

bool listensFor(const std::string& path) {
    std::lock_guard guard(listeners().lock);
    return listeners().byPath.count(path) != 0;
}

std::string request(std::uint32_t operation, std::uint64_t handle) {
    std::string out;
    append(out, k_magic);
    append(out, operation);
    append(out, handle);
    return out;
}

HWND findWindow(const std::string& className, const std::string* title) {
    if (auto w = classWindow(className, nullptr, title)) return w->handle;
    const std::string path = classSocketPath(className);
    if (path.empty() || listensFor(path)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return findWindowThroughSocket(className, title ? title->c_str() : nullptr);
}

// FindWindow with narrow or wide text; the class may be given by its atom.
template <typename Char>
HWND findWindowByText(const Char* className, const Char* windowName) {
    if (!className) return nullptr;
    std::string name;
    if (IS_INTRESOURCE(className)) {
        auto c = lookupClass({}, static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className)));
        if (!c) return nullptr;
        name = c->name;
    } else {
        name = toUtf8(className);
    }
    const std::string title = windowName ? toUtf8(windowName) : std::string();
    return findWindow(name, windowName ? &title : nullptr);
}

std::string lowered(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

void setPeerTimeoutForTest(int milliseconds) { g_peerTimeoutForTest = milliseconds; }

std::string classSocketPath(const std::string& className) {
    const std::string folder = socketFolder();
    if (folder.empty()) return {};
    // Class names compare without case; anything but plain characters is escaped.
    std::string name;
    for (unsigned char c : lowered(className)) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.') {
            name += static_cast<char>(c);
        } else {
            static const char k_hex[] = "0123456789abcdef";
            name += '%';
            name += k_hex[c >> 4];
            name += k_hex[c & 15];
        }
    }
    return folder + "/window-class-" + name + ".sock";
}

void startClassListener(const std::string& className) {
    const std::string path = classSocketPath(className);
    sockaddr_un address;
    if (!addressOf(path, &address)) {
        logLine("no socket for window class " + className + ": path unusable");
        return;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno == EADDRINUSE) {
        const int other = connectTo(path);
        if (other >= 0) {
            // Another process of this user serves the class; its windows stay the ones found.
            ::close(other);
            ::close(fd);
            return;
        }
        ::unlink(path.c_str());  // left behind by a process that ended
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            logLine("cannot listen for window class " + className + ": " + std::strerror(errno));
            ::close(fd);
            return;
        }
    }
    ::chmod(path.c_str(), 0600);
    if (::listen(fd, 8) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return;
    }
    std::lock_guard guard(listeners().lock);
    listeners().byPath[path] = std::make_unique<Listener>(className, path, fd);
}

void stopClassListener(const std::string& className) {
    std::unique_ptr<Listener> stopped;
    {
        std::lock_guard guard(listeners().lock);
        auto it = listeners().byPath.find(classSocketPath(className));
        if (it == listeners().byPath.end()) return;
        stopped = std::move(it->second);
        listeners().byPath.erase(it);
    }
    stopped->stop(true);
}

HWND findWindowThroughSocket(const std::string& className, const char* title) {
    const std::string path = classSocketPath(className);
    if (path.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    std::string r = request(k_find, 0);
    if (title) {
        const std::string text = title;
        append(r, static_cast<std::uint32_t>(text.size()));
        r += text;
    } else {
        append(r, k_anyTitle);
    }
    const Answer a = ask(path, r, false);
    if (a.status != found) {
        // A program that answers for the class is there, only without the window (yet).
        SetLastError(a.status == noWindow ? ERROR_NOT_READY : ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return addRemoteWindow(path, a.value, a.process, a.thread);
}

LRESULT sendRemote(const Window& window, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_COPYDATA) {
        logLine("only WM_COPYDATA is sent to windows of other processes");
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!cds || cds->cbData > k_maxCopyDataBytes || (cds->cbData && !cds->lpData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string r = request(k_copyData, window.remoteHandle);
    append(r, static_cast<std::uint64_t>(cds->dwData));
    append(r, static_cast<std::uint32_t>(cds->cbData));
    r.append(static_cast<const char*>(cds->lpData), cds->cbData);
    const Answer a = ask(window.socketPath, r, true);
    if (a.status == timedOut) return 0;  // ERROR_TIMEOUT is set
    if (a.status == busy) {
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    if (a.status != found) {
        SetLastError(a.status == refused ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<LRESULT>(a.value);
}

bool raiseRemote(const Window& window) {
    return ask(window.socketPath, request(k_raise, window.remoteHandle), false).status == found;
}

}  // namespace win32::window

using namespace win32::window;

HWND FindWindowA(LPCSTR className, LPCSTR windowName) { return findWindowByText(className, windowName); }
