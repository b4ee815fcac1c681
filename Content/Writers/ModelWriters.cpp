/*
 * Turns models, skins and animations into byte strings by joining fixed-width fields in the order
 * the format lists them. Counts are written ahead of the arrays they describe, so moving a field
 * changes the format. writeModel nests the geometry and mesh writers, while the animation writers
 * append tracks that callers have already encoded. wholeMesh and boxModel fill the structs those
 * writers take, and modelSampleFiles runs the whole chain to produce a matching set of files.
 * Nothing is kept between calls.
 */
#include "Writers/ModelWriters.h"

#include "Stage/AGMemBuffer.h"
#include "Writers/StageWriters.h"

StageMatrix stageIdentity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

StageMatrix stageTranslation(float x, float y, float z) {
    StageMatrix m = stageIdentity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

namespace {

std::string matrixBytes(const StageMatrix& m) {
    std::string out;
    for (const float v : m) out += stageF32(v);
    return out;
}

// Writes the bare values with no count in front; callers have to emit the length themselves, as
// writeMesh does in its header.
std::string u16List(const std::vector<std::uint16_t>& values) {
    std::string out;
    for (const auto v : values) out += stageU16(v);
    return out;
}

std::string count(std::size_t n) { return stageU32(static_cast<std::uint32_t>(n)); }

}  // namespace

// Serves both geometry arrays and animation keys, so it adds no count of its own.
std::string vectorValues(const std::vector<StageVec3>& values) {
    std::string out;
    for (const StageVec3& v : values) out += stageF32(v[0]) + stageF32(v[1]) + stageF32(v[2]);
    return out;
}

std::string quaternionValues(const std::vector<std::array<float, 4>>& values) {
    std::string out;
    for (const auto& q : values) out += stageF32(q[0]) + stageF32(q[1]) + stageF32(q[2]) + stageF32(q[3]);
    return out;
}

// The four array counts come first, then the arrays, then three influence group counts, and last
// the influence data. An influence needs one to three bones, since any other number matches none
// of the passes below.
std::string writeGeometry(const StageGeometry& g) {
    std::string out =
        count(g.positions.size()) + count(g.normals.size()) + count(g.colours.size()) + count(g.uvs.size());
    out += vectorValues(g.positions) + vectorValues(g.normals);
    for (const auto c : g.colours) out += stageU32(c);
    for (const auto& uv : g.uvs) out += stageF32(uv[0]) + stageF32(uv[1]);
    // Kept apart from the output because all three group counts must precede the influence data,
    // and each of the three lists runs across all groups before the next list starts.
    std::string vertices, bones, weights;
    // One pass per bone count gives the grouping and keeps the given order within a group. The
    // sample strip yields counts 2, 2 and 4, followed by 8 vertex numbers, 18 bone numbers and 16
    // weights.
    for (std::size_t n = 1; n <= 3; ++n) {
        std::size_t group = 0;
        for (const StageInfluence& influence : g.influences) {
            if (influence.bones.size() != n) continue;
            ++group;
            vertices += stageU16(influence.vertex);
            bones += u16List(influence.bones);
            if (n > 1)
                for (const float w : influence.weights) weights += stageF32(w);
        }
        out += count(group);
    }
    return out + vertices + bones + weights;
}

std::string writeMesh(const StageMesh& mesh) {
    const std::size_t triangles =
        mesh.triangleCount < 0 ? mesh.indices.size() / 3 : static_cast<std::size_t>(mesh.triangleCount);
    return stageU32(0) + stageU32(mesh.shadingMode) + count(mesh.vertexMap.size()) + count(mesh.colourMap.size()) +
           count(mesh.uvMap.size()) + count(mesh.indices.size()) + count(triangles) + stageU32(0) +
           u16List(mesh.vertexMap) + u16List(mesh.colourMap) + u16List(mesh.uvMap) + u16List(mesh.indices);
}

std::string writeModel(const StageModel& model) {
    // The mesh and material counts and both keys sit between the local matrix and the first mesh;
    // the meshes, the names and the layered word follow in that order.
    std::string out = writeGeometry(model.geometry) + matrixBytes(model.local) + count(model.meshes.size()) +
                      count(model.materials.size()) + stageU32(model.boneKey) + stageU32(model.parentKey);
    for (const StageMesh& mesh : model.meshes) out += writeMesh(mesh);
    out += nameValues(model.materials);
    return out + stageU32(model.layered ? 1 : 0);
}

// With identity maps, index i picks position i, colour i and UV i alike. Map entries are 16 bits
// wide, so each array may hold at most 65536 elements. The triangle count keeps its default, which
// lets writeMesh derive it.
StageMesh wholeMesh(const StageGeometry& geometry, std::vector<std::uint16_t> indices, std::uint32_t shadingMode) {
    StageMesh mesh;
    mesh.shadingMode = shadingMode;
    for (std::size_t i = 0; i < geometry.positions.size(); ++i) mesh.vertexMap.push_back(static_cast<std::uint16_t>(i));
    for (std::size_t i = 0; i < geometry.colours.size(); ++i) mesh.colourMap.push_back(static_cast<std::uint16_t>(i));
    for (std::size_t i = 0; i < geometry.uvs.size(); ++i) mesh.uvMap.push_back(static_cast<std::uint16_t>(i));
    mesh.indices = std::move(indices);
    return mesh;
}

StageModel boxModel(const StageVec3& centre, const StageVec3& size, std::uint32_t colour, const std::string& material,
                    std::uint32_t shadingMode) {
    // Each face: its normal axis and sign, and two in-plane axes (u right, v up seen from outside).
    struct Face {
        int axis;
        float sign;
        int u, v;
        // These mirror an in-plane axis so that opposite faces can share one corner order and
        // still wind the same way from outside.
        float uSign, vSign;
    };
    const Face faces[6] = {{2, -1, 0, 1, 1, 1},  {2, 1, 0, 1, -1, 1}, {0, 1, 2, 1, 1, 1},
                           {0, -1, 2, 1, -1, 1}, {1, 1, 0, 2, 1, 1},  {1, -1, 0, 2, 1, -1}};
    StageModel model;
    StageGeometry& g = model.geometry;
    std::vector<std::uint16_t> indices;
    for (const Face& f : faces) {
        // Each face gets four vertices of its own, because normals and UVs differ where faces
        // meet. The box ends up with 24 vertices, and base runs 0, 4, 8 up to 20.
        const auto base = static_cast<std::uint16_t>(g.positions.size());
        // Lower left, upper left, upper right, lower right, as seen from outside.
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& c : corners) {
            StageVec3 p = centre;
            // Half the size on each axis keeps the box centred. For a unit box at the origin, the
            // first corner of the first face lands at (-0.5, -0.5, -0.5).
            p[static_cast<std::size_t>(f.axis)] += f.sign * size[static_cast<std::size_t>(f.axis)] * 0.5f;
            p[static_cast<std::size_t>(f.u)] += c[0] * f.uSign * size[static_cast<std::size_t>(f.u)] * 0.5f;
            p[static_cast<std::size_t>(f.v)] += c[1] * f.vSign * size[static_cast<std::size_t>(f.v)] * 0.5f;
            g.positions.push_back(p);
            StageVec3 n{0, 0, 0};
            n[static_cast<std::size_t>(f.axis)] = f.sign;
            g.normals.push_back(n);
            g.colours.push_back(colour);
            // Maps -1..1 to 0..1 and flips v, so the upper left corner gets (0, 0) and the lower
            // right (1, 1).
            g.uvs.push_back({(c[0] + 1) * 0.5f, (1 - c[1]) * 0.5f});
        }
        // Two triangles sharing the diagonal from corner 0 to corner 2. The second face, with base
        // 4, gets 4, 6, 5 and 4, 7, 6.
        for (const int i : {0, 2, 1, 0, 3, 2}) indices.push_back(static_cast<std::uint16_t>(base + i));
    }
    // Has to follow the loop, as the maps are sized from the finished geometry.
    model.meshes.push_back(wholeMesh(g, std::move(indices), shadingMode));
    model.materials.push_back(material);
    return model;
}

