#include "Graph/FVideoAsset.h"

#include "Modules/FAssetLoader.h"
#include "Modules/FEngine.h"

namespace {

// The player of a kind for `video`. This program holds no video player: every kind answers none.
std::unique_ptr<FVideoPlayer> makePlayer(FVideoAsset::PlayerKind, FVideoAsset&) { return nullptr; }

}  // namespace

FVideoAsset::PlayerKind FVideoAsset::playerKindOf(const FString& extension) {
    if (extension == u".theora") return k_theoraPlayer;
    if (extension == u".gwvideo") return k_enginePlayer;
    return k_noPlayer;
}

void FVideoAsset::resolveLoader() {
    if (m_player) return;
    const PlayerKind kind = playerKindOf(FFile::extensionOf(fileName()));
    if (kind == k_noPlayer) return;
    if (!loader())
        setLoader(getService<FAssetLoaderService>(kind == k_theoraPlayer ? FEngine::k_slotLoaderVideo2
                                                                         : FEngine::k_slotLoaderVideo));
    m_player = makePlayer(kind, *this);
}

void FVideoAsset::releaseData(bool) {
    if (m_player) m_player->close();
}

void FVideoAsset::readRecordData(FInStreambuf& in) { m_recordFlag = in.readU8() == 1; }
