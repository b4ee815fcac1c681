/*
 * Turns the plan of one folder into the records of a screen file and adds the serialised bytes to
 * the pack archive. Texts, assets and skins are copied in plan order; for an owned folder the
 * widget tree follows, built by recursion through the groups. Records refer to one another by id:
 * a widget names its text, font, image or skin, and a skin names the images of its looks and its
 * font. Pictures and sounds are not embedded; an asset record carries the name of its file.
 */
#include "ScreenFileOutput.h"

#include "Agnostic/Catalogue/LayoutCatalogue.h"
#include "Writers/ScreenFileWriter.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace content {
namespace {

// The label's text offset that lets the alignment place the text (inside the rectangle).
constexpr std::int32_t k_automaticTextOffset = -2147483647;

// A label centred both ways in the planned font, text and colour.
screenfile::TextFields labelFields(const PlannedWidget& w) {
    screenfile::TextFields fields;
    // Text, font, image and skin ids are narrowed to 16 signed bits in these records, so an id
    // above 32767 would change its value here.
    fields.font = static_cast<std::int16_t>(w.font);
    fields.text = static_cast<std::int16_t>(w.text);
    fields.horizontal = 2;
    fields.vertical = 2;
    fields.offsetX = k_automaticTextOffset;
    fields.offsetY = k_automaticTextOffset;
    // The planned colour is packed as 0xRRGGBBAA and the lowest byte is not written: 0xfff2a8ff
    // gives ff, f2, a8.
    fields.colour[0] = static_cast<std::uint8_t>(w.colour >> 24);
    fields.colour[1] = static_cast<std::uint8_t>(w.colour >> 16);
    fields.colour[2] = static_cast<std::uint8_t>(w.colour >> 8);
    fields.wrap = w.wrap;
    return fields;
}

screenfile::Widget widgetRecord(const PlannedWidget& planned) {
    screenfile::Widget w;
    w.id = planned.key;
    w.typeHash = planned.typeHash;
    w.x = planned.x;
    w.y = planned.y;
    w.w = planned.width;
    w.h = planned.height;
    w.visible = planned.visible ? 1 : 0;
    // The type hash picks the data that follows the common fields. Children are written in the
    // default case alone, so any planned under an image, button, text or placeholder would not
    // reach the file.
    switch (planned.typeHash) {
        case layouts::k_hashImage:
            w.ownData = screenfile::imageWidgetData(static_cast<std::int16_t>(planned.image));
            break;
        case layouts::k_hashButton:
        case layouts::k_hashCheckBox: {
            screenfile::ButtonFields fields;
            fields.skin = static_cast<std::int16_t>(planned.skin);
            // The widget's own font is not passed on: the font for a caption the engine draws
            // comes from the skin, which skinRecord fills in.
            fields.caption = static_cast<std::int16_t>(planned.text);
            fields.lineOption = 2;  // a caption drawn by the engine sits in the middle
            fields.layoutMode = 2;
            fields.textOffsetX = k_automaticTextOffset;
            fields.textOffsetY = k_automaticTextOffset;
            w.ownData = screenfile::buttonWidgetData(fields);
            break;
        }
        case layouts::k_hashText:
            w.ownData = screenfile::textWidgetData(labelFields(planned));
            break;
        case layouts::k_hashTextEntry: {
            screenfile::TextEntryFields fields;
            fields.label = labelFields(planned);
            const std::uint8_t selection[4] = {0x40, 0x80, 0xFF, 0x80};
            std::copy(std::begin(selection), std::end(selection), fields.selection);
            w.ownData = screenfile::textEntryWidgetData(fields);
            break;
        }
        case layouts::k_hashPlaceholder:
            break;
        // Any hash not named above lands here, so a new widget type that is not a group needs its
        // own case. Children keep their planned order.
        default:  // groups and the game's own group-based widgets
            w.group = screenfile::GroupFields{};
            for (const PlannedWidget& child : planned.children) w.children.push_back(widgetRecord(child));
            break;
    }
    return w;
}

screenfile::Asset assetRecord(const PlannedAsset& planned) {
    screenfile::Asset a;
    a.id = static_cast<std::int16_t>(planned.id);
    a.name = planned.file;
    // planFolder marks sounds, music and videos as deferred, and leaves pictures, fonts and data
    // unmarked.
    if (planned.deferred) a.options.push_back({0, screenfile::k_deferLoad, 0});
    // Music and data set no kindData; it stays as the new record holds it.
    switch (planned.kind) {
        case PlannedAssetKind::Image:
            a.kind = screenfile::k_kindImage;
            a.kindData = screenfile::imageData(false, false, 0, 0);
            break;
        case PlannedAssetKind::Font:
            a.kind = screenfile::k_kindFont;
            a.kindData = screenfile::flagData(false);
            break;
        case PlannedAssetKind::Sound:
            a.kind = screenfile::k_kindSound;
            a.kindData = screenfile::soundData(0);
            break;
        case PlannedAssetKind::Music:
            a.kind = screenfile::k_kindMusic;
            break;
        case PlannedAssetKind::Video:
            a.kind = screenfile::k_kindVideo;
            a.kindData = screenfile::flagData(false);
            break;
        case PlannedAssetKind::Data:
            a.kind = screenfile::k_kindData;
            break;
    }
    return a;
}

screenfile::Asset skinRecord(const PlannedSkin& skin) {
    screenfile::SkinState states[4];
    // The index is the button state, in the order addSkin fills the looks: normal, pressed,
    // hovered, disabled. Reordering one side without the other would show the wrong face and grey
    // the wrong caption.
    for (int s = 0; s < 4; ++s) {
        states[s].image = static_cast<std::int16_t>(skin.looks[s]);
        for (std::uint8_t& byte : states[s].tint) byte = 255;  // drawn as painted
        // Without this flag the font fields keep their defaults, as for buttons whose caption is
        // already painted into their pictures.
        if (skin.captioned) {
            states[s].third = static_cast<std::int16_t>(skin.font);
            states[s].thirdA = static_cast<std::int32_t>(s == 3 ? 0xFFA0A0A8u : 0xFFFFFFFFu);  // greyed when disabled
        }
    }
    const std::int16_t insets[4] = {0, 0, 0, 0};
    screenfile::Asset a;
    a.kind = screenfile::k_kindButtonSkin;
    a.id = static_cast<std::int16_t>(skin.id);
    a.name = "skin";
    a.kindData = screenfile::buttonSkinData(states, insets);
    return a;
}

}  // namespace

