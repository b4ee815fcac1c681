// Writers of the 3D stage's little-endian files: raw ".pic" textures, ".dir" archives and keyed
// tracks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Little-endian values as bytes.
std::string stageU32(std::uint32_t value);
std::string stageF32(float value);
std::string stageU16(std::uint16_t value);

// A raw ".pic": width x height palette indices (top row first) and the palette's (r, g, b).
struct StagePalette {
    std::uint8_t r = 0, g = 0, b = 0;
};
std::string writeRawPic(std::uint32_t width, std::uint32_t height, bool dxt1, const std::vector<std::uint8_t>& indices,
                        const std::vector<StagePalette>& palette);

// A palette file for re-colouring a raw ".pic": a 24-byte header, then (r, g, b, unused) entries.
std::string writePalette(const std::vector<StagePalette>& entries);

// A ".dir" archive of (name, bytes) members; each is keyed by hashAGName of its name.
std::string writeDirArchive(const std::vector<std::pair<std::string, std::string>>& members);

// A keyed track: u32 n, n times, then the values as given (already in their byte form).
std::string writeTrack(const std::vector<float>& times, const std::string& values);
std::string floatValues(const std::vector<float>& values);
// An event track: u32 n, n u16 ids, n u16 frames.
std::string writeEventTrack(const std::vector<std::uint16_t>& ids, const std::vector<std::uint16_t>& frames);

// Zero-terminated names, one after another.
std::string nameValues(const std::vector<std::string>& names);
// A ".mat": colour one (the file's diffuse), an opacity track, textures {name, UV track bytes}
// and texture animations {name, the UV track bytes of each of its textures}.
struct StageMaterial {
    float diffuse[3] = {1, 1, 1};
    float power = 8;
    std::string opacity;  // a track
    std::vector<std::pair<std::string, std::string>> textures;
    std::vector<std::pair<std::string, std::vector<std::string>>> animations;
};
std::string writeMaterial(const StageMaterial& material);
// A texture-animation file.
std::string writeTextureAnim(const std::vector<std::string>& textures, const std::string& nameTrack, std::uint32_t frames,
                             float speed, float fps);

// A small set of stage files that reference each other, as (path, bytes): raw textures (one
// DXT1), a texture animation over two of them, materials with textures, UV tracks, an opacity
// track and the animation, a palette for re-colouring, and a block of tracks of every kind
// ("tracks": position, rotation, float, UV, names, events, one after another).
std::vector<std::pair<std::string, std::string>> stageSampleFiles();
