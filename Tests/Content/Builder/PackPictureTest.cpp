// The notice screen's generated art and fonts drawn by our renderer: the backdrop, the logo and
// two text labels in the pack's own fonts. The picture must show legible text on the art; a crop
// around the title is kept as a golden picture. The question round's arms point at their answers.
#include "PackBuilder.h"
#include "QuestionRoundArt.h"

#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "Graph/F2DRenderer.h"
#include "Graph/FTextWidget.h"
#include "Images/FImage.h"
#include "Images/FImageDecode.h"
#include "Images/FImageInput.h"
#include "Support/Engine/GraphModuleTesting.h"
#include "Support/GoldenImage.h"
#include "Support/Engine/TestFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace graphtest;

namespace {

// The screen folders, the step of the pack that makes every entry read here, built once for the
// program's tests.
const content::PackArchiveWriter& screenFolders() {
    static const content::PackArchiveWriter pack = content::buildPackEntries(CONTENT_FONT_DIR, {"screen folders"});
    return pack;
}

class PackPicture : public GraphModuleTest {
protected:
    const std::vector<std::uint8_t>& entry(const std::string& name) const { return screenFolders().entries().at(name); }

    FImageRef image(FImageDecoder decoder, const std::string& name) const {
        const std::vector<std::uint8_t>& bytes = entry(name);
        FImageRef out = makeSharedPtr<FImage>();
        FMemoryImageInput input(bytes.data(), bytes.size());
        EXPECT_TRUE(decodeImage(decoder, input, *out)) << name;
        return out;
    }

    FTextWidgetRef label(const FFontRef& font, const char* text, const FRect& rect) const {
        FTextWidgetRef widget = makeSharedPtr<FTextWidget>();
        widget->setRect(rect);
        widget->setFont(font);
        widget->setHorizontalAlignment(2);
        widget->setVerticalAlignment(2);
        widget->setText(makeSharedPtr<FString>(FString::fromUtf8(text)));
        return widget;
    }
};

}  // namespace

TEST_F(PackPicture, NoticeArtShowsLegibleTextInThePacksFonts) {
    startDrawing();
    const FImageRef backdrop = image(FImageDecoder::jpeg, "002/007432_0.jpg");
    const FImageRef logo = image(FImageDecoder::png, "002/007433_0.png");
    // The folder's fonts: body, caption, title.
    const FFontRef body = fonttest::loadFont(entry("002/008400_0.fnt"));
    const FFontRef title = fonttest::loadFont(entry("002/008402_0.fnt"));
    const FTextWidgetRef heading = label(title, "Notice Screen", {40, 24, 760, 72});
    const FTextWidgetRef message = label(
        body, "This is placeholder content built from source. The game goes on in a moment.", {80, 420, 720, 460});

    m_scene.onDraw = [&] {
        F2DRenderer& renderer = *m_module->renderer();
        renderer.drawImage(backdrop, {}, {0, 0, 800, 600}, {0, 0}, 1.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 0);
        renderer.drawImage(logo, {}, {0, 0, 480, 160}, {160, 150}, 1.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 0);
        heading->draw(renderer);
        message->draw(renderer);
    };
    paint();
    m_scene.onDraw = nullptr;
    const d3d9testing::Picture back = picture();
    if (const char* where = std::getenv("GLINTMOOR_PACK_PICTURE")) d3d9test::writePng(where, back);

    // The title's letters are white on the dark backdrop: the band holds both.
    int white = 0, dark = 0;
    for (int y = 30; y < 68; ++y)
        for (int x = 280; x < 520; ++x) {
            const std::uint32_t p = back.at(x, y);
            const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            white += r > 220 && g > 220 && b > 220;
            dark += r < 80 && g < 120 && b < 120;
        }
    EXPECT_GT(white, 300);
    EXPECT_GT(dark, 3000);

    d3d9testing::Picture part{320, 64, {}};
    for (int y = 16; y < 80; ++y)
        for (int x = 240; x < 560; ++x) part.pixels.push_back(back.at(x, y));
    EXPECT_TRUE(d3d9test::matchesGolden(part, "Content/notice_title.png"));
}

