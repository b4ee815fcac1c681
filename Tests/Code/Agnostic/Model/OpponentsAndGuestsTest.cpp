/*
 * Checks the opponent table and the guest list, from XML text to the records the model keeps. Some
 * tests run the table's serializer directly on in-memory text, while the others write files into
 * the fixture's user folder and load them through the model or its loader. Failures are turned
 * into their message text, with a fixed marker for success, so that good and bad input go through
 * the same comparison. A missing guest file is tolerated, but a malformed one raises an error.
 */
#include "Agnostic/Model/GMRAvatarVisualsManager.h"
#include "Code/Agnostic/Model/GameModelTesting.h"
#include "Support/EngineError.h"
#include "Utilities/FXmlSerializer.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace {

using modeltesting::GameModelTest;
using modeltesting::Opponent;

// The error reading a table of one opponent with these strengths raises ("<no error>" when none).
std::string strengthError(std::int32_t buzzer, std::int32_t question, std::int32_t board) {
    const std::string xml = modeltesting::episodesXml({{Opponent{"a.xml", buzzer, question, board, "Bio"}}});
    return testsupport::engineError([&] {
        // The reader works on this stream's buffer, so the stream is declared first and outlives
        // it. Everything runs inside the lambda so that an error from any step is caught.
        std::istringstream in(xml);
        std::unique_ptr<FXmlSerializer> reader = FXmlSerializer::createReader(in.rdbuf());
        EpisodesTable table;
        table.serialize(*reader);
    });
}

TEST(EpisodesTable, StrengthsOutsideOneToTenAreRaisedInTheirOrder) {
    struct Case {
        std::int32_t buzzer, question, board;
        const char* error;
    };
    // Rows with two bad values reveal the order of the checks: 11/0/5 reports the question
    // strength although the buzzer is wrong too, and 11/5/0 reports the buzzer before the board.
    const Case cases[] = {
        {1, 10, 1, "<no error>"},
        {10, 1, 10, "<no error>"},
        {11, 0, 5, "The QuestionStrength is not between 1 and 10."},
        {11, 5, 0, "The BuzzerSpeed is not between 1 and 10."},
        {0, 5, 11, "The BuzzerSpeed is not between 1 and 10."},
        {5, 5, 11, "The BigBoardStrength is not between 1 and 10."},
        {5, 5, -3, "The BigBoardStrength is not between 1 and 10."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.buzzer) + "/" + std::to_string(c.question) + "/" + std::to_string(c.board));
        EXPECT_EQ(strengthError(c.buzzer, c.question, c.board), c.error);
    }
}

TEST(EpisodesTable, WritesWhatItReadsAndAReadReplacesTheTable) {
    // The second episode has no opponents, so the round trip also covers an empty array, written
    // as a self-closing element with count 0.
    const std::string first =
        modeltesting::episodesXml({{Opponent{"a.xml", 1, 2, 3, "A"}, Opponent{"b.xml", 4, 5, 6, "B"}}, {}});
    std::istringstream in(first);
    EpisodesTable table;
    table.serialize(*FXmlSerializer::createReader(in.rdbuf()));
    ASSERT_EQ(table.m_episodes.size(), 2u);
    EXPECT_EQ(table.m_episodes[0][1].m_stringBio, u"B");
    EXPECT_EQ(table.m_episodes[0][1].m_questionStrength, 5);

    std::stringbuf written;
    {
        // The inner scope ends the writer before the text is compared, so whatever its destructor
        // may still write is included.
        FXmlSerializer writer(&written);
        table.serialize(writer);
    }
    EXPECT_EQ(written.str(), first);

    // One episode is read into a table that holds two. A size of 1 shows that the old entries are
    // dropped and not appended to.
    std::istringstream second(modeltesting::episodesXml({{Opponent{"c.xml", 7, 8, 9, "C"}}}));
    table.serialize(*FXmlSerializer::createReader(second.rdbuf()));
    ASSERT_EQ(table.m_episodes.size(), 1u);
    EXPECT_EQ(table.m_episodes[0][0].m_aiXml, u"c.xml");
}

