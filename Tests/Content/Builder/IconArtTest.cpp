// The avatar editor's icons drawn from their names: every head of the head-icon set and every
// item of the clothing-icon set gets a picture of its own, and the same name always the same one.
#include "Art.h"
#include "FontFaces.h"
#include "LayoutCatalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

TEST(IconArt, EveryHeadAndItemOfTheIconSetsLooksUnlikeEveryOther) {
    const content::FontFaces faces(CONTENT_FONT_DIR);
    const content::Painter painter(faces);
    struct Set {
        std::span<const layouts::NameTableRow> rows;
        bool heads;
        std::size_t count;
    };
    for (const Set& set : {Set{layouts::headIconNames(), true, 285}, Set{layouts::clothingIconNames(), false, 341}}) {
        std::map<std::vector<std::uint8_t>, std::string> seen;
        for (const layouts::NameTableRow& row : set.rows) {
            const content::RgbaPicture picture =
                set.heads ? painter.headIcon(92, row.name) : painter.itemIcon(92, row.name);
            const auto [at, added] = seen.emplace(picture.pixels, row.name);
            EXPECT_TRUE(added) << row.name << " looks like " << at->second;
        }
        EXPECT_EQ(seen.size(), set.count);
    }
    const std::string name = layouts::clothingIconNames()[7].name;
    EXPECT_EQ(painter.itemIcon(92, name).pixels, painter.itemIcon(92, name).pixels);
}

}  // namespace
