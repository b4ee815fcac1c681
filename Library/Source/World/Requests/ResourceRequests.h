// A resource of the catalogue (a downloadable file): its cached row and its web method.
//
// Threads: as every request (WorldRequest.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"

// The resource's row; its file must be in the data folder, else the row is deleted and the
// status is 9. No row: status 11.
class ResourceQuery : public WorldDbQuery {
public:
    ResourceQuery(WorldOperation* owner, FKWResource& target, std::int32_t idResource);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;
    FKWResource& target() const { return m_target; }

private:
    FKWResource& m_target;
};

class DimResourcesGetResourceRequest : public WorldWebRequest {
public:
    DimResourcesGetResourceRequest(WorldOperation* owner, FKWResource& target, std::int32_t idResource);
    void parseAnswer(FSerializer& reader) override;
    FKWResource& target() const { return m_target; }

private:
    FKWResource& m_target;
};

class ResourceStore : public WorldDbQuery {
public:
    ResourceStore(WorldOperation* owner, const FKWResource& resource);
};
