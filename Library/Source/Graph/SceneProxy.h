// SceneProxy: an image that shows an animated asset (a frame sequence or a video) without owning
// its pictures. Each proxy keeps its own position in the target's playback (the player keeps one
// play state per proxy), so several proxies can show one target at different frames. A still
// picture is shown as an animation of one frame.
//
// The proxy passes its uses and pauses on to the target: the target stays loaded while any proxy
// uses it and paused while any proxy pauses it. The first use starts the proxy at frame 0 with
// continuous playback; the end of the last use stops it and gives its play state back.
//
// Threads: the counters are interlocked (any thread). start and stop change the load state under
// the asset's lock. Positioning calls the target's player, which belongs to the drawing side:
// other threads use playFromOnOwnerThread, which queues the call while the proxy is attached.
#pragma once

#include "Graph/FEffect2DTimed.h"
#include "Graph/FVideoAsset.h"
#include "Images/FImage.h"

#include <cstdint>
#include <memory>
#include <type_traits>

class SceneProxy final : public FImage, public FVideoConsumer, public FFrameSequenceTarget {
public:
    // Any thread. Stopped; no play state. The target is shown when it is an animated asset (a
    // video or a frame sequence) or an image (one frame); any other asset is kept and counted,
    // and shows nothing.
    explicit SceneProxy(const FAssetRef& target);
    // A typed handle to the target (the asset part must start at the object's address, as every
    // single-inheritance asset kind does).
    template <class T>
    explicit SceneProxy(const FSharedPtr<T>& target) : SceneProxy(assetRefOf(target)) {}
    // Gives back every use and pause it still holds on the target, and its play state.
    ~SceneProxy() override;

    // Starts unless started: load state 4 and playFrom(0, true, false). A proxy that is started
    // already is not restarted.
    void start();
    // Load state 0; the play state goes back to the target's player.
    void stop();
    // Draining thread (or while not attached): positions the target's playback for this proxy at
    // `frame` (starting the proxy first when needed; the target makes its player when it has
    // none); with `start` also asks the player for continuous playback. `flag` goes to the
    // player's show-frame operation as its skip-image flag.
    void playFrom(std::int32_t frame, bool start, bool flag);
    // Any thread: playFrom at once while not attached or on the draining thread, else queued.
    void playFromOnOwnerThread(std::int32_t frame, bool start, bool flag);

    // Any thread: a new handle to the target.
    FAssetRef getTargetRef() const;
    // Any thread: the frame the player reported at the last positioning.
    std::int32_t currentFrame() const;
    bool isStarted() const { return loadState() == k_stateLoaded; }

    // Asset operations: loading starts the proxy, unloading stops it; uses and pauses are
    // forwarded to the target.
    void load() override { start(); }
    void ensureLoaded() override { start(); }
    void beginUse() override;
    void endUse() override;
    void addPause() override;
    void removePause() override;
    // Hit tests on a proxy always read the shown pixels' alpha.
    bool usesPixelHitTest() const override { return true; }

    // The shown frame's pixels become the proxy's (shared, not copied).
    void setCurrentImage(const FImageRef& image) override;

    // The frame-sequence effect's view: the target's frame count (the target loaded first when
    // it has no player yet; 0 without a player), and positioning without continuous playback.
    std::int32_t frameCount() override;
    void playFromOnOwnerThread(std::int32_t frame) override { playFromOnOwnerThread(frame, false, false); }

    template <class T>
    static FAssetRef assetRefOf(const FSharedPtr<T>& handle);
    // The proxy as an image handle (for the image widgets), sharing the proxy's holder.
    static FImageRef imageRef(const FSharedPtr<SceneProxy>& proxy);

protected:
    void unloadNow(bool full) override;

private:
    // The target's player (made when it has none yet), the still's own player, or null.
    FVideoPlayer* targetPlayer();
    void releasePlayState();

    FAssetRef m_target;
    FAnimatedAsset* m_animated = nullptr;
    // Plays a still target as one frame; null for any other target.
    std::unique_ptr<FVideoPlayer> m_stillPlayer;
};

using SceneProxyRef = FSharedPtr<SceneProxy>;

inline FImageRef SceneProxy::imageRef(const SceneProxyRef& proxy) {
    FSharedPtrHolder* holder = proxy.holder();
    if (!holder || !proxy) return FImageRef();
    holder->addRef();
    return FImageRef::fromHolder(holder);
}

template <class T>
FAssetRef SceneProxy::assetRefOf(const FSharedPtr<T>& handle) {
    static_assert(std::is_base_of_v<FAsset, T>, "a proxy shows an asset");
    FAsset* asset = handle.get();
    FSharedPtrHolder* holder = handle.holder();
    if (!asset || !holder || static_cast<void*>(asset) != static_cast<void*>(handle.get())) return FAssetRef();
    holder->addRef();
    return FAssetRef::fromHolder(holder);
}
