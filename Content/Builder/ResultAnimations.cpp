/*
 * Draws the three results animations frame by frame with Cairo and packs each into a movie in the
 * content archive. For an animation and a frame number, renderResultFrame works out a time t from
 * 0 to 1 and hands it to one of three draw functions, which compute the picture from t and the
 * format alone. No state passes between frames, so they can be rendered in any order.
 * writeResultAnimations converts the premultiplied B, G, R, A pixels to straight R, G, B, A,
 * encodes them as PNG and appends them to the movie.
 */
#include "ResultAnimations.h"

#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "FolderPlan.h"
#include "Writers/CairoFrames.h"
#include "Writers/GWVideoWriter.h"
#include "Writers/ImageFileWriter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace content {
namespace {

namespace assets = layouts::gamescreenassets;

constexpr double k_pi = 3.14159265358979323846;

// Relies on consecutive ids, the loser's first and the winner's second last; another object
// numbered inside that range would be taken for an animation.
bool isResultAnimation(std::int32_t folder, std::int32_t id) {
    return folder == assets::k_folder && id >= assets::k_loserAnimation && id <= assets::k_winnerSecondAnimation;
}

// Eases in with a small overshoot: 0 at t = 0, 1 at t = 1, a little past 1 on the way.
double springOut(double t) {
    // Callers pass t * 1.4 or t * 1.5, so the clamp holds the value at 1 once the move is over.
    // The curve peaks at t = 0.75 with 1 - 0.025 + 0.0375 = 1.0125.
    t = std::clamp(t, 0.0, 1.0);
    return 1 + 1.6 * std::pow(t - 1, 3) + 0.6 * std::pow(t - 1, 2);
}

void background(cairo_t* cr, const ResultAnimationFormat& f, double r, double g, double b) {
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 0, f.height);
    cairo_pattern_add_color_stop_rgb(fill, 0, r * 0.5, g * 0.5, b * 0.5);
    cairo_pattern_add_color_stop_rgb(fill, 1, r * 0.15, g * 0.15, b * 0.15);
    // The context takes its own reference to the pattern, so the one held here can be dropped
    // after painting.
    cairo_set_source(cr, fill);
    cairo_paint(cr);
    cairo_pattern_destroy(fill);
}

// The winner: a gold star springs up out of the centre while rays turn behind it.
void drawWinner(cairo_t* cr, const ResultAnimationFormat& f, double t) {
    background(cr, f, 0.9, 0.7, 0.2);
    const double cx = f.width / 2.0, cy = f.height / 2.0;
    for (int k = 0; k < 12; ++k) {
        // The wedges start 30 degrees apart and span about 13, so they do not overlap; the wheel
        // turns 60 degrees in all. The radius, a full frame width, carries the rays past the
        // corners.
        const double a = k * k_pi / 6 + t * k_pi / 3;
        cairo_move_to(cr, cx, cy);
        cairo_arc(cr, cx, cy, f.width, a, a + k_pi / 14);
        cairo_close_path(cr);
    }
    cairo_set_source_rgba(cr, 1, 0.9, 0.5, 0.25 + 0.2 * t);
    cairo_fill(cr);
    const double size = 58 * springOut(t * 1.4);
    starPath(cr, cx, cy, size, size * 0.45, t * k_pi / 5);
    cairo_set_source_rgb(cr, 1, 0.82, 0.15);
    // Keeps the path, so that the same outline can be stroked as the rim.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 4);
    cairo_set_source_rgb(cr, 0.6, 0.35, 0.05);
    cairo_stroke(cr);
}

