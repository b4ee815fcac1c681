/*
 * Keeps one session with the lobby server and turns each game request into a call on one of the
 * session's clients, waited for through finish(). login() builds the session and its clients, and
 * logout() takes them down in dependency order, clients before the session they refer to. Incoming
 * traffic takes two paths: notification events run their handlers at once on the kit's thread,
 * while user messages collect in a queue until pollMessages() sorts them into chat entries, TV
 * records and handler calls on the polling thread. Room moves and message targets depend on the
 * stored lobby and room ids, so getMainLobby() has to succeed before them.
 */
#include "Lobby/FKavroLobbyModule.h"

#include "Utilities/FLog.h"
#include "Utilities/FUtilPlatformServices.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Participants with a lower id are left out of the main lobby's player count; room counts pass 0
// instead and include everybody.
constexpr std::uint32_t k_lowestPlayerId = 1000;
// A search asks for this many gatherings from offset 0 and never for a second page, so a room list
// holds at most 20 rooms.
constexpr std::uint32_t k_pageSize = 20;
constexpr const char* k_mainLobbyType = "KavroTitleMainLobby";

// The constructor files these under the ids 1200 to 1211, in this order.
const char16_t* const k_testUserNames[12] = {u"Ada",   u"Basil",  u"Cleo", u"Dmitri", u"Esme",  u"Farid",
                                             u"Greta", u"Hollis", u"Ines", u"Jonah",  u"Kirsi", u"Lazlo"};

// A missing setting and an empty one look the same to the callers: both give an empty string.
std::string setting(const char16_t* name) {
    const FSharedPtr<FString> value = readSetting(name);
    return value ? value->toUtf8() : std::string();
}

// strtol stops at the first character that is not a digit, so "8080x" gives 8080. Text without a
// leading number gives 0, and 0, negative numbers and anything above 65535, such as "70000", fall
// back to the default port.
std::uint16_t portSetting() {
    const std::string text = setting(u"LobbyPort");
    const long port = text.empty() ? 0 : std::strtol(text.c_str(), nullptr, 10);
    return port > 0 && port < 65536 ? static_cast<std::uint16_t>(port) : FKavroLobbyModule::k_defaultPort;
}

// Kit text (8-bit, usually UTF-8) to engine text; malformed bytes become U+FFFD.
FSharedPtr<FString> widen(const std::string& text) { return makeSharedString(FString::fromUtf8Lenient(text)); }

// Engine text to kit text: units of 128 or more become '-'.
std::string narrow(const FString& text) { return text.toAsciiString(); }

// Callers may pass a null record when nobody wants the details.
void copyResult(const kit::CallContext& context, LobbyResult* result) {
    if (!result) return;
    const kit::CallResult read = context.result();
    *result = {read.m_code, read.m_protocol, read.m_method};
}

// The writes go through a volatile pointer because the compiler could otherwise drop stores to a
// buffer that is not read again. clear() alone would only reset the length and leave the
// characters in memory.
void wipe(std::string& secret) {
    volatile char* bytes = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = 0;
    secret.clear();
}

// Ids and values are unsigned in the kit and signed in the game's records; the cast keeps the
// bits, so casting back gives the same number.
FSharedPtr<LobbyParticipant> participant(std::uint32_t id, const std::string& name, std::uint32_t value = 0) {
    auto entry = makeSharedPtr<LobbyParticipant>();
    entry->m_userId = static_cast<std::int32_t>(id);
    entry->m_name = widen(name);
    entry->m_value = static_cast<std::int32_t>(value);
    return entry;
}

LobbyChatEntry chatEntry(const std::string& sender, FString text, std::int32_t senderId) {
    return {widen(sender), makeSharedString(text), senderId};
}

}  // namespace

// ---------------------------------------------------------------------------------------------

LobbyMessageQueue::~LobbyMessageQueue() { freeDelegate(m_handler); }

// Adds the message, then drops from the front until the total fits again. With 4,194,000 bytes
// held, a message with 1,000 bytes of text weighs 1,256 and brings the total to 4,195,256, above
// the limit of 4,194,304, so the oldest goes. The size test keeps a single message that is larger
// than the whole limit.
void LobbyMessageQueue::deliverMessage(std::unique_ptr<kit::UserMessage> message) {
    if (!message) return;
    FScopedLock guard(m_coreLock);
    m_bytes += weightOf(*message);
    m_messages.push_back(std::move(message));
    while (m_bytes > k_mostBytes && m_messages.size() > 1) {
        // The weight is taken off before the pop, while the message still exists. It has to equal
        // the weight added on arrival or m_bytes drifts, so a queued message must not change.
        m_bytes -= weightOf(*m_messages.front());
        m_messages.pop_front();
        // The first drop and every thousandth after it: a flood must not flood the log too.
        if (m_dropped++ % 1000 == 0)
            F_LOG(Network) << "lobby: nobody reads the received messages; " << static_cast<long long>(m_dropped)
                           << " of the oldest dropped so far";
    }
}

