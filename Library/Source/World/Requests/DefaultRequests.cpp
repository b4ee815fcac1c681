/*
 * Looks up a game's default item, resource or attribute in the cache, asks the web service for it,
 * and inserts it in the cache. The lookups give a bare id in m_result, which starts at -1, and not
 * a record. A resource without a default also sets m_status to k_worldNoDefault, on both the
 * cached and the web path. An empty web answer for an item or attribute leaves the status alone,
 * so callers must test for -1 there.
 */
#include "World/Requests/DefaultRequests.h"

#include "Utilities/FSerializer.h"
#include "World/Database/WorldResultSet.h"

// The defaults table is not asked for the category; that comes from kw_dim_items through the join.
// A default is therefore found only when its item also has a row there.
DefaultItemsSelectQuery::DefaultItemsSelectQuery(WorldOperation* owner, std::int32_t idSex, std::int32_t idGame,
                                                 std::int32_t idItemCategory, bool inventory)
    : WorldDbQuery(owner) {
    // The values follow the order of the placeholders, not of the arguments: the inventory flag is
    // bound before the category.
    addStatement(-1,
                 u"SELECT kw_dim_default_items.id_item FROM kw_dim_default_items JOIN kw_dim_items on "
                 u"(kw_dim_items.id_item = kw_dim_default_items.id_item)WHERE kw_dim_default_items.id_sex = ? AND "
                 u"kw_dim_default_items.id_game = ? AND kw_dim_default_items.flag_isinventory = ? AND "
                 u"kw_dim_items.id_item_category = ? LIMIT 1",
                 {idSex, idGame, inventory, idItemCategory});
}

void DefaultItemsSelectQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    const FSharedPtr<WorldResultSet> kept = rows;
    // When the check fails m_result keeps its -1. LIMIT 1 allows one row at most, so row 0 is the
    // whole result.
    if (requireRows(rows, false)) m_result = kept->integer(0, 0);
}

DimDefaultItemsGetRequest::DimDefaultItemsGetRequest(WorldOperation* owner, std::int32_t idSex, std::int32_t idGame,
                                                     std::int32_t idTypeDefault, bool inventory)
    : WorldWebRequest(u"dim_default_items_get", owner, k_get, true) {
    addParameter(u"id_type_default", idTypeDefault);
    addParameter(u"id_sex", idSex);
    addParameter(u"id_game", idGame);
    // The flag goes out as the number 1 or 0.
    addParameter(u"flag_isinventory", inventory ? 1 : 0);
}

void DimDefaultItemsGetRequest::parseAnswer(FSerializer& reader) {
    reader.setOption(k_maskItem, &k_idOnlyMask);
    std::list<FKWItem> defaults;
    serializeItemList(reader, defaults);
    // The test must come first, as front() on an empty list is undefined. An answer with items 12
    // and 30 gives 12; the rest is dropped with the local list.
    m_result = defaults.empty() ? -1 : defaults.front().id_item;
}

DefaultItemsInsertQuery::DefaultItemsInsertQuery(WorldOperation* owner, std::int32_t idSex, std::int32_t idGame,
                                                 std::int32_t idItem, bool inventory)
    : WorldDbQuery(owner) {
    // The columns start with the game while the constructor takes the sex first. All three ids
    // have the same type, so a mix-up here would compile and store a default that the select does
    // not find.
    addStatement(-1,
                 u"INSERT INTO kw_dim_default_items (id_game, id_sex, id_item, flag_isinventory) VALUES (?, ?, ?, ?);",
                 {idGame, idSex, idItem, inventory});
}

DefaultResourcesSelectQuery::DefaultResourcesSelectQuery(WorldOperation* owner, std::int32_t idGame,
                                                         std::int32_t idTypeDefault)
    : WorldDbQuery(owner) {
    // The type is bound before the game, the reverse of the arguments: game 3 and type 8 are bound
    // as 8, 3.
    addStatement(-1,
                 u"SELECT kw_dim_default_resources.id_resource FROM kw_dim_default_resources WHERE "
                 u"kw_dim_default_resources.id_type_default = ? AND kw_dim_default_resources.id_game = ? LIMIT 1",
                 {idTypeDefault, idGame});
}

