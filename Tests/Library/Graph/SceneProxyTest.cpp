// Scene proxies: the counters they pass on to their target, their start and stop, and two
// proxies on a test screen showing a ".gwvideo" frame sequence and a Theora video, positioned
// directly and from another thread through the call queue.
#include "Graph/SceneProxy.h"

#include "Support/Engine/ImageTesting.h"
#include "Support/Engine/VideoTesting.h"
#include "Graph/FImageWidget.h"
#include "Graph/FScreen.h"
#include "Library/Graph/SceneObjectTesting.h"
#include "Support/Engine/GraphModuleTesting.h"
#include "Video/FGWVideo.h"
#include "Video/FVideoTheora.h"
#include "Writers/GWVideoWriter.h"
#include "Writers/TheoraWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace videotest;

// A player that records what its consumers ask and keeps one play state per consumer.
class RecordingPlayer final : public FVideoPlayer {
public:
    struct State final : FVideoPlayState {};

    void close() override {}
    std::int32_t showKeyFrame(FVideoConsumer&, std::int32_t) override { return 0; }
    std::int32_t showFrame(FVideoConsumer& consumer, std::int32_t n, bool) override {
        if (!consumer.m_playState) {
            consumer.m_playState = std::make_unique<State>();
            ++states;
        }
        log += "show " + std::to_string(n) + ";";
        return n < 10 ? n : k_endOfVideo;
    }
    std::int32_t keyFrameNumber(std::int32_t) const override { return 0; }
    std::int32_t frameCount() const override { return 10; }
    std::int32_t keyFrameCount() const override { return 0; }
    std::int32_t keyFrameSegmentLength(std::int32_t) const override { return 0; }
    void releaseConsumer(FVideoConsumer& consumer) override {
        if (!consumer.m_playState) return;
        consumer.m_playState.reset();
        --states;
        log += "release;";
    }
    void keepFrame(FVideoConsumer&, std::int32_t) override {}
    void dropFrames(std::int32_t, std::int32_t) override {}
    void resetFrameCache() override {}
    void open() override {}
    void play(FVideoConsumer&, std::int32_t from) override { log += "play " + std::to_string(from) + ";"; }

    std::string log;
    int states = 0;  // play states handed out and not yet taken back
};

// An animated asset that makes its player on demand and counts its unloads.
class Animation final : public FAsset, public FAnimatedAsset {
public:
    FVideoPlayer* animationPlayer() override {
        if (!m_player) {
            m_player = std::make_unique<RecordingPlayer>();
            ++playersMade;
        }
        return m_player.get();
    }
    RecordingPlayer& player() { return static_cast<RecordingPlayer&>(*animationPlayer()); }

    int playersMade = 0;
    int unloads = 0;

protected:
    void unloadNow(bool full) override {
        ++unloads;
        FAsset::unloadNow(full);
    }

private:
    std::unique_ptr<RecordingPlayer> m_player;
};

TEST(SceneProxy, FirstUseStartsAtFrameZeroAndLastUseStopsAndGivesItsStateBack) {
    const auto target = makeSharedPtr<Animation>();
    const auto proxy = makeSharedPtr<SceneProxy>(target);
    EXPECT_FALSE(proxy->isStarted());
    EXPECT_EQ(target->playersMade, 0);  // made at the first positioning, not before

    proxy->beginUse();
    EXPECT_TRUE(proxy->isStarted());
    EXPECT_EQ(target->playersMade, 1);
    EXPECT_EQ(target->useCount(), 1);
    EXPECT_TRUE(target->isLoaded());
    EXPECT_EQ(target->player().log, "show 0;play -1;");
    EXPECT_EQ(target->player().states, 1);

    proxy->beginUse();  // later uses only count
    proxy->start();  // a started proxy is not restarted
    EXPECT_EQ(target->player().log, "show 0;play -1;");
    EXPECT_EQ(target->useCount(), 2);

    proxy->playFrom(4, false, false);
    EXPECT_EQ(proxy->currentFrame(), 4);
    proxy->playFrom(12, false, false);
    EXPECT_EQ(proxy->currentFrame(), FVideoPlayer::k_endOfVideo);

    proxy->endUse();
    EXPECT_TRUE(proxy->isStarted());
    proxy->endUse();
    EXPECT_FALSE(proxy->isStarted());
    EXPECT_EQ(target->player().states, 0);
    EXPECT_EQ(target->useCount(), 0);
    EXPECT_EQ(target->unloads, 1);

    // Started again, it plays from frame 0.
    target->player().log.clear();
    proxy->start();
    EXPECT_EQ(target->player().log, "show 0;play -1;");
    EXPECT_EQ(target->playersMade, 1);
}

