// GDI text on surface device contexts.
#include "Direct3D9/Gdi.h"

#include "Direct3D9/BitmapFont.h"
#include "Direct3D9/GdiContext.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <utility>

namespace d3d9 {

namespace {

struct Context {
    PixelStore* store;
    COLORREF textColour = RGB(0, 0, 0);
    int backgroundMode = OPAQUE;
};

std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unordered_set<Context*>& registry() {
    static std::unordered_set<Context*> contexts;
    return contexts;
}

Context* find(HDC hdc) {
    std::lock_guard<std::mutex> lock(registryMutex());
    auto* context = reinterpret_cast<Context*>(hdc);
    return registry().count(context) ? context : nullptr;
}

std::uint32_t toArgb(COLORREF c) { return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

}  // namespace

HDC openContext(PixelStore& store) {
    if (!store.openContext()) return nullptr;
    auto* context = new Context{&store};
    std::lock_guard<std::mutex> lock(registryMutex());
    registry().insert(context);
    return reinterpret_cast<HDC>(context);
}

bool closeContext(HDC hdc, PixelStore& store) {
    auto* context = reinterpret_cast<Context*>(hdc);
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        auto it = registry().find(context);
        if (it == registry().end() || context->store != &store) return false;
        registry().erase(it);
    }
    delete context;
    store.closeContext();
    return true;
}

}  // namespace d3d9

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
    d3d9::Context* context = d3d9::find(hdc);
    if (!context || c < 0 || (c > 0 && !lpString)) return FALSE;
    d3d9::PixelStore& store = *context->store;
    const int width = static_cast<int>(store.width()), height = static_cast<int>(store.height());
    std::uint32_t* pixels = store.pixels();
    const std::uint32_t ink = d3d9::toArgb(context->textColour);
    const std::uint32_t paper = 0xFFFFFFFFu;
    namespace font = d3d9::font;
    for (int i = 0; i < c; ++i) {
        const int left = x + i * font::kCellWidth;
        if (left >= width) break;
        const std::uint8_t* rows = font::glyph(static_cast<unsigned char>(lpString[i]));
        for (int row = 0; row < font::kCellHeight; ++row) {
            const int py = y + row;
            if (py < 0 || py >= height) continue;
            std::uint32_t* line = pixels + static_cast<std::size_t>(py) * store.texelPitch();
            for (int col = 0; col < font::kCellWidth; ++col) {
                const int px = left + col;
                if (px < 0 || px >= width) continue;
                const bool on = col < font::kGlyphWidth && (rows[row] & (0x10 >> col));
                if (on) {
                    line[px] = ink;
                } else if (context->backgroundMode == OPAQUE) {
                    line[px] = paper;
                }
            }
        }
    }
    return TRUE;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    d3d9::Context* context = d3d9::find(hdc);
    if (!context) return CLR_INVALID;
    return std::exchange(context->textColour, color & 0x00FFFFFFu);
}

int SetBkMode(HDC hdc, int mode) {
    d3d9::Context* context = d3d9::find(hdc);
    if (!context || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    return std::exchange(context->backgroundMode, mode);
}
