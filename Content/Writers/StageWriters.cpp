/*
 * Builds the stage's files as little-endian strings, from single values up through tracks to whole
 * files. A track is a plain byte string, so materials, texture animations and cameras embed it by
 * concatenation. No length is stored for such a nested piece: its own counts and the fixed field
 * order are what mark its end, so an optional part must still leave an empty track or a zero
 * count. The two sample functions at the end combine the writers into sets of files that refer to
 * each other by path.
 */
#include "Writers/StageWriters.h"

#include "Stage/AGMemBuffer.h"

#include <cstring>

std::string stageU32(std::uint32_t value) {
    std::string out(4, '\0');
    // Byte i takes bits 8i to 8i + 7, so 0x01020304 becomes 04 03 02 01 whatever the host's byte
    // order.
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    return out;
}

std::string stageF32(float value) {
    std::uint32_t bits;
    // Copies the bit pattern instead of converting the number: 1.0f is 0x3F800000 and comes out as
    // 00 00 80 3F.
    std::memcpy(&bits, &value, 4);
    return stageU32(bits);
}

// The braces choose the initializer-list constructor, giving two characters, low byte first,
// instead of a count and a fill character.
std::string stageU16(std::uint16_t value) { return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}; }

// The header is 20 bytes. Neither the index count nor the palette size is written, so indices must
// hold width * height bytes for the palette to start where the header implies. An 8 x 8 picture
// with three colours takes 20 + 64 + 12 = 96 bytes.
std::string writeRawPic(std::uint32_t width, std::uint32_t height, bool dxt1, const std::vector<std::uint8_t>& indices,
                        const std::vector<StagePalette>& palette) {
    std::string out = stageU32(width) + stageU32(height) + stageU32(0) + stageU32(0) + stageU32(dxt1 ? 1 : 0);
    out.append(reinterpret_cast<const char*>(indices.data()), indices.size());
    for (const StagePalette& p : palette) {
        out += static_cast<char>(p.r);
        out += static_cast<char>(p.g);
        out += static_cast<char>(p.b);
        out += '\0';
    }
    return out;
}

std::string writePalette(const std::vector<StagePalette>& entries) {
    std::string out(24, '\0');
    for (const StagePalette& p : entries)
        out += std::string{static_cast<char>(p.r), static_cast<char>(p.g), static_cast<char>(p.b), '\0'};
    return out;
}

// Names are not stored, just their hashes, so two members whose names hash alike get rows with the
// same key.
std::string writeDirArchive(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string table = stageU32(static_cast<std::uint32_t>(members.size()));
    std::string data;
    // Offsets count from the start of the archive, past the member count and the 12-byte rows.
    // With two members of 10 and 5 bytes the data starts at 28 and the second member at 38.
    std::size_t offset = 4 + members.size() * 12;
    for (const auto& [name, bytes] : members) {
        table += stageU32(hashAGName(name)) + stageU32(static_cast<std::uint32_t>(offset)) +
                 stageU32(static_cast<std::uint32_t>(bytes.size()));
        data += bytes;
        offset += bytes.size();
    }
    return table + data;
}

// The count comes from times alone; values must hold one value per time, in whatever width the
// kind of track uses. No times and no values give four zero bytes, the empty track used elsewhere
// as a placeholder.
std::string writeTrack(const std::vector<float>& times, const std::string& values) {
    std::string out = stageU32(static_cast<std::uint32_t>(times.size()));
    for (const float t : times) out += stageF32(t);
    return out + values;
}

std::string floatValues(const std::vector<float>& values) {
    std::string out;
    for (const float v : values) out += stageF32(v);
    return out;
}

// The count is taken from ids, so frames must have the same length. Ids {4, 1} with frames {12,
// 30} give the count 2, then 4, 1, 12, 30 as 16-bit values, 12 bytes in all.
std::string writeEventTrack(const std::vector<std::uint16_t>& ids, const std::vector<std::uint16_t>& frames) {
    std::string out = stageU32(static_cast<std::uint32_t>(ids.size()));
    for (const auto id : ids) out += stageU16(id);
    for (const auto f : frames) out += stageU16(f);
    return out;
}

std::string nameValues(const std::vector<std::string>& names) {
    std::string out;
    // Adding the character '\0' stores a real zero byte; adding the literal "\0" would append
    // nothing.
    for (const std::string& name : names) out += name + '\0';
    return out;
}

