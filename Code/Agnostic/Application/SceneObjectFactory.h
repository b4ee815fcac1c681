// The game's asset-object factory for screen files, over the screen module's registry: it makes
// asset objects by record kind. The engine registers its own kinds; this adds the game's. A kind
// with no class makes nothing, and the screen module reports a screen file that uses one.
//
// Threads: registration at the application's start-up, before the first screen loads; creation
// on the thread that loads screen files.
#pragma once

#include "Images/FAsset.h"
#include "Modules/Graphics/FScreenModule.h"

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
