// The profile menu's folder (7): where its panels, list, keyboard templates and buttons lie, and
// the words of its captions. The folder's builder hands the planner its means (texts, skins,
// fonts, keyed objects) and writes what comes back.
#pragma once

#include "FolderPlan.h"

#include <cstdint>
#include <string>
#include <vector>

namespace content {

class ProfileMenuFolderTools {
public:
    enum class SkinLook { Button, Frame };
    enum class FontRole { Body, Caption, Title };

    // A new text of the folder in every language; its id.
    virtual std::int32_t text(const std::string& english) = 0;
    // A new button skin of the size; the engine draws captions over a Button look in the font,
    // a Frame look is a clear rounded frame to lie over a picture. Its id.
    virtual std::int32_t skin(int width, int height, FontRole font, SkinLook look) = 0;
    virtual std::int32_t font(FontRole role) = 0;
    // Keyed object `index` with its catalogue type at a place.
    virtual PlannedWidget keyed(std::int32_t index, int x, int y, int width, int height) = 0;
    // The widgets of the screen in drawing order; unplaced keyed objects follow, hidden.
    virtual void finish(std::vector<PlannedWidget> widgets) = 0;

protected:
    ~ProfileMenuFolderTools() = default;
};

// The English words of a text of folder 7, or empty for a text the menu gives no words.
std::string profileMenuText(std::int32_t id);

void planProfileMenu(ProfileMenuFolderTools& tools, std::uint32_t backdropKey, std::int32_t backdrop);

}  // namespace content