// The loser: a bank of cloud drifts in over the whole width and rains on the stage.
void drawLoser(cairo_t* cr, const ResultAnimationFormat& f, double t) {
    background(cr, f, 0.35, 0.45, 0.8);
    // Slides rain and cloud together from -320 at t = 0 to rest at t = 2/3; the overshoot takes
    // them 4 pixels too far right at t = 0.5.
    const double shift = (1 - springOut(t * 1.5)) * -f.width, top = 40;
    if (t >= 0.2) {
        cairo_set_source_rgb(cr, 0.2, 0.5, 1.0);
        for (int k = 0; k < 22; ++k) {
            // The remainder sends a drop that has fallen height - top = 120 back up to the cloud,
            // and k * 37 staggers the drops. At t = 0.5 drop 1 has 150 + 37 = 187, so it has
            // fallen 67.
            const double x = shift + 8 + k * 14.5, fall = std::fmod(t * 300 + k * 37, f.height - top);
            cairo_move_to(cr, x, top + 16 + fall);
            cairo_line_to(cr, x - 3, top + 26 + fall);
        }
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }
    for (int k = 0; k < 9; ++k) {
        const double x = shift + 20 + k * 35, y = top + (k % 2 ? -8 : 6), r = k % 3 ? 28 : 34;
        // Without a new sub-path Cairo would join one circle to the next with a line. One fill for
        // all the circles merges the puffs into a single shape.
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y, r, 0, 2 * k_pi);
    }
    cairo_set_source_rgb(cr, 0.78, 0.8, 0.86);
    cairo_fill(cr);
}

// The winner's second: shells of fireworks rise and burst one after another on a clear ground,
// over the top of the screen round the figure; each burst's sparks spread, fall and fade.
void drawSecond(cairo_t* cr, const ResultAnimationFormat& f, double t) {
    struct Shell {
        double x, y, start;
        double r, g, b;
    };
    // Places are fractions of the frame and starts fractions of the movie. The last shell is gone
    // at 0.54 + 0.42 = 0.96; a start later than 0.58 would be cut off by the end.
    constexpr Shell k_shells[] = {{0.13, 0.25, 0.0, 1.0, 0.82, 0.3},  {0.87, 0.22, 0.1, 0.35, 0.9, 1.0},
                                  {0.5, 0.13, 0.22, 1.0, 0.45, 0.75}, {0.2, 0.66, 0.34, 0.5, 1.0, 0.45},
                                  {0.8, 0.62, 0.44, 1.0, 0.82, 0.3},  {0.36, 0.16, 0.54, 0.35, 0.9, 1.0}};
    constexpr double k_rise = 0.08, k_life = 0.42;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (const Shell& s : k_shells) {
        const double x = s.x * f.width, y = s.y * f.height;
        // The first shell starts at 0, so its rise would lie before the movie: it bursts in frame
        // 0.
        if (t >= s.start - k_rise && t < s.start) {  // the shell rises with its trail
            const double up = (t - (s.start - k_rise)) / k_rise, from = f.height + 10.0;
            const double at = from + (y - from) * up;
            cairo_move_to(cr, x, at + 26);
            cairo_line_to(cr, x, at);
            cairo_set_line_width(cr, 3);
            cairo_set_source_rgba(cr, 1, 0.95, 0.8, 0.8);
            cairo_stroke(cr);
            continue;
        }
        const double age = (t - s.start) / k_life;
        if (age < 0 || age > 1) continue;
        // Sparks shoot out fast and slow down while their drop speeds up. At age 0.5 the spread is
        // 78 * 0.75 = 58.5, the fall 10 and the fade about 0.65.
        const double spread = 78 * (1 - (1 - age) * (1 - age)), fall = 40 * age * age, fade = 1 - std::pow(age, 1.5);
        if (age < 0.2) {  // the flash of the burst
            cairo_pattern_t* flash = cairo_pattern_create_radial(x, y, 0, x, y, 40);
            cairo_pattern_add_color_stop_rgba(flash, 0, 1, 1, 1, 0.9 * (1 - age / 0.2));
            cairo_pattern_add_color_stop_rgba(flash, 1, s.r, s.g, s.b, 0);
            cairo_set_source(cr, flash);
            cairo_arc(cr, x, y, 40, 0, 2 * k_pi);
            cairo_fill(cr);
            cairo_pattern_destroy(flash);
        }
        for (int k = 0; k < 24; ++k) {
            const double a = k * k_pi / 12 + s.start * 7, reach = spread * (k % 2 ? 0.8 : 1.0);
            const double tipX = x + reach * std::cos(a), tipY = y + reach * std::sin(a) + fall;
            // The streak trails 22 pixels behind the tip; while the reach is shorter, it starts at
            // the centre instead of crossing to the far side.
            const double tail = std::max(0.0, reach - 22);
            cairo_move_to(cr, x + tail * std::cos(a), y + tail * std::sin(a) + fall * 0.8);
            cairo_line_to(cr, tipX, tipY);
            cairo_set_line_width(cr, 2.5);
            cairo_set_source_rgba(cr, s.r, s.g, s.b, fade * 0.7);
            cairo_stroke(cr);
            cairo_arc(cr, tipX, tipY, 3, 0, 2 * k_pi);
            cairo_set_source_rgba(cr, std::min(1.0, s.r + 0.3), std::min(1.0, s.g + 0.3), std::min(1.0, s.b + 0.3),
                                  fade);
            cairo_fill(cr);
        }
    }
}

}  // namespace

