/*
 * Lays out the profile menu's screen as a tree of planned widgets and supplies the words of its
 * fixed captions. planProfileMenu puts the backdrop first, then one full-screen panel holding the
 * caption, the list and keyboard, their hidden templates and measures, and a hidden group of
 * buttons for each use of the menu. The Planner wraps the tools for the repeated shapes: groups,
 * hidden rectangles and skinned buttons. Widgets are values copied into their parents, so each is
 * filled in completely before it is pushed, and the finished tree goes to the tools in one call.
 */
#include "ProfileMenuFolder.h"

#include "LayoutCatalogue.h"
#include "ProfileMenuObjects.h"

namespace content {
namespace {

namespace pm = layouts::profilemenu;
using Font = ProfileMenuFolderTools::FontRole;
using Look = ProfileMenuFolderTools::SkinLook;

constexpr int k_screenWidth = 800;
constexpr int k_screenHeight = 600;

// The list's box in each mode: four columns and three rows of 100-pixel cells with a margin.
struct Box {
    int x, y, width, height;
};
// The grid fits with room to spare: the last column's entry ends at 20 + 3 * 100 + 92 = 412 of
// 440, the last row's at 16 + 2 * 100 + 92 = 308 of 332. The profiles box starts 10 lower, which
// leaves 14 clear below its tabs, whose bottom edge is 112 + 44 = 156.
constexpr Box k_newProfileArea{180, 160, 440, 332};
constexpr Box k_profilesArea{180, 170, 440, 332};
constexpr Box k_editorArea{180, 160, 440, 332};  // clear of the main menu's preview on the right
constexpr int k_cell = 100;
constexpr int k_entry = 92;
constexpr int k_entryLeft = 20, k_entryTop = 16;

// The keyboard inside the list's box: keys of 50 on a pitch of 54; the second and fourth rows
// start half a key in; backspace ends the second row, space sits under the fourth.
constexpr int k_key = 50, k_keyPitch = 54;
constexpr int k_firstRowX = 24, k_firstRowY = 20;
// Comes to 51 and 74. The backspace key lies six pitches further right, at 51 + 6 * 54 = 375, and
// with its width of 62 ends at 437 of the box's 440, so a larger pitch or icon key would spill
// over the edge.
constexpr int k_secondRowX = k_firstRowX + k_keyPitch / 2, k_secondRowY = k_firstRowY + k_keyPitch;
constexpr int k_iconKeyWidth = 62;
constexpr int k_keyShift = 24;

// The footer buttons.
constexpr int k_footerY = 520, k_footerWidth = 180, k_footerHeight = 50;
// The pair lines up with the list boxes: the left button starts at their left edge, the right one
// ends at 440 + 180 = 620, their right edge.
constexpr int k_leftFooterX = 180, k_rightFooterX = 440;

struct Words {
    std::int32_t id;
    const char* english;
};
// These ids are fixed in the catalogue, unlike those tools.text hands out, so a widget can name
// one directly, as the caption and the Next button do.
constexpr Words k_texts[] = {
    {pm::k_textAttitudeStep, "Choose an attitude"},
    // The wizard's first step and the profile choice share their caption.
    {pm::k_textLookStep, "Choose an avatar"},
    {pm::k_textNameStep, "Type your name"},
    {pm::k_textCreate, "Create"},
    {pm::k_textNextStep, "Next"},
    {pm::k_textPlayerChoice, "Choose the players"},
    {pm::k_textEditor, "Edit your look"},
};

class Planner {
public:
    explicit Planner(ProfileMenuFolderTools& tools) : m_tools(tools) {}

