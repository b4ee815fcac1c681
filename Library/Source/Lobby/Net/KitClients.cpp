/*
 * Implements the kit's clients for matchmaking, NAT traversal, messaging, friends and accounts on
 * top of a RendezVous connection. A method writes its arguments in a fixed order, then starts a
 * call whose method number is repeated in expectResponse, along with the reader for the results or
 * null when there are none to read. The outcome arrives through the CallContext. The readers hold
 * references to the caller's variables, which must therefore outlive the call. MatchMakingClient
 * can also lend its connection to one ClientProtocol at a time.
 */
#include "Lobby/Net/KitClients.h"

namespace kit {

namespace {

// A list of 32-bit values.
bool readIds(WireReader& reader, std::vector<std::uint32_t>& ids) {
    std::uint32_t count = 0;
    // 4 is the wire size of one id. The ids go into a local list first, so a short answer leaves
    // the caller's list as it was.
    if (!reader.count(count, 4)) return false;
    std::vector<std::uint32_t> read(count);
    for (std::uint32_t& id : read) {
        if (!reader.u32(id)) return false;
    }
    ids = std::move(read);
    return true;
}

}  // namespace

bool ClientProtocol::sendRequest(std::uint32_t method, const WireWriter& arguments, CallContext& context,
                                 ResultReader reader) {
    // Without a connection no response can end the context, so it is completed here; otherwise a
    // caller would wait on it in vain. The protocol id and method tell which call failed.
    if (!m_rendezVous) {
        context.complete(false, k_resultNotConnected, m_protocolId, method);
        return false;
    }
    return m_rendezVous->call(m_protocolId, method, arguments, context, std::move(reader));
}

// ---------------------------------------------------------------------------------------------

MatchMakingClient::MatchMakingClient(RendezVous& rendezVous)
    : ServiceClient(rendezVous, RendezVous::k_protocolMatchMaking), m_gatherings(std::make_unique<Gathering>()) {
    // findByType and findById read their holders with this set. It starts with the base class and
    // GameSession, and registerGatheringPrototype adds further ones.
    m_gatherings.add(std::make_unique<Gathering>());
    m_gatherings.add(std::make_unique<GameSession>());
}

MatchMakingClient::~MatchMakingClient() {
    // The protocol points to this client's RendezVous, so it is cut off before the client goes.
    // m_attached is a plain pointer: a protocol destroyed earlier must have been detached first,
    // or this line would touch a dead object.
    if (m_attached) detachProtocol(*m_attached);
}

void MatchMakingClient::registerGatheringPrototype(std::unique_ptr<Gathering> prototype) {
    m_gatherings.add(std::move(prototype));
}

void MatchMakingClient::attachProtocol(ClientProtocol& protocol, std::uint32_t protocolId) {
    // The earlier protocol loses its connection, so its later requests end with
    // k_resultNotConnected. Attaching the same protocol again just updates its id.
    if (m_attached && m_attached != &protocol) detachProtocol(*m_attached);
    protocol.m_rendezVous = &m_rendezVous;
    protocol.m_protocolId = protocolId;
    m_attached = &protocol;
}

void MatchMakingClient::detachProtocol(ClientProtocol& protocol) {
    protocol.m_rendezVous = nullptr;
    // Detaching some other protocol must not drop the record of the attached one.
    if (m_attached == &protocol) m_attached = nullptr;
}

bool MatchMakingClient::findByType(const std::string& typeName, std::uint32_t offset, std::uint32_t size,
                                   std::vector<AnyDataHolder>& gatherings, CallContext& context) {
    WireWriter arguments;
    arguments.string(typeName).u32(offset).u32(size);
    return call(1, arguments, context, expectResponse(1, [this, &gatherings](WireReader& results) {
                    std::uint32_t count = 0;
                    if (!results.count(count, 8)) return false;
                    std::vector<AnyDataHolder> read(count);
                    for (AnyDataHolder& holder : read) {
                        // One holder that cannot be read, or whose object is not a Gathering,
                        // fails the whole answer, and gatherings stays unchanged.
                        if (!holder.read(results, m_gatherings) || !holder.as<Gathering>(Gathering::k_typeName))
                            return false;
                    }
                    gatherings = std::move(read);
                    return true;
                }));
}

bool MatchMakingClient::findById(std::uint32_t id, bool& found, AnyDataHolder& gathering, CallContext& context) {
    WireWriter arguments;
    arguments.u32(id);
    return call(2, arguments, context, expectResponse(2, [this, &found, &gathering](WireReader& results) {
                    bool present = false;
                    if (!results.boolean(present)) return false;
                    AnyDataHolder read;
                    // The holder follows only when the flag is true. When it is false the answer
                    // is still valid: found becomes false and gathering is replaced by an empty
                    // holder, so callers must check found first.
                    if (present && (!read.read(results, m_gatherings) || !read.as<Gathering>(Gathering::k_typeName)))
                        return false;
                    found = present;
                    gathering = std::move(read);
                    return true;
                }));
}

bool MatchMakingClient::getParticipants(std::uint32_t gatheringId, std::vector<std::uint32_t>& participants,
                                        bool onlyActive, CallContext& context) {
    WireWriter arguments;
    arguments.u32(gatheringId).boolean(onlyActive);
    return call(3, arguments, context,
                expectResponse(3, [&participants](WireReader& results) { return readIds(results, participants); }));
}

bool MatchMakingClient::getParticipantURLs(std::uint32_t gatheringId, std::vector<std::string>& urls,
                                           CallContext& context) {
    WireWriter arguments;
    arguments.u32(gatheringId);
    return call(4, arguments, context, expectResponse(4, [&urls](WireReader& results) {
                    std::uint32_t count = 0;
                    if (!results.count(count, 4)) return false;
                    std::vector<std::string> read(count);
                    for (std::string& url : read) {
                        if (!results.string(url)) return false;
                    }
                    urls = std::move(read);
                    return true;
                }));
}

bool MatchMakingClient::participate(std::uint32_t gatheringId, const std::string& message, CallContext& context) {
    WireWriter arguments;
    arguments.u32(gatheringId).string(message);
    // With no results to read, whether the user got in shows only in the context.
    return call(5, arguments, context, expectResponse(5, nullptr));
}

bool MatchMakingClient::cancelParticipation(std::uint32_t gatheringId, const std::string& message,
                                            CallContext& context) {
    WireWriter arguments;
    arguments.u32(gatheringId).string(message);
    return call(6, arguments, context, expectResponse(6, nullptr));
}

// ---------------------------------------------------------------------------------------------

bool NATTraversalClient::probeURLs(const std::vector<std::string>& urls, std::uint32_t timeLimit, std::int32_t& result,
                                   CallContext& context) {
    WireWriter arguments;
    // The number of URLs goes first, then the strings, then the limit: two URLs are sent as 2,
    // first, second, timeLimit.
    arguments.u32(static_cast<std::uint32_t>(urls.size()));
    for (const std::string& url : urls) arguments.string(url);
    arguments.u32(timeLimit);
    return call(1, arguments, context,
                expectResponse(1, [&result](WireReader& results) { return results.i32(result); }));
}

// ---------------------------------------------------------------------------------------------

MessagingClient::~MessagingClient() {
    // Keeps the RendezVous from holding on to the handler after this client is gone. A client that
    // set none leaves the current handler alone.
    if (m_handlerSet) unregisterMessageHandler();
}

bool MessagingClient::deliverMessage(const AnyDataHolder& message, std::uint32_t recipientId,
                                     std::uint32_t recipientKind, CallContext& context) {
    WireWriter arguments;
    message.write(arguments);
    arguments.u32(recipientId).u32(recipientKind);
    return call(1, arguments, context, expectResponse(1, nullptr));
}

void MessagingClient::registerMessageHandler(MessageHandler* handler) {
    m_rendezVous.setMessageHandler(handler);
    // A null handler clears the flag too, so the destructor has nothing left to remove.
    m_handlerSet = handler != nullptr;
}

// ---------------------------------------------------------------------------------------------

bool FriendsClient::getRelationships(std::uint32_t kind, std::uint32_t offset, std::vector<std::uint32_t>& users,
                                     CallContext& context) {
    WireWriter arguments;
    arguments.u32(kind).u32(offset);
    // The answer is a bare list of user ids without the kind, so the caller must remember which
    // kind it asked for.
    return call(1, arguments, context,
                expectResponse(1, [&users](WireReader& results) { return readIds(results, users); }));
}

bool FriendsClient::addFriendRequest(std::uint32_t userId, std::uint32_t details, const std::string& message,
                                     CallContext& context) {
    WireWriter arguments;
    arguments.u32(userId).u32(details).string(message);
    return call(2, arguments, context, expectResponse(2, nullptr));
}

bool FriendsClient::acceptFriendship(std::uint32_t userId, std::uint32_t details, CallContext& context) {
    WireWriter arguments;
    arguments.u32(userId).u32(details);
    return call(3, arguments, context, expectResponse(3, nullptr));
}

bool FriendsClient::removeFriend(std::uint32_t userId, CallContext& context) {
    WireWriter arguments;
    arguments.u32(userId);
    return call(4, arguments, context, expectResponse(4, nullptr));
}

// ---------------------------------------------------------------------------------------------

bool AccountManagementClient::getName(std::uint32_t userId, std::string& name, CallContext& context) {
    WireWriter arguments;
    arguments.u32(userId);
    return call(1, arguments, context,
                expectResponse(1, [&name](WireReader& results) { return results.string(name); }));
}

bool AccountManagementClient::createAccount(RendezVous& rendezVous, const std::string& creationPassword,
                                            const std::string& host, std::uint16_t port, const std::string& user,
                                            const std::string& password, std::uint32_t groups, const std::string& email,
                                            CallContext& context) {
    // Connects the RendezVous it is given before any request can go out. A failed connect
    // completes the context here, as in sendRequest, under method 2 of the accounts protocol.
    if (!rendezVous.connect(host, port)) {
        context.complete(false, k_resultNotConnected, RendezVous::k_protocolAccounts, 2);
        return false;
    }
    WireWriter arguments;
    arguments.string(creationPassword).string(user).string(password).u32(groups).string(email);
    // The connection is left open on return, as the response comes in over it.
    return rendezVous.call(RendezVous::k_protocolAccounts, 2, arguments, context, expectResponse(2, nullptr));
}

}  // namespace kit
