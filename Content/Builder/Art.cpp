/*
 * Draws a game's interface pictures with Cairo and hands them back as straight RGBA: backdrops,
 * panels, buttons, icons, faces and award art. A drawing method makes a Canvas, builds paths in it
 * through the small helpers for colour, gradients, rounded shapes and fitted text, and ends with
 * Canvas::picture(), which converts the premultiplied pixels. The Painter itself holds only two
 * Cairo font faces, so the methods are const and share no drawing state. Pieces needed in more
 * than one place take a context instead of making a Canvas and draw from its origin. The icon
 * methods read gender, category and material out of an item's name, and drawOver goes the other
 * way, loading a finished picture so that more can be drawn on it.
 */
#include "Art.h"

#include "Writers/CairoFrames.h"
#include "Writers/PlaceholderAvatars.h"

#include <cairo-ft.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace content {
namespace {

constexpr double k_pi = 3.14159265358979323846;

// Colours are 0xRRGGBB, the layout rgb() unpacks. paletteFor wraps its index over this table, so
// adding or removing a row changes which palette a negative or large index gets: with six rows
// index 6 is the first row, with seven it would be the last. awardCard relies on the first row by
// number.
constexpr Palette k_palettes[] = {
    {0x1b2a6b, 0x0a0f2e, 0xf5c542},  // midnight blue, gold
    {0x4a1a6b, 0x160a2e, 0x5ce1e6},  // violet, cyan
    {0x0f5a5e, 0x04222a, 0xffb347},  // teal, amber
    {0x6b1a2a, 0x2e0a12, 0xffd866},  // wine, yellow
    {0x1a5b2e, 0x082212, 0xf0f0a0},  // green, pale
    {0x3a3f4b, 0x121419, 0x7fd1ff},  // slate, sky
};

// Channels run from 0 to 1 and are not multiplied by alpha, which is the form Cairo takes for
// sources and gradient stops.
struct Rgb {
    double r, g, b;
};

// The top byte is ignored. For example 0xf5c542 gives 245/255, 197/255 and 66/255, about (0.96,
// 0.77, 0.26).
Rgb rgb(std::uint32_t c) { return {((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0}; }

// Blends channel by channel: t = 0 gives a, t = 1 gives b, so mixing with white lightens and
// mixing with black darkens. t is not clamped here; a channel that leaves 0 to 1 is clamped by
// Cairo when it becomes a source or a stop.
Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Replaces the context's whole source, so a gradient set earlier is no longer used after this
// call.
void setColour(cairo_t* cr, Rgb c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void stop(cairo_pattern_t* p, double at, Rgb c, double alpha = 1.0) {
    cairo_pattern_add_color_stop_rgba(p, at, c.r, c.g, c.b, alpha);
}

// A Cairo image surface with its context; `picture` turns it into straight RGBA.
class Canvas {
public:
    // A new ARGB32 surface starts fully transparent, so whatever a method does not paint stays
    // see-through in the picture.
    Canvas(int width, int height)
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), m_cr(cairo_create(m_surface)) {
        // cairo_create on a failed surface returns a context that carries the same error, so this
        // one check covers both calls of the initialiser list, a negative size included.
        if (cairo_status(m_cr) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("content art: Cairo failed to start");
        cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_GOOD);
        // Text outlines unhinted with grey antialiasing, whatever the machine's font settings.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        // Without rounded metrics a text's width grows in step with its font size, which is what
        // lets centredText and drawLogo shrink a text to fit with a single ratio.
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        // Cairo copies the options into the context, so the local object can be destroyed straight
        // after.
        cairo_set_font_options(m_cr, options);
        cairo_font_options_destroy(options);
    }
    // The context holds a reference of its own to the surface, so the pixels are released only
    // when both calls have been made.
    ~Canvas() {
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_surface);
    }
    // Both pointers are owned; a copy would release the same context and surface a second time.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The context is borrowed: it stays owned by the Canvas and must not be used after the Canvas
    // is gone.
    cairo_t* cr() const { return m_cr; }

    // Copies the surface into a new picture and leaves the surface as it was. Cairo stores each
    // pixel as a 32-bit word, alpha in the top byte and the colours multiplied by it; the result
    // has four bytes a pixel in the order R, G, B, A with the colours divided by alpha again.
    RgbaPicture picture() const {
        // Drawing may still be pending inside Cairo; the flush brings it into memory before the
        // pixels are read directly.
        cairo_surface_flush(m_surface);
        const int width = cairo_image_surface_get_width(m_surface);
        const int height = cairo_image_surface_get_height(m_surface);
        const int stride = cairo_image_surface_get_stride(m_surface);
        const unsigned char* data = cairo_image_surface_get_data(m_surface);
        RgbaPicture out(width, height);
        for (int y = 0; y < height; ++y) {
            // The stride is in bytes and can be larger than width * 4, so a row is located by byte
            // offset first and only then read as words. Reading whole words also keeps the shifts
            // below right on either byte order.
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = row[x];
                const unsigned a = p >> 24;
                std::uint8_t* o = &out.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
                // Divides with rounding: a stored 64 at alpha 128 gives (64 * 255 + 64) / 128 =
                // 128. Alpha 0 would divide by zero and has no colour left, so it gives 0, and the
                // cap keeps the result within a byte.
                auto unpremultiply = [a](unsigned c) -> std::uint8_t {
                    return a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (c * 255 + a / 2) / a));
                };
                o[0] = unpremultiply((p >> 16) & 0xff);
                o[1] = unpremultiply((p >> 8) & 0xff);
                o[2] = unpremultiply(p & 0xff);
                o[3] = static_cast<std::uint8_t>(a);
            }
        }
        return out;
    }

private:
    // Must stay declared before m_cr: members are initialised in declaration order, and
    // cairo_create reads this one.
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
};

// Adds one closed rounded rectangle to the path without painting it. The radius is capped at half
// the shorter side, so a too large one gives a pill: 100 by 20 with r = 45 uses 10.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    // Drops the current point, so the first arc is not joined by a line to whatever was drawn
    // before.
    cairo_new_sub_path(cr);
    // Only the corners are drawn here. cairo_arc first adds a line from the current point to the
    // arc's start, and those lines make the straight sides; the order of the four corners
    // therefore matters. The left side comes from closing the path or from the last join.
    cairo_arc(cr, x + w - r, y + r, r, -k_pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, k_pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, k_pi / 2, k_pi);
    cairo_arc(cr, x + r, y + r, r, k_pi, 3 * k_pi / 2);
    cairo_close_path(cr);
}

// Fills the current path, keeping it, with `top` lightened at the picture's top and darkened at
// its bottom (`height` rows down).
void fillShaded(cairo_t* cr, double height, Rgb top, double lighten, double darken, double alpha) {
    // The gradient runs over rows 0 to `height` of the current coordinates, not over the path's
    // own box, so an inset shape shows slightly less than the full range of shades.
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 0, height);
    stop(fill, 0, mix(top, {1, 1, 1}, lighten), alpha);
    stop(fill, 1, mix(top, {0, 0, 0}, darken), alpha);
    // The context takes its own reference to the pattern, so the local one can be dropped below.
    // The other gradients here follow the same create, set, paint, destroy order.
    cairo_set_source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(fill);
}

// Text centred on (cx, cy), fitted into `maxWidth`, with a soft shadow.
void centredText(cairo_t* cr, cairo_font_face_t* face, const std::string& text, double cx, double cy, double size,
                 double maxWidth, Rgb colour) {
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    if (ext.width > maxWidth && ext.width > 0) {
        // Width is proportional to size, so one step is enough: a text 200 wide at size 40 with
        // 150 allowed becomes size 30. The extents are then measured again because the placement
        // below needs those of the final size.
        size *= maxWidth / ext.width;
        cairo_set_font_size(cr, size);
        cairo_text_extents(cr, text.c_str(), &ext);
    }
    // Centres the inked box rather than the baseline or the advance width. The bearings lead from
    // the text's origin to the box's top left corner, and y_bearing is negative for ink above the
    // baseline: height 20, y_bearing -18 and cy 50 give a baseline at 58 and ink from 40 to 60.
    const double x = cx - ext.width / 2 - ext.x_bearing;
    const double y = cy - ext.height / 2 - ext.y_bearing;
    // The shadow goes first, so that the text covers it, and its offset scales with the final font
    // size, so that shrunken text keeps the same look.
    cairo_move_to(cr, x + size * 0.05, y + size * 0.06);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_show_text(cr, text.c_str());
    cairo_move_to(cr, x, y);
    setColour(cr, colour);
    // Showing text leaves the current point at the text's end. An arc added afterwards would be
    // joined to that point by a line unless a new sub-path or a painted path comes between.
    cairo_show_text(cr, text.c_str());
}

// The caller owns the returned face and must destroy it, as the Painter's destructor does. Cairo
// does not take over the FT_Face, so the FreeType face has to stay loaded for as long as the Cairo
// one is in use. A failure throws rather than giving a face in an error state.
cairo_font_face_t* cairoFace(FT_Face face) {
    cairo_font_face_t* out = cairo_ft_font_face_create_for_ft_face(face, 0);
    if (cairo_font_face_status(out) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("content art: no Cairo face");
    return out;
}

}  // namespace

// Accepts any index. In C++ the remainder keeps the sign of the dividend, hence the second step:
// -1 % 6 is -1, plus 6 is 5, the last palette; 7 gives 1.
Palette paletteFor(int index) {
    const int n = static_cast<int>(std::size(k_palettes));
    return k_palettes[((index % n) + n) % n];
}

// The faces object given here is not kept, but the FreeType faces behind it must outlive this
// Painter, since the Cairo faces refer to them.
Painter::Painter(const FontFaces& faces) : m_regular(cairoFace(faces.regular())), m_bold(cairoFace(faces.bold())) {}

Painter::~Painter() {
    cairo_font_face_destroy(m_bold);
    cairo_font_face_destroy(m_regular);
}

