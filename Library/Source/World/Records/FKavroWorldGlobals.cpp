/*
 * Reads and writes the world's records through one serialize method per record, the serializer's
 * m_reading flag choosing the direction. Scalars pass through serializeWorldField and lists
 * through serializeList, which calls back into the records' own methods, so nested records follow
 * the same path. Options on the serializer carry bit masks that pick the fields of a record, and a
 * nested record looks up its own mask rather than its parent's. A read failure does not stop a
 * record: it is gathered in m_complete, which tells after the whole read whether everything
 * arrived. The avatar's fixed slots and the profile's inventory and wish list are also kept in
 * order here.
 */
#include "World/Records/FKavroWorldGlobals.h"

#include "Utilities/FDebug.h"

#include <memory>

namespace {

bool reading(const FSerializer& s) { return s.m_reading == 1; }

// The member's type picks the overload, so changing a member between signed, unsigned and string
// also changes how its key is read and written.
void field(FSerializer& s, const char* key, std::int32_t& value) { serializeWorldField(s, key, value); }
void field(FSerializer& s, const char* key, std::uint32_t& value) { serializeWorldField(s, key, value); }
void field(FSerializer& s, const char* key, FString& value) { serializeWorldField(s, key, value); }

// The mask of a record; every field when the option is absent.
std::uint32_t maskOf(const FSerializer& s, std::int32_t key) {
    // An option holding 0 differs from an absent one: 0 selects no field, absent selects all.
    const std::int32_t* mask = s.getOption(key);
    return mask ? static_cast<std::uint32_t>(*mask) : 0xFFFFFFFFu;
}

// The list form shared by every list: "count", then "_0", "_1", ... Reading stops at the first
// element the answer lacks, and at the cap.
template <class Container, class Element = typename Container::value_type>
void serializeList(FSerializer& s, const char* key, Container& container) {
    std::int32_t count = static_cast<std::int32_t>(container.size());
    // When writing, count is the container's size; when reading, the value it has after this call
    // bounds the loop below.
    s.beginArray(key, count);
    ArrayElementCursor cursor(s);
    if (reading(s)) {
        // Reading replaces the old contents, it does not append. A caller whose elements must
        // survive has to read into a temporary list, as FKWAvatar::serialize does.
        container.clear();
        // A count above the cap still yields the first k_worldListCap elements, but the read is
        // marked as failed. A count of zero or less reads nothing.
        if (count > k_worldListCap) {
            markUnreadable(s);
            count = k_worldListCap;
        }
        for (std::int32_t i = 0; i < count; ++i) {
            Element element;
            // m_complete is set aside and raised so that, after the element, it speaks of that
            // element alone. If an earlier field had failed and this element reads well, the
            // element is kept, the loop goes on and m_complete returns to false. Without this, one
            // old failure would end every later list at its first element.
            const bool before = s.m_complete;
            s.m_complete = true;
            cursor.readRecord(element);
            const bool read = s.m_complete;
            s.m_complete = before && read;
            // The element that failed is dropped, not stored half filled; those before it stay.
            if (!read) break;
            container.push_back(std::move(element));
        }
    } else {
        for (Element& element : container) cursor.writeRecord(element);
    }
    s.endArray(key);
}

}  // namespace

// Also serves for values that were read but cannot be accepted, such as a list over the cap or a
// colour component above 255.
void markUnreadable(FSerializer& serializer) {
    serializer.m_ok = false;
    serializer.m_complete = false;
}

// Every numeric read sets m_ok anew: a failure is kept in m_complete, which only reads clear.
void serializeWorldField(FSerializer& s, const char* key, std::int32_t& value) {
    if (!reading(s)) return s.writeInt(key, value);
    s.readInt(key, value);
    if (!s.m_ok) markUnreadable(s);
}

void serializeWorldField(FSerializer& s, const char* key, std::uint32_t& value) {
    if (!reading(s)) return s.writeUInt(key, value);
    s.readUInt(key, value);
    if (!s.m_ok) markUnreadable(s);
}

