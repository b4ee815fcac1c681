/*
 * Reads and evaluates animations of transforms, skeletons, vertex colours and textures, and mixes
 * vertex colours while they fade. Files and package blocks reach the same read methods through a
 * cursor; later a controller supplies the frame at which the tracks are evaluated. Vertex colours
 * need a fixed order: evaluateLayers and evaluateKeys compute them, scale changes them in place,
 * and the write and add methods hand out what is then stored. The mixer keeps that order for every
 * filled slot, and settle empties the slots whose fade is over.
 */
#include "Graphics3D/Animations.h"

#include "Graphics3D/FTextureDX9.h"
#include "Graphics3D/GraphicsResourceManager.h"
#include "Graphics3D/ResourcePackage.h"
#include "Graphics3D/Skeleton.h"
#include "Graphics3D/StreamManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Every reader runs over a whole file or a package block the same way: a file that cannot be
// opened (or a block that is not there) leaves the resource empty.
template <class Read>
void readFile(const std::string& name, Read&& read) {
    // The holder has to live until the read is done, because it owns the bytes the cursor runs
    // over.
    const StreamHolder stream = readWholeFile(name);
    if (stream) read(stream->values());
}

template <class Read>
void readBlock(std::uint32_t id, ResourcePackage& package, std::uint32_t skipped, Read&& read) {
    auto block = package.findBlock(id);
    if (!block) return;
    // Passes over leading bytes of the block, so that the same read method fits both the block and
    // the file.
    block->skip(skipped);
    read(*block);
}

std::uint32_t channelsOf(std::uint8_t c0, std::uint8_t c1, std::uint8_t c2) {
    // Puts c0 in the high colour byte: 0x12, 0x34 and 0x56 give 0x123456. The top byte stays 0.
    return std::uint32_t{c0} << 16 | std::uint32_t{c1} << 8 | c2;
}

std::uint32_t addSaturating(std::uint32_t a, std::uint32_t b) {
    std::uint32_t out = 0;
    // Each channel is added on its own and held at 255, so nothing carries into its neighbour:
    // 0x0000F0 plus 0x000020 gives 0x0000FF, not 0x000110.
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF);
        out |= std::min<std::uint32_t>(sum, 255) << shift;
    }
    return out;
}

}  // namespace

// ---- kind 5

void TransformAnimation::read(ResourceCursor& cursor) {
    cursor.skip(8);
    m_translation.read(cursor);
    m_rotation.read(cursor);
}

void TransformAnimation::loadFromFile(const std::string& name, bool) {
    readFile(name, [this](ResourceCursor& c) { read(c); });
}

void TransformAnimation::loadFromPackage(std::uint32_t id, ResourcePackage& package) {
    readBlock(id, package, 8, [this](ResourceCursor& c) { read(c); });
}

AGMatrix TransformAnimation::worldAt(float frame) {
    AGVector3 t;
    AGQuaternion q;
    m_translation.evaluate(frame, t);
    m_rotation.evaluate(frame, q);
    return matrixFromRotation(q, t);
}

// ---- kind 6

void SkeletalAnimation::read(ResourceCursor& cursor) {
    cursor.skip(8);
    // Each bone entry holds at least its index, the ignored word and two empty tracks.
    const std::uint32_t n = cursor.readCount(14);
    // The bone lists are filled as locals and moved into the members at the end, so an exception
    // on the way leaves the earlier bone lists whole. Entry k of all three belongs to the same
    // bone.
    std::vector<std::uint16_t> boneIndex(n);
    std::vector<VectorTrack> translations(n);
    std::vector<QuaternionTrack> rotations(n);
    for (std::uint32_t k = 0; k < n; ++k) {
        boneIndex[k] = cursor.readU16();
        cursor.skip(4);
        translations[k].read(cursor);
        rotations[k].read(cursor);
    }
    const std::uint32_t events = cursor.readCount(4);
    m_eventIds.resize(events);
    m_eventFrames.resize(events);
    // The ids come first as one block, then the frames; event k is made of entry k in both lists.
    for (auto& id : m_eventIds) id = cursor.readU16();
    for (auto& frame : m_eventFrames) frame = cursor.readU16();
    m_boneIndex = std::move(boneIndex);
    m_translations = std::move(translations);
    m_rotations = std::move(rotations);
}

