/*
 * Gets the resources linked to an attitude, a context and a sex from the web service, and keeps
 * the same relation in a local table. The request and the select query both fill a resource list,
 * and the last query replaces the table's rows for one such key with a given list. The table
 * stores just the resource ids, so records selected from it have their other fields at initial
 * values.
 */
#include "World/Requests/AttitudeResourceRequests.h"

#include "Utilities/FSerializer.h"
#include "World/Database/WorldResultSet.h"
#include "World/Requests/WorldRelationRequests.h"

RelAvatarAttitudeResourcesGetRequest::RelAvatarAttitudeResourcesGetRequest(WorldOperation* owner,
                                                                           std::int32_t idAttitude,
                                                                           std::int32_t idContext, std::int32_t idSex,
                                                                           std::list<FKWResource>& target)
    : WorldTargetRequest(u"rel_avatar_attitude_resources_get", owner, target,
                         {{u"id_attitude", idAttitude}, {u"id_context", idContext}, {u"id_sex", idSex}}) {}

void RelAvatarAttitudeResourcesGetRequest::parseAnswer(FSerializer& reader) {
    // The mask has to be set before the list is read, since each record looks it up while it is
    // being serialized. Without it every field would be expected, and a missing one makes the
    // answer unreadable.
    reader.setOption(k_maskResource, &k_idOnlyMask);
    serializeResourceList(reader, "list_resources", m_target);
    sortUniqueResources(m_target);
}

AvatarContextAttitudesResourcesSelectQuery::AvatarContextAttitudesResourcesSelectQuery(WorldOperation* owner,
                                                                                       std::int32_t idAttitude,
                                                                                       std::int32_t idAvatarContext,
                                                                                       std::int32_t idSex,
                                                                                       std::list<FKWResource>& target)
    : WorldTargetQuery(owner, target) {
    addStatement(-1,
                 u"SELECT id_resource FROM kw_rel_avatar_context_attitudes_resources WHERE id_attitude = ? AND "
                 u"id_avatar_context = ? AND id_sex = ? ORDER BY id_resource ASC;",
                 {idAttitude, idAvatarContext, idSex});
}

void AvatarContextAttitudesResourcesSelectQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    // A second reference to the result: requireRows takes rows by non-const reference and could
    // change that handle, while the loop reads through this one.
    const FSharedPtr<WorldResultSet> kept = rows;
    if (!requireRows(rows, false)) return;
    // Rows are appended, so entries already in the target stay in front of them.
    for (std::size_t r = 0; r < kept->rows.size(); ++r) m_target.emplace_back(kept->integer(r, 0));
}

// Replaces the stored rows of one key rather than just deleting them. Resources 5 and 9 give one
// DELETE followed by two INSERTs; an empty list leaves the key without rows.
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
    // The inserts must follow the delete, which matches the same three key values and would
    // otherwise remove the new rows too.
    for (const FKWResource& resource : resources)
        addStatement(-1,
                     u"INSERT INTO kw_rel_avatar_context_attitudes_resources (id_attitude, id_avatar_context, id_sex, "
                     u"id_resource) VALUES (?,?,?,?);",
                     {idAttitude, idAvatarContext, idSex, resource.id_resource});
    addEnd();
}
