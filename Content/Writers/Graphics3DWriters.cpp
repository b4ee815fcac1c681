/*
 * Builds binary records by appending fixed-width values to a std::string that is returned by
 * value, with no state kept between calls. Tracks arrive as finished bytes and are spliced in
 * without a length, so a reader finds the next field only by walking the track, and one malformed
 * track shifts all that follows it. Counts stand ahead of the data they describe; most come from
 * container sizes, but the node's bone counts come from the record itself. The package forms put
 * zero bytes in front or leave a tail out, while the shared part stays the same. The sample
 * functions at the end run the writers on small inputs.
 */
#include "Writers/Graphics3DWriters.h"

#include "Writers/ModelWriters.h"
#include "Writers/StageWriters.h"

#include "Stage/AGMemBuffer.h"

// Keys lie back to back, five floats or 20 bytes each, with no count; the count belongs to the
// track that writeTrack puts around them.
std::string uvValues(const std::vector<std::array<float, 5>>& values) {
    std::string out;
    for (const auto& v : values)
        for (const float f : v) out += stageF32(f);
    return out;
}

// One raw byte per key, zero bytes included, so the result must be handled by its size and not as
// a C string.
std::string weightValues(const std::vector<std::uint8_t>& values) { return {values.begin(), values.end()}; }

// A key count of zero and nothing after it: four bytes. An empty std::string is no substitute,
// since it would leave out the count and shift the next field.
std::string emptyTrack() { return stageU32(0); }

// The bone's name is not stored, only its hash. A bone takes 4 + 64 + 2 = 70 bytes, so two bones
// make 144 bytes in the file form and 156 in the package form. Parents are positions in this same
// list: in the samples "hand" has parent 1, which is "arm".
std::string writeSkeleton(const std::vector<SkeletonBoneRecord>& bones, bool packageForm) {
    std::string out = packageForm ? std::string(12, '\0') : std::string();
    out += stageU32(static_cast<std::uint32_t>(bones.size()));
    for (const auto& bone : bones) {
        out += stageU32(hashAGName(bone.name));
        for (const float f : bone.inverseBind) out += stageF32(f);
        out += stageU16(bone.parent);
    }
    return out;
}

// Nothing separates the two tracks, so both arguments must be complete tracks; for a missing one
// pass emptyTrack(), not an empty string.
std::string writeTransformAnimation(const std::string& translation, const std::string& rotation, bool packageForm) {
    std::string out = packageForm ? std::string(8, '\0') : std::string();
    return out + stageF32(0) + stageF32(0) + translation + rotation;
}

std::string writeSkeletalAnimation(const std::vector<SkeletalAnimationEntry>& entries,
                                   const std::vector<std::pair<std::uint16_t, std::uint16_t>>& events) {
    std::string out = stageF32(0) + stageF32(0) + stageU32(static_cast<std::uint32_t>(entries.size()));
    // Entries keep the caller's order and carry their own bone index, so they need not be sorted:
    // the sample lists bone 1 before bone 0.
    for (const auto& e : entries) out += stageU16(e.boneIndex) + stageU32(0) + e.translation + e.rotation;
    out += stageU32(static_cast<std::uint32_t>(events.size()));
    // Events are stored as two parallel arrays, not as pairs: {4, 2}, {9, 3} comes out as 4, 9, 2,
    // 3.
    for (const auto& event : events) out += stageU16(event.first);
    for (const auto& event : events) out += stageU16(event.second);
    return out;
}