void SkeletalAnimation::loadFromFile(const std::string& name, bool) {
    readFile(name, [this](ResourceCursor& c) { read(c); });
}

void SkeletalAnimation::loadFromPackage(std::uint32_t id, ResourcePackage& package) {
    readBlock(id, package, 0, [this](ResourceCursor& c) { read(c); });
}

void SkeletalAnimation::checkBones(const Skeleton& skeleton) const {
    // Holds no data; the cursor is made just for its checkIndex.
    ResourceCursor names(nullptr, 0, m_name);
    for (const std::uint16_t b : m_boneIndex)
        names.checkIndex(b, static_cast<std::uint32_t>(skeleton.m_bones.size()), "animated bone");
}

void SkeletalAnimation::pose(const ValueController& controller, Skeleton& skeleton) {
    const float f = controller.currentFrame();
    for (std::size_t k = 0; k < m_boneIndex.size(); ++k) {
        // Tested here too, because nothing ties this skeleton to one that checkBones has seen.
        // Such a bone is skipped and the rest are still posed.
        if (m_boneIndex[k] >= skeleton.m_bones.size()) continue;
        Bone& bone = skeleton.m_bones[m_boneIndex[k]];
        m_rotations[k].evaluate(f, bone.m_rotation);
        m_translations[k].evaluate(f, bone.m_translation);
    }
}

// ---- kind 7

void VertexColorAnimation::read(ResourceCursor& cursor) {
    const std::uint32_t baseCount = cursor.readCount(4);
    m_baseIndex.resize(baseCount);
    for (auto& index : m_baseIndex) index = cursor.readU32();

    const std::uint32_t layerCount = cursor.readCount(8);
    m_layers.assign(layerCount, {});
    for (ColorLayer& layer : m_layers) {
        // An entry takes 11 bytes: 4 skipped, 4 for the vertex index and 3 for the colour.
        const std::uint32_t entries = cursor.readCount(11);
        layer.m_entries.resize(entries);
        for (auto& entry : layer.m_entries) {
            cursor.skip(4);
            // evaluateLayers uses this index on m_colours without a test, so it has to be below
            // baseCount from here on.
            entry.vertex = static_cast<std::int32_t>(cursor.checkIndex(cursor.readU32(), baseCount, "animated vertex"));
            entry.c0 = cursor.readU8();
            entry.c1 = cursor.readU8();
            entry.c2 = cursor.readU8();
        }
        layer.m_weights.read(cursor);
    }
    m_layerWeight.assign(layerCount, 0.0f);
    // A previous weight of -1 differs from any weight of 0 or more, so the first evaluateLayers
    // builds the colours although m_dirty is false.
    m_previousWeight.assign(layerCount, -1.0f);

    const std::uint32_t meshCount = cursor.readCount(4);
    m_meshFlag.resize(meshCount);
    for (auto& flag : m_meshFlag) flag = cursor.readI32();
    m_runs.assign(meshCount, {});
    for (std::uint32_t mesh = 0; mesh < meshCount; ++mesh) {
        // A mesh with flag 0 has no run bytes in the data. Reading them anyway would put the
        // cursor out of step for all that follows.
        if (m_meshFlag[mesh] == 0) continue;
        auto& runs = m_runs[mesh];
        // b is the animated vertex a run starts at, and delta counts from the end of the run
        // before. The pairs (2, 3) and (1, 2) cover vertices 2 to 4, then 6 and 7.
        std::uint32_t b = 0;
        for (;;) {
            const std::uint8_t delta = cursor.readU8();
            const std::uint8_t count = cursor.readU8();
            runs.push_back(delta);
            runs.push_back(count);
            // The closing pair (0, 0) is stored before the loop ends, since forEachRunColour stops
            // at it as well.
            if (delta == 0 && count == 0) break;
            b += delta;
            // Every animated colour a run hands out must exist.
            if (std::uint64_t{b} + count > baseCount)
                cursor.raiseFormatError("colour run past " + std::to_string(baseCount) + " animated vertices");
            for (std::uint32_t j = 0; j < count; ++j) {
                // Each animated vertex names the mesh vertices that take its colour: first how
                // many, then their indices. m_runs keeps this flat layout, and forEachRunColour
                // walks it in the same order.
                const std::uint32_t m = cursor.readCount(4);
                runs.push_back(m);
                for (std::uint32_t i = 0; i < m; ++i) runs.push_back(cursor.readU32());
            }
            b += count;
        }
    }

    m_keyListCount = cursor.readCountAtMost(0, 65535);
    m_keyTimes.readKeys(cursor, 0);
    // The size test comes before the lists are allocated, so a wrong count fails early instead of
    // claiming memory. Two key lists with 5 keys and 3 meshes need at least 2 * (15 + 12) = 54
    // bytes. The product is taken in 64 bits so that it does not wrap.
    const std::size_t keys = m_keyTimes.m_times.size();
    // The colour keys, then at least a count per mesh and key list.
    if (std::uint64_t{m_keyListCount} * (keys * 3 + std::uint64_t{meshCount} * 4) > cursor.remaining())
        cursor.raiseFormatError("key lists past the end");
    m_keyLists.assign(m_keyListCount, std::vector<std::array<std::uint8_t, 3>>(keys));
    for (auto& list : m_keyLists)
        for (auto& key : list) cursor.readBytes(key.data(), 3);
    // Indexed by mesh, then by key list, which is the order of the data.
    m_keyListVertices.assign(meshCount, std::vector<std::vector<std::uint32_t>>(m_keyListCount));
    for (auto& mesh : m_keyListVertices)
        for (auto& vertices : mesh) {
            vertices.resize(cursor.readCount(4));
            for (auto& v : vertices) v = cursor.readU32();
        }
    // Emptied so that the next evaluation sizes them for the new counts.
    m_colours.clear();
    m_keyColours.clear();
    m_dirty = false;
}

