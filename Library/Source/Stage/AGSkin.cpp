/*
 * Poses a skin's bones from keyed tracks and turns the pose into matrices. Loading fills the bones
 * and tracks; setSkinAnimation ties an animation to a skin and starts its controller;
 * AGSkin::update then moves the clock, writes track values into the bones' rotations and
 * positions, and has buildBones derive the matrices. The blend functions change the same rotations
 * and positions, so after an update they need another buildBones before the matrices show their
 * effect.
 */
#include "Stage/AGSkin.h"

#include "Stage/AGMemBuffer.h"
#include "Stage/PCEngine.h"
#include "Utilities/FDebug.h"

#include <string>

namespace {

AGMatrix readMatrix(AGMemBuffer& buffer) {
    AGMatrix m;
    for (auto& row : m.m)
        for (float& v : row) v = buffer.readF32();
    return m;
}

const std::uint32_t k_comKey = hashAGName("Bone_COM");
// Bones are recognised by comparing these hashes with the key stored in the skin file, so the
// file's keys must come from the same hash.
const std::uint32_t k_hipKey = hashAGName("Bone_Hip");

// The blend of `pose` towards the tracks' values of animated bone j at the controller's frame.
void blendBone(const AGController& controller, AGSkinAnimation& animation, std::size_t j, AGBone& bone, float w) {
    // The targets start as copies of the pose, so a value that evaluate leaves unwritten blends
    // towards itself and the bone stays put. With w = 0.25, x going from 2 towards 6 becomes 3.
    AGQuaternion r = bone.m_rotation;
    AGVector3 v = bone.m_position;
    animation.m_rotations[j].evaluate(controller.m_currentFrame, r);
    animation.m_positions[j].evaluate(controller.m_currentFrame, v);
    bone.m_rotation = slerpAG(bone.m_rotation, r, w);
    AGVector3& p = bone.m_position;
    p = {p.x + w * (v.x - p.x), p.y + w * (v.y - p.y), p.z + w * (v.z - p.z)};
}

// Bone indices are checked against the skin by each caller first.
AGBone& animatedBone(AGSkinAnimation& animation, std::size_t j, AGSkin& skin) {
    return skin.m_bones[static_cast<std::size_t>(animation.m_boneIndices[j])];
}

}  // namespace

void AGBone::Load(AGMemBuffer& buffer) {
    m_key = buffer.readU32();
    m_bind = readMatrix(buffer);
    m_parent = buffer.readI16();
}

AGSkin::~AGSkin() = default;

void AGSkin::Load(AGMemBuffer& buffer) {
    // A bone record is 70 bytes: key 4, matrix 64, parent 2.
    const std::uint32_t count = buffer.readCount(70);
    m_bones.assign(count, AGBone{});
    for (std::uint32_t i = 0; i < count; ++i) {
        AGBone& bone = m_bones[i];
        bone.Load(buffer);
        // Parents must come earlier because buildBones makes a single forward pass. Bone 3 may
        // name 0, 1 or 2, and bone 0 can have no parent at all.
        if (bone.m_parent != AGBone::k_noParent &&
            (bone.m_parent < 0 || static_cast<std::uint32_t>(bone.m_parent) >= i))
            buffer.raiseFormatError("bone " + std::to_string(i) + " has parent " + std::to_string(bone.m_parent) +
                                    ", not an earlier bone");
    }
}

void AGSkin::update() {
    const PCTimerManager* timer = PCTimerManager::instance();
    const std::uint32_t tick = timer ? timer->m_now : 0;
    // A second call in the same tick would advance the clock by the delta again. m_updated lets
    // the first call through even when the tick is 0, the starting value of m_lastTick. Without a
    // timer the tick stays 0, so later calls return here.
    if (m_updated && tick == m_lastTick) return;
    m_updated = true;
    m_lastTick = tick;
    if (m_animation && m_controller) {
        // The clock moves first, so the tracks are read at this tick's frame.
        m_controller->update(timer ? timer->m_delta : 0);
        applySkinAnimation(*m_controller, *m_animation, *this);
    }
    buildBones();
}

void AGSkin::buildBones() {
    for (std::size_t i = 0; i < m_bones.size(); ++i) {
        AGBone& bone = m_bones[i];
        bone.m_animated = matrixFromRotation(bone.m_rotation, bone.m_position);
        // The rotation and position are relative to the parent. The parent's m_animated already
        // holds this pass's value, as its index is lower.
        if (i > 0 && bone.m_parent != AGBone::k_noParent)
            bone.m_animated =
                multiplyAffine(bone.m_animated, m_bones[static_cast<std::size_t>(bone.m_parent)].m_animated);
        // Bind goes on the left and is applied first; the inverse must follow because it is taken
        // from this product.
        bone.m_skinning = multiplyAffine(bone.m_bind, bone.m_animated);
        bone.m_inverse = inverse(bone.m_skinning);
    }
}

