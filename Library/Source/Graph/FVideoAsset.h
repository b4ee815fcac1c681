// FVideoAsset: a video, whose frames come from a player chosen by the extension of its file:
// ".theora" files play through the Theora player (second video loader slot), ".gwvideo" files
// through the engine's own video player (video loader slot). The comparison is exact; any other
// extension has no player.
#pragma once

#include "Images/FAsset.h"
#include "Utilities/FMemory.h"

#include <memory>

// What a video asset needs of its player. Owned by the asset.
class FVideoPlayer : public FHeapObject {
public:
    virtual ~FVideoPlayer() = default;
    // Reads the video's headers from the asset's source stream. The loading thread.
    virtual void open() = 0;
    // Releases what open and the decoded frames hold. Under the asset's lock.
    virtual void close() = 0;
};

class FVideoAsset : public FAsset {
public:
    enum PlayerKind { k_noPlayer, k_theoraPlayer, k_enginePlayer };

    // The player kind of a file extension (with its dot), compared exactly.
    static PlayerKind playerKindOf(const FString& extension);

    // Under the asset's lock.
    FVideoPlayer* player() const { return m_player.get(); }

    // Without a player: picks the player by the file's extension, and the loader of that player
    // when the asset has none. A kind whose player this program does not hold gets none.
    void resolveLoader() override;
    // Closes the player.
    void releaseData(bool full) override;

private:
    std::unique_ptr<FVideoPlayer> m_player;
};
