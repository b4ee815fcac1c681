// The catalogue of screen-file folders: for each folder the class that binds it, the objects
// that class holds by id and by key, its language objects, its buttons and name table. The
// pack builder writes the folders from this table and the layout classes resolve them from
// it, so a folder and the code that reads it cannot disagree.
//
// Code names a folder's objects through one header per screen family beside this one
// (StartupObjects.h, SharedTextObjects.h, MessageBoxObjects.h, OptionsMenuObjects.h,
// MainMenuObjects.h, ProfileMenuObjects.h, GameScreenObjects.h, BoardObjects.h), always in one
// way: each folder has a namespace layouts::<folder> with its k_folder, an enum Keyed of its keyed
// indexes, k_text... constants for its texts and k_... constants for its other objects; a large
// folder may group its constants in namespaces by the part of the screen that uses them. A name
// for a run of objects names the first and says how many follow. scripts/check-ids fails on a
// number in their place.
//
// Plain data: no engine types, so the content builder compiles it as it is.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace layouts {

// Inclusive range of 16-bit object ids.
struct IdRange {
    std::int32_t first;
    std::int32_t last;
    std::int32_t count() const { return last - first + 1; }
    bool contains(std::int32_t id) const { return id >= first && id <= last; }
};

enum class Family : std::uint8_t { ScreenLayout, AssetSet, Empty };

// What an object held by id is. Texts are the folder's language objects.
enum class ObjectKind : std::uint8_t { Text, Image, Font, Sound, Music, Video, ButtonSkin, Raw };

struct KindRange {
    IdRange ids;
    ObjectKind kind;
};

// Widget type hashes of the screen files.
constexpr std::uint32_t k_hashStageScene = 227537438u;
constexpr std::uint32_t k_hashButton = 920622997u;
constexpr std::uint32_t k_hashImage = 969192502u;
constexpr std::uint32_t k_hashMenuList = 1021611144u;
constexpr std::uint32_t k_hashKeyboard = 1255776726u;
constexpr std::uint32_t k_hashCredits = 1428959861u;
constexpr std::uint32_t k_hashText = 1636286499u;
constexpr std::uint32_t k_hashMenuAvatarScene = 1649306070u;
constexpr std::uint32_t k_hashTextEntry = 2958882478u;
constexpr std::uint32_t k_hashGroup = 3086532018u;
constexpr std::uint32_t k_hashBigBoard = 3116256800u;
constexpr std::uint32_t k_hashCheckBox = 3745524827u;
constexpr std::uint32_t k_hashPlaceholder = 4183633203u;

// A keyed object whose widget type differs from the folder's default.
struct KeyedWidget {
    std::int32_t index;
    std::uint32_t typeHash;
};

// One row of a set's name table: {name, object id}; {null, -1} switches to numeric rows,
// {null, other} opens the next name map.
struct NameTableRow {
    const char* name;
    std::int32_t value;
};

struct FolderCatalogue {
    std::int32_t folder;
    const char* className;
    Family family;
    const char* baseClass;  // the screen class a layout derives from
    std::span<const char* const> assetSets;  // asset-set bases in declaration order
    std::span<const IdRange> ids;  // objects held by id, in member order
    std::span<const IdRange> languageIds;  // the language list
    std::int32_t keyedCount;
    std::span<const char* const> buttons;  // button i -> the operation it calls
    std::span<const std::int32_t> groupPointers;  // keyed indexes the group pointers address
    std::uint32_t defaultWidget;  // type hash of keyed objects past the buttons
    std::span<const KeyedWidget> widgets;  // keyed objects of another type
    std::span<const KindRange> kinds;  // kinds of ids that are neither texts nor images
    std::int32_t objectCount;
    std::span<const NameTableRow> (*nameTable)();  // null for classes without one

    std::int32_t idCount() const;
    std::int32_t buttonCount() const { return static_cast<std::int32_t>(buttons.size()); }
    bool holdsId(std::int32_t id) const;
    bool isLanguageObject(std::int32_t id) const;
    ObjectKind kindOf(std::int32_t id) const;
    std::uint32_t widgetHash(std::int32_t keyedIndex) const;
};

// Every folder of the game, in folder order (1 to 20, then 900 and 901).
std::span<const FolderCatalogue> folderCatalogue();

// The folder's row; throws std::out_of_range for a folder the catalogue does not list.
const FolderCatalogue& catalogueFolder(std::int32_t folder);

// The class's id table: the ids of its ranges, in member order.
std::vector<std::int32_t> idTable(const FolderCatalogue& entry);

// The class's language list.
std::vector<std::int32_t> languageTable(const FolderCatalogue& entry);

// The 32-bit key of keyed object `index` of `folder`. Keys lie above the 16-bit id space so
// that a folder's key list never confuses a widget with an asset or a text.
std::uint32_t objectKey(std::int32_t folder, std::int32_t index);

// The class's key table: objectKey(folder, 0 .. keyedCount - 1).
std::vector<std::uint32_t> keyTable(const FolderCatalogue& entry);

// The question numbers that have voice clips (1 to 2838 without the 102 gaps), and the
// object id of a number's clip in the answer set (the question set adds k_questionClipOffset).
std::span<const std::int32_t> voicedQuestionNumbers();
constexpr std::int32_t k_firstAnswerClipId = 476;
constexpr std::int32_t k_questionClipOffset = 3498;

// The name tables of the eight sets.
std::span<const NameTableRow> answerAudioNames();
std::span<const NameTableRow> questionAudioNames();
std::span<const NameTableRow> sharedTextNames();
std::span<const NameTableRow> headIconNames();
std::span<const NameTableRow> clothingIconNames();

}  // namespace layouts