// The question rounds' title cards are pictures of the card's size on the screen (480 x 160),
// each its own, not the small lettered stand-in of an unnamed picture.
TEST_F(PackPicture, TheRoundTitleCardsAreCardSizedPicturesOfTheirOwn) {
    namespace gs = layouts::gamescreen;
    std::vector<std::uint8_t> pixels[2];
    int card = 0;
    for (const std::int32_t id : {gs::k_roundOneTitle, gs::k_roundTwoTitle}) {
        char name[32];
        std::snprintf(name, sizeof name, "005/%06d_0.png", static_cast<int>(id));
        const FImageRef picture = image(FImageDecoder::png, name);
        EXPECT_EQ(picture->getSize().w, 480) << name;
        EXPECT_EQ(picture->getSize().h, 160) << name;
        pixels[card++].assign(entry(name).begin(), entry(name).end());
    }
    EXPECT_NE(pixels[0], pixels[1]);
}

// Each seat's arm, drawn reaching out and turned about its pivot by the angle of its seat, answer
// and level, points at that answer: its fingertip comes nearer the marker of that level than any
// other answer's marker, and near it.
TEST(QuestionRoundArt, EachArmTurnedByItsAngleReachesItsAnswersMarker) {
    namespace art = content::questionround;
    namespace qr = layouts::gamescreen::questionround;
    const content::FontFaces faces(CONTENT_FONT_DIR);
    const content::Painter painter(faces);
    const auto centreOf = [](const art::Box& b) { return std::pair{b.x + b.width / 2.0, b.y + b.height / 2.0}; };
    const art::Box holder = art::armHolder();
    for (int seat = 0; seat < 3; ++seat) {
        // The pivot on the screen.
        auto [px, py] = centreOf(art::armPivot(seat));
        px += holder.x;
        py += holder.y;
        for (int answer = 0; answer < 4; ++answer) {
            SCOPED_TRACE(testing::Message() << "seat " << seat << ", answer " << answer);
            const art::Box widget = art::armWidget(seat, answer / 2);
            const auto arm = art::armFrame(painter, seat, answer, art::k_armFrames - 1);
            ASSERT_EQ(arm.width, widget.width);
            ASSERT_EQ(arm.height, widget.height);
            // The fingertip: the opaque pixel farthest from the pivot.
            double tipX = px, tipY = py, reach = 0;
            for (int y = 0; y < arm.height; ++y)
                for (int x = 0; x < arm.width; ++x) {
                    if (arm.pixels[(static_cast<std::size_t>(y) * arm.width + x) * 4 + 3] < 128) continue;
                    const double sx = holder.x + widget.x + x + 0.5, sy = holder.y + widget.y + y + 0.5;
                    const double d = std::hypot(sx - px, sy - py);
                    if (d > reach) reach = d, tipX = sx, tipY = sy;
                }
            ASSERT_GT(reach, 100);
            for (int level = 0; level < 3; ++level) {
                // Turned counter-clockwise on the screen (y grows downwards).
                const double turn = qr::k_armAngles[seat][answer][level] * 3.14159265358979323846 / 180;
                const double dx = tipX - px, dy = tipY - py;
                const double x = px + dx * std::cos(turn) + dy * std::sin(turn);
                const double y = py - dx * std::sin(turn) + dy * std::cos(turn);
                const auto distanceTo = [&](int a, int l) {
                    const auto [mx, my] = centreOf(art::markerWaypoint(a, l, 1));
                    return std::hypot(x - mx, y - my);
                };
                EXPECT_LT(distanceTo(answer, level), 36) << "level " << level;
                for (int other = 0; other < 4; ++other) {
                    if (other == answer) continue;
                    for (int l = 0; l < 3; ++l) EXPECT_LT(distanceTo(answer, level), distanceTo(other, l)) << level;
                }
            }
        }
    }
}