// Empties the queue in one step, so the core lock is held only for the move and the receiver
// thread can go on appending while the caller works through the result.
std::vector<std::unique_ptr<kit::UserMessage>> LobbyMessageQueue::takeAll() {
    FScopedLock guard(m_coreLock);
    std::vector<std::unique_ptr<kit::UserMessage>> taken(std::make_move_iterator(m_messages.begin()),
                                                         std::make_move_iterator(m_messages.end()));
    // Moving out of the deque leaves null pointers behind; they have to go before the next
    // delivery, whose trimming dereferences the front element.
    m_messages.clear();
    m_bytes = 0;
    return taken;
}

// The queue keeps its own clone and frees it in the destructor; the caller's delegate stays the
// caller's.
void LobbyMessageQueue::setHandler(const LobbyMessageDelegate* handler) { assignDelegateClone(m_handler, handler); }

LobbyNotificationHandler::~LobbyNotificationHandler() {
    for (LobbyEventDelegate* handler : m_handlers) freeDelegate(handler);
}

// The handlers run with m_lock held, so setHandler() cannot replace a delegate in the middle of
// its call. The mutex is not recursive: a handler must not set a notification handler from inside
// its own call.
void LobbyNotificationHandler::processEvent(const kit::NotificationEvent& event) {
    std::lock_guard guard(m_lock);
    // Integer division groups the types by thousands: 3000 to 3999 give 3, and 1003000 to 1003999
    // give 1003.
    if (event.m_type / 1000 == 3) {
        if (m_handlers[k_first3000]) m_handlers[k_first3000]->invoke(event);
        if (m_handlers[k_second3000]) m_handlers[k_second3000]->invoke(event);
    } else if (event.m_type / 1000 == 1003) {
        if (m_handlers[k_1003000]) m_handlers[k_1003000]->invoke(event);
    }
}

void LobbyNotificationHandler::setHandler(Which which, const LobbyEventDelegate* handler) {
    std::lock_guard guard(m_lock);
    assignDelegateClone(m_handlers[which], handler);
}

// ---------------------------------------------------------------------------------------------

FKavroLobbyModule::FKavroLobbyModule() {
    for (int i = 0; i < 12; ++i) m_testUserNames[1200 + i] = k_testUserNames[i];
    // Published last, when the name table is already filled.
    publish();
}

// The service is withdrawn before the session goes. The password is wiped separately because
// logout() returns early without a session, and a failed login leaves the password in place.
FKavroLobbyModule::~FKavroLobbyModule() {
    withdraw();
    logout(nullptr);
    clearPassword();
}

// The common end of the kit calls. A call that did not start is not waited for, but its result is
// still copied, so the record tells why. A call that has not reached success when the wait ends
// counts as failed.
bool FKavroLobbyModule::finish(bool started, kit::CallContext& context, LobbyResult* result, DWORD limit) {
    // The longer limit wins: the probe's 6000 ms is raised to 10000 under the default limit, but
    // holds when the limit is set to 3000. The default argument 0 always gives m_timeLimit.
    if (started) context.wait(std::max(limit, m_timeLimit));
    copyResult(context, result);
    return started && context.state() == kit::CallContext::k_callSuccess;
}

// Returns false so that a caller can leave with one statement. Protocol and method are 0 because
// no call was made.
bool FKavroLobbyModule::notLoggedIn(LobbyResult* result) const {
    if (result) *result = {kit::k_resultNotLoggedIn, 0, 0};
    return false;
}

void FKavroLobbyModule::clearPassword() { wipe(m_password); }

// finish() reads the stored value at each wait, so a change applies from the next call on. A live
// session gets it directly, and a later one gets it in login().
void FKavroLobbyModule::setTimeLimit(DWORD milliseconds) {
    m_timeLimit = milliseconds;
    if (m_rendezVous) m_rendezVous->setConnectTimeLimit(milliseconds);
}

