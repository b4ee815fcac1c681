#include "Support/NullAudio.h"
#include "Support/Engine/NullGraphicsService.h"
#include "Support/Engine/TestFont.h"
#include "Audio/FSoundAsset.h"
#include "Graph/F2DPreparationRenderer.h"
#include "Graph/FButtonWidget.h"
#include "Graph/FImageWidget.h"
#include "Graph/FInputService.h"
#include "Graph/FScreen.h"
#include "Graph/FSceneGroup2D.h"
#include "Graph/FScreenObjectTable.h"
#include "Library/Graph/SceneObjectTesting.h"
#include "Support/TestEnvironment.h"
#include "Modules/Application/FApplicationModule.h"
#include "Modules/Application/FApplicationModuleNeighbours.h"
#include "Utilities/FMemoryStreambuf.h"
#include "Writers/ScreenFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using scenetest::listener;

// A 32-bit picture whose alpha at (x, y), counted from the top, is alpha(x, y).
FImageRef picture(int width, int height, const std::function<std::uint8_t(int, int)>& alpha = {}) {
    const auto image = FImageRef::wrap(new FImage());
    FPixelBuffer pixels = allocatePixels(static_cast<std::size_t>(width * height * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(((height - 1 - y) * width + x) * 4 + 3)] = alpha ? alpha(x, y) : 255;
    image->setPixels({width, height}, 9, std::move(pixels), width * 4, 1.0f);
    return image;
}

class Screen final : public FScreen {
public:
    void reloadScreenFiles(std::int32_t) override {}
};

// Voices that log which of the test's sounds they are given.
class RecordingAudio final : public testsupport::NullAudioService {
public:
    class Voice final : public testsupport::NullVoice {
    public:
        explicit Voice(RecordingAudio& audio) : m_audio(audio) {}
        void setSound(FSharedPtr<FSoundAsset> sound) override {
            const auto found = std::find(m_audio.m_sounds.begin(), m_audio.m_sounds.end(), sound);
            m_audio.m_played.push_back(static_cast<int>(found - m_audio.m_sounds.begin()));
        }

    private:
        RecordingAudio& m_audio;
    };
    void createVoice(FSharedPtr<FAudioVoiceHandle>& voice) override {
        voice = FSharedPtr<FAudioVoiceHandle>::wrap(new Voice(*this));
    }
    std::vector<FSharedPtr<FSoundAsset>> m_sounds;
    std::vector<int> m_played;
};

// Keeps every image quad: which of the test's images, where, at what scale and in what colour.
class QuadRecorder final : public F2DPreparationRenderer {
public:
    void drawImage(const FImageRef& image, const FImageRef&, const FRect&, const FPoint& position, float scaleX,
                   float scaleY, std::uint32_t colour, float, int) override {
        char line[128];
        std::snprintf(line, sizeof line, "%dx%d at (%d,%d) scale %.2f,%.2f colour %08x", image->getSize().w,
                      image->getSize().h, position.x, position.y, scaleX, scaleY, colour);
        quads.push_back(line);
    }
    void drawText(const FSharedPtr<FFont>&, FTextLine& line, int, const FPoint& position, int) override {
        char text[128];
        std::snprintf(text, sizeof text, "%zu glyphs at (%d,%d) colour %08x", line.glyphs.size(), position.x,
                      position.y, line.colours[line.colourIndex]);
        quads.push_back(text);
    }
    void drawFrame(std::uint32_t colour, const FRect& rect) override {
        char text[96];
        std::snprintf(text, sizeof text, "frame %08x (%d,%d,%d,%d)", colour, rect.left, rect.top, rect.right,
                      rect.bottom);
        quads.push_back(text);
    }
    std::vector<std::string> quads;
};

// A graphics service with the statistics-overlay setting of the test.
class OverlayGraphics final : public NullGraphicsService {
public:
    explicit OverlayGraphics(std::uint32_t setting) : m_setting(setting) {}
    std::uint32_t statisticsOverlay() override { return m_setting; }

private:
    std::uint32_t m_setting;
};

class Buttons : public testing::Test {
protected:
    Buttons() {
        for (int i = 0; i < 4; ++i) {
            m_audio.m_sounds.push_back(FSharedPtr<FSoundAsset>::empty());
            FButtonSkinState& state = m_skin->state(i);
            state.m_mainImage = picture(10 + i, 10);  // the state shows by the image's width
            state.m_mainTint = 0xFF102030u + static_cast<std::uint32_t>(i);
            state.m_sound = m_audio.m_sounds[static_cast<std::size_t>(i)];
        }
        m_button->setRect({10, 10, 110, 60});
        m_button->setAsset(m_skin);
        m_screen.addChild(m_buttonRef);
    }

    // The width of the state image the button draws (10 normal ... 13 disabled).
    int drawnState() {
        QuadRecorder renderer;
        m_button->draw(renderer);
        if (renderer.quads.empty()) return -1;
        return std::stoi(renderer.quads.back()) - 10;
    }

    FEngine m_engine;
    FApplicationModule m_application{nullptr, true};
    RecordingAudio m_audio;
    Screen m_screen;
    FButtonSkinRef m_skin = FButtonSkinRef::wrap(new FButtonSkin());
    FButtonWidget* m_button = new FButtonWidget();
    FSceneObject2DRef m_buttonRef = FSceneObject2DRef::wrap(m_button);
    int m_clicks = 0;
};

void countClick(int* clicks, FButtonWidget*) { ++*clicks; }

TEST_F(Buttons, APressReleasedInsideClicksWithTheStatesAndSoundsOfEachStep) {
    const auto onClick = listener(&m_clicks, &countClick);
    m_button->setOnClick(onClick.get());
    EXPECT_EQ(drawnState(), FButtonSkin::k_normal);

    m_button->onPointerMove(0, {20, 20});
    EXPECT_EQ(drawnState(), FButtonSkin::k_hovered);
    m_button->onPointerDown(0, 8, {20, 20});
    EXPECT_EQ(drawnState(), FButtonSkin::k_pressed);
    EXPECT_EQ(m_screen.captured(0), m_button);
    EXPECT_EQ(m_screen.focus(), m_button);
    m_button->onPointerMove(0, {200, 20});  // pressed, not over it
    EXPECT_EQ(drawnState(), FButtonSkin::k_normal);
    m_button->onPointerMove(0, {30, 30});
    m_button->onPointerUp(0, 8, {30, 30});

    EXPECT_EQ(m_clicks, 1);
    EXPECT_FALSE(m_button->isPressed());
    EXPECT_EQ(m_screen.captured(0), nullptr);
    EXPECT_EQ(drawnState(), FButtonSkin::k_hovered);
    EXPECT_EQ(m_audio.m_played,
              (std::vector<int>{FButtonSkin::k_hovered, FButtonSkin::k_pressed, FButtonSkin::k_normal}));
}

// A skin read from its screen-file record plays the sounds its states name by id: a press plays
// the pressed state's sound; an id of an image, or of nothing, leaves its state silent.
TEST_F(Buttons, SkinSoundsNamedInTheScreenFilePlay) {
    ScreenObjectTable table;
    table.m_assets[30] = FAssetRef::wrap(new FSoundAsset());
    table.m_assets[31] = FAssetRef::wrap(new FImage());
    screenfile::SkinState states[4];
    states[FButtonSkin::k_pressed].sound = 30;
    states[FButtonSkin::k_normal].sound = 31;
    states[FButtonSkin::k_hovered].sound = 32;
    const std::string bytes = screenfile::buttonSkinData(states, {0, 0, 0, 0});
    FMemoryStreambuf in(bytes.data(), bytes.size());
    const auto skin = FButtonSkinRef::wrap(new FButtonSkin());
    skin->readRecordData(in);
    skin->resolveReferences(table);
    m_button->setAsset(skin);
    m_audio.m_sounds = {findScreenSoundById(table, 30)};
    ASSERT_TRUE(m_audio.m_sounds[0]);

    m_button->onPointerMove(0, {20, 20});
    m_button->onPointerDown(0, 8, {20, 20});
    m_button->onPointerUp(0, 8, {20, 20});
    EXPECT_EQ(m_audio.m_played, std::vector<int>{0});
    EXPECT_TRUE(skin->state(FButtonSkin::k_pressed).m_sound == m_audio.m_sounds[0]);
    EXPECT_FALSE(skin->state(FButtonSkin::k_normal).m_sound);
    EXPECT_FALSE(skin->state(FButtonSkin::k_hovered).m_sound);
}

TEST_F(Buttons, AReleaseOutsideOrWithAnotherCodeDoesNotClick) {
    const auto onClick = listener(&m_clicks, &countClick);
    m_button->setOnClick(onClick.get());
    m_button->setToggleMode(true);
    m_button->onPointerDown(0, 8, {20, 20});
    m_button->onPointerUp(0, 8, {500, 20});
    EXPECT_EQ(m_clicks, 0);
    EXPECT_FALSE(m_button->isSelected());

    m_button->onPointerDown(0, 9, {20, 20});  // not a select code: no press
    EXPECT_FALSE(m_button->isPressed());
    m_button->onPointerDown(0, 8, {20, 20});
    m_button->onPointerUp(0, 9, {20, 20});  // pressed stays
    EXPECT_TRUE(m_button->isPressed());
    EXPECT_EQ(m_clicks, 0);
}

TEST_F(Buttons, AToggleButtonFlipsAtEveryClickAndCanStaySelected) {
    m_button->setToggleMode(true);
    for (bool expected : {true, false, true}) {
        m_button->onPointerDown(0, 8, {20, 20});
        m_button->onPointerUp(0, 8, {20, 20});
        EXPECT_EQ(m_button->isSelected(), expected);
        EXPECT_EQ(drawnState(), expected ? FButtonSkin::k_pressed : FButtonSkin::k_hovered);
    }
    m_button->setStaysSelected(true);
    m_button->onPointerDown(0, 8, {20, 20});
    EXPECT_FALSE(m_button->isPressed());
}

// An input service that logs the hover hand-offs it is given.
class HoverInput final : public FInputService {
public:
    void update(std::uint32_t, bool) override {}
    void drawCursor(const FSharedPtr<F2DRenderer>&) override {}
    void setCursorEnabled(bool) override {}
    void setCursor(const FSharedPtr<FCursor>&) override {}
    void setCursorVisible(bool) override {}
    void setCursorVisibleNow(bool) override {}
    bool handleWindowMessage(HWND, UINT, WPARAM, LPARAM) override { return false; }
    void onHoverFeedback(std::int32_t device, std::int32_t number) override { handOffs.push_back({device, number}); }
    std::vector<std::pair<std::int32_t, std::int32_t>> handOffs;
};

TEST_F(Buttons, BecomingHoveredHandsTheDeviceAndTheSkinsHoverNumberToTheInputService) {
    using HandOffs = std::vector<std::pair<std::int32_t, std::int32_t>>;
    m_button->onPointerMove(0, {20, 20});  // no input service: nothing to tell, still hovered
    EXPECT_TRUE(m_button->isHovered());
    m_button->onPointerLeave(0);

    HoverInput input;
    m_button->onPointerMove(2, {20, 20});  // hover number 0: not handed off
    m_button->onPointerLeave(2);
    EXPECT_EQ(input.handOffs, HandOffs{});

    m_skin->m_hoverNumber = 7;
    m_button->onPointerMove(2, {20, 20});
    m_button->onPointerMove(2, {25, 20});  // already hovered: once per entry
    m_button->onPointerDown(2, 8, {25, 20});
    m_button->onPointerMove(2, {200, 20});  // pressed: hover follows the point without a hand-off
    m_button->onPointerMove(2, {25, 20});
    m_button->onPointerUp(2, 8, {25, 20});
    m_button->onPointerLeave(2);
    m_button->onPointerMove(1, {20, 20});
    EXPECT_EQ(input.handOffs, (HandOffs{{2, 7}, {1, 7}}));

    m_skin->m_hoverNumber = -3;
    m_button->onPointerLeave(1);
    m_button->onPointerMove(0, {20, 20});
    EXPECT_EQ(input.handOffs.size(), 2u);
}

// The application thread moves the pointer over and off the button while the main thread draws
// it: the state the frame reads is shared (the threaded tests' ThreadSanitizer run checks it).
TEST_F(Buttons, TheFrameReadsTheHoverStateThePointerThreadWrites) {
    std::atomic<bool> done{false};
    std::thread pointer([&] {
        for (int i = 0; i < 5000; ++i) {
            m_button->onPointerMove(0, {20, 20});
            m_button->onPointerLeave(0);
        }
        m_button->onPointerMove(0, {20, 20});
        done = true;
    });
    std::set<int> states;
    do {
        states.insert(drawnState());
    } while (!done);
    pointer.join();
    states.insert(drawnState());
    for (int state : states) EXPECT_TRUE(state == FButtonSkin::k_normal || state == FButtonSkin::k_hovered) << state;
    EXPECT_TRUE(states.count(FButtonSkin::k_hovered));
}

TEST_F(Buttons, ADisabledButtonIgnoresPressesDrawsItsDisabledStateAndHidesItsCursors) {
    const auto cursor = FSharedPtr<FCursor>::empty();
    m_button->setCursorImage(1, cursor);
    m_button->setSelected(true);
    m_button->setEnabled(false);
    EXPECT_FALSE(m_button->isSelected());
    EXPECT_TRUE(m_button->cursorImage(1).isNull());
    m_button->onPointerDown(0, 8, {20, 20});
    EXPECT_FALSE(m_button->isPressed());
    EXPECT_EQ(drawnState(), FButtonSkin::k_disabled);
    EXPECT_TRUE(m_audio.m_played.empty());

    m_button->setEnabled(true);
    EXPECT_TRUE(m_button->cursorImage(1) == cursor);
}

// A press held while its button is disabled or hidden (itself or with its panel) lets go of the
// pointer without clicking: a choice whose time ran out under a held button is not also taken.
TEST_F(Buttons, APressThatOutlivesItsButtonEnabledOrShownDoesNotClick) {
    const auto onClick = listener(&m_clicks, &countClick);
    m_button->setOnClick(onClick.get());
    auto* panel = new FSceneGroup2D();
    const FSceneObject2DRef panelRef = FSceneObject2DRef::wrap(panel);
    m_screen.addChild(panelRef);
    m_button->moveToParent(panel);
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"disabled", [&] { m_button->setEnabled(false); }},
        {"hidden", [&] { m_button->setVisible(0); }},
        {"its panel hidden", [&] { panel->setVisible(0); }},
    };
    for (const auto& [name, change] : cases) {
        m_button->onPointerDown(0, 8, {20, 20});
        ASSERT_TRUE(m_button->isPressed()) << name;
        change();
        m_button->onPointerUp(0, 8, {20, 20});
        EXPECT_EQ(m_clicks, 0) << name;
        EXPECT_FALSE(m_button->isPressed()) << name;
        EXPECT_EQ(m_screen.captured(0), nullptr) << name;
        m_button->setEnabled(true);
        m_button->setVisible(1);
        panel->setVisible(1);
    }
    m_button->onPointerDown(0, 8, {20, 20});
    m_button->onPointerUp(0, 8, {20, 20});
    EXPECT_EQ(m_clicks, 1);
}