TEST(SceneProxy, TwoProxiesKeepTheTargetLoadedUntilTheLastUseEnds) {
    const auto target = makeSharedPtr<Animation>();
    const auto first = makeSharedPtr<SceneProxy>(target);
    const auto second = makeSharedPtr<SceneProxy>(target);
    first->beginUse();
    second->beginUse();
    EXPECT_EQ(target->useCount(), 2);
    EXPECT_EQ(target->player().states, 2);  // one play state each

    first->playFrom(6, false, false);
    EXPECT_EQ(first->currentFrame(), 6);
    EXPECT_EQ(second->currentFrame(), 0);

    first->endUse();
    EXPECT_EQ(target->unloads, 0);
    EXPECT_TRUE(target->isLoaded());
    EXPECT_EQ(target->player().states, 1);
    second->endUse();
    EXPECT_EQ(target->unloads, 1);
    EXPECT_EQ(target->player().states, 0);
}

TEST(SceneProxy, PausesPassToTheTargetAndAHoldDefersTheStop) {
    const auto target = makeSharedPtr<Animation>();
    const auto proxy = makeSharedPtr<SceneProxy>(target);
    proxy->addPause();
    proxy->addPause();
    EXPECT_EQ(target->pauseCount(), 2);
    EXPECT_EQ(proxy->pauseCount(), 2);
    proxy->removePause();
    EXPECT_EQ(target->pauseCount(), 1);
    EXPECT_EQ(proxy->pauseCount(), 1);

    proxy->beginUse();
    proxy->hold();
    proxy->endUse();
    EXPECT_TRUE(proxy->isStarted());
    proxy->unhold();
    EXPECT_FALSE(proxy->isStarted());
    EXPECT_EQ(target->player().states, 0);
}

TEST(SceneProxy, DestructionTakesItsUsesPausesAndPlayStateOffTheTarget) {
    const auto target = makeSharedPtr<Animation>();
    {
        const auto proxy = makeSharedPtr<SceneProxy>(target);
        proxy->beginUse();
        proxy->beginUse();
        proxy->addPause();
        EXPECT_EQ(target->useCount(), 2);
        EXPECT_EQ(target->pauseCount(), 1);
    }
    EXPECT_EQ(target->useCount(), 0);
    EXPECT_EQ(target->pauseCount(), 0);
    EXPECT_EQ(target->player().states, 0);
    EXPECT_EQ(target->unloads, 1);
}

TEST(SceneProxy, HitTestsReadThePixelsWhateverTheTarget) {
    const auto plain = makeSharedPtr<Animation>();
    EXPECT_TRUE(makeSharedPtr<SceneProxy>(plain)->usesPixelHitTest());
    EXPECT_TRUE(makeSharedPtr<SceneProxy>(makeSharedPtr<FImage>())->usesPixelHitTest());
    EXPECT_TRUE(SceneProxy(FAssetRef()).usesPixelHitTest());
}

// An asset that is neither animated nor a picture.
class PlainAsset final : public FAsset {};

TEST(SceneProxy, ATargetThatIsNeitherAnimatedNorAPictureIsCountedAndShowsNothing) {
    const auto plain = makeSharedPtr<PlainAsset>();
    const auto proxy = makeSharedPtr<SceneProxy>(plain);
    proxy->beginUse();
    EXPECT_EQ(plain->useCount(), 1);
    EXPECT_EQ(proxy->frameCount(), 0);
    proxy->playFrom(3, true, false);
    EXPECT_EQ(proxy->currentFrame(), 0);
    EXPECT_FALSE(proxy->hasPixels());
    proxy->endUse();
    EXPECT_EQ(plain->useCount(), 0);
}

// A still picture plays as an animation of one frame: every frame asked for is frame 0, and the
// proxy shows the picture's own pixels, loaded or not when the proxy was made.
TEST(SceneProxy, AStillPictureIsAnAnimationOfOneFrame) {
    const auto picture = makeSharedPtr<FImage>();
    const auto proxy = makeSharedPtr<SceneProxy>(picture);
    FPixelBuffer pixels = allocatePixels(4 * 4 * 4);
    for (int i = 0; i < 16; ++i) reinterpret_cast<std::uint32_t*>(pixels.get())[i] = 0xFF102030u + i;
    picture->setPixels({4, 4}, k_pixelFormatBGRA, std::move(pixels), 16, 1.0f);

    proxy->beginUse();
    EXPECT_TRUE(proxy->isStarted());
    EXPECT_EQ(picture->useCount(), 1);
    EXPECT_EQ(proxy->frameCount(), 1);
    EXPECT_EQ(proxy->getPixels(), picture->getPixels());
    EXPECT_EQ(proxy->getSize(), picture->getSize());
    EXPECT_EQ(proxy->readPixel(2, 1), picture->readPixel(2, 1));
    for (std::int32_t frame : {0, 1, 7}) {
        proxy->playFrom(frame, frame == 1, false);
        EXPECT_EQ(proxy->currentFrame(), 0) << frame;
        EXPECT_EQ(proxy->getPixels(), picture->getPixels());
    }

    // Looping over its one frame, a frame-sequence effect shows frame 0 and runs on.
    FFrameSequenceEffect2D sequence;
    sequence.setProxy(proxy.get());
    sequence.start(0, -1, 100, true);
    sequence.resume();
    sequence.update(0, 250);
    EXPECT_TRUE(sequence.isRunning());
    EXPECT_EQ(sequence.currentFrame(), 0);
    EXPECT_EQ(proxy->currentFrame(), 0);

    proxy->endUse();
    EXPECT_FALSE(proxy->isStarted());
    EXPECT_EQ(picture->useCount(), 0);
}

