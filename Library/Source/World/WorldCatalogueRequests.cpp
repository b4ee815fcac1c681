/*
 * Reads and caches the catalogue of the online world: items, resources, silhouettes, locations,
 * attributes, palettes, localizations and strings. Most kinds come as a trio: a query that reads
 * the local tables, a web request that fetches the same data, and a query that writes the fetched
 * data back to the tables. Constructors only queue SQL statements or request parameters; results
 * arrive later in onRows or parseAnswer, which fill the target passed in or a member of the
 * request. The tables lean on one another: an item is found only with its silhouette's row, and a
 * localization only with its resource's row, so those rows have to be stored too.
 */
#include "World/WorldCatalogueRequests.h"

#include "Utilities/FSerializer.h"
#include "World/WorldResultSet.h"

namespace {

// The id_type_resource that ItemQuery binds to pick, among an item's linked resources, the one
// used as its preview.
constexpr std::int32_t k_previewResourceType = 16;

// Reads a record inside the element `key`.
template <class Record>
void readSection(FSerializer& reader, const char* key, Record& record) {
    // The count is not looked at afterwards: the element holds a single record, whose own
    // serialize reads the fields. endArray must name the same key so that the reader leaves the
    // level it entered.
    std::int32_t count = -1;
    reader.beginArray(key, count);
    record.serialize(reader);
    reader.endArray(key);
}

// The masks the answer readers set: they live as long as any serializer may name them.
std::int32_t k_itemMaskOfGetItem = 0x189fe;
// In these masks bit 0 selects the id and the higher bits the other fields, so 0x3e (bits 1 to 5)
// is the complement of 1 within 0x3f.
std::int32_t k_resourceIdOnly = 1;
std::int32_t k_resourceAllButId = 0x3e;

}  // namespace

// Items

ItemQuery::ItemQuery(WorldOperation* owner, FKWItem& target, std::int32_t idItem)
    : WorldDbQuery(owner), m_target(target) {
    // None of the three statements selects the id, so it is set here. Tags 0, 1 and 2 tell onRows
    // whether it got the item's fields, its resource ids or its preview.
    m_target.id_item = idItem;
    // The WHERE on kw_dim_items discards the silhouettes without an item, so the LEFT JOIN acts as
    // an inner join: an item whose silhouette has no row gives no row and counts as a miss, even
    // when the item itself is stored.
    addStatement(
        0,
        u"SELECT kw_dim_items.id_model, kw_dim_items.id_store, kw_dim_items.id_item_category, "
        u"kw_dim_items.id_brand, kw_dim_items.name, kw_dim_items.id_sex, kw_dim_items.id_silhouette, "
        u"kw_dim_silhouettes.description, kw_dim_items.id_rarity, kw_dim_items.id_game FROM kw_dim_silhouettes "
        u"LEFT JOIN kw_dim_items ON (kw_dim_silhouettes.id_silhouette = kw_dim_items.id_silhouette) WHERE "
        u"kw_dim_items.id_item = ? LIMIT 1;",
        {idItem});
    // Needs only the link table, so it also returns resources whose own row in kw_dim_resources
    // has not been stored yet.
    addStatement(1,
                 u"SELECT kw_rel_items_resources.id_resource FROM kw_rel_items_resources WHERE "
                 u"kw_rel_items_resources.id_item = ? ORDER BY kw_rel_items_resources.id_resource ASC;",
                 {idItem});
    // Unlike the statement before, this one needs the resource's row as well, since the type is
    // kept there. The preview is therefore found only once that resource has been stored by
    // ResourceStore.
    addStatement(
        2,
        u"SELECT kw_rel_items_resources.id_resource FROM kw_rel_items_resources, kw_dim_resources WHERE "
        u"kw_rel_items_resources.id_item = ? AND kw_dim_resources.id_resource = kw_rel_items_resources.id_resource "
        u"AND kw_dim_resources.id_type_resource = ? LIMIT 1;",
        {idItem, k_previewResourceType});
}

