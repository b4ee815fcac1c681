// FGWVideo: the player of ".gwvideo" files, the engine's own video format: a sequence of still
// images (PNG, JPEG or J32, each a whole frame or a partial frame laid over the previous one),
// a frame rate, a key-frame table for seeking and a list of named sequences. Big-endian:
//
//   i32 version 8; u32 frame count (at most 100000); i32 frames per second (1 to 100)
//   sequences block: i32 (0 ends the block here), u32, u32, i32 sequence count, then each
//     sequence: i32 name length (0 to 1023), the name's bytes, i32 loop (1 loops), i32 item
//     count, items of 61 bytes (i32 key-frame index, i32 kind, byte new-group flag, 13 x i32)
//   u32 key-frame count (at most 250), then per key frame: u32 frame number, u32 file offset
//   the frames: a type byte, then
//     0x00          the first frame's picture; 16 bytes follow, unused
//     0x01, 0x02    frames of external codecs (none exists here: refused)
//     0x03 - 0x0F   nothing
//     0x10 - 0x1F   an image, (type & 7) 0 PNG, 1 JPEG, 2 J32, 3 - 7 nothing; with its 16-byte
//                   placement trailer; type & 8: a partial frame completed from the previous one
//
// Without stream on demand every frame is decoded at open; on demand only frame 0, and a frame
// is decoded when shown, from the nearest key frame or decoded frame before it.
#pragma once

#include "Graph/FVideoAsset.h"
#include "Utilities/FInStreambuf.h"
#include "Utilities/FString.h"

#include <cstdint>
#include <vector>

class FGWVideo : public FVideoPlayer {
public:
    struct Item {
        std::int32_t values[15] = {};  // key-frame index, kind, then the thirteen values
        bool newGroup = false;
        std::int32_t keyFrameIndex() const { return values[0]; }
        std::int32_t kind() const { return values[1]; }
        std::int32_t firstOffset() const { return values[3]; }
        std::int32_t lastOffset() const { return values[6]; }
    };
    struct Sequence {
        FString name;
        std::vector<std::vector<Item>> groups;
        bool loop = false;
    };

    explicit FGWVideo(FVideoAsset& asset);
    ~FGWVideo() override;

    void close() override;
    std::int32_t showKeyFrame(FVideoConsumer& consumer, std::int32_t k) override;
    std::int32_t showFrame(FVideoConsumer& consumer, std::int32_t n, bool skipImage) override;
    std::int32_t keyFrameNumber(std::int32_t k) const override;
    std::int32_t frameCount() const override { return m_frameCount; }
    std::int32_t keyFrameCount() const override { return static_cast<std::int32_t>(m_keyFrameNumbers.size()); }
    std::int32_t keyFrameSegmentLength(std::int32_t k) const override;
    void releaseConsumer(FVideoConsumer&) override {}
    void keepFrame(FVideoConsumer& consumer, std::int32_t n) override;
    void dropFrames(std::int32_t first, std::int32_t last) override;
    void resetFrameCache() override;
    void open() override;

    const std::vector<Sequence>& sequences() const { return m_sequences; }
    // The frames that items of kind 1 or 2 cover.
    bool frameMarked(std::int32_t n) const;
    // Frames decoded since open (for the tests of seeking on demand).
    std::int64_t decodedFrames() const { return m_decoded; }
    bool isDecoded(std::int32_t n) const;

private:
    FInStreambuf& stream() const;
    void readHeader(FInStreambuf& in);
    // Decodes frame i at `offset` (0: its recorded offset) and hands it to the consumer.
    void decodeFrame(FVideoConsumer& consumer, std::int32_t i, std::uint32_t offset);
    void show(FVideoConsumer& consumer, std::int32_t n);

    FVideoAsset& m_asset;
    std::vector<FImageRef> m_frames;
    std::vector<std::uint32_t> m_frameOffsets;
    std::vector<std::uint32_t> m_keyFrameOffsets;
    std::vector<std::int32_t> m_keyFrameNumbers;
    std::int32_t m_frameCount = 0;
    std::vector<Sequence> m_sequences;
    std::vector<bool> m_frameBits;
    FInStreamPtr m_stream;
    std::int64_t m_decoded = 0;
};
