/*
 * Checks the lobby's byte format from single values up to whole session frames. Values go through
 * a WireWriter and come back through a WireReader; typed objects travel in a holder that asks a
 * registry for an instance by name. The session then takes complete frames and passes messages to
 * a handler, and a result reader turns response bytes into a result code. Much of the input is
 * deliberately wrong, so the tests also pin down what a failed read leaves behind.
 */
#include "Lobby/LobbyData.h"
#include "Lobby/Net/KitData.h"
#include "Lobby/Net/KitWire.h"
#include "Lobby/Net/RendezVous.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using kit::WireReader;
using kit::WireWriter;

TEST(KitWire, ReadsBackWhatItWrites) {
    WireWriter writer;
    // The accented letter takes two bytes in UTF-8, so this string's length on the wire is 5, not
    // 4.
    writer.u32(0xdeadbeef).i32(-1).boolean(true).string("caf\xc3\xa9");
    WireReader reader(writer.bytes());
    std::uint32_t u = 0;
    std::int32_t i = 0;
    bool b = false;
    std::string s;
    EXPECT_TRUE(reader.u32(u) && reader.i32(i) && reader.boolean(b) && reader.string(s));
    EXPECT_EQ(u, 0xdeadbeefu);
    EXPECT_EQ(i, -1);
    EXPECT_TRUE(b);
    EXPECT_EQ(s, "caf\xc3\xa9");
    EXPECT_TRUE(reader.atEnd());
    // A frame begins with its payload length, low byte first and without counting the prefix
    // itself: 4 + 4 + 1 + (4 + 5) = 18, which is 0x12.
    EXPECT_EQ(writer.frame().substr(0, 4), std::string("\x12\0\0\0", 4));
}

// Counts from the peer are never trusted: each of these fails the read instead of allocating.
TEST(KitWire, RejectsCountsBeyondTheirCapsAndTheBytesLeft) {
    struct Case {
        const char* what;
        std::string bytes;
        bool asList;
    };
    // Each cap case carries all the bytes its count promises, so only the cap can reject it. The
    // short cases fail on length instead: 10 characters with 3 present, 1000 elements with 8 bytes
    // present, and a count cut to 2 of its 4 bytes.
    const Case cases[] = {
        {"a string longer than the bytes left", WireWriter().u32(10).raw("abc").take(), false},
        {"a string above the cap",
         WireWriter().u32(kit::k_maxStringBytes + 1).raw(std::string(kit::k_maxStringBytes + 1, 'x')).take(), false},
        {"a list above the cap",
         WireWriter().u32(kit::k_maxListCount + 1).raw(std::string(4 * (kit::k_maxListCount + 1), '\0')).take(), true},
        {"a list longer than the bytes left", WireWriter().u32(1000).raw(std::string(8, '\0')).take(), true},
        {"a truncated count", std::string("\x01\x02", 2), true},
    };
    for (const Case& c : cases) {
        WireReader reader(c.bytes);
        std::string text;
        std::uint32_t count = 0;
        // The 4 is the size of one list element, so a count of 1000 needs 4000 bytes to be
        // believed.
        EXPECT_FALSE(c.asList ? reader.count(count, 4) : reader.string(text)) << c.what;
        EXPECT_FALSE(reader.ok()) << c.what;
        // The 1000-element case still has 8 bytes behind its count, enough for this read, so it
        // can fail only because the reader remembers the earlier failure.
        std::uint32_t after = 0;
        EXPECT_FALSE(reader.u32(after)) << c.what << ": a failed reader stays failed";
    }
}

TEST(KitData, HolderMakesRegisteredTypesAndFallsBackForUnknownOnes) {
    // The constructor's object is the fallback for names that were not added; added types are
    // found by their own type name.
    kit::DataRegistry registry(std::make_unique<kit::UserMessage>());
    registry.add(std::make_unique<kit::TextMessage>());
    kit::TextMessage text;
    text.m_senderId = 1201;
    text.m_subject = "s";
    text.m_body = "hello";
    WireWriter writer;
    // The holder takes ownership of what it is given, so it gets a clone and the original stays
    // usable for the padded case below.
    kit::AnyDataHolder(text.clone()).write(writer);

    WireReader reader(writer.bytes());
    kit::AnyDataHolder holder;
    ASSERT_TRUE(holder.read(reader, registry));
    ASSERT_NE(holder.as<kit::TextMessage>(kit::TextMessage::k_typeName), nullptr);
    EXPECT_EQ(holder.as<kit::TextMessage>(kit::TextMessage::k_typeName)->m_body, "hello");

    // A type nobody registered reads as the fallback's fields; the rest is skipped.
    TVMessage tv;
    tv.m_subject = "tv";
    tv.m_text = "on air";
    WireWriter tvWriter;
    kit::AnyDataHolder(tv.clone()).write(tvWriter);
    WireReader tvReader(tvWriter.bytes());
    ASSERT_TRUE(holder.read(tvReader, registry));
    // The holder keeps the name from the wire even though the object inside is a UserMessage. Code
    // must therefore ask as() what it can use and not rely on typeName().
    EXPECT_EQ(holder.typeName(), "TVMessage");
    EXPECT_EQ(holder.as<kit::TextMessage>(kit::TextMessage::k_typeName), nullptr);
    ASSERT_NE(holder.as<kit::UserMessage>(kit::UserMessage::k_typeName), nullptr);
    EXPECT_EQ(holder.as<kit::UserMessage>(kit::UserMessage::k_typeName)->m_subject, "tv");

    // A registered type whose fields do not fill its byte count is malformed.
    WireWriter padded;
    WireWriter fields;
    text.write(fields);
    fields.raw("junk");
    // Spells out the holder's layout by hand: type name, byte count, fields. The count includes
    // the 4 junk bytes, so TextMessage reads all its fields and still leaves 4 over.
    padded.string("TextMessage").u32(static_cast<std::uint32_t>(fields.bytes().size())).raw(fields.bytes());
    WireReader paddedReader(padded.bytes());
    EXPECT_FALSE(holder.read(paddedReader, registry));
}

