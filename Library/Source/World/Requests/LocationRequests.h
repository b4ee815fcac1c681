// The locations: their cached rows and their web method.
//
// Threads: as every request (WorldRequest.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"

#include <list>

class LocationQuery : public WorldDbQuery {
public:
    LocationQuery(WorldOperation* owner, FKWLocation& target, std::int32_t idLocation);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;

private:
    FKWLocation& m_target;
};

class DimLocationsGetRequest : public WorldWebRequest {
public:
    DimLocationsGetRequest(WorldOperation* owner, std::list<FKWLocation>& target);
    void parseAnswer(FSerializer& reader) override;

private:
    std::list<FKWLocation>& m_target;
};

// Replaces every location row.
class LocationsStore : public WorldDbQuery {
public:
    LocationsStore(WorldOperation* owner, const std::list<FKWLocation>& locations);
};