void VertexColorAnimation::loadFromFile(const std::string& name, bool) {
    readFile(name, [this](ResourceCursor& c) { read(c); });
}

void VertexColorAnimation::loadFromPackage(std::uint32_t id, ResourcePackage& package) {
    readBlock(id, package, 4, [this](ResourceCursor& c) { read(c); });
}

bool VertexColorAnimation::evaluateLayers(const SkinnedVertexStore& store, const ValueController& controller,
                                          bool force) {
    // False means there are no layer colours to compute; callers get true even when the earlier
    // colours are reused.
    if (m_baseIndex.empty()) return false;
    if (m_colours.size() != m_baseIndex.size()) m_colours.assign(m_baseIndex.size(), 0);
    const float f = controller.currentFrame();
    std::size_t changed = 0;
    for (std::size_t i = 0; i < m_layers.size(); ++i) {
        float complement = 0.0f;
        m_layers[i].m_weights.evaluate(f, m_layerWeight[i], complement);
        if (m_layerWeight[i] != m_previousWeight[i]) ++changed;
        m_previousWeight[i] = m_layerWeight[i];
    }
    // With unchanged weights the colours of the last call still hold. m_dirty marks that scale has
    // altered them in place by a factor other than 0 or 1, and force rebuilds them in any case.
    if (changed == 0 && !m_dirty && !force) return true;
    m_dirty = false;
    // Starts again from the store's colours, so the layers do not pile up from one call to the
    // next. An index outside the store gives black.
    for (std::size_t v = 0; v < m_baseIndex.size(); ++v)
        m_colours[v] = m_baseIndex[v] < store.m_colours.size() ? store.m_colours[m_baseIndex[v]] : 0;
    for (std::size_t i = 0; i < m_layers.size(); ++i) {
        const float w = m_layerWeight[i];
        if (w <= 0.0f) continue;
        for (const ColorLayer::Entry& e : m_layers[i].m_entries) {
            std::uint32_t& colour = m_colours[static_cast<std::size_t>(e.vertex)];
            // Near full weight the target is stored as it is, because the blend cuts off
            // fractions: from 0 to 255 at 0.999 it would give 254.
            if (w >= 0.999f) {
                colour = channelsOf(e.c0, e.c1, e.c2);
                continue;
            }
            const std::uint8_t target[3] = {e.c0, e.c1, e.c2};
            std::uint32_t out = 0;
            for (int c = 0; c < 3; ++c) {
                const int shift = 16 - 8 * c;
                const float old = static_cast<float>((colour >> shift) & 0xFF);
                // Layers apply in order, each moving the colour the earlier ones left. A channel
                // at 100 with target 200 and weight 0.25 becomes 125.
                const float moved = std::trunc(old + w * (static_cast<float>(target[c]) - old));
                out |= static_cast<std::uint32_t>(moved) << shift;
            }
            colour = out;
        }
    }
    return true;
}

