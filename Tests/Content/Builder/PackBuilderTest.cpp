// The content pack as the builder writes it: reproducible, small enough, with every folder of
// the catalogue, and a tunables script the reference Lua interpreter accepts.
#include "GlyphAtlas.h"
#include "Agnostic/Catalogue/LayoutCatalogue.h"
#include "Agnostic/Model/SquareKinds.h"
#include "PackBuilder.h"
#include "ParamsScript.h"

#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

namespace {

const std::filesystem::path k_fonts = CONTENT_FONT_DIR;

// The whole pack, built twice. Under a sanitizer, where one build takes minutes, a part of it:
// a step of each kind of writer (the script, the screen files with their pictures and fonts,
// sounds, music, a movie, the stage, the game data), the cheapest where several steps share one.
// Left out there: the spoken lines (whose clips are compared across orders and workers by the
// speech tests), the start-up movies (the one Theora stream) and the grumkin clips (movies like
// the results' animations, at forty times their cost).
TEST(PackBuilder, TwoBuildsGiveTheSameArchive) {
    const auto build = [] {
        return testsupport::k_underSanitizer
                   ? content::buildPackEntries(
                         k_fonts, {"tunables script", "screen folders", "folder sounds", "results animations",
                                   "interface sounds", "menu music", "3D stage", "game data"})
                   : content::buildPackEntries(k_fonts);
    };
    testsupport::TempDir dir;
    build().write(dir.path() / "a.zip");
    build().write(dir.path() / "b.zip");
    const std::string a = testsupport::readFile(dir.path() / "a.zip");
    ASSERT_GT(a.size(), 1000u);
    EXPECT_TRUE(a == testsupport::readFile(dir.path() / "b.zip"));
    // Info-ZIP agrees that the archive is whole.
    const std::string test = "unzip -tqq '" + (dir.path() / "a.zip").string() + "'";
    EXPECT_EQ(std::system(test.c_str()), 0);
}

TEST(PackBuilder, ThePackBesideTheProgramHoldsEveryFolderAndStaysSmall) {
    const std::filesystem::path pack = std::filesystem::path(GLINTMOOR_PACK_DIR) / content::k_packFileName;
    ASSERT_TRUE(std::filesystem::exists(pack));
    EXPECT_LT(std::filesystem::file_size(pack), 50u * 1024 * 1024);

    // The entries as Info-ZIP lists them (building the pack again would take as long as the build).
    std::set<std::string> entries;
    FILE* listing = ::popen(("unzip -Z1 '" + pack.string() + "'").c_str(), "r");
    ASSERT_TRUE(listing);
    char line[512];
    while (std::fgets(line, sizeof line, listing)) entries.insert(std::string(line, std::strcspn(line, "\n")));
    EXPECT_EQ(::pclose(listing), 0);
    EXPECT_TRUE(entries.contains("Scripts/params.lua"));
    EXPECT_TRUE(entries.contains("GWTarget"));
    for (const char* named : {"Sounds/click.gwsample",
                              "Sounds/error.gwsample",
                              "Sounds/menu.music",
                              "samples/1.samp",
                              "samples/2.samp",
                              "Sounds/background.vorbis",
                              "005/006802_0.music",
                              "005/006803_0.music",
                              "samples/3.samp",
                              "samples/4.samp",
                              "samples/5.samp",
                              "samples/6.samp",
                              "database/stage/gamestage/GMR_Stage.scn",
                              "database/stage/gamestage/GMR_Stage.tev",
                              "database/stage/gamestage/gmr_stage.dir",
                              "Database/Avatar/BaseAvatar/ChM_GMR_BaseAvatar0002.xml",
                              "Database/Avatar/BaseAvatar/ChF_GMR_BaseAvatar0002.xml",
                              "Database/animation/Kit/male/Kit_GMR_ChM_AtP0000.xml",
                              "Database/animation/Kit/male/Kit_GMR_ChM_AtN0000.xml",
                              "Database/animation/Kit/female/Kit_GMR_ChF_AtP0000.xml"})
        EXPECT_TRUE(entries.contains(named)) << named;
    for (const layouts::FolderCatalogue& folder : layouts::folderCatalogue()) {
        char name[32];
        std::snprintf(name, sizeof name, "%03d/GWScreen", static_cast<int>(folder.folder));
        EXPECT_TRUE(entries.contains(name)) << name;
    }
}

// The script run by the reference interpreter: every tunable a number, and the board rows.
TEST(PackBuilder, TunablesScriptDefinesEveryKeyAndFortyEightBoardRows) {
    lua_State* L = luaL_newstate();
    const std::string script = content::paramsScript();
    ASSERT_EQ(luaL_loadbuffer(L, script.data(), script.size(), "params.lua"), 0) << lua_tostring(L, -1);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
    for (const char* key : {"test",
                            "BBTimeForHighLightMove",
                            "BBTimeToShift",
                            "BBTimeForShowing",
                            "BBTimeToChoose",
                            "BBTimeToPutOff",
                            "BBTimeForSkippedTurn",
                            "BBTimeForSkippedHighLightMove",
                            "BBTimeForSkippedShift",
                            "BBOneCashLevelToApplause",
                            "BBTwoCashLevelToApplause",
                            "BBTimeForAIToAnswer",
                            "BBTimeForHumanToAnswer",
                            "QRTimeForBuzzer",
                            "QRTimeForAIPlayersToAnswer",
                            "QRTimeForHumanPlayerToAnswer",
                            "QRTimeForReveal",
                            "QRTimeToShowMessage",
                            "QRTimeForShowHelp",
                            "TimeForSpinOrpass",
                            "QRNbOfQuestionsPerRound"}) {
        lua_getglobal(L, key);
        EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER) << key;
        lua_pop(L, 1);
    }
    lua_getglobal(L, "BBGrids");
    ASSERT_EQ(lua_type(L, -1), LUA_TTABLE);
    ASSERT_GE(static_cast<int>(lua_objlen(L, -1)), 48);
    for (int r = 1; r <= 48; ++r) {
        lua_rawgeti(L, -1, r);
        ASSERT_EQ(lua_type(L, -1), LUA_TTABLE) << r;
        ASSERT_EQ(static_cast<int>(lua_objlen(L, -1)), 18) << r;
        std::vector<int> row;
        for (int f = 1; f <= 18; ++f) {
            lua_rawgeti(L, -1, f);
            row.push_back(static_cast<int>(lua_tointeger(L, -1)));
            lua_pop(L, 1);
        }
        for (int f = 0; f < 18; ++f) {
            EXPECT_TRUE(row[f] >= 0 && row[f] <= 45) << r << ":" << f;
            const bool corner = f == 0 || f == 5 || f == 9 || f == 14;
            EXPECT_FALSE(corner && (row[f] == 10 || row[f] == 14)) << r << ":" << f;
            EXPECT_FALSE(f >= 2 && row[f] == 16 && row[f - 2] == 12) << r << ":" << f;
            EXPECT_FALSE(f >= 1 && row[f] == 17 && row[f - 1] == 17) << r << ":" << f;
        }
        // The game's own check: the rules above, and no move squares leading round in a circle.
        board::Row whole{};
        std::copy(row.begin(), row.end(), whole.begin());
        EXPECT_EQ(board::rowFault(whole), "") << r;
        lua_pop(L, 1);
    }
    lua_close(L);
}

