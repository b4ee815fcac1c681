/*
 * Drives the lobby module, and in one test its network session directly, against a server running
 * inside the test process on 127.0.0.1. The fixture points the settings at that server and creates
 * three accounts; tests then log modules in and check both what the modules report and what the
 * server recorded. Chat, TV and lobby messages are collected by calling pollMessages, whereas
 * notification events reach their handlers on the kit's own thread, which is why those tests count
 * with atomics. Later tests make the server refuse, fall silent or stop reading, and expect each
 * operation to end with a result code within its time limit.
 */
#include "Lobby/FKavroLobbyModule.h"
#include "Lobby/LobbyData.h"
#include "Lobby/Net/RendezVous.h"

#include "Support/Engine/LoopbackLobbyServer.h"
#include "Support/LoopbackListener.h"
#include "Support/TestEnvironment.h"
#include "Utilities/FUtilPlatformServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using testsupport::LoopbackLobbyServer;

namespace {

std::string text(const FSharedPtr<FString>& value) { return value ? value->toUtf8() : "<none>"; }

// The loopback server and the settings that point the lobby at it.
class Lobby : public testing::Test {
protected:
    void SetUp() override {
        // Without a port there is no server to talk to, so the test stops here rather than failing
        // at each login.
        ASSERT_NE(m_server.port(), 0);
        // The settings have to be in place before a module logs in; tests that change one do so
        // before creating their module.
        writeSetting(u"LobbyHost", "127.0.0.1");
        writeSetting(u"LobbyPort", std::to_string(m_server.port()));
        writeSetting(u"LobbyAccessKey", LoopbackLobbyServer::k_accessKey);
        writeSetting(u"LobbyAccountPassword", LoopbackLobbyServer::k_creationPassword);
        writeSetting(u"LobbyDefaultEmail", "nobody@example.invalid");
        m_ada = m_server.addAccount("Ada", "pw-ada");
        m_basil = m_server.addAccount("Basil", "pw-basil");
        m_cleo = m_server.addAccount("Cleo", "pw-cleo");
    }

    // A failed login is reported, but the module is returned all the same, since ASSERT macros
    // cannot be used in a function that returns a value.
    std::unique_ptr<FKavroLobbyModule> loggedIn(const char16_t* user, const char16_t* password) {
        auto module = std::make_unique<FKavroLobbyModule>();
        module->setTimeLimit(5000);
        LobbyResult result;
        EXPECT_TRUE(module->login(user, password, &result)) << std::hex << result.m_code;
        return module;
    }

