// The locations: their cached rows and their web method.
//
// Threads: as every request (WorldRequest.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"

#include <list>

class LocationQuery : public WorldTargetQuery<FKWLocation> {
public:
    LocationQuery(WorldOperation* owner, FKWLocation& target, std::int32_t idLocation);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;
};

class DimLocationsGetRequest : public WorldTargetRequest<std::list<FKWLocation>> {
public:
    DimLocationsGetRequest(WorldOperation* owner, std::list<FKWLocation>& target);
    void parseAnswer(FSerializer& reader) override;
};

// Replaces every location row.
class LocationsStore : public WorldDbQuery {
public:
    LocationsStore(WorldOperation* owner, const std::list<FKWLocation>& locations);
};
