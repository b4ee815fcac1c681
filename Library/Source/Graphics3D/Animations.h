// The four animation resources of the 3D back end: kind 5 moves a whole node, kind 6 poses the
// bones of a skeleton, kind 7 recolours vertices (weighted colour layers and keyed colour lists,
// distributed to mesh vertices) and kind 10 is a flip-book of textures. ColorAnimationMixer
// cross-fades up to three colour animations for one node. Loaded by the thread that loads the
// resources, evaluated by the thread that draws 3D content.
//
// Records (little-endian; the package form of kinds 5 and 7 has 8 and 4 bytes first):
//   5: 2 f32 (ignored), VectorTrack translation, QuaternionTrack rotation.
//   6: 2 f32 (ignored), u32 n, n x {u16 bone index, u32 (ignored), VectorTrack, QuaternionTrack},
//      u32 events, events x u16 id, events x u16 frame.
//   7: u32 n, n x u32 base index; u32 layers, each {i32 entries, entries x {i32 (ignored), i32
//      animated vertex, u8 c0, c1, c2}, WeightTrack}; u32 meshes, meshes x i32 flag; a run list
//      per flagged mesh ({u8 delta, u8 count, count x {u32 m, m x u32 vertex}} closed by 0, 0);
//      u32 key lists, u32 keys, keys x f32 time, key lists x keys x 3 bytes; per mesh, per key
//      list: u32 m, m x u32 vertex.
//   10: i32 role, u32 n, n zero-terminated texture names, NameTrack frames, u32 frame count,
//      f32 speed (the file form has one more f32, ignored).
#pragma once

#include "Graphics3D/GraphicsResource.h"
#include "Graphics3D/ResourceCursor.h"
#include "Graphics3D/Tracks.h"
#include "Graphics3D/ValueController.h"

#include "Stage/AGMatrix.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class FTextureDX9;
class Skeleton;
class SkinnedVertexStore;

class TransformAnimation : public GraphicsResource {
public:
    void loadFromFile(const std::string& name, bool asynchronous) override;
    void loadFromPackage(std::uint32_t id, ResourcePackage& package) override;
    void release() override {}
    void read(ResourceCursor& cursor);

    // The rotation at `frame` with the translation at `frame` in its fourth row.
    AGMatrix worldAt(float frame);

    VectorTrack m_translation;
    QuaternionTrack m_rotation;
};

class SkeletalAnimation : public GraphicsResource {
public:
    void loadFromFile(const std::string& name, bool asynchronous) override;
    void loadFromPackage(std::uint32_t id, ResourcePackage& package) override;
    void release() override {}
    void read(ResourceCursor& cursor);

    // Raises the format error naming this animation when it moves a bone the skeleton lacks.
    void checkBones(const Skeleton& skeleton) const;
    // Writes each animated bone's rotation and translation at the controller's frame (bones the
    // skeleton lacks are left out).
    void pose(const ValueController& controller, Skeleton& skeleton);

    std::vector<std::uint16_t> m_boneIndex;
    std::vector<VectorTrack> m_translations;
    std::vector<QuaternionTrack> m_rotations;
    std::vector<std::uint16_t> m_eventIds;
    std::vector<std::uint16_t> m_eventFrames;
};

class ColorLayer {
public:
    struct Entry {
        std::int32_t vertex = 0;  // animated vertex
        std::uint8_t c0 = 0, c1 = 0, c2 = 0;  // red, green, blue
    };
    std::vector<Entry> m_entries;
    WeightTrack m_weights;
};

class VertexColorAnimation : public GraphicsResource {
public:
    void loadFromFile(const std::string& name, bool asynchronous) override;
    void loadFromPackage(std::uint32_t id, ResourcePackage& package) override;
    void release() override {}
    void read(ResourceCursor& cursor);

    // Base colours from the store, then the layers at their weights; false without base indices.
    // Skips the work (true) when no weight changed, nothing was scaled and force is false.
    bool evaluateLayers(const SkinnedVertexStore& store, const ValueController& controller, bool force);
    // One colour per key list at the controller's frame.
    bool evaluateKeys(const ValueController& controller);
    // Every channel of every evaluated colour times factor (capped at 255).
    void scale(float factor);