TEST_F(Buttons, StretchedImagesDrawTheirShadowFirstAndPlacedImagesSitInTheirCell) {
    m_skin->state(0).m_mainOffsetX = 3;
    m_skin->state(0).m_mainOffsetY = 4;
    m_button->setImageOffset({1, 2});
    QuadRecorder stretched;
    m_button->draw(stretched);
    EXPECT_EQ(stretched.quads, (std::vector<std::string>{"10x10 at (14,16) scale 10.00,5.00 colour ff000000",
                                                         "10x10 at (11,12) scale 10.00,5.00 colour ff102030"}));

    m_button->setImageOffset({0, 0});
    m_button->setImageLayout(8, 2.0f);  // bottom right, twice the size
    QuadRecorder placed;
    m_button->draw(placed);
    EXPECT_EQ(placed.quads, (std::vector<std::string>{"10x10 at (90,40) scale 2.00,2.00 colour ff102030"}));
}

TEST_F(Buttons, TheCaptionIsDrawnOverThePictureOnlyInStatesWithACaptionFont) {
    m_button->setCaption(makeSharedPtr<FString>(FString::fromUtf8("Ok")));
    QuadRecorder plain;
    m_button->draw(plain);
    EXPECT_EQ(plain.quads.size(), 1u);

    m_skin->state(0).m_captionFont = fonttest::loadTestFont(1);
    m_skin->state(0).m_thirdValue1 = static_cast<std::int32_t>(0xFF204060u);
    QuadRecorder captioned;
    m_button->draw(captioned);
    ASSERT_EQ(captioned.quads.size(), 2u);  // the picture, then the caption's line
    EXPECT_NE(captioned.quads[1].find("2 glyphs"), std::string::npos) << captioned.quads[1];
    EXPECT_NE(captioned.quads[1].find("colour ff204060"), std::string::npos) << captioned.quads[1];

    // The button's alpha fades the caption with it; an empty caption draws nothing.
    m_button->setAlpha(0x80);
    QuadRecorder faded;
    m_button->draw(faded);
    ASSERT_EQ(faded.quads.size(), 2u);
    EXPECT_NE(faded.quads[1].find("colour 80204060"), std::string::npos) << faded.quads[1];
    m_button->setCaption(makeSharedPtr<FString>());
    QuadRecorder empty;
    m_button->draw(empty);
    EXPECT_EQ(empty.quads.size(), 1u);
}

