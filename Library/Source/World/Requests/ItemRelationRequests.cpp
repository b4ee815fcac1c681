/*
 * Loads and rewrites the resources and palettes linked to an item, and finds the palettes that
 * share a skin colour. The select queries and web requests append into a list the caller passes
 * in, whereas the rewrite queries pass the ids of a given list to a shared base with the table and
 * column names. Skin palettes come from the cache or the web, and both paths apply the same
 * minimum count.
 */
#include "World/Requests/ItemRelationRequests.h"

#include "Utilities/FSerializer.h"
#include "World/Database/WorldResultSet.h"

namespace {

// Fewer palettes than this count as no result, in the cache query and in the web request alike.
constexpr std::int32_t k_fewestSkinPalettes = 6;

// Appends without clearing, so entries already in the target stay in front of the new ones.
void appendResourceIds(std::list<FKWResource>& target, const std::list<std::int32_t>& ids) {
    for (std::int32_t id : ids) target.emplace_back(id);
}

}  // namespace

DimItemsGetResourcesRequest::DimItemsGetResourcesRequest(WorldOperation* owner, std::int32_t idItem,
                                                         std::list<FKWResource>& target)
    : WorldTargetRequest(u"dim_items_getResources", owner, target, {{u"id_item", idItem}}) {}

void DimItemsGetResourcesRequest::parseAnswer(FSerializer& reader) {
    std::list<std::int32_t> ids;
    serializeIntList(reader, "list_id_resource", ids);
    // unique() drops only neighbouring duplicates, so the sort has to come first: 7, 3, 7 becomes
    // 3, 7, 7 and then 3, 7. It also gives the ascending order that the cached select asks for.
    ids.sort();
    ids.unique();
    appendResourceIds(m_target, ids);
}

ItemsResourcesSelectQuery::ItemsResourcesSelectQuery(WorldOperation* owner, std::int32_t idItem,
                                                     std::list<FKWResource>& target)
    : RelationResourcesSelectQuery(
          owner, u"SELECT id_resource FROM kw_rel_items_resources WHERE id_item = ? ORDER BY id_resource ASC;", idItem,
          target) {}

ItemsResourcesDeleteQuery::ItemsResourcesDeleteQuery(WorldOperation* owner, const std::list<FKWResource>& resources,
                                                     std::int32_t idItem)
    : RelationRewriteQuery(owner, u"kw_rel_items_resources", u"id_item", u"id_resource", idItem, idsOf(resources)) {}

DimItemsGetPalettesForItemRequest::DimItemsGetPalettesForItemRequest(WorldOperation* owner, std::int32_t idItem,
                                                                     std::list<FKWPalette>& target)
    : WorldTargetRequest(u"dim_items_getPalettesForItem", owner, target, {{u"id_item", idItem}}) {}

void DimItemsGetPalettesForItemRequest::parseAnswer(FSerializer& reader) {
    // The mask must be set before the list is read, because it governs which palette fields the
    // serializer handles; here that is the id.
    reader.setOption(k_maskPalette, &k_idOnlyMask);
    serializePaletteList(reader, "list_id_palettes", m_target);
}

ItemPalettesDeleteQuery::ItemPalettesDeleteQuery(WorldOperation* owner, const std::list<FKWPalette>& palettes,
                                                 std::int32_t idItem)
    : RelationRewriteQuery(owner, u"kw_rel_item_palettes", u"id_item", u"id_palette", idItem, idsOf(palettes)) {}

PalettesSelectQuery::PalettesSelectQuery(WorldOperation* owner, std::int32_t idPalette, std::list<std::int32_t>& target)
    : WorldTargetQuery(owner, target) {
    // The given palette is among the results when it has a skin colour, since it matches itself.
    // An unknown palette makes the inner select NULL, which equals nothing, so no row comes back.
    addStatement(-1,
                 u"SELECT id_palette FROM kw_dim_palettes WHERE id_skin_color = (SELECT id_skin_color FROM "
                 u"kw_dim_palettes WHERE id_palette = ?) LIMIT 7;",
                 {idPalette});
}

void PalettesSelectQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    const FSharedPtr<WorldResultSet> kept = rows;
    if (!requireRows(rows, false)) return;
    // Checked before anything is copied: with 5 rows the status becomes k_worldNoRows and the
    // target is left as it was, with 6 or 7 all of them are appended.
    if (kept->rows.size() < static_cast<std::size_t>(k_fewestSkinPalettes)) {
        m_status = k_worldNoRows;
        return;
    }
    for (std::size_t r = 0; r < kept->rows.size(); ++r) m_target.push_back(kept->integer(r, 0));
}

DimItemsConvertSkinPaletteRequest::DimItemsConvertSkinPaletteRequest(WorldOperation* owner, std::int32_t idPalette,
                                                                     std::list<std::int32_t>& target)
    : WorldTargetRequest(u"dim_items_convertSkinPalette", owner, target, {{u"id_palette", idPalette}}) {}

void DimItemsConvertSkinPaletteRequest::parseAnswer(FSerializer& reader) {
    serializeIntList(reader, "list_palettes", m_target);
    // The list has been read into the target by now, so a short answer is reported by the status
    // alone; callers must check it before using the ids.
    if (m_target.size() < static_cast<std::size_t>(k_fewestSkinPalettes)) m_status = k_worldNoRows;
}
