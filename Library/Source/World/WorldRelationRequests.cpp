/*
 * Reads and rewrites the links that items, attributes and attitudes have to resources and
 * palettes, and reads store pages and a featured item. A web request names its method and
 * parameters in the constructor and fills its target in parseAnswer; a cache query binds its
 * statements in the constructor, and those that select collect their rows in onRows. The targets
 * are the caller's lists, filled in place, so they must outlive the request. Cached links are
 * rewritten whole for one key: the old rows are deleted, then one row per list entry is inserted.
 */
#include "World/WorldRelationRequests.h"

#include "Utilities/FSerializer.h"
#include "World/WorldResultSet.h"

namespace {

// The masks the answer readers set: they live as long as any serializer may name them.
std::int32_t k_idOnly = 1;
std::int32_t k_paletteWithColour = 0xF;
// 0x2601 has bits 0, 9, 10 and 13 set, while 0x10fff below has bits 0 to 11 and 16. Neither
// contains the other: bit 13 is only in the store mask, so the two can't be swapped without
// changing which fields are asked for.
std::int32_t k_storeItemMask = 0x2601;
std::int32_t k_featuredItemMask = 0x10fff;
// Shared by the cache query and the web request for skin palettes, so both judge a list by the
// same limit: five palettes count as no rows, six are enough.
constexpr std::int32_t k_fewestSkinPalettes = 6;

// Builds each resource from its id alone and appends it, leaving entries already in the target
// where they are.
void appendResourceIds(std::list<FKWResource>& target, const std::list<std::int32_t>& ids) {
    for (std::int32_t id : ids) target.emplace_back(id);
}

// Copies the ids in list order and keeps duplicates, so a rewrite gets one value per record; an
// empty list gives an empty vector. Records is deduced from the first argument only, and the
// function passed must take that list's value type.
template <class Records>
std::vector<std::int32_t> idsOf(const Records& records, std::int32_t (*id)(const typename Records::value_type&)) {
    std::vector<std::int32_t> ids;
    for (const auto& record : records) ids.push_back(id(record));
    return ids;
}

std::int32_t resourceId(const FKWResource& resource) { return resource.id_resource; }
std::int32_t paletteId(const FKWPalette& palette) { return palette.id_palette; }

}  // namespace

// The sort has to come first because unique only drops neighbours that are equal: 7, 3, 7 becomes
// 3, 7, 7 and then 3, 7. The list sort is stable, so of several resources with the same id the one
// that stood first survives.
void sortUniqueResources(std::list<FKWResource>& resources) {
    resources.sort([](const FKWResource& a, const FKWResource& b) { return a.id_resource < b.id_resource; });
    resources.unique([](const FKWResource& a, const FKWResource& b) { return a.id_resource == b.id_resource; });
}

// Item resources and palettes

DimItemsGetResourcesRequest::DimItemsGetResourcesRequest(WorldOperation* owner, std::int32_t idItem,
                                                         std::list<FKWResource>& target)
    : WorldWebRequest(u"dim_items_getResources", owner, k_get, true), m_target(target) {
    addParameter(u"id_item", idItem);
}

// The ids go through a local list, so sorting and dropping duplicates touches only the answer and
// not what the target already held. An answer of 9, 4, 9 appends 4 and 9.
void DimItemsGetResourcesRequest::parseAnswer(FSerializer& reader) {
    std::list<std::int32_t> ids;
    serializeIntList(reader, "list_id_resource", ids);
    ids.sort();
    ids.unique();
    appendResourceIds(m_target, ids);
}

// The statement passed in must have exactly one placeholder, for the id, and must select the
// resource id as its first column, since onRows reads column 0.
RelationResourcesSelectQuery::RelationResourcesSelectQuery(WorldOperation* owner, const char16_t* sql, std::int32_t id,
                                                           std::list<FKWResource>& target)
    : WorldDbQuery(owner), m_target(target) {
    addStatement(-1, sql, {id});
}

void RelationResourcesSelectQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    // Taking a second reference before requireRows gets the caller's pointer keeps the rows
    // readable below, whatever happens to that pointer.
    const FSharedPtr<WorldResultSet> kept = rows;
    if (!requireRows(rows, false)) return;
    for (std::size_t r = 0; r < kept->rows.size(); ++r) m_target.emplace_back(kept->integer(r, 0));
}

