/*
 * Fetches an attribute's relations from the web service and reads or rewrites them in the cache
 * tables. Each web request passes its script name and parameters to the base constructor;
 * parseAnswer later sets a mask on the reader and then reads one named list into m_target. The
 * queries add no behaviour of their own: they give SQL text or table and column names to shared
 * relation bases.
 */
#include "World/Requests/AttributeRelationRequests.h"

#include "Utilities/FSerializer.h"
#include "World/Database/WorldResultSet.h"

namespace {

// The masks the answer readers set: they live as long as any serializer may name them.
std::int32_t k_paletteWithColour = 0xF;

}  // namespace

// Type and sex are both plain std::int32_t, so a call with the two swapped still compiles. Each is
// paired with its parameter name here, in a different order from the arguments.
DimAttributesGetAttributesForCategoryRequest::DimAttributesGetAttributesForCategoryRequest(
    WorldOperation* owner, std::int32_t idTypeAttribute, std::int32_t idSex, std::list<FKWAttribute>& target)
    : WorldTargetRequest(u"dim_attributes_getAttributesForCategory", owner, target,
                         {{u"id_sex", idSex}, {u"id_type_attribute", idTypeAttribute}}) {}

void DimAttributesGetAttributesForCategoryRequest::parseAnswer(FSerializer& reader) {
    // The option takes the mask's address and not its value, so the variable must outlive the
    // reader's use of it; a local would not do.
    reader.setOption(k_maskAttribute, &k_idOnlyMask);
    serializeAttributeList(reader, "list_attributes", m_target);
}

DimAttributesGetResourcesRequest::DimAttributesGetResourcesRequest(WorldOperation* owner, std::int32_t idAttribute,
                                                                   std::list<FKWResource>& target)
    : WorldTargetRequest(u"dim_attributes_getResources", owner, target, {{u"id_attribute", idAttribute}}) {}

void DimAttributesGetResourcesRequest::parseAnswer(FSerializer& reader) {
    reader.setOption(k_maskResource, &k_idOnlyMask);
    serializeResourceList(reader, "list_id_resources", m_target);
    // Runs after the whole list is read, so callers must not count on the order in which the
    // answer named the resources.
    sortUniqueResources(m_target);
}

DimAttributesGetPalettesForAttributeRequest::DimAttributesGetPalettesForAttributeRequest(WorldOperation* owner,
                                                                                         std::int32_t idAttribute,
                                                                                         std::list<FKWPalette>& target)
    : WorldTargetRequest(u"dim_attributes_getPalettesForAttribute", owner, target, {{u"id_attribute", idAttribute}}) {}

void DimAttributesGetPalettesForAttributeRequest::parseAnswer(FSerializer& reader) {
    // Palettes are read with this file's own mask, where attributes and resources use the shared
    // k_idOnlyMask.
    reader.setOption(k_maskPalette, &k_paletteWithColour);
    serializePaletteList(reader, "list_palettes", m_target);
}

// The statement has one placeholder, filled by idAttribute, and selects id_resource as its single
// column. Both must stay so for the base, which gets no other description of the rows.
AttributeResourcesSelectQuery::AttributeResourcesSelectQuery(WorldOperation* owner, std::int32_t idAttribute,
                                                             std::list<FKWResource>& target)
    : RelationResourcesSelectQuery(owner,
                                   u"SELECT kw_rel_attribute_resources.id_resource FROM kw_rel_attribute_resources "
                                   u"WHERE kw_rel_attribute_resources.id_attribute =? ORDER BY "
                                   u"kw_rel_attribute_resources.id_attribute ASC;",
                                   idAttribute, target) {}

// The base gets the key and the ids to go with it: attribute 5 with resources 7 and 9 is passed as
// 5 and the ids 7, 9. Other fields of the resources play no part.
AttributeResourcesDeleteQuery::AttributeResourcesDeleteQuery(WorldOperation* owner, std::int32_t idAttribute,
                                                             const std::list<FKWResource>& resources)
    : RelationRewriteQuery(owner, u"kw_rel_attribute_resources", u"id_attribute", u"id_resource", idAttribute,
                           idsOf(resources)) {}

// The two column names have the same type, so swapping them would compile and set the attribute's
// id against the palette column.
AttributePalettesDeleteQuery::AttributePalettesDeleteQuery(WorldOperation* owner, std::int32_t idAttribute,
                                                           const std::list<FKWPalette>& palettes)
    : RelationRewriteQuery(owner, u"kw_rel_attribute_palettes", u"id_attribute", u"id_palette", idAttribute,
                           idsOf(palettes)) {}