// Runs in three stages: connect and log in, create the clients, then bind them. Only the login
// itself and the match-making bind can make it fail; the other binds are optional, and without
// them their features are missing from the session.
bool FKavroLobbyModule::login(const FString& user, const FString& password, LobbyResult* result) {
    if (m_loggedIn) logout(nullptr);
    if (!m_rendezVous) m_rendezVous = std::make_unique<kit::RendezVous>();
    m_rendezVous->setAccessKey(setting(u"LobbyAccessKey"));
    m_rendezVous->setConnectTimeLimit(m_timeLimit);
    m_user = narrow(user);
    // Wiped before the assignment: a shorter password written over a longer one could leave the
    // old tail in the buffer.
    clearPassword();
    // The narrowing applies to passwords too: u"né" is stored and sent as "n-".
    m_password = narrow(password);

    // Every type the session reads is known before its receiver starts.
    m_rendezVous->dataRegistry().add(std::make_unique<KavroTitleInfo>());
    m_rendezVous->dataRegistry().add(std::make_unique<KavroMessage>());
    m_rendezVous->dataRegistry().add(std::make_unique<TVMessage>());
    auto info = std::make_unique<KavroTitleInfo>();
    info->m_type = 2;
    info->m_name = m_user;
    const kit::AnyDataHolder loginData(std::move(info));
    const std::string host = setting(u"LobbyHost");
    // An empty host is only logged; the login call is still made.
    if (host.empty()) F_LOG(Network) << "no lobby server is configured (setting LobbyHost)";

    kit::CallContext context;
    kit::Credentials credentials;
    const bool started = m_rendezVous->login(m_user, m_password, host, portSetting(), loginData, credentials, context);
    // No record is passed here. It is filled after the termination below, from this context, so
    // the caller sees why the login failed and not how the clean-up went.
    if (!finish(started, context, nullptr)) {
        F_LOG(Network) << "lobby: login failed (result " << static_cast<long long>(context.result().m_code) << ")";
        kit::CallContext termination;
        finish(m_rendezVous->terminate(termination), termination, nullptr);
        copyResult(context, result);
        // The next attempt starts with a fresh session. No client exists yet, so nothing else
        // refers to this one.
        m_rendezVous.reset();
        return false;
    }
    // Set before the binds because logout() does nothing without it, and a failed match-making
    // bind below relies on logout() to take everything down.
    m_loggedIn = true;
    m_credentials = credentials;
    m_inLobby = true;
    m_inRoom = false;

    m_notifications = std::make_unique<LobbyNotificationHandler>();
    // If the session refuses the handler, the object is dropped and the setters for event handlers
    // do nothing during this session.
    if (!m_rendezVous->registerNotificationHandler(m_notifications.get())) m_notifications.reset();
    // The clients are built on a reference to the session, so the session must outlive them;
    // logout() resets them first.
    m_matchMaking = std::make_unique<kit::MatchMakingClient>(*m_rendezVous);
    m_natTraversal = std::make_unique<kit::NATTraversalClient>(*m_rendezVous);
    m_messaging = std::make_unique<kit::MessagingClient>(*m_rendezVous);
    m_friends = std::make_unique<kit::FriendsClient>(*m_rendezVous);
    m_accounts = std::make_unique<kit::AccountManagementClient>(*m_rendezVous);
    m_protocol = std::make_unique<LobbyProtocolClient>(m_rendezVous->coreLock());
    if (m_beforeBinds) m_beforeBinds(*m_rendezVous);
    if (!m_matchMaking->bind(m_credentials)) {
        // The session is no longer logged in (its connection ended since the login): the record
        // says that, not the login call's success.
        if (result) *result = {kit::k_resultNotLoggedIn, kit::RendezVous::k_protocolMatchMaking, 0};
        // Called without a record, as a successful logout would overwrite the reason stored just
        // above.
        logout(nullptr);
        return false;
    }
    m_matchMaking->registerGatheringPrototype(std::make_unique<KavroTitleRoom>());
    // The attachment is undone by detachProtocol() in logout(), before either object is destroyed.
    m_matchMaking->attachProtocol(*m_protocol, LobbyProtocolClient::k_protocolId);
    m_natTraversal->bind(m_credentials);
    m_accounts->bind(m_credentials);

    // The queue exists only when messaging is bound. Without it pollMessages() returns false and a
    // lobby-message handler cannot be set.
    if (m_messaging->bind(m_credentials)) {
        m_queue = std::make_unique<LobbyMessageQueue>(m_rendezVous->coreLock());
        m_messaging->registerMessageHandler(m_queue.get());
    }
    if (m_friends->bind(m_credentials)) loadRelationships();
    copyResult(context, result);
    return true;
}

// Fills the local copy that getRelationship() answers from. A kind that cannot be fetched is
// skipped, and the others are still loaded.
void FKavroLobbyModule::loadRelationships() {
    // The order decides when a user is listed under several kinds, since a later kind overwrites
    // an earlier one: a user under 1 and 3 ends as 3, and one under 3 and 2 ends as 2.
    for (const std::uint32_t kind : {1u, 3u, 2u}) {
        std::vector<std::uint32_t> users;
        kit::CallContext context;
        if (!finish(m_friends->getRelationships(kind, 0, users, context), context, nullptr)) continue;
        for (const std::uint32_t user : users) m_relationships[user] = static_cast<std::int32_t>(kind);
    }
}