bool VertexColorAnimation::evaluateKeys(const ValueController& controller) {
    if (m_keyColours.size() != m_keyListCount) m_keyColours.assign(m_keyListCount, 0);
    // Without key times there is nothing to search, and the key colours keep their values, which
    // are 0 after the sizing above.
    if (m_keyTimes.m_times.empty()) return true;
    // The search leaves its result in m_keyTimes: the two keys around the frame and the share f of
    // the way between them. All key lists use the same pair.
    m_keyTimes.search(controller.currentFrame());
    const std::size_t i0 = m_keyTimes.m_i0, i1 = m_keyTimes.m_i1;
    const float f = m_keyTimes.m_t;
    for (std::uint32_t i = 0; i < m_keyListCount; ++i) {
        const auto& k0 = m_keyLists[i][i0];
        const auto& k1 = m_keyLists[i][i1];
        std::uint8_t c[3];
        // Computed in float so that a falling channel works too: from 200 to 100 at f = 0.5 gives
        // 150.
        for (int j = 0; j < 3; ++j)
            c[j] = static_cast<std::uint8_t>(std::trunc(k0[j] + f * (static_cast<float>(k1[j]) - k0[j])));
        m_keyColours[i] = channelsOf(c[0], c[1], c[2]);
    }
    return true;
}

void VertexColorAnimation::scale(float factor) {
    if (factor == 1.0f) return;
    const auto scaleAll = [factor](std::vector<std::uint32_t>& colours) {
        for (std::uint32_t& colour : colours) {
            if (factor == 0.0f) {
                colour = 0;
                continue;
            }
            std::uint32_t out = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                // The clamp keeps a channel inside its byte: 200 times 1.5 is 300 and is stored as
                // 255, which would otherwise spill into the next channel.
                const float v = std::trunc(static_cast<float>((colour >> shift) & 0xFF) * factor);
                out |= static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f)) << shift;
            }
            colour = out;
        }
    };
    scaleAll(m_colours);
    scaleAll(m_keyColours);
    // The layer colours no longer match their weights, so the next evaluateLayers has to rebuild
    // them even if no weight changes.
    if (factor != 0.0f) m_dirty = true;
}

void VertexColorAnimation::forEachRunColour(std::size_t mesh,
                                            const std::function<void(std::uint32_t, std::uint32_t)>& put) const {
    if (mesh >= m_meshFlag.size() || m_meshFlag[mesh] == 0) return;
    const auto& runs = m_runs[mesh];
    std::size_t at = 0;
    std::uint32_t b = 0;
    // Follows the layout that read stored: a pair, then for each animated vertex a count and that
    // many mesh vertices. Any change to one of the two loops has to be made in the other.
    while (at + 1 < runs.size()) {
        const std::uint32_t delta = runs[at++], count = runs[at++];
        if (delta == 0 && count == 0) break;
        b += delta;
        for (std::uint32_t j = 0; j < count; ++j) {
            const std::uint32_t m = runs[at++];
            // Before the first evaluateLayers m_colours is empty, and the vertices get 0.
            const std::uint32_t colour = b + j < m_colours.size() ? m_colours[b + j] : 0;
            for (std::uint32_t i = 0; i < m; ++i) put(runs[at++], colour);
        }
        b += count;
    }
}

void VertexColorAnimation::forEachKeyListColour(std::size_t mesh,
                                                const std::function<void(std::uint32_t, std::uint32_t)>& put) const {
    if (mesh >= m_keyListVertices.size()) return;
    // Bounded by both lists: until evaluateKeys has run, m_keyColours is empty and nothing is
    // handed out.
    for (std::size_t k = 0; k < m_keyListVertices[mesh].size() && k < m_keyColours.size(); ++k)
        for (const std::uint32_t v : m_keyListVertices[mesh][k]) put(v, m_keyColours[k]);
}