// A language reload changes the caption inside the handle the button shares with its table.
TEST_F(Buttons, ACaptionChangedInsideItsHandleShowsWhenLaidOutAgain) {
    const FSharedPtr<FString> caption = makeSharedPtr<FString>(FString::fromUtf8("Ok"));
    m_button->setCaption(caption);
    m_skin->state(0).m_captionFont = fonttest::loadTestFont(1);
    const auto glyphs = [&] {
        QuadRecorder renderer;
        m_button->draw(renderer);
        return renderer.quads.size() < 2 ? std::string() : renderer.quads[1].substr(0, renderer.quads[1].find(" at"));
    };
    EXPECT_EQ(glyphs(), "2 glyphs");
    const FSharedPtr<FString> other = makeSharedPtr<FString>(FString::fromUtf8("Okay"));
    FSharedPtrHolder::swapObjects(caption.holder(), other.holder());
    m_button->relayoutCaption();
    EXPECT_EQ(glyphs(), "4 glyphs");
    // The screen's reload hook reaches the caption the same way.
    FSharedPtrHolder::swapObjects(caption.holder(), other.holder());
    m_button->onScreenFilesLoaded();
    EXPECT_EQ(glyphs(), "2 glyphs");
}

// The application thread changes a live button's caption (the answers at each question, a
// message box's buttons) while the main thread draws frames: each change waits for the main
// thread's next drain, which it asks for, so that no frame reads a caption being replaced (the
// threaded tests' ThreadSanitizer run checks it), and the last one set is the one shown.
TEST(ButtonCaptions, ChangedByTheApplicationThreadWhileFramesAreDrawnReachTheFrameAtADrain) {
    FEngine engine;
    FThreadCallQueue queue;
    TestCallQueueService calls(queue);
    Screen screen;
    const FButtonSkinRef skin = FButtonSkinRef::wrap(new FButtonSkin());
    skin->state(0).m_mainImage = picture(10, 10);
    skin->state(0).m_captionFont = fonttest::loadTestFont(1);
    auto* button = new FButtonWidget();
    screen.addChild(FSceneObject2DRef::wrap(button));
    button->setRect({10, 10, 110, 60});
    button->setAsset(skin);
    const FString captions[] = {u"O", u"Ok", u"Oka", u"Okay"};
    button->setCaption(makeSharedPtr<FString>(captions[0]));
    const auto drawnGlyphs = [button] {
        QuadRecorder frame;
        button->draw(frame);
        return frame.quads.size() < 2 ? 0 : std::stoi(frame.quads[1]);
    };

    std::atomic<bool> done{false};
    std::set<int> drawn;
    std::thread mainThread([&] {
        FThreadCallQueue::OwnerScope owner(queue);
        screen.attach();  // the screen goes live
        while (!done) {
            queue.drain();
            drawn.insert(drawnGlyphs());
        }
    });
    while (!button->isMarshalled()) std::this_thread::yield();
    const int changes = testsupport::k_underSanitizer ? 400 : 4000;
    for (int i = 1; i <= changes; ++i) button->setCaption(makeSharedPtr<FString>(captions[i % 4]));
    EXPECT_GT(calls.m_flushRequests.load(), 0);
    done = true;
    mainThread.join();

    FThreadCallQueue::OwnerScope owner(queue);
    queue.drain();
    EXPECT_EQ(drawnGlyphs(), 1);  // the last caption set, "O"
    EXPECT_EQ(*button->caption(), captions[0]);
    for (int glyphs : drawn) EXPECT_TRUE(glyphs >= 1 && glyphs <= 4) << glyphs;
    screen.detach();
}

