// The screen-folder objects that code refers to, by name: for each folder the object ids and the
// keyed indexes the game and the content builder use. Both take every id and keyed index from
// here (objectId(6, "framePieces")), never as a number of their own, so a folder and the code
// that reads it cannot disagree; scripts/check-ids fails on an object id written as a number in
// their code. A look-up in a constant expression does not compile for a name the folder lacks.
//
// Where a name stands for a run of objects (nine frame pieces, three knob looks), it names the
// first and the comment says how many follow.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

namespace layouts {

struct ObjectName {
    std::string_view name;
    std::int32_t value;
};

namespace objectnames {

// Folder 2: the notice screen.
inline constexpr ObjectName k_objects2[] = {{"logo", 7433}};
// Folder 3: the timeout screen.
inline constexpr ObjectName k_objects3[] = {{"panel", 7193}};
// Folder 4: the logo screen.
inline constexpr ObjectName k_objects4[] = {{"logo", 3236}};
// Folder 5: the game screen: the board's squares (first and last), its two backdrops and the
// intro's and the show's looping backgrounds.
inline constexpr ObjectName k_objects5[] = {{"firstSquare", 6898},     {"lastSquare", 6944},
                                            {"backdrop", 6742},        {"secondBackdrop", 6743},
                                            {"introBackground", 6759}, {"showBackground", 6764}};
// Folder 6: the shared texts: the dark frame (nine pieces), the options panel's slider knobs
// (three looks each: normal, hovered, pressed) and the standard button look.
inline constexpr ObjectName k_objects6[] = {{"framePieces", 7270},
                                            {"musicKnob", 7382},
                                            {"effectsKnob", 7385},
                                            {"voiceKnob", 7388},
                                            {"standardButtonSkin", 7413}};
// Folder 8: the loading screen.
inline constexpr ObjectName k_objects8[] = {{"backdrop", 3222}};
// Folder 12: the message box: the light frame (nine pieces), the choice buttons' look and the
// shade behind the box.
inline constexpr ObjectName k_objects12[] = {{"framePieces", 3223}, {"choiceButtonSkin", 3232}, {"overlayShade", 3233}};
// Folder 15: the title screen.
inline constexpr ObjectName k_objects15[] = {{"banner", 7179}};
// Folder 16: the intro movie and its sound track.
inline constexpr ObjectName k_objects16[] = {{"movie", 7180}, {"sound", 7181}};
// Folder 17: the options panel: the sliders' groove and fill, the help bubble and the check
// box's two looks.
inline constexpr ObjectName k_objects17[] = {
    {"sliderGroove", 7183}, {"sliderFill", 7184}, {"helpBubble", 7185}, {"tickedLook", 7188}, {"untickedLook", 7189}};
// Folder 19: the opening movie and its sound track.
inline constexpr ObjectName k_objects19[] = {{"movie", 7194}, {"sound", 7195}};

struct FolderNames {
    std::int32_t folder;
    std::span<const ObjectName> objects;
    std::span<const ObjectName> keyed;
};

inline constexpr FolderNames k_folders[] = {
    {2, k_objects2, {}},   {3, k_objects3, {}},   {4, k_objects4, {}},   {5, k_objects5, {}},
    {6, k_objects6, {}},   {8, k_objects8, {}},   {12, k_objects12, {}}, {15, k_objects15, {}},
    {16, k_objects16, {}}, {17, k_objects17, {}}, {19, k_objects19, {}},
};

constexpr const FolderNames& folderNames(std::int32_t folder) {
    for (const FolderNames& entry : k_folders)
        if (entry.folder == folder) return entry;
    throw std::out_of_range("no named objects in this screen folder");
}

constexpr std::int32_t valueOf(std::span<const ObjectName> table, std::string_view name) {
    for (const ObjectName& entry : table)
        if (entry.name == name) return entry.value;
    throw std::out_of_range("the screen folder has no object of this name");
}

}  // namespace objectnames

// The id of `folder`'s object `name`; throws std::out_of_range for a name the folder lacks.
constexpr std::int32_t objectId(std::int32_t folder, std::string_view name) {
    return objectnames::valueOf(objectnames::folderNames(folder).objects, name);
}

// The keyed index of `folder`'s keyed object `name`; throws std::out_of_range for a name the
// folder lacks.
constexpr std::int32_t keyedIndex(std::int32_t folder, std::string_view name) {
    return objectnames::valueOf(objectnames::folderNames(folder).keyed, name);
}

}  // namespace layouts