// The fields up to the opacity track always fill 84 bytes; from there on, positions depend on the
// tracks and names.
std::string writeMaterial(const StageMaterial& material) {
    std::string out;
    for (const float c : material.diffuse) out += stageF32(c);
    for (int i = 0; i < 6; ++i) out += stageF32(0.2f);  // colours two and three
    out += std::string(28, '\0') + stageF32(material.power) + std::string(4, '\0') + stageU32(0) +
           std::string(4, '\0') + stageU32(0);
    // An unset opacity still needs its zero key count, otherwise the texture count would sit where
    // the track is expected.
    out += material.opacity.empty() ? writeTrack({}, "") : material.opacity;
    out += stageU32(static_cast<std::uint32_t>(material.textures.size()));
    // The UV bytes have no fallback here: a texture without UV keys must be given an empty track,
    // not an empty string.
    for (const auto& [name, uv] : material.textures) out += stageU32(0) + name + '\0' + uv;
    out += stageU32(static_cast<std::uint32_t>(material.animations.size()));
    // The number of UV tracks is not written. It has to equal the number of textures in the
    // animation file that the name refers to.
    for (const auto& [name, uvs] : material.animations) {
        out += stageU32(0) + name + '\0';
        for (const std::string& uv : uvs) out += uv;
    }
    return out;
}

// nameTrack is a complete track with its own count and times, whose values are zero-terminated
// names; the texture list before it has a separate count.
std::string writeTextureAnim(const std::vector<std::string>& textures, const std::string& nameTrack,
                             std::uint32_t frames, float speed, float fps) {
    return stageU32(0) + stageU32(static_cast<std::uint32_t>(textures.size())) + nameValues(textures) + nameTrack +
           stageU32(frames) + stageF32(speed) + stageF32(fps);
}

namespace {

// Splits the keys because a track stores all its times before its values. Two keys give 2 times
// and 6 coordinates, 4 + 8 + 24 = 36 bytes.
std::string positionTrack(const std::vector<StageKey3>& keys) {
    std::vector<float> times, values;
    for (const StageKey3& k : keys) {
        times.push_back(k.time);
        values.insert(values.end(), {k.x, k.y, k.z});
    }
    return writeTrack(times, floatValues(values));
}

// Writes no count, so it suits fixed-size fields; values must point to at least count floats.
std::string floats(const float* values, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += stageF32(values[i]);
    return out;
}

}  // namespace

// Each position track is followed by a zero word, the field-of-view track is not. Empty key lists
// still produce valid empty tracks.
std::string writeCamera(const StageCamera& camera) {
    std::vector<float> times, degrees;
    for (const auto& [time, fov] : camera.fov) {
        times.push_back(time);
        degrees.push_back(fov);
    }
    return stageU32(camera.frames) + positionTrack(camera.eye) + stageU32(0) + positionTrack(camera.target) +
           stageU32(0) + writeTrack(times, floatValues(degrees));
}

// Every field is four bytes wide and there are 45 of them, which makes the 180 bytes; the position
// starts at byte 96. A field added or dropped here breaks that size.
std::string writeLight(const StageLight& light) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float zeros[3] = {};
    const float kept[3] = {1, 0, 0};
    std::string out = floats(identity, 16) + floats(zeros, 3) + stageU32(light.type) + stageF32(0) +
                      stageF32(light.innerAngle) + stageF32(light.outerAngle) + stageF32(light.rangeBase) +
                      floats(light.position, 3) + floats(light.direction, 3) + stageF32(0) + floats(light.ambient, 3) +
                      floats(light.diffuse, 3) + floats(light.specular, 3) + floats(zeros, 2) + floats(kept, 3);
    return out;
}

std::string writeSceneFile(const StageSceneFile& scene) {
    std::string out = stageU32(static_cast<std::uint32_t>(scene.models.size())) + nameValues(scene.models);
    out += writeEventTrack(scene.eventIds, scene.eventFrames) + stageF32(scene.frames) + stageF32(scene.fps);
    out += stageU32(0) + stageU32(0);
    // The skin and animation counts stand together ahead of both lists, so the records that follow
    // must keep this order: three names per skin, then two per animation.
    out += stageU32(static_cast<std::uint32_t>(scene.skins.size())) +
           stageU32(static_cast<std::uint32_t>(scene.animations.size())) + stageU32(0);
    for (const StageSceneFile::Skin& skin : scene.skins) out += nameValues({skin.model, skin.skin, skin.animation});
    for (const auto& [model, animation] : scene.animations) out += nameValues({model, animation});
    return out + stageU32(static_cast<std::uint32_t>(scene.lights.size())) + nameValues(scene.lights);
}

// Same sequence as the event part inside a scene file, with the frame count as a float, unlike the
// camera's integer count.
std::string writeEventFile(const std::vector<std::uint16_t>& ids, const std::vector<std::uint16_t>& frames,
                           float frameCount, float fps) {
    return writeEventTrack(ids, frames) + stageF32(frameCount) + stageF32(fps);
}

