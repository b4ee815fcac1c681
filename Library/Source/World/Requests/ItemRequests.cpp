/*
 * Reads one catalogue item from the cache or the web into the caller's record, writes an item back
 * to the cache, and fetches stock quantities for a list. The cached read runs three tagged
 * statements, and onRows uses the tag to tell the item's columns, its resource ids and its preview
 * apart. Writing brackets the item row and its resource rows between addBegin and addEnd. The
 * stock request keeps its own copy of the items and fills in their quantities from the answer.
 */
#include "World/Requests/ItemRequests.h"

#include "Utilities/FSerializer.h"
#include "World/Database/WorldResultSet.h"

namespace {

constexpr std::int32_t k_previewResourceType = 16;

// The masks the answer readers set: they live as long as any serializer may name them.
std::int32_t k_itemMaskOfGetItem = 0x189fe;

}  // namespace

ItemQuery::ItemQuery(WorldOperation* owner, FKWItem& target, std::int32_t idItem) : WorldTargetQuery(owner, target) {
    // Set before the statement runs, as id_item is not among the selected columns.
    m_target.id_item = idItem;
    // The condition on kw_dim_items drops the empty rows the left join yields for silhouettes
    // without items, so what remains is the item paired with its silhouette.
    addStatement(
        0,
        u"SELECT kw_dim_items.id_model, kw_dim_items.id_store, kw_dim_items.id_item_category, "
        u"kw_dim_items.id_brand, kw_dim_items.name, kw_dim_items.id_sex, kw_dim_items.id_silhouette, "
        u"kw_dim_silhouettes.description, kw_dim_items.id_rarity, kw_dim_items.id_game FROM kw_dim_silhouettes "
        u"LEFT JOIN kw_dim_items ON (kw_dim_silhouettes.id_silhouette = kw_dim_items.id_silhouette) WHERE "
        u"kw_dim_items.id_item = ? LIMIT 1;",
        {idItem});
    addStatement(1,
                 u"SELECT kw_rel_items_resources.id_resource FROM kw_rel_items_resources WHERE "
                 u"kw_rel_items_resources.id_item = ? ORDER BY kw_rel_items_resources.id_resource ASC;",
                 {idItem});
    addStatement(
        2,
        u"SELECT kw_rel_items_resources.id_resource FROM kw_rel_items_resources, kw_dim_resources WHERE "
        u"kw_rel_items_resources.id_item = ? AND kw_dim_resources.id_resource = kw_rel_items_resources.id_resource "
        u"AND kw_dim_resources.id_type_resource = ? LIMIT 1;",
        {idItem, k_previewResourceType});
}

void ItemQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) {
    // A preview is optional: no row here leaves id_resource_preview untouched and does not count
    // as a miss. That is why this tag is handled before requireRows.
    if (tag == 2) {
        if (rows && !rows->rows.empty()) m_target.id_resource_preview = rows->integer(0, 0);
        rows.release();
        return;
    }
    const FSharedPtr<WorldResultSet> kept = rows;
    // This covers tags 0 and 1, so an item without resources is a miss too, even though its
    // columns have already been stored by then.
    if (!requireRows(rows, false)) {
        clearStatements();  // a miss: the rest says nothing
        return;
    }
    if (tag == 0) {
        // The pointers follow the column order of the tag 0 select. A column added or moved there
        // needs the same change here and in the loop's bound of 10, or values land in the wrong
        // fields.
        std::int32_t* fields[] = {&m_target.id_model,
                                  &m_target.id_store,
                                  &m_target.id_item_category,
                                  &m_target.id_brand,
                                  &m_target.name,
                                  &m_target.id_sex,
                                  &m_target.silhouette.id_silhouette,
                                  &m_target.silhouette.description,
                                  &m_target.id_rarity,
                                  &m_target.id_game};
        for (std::int32_t c = 0; c < 10; ++c) *fields[c] = kept->integer(0, c);
    } else {
        for (std::size_t r = 0; r < kept->rows.size(); ++r) m_target.list_resources.emplace_back(kept->integer(r, 0));
    }
}

DimItemsGetItemRequest::DimItemsGetItemRequest(WorldOperation* owner, FKWItem& target, std::int32_t idItem)
    : WorldRecordRequest(u"dim_items_getItem", owner, target, u"id_item", &FKWItem::id_item, idItem) {}

void DimItemsGetItemRequest::parseAnswer(FSerializer& reader) {
    // Both masks are needed before the section is read: one picks the item's fields, the other
    // reduces its nested resources to their ids.
    reader.setOption(k_maskItem, &k_itemMaskOfGetItem);
    reader.setOption(k_maskResource, &k_idOnlyMask);
    serializeWorldSection(reader, "item", m_target);
}

ItemsReplaceQuery::ItemsReplaceQuery(WorldOperation* owner, const FKWItem& item) : WorldDbQuery(owner) {
    addBegin();
    // Of the 13 columns, 10 are bound from the item; context is written as a single blank and both
    // dates as the current time, so earlier values of these three are not kept.
    addStatement(
        -1,
        u"REPLACE INTO kw_dim_items (id_item, id_model, id_store, id_item_category, id_brand, context, name, "
        u"id_sex, id_silhouette, id_rarity, id_game, date_start, date_end) VALUES (?, ?, ?, ?, ?, ' ', ?, ?, ?, "
        u"?, ?, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP);",
        {item.id_item, item.id_model, item.id_store, item.id_item_category, item.id_brand, item.name, item.id_sex,
         item.silhouette.id_silhouette, item.id_rarity, item.id_game});
    // Old links go first, so that resources no longer in the item's list disappear and the inserts
    // below start from an empty set.
    addStatement(-1, u"DELETE FROM kw_rel_items_resources WHERE id_item=?;", {item.id_item});
    for (const FKWResource& resource : item.list_resources)
        addStatement(-1, u"INSERT INTO kw_rel_items_resources (id_item, id_resource) VALUES (?,?);",
                     {item.id_item, resource.id_resource});
    addEnd();
}

DimInventoryGetStocksForItemsRequest::DimInventoryGetStocksForItemsRequest(WorldOperation* owner,
                                                                           const std::list<FKWItem>& items)
    : WorldWebRequest(u"dim_inventory_getStocksForItems", owner, k_get, true) {
    for (const FKWItem& item : items) {
        if (m_items.size() == k_maxItems) break;
        m_items.push_back(item);
    }
    FString ids;
    for (const FKWItem& item : m_items) {
        if (item.id_item < 1) continue;
        // The separator is written before every id but the first, so ids 12 and 15 give "12;15"
        // with no trailing semicolon.
        if (!ids.empty()) ids += u';';
        ids += FString::fromAscii(std::to_string(item.id_item));
    }
    addParameter(u"list_items", ids);
}

void DimInventoryGetStocksForItemsRequest::parseAnswer(FSerializer& reader) {
    // Static because setOption is given its address, which therefore stays valid after this method
    // returns.
    static std::int32_t idAndQuantity = 0x2001;
    reader.setOption(k_maskItem, &idAndQuantity);
    std::list<FKWItem> answer;
    serializeItemList(reader, answer);
    // The count is compared before any quantity is copied, so a mismatch leaves m_items unchanged.
    if (answer.size() != m_items.size()) {
        m_status = k_worldShortAnswer;
        return;
    }
    for (const FKWItem& stock : answer) {
        for (FKWItem& item : m_items) {
            // Matching goes by id, so the answer may list the items in another order than they
            // were asked for.
            if (item.id_item == stock.id_item) {
                item.qty = stock.qty;
                break;
            }
        }
    }
}