RgbaPicture Painter::backdrop(int width, int height, const Palette& palette, const std::string& heading) const {
    Canvas canvas(width, height);
    cairo_t* cr = canvas.cr();
    drawBackdrop(cr, width, height, palette);
    // An empty heading leaves the plain backdrop. At height 720 the heading is centred 86.4 down
    // at size 57.6, and smaller if it would exceed nine tenths of the width.
    if (!heading.empty())
        centredText(cr, m_bold, heading, width / 2.0, height * 0.12, height * 0.08, width * 0.9, {1, 1, 1});
    return canvas.picture();
}

RgbaPicture Painter::title(int width, int height, const Palette& palette) const {
    Canvas canvas(width, height);
    cairo_t* cr = canvas.cr();
    drawBackdrop(cr, width, height, palette);
    // The logo box is three times as wide as it is high, in whole pixels: a width of 1280 gives
    // 1152 by 384.
    const int logoWidth = width * 9 / 10, logoHeight = logoWidth / 3;
    cairo_save(cr);
    // drawLogo works from the origin, so the origin is moved to the box's corner. The box's middle
    // lies 42% down: at height 720 its top is 302.4 - 192 = 110.4.
    cairo_translate(cr, (width - logoWidth) / 2, height * 0.42 - logoHeight / 2.0);
    drawLogo(cr, logoWidth, logoHeight);
    cairo_restore(cr);
    return canvas.picture();
}

// Covers the whole surface, so it has to come before anything else on the canvas. It is drawn in
// layers: an opaque ground gradient, the spotlight, the beams, then the row of lights.
void Painter::drawBackdrop(cairo_t* cr, int width, int height, const Palette& palette) const {
    const Rgb top = rgb(palette.top), bottom = rgb(palette.bottom), accent = rgb(palette.accent);

    cairo_pattern_t* ground = cairo_pattern_create_linear(0, 0, 0, height);
    stop(ground, 0, top);
    stop(ground, 1, bottom);
    cairo_set_source(cr, ground);
    cairo_paint(cr);
    cairo_pattern_destroy(ground);

    // A soft spotlight and a few slanted light beams.
    cairo_pattern_t* glow = cairo_pattern_create_radial(width * 0.5, height * 0.35, 0, width * 0.5, height * 0.35,
                                                        std::max(width, height) * 0.6);
    // The outer stop has alpha 0, and Cairo continues a gradient's last stop beyond its outer
    // circle, so the spotlight fades into the ground without an edge.
    stop(glow, 0, mix(top, accent, 0.35), 0.55);
    stop(glow, 1, top, 0.0);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    cairo_pattern_destroy(glow);
    for (int i = 0; i < 5; ++i) {
        // Beams start at 10%, 30%, 50%, 70% and 90% of the width and widen from 6% to 14% of it
        // towards the bottom. The term with i turns the slant: the first beam's middle shifts
        // right by 5% of the width on its way down, the second stays upright, the last shifts left
        // by 15%.
        const double x = width * (0.1 + 0.2 * i);
        cairo_move_to(cr, x - width * 0.03, 0);
        cairo_line_to(cr, x + width * 0.03, 0);
        cairo_line_to(cr, x + width * 0.12 - width * 0.05 * i, height);
        cairo_line_to(cr, x - width * 0.02 - width * 0.05 * i, height);
        cairo_close_path(cr);
        setColour(cr, accent, 0.05);
        cairo_fill(cr);
    }
    // A floor line of small lights.
    for (int x = 12; x < width; x += 24) {
        // Lights sit at x = 12, 36, 60 and so on. Filling one at a time empties the path, so the
        // next circle is not joined to the last by a line.
        cairo_arc(cr, x, height - 14, 3, 0, 2 * k_pi);
        setColour(cr, accent, 0.35);
        cairo_fill(cr);
    }
}

RgbaPicture Painter::panel(int width, int height, const Palette& palette) const {
    Canvas canvas(width, height);
    cairo_t* cr = canvas.cr();
    const Rgb top = rgb(palette.top), accent = rgb(palette.accent);
    const double r = std::min(width, height) * 0.12;
    roundedRect(cr, 2, 2, width - 4, height - 4, r);
    fillShaded(cr, height, top, 0.15, 0.4, 0.92);
    cairo_set_line_width(cr, 3);
    setColour(cr, accent, 0.9);
    cairo_stroke(cr);
    return canvas.picture();
}

RgbaPicture Painter::frame(int width, int height, const Palette& palette) const {
    Canvas canvas(width, height);
    cairo_t* cr = canvas.cr();
    const Rgb accent = rgb(palette.accent);
    const double r = std::min(width, height) * 0.12;
    cairo_set_line_width(cr, 10);
    setColour(cr, mix(accent, {0, 0, 0}, 0.5), 0.5);
    roundedRect(cr, 7, 7, width - 14, height - 14, r);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 4);
    setColour(cr, accent, 0.95);
    // The path is built again because cairo_stroke has consumed the first one.
    roundedRect(cr, 7, 7, width - 14, height - 14, r);
    cairo_stroke(cr);
    return canvas.picture();
}

RgbaPicture Painter::outline(int width, int height, const Palette& palette, double lineWidth) const {
    Canvas canvas(width, height);
    // No line to draw still gives a picture of the asked size, fully transparent, so callers need
    // no special case.
    if (lineWidth <= 0) return canvas.picture();
    cairo_t* cr = canvas.cr();
    cairo_set_line_width(cr, lineWidth);
    setColour(cr, rgb(palette.accent), 0.95);
    // A stroke lies half on each side of its path, so insetting by half the width puts its outer
    // edge exactly on the picture's border: width 6 starts at 3 and covers 0 to 6.
    roundedRect(cr, lineWidth / 2, lineWidth / 2, width - lineWidth, height - lineWidth,
                std::min(width, height) * 0.16);
    cairo_stroke(cr);
    return canvas.picture();
}

RgbaPicture Painter::buttonFace(int width, int height, ButtonState state, const Palette& palette,
                                const std::string& caption) const {
    Canvas canvas(width, height);
    drawButtonFace(canvas.cr(), width, height, state, palette, caption);
    return canvas.picture();
}

// Draws a button from the context's origin, body first, then rim, gloss and caption. It clears
// nothing, so what lies under the corners shows through. The state acts through four values: the
// base colour, the rim, `lift` and the downward offset.
void Painter::drawButtonFace(cairo_t* cr, int width, int height, ButtonState state, const Palette& palette,
                             const std::string& caption) const {
    Rgb base = mix(rgb(palette.top), rgb(palette.accent), 0.25);
    Rgb rim = rgb(palette.accent);
    // Shifts both ends of the body's gradient. Hovered gives 40% white at the top and 25% black at
    // the bottom, pressed 20% and 45%, against 30% and 35% at rest, so the button seems to rise or
    // sink.
    double lift = 0.0;
    switch (state) {
        case ButtonState::Normal:
            break;
        case ButtonState::Hovered:
            base = mix(base, rgb(palette.accent), 0.35);
            lift = 0.1;
            break;
        case ButtonState::Pressed:
            base = mix(base, {0, 0, 0}, 0.35);
            lift = -0.1;
            break;
        case ButtonState::Disabled:
            base = mix(base, {0.5, 0.5, 0.5}, 0.7);
            rim = {0.6, 0.6, 0.6};
            break;
    }
    // roundedRect caps this at half the body, which makes fully round ends: height 60 asks for 27
    // and gets 26. The caption's room below is reckoned with the uncapped value.
    const double r = height * 0.45;
    // A pressed button moves its body, gloss and caption down together by 2. The body normally
    // ends 5 above the bottom edge, so the shifted one and its rim still fit into the picture.
    const double offset = state == ButtonState::Pressed ? 2 : 0;
    roundedRect(cr, 3, 3 + offset, width - 6, height - 8, r);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 0, height);
    stop(fill, 0, mix(base, {1, 1, 1}, 0.3 + lift));
    stop(fill, 0.5, base);
    stop(fill, 1, mix(base, {0, 0, 0}, 0.35 - lift));
    cairo_set_source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(fill);
    cairo_set_line_width(cr, 2.5);
    setColour(cr, rim);
    cairo_stroke(cr);
    // Gloss on the upper half.
    roundedRect(cr, 8, 5 + offset, width - 16, (height - 8) * 0.42, r * 0.8);
    cairo_set_source_rgba(cr, 1, 1, 1, state == ButtonState::Disabled ? 0.08 : 0.18);
    cairo_fill(cr);
    if (!caption.empty()) {
        const Rgb ink = state == ButtonState::Disabled ? Rgb{0.75, 0.75, 0.75} : Rgb{1, 1, 1};
        // The vertical middle is that of the height less 5, a little above the body's own middle,
        // and the width left is what remains between the two round ends.
        centredText(cr, m_bold, caption, width / 2.0, (height - 5) / 2.0 + offset, (height - 8) * 0.46, width - 2 * r,
                    ink);
    }
}

RgbaPicture Painter::logo(int width, int height) const {
    Canvas canvas(width, height);
    drawLogo(canvas.cr(), width, height);
    return canvas.picture();
}