TEST(PackBuilder, GlyphAtlasKeepsAClearBorderAroundEveryGlyphAndHasKerning) {
    content::FontFaces faces(k_fonts);
    const content::GlyphAtlas atlas = content::rasteriseAtlas(faces.regular(), 22, content::placeholderCharacters());
    EXPECT_EQ(atlas.glyphs.size(), content::placeholderCharacters().size());
    auto coverage = [&](int x, int y) { return atlas.coverage[static_cast<std::size_t>(y) * atlas.width + x]; };
    for (const content::RasterGlyph& g : atlas.glyphs) {
        ASSERT_TRUE(g.left >= 1 && g.top >= 1 && g.right < atlas.width && g.bottom < atlas.height) << g.code;
        for (int x = g.left - 1; x <= g.right; ++x) EXPECT_EQ(coverage(x, g.top - 1), 0) << g.code;
        for (int y = g.top - 1; y <= g.bottom; ++y) EXPECT_EQ(coverage(g.right, y), 0) << g.code;
    }
    const auto letter = [&](char c) {
        for (const auto& g : atlas.glyphs)
            if (g.code == static_cast<std::uint16_t>(c)) return g;
        return content::RasterGlyph{};
    };
    EXPECT_GT(letter('W').advance, letter('i').advance);
    EXPECT_GT(letter('A').bearingY, 0);
    bool avKerned = false;
    for (const content::KerningPair& k : atlas.kerning)
        avKerned = avKerned || (k.first == 'A' && k.second == 'V' && k.value < 0);
    EXPECT_TRUE(avKerned);
}

}  // namespace
