// The avatar editor's icons drawn from their names: every head of the head-icon set and every
// item of the clothing-icon set gets a picture of its own, and the same name always the same one;
// a garment the figures wear is drawn in its model's colour.
#include "Art.h"
#include "FontFaces.h"
#include "LayoutCatalogue.h"
#include "Writers/PlaceholderAvatars.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

// The icons name a cut without its colour part, for every material of it; the icon of the first
// material shows the model's own colour over a good part of its picture.
TEST(IconArt, AGarmentsIconHasItsModelsColour) {
    const content::FontFaces faces(CONTENT_FONT_DIR);
    const content::Painter painter(faces);
    const struct {
        const char* name;
        std::uint32_t model;
    } garments[] = {{"chf_top_turtleneck0002_mat0001", 0xFF3A7AD0u},
                    {"chm_top_gameshowjacket0001_mat0001", 0xFFE0B020u},  // its model's name has "_yel_"
                    {"chf_bot_skirtknee0001_mat0001", 0xFFB05070u},
                    {"chm_foot_dressshoes0001_mat0001", 0xFF202020u},
                    {"chm_foot_sneakers0001_mat0001", 0xFFE8E8E8u}};
    for (const auto& garment : garments) {
        EXPECT_EQ(placeholderavatars::garmentColour(garment.name), garment.model) << garment.name;
        const content::RgbaPicture picture = painter.itemIcon(92, garment.name);
        int matching = 0;
        for (std::size_t i = 0; i + 3 < picture.pixels.size(); i += 4) {
            const auto near = [&](std::size_t k, int shift) {
                return std::abs(picture.pixels[i + k] - static_cast<int>((garment.model >> shift) & 0xff)) <= 3;
            };
            matching += near(0, 16) && near(1, 8) && near(2, 0);
        }
        EXPECT_GT(matching, 300) << garment.name;
    }
    EXPECT_EQ(placeholderavatars::garmentColour("chm_top_gameshowjacket0001_mat0002"), 0xFFE0B020u);
    for (const char* none : {"chf_top_hoodie0001_mat0001", "top_turtleneck0002_mat0001"})
        EXPECT_EQ(placeholderavatars::garmentColour(none), std::nullopt) << none;
}

}  // namespace