// Takes the session down from the outside in: handlers and protocol are detached first, then the
// clients go, and the session goes last. Without a session it only clears the record, so a
// repeated call does no harm.
void FKavroLobbyModule::logout(LobbyResult* result) {
    if (!m_loggedIn) {
        if (result) *result = {};
        return;
    }
    m_natTraversal.reset();
    // Detached while both objects still exist; after that the client is destroyed before the
    // protocol it was given.
    if (m_matchMaking && m_protocol) m_matchMaking->detachProtocol(*m_protocol);
    m_matchMaking.reset();
    m_protocol.reset();
    // The receiver thread delivers into m_queue, so the handler has to be unregistered before the
    // queue is destroyed two steps later.
    if (m_messaging) m_messaging->unregisterMessageHandler();
    m_messaging.reset();
    m_queue.reset();
    m_accounts.reset();
    m_relationships.clear();
    if (m_friends) m_friends->unbind();
    m_friends.reset();
    // The same order as for the queue: the session lets go of the handler before the object is
    // freed.
    m_rendezVous->unregisterNotificationHandler();
    m_notifications.reset();

    kit::CallContext context;
    // The outcome goes only into the record. The local session ends even when the server does not
    // answer within the limit.
    finish(m_rendezVous->logout(m_credentials, context), context, result);
    m_rendezVous.reset();
    m_loggedIn = false;
    m_inLobby = false;
    m_inRoom = false;
    m_credentials = {};
    clearPassword();
}

// ---------------------------------------------------------------------------------------------
// Rooms

bool FKavroLobbyModule::findGatherings(const char* typeName, std::vector<kit::AnyDataHolder>& gatherings) {
    // True with an empty list means that the server answered and has none of this type; callers
    // test for that separately.
    kit::CallContext context;
    return finish(m_matchMaking->findByType(typeName, 0, k_pageSize, gatherings, context), context, nullptr);
}

// Counts the ids from lowestId upwards: of 2, 1001 and 1005, a lowestId of 1000 counts two and 0
// counts three. On failure count keeps its value, so callers start it at 0.
bool FKavroLobbyModule::countParticipants(std::uint32_t gatheringId, std::uint32_t lowestId, std::int32_t& count) {
    std::vector<std::uint32_t> ids;
    kit::CallContext context;
    if (!finish(m_matchMaking->getParticipants(gatheringId, ids, true, context), context, nullptr)) return false;
    count = static_cast<std::int32_t>(
        std::count_if(ids.begin(), ids.end(), [&](std::uint32_t id) { return id >= lowestId; }));
    return true;
}

// Takes the first gathering of the main lobby type. The result points to a member that the next
// successful call overwrites; a null return leaves the stored lobby and its id as they were.
const LobbyRoomInfo* FKavroLobbyModule::getMainLobby() {
    if (!m_loggedIn) return nullptr;
    std::vector<kit::AnyDataHolder> found;
    if (!findGatherings(k_mainLobbyType, found) || found.empty()) return nullptr;
    const kit::Gathering& lobby = *found.front().as<kit::Gathering>(kit::Gathering::k_typeName);
    std::int32_t players = 0;
    countParticipants(lobby.m_id, k_lowestPlayerId, players);
    m_mainLobby.m_gatheringId = static_cast<std::int32_t>(lobby.m_id);
    // The name shown is the gathering's type name; the text specific to the gathering is in the
    // description.
    m_mainLobby.m_name = FString::fromUtf8Lenient(found.front().typeName());
    m_mainLobby.m_description = FString::fromUtf8Lenient(lobby.m_description);
    m_mainLobby.m_playerCount = players;
    m_mainLobby.m_capacity = static_cast<std::int32_t>(lobby.m_maxParticipants);
    // leaveRoom() and the messages to the lobby use this id; it stays 0 until this method has
    // succeeded once.
    m_mainLobbyId = m_mainLobby.m_gatheringId;
    return &m_mainLobby;
}

// Null stands for no login, a failed search and no rooms alike. The list is cleared before
// anything else, so a list obtained earlier changes with each call, whatever the outcome.
const LobbyRoomList* FKavroLobbyModule::listRooms() {
    m_rooms.clear();
    if (!m_loggedIn) return nullptr;
    std::vector<kit::AnyDataHolder> found;
    if (!findGatherings(KavroTitleRoom::k_typeName, found) || found.empty()) return nullptr;
    for (const kit::AnyDataHolder& holder : found) {
        const kit::Gathering& room = *holder.as<kit::Gathering>(kit::Gathering::k_typeName);
        std::int32_t count = 0;
        // One more server call for each room: a full page of 20 means up to 21 waits in a row. A
        // count that fails shows as 0, and the room stays in the list.
        countParticipants(room.m_id, 0, count);
        auto info = makeSharedPtr<LobbyRoomInfo>();
        info->m_gatheringId = static_cast<std::int32_t>(room.m_id);
        info->m_name = FString::fromUtf8Lenient(holder.typeName());
        info->m_description = FString::fromUtf8Lenient(room.m_description);
        info->m_playerCount = count;
        info->m_capacity = static_cast<std::int32_t>(room.m_maxParticipants);
        m_rooms.push_back(std::move(info));
    }
    return &m_rooms;
}

