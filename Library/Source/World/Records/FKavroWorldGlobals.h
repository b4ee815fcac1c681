// The records of the online world: what the world web service answers and what the world keeps
// in memory (catalogue files, items, avatars, accounts, and the social, progress and text side).
// Each record reads and writes itself through one serialize routine for both directions; every
// field is a child element named by its key. Lists travel as an element with the attribute
// "count" holding the children "_0", "_1", ...
//
// Field masks: a record with a mask reads it from the serializer's option table (the first
// setter of a key wins) and handles only the selected fields; without the option every field
// is handled.
//
// Reading is forgiving: a missing element or a value that does not convert leaves the member as
// it was and clears the serializer's m_complete or m_ok (the answer then counts as unreadable);
// an avatar slot that an answer names but the avatar does not have is skipped the same way.
// Records have no lock; one thread fills and reads a record at a time.
#pragma once

#include "Utilities/FSerializer.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"

#include <cstdint>
#include <list>
#include <map>
#include <vector>

// Option keys of the field masks.
enum FKWMask : std::int32_t {
    k_maskItem = -1000000,
    k_maskAttribute = -999999,
    k_maskPalette = -999998,
    k_maskResource = -999997,
    k_maskAvatar = -999996,
    k_maskMilestoneCategory = -999995,
};

class WorldRecord {
public:
    virtual ~WorldRecord() = default;
    virtual void serialize(FSerializer& serializer) = 0;
};

// A file of the world catalogue.
class FKWResource : public WorldRecord {
public:
    explicit FKWResource(std::int32_t id = -1) : id_resource(id) {}
    void serialize(FSerializer& serializer) override;
    // The local folder of the file under the data folder: the pieces of file_prefix from the
    // third on, each followed by "\" ("/data/avatars/hair/" gives "avatars\hair\").
    FString getLocalFolder() const;

    std::int32_t id_resource;
    std::int32_t id_type_resource = -1;
    FString file_name;
    FString file_prefix;
    FString file_checksum;
    std::int32_t file_size = 0;
    FString localFolder;  // not serialized
};

// localFolder followed by file_name.
FString buildLocalFilePath(const FKWResource& resource);

class FKWSilhouette : public WorldRecord {
public:
    void serialize(FSerializer& serializer) override;
    std::int32_t id_silhouette = -1;
    std::int32_t description = -1;
};

class FKWProvenance : public WorldRecord {
public:
    void serialize(FSerializer& serializer) override;
    std::int32_t id_provenance_relatif = -1;
    std::int32_t id_type_provenance = -1;
};

class FKWPalette : public WorldRecord {
public:
    void serialize(FSerializer& serializer) override;
    std::int32_t id_palette = -1;
    std::int32_t id_type_palette = -1;
    std::uint32_t colour = 0xFF000000u;  // alpha, red, green, blue from the top byte down
    FKWResource resource;  // id_palette_resource is its id_resource
};

class FKWAttribute : public WorldRecord {
public:
    explicit FKWAttribute(std::int32_t type = -1) : id_type_attribute(type) {}
    void serialize(FSerializer& serializer) override;
    std::int32_t id_attribute = -1;
    std::int32_t id_type_attribute;
    std::int32_t id_sex = -1;
    std::int32_t description = -1;
    std::list<FKWPalette> list_id_palettes;
    std::list<FKWResource> list_resources;
};

class FKWItem : public WorldRecord {
public:
    FKWItem() = default;
    FKWItem(std::int32_t idItem, std::int32_t category) : id_item(idItem), id_item_category(category) {}
    void serialize(FSerializer& serializer) override;
    void assign(const FKWItem& source) { *this = source; }
    // The catalogue's fields; keeps its own cost, cntpromo, qty, palettes and provenance.
    void assignCatalogueFields(const FKWItem& source);

    std::int32_t id_item = -1;
    std::int32_t id_model = -1;
    std::int32_t id_store = -1;
    std::int32_t id_item_category = -1;
    std::int32_t id_brand = -1;
    std::int32_t name = -1;
    std::int32_t id_sex = -1;
    FKWSilhouette silhouette;
    std::int32_t id_rarity = -1;
    std::int32_t id_game = -1;
    std::int32_t cost = 0;
    std::int32_t cntpromo = 0;
    std::int32_t id_resource_preview = -1;
    std::int32_t qty = 0;
    std::list<FKWPalette> list_id_palettes;
    FKWProvenance provenance;
    std::list<FKWResource> list_resources;
};

