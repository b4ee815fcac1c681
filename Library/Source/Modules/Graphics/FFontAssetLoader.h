// The font loader module (start group 9): publishes the font loader service in its engine slot;
// its decode reads the font's source stream (FFontFile.h) into the font.
#pragma once

#include "Graph/FFont.h"
#include "Modules/Graphics/FAssetLoader.h"

using FFontLoaderService = FAssetLoaderOf<FFont>;

class FontAssetLoader : public FAssetLoader<FFont> {
public:
    // Main thread.
    FontAssetLoader() : FAssetLoader(FEngine::k_slotLoaderFont, 9) {}
    ~FontAssetLoader() override { withdrawService(); }

protected:
    void decodeAsset(FFont& font) override;
};