// Called once for the result of each statement. The fields and the resource list are required, the
// preview is optional.
void ItemQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) {
    // An item without a preview is still complete, so an empty result here leaves
    // id_resource_preview as it was and goes round requireRows. It has to be tested first, before
    // the shared check below.
    if (tag == 2) {
        if (rows && !rows->rows.empty()) m_target.id_resource_preview = rows->integer(0, 0);
        rows.release();
        return;
    }
    // A second reference, so that the rows stay readable whatever requireRows does with the
    // pointer it is given. The other onRows methods here use the same pattern.
    const FSharedPtr<WorldResultSet> kept = rows;
    if (!requireRows(rows, false)) {
        clearStatements();  // a miss: the rest says nothing
        return;
    }
    if (tag == 0) {
        // The pointers stand in the order of the SELECT's columns, and the loop pairs them by
        // index: column 6 goes to id_silhouette, column 7 to its description. A column added to or
        // moved in the statement must be matched here and in the loop's bound of 10.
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
        // The ids are appended to what the list already holds, so a target that is filled twice
        // would carry its resources twice. Only the id of each resource is known at this point;
        // ResourceQuery gets the rest.
        for (std::size_t r = 0; r < kept->rows.size(); ++r) m_target.list_resources.emplace_back(kept->integer(r, 0));
    }
}

DimItemsGetItemRequest::DimItemsGetItemRequest(WorldOperation* owner, FKWItem& target, std::int32_t idItem)
    : WorldWebRequest(u"dim_items_getItem", owner, k_get, true), m_target(target) {
    // The mask used in parseAnswer has bit 0 clear, so the answer does not supply the id and the
    // target must get it here.
    m_target.id_item = idItem;
    addParameter(u"id_item", idItem);
}

void DimItemsGetItemRequest::parseAnswer(FSerializer& reader) {
    // The masks limit which fields the serializer handles: the item without its id, and of each
    // nested resource the id alone, which is all that ItemsReplaceQuery writes to the link table.
    reader.setOption(k_maskItem, &k_itemMaskOfGetItem);
    reader.setOption(k_maskResource, &k_resourceIdOnly);
    readSection(reader, "item", m_target);
}

// Stores an item and its resource links as one group between addBegin and addEnd. The resources'
// own rows are not written here; that is the work of ResourceStore.
ItemsReplaceQuery::ItemsReplaceQuery(WorldOperation* owner, const FKWItem& item) : WorldDbQuery(owner) {
    addBegin();
    // The context is a fixed blank and both dates are the time of storing, since none of them is
    // taken from the item. The ten bound values fill the question marks from left to right, and
    // the literals take no value.
    addStatement(
        -1,
        u"REPLACE INTO kw_dim_items (id_item, id_model, id_store, id_item_category, id_brand, context, name, "
        u"id_sex, id_silhouette, id_rarity, id_game, date_start, date_end) VALUES (?, ?, ?, ?, ?, ' ', ?, ?, ?, "
        u"?, ?, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP);",
        {item.id_item, item.id_model, item.id_store, item.id_item_category, item.id_brand, item.name, item.id_sex,
         item.silhouette.id_silhouette, item.id_rarity, item.id_game});
    // REPLACE touches only the item's row. Without this DELETE, links from an earlier store would
    // remain: an item that went from resources 4 and 5 to 5 alone would still list 4.
    addStatement(-1, u"DELETE FROM kw_rel_items_resources WHERE id_item=?;", {item.id_item});
    for (const FKWResource& resource : item.list_resources)
        addStatement(-1, u"INSERT INTO kw_rel_items_resources (id_item, id_resource) VALUES (?, ?);",
                     {item.id_item, resource.id_resource});
    addEnd();
}

DefaultItemsSelectQuery::DefaultItemsSelectQuery(WorldOperation* owner, std::int32_t idSex, std::int32_t idGame,
                                                 std::int32_t idItemCategory, bool inventory)
    : WorldDbQuery(owner) {
    // The category is not a column of kw_dim_default_items but is read from the joined item, so a
    // default is found only when the item itself is stored in kw_dim_items. The values follow the
    // question marks, which puts the inventory flag before the category, unlike the constructor's
    // parameters.
    addStatement(-1,
                 u"SELECT kw_dim_default_items.id_item FROM kw_dim_default_items JOIN kw_dim_items on "
                 u"(kw_dim_items.id_item = kw_dim_default_items.id_item)WHERE kw_dim_default_items.id_sex = ? AND "
                 u"kw_dim_default_items.id_game = ? AND kw_dim_default_items.flag_isinventory = ? AND "
                 u"kw_dim_items.id_item_category = ? LIMIT 1",
                 {idSex, idGame, inventory, idItemCategory});
}

void DefaultItemsSelectQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    const FSharedPtr<WorldResultSet> kept = rows;
    // On a miss m_result keeps its initial value.
    if (requireRows(rows, false)) m_result = kept->integer(0, 0);
}

DimDefaultItemsGetRequest::DimDefaultItemsGetRequest(WorldOperation* owner, std::int32_t idSex, std::int32_t idGame,
                                                     std::int32_t idTypeDefault, bool inventory)
    : WorldWebRequest(u"dim_default_items_get", owner, k_get, true) {
    // The web method selects by id_type_default, where the local query selects by item category,
    // so a caller that uses both needs both ids.
    addParameter(u"id_type_default", idTypeDefault);
    addParameter(u"id_sex", idSex);
    addParameter(u"id_game", idGame);
    addParameter(u"flag_isinventory", inventory ? 1 : 0);
}

void DimDefaultItemsGetRequest::parseAnswer(FSerializer& reader) {
    // Static because setOption receives the address of the mask, not its value.
    static std::int32_t idOnly = 1;
    reader.setOption(k_maskItem, &idOnly);
    std::list<FKWItem> defaults;
    serializeItemList(reader, defaults);
    // Only the first entry counts, and an empty answer gives -1. The status is left alone, so the
    // caller has to test the result itself.
    m_result = defaults.empty() ? -1 : defaults.front().id_item;
}

DefaultItemsInsertQuery::DefaultItemsInsertQuery(WorldOperation* owner, std::int32_t idSex, std::int32_t idGame,
                                                 std::int32_t idItem, bool inventory)
    : WorldDbQuery(owner) {
    // Links the item as the default for this game, sex and inventory flag. The row is of use to
    // DefaultItemsSelectQuery only together with the item's own row, which ItemsReplaceQuery
    // writes.
    addStatement(-1,
                 u"INSERT INTO kw_dim_default_items (id_game, id_sex, id_item, flag_isinventory) VALUES (?, ?, ?, ?);",
                 {idGame, idSex, idItem, inventory});
}

DimInventoryGetStocksForItemsRequest::DimInventoryGetStocksForItemsRequest(WorldOperation* owner,
                                                                           const std::list<FKWItem>& items)
    : WorldWebRequest(u"dim_inventory_getStocksForItems", owner, k_get, true) {
    // Keeps its own copies of at most k_maxItems items; the rest of the list is dropped without an
    // error. The quantities land in these copies, so the caller reads them from m_items and not
    // from its own list.
    for (const FKWItem& item : items) {
        if (m_items.size() == k_maxItems) break;
        m_items.push_back(item);
    }
    FString ids;
    for (const FKWItem& item : m_items) {
        // Ids below 1 are left out of the text. The separator depends on the text so far and not
        // on the position, so ids 0, 12 and 7 give "12;7" with no leading semicolon.
        if (item.id_item < 1) continue;
        if (!ids.empty()) ids += u';';
        ids += FString::fromAscii(std::to_string(item.id_item));
    }
    addParameter(u"list_items", ids);
}

void DimInventoryGetStocksForItemsRequest::parseAnswer(FSerializer& reader) {
    // Bit 0 is the id, needed to match the answer to the items; the other bit, 0x2000, is the
    // quantity.
    static std::int32_t idAndQuantity = 0x2001;
    reader.setOption(k_maskItem, &idAndQuantity);
    std::list<FKWItem> answer;
    serializeItemList(reader, answer);
    // A count that differs from m_items ends the request with k_worldShortAnswer before any
    // quantity is written, so a partial answer never mixes with old values.
    if (answer.size() != m_items.size()) {
        m_status = k_worldShortAnswer;
        return;
    }
    // Matches by id and not by position, so the answer may come in any order. An id that was not
    // asked for finds no partner and is ignored.
    for (const FKWItem& stock : answer) {
        for (FKWItem& item : m_items) {
            if (item.id_item == stock.id_item) {
                item.qty = stock.qty;
                break;
            }
        }
    }
}

// Resources

