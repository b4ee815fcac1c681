// The boxes' pictures: a sans font rendered with FreeType, the picture they are drawn into, and
// the four stock icons.
#include "Win32/DialogInternal.h"
#include "Win32/Utf.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>

namespace win32::dialog {

// ---------------------------------------------------------------------------------------------
// Canvas

Canvas::Canvas(int w, int h, std::uint32_t background)
    : width(std::max(w, 0)), height(std::max(h, 0)), pixels(static_cast<std::size_t>(width) * height, background) {}

// Clips the rectangle to the picture first, so one that hangs over an edge paints only its visible
// part. The right and bottom edges are exclusive, as is usual for a RECT.
void Canvas::fill(const RECT& area, std::uint32_t color) {
    const int left = std::max<int>(area.left, 0), right = std::min<int>(area.right, width);
    const int top = std::max<int>(area.top, 0), bottom = std::min<int>(area.bottom, height);
    for (int y = top; y < bottom; ++y)
        std::fill_n(&pixels[static_cast<std::size_t>(y) * width + left], std::max(right - left, 0), color);
}

void Canvas::blend(int x, int y, std::uint32_t color, int coverage) {
    if (x < 0 || y < 0 || x >= width || y >= height || coverage <= 0) return;
    std::uint32_t& p = pixels[static_cast<std::size_t>(y) * width + x];
    // Full coverage copies the colour whole, without the mixing arithmetic; dottedFrame relies on
    // this to set plain pixels with the bounds check above.
    if (coverage >= 255) {
        p = color;
        return;
    }
    // Mixes blue, green and red in turn and leaves the unused top byte zero. A channel at 200
    // going to 100 with coverage 51 becomes 200 + (-100 * 51 / 255) = 180.
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int from = static_cast<int>((p >> shift) & 0xFF), to = static_cast<int>((color >> shift) & 0xFF);
        out |= static_cast<std::uint32_t>(from + (to - from) * coverage / 255) << shift;
    }
    p = out;
}

// The four strips lie inside the rectangle and overlap at the corners, which is harmless because
// fill overwrites instead of mixing.
void Canvas::frame(const RECT& area, std::uint32_t color, int thickness) {
    fill(RECT{area.left, area.top, area.right, area.top + thickness}, color);
    fill(RECT{area.left, area.bottom - thickness, area.right, area.bottom}, color);
    fill(RECT{area.left, area.top, area.left + thickness, area.bottom}, color);
    fill(RECT{area.right - thickness, area.top, area.right, area.bottom}, color);
}

// Goes through blend and not the pixel array, so parts of the outline outside the picture are
// skipped one pixel at a time.
void Canvas::dottedFrame(const RECT& area, std::uint32_t color) {
    for (int x = area.left; x < area.right; x += 2) {
        blend(x, area.top, color, 255);
        blend(x, area.bottom - 1, color, 255);
    }
    for (int y = area.top; y < area.bottom; y += 2) {
        blend(area.left, y, color, 255);
        blend(area.right - 1, y, color, 255);
    }
}

// ---------------------------------------------------------------------------------------------
// Text

std::u32string codePoints(std::u16string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        // A high surrogate counts only when a low one follows. The pair D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, and the extra ++i steps over the second half.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            out += static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            // An unpaired surrogate uses up just its own unit, so the character after it is still
            // read normally.
            out += U'\uFFFD';
        } else {
            out += u;
        }
    }
    return out;
}

std::u32string codePointsOfUtf8(std::string_view text) {
    std::u32string out;
    // The loop has no step of its own: decodeUtf8 gets `pos` by reference and has to move it
    // forward.
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = utf::decodeUtf8(text, pos);
        out += (c >= 0xD800 && c < 0xE000) ? U'\uFFFD' : c;
    }
    return out;
}

// A rendered character in whole pixels: `left` and `top` place the bitmap relative to the pen and
// the baseline (`top` counts upwards), `advance` moves the pen on. `coverage` holds width * rows
// bytes with no padding between rows, and is empty for a glyph without a picture.
struct Font::Glyph {
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::vector<std::uint8_t> coverage;
};