// At overlay setting 2 the button outlines its rectangle and then its hit area; other settings
// draw no outlines.
TEST_F(Buttons, TheOverlayOfOutlinesShowsTheRectangleAndTheHitArea) {
    m_skin->m_insets = {2.0f, 0.0f, -5.0f, 0.0f};
    for (std::uint32_t setting : {1u, 2u}) {
        OverlayGraphics graphics(setting);
        QuadRecorder renderer;
        m_button->draw(renderer);
        const std::vector<std::string> outlines(renderer.quads.begin() + 1, renderer.quads.end());
        if (setting == 2) {
            EXPECT_EQ(outlines,
                      (std::vector<std::string>{"frame ff00ffff (10,10,110,60)", "frame ffffff00 (30,10,60,60)"}));
        } else {
            EXPECT_TRUE(outlines.empty());
        }
    }
}

// The skin's use follows the button's visibility; its ownership lasts while the button holds it.
TEST_F(Buttons, AHiddenButtonLetsItsSkinGoUnusedAndKeepsOwningIt) {
    EXPECT_EQ(m_skin->useCount(), 1);
    EXPECT_EQ(m_skin->ownerCount(), 1);
    m_button->setVisible(0);
    EXPECT_EQ(m_skin->useCount(), 0);
    EXPECT_EQ(m_skin->ownerCount(), 1);
    m_button->setVisible(1);
    m_button->setVisible(1);
    EXPECT_EQ(m_skin->useCount(), 1);
    m_button->setAsset(FButtonSkinRef());
    EXPECT_EQ(m_skin->useCount(), 0);
    EXPECT_EQ(m_skin->ownerCount(), 0);
}

