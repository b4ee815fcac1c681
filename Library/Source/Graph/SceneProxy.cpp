/*
 * Shows a target asset through its player and takes over the shown picture as the proxy's own
 * pixels. playFrom starts the proxy when needed, gets the player from targetPlayer and passes the
 * proxy as the consumer; the player answers with setCurrentImage and a frame number. Uses and
 * pauses are counted on the proxy and on the target alike, so the destructor can give back what is
 * left. A still image gets a player of one frame and takes the same path.
 */
#include "Graph/SceneProxy.h"

#include "Graph/FSceneObject2D.h"
#include "Utilities/FCallOnOwnerThread.h"

namespace {

// The player of a still picture: one frame, the picture itself, whatever frame is asked for.
// It keeps nothing per consumer.
class StillPlayer final : public FVideoPlayer {
public:
    explicit StillPlayer(const FAssetRef& image) : m_image(image) {}

    void close() override {}
    std::int32_t showKeyFrame(FVideoConsumer& consumer, std::int32_t) override { return showFrame(consumer, 0, false); }
    std::int32_t showFrame(FVideoConsumer& consumer, std::int32_t, bool skipImage) override {
        // A picture that is already shown is not handed over again, which saves sharing its pixels
        // anew.
        if (!skipImage && consumer.currentImage().get() != picture()) consumer.setCurrentImage(imageRef());
        return 0;
    }
    std::int32_t keyFrameNumber(std::int32_t) const override { return 0; }
    std::int32_t frameCount() const override { return 1; }
    std::int32_t keyFrameCount() const override { return 1; }
    std::int32_t keyFrameSegmentLength(std::int32_t) const override { return 1; }
    void releaseConsumer(FVideoConsumer&) override {}
    void keepFrame(FVideoConsumer&, std::int32_t) override {}
    void dropFrames(std::int32_t, std::int32_t) override {}
    void resetFrameCache() override {}
    void open() override {}

private:
    FImage* picture() const { return static_cast<FImage*>(m_image.get()); }
    // A handle to the picture sharing the target's holder (the image starts at the asset's
    // address, which the proxy checked).
    FImageRef imageRef() const {
        FSharedPtrHolder* holder = m_image.holder();
        holder->addRef();
        return FImageRef::fromHolder(holder);
    }

    FAssetRef m_image;
};

// Whether the handle holds a still picture that an image handle on the same holder can reach.
bool isStill(const FAssetRef& target) {
    // The cast can find an image part that lies inside a larger object. A handle made from the
    // holder would then point to the wrong address, so only an image that starts where the object
    // does counts.
    const auto* image = dynamic_cast<const FImage*>(target.get());
    return image && target.holder() && target.holder()->object() == static_cast<const void*>(image);
}

}  // namespace

SceneProxy::SceneProxy(const FAssetRef& target)
    : m_target(target), m_animated(dynamic_cast<FAnimatedAsset*>(target.get())) {
    if (!m_animated && isStill(target)) m_stillPlayer = std::make_unique<StillPlayer>(target);
    FScopedLock guard(assetLock());
    setLoadState(k_stateClosed);
}

SceneProxy::~SceneProxy() {
    if (m_target) {
        // Each use counted here was also counted on the target, so both go down together; the
        // pauses below work the same way.
        while (useCount() > 0) {
            FAsset::endUse();
            m_target->endUse();
        }
        while (pauseCount() > 0) {
            FAsset::removePause();
            m_target->removePause();
        }
        // Must come before the players are dropped below, as the state is given back through
        // targetPlayer.
        releasePlayState();
    }
    // The shown frame is shared from the player's image; let go of it before the target goes.
    shareFrom(FImageRef());
    FVideoConsumer::setCurrentImage(FImageRef());
    m_animated = nullptr;
    m_stillPlayer.reset();
    m_target.release();
}

void SceneProxy::start() {
    {
        // The state changes before playFrom is called, and playFrom calls start again: that inner
        // call returns here, which ends the recursion. The lock also lets only one of two starting
        // threads through.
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
    // The player runs outside the lock, and just its answer is stored under it for currentFrame.
    // Past the last frame of a video that answer is k_endOfVideo.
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
    // The target is taken before the proxy's own count and given back after it in endUse, so it is
    // in use for as long as the proxy is.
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
    // A player can exist before its file has been read, so the target is loaded before the count
    // is asked for.
    m_target->ensureLoaded();
    return player->frameCount();
}

FVideoPlayer* SceneProxy::targetPlayer() {
    if (m_animated) return m_animated->animationPlayer();
    return m_stillPlayer.get();
}

void SceneProxy::releasePlayState() {
    // Leaving early also keeps targetPlayer from making a player that would have nothing to
    // release.
    if (!m_playState) return;
    if (FVideoPlayer* player = targetPlayer()) player->releaseConsumer(*this);
    m_playState.reset();
}