// Tests the rows itself instead of calling requireRows, so that a missing default gets its own
// status. A null pointer and an empty set are treated alike, and the null test has to come first.
void DefaultResourcesSelectQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    if (rows && !rows->rows.empty()) {
        m_result = rows->integer(0, 0);
    } else {
        m_status = k_worldNoDefault;
    }
    // The reference is released last, since the id is read through it above.
    rows.release();
}

DimDefaultResourcesGetRequest::DimDefaultResourcesGetRequest(WorldOperation* owner, std::int32_t idGame,
                                                             std::int32_t idTypeDefault)
    : WorldWebRequest(u"dim_default_resources_get", owner, k_get, true) {
    addParameter(u"id_type_default", idTypeDefault);
    addParameter(u"id_game", idGame);
}

void DimDefaultResourcesGetRequest::parseAnswer(FSerializer& reader) {
    reader.setOption(k_maskResource, &k_idOnlyMask);
    std::list<FKWResource> defaults;
    serializeResourceList(reader, "list_resources", defaults);
    if (defaults.empty()) {
        m_result = -1;
        // Gives the same outcome as an empty cache result, so callers can treat both sources
        // alike.
        m_status = k_worldNoDefault;
    } else {
        m_result = defaults.front().id_resource;
    }
}

// Stores the default under game and type, the two columns DefaultResourcesSelectQuery filters on;
// no sex is involved.
DefaultResourcesInsertQuery::DefaultResourcesInsertQuery(WorldOperation* owner, std::int32_t idGame,
                                                         std::int32_t idTypeDefault, std::int32_t idResource)
    : WorldDbQuery(owner) {
    addStatement(-1, u"INSERT INTO kw_dim_default_resources (id_game, id_type_default, id_resource) VALUES (?, ?, ?);",
                 {idGame, idTypeDefault, idResource});
}

// The lookup key is sex and game, and DefaultAttributesInsertQuery writes those same columns.
DefaultAttributesSelectQuery::DefaultAttributesSelectQuery(WorldOperation* owner, std::int32_t idSex,
                                                           std::int32_t idGame)
    : WorldDbQuery(owner) {
    addStatement(-1,
                 u"SELECT kw_dim_default_attributes.id_attribute FROM kw_dim_default_attributes WHERE "
                 u"kw_dim_default_attributes.id_sex = ? AND kw_dim_default_attributes.id_game = ? LIMIT 1",
                 {idSex, idGame});
}

void DefaultAttributesSelectQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    // Held before the check for the same reason as in DefaultItemsSelectQuery: the id is read
    // through this pointer, not through rows.
    const FSharedPtr<WorldResultSet> kept = rows;
    if (requireRows(rows, false)) m_result = kept->integer(0, 0);
}

DimDefaultAttributesGetRequest::DimDefaultAttributesGetRequest(WorldOperation* owner, std::int32_t idSex,
                                                               std::int32_t idGame, std::int32_t idTypeDefault)
    : WorldWebRequest(u"dim_default_attributes_get", owner, k_get, true) {
    addParameter(u"id_type_default", idTypeDefault);
    addParameter(u"id_sex", idSex);
    addParameter(u"id_game", idGame);
}

void DimDefaultAttributesGetRequest::parseAnswer(FSerializer& reader) {
    reader.setOption(k_maskAttribute, &k_idOnlyMask);
    std::list<FKWAttribute> defaults;
    serializeAttributeList(reader, "list_attributes", defaults);
    // As with items, the first attribute wins and an empty answer gives -1.
    m_result = defaults.empty() ? -1 : defaults.front().id_attribute;
}

DefaultAttributesInsertQuery::DefaultAttributesInsertQuery(WorldOperation* owner, std::int32_t idSex,
                                                           std::int32_t idGame, std::int32_t idAttribute)
    : WorldDbQuery(owner) {
    // Game comes before sex in the column list, so the values are given in that order and not in
    // the constructor's.
    addStatement(-1, u"INSERT INTO kw_dim_default_attributes (id_game, id_sex, id_attribute) VALUES (?, ?, ?);",
                 {idGame, idSex, idAttribute});
}