// A frame-sequence effect drives the proxy: the last frame -1 is the target's last, and each
// frame it reaches is shown.
TEST(SceneProxy, AFrameSequenceEffectStepsItsFrames) {
    const auto target = makeSharedPtr<Animation>();
    const auto proxy = makeSharedPtr<SceneProxy>(target);
    FFrameSequenceEffect2D sequence;
    sequence.setProxy(proxy.get());
    sequence.start(5, -1, 500, false);
    sequence.resume();
    sequence.update(0, 600);
    EXPECT_FALSE(sequence.isRunning());
    EXPECT_EQ(proxy->currentFrame(), 9);
    EXPECT_EQ(target->player().log, "show 0;play -1;show 5;show 6;show 7;show 8;show 9;");
}

// The two kinds of animation a screen shows through proxies.
constexpr int k_width = 32;
constexpr int k_height = 24;
constexpr int k_frames = 6;

std::uint32_t sequenceColour(int n) {
    return 0xFF000000u | static_cast<std::uint32_t>(n * 40) << 16 | static_cast<std::uint32_t>(200 - n * 30) << 8 |
           0x30u;
}

std::string frameSequenceFile() {
    GWVideoWriter writer(10);
    for (int n = 0; n < k_frames; ++n) {
        std::vector<std::uint8_t> rgb;
        for (int i = 0; i < k_width * k_height; ++i) {
            const std::uint32_t c = sequenceColour(n);
            rgb.insert(rgb.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                   static_cast<std::uint8_t>(c)});
        }
        writer.addImageFrame(GWVideoWriter::k_png,
                             imagetest::writePng(imagetest::pngLayout(k_width, k_height, 2, 8, rgb)),
                             {0, 0, k_width, k_height}, false, n % 3 == 0);
    }
    return writer.finish();
}

std::string theoraVideoFile() {
    TheoraWriterOptions options;
    options.width = k_width;
    options.height = k_height;
    options.fpsNumerator = 10;
    TheoraWriter writer(options);
    for (int n = 0; n < k_frames; ++n) writer.addFrame(movingPattern(k_width, k_height, n).data(), k_width * 4);
    return writer.finish();
}