TEST_F(Buttons, TheSkinInsetsMoveTheHitArea) {
    m_skin->m_insets = {2.0f, 0.0f, -5.0f, 0.0f};  // of a 10 x 10 image: 0.2 and -0.5 of the width
    EXPECT_FALSE(m_button->hitTest({25, 20}));
    EXPECT_TRUE(m_button->hitTest({30, 20}));
    EXPECT_TRUE(m_button->hitTest({59, 20}));
    EXPECT_FALSE(m_button->hitTest({60, 20}));
    EXPECT_FALSE(m_button->hitTest({30, 60}));
}

TEST_F(Buttons, ButtonRecordsGiveNavigationTargetsThatKeysFollow) {
    ScreenObjectTable table;
    table.m_objects[77] = m_buttonRef;
    screenfile::ButtonFields fields;
    fields.navigation[1] = 77;  // Down
    fields.navigation[5] = 78;  // Tab: no such object
    screenfile::Widget record = screenfile::widget(1, screenfile::k_hashButton, 0, 0, 40, 20);
    record.ownData = screenfile::buttonWidgetData(fields);
    const std::string bytes = screenfile::widgetRecordBytes(record);
    auto* other = new FButtonWidget();
    const FSceneObject2DRef otherRef = FSceneObject2DRef::wrap(other);
    FMemoryStreambuf in(bytes.data(), bytes.size());
    std::vector<std::int32_t> ids;
    other->load(in, table, ids);
    other->resolveIds(table);
    m_screen.addChild(otherRef);

    EXPECT_EQ(other->getRect(), (FRect{0, 0, 40, 20}));
    EXPECT_EQ(other->navigationTarget(0xE021), nullptr);
    m_screen.setFocus(other);
    m_screen.onKey(0xE006);
    EXPECT_EQ(m_screen.focus(), m_button);
}