class FKWAvatar : public WorldRecord {
public:
    // Seven item slots (categories 1 to 7) and three attribute slots (types 1 to 3).
    FKWAvatar();
    void serialize(FSerializer& serializer) override;
    // The slot of an attribute type or item category; the engine error when there is none.
    FKWAttribute& getAttribute(std::int32_t type);
    FKWItem& getItem(std::int32_t category);
    // The same, null when there is none.
    FKWAttribute* findAttribute(std::int32_t type);
    FKWItem* findItem(std::int32_t category);

    std::int32_t id_avatar = -1;
    std::int32_t id_sex = -1;
    FKWSilhouette silhouette;
    std::int32_t id_attitude = -1;
    std::map<std::int32_t, std::list<FKWResource>> attitudeResources;  // by avatar context; not serialized
    std::list<FKWItem> items;
    std::list<FKWAttribute> attributes;
    FKWResource resource;  // not serialized
};

struct FKWAccount {
    std::int32_t id_account = -1;
    std::int32_t id_user = -1;
    std::int32_t id_avatar = -1;
    std::int32_t credits = 0;
    std::int32_t id_language = 1;
    std::int32_t id_location = 1;
    FString address, birth_date, city, country, email, first_name, last_name, login, nick_name, password;
    std::int32_t id_sex = 1;
};

class FKWUserProfile {
public:
    static FSharedPtr<FKWUserProfile> create();
    // Waits until the profile's producer made it available, then its account id.
    static std::int32_t accountIdOf(const FSharedPtr<FKWUserProfile>& handle);

    // Adds the quantity to an entry of the same item, category and palettes (in order), else
    // appends a copy.
    void addToInventory(const FKWItem& item);
    void addToWishList(std::int32_t idItem);
    void removeFromWishList(std::int32_t idItem);

    FKWAccount account;
    FKWAvatar avatar;
    std::list<FKWItem> inventory;
    std::list<FKWItem> wishList;
};

// The social, progress and text records.

class FKWLocalization : public WorldRecord {
public:
    void serialize(FSerializer& serializer) override;
    std::int32_t id_localization = -1;
    std::int32_t id_game = -1;
    FKWResource resource;
};

class FKWLocation : public WorldRecord {
public:
    void serialize(FSerializer& serializer) override;
    std::int32_t id_location = -1;
    std::int32_t id_description = -1;
    FString text;  // not serialized
};

class FKWFriend : public WorldRecord {
public:
    void serialize(FSerializer& serializer) override;
    std::int32_t id_user = -1;
    std::int32_t id_resource_thumbnail = -1;
    FString nick_name;
    std::int32_t id_location = -1;
};

class FKWGame : public WorldRecord {
public:
    void serialize(FSerializer& serializer) override;
    std::int32_t id_game = -1;
};

class FKWGameInfo : public WorldRecord {
public:
    void serialize(FSerializer& serializer) override;
    std::int32_t id_game = -1;
    FString description;
    FString date_creation;
    std::int32_t title_friendship = -1;
    FString extra;  // not serialized
};

class FKWMilestone : public WorldRecord {
public:
    void serialize(FSerializer& serializer) override;
    std::int32_t id_milestone = -1;
    FString description;
    std::int32_t pts = -1;
};

class FKWMilestoneStatus : public WorldRecord {
public:
    void serialize(FSerializer& serializer) override;
    std::int32_t id_milestone = -1;
    std::int32_t id_milestone_status = -1;
};

class FKWMilestoneCategory : public WorldRecord {
public:
    void serialize(FSerializer& serializer) override;
    std::int32_t id_game = -1;
    std::int32_t id_milestone_category = -1;
    FString description;
};

class FKWMilestoneCount : public WorldRecord {
public:
    void serialize(FSerializer& serializer) override;
    std::int32_t id_game = -1;
    std::int32_t id_milestone_category = -1;
    std::int32_t completed = 0;  // completedUnCachedCount + completedCachedCount
    std::int32_t totalMilestoneCount = 0;
    std::int32_t completedUnCachedCount = 0;
    std::int32_t completedCachedCount = 0;
};

class FKWMilestoneGroup : public WorldRecord {
public:
    void serialize(FSerializer& serializer) override;
    std::int32_t id_milestone_category = -1;
    std::int32_t id_game = -1;  // not serialized
    std::int32_t id_user = -1;  // not serialized
    std::int32_t description = -1;
};

class FKWMilestoneCategoryRef : public WorldRecord {
public:
    void serialize(FSerializer& serializer) override;
    std::int32_t id_milestone_category = -1;
};

