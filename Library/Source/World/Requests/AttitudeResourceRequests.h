// The resources of an avatar's attitude in a context: web method and cached rows.
//
// Threads: as every request (WorldRequest.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"

#include <list>

// Declares the ways to get and store the resources for one attitude, avatar context and sex. The
// web request and the select query both take the caller's list by non-const reference, one
// overriding parseAnswer for the service's answer and the other onRows for cached rows. The third
// query takes a const list instead: there the resources are input.
class RelAvatarAttitudeResourcesGetRequest : public WorldTargetRequest<std::list<FKWResource>> {
public:
    RelAvatarAttitudeResourcesGetRequest(WorldOperation* owner, std::int32_t idAttitude, std::int32_t idContext,
                                         std::int32_t idSex, std::list<FKWResource>& target);
    void parseAnswer(FSerializer& reader) override;
};

class AvatarContextAttitudesResourcesSelectQuery : public WorldTargetQuery<std::list<FKWResource>> {
public:
    AvatarContextAttitudesResourcesSelectQuery(WorldOperation* owner, std::int32_t idAttitude,
                                               std::int32_t idAvatarContext, std::int32_t idSex,
                                               std::list<FKWResource>& target);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;
};

// Takes the resource list along with the three ids, so the caller needs the list at hand as well
// as the key. It overrides no onRows and gives nothing back through its arguments.
class AvatarContextAttitudesResourcesDeleteQuery : public WorldDbQuery {
public:
    AvatarContextAttitudesResourcesDeleteQuery(WorldOperation* owner, std::int32_t idAttitude,
                                               std::int32_t idAvatarContext, std::int32_t idSex,
                                               const std::list<FKWResource>& resources);
};
