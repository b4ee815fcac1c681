/*
 * Checks how the lobby's data classes are written, tested by type name and cloned, and how the
 * protocol client turns response bytes into lists and numbers. The data tests fill an object,
 * write it and compare either the raw bytes or a second object read from them. The protocol test
 * feeds hand-built answers to extractResult, where the response method id decides which layout is
 * expected and which output is filled.
 */
#include "Lobby/LobbyData.h"
#include "Lobby/LobbyProtocolClient.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kit::WireReader;
using kit::WireWriter;

// Writes the object and reads the bytes into a new T, which must use up exactly what was written.
// The checks here do not stop the test, so a failed read still returns the object.
template <class T>
std::unique_ptr<T> roundTrip(const T& object) {
    WireWriter writer;
    object.write(writer);
    auto read = std::make_unique<T>();
    WireReader reader(writer.bytes());
    EXPECT_TRUE(read->read(reader));
    EXPECT_TRUE(reader.atEnd());
    return read;
}

TEST(LobbyData, ClassesStreamTheirBaseFieldsFirstThenTheirOwn) {
    TVMessage tv;
    tv.m_senderId = 1203;
    tv.m_senderName = "Dmitri";
    tv.m_subject = "subject";
    tv.m_alpha = 1;
    tv.m_beta = 2;
    tv.m_gamma = 3;
    tv.m_text = "text";
    tv.m_delta = 4;
    WireWriter writer;
    tv.write(writer);
    // The user message's fields, then alpha, beta, gamma, the text and delta.
    WireWriter expected;
    // The qualified call switches off virtual dispatch. A plain write() would run TVMessage's own
    // version and put its fields into the expected bytes twice.
    static_cast<const kit::UserMessage&>(tv).kit::UserMessage::write(expected);
    expected.u32(1).u32(2).u32(3).string("text").u32(4);
    // Comparing bytes catches an order mistake made alike in write() and read(), which a round
    // trip alone would let through.
    EXPECT_EQ(writer.bytes(), expected.bytes());
    const auto back = roundTrip(tv);
    EXPECT_EQ(back->m_senderName, "Dmitri");
    EXPECT_EQ(back->m_delta, 4u);

    KavroMessage message;
    message.m_subject = "42";
    message.m_messageType = 4;
    EXPECT_EQ(roundTrip(message)->m_messageType, 4u);
    EXPECT_EQ(roundTrip(message)->m_subject, "42");

    KavroTitleInfo info;
    info.m_type = 2;
    info.m_name = "Ada";
    // The title info is just its type and name, with no base fields in front.
    EXPECT_EQ(WireWriter().u32(2).string("Ada").bytes(), [&] {
        WireWriter w;
        info.write(w);
        return w.take();
    }());

    KavroTitleRoom room;
    room.m_id = 201;
    room.m_maxParticipants = 3;
    room.m_description = "Studio";
    room.m_value = 9;
    const auto roomBack = roundTrip(room);
    EXPECT_EQ(roomBack->m_description, "Studio");
    EXPECT_EQ(roomBack->m_value, 9u);
}

TEST(LobbyData, TypeTestsFollowTheBaseChainAndClonesCopyExceptTheRoom) {
    // isA() compares names along the whole chain, here TVMessage, UserMessage and Data.
    const TVMessage tv;
    EXPECT_TRUE(tv.isA("TVMessage"));
    EXPECT_TRUE(tv.isA("UserMessage"));
    EXPECT_TRUE(tv.isA("Data"));
    EXPECT_FALSE(tv.isA("KavroMessage"));
    const KavroTitleRoom defaults;
    EXPECT_TRUE(defaults.isA("GameSession") && defaults.isA("Gathering"));

    KavroMessage message;
    message.m_messageType = 5;
    message.m_senderId = 1201;
    const auto copy = message.clone();
    EXPECT_EQ(static_cast<KavroMessage&>(*copy).m_messageType, 5u);
    EXPECT_EQ(static_cast<KavroMessage&>(*copy).m_senderId, 1201u);

    KavroTitleRoom room;
    room.m_id = 201;
    room.m_value = 9;
    // A room's clone has the right type but default fields: 201 and 9 both come back as 0. It
    // cannot be used to duplicate a filled room.
    const auto fresh = room.clone();
    EXPECT_STREQ(fresh->typeName(), "KavroTitleRoom");
    EXPECT_EQ(static_cast<KavroTitleRoom&>(*fresh).m_id, 0u);
    EXPECT_EQ(static_cast<KavroTitleRoom&>(*fresh).m_value, 0u);
}

