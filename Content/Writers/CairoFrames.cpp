/*
 * Lets a caller's callback paint on an in-memory Cairo surface and returns the pixels as tightly
 * packed rows, with helpers that add star and ellipse outlines to a context's path.
 */
#include "Writers/CairoFrames.h"

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

constexpr double k_pi = 3.14159265358979323846;

struct Surface {
    Surface(int width, int height) : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {
        // Cairo reports failure through an error surface, not a null pointer, so the status has to
        // be asked for.
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cairo: no surface");
    }
    ~Surface() { cairo_surface_destroy(surface); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    cairo_surface_t* surface;
};

}  // namespace

std::vector<std::uint8_t> drawCairoFrame(int width, int height, const std::function<void(cairo_t*)>& draw) {
    Surface target(width, height);
    cairo_t* cr = cairo_create(target.surface);
    draw(cr);
    cairo_destroy(cr);
    // Pending drawing must reach memory before the pixels are read. Colours in this format are
    // premultiplied by alpha.
    cairo_surface_flush(target.surface);
    const int stride = cairo_image_surface_get_stride(target.surface);
    const unsigned char* data = cairo_image_surface_get_data(target.surface);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * 4 * height);
    // Copied row by row because Cairo's stride may be larger than width * 4.
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * width * 4,
                    data + static_cast<std::ptrdiff_t>(y) * stride, static_cast<std::size_t>(width) * 4);
    return pixels;
}

void starPath(cairo_t* cr, double x, double y, double outer, double inner, double turn) {
    for (int k = 0; k < 10; ++k) {
        const double r = k % 2 ? inner : outer;
        // Points are 36 degrees apart, alternating between the radii; the quarter turn back puts
        // point 0 at the top.
        const double a = turn + k * k_pi / 5 - k_pi / 2;
        if (k == 0) cairo_move_to(cr, x + r * std::cos(a), y + r * std::sin(a));
        else cairo_line_to(cr, x + r * std::cos(a), y + r * std::sin(a));
    }
    cairo_close_path(cr);
}

void ellipsePath(cairo_t* cr, double x, double y, double radiusX, double radiusY) {
    // The scale is undone before the caller strokes, so the line width is not stretched; the path
    // keeps its shape.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, radiusX, radiusY);
    // Without this, an existing current point would be joined to the arc by a line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * k_pi);
    cairo_restore(cr);
}
