// The wish list and purchases: reading the list, adding and removing an item, buying one.
//
// Threads: as every request (WorldRequest.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"

#include <list>

// The list belongs to the caller, so the items stay available after the request leaves the queue.
class RelAvatarItemGetWishListRequest : public WorldTargetRequest<std::list<FKWItem>> {
public:
    RelAvatarItemGetWishListRequest(WorldOperation* owner, std::int32_t idAvatar, std::list<FKWItem>& target);
    void parseAnswer(FSerializer& reader) override;
};

// Works by item id alone and does not touch a list read earlier; read the wish list again to see
// the change.
class RelAvatarItemAddToWishListRequest : public WorldWebRequest {
public:
    RelAvatarItemAddToWishListRequest(WorldOperation* owner, std::int32_t idAvatar, std::int32_t idItem);
};

class RelAvatarItemRemoveFromWishListRequest : public WorldWebRequest {
public:
    RelAvatarItemRemoveFromWishListRequest(WorldOperation* owner, std::int32_t idAvatar, std::int32_t idItem);
};

// The avatar, quantity and message template are neighbouring integers, so a swapped pair compiles
// unnoticed. The item is a reference whose id is copied out in the constructor.
class DimItemsBuyItemRequest : public WorldWebRequest {
public:
    DimItemsBuyItemRequest(WorldOperation* owner, const FKWItem& item, std::int32_t idAvatar, std::int32_t qty,
                           std::int32_t idMessageTemplate, const std::list<std::int32_t>& paletteIds);
};
