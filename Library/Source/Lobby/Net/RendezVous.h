// The lobby kit's session: one TCP connection to the lobby server, framed (KitWire.h), with a
// receiver thread that completes call contexts, hands notification events to the registered
// handler and received user messages to the messaging handler.
//
// A call registers its context (which takes the next call id and the place its results go),
// then sends the request. The caller waits on the context with a time limit: a call that gets no
// response in time is withdrawn (a late response is dropped) and fails with k_resultTimedOut; a
// connection that ends fails every call still waiting with k_resultNotConnected.
//
// Threads: RendezVous, its clients and call contexts are used by one caller thread (the
// lobby's); the receiver thread runs handleFrame and the handlers. The core lock orders the
// message handler's queue against its reader.
#pragma once

#include "Lobby/Net/KitData.h"
#include "Lobby/Net/KitWire.h"
#include "Utilities/FSyncWindows.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kit {

// A call's result: code (Result or the server's own), protocol and method.
struct CallResult {
    std::uint32_t m_code = 0;
    std::uint32_t m_protocol = 0;
    std::uint32_t m_method = 0;
};

// Reads a response's results: (the response's method id, its results) -> a result code.
using ResultReader = std::function<std::uint32_t(std::uint32_t responseMethod, WireReader& results)>;

// A reader for a response of `method` that reads its results with `read`: k_resultUnknownMethod
// for another method, k_resultMalformed when `read` fails or leaves bytes over.
ResultReader expectResponse(std::uint32_t method, std::function<bool(WireReader&)> read);

class CallTable;

class CallContext {
public:
    enum State : int { k_available = 0, k_callInProgress = 1, k_callSuccess = 2, k_callFailure = 3 };

    CallContext();
    // Withdraws a call still in progress.
    ~CallContext();
    CallContext(const CallContext&) = delete;
    CallContext& operator=(const CallContext&) = delete;

    // Waits at most `milliseconds` for the call to end. False on time-out: the call is withdrawn
    // and fails with k_resultTimedOut. True at once when no call is in progress.
    bool wait(DWORD milliseconds);
    State state() const;
    CallResult result() const;

    // Ends a call without a response (a call that could not be sent, a local operation).
    void complete(bool success, std::uint32_t code, std::uint32_t protocol = 0, std::uint32_t method = 0);

private:
    friend class CallTable;

    std::shared_ptr<CallTable> m_table;  // while registered
    std::uint32_t m_callId = 0;
    ResultReader m_reader;
    std::atomic<int> m_state{k_available};
    CallResult m_result;  // written before the state leaves k_callInProgress
    FSignalWindows m_done;
};

// The pending calls of one connection, by call id. Any thread.
class CallTable : public std::enable_shared_from_this<CallTable> {
public:
    // Registers the context (k_callInProgress) and answers its call id.
    std::uint32_t add(CallContext& context, std::uint32_t protocol, std::uint32_t method, ResultReader reader);
    // A response: runs the context's reader and ends the call. Unknown ids are dropped.
    void complete(std::uint32_t callId, std::uint32_t responseMethod, std::uint32_t code, WireReader& results);
    // Ends the call with `code` when it is still pending; true when it was.
    bool withdraw(CallContext& context, std::uint32_t code);
    void failAll(std::uint32_t code);

private:
    static void finish(CallContext& context, bool success, std::uint32_t code);

    std::mutex m_lock;
    std::map<std::uint32_t, CallContext*> m_pending;
    std::uint32_t m_nextId = 1;
};

// Who logged in: the user id the server gave and the account name.
struct Credentials {
    std::uint32_t m_userId = 0;
    std::string m_name;
};

class Connection;

class RendezVous {
public:
    // Protocol ids of the kit's services; the program's own protocols take their own ids.
    enum Protocol : std::uint32_t {
        k_protocolSession = 1,
        k_protocolMatchMaking = 10,
        k_protocolMessaging = 11,
        k_protocolFriends = 12,
        k_protocolAccounts = 13,
        k_protocolNatTraversal = 14,
    };

    RendezVous();
    // Terminates.
    ~RendezVous();
    RendezVous(const RendezVous&) = delete;
    RendezVous& operator=(const RendezVous&) = delete;

    // The key the next login presents.
    void setAccessKey(std::string key) { m_accessKey = std::move(key); }
    // The time limit (milliseconds) of the host's look-up, of connecting, and of each send's wait
    // for the server to take the bytes.
    void setConnectTimeLimit(DWORD milliseconds);

    // The prototypes of the data objects that arrive in any-data holders (user messages among
    // them). Filled by the caller's thread before the objects arrive.
    DataRegistry& dataRegistry() { return m_registry; }
    FMutexWindows& coreLock() { return m_coreLock; }

    // Connects to the server (closing any earlier connection); false when it cannot.
    bool connect(const std::string& host, std::uint16_t port);
    // Connects and sends the login (access key, user name, password, login data). False when
    // no connection could be made (the context then has failed). On success the context ends
    // with the credentials filled.
    bool login(const std::string& user, const std::string& password, const std::string& host, std::uint16_t port,
               const AnyDataHolder& loginData, Credentials& credentials, CallContext& context);
    // Logs out and closes the connection once the server answered (or the call failed).
    bool logout(const Credentials& credentials, CallContext& context);
    // Closes the connection at once; the context ends successfully.
    bool terminate(CallContext& context);
    bool isLoggedIn() const { return m_loggedIn.load(); }
    std::uint32_t userId() const { return m_userId.load(); }

    // Notification events go to the handler (the caller keeps it). False when there is no
    // connection.
    bool registerNotificationHandler(NotificationHandler* handler);
    void unregisterNotificationHandler();
    // Received user messages go to the handler (the caller keeps it); null stops delivery.
    void setMessageHandler(MessageHandler* handler);

    // Sends a request; false (the context failed with k_resultNotConnected) without a connection.
    bool call(std::uint32_t protocol, std::uint32_t method, const WireWriter& arguments, CallContext& context,
              ResultReader reader);

    // One frame's payload from the server. The receiver thread; the fuzz target.
    void handleFrame(std::string_view payload);

private:
    void closeConnection();

    std::string m_accessKey;
    DWORD m_connectLimit = 10000;
    DataRegistry m_registry;
    FMutexWindows m_coreLock;
    std::shared_ptr<CallTable> m_calls;
    std::unique_ptr<Connection> m_connection;
    std::atomic<bool> m_loggedIn{false};
    std::atomic<std::uint32_t> m_userId{0};
    std::mutex m_handlerLock;
    NotificationHandler* m_notificationHandler = nullptr;
    MessageHandler* m_messageHandler = nullptr;
};

// Base of the kit's service clients: calls of one protocol over a logged-in RendezVous.
class ServiceClient {
public:
    ServiceClient(RendezVous& rendezVous, std::uint32_t protocol) : m_rendezVous(rendezVous), m_protocol(protocol) {}
    virtual ~ServiceClient() = default;
    ServiceClient(const ServiceClient&) = delete;
    ServiceClient& operator=(const ServiceClient&) = delete;

    // True when the session is logged in as the credentials' user.
    bool bind(const Credentials& credentials);
    void unbind() { m_bound = false; }
    bool isBound() const { return m_bound; }

protected:
    // False (the context failed with k_resultNotLoggedIn) when not bound.
    bool call(std::uint32_t method, const WireWriter& arguments, CallContext& context, ResultReader reader);

    RendezVous& m_rendezVous;
    std::uint32_t m_protocol;
    bool m_bound = false;
};

}  // namespace kit