class FKWMilestoneCategorySummary {
public:
    virtual ~FKWMilestoneCategorySummary() = default;
    FKWMilestoneCategoryRef category;
    std::int32_t description = -1;
    std::int32_t milestoneCount = 0;
    std::int32_t id_game = -1;
    std::int32_t id_user = -1;
    std::int32_t completedCount = 0;
};

class FKWScore : public WorldRecord {
public:
    void serialize(FSerializer& serializer) override;
    std::int32_t first = -1, second = -1;  // not serialized
    FString points;
};

class FKWInboxEntry : public WorldRecord {
public:
    void serialize(FSerializer& serializer) override;
    std::int32_t id_inbox_message = -1;
};

class FKWInboxParam : public WorldRecord {
public:
    void serialize(FSerializer& serializer) override;
    std::int32_t type = -1;
    FString value;
};

struct FKWDate {
    std::uint32_t time = 0;  // the only serialized part
    std::uint16_t fields[8] = {};
};

class FKWInboxMessage : public WorldRecord {
public:
    void serialize(FSerializer& serializer) override;
    std::int32_t id_inbox_message = -1;  // not serialized
    FString subject;
    FString message;
    FKWDate date_creation;
    std::int32_t id_message_type = -1;
    std::int32_t id_resource_thumbnail = -1;
    FString text;  // not serialized
    std::int32_t id_poster_type = -1;
    std::int32_t id_poster = -1;
    std::list<FString> extra;  // not serialized
    std::vector<FKWInboxParam> list_MetaData_param;
};

class FKWInboxTemplate : public WorldRecord {
public:
    void serialize(FSerializer& serializer) override;
    std::int32_t id = -1;  // not serialized
    FString default_message;
    FString extra;  // not serialized
};

class FKWStringTranslation : public WorldRecord {
public:
    void serialize(FSerializer& serializer) override;
    std::int32_t id_language = -1;
    FString string;
};

class FKWString : public WorldRecord {
public:
    void serialize(FSerializer& serializer) override;
    std::int32_t id = -1;
    FString name;
    std::vector<FKWStringTranslation> list_languages;
};

// The lists. Reading empties the container, then reads as many elements as "count" says (none
// without it), each built with its record's initial values; it stops at the first element the
// answer lacks. Writing writes "count" and every element in order.
void serializeItemList(FSerializer& serializer, std::list<FKWItem>& items);
void serializeResourceList(FSerializer& serializer, const char* key, std::list<FKWResource>& resources);
void serializePaletteList(FSerializer& serializer, const char* key, std::list<FKWPalette>& palettes);
void serializeIntList(FSerializer& serializer, const char* key, std::list<std::int32_t>& values);
void serializeSilhouetteList(FSerializer& serializer, std::list<FKWSilhouette>& silhouettes);
void serializeLocalizationList(FSerializer& serializer, std::list<FKWLocalization>& localizations);
void serializeStringList(FSerializer& serializer, std::vector<FKWString>& strings);
void serializeLanguageList(FSerializer& serializer, std::vector<FKWStringTranslation>& languages);
void serializeGameList(FSerializer& serializer, std::vector<FKWGame>& games);
void serializeAttributeList(FSerializer& serializer, const char* key, std::list<FKWAttribute>& attributes);
void serializeAvatarList(FSerializer& serializer, std::list<FKWAvatar>& avatars);
void serializeFriendList(FSerializer& serializer, const char* key, std::vector<FKWFriend>& friends);
void serializeInboxParamList(FSerializer& serializer, std::vector<FKWInboxParam>& params);
void serializeLocationList(FSerializer& serializer, std::list<FKWLocation>& locations);
void serializeInboxEntryList(FSerializer& serializer, std::list<FKWInboxEntry>& entries);

// One field in the serializer's direction. Reading keeps a failure: a missing element or a value
// that does not convert clears m_complete (and m_ok), which later reads do not set again. The
// answer readers of the requests read their own fields with these.
void serializeWorldField(FSerializer& serializer, const char* key, std::int32_t& value);
void serializeWorldField(FSerializer& serializer, const char* key, std::uint32_t& value);
void serializeWorldField(FSerializer& serializer, const char* key, FString& value);
// Marks the answer being read as unreadable.
void markUnreadable(FSerializer& serializer);

// A record inside its own element `key` (entered with count -1), in the serializer's direction.
template <class Record>
void serializeWorldSection(FSerializer& serializer, const char* key, Record& record) {
    std::int32_t count = -1;
    serializer.beginArray(key, count);
    record.serialize(serializer);
    serializer.endArray(key);
}

// The largest list an answer may hold; reading stops there (the answer counts as unreadable).
constexpr std::int32_t k_worldListCap = 100000;