ResourceQuery::ResourceQuery(WorldOperation* owner, FKWResource& target, std::int32_t idResource)
    : WorldDbQuery(owner), m_target(target) {
    m_target.id_resource = idResource;
    addStatement(-1,
                 u"SELECT file_prefix,file_size,file,file_checksum,id_type_resource FROM kw_dim_resources WHERE "
                 u"id_resource=? LIMIT 1",
                 {idResource});
}

// Can run twice for one query: first with the selected row, then with the result of the DELETE
// that the first run may add. m_status tells the two runs apart, so it must be set when the DELETE
// is queued.
void ResourceQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    if (m_status == k_worldFileMissing) {  // the result of the DELETE below
        rows.release();
        return;
    }
    const FSharedPtr<WorldResultSet> kept = rows;
    if (!requireRows(rows, false)) return;
    m_target.file_prefix = kept->text(0, 0);
    m_target.file_size = kept->integer(0, 1);
    m_target.file_name = kept->text(0, 2);
    m_target.file_checksum = kept->text(0, 3);
    m_target.id_type_resource = kept->integer(0, 4);
    // The folder is not a column of the table but derived from the record, so it is worked out
    // again after the row's fields are in.
    m_target.localFolder = m_target.getLocalFolder();
    // The cached row holds only while its file is in the data folder.
    if (!dataFolder().empty() && fileExists(dataFolder() + buildLocalFilePath(m_target))) return;
    // Drops the stale row, so that a later lookup is a plain miss. An empty data folder also leads
    // here, because no file can then be confirmed. The target keeps the fields read above, so
    // callers must go by the status and not by whether the record is filled.
    addStatement(-1, u"DELETE FROM kw_dim_resources WHERE id_resource=?", {m_target.id_resource});
    m_status = k_worldFileMissing;
}

DimResourcesGetResourceRequest::DimResourcesGetResourceRequest(WorldOperation* owner, FKWResource& target,
                                                               std::int32_t idResource)
    : WorldWebRequest(u"dim_resources_getResource", owner, k_get, true), m_target(target) {
    m_target.id_resource = idResource;
    addParameter(u"id_resource", idResource);
}

// Reads the record directly at the reader's current level, with no named element around it as
// items and attributes have. The mask leaves out the id, which the constructor has already put in
// the target.
void DimResourcesGetResourceRequest::parseAnswer(FSerializer& reader) {
    reader.setOption(k_maskResource, &k_resourceAllButId);
    m_target.serialize(reader);
    m_target.localFolder = m_target.getLocalFolder();
}

ResourceStore::ResourceStore(WorldOperation* owner, const FKWResource& resource) : WorldDbQuery(owner) {
    // Saves the same five fields that ResourceQuery reads, keyed by id. Only the description of
    // the file goes into the table; ResourceQuery accepts the row later only if the file exists in
    // the data folder.
    addStatement(
        -1,
        u"REPLACE INTO kw_dim_resources (id_resource,file_prefix,file_size,file,file_checksum,id_type_resource) "
        u"VALUES (?,?,?,?,?,?);",
        {resource.id_resource, resource.file_prefix, resource.file_size, resource.file_name, resource.file_checksum,
         resource.id_type_resource});
}

DefaultResourcesSelectQuery::DefaultResourcesSelectQuery(WorldOperation* owner, std::int32_t idGame,
                                                         std::int32_t idTypeDefault)
    : WorldDbQuery(owner) {
    addStatement(-1,
                 u"SELECT kw_dim_default_resources.id_resource FROM kw_dim_default_resources WHERE "
                 u"kw_dim_default_resources.id_type_default = ? AND kw_dim_default_resources.id_game = ? LIMIT 1",
                 {idTypeDefault, idGame});
}

// A missing default gets its own status, k_worldNoDefault, so the empty case is handled here
// instead of going through requireRows. m_result is then left unchanged.
void DefaultResourcesSelectQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    if (rows && !rows->rows.empty()) {
        m_result = rows->integer(0, 0);
    } else {
        m_status = k_worldNoDefault;
    }
    rows.release();
}

DimDefaultResourcesGetRequest::DimDefaultResourcesGetRequest(WorldOperation* owner, std::int32_t idGame,
                                                             std::int32_t idTypeDefault)
    : WorldWebRequest(u"dim_default_resources_get", owner, k_get, true) {
    addParameter(u"id_type_default", idTypeDefault);
    addParameter(u"id_game", idGame);
}

