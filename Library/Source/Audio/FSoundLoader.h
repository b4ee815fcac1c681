// SoundLoader: the loader modules of sound assets (start group 9). Two exist, the sample loader
// (".gwsample", slot of the sample loader) and the Vorbis loader (".vorbis"), differing only in
// their decode.
#pragma once

#include "Audio/FSoundAsset.h"
#include "Modules/Graphics/FAssetLoader.h"

using FSoundLoaderService = FAssetLoaderOf<FSoundAsset>;

class SoundLoader : public FAssetLoader<FSoundAsset> {
public:
    enum Kind { k_sample, k_vorbis };

    // Main thread: publishes the loader in the slot of its kind.
    explicit SoundLoader(Kind kind);
    ~SoundLoader() override { withdrawService(); }

    Kind kind() const { return m_kind; }

protected:
    void decodeAsset(FSoundAsset& sound) override;

private:
    Kind m_kind;
};
