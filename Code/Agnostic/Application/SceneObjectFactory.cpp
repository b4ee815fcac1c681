/*
 * Maps record kinds to asset makers, with the engine's registrations made before the game's own.
 */
#include "Agnostic/Application/SceneObjectFactory.h"

#include "Audio/FMusicAsset.h"
#include "Audio/FSoundAsset.h"

void SceneObjectFactory::registerKinds(FAssetFactory& factory) {
    factory.registerType(k_music, &FAssetFactory::make<FMusicAsset>);
    factory.registerType(k_sound, &FAssetFactory::make<FSoundAsset>);
}

FAssetRef SceneObjectFactory::create(std::int16_t kind) {
    // Built once, on the first call, and kept for the rest of the process.
    static const FAssetFactory* const factory = [] {
        auto* made = new FAssetFactory;
        registerEngineAssets(*made);
        registerKinds(*made);
        return made;
    }();
    return factory->create(kind);
}
