/*
 * Writes an avatar's look as text tokens for the create and update methods, and reads avatars and
 * items from answers. The helpers below walk the item categories or attribute types in order and
 * join what an encoder, passed as a function pointer, returns for each. Creating uses the plain
 * encoders and updating the ones that skip unset values. The readers set their masks first, then
 * read, then drop or complete entries where needed.
 */
#include "World/Requests/AvatarRequests.h"

#include "Utilities/FSerializer.h"
#include "World/Database/WorldResultSet.h"

namespace {

// The masks the answer readers set: they live as long as any serializer may name them.
std::int32_t k_avatarOfGetAvatar = 0x2E;
std::int32_t k_avatarOfRandomItems = 0x1C;
std::int32_t k_inventoryItem = 0x7005;
FString decimal(std::int32_t value) { return FString::fromAscii(std::to_string(value)); }

// The id, "@", the palette ids and ";"; with `skipUnset`, -1 palette ids are left out (a "#"
// follows every written id that has another entry after it).
FString token(std::int32_t id, const std::list<FKWPalette>& palettes, bool skipUnset) {
    FString text = decimal(id) + u"@";
    // For id 12 with palettes 3, -1 and 9, the plain form gives "12@3#-1#9;" and the skipping form
    // "12@3#9;".
    for (auto palette = palettes.begin(); palette != palettes.end(); ++palette) {
        if (skipUnset && palette->id_palette == -1) continue;
        text += decimal(palette->id_palette);
        if (std::next(palette) != palettes.end()) text += u"#";
    }
    // Without palettes the token is still complete: id 12 gives "12@;".
    return text + u";";
}

// The category number is not written, and an item that encodes to nothing leaves no gap. With item
// 12 in category 2, item 30 in category 5, no palettes and ids of 0 elsewhere, the text is
// "12@;30@;".
FString itemTokens(FKWAvatar& avatar, FString (*encode)(const FKWItem&)) {
    FString text;
    for (std::int32_t category = 1; category <= 7; ++category) text += encode(avatar.getItem(category));
    return text;
}

// Types are visited from 1 to 3, so the order of the tokens is the order of the types.
FString attributeTokens(FKWAvatar& avatar, FString (*encode)(const FKWAttribute&)) {
    FString text;
    for (std::int32_t type = 1; type <= 3; ++type) text += encode(avatar.getAttribute(type));
    return text;
}

}  // namespace

FString encodeItemToken(const FKWItem& item) {
    return item.id_item <= 0 ? FString() : token(item.id_item, item.list_id_palettes, false);
}

// There is no test on the id, unlike the other three encoders: an attribute of id -1 without
// palettes gives "-1@;". The list sent on creation therefore has a token for each of the three
// types.
FString encodeAttributeToken(const FKWAttribute& attribute) {
    return token(attribute.id_attribute, attribute.list_id_palettes, false);
}

FString encodeItemTokenSkipUnset(const FKWItem& item) {
    return item.id_item <= 0 ? FString() : token(item.id_item, item.list_id_palettes, true);
}

FString encodeAttributeTokenSkipUnset(const FKWAttribute& attribute) {
    return attribute.id_attribute <= 0 ? FString() : token(attribute.id_attribute, attribute.list_id_palettes, true);
}

FString encodePaletteIds(const std::list<std::int32_t>& ids) {
    // Without this return an empty list would give a lone ";".
    if (ids.empty()) return {};
    FString text;
    for (auto id = ids.begin(); id != ids.end(); ++id) {
        // The separator is written before each id but the first, so none is left before the ";".
        if (id != ids.begin()) text += u"#";
        text += decimal(*id);
    }
    return text + u";";
}

DimAvatarsCreateRequest::DimAvatarsCreateRequest(WorldOperation* owner, FKWAvatar& avatar, std::int32_t idGame)
    : WorldAnswerRequest(u"dim_avatars_create", owner, "id_avatar", -1) {
    addParameter(u"id_attitude", avatar.id_attitude);
    addParameter(u"id_game", idGame);
    addParameter(u"id_silhouette", avatar.silhouette.id_silhouette);
    addParameter(u"list_attribs", attributeTokens(avatar, encodeAttributeToken));
    addParameter(u"list_id_items", itemTokens(avatar, encodeItemToken));
}

// Sends no id_game, unlike creation, and leaves out unset items, attributes and palettes, so these
// lists can be shorter than the number of slots or even empty.
DimAvatarsUpdateRequest::DimAvatarsUpdateRequest(WorldOperation* owner, FKWAvatar& avatar)
    : WorldWebRequest(u"dim_avatars_update", owner, k_get, true) {
    addParameter(u"id_attitude", avatar.id_attitude);
    addParameter(u"id_silhouette", avatar.silhouette.id_silhouette);
    addParameter(u"list_attribs", attributeTokens(avatar, encodeAttributeTokenSkipUnset));
    addParameter(u"list_id_items", itemTokens(avatar, encodeItemTokenSkipUnset));
}

DimAvatarsGetAvatarRequest::DimAvatarsGetAvatarRequest(WorldOperation* owner, std::int32_t idAvatar, FKWAvatar& target)
    : WorldTargetRequest(u"dim_avatars_getAvatar", owner, target, {{u"id_avatar", idAvatar}}) {
    // Set from the argument before any answer arrives, so the target names its avatar from the
    // start.
    m_target.id_avatar = idAvatar;
}

void DimAvatarsGetAvatarRequest::parseAnswer(FSerializer& reader) {
    reader.setOption(k_maskAvatar, &k_avatarOfGetAvatar);
    // The record reads itself straight from the reader, with no section name, so its fields are
    // expected at the level where the reader stands.
    m_target.serialize(reader);
}

DimAvatarsGetItemInventoryRequest::DimAvatarsGetItemInventoryRequest(WorldOperation* owner, std::int32_t idAvatar,
                                                                     std::list<FKWItem>& target)
    : WorldTargetRequest(u"dim_avatars_getItemInventory", owner, target, {{u"id_avatar", idAvatar}}) {
    addParameter(u"inc", 2);
}

void DimAvatarsGetItemInventoryRequest::parseAnswer(FSerializer& reader) {
    reader.setOption(k_maskItem, &k_inventoryItem);
    reader.setOption(k_maskPalette, &k_idOnlyMask);
    serializeItemList(reader, m_target);
    // An entry without an item stands for nothing the avatar owns.
    m_target.remove_if([](const FKWItem& item) { return item.id_item <= 0; });
}

// The sex is sent as a parameter and also kept in m_idSex, because parseAnswer needs it later.
DimItemsGetRandomItemsForAvatarRequest::DimItemsGetRandomItemsForAvatarRequest(WorldOperation* owner,
                                                                               std::int32_t idSex, std::int32_t qty)
    : WorldWebRequest(u"dim_items_getRandomItemsForAvatar", owner, k_get, true), m_idSex(idSex) {
    addParameter(u"id_sex", idSex);
    addParameter(u"qty", qty);
}

void DimItemsGetRandomItemsForAvatarRequest::parseAnswer(FSerializer& reader) {
    reader.setOption(k_maskAvatar, &k_avatarOfRandomItems);
    serializeAvatarList(reader, m_avatars);
    // Done after the read, so each avatar ends with the sex that was asked for, whatever the read
    // left in that field.
    for (FKWAvatar& avatar : m_avatars) avatar.id_sex = m_idSex;
}