// Works within the box from (0, 0) to (width, height) of the current coordinates, so a caller can
// place it with a translation. It fits and centres the name as centredText does, but needs the
// letters as a path, since it strokes them and fills them with a gradient.
void Painter::drawLogo(cairo_t* cr, int width, int height) const {
    const std::string name = "Glintmoor";
    cairo_set_font_face(cr, m_bold);
    double size = height * 0.62;
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, name.c_str(), &ext);
    if (ext.width > width * 0.92) {
        size *= width * 0.92 / ext.width;
        cairo_set_font_size(cr, size);
        cairo_text_extents(cr, name.c_str(), &ext);
    }
    const double x = (width - ext.width) / 2 - ext.x_bearing;
    const double y = (height - ext.height) / 2 - ext.y_bearing;
    // Glow: the outline stroked wide and faint, several times.
    for (int i = 4; i >= 1; --i) {
        // Stroking consumes the path, so the letters are laid out afresh for each pass. The widths
        // are 20%, 15%, 10% and 5% of the font size; near the letters all four overlap and add up
        // to an opacity of about 1 - 0.88^4 = 0.4, further out fewer do, which gives the fade.
        cairo_move_to(cr, x, y);
        cairo_text_path(cr, name.c_str());
        cairo_set_line_width(cr, size * 0.05 * i);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_source_rgba(cr, 1.0, 0.78, 0.2, 0.12);
        cairo_stroke(cr);
    }
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, name.c_str());
    // The gradient spans the inked height of the text, from its top at y + y_bearing, so the full
    // range from pale to dark gold falls on the letters whatever their size.
    cairo_pattern_t* gold = cairo_pattern_create_linear(0, y + ext.y_bearing, 0, y + ext.y_bearing + ext.height);
    stop(gold, 0, {1.0, 0.96, 0.7});
    stop(gold, 0.5, {0.98, 0.76, 0.2});
    stop(gold, 1, {0.75, 0.45, 0.05});
    cairo_set_source(cr, gold);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(gold);
    // The lower limit keeps the outline visible on small logos.
    cairo_set_line_width(cr, std::max(1.5, size * 0.02));
    cairo_set_source_rgb(cr, 0.35, 0.18, 0.02);
    cairo_stroke(cr);
    // Sparkles.
    const double sparkles[][3] = {{0.08, 0.2, 1.0}, {0.93, 0.25, 0.8}, {0.85, 0.82, 0.6}, {0.15, 0.8, 0.7}};
    for (const auto& s : sparkles) {
        // A row holds the position as fractions of the width and the height, then a size factor.
        const double sx = width * s[0], sy = height * s[1], r = height * 0.08 * s[2];
        // Two thin diamonds cross in one path. Both run clockwise, so Cairo's default winding rule
        // fills their overlap instead of cutting it out, and the single fill keeps the centre from
        // being painted twice at 90% opacity.
        cairo_move_to(cr, sx - r, sy);
        cairo_line_to(cr, sx, sy - r * 0.25);
        cairo_line_to(cr, sx + r, sy);
        cairo_line_to(cr, sx, sy + r * 0.25);
        cairo_close_path(cr);
        cairo_move_to(cr, sx, sy - r);
        cairo_line_to(cr, sx + r * 0.25, sy);
        cairo_line_to(cr, sx, sy + r);
        cairo_line_to(cr, sx - r * 0.25, sy);
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, 1, 0.95, 0.75, 0.9);
        cairo_fill(cr);
    }
}

RgbaPicture Painter::boardSquare(int size, const Palette& palette, const std::string& line1,
                                 const std::string& line2) const {
    Canvas canvas(size, size);
    cairo_t* cr = canvas.cr();
    roundedRect(cr, 3, 3, size - 6, size - 6, size * 0.12);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 0, size);
    stop(fill, 0, mix(rgb(palette.top), rgb(palette.accent), 0.45));
    stop(fill, 1, rgb(palette.bottom));
    cairo_set_source(cr, fill);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
    const Rgb ink = {1, 1, 1};
    // One line sits in the middle at 30% of the size. With a second, the first moves up to 38% and
    // shrinks to 27%, and the second stands at 70% in a smaller yellow.
    if (line2.empty()) {
        centredText(cr, m_bold, line1, size / 2.0, size / 2.0, size * 0.3, size * 0.86, ink);
    } else {
        centredText(cr, m_bold, line1, size / 2.0, size * 0.38, size * 0.27, size * 0.86, ink);
        centredText(cr, m_bold, line2, size / 2.0, size * 0.7, size * 0.18, size * 0.86, {1, 0.92, 0.45});
    }
    return canvas.picture();
}

RgbaPicture Painter::glow(int size, const Palette& palette) const {
    Canvas canvas(size, size);
    cairo_t* cr = canvas.cr();
    const Rgb light = mix(rgb(palette.accent), {1, 1, 1}, 0.55);
    roundedRect(cr, 1, 1, size - 2, size - 2, size * 0.14);
    setColour(cr, light, 0.85);
    cairo_fill(cr);
    cairo_set_line_width(cr, 3);
    setColour(cr, {1, 1, 1}, 1.0);
    // The line is 3 wide on a path 2.5 in, so it covers 1 to 4 and its outer edge meets the edge
    // of the fill, which starts at 1.
    roundedRect(cr, 2.5, 2.5, size - 5, size - 5, size * 0.14);
    cairo_stroke(cr);
    return canvas.picture();
}

// The gradient runs from corner to corner rather than downwards, and the label is fitted into 80%
// of the size, so long labels come out smaller instead of overflowing.
RgbaPicture Painter::icon(int size, const Palette& palette, const std::string& label) const {
    Canvas canvas(size, size);
    cairo_t* cr = canvas.cr();
    roundedRect(cr, 2, 2, size - 4, size - 4, size * 0.2);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, size, size);
    stop(fill, 0, mix(rgb(palette.top), rgb(palette.accent), 0.3));
    stop(fill, 1, rgb(palette.bottom));
    cairo_set_source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(fill);
    cairo_set_line_width(cr, 2);
    setColour(cr, rgb(palette.accent));
    cairo_stroke(cr);
    centredText(cr, m_bold, label, size / 2.0, size / 2.0, size * 0.38, size * 0.8, {1, 1, 1});
    return canvas.picture();
}

namespace {

// The parts of an icon's name: "chf_head0001_nohatearcurly_loose0001_yel_mat0001" has the gender
// "chf", then words, the last of which may be a material "mat0001".
struct IconName {
    // True only when the first part is exactly "chf"; any other first part counts as not female.
    bool female = false;
    std::vector<std::string> words;  // without the gender and the material
    std::string material;  // "m1", or empty
};

// "loose0001" -> "loose1", "nohatearcurly" -> "earcurly": the same name always gives the same
// text, and two names never give one (only four-digit numbers lose their zeros; a rare
// "tied001" keeps them; every hair word says nohat).
std::string shortWord(const std::string& word) {
    std::string w = word.rfind("nohat", 0) == 0 ? word.substr(5) : word;
    std::size_t digits = w.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(w[digits - 1]))) --digits;
    // Only a run of exactly four digits at the end is shortened: "0012" becomes "12", while three
    // or five digits stay as they are. That also keeps std::stoi within range and gives it nothing
    // but digits.
    if (w.size() - digits != 4) return w;
    const std::string number = std::to_string(std::stoi(w.substr(digits)));
    return w.substr(0, digits) + number;
}

// Splits at underscores and sorts the parts. The first part only decides the gender and is never
// among the words, whatever it says, so a name without an underscore gives no words and no
// material.
IconName parseIconName(const std::string& name) {
    IconName parsed;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The comparison includes the end itself, so a trailing underscore yields a last empty part.
    // When find gives npos, the minimum turns it into the name's length and the loop ends after
    // that part.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('_', start), name.size());
        parts.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    parsed.female = !parts.empty() && parts.front() == "chf";
    for (std::size_t i = 1; i < parts.size(); ++i) {
        // "mat" counts as the material only in the last part; elsewhere it stays an ordinary word.
        // The digits go through shortWord, so "mat0001" becomes "m1".
        if (i + 1 == parts.size() && parts[i].rfind("mat", 0) == 0)
            parsed.material = "m" + shortWord(parts[i].substr(3));
        else parsed.words.push_back(parts[i]);
    }
    return parsed;
}

// Finds the text anywhere in the name, also inside a longer word: "ear" matches "nohatearcurly".
// Callers that want a whole part put underscores round it.
bool hasWord(const std::string& name, const char* word) { return name.find(word) != std::string::npos; }

// A colour of its own for every text (FNV-1a over the bytes, as a hue).
Rgb colourOf(const std::string& text, double saturation, double value) {
    std::uint32_t h = 2166136261u;
    // The unsigned product wraps modulo 2^32, which the hash counts on.
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    const double hue = (h % 360) / 60.0;
    // The usual change from hue, saturation and value to RGB. With h % 360 = 90, saturation 0.6
    // and value 0.95, hue is 1.5, c is 0.57, x 0.285 and m 0.38; sector 1 then gives (0.665, 0.95,
    // 0.38).
    const double c = value * saturation, x = c * (1 - std::fabs(std::fmod(hue, 2.0) - 1)), m = value - c;
    const int sector = static_cast<int>(hue);
    const Rgb table[6] = {{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}};
    const Rgb base = table[sector % 6];
    return {base.r + m, base.g + m, base.b + m};
}

// The underscores on both sides mean a colour is recognised only as a whole part that is followed
// by another one. Any other name gives a neutral grey.
Rgb hairColour(const std::string& name) {
    if (hasWord(name, "_blk_")) return {0.1, 0.1, 0.12};
    if (hasWord(name, "_brw_")) return {0.42, 0.26, 0.12};
    if (hasWord(name, "_ora_")) return {0.85, 0.42, 0.12};
    if (hasWord(name, "_yel_")) return {0.95, 0.82, 0.35};
    return {0.45, 0.45, 0.5};
}

// The two lines of an icon's caption on a dark strip at its foot.
void captionStrip(cairo_t* cr, cairo_font_face_t* face, int size, const std::string& first, const std::string& second) {
    // At size 100 the strip starts at 70 and is 28 high, so each line has 14; the lines are
    // centred at 77.7 and 91. It has to be drawn last to cover what reaches down into it.
    const double top = size * 0.7;
    cairo_rectangle(cr, 2, top, size - 4, size - top - 2);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.62);
    cairo_fill(cr);
    const double line = (size - top - 2) / 2.0;
    centredText(cr, face, first, size / 2.0, top + line * 0.55, line * 0.82, size - 8, {1, 1, 1});
    centredText(cr, face, second, size / 2.0, top + line * 1.5, line * 0.78, size - 8, {1, 0.9, 0.55});
}

