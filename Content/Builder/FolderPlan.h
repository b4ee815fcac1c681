// What the builder puts into one screen-file folder, before it is written: the texts in their
// eight languages, the pictures and fonts (each a numbered file of the archive), the button
// skins and, for a folder with an owner screen, the widget tree.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace content {

constexpr int k_languageCount = 8;

struct PlannedText {
    std::int32_t id;
    std::array<std::string, k_languageCount>
        strings;  // English, French, Italian, German, Spanish, Polish, Russian, Czech
};

enum class PlannedAssetKind : std::uint8_t { Image, Font, Sound, Music, Video, Data };

struct PlannedAsset {
    std::int32_t id;
    PlannedAssetKind kind;
    std::string file;  // the archive entry that holds its data; empty when a later writer supplies it
    bool deferred = false;  // loads on first use rather than with the folder
};

// A button skin: the four looks (normal, pressed, hovered, disabled) and the font of its
// captions. A captioned skin names the font in its states, and the engine draws the buttons'
// captions over the looks; otherwise the looks carry any lettering themselves.
struct PlannedSkin {
    std::int32_t id;
    std::array<std::int32_t, 4> looks;
    std::int32_t font;
    bool captioned = false;
};

struct PlannedWidget {
    std::uint32_t key = 0;
    std::uint32_t typeHash = 0;
    std::int16_t x = 0, y = 0, width = 0, height = 0;
    bool visible = true;
    std::int32_t image = 0;  // image widgets: the picture shown
    std::int32_t skin = 0;  // buttons: their skin
    std::int32_t text = 0;  // buttons and text widgets: the caption text
    std::int32_t font = 0;  // text widgets: the font
    std::uint32_t colour = 0xffffffff;  // text colour, RGBA
    bool wrap = false;  // text widgets: long texts wrap at the width
    std::vector<PlannedWidget> children;
};

struct FolderPlan {
    std::int32_t folder = 0;
    bool owned = false;  // read by an owner screen: the widget tree follows the records
    std::vector<PlannedText> texts;
    std::vector<PlannedAsset> assets;
    std::vector<PlannedSkin> skins;
    std::vector<PlannedWidget> widgets;  // children of the screen, in drawing order
};

// The archive entry of a numbered file: folder, "/", the id in six digits, "_", the sub index.
std::string numberedEntry(std::int32_t folder, std::int32_t id, const char* extension, int sub = 0);

}  // namespace content
