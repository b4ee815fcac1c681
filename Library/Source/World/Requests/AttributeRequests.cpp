/*
 * Reads one attribute from the cache or from the web service into an FKWAttribute, and writes such
 * a record back to the cache. The cache read uses two statements, whose tags tell onRows which
 * result it has been given. The store queues the attribute's row first and then replaces its
 * resource rows, all between addBegin and addEnd.
 */
#include "World/Requests/AttributeRequests.h"

#include "Utilities/FSerializer.h"
#include "World/Database/WorldResultSet.h"

namespace {

// The masks the answer readers set: they live as long as any serializer may name them.
std::int32_t k_attributeMaskOfGetAttribute = 0x37;

}  // namespace

AttributeQuery::AttributeQuery(WorldOperation* owner, FKWAttribute& target, std::int32_t idAttribute)
    : WorldTargetQuery(owner, target) {
    // Neither statement selects the id, so it is set here.
    m_target.id_attribute = idAttribute;
    addStatement(
        0, u"SELECT id_type_attribute, id_sex, description FROM kw_dim_attributes WHERE id_attribute = ? LIMIT 1;",
        {idAttribute});
    addStatement(1,
                 u"SELECT id_resource FROM kw_rel_attribute_resources WHERE id_attribute = ? ORDER BY id_resource ASC;",
                 {idAttribute});
}

void AttributeQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) {
    // This second pointer is taken before requireRows gets the caller's reference, so the reads
    // below do not depend on what that call leaves in rows.
    const FSharedPtr<WorldResultSet> kept = rows;
    if (!requireRows(rows, false)) return;
    if (tag == 0) {
        // Column numbers follow the SELECT list of statement 0; a change to its order must be made
        // here too.
        m_target.id_type_attribute = kept->integer(0, 0);
        m_target.id_sex = kept->integer(0, 1);
        m_target.description = kept->integer(0, 2);
    } else {
        // The list is not cleared first: a target that holds 2 resources and gets 3 rows ends with
        // 5.
        for (std::size_t r = 0; r < kept->rows.size(); ++r) m_target.list_resources.emplace_back(kept->integer(r, 0));
    }
}

DimAttributesGetAttributeRequest::DimAttributesGetAttributeRequest(WorldOperation* owner, FKWAttribute& target,
                                                                   std::int32_t idAttribute)
    : WorldRecordRequest(u"dim_attributes_getAttribute", owner, target, u"id_attribute", &FKWAttribute::id_attribute,
                         idAttribute) {}

void DimAttributesGetAttributeRequest::parseAnswer(FSerializer& reader) {
    reader.setOption(k_maskAttribute, &k_attributeMaskOfGetAttribute);
    // The attribute carries resources of its own, so their mask must be set as well before the
    // section is read.
    reader.setOption(k_maskResource, &k_idOnlyMask);
    serializeWorldSection(reader, "attribute", m_target);
}

AttributeStore::AttributeStore(WorldOperation* owner, const FKWAttribute& attribute) : WorldDbQuery(owner) {
    addBegin();
    // REPLACE: an attribute cached before (without its resources, say) is rewritten.
    addStatement(-1,
                 u"INSERT OR REPLACE INTO kw_dim_attributes (id_attribute, id_type_attribute, id_sex, description) "
                 u"VALUES (?, ?, ?, ?);",
                 {attribute.id_attribute, attribute.id_type_attribute, attribute.id_sex, attribute.description});
    // Must come before the inserts. With 4 and 5 cached and 5 and 6 to store, the table ends with
    // 5 and 6; without the delete, 4 would stay and 5 would be inserted a second time.
    addStatement(-1, u"DELETE FROM kw_rel_attribute_resources WHERE id_attribute=?;", {attribute.id_attribute});
    // With an empty list only the delete is queued, which leaves the attribute without cached
    // resources.
    for (const FKWResource& resource : attribute.list_resources)
        addStatement(-1, u"INSERT INTO kw_rel_attribute_resources (id_attribute, id_resource) VALUES (?,?);",
                     {attribute.id_attribute, resource.id_resource});
    addEnd();
}