void AGSkinAnimation::Load(AGMemBuffer& buffer) {
    m_frames = buffer.readF32();
    m_fps = buffer.readF32();
    // Each record holds at least its index, its value and two empty tracks.
    m_boneCount = buffer.readCount(2 + 4 + 4 + 4);
    m_boneIndices.resize(m_boneCount);
    m_values.resize(m_boneCount);
    m_positions.assign(m_boneCount, AGTrackPosition{});
    m_rotations.assign(m_boneCount, AGTrackRotation{});
    for (std::uint32_t j = 0; j < m_boneCount; ++j) {
        m_boneIndices[j] = buffer.readI16();
        // The upper bound depends on the skin the animation is paired with, so checkBones tests it
        // later.
        if (m_boneIndices[j] < 0) buffer.raiseFormatError("animated bone index " + std::to_string(m_boneIndices[j]));
        m_values[j] = buffer.readU32();
        m_positions[j].read(buffer);
        m_rotations[j].read(buffer);
    }
    m_events.read(buffer);
}

void AGSkinAnimation::checkBones(const AGSkin& skin) const {
    for (const std::int16_t index : m_boneIndices)
        if (index < 0 || static_cast<std::uint32_t>(index) >= skin.boneCount())
            F_RAISE(9, "Invalid stage file " << m_directory << m_fileName << ": animated bone " << index
                                             << " of a skin of " << skin.boneCount() << " bones");
}

void AGModelAnimation::Load(AGMemBuffer& buffer) {
    m_frames = buffer.readF32();
    m_fps = buffer.readF32();
    m_position.read(buffer);
    m_rotation.read(buffer);
}

void startAnimationClock(AGController& controller, float frames, float fps, float speed) {
    controller.rewind();
    controller.m_fps = fps;
    // A rate of 0 or less leaves m_msPerFrame as it was instead of dividing by it. For 30 frames
    // at 30 fps a frame lasts about 33.33 ms, the end time is just under 1000 ms and the last
    // frame is 29.
    if (fps > 0.0f) controller.m_msPerFrame = 1000.0f / fps;
    controller.m_endTime = frames * controller.m_msPerFrame - 0.0001f;
    controller.m_lastFrame = frames - 1.0f;
    controller.m_speed = speed;
    controller.setMode(AGController::k_loop);
}

void setSkinAnimation(AGSkin& skin, AGSkinAnimation& animation) {
    // Checked before anything changes, so a raise leaves the skin with its former animation and
    // clock.
    animation.checkBones(skin);
    if (!skin.m_controller) skin.m_controller = std::make_unique<AGController>();
    skin.m_controller->startFromEvents(animation.m_events);
    startAnimationClock(*skin.m_controller, animation.m_frames, animation.m_fps, animation.m_speed);
    // The skin keeps a bare pointer: the animation must outlive its use here.
    skin.m_animation = &animation;
}

// The result points into m_bones (or at the shared identity), so loading the skin again
// invalidates it. An unknown key is not reported; the caller gets bone 0's matrix.
const AGMatrix* findBoneMatrix(std::uint32_t key, const AGSkin& skin) {
    static const AGMatrix k_identity;
    if (skin.m_bones.empty()) return &k_identity;
    for (const AGBone& bone : skin.m_bones)
        if (bone.m_key == key) return &bone.m_skinning;
    return &skin.m_bones.front().m_skinning;
}

void applySkinAnimation(const AGController& controller, AGSkinAnimation& animation, AGSkin& skin) {
    // animatedBone indexes without a bounds test, and a caller may pass a pair that never went
    // through setSkinAnimation, so the check is repeated on each call.
    animation.checkBones(skin);
    for (std::size_t j = 0; j < animation.m_boneIndices.size(); ++j) {
        AGBone& bone = animatedBone(animation, j, skin);
        animation.m_rotations[j].evaluate(controller.m_currentFrame, bone.m_rotation);
        animation.m_positions[j].evaluate(controller.m_currentFrame, bone.m_position);
    }
}

// Blending starts from whatever pose the bones hold, so the base animation must be applied first;
// applying it afterwards would overwrite the animated bones' blend.
void blendSkinAnimation(const AGController& controller, AGSkinAnimation& animation, AGSkin& skin, float w) {
    animation.checkBones(skin);
    for (std::size_t j = 0; j < animation.m_boneIndices.size(); ++j)
        blendBone(controller, animation, j, animatedBone(animation, j, skin), w);
}

void blendSkinAnimationExceptRoot(AGSkinAnimation& animation, AGSkin& skin, const AGController& controller, float w) {
    animation.checkBones(skin);
    for (std::size_t j = 0; j < animation.m_boneIndices.size(); ++j) {
        AGBone& bone = animatedBone(animation, j, skin);
        if (bone.m_key != k_comKey && bone.m_key != k_hipKey) blendBone(controller, animation, j, bone, w);
    }
}

void blendRootHeight(AGSkinAnimation& animation, AGSkin& skin, const AGController& controller, float w) {
    animation.checkBones(skin);
    for (std::size_t j = 0; j < animation.m_boneIndices.size(); ++j) {
        AGBone& bone = animatedBone(animation, j, skin);
        if (bone.m_key != k_comKey) continue;
        AGVector3 v = bone.m_position;
        animation.m_positions[j].evaluate(controller.m_currentFrame, v);
        // With w = 0.5, a height of 10 and a track height of 14 give 12, while x, z and the
        // rotation keep their values.
        bone.m_position.y += (v.y - bone.m_position.y) * w;
    }
}
