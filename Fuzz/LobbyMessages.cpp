// Feeds server frames to the lobby kit: the session's frame handler (responses, notification
// events and user messages of the lobby's classes), the lobby protocol's result extraction and
// the gathering holders of the matchmaking results. Every frame must be used or dropped, never
// crash or hang. The input is a run of frames, each a 32-bit length and its payload.
#include "Lobby/FKavroLobbyModule.h"
#include "Lobby/LobbyData.h"
#include "Lobby/LobbyProtocolClient.h"
#include "Lobby/Net/KitClients.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

struct Events : kit::NotificationHandler {
    void processEvent(const kit::NotificationEvent& event) override { last = event.m_type; }
    std::uint32_t last = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kit::RendezVous session;
    session.dataRegistry().add(std::make_unique<KavroTitleInfo>());
    session.dataRegistry().add(std::make_unique<KavroMessage>());
    session.dataRegistry().add(std::make_unique<TVMessage>());
    LobbyMessageQueue queue(session.coreLock());
    session.setMessageHandler(&queue);
    Events events;
    session.registerNotificationHandler(&events);

    kit::DataRegistry gatherings(std::make_unique<kit::Gathering>());
    gatherings.add(std::make_unique<KavroTitleRoom>());

    kit::WireReader frames(std::string_view(reinterpret_cast<const char*>(data), size));
    std::uint32_t length = 0;
    std::string_view payload;
    while (frames.u32(length) && length <= kit::k_maxFrameBytes && frames.raw(length, payload)) {
        session.handleFrame(payload);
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
    for (const auto& message : queue.takeAll()) (void)message->isA(TVMessage::k_typeName);
    session.setMessageHandler(nullptr);
    return 0;
}
