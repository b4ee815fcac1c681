/*
 * Serialises a font as a PNG atlas followed directly by a big-endian table. writeFontFile() joins
 * the results of encodeAtlasPng() and writeFontTable(), which also work alone. Each checks its own
 * input before producing bytes and throws std::invalid_argument when it does not fit.
 */
#include "FontFileWriter.h"

#include "ImageFileWriter.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Wider values are built from narrower ones, high part first: u32(0x01020304) appends 01 02 03 04.
// It holds a reference, so the vector must outlive it.
class BigEndianWriter {
public:
    explicit BigEndianWriter(std::vector<std::uint8_t>& out) : m_out(out) {}
    void u8(std::uint8_t v) { m_out.push_back(v); }
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v >> 8));
        u8(static_cast<std::uint8_t>(v));
    }
    void s16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v >> 16));
        u16(static_cast<std::uint16_t>(v));
    }
    void box(const FontFileBox& b) {
        s16(b.left);
        s16(b.top);
        s16(b.right);
        s16(b.bottom);
    }

private:
    std::vector<std::uint8_t>& m_out;
};

}  // namespace

std::vector<std::uint8_t> writeFontTable(const FontFile& font) {
    // Unchecked, the 16-bit count would wrap: 65536 glyphs would be written as 0.
    if (font.glyphs.size() > 0xFFFF) throw std::invalid_argument("a font holds at most 65535 glyphs");
    if (font.kerning.size() > 0xFFFF) throw std::invalid_argument("a font holds at most 65535 kerning pairs");
    std::vector<std::uint8_t> out;
    BigEndianWriter w(out);
    w.u32(static_cast<std::uint32_t>(font.headerValue));
    w.u8(0);
    w.u8(0);
    // Exactly 32 bytes are written whatever the name's length, which keeps the divisor at byte 39
    // of the table.
    for (std::size_t i = 0; i < 32; ++i) w.u8(i < font.name.size() ? static_cast<std::uint8_t>(font.name[i]) : 0);
    w.u8(0);
    w.u8(static_cast<std::uint8_t>(font.divisor));
    w.s16(font.lineValue);
    w.u16(static_cast<std::uint16_t>(font.glyphs.size()));
    // The codes form a block of their own; the records below follow in the same order, so position
    // alone ties a record to its code.
    for (const FontFileGlyph& g : font.glyphs) w.u16(g.code);
    w.box(font.lineBox);
    w.box(font.secondBox);
    for (const FontFileGlyph& g : font.glyphs) {
        w.box(g.atlas);
        w.s16(g.advance);
        w.s16(g.offsetX);
        w.s16(g.offsetY);
    }
    w.u16(static_cast<std::uint16_t>(font.kerning.size()));
    for (const FontFileKerning& k : font.kerning) {
        // The cast comes before the shift to keep it unsigned. First 65 and second 86 give 86 *
        // 65536 + 65 = 5636161.
        w.u32(static_cast<std::uint32_t>(k.second) << 16 | k.first);
        w.s16(k.adjustment);
    }
    return out;
}

std::vector<std::uint8_t> encodeAtlasPng(const FontFileAtlas& atlas) {
    // A 256 x 128 atlas with 4 channels must bring exactly 131072 bytes, as the encoder receives
    // only a bare pointer.
    if (atlas.width <= 0 || atlas.height <= 0 || (atlas.channels != 1 && atlas.channels != 4) ||
        atlas.pixels.size() != static_cast<std::size_t>(atlas.width) * atlas.height * atlas.channels) {
        throw std::invalid_argument("the atlas pixels do not match its size and channels");
    }
    return content::encodePngPixels(atlas.width, atlas.height, atlas.channels, atlas.pixels.data());
}

std::vector<std::uint8_t> writeFontFile(const FontFile& font) {
    std::vector<std::uint8_t> file = encodeAtlasPng(font.atlas);
    const std::vector<std::uint8_t> table = writeFontTable(font);
    file.insert(file.end(), table.begin(), table.end());
    return file;
}
