// Skins (kind 9, never cached): bones whose matrices deform a model's geometry; skin animations
// (kind 2, cached) that drive the bones from keyed tracks; model animations (".anm", kind 1,
// cached) that move a whole model.
//
// Skin file (little-endian): u32 bone count n, n records {u32 key, 16 f32 bind matrix, i16
// parent (255: none)}, parents before children.
// Skin animation: f32 frame count, f32 frames per second, u32 animated bone count m, m records
// {i16 bone index, u32 kept, position track, rotation track}, event track.
// ".anm": f32 frame count, f32 frames per second, position track, rotation track.
//
// Used by the thread that builds and updates the 3D stage.
#pragma once

#include "Stage/AGController.h"
#include "Stage/AGMatrix.h"
#include "Stage/AGResource.h"
#include "Stage/AGTrackEvent.h"
#include "Stage/AGTrackPosition.h"
#include "Stage/AGTrackRotation.h"

#include <cstdint>
#include <memory>
#include <vector>

class AGBone {
public:
    static constexpr std::int16_t k_noParent = 255;

    virtual ~AGBone() = default;
    void Load(AGMemBuffer& buffer);

    std::uint32_t m_key = 0;
    std::int16_t m_parent = k_noParent;
    AGMatrix m_animated;  // A
    AGMatrix m_bind;  // B
    AGMatrix m_skinning;  // S = B x A
    AGMatrix m_inverse;  // T = inverse of S
    AGQuaternion m_rotation;
    AGVector3 m_position;
};

class AGSkinAnimation;

class AGSkin : public AGResource {
public:
    ~AGSkin() override;
    // Reads the bones; a parent that is not an earlier bone raises the format error.
    void Load(AGMemBuffer& buffer) override;
    // Once per timer tick: advances and applies the current animation, then rebuilds every
    // bone's matrices down the chain.
    virtual void update();
    // Rebuilds the bones' matrices from their rotations and positions (no animation, no tick test).
    void buildBones();

    std::uint32_t boneCount() const { return static_cast<std::uint32_t>(m_bones.size()); }

    AGSkinAnimation* m_animation = nullptr;  // not owned
    std::unique_ptr<AGController> m_controller;
    std::vector<AGBone> m_bones;
    std::uint32_t m_lastTick = 0;
    bool m_updated = false;  // m_lastTick is valid
};

class AGSkinAnimation : public AGResource {
public:
    void Load(AGMemBuffer& buffer) override;
    // Raises the format error naming this file when an animated bone is not one of the skin's.
    void checkBones(const AGSkin& skin) const;

    std::vector<std::int16_t> m_boneIndices;
    std::vector<std::uint32_t> m_values;  // kept
    std::vector<AGTrackPosition> m_positions;
    std::vector<AGTrackRotation> m_rotations;
    std::uint32_t m_boneCount = 0;
    AGTrackEvent m_events;
    float m_speed = 1.0f;
    float m_frames = 0.0f;
    float m_fps = 0.0f;
};

class AGModelAnimation : public AGResource {
public:
    void Load(AGMemBuffer& buffer) override;

    AGTrackPosition m_position;
    AGTrackRotation m_rotation;
    float m_speed = 1.0f;
    float m_frames = 0.0f;
    float m_fps = 0.0f;
};

// Starts `animation` on the skin's controller (made when missing) and makes it current. Raises
// the format error when the animation moves a bone the skin does not have.
void setSkinAnimation(AGSkin& skin, AGSkinAnimation& animation);
// The skinning matrix of the first bone with `key`, else bone 0's; identity for a skin without bones.
const AGMatrix* findBoneMatrix(std::uint32_t key, const AGSkin& skin);
// Sets each animated bone's rotation and position from the tracks at the controller's frame.
void applySkinAnimation(const AGController& controller, AGSkinAnimation& animation, AGSkin& skin);
// Moves each animated bone from its pose towards the tracks' by w (spherical for rotations).
void blendSkinAnimation(const AGController& controller, AGSkinAnimation& animation, AGSkin& skin, float w);
// As blendSkinAnimation, leaving the "Bone_COM" and "Bone_Hip" bones alone.
void blendSkinAnimationExceptRoot(AGSkinAnimation& animation, AGSkin& skin, const AGController& controller, float w);
// Moves only the height of the "Bone_COM" bones towards the track's by w.
void blendRootHeight(AGSkinAnimation& animation, AGSkin& skin, const AGController& controller, float w);
// Resets the controller and times it for an animation of `frames` frames at `fps`, looped.
void startAnimationClock(AGController& controller, float frames, float fps, float speed);