// The colour of the hair a name gives: the model's own where the pack has it.
Rgb hairOf(const std::string& name) {
    // A colour found for the full name wins; the colour word in the name is only the fallback.
    const std::optional<std::uint32_t> model = placeholderavatars::partColour(name);
    return model ? rgb(*model) : hairColour(name);
}

// The material number of a name ("m2" -> 2; 1 without one).
int materialNumber(const IconName& parsed) {
    // The result is at least 1, also for text that is not a number, so callers can use it minus
    // one as a count of shading steps that is never negative.
    return parsed.material.size() > 1 ? std::max(1, std::atoi(parsed.material.c_str() + 1)) : 1;
}

// Hair drawn behind and over a face at (cx, cy) of radius r, shaped by the hair words of `name`.
void drawHair(cairo_t* cr, const std::string& name, Rgb hair, double cx, double cy, double r, bool behind) {
    // How far the hair hangs beside the face, in radii. "shoulder" is tested before "ear", so a
    // name holding both gets the longer hair. The function is called twice for one head: with
    // `behind` before the face is painted and without it after, so that the face lies between the
    // two layers.
    const double length = hasWord(name, "shoulder") ? 1.25 : hasWord(name, "ear") ? 0.75 : 0.25;
    if (behind) {
        // A half disc over the head and a block below it, both wider than the face, are filled as
        // one path; what shows beside the face is the hair.
        cairo_arc(cr, cx, cy - r * 0.1, r * 1.18, k_pi, 2 * k_pi);
        cairo_rectangle(cr, cx - r * 1.18, cy - r * 0.1, r * 2.36, r * length);
        setColour(cr, hair);
        cairo_fill(cr);
        if (hasWord(name, "curly") || hasWord(name, "wavy")) {  // bumps along the sides
            const int bumps = hasWord(name, "curly") ? 5 : 3;
            for (int side = -1; side <= 1; side += 2)
                for (int k = 0; k < bumps; ++k) {
                    // The bumps start 0.2 r above the centre and spread over the hair's length:
                    // curly hair to the ears has five, 0.95 r / 5 = 0.19 r apart, close enough to
                    // overlap.
                    cairo_arc(cr, cx + side * r * 1.15, cy - r * 0.2 + k * r * (length + 0.2) / bumps, r * 0.2, 0,
                              2 * k_pi);
                    setColour(cr, hair);
                    cairo_fill(cr);
                }
        }
        if (hasWord(name, "tied")) {  // a knot on top
            cairo_arc(cr, cx + r * 0.8, cy - r * 1.15, r * 0.32, 0, 2 * k_pi);
            setColour(cr, hair);
            cairo_fill(cr);
        }
        return;
    }
    if (hasWord(name, "punk")) {  // spikes
        for (int k = -2; k <= 2; ++k) {
            // Five triangles 0.3 r wide stand side by side from -0.75 r to 0.75 r. The cap drawn
            // next covers their feet.
            cairo_move_to(cr, cx + k * r * 0.3 - r * 0.15, cy - r * 0.85);
            cairo_line_to(cr, cx + k * r * 0.3, cy - r * 1.55);
            cairo_line_to(cr, cx + k * r * 0.3 + r * 0.15, cy - r * 0.85);
            cairo_close_path(cr);
        }
        setColour(cr, hair);
        cairo_fill(cr);
    }
    // Closing the arc cuts the circle with a straight line, which becomes the fringe. It lies
    // about 0.49 r above the centre, clear of the eyes, whose tops reach 0.2 r.
    cairo_arc(cr, cx, cy - r * 0.35, r * 0.9, k_pi * 1.05, k_pi * 1.95);
    cairo_close_path(cr);
    setColour(cr, hair);
    cairo_fill(cr);
}

}  // namespace

RgbaPicture Painter::headIcon(int size, const std::string& name, const std::string& caption,
                              const std::string& subcaption) const {
    return headIcon(size, name, caption, subcaption, FacePose{});
}

// The layers must keep their order: background, hair behind, skin, eyes, mouth, hair in front,
// caption. `name` decides gender, head, hair and material; `pose` only changes the eyes and the
// mouth.
RgbaPicture Painter::headIcon(int size, const std::string& name, const std::string& caption,
                              const std::string& subcaption, const FacePose& pose) const {
    Canvas canvas(size, size);
    cairo_t* cr = canvas.cr();
    const IconName parsed = parseIconName(name);
    const bool bald = hasWord(name, "nohatbald");
    roundedRect(cr, 1, 1, size - 2, size - 2, size * 0.16);
    setColour(cr, parsed.female ? Rgb{0.55, 0.3, 0.55} : Rgb{0.25, 0.35, 0.6});
    cairo_fill(cr);
    // A caption takes the lower 30%, so the face moves up and shrinks. At size 100 it has centre
    // 40 and radius 22, ending at 62 above the strip's 70; without a caption it has centre 50 and
    // radius 26.
    const bool captioned = !caption.empty();
    const double cx = size / 2.0, cy = captioned ? size * 0.4 : size * 0.5, r = size * (captioned ? 0.22 : 0.26);
    // The hair of the name after its head ("chm_head0002_nohatshort0001_brw_mat0001": the hair
    // "chm_nohatshort0001_brw_mat0001"), in the model's colour where the pack has it.
    const std::string head = parsed.words.empty() ? std::string() : parsed.words.front();
    // Finds the underscore that follows the head word. With no words `head` is empty and the
    // search begins at the start of the name. If no underscore follows, the hair's name stays
    // empty.
    const std::size_t hairAt = name.find('_', name.find(head) + head.size());
    const std::string hairName =
        hairAt == std::string::npos ? std::string() : name.substr(0, name.find('_')) + name.substr(hairAt);
    // Each material after the first darkens the hair by 12%: material 1 leaves it as it is,
    // material 3 mixes in 24% black.
    const Rgb hair = mix(hairOf(hairName), {0, 0, 0}, 0.12 * (materialNumber(parsed) - 1));
    if (!bald) drawHair(cr, name, hair, cx, cy, r, true);
    // Skin tones by head number; the heads of the pack's figures (1 and 2) have the body's skin.
    const Rgb tones[5] = {
        {0.96, 0.8, 0.66}, {0.87, 0.66, 0.5}, {0.72, 0.52, 0.36}, {0.55, 0.38, 0.25}, {0.98, 0.86, 0.76}};
    // Skips the four letters of "head": "head0002" gives 2. A word of four letters or fewer gives
    // 0, which also stands for a missing number.
    const int headNumber = head.size() > 4 ? std::atoi(head.c_str() + 4) : 0;
    cairo_arc(cr, cx, cy, r, 0, 2 * k_pi);
    // Numbers other than 1 and 2 wrap over the five tones: head 5 takes the first, head 7 the
    // third.
    const Rgb skin = headNumber == 1 || headNumber == 2 ? rgb(placeholderavatars::skinColour(!parsed.female))
                                                        : tones[headNumber % 5];
    setColour(cr, skin);
    cairo_fill(cr);
    // 0 is fully open and 1 fully shut; values outside are pulled into that range.
    const double shut = std::clamp(pose.eyes, 0.0, 1.0);
    for (int side = -1; side <= 1; side += 2) {
        const double ex = cx + side * r * 0.38, ey = cy - r * 0.1;
        if (shut > 0) {  // the lids come down: the eye narrows to a line
            cairo_save(cr);
            cairo_translate(cr, ex, ey);
            // The lower limit leaves a thin line for a closed eye. It also keeps the scale away
            // from 0, which Cairo rejects by putting the whole context into an error state.
            cairo_scale(cr, 1.0, std::max(0.12, 1.0 - shut));
            cairo_arc(cr, 0, 0, r * 0.1, 0, 2 * k_pi);
            // Restoring drops the scaling but not the path, which is no part of Cairo's saved
            // state. The flattened eye can therefore be filled below by the same code as the round
            // one; the mouth uses the same trick.
            cairo_restore(cr);
        } else {
            cairo_arc(cr, ex, ey, r * 0.1, 0, 2 * k_pi);
        }
        cairo_set_source_rgb(cr, 0.15, 0.15, 0.2);
        cairo_fill(cr);
    }
    const double open = std::clamp(pose.mouth, 0.0, 1.0);
    if (open > 0) {  // talking: an open mouth under the smile's line
        cairo_save(cr);
        cairo_translate(cr, cx, cy + r * 0.42);
        // An opening just above 0 already shows a flat ellipse, 0.15 of its width high; a full one
        // reaches 0.7.
        cairo_scale(cr, 1.0, 0.15 + 0.55 * open);
        cairo_arc(cr, 0, 0, r * 0.3, 0, 2 * k_pi);
        cairo_restore(cr);
        cairo_set_source_rgb(cr, 0.35, 0.08, 0.1);
        cairo_fill(cr);
    }
    // y grows downwards, so these angles are the lower part of the circle, which curves up at both
    // ends as a smile.
    cairo_arc(cr, cx, cy + r * 0.15, r * 0.45, k_pi * 0.2, k_pi * 0.8);
    cairo_set_line_width(cr, size * 0.025);
    cairo_set_source_rgb(cr, 0.55, 0.2, 0.2);
    cairo_stroke(cr);
    if (!bald) drawHair(cr, name, hair, cx, cy, r, false);
    if (captioned) captionStrip(cr, m_bold, size, caption, subcaption);
    return canvas.picture();
}