std::vector<std::pair<std::string, std::string>> stageSampleFiles() {
    const std::string dir = "database/stage/sample/";
    std::vector<std::uint8_t> checks(8 * 8), stripes(8 * 4);
    // Makes 2 x 2 squares of indices 0 and 1: i % 8 / 2 is the column pair and i / 16 the row
    // pair. Pixel 2 gives 1, pixel 16 gives 1 and pixel 18 gives (1 + 1) % 2 = 0.
    for (std::size_t i = 0; i < checks.size(); ++i) checks[i] = static_cast<std::uint8_t>((i % 8 / 2 + i / 16) % 2);
    // Each row of eight reads 0 1 2 0 1 2 0 1, so all three palette colours occur.
    for (std::size_t i = 0; i < stripes.size(); ++i) stripes[i] = static_cast<std::uint8_t>(i % 8 % 3);
    const std::vector<StagePalette> warm = {{200, 40, 30}, {250, 220, 90}, {20, 20, 20}};
    // Two keys of five floats each; the ten values are key after key, not component after
    // component.
    const std::string uv = writeTrack({0, 30}, floatValues({0, 0, 1, 1, 0, 0.5f, 0, 1, 1, 3.1f}));

    StageMaterial floor;
    floor.opacity = writeTrack({0, 10}, floatValues({1.0f, 0.5f}));
    floor.textures = {{dir + "checks.pic", uv}, {dir + "stripes.pic", writeTrack({}, "")}};
    StageMaterial sign;
    // Two UV tracks, because blink.tan below lists two textures.
    sign.animations = {{dir + "blink.tan", {uv, uv}}};

    // The tracks are joined without a directory, so a reader must take them in this order and know
    // each one's value width. This first one is 4 + 12 + 36 = 52 bytes.
    std::string tracks = writeTrack({0, 10, 20}, floatValues({0, 0, 0, 1, 2, 3, 4, 5, 6}));
    // Rotation keys have four floats, the last being the quaternion's w: no turn at 0, then a
    // quarter turn about z at 10.
    tracks += writeTrack({0, 10}, floatValues({0, 0, 0, 1, 0, 0, 0.7071f, 0.7071f}));
    tracks += writeTrack({0, 10, 20}, floatValues({0, 10, 40}));
    tracks += uv;
    tracks += writeTrack({0, 15}, nameValues({dir + "checks.pic", dir + "stripes.pic"}));
    tracks += writeEventTrack({4, 1}, {12, 30});
    return {
        {dir + "checks.pic", writeRawPic(8, 8, true, checks, warm)},
        {dir + "stripes.pic", writeRawPic(8, 4, false, stripes, warm)},
        {dir + "blink.tan",
         writeTextureAnim({dir + "checks.pic", dir + "stripes.pic"},
                          writeTrack({0, 15}, nameValues({dir + "checks.pic", dir + "stripes.pic"})), 30, 1, 30)},
        {dir + "floor.mat", writeMaterial(floor)},
        {dir + "sign.mat", writeMaterial(sign)},
        {dir + "cool.pal", writePalette({{30, 40, 200}, {90, 220, 250}, {20, 20, 20}})},
        {dir + "tracks", tracks},
    };
}

// The model, skin and animation paths are merely named here, so this set has to be stored together
// with the model samples under the same directory. key.lit is produced below, and its path must
// match the one in scene.lights.
std::vector<std::pair<std::string, std::string>> sceneSampleFiles() {
    const std::string dir = "database/stage/sample/";
    StageCamera camera;
    camera.frames = 30;
    camera.eye = {{0, 0, 1.5f, -6}, {30, 1, 1.5f, -5}};
    camera.target = {{0, 0, 1, 0}};
    camera.fov = {{0, 60}, {30, 50}};
    StageLight light;
    light.type = 0;
    light.rangeBase = 10;
    StageSceneFile scene;
    scene.models = {dir + "figure.mdl", dir + "box.mdl"};
    scene.eventIds = {4};
    scene.eventFrames = {5};
    scene.frames = 30;
    scene.skins = {{dir + "figure.mdl", dir + "figure.skn", dir + "wave.ska"}};
    scene.animations = {{dir + "box.mdl", dir + "spin.anm"}};
    scene.lights = {dir + "key.lit"};
    return {
        {dir + "view.cam", writeCamera(camera)},
        {dir + "key.lit", writeLight(light)},
        {dir + "stage.scn", writeSceneFile(scene)},
        {dir + "stage.tev", writeEventFile({1, 4}, {2, 8}, 30, 30)},
    };
}