// Writes five parts in a fixed order: base indices, weighted layers, runs of the flagged meshes,
// key colours, and the vertices that each mesh gives to each key list.
std::string writeVertexColourAnimation(const VertexColourRecord& r, bool packageForm) {
    std::string out = packageForm ? std::string(4, '\0') : std::string();
    out += stageU32(static_cast<std::uint32_t>(r.baseIndex.size()));
    for (const auto index : r.baseIndex) out += stageU32(index);
    out += stageU32(static_cast<std::uint32_t>(r.layers.size()));
    for (const auto& layer : r.layers) {
        out += stageU32(static_cast<std::uint32_t>(layer.entries.size()));
        // An entry is 4 + 4 + 3 = 11 bytes without padding, so the fields after it are generally
        // not aligned to four.
        for (const auto& e : layer.entries)
            out += stageU32(0) + stageU32(static_cast<std::uint32_t>(e.vertex)) +
                   std::string{static_cast<char>(e.c0), static_cast<char>(e.c1), static_cast<char>(e.c2)};
        out += writeTrack(layer.weightTimes, weightValues(layer.weights));
    }
    out += stageU32(static_cast<std::uint32_t>(r.meshFlags.size()));
    for (const auto flag : r.meshFlags) out += stageU32(static_cast<std::uint32_t>(flag));
    // Counts flagged meshes, because runs has no element for a mesh whose flag is 0. With flags 0,
    // 1, 1 the second mesh takes runs[0] and the third runs[1].
    std::size_t flagged = 0;
    for (const auto flag : r.meshFlags) {
        if (flag == 0) continue;
        // A flagged mesh beyond the end of runs still gets its end marker below, so the reader
        // stays in step.
        if (flagged < r.runs.size())
            for (const ColourRun& run : r.runs[flagged]) {
                out += static_cast<char>(run.delta);
                // The group count is one byte, so a run can hold at most 255 groups.
                out += static_cast<char>(run.groups.size());
                for (const auto& group : run.groups) {
                    out += stageU32(static_cast<std::uint32_t>(group.size()));
                    for (const auto v : group) out += stageU32(v);
                }
            }
        // A zero delta and a zero group count end the mesh's runs. A run with delta 0 and no
        // groups would read as this marker, so it must not occur in the input.
        out += std::string(2, '\0');
        ++flagged;
    }
    out += stageU32(static_cast<std::uint32_t>(r.keyLists.size()));
    // All key lists share this one track of times. It carries no values; the colours follow
    // separately, list after list.
    out += writeTrack(r.keyTimes, {});
    // No length is written per list, so each list must have exactly one colour per entry of
    // keyTimes: two times mean 6 bytes a list.
    for (const auto& list : r.keyLists)
        for (const auto& key : list) out.append(reinterpret_cast<const char*>(key.data()), 3);
    // Writes a count for every pair of mesh and list, flagged or not, since the reader has just
    // the two totals to go by. A pair absent from keyListVertices gets count 0.
    for (std::size_t mesh = 0; mesh < r.meshFlags.size(); ++mesh)
        for (std::size_t list = 0; list < r.keyLists.size(); ++list) {
            // A const object of the same type as the other branch, so the conditional yields a
            // reference and copies no vector.
            const std::vector<std::uint32_t> none;
            const auto& vertices = mesh < r.keyListVertices.size() && list < r.keyListVertices[mesh].size()
                                       ? r.keyListVertices[mesh][list]
                                       : none;
            out += stageU32(static_cast<std::uint32_t>(vertices.size()));
            for (const auto v : vertices) out += stageU32(v);
        }
    return out;
}

// The role and texture count lead, then the names and the track that picks among them; nameTrack
// must be complete, as the frame count follows it directly.
std::string writeTextureAnimation(std::int32_t role, const std::vector<std::string>& textures,
                                  const std::string& nameTrack, std::uint32_t frameCount, float speed, bool fileForm) {
    std::string out =
        stageU32(static_cast<std::uint32_t>(role)) + stageU32(static_cast<std::uint32_t>(textures.size()));
    out += nameValues(textures) + nameTrack + stageU32(frameCount) + stageF32(speed);
    if (fileForm) out += stageF32(0);
    return out;
}

