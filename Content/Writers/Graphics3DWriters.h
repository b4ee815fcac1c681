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

// A mesh record: the remap (store vertex per mesh vertex), the draw indices, two kept arrays.
struct MeshRecord {
    std::int32_t valueA = 0, valueB = 0;
    bool strip = false;
    std::vector<std::uint16_t> remap, indices, extra0, extra1;
};
// A scene node record; the package form has 4 bytes first.
struct NodeRecord {
    std::vector<std::array<float, 3>> positions, normals;
    std::vector<std::uint32_t> colours;
    std::vector<std::array<float, 2>> texCoords;
    std::uint32_t oneBone = 0, twoBone = 0, threeBone = 0;
    std::vector<std::uint16_t> skinnedIndices, boneIndices;
    std::vector<float> weights;
    std::array<float, 16> world = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::string boneName, parentName;  // keyed by their CRC-32 name keys; empty: 0
    std::vector<MeshRecord> meshes;
    std::vector<std::string> materials;
    std::uint32_t flag = 0;
};
std::string writeNodeRecord(const NodeRecord& node, bool packageForm = false);
// A small skinned quad with one strip mesh and no materials.
NodeRecord sampleNode();

// A camera file: frame count and the eye, target and field-of-view tracks (writeTrack records).
std::string writeCameraFile(std::uint32_t frames, const std::string& eye, const std::string& target,
                            const std::string& fov);

// The 184-byte light record.
struct LightRecord {
    std::array<float, 16> matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::int32_t type = 2;
    float range = 0;
    std::array<float, 3> spotPosition{}, spotDirection{};
    float lightMulti = 1;
    std::array<float, 3> ambient{}, diffuse{1, 1, 1}, specular{};
    float rimPower = 0, rimGloss = 0;
    std::array<float, 3> rimColor{};
};
std::string writeLightRecord(const LightRecord& light);

// The 78-byte particle core record.
struct ParticleCoreRecord {
    float offAxis = 0, offASpread = 0, offPlane = 0, offPSpread = 0;
    float speed = 1;
    std::int16_t spawnAmount = 1;
    std::uint32_t spawnStart = 0, spawnEnd = 100;
    std::uint32_t lifeBase = 10, lifeSpread = 0;
    float size = 1;
    std::uint32_t fadeIn = 0, fadeOut = 0;
    std::int32_t orientation = 0;
};
std::string writeParticleCore(const ParticleCoreRecord& core);
// A particle-system file: a 100-byte header, the core, the material names (absent in the package
// form).
std::string writeParticleSystemFile(const ParticleCoreRecord& core, const std::vector<std::string>& materials,
                                    bool packageForm = false);
// An emitter record: matrix, bone and parent keys, position, the ignored fields, the core, the
// material names.
struct EmitterRecord {
    std::array<float, 16> matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::string boneName, parentName;
    std::array<float, 3> position{};
    ParticleCoreRecord core;
    std::vector<std::string> materials;
};
std::string writeEmitterRecord(const EmitterRecord& emitter);

// A RIFF palette file: "RIFF", size, "PAL ", "data", data size (4 x (entries + 1)), version and
// count, then (red, green, blue, flags) per entry.
std::string writeRiffPalette(const std::vector<std::array<std::uint8_t, 4>>& entries);

// One sample of each record form (file and package forms), named by what it is: the fuzz seeds.
std::vector<std::pair<std::string, std::string>> graphics3dSampleFiles();
