// A lobby server on loopback for the lobby's tests: accounts, the main lobby and rooms,
// participation with join and leave notices, message delivery to a gathering's participants,
// friends, account names and creation, the lobby's own protocol (102, methods 1 to 8), a probe
// switch and fault injection (refused logins, dropped responses, responses of unknown methods, a
// server that stops reading).
// One thread serves every connection; the test's thread reads and changes the state through the
// calls below. Its interface uses no socket names.
#pragma once

#include "Support/LoopbackServerSocket.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class LoopbackLobbyServer {
public:
    static constexpr const char* k_accessKey = "Q7LOBBY42";
    static constexpr const char* k_creationPassword = "lobbycreate";
    static constexpr std::uint32_t k_serviceStation = 7;  // a participant of the main lobby below 1000

    LoopbackLobbyServer();
    ~LoopbackLobbyServer();
    LoopbackLobbyServer(const LoopbackLobbyServer&) = delete;
    LoopbackLobbyServer& operator=(const LoopbackLobbyServer&) = delete;

    std::uint16_t port() const { return m_socket.port(); }

    // An account; ids count up from 1200. Answers the id.
    std::uint32_t addAccount(const std::string& name, const std::string& password);
    std::uint32_t mainLobbyId() const { return 100; }
    // A room ("KavroTitleRoom") with its description and capacity; ids count up from 200.
    std::uint32_t addRoom(const std::string& description, std::uint32_t capacity);
    // A participant that has no connection (a station of the server).
    void addStation(std::uint32_t gathering, std::uint32_t userId);

    // Switches.
    void setProbeUnreachable(bool unreachable);
    void setRefuseLogins(bool refuse);
    void setDropResponses(bool drop);
    void setAnswerUnknownMethods(bool unknown);
    // Stops reading from every connection (and starts again): what clients send piles up.
    void setStopReading(bool stop);

    // What the server saw: the lobby protocol's calls as "method arguments..." lines, the
    // account creations asked for as "name password email", and the participants of a gathering.
    std::vector<std::string> protocolCalls() const;
    std::vector<std::string> createdAccounts() const;
    std::vector<std::uint32_t> participants(std::uint32_t gathering) const;
    // Waits until the server has logged in `count` users at once (at most `milliseconds`).
    bool waitForOnline(std::size_t count, int milliseconds) const;

    struct State;

private:
    void serve();

    LoopbackServerSocket m_socket{16};
    std::unique_ptr<State> m_state;
    std::thread m_thread;
};

}  // namespace testsupport