void DimDefaultResourcesGetRequest::parseAnswer(FSerializer& reader) {
    reader.setOption(k_maskResource, &k_resourceIdOnly);
    std::list<FKWResource> defaults;
    serializeResourceList(reader, "list_resources", defaults);
    // Reports an empty answer with the same status as the local query, and also sets the result to
    // -1. The default item and default attribute requests set only the -1.
    if (defaults.empty()) {
        m_result = -1;
        m_status = k_worldNoDefault;
    } else {
        m_result = defaults.front().id_resource;
    }
}

DefaultResourcesInsertQuery::DefaultResourcesInsertQuery(WorldOperation* owner, std::int32_t idGame,
                                                         std::int32_t idTypeDefault, std::int32_t idResource)
    : WorldDbQuery(owner) {
    // The values follow the column order, game first, while DefaultResourcesSelectQuery binds the
    // type first. Each list must match its own statement.
    addStatement(-1, u"INSERT INTO kw_dim_default_resources (id_game, id_type_default, id_resource) VALUES (?, ?, ?);",
                 {idGame, idTypeDefault, idResource});
}

// Silhouettes

SilhouettesSelectQuery::SilhouettesSelectQuery(WorldOperation* owner) : WorldDbQuery(owner) {
    // Rows with an id of 0 or below are not listed, though ItemQuery can still join to them.
    addStatement(-1,
                 u"SELECT id_silhouette, description FROM kw_dim_silhouettes WHERE id_silhouette > 0 ORDER BY "
                 u"id_silhouette ASC;");
}

void SilhouettesSelectQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    const FSharedPtr<WorldResultSet> kept = rows;
    if (!requireRows(rows, false)) return;
    for (std::size_t r = 0; r < kept->rows.size(); ++r) {
        FKWSilhouette silhouette;
        silhouette.id_silhouette = kept->integer(r, 0);
        silhouette.description = kept->integer(r, 1);
        m_silhouettes.push_back(silhouette);
    }
}

DimSilhouettesGetListRequest::DimSilhouettesGetListRequest(WorldOperation* owner)
    : WorldWebRequest(u"dim_silhouettes_getList", owner, k_get, true) {}

void DimSilhouettesGetListRequest::parseAnswer(FSerializer& reader) { serializeSilhouetteList(reader, m_silhouettes); }

// Despite its name it replaces the whole table: everything is deleted, then the given list is
// inserted. An empty list therefore leaves the table empty, and with it ItemQuery finds no item at
// all.
SilhouettesDeleteQuery::SilhouettesDeleteQuery(WorldOperation* owner, const std::list<FKWSilhouette>& silhouettes)
    : WorldDbQuery(owner) {
    addBegin();
    addStatement(-1, u"DELETE FROM kw_dim_silhouettes;");
    for (const FKWSilhouette& silhouette : silhouettes)
        addStatement(-1,
                     u"INSERT INTO kw_dim_silhouettes (id_silhouette, description, date_creation) VALUES (?, ?, "
                     u"CURRENT_TIMESTAMP);",
                     {silhouette.id_silhouette, silhouette.description});
    addEnd();
}

// Locations

LocationQuery::LocationQuery(WorldOperation* owner, FKWLocation& target, std::int32_t idLocation)
    : WorldDbQuery(owner), m_target(target) {
    m_target.id_location = idLocation;
    // The id is unique to the request, but the row's own id is selected too and written back over
    // the one set above.
    addStatement(-1, u"SELECT id_location, description FROM kw_dim_locations WHERE id_location = ?;", {idLocation});
}

void LocationQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    const FSharedPtr<WorldResultSet> kept = rows;
    if (!requireRows(rows, false)) return;
    m_target.id_location = kept->integer(0, 0);
    m_target.id_description = kept->integer(0, 1);
    // Sets the status explicitly once the row has been read, so a value left from before does not
    // outlast a hit.
    m_status = k_worldOk;
}

DimLocationsGetRequest::DimLocationsGetRequest(WorldOperation* owner, std::list<FKWLocation>& target)
    : WorldWebRequest(u"dim_locations_get", owner, k_get, false), m_target(target) {}

// The method takes no location id: the answer is the full list, which LocationsStore can write as
// it is and LocationQuery can then search by id.
void DimLocationsGetRequest::parseAnswer(FSerializer& reader) { serializeLocationList(reader, m_target); }

