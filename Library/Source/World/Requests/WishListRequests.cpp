/*
 * Reads an avatar's wish list, adds or removes an item, and buys one. Only the list request has an
 * answer to parse, and it fills the caller's list; the others override no parseAnswer, so an
 * operation has just their status to go by. All four name the avatar by id_avatar.
 */
#include "World/Requests/WishListRequests.h"

#include "World/Requests/AvatarRequests.h"
#include "Utilities/FSerializer.h"
#include "World/Database/WorldResultSet.h"

namespace {

// The masks the answer readers set: they live as long as any serializer may name them.
std::int32_t k_wishListItem = 0x5;

}  // namespace

RelAvatarItemGetWishListRequest::RelAvatarItemGetWishListRequest(WorldOperation* owner, std::int32_t idAvatar,
                                                                 std::list<FKWItem>& target)
    : WorldTargetRequest(u"rel_avatar_item_getWishList", owner, target, {{u"id_avatar", idAvatar}}) {}

// The mask, with bits 0 and 2 set, goes to the reader before the list is read, so that it applies
// from the first item.
void RelAvatarItemGetWishListRequest::parseAnswer(FSerializer& reader) {
    reader.setOption(k_maskItem, &k_wishListItem);
    serializeItemList(reader, m_target);
}

RelAvatarItemAddToWishListRequest::RelAvatarItemAddToWishListRequest(WorldOperation* owner, std::int32_t idAvatar,
                                                                     std::int32_t idItem)
    : WorldWebRequest(u"rel_avatar_item_addToWishList", owner, k_get, true) {
    addParameter(u"id_avatar", idAvatar);
    addParameter(u"id_item", idItem);
}

// Takes the same parameters as the add request; the method name alone decides the direction.
RelAvatarItemRemoveFromWishListRequest::RelAvatarItemRemoveFromWishListRequest(WorldOperation* owner,
                                                                               std::int32_t idAvatar,
                                                                               std::int32_t idItem)
    : WorldWebRequest(u"rel_avatar_item_removeFromWishList", owner, k_get, true) {
    addParameter(u"id_avatar", idAvatar);
    addParameter(u"id_item", idItem);
}

// Only id_item is taken from the item, so its other fields need not be filled. The palette ids
// travel as one parameter, joined by encodePaletteIds, and not as one parameter per id.
DimItemsBuyItemRequest::DimItemsBuyItemRequest(WorldOperation* owner, const FKWItem& item, std::int32_t idAvatar,
                                               std::int32_t qty, std::int32_t idMessageTemplate,
                                               const std::list<std::int32_t>& paletteIds)
    : WorldWebRequest(u"dim_items_buyItem", owner, k_get, true) {
    addParameter(u"id_avatar", idAvatar);
    addParameter(u"id_item", item.id_item);
    addParameter(u"id_msg_template", idMessageTemplate);
    addParameter(u"id_palettes", encodePaletteIds(paletteIds));
    addParameter(u"qty", qty);
}
