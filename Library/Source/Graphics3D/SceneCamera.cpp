/*
 * Turns keyframe tracks or the world matrix of a skeleton bone into a view matrix, and
 * field-of-view angles into a projection, which applyToFrame hands to the frame. In update the
 * follow step runs first, because the target it finds feeds the look-at after it; a mounted camera
 * takes its view from the bone instead. Camera and node point at each other, so one has to be told
 * when the other lets go. The light half decodes a fixed-size record into plain fields and a
 * D3DLIGHT9 that can be set on the device.
 */
#include "Graphics3D/SceneCamera.h"

#include "Graphics3D/FEffectPool3DDX9.h"
#include "Graphics3D/FrameRenderer3D.h"
#include "Graphics3D/GraphicsResourceManager.h"
#include "Graphics3D/RenderSettings.h"
#include "Graphics3D/ResourcePackage.h"
#include "Graphics3D/SceneNode.h"
#include "Graphics3D/StreamManager.h"

#include <cmath>

namespace {

bool isZero(const AGVector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
AGVector3 row(const AGMatrix& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }

// Braced initialisers are evaluated left to right, so the three reads follow file order; as
// ordinary function arguments their order would be unspecified.
std::array<float, 3> readRgb(ResourceCursor& c) { return {c.readF32(), c.readF32(), c.readF32()}; }
AGVector3 readVec(ResourceCursor& c) { return {c.readF32(), c.readF32(), c.readF32()}; }

}  // namespace

SceneCamera::SceneCamera() { m_controller.m_mode = ValueController::k_loop; }

SceneCamera::~SceneCamera() {
    detachMount();
    stopFollowing();
}

void SceneCamera::loadFromFile(const std::string& name, bool) {
    const StreamHolder stream = readWholeFile(name);
    if (!stream) return;
    ResourceCursor& c = stream->values();
    const std::uint32_t frames = c.readU32();
    m_positionTrack.read(c);
    c.readU32();
    m_targetTrack.read(c);
    c.readU32();
    m_fovTrack.read(c);
    m_hasTracks = true;
    m_controller.m_mode = ValueController::k_playOnce;
    m_controller.m_speed = 1.0f;
    // Both rates describe the same speed, 1000 ms / 30 frames = 33.333332 ms, and have to be
    // changed together.
    m_controller.m_framesPerSecond = 30.0f;
    m_controller.m_msPerFrame = 33.333332f;
    m_controller.setFrameCount(static_cast<float>(frames));
    // Frame 0 is evaluated at once so that the view fits the file before the first update. The new
    // m_fovY reaches m_projection when setFov next runs.
    m_positionTrack.evaluate(0.0f, m_eye);
    m_targetTrack.evaluate(0.0f, m_target);
    m_fovY = m_fovTrack.evaluate(0.0f);
    m_view = lookAt(m_eye, m_target);
}

AGMatrix SceneCamera::lookAt(const AGVector3& eye, const AGVector3& target) { return lookAtMatrix(eye, target); }

void SceneCamera::setFov(float fovX, float fovY) {
    constexpr float toRadians = 0.017453292f, toDegrees = 57.29578f;
    if (fovX == 0.0f) {
        // The aspect ratio scales the tangents of the half angles, not the angles. With fovY 45
        // and an 800 by 600 viewport: tan(22.5) = 0.4142, times 800 / 600 = 0.5523, whose arc
        // tangent is 28.91 degrees, so fovX is 57.82.
        fovX = 2.0f * std::atan(std::tan(fovY * toRadians * 0.5f) * m_viewportWidth / m_viewportHeight) * toDegrees;
        m_fovMode = k_verticalGiven;
    } else if (fovY == 0.0f) {
        fovY = 2.0f * std::atan(std::tan(fovX * toRadians * 0.5f) * m_viewportHeight / m_viewportWidth) * toDegrees;
        m_fovMode = k_horizontalGiven;
    } else {
        m_fovMode = k_bothGiven;
    }
    m_fovX = fovX;
    m_fovY = fovY;
    constexpr float pi = 3.14159265f;
    AGMatrix p;
    for (auto& r : p.m)
        for (float& v : r) v = 0.0f;
    // pi / 360 halves the angle and converts it to radians in one step; a fovY of 45 gives a scale
    // of 1 / tan(22.5 degrees) = 2.414. Neither angle may be zero by now.
    p.m[0][0] = 1.0f / std::tan(fovX * pi / 360.0f);
    p.m[1][1] = 1.0f / std::tan(fovY * pi / 360.0f);
    // Depth runs from 0 at the near plane to 1 at the far plane once divided by w, which m[2][3]
    // sets to the view-space z. The two planes must differ, or the division has no result.
    p.m[2][2] = m_farPlane / (m_farPlane - m_nearPlane);
    p.m[2][3] = 1.0f;
    p.m[3][2] = -m_nearPlane * m_farPlane / (m_farPlane - m_nearPlane);
    m_projection = p;
}

void SceneCamera::applyFovMode() {
    // Zero for the derived angle makes setFov work it out again from the given one, so changes to
    // the viewport size take effect at the next update.
    if (m_fovMode == k_verticalGiven) setFov(0.0f, m_fovY);
    else if (m_fovMode == k_horizontalGiven) setFov(m_fovX, 0.0f);
    else setFov(m_fovX, m_fovY);
}

void SceneCamera::update(std::uint32_t elapsedMs) {
    const bool following = m_followNode && m_followNode->m_skeleton && m_followBone != 0;
    if (following) {
        const AGMatrix b = m_followNode->m_skeleton->boneWorldMatrix(m_followBone);
        // A zero offset stands for the bone's origin, which is simply the translation row of its
        // matrix.
        const AGVector3 p = isZero(m_boneOffset) ? row(b, 3) : transformPoint(m_boneOffset, b);
        if (m_smoothingStarted) {
            // The factor is the share of the remaining distance that is kept per update, whatever
            // the elapsed time. With 0.9, a bone at x = 10 and a last target at x = 0 give 10 + (0
            // - 10) * 0.9 = 1.
            m_target = {p.x + (m_smoothedTarget.x - p.x) * m_followFactor,
                        p.y + (m_smoothedTarget.y - p.y) * m_followFactor,
                        p.z + (m_smoothedTarget.z - p.z) * m_followFactor};
        } else {
            // The first update after follow jumps straight to the bone, since m_smoothedTarget may
            // still hold a point from an earlier follow.
            m_target = p;
            m_smoothingStarted = 1;
        }
        m_smoothedTarget = m_target;
    }
    const bool mounted = m_mountNode && m_mountBone != 0 && m_mountNode->m_skeleton;
    if (!mounted) {
        // Without tracks (no file loaded) the eye and target stay as set.
        if (!m_paused) {
            m_controller.advance(elapsedMs);
            if (m_hasTracks) {
                const float f = m_controller.currentFrame();
                m_positionTrack.evaluate(f, m_eye);
                // While following, m_target already holds the smoothed bone position, which the
                // track would overwrite.
                if (!following) m_targetTrack.evaluate(f, m_target);
            }
        }
        // This runs while paused too, at the frame where the controller stands. In
        // k_horizontalGiven mode applyFovMode replaces the value with one derived from m_fovX.
        if (m_hasTracks) m_fovY = m_fovTrack.evaluate(m_controller.currentFrame());
        m_view = lookAt(m_eye, m_target);
        applyFovMode();
        return;
    }
    AGMatrix m = m_mountNode->m_skeleton->boneWorldMatrix(m_mountBone);
    // Axes are picked from an untouched copy; a swap such as {2, 1, 3} would otherwise read a row
    // that has just been overwritten.
    const AGMatrix original = m;
    for (int k = 0; k < 3; ++k) {
        const std::int32_t select = m_axisSelect[k];
        // Selectors count from 1 so that the sign can mirror an axis: -3 takes row 2 negated. Zero
        // gives -1 here and leaves the row as the bone has it.
        const int source = std::abs(select) - 1;
        if (source < 0 || source > 2) continue;
        const float sign = select < 0 ? -1.0f : 1.0f;
        for (int c = 0; c < 4; ++c) m.m[k][c] = sign * original.m[source][c];
    }
    // The offset is measured along the axes as selected above, so this has to follow the loop: {0,
    // 0, 5} moves the position by five times the new row 2.
    if (!isZero(m_mountOffset)) {
        const AGVector3 o = m_mountOffset;
        for (int c = 0; c < 3; ++c) m.m[3][c] += o.x * m.m[0][c] + o.y * m.m[1][c] + o.z * m.m[2][c];
    }
    // Without the flag just the translation row changes, and m_view keeps the rotation it had.
    if (m_replaceWholeView) {
        m_view = m;
    } else {
        for (int c = 0; c < 4; ++c) m_view.m[3][c] = m.m[3][c];
    }
    applyFovMode();
}

void SceneCamera::applyToFrame(FrameRenderer3D& frame) {
    frame.setTransform(D3DTS_PROJECTION, reinterpret_cast<const D3DMATRIX*>(&m_projection));
    frame.setTransform(D3DTS_VIEW, reinterpret_cast<const D3DMATRIX*>(&m_view));
}

namespace {

// The node with that key and the bone's name key, when its skeleton has that bone.
SceneNodeBase* findNodeWithBone(std::uint64_t nodeKey, const std::string& boneName, std::uint32_t& bone) {
    // The low half goes first: the key 0x0000000500000000 becomes {0, 5}.
    ResourceKey key{static_cast<std::uint32_t>(nodeKey), static_cast<std::uint32_t>(nodeKey >> 32)};
    // The cast gives null both for a key that is not found and for a resource that is no node.
    auto* node = dynamic_cast<SceneNodeBase*>(GraphicsResourceManager::instance().find(key));
    bone = HashResourceName(boneName);
    if (!node || !node->m_skeleton || !node->m_skeleton->findBone(bone)) return nullptr;
    return node;
}

}  // namespace

bool SceneCamera::mountOn(std::uint64_t nodeKey, const std::string& boneName) {
    // The earlier mount is dropped before the new one is tried, so a failed call leaves the camera
    // unmounted.
    detachMount();
    std::uint32_t bone = 0;
    SceneNodeBase* node = findNodeWithBone(nodeKey, boneName, bone);
    // The fields are set after the node has given the camera a slot, which keeps both sides in
    // agreement.
    if (!node || !node->addMountedCamera(this)) return false;
    m_mountNode = node;
    m_mountBone = bone;
    return true;
}

void SceneCamera::detachMount() {
    // The node answers through mountRemoved, which clears the same two fields; clearing them again
    // below covers a node that no longer lists this camera.
    if (m_mountNode) m_mountNode->removeMountedCamera(this);
    m_mountNode = nullptr;
    m_mountBone = 0;
}

bool SceneCamera::follow(std::uint64_t nodeKey, const std::string& boneName, float factor) {
    stopFollowing();
    std::uint32_t bone = 0;
    SceneNodeBase* node = findNodeWithBone(nodeKey, boneName, bone);
    if (!node || !node->addFollowingCamera(this)) return false;
    m_followNode = node;
    m_followBone = bone;
    // A factor of exactly 1 would keep the whole distance and the target would never move; 0.9999
    // still lets it creep towards the bone.
    m_followFactor = factor == 1.0f ? 0.9999f : factor;
    m_smoothingStarted = 0;
    return true;
}

// m_target stays at its last smoothed point, so a camera without tracks goes on looking there.
void SceneCamera::stopFollowing() {
    if (m_followNode) m_followNode->removeFollowingCamera(this);
    m_followNode = nullptr;
    m_followBone = 0;
}

void SceneCamera::nodeGone(SceneNodeBase* node) {
    // The node's destructor calls this while walking its slots, so both steps clear the camera's
    // pointers without calling back into the node. One node may hold the camera in both roles.
    mountRemoved(node);
    followRemoved(node);
}

void SceneCamera::mountRemoved(SceneNodeBase* node) {
    if (m_mountNode != node) return;
    m_mountNode = nullptr;
    m_mountBone = 0;
}

void SceneCamera::followRemoved(SceneNodeBase* node) {
    if (m_followNode != node) return;
    m_followNode = nullptr;
    m_followBone = 0;
}

// ---- SceneLight

void SceneLight::read(ResourceCursor& c, bool fileForm) {
    // One check covers the fixed-size reads below: 64 + 12 + 4 + 12 + 4 + 24 + 4 + 36 + 8 + 12 + 4
    // = 184 bytes.
    if (c.remaining() < k_recordSize) c.raiseFormatError("light record shorter than 184 bytes");
    for (auto& r : m_matrix.m)
        for (float& v : r) v = c.readF32();
    c.skip(12);
    m_type = c.readI32();
    c.skip(12);
    m_range = c.readF32();
    m_spotPosition = readVec(c);
    m_spotDirection = readVec(c);
    m_lightMulti = c.readF32();
    m_ambient = readRgb(c);
    m_diffuse = readRgb(c);
    m_specular = readRgb(c);
    // Both floats are read in either form to keep the cursor in step, although a package record
    // then gets the fixed values.
    const float power = c.readF32(), gloss = c.readF32();
    m_rimPower = fileForm ? power : 3.5f;
    m_rimGloss = fileForm ? gloss : 0.001f;
    m_rimColor = readRgb(c);
    c.readU32();
    // Starting from zeros keeps fields of an earlier light type from surviving a second read.
    m_light = D3DLIGHT9{};
    m_light.Diffuse = {m_diffuse[0], m_diffuse[1], m_diffuse[2], 1.0f};
    m_light.Specular = {m_specular[0], m_specular[1], m_specular[2], 1.0f};
    m_light.Ambient = {m_ambient[0], m_ambient[1], m_ambient[2], 1.0f};
    switch (m_type) {
        case 0:
            m_light.Type = D3DLIGHT_POINT;
            break;
        case 1:
            m_light.Type = D3DLIGHT_SPOT;
            m_light.Position = {m_spotPosition.x, m_spotPosition.y, m_spotPosition.z};
            m_light.Direction = {m_spotDirection.x, m_spotDirection.y, m_spotDirection.z};
            m_light.Range = m_range;
            m_light.Falloff = 1.0f;
            m_light.Attenuation0 = 0.98f;
            m_light.Theta = 0.1f;
            m_light.Phi = 0.2f;
            break;
        case 2:
            m_light.Type = D3DLIGHT_DIRECTIONAL;
            // A directional light takes its direction from the third matrix row; the spot fields
            // are read but not used for it.
            m_light.Direction = {m_matrix.m[2][0], m_matrix.m[2][1], m_matrix.m[2][2]};
            break;
        default:
            break;
    }
}

void SceneLight::loadFromFile(const std::string& name, bool) {
    const StreamHolder stream = readWholeFile(name);
    if (!stream) return;
    read(stream->values(), true);
}

void SceneLight::loadFromPackage(std::uint32_t id, ResourcePackage& package) {
    auto block = package.findBlock(id);
    if (!block) return;
    read(*block, false);
}

void SceneLight::applyToFrame(FrameRenderer3D& frame) {
    if (IDirect3DDevice9* device = frame.device()) {
        device->SetLight(0, &m_light);
        device->LightEnable(0, TRUE);
    }
    RenderSettings* settings = frame.state().m_renderSettings;
    // The copy is made once per light. While the frame has no settings the flag stays false, so a
    // later call tries again.
    if (m_parametersCopied || !settings) return;
    settings->m_diffuseColor = m_diffuse;
    settings->m_ambientColor = m_ambient;
    settings->m_specularColor = m_specular;
    settings->m_lightMulti = m_lightMulti;
    settings->m_rimColor = m_rimColor;
    settings->m_rimPower = m_rimPower;
    settings->m_rimGloss = m_rimGloss;
    m_parametersCopied = true;
}