std::string writeMaterialRecord(const MaterialRecord& m, bool packageForm, const std::string& packageName) {
    // Adding the character '\0' appends a real zero byte, so even an empty package name leaves its
    // terminator: 8 + 1 bytes.
    std::string out = packageForm ? std::string(8, '\0') + packageName + '\0' : std::string();
    const auto rgb = [&out](const std::array<float, 3>& c) {
        for (const float f : c) out += stageF32(f);
    };
    rgb(m.diffuse);
    rgb(m.ambient);
    rgb(m.specular);
    // The record has room for a fourth colour, which MaterialRecord does not hold; it is written
    // as zeros to keep the later offsets right.
    rgb({0, 0, 0});
    out += stageF32(0) + stageF32(m.specularPower) + stageF32(0) + stageU32(0);
    out += stageU32(static_cast<std::uint32_t>(m.frameOffset));
    // The flag tells the reader whether the two mix colours, 24 bytes together, are present at
    // all.
    out += stageU32(m.mixed ? 1 : 0);
    if (m.mixed) {
        rgb(m.mixColour1);
        rgb(m.mixColour2);
    }
    // An empty string here means "no track" and must still become a zero key count, or the texture
    // count would be read in its place. The UV tracks below get the same treatment.
    out += m.opacity.empty() ? emptyTrack() : m.opacity;
    out += stageU32(static_cast<std::uint32_t>(m.textures.size()));
    for (const auto& t : m.textures)
        out += stageU32(static_cast<std::uint32_t>(t.role)) + t.name + '\0' +
               (t.uvTrack.empty() ? emptyTrack() : t.uvTrack);
    out += stageU32(static_cast<std::uint32_t>(m.animations.size()));
    for (const auto& a : m.animations) {
        out += stageU32(static_cast<std::uint32_t>(a.role)) + a.name + '\0';
        // The number of tracks is not written. It has to equal the number of textures in the named
        // animation, which the reader must know from there.
        for (const auto& track : a.uvTracks) out += track.empty() ? emptyTrack() : track;
    }
    return out;
}

// Blocks are joined without padding, and the table of contents goes to layout instead of the
// bytes. Blocks of 5 and 3 bytes get offsets 0 and 5; an empty block gets size 0 and shares its
// offset with the next one. Ids are not compared, so duplicates stay separate entries.
std::string writePackage(const std::vector<std::pair<std::uint32_t, std::string>>& blocks,
                         std::vector<PackageBlock>& layout) {
    std::string out;
    layout.clear();
    for (const auto& [id, bytes] : blocks) {
        // The offset is the output size before the append, so this must come before the bytes are
        // added.
        layout.push_back({id, static_cast<std::uint32_t>(out.size()), static_cast<std::uint32_t>(bytes.size())});
        out += bytes;
    }
    return out;
}

namespace {

// Key 0 stands for "no name", whatever the hash of an empty string would be.
std::uint32_t nameKey(const std::string& name) { return name.empty() ? 0 : hashAGName(name); }

std::string floats(const float* values, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += stageF32(values[i]);
    return out;
}

// A count, then zero-terminated names, each after a zero word if withWord is set: {"spark.mat"}
// gives 4 + 4 + 10 = 18 bytes.
std::string names(const std::vector<std::string>& list, bool withWord) {
    std::string out = stageU32(static_cast<std::uint32_t>(list.size()));
    for (const auto& name : list) out += (withWord ? stageU32(0) : std::string()) + name + '\0';
    return out;
}

}  // namespace

std::string writeNodeRecord(const NodeRecord& n, bool packageForm) {
    std::string out = packageForm ? std::string(4, '\0') : std::string();
    // All four stream sizes come first, since the streams follow without counts of their own.
    out += stageU32(static_cast<std::uint32_t>(n.positions.size())) +
           stageU32(static_cast<std::uint32_t>(n.normals.size())) +
           stageU32(static_cast<std::uint32_t>(n.colours.size())) +
           stageU32(static_cast<std::uint32_t>(n.texCoords.size()));
    for (const auto& p : n.positions) out += floats(p.data(), 3);
    for (const auto& v : n.normals) out += floats(v.data(), 3);
    for (const auto c : n.colours) out += stageU32(c);
    for (const auto& t : n.texCoords) out += floats(t.data(), 2);
    // These counts are taken from the record as given and are the only lengths written for the
    // next three arrays, so the caller must keep them consistent with the arrays.
    out += stageU32(n.oneBone) + stageU32(n.twoBone) + stageU32(n.threeBone);
    for (const auto i : n.skinnedIndices) out += stageU16(i);
    for (const auto i : n.boneIndices) out += stageU16(i);
    for (const auto w : n.weights) out += stageF32(w);
    out += floats(n.world.data(), 16);
    out += stageU32(static_cast<std::uint32_t>(n.meshes.size())) +
           stageU32(static_cast<std::uint32_t>(n.materials.size())) + stageU32(nameKey(n.boneName)) +
           stageU32(nameKey(n.parentName));
    for (const MeshRecord& m : n.meshes) {
        out += stageU32(static_cast<std::uint32_t>(m.valueA));
        // The four lengths go out before valueB and the strip flag, the contents after them. Both
        // loops must name the arrays in the same order, or lengths and contents no longer match.
        for (const auto* a : {&m.remap, &m.indices, &m.extra0, &m.extra1})
            out += stageU32(static_cast<std::uint32_t>(a->size()));
        out += stageU32(static_cast<std::uint32_t>(m.valueB)) + stageU32(m.strip ? 1 : 0);
        for (const auto* a : {&m.remap, &m.indices, &m.extra0, &m.extra1})
            for (const auto v : *a) out += stageU16(v);
    }
    // Unlike names(), no count or zero word here: the count was written before the meshes.
    for (const auto& name : n.materials) out += name + '\0';
    return out + stageU32(n.flag);
}