std::string writeSkin(const std::vector<StageBone>& bones) {
    std::string out = count(bones.size());
    // A bone's place in this list is the number that parents, influences and animations refer to,
    // so reordering bones breaks those references.
    for (const StageBone& bone : bones)
        out += stageU32(hashAGName(bone.name)) + matrixBytes(bone.bind) +
               stageU16(static_cast<std::uint16_t>(bone.parent));
    return out;
}

std::string writeSkinAnimation(float frames, float fps, const std::vector<StageAnimatedBone>& bones,
                               const std::string& events) {
    std::string out = stageF32(frames) + stageF32(fps) + count(bones.size());
    // Tracks are appended as they come, without a length, so each string must already be a
    // complete track.
    for (const StageAnimatedBone& bone : bones)
        out += stageU16(static_cast<std::uint16_t>(bone.bone)) + stageU32(0) + bone.positions + bone.rotations;
    return out + events;
}

std::string writeModelAnimation(float frames, float fps, const std::string& positions, const std::string& rotations) {
    return stageF32(frames) + stageF32(fps) + positions + rotations;
}

std::vector<std::pair<std::string, std::string>> modelSampleFiles() {
    const std::string dir = "database/stage/sample/";
    // A strip of three quads up the y axis: the bottom row follows bone 0 alone, the middle row
    // blends bones 0 and 1, the top row bones 0, 1 and 2.
    StageGeometry strip;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 2; ++column) {
            strip.positions.push_back({column - 0.5f, static_cast<float>(row), 0});
            strip.normals.push_back({0, 0, -1});
            strip.colours.push_back(0xFF000000u | (0x40u * static_cast<std::uint32_t>(row + 1)) << 8 | 0xC0u);
            strip.uvs.push_back({static_cast<float>(column), row / 3.0f});
        }
    for (std::uint16_t v = 0; v < 8; ++v) {
        // Vertices were added two to a row, so halving the number gives the row: vertex 5 is in
        // row 2.
        const int row = v / 2;
        if (row == 0) strip.influences.push_back({v, {0}, {1}});
        else if (row == 1) strip.influences.push_back({v, {0, 1}, {0.5f, 0.5f}});
        else strip.influences.push_back({v, {0, 1, 2}, {0.2f, 0.3f, 0.5f}});
    }
    std::vector<std::uint16_t> indices;
    for (std::uint16_t row = 0; row < 3; ++row) {
        const auto b = static_cast<std::uint16_t>(row * 2);
        // Corners 0 and 1 are the quad's lower edge, 2 and 3 its upper edge. The middle quad, with
        // b = 2, gives 2, 5, 4 and 2, 3, 5.
        for (const int i : {0, 3, 2, 0, 1, 3}) indices.push_back(static_cast<std::uint16_t>(b + i));
    }
    StageModel figure;
    figure.geometry = strip;
    figure.meshes.push_back(wholeMesh(strip, indices, 1));
    figure.materials.push_back(dir + "floor.mat");

    const std::vector<StageBone> bones = {
        {"Bone_COM", stageIdentity(), 255}, {"Bone_Hip", stageIdentity(), 0}, {"Bone_Head", stageIdentity(), 1}};
    const std::string still = writeTrack({0}, vectorValues({{0, 0, 0}}));
    // Thirty frames at 30 a second, so the last key is at frame 29. Bone 0 rises by half a unit;
    // bone 2 holds its position and turns 45 degrees about z (sine and cosine of 22.5 degrees) and
    // back.
    const std::string wave = writeSkinAnimation(
        30, 30,
        {{0, writeTrack({0, 29}, vectorValues({{0, 0, 0}, {0, 0.5f, 0}})),
          writeTrack({0}, quaternionValues({{0, 0, 0, 1}}))},
         {2, still,
          writeTrack({0, 15, 29}, quaternionValues({{0, 0, 0, 1}, {0, 0, 0.3826834f, 0.9238795f}, {0, 0, 0, 1}}))}},
        writeEventTrack({4}, {10}));

    StageModel box = boxModel({0, 0, 0}, {1, 1, 1}, 0xFF8080FFu, dir + "sign.mat", 0);
    // Two seconds: the box climbs one unit while reaching a half turn about y at frame 30, then
    // returns to its starting orientation.
    const std::string spin =
        writeModelAnimation(60, 30, writeTrack({0, 59}, vectorValues({{0, 0, 2}, {0, 1, 2}})),
                            writeTrack({0, 30, 59}, quaternionValues({{0, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 0, 1}})));
    return {
        {dir + "figure.skn", writeSkin(bones)},
        {dir + "figure.mdl", writeModel(figure)},
        {dir + "wave.ska", wave},
        {dir + "box.mdl", writeModel(box)},
        {dir + "spin.anm", spin},
    };
}
