// The GDI text calls the statistics overlay uses, over a device context that a Direct3D surface
// hands out (IDirect3DSurface9::GetDC). Text is drawn with a small built-in bitmap font.
// A context is used by one thread at a time.
#pragma once

#include "Win32/Types.h"

struct HDC__;
typedef HDC__* HDC;
typedef DWORD COLORREF;  // 0x00BBGGRR

#ifndef RGB
#define RGB(r, g, b)                                                        \
    static_cast<COLORREF>((static_cast<DWORD>(static_cast<BYTE>(r))) |      \
                          (static_cast<DWORD>(static_cast<BYTE>(g)) << 8) | \
                          (static_cast<DWORD>(static_cast<BYTE>(b)) << 16))
#endif
#ifndef TRANSPARENT
#define TRANSPARENT 1
#endif
#ifndef OPAQUE
#define OPAQUE 2
#endif
#ifndef CLR_INVALID
#define CLR_INVALID 0xFFFFFFFFu
#endif

// Writes `c` characters of `lpString` with the top-left of the first character cell at (x, y).
// Characters outside printable ASCII show as a box. FALSE for an unknown context.
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);

// Previous text colour, or CLR_INVALID for an unknown context. The initial colour is black.
COLORREF SetTextColor(HDC hdc, COLORREF color);

// TRANSPARENT or OPAQUE (the initial mode: character cells are filled white behind the text);
// answers the previous mode, or 0 on failure.
int SetBkMode(HDC hdc, int mode);