struct Font::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    mutable std::unordered_map<char32_t, Glyph> glyphs;
    // The face goes before the library that made it, since FT_Done_FreeType would destroy the face
    // too. Either may be null when atSize gave up half way.
    ~Face() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

// Where Debian and its neighbours keep a sans font; the first one present is used.
const char* const k_regularFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
};
// Tried from top to bottom, like the regular list. Keep the families in the same order in both, so
// that bold and regular text match where a family has both files installed.
const char* const k_boldFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSansBold.ttf",
};

// Rounds a 26.6 fixed-point length (64 units a pixel) up to whole pixels: 64 gives 1, 65 gives 2.
int ceil26(FT_Pos value) { return static_cast<int>((value + 63) >> 6); }

}  // namespace

Font::Font(std::unique_ptr<Face> face, int pixels) : m_face(std::move(face)) {
    // The size must be set before the metrics are read and before any glyph is loaded. It stays
    // fixed for the life of the Font, which is why the glyph cache needs only the character as its
    // key.
    FT_Set_Pixel_Sizes(m_face->face, 0, static_cast<FT_UInt>(pixels));
    const FT_Size_Metrics& metrics = m_face->face->size->metrics;
    m_ascent = ceil26(metrics.ascender);
    // FreeType gives the descender as a negative number below the baseline, hence the minus sign.
    m_height = m_ascent + ceil26(-metrics.descender);
    int total = 0;
    // glyph() expects m_lock to be held, and the averaging loop fills the cache with the 52
    // letters.
    std::lock_guard guard(m_lock);
    for (char32_t c = U'A'; c <= U'Z'; ++c) total += glyph(c).advance + glyph(c + (U'a' - U'A')).advance;
    // Adding half the divisor rounds to nearest: a total of 400 gives 426 / 52 = 8, where plain
    // division would give 7.
    m_averageWidth = (total + 26) / 52;
}

Font::~Font() = default;

// Answers one shared Font for each size and weight. The lock covers the whole lookup and creation,
// so two threads asking for the same font cannot build it twice. Each Font owns its own FreeType
// library and face, so its m_lock alone is enough to guard them.
std::shared_ptr<Font> Font::atSize(int pixels, bool bold) {
    static std::mutex lock;
    // The map is never deleted, so the cached fonts last until the process ends.
    static auto* fonts = new std::map<std::pair<int, bool>, std::shared_ptr<Font>>;
    static bool reported = false;
    std::lock_guard guard(lock);
    // This inserts an empty slot for a new key. A failed attempt leaves it empty, so a later call
    // tries again.
    auto& slot = (*fonts)[{pixels, bold}];
    if (slot) return slot;
    auto face = std::make_unique<Face>();
    if (FT_Init_FreeType(&face->library) != 0) {
        face->library = nullptr;
        return nullptr;
    }
    for (const char* file : bold ? k_boldFiles : k_regularFiles) {
        if (FT_New_Face(face->library, file, 0, &face->face) == 0) break;
        // Keeps a failed open from leaving a handle that the check below or ~Face would take for a
        // real face.
        face->face = nullptr;
    }
    if (!face->face) {
        if (!reported) std::fprintf(stderr, "win32 dialog: no sans font file found (DejaVu Sans, Liberation Sans)\n");
        reported = true;
        return nullptr;
    }
    slot.reset(new Font(std::move(face), pixels));
    return slot;
}

