// The C library's sockets come before the Win32 headers (WinSock.h then stays out of the way).
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "Support/WindowTesting.h"

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace windowtest {
namespace {

// Runs `work` on a thread of its own while this (the window's) thread pumps its messages.
template <typename Work>
void whilePumping(Work work) {
    std::atomic<bool> done{false};
    std::thread other([&] {
        work();
        done = true;
    });
    MSG m;
    while (!done) {
        if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&m);
        } else {
            std::this_thread::yield();
        }
    }
    other.join();
}

TEST_F(WindowTest, CopyDataFromAnotherProcessReachesTheWindowThread) {
    const DWORD self = win32::window::currentThreadId();
    EXPECT_EQ(FindWindowA(k_class, nullptr), m_window);  // in this process
    EXPECT_EQ(FindWindowA(k_class, "Other title"), nullptr);
    EXPECT_EQ(FindWindowA("NoSuchClass", nullptr), nullptr);
    recorder().copyDataAnswer = 0;
    showAndSettle();
    ShowWindow(m_window, SW_MINIMIZE);  // not in the foreground
    ASSERT_EQ(GetForegroundWindow(), nullptr);

    const std::u16string text = u"-play \u00e9t\u00e9";  // sent with its terminator, as UTF-16
    HWND remote = nullptr;
    LRESULT answer = -1;
    DWORD remoteProcess = 0, remoteThread = 0;
    whilePumping([&] {
        // Through the class socket, as another process of the same user does.
        remote = win32::window::findWindowThroughSocket("windowtestCLASS", nullptr);
        if (!remote) return;
        remoteThread = GetWindowThreadProcessId(remote, &remoteProcess);
        COPYDATASTRUCT cds{1, static_cast<DWORD>((text.size() + 1) * 2), const_cast<char16_t*>(text.c_str())};
        answer = SendMessageA(remote, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
        SetForegroundWindow(remote);
    });
    ASSERT_NE(remote, nullptr);
    EXPECT_NE(remote, m_window);
    EXPECT_EQ(remoteThread, self);
    EXPECT_EQ(remoteProcess, static_cast<DWORD>(getpid()));
    EXPECT_EQ(answer, 0);
    const auto copies = recorded(WM_COPYDATA);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].thread, self);
    EXPECT_EQ(recorder().copyDataTag, 1u);
    ASSERT_EQ(recorder().copyData.size(), (text.size() + 1) * 2);
    EXPECT_EQ(std::memcmp(recorder().copyData.data(), text.c_str(), recorder().copyData.size()), 0);
    EXPECT_EQ(GetForegroundWindow(), m_window);

    // The procedure's answer goes back to the sender.
    recorder().copyDataAnswer = 5;
    whilePumping([&] {
        COPYDATASTRUCT empty{2, 0, nullptr};
        answer = SendMessageA(remote, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&empty));
    });
    EXPECT_EQ(answer, 5);
    EXPECT_EQ(recorder().copyDataTag, 2u);
    EXPECT_TRUE(recorder().copyData.empty());
}

TEST_F(WindowTest, AThreadWaitingForAnotherProcessServesWhatIsSentToItMeanwhile) {
    // The window's own thread sends to its window the way another process would: the delivery
    // comes back to this thread, as it does when two programs send to each other at once.
    const DWORD self = win32::window::currentThreadId();
    HWND remote = nullptr;
    whilePumping([&] { remote = win32::window::findWindowThroughSocket(k_class, nullptr); });
    ASSERT_NE(remote, nullptr);
    recorder().copyDataAnswer = 3;
    char payload[] = "abc";
    COPYDATASTRUCT cds{7, 3, payload};
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(SendMessageA(remote, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 3);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    const auto copies = recorded(WM_COPYDATA);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].thread, self);
    EXPECT_EQ(recorder().copyDataTag, 7u);
}

