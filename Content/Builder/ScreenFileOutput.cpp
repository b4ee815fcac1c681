#include "ScreenFileOutput.h"

#include "LayoutCatalogue.h"
#include "Writers/ScreenFileWriter.h"

#include <stdexcept>

namespace content {
namespace {

using screenfile::ByteWriter;

// The label's text offset that lets the alignment place the text (inside the rectangle).
constexpr std::int32_t k_automaticTextOffset = -2147483647;

// The label's own fields after the 2D object's: font, text, alignments, offset, colour, wrap.
std::string labelData(const PlannedWidget& w) {
  ByteWriter out;
  out.s16(w.font).s16(w.text).u8(2).u8(2);  // centred both ways
  out.s32(k_automaticTextOffset).s32(k_automaticTextOffset);
  out.u8(w.colour >> 24).u8((w.colour >> 16) & 0xff).u8((w.colour >> 8) & 0xff).u8(0);
  return out.data();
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
  switch (planned.typeHash) {
    case layouts::k_hashImage: w.ownData = screenfile::imageWidgetData(static_cast<std::int16_t>(planned.image)); break;
    case layouts::k_hashButton:
    case layouts::k_hashCheckBox: {
      screenfile::ButtonFields fields;
      fields.skin = static_cast<std::int16_t>(planned.skin);
      fields.caption = static_cast<std::int16_t>(planned.text);
      w.ownData = screenfile::buttonWidgetData(fields);
      break;
    }
    case layouts::k_hashText: w.ownData = labelData(planned); break;
    case layouts::k_hashTextEntry: {
      // The label's fields, then the selection colour and the ids of the two navigation targets.
      ByteWriter entry;
      entry.u8(0x40).u8(0x80).u8(0xFF).u8(0x80).u32(0).u32(0);
      w.ownData = labelData(planned) + entry.data();
      break;
    }
    case layouts::k_hashPlaceholder: break;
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
  if (planned.deferred) a.options.push_back({0, screenfile::k_deferLoad, 0});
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
    case PlannedAssetKind::Video:
      a.kind = screenfile::k_kindVideo;
      a.kindData = screenfile::flagData(false);
      break;
  }
  return a;
}

screenfile::Asset skinRecord(const PlannedSkin& skin) {
  screenfile::SkinState states[4];
  for (int s = 0; s < 4; ++s) {
    states[s].image = static_cast<std::int16_t>(skin.looks[s]);
    for (std::uint8_t& byte : states[s].tint) byte = 255;  // drawn as painted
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
  if (plan.owned) {
    screenfile::Owner owner;
    owner.viewWidth = 800;
    owner.screen.w = 800;
    owner.screen.h = 600;
    owner.screen.group = screenfile::GroupFields{};
    for (const PlannedWidget& w : plan.widgets) owner.screen.children.push_back(widgetRecord(w));
    file.owner = std::move(owner);
  }
  const std::string bytes = screenfile::screenFileBytes(file);
  archive.add(screenfile::folderPath(plan.folder), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

void writeTargetFile(PackArchiveWriter& archive) {
  const std::string bytes = screenfile::targetFileBytes("Glintmoor");
  archive.add("GWTarget", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace content