// Renders a character on first use and caches it. The returned reference stays good while more
// glyphs are added, because unordered_map does not move its elements when it grows.
const Font::Glyph& Font::glyph(char32_t c) const {
    auto& glyphs = m_face->glyphs;
    auto found = glyphs.find(c);
    if (found != glyphs.end()) return found->second;
    Glyph g;
    FT_Face face = m_face->face;
    FT_UInt index = FT_Get_Char_Index(face, c);
    // A character the font lacks is drawn as U+FFFD; if that is missing too, index 0 selects the
    // font's own missing-glyph picture.
    if (!index) index = FT_Get_Char_Index(face, 0xFFFD);
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(bitmap.width);
        g.rows = static_cast<int>(bitmap.rows);
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            g.coverage.resize(static_cast<std::size_t>(g.width) * g.rows);
            for (int y = 0; y < g.rows; ++y) {
                // `pitch` is the distance in bytes between rows and can be larger than the width,
                // so the rows are copied one by one into the packed array.
                const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
                std::copy_n(row, g.width, &g.coverage[static_cast<std::size_t>(y) * g.width]);
            }
        } else {
            // Other pixel formats are not converted: the picture is dropped but the advance stays,
            // so the text keeps its spacing.
            g.width = g.rows = 0;
        }
    }
    // A glyph that failed to load is cached as well, empty and with no advance, and is not tried
    // again.
    return glyphs.emplace(c, std::move(g)).first->second;
}

// Adds up the same advances that draw moves by, without kerning, so a measured width agrees with
// the drawn text.
int Font::width(std::u32string_view text) const {
    std::lock_guard guard(m_lock);
    int w = 0;
    for (char32_t c : text) w += glyph(c).advance;
    return w;
}

std::vector<std::u32string> Font::wrap(std::u32string_view text, int width) const {
    std::vector<std::u32string> lines;
    const auto trimmedEnd = [](std::u32string_view s) {
        while (!s.empty() && s.back() == U' ') s.remove_suffix(1);
        return std::u32string(s);
    };
    // Held for the whole layout. The mutex is not recursive, so the code below must call glyph()
    // directly and not width().
    std::lock_guard guard(m_lock);
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(U'\n', start);
        std::u32string_view paragraph = text.substr(start, end == std::u32string_view::npos ? end : end - start);
        if (!paragraph.empty() && paragraph.back() == U'\r') paragraph.remove_suffix(1);
        // An empty paragraph still makes a line, so blank lines survive, empty text gives one
        // empty line, and a final line feed adds an empty line at the end.
        if (paragraph.empty()) lines.emplace_back();
        std::size_t pos = 0;
        while (pos < paragraph.size()) {
            int w = 0;
            std::size_t fits = pos, blank = std::u32string_view::npos, slash = std::u32string_view::npos;
            for (std::size_t j = pos; j < paragraph.size(); ++j) {
                const int advance = glyph(paragraph[j]).advance;
                // `j > pos` lets the first character through even when it is wider than the line,
                // so every pass makes progress. Blanks may run over the edge, since they are
                // trimmed at a break: a word that just fits is not pushed down by the blank after
                // it.
                if (w + advance > width && j > pos && paragraph[j] != U' ') break;
                w += advance;
                if (paragraph[j] == U' ') blank = j;
                // Points past the slash, so the slash stays at the end of the upper line.
                if (paragraph[j] == U'/' || paragraph[j] == U'\\') slash = j + 1;
                fits = j + 1;
            }
            if (fits == paragraph.size()) {
                lines.push_back(trimmedEnd(paragraph.substr(pos)));
                break;
            }
            std::size_t next;
            // With 10-pixel characters and a width of 30, "ab cd" splits at the blank into "ab"
            // and "cd", "ab/cd" after the slash into "ab/" and "cd", and "abcd" at the edge into
            // "abc" and "d". A blank at `pos` itself does not count, as breaking there would give
            // an empty line.
            if (blank != std::u32string_view::npos && blank > pos) {
                lines.push_back(trimmedEnd(paragraph.substr(pos, blank - pos)));
                next = blank;
            } else if (slash != std::u32string_view::npos && slash > pos && slash < fits + 1) {
                lines.push_back(std::u32string(paragraph.substr(pos, slash - pos)));
                next = slash;
            } else {
                lines.push_back(std::u32string(paragraph.substr(pos, fits - pos)));
                next = fits;
            }
            while (next < paragraph.size() && paragraph[next] == U' ') ++next;
            // Blanks after the break have been skipped, so the next line starts with a word; if
            // nothing else is left, the loop ends without an extra line.
            pos = next;
        }
        if (end == std::u32string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

void Font::draw(Canvas& canvas, int x, int y, std::u32string_view text, std::uint32_t color, const RECT& clip) const {
    std::lock_guard guard(m_lock);
    for (char32_t c : text) {
        const Glyph& g = glyph(c);
        // The baseline lies m_ascent below the top of the line. With y = 20, an ascent of 13 and a
        // glyph reaching 10 above the baseline, its first row is 23.
        const int left = x + g.left, top = y + m_ascent - g.top;
        for (int row = 0; row < g.rows; ++row) {
            const int py = top + row;
            if (py < clip.top || py >= clip.bottom) continue;
            for (int column = 0; column < g.width; ++column) {
                const int px = left + column;
                if (px < clip.left || px >= clip.right) continue;
                canvas.blend(px, py, color, g.coverage[static_cast<std::size_t>(row) * g.width + column]);
            }
        }
        x += g.advance;
    }
}

// ---------------------------------------------------------------------------------------------
// Icons

namespace {

// Fills a shape given by an inside test, four by four samples a pixel.
template <typename Inside>
void fillShape(Canvas& canvas, int x, int y, int size, std::uint32_t color, Inside inside) {
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy) {
                // Samples sit at the centres of a 4 x 4 grid, at 0.125, 0.375, 0.625 and 0.875 of
                // the pixel.
                for (int sx = 0; sx < 4; ++sx) hits += inside(px + (sx + 0.5) / 4.0, py + (sy + 0.5) / 4.0);
            }
            // Turns 0..16 hits into 0..255 coverage: 8 hits give 127, and all 16 give 255, which
            // blend writes as the plain colour.
            canvas.blend(x + px, y + py, color, hits * 255 / 16);
        }
    }
}

