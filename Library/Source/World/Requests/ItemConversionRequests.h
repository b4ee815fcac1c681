// Item conversions: the hair item of the same model, or the item of the same model and category
// in another silhouette.
//
// Threads: as every request (WorldRequest.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"

// Item conversions: the hair item of the same model, or the item of the same model and category
// in another silhouette.

enum class ItemConversion { k_hair, k_silhouette };

// The counterpart from the cache (rows required).
class ItemConversionQuery : public WorldDbQuery {
public:
    // Hair: the other item of category 5 of the source's model.
    ItemConversionQuery(WorldOperation* owner, std::int32_t idItem);
    // Silhouette: the item of the source's model and category in the target silhouette.
    ItemConversionQuery(WorldOperation* owner, std::int32_t idItem, std::int32_t idSilhouette);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;
    std::int32_t m_idItem = -1;
};

class ItemConversionRequest : public WorldWebRequest {
public:
    ItemConversionRequest(WorldOperation* owner, std::int32_t idItem);
    ItemConversionRequest(WorldOperation* owner, std::int32_t idItem, std::int32_t idSilhouette);
    void parseAnswer(FSerializer& reader) override;
    std::int32_t m_idItem = -1;
};
