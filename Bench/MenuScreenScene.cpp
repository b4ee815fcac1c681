// The menu screen of MenuScreenDraw made of scene objects: a screen whose draw walks the tree
// into the Direct3D 9 2D renderer on the graphics module's headless software device, on one
// thread. A full-screen background image, a dozen alpha-blended button images inside a scrolled
// group and 200 text-sized image objects (one glyph of an atlas each) in a scaled group.
// Reported as frames per second (begin scene, default 2D states, clear, the screen's draw, end
// scene), to compare with the same picture drawn through raw draw states.
#include "Graph/FScreen.h"
#include "MenuScreenSupport.h"

namespace {

// A source rectangle of an image at the object's position, tinted with a colour whose alpha is
// the object's.
class ImageObject final : public FSceneObject2D {
public:
    ImageObject(FImageRef image, const FRect& source, std::uint32_t colour)
        : m_image(std::move(image)), m_source(source), m_colour(colour & 0x00FFFFFFu) {}
    void draw(F2DRenderer& renderer) override {
        const std::uint32_t tint = static_cast<std::uint32_t>(getAlpha()) << 24 | m_colour;
        renderer.drawImage(m_image, {}, m_source, getPosition(), 1.0f, 1.0f, tint, 0.0f, 0);
    }

private:
    FImageRef m_image;
    FRect m_source;
    std::uint32_t m_colour;
};

class MenuScreen final : public FScreen {
public:
    void reloadScreenFiles(std::int32_t) override {}
};

template <class T, class... Args>
T* place(FSceneGroup2D& group, const FRect& rect, Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    object->setRect(rect);
    group.addChild(FSceneObject2DRef::wrap(object));
    return object;
}

class MenuScene : public menubench::MenuDevice {
public:
    MenuScene() {
        m_screen.setRect({0, 0, 800, 600});
        place<ImageObject>(m_screen, {0, 0, 800, 600}, m_background, FRect{0, 0, 800, 600}, 0xFFFFFFFFu);

        auto* list = place<FSceneGroup2D>(m_screen, {40, 60, 760, 560});  // scrolled list
        list->setOffset({0, 8});
        for (int i = 0; i < 12; ++i) {
            const FPoint at{(i % 4) * 180, (i / 4) * 150};
            place<ImageObject>(*list, {at.x, at.y, at.x + 160, at.y + 48}, m_button, FRect{0, 0, 160, 48}, 0xFFFFFFFFu)
                ->setAlpha(static_cast<std::uint8_t>(160 + i * 8));
        }

        auto* text = place<FSceneGroup2D>(m_screen, {40, 60, 760, 560});
        text->setPivot({360, 250});
        text->setScale(1.25f, 1.25f);
        for (int i = 0; i < 200; ++i) {
            const int left = (i % 16) * 10;
            const FPoint at{10 + (i % 50) * 11, 20 + (i / 50) * 100};
            place<ImageObject>(*text, {at.x, at.y, at.x + 10, at.y + 14}, m_atlas, FRect{left, 0, left + 10, 14},
                               0xFFFFE080u);
        }
    }

    void drawFrame() {
        frame([this](F2DRenderer& r) { m_screen.draw(r); });
    }

private:
    MenuScreen m_screen;
};

void MenuScreenSceneFrame(benchmark::State& state) {
    auto scene = std::make_unique<MenuScene>();
    menubench::runFrames(state, *scene);
}
BENCHMARK(MenuScreenSceneFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