void centredMark(Canvas& canvas, int x, int y, std::u32string_view mark, std::uint32_t color, int shiftY) {
    const std::shared_ptr<Font> font = Font::atSize(22, true);
    // Without a font the icon is still drawn, just without its mark.
    if (!font) return;
    const int w = font->width(mark);
    font->draw(canvas, x + (32 - w) / 2, y + (32 - font->height()) / 2 + shiftY, mark, color,
               RECT{x, y, x + 32, y + 32});
}

}  // namespace

void drawIcon(Canvas& canvas, int x, int y, IconKind kind) {
    const auto circle = [](double cx, double cy, double r) {
        // The test is returned and outlives this call, so it must capture the centre and radius by
        // value.
        return [=](double px, double py) { return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r; };
    };
    const auto disc = [&](std::uint32_t color, std::u32string_view mark) {
        // The shape goes first because the mark is mixed over its pixels. Radius 15 around (16,
        // 16) leaves a one-pixel margin in the 32-pixel box.
        fillShape(canvas, x, y, 32, color, circle(16, 16, 15));
        centredMark(canvas, x, y, mark, 0xFFFFFF, 0);
    };
    switch (kind) {
        case IconKind::none:
            return;
        case IconKind::question:
            disc(0x1F5FBF, U"?");
            return;
        case IconKind::information:
            disc(0x1F5FBF, U"i");
            return;
        case IconKind::error:
            disc(0xD3202A, U"\u00D7");
            return;
        case IconKind::warning:
            // A triangle standing on its base, its corners a little rounded by the sampling.
            fillShape(canvas, x, y, 32, 0xF2B300, [](double px, double py) {
                if (py < 2 || py > 30) return false;
                // The half width grows from 0 at the tip (y = 2) to 15 at the base (y = 30); at y
                // = 16 it is 7.5, so the row spans 8.5 to 23.5.
                const double half = (py - 2) * 15.0 / 28.0;
                return std::fabs(px - 16) <= half;
            });
            // Moved down 3 pixels from the middle of the box, to where the triangle is wider.
            centredMark(canvas, x, y, U"!", 0x202020, 3);
            return;
    }
}

}  // namespace win32::dialog