// Image widgets: the pixel under the point decides.
class ImageWidgets : public testing::Test {
protected:
    FEngine m_engine;
    FImageWidget m_widget;
};

TEST_F(ImageWidgets, AScaledImageIsTestedAtTheScaledPixel) {
    // Opaque only in the top-left quarter of the picture.
    const FImageRef image = picture(200, 100, [](int x, int y) { return x < 100 && y < 50 ? 255 : 0; });
    image->setPixelHitTest(true);
    m_widget.setImage(image, false);
    m_widget.setRect({0, 0, 100, 50});
    EXPECT_TRUE(m_widget.hitTest({49, 24}));
    EXPECT_FALSE(m_widget.hitTest({50, 24}));
    EXPECT_FALSE(m_widget.hitTest({49, 25}));

    m_widget.setMirror(FImageWidget::k_mirrorTopBottom);
    EXPECT_FALSE(m_widget.hitTest({49, 24}));
    EXPECT_TRUE(m_widget.hitTest({49, 25}));
    m_widget.setMirror(FImageWidget::k_mirrorBoth);
    EXPECT_TRUE(m_widget.hitTest({50, 25}));

    m_widget.setAlphaThreshold(0);
    EXPECT_TRUE(m_widget.hitTest({99, 0}));
    EXPECT_FALSE(m_widget.hitTest({100, 0}));
}