    // Polls until the module holds `count` chat entries (or a few seconds passed).
    static bool chatArrives(FKavroLobbyModule& module, int count) {
        // Sleeps at most 500 times 5 ms, about 2.5 seconds. Entries remain in the module until
        // popChat takes them, so a test has to pop what has arrived before it waits for a new
        // count.
        for (int i = 0; i < 500 && module.getChatEntryCount() < count; ++i) {
            module.pollMessages();
            if (module.getChatEntryCount() < count) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return module.getChatEntryCount() >= count;
    }

    // Join and leave notices carry sender id 0 and print as "#0"; a chat line carries the id of
    // the user who sent it.
    static std::string popChat(FKavroLobbyModule& module) {
        LobbyChatEntry entry;
        module.popChatEntry(entry);
        return text(entry.m_senderName) + ": " + text(entry.m_text) + " #" + std::to_string(entry.m_senderId);
    }

    // Members are destroyed in reverse order, so the environment outlives the server. Modules are
    // locals of the tests and are gone before either.
    testsupport::ScopedUserEnvironment m_environment;
    LoopbackLobbyServer m_server;
    std::uint32_t m_ada = 0, m_basil = 0, m_cleo = 0;
};

TEST_F(Lobby, OperationsBeforeLoginFailWithAResultCode) {
    // This module never logs in, so each operation has to fail by itself: lists come back null and
    // the other calls return false.
    FKavroLobbyModule module;
    LobbyResult result;
    EXPECT_FALSE(module.joinRoom(200, &result));
    EXPECT_EQ(result.m_code, kit::k_resultNotLoggedIn);
    EXPECT_FALSE(module.leaveRoom(&result));
    EXPECT_FALSE(module.sendLobbyMessage(1, 4, &result));
    EXPECT_EQ(result.m_code, kit::k_resultNotLoggedIn);
    EXPECT_EQ(module.listRooms(), nullptr);
    EXPECT_EQ(module.getMainLobby(), nullptr);
    EXPECT_FALSE(module.sendText(u"hello"));
    EXPECT_FALSE(module.sendTVMessage(makeSharedPtr<LobbyTVRecord>()));
    EXPECT_FALSE(module.pollMessages());
    LobbyParticipantList list;
    EXPECT_FALSE(module.fetchParticipants(100, list, false));
    EXPECT_FALSE(module.fetchValueList(1, 2, 3, list, true));
    std::int32_t number = 0;
    EXPECT_FALSE(module.fetchNumber(number, false));
    EXPECT_FALSE(module.reportValue(1));
    EXPECT_FALSE(module.postText(1, 2, makeSharedString(u"x")));
    EXPECT_FALSE(module.requestFriendship(m_basil));
    EXPECT_FALSE(module.confirmFriendship(m_basil));
    EXPECT_FALSE(module.removeFriend(m_basil));
    module.setEventHandler3000(nullptr);
    module.setLobbyMessageHandler(nullptr);
    // Logging out without a session is allowed and leaves the module logged out.
    module.logout(&result);
    EXPECT_FALSE(module.isLoggedIn());
    EXPECT_EQ(module.getContextValue(), -1);
    // These names are available without a session; an id without a name gives an empty string.
    EXPECT_EQ(module.getTestUserName(1200), u"Ada");
    EXPECT_EQ(module.getTestUserName(5), u"");
    LobbyChatEntry entry;
    // Popping from an empty queue sets both texts to empty strings, not null, and the sender to 0.
    module.popChatEntry(entry);
    EXPECT_EQ(text(entry.m_senderName) + text(entry.m_text), "");
    EXPECT_EQ(entry.m_senderId, 0);
}

// Seats are handed out lowest free first; a user asked for without a seat reads seat 0 and holds
// it from then on.
TEST_F(Lobby, SeatsAreTheLowestFreeOnesInOrderOfArrival) {
    FKavroLobbyModule module;
    EXPECT_EQ(module.assignSeat(1205), 0);
    EXPECT_EQ(module.assignSeat(1201), 1);
    EXPECT_EQ(module.assignSeat(1203), 2);
    // A user who already has a seat gets the same one again.
    EXPECT_EQ(module.assignSeat(1201), 1);
    EXPECT_EQ(module.getSeat(1203), 2);
    // Seat 1 becomes free and goes to the next new user, although seat 2 is still taken.
    module.releaseSeat(1201);
    EXPECT_EQ(module.assignSeat(1209), 1);
    // Seat 0 becomes free, but merely asking for user 1200's seat claims it. User 1201 therefore
    // gets 3 below: 0, 1 and 2 are held by 1200, 1209 and 1203.
    module.releaseSeat(1205);
    EXPECT_EQ(module.getSeat(1200), 0);
    EXPECT_EQ(module.assignSeat(1201), 3);
    EXPECT_EQ(module.getSeat(1200), 0);
}

TEST_F(Lobby, ClientsListJoinChatAndLeave) {
    const std::uint32_t room = m_server.addRoom("Studio A", 8);
    m_server.addRoom("Studio B", 3);
    // Station 9 is no player, yet it accounts for the count of 1 that the room list shows below.
    m_server.addStation(room, 9);
    // The order of these logins fixes the notices: Ada sees two arrivals, Basil one and Cleo none.
    auto ada = loggedIn(u"Ada", u"pw-ada");
    auto basil = loggedIn(u"Basil", u"pw-basil");
    auto cleo = loggedIn(u"Cleo", u"pw-cleo");
    EXPECT_EQ(ada->getOwnUserId(), m_ada);
    EXPECT_TRUE(ada->isLoggedIn() && ada->isInLobby() && !ada->isInRoom());
    // Those in the main lobby saw the later ones arrive.
    ASSERT_TRUE(chatArrives(*ada, 2));
    EXPECT_EQ(popChat(*ada), "Basil: [Basil has joined room] #0");
    EXPECT_EQ(popChat(*ada), "Cleo: [Cleo has joined room] #0");
    ASSERT_TRUE(chatArrives(*basil, 1));
    EXPECT_EQ(popChat(*basil), "Cleo: [Cleo has joined room] #0");

    // The main lobby counts players only (the server's station 7 is below 1000).
    const LobbyRoomInfo* lobby = ada->getMainLobby();
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->m_gatheringId, 100);
    EXPECT_EQ(lobby->m_name, u"KavroTitleMainLobby");
    EXPECT_EQ(lobby->m_description, u"Main lobby");
    EXPECT_EQ(lobby->m_playerCount, 3);
    EXPECT_EQ(lobby->m_capacity, 500);
    EXPECT_EQ(ada->getMainLobbyId(), 100);
    basil->getMainLobby();
    cleo->getMainLobby();

