// The relations of an item: its resources and palettes, and the palettes that share a skin colour.
//
// Threads: as every request (WorldRequest.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"
#include "World/Requests/WorldRelationRequests.h"

#include <list>

class DimItemsGetResourcesRequest : public WorldTargetRequest<std::list<FKWResource>> {
public:
    DimItemsGetResourcesRequest(WorldOperation* owner, std::int32_t idItem, std::list<FKWResource>& target);
    void parseAnswer(FSerializer& reader) override;
};

class ItemsResourcesSelectQuery : public RelationResourcesSelectQuery {
public:
    ItemsResourcesSelectQuery(WorldOperation* owner, std::int32_t idItem, std::list<FKWResource>& target);
};

class ItemsResourcesDeleteQuery : public RelationRewriteQuery {
public:
    ItemsResourcesDeleteQuery(WorldOperation* owner, const std::list<FKWResource>& resources, std::int32_t idItem);
};

class DimItemsGetPalettesForItemRequest : public WorldTargetRequest<std::list<FKWPalette>> {
public:
    DimItemsGetPalettesForItemRequest(WorldOperation* owner, std::int32_t idItem, std::list<FKWPalette>& target);
    void parseAnswer(FSerializer& reader) override;
};

class ItemPalettesDeleteQuery : public RelationRewriteQuery {
public:
    ItemPalettesDeleteQuery(WorldOperation* owner, const std::list<FKWPalette>& palettes, std::int32_t idItem);
};

// The palettes of the same skin colour as one palette: 6 or 7 of them, else status 11.
class PalettesSelectQuery : public WorldTargetQuery<std::list<std::int32_t>> {
public:
    PalettesSelectQuery(WorldOperation* owner, std::int32_t idPalette, std::list<std::int32_t>& target);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;
};

class DimItemsConvertSkinPaletteRequest : public WorldTargetRequest<std::list<std::int32_t>> {
public:
    DimItemsConvertSkinPaletteRequest(WorldOperation* owner, std::int32_t idPalette, std::list<std::int32_t>& target);
    void parseAnswer(FSerializer& reader) override;
};
