// SceneCamera (resource kind 3): an eye and a target animated along tracks, or riding on (or
// following) a bone of a node's skeleton, giving view and projection matrices (row vectors,
// left-handed). SceneLight (kind 2): one fixed Direct3D light from a 184-byte record. The thread
// that draws 3D content.
//
// Camera file (little-endian): u32 frame count, VectorTrack eye, u32 (ignored), VectorTrack
// target, u32 (ignored), FloatTrack vertical field of view (degrees).
// Light record (184 bytes): 16 f32 matrix, 3 f32 (reserved), i32 type (0 point, 1 spot, 2
// directional), 3 f32 (reserved), f32 range, 3 f32 spot position, 3 f32 spot direction, f32
// light multiplier, ambient, diffuse, specular (3 f32 each), f32 rim power, f32 rim gloss, rim
// colour (3 f32), i32 (ignored).
#pragma once

#include "Graphics3D/GraphicsResource.h"
#include "Graphics3D/Tracks.h"
#include "Graphics3D/ValueController.h"

#include "Direct3D9/D3D9.h"
#include "Stage/AGMatrix.h"

#include <array>
#include <cstdint>

class FrameRenderer3D;
class SceneNodeBase;

class SceneCamera : public GraphicsResource {
public:
    enum FovMode : std::int32_t { k_horizontalGiven = 0, k_verticalGiven = 1, k_bothGiven = 2 };

    SceneCamera();
    ~SceneCamera() override;

    // A file that cannot be opened leaves the camera as it was; a malformed one raises.
    void loadFromFile(const std::string& name, bool asynchronous) override;
    void release() override {}

    // The projection, then the view, through the frame.
    virtual void applyToFrame(FrameRenderer3D& frame);
    virtual void update(std::uint32_t elapsedMs);

    // By the node's 64-bit key (no load) and the bone's name; false (and nothing kept) when the
    // node, its skeleton, the bone or a free camera slot is missing.
    bool mountOn(std::uint64_t nodeKey, const std::string& boneName);
    void detachMount();
    bool follow(std::uint64_t nodeKey, const std::string& boneName, float factor);
    void stopFollowing();
    // Degrees; a zero is derived from the other through the viewport's aspect.
    void setFov(float fovX, float fovY);
    // A node going away lets go of the camera.
    void nodeGone(SceneNodeBase* node);
    // The node took the camera out of its mounted (following) slots: the camera no longer rides
    // on (follows) it. Nothing when the camera is on another node.
    void mountRemoved(SceneNodeBase* node);
    void followRemoved(SceneNodeBase* node);

    static AGMatrix lookAt(const AGVector3& eye, const AGVector3& target);

    AGMatrix m_view;
    AGMatrix m_projection;
    VectorTrack m_positionTrack;
    VectorTrack m_targetTrack;
    FloatTrack m_fovTrack;
    bool m_hasTracks = false;
    ValueController m_controller;
    SceneNodeBase* m_followNode = nullptr;
    std::uint32_t m_followBone = 0;
    float m_followFactor = 0.0f;
    AGVector3 m_smoothedTarget{};
    std::uint8_t m_smoothingStarted = 0;
    AGVector3 m_boneOffset{};
    SceneNodeBase* m_mountNode = nullptr;
    std::uint32_t m_mountBone = 0;
    AGVector3 m_mountOffset{};
    std::array<std::int32_t, 3> m_axisSelect{1, 2, 3};
    std::uint8_t m_replaceWholeView = 0;
    std::uint8_t m_paused = 0;
    AGVector3 m_eye{};
    AGVector3 m_target{0, 0, 1};
    float m_viewportWidth = 800.0f;
    float m_viewportHeight = 600.0f;
    float m_nearPlane = 1.0f;
    float m_farPlane = 10000.0f;
    float m_fovX = 0.0f;
    float m_fovY = 45.0f;
    std::int32_t m_fovMode = k_verticalGiven;
    std::int32_t m_active = 0;  // 1: the render list's current camera

private:
    void applyFovMode();
};

class SceneLight : public GraphicsResource {
public:
    static constexpr std::uint32_t k_recordSize = 184;

    void loadFromFile(const std::string& name, bool asynchronous) override;
    void loadFromPackage(std::uint32_t id, ResourcePackage& package) override;
    void release() override {}
    // Light 0 set and enabled; the first time, its colours into the frame's shading parameters.
    virtual void applyToFrame(FrameRenderer3D& frame);

    void read(ResourceCursor& cursor, bool fileForm);

    AGMatrix m_matrix;
    std::int32_t m_type = 0;
    float m_range = 0.0f;
    AGVector3 m_spotPosition{}, m_spotDirection{};
    float m_lightMulti = 1.0f;
    std::array<float, 3> m_ambient{}, m_diffuse{}, m_specular{}, m_rimColor{};
    float m_rimPower = 3.5f, m_rimGloss = 0.001f;
    D3DLIGHT9 m_light{};
    bool m_parametersCopied = false;
};
