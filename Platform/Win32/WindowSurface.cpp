// The window surface of the Direct3D device: pictures are stretched over the client area of the
// window's SDL window.
#include "Win32/WindowSurface.h"
#include "Win32/WindowInternal.h"

namespace win32 {

bool presentPixels(HWND handle, const std::uint32_t* pixels, int width, int height, int pitch) {
    if (!pixels || width <= 0 || height <= 0 || pitch < width * 4) return false;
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
        SDL_Rect area{0, 0, target->w, target->h};
        shown = SDL_BlitScaled(picture, nullptr, target, &area) == 0 && SDL_UpdateWindowSurface(w->sdl) == 0;
        SDL_FreeSurface(picture);
    });
    return shown;
}

bool clientSize(HWND handle, int* width, int* height) {
    RECT r;
    if (!GetClientRect(handle, &r)) return false;
    if (width) *width = r.right;
    if (height) *height = r.bottom;
    return true;
}

}  // namespace win32
