/*
 * Asks the service for a page of store items or for one featured item. Each reader first sets an
 * item mask and then serializes, since the two answers use different masks for the same record
 * type. Items of a page go to the caller's list, while the total and the featured item stay in the
 * request.
 */
#include "World/Requests/StoreRequests.h"

#include "Utilities/FSerializer.h"
#include "World/Database/WorldResultSet.h"

namespace {

// The masks the answer readers set: they live as long as any serializer may name them.
std::int32_t k_storeItemMask = 0x2601;
// Sets bits 0 to 11 and bit 16, against bits 0, 9, 10 and 13 for store pages.
std::int32_t k_featuredItemMask = 0x10fff;

}  // namespace

DimStoresGetItemsListRequest::DimStoresGetItemsListRequest(WorldOperation* owner, const StoreItemsFilter& filter,
                                                           std::list<FKWItem>& target)
    : WorldTargetRequest(u"dim_stores_getItemsList", owner, target) {
    addParameter(u"id_category", filter.id_category);
    addParameter(u"id_sex", filter.id_sex);
    addParameter(u"id_silhouette", filter.id_silhouette);
    addParameter(u"id_store", filter.id_store);
    addParameter(u"index", filter.index);
    addParameter(u"qty", filter.qty);
}

// The total is a separate field beside the items, so it is read after the list has been closed.
void DimStoresGetItemsListRequest::parseAnswer(FSerializer& reader) {
    reader.setOption(k_maskItem, &k_storeItemMask);
    serializeItemList(reader, m_target);
    serializeWorldField(reader, "total_results", m_totalResults);
}

DimItemsGetRandomFeaturedItemRequest::DimItemsGetRandomFeaturedItemRequest(WorldOperation* owner, std::int32_t idGame,
                                                                           std::int32_t idSex,
                                                                           std::int32_t idSilhouette,
                                                                           std::int32_t lastIdItem)
    : WorldWebRequest(u"dim_items_getRandomFeaturedItem", owner, k_get, true) {
    addParameter(u"id_game", idGame);
    addParameter(u"id_sex", idSex);
    addParameter(u"id_silhouette", idSilhouette);
    addParameter(u"last_id_item", lastIdItem);
}

void DimItemsGetRandomFeaturedItemRequest::parseAnswer(FSerializer& reader) {
    reader.setOption(k_maskItem, &k_featuredItemMask);
    std::int32_t count = -1;
    // The single item comes inside an array named "item", so the array must be opened and closed
    // around the record for the reader to stay in step.
    reader.beginArray("item", count);
    m_item.serialize(reader);
    reader.endArray("item");
}
