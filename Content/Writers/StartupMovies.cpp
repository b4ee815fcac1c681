/*
 * Draws the two startup movies with cairo and encodes them, the opening as Theora and the intro as
 * a series of PNG pictures. A frame is drawn from the movie, its number and the format alone, with
 * nothing carried over from the frame before, so frames can be rendered singly and in any order.
 * The intro's partial pictures depend on the drawing: the background stands still and the name
 * moves within a fixed band of rows.
 */
#include "Writers/StartupMovies.h"

#include "Writers/CairoFrames.h"
#include "Writers/GWVideoWriter.h"
#include "Writers/ImageFileWriter.h"
#include "Writers/TheoraWriter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace {

// The name's band of the picture: partial frames of the intro movie cover only this.
constexpr int k_bandTop = 220;
// The band covers rows 220 to 379, so the format must be at least 380 rows high. The name is
// centred on row 300 and has to fit inside at its largest intro size.
constexpr int k_bandHeight = 160;

void draw(cairo_t* cr, StartupMovie movie, int n, const StartupMovieFormat& format) {
    const double w = format.width, h = format.height;
    // Runs from 0 on the first frame to 1 on the last; a movie of one frame gets 1 at once, which
    // avoids dividing by zero.
    const double t = format.frames > 1 ? static_cast<double>(n) / (format.frames - 1) : 1.0;
    // Diagonal for the opening, vertical otherwise. It must not depend on n, or the rows outside
    // the band would go stale between whole intro frames.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, movie == StartupMovie::opening ? w : 0, h);
    if (movie == StartupMovie::opening) {
        cairo_pattern_add_color_stop_rgb(gradient, 0, 0.05, 0.07, 0.25);
        cairo_pattern_add_color_stop_rgb(gradient, 1, 0.35, 0.10, 0.40);
    } else {
        cairo_pattern_add_color_stop_rgb(gradient, 0, 0.02, 0.25, 0.30);
        cairo_pattern_add_color_stop_rgb(gradient, 1, 0.55, 0.45, 0.10);
    }
    cairo_set_source(cr, gradient);
    cairo_paint(cr);
    cairo_pattern_destroy(gradient);

    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    const char* name = "Glintmoor";
    double size, alpha, x;
    if (movie == StartupMovie::opening) {
        // Fades in while it grows.
        size = 60 + 40 * t;
        // Reaches full opacity at t = 0.6, while the size goes on growing from 60 to 100.
        alpha = std::min(1.0, 0.1 + 1.5 * t);
        x = -1;
    } else {
        // Slides in from the left and settles in the middle.
        size = 90;
        alpha = 1.0;
        // Starts 0.6 of the width to the left and arrives at t = 1 / 1.4, about 0.71. With 40
        // frames that is frame 28, and the name rests from then on.
        x = -w * 0.6 * (1.0 - std::min(1.0, t * 1.4));
    }
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, name, &extents);
    const double left = (w - extents.width) / 2 - extents.x_bearing + (x < 0 ? x : 0);
    // y_bearing is negative for ink above the baseline. With height 70 and y_bearing -68 the
    // baseline is 300 + 33 = 333, so the ink spans 265 to 335, centred on row 300.
    const double baseline = k_bandTop + k_bandHeight / 2.0 - (extents.height / 2 + extents.y_bearing);
    cairo_set_source_rgba(cr, 1.0, 0.92, 0.55, alpha);
    cairo_move_to(cr, left, baseline);
    cairo_show_text(cr, name);
}

// Rows [top, top + height) of a frame (B, G, R, A, opaque) as an RGBA PNG.
std::string pngOfRows(const std::vector<std::uint8_t>& frame, int width, int top, int height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * 4 * height);
    // Assumes rows of exactly width * 4 bytes without padding, and top + height within the frame.
    const std::uint8_t* from = frame.data() + static_cast<std::size_t>(top) * width * 4;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = from[i + 2];
        rgba[i + 1] = from[i + 1];
        rgba[i + 2] = from[i];
        rgba[i + 3] = from[i + 3];
    }
    const std::vector<std::uint8_t> png = content::encodePngPixels(width, height, 4, rgba.data());
    return std::string(png.begin(), png.end());
}

}  // namespace

StartupMovieFormat startupMovieFormat(StartupMovie movie) {
    StartupMovieFormat format;
    if (movie == StartupMovie::intro) format.frames = 40;
    return format;
}

// The extension has to agree with the container that writeStartupMovie picks for the same movie.
const char* startupMovieFileName(StartupMovie movie) {
    return movie == StartupMovie::opening ? "opening.theora" : "intro.gwvideo";
}

std::vector<std::uint8_t> renderStartupMovieFrame(StartupMovie movie, int n) {
    const StartupMovieFormat format = startupMovieFormat(movie);
    return drawCairoFrame(format.width, format.height, [&](cairo_t* cr) { draw(cr, movie, n, format); });
}

std::string writeStartupMovie(StartupMovie movie) {
    const StartupMovieFormat format = startupMovieFormat(movie);
    if (movie == StartupMovie::opening) {
        TheoraWriterOptions options;
        options.width = format.width;
        options.height = format.height;
        options.fpsNumerator = format.framesPerSecond;
        TheoraWriter writer(options);
        // The rendered frame is a temporary that lives until addFrame returns, so its data pointer
        // is valid for just that call.
        for (int n = 0; n < format.frames; ++n)
            writer.addFrame(renderStartupMovieFrame(movie, n).data(), format.width * 4);
        return writer.finish();
    }
    // The intro movie: a whole PNG frame every ten frames, the name's band in between.
    GWVideoWriter writer(format.framesPerSecond);
    for (int n = 0; n < format.frames; ++n) {
        const std::vector<std::uint8_t> pixels = renderStartupMovieFrame(movie, n);
        // Frames 0, 10, 20 and 30 are whole pictures. Frame 0 must be one, since a band needs the
        // rest of the picture already in place.
        const bool key = n % 10 == 0;
        const int top = key ? 0 : k_bandTop;
        const int height = key ? format.height : k_bandHeight;
        writer.addImageFrame(GWVideoWriter::k_png, pngOfRows(pixels, format.width, top, height),
                             {0, top, format.width, format.height}, !key, key);
    }
    return writer.finish();
}