// The first word after the gender is the category and picks the shape; further words vary it, such
// as "mini" or "boot". An unknown or missing category is drawn as hair.
RgbaPicture Painter::itemIcon(int size, const std::string& name) const {
    Canvas canvas(size, size);
    cairo_t* cr = canvas.cr();
    const IconName parsed = parseIconName(name);
    const std::string category = parsed.words.empty() ? std::string() : parsed.words.front();
    roundedRect(cr, 1, 1, size - 2, size - 2, size * 0.16);
    setColour(cr, parsed.female ? Rgb{0.42, 0.24, 0.44} : Rgb{0.2, 0.28, 0.48});
    cairo_fill(cr);
    // A pale disc behind the item, so that dark items read as well as light ones.
    cairo_arc(cr, size / 2.0, size / 2.0, size * 0.42, 0, 2 * k_pi);
    setColour(cr, parsed.female ? Rgb{0.93, 0.86, 0.93} : Rgb{0.85, 0.89, 0.96});
    cairo_fill(cr);
    // The item's colour: its model's where the pack has the item, else one of the name's own;
    // each further material a shade of its own.
    std::string item;
    // The material is left out of the joined words, so all materials of one item start from the
    // same colour and differ only by the shading below.
    for (const std::string& word : parsed.words) item += word;
    const int material = materialNumber(parsed);
    Rgb colour = colourOf(item, 0.6, 0.95);
    if (const std::optional<std::uint32_t> model = placeholderavatars::partColour(name)) colour = rgb(*model);
    // Material 1 keeps the colour, even ones go towards white and odd ones towards black, further
    // each time: material 2 mixes in 28% white, material 3 56% black.
    colour = mix(colour, material % 2 ? Rgb{0, 0, 0} : Rgb{1, 1, 1}, 0.28 * (material - 1));
    // The shapes are laid out on a grid of 100 units and scaled by this, so their numbers can be
    // read as percent of the size.
    const double s = size / 100.0;
    const double cx = size / 2.0;
    // Moves 10 to 64 down to 24 to 78, around the disc's middle. The shift stays in force to the
    // end, so the hair at the bottom of this method is moved as well.
    cairo_translate(cr, 0, 14 * s);  // the shapes below span 10 to 64: centred
    setColour(cr, colour);
    // A garment filled in its colour with a darker edge, so that a pale one shows on the disc.
    const auto fillOutlined = [&] {
        cairo_fill_preserve(cr);
        setColour(cr, mix(colour, {0, 0, 0}, 0.45));
        cairo_set_line_width(cr, 2.5 * s);
        cairo_stroke(cr);
    };
    if (category == "top") {  // a shirt
        cairo_move_to(cr, cx - 14 * s, 12 * s);
        cairo_line_to(cr, cx - 34 * s, 22 * s);
        cairo_line_to(cr, cx - 28 * s, 36 * s);
        cairo_line_to(cr, cx - 20 * s, 32 * s);
        cairo_line_to(cr, cx - 20 * s, 64 * s);
        cairo_line_to(cr, cx + 20 * s, 64 * s);
        cairo_line_to(cr, cx + 20 * s, 32 * s);
        cairo_line_to(cr, cx + 28 * s, 36 * s);
        cairo_line_to(cr, cx + 34 * s, 22 * s);
        cairo_line_to(cr, cx + 14 * s, 12 * s);
        // The neckline runs back to the very first point, so the outline is complete without
        // closing the path.
        cairo_curve_to(cr, cx + 8 * s, 20 * s, cx - 8 * s, 20 * s, cx - 14 * s, 12 * s);
        fillOutlined();
    } else if (category == "bot") {
        if (hasWord(name, "skirt")) {
            cairo_move_to(cr, cx - 16 * s, 12 * s);
            cairo_line_to(cr, cx + 16 * s, 12 * s);
            // The hem is wider than the waist and stands at 62, or at 44 for a mini skirt.
            cairo_line_to(cr, cx + 28 * s, hasWord(name, "mini") ? 44 * s : 62 * s);
            cairo_line_to(cr, cx - 28 * s, hasWord(name, "mini") ? 44 * s : 62 * s);
        } else {  // trousers, shorter for shorts
            // The hem's height is the only difference between the lengths; the legs part at 28,
            // above either hem.
            const double leg = hasWord(name, "short") || hasWord(name, "bermuda") ? 40 * s : 64 * s;
            cairo_move_to(cr, cx - 20 * s, 10 * s);
            cairo_line_to(cr, cx + 20 * s, 10 * s);
            cairo_line_to(cr, cx + 24 * s, leg);
            cairo_line_to(cr, cx + 4 * s, leg);
            cairo_line_to(cr, cx, 28 * s);
            cairo_line_to(cr, cx - 4 * s, leg);
            cairo_line_to(cr, cx - 24 * s, leg);
        }
        cairo_close_path(cr);
        fillOutlined();
    } else if (category == "foot") {  // a shoe, a boot when the name says so
        const double top = hasWord(name, "boot") ? 14 * s : 36 * s;
        cairo_move_to(cr, cx - 26 * s, top);
        cairo_line_to(cr, cx - 8 * s, top);
        cairo_line_to(cr, cx - 6 * s, 42 * s);
        cairo_curve_to(cr, cx + 20 * s, 44 * s, cx + 34 * s, 48 * s, cx + 34 * s, 60 * s);
        cairo_line_to(cr, cx - 28 * s, 60 * s);
        cairo_close_path(cr);
        fillOutlined();
    } else if (category == "eyes") {  // glasses, dark lenses for sunglasses
        // "noeyewear" still gets the rims, but faint and without a bridge, so the icon is not
        // empty.
        const bool none = hasWord(name, "noeyewear");
        const double lens = hasWord(name, "big") ? 14 * s : 10 * s;
        cairo_set_line_width(cr, 4 * s);
        for (int side = -1; side <= 1; side += 2) {
            // Without a new sub-path the second circle would be joined to the first by a line.
            cairo_new_sub_path(cr);
            cairo_arc(cr, cx + side * 18 * s, 36 * s, lens, 0, 2 * k_pi);
        }
        if (none) {
            cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, 0.35);
            cairo_stroke(cr);
        } else {
            if (hasWord(name, "sun")) {
                // The lenses are filled with the item's colour, which is still the source here;
                // the source then turns darker for the rims and the bridge.
                cairo_fill_preserve(cr);
                setColour(cr, mix(colour, {0, 0, 0}, 0.6));
            }
            cairo_stroke(cr);
            // The bridge joins the inner edges of the lenses, so it shortens as they grow: from -8
            // to 8 units for ordinary ones, -4 to 4 for big ones.
            cairo_move_to(cr, cx - 18 * s + lens, 36 * s);
            cairo_line_to(cr, cx + 18 * s - lens, 36 * s);
            cairo_stroke(cr);
        }
    } else {  // a hairstyle: the hair alone
        // Here the whole name is the hair's, so it is looked up as it stands, unlike in headIcon,
        // which has to cut the head out first. Both layers are drawn one after the other with no
        // face between them.
        const Rgb hair = mix(hairOf(name), {0, 0, 0}, 0.12 * (material - 1));
        drawHair(cr, name, hair, cx, 34 * s, 22 * s, true);
        drawHair(cr, name, hair, cx, 34 * s, 22 * s, false);
    }
    return canvas.picture();
}

// Draws a light tag that points left with a dark cross in it. The measures are fractions of the
// width and the height, so the shape stretches with the picture.
RgbaPicture Painter::backArrow(int width, int height) const {
    Canvas canvas(width, height);
    cairo_t* cr = canvas.cr();
    const double h = height, w = width;
    cairo_move_to(cr, w * 0.05, h * 0.5);
    cairo_line_to(cr, w * 0.35, h * 0.1);
    cairo_line_to(cr, w * 0.95, h * 0.1);
    cairo_line_to(cr, w * 0.95, h * 0.9);
    cairo_line_to(cr, w * 0.35, h * 0.9);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.95, 0.95, 0.98);
    cairo_fill(cr);
    cairo_set_line_width(cr, h * 0.12);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.3);
    cairo_move_to(cr, w * 0.5, h * 0.3);
    cairo_line_to(cr, w * 0.8, h * 0.7);
    cairo_move_to(cr, w * 0.8, h * 0.3);
    cairo_line_to(cr, w * 0.5, h * 0.7);
    cairo_stroke(cr);
    return canvas.picture();
}

RgbaPicture Painter::framePiece(int piece, int size, const Palette& palette, bool light) const {
    Canvas canvas(size, size);
    cairo_t* cr = canvas.cr();
    // Pieces are numbered 0 to 8 row by row: piece 5 is column 2, row 1.
    const int column = piece % 3, row = piece / 3;
    // Draw the whole frame on a 3x3 grid and keep the one cell, so the pieces join seamlessly.
    cairo_translate(cr, -column * size, -row * size);
    const double s = size * 3.0;
    roundedRect(cr, 1.5, 1.5, s - 3, s - 3, size * 0.8);
    const Rgb top = rgb(palette.top);
    // The light form is almost white and opaque, the dark one is a darkened palette colour that
    // lets a tenth of the background through.
    setColour(cr, light ? mix(top, {1, 1, 1}, 0.85) : mix(top, {0, 0, 0}, 0.3), light ? 1.0 : 0.9);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 3);
    setColour(cr, rgb(palette.accent));
    cairo_stroke(cr);
    return canvas.picture();
}

RgbaPicture Painter::checkBox(int size, bool ticked, const Palette& palette) const {
    Canvas canvas(size, size);
    cairo_t* cr = canvas.cr();
    roundedRect(cr, 2, 2, size - 4, size - 4, size * 0.2);
    setColour(cr, {0.95, 0.95, 0.97});
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2.5);
    setColour(cr, rgb(palette.accent));
    cairo_stroke(cr);
    if (ticked) {
        cairo_move_to(cr, size * 0.22, size * 0.52);
        cairo_line_to(cr, size * 0.42, size * 0.74);
        cairo_line_to(cr, size * 0.8, size * 0.26);
        cairo_set_line_width(cr, size * 0.12);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_source_rgb(cr, 0.1, 0.55, 0.2);
        cairo_stroke(cr);
    }
    return canvas.picture();
}

