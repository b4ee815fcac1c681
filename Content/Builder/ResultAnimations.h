// The results' animations of the game screen's asset set: the loser's, the winner's and the
// winner's second, each a short movie (".gwvideo") of frames drawn with Cairo, played once over
// the results.
#pragma once

#include "PackBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace content {

struct ResultAnimationFormat {
    int width = 320;
    int height = 160;
    int frames = 40;  // about 1.6 s at the results' 41 ms a frame: on past the image's slides
};
// The frames of animation object `id`: the winner's and the loser's frame the results view; the
// winner's second, fireworks on a clear ground, spans the top of the screen.
ResultAnimationFormat resultAnimationFormat(std::int32_t id);

// Frame n of the animation object `id` (3524 to 3526): B, G, R, A pixels (alpha premultiplied),
// rows top-down.
std::vector<std::uint8_t> renderResultFrame(std::int32_t id, int n);

// The archive entry of a results animation, or empty for any other object.
std::string resultAnimationEntry(std::int32_t folder, std::int32_t id);

void writeResultAnimations(PackContext& context);

}  // namespace content
