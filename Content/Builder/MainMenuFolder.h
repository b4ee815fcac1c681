// The main menu's folder (10) and the show intro's folder (14): where their panels, buttons,
// texts and pictures lie, the words of their texts and the pictures drawn for them. The
// folder's builder hands the planner its means (the profile menu's tools) and writes what comes
// back.
#pragma once

#include "Art.h"
#include "ProfileMenuFolder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace content {

// The English words of a text of folder 10, or empty.
std::string mainMenuText(std::int32_t id);

// The picture drawn for an object of folder 10 or 14; none for an object drawn the usual way.
std::optional<RgbaPicture> menuPicture(const Painter& painter, std::int32_t folder, std::int32_t id);

// A look of the show buttons (a button skin of folder 10): its size, and the colours of the
// chosen show (none: the folder's own); nothing for another object.
struct ShowButtonLook {
    int width, height;
    std::optional<Palette> colours;
};
std::optional<ShowButtonLook> showButtonLook(std::int32_t id);

void planMainMenu(ProfileMenuFolderTools& tools);
void planShowIntro(ProfileMenuFolderTools& tools);

// The show intro's seven animations, in the catalogue's order (folder 14's first animation on).
enum ShowIntroAnimation : std::int32_t {
    k_hostIntro,
    k_hostLoop,
    k_hostClosing,
    k_sideLoop,
    k_side2,
    k_side3,
    k_side4
};
constexpr std::int32_t k_showIntroFramesPerSecond = 20;
// The frames of animation `animation`; throws std::out_of_range for another number.
std::vector<RgbaPicture> showIntroFrames(const Painter& painter, std::int32_t animation);

}  // namespace content