// Does not check the id: an unknown one gets the default size, and renderResultFrame does the
// rejecting. ResultsArt.cpp sizes the widgets from here too, so frames and places change together.
ResultAnimationFormat resultAnimationFormat(std::int32_t id) {
    if (id == assets::k_winnerSecondAnimation) return {800, 280, 40};
    return {};
}

std::vector<std::uint8_t> renderResultFrame(std::int32_t id, int n) {
    const ResultAnimationFormat format = resultAnimationFormat(id);
    if (!isResultAnimation(assets::k_folder, id) || n < 0 || n >= format.frames)
        throw std::out_of_range("content builder: no results frame " + std::to_string(id) + "/" + std::to_string(n));
    // Dividing by frames - 1 puts the last frame exactly at t = 1 (39 / 39 for 40 frames), so a
    // format needs at least two frames.
    const double t = static_cast<double>(n) / (format.frames - 1);
    return drawCairoFrame(format.width, format.height, [&](cairo_t* cr) {
        if (id == assets::k_winnerAnimation) drawWinner(cr, format, t);
        else if (id == assets::k_loserAnimation) drawLoser(cr, format, t);
        else drawSecond(cr, format, t);
    });
}

std::string resultAnimationEntry(std::int32_t folder, std::int32_t id) {
    return isResultAnimation(folder, id) ? numberedEntry(folder, id, "gwvideo") : std::string();
}

void writeResultAnimations(PackContext& context) {
    for (std::int32_t id = assets::k_loserAnimation; id <= assets::k_winnerSecondAnimation; ++id) {
        const ResultAnimationFormat format = resultAnimationFormat(id);
        const bool clear = id == assets::k_winnerSecondAnimation;  // drawn on a clear ground
        // 24 frames a second, so 40 frames play for about 1.67 s.
        GWVideoWriter writer(24);
        for (int n = 0; n < format.frames; ++n) {
            const std::vector<std::uint8_t> bgra = renderResultFrame(id, n);
            RgbaPicture picture(format.width, format.height);
            for (std::size_t i = 0; i < bgra.size(); i += 4) {
                const unsigned a = bgra[i + 3];
                // Undoes the premultiplication, rounding to nearest: colour 64 at alpha 128 gives
                // (16320 + 64) / 128 = 128. Alpha 0 must be caught before the division, and the
                // cap stops a colour above its alpha from wrapping in the byte.
                auto straight = [a](unsigned c) {
                    return static_cast<std::uint8_t>(a == 0 ? 0 : std::min(255u, (c * 255 + a / 2) / a));
                };
                picture.pixels[i] = straight(bgra[i + 2]);
                picture.pixels[i + 1] = straight(bgra[i + 1]);
                picture.pixels[i + 2] = straight(bgra[i]);
                picture.pixels[i + 3] = static_cast<std::uint8_t>(a);
            }
            const std::vector<std::uint8_t> png = encodePng(picture, !clear);
            writer.addImageFrame(GWVideoWriter::k_png, std::string(png.begin(), png.end()),
                                 {0, 0, format.width, format.height}, false, true);
        }
        context.archive.add(resultAnimationEntry(assets::k_folder, id), writer.finish());
    }
}

}  // namespace content
