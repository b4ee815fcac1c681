// The game data the pack carries: opponents for every show, guests, and the prize lists, each
// read back with the game's own readers.
#include "Agnostic/Model/GMREpisodeAvatar.h"
#include "GameData.h"
#include "LayoutCatalogue.h"
#include "PlayerData/AvatarVisualRecord.h"
#include "PlayerData/GSPlayerProfile.h"
#include "PlayerData/GSSavedContainers.h"
#include "Utilities/FXmlSerializer.h"
#include "Writers/PlaceholderAvatars.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

// Every test gets its own freshly written archive, held in memory. The painter is constructed from
// the font faces, so m_faces has to stay declared before m_painter.
class GameData : public testing::Test {
protected:
    GameData() : m_faces(CONTENT_FONT_DIR), m_painter(m_faces) {
        content::PackContext context{m_archive, m_faces, m_painter};
        content::writeGameData(context);
    }

    // A reader of the entry; fails the test when the pack lacks it.
    std::unique_ptr<FXmlSerializer> reader(const std::string& name) {
        const auto found = m_archive.entries().find(name);
        if (found == m_archive.entries().end()) {
            ADD_FAILURE() << "no entry " << name;
            return nullptr;
        }
        // The serializer reads from this stream's buffer, so the stream is kept in the fixture.
        // Another call replaces it, which means a reader must be finished with before the next one
        // is asked for.
        m_text = std::make_unique<std::istringstream>(std::string(found->second.begin(), found->second.end()));
        return FXmlSerializer::createReader(m_text->rdbuf());
    }

    AvatarVisualRecord visual(const std::string& name) {
        AvatarVisualRecord record;
        // With no such entry the test has already been marked failed, and the caller gets a
        // default record instead of a crash.
        if (auto in = reader(name)) record.serialize(*in);
        return record;
    }

    content::PackArchiveWriter m_archive;
    content::FontFaces m_faces;
    content::Painter m_painter;
    std::unique_ptr<std::istringstream> m_text;
};

TEST_F(GameData, EveryShowHasTwoOpponentsWithLooksStrengthsAndABiography) {
    EpisodesTable table;
    auto in = reader(content::k_episodesPath);
    ASSERT_TRUE(in);
    table.serialize(*in);  // the strength checks pass
    ASSERT_EQ(table.m_episodes.size(), static_cast<std::size_t>(content::k_episodeCount));
    std::set<std::string> bios;
    for (const auto& row : layouts::sharedTextNames()) bios.insert(row.name);
    std::set<std::u16string> firstBios;
    for (const GMREpisode& episode : table.m_episodes) {
        ASSERT_GE(episode.size(), 2u);
        // Only the first opponent's biography is collected. The set drops repeats, so its size
        // matches the episode count at the end only if no two shows open with the same one.
        firstBios.insert(episode[0].m_stringBio);
        for (const GMREpisodeAvatar& opponent : episode) {
            SCOPED_TRACE(opponent.m_aiXml.toUtf8());
            // The biography field holds the name of a shared text, not the text itself, so it must
            // be among the catalogue's names.
            EXPECT_EQ(bios.count(opponent.m_stringBio.toUtf8()), 1u);
            const AvatarVisualRecord look = visual(opponent.m_aiXml.toUtf8());
            EXPECT_NE(look.m_name, u"NULL");
            EXPECT_NE(look.m_baseAvatar, u"NULL");
            // The order has to match k_optionCounts, which is indexed by the same category number.
            // Items count from zero, so an index equal to the count is already out of range.
            const std::int32_t items[5] = {look.m_hairstyle, look.m_eyewear, look.m_top, look.m_bottom,
                                           look.m_footwear};
            for (int c = 0; c < 5; ++c) EXPECT_LT(items[c], content::k_optionCounts[c]);
        }
    }
    EXPECT_EQ(firstBios.size(), static_cast<std::size_t>(content::k_episodeCount));
}

TEST_F(GameData, TheGuestListNamesTwelveGuestsWhoseFilesAreThere) {
    auto in = reader(content::k_guestListPath);
    ASSERT_TRUE(in);
    std::vector<FString> names;
    gssaved::serializeValue(*in, "Guests", names);
    ASSERT_GE(names.size(), 12u);
    std::set<bool> genders;
    for (const FString& name : names) {
        // The list gives bare file names; the folder is added here.
        const AvatarVisualRecord guest = visual("Database/Guests/" + name.toUtf8());
        EXPECT_NE(guest.m_name, u"NULL");
        // A set of bools can reach size two only when guests of both genders occur.
        genders.insert(guest.isMale());
    }
    EXPECT_EQ(genders.size(), 2u);
}