// The lobby's thread adds types while the receiver thread makes objects (a sanitizer run of the
// threaded tests sees any unguarded access).
TEST(KitData, TypesAddedWhileTheReceiverMakesObjects) {
    // Takes its type name at run time, so one class can stand for 2000 registered types. The
    // returned pointer is into m_name and is valid only while the object lives.
    class Named : public kit::Data {
    public:
        explicit Named(std::string name) : m_name(std::move(name)) {}
        const char* typeName() const override { return m_name.c_str(); }
        std::unique_ptr<kit::Data> clone() const override { return std::make_unique<Named>(*this); }
        std::string m_name;
    };
    kit::DataRegistry registry(std::make_unique<kit::Data>());
    constexpr int k_types = 2000;
    std::atomic<bool> adding{true};
    // A plain int is enough: only the receiver writes it, and it is read after join().
    int unmade = 0;
    std::thread receiver([&] {
        // 7 and 2000 share no factor, so the walk reaches every index before repeating (1995 is
        // followed by 2). It keeps asking both for names already added and for names still to
        // come.
        for (int i = 0; adding.load(); i = (i + 7) % k_types)
            unmade += registry.make("T" + std::to_string(i)) == nullptr ? 1 : 0;
    });
    for (int i = 0; i < k_types; ++i) registry.add(std::make_unique<Named>("T" + std::to_string(i)));
    // Must come before join(), as the receiver's loop ends only when this flag is cleared.
    adding.store(false);
    receiver.join();
    EXPECT_EQ(unmade, 0) << "known or not, a type is made (the fallback for one not added yet)";
    for (int i = 0; i < k_types; i += 499) EXPECT_TRUE(registry.contains("T" + std::to_string(i))) << i;
}

// The receiver hands every frame to the session; frames of any shape must be dropped or used,
// never crash, and responses to no pending call are ignored. Nothing malformed reaches the
// message handler, and a well-formed message after them still does.
TEST(KitData, SessionDropsMalformedFrames) {
    // The handler owns each delivered message, which is destroyed on return, so the subject is
    // copied out first.
    struct Inbox : kit::MessageHandler {
        std::vector<std::string> subjects;
        void deliverMessage(std::unique_ptr<kit::UserMessage> message) override {
            subjects.push_back(message->m_subject);
        }
    } inbox;
    kit::RendezVous session;
    session.dataRegistry().add(std::make_unique<kit::TextMessage>());
    session.setMessageHandler(&inbox);
    // Among these are frames that stop right after their first fields, a response when no call was
    // made, and a TextMessage that promises 1000 bytes of fields but has none.
    const std::string frames[] = {
        std::string(),
        WireWriter().u32(kit::k_frameResponse).u32(1).take(),
        WireWriter().u32(kit::k_frameResponse).u32(102).u32(77).u32(0x8001).u32(kit::k_resultSuccess).take(),
        WireWriter().u32(kit::k_frameNotification).u32(1).u32(3001).take(),
        WireWriter().u32(kit::k_frameMessage).string("TextMessage").u32(1000).take(),
        WireWriter().u32(kit::k_frameMessage).string("Data").u32(0).take(),
        WireWriter().u32(99).take(),
    };
    for (const std::string& frame : frames) session.handleFrame(frame);
    EXPECT_TRUE(inbox.subjects.empty());

    kit::TextMessage text;
    text.m_subject = "after";
    WireWriter message;
    message.u32(kit::k_frameMessage);
    kit::AnyDataHolder(text.clone()).write(message);
    session.handleFrame(message.take());
    EXPECT_EQ(inbox.subjects, std::vector<std::string>{"after"});
    // The session was given a bare pointer to a local object, so it is detached before the scope
    // ends.
    session.setMessageHandler(nullptr);
}

TEST(KitCalls, ResponsesOfAnotherMethodOrWithBytesOverFail) {
    std::uint32_t value = 0;
    // Built for method 3, the reader accepts the response id 0x8003, which is the method id with
    // 0x8000 added.
    const kit::ResultReader reader = kit::expectResponse(3, [&](WireReader& in) { return in.u32(value); });
    const std::string one = WireWriter().u32(5).take();
    const std::string longer = one + "x";
    // Reading uses up a reader, so each check gets its own. The wrong one holds the same valid
    // bytes as the right one, which leaves the method id as the only reason to fail.
    WireReader right(one), wrong(one), tooLong(longer), tooShort{std::string_view()};
    EXPECT_EQ(reader(0x8003, right), kit::k_resultSuccess);
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(reader(0x8004, wrong), kit::k_resultUnknownMethod);
    EXPECT_EQ(reader(0x8003, tooLong), kit::k_resultMalformed);
    EXPECT_EQ(reader(0x8003, tooShort), kit::k_resultMalformed);
}

}  // namespace
