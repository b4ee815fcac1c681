// A picture drawn with Cairo and read back as plain pixels, for the writers and builders that
// draw movie frames.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

typedef struct _cairo cairo_t;

// `draw` paints on a width x height surface; the answer is its pixels, 4 bytes B, G, R, A each,
// rows top-down without padding.
std::vector<std::uint8_t> drawCairoFrame(int width, int height, const std::function<void(cairo_t*)>& draw);

// Paths the pictures share, added to the current path: a five-pointed star centred on (x, y), its
// first point up and then turned by `turn` radians clockwise; an ellipse centred on (x, y).
void starPath(cairo_t* cr, double x, double y, double outer, double inner, double turn = 0);
void ellipsePath(cairo_t* cr, double x, double y, double radiusX, double radiusY);
