#include "Graph/SceneProxy.h"

#include "Graph/FSceneObject2D.h"
#include "Utilities/FCallOnOwnerThread.h"

SceneProxy::SceneProxy(const FAssetRef& target)
    : m_target(target), m_animated(dynamic_cast<FAnimatedAsset*>(target.get())) {
    FScopedLock guard(assetLock());
    setLoadState(k_stateClosed);
}

SceneProxy::~SceneProxy() {
    if (m_target) {
        while (useCount() > 0) {
            FAsset::endUse();
            m_target->endUse();
        }
        while (pauseCount() > 0) {
            FAsset::removePause();
            m_target->removePause();
        }
        releasePlayState();
    }
    // The shown frame is shared from the player's image; let go of it before the target goes.
    shareFrom(FImageRef());
    FVideoConsumer::setCurrentImage(FImageRef());
    m_animated = nullptr;
    m_target.release();
}

void SceneProxy::start() {
    {
        FScopedLock guard(assetLock());
        if (!m_target || loadState() == k_stateLoaded) return;
        setLoadState(k_stateLoaded);
    }
    playFrom(0, true, false);
}

void SceneProxy::stop() {
    {
        FScopedLock guard(assetLock());
        setLoadState(k_stateClosed);
    }
    releasePlayState();
}

void SceneProxy::unloadNow(bool) { stop(); }

void SceneProxy::playFrom(std::int32_t frame, bool startPlaying, bool flag) {
    start();
    FVideoPlayer* player = targetPlayer();
    if (!player) return;
    const std::int32_t shown = player->showFrame(*this, frame, flag);
    {
        FScopedLock guard(lock());
        m_currentFrame = shown;
    }
    if (startPlaying) player->play(*this, -1);
}

void SceneProxy::playFromOnOwnerThread(std::int32_t frame, bool startPlaying, bool flag) {
    if (marshalCall(this, &SceneProxy::playFrom, frame, startPlaying, flag)) requestCallQueueFlush();
}

FAssetRef SceneProxy::getTargetRef() const {
    FScopedLock guard(lock());
    return m_target;
}

std::int32_t SceneProxy::currentFrame() const {
    FScopedLock guard(lock());
    return m_currentFrame;
}

void SceneProxy::beginUse() {
    if (m_target) m_target->beginUse();
    FImage::beginUse();
}

void SceneProxy::endUse() {
    FImage::endUse();
    if (m_target) m_target->endUse();
}

void SceneProxy::addPause() {
    if (m_target) m_target->addPause();
    FImage::addPause();
}

void SceneProxy::removePause() {
    FImage::removePause();
    if (m_target) m_target->removePause();
}

void SceneProxy::setCurrentImage(const FImageRef& image) {
    FVideoConsumer::setCurrentImage(image);
    shareFrom(image);
}

std::int32_t SceneProxy::frameCount() {
    FVideoPlayer* player = targetPlayer();
    if (!player) return 0;
    m_target->ensureLoaded();
    return player->frameCount();
}

FVideoPlayer* SceneProxy::targetPlayer() { return m_animated ? m_animated->animationPlayer() : nullptr; }

void SceneProxy::releasePlayState() {
    if (!m_playState) return;
    if (FVideoPlayer* player = targetPlayer()) player->releaseConsumer(*this);
    m_playState.reset();
}
