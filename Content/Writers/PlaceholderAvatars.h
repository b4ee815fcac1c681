// The placeholder avatars: two bodies (male, female) of one eight-bone skeleton, each with a
// skinned head and eyes and skinned models for every option of the five dressing categories
// (hairstyles, eyewear, tops, bottoms, footwear), the show's three name tags, base-avatar files
// that list the options, short skin animations of our own for the kit slots the show and the
// menus play, and the kits that list those animations by slot.
//
// Every file is a plain file of the pack at the path the game reads it from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace placeholderavatars {

using Files = std::vector<std::pair<std::string, std::string>>;
// An XML array element: its name and the texts of its children "_0", "_1", ...
using XmlArray = std::pair<std::string, std::vector<std::string>>;

// The no-eyewear entries of the eyewear lists: choosing one loads no model.
constexpr const char* k_noEyewearMale =
    "database/avatar/male/eyewear/_offline/gameshows/chm_eyes_noeyewear_mat0001.mdl";
constexpr const char* k_noEyewearFemale =
    "database/avatar/female/eyewear/_offline/gameshows/chf_eyes_noeyewear_mat0001.mdl";

// A document "root" holding the arrays in the order given (base avatars, animation kits).
std::string writeXmlArrays(const std::vector<XmlArray>& arrays);

// The base-avatar files' paths (male 0001, 0002, female 0001, 0002) and the kit files' paths.
const std::vector<std::string>& baseAvatarPaths();
const std::vector<std::string>& kitPaths();

// Models, skins, animations and base-avatar files, as (path, bytes).
Files bodyFiles();
// The colour (0xAARRGGBB) of the part model an editor icon names: a top, bottom, footwear or
// eyewear icon ("chf_top_turtleneck0002_mat0001") names a cut without its colour part and stands
// for every material of it; a hairstyle icon ("chm_nohatshort0001_brw_mat0001") names the very
// model. None when no model of the pack is of that name.
std::optional<std::uint32_t> partColour(const std::string& iconName);
// The skin of the male or female body.
std::uint32_t skinColour(bool male);
// The kit files' slot lists, by kit path: the filled slots only (slot name, animation paths).
std::vector<std::pair<std::string, std::vector<XmlArray>>> kitSlots();
// A kit file from filled slots: every name of `slotNames` becomes an array (empty when unfilled).
std::string writeKit(const std::vector<XmlArray>& filled, const std::vector<std::string>& slotNames);

}  // namespace placeholderavatars
