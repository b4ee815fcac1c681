// A typical menu screen drawn by the Direct3D 9 2D renderer on the graphics module's headless
// software device, on one thread: a full-screen background, a dozen alpha-blended button images
// inside a scrolled group, and about 200 text-sized glyph quads in a scaled group. Reported as
// frames per second (begin scene, default 2D states, clear, the draws, end scene).
//
// Beside it, the same scene drawn by SDL2's software renderer into an 800 by 600 ARGB surface
// (the same three pictures as blended textures, the list's and the text group's clipping, the
// text scaled by 1.25 with linear filtering and tinted); the program ends with the ratio of the
// two.
#include "MenuScreenSupport.h"
#include "PeerRatio.h"

#include <SDL.h>

namespace {

class MenuScreen : public menubench::MenuDevice {
public:
    [[gnu::noinline]] void drawFrame() {
        frame([this](F2DRendererDX9& r) { draw(r); });
    }

private:
    void draw(F2DRendererDX9& r) {
        const FRect screen{0, 0, 800, 600};
        pushDrawState({}, r, screen, 0.0f, {1, 1}, {}, false, false, screen);
        drawImageAt(r, m_background, {0, 0});

        pushDrawState({0, 8}, r, {40, 60, 760, 560}, 0.0f, {1, 1}, {}, false, false, screen);  // scrolled list
        for (int i = 0; i < 12; ++i)
            r.drawImage(m_button, {}, {0, 0, 160, 48}, {(i % 4) * 180, (i / 4) * 150}, 1.0f, 1.0f, 0xFFFFFFFFu, 0.0f,
                        0);
        r.drawStates().pop();

        pushDrawState({}, r, {40, 60, 760, 560}, 0.0f, {1.25f, 1.25f}, {360, 250}, true, false, screen);
        m_glyphs.quads.clear();
        m_glyphs.spare = false;
        for (int i = 0; i < 200; ++i) {
            const float left = static_cast<float>((i % 16) * 10);
            const FPointF corner{static_cast<float>(10 + (i % 50) * 11), static_cast<float>(20 + (i / 50) * 100)};
            clipGlyphQuad(r.drawStates(), m_atlas, {left, 0, left + 10, 14}, corner, 1.0f, 0xFFFFE080u, m_glyphs);
        }
        finishGlyphQuads(m_glyphs);
        r.drawGlyphQuads(m_glyphs);
        r.drawStates().pop();
        r.drawStates().pop();
    }

    GlyphQuadList m_glyphs;
};

void MenuScreenFrame(benchmark::State& state) {
    MenuScreen screen;
    menubench::runFrames(state, screen);
}
BENCHMARK(MenuScreenFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

class SdlMenuScreen {
public:
    SdlMenuScreen() {
        m_surface = SDL_CreateRGBSurfaceWithFormat(0, 800, 600, 32, SDL_PIXELFORMAT_ARGB8888);
        if (m_surface) m_renderer = SDL_CreateSoftwareRenderer(m_surface);
        if (!m_renderer) return;
        m_background = texture(m_menu.m_background);
        m_button = texture(m_menu.m_button);
        m_atlas = texture(m_menu.m_atlas);
        SDL_SetTextureScaleMode(m_atlas, SDL_ScaleModeLinear);
        SDL_SetTextureColorMod(m_atlas, 0xFF, 0xE0, 0x80);
    }
    ~SdlMenuScreen() {
        for (SDL_Texture* t : {m_background, m_button, m_atlas})
            if (t) SDL_DestroyTexture(t);
        if (m_renderer) SDL_DestroyRenderer(m_renderer);
        if (m_surface) SDL_FreeSurface(m_surface);
    }

    bool ready() const { return m_renderer && m_background && m_button && m_atlas; }

    [[gnu::noinline]] void drawFrame() {
        SDL_RenderSetClipRect(m_renderer, nullptr);
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
        const SDL_Rect screen{0, 0, 800, 600};
        SDL_RenderCopy(m_renderer, m_background, nullptr, &screen);

        const SDL_Rect list{40, 60, 720, 500};
        SDL_RenderSetClipRect(m_renderer, &list);
        for (int i = 0; i < 12; ++i) {
            const SDL_Rect at{list.x + (i % 4) * 180, list.y + 8 + (i / 4) * 150, 160, 48};
            SDL_RenderCopy(m_renderer, m_button, nullptr, &at);
        }

        // The text group: scaled by 1.25 about its pivot (360, 250).
        for (int i = 0; i < 200; ++i) {
            const SDL_Rect source{(i % 16) * 10, 0, 10, 14};
            const float x = static_cast<float>(10 + (i % 50) * 11), y = static_cast<float>(20 + (i / 50) * 100);
            const SDL_FRect at{list.x + 360 + (x - 360) * 1.25f, list.y + 250 + (y - 250) * 1.25f, 12.5f, 17.5f};
            SDL_RenderCopyF(m_renderer, m_atlas, &source, &at);
        }
        SDL_RenderPresent(m_renderer);
    }

private:
    SDL_Texture* texture(const FImageRef& image) {
        const FImage::Size size = image->getSize();
        SDL_Texture* t =
            SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, size.w, size.h);
        if (!t) return nullptr;
        SDL_UpdateTexture(t, nullptr, image->getPixels(), size.w * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        return t;
    }

    MenuScreen m_menu;  // only for its pictures
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture *m_background = nullptr, *m_button = nullptr, *m_atlas = nullptr;
};

void SdlMenuScreenFrame(benchmark::State& state) {
    SdlMenuScreen screen;
    menubench::runFrames(state, screen);
}
BENCHMARK(SdlMenuScreenFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return peerbench::runWithRatios(argc, argv, {{"MenuScreenFrame", "SdlMenuScreenFrame", "SDL2 software renderer"}});
}
