// Generated screens as a player sees them: a layout built from the pack by the screen module,
// drawn by our renderer. Set GLINTMOOR_SCREEN_PICTURES to a folder to keep a PNG of each.
#include "Agnostic/Screens/Startup/StartupLayouts.h"
#include "Graph/F2DRenderer.h"
#include "Support/Engine/GraphModuleTesting.h"
#include "Support/GoldenImage.h"

#include "PackScreens.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace graphtest;

namespace {

class PackScreenPicture : public GraphModuleTest {
protected:
    d3d9testing::Picture draw(FScreen& screen, const char* name) {
        m_scene.onDraw = [&] { screen.draw(*m_module->renderer()); };
        paint();
        paint();  // pictures that were loading for the first frame are there for the second
        m_scene.onDraw = nullptr;
        const d3d9testing::Picture back = picture();
        if (const char* folder = std::getenv("GLINTMOOR_SCREEN_PICTURES"))
            d3d9test::writePng((std::filesystem::path(folder) / (std::string(name) + ".png")).string(), back);
        return back;
    }

    // Pixels of a band that are near white (letters) and of any other colour.
    static std::pair<int, int> lettersIn(const d3d9testing::Picture& picture, int top, int bottom, int left,
                                         int right) {
        int light = 0, other = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const std::uint32_t p = picture.at(x, y);
                const bool white = ((p >> 16) & 0xff) > 220 && ((p >> 8) & 0xff) > 220 && (p & 0xff) > 220;
                (white ? light : other) += 1;
            }
        return {light, other};
    }

    layouttest::PackScreenModules m_pack;
};

TEST_F(PackScreenPicture, GeneratedScreensShowTheirArtAndHeadings) {
    startDrawing();
    struct Case {
        const char* name;
        std::unique_ptr<FScreen> screen;
        bool heading;
    };
    Case cases[] = {{"notice", std::make_unique<layouts::NoticeScreenLayout>(), true},
                    {"timeout", std::make_unique<layouts::TimeoutScreenLayout>(), true},
                    {"loading", std::make_unique<layouts::LoadingScreenLayout>(), false}};
    for (Case& c : cases) {
        const d3d9testing::Picture back = draw(*c.screen, c.name);
        // A heading along the top: white letters on the drawn backdrop; the loading screen has
        // none, only its backdrop.
        const auto [light, other] = lettersIn(back, 24, 72, 200, 600);
        if (c.heading) EXPECT_GT(light, 300) << c.name;
        else EXPECT_LT(light, 50) << c.name;
        EXPECT_GT(other, 5000) << c.name;
    }
}

}  // namespace
