/*
 * Checks how avatar and player history records turn into XML and back, and what an avatar record
 * derives from its path. Both directions go through a record's one serialize method: written()
 * hands it a writer, readBack() a reader over that text. Avatar and player records are also
 * compared with literal XML, so an element renamed or moved in both directions alike still fails.
 */
#include "PlayerData/AvatarVisualRecord.h"
#include "PlayerData/GSPlayerHistory.h"
#include "Support/EngineError.h"
#include "Utilities/FXmlSerializer.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

template <class Record>
std::string written(Record& record) {
    // The cast gives the null pointer a type, which selects the stream buffer overload; the text
    // is then taken from print().
    FXmlSerializer writer(static_cast<std::streambuf*>(nullptr));
    record.serialize(writer);
    return writer.print();
}

template <class Record>
void readBack(const std::string& xml, Record& record) {
    std::stringbuf in(xml);
    auto reader = FXmlSerializer::createReader(&in);
    // A fatal assertion needs a function returning void and leaves only this helper: the calling
    // test goes on with its record unfilled.
    ASSERT_TRUE(reader);
    record.serialize(*reader);
}

TEST(AvatarVisualRecord, DefaultRecordWritesItsEightElementsInOrder) {
    AvatarVisualRecord record;
    EXPECT_EQ(written(record),
              "<root><Name>NULL</Name><Base_Avatar>NULL</Base_Avatar><Anim_Kit>NULL</Anim_Kit>"
              "<Id_Hairstyle>0</Id_Hairstyle><Id_Eyewear>0</Id_Eyewear><Id_Top>0</Id_Top><Id_Bottom>0</Id_Bottom>"
              "<Id_Footwear>0</Id_Footwear></root>");
    // The five ids differ, so two swapped fields would break the equality below.
    AvatarVisualRecord custom(u"Åsa", u"a/ChF_x0007.xml", u"kit", 1, -1, 2, 3, 4);
    AvatarVisualRecord back;
    readBack(written(custom), back);
    EXPECT_TRUE(back.equals(custom));
    back.m_footwear = 5;
    EXPECT_FALSE(back.equals(custom));
}

TEST(AvatarVisualRecord, GenderAndBaseAvatarNumberFromThePath) {
    struct Case {
        const char16_t* path;
        bool male;
        std::int32_t number;
    };
    // Digits count as decimal and text after them is ignored: 0117 gives 117, 12ab gives 12. A
    // path without digits gives 0.
    const Case cases[] = {
        {u"Database/Avatar/BaseAvatar/ChM_GMR_BaseAvatar0002.xml", true, 2},
        {u"Database/Avatar/BaseAvatar/ChF_GMR_BaseAvatar0002.xml", false, 2},
        {u"database/avatar/baseavatar/chm_gmr_baseavatar0117.xml", true, 117},
        {u"CHM_x12ab.xml", false, 12},
        {u"x  -42.xml", false, -42},
        {u"NULL", false, 0},
        {u"abc.xml", false, 0},
        {u"", false, 0},
    };
    for (const Case& c : cases) {
        AvatarVisualRecord record;
        record.m_baseAvatar = c.path;
        EXPECT_EQ(record.isMale(), c.male) << FString(c.path).toUtf8();
        EXPECT_EQ(record.baseAvatarNumber(), c.number) << FString(c.path).toUtf8();
    }
}

TEST(GSPlayerHistory, RecordsWriteTheirElementsInOrderAndReadBack) {
    auto history = GSPlayerHistory::create(2, AvatarVisualRecord(), 1500, 1, 0, 0xE00F);
    // Each pair becomes two elements: {0, 3} is written as _0 holding 0 and _0v holding 3, and
    // getSavedInformation(0) then finds 3.
    history->m_informationPlayer = {{0, 3}, {1, 1}, {2, 0}};
    const std::string xml = written(*history);
    EXPECT_NE(xml.find("<playerScore>1500</playerScore><playerType>1</playerType><playerPlayOrder>0</playerPlayOrder>"
                       "<playerHotKey>57359</playerHotKey><informationPlayer count=\"3\"><_0>0</_0><_0v>3</_0v>"),
              std::string::npos)
        << xml;
    GSPlayerHistory back;
    readBack(xml, back);
    EXPECT_EQ(back.m_informationPlayer, history->m_informationPlayer);
    EXPECT_EQ(back.getSavedInformation(0), 3);

    // A key without an entry raises an engine error instead of returning a default.
    EXPECT_EQ(testsupport::engineError([] { GSPlayerHistory().getSavedInformation(0); }),
              "Saved information in GSPlayerHistory not found.");

    ShowHistoryRecord show, showBack;
    show.m_showId = 4;
    // Starting at 9 proves that reading overwrites the field with the written 0.
    showBack.m_showHighScore = 9;
    readBack(written(show), showBack);
    EXPECT_EQ(showBack.m_showId, 4);
    EXPECT_EQ(showBack.m_showHighScore, 0);
    EXPECT_EQ(showBack.m_showWinTimes, 0);
}

}  // namespace
