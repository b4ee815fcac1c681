/*
 * Runs a session with the lobby server over one TCP connection. A call is entered in the call
 * table under a new id and sent as a request frame from the caller's thread; the receiver thread
 * finishes it when a response with that id arrives, while the caller waits on its context. The
 * table's lock decides between a response, a time-out and a lost connection, so a call ends once.
 * Notifications and messages go from the receiver thread to the handlers under a lock of their
 * own.
 */
#include "Lobby/Net/RendezVous.h"

#include "Modules/Core/FThreadWindows.h"
#include "Network/FRawConnection.h"
#include "Utilities/FLog.h"
#include "Win32/Windows.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kit {

// The returned reader gives the call's final code. Method 1 must be answered as 0x8001; `read`
// must then consume the results to the last byte, and a null `read` accepts only an empty result.
ResultReader expectResponse(std::uint32_t method, std::function<bool(WireReader&)> read) {
    return [method, read = std::move(read)](std::uint32_t responseMethod, WireReader& results) -> std::uint32_t {
        if (responseMethod != (method | k_responseBit)) return k_resultUnknownMethod;
        if (read && !read(results)) return k_resultMalformed;
        return results.atEnd() ? k_resultSuccess : k_resultMalformed;
    };
}

// ---------------------------------------------------------------------------------------------
// Call contexts

CallContext::CallContext() = default;

// The table holds a plain pointer to a pending context, so a dying one has to leave it. withdraw
// also takes the table's lock, which lets a finish still running on the receiver thread end before
// the context is gone.
CallContext::~CallContext() {
    if (m_table) m_table->withdraw(*this, k_resultNotConnected);
}

// True means the call has ended, in success or failure; false means the time ran out and the call
// was withdrawn, so its response will be ignored.
bool CallContext::wait(DWORD milliseconds) {
    if (m_state.load() != k_callInProgress) return true;
    if (m_done.wait(milliseconds)) return true;
    if (m_table && m_table->withdraw(*this, k_resultTimedOut)) return false;
    // The response came as the wait ended: its signal is already given.
    m_done.wait(0);
    return true;
}

CallContext::State CallContext::state() const { return static_cast<State>(m_state.load()); }

CallResult CallContext::result() const { return m_result; }

// Ends a call without the table. No signal is given, since wait looks at the state first and
// returns at once.
void CallContext::complete(bool success, std::uint32_t code, std::uint32_t protocol, std::uint32_t method) {
    m_result = {code, protocol, method};
    m_state.store(success ? k_callSuccess : k_callFailure);
}

std::uint32_t CallTable::add(CallContext& context, std::uint32_t protocol, std::uint32_t method, ResultReader reader) {
    std::lock_guard guard(m_lock);
    const std::uint32_t id = m_nextId++;
    // The id after 0xFFFFFFFF is 1; the wrap skips 0.
    if (m_nextId == 0) m_nextId = 1;
    // Sharing ownership lets the context's destructor call withdraw even after the session has
    // gone. A context carries one pending call at a time: a second add would overwrite m_callId
    // and put the first entry out of withdraw's reach.
    context.m_table = shared_from_this();
    context.m_callId = id;
    context.m_reader = std::move(reader);
    context.m_result = {0, protocol, method};
    context.m_state.store(CallContext::k_callInProgress);
    m_pending[id] = &context;
    return id;
}

// Needs the table's lock held. The code is stored before the state and the state before the
// signal, because wait may return on seeing either. Dropping the reader drops the references to
// the caller's variables that it captured.
void CallTable::finish(CallContext& context, bool success, std::uint32_t code) {
    context.m_result.m_code = code;
    context.m_reader = nullptr;
    context.m_state.store(success ? CallContext::k_callSuccess : CallContext::k_callFailure);
    context.m_done.release();
}

