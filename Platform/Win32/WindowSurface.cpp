// The window surface of the Direct3D device: pictures are stretched over the client area of the
// window's SDL window, or over a part of it with black around.
#include "Win32/WindowSurface.h"
#include "Win32/WindowInternal.h"

#include <algorithm>

namespace win32 {

namespace {

bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// Blacks out what lies around `area` on the surface.
void clearAround(SDL_Surface* target, const SDL_Rect& area) {
    const Uint32 black = SDL_MapRGB(target->format, 0, 0, 0);
    const SDL_Rect bands[4] = {{0, 0, target->w, area.y},
                               {0, area.y + area.h, target->w, target->h - area.y - area.h},
                               {0, area.y, area.x, area.h},
                               {area.x + area.w, area.y, target->w - area.x - area.w, area.h}};
    for (const SDL_Rect& band : bands)
        if (band.w > 0 && band.h > 0) SDL_FillRect(target, &band, black);
}

}  // namespace

bool presentPixels(HWND handle, const std::uint32_t* pixels, int width, int height, int pitch, const RECT* area) {
    if (!pixels || width <= 0 || height <= 0 || pitch < width * 4) return false;
    if (area && (area->right <= area->left || area->bottom <= area->top)) return false;
    auto w = window::lookupWindow(handle);
    if (!w || w->remote || !window::displayAvailable()) return false;
    bool shown = false;
    window::runOnDisplayThread([&] {
        if (!w->sdl) return;
        SDL_Surface* target = SDL_GetWindowSurface(w->sdl);
        if (!target) return;
        SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels), width, height, 32,
                                                                  pitch, SDL_PIXELFORMAT_RGB888);
        if (!picture) return;
        const SDL_Rect whole{0, 0, target->w, target->h};
        SDL_Rect placed = whole;
        if (area) {
            placed = SDL_Rect{area->left, area->top, area->right - area->left, area->bottom - area->top};
        }
        // What lies around the picture is painted, and sent to the display, only when it is new:
        // another surface (the window changed size) or another place for the picture.
        const bool surroundNew =
            w->shownSurface != target || !sameRect(w->shownWhole, whole) || !sameRect(w->shownArea, placed);
        if (surroundNew && !sameRect(placed, whole)) clearAround(target, placed);
        SDL_Rect drawn = placed;
        shown = SDL_BlitScaled(picture, nullptr, target, &drawn) == 0;
        if (shown) {
            shown = surroundNew ? SDL_UpdateWindowSurface(w->sdl) == 0
                                : SDL_UpdateWindowSurfaceRects(w->sdl, &drawn, 1) == 0;
        }
        w->shownSurface = shown ? target : nullptr;
        w->pictureHeld = shown;
        w->shownWhole = whole;
        w->shownArea = placed;
        SDL_FreeSurface(picture);
    });
    return shown;
}

namespace window {

void showPictureAgain(Window& w) {
    if (!w.sdl || !w.shownSurface || SDL_GetWindowSurface(w.sdl) != w.shownSurface) {
        w.pictureHeld = false;
        return;
    }
    if (SDL_UpdateWindowSurface(w.sdl) == 0) ++w.shownAgain;
}

unsigned picturesShownAgain(HWND handle) {
    auto w = lookupWindow(handle);
    unsigned count = 0;
    if (w && !w->remote) runOnDisplayThread([&] { count = w->shownAgain; });
    return count;
}

}  // namespace window

bool holdsLastPicture(HWND handle) {
    auto w = window::lookupWindow(handle);
    return w && !w->remote && w->pictureHeld;
}

bool clientSize(HWND handle, int* width, int* height) {
    RECT r;
    if (!GetClientRect(handle, &r)) return false;
    if (width) *width = r.right;
    if (height) *height = r.bottom;
    return true;
}

bool coverDisplay(HWND handle, bool cover) {
    auto w = window::localWindow(handle);
    if (!w) return false;
    return window::onOwnerThread(w, [&] { window::coverDisplayOnOwner(w, cover); });
}

}  // namespace win32