    // Distribution of the evaluated colours to the vertices of mesh `mesh`: `put`(vertex, colour).
    void forEachRunColour(std::size_t mesh, const std::function<void(std::uint32_t, std::uint32_t)>& put) const;
    void forEachKeyListColour(std::size_t mesh, const std::function<void(std::uint32_t, std::uint32_t)>& put) const;
    // Into a mesh's vertex data (the colour of vertex v at v x stride bytes from `colours`;
    // vertices at or past `vertexCount` skipped), or added into a per-mesh buffer (each channel
    // saturating at 255; indices past the buffer skipped).
    void writeRuns(std::size_t mesh, std::uint8_t* colours, std::uint32_t stride, std::uint32_t vertexCount) const;
    void writeKeyLists(std::size_t mesh, std::uint8_t* colours, std::uint32_t stride, std::uint32_t vertexCount) const;
    void addRuns(std::size_t mesh, std::vector<std::uint32_t>& buffer) const;
    void addKeyLists(std::size_t mesh, std::vector<std::uint32_t>& buffer) const;

    bool hasKeys() const { return m_keyListCount > 0; }

    std::vector<std::uint32_t> m_baseIndex;
    std::vector<std::uint32_t> m_colours;
    std::vector<std::vector<std::uint32_t>> m_runs;  // per mesh: delta, count, groups..., 0, 0
    std::vector<std::int32_t> m_meshFlag;
    KeyTimeTable m_keyTimes;
    std::uint32_t m_keyListCount = 0;
    std::vector<std::vector<std::array<std::uint8_t, 3>>> m_keyLists;
    std::vector<std::uint32_t> m_keyColours;
    std::vector<std::vector<std::vector<std::uint32_t>>> m_keyListVertices;  // per mesh, per key list
    std::vector<ColorLayer> m_layers;
    std::vector<float> m_layerWeight;
    std::vector<float> m_previousWeight;
    float m_brightness = 1.0f;
    bool m_dirty = false;
};

class TextureAnimation : public GraphicsResource {
public:
    void loadFromFile(const std::string& name, bool asynchronous) override;
    void loadFromPackage(std::uint32_t id, ResourcePackage& package) override;
    // Lets go of its textures.
    void release() override;
    void read(ResourceCursor& cursor, bool fileForm);

    // The texture named by the frame track at the controller's current frame, or null.
    FTextureDX9* currentTexture();

    ValueController m_controller;
    NameTrack m_frames;
    std::int32_t m_textureRole = 0;
    std::vector<std::string> m_textureNames;
    std::vector<FTextureDX9*> m_textures;
};

// What a colour mixer needs of the node that owns it.
class ColorMixerOwner {
public:
    virtual ~ColorMixerOwner() = default;
    virtual std::size_t meshCount() const = 0;
    virtual std::uint32_t meshVertexCount(std::size_t mesh) const = 0;
    // The store's base colours into buffer i of each mesh i.
    virtual void fillBaseColours(std::vector<std::vector<std::uint32_t>>& buffers) = 0;
    // The animation's colours added into the buffers.
    virtual void applyColours(VertexColorAnimation& animation, std::vector<std::vector<std::uint32_t>>* buffers) = 0;
    // Each mesh takes its buffer as its vertex colours.
    virtual void takeMeshColours(const std::vector<std::vector<std::uint32_t>>& buffers) = 0;
    // The mixer's current animation becomes the node's own.
    virtual void setColourAnimation(VertexColorAnimation* animation) = 0;
};

class ColorAnimationMixer {
public:
    struct Slot {
        VertexColorAnimation* animation = nullptr;
        ValueController controller;
        std::int32_t direction = 0;  // 1 and above fading in, below 1 fading out
        float weight = 0.0f;
        float fadeDuration = 0.0f;
        float fadeElapsed = 0.0f;
    };

    explicit ColorAnimationMixer(ColorMixerOwner* owner) : m_owner(owner) {}

    // Starts a cross-fade of `animation` in slot `slot` (0..2): in (direction 1) or out (0), over
    // `fadeDuration` milliseconds; `current` makes it the animation the node keeps afterwards.
    void startFade(std::size_t slot, VertexColorAnimation* animation, const ValueController& controller,
                   std::int32_t direction, float fadeDuration, bool current);
    // Advances and mixes the active slots into the per-mesh buffers; false when idle.
    bool update(const SkinnedVertexStore& store, float elapsedMs);
    // Empties the finished slots and hands the result on (see ColorMixerOwner).
    void settle();

    bool m_enabled = true;
    std::int32_t m_activeCount = 0;
    ColorMixerOwner* m_owner;
    VertexColorAnimation* m_current = nullptr;
    std::vector<std::vector<std::uint32_t>> m_perMeshBuffers;
    std::array<Slot, 3> m_slots;
};