// A response whose call was withdrawn finds no entry and is dropped. The reader runs under the
// lock, so withdraw comes either before or after it, and a caller that timed out never has its
// variables written later.
void CallTable::complete(std::uint32_t callId, std::uint32_t responseMethod, std::uint32_t code, WireReader& results) {
    std::lock_guard guard(m_lock);
    const auto it = m_pending.find(callId);
    if (it == m_pending.end()) return;
    CallContext& context = *it->second;
    m_pending.erase(it);
    // A failure code from the server skips the reader and leaves the caller's results untouched;
    // otherwise the reader's verdict becomes the code.
    if (code == k_resultSuccess && context.m_reader) code = context.m_reader(responseMethod, results);
    finish(context, code == k_resultSuccess, code);
}

bool CallTable::withdraw(CallContext& context, std::uint32_t code) {
    std::lock_guard guard(m_lock);
    // The pointer is compared too, because after the ids wrap the same id may belong to another
    // context.
    const auto it = m_pending.find(context.m_callId);
    if (it == m_pending.end() || it->second != &context) return false;
    m_pending.erase(it);
    // The context keeps the table alive until here; finish lets it go last.
    const std::shared_ptr<CallTable> self = std::move(context.m_table);
    finish(context, false, code);
    context.m_done.wait(0);  // the waiter gives up: take back the signal it will not wait for
    return true;
}

void CallTable::failAll(std::uint32_t code) {
    std::lock_guard guard(m_lock);
    for (auto& [id, context] : m_pending) finish(*context, false, code);
    m_pending.clear();
}

// ---------------------------------------------------------------------------------------------
// The connection and its receiver thread

namespace {

// Waits until `s` can be read (or written); `milliseconds` INFINITE waits for good. False on
// time-out or when the socket failed instead.
bool waitUntil(SOCKET s, bool readable, DWORD milliseconds) {
    // Winsock reports a failed non-blocking connect in the except set, not the write set; without
    // `failed` the wait would last the whole limit.
    fd_set set, failed;
    FD_ZERO(&set);
    FD_ZERO(&failed);
    FD_SET(s, &set);
    FD_SET(s, &failed);
    // 2500 ms becomes 2 s and 500000 us.
    const timeval limit{static_cast<long>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000};
    const timeval* bound = milliseconds == INFINITE ? nullptr : &limit;
    const int ready = readable ? select(0, &set, nullptr, &failed, bound) : select(0, nullptr, &set, &failed, bound);
    return ready > 0 && FD_ISSET(s, &set);
}

}  // namespace

class Connection {
public:
    using FrameSink = std::function<void(std::string_view payload)>;
    using ClosedSink = std::function<void()>;

