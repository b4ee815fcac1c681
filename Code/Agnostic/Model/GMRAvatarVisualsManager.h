// Loading the computer opponents' data through GSLoadManager: the opponent table, and an
// opponent's avatar description. Missing files raise engine errors: the game cannot run without
// its data.
//
// Threads: the thread that owns the game model.
#pragma once

#include "Agnostic/Model/GMREpisodeAvatar.h"
#include "Agnostic/Model/GSLoadManager.h"
#include "PlayerData/AvatarVisualRecord.h"
#include "Utilities/FString.h"

#include <cstdint>
#include <memory>

class GMRAvatarVisualsManager {
public:
    static constexpr const char16_t* k_episodesFile = u"database/AI/GMR_AIs.xml";

    // Reads the opponent table (the 3D resource prefix in front of its path) into `table`,
    // replacing what it held. True, or an engine error.
    static bool loadAvatarVisuals(GSLoadManager& loader, EpisodesTable& table);
    // A new description read from the avatar file of opponent `opponent` of episode `episode`:
    // a clear engine error for an episode outside the table, the vector range error for an
    // opponent past the episode's end, the load errors for a missing file.
    static std::unique_ptr<AvatarVisualRecord> getLoadAvatarVisuals(GSLoadManager& loader, std::int32_t opponent,
                                                                    const EpisodesTable& table, std::int32_t episode);
    // The 3D resource manager's path prefix in front of a data path (nothing without one).
    static FString withResourcePrefix(const FString& path);
};