// A zero word follows the eye and target tracks, but not the field-of-view track, which ends the
// file.
std::string writeCameraFile(std::uint32_t frames, const std::string& eye, const std::string& target,
                            const std::string& fov) {
    return stageU32(frames) + eye + stageU32(0) + target + stageU32(0) + fov;
}

std::string writeLightRecord(const LightRecord& l) {
    // The zero runs hold places for fields LightRecord lacks; they put the type at byte 76 and the
    // range at byte 92.
    std::string out = floats(l.matrix.data(), 16) + std::string(12, '\0') +
                      stageU32(static_cast<std::uint32_t>(l.type)) + std::string(12, '\0') + stageF32(l.range) +
                      floats(l.spotPosition.data(), 3) + floats(l.spotDirection.data(), 3) + stageF32(l.lightMulti) +
                      floats(l.ambient.data(), 3) + floats(l.diffuse.data(), 3) + floats(l.specular.data(), 3) +
                      stageF32(l.rimPower) + stageF32(l.rimGloss) + floats(l.rimColor.data(), 3);
    return out + stageU32(0);
}

// The three 16-bit values end at byte 38, so spawnStart and the 32-bit fields after it are not
// aligned to four; a reader has to copy them out one at a time.
std::string writeParticleCore(const ParticleCoreRecord& c) {
    return stageF32(0) + stageF32(0) + stageF32(c.offAxis) + stageF32(c.offASpread) + stageF32(c.offPlane) +
           stageF32(c.offPSpread) + stageF32(c.speed) + stageF32(0) + stageU16(0) +
           stageU16(static_cast<std::uint16_t>(c.spawnAmount)) + stageU16(0) + stageU32(c.spawnStart) +
           stageU32(c.spawnEnd) + stageU32(0) + stageU32(c.lifeBase) + stageU32(c.lifeSpread) + stageF32(c.size) +
           stageF32(0) + stageU32(c.fadeIn) + stageU32(c.fadeOut) + stageU32(static_cast<std::uint32_t>(c.orientation));
}

std::string writeParticleSystemFile(const ParticleCoreRecord& core, const std::vector<std::string>& materials,
                                    bool packageForm) {
    // The package form stops after 100 + 78 = 178 bytes and ignores materials.
    std::string out = std::string(100, '\0') + writeParticleCore(core);
    return packageForm ? out : out + names(materials, true);
}

// Matrix, keys, position and the 16 zero bytes add up to 100, so the core starts at the same
// offset as in a particle-system file.
std::string writeEmitterRecord(const EmitterRecord& e) {
    return floats(e.matrix.data(), 16) + stageU32(nameKey(e.boneName)) + stageU32(nameKey(e.parentName)) +
           floats(e.position.data(), 3) + std::string(16, '\0') + writeParticleCore(e.core) + names(e.materials, true);
}

std::string writeRiffPalette(const std::vector<std::array<std::uint8_t, 4>>& entries) {
    // The extra 4 bytes are the version and the entry count. The outer size adds 12 for "PAL ",
    // "data" and the data size: two entries give 12 and 24, in a file of 32 bytes.
    const auto dataSize = static_cast<std::uint32_t>(4 * (entries.size() + 1));
    std::string out = "RIFF" + stageU32(dataSize + 12) + "PAL data" + stageU32(dataSize) + stageU16(0x300) +
                      stageU16(static_cast<std::uint16_t>(entries.size()));
    for (const auto& e : entries)
        out += std::string{static_cast<char>(e[0]), static_cast<char>(e[1]), static_cast<char>(e[2]),
                           static_cast<char>(e[3])};
    return out;
}