    // Covers the whole screen from its corner, so the places of its children read as screen
    // places, even in a group inside another group.
    PlannedWidget group(std::int32_t index, bool visible) {
        PlannedWidget w = m_tools.keyed(index, 0, 0, k_screenWidth, k_screenHeight);
        w.visible = visible;
        return w;
    }
    PlannedWidget hidden(std::int32_t index, int x, int y, int width, int height) {
        PlannedWidget w = m_tools.keyed(index, x, y, width, height);
        w.visible = false;
        return w;
    }
    // Takes the id of an existing text, or 0 as the key templates do. The skin is requested at the
    // button's own size, so a resized button gets a fitting one without further change.
    PlannedWidget button(std::int32_t index, int x, int y, int width, int height, std::int32_t text, Font font) {
        PlannedWidget w = m_tools.keyed(index, x, y, width, height);
        w.skin = m_tools.skin(width, height, font, Look::Button);
        w.text = text;
        return w;
    }
    // For words that have no catalogue id: makes a new text of the folder on each call, then
    // proceeds as above.
    PlannedWidget button(std::int32_t index, int x, int y, int width, int height, const std::string& caption) {
        return button(index, x, y, width, height, m_tools.text(caption), Font::Caption);
    }
    ProfileMenuFolderTools& tools() { return m_tools; }

private:
    ProfileMenuFolderTools& m_tools;
};

PlannedWidget listArea(Planner& p, std::int32_t index, const Box& box) {
    return p.hidden(index, box.x, box.y, box.width, box.height);
}

}  // namespace

std::string profileMenuText(std::int32_t id) {
    for (const Words& words : k_texts)
        if (words.id == id) return words.english;
    return {};
}

void planProfileMenu(ProfileMenuFolderTools& tools, std::uint32_t backdropKey, std::int32_t backdrop) {
    Planner p(tools);
    std::vector<PlannedWidget> screen;
    {
        // Built by hand because its key and picture come from the caller rather than from a
        // catalogue index. It must stay first in the list, which is in drawing order, or it would
        // cover the panel.
        PlannedWidget w;
        w.key = backdropKey;
        w.typeHash = layouts::k_hashImage;
        w.width = k_screenWidth;
        w.height = k_screenHeight;
        w.image = backdrop;
        screen.push_back(w);
    }

    PlannedWidget panel = p.group(pm::k_panelGroup, true);
    PlannedWidget caption = tools.keyed(pm::k_caption, 40, 28, k_screenWidth - 80, 48);
    caption.text = pm::k_textLookStep;
    caption.font = tools.font(Font::Title);
    panel.children.push_back(caption);
    PlannedWidget name = tools.keyed(pm::k_nameField, 250, 96, 300, 48);
    name.font = tools.font(Font::Title);
    name.colour = 0xffd866ff;
    panel.children.push_back(name);

    // The list and the keyboard, drawn in this order over the background frame the screen adds.
    PlannedWidget list = tools.keyed(pm::k_list, k_newProfileArea.x, k_newProfileArea.y, k_newProfileArea.width,
                                     k_newProfileArea.height);
    // The list and the keyboard fill the same box, so both start hidden and showing the two
    // together would lay one over the other.
    list.visible = false;
    panel.children.push_back(list);
    PlannedWidget keyboard = tools.keyed(pm::k_keyboard, k_newProfileArea.x, k_newProfileArea.y, k_newProfileArea.width,
                                         k_newProfileArea.height);
    keyboard.visible = false;
    panel.children.push_back(keyboard);

    // Templates and measures, hidden: the list's in the list's own space, the keyboard's in the
    // keyboard's.
    panel.children.push_back(listArea(p, pm::k_listAreaNewProfile, k_newProfileArea));
    panel.children.push_back(listArea(p, pm::k_listAreaProfiles, k_profilesArea));
    panel.children.push_back(listArea(p, pm::k_listAreaEditor, k_editorArea));
    panel.children.push_back(p.hidden(pm::k_firstEntryRect, k_entryLeft, k_entryTop, k_entry, k_entry));
    // Only the size carries meaning here: the step from one cell to the next, across and down. The
    // key pitch below is stored the same way.
    panel.children.push_back(p.hidden(pm::k_cellPitch, 0, 0, k_cell, k_cell));
    {
        PlannedWidget entryButton = p.hidden(pm::k_entryButtonTemplate, 0, 0, k_entry, k_entry);
        entryButton.skin = tools.skin(k_entry, k_entry, Font::Body, Look::Frame);
        panel.children.push_back(entryButton);
        PlannedWidget entryImage = p.hidden(pm::k_entryImage, 0, 0, k_entry, k_entry);
        entryImage.image = pm::k_entryPlaceholder;
        panel.children.push_back(entryImage);
        // Half the gap between entries, (100 - 92) / 2 = 4. The frame therefore starts at 16, 12
        // and surrounds the first entry, which starts at 20, 16, by 4 on every side.
        const int border = (k_cell - k_entry) / 2;
        PlannedWidget cellFrame = p.hidden(pm::k_cellFrame, k_entryLeft - border, k_entryTop - border, k_cell, k_cell);
        cellFrame.image = pm::k_cellFrameImage;
        panel.children.push_back(cellFrame);
    }
    {
        // Stands where the first row's first key belongs, so the template gives the row's start as
        // well as the key's size.
        PlannedWidget letter =
            p.button(pm::k_letterKeyTemplate, k_firstRowX, k_firstRowY, k_key, k_key, 0, Font::Caption);
        letter.visible = false;
        panel.children.push_back(letter);
        PlannedWidget icon = p.button(pm::k_iconKeyTemplate, k_secondRowX + 6 * k_keyPitch, k_secondRowY,
                                      k_iconKeyWidth, k_key, 0, Font::Body);
        icon.visible = false;
        panel.children.push_back(icon);
        // Four rows down from the first with 10 more of a gap: 74 + 3 * 54 + 10 = 246, while the
        // fourth row's keys end at 20 + 3 * 54 + 50 = 232.
        PlannedWidget space = p.button(pm::k_spaceKeyTemplate, k_secondRowX + 2 * k_keyPitch,
                                       k_secondRowY + 3 * k_keyPitch + 10, k_iconKeyWidth, k_key, "Space");
        space.visible = false;
        panel.children.push_back(space);
        panel.children.push_back(p.hidden(pm::k_keyPitch, 0, 0, k_keyPitch, k_keyPitch));
        panel.children.push_back(p.hidden(pm::k_secondRowAnchor, k_secondRowX, k_secondRowY, k_key, k_key));
        panel.children.push_back(p.hidden(pm::k_keyShift, 0, 0, k_keyShift, k_key));
        PlannedWidget keyIcon = p.hidden(pm::k_keyIcon, 0, 0, 34, 26);
        keyIcon.image = pm::k_keyIconImage;
        panel.children.push_back(keyIcon);
    }

    // Mode 0: Back and Next; the four attitudes in a row in the list's area (the editor moves
    // the row down to the footer).
    PlannedWidget newProfile = p.group(pm::k_newProfilePanel, false);
    newProfile.children.push_back(
        p.button(pm::k_backButton, k_leftFooterX, k_footerY, k_footerWidth, k_footerHeight, "Back"));
    newProfile.children.push_back(p.button(pm::k_nextButton, k_rightFooterX, k_footerY, k_footerWidth, k_footerHeight,
                                           pm::k_textNextStep, Font::Caption));
    panel.children.push_back(newProfile);
    // A group of its own, so the attitudes can be shown without Back and Next.
    PlannedWidget attitudes = p.group(pm::k_attitudePanel, false);
    // In the order of the kits they load: positive, shy, neutral, bold.
    const char* const attitudeNames[pm::k_attitudeButtonCount] = {"Lively", "Shy", "Calm", "Bold"};
    // Inside the list area's frame, clear of its border.
    constexpr int k_attitudeWidth = 96, k_attitudePitch = 104;
    // Centres the row in the box: four buttons span 3 * 104 + 96 = 408 of 440, leaving 16 on each
    // side, so the first starts at 196 and the last ends at 604.
    constexpr int k_attitudeLeft =
        k_newProfileArea.x + (k_newProfileArea.width - 3 * k_attitudePitch - k_attitudeWidth) / 2;
    // The object indices of the four buttons are consecutive and pair with the names by position,
    // so reordering the names relabels the buttons.
    for (int a = 0; a < pm::k_attitudeButtonCount; ++a)
        attitudes.children.push_back(p.button(pm::k_firstAttitudeButton + a, k_attitudeLeft + a * k_attitudePitch,
                                              k_footerY - 220, k_attitudeWidth, k_footerHeight, attitudeNames[a]));
    panel.children.push_back(attitudes);

    // Modes 2 and 3: the two tabs, New and Delete; the player choice's Previous and OK.
    PlannedWidget profiles = p.group(pm::k_profilesPanel, false);
    profiles.children.push_back(p.button(pm::k_firstTabButton, 180, 112, 210, 44, "Profiles"));
    profiles.children.push_back(p.button(pm::k_secondTabButton, 410, 112, 210, 44, "Guests"));
    profiles.children.push_back(
        p.button(pm::k_newButton, k_leftFooterX, k_footerY, k_footerWidth, k_footerHeight, "New"));
    profiles.children.push_back(
        p.button(pm::k_deleteButton, k_rightFooterX, k_footerY, k_footerWidth, k_footerHeight, "Delete"));
    panel.children.push_back(profiles);
    // Previous and OK take the very places of New and Delete, so this group and the one above are
    // not meant to show at once.
    PlannedWidget players = p.group(pm::k_playerTabPanel, false);
    players.children.push_back(
        p.button(pm::k_previousPlayerButton, k_leftFooterX, k_footerY, k_footerWidth, k_footerHeight, "Previous"));
    players.children.push_back(
        p.button(pm::k_confirmPlayerButton, k_rightFooterX, k_footerY, k_footerWidth, k_footerHeight, "OK"));
    panel.children.push_back(players);

    // Mode 1: the six tabs down the left, and the name tab's Enter.
    PlannedWidget editor = p.group(pm::k_editorPanel, false);
    const char* const tabNames[pm::k_editorTabCount] = {"Hair", "Eyewear", "Top", "Bottom", "Footwear", "Bonus"};
    // The tabs end at 15 + 155 = 170, 10 short of the editor's list box, and the last one's foot
    // is at 160 + 5 * 56 + 48 = 488, above the box's at 492. Too few names for the count would
    // leave null pointers, from which no caption can be made.
    for (int t = 0; t < pm::k_editorTabCount; ++t)
        editor.children.push_back(p.button(pm::k_firstEditorTab + t, 15, 160 + t * 56, 155, 48, tabNames[t]));
    editor.children.push_back(
        p.button(pm::k_nameConfirmButton, k_rightFooterX + 80, k_footerY, k_footerWidth, k_footerHeight, "Enter"));
    panel.children.push_back(editor);

    // Pushed last because this copies the panel with all its children; anything added to `panel`
    // afterwards would not reach the screen.
    screen.push_back(panel);
    tools.finish(std::move(screen));
}

}  // namespace content
