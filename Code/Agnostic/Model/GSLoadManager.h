// Reading the game's own data files into objects: GSLoadManager reads one XML file (document
// element "root") into anything with serialize(FSerializer&); GMRAvatarVisualsManager loads the
// computer-opponent table and an opponent's avatar description with it. Both raise engine errors
// for files that are missing: the game cannot run without its data.
//
// Threads: the thread that owns the game model.
#pragma once

#include "Agnostic/Model/GMREpisodeAvatar.h"
#include "PlayerData/AvatarVisualRecord.h"
#include "Utilities/FBase.h"
#include "Utilities/FInStreambuf.h"
#include "Utilities/FSerializer.h"
#include "Utilities/FString.h"

#include <cstdint>
#include <memory>

class GSLoadManager : public FBase {
public:
    GSLoadManager() = default;
    ~GSLoadManager() { untrack(); }
    GSLoadManager(const GSLoadManager&) = delete;
    GSLoadManager& operator=(const GSLoadManager&) = delete;

    // Reads the file at `path` into `target`. Raises "System error, File '<path>' could not be
    // loaded." when no mount has the file and "System error,  Avatar settings could not be
    // loaded." when it cannot be opened; the target's own errors and the serializer's (a
    // missing element, a document that does not parse) pass through. True otherwise.
    template <class Target>
    bool load(Target& target, const FString& path) {
        read(
            path, [](FSerializer& serializer, void* object) { static_cast<Target*>(object)->serialize(serializer); },
            &target);
        return true;
    }

    // The mounts' records of `path` opened as a stream; null when there is none (no error).
    static FInStreamPtr openFirst(const FString& path);

private:
    void read(const FString& path, void (*serialize)(FSerializer&, void*), void* target);
};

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
