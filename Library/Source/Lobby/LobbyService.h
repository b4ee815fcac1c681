// LobbyService: the online lobby's interface in the engine's lobby service slot. Operations run
// on the caller's thread and block until their kit call ends, within the lobby's time limit.
// They report kit failures only through their result record (when given) and their answers;
// none raises an engine error. Operations that need a login answer as failed without one, with
// the result code kit::k_resultNotLoggedIn.
//
// Threads: one caller thread uses the service (the chat, TV, seat and relationship lists have no
// lock). The event handlers run on the kit's receiver thread; the lobby-message handler runs in
// pollMessages on the caller's thread.
#pragma once

#include "Lobby/LobbyData.h"
#include "Lobby/Net/KitData.h"
#include "Utilities/FDelegate.h"
#include "Utilities/FEngineServices.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"

#include <cstdint>
#include <vector>

// A kit call's result: its code (kit::Result or the server's), protocol and method.
struct LobbyResult {
    std::uint32_t m_code = 0;
    std::uint32_t m_protocol = 0;
    std::uint32_t m_method = 0;
};

struct LobbyRoomInfo {
    std::int32_t m_gatheringId = 0;
    FString m_name;
    FString m_description;
    std::int32_t m_playerCount = 0;
    std::int32_t m_capacity = 0;
};

struct LobbyParticipant {
    std::int32_t m_userId = 0;
    FSharedPtr<FString> m_name;
    std::int32_t m_value = 0;  // the valued form only
};

struct LobbyChatEntry {
    FSharedPtr<FString> m_senderName;
    FSharedPtr<FString> m_text;
    std::int32_t m_senderId = 0;
};

struct LobbyTVRecord {
    std::int32_t m_first = 0;
    std::int32_t m_second = 0;
    std::int32_t m_third = 0;
    std::int32_t m_fourth = 0;
    FSharedPtr<FString> m_text;
};

using LobbyEventDelegate = FDelegate<void(const kit::NotificationEvent&)>;
using LobbyMessageDelegate = FDelegate<void(const KavroMessage&)>;
using LobbyRoomList = std::vector<FSharedPtr<LobbyRoomInfo>>;
using LobbyParticipantList = std::vector<FSharedPtr<LobbyParticipant>>;
using LobbyTVList = std::vector<FSharedPtr<LobbyTVRecord>>;

class LobbyService : public FEngineInterface {
public:
    LobbyService() : FEngineInterface(FEngineServices::k_slotLobby, k_publishLater) {}

    // Logs in and prepares every client; true when logged in.
    virtual bool login(const FString& user, const FString& password, LobbyResult* result) = 0;
    virtual void logout(LobbyResult* result) = 0;
    virtual bool isLoggedIn() const = 0;
    virtual std::uint32_t getOwnUserId() const = 0;
    virtual std::int32_t getMainLobbyId() const = 0;
    virtual bool isInLobby() const = 0;
    virtual bool isInRoom() const = 0;
    // The refreshed room list, or null when no room was found.
    virtual const LobbyRoomList* listRooms() = 0;
    // The refreshed main-lobby record, or null.
    virtual const LobbyRoomInfo* getMainLobby() = 0;
    virtual bool sendLobbyMessage(std::int32_t value, std::int32_t messageType, LobbyResult* result) = 0;
    // True when in the room afterwards.
    virtual bool joinRoom(std::int32_t roomId, LobbyResult* result) = 0;
    virtual bool leaveRoom(LobbyResult* result) = 0;
    // The handlers keep a clone of the delegate (null removes it); the event handlers take
    // effect only after a login.
    virtual void setEventHandler3000(const LobbyEventDelegate* handler) = 0;
    virtual void setEventHandler1003000(const LobbyEventDelegate* handler) = 0;
    virtual void setLobbyMessageHandler(const LobbyMessageDelegate* handler) = 0;
    // A user's seat: the one it has, else the lowest seat nobody holds.
    virtual std::int32_t assignSeat(std::uint32_t userId) = 0;
    virtual void releaseSeat(std::uint32_t userId) = 0;
    // The user's seat; a user without one gets seat 0, which it then holds.
    virtual std::int32_t getSeat(std::uint32_t userId) = 0;
    virtual const LobbyParticipantList& getParticipantList() const = 0;
    virtual bool reportValue(std::int32_t value) = 0;
    virtual const FString& getTestUserName(std::int32_t id) = 0;
    virtual std::int32_t getCurrentRoomId() const = 0;
    // Creates an account for the user name and password of the last login.
    virtual void createAccount() = 0;
    virtual bool sendText(const FString& text) = 0;
    // Takes the received messages into the chat list, the TV list and the lobby-message handler;
    // true when there were any.
    virtual bool pollMessages() = 0;
    // The oldest chat entry, removed; an empty entry (empty texts, id 0) when there is none.
    virtual void popChatEntry(LobbyChatEntry& entry) = 0;
    virtual std::int32_t getChatEntryCount() const = 0;
    virtual bool sendTVMessage(const FSharedPtr<LobbyTVRecord>& record) = 0;
    // Appends every TV record to `records` and empties the TV list.
    virtual void takeTVMessages(LobbyTVList& records) = 0;
    virtual bool fetchParticipants(std::int32_t gatheringId, LobbyParticipantList& participants, bool flag) = 0;
    virtual void setSecondEventHandler3000(const LobbyEventDelegate* handler) = 0;
    virtual bool fetchValueList(std::int32_t a, std::int32_t b, std::int32_t c, LobbyParticipantList& entries,
                                bool ownUser) = 0;
    virtual bool fetchNumber(std::int32_t& number, bool ownUser) = 0;
    // The relationship kind the server gave (1, 2 or 3), 0 when none.
    virtual std::int32_t getRelationship(std::uint32_t userId) const = 0;
    virtual bool requestFriendship(std::uint32_t userId) = 0;
    virtual bool confirmFriendship(std::uint32_t userId) = 0;
    virtual bool removeFriend(std::uint32_t userId) = 0;
    virtual bool postText(std::int32_t a, std::int32_t b, const FSharedPtr<FString>& text) = 0;
    virtual std::int32_t getContextValue() const = 0;
    virtual void setContextValue(std::int32_t value) = 0;
    ~LobbyService() override = default;
};
