// The avatar editor's icons drawn from their names, without words: the options a figure offers
// look unlike each other, and a part the figures wear is drawn in its model's colour.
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

// The icon names the look editor gives a figure's options: the file's name without its folder,
// its ".mdl" and, but for a hairstyle, its colour part.
std::vector<std::string> optionIconNames(const std::string& baseAvatar, const std::string& category) {
    std::vector<std::string> names;
    for (const auto& [path, text] : placeholderavatars::bodyFiles()) {
        if (path != baseAvatar) continue;
        const std::size_t from = text.find("<" + category), to = text.find("</" + category);
        for (std::size_t at = text.find("<_", from); at < to; at = text.find("<_", at + 1)) {
            const std::size_t start = text.find('>', at) + 1;
            std::string name = text.substr(start, text.find('<', start) - start);
            name = name.substr(name.find_last_of('/') + 1);
            name.resize(name.size() - 4);
            if (category != "Hairstyles_Options")
                for (const char* colour : {"_blk_", "_brw_", "_dpnk_", "_pnk_", "_yel_", "_wht_"})
                    if (const std::size_t c = name.find(colour); c != std::string::npos) name.replace(c, 5, "_");
            names.push_back(name);
        }
    }
    return names;
}

// The icons a player meets side by side: every option of a category of either figure, and the
// head thumbnails of its hairstyles, each unlike the others; every icon of the icon sets is drawn
// the same each time, and one drawn for another name of a different shape or colour differs.
TEST(IconArt, TheIconsOfAFiguresOptionsLookUnlikeEachOther) {
    const content::FontFaces faces(CONTENT_FONT_DIR);
    const content::Painter painter(faces);
    const char* const categories[] = {"Hairstyles_Options", "Eyewear_Options", "Tops_Options", "Bottoms_Options",
                                      "Footwear_Options"};
    for (const std::string prefix : {"ChM", "ChF"}) {
        const std::string base = "Database/Avatar/BaseAvatar/" + prefix + "_GMR_BaseAvatar0002.xml";
        for (const char* category : categories) {
            std::map<std::vector<std::uint8_t>, std::string> seen;
            const std::vector<std::string> names = optionIconNames(base, category);
            EXPECT_GE(names.size(), 2u) << base << " " << category;
            for (const std::string& name : names) {
                const auto [at, added] = seen.emplace(painter.itemIcon(92, name).pixels, name);
                EXPECT_TRUE(added) << name << " looks like " << at->second;
            }
        }
        std::map<std::vector<std::uint8_t>, std::string> heads;
        for (const std::string& hair : optionIconNames(base, "Hairstyles_Options")) {
            const std::string name = hair.substr(0, 4) + "head0002_" + hair.substr(4);
            const auto [at, added] = heads.emplace(painter.headIcon(92, name).pixels, name);
            EXPECT_TRUE(added) << name << " looks like " << at->second;
        }
    }
    const std::string name = layouts::clothingIconNames()[7].name;
    EXPECT_EQ(painter.itemIcon(92, name).pixels, painter.itemIcon(92, name).pixels);
    EXPECT_NE(painter.itemIcon(92, "chm_top_gameshowjacket0001_pnk_mat0001").pixels,
              painter.itemIcon(92, "chm_top_gameshowjacket0001_mat0001").pixels);
    EXPECT_NE(painter.headIcon(92, "chf_head0002_nohatearcurly_loose0001_blk_mat0001").pixels,
              painter.headIcon(92, "chf_head0002_nohatshort0001_blk_mat0001").pixels);
}

// The icons of garments and eyewear name a cut without its colour part, for every material of
// it; a hairstyle's names the model itself. The icon of the first material shows the model's own
// colour over a good part of its picture, and a head thumbnail the body's skin and the hair's
// colour.
TEST(IconArt, AnItemsIconHasItsModelsColourAndAHeadTheFiguresSkinAndHair) {
    const content::FontFaces faces(CONTENT_FONT_DIR);
    const content::Painter painter(faces);
    auto matching = [](const content::RgbaPicture& picture, std::uint32_t colour) {
        int count = 0;
        for (std::size_t i = 0; i + 3 < picture.pixels.size(); i += 4) {
            const auto near = [&](std::size_t k, int shift) {
                return std::abs(picture.pixels[i + k] - static_cast<int>((colour >> shift) & 0xff)) <= 3;
            };
            count += near(0, 16) && near(1, 8) && near(2, 0);
        }
        return count;
    };
    const struct {
        const char* name;
        std::uint32_t model;
        int least;
    } items[] = {{"chf_top_turtleneck0002_mat0001", 0xFF3A7AD0u, 300},
                 {"chm_top_gameshowjacket0001_mat0001", 0xFFE0B020u, 300},  // its model's name has "_yel_"
                 {"chf_bot_skirtknee0001_mat0001", 0xFFB05070u, 300},
                 {"chm_foot_dressshoes0001_mat0001", 0xFF202020u, 300},
                 {"chm_foot_sneakers0001_mat0001", 0xFFE8E8E8u, 300},
                 {"chf_foot_calfboots0001_mat0001", 0xFF8A5A30u, 300},
                 {"chm_eyes_glassesbig0001_mat0001", 0xFFB08030u, 150},
                 {"chf_eyes_sunsmall0001_mat0001", 0xFF5A2A7Au, 150},
                 {"chm_nohatshort0002_brw_mat0001", 0xFF6B4220u, 300},
                 {"chf_nohatshoulderstraight_loose0001_blk_mat0001", 0xFF141418u, 300}};
    for (const auto& item : items) {
        EXPECT_EQ(placeholderavatars::partColour(item.name), item.model) << item.name;
        EXPECT_GT(matching(painter.itemIcon(92, item.name), item.model), item.least) << item.name;
    }
    EXPECT_EQ(placeholderavatars::partColour("chm_top_gameshowjacket0001_mat0002"), 0xFFE0B020u);
    for (const char* none : {"chf_top_hoodie0001_mat0001", "top_turtleneck0002_mat0001", "chm_eyes_noeyewear_mat0001",
                             "chm_nohatshort0002_blk_mat0001"})
        EXPECT_EQ(placeholderavatars::partColour(none), std::nullopt) << none;

    for (bool male : {true, false}) {
        const std::string name = male ? "chm_head0002_nohatshort0002_brw_mat0001"
                                      : "chf_head0002_nohatshoulderstraight_loose0001_blk_mat0001";
        const content::RgbaPicture head = painter.headIcon(92, name);
        EXPECT_GT(matching(head, placeholderavatars::skinColour(male)), 1000) << name;
        EXPECT_GT(matching(head, male ? 0xFF6B4220u : 0xFF141418u), 300) << name;
    }
}

}  // namespace
