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
