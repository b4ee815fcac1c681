// FKavroLobbyModule: connects the game to the online lobby server through the lobby kit and
// publishes LobbyService. It has no thread of its own: every operation runs on the caller's
// thread and waits for its kit call, never longer than the time limit.
//
// Settings (per user, the machine's as fallback): "LobbyHost" and "LobbyPort" (the server; port
// 10230 by default), "LobbyAccessKey" (presented at every login), "LobbyAccountPassword" and
// "LobbyDefaultEmail" (account creation). None has a built-in value and none is logged.
#pragma once

#include "Lobby/LobbyProtocolClient.h"
#include "Lobby/LobbyService.h"
#include "Lobby/Net/KitClients.h"
#include "Modules/Core/FModule.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Received messages, appended on the kit's receiver thread under the core lock. It also holds
// the lobby-message handler.
class LobbyMessageQueue : public kit::MessageHandler {
public:
    // The most bytes held for the next poll: each message weighs its texts and a fixed share
    // for the object. Past it the oldest go (counted in the log); the newest always stays.
    static constexpr std::size_t k_mostBytes = 4u << 20;
    static constexpr std::size_t k_messageBytes = 256;

    explicit LobbyMessageQueue(FMutexWindows& coreLock) : m_coreLock(coreLock) {}
    ~LobbyMessageQueue() override;

    void deliverMessage(std::unique_ptr<kit::UserMessage> message) override;
    // The whole list, taken at once under the core lock.
    std::vector<std::unique_ptr<kit::UserMessage>> takeAll();

    void setHandler(const LobbyMessageDelegate* handler);
    const LobbyMessageDelegate* handler() const { return m_handler; }

private:
    FMutexWindows& m_coreLock;
    static std::size_t weightOf(const kit::UserMessage& message) { return k_messageBytes + message.textBytes(); }

    std::deque<std::unique_ptr<kit::UserMessage>> m_messages;
    std::size_t m_bytes = 0;
    std::uint64_t m_dropped = 0;
    LobbyMessageDelegate* m_handler = nullptr;
};

// Hands notification events to the game's handlers by type / 1000: 3 goes to the first and the
// second type-3 handler, 1003 to its own; others are dropped. Events arrive on the kit's thread.
class LobbyNotificationHandler : public kit::NotificationHandler {
public:
    enum Which { k_first3000, k_second3000, k_1003000 };

    ~LobbyNotificationHandler() override;
    void processEvent(const kit::NotificationEvent& event) override;
    void setHandler(Which which, const LobbyEventDelegate* handler);

private:
    std::mutex m_lock;
    LobbyEventDelegate* m_handlers[3] = {};
};

class FKavroLobbyModule : public FModule, public LobbyService {
public:
    static constexpr std::uint16_t k_defaultPort = 10230;
    static constexpr DWORD k_probeTimeLimit = 5000;

    FKavroLobbyModule();
    // Logs out first.
    ~FKavroLobbyModule() override;

