// The objects of the profile menu's folders by name: folder 7 (the profile menu's widgets,
// captions and templates) and the profile-menu assets of folder 9 that the menu reads. The
// profile menu, its keyboard and list, and the pack builder that lays the folder out use these
// names, never the numbers.
//
// Plain data: the content builder compiles it as it is.
#pragma once

#include <cstdint>

namespace layouts::profilemenu {

constexpr std::int32_t k_folder = 7;

// Keyed objects of folder 7.
enum Keyed : std::int32_t {
    k_iconKeyTemplate = 0,  // look of the backspace and space keys, place of backspace
    k_letterKeyTemplate = 1,  // look of the letter keys, place of the first and third rows
    k_spaceKeyTemplate = 2,  // place and caption of the space key
    k_firstAttitudeButton = 3,  // the wizard's four attitude choices, 3 to 6
    k_nextButton = 7,
    k_backButton = 8,
    k_newButton = 9,
    k_deleteButton = 10,
    k_entryButtonTemplate = 11,  // look and rectangle of every list entry's button
    k_confirmPlayerButton = 12,  // the two buttons only the main menu gives an action: OK,
    k_previousPlayerButton = 13,  // and undoing the last player chosen
    k_firstTabButton = 14,  // tab 0 of modes 2 and 3
    k_secondTabButton = 15,  // tab 1 of mode 3
    k_nameConfirmButton = 16,
    k_firstEditorTab = 17,  // the six tabs of the look editor, 17 to 22
    k_keyPitch = 23,  // width and height of one key step
    k_secondRowAnchor = 24,  // place of the keyboard's second and fourth rows
    k_keyShift = 25,  // width by which the name tab moves the backspace and space keys
    k_cellPitch = 26,  // width and height of one list cell
    k_listAreaNewProfile = 27,  // the list's place in mode 0
    k_listAreaProfiles = 28,  // in modes 2 and 3
    k_listAreaEditor = 29,  // in mode 1
    k_nameField = 30,
    k_caption = 31,
    k_keyIcon = 39,  // image centred on the two icon keys
    k_cellFrame = 47,  // default image of the list's cell frames
    k_entryImage = 48,  // placeholder and badge image of the list entries
    k_keyboard = 49,
    k_panelGroup = 50,  // parent of the background frame, the list and the keyboard
    k_attitudePanel = 51,
    k_newProfilePanel = 52,  // mode 0
    k_profilesPanel = 53,  // modes 2 and 3
    k_firstEntryRect = 54,  // rectangle of list entry 0
    k_list = 55,
    k_playerTabPanel = 56,  // both tabs of mode 3
    k_editorPanel = 57,  // mode 1
};
constexpr std::int32_t k_attitudeButtonCount = 4;
constexpr std::int32_t k_editorTabCount = 6;

// Texts of folder 7: the captions of the steps and modes, and the Next button's two captions.
constexpr std::int32_t k_textAttitudeStep = 126;
constexpr std::int32_t k_textLookStep = 127;  // also mode 2's
constexpr std::int32_t k_textNameStep = 131;
constexpr std::int32_t k_textCreate = 132;  // Next at the name step
constexpr std::int32_t k_textNextStep = 134;  // Next at the look and attitude steps
constexpr std::int32_t k_textPlayerChoice = 135;  // mode 3
constexpr std::int32_t k_textEditor = 142;  // mode 1

// Pictures of folder 7.
constexpr std::int32_t k_backdrop = 3963;
constexpr std::int32_t k_keyIconImage = 3964;  // the backspace arrow
constexpr std::int32_t k_entryPlaceholder = 3965;  // an entry's picture before the owner sets one
constexpr std::int32_t k_cellFrameImage = 3966;
constexpr std::int32_t k_badgeImage = 3967;

// Folder 9: the list's cell frames of the look editor's five item categories.
constexpr std::int32_t k_assetsFolder = 9;
constexpr std::int32_t k_firstCategoryFrame = 448;
constexpr std::int32_t k_categoryFrameCount = 5;

// Folder 6: the nine pieces of the background frame, in piece order.
constexpr std::int32_t k_firstBackgroundPiece = 7270;

}  // namespace layouts::profilemenu
