// The C library's sockets first: the Win32 headers the kit's wire code brings then declare no
// socket names of their own.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Support/Engine/LoopbackLobbyServer.h"

#include "Lobby/Net/KitData.h"
#include "Lobby/Net/KitWire.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>

namespace testsupport {

namespace {

using kit::WireReader;
using kit::WireWriter;

constexpr std::uint32_t k_unknownGathering = 0x80030064u;
constexpr std::uint32_t k_notAllowed = 0x80030067u;
constexpr std::uint32_t k_accountExists = 0x80030068u;

// A lobby or a room. The type decides which searches find it and whether writeGathering adds one
// more field. The capacity is checked only when a client asks to participate, not at login or by
// addStation.
struct Gathering {
    std::string type;
    std::string description;
    std::uint32_t capacity = 0;
    std::vector<std::uint32_t> participants;  // in order of arrival
};

struct Account {
    std::string name;
    std::string password;
};

// One connection. TCP may split or merge frames, so `input` keeps the bytes that do not yet make
// up a whole frame.
struct Client {
    int fd = -1;
    std::string input;
    std::uint32_t user = 0;  // 0 until logged in
};

}  // namespace

// What the server thread and the test thread share. The functions in here take no lock themselves
// and expect the caller to hold `lock`.
struct LoopbackLobbyServer::State {
    mutable std::mutex lock;
    // Notified at login, logout and disconnection, for waitForOnline.
    mutable std::condition_variable changed;
    std::map<std::uint32_t, Account> accounts;
    // Used by addAccount and by the account request alike, so ids from the two never collide.
    std::uint32_t nextAccount = 1200;
    std::map<std::uint32_t, Gathering> gatherings;
    std::uint32_t nextRoom = 200;
    // Kept once for each direction. After a request the asker's entry is 2 and the other's is 1; a
    // confirmation turns both into 3.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> relations;  // (user, other) -> kind
    std::map<std::uint32_t, std::uint32_t> values;  // reported by method 3
    // One line for each accepted request of protocol 102: the method number, then its logged
    // arguments, such as "2 100 on". Refused or malformed requests leave no line.
    std::vector<std::string> calls;
    std::vector<std::string> created;
    bool probeUnreachable = false;
    bool refuseLogins = false;
    bool dropResponses = false;
    bool unknownMethods = false;
    bool stopReading = false;
    std::vector<Client> clients;

    // Counts logged-in connections, not distinct users: two connections on one account count as
    // two.
    std::size_t online() const {
        return static_cast<std::size_t>(
            std::count_if(clients.begin(), clients.end(), [](const Client& c) { return c.user != 0; }));
    }