ItemsResourcesSelectQuery::ItemsResourcesSelectQuery(WorldOperation* owner, std::int32_t idItem,
                                                     std::list<FKWResource>& target)
    : RelationResourcesSelectQuery(
          owner, u"SELECT id_resource FROM kw_rel_items_resources WHERE id_item = ? ORDER BY id_resource ASC;", idItem,
          target) {}

// Table and column names can't be bound as values, so they are joined into the SQL text and must
// be fixed literals, as the derived classes pass them. For id 5 and values 7 and 9 the statements
// are: begin, delete the rows of 5, insert (5, 7), insert (5, 9), end. With no values only the
// delete remains, which leaves the id without links.
RelationRewriteQuery::RelationRewriteQuery(WorldOperation* owner, const char16_t* table, const char16_t* idColumn,
                                           const char16_t* valueColumn, std::int32_t id,
                                           const std::vector<std::int32_t>& values)
    : WorldDbQuery(owner) {
    addBegin();
    // The delete must precede the inserts, or it would remove the new rows as well.
    addStatement(-1, FString(u"DELETE FROM ") + table + u" WHERE " + idColumn + u"=?;", {id});
    const FString insert =
        FString(u"INSERT INTO ") + table + u" (" + idColumn + u", " + valueColumn + u") VALUES (?, ?);";
    for (std::int32_t value : values) addStatement(-1, insert, {id, value});
    addEnd();
}

ItemsResourcesDeleteQuery::ItemsResourcesDeleteQuery(WorldOperation* owner, const std::list<FKWResource>& resources,
                                                     std::int32_t idItem)
    : RelationRewriteQuery(owner, u"kw_rel_items_resources", u"id_item", u"id_resource", idItem,
                           idsOf(resources, &resourceId)) {}

DimItemsGetPalettesForItemRequest::DimItemsGetPalettesForItemRequest(WorldOperation* owner, std::int32_t idItem,
                                                                     std::list<FKWPalette>& target)
    : WorldWebRequest(u"dim_items_getPalettesForItem", owner, k_get, true), m_target(target) {
    addParameter(u"id_item", idItem);
}

void DimItemsGetPalettesForItemRequest::parseAnswer(FSerializer& reader) {
    // The mask has to be set on the reader before the list is read; here it limits the palettes to
    // their ids.
    reader.setOption(k_maskPalette, &k_idOnly);
    serializePaletteList(reader, "list_id_palettes", m_target);
}

ItemPalettesDeleteQuery::ItemPalettesDeleteQuery(WorldOperation* owner, const std::list<FKWPalette>& palettes,
                                                 std::int32_t idItem)
    : RelationRewriteQuery(owner, u"kw_rel_item_palettes", u"id_item", u"id_palette", idItem,
                           idsOf(palettes, &paletteId)) {}

// The inner select finds the skin colour of the given palette, the outer one the palettes sharing
// it, the given one included. An unknown palette makes the inner select NULL, which equals
// nothing, so no row comes back. The limit of 7 lies just above the six that onRows demands, so 6
// or 7 rows pass.
PalettesSelectQuery::PalettesSelectQuery(WorldOperation* owner, std::int32_t idPalette, std::list<std::int32_t>& target)
    : WorldDbQuery(owner), m_target(target) {
    addStatement(-1,
                 u"SELECT id_palette FROM kw_dim_palettes WHERE id_skin_color = (SELECT id_skin_color FROM "
                 u"kw_dim_palettes WHERE id_palette = ?) LIMIT 7;",
                 {idPalette});
}

void PalettesSelectQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    const FSharedPtr<WorldResultSet> kept = rows;
    if (!requireRows(rows, false)) return;
    // A cache with too few palettes of the colour is treated as a miss, and the target is left
    // untouched.
    if (kept->rows.size() < static_cast<std::size_t>(k_fewestSkinPalettes)) {
        m_status = k_worldNoRows;
        return;
    }
    for (std::size_t r = 0; r < kept->rows.size(); ++r) m_target.push_back(kept->integer(r, 0));
}

DimItemsConvertSkinPaletteRequest::DimItemsConvertSkinPaletteRequest(WorldOperation* owner, std::int32_t idPalette,
                                                                     std::list<std::int32_t>& target)
    : WorldWebRequest(u"dim_items_convertSkinPalette", owner, k_get, true), m_target(target) {
    addParameter(u"id_palette", idPalette);
}