TEST_F(ImageWidgets, WithoutThePixelTestTheRectangleHitsAndTheWidgetHoldsAUse) {
    const FImageRef image = picture(20, 10, [](int, int) { return 0; });
    m_widget.setImage(image, true);
    EXPECT_EQ(m_widget.getRect(), (FRect{0, 0, 20, 10}));
    EXPECT_EQ(image->useCount(), 1);
    EXPECT_EQ(image->ownerCount(), 1);
    EXPECT_TRUE(m_widget.hitTest({5, 5}));
    // Hidden, the widget keeps owning the image but no longer uses it.
    m_widget.setVisible(0);
    EXPECT_EQ(image->useCount(), 0);
    m_widget.setVisible(0);
    m_widget.setVisible(1);
    EXPECT_EQ(image->useCount(), 1);
    m_widget.setImage(FImageRef(), false);
    EXPECT_EQ(image->useCount(), 0);
    EXPECT_EQ(image->ownerCount(), 0);
    EXPECT_FALSE(m_widget.hitTest({5, 5}));
}

// A widget turned by 90 degrees about its centre tests the point turned back: the opaque left
// half of a 40 x 20 picture covers the lower half of the turned widget.
TEST_F(ImageWidgets, ATurnedWidgetTestsThePointTurnedAboutItsCentre) {
    const FImageRef image = picture(40, 20, [](int x, int) { return x < 20 ? 255 : 0; });
    image->setPixelHitTest(true);
    m_widget.setImage(image, false);
    m_widget.setRect({0, 0, 40, 20});
    EXPECT_TRUE(m_widget.hitTest({10, 10}));
    EXPECT_FALSE(m_widget.hitTest({30, 10}));
    m_widget.setRotation(90.0f);
    // (20, 15) turns to (15, 10): opaque; (20, 5) turns to (25, 10): clear.
    EXPECT_TRUE(m_widget.hitTest({20, 15}));
    EXPECT_FALSE(m_widget.hitTest({20, 5}));
    QuadRecorder renderer;
    m_widget.draw(renderer);
    ASSERT_EQ(renderer.quads.size(), 1u);
}

