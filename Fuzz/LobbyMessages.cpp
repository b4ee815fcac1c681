// Feeds server frames to the lobby kit: a session connected to a silent peer on loopback and
// logged in, with the lobby's notification handler registered and one call of every client
// waiting for its response (call ids 2 and up, each with its result reader), so that frames
// reach the session's frame handler (responses, notification events and user messages of the
// lobby's classes), the clients' result readers, the lobby protocol's result extraction and the
// gathering holders of the matchmaking results. Every frame must be used or dropped, never crash
// or hang. The input is a run of frames, each a 32-bit length and its payload.
#include "Lobby/FKavroLobbyModule.h"
#include "Lobby/LobbyData.h"
#include "Lobby/LobbyProtocolClient.h"
#include "Lobby/Net/KitClients.h"

#include "Win32/Windows.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Events : kit::NotificationHandler {
    void processEvent(const kit::NotificationEvent& event) override {
        last = event.m_type;
        lobby.processEvent(event);
    }
    std::uint32_t last = 0;
    LobbyNotificationHandler lobby;
};

// The silent peer: a loopback listener whose accepted connections are never read or written. It
// holds its own start of the socket layer for the whole run, so that no session's end closes it.
struct Peer {
    Peer() {
        WSADATA started;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int size = sizeof address;
        if (WSAStartup(MAKEWORD(2, 2), &started) != 0) std::abort();
        listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (listener == INVALID_SOCKET || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener, 8) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            std::abort();
        port = ntohs(address.sin_port);
    }
    SOCKET listener = INVALID_SOCKET;
    std::uint16_t port = 0;
};

// Everything a logged-in lobby holds while its calls wait.
struct Session {
    explicit Session(const Peer& peer) {
        session.dataRegistry().add(std::make_unique<KavroTitleInfo>());
        session.dataRegistry().add(std::make_unique<KavroMessage>());
        session.dataRegistry().add(std::make_unique<TVMessage>());
        kit::Credentials credentials;
        if (!session.login("fuzz", "pw", "127.0.0.1", peer.port, kit::AnyDataHolder(std::make_unique<KavroTitleInfo>()),
                           credentials, login))
            std::abort();
        accepted = accept(peer.listener, nullptr, nullptr);
        // The login's answer (call 1): user 1200.
        kit::WireWriter answer;
        answer.u32(kit::k_frameResponse).u32(kit::RendezVous::k_protocolSession).u32(1).u32(1 | kit::k_responseBit);
        answer.u32(kit::k_resultSuccess).u32(1200).string("fuzz");
        session.handleFrame(answer.bytes());
        credentials = {1200, "fuzz"};
        session.registerNotificationHandler(&events);
        session.setMessageHandler(&queue);
        for (kit::ServiceClient* client :
             std::initializer_list<kit::ServiceClient*>{&matchMaking, &natTraversal, &messaging, &friends, &accounts})
            client->bind(credentials);
        matchMaking.registerGatheringPrototype(std::make_unique<KavroTitleRoom>());
        matchMaking.attachProtocol(protocol, LobbyProtocolClient::k_protocolId);

        // One call of each reader, ids 2 and up in this order.
        matchMaking.findByType(KavroTitleRoom::k_typeName, 0, 20, found, calls[0]);
        matchMaking.findById(200, foundOne, gathering, calls[1]);
        matchMaking.getParticipants(200, ids, true, calls[2]);
        matchMaking.getParticipantURLs(200, urls, calls[3]);
        matchMaking.participate(200, "hi", calls[4]);
        natTraversal.probeURLs({"a"}, 100, probed, calls[5]);
        friends.getRelationships(1, 0, users, calls[6]);
        accounts.getName(1201, name, calls[7]);
        protocol.getTVGatherings(&tv, calls[8]);
        protocol.getParticipants(200, true, &entries, calls[9]);
        protocol.getValueList(1, 2, 3, 0, &values, calls[10]);
        protocol.getNumber(&number, calls[11]);
    }
    ~Session() {
        session.setMessageHandler(nullptr);
        session.unregisterNotificationHandler();
        matchMaking.detachProtocol(protocol);
        // The session's end first: its receiver must not see the peer go.
        kit::CallContext ended;
        session.terminate(ended);
        if (accepted != INVALID_SOCKET) closesocket(accepted);
    }

    kit::RendezVous session;
    kit::CallContext login;
    SOCKET accepted = INVALID_SOCKET;
    Events events;
    LobbyMessageQueue queue{session.coreLock()};
    kit::MatchMakingClient matchMaking{session};
    kit::NATTraversalClient natTraversal{session};
    kit::MessagingClient messaging{session};
    kit::FriendsClient friends{session};
    kit::AccountManagementClient accounts{session};
    LobbyProtocolClient protocol{session.coreLock()};
    kit::CallContext calls[12];
    std::vector<kit::AnyDataHolder> found;
    bool foundOne = false;
    kit::AnyDataHolder gathering;
    std::vector<std::uint32_t> ids, users, tv;
    std::vector<std::string> urls;
    std::int32_t probed = 0;
    std::string name;
    std::vector<LobbyProtocolEntry> entries, values;
    std::uint32_t number = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Peer peer;
    Session connected(peer);

    kit::DataRegistry gatherings(std::make_unique<kit::Gathering>());
    gatherings.add(std::make_unique<KavroTitleRoom>());

    kit::WireReader frames(std::string_view(reinterpret_cast<const char*>(data), size));
    std::uint32_t length = 0;
    std::string_view payload;
    while (frames.u32(length) && length <= kit::k_maxFrameBytes && frames.raw(length, payload)) {
        connected.session.handleFrame(payload);
        // The same bytes as a response's results.
        kit::WireReader head(payload);
        std::uint32_t method = 0;
        if (!head.u32(method)) continue;
        std::vector<std::uint32_t> ids;
        std::vector<LobbyProtocolEntry> entries;
        std::uint32_t number = 0;
        kit::WireReader results = head;
        LobbyProtocolClient::extractResult(method, results, &ids, &entries, &number);
        kit::WireReader holders = head;
        kit::AnyDataHolder holder;
        while (holder.read(holders, gatherings)) {}
    }
    for (const auto& message : connected.queue.takeAll()) (void)message->isA(TVMessage::k_typeName);
    return 0;
}
