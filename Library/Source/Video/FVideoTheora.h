// FVideoTheora: the player of ".theora" files, Ogg streams with one Theora video stream (other
// streams, such as a Vorbis sound track, are skipped). Theora plays forwards only: each show
// decodes the next frame, and frame 0 starts again from the first data page.
//
// Each consumer gets its own decoder and its own reading position in the asset's stream, so any
// number of consumers can play one asset at once: a second one is served, not refused as
// playing twice, since nothing it reads is shared with the first.
//
// The image shown is the stream's picture region: the coded frame around it is rounded up to
// whole 16 x 16 blocks, and its padding is no part of the movie.
#pragma once

#include "Graph/FVideoAsset.h"
#include "Utilities/FInStreambuf.h"

#include <atomic>
#include <cstdint>
#include <memory>

class FVideoTheora : public FVideoPlayer {
public:
    explicit FVideoTheora(FVideoAsset& asset);
    ~FVideoTheora() override;

    void close() override;
    std::int32_t showKeyFrame(FVideoConsumer&, std::int32_t) override { return 0; }
    // Decodes the next frame (n = 0: the first) into a 32-bit image, the consumer's current
    // image unless skipImage is set; answers n, or k_endOfVideo once the stream has ended (the
    // consumer's image then stays).
    std::int32_t showFrame(FVideoConsumer& consumer, std::int32_t n, bool skipImage) override;
    std::int32_t keyFrameNumber(std::int32_t) const override { return 0; }
    // The stream stores no count.
    std::int32_t frameCount() const override { return k_endOfVideo; }
    std::int32_t keyFrameCount() const override { return 0; }
    std::int32_t keyFrameSegmentLength(std::int32_t) const override { return 0; }
    void releaseConsumer(FVideoConsumer& consumer) override;
    void keepFrame(FVideoConsumer&, std::int32_t) override {}
    void dropFrames(std::int32_t, std::int32_t) override {}
    void resetFrameCache() override {}
    // Reads the Theora headers; stores the frame rate and the picture size in the asset.
    void open() override;

    // Consumers that hold a play state of this player.
    int consumerCount() const { return m_consumers.load(); }

private:
    struct HeaderState;
    class PlayState;

    FVideoAsset& m_asset;
    std::unique_ptr<HeaderState> m_header;
    FInStreamPtr m_stream;
    std::atomic<int> m_consumers{0};  // changed by the consumers' threads
};
