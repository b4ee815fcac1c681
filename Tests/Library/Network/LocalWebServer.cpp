/*
 * Starts lighttpd on a socket the test already holds and talks to it over plain loopback
 * connections. The constructor prepares the folder and configuration, spawns a shell that watches
 * over the server, and fetches a small file to prove that it answers. A failed step leaves its
 * reason in m_error and skips the rest, so callers check error() before using the server. Files
 * and scripts can be added while it runs, as they are written into the folder it serves. The
 * destructor closes the pipe first and then waits for the shell.
 */
#include "Library/Network/LocalWebServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

extern char** environ;

namespace nettesting {

namespace {

const char k_server[] = "/usr/sbin/lighttpd";

// The server reads its listening socket from descriptor 3 (socket activation, which wants its own
// process id beside it); the watching shell starts it, then waits on its standard input, the
// test's pipe, and ends the server when that closes.
const char k_watcher[] =
    "/bin/sh -c 'LISTEN_PID=$$ LISTEN_FDS=1 exec \"$0\" -D -f \"$1\"' \"$0\" \"$1\" & server=$!\n"
    "read line\n"
    "kill $server\n"
    "wait $server\n";

// The caller's lines go last, after the modules they may need have been loaded.
std::string configuration(const std::filesystem::path& root, const std::string& added) {
    std::string text = "server.document-root = \"" + root.string() +
                       "\"\n"
                       "server.modules = (\"mod_cgi\", \"mod_proxy\", \"mod_setenv\")\n"
                       "server.systemd-socket-activation = \"enable\"\n"
                       "server.pid-file = \"\"\n"
                       // A CGI answer goes out as the script writes it, hence chunked.
                       "server.stream-response-body = 2\n"
                       // Idle connections stay open longer than any exchange's time-out.
                       "server.max-keep-alive-idle = 120\n"
                       "cgi.assign = (\".cgi\" => \"\")\n"
                       // Scripts see the query as the client sent it.
                       "server.http-parseopts = (\"url-normalize\" => \"disable\")\n";
    // Only a server started as root can change its user, so these lines are left out otherwise.
    if (::geteuid() == 0) text += "server.username = \"nobody\"\nserver.groupname = \"nogroup\"\n";
    return text + added + "\n";
}

// Replaces the mode outright, whatever the umask gave: 0744 for a plain file, 0755 when others
// must run it or enter it as a folder.
void readable(const std::filesystem::path& path, bool executable) {
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                  std::filesystem::perms::others_read |
                  (executable ? std::filesystem::perms::group_exec | std::filesystem::perms::others_exec
                              : std::filesystem::perms::none));
}

}  // namespace

LocalWebServer::LocalWebServer(const std::string& added) {
    if (!std::filesystem::exists(k_server)) {
        m_error = k_server;
        m_error += " is missing: scripts/setup installs it";
        return;
    }
    if (!m_socket.listening()) {
        m_error = "no loopback port";
        return;
    }
    // The unprivileged server reads the folder and runs its scripts.
    readable(m_root.path(), true);
    // Started as root it runs as "nobody", which must reach the folder too.
    for (std::filesystem::path up = m_root.path().parent_path(); ::geteuid() == 0 && up != up.root_path();
         up = up.parent_path()) {
        // Passing through a folder needs only the execute bit for others: 0711 is enough, 0700 is
        // not. The walk starts at the parent, as the folder itself has just been set to 0755.
        if ((std::filesystem::status(up).permissions() & std::filesystem::perms::others_exec) ==
            std::filesystem::perms::none) {
            m_error = up.string() + " is closed to other users, so the server cannot read its folder: set TMPDIR";
            return;
        }
    }
    std::filesystem::create_directory(m_root / "cgi-bin");
    readable(m_root / "cgi-bin", true);
    const std::string config = m_root.write("lighttpd.conf", configuration(m_root.path(), added)).string();
    const std::string logFile = (m_root / "server.log").string();
    addFile("ready.txt", "ready\n");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipe's reading end becomes the shell's standard input, and the listener takes the number
    // 3 that socket activation expects.
    posix_spawn_file_actions_adddup2(&actions, m_socket.stopSignal(), 0);
    posix_spawn_file_actions_adddup2(&actions, m_socket.listener(), 3);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added, so descriptor 1 is already the log when 2 is
    // made a copy of it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // After "-c" and the script, the next two arguments become $0 and $1: the server's path and
    // its configuration file. The inner shell gets them the same way and replaces itself by exec,
    // so the process id in LISTEN_PID, and the one the outer shell later kills, is the server's
    // own.
    const char* argv[] = {"/bin/sh", "-c", k_watcher, k_server, config.c_str(), nullptr};
    pid_t watcher = -1;
    const int spawned = posix_spawn(&watcher, "/bin/sh", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        m_error = "the server cannot be started";
        return;
    }
    // Kept before the first fetch, so that the destructor also waits for a server that never
    // answered.
    m_watcher = watcher;
    // Needs no retry while the server starts: the socket is already listening, so the connection
    // queues until it is accepted.
    const std::string ready = fetch("GET /ready.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "ready\n");
    if (ready.find("200 OK") == std::string::npos) m_error = "the server does not answer:\n" + ready + "\n" + log();
}

LocalWebServer::~LocalWebServer() {
    // Closing the pipe ends the watching shell's read: it stops the server and waits for it.
    m_socket.close();
    // Without a started shell the value is still -1, which waitpid would take as any child of the
    // test program.
    if (m_watcher > 0) {
        int status = 0;
        (void)::waitpid(m_watcher, &status, 0);
    }
}

void LocalWebServer::addFile(const std::string& name, const std::string& bytes) const {
    readable(m_root.write(name, bytes), false);
}

// The name should end in ".cgi", the ending the configuration assigns to CGI.
void LocalWebServer::addScript(const std::string& name, const std::string& text) const {
    readable(m_root.write("cgi-bin/" + name, text), true);
}

// Opens a new connection for each call. If connecting or sending fails, the result is empty.
std::string LocalWebServer::fetch(const std::string& request, const std::string& until) const {
    const int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port());
    std::string answer;
    if (connection >= 0 && ::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(connection, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Searches everything received so far, so an ending split over two reads is still found.
        // Bytes that arrive in the same read after it are kept too.
        while (answer.find(until) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd entry{connection, POLLIN, 0};
            // The ten seconds cover the whole answer, not each read: after 600 ms, poll may wait
            // at most another 9400.
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[4096];
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            // Zero means the server closed the connection, a negative value an error; what came
            // before is still returned.
            if (n <= 0) break;
            answer.append(buffer, static_cast<std::size_t>(n));
        }
    }
    if (connection >= 0) ::close(connection);
    return answer;
}

std::string LocalWebServer::log() const { return testsupport::readFile(m_root / "server.log"); }

}  // namespace nettesting