// Draws one step of a ring of eight dots in which the brightest dot travels clockwise and drags a
// fading tail.
RgbaPicture Painter::spinnerFrame(int size, int frame, int frames, const Palette& palette) const {
    Canvas canvas(size, size);
    cairo_t* cr = canvas.cr();
    const int dots = 8;
    for (int i = 0; i < dots; ++i) {
        const double angle = 2 * k_pi * i / dots;
        // Counts how many dots this one lies behind the brightest; the added `dots` keeps the
        // remainder from being negative. In frame 0 dot 0 gets 0 and full opacity, dot 7 gets 1
        // and about 0.89, dot 1 gets 7 and about 0.26. With more frames than dots the whole-number
        // division holds a step for several frames.
        const double lit = (((frame * dots / std::max(1, frames)) - i) % dots + dots) % dots;
        cairo_arc(cr, size / 2.0 + std::cos(angle) * size * 0.35, size / 2.0 + std::sin(angle) * size * 0.35,
                  size * 0.08, 0, 2 * k_pi);
        setColour(cr, rgb(palette.accent), 1.0 - lit / dots * 0.85);
        cairo_fill(cr);
    }
    return canvas.picture();
}

RgbaPicture Painter::sparkle(int size, int frame, int frames, const Palette& palette) const {
    Canvas canvas(size, size);
    cairo_t* cr = canvas.cr();
    // Starts at 1 / frames, so the first frame already shows something, and reaches 1 in the last.
    // The lower limit on `frames` avoids a division by zero.
    const double t = (frame + 1.0) / std::max(1, frames);  // 0 .. 1 over the animation
    const double c = size / 2.0;
    // The rays grow until t = 0.6 and then keep their full length.
    const double reach = size * 0.48 * std::min(1.0, 0.4 + t);
    // Full strength up to 0.7, then a straight fall: 0.65 at t = 0.85 and 0.3 in the last frame,
    // so the star does not vanish entirely.
    const double fade = t < 0.7 ? 1.0 : 1.0 - (t - 0.7) / 0.3 * 0.7;
    const int rays = 8;
    for (int i = 0; i < rays; ++i) {
        // Over the animation the star turns by an eighth of a circle, exactly the gap between two
        // rays.
        const double angle = 2 * k_pi * i / rays + t * k_pi / 4;
        const double length = reach * (i % 2 ? 0.6 : 1.0);
        const double side = size * 0.05;
        cairo_move_to(cr, c + std::cos(angle + k_pi / 2) * side, c + std::sin(angle + k_pi / 2) * side);
        cairo_line_to(cr, c + std::cos(angle) * length, c + std::sin(angle) * length);
        cairo_line_to(cr, c + std::cos(angle - k_pi / 2) * side, c + std::sin(angle - k_pi / 2) * side);
        cairo_close_path(cr);
        setColour(cr, mix(rgb(palette.accent), {1, 1, 1}, 0.4), 0.9 * fade);
        cairo_fill(cr);
    }
    cairo_arc(cr, c, c, size * 0.1, 0, 2 * k_pi);
    setColour(cr, {1, 1, 1}, fade);
    cairo_fill(cr);
    return canvas.picture();
}

RgbaPicture Painter::token(int size, std::uint32_t colour, const std::string& label) const {
    Canvas canvas(size, size);
    cairo_t* cr = canvas.cr();
    const Rgb base = rgb(colour);
    const double c = size / 2.0, r = size / 2.0 - 1.5;
    cairo_arc(cr, c, c, r, 0, 2 * k_pi);
    // The inner circle is set up and to the left, which places the highlight there and makes the
    // disc look like a ball. It lies wholly inside the outer circle, so the gradient covers the
    // disc.
    cairo_pattern_t* fill = cairo_pattern_create_radial(c - r * 0.35, c - r * 0.4, r * 0.1, c, c, r);
    stop(fill, 0, mix(base, {1, 1, 1}, 0.55));
    stop(fill, 0.6, base);
    stop(fill, 1, mix(base, {0, 0, 0}, 0.45));
    cairo_set_source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(fill);
    cairo_set_line_width(cr, std::max(1.5, size * 0.06));
    setColour(cr, {1, 1, 1}, 0.9);
    cairo_stroke(cr);
    if (!label.empty()) centredText(cr, m_bold, label, c, c, size * 0.5, size * 0.7, {1, 1, 1});
    return canvas.picture();
}

// Draws wedges that fade out from a bright core. An even number of rays alternates long and short
// all the way round; an odd one puts two long rays next to each other where the circle closes.
// With 0 rays only the core is drawn.
RgbaPicture Painter::burst(int size, int rays, const Palette& palette) const {
    Canvas canvas(size, size);
    cairo_t* cr = canvas.cr();
    const double c = size / 2.0, reach = size / 2.0 - 1;
    const Rgb light = mix(rgb(palette.accent), {1, 1, 1}, 0.35);
    for (int i = 0; i < rays; ++i) {
        const double angle = 2 * k_pi * i / rays;
        // Half a ray's angle. With 12 rays, 30 degrees apart, it is 6.75 degrees, so a ray covers
        // 13.5 and the gaps are a little wider than the rays.
        const double width = k_pi / rays * 0.45;
        const double length = reach * (i % 2 ? 0.72 : 1.0);
        cairo_move_to(cr, c, c);
        cairo_arc(cr, c, c, length, angle - width, angle + width);
        cairo_close_path(cr);
        // The gradient ends at this ray's own length, so short rays fade out at their tips just as
        // long ones do.
        cairo_pattern_t* ray = cairo_pattern_create_radial(c, c, 0, c, c, length);
        stop(ray, 0, light, 0.95);
        stop(ray, 1, rgb(palette.accent), 0.0);
        cairo_set_source(cr, ray);
        cairo_fill(cr);
        cairo_pattern_destroy(ray);
    }
    cairo_pattern_t* core = cairo_pattern_create_radial(c, c, 0, c, c, reach * 0.35);
    stop(core, 0, {1, 1, 1}, 0.9);
    stop(core, 1, light, 0.0);
    cairo_set_source(cr, core);
    cairo_arc(cr, c, c, reach * 0.35, 0, 2 * k_pi);
    cairo_fill(cr);
    cairo_pattern_destroy(core);
    return canvas.picture();
}

// The band is transparent at its top and bottom edges and strongest in the middle, so it can lie
// over another picture without a visible border.
RgbaPicture Painter::lightBand(int width, int height, const Palette& palette) const {
    Canvas canvas(width, height);
    cairo_t* cr = canvas.cr();
    const Rgb top = rgb(palette.top), accent = rgb(palette.accent);
    cairo_pattern_t* band = cairo_pattern_create_linear(0, 0, 0, height);
    stop(band, 0, top, 0.0);
    stop(band, 0.3, mix(top, accent, 0.25), 0.75);
    stop(band, 0.5, mix(top, accent, 0.45), 0.85);
    stop(band, 0.7, mix(top, accent, 0.25), 0.75);
    stop(band, 1, top, 0.0);
    cairo_set_source(cr, band);
    cairo_paint(cr);
    cairo_pattern_destroy(band);
    for (double y : {height * 0.22, height * 0.78}) {  // two thin lines of light along it
        cairo_rectangle(cr, 0, y - 1.5, width, 3);
        setColour(cr, accent, 0.8);
        cairo_fill(cr);
    }
    return canvas.picture();
}

RgbaPicture Painter::halo(int width, int height, const Palette& palette) const {
    Canvas canvas(width, height);
    cairo_t* cr = canvas.cr();
    const Rgb accent = rgb(palette.accent), light = mix(accent, {1, 1, 1}, 0.5);
    cairo_save(cr);
    cairo_translate(cr, width / 2.0, height / 2.0);
    // Circle and gradient are both given in unit size and become ellipses together. The source has
    // to be set while the scaling is in force, because Cairo ties a pattern to the coordinates of
    // that moment.
    cairo_scale(cr, width / 2.0, height / 2.0);  // a unit circle fills the picture
    cairo_pattern_t* glow = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    stop(glow, 0, light, 0.85);
    stop(glow, 0.35, accent, 0.5);
    stop(glow, 1, accent, 0.0);
    cairo_set_source(cr, glow);
    cairo_arc(cr, 0, 0, 1, 0, 2 * k_pi);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    cairo_restore(cr);
    return canvas.picture();
}

