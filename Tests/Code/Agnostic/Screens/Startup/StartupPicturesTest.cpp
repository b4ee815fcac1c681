// Frames of the start-up screens drawn from the pack by the software device: each shows its art
// (not a cleared or single-coloured frame). With GLINTMOOR_SCREEN_PICTURES set to a folder, the
// frames are written there as PNG files for a look.
#include "Code/Agnostic/Screens/Startup/StartupTesting.h"
#include "Support/GoldenImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace startup;

namespace startuptest {
namespace {

class StartupPictures : public StartupTest {};

std::size_t colourCount(const d3d9testing::Picture& picture) {
    std::set<std::uint32_t> colours;
    for (std::uint32_t p : picture.pixels) colours.insert(p & 0xFFFFFFu);
    return colours.size();
}

TEST_F(StartupPictures, EachStartupScreenDrawsItsArt) {
    const struct {
        std::int32_t id;
        std::uint32_t after;  // ms after it came up
        const char* name;
    } screens[] = {{k_noticeScreen, 500, "notice"}, {k_openingMovieScreen, 600, "opening-movie"},
                   {k_logoScreen, 2000, "logos"},   {k_introMovieScreen, 600, "intro-movie"},
                   {k_titleScreen, 500, "title"},   {k_loadingScreen, 0, "loading"}};
    table().remove(k_mainMenuScreen);
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.name);
        harness().step();
        harness().request(screen.id);
        harness().run(screen.after, 10);
        ASSERT_EQ(harness().currentId(), screen.id);
        const d3d9testing::Picture picture = harness().picture();
        EXPECT_GT(colourCount(picture), 100u);
        if (const char* folder = std::getenv("GLINTMOOR_SCREEN_PICTURES"))
            d3d9test::writePng(std::string(folder) + "/" + screen.name + ".png", picture);
    }
}

}  // namespace
}  // namespace startuptest
