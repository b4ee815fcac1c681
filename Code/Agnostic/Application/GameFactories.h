// The game's two screen-file factories, over the screen module's registries: SceneObjectFactory
// makes asset objects by record kind, WidgetFactory widgets by 32-bit type hash. The engine
// registers its own kinds and widget types; these add the game's. A kind or hash with no class
// makes nothing, and the screen module reports a screen file that uses one.
//
// Threads: registration at the application's start-up, before the first screen loads; creation
// on the thread that loads screen files.
#pragma once

#include "Graph/FSceneGroup2D.h"
#include "Graph/FWidgetFactory.h"
#include "Images/FAsset.h"
#include "Modules/Graphics/FScreenModule.h"
#include "Agnostic/Screens/Widgets/InteractiveWidgets.h"

#include <cstdint>

class SceneObjectFactory {
public:
    // Record kinds of screen files.
    enum Kind : std::int16_t {
        k_rawData = 0,
        k_font = 1,
        k_music = 2,
        k_image = 3,
        k_sound = 4,
        k_text = 5,  // text entries, which the screen-file reader keeps itself
        k_buttonSkin = 6,
        k_video = 7,
    };

    // Adds the game's kinds (music and sound) to the engine's.
    static void registerKinds(FAssetFactory& factory);
    // A new asset object of the kind; empty for kind 5 and for kinds outside the table.
    static FAssetRef create(std::int16_t kind);
};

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
