/*
 * Reads the PNG atlas and the table right behind it from one stream into a local table, then gives
 * that table to the font in a single step. Nothing touches the font before the last read has
 * succeeded, so a throw on the way leaves it unchanged.
 */
#include "Graph/FFontFile.h"

#include "Images/FImageInput.h"
#include "Images/FPngDecode.h"
#include "Utilities/FInStreambuf.h"

namespace {

// The stream as the PNG decoder sees it: nothing is said to follow the image, so it reads no
// placement trailer and stops right after the PNG's end.
class AtlasInput : public FImageInput {
public:
    explicit AtlasInput(FInStreambuf& stream) : m_input(stream) {}
    std::size_t readMany(void* buffer, std::size_t count) override { return m_input.readMany(buffer, count); }
    void seekFromCurrent(std::int64_t offset) override { m_input.seekFromCurrent(offset); }
    std::uint64_t remaining() const override { return 0; }

private:
    FStreamImageInput m_input;
};

// Adds the one-pixel margin: stored 0, 0, 10, 12 becomes -1, -1, 11, 13.
FRectF readBox(FInStreambuf& stream) {
    const float left = stream.readS16();
    const float top = stream.readS16();
    const float right = stream.readS16();
    const float bottom = stream.readS16();
    return {left - 1.0f, top - 1.0f, right + 1.0f, bottom + 1.0f};
}

}  // namespace

void readFontFile(FInStreambuf& stream, FFont& font) {
    FFont::Table table;
    table.atlas = makeSharedPtr<FImage>();
    if (!table.atlas) throw std::bad_alloc();
    AtlasInput input(stream);
    decodePngImage(input, *table.atlas);

    // The values are dropped, but these 39 bytes must be consumed for the divisor to be read from
    // its place.
    stream.readS32();
    stream.readU8();
    stream.readU8();
    for (int i = 0; i < 32; ++i) stream.readU8();
    stream.readU8();
    table.divisor = stream.readS8();
    table.lineValue = stream.readS16();
    const std::uint16_t count = stream.readU16();
    table.codes.reserve(count);
    // Code i belongs to glyph record i, so both loops run over the same count.
    for (std::uint16_t i = 0; i < count; ++i) table.codes.push_back(stream.readU16());
    table.fontBox = readBox(stream);
    table.secondBox = readBox(stream);
    table.glyphs.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::int16_t left = stream.readS16();
        const std::int16_t top = stream.readS16();
        const std::int16_t right = stream.readS16();
        const std::int16_t bottom = stream.readS16();
        const std::int16_t advance = stream.readS16();
        const float x = stream.readS16();
        const float y = stream.readS16();
        FGlyph glyph;
        glyph.atlasRect = {left - 1.0f, top - 1.0f, right + 1.0f, bottom + 1.0f};
        // The box gets the atlas rectangle's size: left 10, right 18 and x 1 give atlas 9 to 19
        // and box 1 to 11.
        glyph.box = {x, y, x + static_cast<float>(right - left + 2), y + static_cast<float>(bottom - top + 2)};
        glyph.advance = advance;
        table.glyphs.push_back(glyph);
    }
    const std::uint16_t pairs = stream.readU16();
    for (std::uint16_t i = 0; i < pairs; ++i) {
        // A second code of 0x8000 or above makes the key negative; a repeated pair keeps its last
        // adjustment.
        const auto key = static_cast<std::int32_t>(stream.readU32());
        table.kerning[key] = stream.readS16();
    }
    font.setTable(std::move(table));
}
