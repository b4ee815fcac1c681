// The silhouettes: their cached rows and their web method.
//
// Threads: as every request (WorldRequest.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"

#include <list>

class SilhouettesSelectQuery : public WorldDbQuery {
public:
    explicit SilhouettesSelectQuery(WorldOperation* owner);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;
    std::list<FKWSilhouette> m_silhouettes;
};

class DimSilhouettesGetListRequest : public WorldWebRequest {
public:
    explicit DimSilhouettesGetListRequest(WorldOperation* owner);
    void parseAnswer(FSerializer& reader) override;
    std::list<FKWSilhouette> m_silhouettes;
};

// Replaces every silhouette row.
class SilhouettesDeleteQuery : public WorldDbQuery {
public:
    SilhouettesDeleteQuery(WorldOperation* owner, const std::list<FKWSilhouette>& silhouettes);
};