// The protocol's results by response method id; a missing place reads and drops the list.
TEST(LobbyProtocol, ExtractsResultsByResponseMethod) {
    const std::string ids = WireWriter().u32(2).u32(200).u32(201).take();
    const std::string entries = WireWriter().u32(1).u32(1200).string("Ada").take();
    // Same layout as the plain entries, with one more number after each name; 0x8004 and 0x8005
    // expect this form, while 0x8002 expects the shorter one.
    const std::string valued = WireWriter().u32(1).u32(1200).string("Ada").u32(7).take();
    const std::string number = WireWriter().u32(12).take();

    std::vector<std::uint32_t> gotIds;
    std::vector<LobbyProtocolEntry> gotEntries;
    std::uint32_t gotNumber = 0;
    // Each call starts a new reader at the first byte, so the same answer can be used several
    // times.
    auto extract = [&](std::uint32_t method, const std::string& bytes, bool withPlaces = true) {
        WireReader reader(bytes);
        return LobbyProtocolClient::extractResult(method, reader, withPlaces ? &gotIds : nullptr,
                                                  withPlaces ? &gotEntries : nullptr,
                                                  withPlaces ? &gotNumber : nullptr);
    };
    EXPECT_EQ(extract(0x8001, ids), kit::k_resultSuccess);
    EXPECT_EQ(gotIds, (std::vector<std::uint32_t>{200, 201}));
    EXPECT_EQ(extract(0x8002, entries), kit::k_resultSuccess);
    ASSERT_EQ(gotEntries.size(), 1u);
    EXPECT_EQ(gotEntries[0].m_name, "Ada");
    for (const std::uint32_t method : {0x8004u, 0x8005u}) {
        EXPECT_EQ(extract(method, valued), kit::k_resultSuccess);
        // Still one entry after several answers: each result replaces the list and does not append
        // to it.
        ASSERT_EQ(gotEntries.size(), 1u);
        EXPECT_EQ(gotEntries[0].m_value, 7u);
    }
    for (const std::uint32_t method : {0x8006u, 0x8007u}) {
        // Cleared so that the second method cannot pass on the 12 left by the first.
        gotNumber = 0;
        EXPECT_EQ(extract(method, number), kit::k_resultSuccess);
        EXPECT_EQ(gotNumber, 12u);
    }
    // These two methods answer with no data, so an empty body is a success.
    EXPECT_EQ(extract(0x8003, ""), kit::k_resultSuccess);
    EXPECT_EQ(extract(0x8008, ""), kit::k_resultSuccess);
    EXPECT_EQ(extract(0x8001, ids, false), kit::k_resultSuccess);

    // Any other id fails with the unknown-method code, a short or long answer as malformed, and
    // neither touches the places.
    gotIds = {1};
    EXPECT_EQ(extract(0x8009, ids), 0x80010002u);
    // The bare method id, without 0x8000, is a request's id and is refused as a response.
    EXPECT_EQ(extract(0x0001, ids), 0x80010002u);
    // Six bytes hold the whole count of 2 but only half of the first id.
    EXPECT_EQ(extract(0x8001, ids.substr(0, 6)), kit::k_resultMalformed);
    EXPECT_EQ(extract(0x8006, number + "x"), kit::k_resultMalformed);
    EXPECT_EQ(gotIds, (std::vector<std::uint32_t>{1}));
}

}  // namespace
