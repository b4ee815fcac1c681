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
std::string writeTextureAnim(const std::vector<std::string>& textures, const std::string& nameTrack,
                             std::uint32_t frames, float speed, float fps);

// A ".cam": frame count, then eye and target position tracks and the field-of-view track, each
// {times, values}.
struct StageKey3 {
    float time = 0;
    float x = 0, y = 0, z = 0;
};
struct StageCamera {
    std::uint32_t frames = 1;
    std::vector<StageKey3> eye;
    std::vector<StageKey3> target;
    std::vector<std::pair<float, float>> fov;  // (time, degrees)
};
std::string writeCamera(const StageCamera& camera);

// A 180-byte light record (type 0 point, 1 spot, 2 directional; angles in degrees).
struct StageLight {
    std::uint32_t type = 2;
    float innerAngle = 0, outerAngle = 0, rangeBase = 0;
    float position[3] = {};
    float direction[3] = {0, 0, 1};
    float ambient[3] = {};
    float diffuse[3] = {1, 1, 1};
    float specular[3] = {};
};
std::string writeLight(const StageLight& light);

// A ".scn": models, the event track, frame count and rate, skin records {model, skin, skin
// animation}, model-animation records {model, animation}, lights. The fields the reader drops
// are written empty.
struct StageSceneFile {
    std::vector<std::string> models;
    std::vector<std::uint16_t> eventIds, eventFrames;
    float frames = 1;
    float fps = 30;
    struct Skin {
        std::string model, skin, animation;
    };
    std::vector<Skin> skins;
    std::vector<std::pair<std::string, std::string>> animations;
    std::vector<std::string> lights;
};
std::string writeSceneFile(const StageSceneFile& scene);
// A ".tev": the event track, frame count and rate.
std::string writeEventFile(const std::vector<std::uint16_t>& ids, const std::vector<std::uint16_t>& frames,
                           float frameCount, float fps);

// A small set of stage files that reference each other, as (path, bytes): raw textures (one
// DXT1), a texture animation over two of them, materials with textures, UV tracks, an opacity
// track and the animation, a palette for re-colouring, and a block of tracks of every kind
// ("tracks": position, rotation, float, UV, names, events, one after another).
std::vector<std::pair<std::string, std::string>> stageSampleFiles();

// A camera, a light, and a scene with its event file over the model samples (ModelWriters.h):
// "view.cam", "key.lit", "stage.scn" (the figure skinned, the box animated) and "stage.tev".
std::vector<std::pair<std::string, std::string>> sceneSampleFiles();
