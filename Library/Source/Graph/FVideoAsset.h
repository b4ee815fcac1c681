// FVideoAsset: a video, whose frames come from a player chosen by the extension of its file:
// ".theora" files play through the Theora player (second video loader slot), ".gwvideo" files
// through the engine's own video player (video loader slot). The comparison is exact; any other
// extension has no player.
//
// The players themselves live above this layer; whoever sets the program up installs the
// function that makes them (setPlayerMaker).
#pragma once

#include "Images/FAsset.h"
#include "Images/FImage.h"
#include "Utilities/FMemory.h"

#include <cstdint>
#include <memory>

// What a player keeps for one consumer between two shows (the Theora decoder and its stream
// position). Owned by the consumer, created and taken back by the player.
class FVideoPlayState : public FHeapObject {
public:
    virtual ~FVideoPlayState() = default;
};

// The object that shows a video: its current image and frame, and the player's state for it.
// Used by the thread that updates the consumer.
class FVideoConsumer {
public:
    virtual ~FVideoConsumer() = default;

    // The player hands each shown frame over here.
    virtual void setCurrentImage(const FImageRef& image) { m_currentImage = image; }
    const FImageRef& currentImage() const { return m_currentImage; }

    std::int32_t m_currentFrame = 0;
    std::unique_ptr<FVideoPlayState> m_playState;

private:
    FImageRef m_currentImage;
};

// The player of an animated asset (a video or a frame sequence). Players keep no clock: the
// consumer chooses the frame to show and keeps the answer of showFrame as its current frame.
// Used by one thread at a time (the one that updates the consumers); open runs on the loading
// thread under the asset's lock.
class FVideoPlayer : public FHeapObject {
public:
    // The answer of showFrame once the video has no further frame.
    static constexpr std::int32_t k_endOfVideo = 2147483647;

    virtual ~FVideoPlayer() = default;
    // Frees the decoding data.
    virtual void close() = 0;
    // Shows key frame k to the consumer; answers its frame number.
    virtual std::int32_t showKeyFrame(FVideoConsumer& consumer, std::int32_t k) = 0;
    // Shows frame n to the consumer (without making its image when skipImage is set); answers
    // the frame shown, or k_endOfVideo at the end.
    virtual std::int32_t showFrame(FVideoConsumer& consumer, std::int32_t n, bool skipImage) = 0;
    virtual std::int32_t keyFrameNumber(std::int32_t k) const = 0;
    virtual std::int32_t frameCount() const = 0;
    virtual std::int32_t keyFrameCount() const = 0;
    // Frames from key frame k to the next one (or to the end).
    virtual std::int32_t keyFrameSegmentLength(std::int32_t k) const = 0;
    // Frees what the player keeps for the consumer.
    virtual void releaseConsumer(FVideoConsumer& consumer) = 0;
    // Keeps the consumer's image as frame n (-1: its current frame).
    virtual void keepFrame(FVideoConsumer& consumer, std::int32_t n) = 0;
    // Drops the cached frames first to last - 1.
    virtual void dropFrames(std::int32_t first, std::int32_t last) = 0;
    virtual void resetFrameCache() = 0;
    // Reads the file's header from the asset's source stream.
    virtual void open() = 0;
    // Continuous playback for the consumer from the frame it shows. The video players keep no
    // clock, so for them this does nothing: their consumers step the frames.
    virtual void play(FVideoConsumer&, std::int32_t /*from*/) {}
};

// An asset shown through a player (a video or a frame sequence), which it makes on demand.
class FAnimatedAsset {
public:
    // The asset's player, made when it has none yet; null when none can be made.
    virtual FVideoPlayer* animationPlayer() = 0;

protected:
    ~FAnimatedAsset() = default;
};

class FVideoAsset : public FAsset, public FAnimatedAsset {
public:
    enum PlayerKind { k_noPlayer, k_theoraPlayer, k_enginePlayer };
    using PlayerMaker = std::unique_ptr<FVideoPlayer> (*)(PlayerKind kind, FVideoAsset& video);

    // Videos keep their source: frames are read when they are shown. Announced to the debug link
    // as an asset of its own type.
    FVideoAsset();
    ~FVideoAsset() override;

    // The player kind of a file extension (with its dot), compared exactly.
    static PlayerKind playerKindOf(const FString& extension);
    // Installs the function that makes the players (null: none). Set once at start-up.
    static void setPlayerMaker(PlayerMaker maker);

    // Under the asset's lock.
    FVideoPlayer* player() const { return m_player.get(); }
    FVideoPlayer* animationPlayer() override;
    // Gives the asset a player made elsewhere (a video built in memory). Under the asset's lock.
    void setPlayer(std::unique_ptr<FVideoPlayer> player) { m_player = std::move(player); }

    // Without a player: picks the player by the file's extension, and the loader of that player
    // when the asset has none. A kind whose player this program does not hold gets none.
    void resolveLoader() override;
    // Closes the player.
    void releaseData(bool full) override;
    // The video's part of a screen-file record: one byte, 1 for stream on demand.
    void readRecordData(FInStreambuf& in) override;

    // Written by the player's open.
    std::int32_t m_framesPerSecond = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    // Frames are decoded when shown instead of all at open (".gwvideo").
    bool m_streamOnDemand = false;

private:
    std::unique_ptr<FVideoPlayer> m_player;
};

using FVideoAssetRef = FSharedPtr<FVideoAsset>;
