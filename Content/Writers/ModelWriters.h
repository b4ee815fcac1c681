// Writers of the 3D stage's model files: ".mdl" models (geometry, meshes, material names),
// skins, skin animations and ".anm" model animations, with a small set of samples.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using StageVec3 = std::array<float, 3>;
using StageMatrix = std::array<float, 16>;  // row by row, translation in the last row

StageMatrix stageIdentity();
StageMatrix stageTranslation(float x, float y, float z);

// A vertex moved by one, two or three bones (one weight per bone; a one-bone vertex's weight is
// not stored).
struct StageInfluence {
    std::uint16_t vertex = 0;
    std::vector<std::uint16_t> bones;
    std::vector<float> weights;
};

struct StageGeometry {
    std::vector<StageVec3> positions;
    std::vector<StageVec3> normals;
    std::vector<std::uint32_t> colours;  // ARGB
    std::vector<std::array<float, 2>> uvs;
    // Written grouped by bone count, in the order given within each group.
    std::vector<StageInfluence> influences;
};

struct StageMesh {
    std::uint32_t shadingMode = 0;
    std::vector<std::uint16_t> vertexMap, colourMap, uvMap, indices;
    // Index count / 3 when left at its default.
    std::int64_t triangleCount = -1;
};

struct StageModel {
    StageGeometry geometry;
    StageMatrix local = stageIdentity();
    std::vector<StageMesh> meshes;
    std::vector<std::string> materials;  // one per mesh
    std::uint32_t boneKey = 0;
    std::uint32_t parentKey = 0;
    bool layered = false;
};

std::string writeGeometry(const StageGeometry& geometry);
std::string writeMesh(const StageMesh& mesh);
std::string writeModel(const StageModel& model);

// One mesh over the whole geometry (vertex, colour and UV maps the identity) with these triangles.
StageMesh wholeMesh(const StageGeometry& geometry, std::vector<std::uint16_t> indices, std::uint32_t shadingMode);
// A box centred on `centre`, its faces wound counter-clockwise seen from outside (models are
// drawn culling clockwise triangles), with normals, one
// colour per vertex and UVs (0..1 per face); one mesh.
StageModel boxModel(const StageVec3& centre, const StageVec3& size, std::uint32_t colour, const std::string& material,
                    std::uint32_t shadingMode);

struct StageBone {
    std::string name;  // keyed with hashAGName
    StageMatrix bind = stageIdentity();
    std::int16_t parent = 255;
};
std::string writeSkin(const std::vector<StageBone>& bones);

// Track values in their byte form.
std::string vectorValues(const std::vector<StageVec3>& values);
std::string quaternionValues(const std::vector<std::array<float, 4>>& values);

struct StageAnimatedBone {
    std::int16_t bone = 0;
    std::string positions;  // a position track
    std::string rotations;  // a rotation track
};
std::string writeSkinAnimation(float frames, float fps, const std::vector<StageAnimatedBone>& bones,
                               const std::string& events);
std::string writeModelAnimation(float frames, float fps, const std::string& positions, const std::string& rotations);

// A skinned figure and a spinning box that reference each other and the stage samples'
// materials, as (path, bytes): "figure.skn" (three bones in a chain), "figure.mdl" (vertices
// moved by one, two and three bones), "wave.ska" (a skin animation), "box.mdl" and "spin.anm".
std::vector<std::pair<std::string, std::string>> modelSampleFiles();
