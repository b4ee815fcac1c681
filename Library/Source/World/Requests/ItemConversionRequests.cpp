/*
 * Finds an item's counterpart in two ways, from the cached tables or from the web, each leaving
 * the id in its own m_idItem. The constructor chosen decides the conversion: an item id alone asks
 * for hair, an added silhouette id asks for that silhouette. Until a row or answer supplies an id,
 * m_idItem stays -1.
 */
#include "World/Requests/ItemConversionRequests.h"

#include "Utilities/FSerializer.h"
#include "World/Database/WorldResultSet.h"

namespace {

constexpr std::int32_t k_hairCategory = 5;

}  // namespace

ItemConversionQuery::ItemConversionQuery(WorldOperation* owner, std::int32_t idItem) : WorldDbQuery(owner) {
    // The inner select turns the item into its model; the last condition keeps the source from
    // being its own counterpart. With no ORDER BY, the database picks which one of several matches
    // is returned.
    addStatement(-1,
                 u"SELECT kw_dim_items.id_item FROM kw_dim_items WHERE kw_dim_items.id_model = (SELECT "
                 u"kw_dim_items.id_model FROM kw_dim_items WHERE kw_dim_items.id_item=?) AND "
                 u"kw_dim_items.id_item_category = ? AND kw_dim_items.id_item != ? LIMIT 1;",
                 {idItem, k_hairCategory, idItem});
}

ItemConversionQuery::ItemConversionQuery(WorldOperation* owner, std::int32_t idItem, std::int32_t idSilhouette)
    : WorldDbQuery(owner) {
    // Unlike the hair statement this one does not exclude the source, so an item already in the
    // target silhouette can be returned itself.
    addStatement(-1,
                 u"SELECT kw_dim_items.id_item FROM kw_dim_items WHERE kw_dim_items.id_model = (SELECT "
                 u"kw_dim_items.id_model FROM kw_dim_items WHERE kw_dim_items.id_item = ?) AND "
                 u"kw_dim_items.id_item_category = (SELECT kw_dim_items.id_item_category FROM kw_dim_items WHERE "
                 u"kw_dim_items.id_item = ?) AND kw_dim_items.id_silhouette = ? LIMIT 1;",
                 {idItem, idItem, idSilhouette});
}

void ItemConversionQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    // requireRows receives `rows` by reference, so a second handle keeps the result set readable
    // after that call.
    const FSharedPtr<WorldResultSet> kept = rows;
    if (!requireRows(rows, false)) return;
    m_idItem = kept->integer(0, 0);
}

ItemConversionRequest::ItemConversionRequest(WorldOperation* owner, std::int32_t idItem)
    : WorldWebRequest(u"dim_items_convertHair", owner, k_get, true) {
    addParameter(u"id_item", idItem);
}

ItemConversionRequest::ItemConversionRequest(WorldOperation* owner, std::int32_t idItem, std::int32_t idSilhouette)
    : WorldWebRequest(u"dim_items_convertSilhouette", owner, k_get, true) {
    addParameter(u"id_item", idItem);
    addParameter(u"id_silhouette_target", idSilhouette);
}

void ItemConversionRequest::parseAnswer(FSerializer& reader) { serializeWorldField(reader, "id_item", m_idItem); }
