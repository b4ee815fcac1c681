// Videos over bytes in memory, and an independent decode of Theora files for comparison.
#pragma once

#include "Graph/FVideoAsset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace videotest {

// A video asset whose source is `bytes`, with player P opened on it.
class MemoryVideo {
public:
    explicit MemoryVideo(std::string bytes, bool onDemand = false);
    MemoryVideo(const MemoryVideo&) = delete;
    MemoryVideo& operator=(const MemoryVideo&) = delete;

    // Makes the asset's player and reads the header (raises what the player raises).
    template <class P>
    P& open() {
        auto player = std::make_unique<P>(*asset);
        P& made = *player;
        {
            FScopedLock guard(asset->assetLock());
            asset->setPlayer(std::move(player));
        }
        asset->load();
        made.open();
        return made;
    }

    std::string bytes;
    FSharedPtr<FVideoAsset> asset;
};

// Pictures as 4 bytes B, G, R, A per pixel, rows bottom-up, width * 4 bytes apart.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// The picture region of a decoded Y'CbCr frame: rows top-down, chroma planes of
// ceil(width / 2^shiftX) x ceil(height / 2^shiftY) samples.
struct Planes {
    int width = 0;
    int height = 0;
    int shiftX = 0;
    int shiftY = 0;
    std::vector<std::uint8_t> y, cb, cr;
    int chromaWidth() const { return (width + (1 << shiftX) - 1) >> shiftX; }
    int chromaHeight() const { return (height + (1 << shiftY) - 1) >> shiftY; }
};

// Every frame of a Theora file decoded with libtheora directly.
std::vector<Planes> referenceTheoraPlanes(const std::string& file);
// The planes converted per pixel with the studio-range matrix (chroma sample (x >> sx, y >> sy)
// from the top of the picture).
Picture pictureOf(const Planes& planes);
// Both steps.
std::vector<Picture> referenceTheoraFrames(const std::string& file);

Picture pictureOf(const FImage& image);

// A picture of w x h pixels (4 bytes B, G, R, A, rows top-down) that changes with n.
std::vector<std::uint8_t> movingPattern(int w, int h, int n);

}  // namespace videotest