// While the frame list holds images the widget draws none of its own; a change of geometry
// empties the list. The current frame selects an image of the list.
TEST_F(ImageWidgets, TheFrameListSelectsTheCurrentImageAndSilencesTheOwnOne) {
    const FImageRef first = picture(4, 4);
    const FImageRef second = picture(6, 6);
    m_widget.setImage(picture(20, 10), false);
    m_widget.setRect({0, 0, 20, 10});
    m_widget.addFrame(first);
    m_widget.addFrame(second);
    EXPECT_TRUE(m_widget.getCurrentImageRef() == first);
    m_widget.setFrameOnOwnerThread(1);  // not attached: at once
    EXPECT_TRUE(m_widget.getCurrentImageRef() == second);
    m_widget.setFrame(2);
    EXPECT_FALSE(m_widget.getCurrentImageRef());
    QuadRecorder silent;
    m_widget.draw(silent);
    EXPECT_TRUE(silent.quads.empty());

    m_widget.setRect({1, 0, 21, 10});
    EXPECT_EQ(m_widget.frameCount(), 0u);
    QuadRecorder drawn;
    m_widget.draw(drawn);
    EXPECT_EQ(drawn.quads.size(), 1u);
}

// At overlay setting 2 image widgets and text labels outline their rectangles.
TEST_F(ImageWidgets, TheOverlayOfOutlinesFramesImagesAndLabels) {
    m_widget.setImage(picture(20, 10), false);
    m_widget.setRect({5, 6, 25, 16});
    FTextWidget label;
    label.setRect({1, 2, 3, 4});
    OverlayGraphics graphics(2);
    QuadRecorder renderer;
    m_widget.draw(renderer);
    label.draw(renderer);
    EXPECT_EQ(renderer.quads, (std::vector<std::string>{"20x10 at (5,6) scale 1.00,1.00 colour ffffffff",
                                                        "frame ffe9967a (5,6,25,16)", "frame ffff0000 (1,2,3,4)"}));
}

TEST_F(ImageWidgets, ItDrawsItsImageStretchedOverItsRectangle) {
    m_widget.setImage(picture(20, 10), false);
    m_widget.setRect({5, 6, 45, 26});
    m_widget.setMirror(FImageWidget::k_mirrorLeftRight);
    QuadRecorder renderer;
    m_widget.draw(renderer);
    EXPECT_EQ(renderer.quads, (std::vector<std::string>{"20x10 at (5,6) scale 2.00,2.00 colour ffffffff"}));
}

}  // namespace
