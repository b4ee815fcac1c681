/*
 * Loads the opponent table and single opponents' avatar descriptions, with both paths going
 * through the same resource prefix step. The table must be loaded first, because a description's
 * path comes from its entry.
 */
#include "Agnostic/Model/GMRAvatarVisualsManager.h"

#include "Stage/AGResource.h"

FString GMRAvatarVisualsManager::withResourcePrefix(const FString& path) {
    const AGResourceManager* resources = AGResourceManager::instance();
    if (!resources || resources->pathPrefix().empty()) return path;
    // Joined with no separator, so the prefix must bring its own trailing slash where one is
    // needed.
    return FString::fromUtf8(resources->pathPrefix()) + path;
}

bool GMRAvatarVisualsManager::loadAvatarVisuals(GSLoadManager& loader, EpisodesTable& table) {
    return loader.load(table, withResourcePrefix(k_episodesFile));
}

std::unique_ptr<AvatarVisualRecord> GMRAvatarVisualsManager::getLoadAvatarVisuals(GSLoadManager& loader,
                                                                                  std::int32_t opponent,
                                                                                  const EpisodesTable& table,
                                                                                  std::int32_t episode) {
    auto record = std::make_unique<AvatarVisualRecord>();
    const GMREpisodeAvatar& entry = table.opponent(episode, opponent);
    // If the load raises, the unique_ptr frees the partly filled record.
    loader.load(*record, withResourcePrefix(entry.m_aiXml));
    return record;
}