NodeRecord sampleNode() {
    NodeRecord n;
    n.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    n.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    n.colours = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    n.texCoords = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // One vertex with one bone and one with two: that makes two skinned indices, 1 + 2 bone
    // indices, and a pair of weights for the second vertex alone.
    n.oneBone = 1;
    n.twoBone = 1;
    n.skinnedIndices = {0, 1};
    n.boneIndices = {0, 0, 1};
    n.weights = {0.5f, 0.5f};
    // Four strip indices make the quad's two triangles; the two extra arrays stay empty, so their
    // zero lengths are covered too.
    n.meshes = {MeshRecord{0, 0, true, {0, 1, 2, 3}, {0, 1, 2, 3}, {}, {}}};
    n.materials = {};
    return n;
}

std::vector<std::pair<std::string, std::string>> graphics3dSampleFiles() {
    const std::string translation = writeTrack({0, 10}, vectorValues({{0, 0, 0}, {1, 2, 3}}));
    const std::string rotation = writeTrack({0, 10}, quaternionValues({{0, 0, 0, 1}, {0, 0.7071f, 0, 0.7071f}}));
    VertexColourRecord colours;
    colours.baseIndex = {0, 1, 2};
    colours.layers = {{{{0, 10, 20, 30}, {2, 1, 2, 3}}, {0, 10}, {0, 255}}};
    // One flagged and one plain mesh, so runs has one element while keyListVertices has two.
    colours.meshFlags = {1, 0};
    // Comes out as bytes 1 and 2, then the groups as 2, 0, 1 and 1, 2 in 32-bit words, then the
    // two zero bytes: 24 bytes in all.
    colours.runs = {{ColourRun{1, {{0, 1}, {2}}}}};
    colours.keyTimes = {0, 5};
    colours.keyLists = {{{1, 2, 3}, {4, 5, 6}}};
    colours.keyListVertices = {{{0}}, {{1, 2}}};
    MaterialRecord material;
    material.mixed = true;
    material.opacity = writeTrack({0, 4}, floatValues({1, 0.5f}));
    material.textures = {{1, "base.png", writeTrack({0, 2}, uvValues({{1, 1, 0, 0, 0}, {1, 1, 0.5f, 0, 1}}))}};
    // The animation file is absent in the seeds: it has no textures, so no UV tracks follow.
    material.animations = {{6, "flip.tan", {}}};
    return {
        {"skeleton", writeSkeleton({{"root"}, {"arm", 0}, {"hand", 1}})},
        {"skeleton.package", writeSkeleton({{"root"}, {"arm", 0}}, true)},
        {"transform", writeTransformAnimation(translation, rotation)},
        {"transform.package", writeTransformAnimation(translation, rotation, true)},
        {"skeletal", writeSkeletalAnimation({{1, translation, rotation}, {0, translation, emptyTrack()}}, {{4, 2}})},
        {"colours", writeVertexColourAnimation(colours)},
        {"colours.package", writeVertexColourAnimation(colours, true)},
        {"texture-animation",
         writeTextureAnimation(1, {"a.png", "b.png"}, writeTrack({0, 2}, nameValues({"a.png", "b.png"})), 4, 1)},
        {"material", writeMaterialRecord(material)},
        {"material.package", writeMaterialRecord(material, true, "material")},
        {"node", writeNodeRecord(sampleNode())},
        {"node.package", writeNodeRecord(sampleNode(), true)},
        {"camera", writeCameraFile(10, writeTrack({0, 9}, vectorValues({{0, 0, -5}, {1, 0, -5}})),
                                   writeTrack({0}, vectorValues({{0, 0, 0}})), writeTrack({0}, floatValues({45})))},
        {"light", writeLightRecord(LightRecord{})},
        {"particles", writeParticleSystemFile(ParticleCoreRecord{}, {"spark.mat"})},
        {"particles.package", writeParticleSystemFile(ParticleCoreRecord{}, {}, true)},
        {"emitter", writeEmitterRecord(EmitterRecord{})},
    };
}
