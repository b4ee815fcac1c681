// What the Direct3D 9 device needs of a window: its client size, a way to show a picture in it,
// and covering the whole display for a full-screen device. Implemented by the windowing part of
// the layer. Any thread may call these.
#pragma once

#include "Win32/Types.h"

#include <cstdint>

namespace win32 {

// Shows a 32-bit picture (X8R8G8B8, rows top-down, `pitch` bytes apart) stretched over `area` of
// the window's client area (client coordinates; null: the whole client area), the rest of the
// client area black. False when the window is unknown, there is no display to show it on or the
// area is empty.
bool presentPixels(HWND window, const std::uint32_t* pixels, int width, int height, int pitch,
                   const RECT* area = nullptr);

// Whether the window still shows the last picture presentPixels showed on it. Not once the
// display gave the window another size, even the size it already had for the program (a window
// manager carrying out a size late): the picture went with the surface it was shown on, and
// stays lost until a picture is shown again.
bool holdsLastPicture(HWND window);

// Client-area size of a window; false when the window is unknown.
bool clientSize(HWND window, int* width, int* height);

// The window covers the whole display at the display's own size, above everything else (the
// display's mode is never changed), or returns to where it was before, or where it was placed
// meanwhile. Either change that alters the client area sends WM_SIZE. False when the window is
// not one of this process's.
bool coverDisplay(HWND window, bool cover);

// The display's size as it is now (it may have changed since the program started).
void displaySize(int* width, int* height);

// For tests: the display's size as the windows see it (screen metrics, work area, covering);
// 0 by 0 for the display's own.
void setDisplaySizeForTest(int width, int height);

}  // namespace win32
