// Fill rate of the software Direct3D 9 device: full-screen (800 by 600) textured, alpha-blended
// quads drawn the way the 2D renderer draws them (position + colour + one texture coordinate
// set, orthographic projection, linear filtering, source-alpha blending, alpha test), on one
// thread, reported as quads per second; and glyph-sized quads, where setting up each triangle
// costs more than filling it.
//
// Beside the full-screen quads, SDL2's software renderer does the same fills (the same texture
// blended onto an 800 by 600 ARGB surface, as a copy and stretched with linear filtering and an
// alpha of 0xC0); the program ends with the ratios. Pixel rates are in megapixels per second.
#include "BenchDevice.h"
#include "Direct3D9/D3D9.h"
#include "Graph/F2DDeviceStates.h"
#include "PeerRatio.h"

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr UINT kWidth = 800, kHeight = 600;

// The benchmark texture: partly transparent, varying along both axes.
std::uint32_t texel(UINT x, UINT y) { return (0xC0u + (x & 0x3F)) << 24 | (x * 7) << 16 | (y * 5) << 8 | 0x40; }

void countPixels(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations());
    state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6,
                                                    benchmark::Counter::kIsRate);
}

struct Vertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};

class Scene {
public:
    explicit Scene(UINT textureWidth, UINT textureHeight) {
        createBenchDevice(kWidth, kHeight, m_d3d, m_device);

        applyDefault2DStates(*m_device, kWidth, kHeight);
        m_device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);

        m_device->CreateTexture(textureWidth, textureHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_texture,
                                nullptr);
        D3DLOCKED_RECT locked{};
        m_texture->LockRect(0, &locked, nullptr, 0);
        for (UINT y = 0; y < textureHeight; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch);
            for (UINT x = 0; x < textureWidth; ++x) row[x] = texel(x, y);
        }
        m_texture->UnlockRect(0);
        m_device->SetTexture(0, m_texture);
    }

    ~Scene() {
        m_device->SetTexture(0, nullptr);
        m_texture->Release();
        m_device->Release();
        m_d3d->Release();
    }

    [[gnu::noinline]] void drawFullScreenQuad(D3DCOLOR colour) {
        // The 2D renderer's mapping: x - 0.5 and height - y + 0.5.
        const float h = static_cast<float>(kHeight);
        const Vertex quad[4] = {{-0.5f, h + 0.5f, 1.0f, colour, 0, 0},
                                {-0.5f, 0.5f, 1.0f, colour, 0, 1},
                                {kWidth - 0.5f, 0.5f, 1.0f, colour, 1, 1},
                                {kWidth - 0.5f, h + 0.5f, 1.0f, colour, 1, 0}};
        m_device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex));
    }

    // A run of glyph-sized quads (16 by 16 pixels, texels one to one) as one triangle list, as
    // text is drawn.
    void drawSmallQuads(int count) {
        m_vertices.clear();
        const float h = static_cast<float>(kHeight);
        for (int i = 0; i < count; ++i) {
            const float x = static_cast<float>((i * 17) % (kWidth - 16));
            const float y = static_cast<float>((i * 17) / (kWidth - 16) * 17 % (kHeight - 16));
            const Vertex a{x - 0.5f, h - y + 0.5f, 1, 0xFFFFFFFFu, 0, 0},
                b{x - 0.5f, h - y - 15.5f, 1, 0xFFFFFFFFu, 0, 1}, c{x + 15.5f, h - y - 15.5f, 1, 0xFFFFFFFFu, 1, 1},
                d{x + 15.5f, h - y + 0.5f, 1, 0xFFFFFFFFu, 1, 0};
            for (const Vertex& v : {a, b, c, a, c, d}) m_vertices.push_back(v);
        }
        m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2 * count, m_vertices.data(), sizeof(Vertex));
    }

private:
    std::vector<Vertex> m_vertices;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    IDirect3DTexture9* m_texture = nullptr;
};

// A full-screen image mapped texel for texel (a background).
void FullScreenQuadOneToOne(benchmark::State& state) {
    Scene scene(kWidth, kHeight);
    for (auto _ : state) scene.drawFullScreenQuad(0xFFFFFFFFu);
    countPixels(state);
}
BENCHMARK(FullScreenQuadOneToOne)->Unit(benchmark::kMillisecond);

// A small image stretched over the screen and faded: every pixel filtered from four texels.
void FullScreenQuadStretched(benchmark::State& state) {
    Scene scene(256, 256);
    for (auto _ : state) scene.drawFullScreenQuad(0xC0FFFFFFu);
    countPixels(state);
}
BENCHMARK(FullScreenQuadStretched)->Unit(benchmark::kMillisecond);

// Text: a thousand glyph-sized quads per iteration; reported as quads per second.
void SmallQuads(benchmark::State& state) {
    Scene scene(16, 16);
    for (auto _ : state) scene.drawSmallQuads(1000);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(SmallQuads)->Unit(benchmark::kMillisecond);

// The same fills by SDL2's software renderer.
class SdlScene {
public:
    SdlScene(int textureWidth, int textureHeight) {
        m_surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        if (m_surface) m_renderer = SDL_CreateSoftwareRenderer(m_surface);
        if (!m_renderer) return;
        m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, textureWidth,
                                      textureHeight);
        if (!m_texture) return;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(textureWidth) * textureHeight);
        for (int y = 0; y < textureHeight; ++y)
            for (int x = 0; x < textureWidth; ++x) pixels[static_cast<std::size_t>(y) * textureWidth + x] = texel(x, y);
        SDL_UpdateTexture(m_texture, nullptr, pixels.data(), textureWidth * 4);
        SDL_SetTextureBlendMode(m_texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(m_texture, SDL_ScaleModeLinear);
    }
    ~SdlScene() {
        if (m_texture) SDL_DestroyTexture(m_texture);
        if (m_renderer) SDL_DestroyRenderer(m_renderer);
        if (m_surface) SDL_FreeSurface(m_surface);
    }

    bool ready() const { return m_texture != nullptr; }

    [[gnu::noinline]] void drawFullScreenQuad(std::uint8_t alpha) {
        SDL_SetTextureAlphaMod(m_texture, alpha);
        const SDL_Rect screen{0, 0, static_cast<int>(kWidth), static_cast<int>(kHeight)};
        SDL_RenderCopy(m_renderer, m_texture, nullptr, &screen);
        SDL_RenderFlush(m_renderer);
    }

private:
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
};

void runSdl(benchmark::State& state, int textureWidth, int textureHeight, std::uint8_t alpha) {
    SdlScene scene(textureWidth, textureHeight);
    if (!scene.ready()) {
        state.SkipWithError("no SDL software renderer");
        return;
    }
    for (auto _ : state) scene.drawFullScreenQuad(alpha);
    countPixels(state);
}

void SdlFullScreenOneToOne(benchmark::State& state) { runSdl(state, kWidth, kHeight, 0xFF); }
BENCHMARK(SdlFullScreenOneToOne)->Unit(benchmark::kMillisecond);

void SdlFullScreenStretched(benchmark::State& state) { runSdl(state, 256, 256, 0xC0); }
BENCHMARK(SdlFullScreenStretched)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return peerbench::runWithRatios(
        argc, argv,
        {{"FullScreenQuadOneToOne", "SdlFullScreenOneToOne", "SDL2 software renderer (blended full-screen copy)"},
         {"FullScreenQuadStretched", "SdlFullScreenStretched", "SDL2 software renderer (stretched, faded)"}});
}
