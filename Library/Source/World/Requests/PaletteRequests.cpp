/*
 * Reads a palette from its cached row, fetches it from the service, or writes it back as a row.
 * PaletteQuery and PaletteStore share the table kw_dim_palettes and must agree on how a colour is
 * split into red, green and blue. The record holds the colour as one 32-bit number with the top
 * byte for opacity, which the table does not keep.
 */
#include "World/Requests/PaletteRequests.h"

#include "Utilities/FSerializer.h"
#include "World/Database/WorldResultSet.h"

namespace {

// Not a local of parseAnswer because setOption gets its address, so it must outlive the reader's
// use of it.
std::int32_t k_paletteAllButId = 0xe;

}  // namespace

PaletteQuery::PaletteQuery(WorldOperation* owner, FKWPalette& target, std::int32_t idPalette)
    : WorldTargetQuery(owner, target) {
    m_target.id_palette = idPalette;
    addStatement(
        -1,
        u"SELECT id_type_palette, id_palette_resource, red, green, blue FROM kw_dim_palettes WHERE id_palette = ? "
        u"LIMIT 1;",
        {idPalette});
}

void PaletteQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    const FSharedPtr<WorldResultSet> kept = rows;
    if (!requireRows(rows, false)) return;
    m_target.id_type_palette = kept->integer(0, 0);
    m_target.resource.id_resource = kept->integer(0, 1);
    const auto byte = [&](std::int32_t column) { return static_cast<std::uint32_t>(kept->integer(0, column)) & 0xFF; };
    // The columns follow the SELECT list. Red 18, green 52 and blue 86 give 0xFF123456; the top
    // byte is set to FF here. Values beyond a byte keep their low eight bits, so 256 becomes 0.
    m_target.colour = 0xFF000000u | (byte(2) << 16) | (byte(3) << 8) | byte(4);
}

DimPalettesGetPaletteRequest::DimPalettesGetPaletteRequest(WorldOperation* owner, FKWPalette& target,
                                                           std::int32_t idPalette)
    : WorldRecordRequest(u"dim_palettes_getPalette", owner, target, u"id_palette", &FKWPalette::id_palette, idPalette) {
}

void DimPalettesGetPaletteRequest::parseAnswer(FSerializer& reader) {
    reader.setOption(k_maskPalette, &k_paletteAllButId);
    m_target.serialize(reader);
}

// Undoes the packing: 0xFF123456 is stored as 18, 52 and 86.
PaletteStore::PaletteStore(WorldOperation* owner, const FKWPalette& palette) : WorldDbQuery(owner) {
    addStatement(
        -1,
        u"REPLACE INTO kw_dim_palettes (id_palette, id_type_palette, id_palette_resource, red, green, blue)  "
        u"VALUES (?, ?, ?, ?, ?, ?);",
        {palette.id_palette, palette.id_type_palette, palette.resource.id_resource,
         static_cast<std::int32_t>((palette.colour >> 16) & 0xFF),
         static_cast<std::int32_t>((palette.colour >> 8) & 0xFF), static_cast<std::int32_t>(palette.colour & 0xFF)});
}
