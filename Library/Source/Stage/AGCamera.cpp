/*
 * Plays a camera along keyed tracks and turns the result into matrices. Load() fills the clock and
 * the three tracks and poses the camera at frame 0; update() then moves the clock, samples the
 * tracks at its frame and rebuilds view and projection. apply() passes the stored projection and
 * viewport to Direct3D, so it shows what the last update() left. The camera slot in the context is
 * shared state: update() fills it, current() reads it and the destructor clears it.
 */
#include "Stage/AGCamera.h"

#include "Stage/AGMemBuffer.h"
#include "Stage/AGModel.h"
#include "Stage/PCEngine.h"

#include <cstring>

namespace {

constexpr float k_msPerFrame = 33.333332f;

}  // namespace

AGCamera::AGCamera() {
    m_controller.m_mode = AGController::k_loop;
    m_controller.m_fps = 30.0f;
    m_controller.m_msPerFrame = k_msPerFrame;
    m_controller.m_speed = 1.0f;
}

// A scene that goes takes its cameras with it; the next scene's models must not read the view
// of one of them through the slot.
AGCamera::~AGCamera() {
    PCContextManager* context = PCContextManager::instance();
    if (context && context->m_contexts[k_contextCamera] == this) context->m_contexts[k_contextCamera] = nullptr;
}

AGCamera* AGCamera::current() {
    const PCContextManager* context = PCContextManager::instance();
    return context ? static_cast<AGCamera*>(context->m_contexts[k_contextCamera]) : nullptr;
}

void AGCamera::Load(AGMemBuffer& buffer) {
    m_controller.m_time = 0.0f;
    m_controller.m_currentFrame = 0.0f;
    m_controller.m_state = AGController::k_running;
    m_controller.m_direction = 1.0f;
    m_controller.m_mode = AGController::k_playOnce;
    m_controller.m_speed = 1.0f;
    m_controller.m_fps = 30.0f;
    m_controller.m_msPerFrame = k_msPerFrame;
    const std::uint32_t frames = buffer.readU32();
    // The end time is computed from the milliseconds per frame, so those are stored first: 90
    // frames give a last frame of 89 and an end time just under 3000 ms.
    m_controller.setLength(frames);
    m_eyeTrack = std::make_unique<AGTrackPosition>();
    m_eyeTrack->read(buffer);
    buffer.skip(4);
    m_targetTrack = std::make_unique<AGTrackPosition>();
    m_targetTrack->read(buffer);
    buffer.skip(4);
    m_fovTrack = std::make_unique<AGTrackFloat>();
    m_fovTrack->read(buffer);
    reset();
}

// The controller is left alone, so an update() after this goes on from the clock's own time, not
// from frame 0.
void AGCamera::reset() {
    if (m_eyeTrack) m_eyeTrack->evaluate(0.0f, m_eye);
    if (m_targetTrack) m_targetTrack->evaluate(0.0f, m_target);
    if (m_fovTrack && m_fovTrack->keyCount() > 0) m_fov = m_fovTrack->evaluate(0.0f);
    lookAt();
}

void AGCamera::freeTracks() {
    m_eyeTrack.reset();
    m_targetTrack.reset();
    m_fovTrack.reset();
}

void AGCamera::update(std::uint32_t elapsed) {
    // Done before the mode test, so a camera with mode 0 still becomes current and keeps its
    // matrices as they are.
    if (PCContextManager* context = PCContextManager::instance()) context->m_contexts[k_contextCamera] = this;
    if (m_controller.m_mode == 0) return;
    m_controller.update(elapsed);
    const float frame = m_controller.m_currentFrame;
    // After freeTracks() the eye and target keep their last values, and the view is rebuilt from
    // those.
    if (m_eyeTrack && m_targetTrack) {
        m_eyeTrack->evaluate(frame, m_eye);
        m_targetTrack->evaluate(frame, m_target);
    }
    // A track without keys would give a field of view of 0: the last one stays.
    if (m_fovTrack && m_fovTrack->keyCount() > 0) m_fov = m_fovTrack->evaluate(frame);
    lookAt();
    buildProjection();
}

void AGCamera::setViewport(float x, float y, float width, float height, float minZ, float maxZ) {
    m_viewport[0] = x;
    m_viewport[1] = y;
    m_viewport[2] = width;
    m_viewport[3] = height;
    m_viewport[4] = minZ;
    m_viewport[5] = maxZ;
}

void AGCamera::lookAt() { m_view = lookAtMatrix(m_eye, m_target); }

void AGCamera::buildProjection() { m_projection = makePerspectiveFov(m_fov, m_width / m_height, m_near, m_far); }

void PCCamera::setViewport(float x, float y, float width, float height, float minZ, float maxZ) {
    AGCamera::setViewport(x, y, width, height, minZ, maxZ);
    // The device viewport holds unsigned whole pixels: 799.9 is cut to 799, and a negative value
    // becomes 0 because its conversion to DWORD would be undefined.
    const auto whole = [](float v) { return v > 0.0f ? static_cast<DWORD>(v) : DWORD{0}; };
    m_deviceViewport = {whole(x), whole(y), whole(width), whole(height), 0.0f, 1.0f};
}

void PCCamera::apply(std::uint32_t, std::uint32_t, std::uint32_t) {
    const PCContextManager* context = PCContextManager::instance();
    IDirect3DDevice9* device = context ? context->m_device : nullptr;
    if (!device) return;
    D3DMATRIX projection{};
    std::memcpy(projection.m, m_projection.m, sizeof projection.m);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    device->SetTransform(D3DTS_VIEW, &identity);
    // Each side falls back separately, 640 x 0 becoming 640 x 600, and the replacement stays
    // stored for later calls.
    if (m_deviceViewport.Width == 0) m_deviceViewport.Width = 800;
    if (m_deviceViewport.Height == 0) m_deviceViewport.Height = 600;
    device->SetViewport(&m_deviceViewport);
    // A clear without rectangles covers the current viewport, so it has to follow SetViewport().
    // Only depth is cleared; the colours stay.
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}