namespace {

std::function<void(std::uint32_t, std::uint32_t)> storeInto(std::uint8_t* colours, std::uint32_t stride,
                                                            std::uint32_t vertexCount) {
    // Copies the pointer, not the memory, so the vertex data must stay in place while the function
    // is used.
    return [=](std::uint32_t v, std::uint32_t colour) {
        if (v >= vertexCount) return;
        // The pointer stands at the colour of vertex 0, not at the vertex itself. With a stride of
        // 32, the colour of vertex 3 lies 96 bytes further on.
        std::uint8_t* at = colours + std::size_t{v} * stride;
        // The vertex colour as the device reads it (D3DCOLOR, blue in the low byte), opaque.
        const std::uint32_t argb = 0xFF000000u | colour;
        // memcpy asks for no alignment, so any stride will do.
        std::memcpy(at, &argb, 4);
    };
}

std::function<void(std::uint32_t, std::uint32_t)> addInto(std::vector<std::uint32_t>& buffer) {
    // Holds the buffer by reference, so the function must not outlive it; addRuns and addKeyLists
    // use it up within their own call.
    return [&buffer](std::uint32_t v, std::uint32_t colour) {
        if (v < buffer.size()) buffer[v] = addSaturating(buffer[v], colour);
    };
}

}  // namespace

void VertexColorAnimation::writeRuns(std::size_t mesh, std::uint8_t* colours, std::uint32_t stride,
                                     std::uint32_t vertexCount) const {
    // Replaces the colour each vertex had, where addRuns adds to it and stops at 255.
    forEachRunColour(mesh, storeInto(colours, stride, vertexCount));
}

void VertexColorAnimation::writeKeyLists(std::size_t mesh, std::uint8_t* colours, std::uint32_t stride,
                                         std::uint32_t vertexCount) const {
    forEachKeyListColour(mesh, storeInto(colours, stride, vertexCount));
}

void VertexColorAnimation::addRuns(std::size_t mesh, std::vector<std::uint32_t>& buffer) const {
    forEachRunColour(mesh, addInto(buffer));
}

void VertexColorAnimation::addKeyLists(std::size_t mesh, std::vector<std::uint32_t>& buffer) const {
    forEachKeyListColour(mesh, addInto(buffer));
}

// ---- kind 10

void TextureAnimation::read(ResourceCursor& cursor, bool fileForm) {
    m_textureRole = cursor.readI32();
    const std::uint32_t count = cursor.readCount(1);
    std::vector<std::string> names(count);
    for (auto& name : names) name = cursor.readString();
    m_frames.read(cursor);
    const std::uint32_t frameCount = cursor.readU32();
    const float speed = cursor.readF32();
    // The file form has one more float here, which is read and not kept.
    if (fileForm) cursor.readF32();
    m_textureNames = std::move(names);
    auto& manager = GraphicsResourceManager::instance();
    for (const std::string& name : m_textureNames) {
        auto* texture = static_cast<FTextureDX9*>(manager.getOrCreateShared(k_kindTexture, name));
        texture->m_role = m_textureRole;
        // Added in the order of the names, because currentTexture finds a name's index and takes
        // the texture at the same place.
        m_textures.push_back(texture);
    }
    m_controller.m_mode = ValueController::k_loop;
    m_controller.m_speed = speed;
    m_controller.m_framesPerSecond = 30.0f;
    // This is 1000 / 30, the length of a frame at the rate set above; the two values have to
    // change together.
    m_controller.m_msPerFrame = 33.333332f;
    m_controller.setFrameCount(static_cast<float>(frameCount));
    m_controller.m_time = 0.0f;
}

void TextureAnimation::loadFromFile(const std::string& name, bool) {
    readFile(name, [this](ResourceCursor& c) { read(c, true); });
}

void TextureAnimation::loadFromPackage(std::uint32_t id, ResourcePackage& package) {
    readBlock(id, package, 0, [this](ResourceCursor& c) { read(c, false); });
}

void TextureAnimation::release() {
    auto& manager = GraphicsResourceManager::instance();
    // Gives back the handles that read got from getOrCreateShared. Clearing the list afterwards
    // keeps a second call from releasing them again.
    for (FTextureDX9* texture : m_textures) manager.release(texture);
    m_textures.clear();
}

FTextureDX9* TextureAnimation::currentTexture() {
    std::string name;
    // The track yields a texture name rather than an index, so the name is looked up in the list.
    // A name that is not there gives null.
    m_frames.evaluate(m_controller.currentFrame(), name);
    for (std::size_t i = 0; i < m_textureNames.size(); ++i)
        if (m_textureNames[i] == name) return m_textures[i];
    return nullptr;
}

