// The kit's service clients over a logged-in RendezVous: matchmaking (gatherings, participation
// and attached protocols of the program's own), NAT traversal (the reachability probe),
// messaging, friends and account management. Every call takes a call context: it answers true
// when the request was sent, and the caller then waits on the context; the results are written
// only when the call succeeds. One caller thread.
#pragma once

#include "Lobby/Net/RendezVous.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit {

// A protocol of the program's own, carried on the matchmaking client's connection.
class ClientProtocol {
public:
    virtual ~ClientProtocol() = default;

    std::uint32_t protocolId() const { return m_protocolId; }
    bool isAttached() const { return m_rendezVous != nullptr; }

protected:
    // Sends a request of the protocol; false (the context failed) when detached or not sent.
    bool sendRequest(std::uint32_t method, const WireWriter& arguments, CallContext& context, ResultReader reader);

private:
    friend class MatchMakingClient;
    RendezVous* m_rendezVous = nullptr;
    std::uint32_t m_protocolId = 0;
};

class MatchMakingClient : public ServiceClient {
public:
    explicit MatchMakingClient(RendezVous& rendezVous);
    ~MatchMakingClient() override;

    // Gatherings arrive as objects of this prototype when their type name matches it.
    void registerGatheringPrototype(std::unique_ptr<Gathering> prototype);
    // Calls of `protocol` go out under `protocolId` on this client's session.
    void attachProtocol(ClientProtocol& protocol, std::uint32_t protocolId);
    void detachProtocol(ClientProtocol& protocol);

    bool findByType(const std::string& typeName, std::uint32_t offset, std::uint32_t size,
                    std::vector<AnyDataHolder>& gatherings, CallContext& context);
    bool findById(std::uint32_t id, bool& found, AnyDataHolder& gathering, CallContext& context);
    bool getParticipants(std::uint32_t gatheringId, std::vector<std::uint32_t>& participants, bool onlyActive,
                         CallContext& context);
    bool getParticipantURLs(std::uint32_t gatheringId, std::vector<std::string>& urls, CallContext& context);
    bool participate(std::uint32_t gatheringId, const std::string& message, CallContext& context);
    bool cancelParticipation(std::uint32_t gatheringId, const std::string& message, CallContext& context);

private:
    DataRegistry m_gatherings;
    ClientProtocol* m_attached = nullptr;
};

class NATTraversalClient : public ServiceClient {
public:
    explicit NATTraversalClient(RendezVous& rendezVous)
        : ServiceClient(rendezVous, RendezVous::k_protocolNatTraversal) {}

    // Probes the stations; `result` -1 means unreachable within `timeLimit` milliseconds.
    bool probeURLs(const std::vector<std::string>& urls, std::uint32_t timeLimit, std::int32_t& result,
                   CallContext& context);
};

class MessagingClient : public ServiceClient {
public:
    // Recipient kinds.
    enum : std::uint32_t { k_recipientUser = 1, k_recipientGathering = 2 };

    explicit MessagingClient(RendezVous& rendezVous) : ServiceClient(rendezVous, RendezVous::k_protocolMessaging) {}
    ~MessagingClient() override;

    bool deliverMessage(const AnyDataHolder& message, std::uint32_t recipientId, std::uint32_t recipientKind,
                        CallContext& context);
    // Received messages go to the handler (the caller keeps it); null stops delivery.
    void registerMessageHandler(MessageHandler* handler);
    void unregisterMessageHandler() { registerMessageHandler(nullptr); }

private:
    bool m_handlerSet = false;
};

class FriendsClient : public ServiceClient {
public:
    explicit FriendsClient(RendezVous& rendezVous) : ServiceClient(rendezVous, RendezVous::k_protocolFriends) {}

    bool getRelationships(std::uint32_t kind, std::uint32_t offset, std::vector<std::uint32_t>& users,
                          CallContext& context);
    bool addFriendRequest(std::uint32_t userId, std::uint32_t details, const std::string& message,
                          CallContext& context);
    bool acceptFriendship(std::uint32_t userId, std::uint32_t details, CallContext& context);
    bool removeFriend(std::uint32_t userId, CallContext& context);
};

class AccountManagementClient : public ServiceClient {
public:
    explicit AccountManagementClient(RendezVous& rendezVous)
        : ServiceClient(rendezVous, RendezVous::k_protocolAccounts) {}

    bool getName(std::uint32_t userId, std::string& name, CallContext& context);

    // Creates an account without a login: connects `rendezVous` to the server, presents the
    // account-creation password and sends the account. The context ends with the server's answer.
    static bool createAccount(RendezVous& rendezVous, const std::string& creationPassword, const std::string& host,
                              std::uint16_t port, const std::string& user, const std::string& password,
                              std::uint32_t groups, const std::string& email, CallContext& context);
};

}  // namespace kit