// Replaces the full table, so the list must hold every location to be kept; those absent from it
// are gone afterwards.
LocationsStore::LocationsStore(WorldOperation* owner, const std::list<FKWLocation>& locations) : WorldDbQuery(owner) {
    addBegin();
    addStatement(-1, u"DELETE FROM kw_dim_locations");
    for (const FKWLocation& location : locations)
        addStatement(-1, u"INSERT INTO kw_dim_locations (id_location, description) VALUES (?, ?)",
                     {location.id_location, location.id_description});
    addEnd();
}

// Attributes

namespace {

// 0x37 has bit 0 set, so unlike the item mask it takes the id from the answer as well; bit 3 is
// left out.
std::int32_t k_attributeMaskOfGetAttribute = 0x37;
std::int32_t k_attributeIdOnly = 1;
// Bits 1 to 3: the palette's fields without the id in bit 0.
std::int32_t k_paletteAllButId = 0xe;

}  // namespace

AttributeQuery::AttributeQuery(WorldOperation* owner, FKWAttribute& target, std::int32_t idAttribute)
    : WorldDbQuery(owner), m_target(target) {
    // Set first because neither statement returns the attribute's id. Tag 0 brings the attribute's
    // own fields, tag 1 its resource ids.
    m_target.id_attribute = idAttribute;
    addStatement(
        0, u"SELECT id_type_attribute, id_sex, description FROM kw_dim_attributes WHERE id_attribute = ? LIMIT 1;",
        {idAttribute});
    addStatement(1,
                 u"SELECT id_resource FROM kw_rel_attribute_resources WHERE id_attribute = ? ORDER BY id_resource ASC;",
                 {idAttribute});
}

void AttributeQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) {
    const FSharedPtr<WorldResultSet> kept = rows;
    if (!requireRows(rows, false)) return;
    if (tag == 0) {
        m_target.id_type_attribute = kept->integer(0, 0);
        m_target.id_sex = kept->integer(0, 1);
        m_target.description = kept->integer(0, 2);
    } else {
        // Appends, as ItemQuery does, so the target's list should be empty when the query starts.
        // Only the resource ids are set.
        for (std::size_t r = 0; r < kept->rows.size(); ++r) m_target.list_resources.emplace_back(kept->integer(r, 0));
    }
}

DimAttributesGetAttributeRequest::DimAttributesGetAttributeRequest(WorldOperation* owner, FKWAttribute& target,
                                                                   std::int32_t idAttribute)
    : WorldWebRequest(u"dim_attributes_getAttribute", owner, k_get, true), m_target(target) {
    m_target.id_attribute = idAttribute;
    addParameter(u"id_attribute", idAttribute);
}

void DimAttributesGetAttributeRequest::parseAnswer(FSerializer& reader) {
    reader.setOption(k_maskAttribute, &k_attributeMaskOfGetAttribute);
    // Nested resources are cut down to their ids, the one part of them that AttributeStore writes
    // to its link table.
    reader.setOption(k_maskResource, &k_resourceIdOnly);
    readSection(reader, "attribute", m_target);
}

AttributeStore::AttributeStore(WorldOperation* owner, const FKWAttribute& attribute) : WorldDbQuery(owner) {
    addBegin();
    // REPLACE: an attribute cached before (without its resources, say) is rewritten.
    addStatement(-1,
                 u"INSERT OR REPLACE INTO kw_dim_attributes (id_attribute, id_type_attribute, id_sex, description) "
                 u"VALUES (?, ?, ?, ?);",
                 {attribute.id_attribute, attribute.id_type_attribute, attribute.id_sex, attribute.description});
    // The links are rebuilt from nothing, so resources that the attribute no longer has do not
    // stay linked. An attribute with an empty list ends up with no links.
    addStatement(-1, u"DELETE FROM kw_rel_attribute_resources WHERE id_attribute=?;", {attribute.id_attribute});
    for (const FKWResource& resource : attribute.list_resources)
        addStatement(-1, u"INSERT INTO kw_rel_attribute_resources (id_attribute, id_resource) VALUES (?, ?);",
                     {attribute.id_attribute, resource.id_resource});
    addEnd();
}

