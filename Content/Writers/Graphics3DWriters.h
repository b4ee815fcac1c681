// Writers of the older Direct3D 9 3D back end's little-endian records (skeletons, the four
// animation kinds, materials) in their file and package forms, and of resource packages. Not
// part of the content pack (nothing in play reads these); the tests and the fuzz seeds use them.
// Tracks are written with writeTrack (StageWriters.h): the same record.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Bytes of track values (vectors and quaternions: vectorValues and quaternionValues of
// ModelWriters.h): 5 floats per UV key (scale u, v, offset u, v, rotation), one byte per weight.
std::string uvValues(const std::vector<std::array<float, 5>>& values);
std::string weightValues(const std::vector<std::uint8_t>& values);
// An empty track (no keys).
std::string emptyTrack();

struct SkeletonBoneRecord {
    std::string name;  // keyed by its CRC-32 name key
    std::uint16_t parent = 255;
    std::array<float, 16> inverseBind = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
// The package form has 12 bytes before the bone count.
std::string writeSkeleton(const std::vector<SkeletonBoneRecord>& bones, bool packageForm = false);

// Tracks as written by writeTrack. The package form has 8 bytes first.
std::string writeTransformAnimation(const std::string& translation, const std::string& rotation,
                                    bool packageForm = false);

struct SkeletalAnimationEntry {
    std::uint16_t boneIndex = 0;
    std::string translation;  // a vector track
    std::string rotation;  // a quaternion track
};
std::string writeSkeletalAnimation(const std::vector<SkeletalAnimationEntry>& entries,
                                   const std::vector<std::pair<std::uint16_t, std::uint16_t>>& events = {});

struct ColourLayerRecord {
    struct Entry {
        std::int32_t vertex = 0;
        std::uint8_t c0 = 0, c1 = 0, c2 = 0;
    };
    std::vector<Entry> entries;
    std::vector<float> weightTimes;
    std::vector<std::uint8_t> weights;
};
struct ColourRun {
    std::uint8_t delta = 0;
    std::vector<std::vector<std::uint32_t>> groups;  // per animated colour, its mesh vertices
};
struct VertexColourRecord {
    std::vector<std::uint32_t> baseIndex;
    std::vector<ColourLayerRecord> layers;
    std::vector<std::int32_t> meshFlags;
    std::vector<std::vector<ColourRun>> runs;  // per flagged mesh
    std::vector<float> keyTimes;
    std::vector<std::vector<std::array<std::uint8_t, 3>>> keyLists;  // per list, one colour per key
    std::vector<std::vector<std::vector<std::uint32_t>>> keyListVertices;  // per mesh, per list
};
// The package form has 4 bytes first.
std::string writeVertexColourAnimation(const VertexColourRecord& record, bool packageForm = false);

// The file form has one more float after the speed.
std::string writeTextureAnimation(std::int32_t role, const std::vector<std::string>& textures,
                                  const std::string& nameTrack, std::uint32_t frameCount, float speed,
                                  bool fileForm = true);

struct MaterialRecord {
    std::array<float, 3> diffuse = {1, 1, 1}, ambient = {0.2f, 0.2f, 0.2f}, specular = {0, 0, 0};
    float specularPower = 8;
    std::int32_t frameOffset = 0;
    bool mixed = false;
    std::array<float, 3> mixColour1{}, mixColour2{};
    std::string opacity;  // a float track
    struct Texture {
        std::int32_t role = 1;
        std::string name;
        std::string uvTrack;  // empty: a track without keys
    };
    std::vector<Texture> textures;
    struct Animation {
        std::int32_t role = 1;
        std::string name;
        std::vector<std::string> uvTracks;  // one per texture of the animation
    };
    std::vector<Animation> animations;
};
// The package form has 8 bytes and a zero-terminated name (`packageName`) first.
std::string writeMaterialRecord(const MaterialRecord& material, bool packageForm = false,
                                const std::string& packageName = {});

// A package: the blocks one after another; each block's id, offset and size.
struct PackageBlock {
    std::uint32_t id = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};
std::string writePackage(const std::vector<std::pair<std::uint32_t, std::string>>& blocks,
                         std::vector<PackageBlock>& layout);

// One sample of each record form (file and package forms), named by what it is: the fuzz seeds.
std::vector<std::pair<std::string, std::string>> graphics3dSampleFiles();
