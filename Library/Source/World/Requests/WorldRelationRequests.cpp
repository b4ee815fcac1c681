/*
 * Holds the helpers shared by the relation requests: turning records into id lists, reading
 * resource ids for one owner and rewriting an owner's rows. The ids from idsOf have the form that
 * RelationRewriteQuery takes as its values.
 */
#include "World/Requests/WorldRelationRequests.h"

#include "Utilities/FSerializer.h"
#include "World/Database/WorldResultSet.h"

namespace {

// Records is deduced from the first argument alone; the id function follows from it. Order and
// duplicates are kept, and an empty list gives an empty vector.
template <class Records>
std::vector<std::int32_t> idsOf(const Records& records, std::int32_t (*id)(const typename Records::value_type&)) {
    std::vector<std::int32_t> ids;
    for (const auto& record : records) ids.push_back(id(record));
    return ids;
}

std::int32_t resourceId(const FKWResource& resource) { return resource.id_resource; }
std::int32_t paletteId(const FKWPalette& palette) { return palette.id_palette; }

}  // namespace

std::vector<std::int32_t> idsOf(const std::list<FKWResource>& resources) { return idsOf(resources, &resourceId); }

std::vector<std::int32_t> idsOf(const std::list<FKWPalette>& palettes) { return idsOf(palettes, &paletteId); }

// unique drops only neighbouring duplicates, so the sort must come first: 7, 3, 7 becomes 3, 7, 7
// and then 3, 7. The sort is stable, so the earliest record of an id survives.
void sortUniqueResources(std::list<FKWResource>& resources) {
    resources.sort([](const FKWResource& a, const FKWResource& b) { return a.id_resource < b.id_resource; });
    resources.unique([](const FKWResource& a, const FKWResource& b) { return a.id_resource == b.id_resource; });
}

RelationResourcesSelectQuery::RelationResourcesSelectQuery(WorldOperation* owner, const char16_t* sql, std::int32_t id,
                                                           std::list<FKWResource>& target)
    : WorldTargetQuery(owner, target) {
    addStatement(-1, sql, {id});
}

void RelationResourcesSelectQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    const FSharedPtr<WorldResultSet> kept = rows;
    if (!requireRows(rows, false)) return;
    for (std::size_t r = 0; r < kept->rows.size(); ++r) m_target.emplace_back(kept->integer(r, 0));
}

// Placeholders can stand for values but not for names, so the table and columns are joined into
// the text. For id 7 and values 4, 9 it deletes the rows of 7, then inserts (7, 4) and (7, 9);
// with no values only the delete remains.
RelationRewriteQuery::RelationRewriteQuery(WorldOperation* owner, const char16_t* table, const char16_t* idColumn,
                                           const char16_t* valueColumn, std::int32_t id,
                                           const std::vector<std::int32_t>& values)
    : WorldDbQuery(owner) {
    addBegin();
    addStatement(-1, FString(u"DELETE FROM ") + table + u" WHERE " + idColumn + u"=?;", {id});
    const FString insert =
        FString(u"INSERT INTO ") + table + u" (" + idColumn + u", " + valueColumn + u") VALUES (?,?);";
    for (std::int32_t value : values) addStatement(-1, insert, {id, value});
    addEnd();
}
