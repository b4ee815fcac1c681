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

// A ".dir" archive of (name, bytes) members; each is keyed by hashAGName of its name.
std::string writeDirArchive(const std::vector<std::pair<std::string, std::string>>& members);

// A keyed track: u32 n, n times, then the values as given (already in their byte form).
std::string writeTrack(const std::vector<float>& times, const std::string& values);
std::string floatValues(const std::vector<float>& values);
// An event track: u32 n, n u16 ids, n u16 frames.
std::string writeEventTrack(const std::vector<std::uint16_t>& ids, const std::vector<std::uint16_t>& frames);