// Tests whether the gathering's participants can be reached. Callers compare with -1 only, so the
// 0 returned when the addresses cannot be fetched does not count as unreachable, and the user
// stays in.
std::int32_t FKavroLobbyModule::probe(std::uint32_t gatheringId) {
    std::vector<std::string> urls;
    kit::CallContext urlCall;
    if (!finish(m_matchMaking->getParticipantURLs(gatheringId, urls, urlCall), urlCall, nullptr)) return 0;
    std::int32_t value = -1;
    kit::CallContext probeCall;
    // The wait is given 1000 ms more than the probe itself, so the probe's own limit of 5000 ms
    // can run out first and still deliver its result.
    if (!m_natTraversal || !finish(m_natTraversal->probeURLs(urls, k_probeTimeLimit, value, probeCall), probeCall,
                                   nullptr, k_probeTimeLimit + 1000)) {
        return -1;  // not reached in time
    }
    return value;
}

// Looks the room up, collects its participants, asks the server to take the user in, then probes
// the others. If the probe does not reach them, the participation is cancelled and the method
// returns false, although the record then holds the successful participate call.
bool FKavroLobbyModule::joinRoom(std::int32_t roomId, LobbyResult* result) {
    if (!m_loggedIn) return notLoggedIn(result);
    const auto room = static_cast<std::uint32_t>(roomId);
    bool found = false;
    kit::AnyDataHolder gathering;
    kit::CallContext find;
    if (!m_matchMaking->findById(room, found, gathering, find)) {
        copyResult(find, result);
        return false;
    }
    find.wait(m_timeLimit);

    m_participants.clear();
    fetchParticipants(roomId, m_participants, false);
    // The server's order is turned round and the own user goes last: C, B, A becomes A, B, C, own
    // user. If the own name cannot be fetched, the own user is missing from the list.
    std::reverse(m_participants.begin(), m_participants.end());
    std::string ownName;
    kit::CallContext nameCall;
    if (finish(m_accounts->getName(m_credentials.m_userId, ownName, nameCall), nameCall, nullptr))
        m_participants.push_back(participant(m_credentials.m_userId, ownName));

    // The message names the gathering left and the one entered: going from lobby 12 to room 57
    // sends "12 57".
    const std::string message = std::to_string(m_mainLobbyId) + " " + std::to_string(roomId);
    kit::CallContext participation;
    const bool started = m_matchMaking->participate(room, message, participation);
    const bool wasInLobby = m_inLobby;
    // The flags change before the wait, so whoever asks while the call is pending, such as an
    // event handler, already sees the user in the room.
    if (started) {
        m_inLobby = false;
        m_inRoom = true;
    }
    if (!finish(started, participation, result)) {
        // The server did not take the user in: the user is where it was.
        if (started) {
            m_inLobby = wasInLobby;
            m_inRoom = false;
        }
        return false;
    }
    // Stored only after the server has accepted, because leaveRoom() and the room messages take
    // their target from here.
    m_currentRoomId = roomId;
    if (probe(room) == -1) {
        kit::CallContext cancel;
        finish(m_matchMaking->cancelParticipation(room, std::string(), cancel), cancel, nullptr);
        m_inRoom = false;
    }
    return m_inRoom;
}

