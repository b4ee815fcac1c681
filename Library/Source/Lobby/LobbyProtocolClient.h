// The lobby's own remote-call protocol (id 102), carried on the matchmaking client's
// connection. Each call builds its request under the kit's core lock, registers the call
// context with the place its results go and sends it; it answers true when the request was
// sent, and the caller then waits on the context. Results are written only when the call
// succeeds. The lobby's caller thread.
#pragma once

#include "Lobby/Net/KitClients.h"

#include <cstdint>
#include <string>
#include <vector>

struct LobbyProtocolEntry {
    std::uint32_t m_id = 0;
    std::string m_name;
    std::uint32_t m_value = 0;  // valued entries only
};

class LobbyProtocolClient : public kit::ClientProtocol {
public:
    static constexpr std::uint32_t k_protocolId = 102;

    explicit LobbyProtocolClient(FMutexWindows& coreLock) : m_coreLock(coreLock) {}

    // 1: the gatherings a TV message for everyone goes to.
    bool getTVGatherings(std::vector<std::uint32_t>* gatherings, kit::CallContext& context);
    // 2: the participants of a gathering {id, name}.
    bool getParticipants(std::uint32_t gatheringId, bool flag, std::vector<LobbyProtocolEntry>* entries,
                         kit::CallContext& context);
    // 3
    bool reportValue(std::uint32_t userId, std::uint32_t value, std::uint32_t contextValue, kit::CallContext& context);
    // 4: valued entries {id, name, value}.
    bool getValueList(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t contextValue,
                      std::vector<LobbyProtocolEntry>* entries, kit::CallContext& context);
    // 5: the same for the own user.
    bool getOwnValueList(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t userId,
                         std::uint32_t contextValue, std::vector<LobbyProtocolEntry>* entries,
                         kit::CallContext& context);
    // 6
    bool getNumber(std::uint32_t* number, kit::CallContext& context);
    // 7
    bool getOwnNumber(std::uint32_t userId, std::uint32_t* number, kit::CallContext& context);
    // 8
    bool postText(std::uint32_t userId, std::uint32_t a, std::uint32_t contextValue, std::uint32_t b,
                  const std::string& text, kit::CallContext& context);

    // The results of a response, by its method id (the method's with 0x8000 set), into the
    // places given; a missing place reads into a temporary and drops it. k_resultUnknownMethod
    // for any other id, k_resultMalformed when the results cannot be read.
    static std::uint32_t extractResult(std::uint32_t responseMethod, kit::WireReader& results,
                                       std::vector<std::uint32_t>* ids, std::vector<LobbyProtocolEntry>* entries,
                                       std::uint32_t* number);

private:
    bool send(std::uint32_t method, const kit::WireWriter& arguments, kit::CallContext& context,
              std::vector<std::uint32_t>* ids, std::vector<LobbyProtocolEntry>* entries, std::uint32_t* number);

    FMutexWindows& m_coreLock;
};