    // A room counts every participant.
    const LobbyRoomList* rooms = ada->listRooms();
    ASSERT_NE(rooms, nullptr);
    ASSERT_EQ(rooms->size(), 2u);
    EXPECT_EQ((*rooms)[0]->m_name, u"KavroTitleRoom");
    EXPECT_EQ((*rooms)[0]->m_description, u"Studio A");
    EXPECT_EQ((*rooms)[0]->m_playerCount, 1);
    EXPECT_EQ((*rooms)[1]->m_capacity, 3);

    LobbyResult result;
    // Joining a room also takes the user out of the main lobby; the two states exclude each other
    // in the checks that follow.
    ASSERT_TRUE(ada->joinRoom(static_cast<std::int32_t>(room), &result)) << std::hex << result.m_code;
    EXPECT_TRUE(ada->isInRoom() && !ada->isInLobby());
    EXPECT_EQ(ada->getCurrentRoomId(), static_cast<std::int32_t>(room));
    ASSERT_TRUE(basil->joinRoom(static_cast<std::int32_t>(room), &result));
    // Basil's list: the room's participants, latest first, then Basil.
    std::vector<std::string> names;
    for (const auto& entry : basil->getParticipantList()) names.push_back(text(entry->m_name));
    EXPECT_EQ(names, (std::vector<std::string>{"Ada", "station 9", "Basil"}));

    // Cleo, in the main lobby, saw both leave it; Ada saw Basil join.
    ASSERT_TRUE(chatArrives(*cleo, 2));
    EXPECT_EQ(popChat(*cleo), "Ada: [Ada has left room] #0");
    EXPECT_EQ(popChat(*cleo), "Basil: [Basil has left room] #0");
    ASSERT_TRUE(chatArrives(*ada, 1));
    EXPECT_EQ(popChat(*ada), "Basil: [Basil has joined room] #0");
    // Ada left the main lobby while Basil was still in it. The notice waited for Basil's next
    // poll, so it turns up only after Basil's own move to the room.
    ASSERT_TRUE(chatArrives(*basil, 1));
    EXPECT_EQ(popChat(*basil), "Ada: [Ada has left room] #0");

    // Chat both ways within the room; Cleo gets none of it.
    EXPECT_TRUE(ada->sendText(u"hello Basil"));
    ASSERT_TRUE(chatArrives(*basil, 1));
    EXPECT_EQ(popChat(*basil), "Ada: hello Basil #" + std::to_string(m_ada));
    // The accented letter arrives as a hyphen: chat text does not carry it.
    EXPECT_TRUE(basil->sendText(u"hi Ada \u00e9"));
    ASSERT_TRUE(chatArrives(*ada, 1));
    EXPECT_EQ(popChat(*ada), "Basil: hi Ada - #" + std::to_string(m_basil));

