/*
 * Parses the two stage description files from a byte buffer into plain strings, event tracks and
 * timings. Both readers go strictly front to back, since no section carries an offset: a list that
 * is not used must still be read to reach the next one. Counts are tested against the bytes left
 * before the records are sized. The scene reader finishes by checking its skin and animation
 * records against the model list.
 */
#include "Stage/AGSceneFile.h"

#include "Stage/AGMemBuffer.h"

#include <algorithm>
#include <cmath>

namespace {

// Every string takes at least its zero.
std::vector<std::string> readNames(AGMemBuffer& buffer, std::uint32_t count) {
    std::vector<std::string> names;
    names.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) names.push_back(buffer.readString());
    return names;
}

void skipNames(AGMemBuffer& buffer, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) buffer.readString();
}

void readTiming(AGMemBuffer& buffer, float& frames, float& fps) {
    frames = buffer.readF32();
    fps = buffer.readF32();
    // The test refuses infinities along with NaN; the rate must also be above zero.
    if (!std::isfinite(frames)) buffer.raiseFormatError("frame count is not a number");
    if (!std::isfinite(fps) || !(fps > 0.0f)) buffer.raiseFormatError("frame rate " + std::to_string(fps));
}

}  // namespace

void AGSceneFile::read(AGMemBuffer& buffer) {
    models = readNames(buffer, buffer.readCount(1));
    events.read(buffer);
    readTiming(buffer, frames, fps);
    skipNames(buffer, buffer.readCount(1));
    // The count is of pairs, so 3 here means 6 strings to pass over.
    skipNames(buffer, 2 * buffer.readCount(2));
    // Three counts stand ahead of their records, so they are tested together before the resizes
    // below. The sum is 64-bit: 1431655766 skins times 3 would wrap to 2 in 32 bits and pass.
    const std::uint32_t skinCount = buffer.readU32();
    const std::uint32_t animationCount = buffer.readU32();
    const std::uint32_t unused = buffer.readU32();
    // Each record is at least its zeros.
    if (std::uint64_t{skinCount} * 3 + std::uint64_t{animationCount} * 2 + unused > buffer.remaining())
        buffer.raiseFormatError(std::to_string(skinCount) + " skins and " + std::to_string(animationCount) +
                                " animations past the end");
    skins.resize(skinCount);
    for (Skin& s : skins) {
        s.model = buffer.readString();
        s.skin = buffer.readString();
        s.animation = buffer.readString();
    }
    animations.resize(animationCount);
    for (Animation& a : animations) {
        a.model = buffer.readString();
        a.animation = buffer.readString();
    }
    skipNames(buffer, unused);
    lights = readNames(buffer, buffer.readCount(1));

    // Records name their model as the scene's models are keyed.
    const auto known = [&](const std::string& model) {
        // Names are compared by hash, so two spellings that hash alike count as the same model.
        const std::uint32_t key = hashAGName(model);
        return std::any_of(models.begin(), models.end(), [&](const std::string& m) { return hashAGName(m) == key; });
    };
    for (const Skin& s : skins)
        if (!known(s.model)) buffer.raiseFormatError("skin " + s.skin + " of model " + s.model + " not in the scene");
    for (const Animation& a : animations)
        if (!known(a.model))
            buffer.raiseFormatError("animation " + a.animation + " of model " + a.model + " not in the scene");
}

void AGEventFile::read(AGMemBuffer& buffer) {
    events.read(buffer);
    readTiming(buffer, frames, fps);
}