void serializeWorldField(FSerializer& s, const char* key, FString& value) {
    if (!reading(s)) return s.writeString(key, value);
    s.readString(key, value);
    if (!s.m_ok) markUnreadable(s);
}

// Catalogue records

void FKWResource::serialize(FSerializer& s) {
    // The six bits add up to 63, the mask FKWLocalization sets to get every field.
    const std::uint32_t mask = maskOf(s, k_maskResource);
    if (mask & 0x1) field(s, "id_resource", id_resource);
    if (mask & 0x2) field(s, "id_type_resource", id_type_resource);
    if (mask & 0x4) field(s, "file_name", file_name);
    if (mask & 0x8) field(s, "file_prefix", file_prefix);
    if (mask & 0x10) field(s, "file_checksum", file_checksum);
    if (mask & 0x20) field(s, "file_size", file_size);
}

// Turns the slash-separated prefix into a relative folder with backslashes, leaving out the first
// two pieces and any empty one. "a/b/c/d" gives "c\d\", and "a/b" gives an empty folder. A
// non-empty result ends with a backslash.
FString FKWResource::getLocalFolder() const {
    FString folder;
    // The pieces are owned here and released through deleteStringVector on return. A null result
    // fails the loop's condition and gives an empty folder.
    std::unique_ptr<FStringVector, void (*)(FStringVector*)> pieces(FString::split(file_prefix, u'/'),
                                                                    deleteStringVector);
    for (std::size_t i = 2; pieces && i < pieces->size(); ++i) {
        if ((*pieces)[i].empty()) continue;
        folder += (*pieces)[i];
        folder += u'\\';
    }
    return folder;
}

// Uses the stored localFolder, not getLocalFolder(), and adds no separator: localFolder must be
// empty or end with one.
FString buildLocalFilePath(const FKWResource& resource) { return resource.localFolder + resource.file_name; }

void FKWSilhouette::serialize(FSerializer& s) {
    field(s, "id_silhouette", id_silhouette);
    field(s, "description", description);
}

void FKWProvenance::serialize(FSerializer& s) {
    field(s, "id_provenance_relatif", id_provenance_relatif);
    field(s, "id_type_provenance", id_type_provenance);
}