// Runs for each folder of the catalogue, an empty one included: its plan has no records and no
// owner, yet its entry is still added to the archive.
void writeScreenFile(PackArchiveWriter& archive, const FolderPlan& plan) {
    screenfile::ScreenFile file;
    for (const PlannedText& text : plan.texts) {
        screenfile::Text t;
        t.id = static_cast<std::int16_t>(text.id);
        t.name = "text";
        t.strings.assign(text.strings.begin(), text.strings.end());
        file.texts.push_back(std::move(t));
    }
    // Pictures and fonts first, then the skins that refer to them.
    for (const PlannedAsset& asset : plan.assets) file.assets.push_back(assetRecord(asset));
    for (const PlannedSkin& skin : plan.skins) file.assets.push_back(skinRecord(skin));
    // A folder without an owner screen gets texts, assets and skins alone; widgets in its plan
    // would be ignored.
    if (plan.owned) {
        screenfile::Owner owner;
        owner.viewWidth = 800;
        // The root is the 800 by 600 screen that the planner lays its top-level widgets out on.
        owner.screen.w = 800;
        owner.screen.h = 600;
        owner.screen.group = screenfile::GroupFields{};
        for (const PlannedWidget& w : plan.widgets) owner.screen.children.push_back(widgetRecord(w));
        file.owner = std::move(owner);
    }
    const std::string bytes = screenfile::screenFileBytes(file);
    // The string holds binary data; copying it by its iterators keeps zero bytes and the full
    // length.
    archive.add(screenfile::folderPath(plan.folder), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Depends on no folder plan, so writeScreenFolders calls it once, after its loop over the folders.
void writeTargetFile(PackArchiveWriter& archive) {
    const std::string bytes = screenfile::targetFileBytes("Glintmoor");
    archive.add("GWTarget", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace content
