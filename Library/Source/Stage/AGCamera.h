// Cameras (".cam", kind 6, never cached): eye, target and field of view follow keyed tracks on
// the camera's own controller. The view matrix is not given to the device: every model
// multiplies it into its world matrix; the device form sets the projection, an identity view,
// the viewport and clears the depth buffer.
//
// ".cam" (little-endian): u32 frame count n, the eye track (12-byte values), u32 not used, the
// target track (12-byte values), u32 not used, the field-of-view track (f32 degrees).
//
// Drawing thread.
#pragma once

#include "Direct3D9/D3D9.h"
#include "Stage/AGMatrix.h"
#include "Stage/AGController.h"
#include "Stage/AGResource.h"
#include "Stage/AGTrackFloat.h"
#include "Stage/AGTrackPosition.h"

#include <cstdint>
#include <memory>

class AGCamera : public AGResource {
public:
    AGCamera();
    // Leaves the context's current-camera slot empty when it names this camera.
    ~AGCamera() override;

    void Load(AGMemBuffer& buffer) override;
    // Eye, target and field of view at frame 0, then the look-at (the projection stays).
    virtual void reset();
    virtual void freeTracks();
    // Makes this the current camera; unless the controller's mode is 0, advances it by `elapsed`
    // milliseconds and rebuilds view and projection at its frame.
    virtual void update(std::uint32_t elapsed);
    virtual void apply(std::uint32_t a, std::uint32_t b, std::uint32_t c) = 0;
    virtual void apply() = 0;
    virtual void setViewport(float x, float y, float width, float height, float minZ, float maxZ);

    // View matrix from eye and target (up is +y; row vectors, translation in the last row).
    void lookAt();
    // Left-handed projection from the field of view, width / height, near and far.
    void buildProjection();

    // The context's current camera (the one updated last); null when none.
    static AGCamera* current();

    AGMatrix m_view;
    AGMatrix m_projection;
    float m_viewport[6] = {};  // x, y, width, height, minimum z, maximum z
    std::unique_ptr<AGTrackPosition> m_eyeTrack;
    std::unique_ptr<AGTrackPosition> m_targetTrack;
    std::unique_ptr<AGTrackFloat> m_fovTrack;
    AGController m_controller;
    AGVector3 m_eye;
    AGVector3 m_target;
    float m_width = 800.0f;
    float m_height = 600.0f;
    float m_near = 1.0f;
    float m_far = 5000.0f;
    float m_fov = 90.0f;
};

class PCCamera : public AGCamera {
public:
    // Projection, identity view, viewport (0 width or height: 800 x 600), depth cleared to 1.
    void apply(std::uint32_t a, std::uint32_t b, std::uint32_t c) override;
    void apply() override { apply(0, 0, 0); }
    void setViewport(float x, float y, float width, float height, float minZ, float maxZ) override;

    D3DVIEWPORT9 m_deviceViewport{0, 0, 0, 0, 0.0f, 1.0f};
};