    // Leaving a room puts the user back into the main lobby, where Cleo sees the arrival.
    ASSERT_TRUE(ada->leaveRoom(&result));
    EXPECT_TRUE(ada->isInLobby() && !ada->isInRoom());
    ASSERT_TRUE(chatArrives(*basil, 1));
    EXPECT_EQ(popChat(*basil), "Ada: [Ada has left room] #0");
    ASSERT_TRUE(chatArrives(*cleo, 1));
    EXPECT_EQ(popChat(*cleo), "Ada: [Ada has joined room] #0");
    // Participants are listed in order of arrival, so Ada, having come back, is now behind Cleo.
    // Basil is still in the room.
    EXPECT_EQ(m_server.participants(100), (std::vector<std::uint32_t>{7, m_cleo, m_ada}));
    // Nothing is left over, which shows that the room's chat did not reach the main lobby.
    EXPECT_EQ(cleo->getChatEntryCount(), 0);
}

TEST_F(Lobby, TVAndLobbyMessagesReachTheRoom) {
    const std::uint32_t room = m_server.addRoom("Studio A", 8);
    auto ada = loggedIn(u"Ada", u"pw-ada");
    auto basil = loggedIn(u"Basil", u"pw-basil");
    ada->getMainLobby();
    basil->getMainLobby();
    ASSERT_TRUE(ada->joinRoom(static_cast<std::int32_t>(room), nullptr));
    ASSERT_TRUE(basil->joinRoom(static_cast<std::int32_t>(room), nullptr));

    // The list has no lock. The loop below reads it between polls and so relies on the handler
    // running inside pollMessages.
    std::vector<std::pair<std::uint32_t, std::string>> received;
    struct Sink {
        std::vector<std::pair<std::uint32_t, std::string>>* list;
        void take(const KavroMessage& message) { list->emplace_back(message.m_messageType, message.m_subject); }
    } sink{&received};
    LobbyMessageDelegate* handler = makeMemberDelegate(&sink, &Sink::take);
    basil->setLobbyMessageHandler(handler);
    // The test gives up its delegate straight after setting it and still expects the message, so
    // the module must keep its own hold on the handler.
    freeDelegate(handler);

    auto record = makeSharedPtr<LobbyTVRecord>();
    *record = {5, 6, 7, 8, makeSharedString(u"on air")};
    EXPECT_TRUE(ada->sendTVMessage(record));
    // The first number travels as the subject text and the second as the message type, hence the
    // expected {4, "42"}.
    EXPECT_TRUE(ada->sendLobbyMessage(42, 4, nullptr));
    record->m_first = 0;  // to each of Ada's gatherings, through the lobby protocol
    EXPECT_TRUE(ada->sendTVMessage(record));

    LobbyTVList tv;
    // Messages may arrive over several polls, so the same list is passed each time and the loop
    // relies on takeTVMessages adding to it. It waits for both TV records and the lobby message
    // before anything is checked.
    for (int i = 0; i < 500 && (tv.size() < 2 || received.empty()); ++i) {
        basil->pollMessages();
        basil->takeTVMessages(tv);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(tv.size(), 2u);
    EXPECT_EQ(tv[0]->m_first, 5);
    EXPECT_EQ(tv[0]->m_second, 6);
    EXPECT_EQ(tv[0]->m_third, 7);
    EXPECT_EQ(tv[0]->m_fourth, 8);
    EXPECT_EQ(text(tv[0]->m_text), "on air");
    EXPECT_EQ(tv[1]->m_first, 0);
    EXPECT_EQ(received, (std::vector<std::pair<std::uint32_t, std::string>>{{4, "42"}}));
    // The record whose first field is 0 went out as method 1 of the lobby protocol, the last call
    // the server noted.
    EXPECT_EQ(m_server.protocolCalls().back(), "1");
}

TEST_F(Lobby, LobbyProtocolMethodsRoundTrip) {
    auto ada = loggedIn(u"Ada", u"pw-ada");
    auto basil = loggedIn(u"Basil", u"pw-basil");
    ada->getMainLobby();
    // Reported before the context value is set, so the server sees -1 as an unsigned number,
    // 4294967295. Basil's module keeps that default throughout, because the value belongs to the
    // module.
    EXPECT_TRUE(ada->reportValue(5));
    ada->setContextValue(7);
    EXPECT_EQ(ada->getContextValue(), 7);
    EXPECT_TRUE(basil->reportValue(9));
    LobbyParticipantList all, own, members;
    // The last argument chooses between everybody's values, sent as method 4, and the user's own,
    // sent as method 5 with the user id.
    EXPECT_TRUE(ada->fetchValueList(1, 2, 3, all, false));
    EXPECT_TRUE(ada->fetchValueList(1, 2, 3, own, true));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(text(all[1]->m_name), "Basil");
    EXPECT_EQ(all[1]->m_value, 9);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0]->m_value, 5);
    std::int32_t number = 0;
    // True asks for the user's own number through method 7, false uses method 6, which takes no
    // arguments.
    EXPECT_TRUE(ada->fetchNumber(number, true));
    EXPECT_EQ(number, 5);
    EXPECT_TRUE(ada->fetchNumber(number, false));
    EXPECT_EQ(number, 2);
    EXPECT_TRUE(ada->postText(1, 2, makeSharedString(u"hi")));
    EXPECT_TRUE(ada->fetchParticipants(100, members, true));
    // The server's station 7, Ada and Basil.
    EXPECT_EQ(members.size(), 3u);