TEST_F(WindowTest, ASendToAProcessThatNeverAnswersGivesUpWithATimeout) {
    // A peer that finds its window but never answers a copy-data request.
    const std::string path = win32::window::classSocketPath("HungPeerClass");
    ::unlink(path.c_str());
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 4), 0);
    std::vector<int> held;
    std::thread peer([&] {
        for (int i = 0; i < 2; ++i) {
            const int client = ::accept(server, nullptr, nullptr);
            if (client < 0) return;
            held.push_back(client);
            char header[4 + 4 + 8 + 4];
            if (i == 0 && ::recv(client, header, sizeof header, MSG_WAITALL) == sizeof header) {
                std::string answer;
                auto put = [&](auto v) { answer.append(reinterpret_cast<const char*>(&v), sizeof v); };
                put(std::uint32_t{0});
                put(std::uint64_t{0x1234});
                put(static_cast<std::uint32_t>(getpid()));
                put(std::uint32_t{1});
                [[maybe_unused]] ssize_t n = ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
        }
    });
    const HWND hung = win32::window::findWindowThroughSocket("HungPeerClass", nullptr);
    ASSERT_NE(hung, nullptr);
    char payload[] = "abc";
    COPYDATASTRUCT cds{1, 3, payload};
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(SendMessageA(hung, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    peer.join();
    for (int fd : held) ::close(fd);
    ::close(server);
    ::unlink(path.c_str());
}

struct RawReply {
    std::uint32_t status = 99;
    std::uint64_t value = 0;
};

// Speaks to the class socket directly, the way a hostile or broken peer might.
RawReply rawCopyData(const std::string& path, HWND window, std::uint32_t announced, const std::string& payload) {
    RawReply reply;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return reply;
    }
    const timeval patience{5, 0};  // a listener that never answers reads as status 99
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    std::string request;
    auto put = [&](auto v) { request.append(reinterpret_cast<const char*>(&v), sizeof v); };
    put(std::uint32_t{0x57434C53});
    put(std::uint32_t{2});
    put(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(window)));
    put(std::uint64_t{1});
    put(announced);
    request += payload;
    [[maybe_unused]] ssize_t sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    if (::recv(fd, &reply.status, sizeof reply.status, MSG_WAITALL) != sizeof reply.status) reply.status = 99;
    [[maybe_unused]] ssize_t got = ::recv(fd, &reply.value, sizeof reply.value, MSG_WAITALL);
    ::close(fd);
    return reply;
}

TEST_F(WindowTest, BadCopyDataFromAPeerIsRefusedWithoutDelivery) {
    const std::string path = win32::window::classSocketPath(k_class);
    RawReply oversized, truncated, unknownWindow;
    whilePumping([&] {
        oversized = rawCopyData(path, m_window, win32::window::k_maxCopyDataBytes + 1, "abc");
        truncated = rawCopyData(path, m_window, 100, "only ten b");
        unknownWindow = rawCopyData(path, reinterpret_cast<HWND>(0x4444), 3, "abc");
    });
    EXPECT_EQ(oversized.status, 2u);  // refused before any payload is read
    EXPECT_EQ(truncated.status, 99u);  // the connection is dropped
    EXPECT_EQ(unknownWindow.status, 1u);  // no such window
    EXPECT_TRUE(recorded(WM_COPYDATA).empty());

    // The listener still serves well-formed requests afterwards.
    RawReply good;
    whilePumping([&] { good = rawCopyData(path, m_window, 3, "abc"); });
    EXPECT_EQ(good.status, 0u);
    EXPECT_EQ(recorded(WM_COPYDATA).size(), 1u);
}

// The window's thread is held (its program shows a box at start-up and takes no messages): a
// copy-data request is answered "busy" (5) once the listener has waited its time, the message is
// withdrawn and never delivered late, and the listener goes on answering other callers.
TEST_F(WindowTest, AHeldWindowThreadLeavesItsListenerFreeAndGetsNothingLate) {
    const std::string path = win32::window::classSocketPath(k_class);
    win32::window::setPeerTimeoutForTest(20);
    // This thread owns the window and does not pump while it asks.
    const RawReply held = rawCopyData(path, m_window, 3, "abc");
    // The listener answers the next caller within the usual time (a busy machine may not run it
    // within the shortened one).
    win32::window::setPeerTimeoutForTest(0);
    const HWND found = win32::window::findWindowThroughSocket(k_class, nullptr);
    EXPECT_EQ(held.status, 5u);
    EXPECT_NE(found, nullptr);
    pump();
    EXPECT_TRUE(recorded(WM_COPYDATA).empty());
}

TEST_F(WindowTest, ClassSocketIsGoneOnceTheClassIsUnregistered) {
    const std::string path = win32::window::classSocketPath(k_class);
    EXPECT_EQ(access(path.c_str(), F_OK), 0);
    DestroyWindow(m_window);
    HWND found = reinterpret_cast<HWND>(1);
    whilePumping([&] { found = win32::window::findWindowThroughSocket(k_class, nullptr); });
    EXPECT_EQ(found, nullptr);  // the class is served but has no window
    ASSERT_TRUE(UnregisterClassA(k_class, nullptr));
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = recordingProc;
    wc.lpszClassName = k_class;
    ASSERT_NE(RegisterClassExA(&wc), 0);  // registered again for the fixture's tear-down
}

}  // namespace
}  // namespace windowtest