TEST_F(GameModelTest, MalformedOpponentTablesAreClearErrors) {
    EpisodesTable& table = model().episodes();
    GSLoadManager loader;
    // Rewrites the same file and reads it into the same table each time, so a case depends on its
    // own text and not on the one before.
    const auto load = [&](const std::string& xml) {
        write("database/AI/GMR_AIs.xml", xml);
        return testsupport::engineError([&] { GMRAvatarVisualsManager::loadAvatarVisuals(loader, table); });
    };
    EXPECT_EQ(
        load("not xml at all <"),
        "System error, File 'database/AI/GMR_AIs.xml' could not be loaded: it is not an XML document with a root.");
    // In turn: a root without the episodes, an opponent that stops after its first element, and a
    // strength that is not a number.
    EXPECT_NE(load("<root><Nothing/></root>"), "<no error>");
    EXPECT_NE(load("<root><Episodes count=\"1\"><_0 count=\"1\"><_0><AIxml>a</AIxml></_0></_0></Episodes></root>"),
              "<no error>");
    EXPECT_NE(load("<root><Episodes count=\"1\"><_0 count=\"1\"><_0><AIxml>a</AIxml><BuzzerSpeed>fast</BuzzerSpeed>"
                   "<QuestionStrength>5</QuestionStrength><BigBoardStrength>5</BigBoardStrength><String_Bio>b"
                   "</String_Bio></_0></_0></Episodes></root>"),
              "<no error>");
    // An array without a count holds nothing.
    EXPECT_EQ(load("<root><Episodes/></root>"), "<no error>");
    EXPECT_TRUE(table.m_episodes.empty());
}

TEST_F(GameModelTest, GuestsComeInListOrderAndAMissingFileKeepsItsPlaceWithTheDefaults) {
    write("Database/Guests/GMR_Guests.xml",
          "<root><Guests count=\"3\"><_0>g1.xml</_0><_1>gone.xml</_1><_2>g2.xml</_2></Guests></root>");
    // The file for entry 1 is left unwritten on purpose.
    write("Database/Guests/g1.xml", modeltesting::visualXml("Mo", modeltesting::k_male, 4));
    write("Database/Guests/g2.xml", modeltesting::visualXml("Lu", modeltesting::k_female, 1));
    model().loadGuests();
    const std::vector<AvatarVisualRecord>& guests = model().guests();
    ASSERT_EQ(guests.size(), 3u);
    EXPECT_EQ(guests[0].m_name, u"Mo");
    EXPECT_EQ(guests[0].m_hairstyle, 4);
    // The missing guest still takes index 1, so the guest after it stays at index 2 as in the
    // list. Its fields hold the text NULL and are not empty.
    EXPECT_EQ(guests[1].m_name, u"NULL");
    EXPECT_EQ(guests[1].m_baseAvatar, u"NULL");
    EXPECT_EQ(guests[2].m_name, u"Lu");
    EXPECT_FALSE(guests[2].isMale());
}

TEST_F(GameModelTest, NoGuestListOrAListWithoutCountGivesNoGuests) {
    // No guest file has been written yet, so this is the case without any list, and it must not
    // raise an error.
    model().loadGuests();
    EXPECT_TRUE(model().guests().empty());
    // The entry is there but the count is not, and the count decides how many entries are read.
    write("Database/Guests/GMR_Guests.xml", "<root><Guests><_0>g1.xml</_0></Guests></root>");
    model().loadGuests();
    EXPECT_TRUE(model().guests().empty());
}

TEST_F(GameModelTest, AMalformedGuestFileIsAClearError) {
    write("Database/Guests/GMR_Guests.xml", "<root><Guests count=\"1\"><_0>g1.xml</_0></Guests></root>");
    // The document is well formed, but the fields after the name are absent; unlike a missing
    // file, this is not filled up with defaults.
    write("Database/Guests/g1.xml", "<root><Name>half a record</Name></root>");
    EXPECT_NE(testsupport::engineError([&] { model().loadGuests(); }), "<no error>");
    write("Database/Guests/g1.xml", "<<<");
    EXPECT_EQ(testsupport::engineError([&] { model().loadGuests(); }),
              "The file 'Database/Guests/g1.xml' is not an XML document with a root.");
}

}  // namespace
