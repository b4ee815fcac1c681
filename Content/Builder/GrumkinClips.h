// The grumkin clips of the game screen's folder: 49 short movies of the grumkin, a small horned
// creature, up to mischief on a spotlit stage (each ".gwvideo", drawn with Cairo), and a comic
// sound for each (hops, raspberries, giggles), synthesised.
#pragma once

#include "PackBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace content {

struct GrumkinClipFormat {
    int width = 320;  // the clip image stretches it over the whole screen
    int height = 240;
    // 3.6 seconds at the landing's 20 frames a second: the host's grumkin line, which starts two
    // seconds into the clip, is said whole before the clip's end brings the count line.
    int frames = 72;
    int framesPerPose = 4;  // a new drawing every fourth frame, the others hold it
};
GrumkinClipFormat grumkinClipFormat();

// Frame n of clip `clip` (0 to 48): width x height pixels of 4 bytes B, G, R, A, rows top-down.
std::vector<std::uint8_t> renderGrumkinFrame(int clip, int n);
// The whole movie file.
std::string writeGrumkinClip(int clip);
// The clip's sound: 16-bit mono at k_grumkinSoundRate.
constexpr std::uint32_t k_grumkinSoundRate = 22050;
std::vector<std::int16_t> grumkinClipSound(int clip);

// Whether the object of `folder` is one of the clips' sounds (the clips' own writer makes them).
bool isGrumkinClipSound(std::int32_t folder, std::int32_t id);
// The archive entry of a grumkin clip, or empty for any other object.
std::string grumkinClipEntry(std::int32_t folder, std::int32_t id);

// Adds the 49 clips and their 49 sounds to the pack.
void writeGrumkinClips(PackContext& context);

}  // namespace content
