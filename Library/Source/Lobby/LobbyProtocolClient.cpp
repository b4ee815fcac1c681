/*
 * Turns each lobby call into a numbered request and reads its answer back into the caller's
 * variables. A public method writes its arguments in wire order and passes them to send, with a
 * pointer for the kind of result it expects, if any. send takes the core lock and hands the
 * request to the base class together with a reader that calls extractResult. That function picks
 * the layout from the response's method id, so a new method also needs a case there.
 */
#include "Lobby/LobbyProtocolClient.h"

namespace {

bool readEntries(kit::WireReader& results, bool valued, std::vector<LobbyProtocolEntry>& entries) {
    std::uint32_t count = 0;
    // An entry is an id and a name, counted as 8 bytes; m_value adds 4 more, which makes 12.
    // Without valued, m_value keeps its default 0.
    if (!results.count(count, valued ? 12 : 8)) return false;
    std::vector<LobbyProtocolEntry> read(count);
    for (LobbyProtocolEntry& entry : read) {
        if (!results.u32(entry.m_id) || !results.string(entry.m_name) || (valued && !results.u32(entry.m_value)))
            return false;
    }
    // Handed over only once complete, so a list that breaks off halfway leaves the caller's vector
    // untouched.
    entries = std::move(read);
    return true;
}

}  // namespace

std::uint32_t LobbyProtocolClient::extractResult(std::uint32_t responseMethod, kit::WireReader& results,
                                                 std::vector<std::uint32_t>* ids,
                                                 std::vector<LobbyProtocolEntry>* entries, std::uint32_t* number) {
    bool read = false;
    switch (responseMethod) {
        case 0x8001: {
            std::vector<std::uint32_t> list;
            std::uint32_t count = 0;
            read = results.count(count, 4);
            // A failed count gives an empty list, so the loop below has nothing to do and read
            // stays false.
            list.resize(read ? count : 0);
            for (std::uint32_t& id : list) read = read && results.u32(id);
            if (read && ids) *ids = std::move(list);
            break;
        }
        case 0x8002:
        case 0x8004:
        case 0x8005: {
            std::vector<LobbyProtocolEntry> list;
            // Of these three, only 0x8002 has entries without a value: the answer to method 4
            // arrives as 0x8004 and is read at 12 bytes or more an entry.
            read = readEntries(results, responseMethod != 0x8002, list);
            if (read && entries) *entries = std::move(list);
            break;
        }
        case 0x8006:
        case 0x8007: {
            std::uint32_t value = 0;
            read = results.u32(value);
            if (read && number) *number = value;
            break;
        }
        case 0x8003:
        case 0x8008:
            // These answers carry no results, so the atEnd test below is the whole check.
            read = true;
            break;
        default:
            return kit::k_resultUnknownMethod;
    }
    // Bytes left over are as malformed as missing ones: a 0x8006 answer must hold one 32-bit
    // number and nothing after it.
    return read && results.atEnd() ? kit::k_resultSuccess : kit::k_resultMalformed;
}

bool LobbyProtocolClient::send(std::uint32_t method, const kit::WireWriter& arguments, kit::CallContext& context,
                               std::vector<std::uint32_t>* ids, std::vector<LobbyProtocolEntry>* entries,
                               std::uint32_t* number) {
    FScopedLock guard(m_coreLock);
    // The reader copies the pointers and uses them when the response comes, so what they point to
    // must live until the context has ended.
    return sendRequest(method, arguments, context,
                       [ids, entries, number](std::uint32_t responseMethod, kit::WireReader& results) {
                           return extractResult(responseMethod, results, ids, entries, number);
                       });
}

bool LobbyProtocolClient::getTVGatherings(std::vector<std::uint32_t>* gatherings, kit::CallContext& context) {
    return send(1, kit::WireWriter(), context, gatherings, nullptr, nullptr);
}

bool LobbyProtocolClient::getParticipants(std::uint32_t gatheringId, bool flag,
                                          std::vector<LobbyProtocolEntry>* entries, kit::CallContext& context) {
    kit::WireWriter arguments;
    arguments.u32(gatheringId).boolean(flag);
    return send(2, arguments, context, nullptr, entries, nullptr);
}

bool LobbyProtocolClient::reportValue(std::uint32_t userId, std::uint32_t value, std::uint32_t contextValue,
                                      kit::CallContext& context) {
    kit::WireWriter arguments;
    arguments.u32(userId).u32(value).u32(contextValue);
    return send(3, arguments, context, nullptr, nullptr, nullptr);
}

bool LobbyProtocolClient::getValueList(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t contextValue,
                                       std::vector<LobbyProtocolEntry>* entries, kit::CallContext& context) {
    kit::WireWriter arguments;
    arguments.u32(a).u32(b).u32(c).u32(contextValue);
    return send(4, arguments, context, nullptr, entries, nullptr);
}

bool LobbyProtocolClient::getOwnValueList(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t userId,
                                          std::uint32_t contextValue, std::vector<LobbyProtocolEntry>* entries,
                                          kit::CallContext& context) {
    kit::WireWriter arguments;
    // The layout of getValueList with userId inserted before contextValue.
    arguments.u32(a).u32(b).u32(c).u32(userId).u32(contextValue);
    return send(5, arguments, context, nullptr, entries, nullptr);
}

bool LobbyProtocolClient::getNumber(std::uint32_t* number, kit::CallContext& context) {
    return send(6, kit::WireWriter(), context, nullptr, nullptr, number);
}

bool LobbyProtocolClient::getOwnNumber(std::uint32_t userId, std::uint32_t* number, kit::CallContext& context) {
    kit::WireWriter arguments;
    arguments.u32(userId);
    return send(7, arguments, context, nullptr, nullptr, number);
}

bool LobbyProtocolClient::postText(std::uint32_t userId, std::uint32_t a, std::uint32_t contextValue, std::uint32_t b,
                                   const std::string& text, kit::CallContext& context) {
    kit::WireWriter arguments;
    // contextValue goes between a and b here, not last as in the value calls.
    arguments.u32(userId).u32(a).u32(contextValue).u32(b).string(text);
    return send(8, arguments, context, nullptr, nullptr, nullptr);
}