namespace {

const Rgb k_gold{0.96, 0.77, 0.26}, k_paleGold{1.0, 0.93, 0.62}, k_darkGold{0.55, 0.36, 0.06};

// Fills the current path with gold that is lighter at (x0, y0) and darker at (x1, y1), and
// strokes it with a dark rim `rim` wide (none for 0).
void fillGoldAlong(cairo_t* cr, double x0, double y0, double x1, double y1, double rim) {
    cairo_pattern_t* gold = cairo_pattern_create_linear(x0, y0, x1, y1);
    stop(gold, 0, k_paleGold);
    stop(gold, 0.45, k_gold);
    stop(gold, 1, k_darkGold);
    cairo_set_source(cr, gold);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(gold);
    if (rim <= 0) {
        // The fill kept the path, so it is dropped here. Both ways out leave an empty path, unlike
        // fillShaded, which leaves it for the caller.
        cairo_new_path(cr);
        return;
    }
    cairo_set_line_width(cr, rim);
    setColour(cr, mix(k_darkGold, {0, 0, 0}, 0.3), 0.9);
    cairo_stroke(cr);
}

// The same from the left (x0) to the right (x1).
void fillGold(cairo_t* cr, double x0, double x1, double rim) { fillGoldAlong(cr, x0, 0, x1, 0, rim); }

// A rounded plate over the whole picture: a gold bevel `bevel` wide (light above, dark below,
// with a dark rim `rim` wide, none for 0) round a deep blue middle.
void goldBevelledPlate(cairo_t* cr, int width, int height, double radius, double bevel, double innerRadius,
                       double rim) {
    roundedRect(cr, 1, 1, width - 2, height - 2, radius);
    fillGoldAlong(cr, 0, 0, 0, height, rim);
    // The gold covers the whole plate and the blue is painted over it, so the bevel is simply the
    // part left uncovered. The inner radius is passed on its own, as the inner corners need a
    // smaller one to follow the outer.
    roundedRect(cr, bevel, bevel, width - 2 * bevel, height - 2 * bevel, innerRadius);
    cairo_pattern_t* inside = cairo_pattern_create_linear(0, bevel, 0, height - bevel);
    stop(inside, 0, {0.05, 0.08, 0.25});
    stop(inside, 1, {0.12, 0.18, 0.45});
    cairo_set_source(cr, inside);
    cairo_fill(cr);
    cairo_pattern_destroy(inside);
}

void drawRosette(cairo_t* cr, double cx, double cy, double r) {
    // Two ribbon tails with notched ends, then the pleated rim, the gold disc and its star.
    const Rgb ribbon{0.78, 0.16, 0.24};
    for (int side : {-1, 1}) {
        // The tails reach 1.75 r below the centre, far more than the rim reaches above it, so a
        // caller that wants the whole rosette centred has to place it higher.
        const double x0 = cx + side * r * 0.2, x1 = cx + side * r * 0.75, bottom = cy + r * 1.75;
        cairo_move_to(cr, x0 - r * 0.28, cy);
        cairo_line_to(cr, x0 + r * 0.28, cy);
        cairo_line_to(cr, x1 + r * 0.3, bottom);
        cairo_line_to(cr, x1, bottom - r * 0.25);
        cairo_line_to(cr, x1 - r * 0.3, bottom);
        cairo_close_path(cr);
        cairo_pattern_t* fill = cairo_pattern_create_linear(x0, cy, x1, bottom);
        stop(fill, 0, mix(ribbon, {1, 1, 1}, 0.2));
        stop(fill, 1, mix(ribbon, {0, 0, 0}, 0.35));
        cairo_set_source(cr, fill);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(fill);
        cairo_set_line_width(cr, 1.5);
        setColour(cr, mix(ribbon, {0, 0, 0}, 0.5));
        cairo_stroke(cr);
    }
    for (int k = 0; k < 18; ++k) {
        // Eighteen circles of radius 0.2 r stand about 0.3 r apart, so they overlap into one ring
        // with a scalloped edge. The gold disc then covers the hole in the middle.
        const double a = 2 * k_pi * k / 18;
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx + r * 0.86 * std::cos(a), cy + r * 0.86 * std::sin(a), r * 0.2, 0, 2 * k_pi);
    }
    setColour(cr, mix(ribbon, {1, 1, 1}, 0.1));
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, r * 0.84, 0, 2 * k_pi);
    fillGold(cr, cx - r, cx + r, 2);
    cairo_arc(cr, cx, cy, r * 0.6, 0, 2 * k_pi);
    setColour(cr, {0.1, 0.16, 0.45});
    cairo_fill(cr);
    starPath(cr, cx, cy + r * 0.04, r * 0.5, r * 0.2);
    fillGold(cr, cx - r * 0.5, cx + r * 0.5, 1);
}

void drawTrophy(cairo_t* cr, double cx, double cy, double r) {
    // The parts are placed downwards from here. The foot ends 1.85 r below the top, so the trophy
    // reaches from 0.95 r above the centre to 0.9 r below it.
    const double top = cy - r * 0.95, rimHalf = r * 0.72;
    // The handles behind the cup, then the cup, its neck and its foot.
    cairo_set_line_width(cr, r * 0.14);
    for (int side : {-1, 1}) {
        cairo_new_sub_path(cr);
        // Each side draws the half circle that faces outwards, left or right; the cup painted
        // afterwards covers the ends.
        cairo_arc(cr, cx + side * rimHalf, top + r * 0.45, r * 0.32, side < 0 ? k_pi / 2 : -k_pi / 2,
                  side < 0 ? 3 * k_pi / 2 : k_pi / 2);
        setColour(cr, k_darkGold);
        cairo_stroke(cr);
    }
    cairo_move_to(cr, cx - rimHalf, top);
    cairo_line_to(cr, cx + rimHalf, top);
    cairo_curve_to(cr, cx + rimHalf, top + r * 0.9, cx + r * 0.3, top + r * 1.15, cx + r * 0.12, top + r * 1.2);
    cairo_line_to(cr, cx - r * 0.12, top + r * 1.2);
    cairo_curve_to(cr, cx - r * 0.3, top + r * 1.15, cx - rimHalf, top + r * 0.9, cx - rimHalf, top);
    cairo_close_path(cr);
    fillGold(cr, cx - rimHalf, cx + rimHalf, 2);
    cairo_rectangle(cr, cx - r * 0.1, top + r * 1.2, r * 0.2, r * 0.35);
    fillGold(cr, cx - r * 0.1, cx + r * 0.1, 1.5);
    roundedRect(cr, cx - r * 0.5, top + r * 1.55, r, r * 0.3, r * 0.06);
    fillGold(cr, cx - r * 0.5, cx + r * 0.5, 1.5);
    starPath(cr, cx, top + r * 0.45, r * 0.26, r * 0.11);
    setColour(cr, {1, 1, 1}, 0.9);
    cairo_fill(cr);
    // A glint down the cup's left side.
    cairo_move_to(cr, cx - rimHalf * 0.7, top + r * 0.12);
    cairo_curve_to(cr, cx - rimHalf * 0.7, top + r * 0.6, cx - r * 0.4, top + r * 0.85, cx - r * 0.25, top + r * 0.95);
    cairo_set_line_width(cr, r * 0.06);
    setColour(cr, {1, 1, 1}, 0.6);
    cairo_stroke(cr);
}

}  // namespace

RgbaPicture Painter::awardCard(int width, int height, Emblem emblem, const std::string& banner) const {
    Canvas canvas(width, height);
    cairo_t* cr = canvas.cr();
    const Palette palette = paletteFor(0);
    const Rgb top = rgb(palette.top);
    const double r = std::min(width, height) * 0.1;
    roundedRect(cr, 3, 3, width - 6, height - 6, r);
    fillShaded(cr, height, top, 0.18, 0.45, 0.96);
    cairo_set_line_width(cr, 4);
    setColour(cr, k_gold);
    cairo_stroke(cr);
    roundedRect(cr, 9, 9, width - 18, height - 18, r * 0.7);
    cairo_set_line_width(cr, 1.2);
    setColour(cr, k_paleGold, 0.5);
    cairo_stroke(cr);
    // A spotlight behind the emblem.
    const double cx = width / 2.0, cy = height * 0.4, size = std::min(width * 0.3, height * 0.26);
    cairo_pattern_t* light = cairo_pattern_create_radial(cx, cy, 0, cx, cy, size * 2);
    stop(light, 0, k_paleGold, 0.45);
    stop(light, 1, k_paleGold, 0.0);
    cairo_set_source(cr, light);
    cairo_arc(cr, cx, cy, size * 2, 0, 2 * k_pi);
    cairo_fill(cr);
    cairo_pattern_destroy(light);
    // The rosette is raised to make up for its tails. They still run behind the banner: at 600 by
    // 400 they end at about 311 while the band starts at 288, so the banner has to be drawn after
    // the emblem.
    if (emblem == Emblem::Rosette) drawRosette(cr, cx, cy - size * 0.3, size);
    else drawTrophy(cr, cx, cy, size);
    // The banner: a red band with the word in gold.
    const double bandHeight = height * 0.16, bandTop = height * 0.8 - bandHeight / 2;
    roundedRect(cr, width * 0.1, bandTop, width * 0.8, bandHeight, bandHeight * 0.3);
    cairo_pattern_t* band = cairo_pattern_create_linear(0, bandTop, 0, bandTop + bandHeight);
    stop(band, 0, {0.86, 0.22, 0.28});
    stop(band, 1, {0.5, 0.06, 0.12});
    cairo_set_source(cr, band);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(band);
    cairo_set_line_width(cr, 1.5);
    setColour(cr, k_gold);
    cairo_stroke(cr);
    centredText(cr, m_bold, banner, cx, bandTop + bandHeight / 2, bandHeight * 0.62, width * 0.7, k_paleGold);
    return canvas.picture();
}

RgbaPicture Painter::coinStacks(int width, int height) const {
    Canvas canvas(width, height);
    cairo_t* cr = canvas.cr();
    const double rx = width * 0.16, ry = rx * 0.36, thick = ry * 0.72;
    // Back stacks first, a little higher; the front one last.
    const struct {
        double x, base;
        int coins;
    } stacks[] = {{0.24, 0.8, 7}, {0.76, 0.82, 6}, {0.5, 0.93, 9}};
    ellipsePath(cr, width * 0.5, height * 0.93, width * 0.46, height * 0.06);  // their shadow
    setColour(cr, {0, 0, 0}, 0.35);
    cairo_fill(cr);
    for (const auto& s : stacks) {
        const double x = width * s.x;
        double y = height * s.base - ry;
        // Coins are laid from the bottom up, each covering part of the one below. The loop moves y
        // once more after the last coin, which puts it exactly at that coin's upper face, where
        // the code after the loop needs it.
        for (int c = 0; c < s.coins; ++c, y -= thick) {
            cairo_save(cr);
            cairo_translate(cr, x, y);
            cairo_scale(cr, rx, ry);
            // Drawn in units of rx and ry.
            cairo_arc(cr, 0, 0, 1, 0, k_pi);  // the coin's edge: its lower half and the band over it
            cairo_line_to(cr, -1, -thick / ry);
            // Runs back along the same lower half, one thickness higher, so the shape is a curved
            // band and not a full ellipse.
            cairo_arc_negative(cr, 0, -thick / ry, 1, k_pi, 0);
            cairo_close_path(cr);
            // The scaling ends before the painting, so the rim has the same width all round
            // instead of being flattened with the coin.
            cairo_restore(cr);
            fillGold(cr, x - rx, x + rx, 1);
        }
        ellipsePath(cr, x, y, rx, ry);  // the top coin's face with its raised rim
        // The gradient's range is moved to the left of the one used for the edges, so the face
        // stands out from them.
        fillGold(cr, x - rx * 1.2, x + rx * 0.6, 1);
        ellipsePath(cr, x, y, rx * 0.72, ry * 0.72);
        cairo_set_line_width(cr, 1.2);
        setColour(cr, k_darkGold, 0.8);
        cairo_stroke(cr);
    }
    return canvas.picture();
}