DefaultAttributesSelectQuery::DefaultAttributesSelectQuery(WorldOperation* owner, std::int32_t idSex,
                                                           std::int32_t idGame)
    : WorldDbQuery(owner) {
    // Reads the default table alone, with no join, so it can return an attribute whose own row is
    // not stored yet; the default item query cannot do this.
    addStatement(-1,
                 u"SELECT kw_dim_default_attributes.id_attribute FROM kw_dim_default_attributes WHERE "
                 u"kw_dim_default_attributes.id_sex = ? AND kw_dim_default_attributes.id_game = ? LIMIT 1",
                 {idSex, idGame});
}

void DefaultAttributesSelectQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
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
    reader.setOption(k_maskAttribute, &k_attributeIdOnly);
    std::list<FKWAttribute> defaults;
    serializeAttributeList(reader, "list_attributes", defaults);
    // Takes the first entry, or -1 for an empty answer, without changing the status.
    m_result = defaults.empty() ? -1 : defaults.front().id_attribute;
}

DefaultAttributesInsertQuery::DefaultAttributesInsertQuery(WorldOperation* owner, std::int32_t idSex,
                                                           std::int32_t idGame, std::int32_t idAttribute)
    : WorldDbQuery(owner) {
    // The type of default sent to the web method is not stored: the local table tells defaults
    // apart by game and sex only.
    addStatement(-1, u"INSERT INTO kw_dim_default_attributes (id_game, id_sex, id_attribute) VALUES (?, ?, ?);",
                 {idGame, idSex, idAttribute});
}

// Palettes

PaletteQuery::PaletteQuery(WorldOperation* owner, FKWPalette& target, std::int32_t idPalette)
    : WorldDbQuery(owner), m_target(target) {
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
    // Only the id of the palette's resource is stored in the table; its file details need a
    // ResourceQuery.
    m_target.resource.id_resource = kept->integer(0, 1);
    // Cuts a channel to its low 8 bits so that it cannot spill into its neighbours: 256 becomes 0
    // and -1 becomes 255.
    const auto byte = [&](std::int32_t column) { return static_cast<std::uint32_t>(kept->integer(0, column)) & 0xFF; };
    // Packs the channels as alpha, red, green, blue, with alpha always full: 255, 128 and 0 give
    // 0xFFFF8000.
    m_target.colour = 0xFF000000u | (byte(2) << 16) | (byte(3) << 8) | byte(4);
}

DimPalettesGetPaletteRequest::DimPalettesGetPaletteRequest(WorldOperation* owner, FKWPalette& target,
                                                           std::int32_t idPalette)
    : WorldWebRequest(u"dim_palettes_getPalette", owner, k_get, true), m_target(target) {
    m_target.id_palette = idPalette;
    addParameter(u"id_palette", idPalette);
}

void DimPalettesGetPaletteRequest::parseAnswer(FSerializer& reader) {
    // The id is left out of what is read, so the one set by the constructor stays in the target.
    reader.setOption(k_maskPalette, &k_paletteAllButId);
    m_target.serialize(reader);
}

PaletteStore::PaletteStore(WorldOperation* owner, const FKWPalette& palette) : WorldDbQuery(owner) {
    // Splits the colour into the channels that PaletteQuery packs again: 0xFFFF8000 is stored as
    // 255, 128 and 0. There is no column for alpha, so a colour with another alpha comes back
    // opaque.
    addStatement(
        -1,
        u"REPLACE INTO kw_dim_palettes (id_palette, id_type_palette, id_palette_resource, red, green, blue) "
        u"VALUES (?, ?, ?, ?, ?, ?);",
        {palette.id_palette, palette.id_type_palette, palette.resource.id_resource,
         static_cast<std::int32_t>((palette.colour >> 16) & 0xFF),
         static_cast<std::int32_t>((palette.colour >> 8) & 0xFF), static_cast<std::int32_t>(palette.colour & 0xFF)});
}

// Localizations and strings

