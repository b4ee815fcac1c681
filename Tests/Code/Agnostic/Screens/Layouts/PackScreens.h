// The engine modules a generated screen needs, over the content pack the build writes: the pack
// is copied into the user's data folder (where the screen module finds its archive under test),
// the game's sound and music record kinds are registered, and the layouts' folder service is
// installed over the screen module for the helper's life.
//
// Build it after the test's FEngine and while a testsupport::ScopedUserEnvironment lives.
#pragma once

#include "Agnostic/Screens/Layouts/ModuleScreenFolders.h"
#include "Audio/FMusicAsset.h"
#include "Audio/FSoundAsset.h"
#include "Audio/FSoundLoader.h"
#include "Modules/Graphics/FAssetLoader.h"
#include "Modules/Files/FFileModule.h"
#include "Modules/Graphics/FFontAssetLoader.h"
#include "Modules/Graphics/FPngModule.h"
#include "Modules/Graphics/FScreenModule.h"
#include "Modules/Core/FThreadPoolModule.h"
#include "Modules/Files/FZLibModule.h"
#include "Modules/Files/FZipModule.h"
#include "Video/FVideoPlayers.h"

#include <cstdlib>
#include <filesystem>

namespace layouttest {

class PackScreenModules {
public:
    PackScreenModules() {
        const auto data = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Kavro/Glintmoor";
        std::filesystem::create_directories(data);
        const auto pack = std::filesystem::path(GLINTMOOR_PACK_DIR) / "Glintmoor_0.zip";
        std::filesystem::copy_file(pack, data / pack.filename(), std::filesystem::copy_options::overwrite_existing);
        // The game's own record kinds, as its object factory makes them.
        m_screens.service().assetFactory().registerType(2, &FAssetFactory::make<FMusicAsset>);
        m_screens.service().assetFactory().registerType(4, &FAssetFactory::make<FSoundAsset>);
        m_screens.start();
        installVideoPlayers();
        m_previous = layouts::installScreenFolders(&m_folders);
    }
    ~PackScreenModules() { layouts::installScreenFolders(m_previous); }
    PackScreenModules(const PackScreenModules&) = delete;
    PackScreenModules& operator=(const PackScreenModules&) = delete;

    FScreenModule& screens() { return m_screens; }
    ScreenObjectTable& table() { return *m_screens.service().getObjectTable(); }

private:
    FThreadPoolModule m_pool;
    FZLibModule m_zlib;
    FZipModule m_zip;
    FFileModule m_files;
    FPngModule m_pngModule;
    ImageAssetLoader m_png{ImageAssetLoader::k_png};
    ImageAssetLoader m_jpeg{ImageAssetLoader::k_jpeg};
    ImageAssetLoader m_j32{ImageAssetLoader::k_j32};
    FontAssetLoader m_fonts;
    AssetLoader m_data;
    SoundLoader m_samples{SoundLoader::k_sample};
    SoundLoader m_vorbis{SoundLoader::k_vorbis};
    VideoAssetLoader m_videos{FEngine::k_slotLoaderVideo};
    FScreenModule m_screens;
    layouts::ModuleScreenFolders m_folders{&m_screens.service()};
    layouts::ScreenFolderService* m_previous = nullptr;
};

}  // namespace layouttest
