/*
 * Picks, makes and holds the player of a video asset. The first request for a player goes to
 * resolveLoader, which maps the file's extension to a kind, fills in a loader if there is none and
 * asks the installed maker. The result stays in m_player and is returned from then on.
 */
#include "Graph/FVideoAsset.h"

#include "Utilities/FEngineServices.h"

#include <atomic>

namespace {

std::atomic<FVideoAsset::PlayerMaker> s_playerMaker{nullptr};

}  // namespace

FVideoAsset::FVideoAsset() {
    if (auto link = debugLink()) link->assetType(this);
    m_keepSource = true;
}

FVideoAsset::~FVideoAsset() {
    // The player reads the asset while it goes.
    m_player.reset();
}

FVideoAsset::PlayerKind FVideoAsset::playerKindOf(const FString& extension) {
    if (extension == u".theora") return k_theoraPlayer;
    if (extension == u".gwvideo") return k_enginePlayer;
    return k_noPlayer;
}

void FVideoAsset::setPlayerMaker(PlayerMaker maker) { s_playerMaker = maker; }

FVideoPlayer* FVideoAsset::animationPlayer() {
    FScopedLock guard(assetLock());
    if (!m_player) resolveLoader();
    return m_player.get();
}

void FVideoAsset::resolveLoader() {
    if (m_player) return;
    const PlayerKind kind = playerKindOf(fileExtensionOf(fileName()));
    if (kind == k_noPlayer) return;
    // A loader that was set earlier is kept.
    if (!loader())
        setLoaderFromSlot(kind == k_theoraPlayer ? FEngineServices::k_slotLoaderVideo2
                                                 : FEngineServices::k_slotLoaderVideo);
    // The pointer is read once, so the null test and the call use the same function. Without a
    // maker m_player stays null and the next request tries again.
    if (const PlayerMaker maker = s_playerMaker.load()) m_player = maker(kind, *this);
}

void FVideoAsset::releaseData(bool) {
    if (m_player) m_player->close();
}

void FVideoAsset::readRecordData(FInStreambuf& in) { m_streamOnDemand = in.readU8() == 1; }
