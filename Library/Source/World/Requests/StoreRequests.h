// Store pages and featured items.
//
// Threads: as every request (WorldRequest.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"

#include <list>

// What page of which store to ask for. The request sends the six values as they stand, -1
// included, so qty has to be set or 0 is sent.
struct StoreItemsFilter {
    std::int32_t id_store = -1, id_category = -1, id_sex = -1, id_silhouette = -1, index = 0, qty = 0;
};

// The items go to the caller's list, but m_totalResults belongs to the request and must be read
// before the request is popped.
class DimStoresGetItemsListRequest : public WorldTargetRequest<std::list<FKWItem>> {
public:
    DimStoresGetItemsListRequest(WorldOperation* owner, const StoreItemsFilter& filter, std::list<FKWItem>& target);
    void parseAnswer(FSerializer& reader) override;
    std::int32_t m_totalResults = 0;
};

// Sends the id of the last item along with the game, sex and silhouette, and keeps one item.
class DimItemsGetRandomFeaturedItemRequest : public WorldWebRequest {
public:
    DimItemsGetRandomFeaturedItemRequest(WorldOperation* owner, std::int32_t idGame, std::int32_t idSex,
                                         std::int32_t idSilhouette, std::int32_t lastIdItem);
    void parseAnswer(FSerializer& reader) override;
    FKWItem m_item;
};
