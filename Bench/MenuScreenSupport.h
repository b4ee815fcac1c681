// What the menu-screen benchmarks share: the graphics module's headless software device with its
// 2D renderer, and the menu's three pictures (a full-screen background, a button and a glyph
// atlas) already turned into materials.
#pragma once

#include "Modules/Graphics/F2DRendererDX9.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Graphics/FGraphDX9Module.h"
#include "Win32/Windows.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace menubench {

inline FImageRef makeImage(int w, int h, std::uint32_t (*colour)(int x, int y)) {
    FPixelBuffer pixels = allocatePixels(static_cast<std::size_t>(w) * h * 4);
    auto* words = reinterpret_cast<std::uint32_t*>(pixels.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) words[y * w + x] = colour(x, y);
    FImageRef image = makeSharedPtr<FImage>();
    image->setPixels({w, h}, k_pixelFormatBGRA, std::move(pixels), w * 4, 1.0f);
    return image;
}

inline LRESULT CALLBACK quietProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        ValidateRect(window, nullptr);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class MenuDevice {
public:
    MenuDevice() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = quietProc;
        windowClass.lpszClassName = "Glintmoor";
        if (!RegisterClassExA(&windowClass)) return;
        m_module = std::make_unique<FGraphDX9Module>();
        m_module->service().setWindowMode(1);
        m_module->start();
        m_renderer = m_module->renderer();

        m_background = makeImage(800, 600, [](int x, int y) {
            return 0xFF000000u | static_cast<std::uint32_t>(x * 255 / 800) << 16 |
                   static_cast<std::uint32_t>(y * 255 / 600);
        });
        m_button = makeImage(160, 48, [](int x, int y) {
            const bool edge = x < 3 || x > 156 || y < 3 || y > 44;
            return (edge ? 0xFF000000u : static_cast<std::uint32_t>(96 + x / 2) << 24) | 0x3060C0u;
        });
        // 16 glyphs of 10 x 14 with soft, partly transparent strokes.
        m_atlas = makeImage(160, 14, [](int x, int y) {
            return ((x % 10 + y) % 3 == 0 ? 0xFFFFFFFFu : 0x40FFFFFFu) & ((x % 10) < 8 ? 0xFFFFFFFFu : 0x00FFFFFFu);
        });
        for (const FImageRef& image : {m_background, m_button, m_atlas}) m_module->service().createImageMaterial(image);
    }
    ~MenuDevice() {
        m_renderer = {};
        m_module.reset();
        UnregisterClassA("Glintmoor", nullptr);
    }

    bool ready() const { return m_renderer && m_module->device(); }
    F2DRendererDX9& renderer() { return static_cast<F2DRendererDX9&>(*m_renderer); }

    // One frame: begin scene, default 2D states, clear, `draw`, end scene.
    template <class Draw>
    void frame(Draw&& draw) {
        IDirect3DDevice9* device = m_module->device();
        device->BeginScene();
        renderer().resetRenderStates();
        renderer().clear();
        draw(renderer());
        device->EndScene();
    }

    FImageRef m_background, m_button, m_atlas;

private:
    FEngine m_engine;
    std::unique_ptr<FGraphDX9Module> m_module;
    FSharedPtr<F2DRenderer> m_renderer;
};

// Runs `drawFrame` per iteration and reports frames per second.
template <class Menu>
void runFrames(benchmark::State& state, Menu& menu) {
    if (!menu.ready()) {
        state.SkipWithError("no headless window and device");
        return;
    }
    for (auto _ : state) menu.drawFrame();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace menubench