// The shows' lists together unlock every item a new profile lacks, in each category and for
// either gender, and no list names an item the base figures do not offer.
TEST_F(GameData, ThePrizeFileHoldsTwentyFourListsOfItemsTheBaseAvatarsOffer) {
    auto in = reader(content::k_prizesPath);
    ASSERT_TRUE(in);
    std::vector<GSPrizeList> lists;
    gssaved::serializeValue(*in, "Events", lists);
    ASSERT_EQ(lists.size(), static_cast<std::size_t>(content::k_prizeListCount));
    std::set<std::int32_t> unlocked[2][5];  // by gender and type, over the shows' lists
    for (std::size_t list = 0; list < lists.size(); ++list) {
        SCOPED_TRACE(list);
        for (bool male : {false, true}) {
            std::size_t count = 0;
            for (const GSPrizeEntry& entry : lists[list]) {
                EXPECT_GE(entry.m_type, 1);
                EXPECT_LE(entry.m_type, 5);
                EXPECT_GE(entry.m_id, 0);
                // The expectations above do not stop the test, so this guard keeps a bad type from
                // indexing outside the array. Types count from one: type 3 reads
                // k_optionCounts[2], the tops.
                if (entry.m_type >= 1 && entry.m_type <= 5) {
                    EXPECT_LT(entry.m_id, content::k_optionCounts[entry.m_type - 1]);
                }
                // The comparison adds one for an entry of this gender and nothing for the other.
                count += entry.m_male == male;
                if (entry.m_male == male && list >= 1 && list <= 20 && entry.m_type >= 1 && entry.m_type <= 5)
                    unlocked[male][entry.m_type - 1].insert(entry.m_id);
            }
            // A show's panel shows two prizes for either gender.
            EXPECT_GE(count, 2u);
        }
    }
    for (bool male : {false, true})
        for (int type = 0; type < 5; ++type) {
            std::set<std::int32_t> all;
            // Item 0 is left out, so with four options the lists must unlock exactly 1, 2 and 3.
            // Equality works both ways: a missing item fails, and so does a show's list that gives
            // item 0.
            for (std::int32_t id = 1; id < content::k_optionCounts[type]; ++id) all.insert(id);
            EXPECT_EQ(unlocked[male][type], all) << "type " << type + 1 << (male ? ", male" : ", female");
        }
}

// The option lists of the base figures every look names are as long as the looks and prizes
// assume.
TEST(PackFigures, TheBaseFiguresOfferAsManyOptionsAsTheLooksAndPrizesUse) {
    const placeholderavatars::Files body = placeholderavatars::bodyFiles();
    std::map<std::string, std::string> files(body.begin(), body.end());
    const char* const categories[5] = {"Hairstyles_Options", "Eyewear_Options", "Tops_Options", "Bottoms_Options",
                                       "Footwear_Options"};
    for (const char* base : {"Database/Avatar/BaseAvatar/ChM_GMR_BaseAvatar0002.xml",
                             "Database/Avatar/BaseAvatar/ChF_GMR_BaseAvatar0002.xml"}) {
        ASSERT_TRUE(files.contains(base)) << base;
        // The assertion above matters here, because indexing the map with an absent path would add
        // an empty text.
        const std::string& text = files[base];
        for (int c = 0; c < 5; ++c) {
            const std::string count =
                std::string("<") + categories[c] + " count=\"" + std::to_string(content::k_optionCounts[c]) + "\">";
            // The match is on exact text, so the category's opening tag must have the count as its
            // sole attribute, spaced just like this.
            EXPECT_NE(text.find(count), std::string::npos) << base << ": " << count;
        }
        // Every option the list names is a model of the pack.
        for (std::size_t at = text.find("database/avatar/"); at != std::string::npos;
             at = text.find("database/avatar/", at + 1)) {
            // A path runs from the lower-case folder name up to the next angle bracket. The search
            // is case-sensitive, so paths spelt with capitals are passed over.
            const std::string path = text.substr(at, text.find('<', at) - at);
            // The choice of wearing no glasses is exempt from needing a model file.
            if (path.find("noeyewear") == std::string::npos) {
                EXPECT_TRUE(files.contains(path)) << path;
            }
        }
    }
}

}  // namespace