void DimItemsConvertSkinPaletteRequest::parseAnswer(FSerializer& reader) {
    serializeIntList(reader, "list_palettes", m_target);
    // Unlike in PalettesSelectQuery, the list is read before its size is tested, so after a short
    // answer the target may hold ids although the status says no rows. Callers must go by the
    // status.
    if (m_target.size() < static_cast<std::size_t>(k_fewestSkinPalettes)) m_status = k_worldNoRows;
}

// Attribute relations

DimAttributesGetAttributesForCategoryRequest::DimAttributesGetAttributesForCategoryRequest(
    WorldOperation* owner, std::int32_t idTypeAttribute, std::int32_t idSex, std::list<FKWAttribute>& target)
    : WorldWebRequest(u"dim_attributes_getAttributesForCategory", owner, k_get, true), m_target(target) {
    // Parameters are added in alphabetical order of their names, as in the other requests here,
    // and not in the order of the constructor's arguments.
    addParameter(u"id_sex", idSex);
    addParameter(u"id_type_attribute", idTypeAttribute);
}

void DimAttributesGetAttributesForCategoryRequest::parseAnswer(FSerializer& reader) {
    reader.setOption(k_maskAttribute, &k_idOnly);
    serializeAttributeList(reader, "list_attributes", m_target);
}

DimAttributesGetResourcesRequest::DimAttributesGetResourcesRequest(WorldOperation* owner, std::int32_t idAttribute,
                                                                   std::list<FKWResource>& target)
    : WorldWebRequest(u"dim_attributes_getResources", owner, k_get, true), m_target(target) {
    addParameter(u"id_attribute", idAttribute);
}

void DimAttributesGetResourcesRequest::parseAnswer(FSerializer& reader) {
    reader.setOption(k_maskResource, &k_idOnly);
    serializeResourceList(reader, "list_id_resources", m_target);
    // Works on the whole target and not just on the ids of this answer, so entries the caller had
    // put there are sorted and merged too.
    sortUniqueResources(m_target);
}

DimAttributesGetPalettesForAttributeRequest::DimAttributesGetPalettesForAttributeRequest(WorldOperation* owner,
                                                                                         std::int32_t idAttribute,
                                                                                         std::list<FKWPalette>& target)
    : WorldWebRequest(u"dim_attributes_getPalettesForAttribute", owner, k_get, true), m_target(target) {
    addParameter(u"id_attribute", idAttribute);
}

void DimAttributesGetPalettesForAttributeRequest::parseAnswer(FSerializer& reader) {
    // Takes the wider mask 0xF, which includes the id bit 1 and three more, so these palettes
    // carry more than their ids.
    reader.setOption(k_maskPalette, &k_paletteWithColour);
    serializePaletteList(reader, "list_palettes", m_target);
}

AttributeResourcesSelectQuery::AttributeResourcesSelectQuery(WorldOperation* owner, std::int32_t idAttribute,
                                                             std::list<FKWResource>& target)
    : RelationResourcesSelectQuery(owner,
                                   u"SELECT kw_rel_attribute_resources.id_resource FROM kw_rel_attribute_resources "
                                   u"WHERE kw_rel_attribute_resources.id_attribute =? ORDER BY "
                                   u"kw_rel_attribute_resources.id_attribute ASC;",
                                   idAttribute, target) {}

AttributeResourcesDeleteQuery::AttributeResourcesDeleteQuery(WorldOperation* owner, std::int32_t idAttribute,
                                                             const std::list<FKWResource>& resources)
    : RelationRewriteQuery(owner, u"kw_rel_attribute_resources", u"id_attribute", u"id_resource", idAttribute,
                           idsOf(resources, &resourceId)) {}

// Only the pairs of ids are stored: palettes 2 and 5 of attribute 8 become the rows (8, 2) and (8,
// 5). The other fields of the palettes are not written here.
AttributePalettesDeleteQuery::AttributePalettesDeleteQuery(WorldOperation* owner, std::int32_t idAttribute,
                                                           const std::list<FKWPalette>& palettes)
    : RelationRewriteQuery(owner, u"kw_rel_attribute_palettes", u"id_attribute", u"id_palette", idAttribute,
                           idsOf(palettes, &paletteId)) {}

// Attitude resources

