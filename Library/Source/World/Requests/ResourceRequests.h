// A resource of the catalogue (a downloadable file): its cached row and its web method.
//
// Threads: as every request (WorldRequest.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"

// The resource's row; its file must be in the data folder, else the row is deleted and the
// status is 9. No row: status 11.
class ResourceQuery : public WorldTargetQuery<FKWResource> {
public:
    ResourceQuery(WorldOperation* owner, FKWResource& target, std::int32_t idResource);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;
};

class DimResourcesGetResourceRequest : public WorldRecordRequest<FKWResource> {
public:
    DimResourcesGetResourceRequest(WorldOperation* owner, FKWResource& target, std::int32_t idResource);
    void parseAnswer(FSerializer& reader) override;
};

class ResourceStore : public WorldDbQuery {
public:
    ResourceStore(WorldOperation* owner, const FKWResource& resource);
};