RgbaPicture Painter::banknotes(int width, int height) const {
    Canvas canvas(width, height);
    cairo_t* cr = canvas.cr();
    const double w = width * 0.72, h = height * 0.5;
    const Rgb green{0.36, 0.66, 0.38}, dark{0.1, 0.32, 0.14};
    const double turns[] = {-0.3, -0.12, 0.08};
    for (std::size_t i = 0; i < std::size(turns); ++i) {
        cairo_save(cr);
        // Transformations apply to the shape in reverse order: the note is shifted so that its
        // middle is at the origin, turned, then moved to its place. All three notes thus turn
        // about one common centre.
        cairo_translate(cr, width * 0.5, height * 0.58);
        cairo_rotate(cr, turns[i]);
        cairo_translate(cr, -w / 2, -h / 2);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_pattern_t* paper = cairo_pattern_create_linear(0, 0, w, h);
        stop(paper, 0, mix(green, {1, 1, 1}, 0.35));
        stop(paper, 1, green);
        cairo_set_source(cr, paper);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(paper);
        cairo_set_line_width(cr, 1.5);
        setColour(cr, dark);
        cairo_stroke(cr);
        cairo_rectangle(cr, w * 0.06, h * 0.12, w * 0.88, h * 0.76);
        cairo_set_line_width(cr, 1);
        setColour(cr, dark, 0.7);
        cairo_stroke(cr);
        ellipsePath(cr, w / 2, h / 2, h * 0.5, h * 0.36);
        setColour(cr, mix(green, {1, 1, 1}, 0.55));
        cairo_fill_preserve(cr);
        setColour(cr, dark);
        cairo_stroke(cr);
        centredText(cr, m_bold, "$", w / 2, h / 2, h * 0.5, w * 0.3, dark);
        // Only the last note, which lies on top, gets the band. It is drawn under the same
        // rotation and overlaps the note by 1 above and below.
        if (i + 1 == std::size(turns)) {  // the paper band round the bundle
            cairo_rectangle(cr, w * 0.22, -1, w * 0.12, h + 2);
            setColour(cr, {0.95, 0.9, 0.75});
            cairo_fill_preserve(cr);
            setColour(cr, k_darkGold, 0.8);
            cairo_stroke(cr);
        }
        cairo_restore(cr);
    }
    return canvas.picture();
}

RgbaPicture Painter::plaque(int width, int height, const std::string& label) const {
    Canvas canvas(width, height);
    cairo_t* cr = canvas.cr();
    const double r = std::min(width, height) * 0.18, frame = 7;
    goldBevelledPlate(cr, width, height, r, frame, r * 0.6, 0);
    for (double x : {frame + 8.0, width - frame - 8.0})  // a rivet at each end
        for (double y : {height * 0.3, height * 0.7}) {
            cairo_arc(cr, x, y, 2.5, 0, 2 * k_pi);
            setColour(cr, k_gold, 0.9);
            cairo_fill(cr);
        }
    // The label stands near the upper edge and may take half the width, which leaves the middle of
    // the plate free. At height 120 it is centred at 19 with size 15.6.
    centredText(cr, m_bold, label, width / 2.0, frame + height * 0.1, height * 0.13, width * 0.5, k_gold);
    return canvas.picture();
}

// Starts from a finished panel and lays a dark inner field over it. The captures by reference hold
// because drawOver runs the callback before it returns.
RgbaPicture Painter::scoreCard(int width, int height, const Palette& palette) const {
    return drawOver(panel(width, height, palette), [&](cairo_t* cr) {
        const double inset = std::max(6.0, height * 0.1), r = std::min(width, height) * 0.08;
        roundedRect(cr, inset, inset, width - 2 * inset, height - 2 * inset, r);
        setColour(cr, mix(rgb(palette.top), {0, 0, 0}, 0.6), 0.85);
        cairo_fill(cr);
    });
}

RgbaPicture Painter::countdownDial(int size, int ticks) const {
    Canvas canvas(size, size);
    cairo_t* cr = canvas.cr();
    // At size 100 the gold ring has radius 49 and the face 41; the lower limit of 5 keeps the ring
    // visible on small dials.
    const double c = size / 2.0, rim = size / 2.0 - 1, face = rim - std::max(5.0, size * 0.08);
    cairo_arc(cr, c, c, rim, 0, 2 * k_pi);
    fillGoldAlong(cr, 0, 0, size, size, 1.5);
    cairo_arc(cr, c, c, face, 0, 2 * k_pi);
    cairo_pattern_t* inside = cairo_pattern_create_radial(c, c - face * 0.3, face * 0.1, c, c, face);
    stop(inside, 0, {0.16, 0.24, 0.55});
    stop(inside, 1, {0.03, 0.05, 0.18});
    cairo_set_source(cr, inside);
    cairo_fill(cr);
    cairo_pattern_destroy(inside);
    // A mark for each second from the top, clockwise; the first one longer.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int t = 0; t < ticks; ++t) {
        // Subtracting a quarter turn puts the first mark at the top, and since y grows downwards,
        // larger angles go clockwise: with 12 ticks, number 3 has angle 0 and points right. With
        // no ticks the loop does not run, so nothing is divided by zero.
        const double angle = 2 * k_pi * t / ticks - k_pi / 2;
        const double from = face * (t == 0 ? 0.74 : 0.8), to = face * 0.92;
        cairo_move_to(cr, c + from * std::cos(angle), c + from * std::sin(angle));
        cairo_line_to(cr, c + to * std::cos(angle), c + to * std::sin(angle));
        cairo_set_line_width(cr, t == 0 ? 3.5 : 2.5);
        setColour(cr, k_paleGold, 0.95);
        cairo_stroke(cr);
    }
    cairo_arc(cr, c, c, face * 0.68, 0, 2 * k_pi);
    cairo_set_line_width(cr, 1.5);
    setColour(cr, k_gold, 0.4);
    cairo_stroke(cr);
    // Gloss over the face's upper half.
    ellipsePath(cr, c, c - face * 0.45, face * 0.75, face * 0.4);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.1);
    cairo_fill(cr);
    return canvas.picture();
}

RgbaPicture Painter::countdownPlate(int width, int height, int middle, const std::string& left,
                                    const std::string& right) const {
    Canvas canvas(width, height);
    cairo_t* cr = canvas.cr();
    const double r = height * 0.35, bevel = std::max(4.0, height * 0.09);
    goldBevelledPlate(cr, width, height, r, bevel, r * 0.7, 1.5);
    // `middle` is the width kept free in the centre. At 400 by 60 with middle 100 each side has
    // 150, the bevel is 5.4 and a text may be 134.6 wide; the texts are centred at 79.7 and 320.3,
    // mirrored and 2 nearer the middle than the centre of their room.
    const double side = (width - middle) / 2.0;
    const double size = height * 0.3, room = side - bevel - 10;
    centredText(cr, m_bold, left, bevel + (side - bevel) / 2 + 2, height / 2.0, size, room, k_gold);
    centredText(cr, m_bold, right, width - bevel - (side - bevel) / 2 - 2, height / 2.0, size, room, k_gold);
    return canvas.picture();
}

// Returns a new picture of the same size and leaves `base` untouched. A positive `shiftDown` moves
// the base down and a negative one up; rows that leave the picture are lost and those laid bare
// stay transparent. Only the base is moved, not what `draw` adds.
RgbaPicture Painter::drawOver(const RgbaPicture& base, const std::function<void(cairo_t*)>& draw, int shiftDown) const {
    Canvas canvas(base.width, base.height);
    cairo_surface_t* surface = cairo_get_target(canvas.cr());
    // Cairo asks for a flush before its pixels are changed directly, and for
    // cairo_surface_mark_dirty afterwards, so that it does not go on with an outdated view of
    // them.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Both limits keep the source row y - shiftDown inside the base. For height 10, a shift of 3
    // fills rows 3 to 9 from 0 to 6, and a shift of -3 fills rows 0 to 6 from 3 to 9.
    for (int y = std::max(0, shiftDown); y < base.height && y - shiftDown < base.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < base.width; ++x) {
            const std::uint8_t* p = &base.pixels[(static_cast<std::size_t>(y - shiftDown) * base.width + x) * 4];
            const unsigned a = p[3];
            // The reverse of the division in Canvas::picture, rounded: 200 at alpha 128 gives 100.
            // Opaque pixels keep their exact value, and a colour never exceeds its alpha, as
            // Cairo's format requires.
            auto premultiply = [a](unsigned c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (premultiply(p[0]) << 16) | (premultiply(p[1]) << 8) | premultiply(p[2]);
        }
    }
    cairo_surface_mark_dirty(surface);
    // The context is valid only during this call and must not be kept by the callback.
    draw(canvas.cr());
    return canvas.picture();
}

// Gives code that holds only a context, such as a drawOver callback, the same fitted and shadowed
// text as the methods here. (x, y) is the middle of the text, not the start of its baseline.
void Painter::boldText(cairo_t* cr, const std::string& text, double x, double y, double size, double maxWidth,
                       std::uint32_t colour) const {
    centredText(cr, m_bold, text, x, y, size, maxWidth, rgb(colour));
}

}  // namespace content
