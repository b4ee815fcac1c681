// X errors as the program meets them on a display that changes under it, on a virtual X server of
// the test's own (Xvfb, which setup installs): a request about a window that is gone is logged and
// the program goes on; a display lost ends the program with a line saying so.
#include "Win32/WindowInternal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Last: the X headers define macros (None, Status, Bool...) nothing above may see.
#include <X11/Xlib.h>

extern char** environ;

namespace {

// An X server of the test's own: it names its display once it takes connections.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int ready[2];
        if (::pipe(ready) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>("Xvfb"),      const_cast<char*>("-displayfd"), const_cast<char*>("3"),
                        const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),        const_cast<char*>("-screen"),
                        const_cast<char*>("0"),         const_cast<char*>("320x240x24"), nullptr};
        const int spawned = posix_spawnp(&m_server, "Xvfb", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ready[1]);
        if (spawned != 0) {
            m_server = 0;
            ::close(ready[0]);
            return;
        }
        // Its number, on a line, once it listens (a server that cannot start says nothing).
        std::string number;
        pollfd wait{ready[0], POLLIN, 0};
        char c = 0;
        while (::poll(&wait, 1, 30000) > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(ready[0]);
        if (!number.empty()) m_name = ":" + number;
    }
    ~VirtualDisplay() { end(); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const char* name() const { return m_name.c_str(); }
    bool started() const { return !m_name.empty(); }
    // The server ends, as a display does that is lost.
    void end() {
        if (m_server == 0) return;
        ::kill(m_server, SIGKILL);
        while (::waitpid(m_server, nullptr, 0) < 0 && errno == EINTR) {}
        m_server = 0;
    }

private:
    pid_t m_server = 0;
    std::string m_name;
};

// A window manager destroys a frame window while the program still asks about it (as SDL's window
// move asks for the coordinates of the window's parent, the manager's frame, with no handler of its
// own), or takes a window out of view while the program gives it the focus: the error is logged
// and the program goes on. Xlib's own handler ended the program then, with its threads running.
TEST(XErrors, ARequestAboutAWindowThatIsGoneIsLoggedAndTheProgramGoesOn) {
    VirtualDisplay server;
    ASSERT_TRUE(server.started()) << "Xvfb did not start";
    win32::window::installXErrorHandlers();
    ::Display* x = XOpenDisplay(server.name());
    ASSERT_NE(x, nullptr);
    const ::Window root = DefaultRootWindow(x);
    const ::Window frame = XCreateSimpleWindow(x, root, 0, 0, 10, 10, 0, 0, 0);
    const ::Window unmapped = XCreateSimpleWindow(x, root, 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(x, frame);
    testing::internal::CaptureStderr();
    int at[2] = {-1, -1};
    ::Window child = 0;
    const bool translated = XTranslateCoordinates(x, frame, root, 0, 0, &at[0], &at[1], &child);
    XSetInputFocus(x, unmapped, RevertToParent, CurrentTime);
    XSync(x, False);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(translated);
    EXPECT_NE(log.find("X error BadWindow"), std::string::npos) << log;
    EXPECT_NE(log.find("(request 40."), std::string::npos) << log;  // X_TranslateCoords
    EXPECT_NE(log.find("X error BadMatch"), std::string::npos) << log;
    EXPECT_NE(log.find("(request 42."), std::string::npos) << log;  // X_SetInputFocus
    // The connection still serves.
    XWindowAttributes attributes{};
    EXPECT_TRUE(XGetWindowAttributes(x, unmapped, &attributes));
    XCloseDisplay(x);
}

// The display is lost (its server ended): nothing of the program's can show any more, and it ends
// at once with a line saying so and exit code 1, without running the destructors of objects its
// other threads still use (where Xlib's own end led to a segmentation fault).
TEST(XErrorsDeathTest, ALostDisplayEndsTheProgramWithALineSayingSo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            VirtualDisplay server;
            if (!server.started()) ::_exit(3);
            win32::window::installXErrorHandlers();
            ::Display* x = XOpenDisplay(server.name());
            if (!x) ::_exit(4);
            server.end();
            XSync(x, False);
            ::_exit(0);
        },
        testing::ExitedWithCode(1), "the connection to the X display is lost; the program ends");
}

}  // namespace