    Connection(FrameSink frames, ClosedSink closed)
        : m_frames(std::move(frames)), m_closed(std::move(closed)), m_receiver(*this) {
        WSADATA data;
        m_started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~Connection() {
        close();
        if (m_started) WSACleanup();
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Looks the host up and connects, each within the time limit, and starts the receiver. The
    // socket stays non-blocking: every send then waits at most the same time limit for room.
    bool open(const std::string& host, std::uint16_t port, DWORD milliseconds) {
        if (!m_started) return false;
        setSendLimit(milliseconds);
        // The limit is passed on as a signed 32-bit value, so it is clamped: INFINITE would
        // otherwise arrive as -1.
        const FSocketAddress address =
            resolveAddress(makeSharedString(FString::fromUtf8Lenient(host)), port,
                           static_cast<std::int32_t>(std::min<DWORD>(milliseconds, 0x7FFFFFFF)));
        if (!address.m_valid) {
            F_LOG(Network) << "lobby: cannot resolve the lobby host";
            return false;
        }
        const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (s == INVALID_SOCKET) return false;
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = address.m_port;
        target.sin_addr.s_addr = address.m_address;
        u_long nonBlocking = 1;
        ioctlsocket(s, FIONBIO, &nonBlocking);
        bool connected = ::connect(s, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0;
        if (!connected && WSAGetLastError() == WSAEWOULDBLOCK) connected = waitUntil(s, false, milliseconds);
        if (!connected) {
            F_LOG(Network) << "lobby: cannot connect to the lobby server";
            closesocket(s);
            return false;
        }
        BOOL noDelay = TRUE;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
        // The receiver uses m_socket, so that is set before the thread starts. m_open comes first
        // too: a receiver that ends at once stores false, which must not be overwritten with true.
        m_socket = s;
        m_open.store(true);
        m_receiver.start();
        return true;
    }

    // Sends one frame: k_resultSuccess, k_resultNotConnected when the connection is closed or the
    // send fails, k_resultTimedOut when the server took none of it for the time limit. A frame
    // that could not be sent whole leaves the stream unusable: nothing more is sent, and the
    // caller shuts the connection once it has withdrawn its call.
    std::uint32_t send(const WireWriter& payload) {
        if (!m_open.load()) return k_resultNotConnected;
        const std::string frame = payload.frame();
        // Frames go out one at a time, since bytes of two frames mixed in the stream could not be
        // separated again.
        std::lock_guard guard(m_sendLock);
        std::size_t at = 0;
        while (at < frame.size()) {
            const int sent = ::send(m_socket, frame.data() + at, static_cast<int>(frame.size() - at), 0);
            if (sent > 0) {
                at += static_cast<std::size_t>(sent);
                continue;
            }
            if (sent == 0 || WSAGetLastError() != WSAEWOULDBLOCK) {
                m_open.store(false);
                return k_resultNotConnected;
            }
            // The limit covers each wait for room, not the whole frame: with 10000 ms, a server
            // that makes room every 9 seconds does not time out.
            if (const DWORD limit = m_sendLimit.load(); !waitUntil(m_socket, false, limit)) {
                F_LOG(Network) << "lobby: the server took nothing sent for " << static_cast<long long>(limit) << " ms";
                m_open.store(false);
                return k_resultTimedOut;
            }
        }
        return k_resultSuccess;
    }

    bool isOpen() const { return m_open.load(); }
    // Ends the stream at once (the receiver sees it end); close() still follows.
    void shut() {
        m_open.store(false);
        shutdown(m_socket, SD_BOTH);
    }
    void setSendLimit(DWORD milliseconds) { m_sendLimit.store(milliseconds); }

    // Ends the connection: the receiver stops (its closed sink runs), then the socket closes.
    void close() {
        // A connection that was not opened or is already closed has nothing to end. Otherwise
        // shutdown wakes the receiver from its unlimited wait, and the handle is closed only after
        // the join, so the thread cannot use a closed or reused one. Because of the join, this
        // must not run on the receiver thread, for example from a handler.
        if (m_socket == INVALID_SOCKET) return;
        shutdown(m_socket, SD_BOTH);
        m_receiver.join();
        closesocket(m_socket);
        m_socket = INVALID_SOCKET;
        m_open.store(false);
    }

private:
    class Receiver : public FRunnable {
    public:
        explicit Receiver(Connection& owner) : m_owner(owner) {}
        ~Receiver() override { join(); }

    protected:
        void work() override { m_owner.receive(); }

    private:
        Connection& m_owner;
    };

    // Loops because recv may deliver only part of what was asked for. False covers an orderly end
    // by the server as well as an error, also in the middle of a frame.
    bool readExactly(char* buffer, std::size_t size) {
        std::size_t at = 0;
        while (at < size) {
            const int got = ::recv(m_socket, buffer + at, static_cast<int>(size - at), 0);
            if (got > 0) {
                at += static_cast<std::size_t>(got);
                continue;
            }
            if (got == 0 || WSAGetLastError() != WSAEWOULDBLOCK || !waitUntil(m_socket, true, INFINITE)) return false;
        }
        return true;
    }

    // The receiver thread: frames until the connection ends or a frame is out of bounds.
    void receive() {
        std::string payload;
        for (;;) {
            char header[4];
            if (!readExactly(header, sizeof header)) break;
            std::uint32_t size = 0;
            // A header of 0C 00 00 00 announces 12 payload bytes. The size is checked before the
            // resize, so a length above 1048576 allocates nothing.
            WireReader(std::string_view(header, sizeof header)).u32(size);
            if (size > k_maxFrameBytes) {
                F_LOG(Network) << "lobby: the server sent a frame of " << static_cast<long long>(size) << " bytes";
                break;
            }
            payload.resize(size);
            if (!readExactly(payload.data(), size)) break;
            // The next frame reuses the buffer, so the sink must not keep the view.
            m_frames(payload);
        }
        m_open.store(false);
        m_closed();
    }

    FrameSink m_frames;
    ClosedSink m_closed;
    bool m_started = false;
    SOCKET m_socket = INVALID_SOCKET;
    std::atomic<bool> m_open{false};
    std::atomic<DWORD> m_sendLimit{10000};
    std::mutex m_sendLock;
    // Declared last and so destroyed first, while the members its thread uses still exist.
    Receiver m_receiver;
};

// ---------------------------------------------------------------------------------------------
// The session

RendezVous::RendezVous() : m_registry(std::make_unique<UserMessage>()), m_calls(std::make_shared<CallTable>()) {
    // UserMessage is registered besides being the fallback, so that surplus bytes in a plain user
    // message are an error; for an unregistered type they are skipped.
    m_registry.add(std::make_unique<UserMessage>());
    m_registry.add(std::make_unique<TextMessage>());
}

RendezVous::~RendezVous() { closeConnection(); }

void RendezVous::setConnectTimeLimit(DWORD milliseconds) {
    m_connectLimit = milliseconds;
    if (m_connection) m_connection->setSendLimit(milliseconds);
}

void RendezVous::closeConnection() {
    m_loggedIn.store(false);
    // close joins the receiver, whose closed sink fails the pending calls; the failAll below
    // catches a call added after that.
    if (m_connection) m_connection->close();
    m_connection.reset();
    m_calls->failAll(k_resultNotConnected);
}

bool RendezVous::connect(const std::string& host, std::uint16_t port) {
    closeConnection();
    m_connection = std::make_unique<Connection>([this](std::string_view payload) { handleFrame(payload); },
                                                [this] { m_calls->failAll(k_resultNotConnected); });
    if (m_connection->open(host, port, m_connectLimit)) return true;
    m_connection.reset();
    return false;
}

// True means only that the request went out; the login takes effect when the receiver thread runs
// the reader. `credentials` is captured by reference and must live until the call ends. connect
// drops any earlier connection first.
bool RendezVous::login(const std::string& user, const std::string& password, const std::string& host,
                       std::uint16_t port, const AnyDataHolder& loginData, Credentials& credentials,
                       CallContext& context) {
    if (!connect(host, port)) {
        context.complete(false, k_resultNotConnected, k_protocolSession, 1);
        return false;
    }
    WireWriter arguments;
    arguments.string(m_accessKey).string(user).string(password);
    loginData.write(arguments);
    return call(k_protocolSession, 1, arguments, context, expectResponse(1, [this, &credentials](WireReader& results) {
                    // Reading into a local leaves `credentials` alone when the response is cut
                    // short. The user id is stored before m_loggedIn, so a thread that sees the
                    // login also finds its id.
                    Credentials read;
                    if (!results.u32(read.m_userId) || !results.string(read.m_name)) return false;
                    credentials = read;
                    m_userId.store(read.m_userId);
                    m_loggedIn.store(true);
                    return true;
                }));
}

// The session counts as logged out once the request is sent, before any answer; the connection
// stays open to receive it.
bool RendezVous::logout(const Credentials& credentials, CallContext& context) {
    WireWriter arguments;
    arguments.u32(credentials.m_userId);
    if (!call(k_protocolSession, 2, arguments, context, expectResponse(2, nullptr))) return false;
    m_loggedIn.store(false);
    return true;
}

bool RendezVous::terminate(CallContext& context) {
    closeConnection();
    context.complete(true, k_resultSuccess, k_protocolSession, 0);
    return true;
}

// Refused without an open connection, unlike setMessageHandler, which takes a handler at any time.
bool RendezVous::registerNotificationHandler(NotificationHandler* handler) {
    if (!m_connection || !m_connection->isOpen()) return false;
    std::lock_guard guard(m_handlerLock);
    m_notificationHandler = handler;
    return true;
}

// Events are delivered under this lock, so once this returns to another thread, no event is still
// running in the old handler.
void RendezVous::unregisterNotificationHandler() {
    std::lock_guard guard(m_handlerLock);
    m_notificationHandler = nullptr;
}

void RendezVous::setMessageHandler(MessageHandler* handler) {
    std::lock_guard guard(m_handlerLock);
    m_messageHandler = handler;
}

bool RendezVous::call(std::uint32_t protocol, std::uint32_t method, const WireWriter& arguments, CallContext& context,
                      ResultReader reader) {
    if (!m_connection || !m_connection->isOpen()) {
        context.complete(false, k_resultNotConnected, protocol, method);
        return false;
    }
    WireWriter request;
    request.u32(k_frameRequest).u32(protocol);
    // Entered before sending, because the response may arrive before send returns.
    const std::uint32_t id = m_calls->add(context, protocol, method, std::move(reader));
    request.u32(id).u32(method).raw(arguments.bytes());
    if (const std::uint32_t sent = m_connection->send(request); sent != k_resultSuccess) {
        // Withdrawing comes before the shut; otherwise the receiver's failAll could end the call
        // with k_resultNotConnected in place of a k_resultTimedOut from send.
        m_calls->withdraw(context, sent);
        m_connection->shut();
        return false;
    }
    return true;
}

// Runs on the receiver thread. A frame that is cut short or of an unknown kind is dropped and the
// connection goes on; a call whose response was dropped stays pending until it is withdrawn or the
// connection ends.
void RendezVous::handleFrame(std::string_view payload) {
    WireReader reader(payload);
    std::uint32_t kind = 0;
    if (!reader.u32(kind)) return;
    switch (kind) {
        case k_frameResponse: {
            std::uint32_t protocol = 0, id = 0, method = 0, code = 0;
            if (!reader.u32(protocol) || !reader.u32(id) || !reader.u32(method) || !reader.u32(code)) return;
            m_calls->complete(id, method, code, reader);
            return;
        }
        case k_frameNotification: {
            NotificationEvent event;
            if (!reader.u32(event.m_source) || !reader.u32(event.m_type) || !reader.u32(event.m_param1) ||
                !reader.u32(event.m_param2) || !reader.string(event.m_text)) {
                return;
            }
            std::lock_guard guard(m_handlerLock);
            if (m_notificationHandler) m_notificationHandler->processEvent(event);
            return;
        }
        case k_frameMessage: {
            AnyDataHolder holder;
            // A successful read leaves an object in the holder, so get() is not null here. The
            // type test is what makes the static_cast below valid.
            if (!holder.read(reader, m_registry) || !reader.atEnd() || !holder.get()->isA(UserMessage::k_typeName)) {
                F_LOG(Network) << "lobby: a message from the server could not be read";
                return;
            }
            // Ownership moves from the holder to the handler; with no handler set, the message is
            // destroyed here.
            std::unique_ptr<UserMessage> message(static_cast<UserMessage*>(holder.take().release()));
            std::lock_guard guard(m_handlerLock);
            if (m_messageHandler) m_messageHandler->deliverMessage(std::move(message));
            return;
        }
        default:
            return;
    }
}

// ---------------------------------------------------------------------------------------------
// Clients

bool ServiceClient::bind(const Credentials& credentials) {
    m_bound = m_rendezVous.isLoggedIn() && m_rendezVous.userId() == credentials.m_userId;
    return m_bound;
}

bool ServiceClient::call(std::uint32_t method, const WireWriter& arguments, CallContext& context, ResultReader reader) {
    if (!m_bound) {
        context.complete(false, k_resultNotLoggedIn, m_protocol, method);
        return false;
    }
    return m_rendezVous.call(m_protocol, method, arguments, context, std::move(reader));
}

}  // namespace kit
