/*
 * Turns a player kind into a new player bound to the given asset, through a maker function
 * registered with FVideoAsset.
 */
#include "Video/FVideoPlayers.h"

#include "Video/FGWVideo.h"
#include "Video/FVideoTheora.h"

namespace {

std::unique_ptr<FVideoPlayer> makeVideoPlayer(FVideoAsset::PlayerKind kind, FVideoAsset& video) {
    switch (kind) {
        case FVideoAsset::k_theoraPlayer:
            return std::make_unique<FVideoTheora>(video);
        case FVideoAsset::k_enginePlayer:
            return std::make_unique<FGWVideo>(video);
        case FVideoAsset::k_noPlayer:
            break;
    }
    // Both k_noPlayer and a kind without a case end here: the caller gets null, not an error.
    return nullptr;
}

}  // namespace

void installVideoPlayers() { FVideoAsset::setPlayerMaker(&makeVideoPlayer); }