// The way back is a participation in the main lobby with the two ids swapped, "57 12" in the
// example of joinRoom(). True means that the server accepted the move; if the probe then fails,
// the lobby participation is cancelled and only isInLobby() shows it.
bool FKavroLobbyModule::leaveRoom(LobbyResult* result) {
    if (!m_loggedIn) return notLoggedIn(result);
    const auto lobby = static_cast<std::uint32_t>(m_mainLobbyId);
    const std::string message = std::to_string(m_currentRoomId) + " " + std::to_string(m_mainLobbyId);
    kit::CallContext participation;
    const bool started = m_matchMaking->participate(lobby, message, participation);
    if (started) {
        m_inLobby = true;
        m_inRoom = false;
    }
    m_participants.clear();
    fetchParticipants(m_currentRoomId, m_participants, true);
    if (!finish(started, participation, result)) return false;
    if (probe(lobby) == -1) {
        kit::CallContext cancel;
        finish(m_matchMaking->cancelParticipation(lobby, std::string(), cancel), cancel, nullptr);
        m_inLobby = false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Messages

bool FKavroLobbyModule::deliver(std::unique_ptr<kit::UserMessage> message, std::uint32_t gatheringId,
                                LobbyResult* result) {
    // The recipient is written into the message before it moves into the holder; afterwards the
    // pointer is null. Callers make sure that m_messaging exists.
    message->m_recipientId = gatheringId;
    message->m_recipientKind = kit::MessagingClient::k_recipientGathering;
    const kit::AnyDataHolder holder(std::move(message));
    kit::CallContext context;
    return finish(m_messaging->deliverMessage(holder, gatheringId, kit::MessagingClient::k_recipientGathering, context),
                  context, result);
}

// Types 3 to 5 go to the current room and all others to the main lobby. Only 4 and 5 carry the
// value, as decimal text in the subject: type 4 with value 7 sends "7" to the room, while type 3
// ignores the value.
bool FKavroLobbyModule::sendLobbyMessage(std::int32_t value, std::int32_t messageType, LobbyResult* result) {
    if (!m_loggedIn || !m_messaging) return notLoggedIn(result);
    auto message = std::make_unique<KavroMessage>();
    message->m_messageType = static_cast<std::uint32_t>(messageType);
    if (messageType == 4 || messageType == 5) message->m_subject = std::to_string(value);
    const bool toRoom = messageType >= 3 && messageType <= 5;
    return deliver(std::move(message), static_cast<std::uint32_t>(toRoom ? m_currentRoomId : m_mainLobbyId), result);
}

bool FKavroLobbyModule::sendText(const FString& text) {
    if (!m_loggedIn || !m_messaging || !m_messaging->isBound()) return false;
    auto message = std::make_unique<kit::TextMessage>();
    message->m_body = narrow(text);
    // The text follows the user: to the main lobby while m_inLobby is set, otherwise to the
    // current room.
    return deliver(std::move(message), static_cast<std::uint32_t>(m_inLobby ? m_mainLobbyId : m_currentRoomId),
                   nullptr);
}

// A record whose m_first is not 0 goes to one gathering, the current room or, without a room id,
// the main lobby. With 0 it goes to each gathering that the server lists for TV.
bool FKavroLobbyModule::sendTVMessage(const FSharedPtr<LobbyTVRecord>& record) {
    if (!m_loggedIn || !m_messaging || !m_messaging->isBound() || !record) return false;
    // deliver() takes ownership of its message, so each gathering needs a new one.
    auto make = [&record] {
        auto message = std::make_unique<TVMessage>();
        // First pairs with beta and second with alpha. pollMessages() reads them back by the same
        // pairing, so a change here has to be made there too.
        message->m_beta = static_cast<std::uint32_t>(record->m_first);
        message->m_alpha = static_cast<std::uint32_t>(record->m_second);
        message->m_gamma = static_cast<std::uint32_t>(record->m_third);
        message->m_delta = static_cast<std::uint32_t>(record->m_fourth);
        if (record->m_text) message->m_text = narrow(*record->m_text);
        return message;
    };
    if (record->m_first != 0) {
        const std::int32_t target = m_currentRoomId != 0 ? m_currentRoomId : m_mainLobbyId;
        return deliver(make(), static_cast<std::uint32_t>(target), nullptr);
    }
    std::vector<std::uint32_t> gatherings;
    kit::CallContext context;
    if (!finish(m_protocol->getTVGatherings(&gatherings, context), context, nullptr)) return false;
    bool all = true;
    // deliver() stands on the left of && so that it runs even after a failure; the other way
    // round, the first failure would skip the remaining gatherings. An empty list gives true.
    for (const std::uint32_t gathering : gatherings) all = deliver(make(), gathering, nullptr) && all;
    return all;
}

// Empties the queue and sorts the messages by type. Texts and unknown types become chat entries
// and TV messages become records, both kept until the game fetches them; KavroMessage goes
// straight to the handler on this thread. True means that something arrived, even if it left no
// chat entry.
bool FKavroLobbyModule::pollMessages() {
    if (!m_queue) return false;
    std::vector<std::unique_ptr<kit::UserMessage>> messages = m_queue->takeAll();
    for (const std::unique_ptr<kit::UserMessage>& message : messages) {
        const FString sender = FString::fromUtf8Lenient(message->m_senderName);
        if (message->isA(kit::TextMessage::k_typeName)) {
            const auto& text = static_cast<const kit::TextMessage&>(*message);
            // The subject separates server notices from ordinary text. Notices get the sender id 0
            // in the chat, ordinary text keeps its real one.
            if (text.m_subject == "Notification:Join") {
                m_chat.push_back(chatEntry(text.m_senderName, u"[" + sender + u" has joined room]", 0));
            } else if (text.m_subject == "Notification:Leave") {
                m_chat.push_back(chatEntry(text.m_senderName, u"[" + sender + u" has left room]", 0));
            } else {
                m_chat.push_back(chatEntry(text.m_senderName, FString::fromUtf8Lenient(text.m_body),
                                           static_cast<std::int32_t>(text.m_senderId)));
            }
        } else if (message->isA(TVMessage::k_typeName)) {
            const auto& tv = static_cast<const TVMessage&>(*message);
            auto record = makeSharedPtr<LobbyTVRecord>();
            record->m_first = static_cast<std::int32_t>(tv.m_beta);
            record->m_second = static_cast<std::int32_t>(tv.m_alpha);
            record->m_third = static_cast<std::int32_t>(tv.m_gamma);
            record->m_fourth = static_cast<std::int32_t>(tv.m_delta);
            record->m_text = widen(tv.m_text);
            m_tv.push_back(std::move(record));
        } else if (message->isA(KavroMessage::k_typeName)) {
            // Without a handler the message is dropped, not kept for a later one.
            if (const LobbyMessageDelegate* handler = m_queue->handler())
                handler->invoke(static_cast<const KavroMessage&>(*message));
        } else {
            m_chat.push_back(
                chatEntry(message->m_senderName,
                          u"[" + sender + u" sends instant msg:] " + FString::fromUtf8Lenient(message->m_subject), 0));
        }
    }
    return !messages.empty();
}

// Hands out the oldest entry first. On an empty list both texts are empty strings and not null
// pointers.
void FKavroLobbyModule::popChatEntry(LobbyChatEntry& entry) {
    if (m_chat.empty()) {
        entry = {makeSharedString(u""), makeSharedString(u""), 0};
        return;
    }
    entry = std::move(m_chat.front());
    m_chat.erase(m_chat.begin());
}

// Appends to the caller's list and keeps whatever is already in it.
void FKavroLobbyModule::takeTVMessages(LobbyTVList& records) {
    records.insert(records.end(), m_tv.begin(), m_tv.end());
    m_tv.clear();
}

// ---------------------------------------------------------------------------------------------
// Handlers

void FKavroLobbyModule::setEventHandler3000(const LobbyEventDelegate* handler) {
    // The handler object lives from login to logout, so a handler set before the login is not
    // kept, and each new session needs its handlers set again. The same goes for the other setters
    // here.
    if (m_notifications) m_notifications->setHandler(LobbyNotificationHandler::k_first3000, handler);
}

void FKavroLobbyModule::setSecondEventHandler3000(const LobbyEventDelegate* handler) {
    if (m_notifications) m_notifications->setHandler(LobbyNotificationHandler::k_second3000, handler);
}

void FKavroLobbyModule::setEventHandler1003000(const LobbyEventDelegate* handler) {
    if (m_notifications) m_notifications->setHandler(LobbyNotificationHandler::k_1003000, handler);
}

void FKavroLobbyModule::setLobbyMessageHandler(const LobbyMessageDelegate* handler) {
    if (m_queue) m_queue->setHandler(handler);
}

// ---------------------------------------------------------------------------------------------
// Seats

// The lowest seat nobody holds: in order of arrival this gives 0, 1 and 2. (Walking the users in
// id order to the first seat above 0 and taking the one after it gives two users one seat, or a
// seat the game does not have, once a user has left.)
std::int32_t FKavroLobbyModule::assignSeat(std::uint32_t userId) {
    // A user who already has a seat keeps it, so repeated calls are harmless.
    const auto known = m_seats.find(userId);
    if (known != m_seats.end()) return known->second;
    std::int32_t seat = 0;
    // Tries 0, 1, 2 and so on until no entry has the number: with 0 and 2 held, the next user gets
    // 1. It ends after at most one pass more than there are entries.
    for (bool taken = true; taken;) {
        taken = std::any_of(m_seats.begin(), m_seats.end(), [seat](const auto& entry) { return entry.second == seat; });
        if (taken) ++seat;
    }
    m_seats[userId] = seat;
    return seat;
}

void FKavroLobbyModule::releaseSeat(std::uint32_t userId) { m_seats.erase(userId); }

std::int32_t FKavroLobbyModule::getSeat(std::uint32_t userId) { return m_seats.try_emplace(userId, 0).first->second; }

// ---------------------------------------------------------------------------------------------
// The lobby protocol

bool FKavroLobbyModule::fetchParticipants(std::int32_t gatheringId, LobbyParticipantList& participants, bool flag) {
    // Appends to the list, so a caller who wants only this gathering clears it first. On failure
    // the list is unchanged.
    if (!m_loggedIn || !m_protocol) return false;
    std::vector<LobbyProtocolEntry> entries;
    kit::CallContext context;
    if (!finish(m_protocol->getParticipants(static_cast<std::uint32_t>(gatheringId), flag, &entries, context), context,
                nullptr)) {
        return false;
    }
    for (const LobbyProtocolEntry& entry : entries) participants.push_back(participant(entry.m_id, entry.m_name));
    return true;
}

bool FKavroLobbyModule::reportValue(std::int32_t value) {
    if (!m_loggedIn || !m_protocol) return false;
    kit::CallContext context;
    // The context value travels as unsigned: its initial -1 is sent as 4294967295. The value lists
    // and postText() send it the same way.
    return finish(m_protocol->reportValue(m_credentials.m_userId, static_cast<std::uint32_t>(value),
                                          static_cast<std::uint32_t>(m_contextValue), context),
                  context, nullptr);
}

bool FKavroLobbyModule::fetchValueList(std::int32_t a, std::int32_t b, std::int32_t c, LobbyParticipantList& list,
                                       bool ownUser) {
    if (!m_loggedIn || !m_protocol) return false;
    std::vector<LobbyProtocolEntry> entries;
    kit::CallContext context;
    const auto ua = static_cast<std::uint32_t>(a), ub = static_cast<std::uint32_t>(b),
               uc = static_cast<std::uint32_t>(c), ctx = static_cast<std::uint32_t>(m_contextValue);
    // The own-user form is a separate server method that also takes the user's id; both fill the
    // same entries.
    const bool started = ownUser
                             ? m_protocol->getOwnValueList(ua, ub, uc, m_credentials.m_userId, ctx, &entries, context)
                             : m_protocol->getValueList(ua, ub, uc, ctx, &entries, context);
    if (!finish(started, context, nullptr)) return false;
    for (const LobbyProtocolEntry& entry : entries)
        list.push_back(participant(entry.m_id, entry.m_name, entry.m_value));
    return true;
}

bool FKavroLobbyModule::fetchNumber(std::int32_t& number, bool ownUser) {
    if (!m_loggedIn || !m_protocol) return false;
    // Received in a local first, so number keeps its old value when the call fails.
    std::uint32_t value = 0;
    kit::CallContext context;
    const bool started = ownUser ? m_protocol->getOwnNumber(m_credentials.m_userId, &value, context)
                                 : m_protocol->getNumber(&value, context);
    if (!finish(started, context, nullptr)) return false;
    number = static_cast<std::int32_t>(value);
    return true;
}

bool FKavroLobbyModule::postText(std::int32_t a, std::int32_t b, const FSharedPtr<FString>& text) {
    if (!m_loggedIn || !m_protocol) return false;
    kit::CallContext context;
    return finish(m_protocol->postText(m_credentials.m_userId, static_cast<std::uint32_t>(a),
                                       static_cast<std::uint32_t>(m_contextValue), static_cast<std::uint32_t>(b),
                                       text ? narrow(*text) : std::string(), context),
                  context, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Friends, accounts and test users

std::int32_t FKavroLobbyModule::getRelationship(std::uint32_t userId) const {
    // Answers from the local copy without a server call; 0 means that no relationship is known.
    const auto known = m_relationships.find(userId);
    return known != m_relationships.end() ? known->second : 0;
}

bool FKavroLobbyModule::requestFriendship(std::uint32_t userId) {
    if (!m_loggedIn || !m_friends) return false;
    kit::CallContext context;
    if (!finish(m_friends->addFriendRequest(userId, 0, std::string(), context), context, nullptr)) return false;
    // The local copy follows only after the server has accepted: 2 for a request here, 3 for a
    // confirmed friend, and no entry after a removal. These are the same kinds that
    // loadRelationships() stores.
    m_relationships[userId] = 2;
    return true;
}

bool FKavroLobbyModule::confirmFriendship(std::uint32_t userId) {
    if (!m_loggedIn || !m_friends) return false;
    kit::CallContext context;
    if (!finish(m_friends->acceptFriendship(userId, 0, context), context, nullptr)) return false;
    m_relationships[userId] = 3;
    return true;
}

bool FKavroLobbyModule::removeFriend(std::uint32_t userId) {
    if (!m_loggedIn || !m_friends) return false;
    kit::CallContext context;
    if (!finish(m_friends->removeFriend(userId, context), context, nullptr)) return false;
    m_relationships.erase(userId);
    return true;
}

// Needs no login and uses a session of its own that ends with the method. User and password are
// those of the last login() call, so one has to come first, and logout() must not have wiped the
// password in between. The caller learns nothing of a failure, which is only logged.
void FKavroLobbyModule::createAccount() {
    kit::RendezVous temporary;
    temporary.setConnectTimeLimit(m_timeLimit);
    kit::CallContext context;
    const bool started = kit::AccountManagementClient::createAccount(
        temporary, setting(u"LobbyAccountPassword"), setting(u"LobbyHost"), portSetting(), m_user, m_password, 32,
        setting(u"LobbyDefaultEmail"), context);
    if (!finish(started, context, nullptr))
        F_LOG(Network) << "lobby: account creation failed (result " << static_cast<long long>(context.result().m_code)
                       << ")";
}

// An id without a name gets a new default entry, so there is always something to refer to.
// std::map leaves its entries in place when it grows, so references handed out earlier stay valid.
const FString& FKavroLobbyModule::getTestUserName(std::int32_t id) { return m_testUserNames[id]; }
