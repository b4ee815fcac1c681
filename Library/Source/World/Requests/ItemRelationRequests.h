// The relations of an item: its resources and palettes, and the palettes that share a skin colour.
//
// Threads: as every request (WorldRequest.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"
#include "World/Requests/WorldRelationRequests.h"

#include <list>

class DimItemsGetResourcesRequest : public WorldWebRequest {
public:
    DimItemsGetResourcesRequest(WorldOperation* owner, std::int32_t idItem, std::list<FKWResource>& target);
    void parseAnswer(FSerializer& reader) override;

private:
    std::list<FKWResource>& m_target;
};

class ItemsResourcesSelectQuery : public RelationResourcesSelectQuery {
public:
    ItemsResourcesSelectQuery(WorldOperation* owner, std::int32_t idItem, std::list<FKWResource>& target);
};

class ItemsResourcesDeleteQuery : public RelationRewriteQuery {
public:
    ItemsResourcesDeleteQuery(WorldOperation* owner, const std::list<FKWResource>& resources, std::int32_t idItem);
};

class DimItemsGetPalettesForItemRequest : public WorldWebRequest {
public:
    DimItemsGetPalettesForItemRequest(WorldOperation* owner, std::int32_t idItem, std::list<FKWPalette>& target);
    void parseAnswer(FSerializer& reader) override;

private:
    std::list<FKWPalette>& m_target;
};

class ItemPalettesDeleteQuery : public RelationRewriteQuery {
public:
    ItemPalettesDeleteQuery(WorldOperation* owner, const std::list<FKWPalette>& palettes, std::int32_t idItem);
};

// The palettes of the same skin colour as one palette: 6 or 7 of them, else status 11.
class PalettesSelectQuery : public WorldDbQuery {
public:
    PalettesSelectQuery(WorldOperation* owner, std::int32_t idPalette, std::list<std::int32_t>& target);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;

private:
    std::list<std::int32_t>& m_target;
};

class DimItemsConvertSkinPaletteRequest : public WorldWebRequest {
public:
    DimItemsConvertSkinPaletteRequest(WorldOperation* owner, std::int32_t idPalette, std::list<std::int32_t>& target);
    void parseAnswer(FSerializer& reader) override;

private:
    std::list<std::int32_t>& m_target;
};
