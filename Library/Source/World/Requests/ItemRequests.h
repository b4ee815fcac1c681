// An item of the catalogue: its cached row (read and written) and its web method, and the stock
// of a list of items.
//
// Threads: as every request (WorldRequest.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"

#include <list>

// The item's row (found only with its silhouette's row), its resource ids in ascending order
// (appended to list_resources) and its preview resource (type 16). A miss: status 11.
class ItemQuery : public WorldTargetQuery<FKWItem> {
public:
    ItemQuery(WorldOperation* owner, FKWItem& target, std::int32_t idItem);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;
};

class DimItemsGetItemRequest : public WorldRecordRequest<FKWItem> {
public:
    DimItemsGetItemRequest(WorldOperation* owner, FKWItem& target, std::int32_t idItem);
    void parseAnswer(FSerializer& reader) override;
};

// Replaces the item's row and its resource rows.
class ItemsReplaceQuery : public WorldDbQuery {
public:
    ItemsReplaceQuery(WorldOperation* owner, const FKWItem& item);
};

// The stock of a list of items: the answer must hold as many items as were asked for (else
// status 1 and nothing changes); each answered item's qty goes to the first item of the same id.
class DimInventoryGetStocksForItemsRequest : public WorldWebRequest {
public:
    // At most this many items are asked for at once; the rest of a longer list is left out.
    static constexpr std::size_t k_maxItems = 1000;

    DimInventoryGetStocksForItemsRequest(WorldOperation* owner, const std::list<FKWItem>& items);
    void parseAnswer(FSerializer& reader) override;
    std::list<FKWItem> m_items;
};