// ---- the mixer

void ColorAnimationMixer::startFade(std::size_t slot, VertexColorAnimation* animation,
                                    const ValueController& controller, std::int32_t direction, float fadeDuration,
                                    bool current) {
    if (slot >= m_slots.size() || !animation) return;
    Slot& s = m_slots[slot];
    // Counts only a slot that was empty; replacing the animation of a filled slot leaves the
    // number of filled slots as it was.
    if (!s.animation) ++m_activeCount;
    s.animation = animation;
    // The slot advances a copy, so the caller's controller does not move with the fade.
    s.controller = controller;
    s.direction = direction;
    // A direction of 1 or more fades in from 0, any other fades out from 1.
    s.weight = direction >= 1 ? 0.0f : 1.0f;
    s.fadeDuration = fadeDuration;
    s.fadeElapsed = 0.0f;
    if (current) m_current = animation;
}

bool ColorAnimationMixer::update(const SkinnedVertexStore& store, float elapsedMs) {
    if (!m_enabled || m_activeCount == 0 || !m_owner) return false;
    // Controllers advance by whole milliseconds and never backwards: 16.7 counts as 16, while the
    // fade below adds the full value.
    for (Slot& s : m_slots)
        if (s.animation) s.controller.advance(static_cast<std::uint32_t>(std::trunc(std::max(elapsedMs, 0.0f))));
    // Made at the first update of a mix, one colour per vertex of each mesh, and kept until settle
    // clears them.
    if (m_perMeshBuffers.empty()) {
        m_perMeshBuffers.resize(m_owner->meshCount());
        for (std::size_t i = 0; i < m_perMeshBuffers.size(); ++i)
            m_perMeshBuffers[i].assign(m_owner->meshVertexCount(i), 0);
    }
    // Filled anew on every update, so that the slots' colours go on top of the base and not on top
    // of the last result.
    m_owner->fillBaseColours(m_perMeshBuffers);
    for (Slot& s : m_slots) {
        if (!s.animation) continue;
        // Forced, because the last update scaled these colours in place, and a weight of 0 leaves
        // no mark in m_dirty.
        s.animation->evaluateLayers(store, s.controller, true);
        s.animation->evaluateKeys(s.controller);
        s.fadeElapsed += elapsedMs;
        const bool in = s.direction >= 1;
        // With elapsed time of 0 or more, a duration of 0 ends here and does not reach the
        // division below. Setting fadeElapsed to the full duration is also what tells settle that
        // the fade is over.
        if (s.fadeElapsed >= s.fadeDuration) {
            s.fadeElapsed = s.fadeDuration;
            s.weight = in ? 1.0f : 0.0f;
        } else {
            // After 250 of 1000 ms, u is 0.25: fading in gives a weight of 0.25, fading out 0.75.
            const float u = s.fadeElapsed / s.fadeDuration;
            s.weight = in ? u : 1.0f - u;
        }
        // Has to come between the evaluation and applyColours, which is to get the weighted
        // colours.
        s.animation->scale(s.weight);
        m_owner->applyColours(*s.animation, &m_perMeshBuffers);
    }
    return true;
}

void ColorAnimationMixer::settle() {
    bool currentFinished = false;
    for (Slot& s : m_slots) {
        if (!s.animation || s.fadeElapsed < s.fadeDuration) continue;
        // Compared before the slot is reset, as the reset forgets which animation it held.
        if (s.animation == m_current) currentFinished = true;
        s = Slot{};
        --m_activeCount;
    }
    bool stillFading = false;
    for (const Slot& s : m_slots) stillFading = stillFading || s.animation != nullptr;
    // The owner switches to the current animation alone only when that fade has ended and no slot
    // is left. Clearing the buffers makes the next mix size them again.
    if (currentFinished && !stillFading) {
        m_perMeshBuffers.clear();
        if (m_owner) m_owner->setColourAnimation(m_current);
        return;
    }
    // In all other cases the owner takes the mixed colours, provided an update has made the
    // buffers.
    if (m_owner && !m_perMeshBuffers.empty()) m_owner->takeMeshColours(m_perMeshBuffers);
}