    bool login(const FString& user, const FString& password, LobbyResult* result) override;
    void logout(LobbyResult* result) override;
    bool isLoggedIn() const override { return m_loggedIn; }
    std::uint32_t getOwnUserId() const override { return m_credentials.m_userId; }
    std::int32_t getMainLobbyId() const override { return m_mainLobbyId; }
    bool isInLobby() const override { return m_inLobby; }
    bool isInRoom() const override { return m_inRoom; }
    const LobbyRoomList* listRooms() override;
    const LobbyRoomInfo* getMainLobby() override;
    bool sendLobbyMessage(std::int32_t value, std::int32_t messageType, LobbyResult* result) override;
    bool joinRoom(std::int32_t roomId, LobbyResult* result) override;
    bool leaveRoom(LobbyResult* result) override;
    void setEventHandler3000(const LobbyEventDelegate* handler) override;
    void setEventHandler1003000(const LobbyEventDelegate* handler) override;
    void setLobbyMessageHandler(const LobbyMessageDelegate* handler) override;
    std::int32_t assignSeat(std::uint32_t userId) override;
    void releaseSeat(std::uint32_t userId) override;
    std::int32_t getSeat(std::uint32_t userId) override;
    const LobbyParticipantList& getParticipantList() const override { return m_participants; }
    bool reportValue(std::int32_t value) override;
    const FString& getTestUserName(std::int32_t id) override;
    std::int32_t getCurrentRoomId() const override { return m_currentRoomId; }
    void createAccount() override;
    bool sendText(const FString& text) override;
    bool pollMessages() override;
    void popChatEntry(LobbyChatEntry& entry) override;
    std::int32_t getChatEntryCount() const override { return static_cast<std::int32_t>(m_chat.size()); }
    bool sendTVMessage(const FSharedPtr<LobbyTVRecord>& record) override;
    void takeTVMessages(LobbyTVList& records) override;
    bool fetchParticipants(std::int32_t gatheringId, LobbyParticipantList& participants, bool flag) override;
    void setSecondEventHandler3000(const LobbyEventDelegate* handler) override;
    bool fetchValueList(std::int32_t a, std::int32_t b, std::int32_t c, LobbyParticipantList& entries,
                        bool ownUser) override;
    bool fetchNumber(std::int32_t& number, bool ownUser) override;
    std::int32_t getRelationship(std::uint32_t userId) const override;
    bool requestFriendship(std::uint32_t userId) override;
    bool confirmFriendship(std::uint32_t userId) override;
    bool removeFriend(std::uint32_t userId) override;
    bool postText(std::int32_t a, std::int32_t b, const FSharedPtr<FString>& text) override;
    std::int32_t getContextValue() const override { return m_contextValue; }
    void setContextValue(std::int32_t value) override { m_contextValue = value; }

    // The time limit of every kit wait (milliseconds), sends and the host look-up included; the
    // probe waits at least 5000 ms.
    void setTimeLimit(DWORD milliseconds);
    // Tests: runs with the session between the back-end login and the binds of the clients (a
    // session that ends there); null for none.
    void setBeforeBindsHook(std::function<void(kit::RendezVous&)> hook) { m_beforeBinds = std::move(hook); }

private:
    // Waits on a started call within the time limit and copies its result; true on success.
    bool finish(bool started, kit::CallContext& context, LobbyResult* result, DWORD limit = 0);
    // Fails an operation that needs a login: false, with k_resultNotLoggedIn in the record.
    bool notLoggedIn(LobbyResult* result) const;
    bool findGatherings(const char* typeName, std::vector<kit::AnyDataHolder>& gatherings);
    bool countParticipants(std::uint32_t gatheringId, std::uint32_t lowestId, std::int32_t& count);
    std::int32_t probe(std::uint32_t gatheringId);
    bool deliver(std::unique_ptr<kit::UserMessage> message, std::uint32_t gatheringId, LobbyResult* result);
    void loadRelationships();
    void clearPassword();

    std::unique_ptr<kit::RendezVous> m_rendezVous;
    kit::Credentials m_credentials;
    std::unique_ptr<kit::MatchMakingClient> m_matchMaking;
    std::unique_ptr<kit::NATTraversalClient> m_natTraversal;
    std::unique_ptr<kit::MessagingClient> m_messaging;
    std::unique_ptr<kit::FriendsClient> m_friends;
    std::unique_ptr<kit::AccountManagementClient> m_accounts;
    std::unique_ptr<LobbyProtocolClient> m_protocol;
    std::unique_ptr<LobbyMessageQueue> m_queue;
    std::unique_ptr<LobbyNotificationHandler> m_notifications;

    std::string m_user;
    std::string m_password;
    bool m_loggedIn = false;
    bool m_inLobby = false;
    bool m_inRoom = false;
    std::int32_t m_mainLobbyId = 0;
    std::int32_t m_currentRoomId = 0;
    std::int32_t m_contextValue = -1;
    DWORD m_timeLimit = 10000;
    std::function<void(kit::RendezVous&)> m_beforeBinds;

    LobbyRoomInfo m_mainLobby;
    LobbyRoomList m_rooms;
    LobbyParticipantList m_participants;
    std::vector<LobbyChatEntry> m_chat;
    LobbyTVList m_tv;
    std::map<std::uint32_t, std::int32_t> m_seats;
    std::map<std::uint32_t, std::int32_t> m_relationships;
    std::map<std::int32_t, FString> m_testUserNames;
};
