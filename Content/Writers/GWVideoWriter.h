// Writes ".gwvideo" files, the engine's own video format (big-endian): header, sequences,
// key-frame table, then the frames, each a type byte and its payload.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GWVideoItem {
    std::int32_t keyFrameIndex = 0;
    std::int32_t kind = 0;
    bool newGroup = false;
    std::int32_t values[13] = {};  // the second and the fifth are the first and last frame offsets
};

struct GWVideoSequence {
    std::string name;
    bool loop = false;
    std::vector<GWVideoItem> items;
};

// Where a picture sits in the whole frame: the 16-byte trailer after each image.
struct GWVideoPlacement {
    std::int32_t x = 0, y = 0;  // from the upper-left corner
    std::int32_t width = 0, height = 0;  // the whole frame
};

class GWVideoWriter {
public:
    enum ImageKind : std::uint8_t { k_png = 0, k_jpeg = 1, k_j32 = 2 };

    explicit GWVideoWriter(std::int32_t framesPerSecond) : m_framesPerSecond(framesPerSecond) {}

    void addSequence(const GWVideoSequence& sequence) { m_sequences.push_back(sequence); }
    // An image frame: the encoded image and its placement; a partial frame is laid over the
    // previous one. A key frame enters the key-frame table.
    void addImageFrame(ImageKind kind, const std::string& image, const GWVideoPlacement& placement, bool partial,
                       bool keyFrame);
    // Any frame: its type byte and payload as they stand.
    void addRawFrame(std::uint8_t type, const std::string& payload, bool keyFrame);

    std::string finish() const;

    // Values written in place of the real ones, for files that break the format's limits.
    std::int32_t m_version = 8;
    std::int64_t m_frameCountOverride = -1;
    std::int64_t m_keyFrameCountOverride = -1;

private:
    struct Frame {
        std::string bytes;
        bool keyFrame = false;
    };
    std::int32_t m_framesPerSecond;
    std::vector<GWVideoSequence> m_sequences;
    std::vector<Frame> m_frames;
};

// Big-endian 32-bit value as four bytes.
std::string gwBigEndian32(std::uint32_t value);