LocalizationsSelectQuery::LocalizationsSelectQuery(WorldOperation* owner, std::int32_t idGame) : WorldDbQuery(owner) {
    // Rows with id_game -1 belong to every game and are returned beside the game's own. The inner
    // join drops a localization whose resource has no row, so the resources must be stored as well
    // as the list.
    addStatement(-1,
                 u"SELECT kw_dim_localizations.id_localization, kw_dim_localizations.id_game, "
                 u"kw_dim_localizations.id_resource, kw_dim_resources.file_prefix, kw_dim_resources.file_size, "
                 u"kw_dim_resources.file, kw_dim_resources.file_checksum, kw_dim_resources.id_type_resource FROM "
                 u"kw_dim_localizations  JOIN  kw_dim_resources ON (kw_dim_resources.id_resource = "
                 u"kw_dim_localizations.id_resource) WHERE kw_dim_localizations.id_game = ? OR "
                 u"kw_dim_localizations.id_game = -1 ORDER BY kw_dim_localizations.id_localization",
                 {idGame});
}

void LocalizationsSelectQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    const FSharedPtr<WorldResultSet> kept = rows;
    if (!requireRows(rows, false)) return;
    for (std::size_t r = 0; r < kept->rows.size(); ++r) {
        FKWLocalization localization;
        // The column numbers follow the SELECT: 0 to 2 come from the localization, 3 to 7 from its
        // joined resource.
        localization.id_localization = kept->integer(r, 0);
        localization.id_game = kept->integer(r, 1);
        localization.resource.id_resource = kept->integer(r, 2);
        localization.resource.file_prefix = kept->text(r, 3);
        localization.resource.file_size = kept->integer(r, 4);
        localization.resource.file_name = kept->text(r, 5);
        localization.resource.file_checksum = kept->text(r, 6);
        localization.resource.id_type_resource = kept->integer(r, 7);
        localization.resource.localFolder = localization.resource.getLocalFolder();
        m_localizations.push_back(localization);
    }
}

DimLocalizationsGetListRequest::DimLocalizationsGetListRequest(WorldOperation* owner, std::int32_t idGame)
    : WorldWebRequest(u"dim_localizations_getList", owner, k_get, true) {
    addParameter(u"id_game", idGame);
}

void DimLocalizationsGetListRequest::parseAnswer(FSerializer& reader) {
    serializeLocalizationList(reader, m_localizations);
    // The answer does not go through ResourceQuery, so the local folders are derived here to give
    // the same records as the local query.
    for (FKWLocalization& localization : m_localizations)
        localization.resource.localFolder = localization.resource.getLocalFolder();
}

LocalizationsDeleteQuery::LocalizationsDeleteQuery(WorldOperation* owner,
                                                   const std::list<FKWLocalization>& localizations)
    : WorldDbQuery(owner) {
    // An empty list queues nothing, so the stored rows survive an empty answer. The silhouette and
    // location stores, in contrast, empty their tables.
    if (localizations.empty()) return;
    addBegin();
    // All deletes come before the first insert. In a single loop, two localizations of game 5
    // would clash: the second one's DELETE would remove the row just inserted for the first.
    // Deleting the same game repeatedly does no harm.
    for (const FKWLocalization& localization : localizations)
        addStatement(-1, u"DELETE FROM kw_dim_localizations WHERE id_game = ?;", {localization.id_game});
    for (const FKWLocalization& localization : localizations)
        addStatement(-1,
                     u"INSERT INTO kw_dim_localizations (id_localization, id_game, id_resource, date_creation, "
                     u"date_modif) VALUES (?, ?, ?, CURRENT_TIMESTAMP, NULL);",
                     {localization.id_localization, localization.id_game, localization.resource.id_resource});
    addEnd();
}

StringsDeleteQuery::StringsDeleteQuery(WorldOperation* owner, std::int32_t idGame,
                                       const std::vector<FKWString>& strings)
    : WorldDbQuery(owner) {
    addBegin();
    // Clears this game's strings only; those of other games stay. It runs even when the list is
    // empty, which leaves the game without strings.
    addStatement(-1, u"DELETE FROM kw_dim_strings WHERE id_game = ?;", {idGame});
    // Writes one row for each string and language, so 2 strings in 3 languages give 6 rows that
    // share id and name. A string without translations gives no row. The game id comes from the
    // parameter, not from the strings.
    for (const FKWString& text : strings)
        for (const FKWStringTranslation& language : text.list_languages)
            addStatement(-1,
                         u"INSERT INTO kw_dim_strings (id_string, name, string, id_language, id_game) VALUES (?, ?, ?, "
                         u"?, ?);",
                         {text.id, text.name, language.string, language.id_language, idGame});
    addEnd();
}