    const std::string a = std::to_string(m_ada), b = std::to_string(m_basil);
    // Each entry is the method number followed by its arguments, in the order of the calls above.
    // The 7 in the entries for methods 4, 5 and 8 is Ada's context value.
    EXPECT_EQ(m_server.protocolCalls(),
              (std::vector<std::string>{"3 " + a + " 5 4294967295", "3 " + b + " 9 4294967295", "4 1 2 3 7",
                                        "5 1 2 3 " + a + " 7", "7 " + a, "6", "8 " + a + " 1 7 2 hi", "2 100 on"}));

    // A response of a method nobody asked for fails the call and leaves the out values alone.
    m_server.setAnswerUnknownMethods(true);
    // A value the server would not send, so that an overwritten result is noticed.
    number = -5;
    EXPECT_FALSE(ada->fetchNumber(number, false));
    EXPECT_EQ(number, -5);
    EXPECT_FALSE(ada->reportValue(1));
}

TEST_F(Lobby, FriendsSeeTheirRelationshipKinds) {
    auto ada = loggedIn(u"Ada", u"pw-ada");
    auto basil = loggedIn(u"Basil", u"pw-basil");
    std::atomic<int> friendEvents{0};
    struct Counter {
        std::atomic<int>* count;
        void event(const kit::NotificationEvent& event) {
            // The handler set for 1003000 receives the more specific type 1003001. It runs on
            // another thread, hence the atomic counter.
            if (event.m_type == 1003001) ++*count;
        }
    } counter{&friendEvents};
    LobbyEventDelegate* handler = makeMemberDelegate(&counter, &Counter::event);
    basil->setEventHandler1003000(handler);
    freeDelegate(handler);

    // The kinds seen here are 0 for no relationship, 1 for a request received, 2 for a request
    // sent and 3 for confirmed friends.
    EXPECT_EQ(ada->getRelationship(m_basil), 0);
    EXPECT_TRUE(ada->requestFriendship(m_basil));
    EXPECT_EQ(ada->getRelationship(m_basil), 2);
    // There is no poll in this loop: the event arrives without one.
    for (int i = 0; i < 500 && friendEvents.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(friendEvents.load(), 1);

    // Basil's lists as loaded at login: Ada asked.
    basil.reset();
    basil = loggedIn(u"Basil", u"pw-basil");
    EXPECT_EQ(basil->getRelationship(m_ada), 1);
    // Cleo never asked, so there is no request to confirm.
    EXPECT_FALSE(basil->confirmFriendship(m_cleo));
    EXPECT_TRUE(basil->confirmFriendship(m_ada));
    EXPECT_EQ(basil->getRelationship(m_ada), 3);
    // A new login reloads Ada's lists, which now hold the friendship that Basil confirmed.
    ada.reset();
    ada = loggedIn(u"Ada", u"pw-ada");
    EXPECT_EQ(ada->getRelationship(m_basil), 3);
    EXPECT_TRUE(ada->removeFriend(m_basil));
    EXPECT_EQ(ada->getRelationship(m_basil), 0);
}

TEST_F(Lobby, JoinNoticesReachTheEventHandlersOnTheKitThread) {
    const std::uint32_t room = m_server.addRoom("Studio A", 8);
    auto ada = loggedIn(u"Ada", u"pw-ada");
    auto basil = loggedIn(u"Basil", u"pw-basil");
    ada->getMainLobby();
    basil->getMainLobby();
    ASSERT_TRUE(ada->joinRoom(static_cast<std::int32_t>(room), nullptr));
    std::atomic<int> first{0}, second{0};
    struct Counter {
        std::atomic<int>* count;
        void event(const kit::NotificationEvent& event) {
            // Other event types may reach the same handler; counting them would spoil the expected
            // 1.
            if (event.m_type == 3001) ++*count;
        }
    } one{&first}, two{&second};
    LobbyEventDelegate* a = makeMemberDelegate(&one, &Counter::event);
    LobbyEventDelegate* b = makeMemberDelegate(&two, &Counter::event);
    // The two handlers are separate slots for the same events: setting the second does not replace
    // the first.
    ada->setEventHandler3000(a);
    ada->setSecondEventHandler3000(b);
    freeDelegate(a);
    freeDelegate(b);
    ASSERT_TRUE(basil->joinRoom(static_cast<std::int32_t>(room), nullptr));
    // The loop waits for the second counter alone, so the check of the first relies on the first
    // handler being called before the second.
    for (int i = 0; i < 500 && second.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(first.load(), 1);
    EXPECT_EQ(second.load(), 1);
}

// A room whose stations the probe cannot reach is left again at once.
TEST_F(Lobby, UnreachableRoomIsLeftAgain) {
    const std::uint32_t room = m_server.addRoom("Studio A", 8);
    auto ada = loggedIn(u"Ada", u"pw-ada");
    ada->getMainLobby();
    m_server.setProbeUnreachable(true);
    EXPECT_FALSE(ada->joinRoom(static_cast<std::int32_t>(room), nullptr));
    EXPECT_FALSE(ada->isInRoom());
    // The server's own list shows that the user really left, not just that the module forgot the
    // room.
    EXPECT_TRUE(m_server.participants(room).empty());

    // A room the server does not know: the user stays where it was.
    m_server.setProbeUnreachable(false);
    LobbyResult result;
    EXPECT_FALSE(ada->joinRoom(999, &result));
    EXPECT_NE(result.m_code, kit::k_resultSuccess);
    EXPECT_FALSE(ada->isInRoom());
}

TEST_F(Lobby, FailedLoginEndsCleanly) {
    // Three causes, one result: a wrong password, a refusing server and a wrong access key all
    // have to end as k_resultLoginRefused, with the module logged out.
    struct Case {
        const char* what;
        const char16_t* password;
        bool refuse;
        const char* key;
    };
    const Case cases[] = {
        {"a wrong password", u"nope", false, LoopbackLobbyServer::k_accessKey},
        {"a refused login", u"pw-ada", true, LoopbackLobbyServer::k_accessKey},
        {"a wrong access key", u"pw-ada", false, "WRONGKEY1"},
    };
    for (const Case& c : cases) {
        m_server.setRefuseLogins(c.refuse);
        writeSetting(u"LobbyAccessKey", c.key);
        FKavroLobbyModule module;
        LobbyResult result;
        EXPECT_FALSE(module.login(u"Ada", c.password, &result)) << c.what;
        EXPECT_EQ(result.m_code, kit::k_resultLoginRefused) << c.what;
        EXPECT_FALSE(module.isLoggedIn()) << c.what;
        EXPECT_EQ(module.listRooms(), nullptr) << c.what;
    }
    // A failed login must not leave a session behind. The server may notice the closed connections
    // a little later, so the test waits for its count to reach 0.
    EXPECT_TRUE(m_server.waitForOnline(0, 5000));

    // No server at all.
    writeSetting(u"LobbyAccessKey", LoopbackLobbyServer::k_accessKey);
    m_server.setRefuseLogins(false);
    // Nothing listens on this port, so the failure is k_resultNotConnected and not a refusal.
    writeSetting(u"LobbyPort", std::to_string(testsupport::LoopbackListener::unusedPort()));
    FKavroLobbyModule module;
    module.setTimeLimit(1000);
    LobbyResult result;
    EXPECT_FALSE(module.login(u"Ada", u"pw-ada", &result));
    EXPECT_EQ(result.m_code, kit::k_resultNotConnected);
}

// The session ends between the back-end login and the binds (its connection goes): the login
// fails, and its record says why rather than holding the back-end login's success.
TEST_F(Lobby, ALoginWhoseSessionEndsBeforeTheBindsReportsTheFailure) {
    FKavroLobbyModule module;
    module.setTimeLimit(5000);
    // The hook runs once the back-end login has succeeded and before the binds, and ends the
    // session at exactly that point.
    module.setBeforeBindsHook([](kit::RendezVous& session) {
        kit::CallContext ended;
        session.terminate(ended);
    });
    LobbyResult result;
    EXPECT_FALSE(module.login(u"Ada", u"pw-ada", &result));
    EXPECT_EQ(result.m_code, kit::k_resultNotLoggedIn);
    // The record names the protocol of the call that failed, here the match-making one.
    EXPECT_EQ(result.m_protocol, kit::RendezVous::k_protocolMatchMaking);
    EXPECT_FALSE(module.isLoggedIn());
    EXPECT_EQ(module.listRooms(), nullptr);

    // A module whose login failed can be used again: the same object now logs in.
    module.setBeforeBindsHook(nullptr);
    EXPECT_TRUE(module.login(u"Ada", u"pw-ada", &result));
    EXPECT_EQ(result.m_code, kit::k_resultSuccess);
}

TEST_F(Lobby, CreatesAnAccountAndLogsInWithIt) {
    FKavroLobbyModule module;
    module.setTimeLimit(5000);
    // The login fails because the account does not exist yet, but the module keeps the name and
    // password. createAccount takes no arguments and uses these two, with the e-mail address from
    // the settings.
    EXPECT_FALSE(module.login(u"Newcomer", u"pw-new", nullptr));
    module.createAccount();
    EXPECT_EQ(m_server.createdAccounts(), (std::vector<std::string>{"Newcomer pw-new nobody@example.invalid"}));
    EXPECT_TRUE(module.login(u"Newcomer", u"pw-new", nullptr));

    // The password does not outlive the session.
    module.logout(nullptr);
    module.createAccount();
    // The name is still there after the logout but the password is empty, hence the two spaces in
    // a row.
    EXPECT_EQ(m_server.createdAccounts().back(), "Newcomer  nobody@example.invalid");
}

// Names from the server are decoded with replacement, never raising.
TEST_F(Lobby, MalformedTextFromTheServerIsReplaced) {
    const std::uint32_t room = m_server.addRoom("Studio A", 8);
    // The byte 0xFF cannot occur in UTF-8, so it decodes to the replacement character U+FFFD while
    // the letters around it survive.
    m_server.addStation(room, m_server.addAccount("Z\xffz", "pw-z"));
    auto ada = loggedIn(u"Ada", u"pw-ada");
    LobbyParticipantList list;
    ASSERT_TRUE(ada->fetchParticipants(static_cast<std::int32_t>(room), list, false));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(*list[0]->m_name, u"Z\ufffdz");
}

// A server that takes requests and never answers: every wait ends at the time limit.
TEST_F(Lobby, EveryWaitTimesOutAgainstASilentServer) {
    const std::uint32_t room = m_server.addRoom("Studio A", 8);
    m_server.setDropResponses(true);
    {
        FKavroLobbyModule module;
        // A short limit keeps the test quick, since each wait below runs to its end.
        module.setTimeLimit(200);
        LobbyResult result;
        EXPECT_FALSE(module.login(u"Ada", u"pw-ada", &result));
        EXPECT_EQ(result.m_code, kit::k_resultTimedOut);
        EXPECT_FALSE(module.isLoggedIn());
    }
    // The server has to answer again for a real login; it falls silent once Ada is in the main
    // lobby, so the remaining calls fail with a session open.
    m_server.setDropResponses(false);
    auto ada = loggedIn(u"Ada", u"pw-ada");
    ada->getMainLobby();
    ada->setTimeLimit(200);
    m_server.setDropResponses(true);
    LobbyResult result;
    EXPECT_EQ(ada->listRooms(), nullptr);
    EXPECT_EQ(ada->getMainLobby(), nullptr);
    EXPECT_FALSE(ada->joinRoom(static_cast<std::int32_t>(room), &result));
    EXPECT_EQ(result.m_code, kit::k_resultTimedOut);
    // A join that timed out changes nothing: Ada still counts as being in the main lobby.
    EXPECT_FALSE(ada->isInRoom());
    EXPECT_TRUE(ada->isInLobby());
    EXPECT_FALSE(ada->leaveRoom(&result));
    EXPECT_EQ(result.m_code, kit::k_resultTimedOut);
    EXPECT_FALSE(ada->sendLobbyMessage(1, 1, &result));
    EXPECT_EQ(result.m_code, kit::k_resultTimedOut);
    EXPECT_FALSE(ada->sendText(u"anyone?"));
    EXPECT_FALSE(ada->sendTVMessage(makeSharedPtr<LobbyTVRecord>()));
    std::int32_t number = 0;
    EXPECT_FALSE(ada->fetchNumber(number, true));
    LobbyParticipantList list;
    EXPECT_FALSE(ada->fetchValueList(1, 2, 3, list, false));
    EXPECT_FALSE(ada->requestFriendship(m_basil));
    EXPECT_FALSE(ada->postText(1, 2, makeSharedString(u"x")));
    // Reports no result; the call just has to return.
    ada->createAccount();
    // The logout request times out as well, yet the module regards itself as logged out
    // afterwards.
    ada->logout(&result);
    EXPECT_EQ(result.m_code, kit::k_resultTimedOut);
    EXPECT_FALSE(ada->isLoggedIn());
}

// Nobody polls: the queue keeps the newest messages within its bytes, small ones and ones with
// every text as long as the wire allows (a hostile server's flood) alike.
TEST(LobbyQueue, AFloodKeepsOnlyTheNewestMessagesWithinItsBytes) {
    for (const std::size_t length : {std::size_t(0), std::size_t(kit::k_maxStringBytes)}) {
        SCOPED_TRACE(length);
        // Declared before the queue that uses it, so it is destroyed after it.
        FMutexWindows lock;
        LobbyMessageQueue queue(lock);
        // A message counts with a fixed share plus the bytes of its three texts, so many empty
        // messages fill the queue just as a few long ones do.
        const std::size_t weight = LobbyMessageQueue::k_messageBytes + 3 * length;
        const std::size_t fits = LobbyMessageQueue::k_mostBytes / weight;
        // Three times what fits: ids 0 to 2 * fits - 1 must be dropped and the last fits ids kept,
        // in the order sent.
        const std::size_t sent = 3 * fits;
        for (std::size_t i = 0; i < sent; ++i) {
            auto message = std::make_unique<kit::TextMessage>();
            message->m_id = static_cast<std::uint32_t>(i);
            message->m_senderName = message->m_subject = message->m_body = std::string(length, 'x');
            queue.deliverMessage(std::move(message));
        }
        const auto taken = queue.takeAll();
        ASSERT_EQ(taken.size(), fits);
        EXPECT_EQ(taken.front()->m_id, sent - fits);
        EXPECT_EQ(taken.back()->m_id, sent - 1);
        // The first takeAll emptied the queue.
        EXPECT_TRUE(queue.takeAll().empty());
    }
}

// A server that stops reading: a send gives up at the session's time limit instead of blocking
// for good, and the session is closed, so the logout behind it ends at once.
TEST_F(Lobby, ASendToAServerThatStopsReadingEndsAtTheTimeLimit) {
    // Works on the session without the module, because it needs to send a request of a size of its
    // own choosing.
    kit::RendezVous session;
    session.setAccessKey(LoopbackLobbyServer::k_accessKey);
    session.setConnectTimeLimit(5000);
    kit::Credentials credentials;
    kit::CallContext login;
    auto info = std::make_unique<KavroTitleInfo>();
    info->m_type = 2;
    info->m_name = "Ada";
    // True only means that the login was started; its outcome is in the call context once the wait
    // returns.
    ASSERT_TRUE(session.login("Ada", "pw-ada", "127.0.0.1", m_server.port(), kit::AnyDataHolder(std::move(info)),
                              credentials, login));
    ASSERT_TRUE(login.wait(5000));
    ASSERT_EQ(login.state(), kit::CallContext::k_callSuccess);

    // Set after the login, which needs a server that reads and answers.
    m_server.setStopReading(true);
    session.setConnectTimeLimit(200);
    // Far more than the socket buffers of both ends hold.
    kit::WireWriter arguments;
    // 32 << 20 is 33554432 bytes.
    arguments.raw(std::string(std::size_t{32} << 20, 'x'));
    std::promise<std::uint32_t> ended;
    // The send runs on its own thread so that this one can watch it and step in if it hangs. The
    // lambda uses the session, the arguments and the promise by reference; all of them live until
    // after the join.
    std::thread sender([&] {
        kit::CallContext call;
        session.call(kit::RendezVous::k_protocolMessaging, 1, arguments, call, nullptr);
        call.wait(200);
        ended.set_value(call.result().m_code);
    });
    std::future<std::uint32_t> code = ended.get_future();
    // Only a guard against a hang: the server reads again and lets a stuck send go on.
    if (code.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the send did not end against a server that stopped reading";
        // Without this a stuck send would never return, and the join below would hang the whole
        // test run.
        m_server.setStopReading(false);
    }
    sender.join();
    EXPECT_EQ(code.get(), kit::k_resultTimedOut);
    kit::CallContext logout;
    // The session is already closed, so the logout fails at once with k_resultNotConnected and
    // does not wait for the time limit again.
    EXPECT_FALSE(session.logout(credentials, logout));
    EXPECT_EQ(logout.result().m_code, kit::k_resultNotConnected);
}

}  // namespace
