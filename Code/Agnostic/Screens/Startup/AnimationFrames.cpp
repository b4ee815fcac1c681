/*
 * Steps a video or a still picture frame by frame behind one interface and puts each frame on an
 * image widget. makeAnimationFrames tries the handle as a video first and otherwise treats it as a
 * picture. In both kinds playFrom hands the image to the widget and records the frame in m_current
 * for currentFrame(). A video's frames are decoded, and its consumer released, under the asset's
 * lock.
 */
#include "Agnostic/Screens/Startup/AnimationFrames.h"

#include "Agnostic/Screens/Startup/StartupScreen.h"
#include "Graph/FVideoAsset.h"

#include <algorithm>
#include "Utilities/FSyncWindows.h"

namespace {

// A picture: one frame, always shown.
class StillFrames final : public AnimationFrames {
public:
    StillFrames(FImageRef image, FImageWidget* widget) : m_image(std::move(image)), m_widget(widget) {}

    std::int32_t frameCount() override { return 1; }
    std::int32_t framesPerSecond() override { return 0; }
    void playFrom(std::int32_t, std::int32_t, bool) override {
        // Repeated steps leave the widget alone once it shows this picture.
        if (m_widget && m_widget->image() != m_image) m_widget->setImageOnOwnerThread(m_image, false);
        m_current = 0;
    }
    void stop() override {}

private:
    FImageRef m_image;
    FImageWidget* m_widget;
};

// A video: its player decodes the frame for this consumer, whose image the widget then shows.
class VideoFrames final : public AnimationFrames, private FVideoConsumer {
public:
    VideoFrames(FSharedPtr<FVideoAsset> video, FImageWidget* widget) : m_video(std::move(video)), m_widget(widget) {
        m_video->beginUse();
    }
    ~VideoFrames() override {
        // The player must let go of this consumer before the asset's use ends and the object is
        // gone.
        stop();
        m_video->endUse();
    }

    std::int32_t frameCount() override {
        FVideoPlayer* player = readyPlayer();
        return player ? std::max(player->frameCount(), 1) : 1;
    }
    std::int32_t framesPerSecond() override {
        readyPlayer();
        return m_video->m_framesPerSecond;
    }
    void playFrom(std::int32_t frame, std::int32_t playerFlag, bool) override {
        FVideoPlayer* player = readyPlayer();
        if (!player) return;
        FImageRef shown;
        {
            FScopedLock guard(m_video->assetLock());
            const std::int32_t answer = player->showFrame(*this, frame, playerFlag != 0);
            // At the end of the video the widget and m_current keep the last frame. Otherwise the
            // player's answer counts, not the request: asked for 12 and answering 10, it makes
            // currentFrame() 10.
            if (answer == FVideoPlayer::k_endOfVideo) return;
            m_currentFrame = answer;
            shown = currentImage();
        }
        m_current = m_currentFrame;
        if (m_widget && shown) m_widget->setImageOnOwnerThread(shown, false);
    }
    void stop() override {
        FScopedLock guard(m_video->assetLock());
        // Takes the player directly, not through readyPlayer(), so that stopping does not itself
        // call ensureLoaded().
        if (FVideoPlayer* player = m_video->player()) player->releaseConsumer(*this);
    }

private:
    // Loads before taking the lock, which covers only fetching the pointer; callers must test the
    // result for null.
    FVideoPlayer* readyPlayer() {
        m_video->ensureLoaded();
        FScopedLock guard(m_video->assetLock());
        return m_video->animationPlayer();
    }

    FSharedPtr<FVideoAsset> m_video;
    FImageWidget* m_widget;
};

}  // namespace

std::unique_ptr<AnimationFrames> makeAnimationFrames(const layouts::ObjectHandle& asset, FImageWidget* widget) {
    if (FSharedPtr<FVideoAsset> video = startup::assetOf<FVideoAsset>(asset))
        return std::make_unique<VideoFrames>(std::move(video), widget);
    return std::make_unique<StillFrames>(startup::assetOf<FImage>(asset), widget);
}