// The B, G, R bytes of a picture's pixel (x, y from the upper-left corner).
std::uint32_t rgbAt(const Picture& picture, int x, int y) {
    const std::uint8_t* p =
        picture.pixels.data() + (static_cast<std::size_t>(picture.height - 1 - y) * picture.width + x) * 4;
    return static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

class ProxyScreen final : public FScreen {
public:
    void reloadScreenFiles(std::int32_t) override {}
};

// The screen and its videos live between SetUp and TearDown, inside the graphics module's life.
struct ProxyScene {
    ProxyScene()
        : sequence(frameSequenceFile(), true),
          theora(theoraVideoFile()),
          theoraReference(referenceTheoraFrames(theora.bytes)) {
        sequence.open<FGWVideo>();
        theora.open<FVideoTheora>();
        screen.setRect({0, 0, 800, 600});
        sequenceProxy = makeSharedPtr<SceneProxy>(sequence.asset);
        theoraProxy = makeSharedPtr<SceneProxy>(theora.asset);
        sequenceWidget = place(sequenceProxy, {10, 10, 10 + k_width, 10 + k_height});
        theoraWidget = place(theoraProxy, {60, 10, 60 + k_width, 10 + k_height});
    }

    FImageWidget* place(const SceneProxyRef& proxy, const FRect& rect) {
        auto* widget = new FImageWidget();
        widget->setRect(rect);
        widget->setAlphaThreshold(0);
        widget->setImage(SceneProxy::imageRef(proxy), false);
        screen.addChild(FSceneObject2DRef::wrap(widget));
        return widget;
    }

    MemoryVideo sequence;
    MemoryVideo theora;
    std::vector<Picture> theoraReference;
    ProxyScreen screen;
    SceneProxyRef sequenceProxy, theoraProxy;
    FImageWidget* sequenceWidget = nullptr;
    FImageWidget* theoraWidget = nullptr;
};

class SceneProxyScreenTest : public graphtest::GraphModuleTest {
protected:
    void SetUp() override {
        GraphModuleTest::SetUp();
        m = std::make_unique<ProxyScene>();
    }
    void TearDown() override {
        m.reset();
        GraphModuleTest::TearDown();
    }

    d3d9testing::Picture frame() {
        m_scene.onDraw = [&] { m->screen.draw(*m_scene.context); };
        paint();
        m_scene.onDraw = nullptr;
        return picture();
    }

    // What the screen shows: the sequence's colour and the Theora frame's pixels at two places.
    void expectShown(int sequenceFrame, int theoraFrame) {
        SCOPED_TRACE("sequence frame " + std::to_string(sequenceFrame) + ", Theora frame " +
                     std::to_string(theoraFrame));
        EXPECT_EQ(m->sequenceProxy->currentFrame(), sequenceFrame);
        EXPECT_EQ(m->theoraProxy->currentFrame(), theoraFrame);
        const d3d9testing::Picture back = frame();
        EXPECT_EQ(back.at(20, 20) & 0xFFFFFFu, sequenceColour(sequenceFrame) & 0xFFFFFFu);
        const Picture& reference = m->theoraReference[static_cast<std::size_t>(theoraFrame)];
        EXPECT_TRUE(pictureOf(*m->theoraProxy).pixels == reference.pixels);
        for (const auto& [x, y] : {std::pair{3, 4}, std::pair{20, 15}})
            EXPECT_EQ(back.at(60 + x, 10 + y) & 0xFFFFFFu, rgbAt(reference, x, y)) << x << "," << y;
    }

    std::unique_ptr<ProxyScene> m;
};

TEST_F(SceneProxyScreenTest, ShowsAFrameSequenceAndATheoraVideoFrameByFrame) {
    ASSERT_EQ(m->theoraReference.size(), static_cast<std::size_t>(k_frames));
    startDrawing();
    // The widgets' uses started both proxies at frame 0.
    EXPECT_EQ(m->sequence.asset->useCount(), 1);
    EXPECT_EQ(m->theora.asset->useCount(), 1);
    expectShown(0, 0);
    // A movie screen steps frame by frame; a sequence may also jump.
    for (int n = 1; n < k_frames; ++n) {
        m->theoraProxy->playFrom(m->theoraProxy->currentFrame() + 1, false, false);
        m->sequenceProxy->playFrom(k_frames - n, false, false);
        expectShown(k_frames - n, n);
    }

    // A second proxy on the same Theora video keeps its own place.
    const auto again = makeSharedPtr<SceneProxy>(m->theora.asset);
    FImageWidget* second = m->place(again, {110, 10, 110 + k_width, 10 + k_height});
    EXPECT_EQ(again->currentFrame(), 0);
    EXPECT_TRUE(pictureOf(*again).pixels == m->theoraReference[0].pixels);
    expectShown(1, k_frames - 1);
    EXPECT_EQ(m->theora.asset->useCount(), 2);

    // Taken off the screen, the proxies give their uses back.
    second->setImage(FImageRef(), false);
    m->theoraWidget->setImage(FImageRef(), false);
    m->sequenceWidget->setImage(FImageRef(), false);
    EXPECT_EQ(m->theora.asset->useCount(), 0);
    EXPECT_EQ(m->sequence.asset->useCount(), 0);
    EXPECT_FALSE(m->theoraProxy->isStarted());
    EXPECT_FALSE(again->isStarted());
}

// Once its widget is live, positioning from another thread is queued for the draining thread.
class SceneProxyLive : public scenetest::SceneFixture {};

TEST_F(SceneProxyLive, PositioningFromAnotherThreadWaitsForTheDrain) {
    MemoryVideo sequence(frameSequenceFile());
    sequence.open<FGWVideo>();
    const auto proxy = makeSharedPtr<SceneProxy>(sequence.asset);
    const auto widget = makeSharedPtr<FImageWidget>();
    widget->setImage(SceneProxy::imageRef(proxy), false);
    asDrainingThread([&] { widget->attach(); });
    EXPECT_TRUE(proxy->isMarshalled());

    proxy->playFromOnOwnerThread(3, false, false);
    EXPECT_EQ(proxy->currentFrame(), 0);
    drain();
    EXPECT_EQ(proxy->currentFrame(), 3);
    EXPECT_EQ(rgbAt(pictureOf(*proxy), 5, 5), sequenceColour(3) & 0xFFFFFFu);
    asDrainingThread([&] { widget->setImage(FImageRef(), false); });
}

}  // namespace
