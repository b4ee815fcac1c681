#include "Writers/CairoFrames.h"

#include <cairo.h>

#include <cstring>
#include <stdexcept>

namespace {

struct Surface {
    Surface(int width, int height) : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {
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
    cairo_surface_flush(target.surface);
    const int stride = cairo_image_surface_get_stride(target.surface);
    const unsigned char* data = cairo_image_surface_get_data(target.surface);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * 4 * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * width * 4,
                    data + static_cast<std::ptrdiff_t>(y) * stride, static_cast<std::size_t>(width) * 4);
    return pixels;
}