void FKWPalette::serialize(FSerializer& s) {
    const std::uint32_t mask = maskOf(s, k_maskPalette);
    if (mask & 0x1) field(s, "id_palette", id_palette);
    if (mask & 0x2) field(s, "id_type_palette", id_type_palette);
    // Only the id of the palette's resource is exchanged; its other fields are left as they are.
    if (mask & 0x8) field(s, "id_palette_resource", resource.id_resource);
    // The colour comes last so that this return skips nothing else.
    if (!(mask & 0x4)) return;
    // Splits the packed colour: 0xFF102030 gives 16, 32 and 48. Starting from the present colour
    // lets a rejected component keep its former value.
    std::uint32_t rgb[3] = {(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF};
    const char* keys[3] = {"r", "g", "b"};
    for (int i = 0; i < 3; ++i) {
        std::uint32_t value = rgb[i];
        field(s, keys[i], value);
        if (!reading(s)) continue;
        // A larger value would spill into the neighbouring component when packed: a green of 300
        // (0x12C) shifted by 8 would set the lowest bit of red.
        if (value > 255) {
            markUnreadable(s);  // the component keeps its value
        } else {
            rgb[i] = value;
        }
    }
    // The top byte is not exchanged, so a read sets it to 0xFF: 16, 32 and 48 give 0xFF102030.
    if (reading(s)) colour = 0xFF000000u | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
}

void FKWAttribute::serialize(FSerializer& s) {
    const std::uint32_t mask = maskOf(s, k_maskAttribute);
    if (mask & 0x1) field(s, "id_attribute", id_attribute);
    if (mask & 0x2) field(s, "id_type_attribute", id_type_attribute);
    if (mask & 0x4) field(s, "id_sex", id_sex);
    if (mask & 0x10) field(s, "description", description);
    // The keys do not follow the order of the bits: 0x8 comes after 0x10. The palettes and
    // resources in the lists obey k_maskPalette and k_maskResource, not this mask.
    if (mask & 0x8) serializePaletteList(s, "list_id_palettes", list_id_palettes);
    if (mask & 0x20) serializeResourceList(s, "list_resources", list_resources);
}

void FKWItem::serialize(FSerializer& s) {
    const std::uint32_t mask = maskOf(s, k_maskItem);
    if (mask & 0x1) field(s, "id_item", id_item);
    if (mask & 0x10000) field(s, "id_model", id_model);
    if (mask & 0x2) field(s, "id_store", id_store);
    if (mask & 0x4) field(s, "id_item_category", id_item_category);
    if (mask & 0x8) field(s, "id_brand", id_brand);
    if (mask & 0x10) field(s, "name", name);
    if (mask & 0x20) field(s, "id_sex", id_sex);
    // Only the silhouette's id is exchanged, so its description is not filled by reading an item.
    if (mask & 0x40) field(s, "id_silhouette", silhouette.id_silhouette);
    if (mask & 0x80) field(s, "id_rarity", id_rarity);
    if (mask & 0x100) field(s, "id_game", id_game);
    if (mask & 0x200) field(s, "cost", cost);
    if (mask & 0x400) field(s, "cntpromo", cntpromo);
    if (mask & 0x800) field(s, "id_resource_preview", id_resource_preview);
    if (mask & 0x1000) serializePaletteList(s, "list_id_palettes", list_id_palettes);
    if (mask & 0x2000) field(s, "qty", qty);
    // Called directly, without a section, so the two provenance keys lie among the item's own
    // keys.
    if (mask & 0x4000) provenance.serialize(s);
    if (mask & 0x8000) serializeResourceList(s, "list_resources", list_resources);
}

// Leaves cost, cntpromo, list_id_palettes, qty and provenance as they were, so an owned or worn
// item can take its catalogue data without losing its palettes and quantity. A new member of
// FKWItem has to be placed on one side or the other.
void FKWItem::assignCatalogueFields(const FKWItem& source) {
    id_item = source.id_item;
    id_model = source.id_model;
    id_store = source.id_store;
    id_item_category = source.id_item_category;
    id_brand = source.id_brand;
    name = source.name;
    id_sex = source.id_sex;
    silhouette = source.silhouette;
    id_rarity = source.id_rarity;
    id_game = source.id_game;
    id_resource_preview = source.id_resource_preview;
    list_resources = source.list_resources;
}

// Makes one slot for each item category 1 to 7, with item id -1 for an empty slot, and one for
// each attribute type 1 to 3. Reading an avatar fills these slots and adds none.
FKWAvatar::FKWAvatar() {
    for (std::int32_t category = 1; category <= 7; ++category) items.emplace_back(-1, category);
    for (std::int32_t type = 1; type <= 3; ++type) attributes.emplace_back(type);
}

// Returns the first match as a pointer into the avatar's own list, so changes made through it
// change the avatar; null when no slot has the type.
FKWAttribute* FKWAvatar::findAttribute(std::int32_t type) {
    for (FKWAttribute& attribute : attributes)
        if (attribute.id_type_attribute == type) return &attribute;
    return nullptr;
}

FKWItem* FKWAvatar::findItem(std::int32_t category) {
    for (FKWItem& item : items)
        if (item.id_item_category == category) return &item;
    return nullptr;
}

// For callers that take the slot for granted: a missing one raises an error instead of returning
// null. No return follows, so raiseError must not come back.
FKWAttribute& FKWAvatar::getAttribute(std::int32_t type) {
    if (FKWAttribute* attribute = findAttribute(type)) return *attribute;
    raiseError(beginError("FKavroWorldGlobals", 329)
               << "FKWAvatar::getAttribute - Attribute of type (" << type << ") not found.");
}

FKWItem& FKWAvatar::getItem(std::int32_t category) {
    if (FKWItem* item = findItem(category)) return *item;
    raiseError(beginError("FKavroWorldGlobals", 355)
               << "FKWAvatar::getItem - Item not found for category (" << category << ")");
}

void FKWAvatar::serialize(FSerializer& s) {
    const std::uint32_t mask = maskOf(s, k_maskAvatar);
    if (mask & 0x1) field(s, "id_avatar", id_avatar);
    if (mask & 0x2) field(s, "id_sex", id_sex);
    if (mask & 0x4) field(s, "id_silhouette", silhouette.id_silhouette);
    if (mask & 0x8) field(s, "id_attitude", id_attitude);
    // Either bit brings in the slots; 0x20 also brings the items' quantities and provenance, while
    // 0x10 alone leaves them out.
    if (!(mask & 0x30)) return;
    // The masks live as long as the serializer's options may name them.
    static std::int32_t itemsWithQuantities = 0x7005, itemsPlain = 0x1005, attributeMask = 0xB, paletteMask = 1;
    // 0x7005 is id (0x1), category (0x4), palettes (0x1000), qty (0x2000) and provenance (0x4000);
    // 0x1005 drops the last two. Attributes send id, type and palettes, and palettes only their
    // id. These options replace the caller's and remain set after the return.
    s.setOption(k_maskItem, (mask & 0x20) ? &itemsWithQuantities : &itemsPlain);
    s.setOption(k_maskAttribute, &attributeMask);
    s.setOption(k_maskPalette, &paletteMask);
    if (!reading(s)) {
        serializeItemList(s, items);
        serializeAttributeList(s, "list_attribs", attributes);
        return;
    }
    // An answer only updates the slots; one that names a slot the avatar lacks is unreadable.
    std::list<FKWItem> readItems;
    // serializeList clears its container, so reading straight into items would destroy the slots.
    serializeItemList(s, readItems);
    for (const FKWItem& read : readItems) {
        // The category finds the slot, so the order in the answer does not matter and slots it
        // does not name stay unchanged. An unknown category marks the read as failed, but the
        // remaining items are still applied.
        if (FKWItem* slot = findItem(read.id_item_category)) {
            slot->assign(read);
        } else {
            markUnreadable(s);
        }
    }
    std::list<FKWAttribute> readAttributes;
    serializeAttributeList(s, "list_attribs", readAttributes);
    for (const FKWAttribute& read : readAttributes) {
        if (FKWAttribute* slot = findAttribute(read.id_type_attribute)) {
            // The attribute mask 0xB does not read id_sex, description or list_resources, so the
            // slot takes these from the newly built record and its former values go.
            slot->id_attribute = read.id_attribute;
            slot->id_type_attribute = read.id_type_attribute;
            slot->id_sex = read.id_sex;
            slot->description = read.description;
            slot->list_id_palettes = read.list_id_palettes;
            slot->list_resources = read.list_resources;
        } else {
            markUnreadable(s);
        }
    }
}

// The user profile

namespace {

// Palettes are compared by id and in order: 1, 2 differs from 2, 1. The size check keeps j within
// the second list.
bool samePalettes(const std::list<FKWPalette>& a, const std::list<FKWPalette>& b) {
    if (a.size() != b.size()) return false;
    auto j = b.begin();
    for (const FKWPalette& palette : a)
        if (palette.id_palette != (j++)->id_palette) return false;
    return true;
}

}  // namespace

FSharedPtr<FKWUserProfile> FKWUserProfile::create() { return makeSharedPtr<FKWUserProfile>(); }

// Accepts an empty handle and answers -1 for it.
std::int32_t FKWUserProfile::accountIdOf(const FSharedPtr<FKWUserProfile>& handle) {
    const FKWUserProfile* profile = handle.get();
    return profile ? profile->account.id_account : -1;
}

// Stacks equal items: two of an item plus one more with the same category and palettes become one
// entry of qty 3. The same item in other palettes gets its own entry, since its look differs.
void FKWUserProfile::addToInventory(const FKWItem& item) {
    for (FKWItem& entry : inventory) {
        if (entry.id_item == item.id_item && entry.id_item_category == item.id_item_category &&
            samePalettes(entry.list_id_palettes, item.list_id_palettes)) {
            entry.qty += item.qty;
            return;
        }
    }
    inventory.push_back(item);
}

void FKWUserProfile::addToWishList(std::int32_t idItem) {
    for (const FKWItem& entry : wishList)
        if (entry.id_item == idItem) return;
    // The new entry knows only its item id; its category is -1. The check above keeps an id from
    // being added twice.
    wishList.emplace_back(idItem, -1);
}

void FKWUserProfile::removeFromWishList(std::int32_t idItem) {
    for (auto it = wishList.begin(); it != wishList.end(); ++it) {
        if (it->id_item == idItem) {
            // The erased iterator may not be advanced, so the method returns at once. One removal
            // is enough because addToWishList adds an id only once; an absent id changes nothing.
            wishList.erase(it);
            return;
        }
    }
}

// Social, progress and text records

void FKWLocalization::serialize(FSerializer& s) {
    static std::int32_t allResourceFields = 63;
    // Set before the nested resource is handled, so that a narrower mask left by earlier work does
    // not cut its fields.
    s.setOption(k_maskResource, &allResourceFields);
    field(s, "id_localization", id_localization);
    field(s, "id_game", id_game);
    serializeWorldSection(s, "resource", resource);
}

void FKWLocation::serialize(FSerializer& s) {
    field(s, "id_location", id_location);
    field(s, "id_description", id_description);
}

void FKWFriend::serialize(FSerializer& s) {
    field(s, "id_user", id_user);
    field(s, "id_resource_thumbnail", id_resource_thumbnail);
    field(s, "nick_name", nick_name);
    field(s, "id_location", id_location);
}

void FKWGame::serialize(FSerializer& s) { field(s, "id_game", id_game); }

void FKWGameInfo::serialize(FSerializer& s) {
    field(s, "id_game", id_game);
    field(s, "description", description);
    field(s, "date_creation", date_creation);
    field(s, "title_friendship", title_friendship);
}

void FKWMilestone::serialize(FSerializer& s) {
    field(s, "id_milestone", id_milestone);
    field(s, "description", description);
    field(s, "pts", pts);
}

void FKWMilestoneStatus::serialize(FSerializer& s) {
    field(s, "id_milestone", id_milestone);
    field(s, "id_milestone_status", id_milestone_status);
}

void FKWMilestoneCategory::serialize(FSerializer& s) {
    field(s, "id_game", id_game);
    field(s, "id_milestone_category", id_milestone_category);
    field(s, "description", description);
}

void FKWMilestoneCount::serialize(FSerializer& s) {
    field(s, "id_game", id_game);
    field(s, "id_milestone_category", id_milestone_category);
    field(s, "completedUnCachedCount", completedUnCachedCount);
    field(s, "completedCachedCount", completedCachedCount);
    // Derived, not exchanged: it needs both counts above to have been read first. Counts of 3 and
    // 4 give 7.
    completed = completedUnCachedCount + completedCachedCount;
    field(s, "totalMilestoneCount", totalMilestoneCount);
}

void FKWMilestoneGroup::serialize(FSerializer& s) {
    field(s, "id_milestone_category", id_milestone_category);
    field(s, "description", description);
}

void FKWMilestoneCategoryRef::serialize(FSerializer& s) {
    // With the bit clear the record has no fields at all.
    if (maskOf(s, k_maskMilestoneCategory) & 0x1) field(s, "id_milestone_category", id_milestone_category);
}

void FKWScore::serialize(FSerializer& s) { field(s, "points", points); }

void FKWInboxEntry::serialize(FSerializer& s) { field(s, "id_inbox_message", id_inbox_message); }

void FKWInboxParam::serialize(FSerializer& s) {
    field(s, "type", type);
    field(s, "value", value);
}

void FKWInboxMessage::serialize(FSerializer& s) {
    field(s, "subject", subject);
    field(s, "message", message);
    // The date goes under its key as the bare time member, not as a section of its own.
    field(s, "date_creation", date_creation.time);
    field(s, "id_message_type", id_message_type);
    field(s, "id_poster", id_poster);
    field(s, "id_poster_type", id_poster_type);
    field(s, "id_resource_thumbnail", id_resource_thumbnail);
    serializeInboxParamList(s, list_MetaData_param);
}

void FKWInboxTemplate::serialize(FSerializer& s) { field(s, "default_message", default_message); }

void FKWStringTranslation::serialize(FSerializer& s) {
    field(s, "id_language", id_language);
    field(s, "string", string);
}

void FKWString::serialize(FSerializer& s) {
    field(s, "id", id);
    field(s, "name", name);
    // A list inside a list: a language that cannot be read leaves m_complete false, so the
    // enclosing string list drops this whole string and stops there.
    serializeLanguageList(s, list_languages);
}

// Lists

void serializeItemList(FSerializer& s, std::list<FKWItem>& items) { serializeList(s, "list_items", items); }
void serializeResourceList(FSerializer& s, const char* key, std::list<FKWResource>& resources) {
    serializeList(s, key, resources);
}
void serializePaletteList(FSerializer& s, const char* key, std::list<FKWPalette>& palettes) {
    serializeList(s, key, palettes);
}
void serializeSilhouetteList(FSerializer& s, std::list<FKWSilhouette>& silhouettes) {
    serializeList(s, "list_silhouettes", silhouettes);
}
void serializeLocalizationList(FSerializer& s, std::list<FKWLocalization>& localizations) {
    serializeList(s, "list_localizations", localizations);
}
void serializeStringList(FSerializer& s, std::vector<FKWString>& strings) { serializeList(s, "list_strings", strings); }
void serializeLanguageList(FSerializer& s, std::vector<FKWStringTranslation>& languages) {
    serializeList(s, "list_languages", languages);
}
void serializeGameList(FSerializer& s, std::vector<FKWGame>& games) { serializeList(s, "list_games", games); }
void serializeAttributeList(FSerializer& s, const char* key, std::list<FKWAttribute>& attributes) {
    serializeList(s, key, attributes);
}
void serializeAvatarList(FSerializer& s, std::list<FKWAvatar>& avatars) { serializeList(s, "list_avatars", avatars); }
void serializeFriendList(FSerializer& s, const char* key, std::vector<FKWFriend>& friends) {
    serializeList(s, key, friends);
}
void serializeInboxParamList(FSerializer& s, std::vector<FKWInboxParam>& params) {
    serializeList(s, "list_MetaData_param", params);
}
void serializeLocationList(FSerializer& s, std::list<FKWLocation>& locations) {
    serializeList(s, "list_locations", locations);
}
void serializeInboxEntryList(FSerializer& s, std::list<FKWInboxEntry>& entries) {
    serializeList(s, "list_messages", entries);
}

// The counterpart of serializeList for plain integers, which have no serialize method; the cap,
// the clearing and the stop at the first failure are the same.
void serializeIntList(FSerializer& s, const char* key, std::list<std::int32_t>& values) {
    std::int32_t count = static_cast<std::int32_t>(values.size());
    s.beginArray(key, count);
    ArrayElementCursor cursor(s);
    if (reading(s)) {
        values.clear();
        if (count > k_worldListCap) {
            markUnreadable(s);
            count = k_worldListCap;
        }
        for (std::int32_t i = 0; i < count; ++i) {
            std::int32_t value = 0;
            const bool before = s.m_complete;
            s.m_complete = true;
            cursor.read(value);
            // The cursor is called directly, not through serializeWorldField, so a failed number
            // may show in m_ok alone. It is folded into m_complete on the next line, before
            // another read can reset m_ok.
            const bool read = s.m_complete && s.m_ok;
            s.m_complete = before && read;
            if (!read) break;
            values.push_back(value);
        }
    } else {
        for (std::int32_t& value : values) cursor.write(value);
    }
    s.endArray(key);
}