    // Reaches each connection the user has, and none for a station that exists only in a
    // participant list. The result of send is ignored; MSG_NOSIGNAL keeps a connection closed by
    // the peer from raising SIGPIPE, which would end the test process.
    void sendTo(std::uint32_t user, const WireWriter& payload) {
        const std::string frame = payload.frame();
        for (Client& client : clients) {
            if (client.user == user && client.fd >= 0)
                (void)::send(client.fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        }
    }

    std::string nameOf(std::uint32_t user) const {
        const auto it = accounts.find(user);
        return it != accounts.end() ? it->second.name : "station " + std::to_string(user);
    }

    // A text message with a notice subject from `user` to the other participants of the gathering.
    void notice(std::uint32_t gathering, std::uint32_t user, const char* subject, std::uint32_t eventType) {
        const auto it = gatherings.find(gathering);
        if (it == gatherings.end()) return;
        kit::TextMessage message;
        // The message is addressed to the gathering, not to a person: kind 2 goes with a gathering
        // id here, as it does in the delivery request of handle().
        message.m_recipientId = gathering;
        message.m_recipientKind = 2;
        message.m_senderId = user;
        message.m_senderName = nameOf(user);
        message.m_subject = subject;
        WireWriter frame;
        frame.u32(kit::k_frameMessage);
        kit::AnyDataHolder(message.clone()).write(frame);
        WireWriter event;
        event.u32(kit::k_frameNotification)
            .u32(gathering)
            .u32(eventType)
            .u32(user)
            .u32(gathering)
            .string(std::string());
        // Each participant gets two frames, the text message first and then the notification
        // event. The user who caused them is skipped, so join() may call this with that user
        // already in the list.
        for (const std::uint32_t other : it->second.participants) {
            if (other == user) continue;
            sendTo(other, frame);
            sendTo(other, event);
        }
    }

    // Does nothing for an unknown gathering or a user who is not in it, so callers need not check
    // first and no false leave notice goes out.
    void leave(std::uint32_t gathering, std::uint32_t user) {
        const auto it = gatherings.find(gathering);
        if (it == gatherings.end()) return;
        auto& list = it->second.participants;
        const auto at = std::find(list.begin(), list.end(), user);
        if (at == list.end()) return;
        list.erase(at);
        notice(gathering, user, "Notification:Leave", 3002);
    }

    void join(std::uint32_t gathering, std::uint32_t user) {
        // operator[] would create a gathering for an unknown id. Login passes the fixed id 100,
        // and the participate request has looked its id up before.
        auto& list = gatherings[gathering].participants;
        // A second join keeps the list free of duplicates and sends no second notice.
        if (std::find(list.begin(), list.end(), user) != list.end()) return;
        list.push_back(user);
        notice(gathering, user, "Notification:Join", 3001);
    }

    void leaveAll(std::uint32_t user) {
        // leave() changes only the participant lists, never the map, so the iteration stays valid.
        for (auto& [id, gathering] : gatherings) leave(id, user);
    }

    void writeGathering(WireWriter& out, std::uint32_t id, const Gathering& gathering) const {
        // The fields go to a writer of their own first, because their byte count has to stand in
        // front of them. The extra number of a room is part of that count.
        WireWriter fields;
        fields.u32(id).u32(0).u32(0).u32(0).u32(gathering.capacity).u32(0).string(gathering.description);
        if (gathering.type == "KavroTitleRoom") fields.u32(0);
        out.string(gathering.type).u32(static_cast<std::uint32_t>(fields.bytes().size())).raw(fields.bytes());
    }

    bool participates(std::uint32_t gathering, std::uint32_t user) const {
        const auto it = gatherings.find(gathering);
        return it != gatherings.end() && std::find(it->second.participants.begin(), it->second.participants.end(),
                                                   user) != it->second.participants.end();
    }

    // One request; answers the result code and writes the results.
    std::uint32_t handle(Client& client, std::uint32_t protocol, std::uint32_t method, WireReader& in, WireWriter& out);
};

// Works in stages: login and account creation are open to a connection without a user, everything
// after them needs one, and protocol 102 comes last because its requests are logged. A case may
// already have written to `out` when it fails, since serve() sends the results only along with a
// success code.
std::uint32_t LoopbackLobbyServer::State::handle(Client& client, std::uint32_t protocol, std::uint32_t method,
                                                 WireReader& in, WireWriter& out) {
    const std::uint32_t user = client.user;
    if (protocol == 1 && method == 1) {
        std::string key, name, password;
        if (!in.string(key) || !in.string(name) || !in.string(password)) return kit::k_resultMalformed;
        kit::DataRegistry registry(std::make_unique<kit::Data>());
        kit::AnyDataHolder loginData;
        // The login data has to be of this one type; its content has no influence on the outcome.
        if (!loginData.read(in, registry) || loginData.typeName() != "KavroTitleInfo") return kit::k_resultMalformed;
        // A refusal set by the test, a wrong access key and a wrong name or password all give the
        // same code.
        if (refuseLogins || key != k_accessKey) return kit::k_resultLoginRefused;
        for (const auto& [id, account] : accounts) {
            if (account.name == name && account.password == password) {
                client.user = id;
                join(100, id);
                out.u32(id).string(name);
                // serve() holds the lock until it has worked through its round, so a waiting test
                // goes on only after this request has been dealt with.
                changed.notify_all();
                return kit::k_resultSuccess;
            }
        }
        return kit::k_resultLoginRefused;
    }
    if (protocol == 13 && method == 2) {
        std::string password, name, userPassword, email;
        std::uint32_t groups = 0;
        if (!in.string(password) || !in.string(name) || !in.string(userPassword) || !in.u32(groups) ||
            !in.string(email))
            return kit::k_resultMalformed;
        // Recorded before the checks, so createdAccounts() also lists attempts that are refused
        // below.
        created.push_back(name + " " + userPassword + " " + email);
        if (password != k_creationPassword) return kit::k_resultLoginRefused;
        for (const auto& [id, account] : accounts) {
            // Names are unique among accounts created this way, whatever the password.
            if (account.name == name) return k_accountExists;
        }
        accounts[nextAccount++] = {name, userPassword};
        return kit::k_resultSuccess;
    }
    if (user == 0) return kit::k_resultNotLoggedIn;

    std::uint32_t a = 0, b = 0, c = 0, d = 0, e = 0;
    std::string text;
    // Protocol and method are joined into one number: protocol 10 with method 5 is case 10005.
    // Protocol 102 matches none of these cases and goes on below the switch.
    switch (protocol * 1000 + method) {
        case 1002:  // logout
            leaveAll(user);
            // The connection itself stays open, so the client can log in again on it.
            client.user = 0;
            changed.notify_all();
            return kit::k_resultSuccess;
        case 10001: {  // find by type
            if (!in.string(text) || !in.u32(a) || !in.u32(b)) return kit::k_resultMalformed;
            std::vector<std::uint32_t> found;
            for (const auto& [id, gathering] : gatherings) {
                if (gathering.type == text) found.push_back(id);
            }
            // `a` is the offset and `b` the largest number of results, both clamped to what was
            // found. With 3 matches, a = 2 and b = 5 give one entry; a = 9 gives none.
            const std::size_t from = std::min<std::size_t>(a, found.size());
            const std::size_t to = std::min<std::size_t>(found.size(), from + b);
            out.u32(static_cast<std::uint32_t>(to - from));
            for (std::size_t i = from; i < to; ++i) writeGathering(out, found[i], gatherings.at(found[i]));
            return kit::k_resultSuccess;
        }
        case 10002: {  // find by id
            if (!in.u32(a)) return kit::k_resultMalformed;
            const auto it = gatherings.find(a);
            // An unknown id is a success that carries false, unlike the participant requests
            // below, which answer an error code.
            out.boolean(it != gatherings.end());
            if (it != gatherings.end()) writeGathering(out, a, it->second);
            return kit::k_resultSuccess;
        }
        case 10003:  // participants
        case 10004: {  // their stations
            if (!in.u32(a)) return kit::k_resultMalformed;
            bool flag = false;
            // Only the participants request carries this flag. It has to be read, but the answer
            // does not depend on it.
            if (method == 3 && !in.boolean(flag)) return kit::k_resultMalformed;
            const auto it = gatherings.find(a);
            if (it == gatherings.end()) return k_unknownGathering;
            out.u32(static_cast<std::uint32_t>(it->second.participants.size()));
            for (const std::uint32_t id : it->second.participants) {
                if (method == 3) out.u32(id);
                else out.string("prudp:/address=127.0.0.1;port=5000;PID=" + std::to_string(id));
            }
            return kit::k_resultSuccess;
        }
        case 10005: {  // participate; the message names the gathering left and the one joined
            if (!in.u32(a) || !in.string(text)) return kit::k_resultMalformed;
            const auto it = gatherings.find(a);
            if (it == gatherings.end()) return k_unknownGathering;
            // Checked before the old gathering is left, so a refused user stays where they were.
            if (it->second.participants.size() >= it->second.capacity) return k_notAllowed;
            // The message holds the old gathering's id as decimal text. Text without a number
            // gives 0, and leave() ignores an id it does not know.
            const std::uint32_t from = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
            // Naming the same gathering twice must not produce a leave notice followed by a join
            // notice.
            if (from != a) leave(from, user);
            join(a, user);
            return kit::k_resultSuccess;
        }
        case 10006:  // cancel participation
            if (!in.u32(a) || !in.string(text)) return kit::k_resultMalformed;
            if (!participates(a, user)) return k_notAllowed;
            leave(a, user);
            return kit::k_resultSuccess;
        case 14001: {  // probe
            if (!in.count(a, 4)) return kit::k_resultMalformed;
            // The strings are read only to check the request's form; the answer depends on the
            // test's setting alone.
            for (std::uint32_t i = 0; i < a; ++i) {
                if (!in.string(text)) return kit::k_resultMalformed;
            }
            if (!in.u32(b)) return kit::k_resultMalformed;
            out.i32(probeUnreachable ? -1 : 0);
            return kit::k_resultSuccess;
        }
        case 11001: {  // deliver a message to the participants of a gathering
            std::string type;
            std::string_view fields;
            if (!in.string(type) || !in.u32(a) || !in.raw(a, fields) || !in.u32(b) || !in.u32(c))
                return kit::k_resultMalformed;
            // Only the base part of the message is parsed. What a derived message type adds stays
            // unread and is passed on byte for byte, so the server need not know the type.
            WireReader fieldReader(fields);
            kit::UserMessage base;
            if (!base.read(fieldReader)) return kit::k_resultMalformed;
            // Delivery works for gatherings only (kind 2), and the sender has to be in the one
            // addressed.
            if (c != 2 || !participates(b, user)) return k_notAllowed;
            // The sender fields are replaced with those of the logged-in user, whatever the client
            // wrote there.
            base.m_senderId = user;
            base.m_senderName = nameOf(user);
            WireWriter patched;
            base.write(patched);
            patched.raw(fieldReader.rest());
            WireWriter frame;
            // The length is computed again, since the inserted sender name can be longer or
            // shorter than the one received.
            frame.u32(kit::k_frameMessage).string(type).u32(static_cast<std::uint32_t>(patched.bytes().size()));
            frame.raw(patched.bytes());
            for (const std::uint32_t other : gatherings.at(b).participants) {
                if (other != user) sendTo(other, frame);
            }
            return kit::k_resultSuccess;
        }
        case 12001: {  // relationships of a kind
            // `b` belongs to the request but does not affect the result.
            if (!in.u32(a) || !in.u32(b)) return kit::k_resultMalformed;
            std::vector<std::uint32_t> found;
            for (const auto& [pair, kind] : relations) {
                // Entries are stored under the user they belong to, so the first half of the key
                // selects the caller's side of a relation.
                if (pair.first == user && kind == a) found.push_back(pair.second);
            }
            out.u32(static_cast<std::uint32_t>(found.size()));
            for (const std::uint32_t id : found) out.u32(id);
            return kit::k_resultSuccess;
        }
        case 12002:  // request
            if (!in.u32(a) || !in.u32(b) || !in.string(text)) return kit::k_resultMalformed;
            // The other user needs an account; a station added by the test without one is refused.
            if (!accounts.count(a) || a == user) return k_notAllowed;
            // If user 1200 asks 1201, then (1200, 1201) becomes 2 and (1201, 1200) becomes 1.
            relations[{user, a}] = 2;
            relations[{a, user}] = 1;
            {
                WireWriter event;
                event.u32(kit::k_frameNotification).u32(0).u32(1003001).u32(user).u32(a).string(std::string());
                // Reaches the other user only while connected. The stored entry remains, so the
                // request can still be found later by asking for kind 1.
                sendTo(a, event);
            }
            return kit::k_resultSuccess;
        case 12003:  // confirm a request the other made
            if (!in.u32(a) || !in.u32(b)) return kit::k_resultMalformed;
            // Only the user who was asked has a 1 here, so the asker cannot confirm their own
            // request. operator[] gives 0 for a pair without a relation, which is refused as well.
            if (relations[{user, a}] != 1) return k_notAllowed;
            relations[{user, a}] = 3;
            relations[{a, user}] = 3;
            return kit::k_resultSuccess;
        case 12004:
            if (!in.u32(a)) return kit::k_resultMalformed;
            // Both directions go together, whatever their kind. Removing a relation that does not
            // exist is a success too.
            relations.erase({user, a});
            relations.erase({a, user});
            return kit::k_resultSuccess;
        case 13001:  // account name
            if (!in.u32(a)) return kit::k_resultMalformed;
            if (!accounts.count(a)) return k_notAllowed;
            out.string(accounts.at(a).name);
            return kit::k_resultSuccess;
        default:
            break;
    }
    if (protocol != 102) return kit::k_resultUnknownMethod;

    std::string line = std::to_string(method);
    // Reads one number and adds it to the log line. Chained with &&, the calls stop at the first
    // missing argument.
    auto arg = [&](std::uint32_t& value) {
        if (!in.u32(value)) return false;
        line += " " + std::to_string(value);
        return true;
    };
    // The cases below record a short request here and leave the switch; the check behind it then
    // answers malformed and drops the log line.
    bool read = true;
    switch (method) {
        case 1: {  // the caller's gatherings
            std::vector<std::uint32_t> mine;
            for (const auto& [id, gathering] : gatherings) {
                if (participates(id, user)) mine.push_back(id);
            }
            out.u32(static_cast<std::uint32_t>(mine.size()));
            for (const std::uint32_t id : mine) out.u32(id);
            break;
        }
        case 2: {
            bool flag = false;
            read = arg(a) && in.boolean(flag);
            line += flag ? " on" : " off";
            // Leaves before the lookup, so that a short request counts as malformed and not as an
            // unknown gathering.
            if (!read) break;
            const auto it = gatherings.find(a);
            if (it == gatherings.end()) return k_unknownGathering;
            out.u32(static_cast<std::uint32_t>(it->second.participants.size()));
            for (const std::uint32_t id : it->second.participants) out.u32(id).string(nameOf(id));
            break;
        }
        case 3:
            read = arg(a) && arg(b) && arg(c);
            if (read && a != user) return k_notAllowed;
            // Only the second argument is stored, replacing the user's earlier value. The third
            // appears in the log line alone.
            if (read) values[a] = b;
            break;
        case 4:
        case 5: {
            // Method 5 takes one argument more than method 4, and its fourth must be the caller's
            // own id. The remaining arguments are only logged.
            read = arg(a) && arg(b) && arg(c) && arg(d) && (method == 4 || arg(e));
            if (read && method == 5 && d != user) return k_notAllowed;
            std::vector<std::pair<std::uint32_t, std::uint32_t>> list;
            for (const auto& [id, value] : values) {
                // Method 4 lists the values of all users, method 5 just the caller's, which may be
                // none.
                if (method == 4 || id == d) list.emplace_back(id, value);
            }
            out.u32(static_cast<std::uint32_t>(list.size()));
            for (const auto& [id, value] : list) out.u32(id).string(nameOf(id)).u32(value);
            break;
        }
        case 6:
            out.u32(static_cast<std::uint32_t>(online()));
            break;
        case 7:
            read = arg(a);
            if (read && a != user) return k_notAllowed;
            // A user who has not reported a value gets 0.
            out.u32(values.count(a) ? values.at(a) : 0);
            break;
        case 8:
            read = arg(a) && arg(b) && arg(c) && arg(d) && in.string(text);
            if (read && a != user) return k_notAllowed;
            line += " " + text;
            break;
        default:
            // Returns at once, so an unknown method does not show up in the log.
            return kit::k_resultUnknownMethod;
    }
    // Bytes left over are an error for protocol 102, so a test notices a client that sends too
    // many arguments. The protocols handled above do not check for them.
    if (!read || !in.atEnd()) return kit::k_resultMalformed;
    calls.push_back(line);
    return kit::k_resultSuccess;
}

LoopbackLobbyServer::LoopbackLobbyServer() : m_state(std::make_unique<State>()) {
    // Set up before the thread starts, so no lock is needed yet.
    m_state->gatherings[mainLobbyId()] = {"KavroTitleMainLobby", "Main lobby", 500, {k_serviceStation}};
    // Without a listening socket no thread is started; the destructor allows for that with
    // joinable().
    if (!m_socket.listening()) return;
    m_thread = std::thread([this] { serve(); });
}

LoopbackLobbyServer::~LoopbackLobbyServer() {
    // The stop signal wakes poll(), so the thread ends without waiting for the timeout. The
    // connections are closed only after the join, because until then the thread still uses them.
    m_socket.requestStop();
    if (m_thread.joinable()) m_thread.join();
    for (const Client& client : m_state->clients) ::close(client.fd);
}

std::uint32_t LoopbackLobbyServer::addAccount(const std::string& name, const std::string& password) {
    std::lock_guard guard(m_state->lock);
    const std::uint32_t id = m_state->nextAccount++;
    m_state->accounts[id] = {name, password};
    return id;
}

std::uint32_t LoopbackLobbyServer::addRoom(const std::string& description, std::uint32_t capacity) {
    std::lock_guard guard(m_state->lock);
    const std::uint32_t id = m_state->nextRoom++;
    m_state->gatherings[id] = {"KavroTitleRoom", description, capacity, {}};
    return id;
}

// Places a participant directly: no notice goes out, the capacity is not checked, and neither an
// account nor a connection is needed.
void LoopbackLobbyServer::addStation(std::uint32_t gathering, std::uint32_t userId) {
    std::lock_guard guard(m_state->lock);
    m_state->gatherings[gathering].participants.push_back(userId);
}

void LoopbackLobbyServer::setProbeUnreachable(bool unreachable) {
    std::lock_guard guard(m_state->lock);
    m_state->probeUnreachable = unreachable;
}

void LoopbackLobbyServer::setRefuseLogins(bool refuse) {
    std::lock_guard guard(m_state->lock);
    m_state->refuseLogins = refuse;
}

// Requests are still carried out and logged, and notices to other users still go out; only the
// answer is missing.
void LoopbackLobbyServer::setDropResponses(bool drop) {
    std::lock_guard guard(m_state->lock);
    m_state->dropResponses = drop;
}

// Takes effect when serve() next builds its poll list, so data that arrives during the wait
// already under way is still read.
void LoopbackLobbyServer::setStopReading(bool stop) {
    std::lock_guard guard(m_state->lock);
    m_state->stopReading = stop;
}

// Affects answers of protocol 102 only, and only the method number in them; the request itself is
// carried out as usual.
void LoopbackLobbyServer::setAnswerUnknownMethods(bool unknown) {
    std::lock_guard guard(m_state->lock);
    m_state->unknownMethods = unknown;
}

std::vector<std::string> LoopbackLobbyServer::protocolCalls() const {
    // The result is a copy made under the lock, so the test can examine it while the server goes
    // on.
    std::lock_guard guard(m_state->lock);
    return m_state->calls;
}

std::vector<std::string> LoopbackLobbyServer::createdAccounts() const {
    std::lock_guard guard(m_state->lock);
    return m_state->created;
}

std::vector<std::uint32_t> LoopbackLobbyServer::participants(std::uint32_t gathering) const {
    std::lock_guard guard(m_state->lock);
    const auto it = m_state->gatherings.find(gathering);
    return it != m_state->gatherings.end() ? it->second.participants : std::vector<std::uint32_t>();
}

bool LoopbackLobbyServer::waitForOnline(std::size_t count, int milliseconds) const {
    std::unique_lock guard(m_state->lock);
    // The condition is tested before waiting, so a login that came earlier counts too. The number
    // must match exactly; false means that the time ran out.
    return m_state->changed.wait_for(guard, std::chrono::milliseconds(milliseconds),
                                     [&] { return m_state->online() == count; });
}

// One thread serves all connections. Each round builds a poll list, waits without the lock, then
// handles whatever arrived while holding it, so setters and queries of the test fall between
// rounds.
void LoopbackLobbyServer::serve() {
    State& state = *m_state;
    for (;;) {
        // Entries 0 and 1 are always the stop signal and the listener; connections start at index
        // 2.
        std::vector<pollfd> entries{{m_socket.stopSignal(), POLLIN, 0}, {m_socket.listener(), POLLIN, 0}};
        {
            std::lock_guard guard(state.lock);
            if (!state.stopReading)
                for (const Client& client : state.clients) entries.push_back({client.fd, POLLIN, 0});
        }
        // An interrupted poll simply starts a new round. The timeout of one second makes the
        // thread look at stopReading again even when nothing arrives.
        if (::poll(entries.data(), entries.size(), 1000) < 0) continue;
        if (entries[0].revents) return;
        std::lock_guard guard(state.lock);
        if (entries[1].revents & POLLIN) {
            const int fd = ::accept4(m_socket.listener(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                // Turns off the delay TCP may add to small writes, so short frames leave at once.
                int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                // The new connection has no entry in this round's list and is first read in the
                // next one.
                state.clients.push_back({fd, {}, 0});
            }
        }
        for (std::size_t i = 2; i < entries.size(); ++i) {
            if (!entries[i].revents) continue;
            // Looked up by descriptor, because an index would be wrong once an earlier entry of
            // this round has been erased.
            auto it = std::find_if(state.clients.begin(), state.clients.end(),
                                   [&](const Client& c) { return c.fd == entries[i].fd; });
            if (it == state.clients.end()) continue;
            char buffer[4096];
            const ssize_t got = ::recv(it->fd, buffer, sizeof buffer, 0);
            // 0 means that the peer closed the connection and a negative value is an error; both
            // end it here.
            if (got <= 0) {
                // Copied first, since erasing the client invalidates `it`.
                const std::uint32_t user = it->user;
                ::close(it->fd);
                state.clients.erase(it);
                if (user) state.leaveAll(user);
                state.changed.notify_all();
                continue;
            }
            it->input.append(buffer, static_cast<std::size_t>(got));
            // Every whole frame in the input.
            for (;;) {
                std::uint32_t size = 0;
                WireReader header(it->input);
                // A frame is a four-byte size followed by that many bytes. With a size of 12 and
                // 10 bytes received, the loop stops and waits until 16 are there.
                if (!header.u32(size) || it->input.size() < 4 + static_cast<std::size_t>(size)) break;
                // The payload is copied out, so it outlives the erase below and the readers can
                // refer to it during the whole request.
                const std::string payload = it->input.substr(4, size);
                it->input.erase(0, 4 + static_cast<std::size_t>(size));
                WireReader in(payload);
                std::uint32_t kind = 0, protocol = 0, id = 0, method = 0;
                // A frame that is no request, or is too short for its header, is dropped without
                // an answer; the connection stays open.
                if (!in.u32(kind) || kind != kit::k_frameRequest || !in.u32(protocol) || !in.u32(id) || !in.u32(method))
                    continue;
                WireWriter results;
                // handle() neither adds nor removes clients, so `it` is still valid for the
                // answer.
                const std::uint32_t code = state.handle(*it, protocol, method, in, results);
                if (state.dropResponses) continue;
                WireWriter response;
                // Normally the request's method with the response bit set. The test can have
                // protocol 102 answered with a fixed number instead, which does not echo the
                // method asked for.
                const std::uint32_t answered =
                    state.unknownMethods && protocol == 102 ? 0x8063u : method | kit::k_responseBit;
                response.u32(kit::k_frameResponse).u32(protocol).u32(id).u32(answered).u32(code);
                // Results already written by a request that then failed are left out here.
                if (code == kit::k_resultSuccess) response.raw(results.bytes());
                const std::string frame = response.frame();
                (void)::send(it->fd, frame.data(), frame.size(), MSG_NOSIGNAL);
            }
        }
    }
}

}  // namespace testsupport
