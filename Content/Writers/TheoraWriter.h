// Writes ".theora" files: an Ogg stream with one Theora video stream (libtheoraenc), optionally
// preceded by a Vorbis stream's header pages, as files with a sound track carry them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct TheoraWriterOptions {
    int width = 0;  // the picture; the coded frame is rounded up to whole 16 x 16 blocks
    int height = 0;
    int fpsNumerator = 30;
    int fpsDenominator = 1;
    int chroma = 420;  // the chroma layout: 420, 422 or 444
    int quality = 48;  // 0..63
    int keyFrameInterval = 64;
    bool leadingVorbisStream = false;
};

class TheoraWriter {
public:
    explicit TheoraWriter(const TheoraWriterOptions& options);
    ~TheoraWriter();
    TheoraWriter(const TheoraWriter&) = delete;
    TheoraWriter& operator=(const TheoraWriter&) = delete;

    // Encodes one frame given as width x height pixels of 4 bytes B, G, R, A, rows top-down,
    // `stride` bytes apart (Cairo's 32-bit layout on little-endian machines).
    void addFrame(const std::uint8_t* bgra, int stride);
    // Ends the stream and answers the whole file.
    std::string finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};
