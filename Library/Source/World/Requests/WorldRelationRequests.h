// The pieces shared by the requests of the catalogue's relations (ItemRelationRequests.h,
// AttributeRelationRequests.h and the others): resource id lists, the read of an owner's
// resource ids and the rewrite of a relation table. Every statement binds its values, and a
// relation is rewritten (its rows deleted, then inserted) inside one "BEGIN;" ... "END;".
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"

#include <list>
#include <vector>

// Answers of resource id lists are sorted by id and each id kept once.
void sortUniqueResources(std::list<FKWResource>& resources);

// The ids of resources or palettes, in order.
std::vector<std::int32_t> idsOf(const std::list<FKWResource>& resources);
std::vector<std::int32_t> idsOf(const std::list<FKWPalette>& palettes);

// The resource ids of an item or an attribute (rows required).
class RelationResourcesSelectQuery : public WorldTargetQuery<std::list<FKWResource>> {
public:
    RelationResourcesSelectQuery(WorldOperation* owner, const char16_t* sql, std::int32_t id,
                                 std::list<FKWResource>& target);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;
};

// Rewrites the rows of a relation table for one owner id: `table` (id column, other column).
class RelationRewriteQuery : public WorldDbQuery {
public:
    RelationRewriteQuery(WorldOperation* owner, const char16_t* table, const char16_t* idColumn,
                         const char16_t* valueColumn, std::int32_t id, const std::vector<std::int32_t>& values);
};
