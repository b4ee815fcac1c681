/*
 * Reads one location from the cache, fetches the full list from the web, and replaces the cached
 * table with a given list. The web request fills a list in the form that the store takes.
 */
#include "World/Requests/LocationRequests.h"

#include "Utilities/FSerializer.h"
#include "World/Database/WorldResultSet.h"

LocationQuery::LocationQuery(WorldOperation* owner, FKWLocation& target, std::int32_t idLocation)
    : WorldTargetQuery(owner, target) {
    // The record carries the requested id even if no row is found; its description id is then left
    // as it was.
    m_target.id_location = idLocation;
    addStatement(-1, u"SELECT id_location, description FROM kw_dim_locations WHERE id_location = ?;", {idLocation});
}

void LocationQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    const FSharedPtr<WorldResultSet> kept = rows;
    if (!requireRows(rows, false)) return;
    m_target.id_location = kept->integer(0, 0);
    m_target.id_description = kept->integer(0, 1);
    m_status = k_worldOk;
}

DimLocationsGetRequest::DimLocationsGetRequest(WorldOperation* owner, std::list<FKWLocation>& target)
    : WorldTargetRequest(u"dim_locations_get", owner, target, {}, false) {}

void DimLocationsGetRequest::parseAnswer(FSerializer& reader) { serializeLocationList(reader, m_target); }

LocationsStore::LocationsStore(WorldOperation* owner, const std::list<FKWLocation>& locations) : WorldDbQuery(owner) {
    addBegin();
    // There is no WHERE, so the whole table is emptied first. An empty list therefore leaves no
    // locations, and one missing from the list is gone.
    addStatement(-1, u"DELETE FROM kw_dim_locations");
    for (const FKWLocation& location : locations)
        addStatement(-1, u"INSERT INTO kw_dim_locations (id_location, description) VALUES (?, ?)",
                     {location.id_location, location.id_description});
    addEnd();
}
