// The game's widget factory for screen files, over the screen module's registry: it makes
// widgets by 32-bit type hash. The engine registers its own widget types; this adds the game's.
// A hash with no class makes nothing, and the screen module reports a screen file that uses one.
//
// Threads: registration at the application's start-up, before the first screen loads; creation
// on the thread that loads screen files.
#pragma once

#include "Graph/FSceneGroup2D.h"
#include "Graph/FWidgetFactory.h"
#include "Agnostic/Screens/Widgets/InteractiveWidgets.h"

#include <cstdint>

class WidgetFactory {
public:
    // Type hashes of the game's widgets, as screen files store them (the engine's own are in
    // Graph/FWidgetFactory.h).
    static constexpr std::uint32_t k_stageScene = 227537438u;
    static constexpr std::uint32_t k_menuList = k_typeHashMenuList;
    static constexpr std::uint32_t k_keyboard = 1255776726u;
    static constexpr std::uint32_t k_credits = k_typeHashCredits;
    static constexpr std::uint32_t k_menuAvatarScene = 1649306070u;
    static constexpr std::uint32_t k_bigBoard = 3116256800u;
    static constexpr std::uint32_t k_checkBox = k_typeHashCheckBox;

    // Adds the game's widget types to the engine's.
    static void registerTypes(FWidgetFactory& factory);
    // A new widget of the type added to `parent` (when given); empty, and nothing added, for a
    // type without a class.
    static FSceneObject2DRef create(std::uint32_t typeHash, FSceneGroup2D* parent);
};