RelAvatarAttitudeResourcesGetRequest::RelAvatarAttitudeResourcesGetRequest(WorldOperation* owner,
                                                                           std::int32_t idAttitude,
                                                                           std::int32_t idContext, std::int32_t idSex,
                                                                           std::list<FKWResource>& target)
    : WorldWebRequest(u"rel_avatar_attitude_resources_get", owner, k_get, true), m_target(target) {
    addParameter(u"id_attitude", idAttitude);
    addParameter(u"id_context", idContext);
    addParameter(u"id_sex", idSex);
}

void RelAvatarAttitudeResourcesGetRequest::parseAnswer(FSerializer& reader) {
    reader.setOption(k_maskResource, &k_idOnly);
    serializeResourceList(reader, "list_resources", m_target);
    sortUniqueResources(m_target);
}

// Stands apart from RelationResourcesSelectQuery because that one binds a single id, while these
// rows are found by attitude, context and sex together.
AvatarContextAttitudesResourcesSelectQuery::AvatarContextAttitudesResourcesSelectQuery(WorldOperation* owner,
                                                                                       std::int32_t idAttitude,
                                                                                       std::int32_t idAvatarContext,
                                                                                       std::int32_t idSex,
                                                                                       std::list<FKWResource>& target)
    : WorldDbQuery(owner), m_target(target) {
    addStatement(-1,
                 u"SELECT id_resource FROM kw_rel_avatar_context_attitudes_resources WHERE id_attitude = ? AND "
                 u"id_avatar_context = ? AND id_sex = ? ORDER BY id_resource ASC;",
                 {idAttitude, idAvatarContext, idSex});
}

void AvatarContextAttitudesResourcesSelectQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    const FSharedPtr<WorldResultSet> kept = rows;
    if (!requireRows(rows, false)) return;
    for (std::size_t r = 0; r < kept->rows.size(); ++r) m_target.emplace_back(kept->integer(r, 0));
}

// Replaces the resources of one combination of attitude, context and sex; rows of the same
// attitude with another context or sex stay. Three resources give one delete and three inserts
// inside the bracket, an empty list just the delete.
AvatarContextAttitudesResourcesDeleteQuery::AvatarContextAttitudesResourcesDeleteQuery(
    WorldOperation* owner, std::int32_t idAttitude, std::int32_t idAvatarContext, std::int32_t idSex,
    const std::list<FKWResource>& resources)
    : WorldDbQuery(owner) {
    addBegin();
    addStatement(
        -1,
        u"DELETE FROM kw_rel_avatar_context_attitudes_resources WHERE id_attitude = ? AND id_avatar_context = ? "
        u"AND id_sex = ?;",
        {idAttitude, idAvatarContext, idSex});
    for (const FKWResource& resource : resources)
        addStatement(-1,
                     u"INSERT INTO kw_rel_avatar_context_attitudes_resources (id_attitude, id_avatar_context, id_sex, "
                     u"id_resource) VALUES (?, ?, ?, ?);",
                     {idAttitude, idAvatarContext, idSex, resource.id_resource});
    addEnd();
}

// Store pages and featured items

DimStoresGetItemsListRequest::DimStoresGetItemsListRequest(WorldOperation* owner, const StoreItemsFilter& filter,
                                                           std::list<FKWItem>& target)
    : WorldWebRequest(u"dim_stores_getItemsList", owner, k_get, true), m_target(target) {
    addParameter(u"id_category", filter.id_category);
    addParameter(u"id_sex", filter.id_sex);
    addParameter(u"id_silhouette", filter.id_silhouette);
    addParameter(u"id_store", filter.id_store);
    addParameter(u"index", filter.index);
    addParameter(u"qty", filter.qty);
}

void DimStoresGetItemsListRequest::parseAnswer(FSerializer& reader) {
    reader.setOption(k_maskItem, &k_storeItemMask);
    serializeItemList(reader, m_target);
    // The total comes from its own field of the answer and is kept in the request, apart from the
    // number of items put in the target.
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

// The item arrives wrapped in an array, and one element is read from it. It goes into the
// request's own m_item, as the constructor takes no target, so the result must be fetched while
// the request still exists.
void DimItemsGetRandomFeaturedItemRequest::parseAnswer(FSerializer& reader) {
    reader.setOption(k_maskItem, &k_featuredItemMask);
    std::int32_t count = -1;
    reader.beginArray("item", count);
    m_item.serialize(reader);
    reader.endArray("item");
}
