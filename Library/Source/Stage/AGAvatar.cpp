/*
 * Drives one figure on the stage: it hangs part models on a shared skin, runs the animation of the
 * play slot and fades a second one in over it. Part operations change the slot array and, when
 * there is a scene, its model list together, so that the list does not keep a part that has been
 * dropped. Each update on a visible figure copies the world matrix to the parts, advances the
 * controllers, writes a pose into the skin's bones and then builds them. The blend calls only set
 * up slots, times and a held pose, which the next update acts on. The OnOwnerThread methods pass
 * the same operations to the thread that owns the stage.
 */
#include "Stage/AGAvatar.h"

#include "Stage/AGBackground.h"
#include "Stage/AGModel.h"
#include "Stage/AGResource.h"
#include "Stage/AGScene.h"
#include "Stage/AGSkin.h"
#include "Stage/PCEngine.h"

namespace {

// Event 2 of an animation gives its cross-fade length in frames of 30 per second.
constexpr std::uint32_t k_blendLengthEvent = 2;
constexpr float k_framesPerMs = 0.03f;

// Without a manager nothing is given back; callers clear or replace their pointer either way.
void releaseResource(AGResource* resource) {
    if (!resource) return;
    if (AGResourceManager* manager = AGResourceManager::instance()) manager->release(resource);
}

}  // namespace

AGAvatar::AGAvatar() = default;

AGAvatar::~AGAvatar() {
    // Out of the drawn list first, so that the scene never draws a released part.
    if (m_scene)
        for (AGModel* part : m_parts)
            if (part) m_scene->removeModel(part);
    releaseResource(m_skin);
    m_skin = nullptr;
    for (AGModel*& part : m_parts) {
        releaseResource(part);
        part = nullptr;
    }
    if (m_scene) m_scene->removeAvatar(this);
}

// The frame rate has to be set before the end time, which is worked out from m_msPerFrame. A rate
// of 0 or less leaves the controller's own rate in force. With 50 frames at 40 ms each, the last
// frame is 49 and the end falls just under 2000 ms, short of the moment a frame 50 would begin.
void AGAvatar::startController(AGSkinAnimation& animation, int slot) {
    AGController& controller = m_controllers[slot];
    controller.startFromEvents(animation.m_events);
    controller.m_speed = animation.m_speed;
    if (animation.m_fps > 0.0f) controller.setFrameRate(animation.m_fps);
    controller.m_endTime = animation.m_frames * controller.m_msPerFrame - 0.0001f;
    controller.m_lastFrame = animation.m_frames - 1.0f;
}

// A bad slot or a null animation changes nothing. Starting the play slot drops the held pose,
// because update would otherwise go on showing that pose instead of the new animation. A fade in
// the blend slot is not cancelled: it carries on, now from the new animation.
void AGAvatar::playAnimation(AGSkinAnimation* animation, int slot) {
    if (slot < 0 || slot >= k_slotCount || !animation) return;
    startController(*animation, slot);
    m_animations[slot] = animation;
    if (slot == k_playSlot) m_heldPose.clear();
}

void AGAvatar::blendToAnimation(AGSkinAnimation* animation, float time) {
    if (!animation) return;
    // There is no pose to fade from, so the animation starts at full weight and `time` is not
    // used.
    if (!m_animations[k_playSlot]) {
        playAnimation(animation, k_playSlot);
        return;
    }
    AGController& playing = m_controllers[k_playSlot];
    // The looped state is parked under a value of its own so that cancelBlend can tell it apart
    // and put k_wrapped back.
    if (playing.m_state == AGController::k_wrapped) playing.m_state = k_stateLoopedBeforeBlend;
    // The fade under way is replaced: the figure shows a mix of two animations, which the new
    // fade starts from, held still, so that the figure does not jump back to slot 2's pose.
    if (m_animations[k_blendSlot] && m_skin) {
        // One entry per bone, in bone order; update relies on that order and on the count when it
        // writes the pose back.
        m_heldPose.clear();
        for (const AGBone& bone : m_skin->m_bones) m_heldPose.push_back({bone.m_rotation, bone.m_position});
    }
    // The caller's time is only a default. An animation whose event 2 lies at frame 15 fades over
    // 500 ms whatever was passed.
    m_blendDuration = time;
    if (animation->m_events.hasEvent(k_blendLengthEvent))
        m_blendDuration = static_cast<float>(animation->m_events.eventFrame(k_blendLengthEvent)) / k_framesPerMs;
    m_animations[k_blendSlot] = animation;
    m_blendElapsed = 0.0f;
    startController(*animation, k_blendSlot);
}

// The play slot's controller kept advancing during the fade, so its animation carries on from
// where it has got to, not from where the fade began. Dropping the held pose lets update apply
// that animation again.
void AGAvatar::cancelBlend() {
    AGController& playing = m_controllers[k_playSlot];
    if (playing.m_state == k_stateLoopedBeforeBlend) playing.m_state = AGController::k_wrapped;
    m_animations[k_blendSlot] = nullptr;
    m_blendElapsed = 0.0f;
    m_blendDuration = 0.0f;
    m_heldPose.clear();
}

// The model leaves the scene's list before its release, so the list is not left with a pointer to
// a released model. `model` is a reference to the array entry, so clearing it empties the slot.
void AGAvatar::dropPart(int part) {
    AGModel*& model = m_parts[part];
    if (!model) return;
    if (m_scene) m_scene->removeModel(model);
    releaseResource(model);
    model = nullptr;
}

// The old part goes first, so without a manager the slot ends up empty. Skin and light are set
// before the scene gets the model. The model's visibility is left as it is, unlike in attachPart,
// which shows a model added to a visible figure.
void AGAvatar::setPartModel(const std::string& modelName, int part) {
    if (!validPart(part)) return;
    dropPart(part);
    AGResourceManager* manager = AGResourceManager::instance();
    if (!manager) return;
    auto* model = static_cast<AGModel*>(manager->get(modelName, nullptr, ResourceKind::model));
    m_parts[part] = model;
    model->m_skin = m_skin;
    model->m_light = m_scene ? m_scene->m_light : nullptr;
    if (m_scene) m_scene->addModel(model);
}

// The slot takes over the caller's hold on the model: dropPart or the destructor will release it.
// On a hidden figure the model's own visibility is not changed.
void AGAvatar::attachPart(AGModel* model, int part) {
    if (!validPart(part) || !model) return;
    m_parts[part] = model;
    model->m_skin = m_skin;
    model->m_light = m_scene ? m_scene->m_light : nullptr;
    if (m_visible) model->setVisible(true);
    if (m_scene) m_scene->addModel(model);
}

void AGAvatar::removePart(int part) {
    if (validPart(part)) dropPart(part);
}

// Overrides single hidePart calls, since every filled slot is shown. The flag also lets update run
// again.
void AGAvatar::show() {
    for (AGModel* part : m_parts)
        if (part) part->setVisible(true);
    m_visible = true;
}

// With the flag down, update returns at once, so controllers and fades stand still until the
// figure is shown.
void AGAvatar::hide() {
    for (AGModel* part : m_parts)
        if (part) part->setVisible(false);
    m_visible = false;
}

void AGAvatar::showPart(int part) {
    if (validPart(part) && m_parts[part]) m_parts[part]->setVisible(true);
}

void AGAvatar::hidePart(int part) {
    if (validPart(part) && m_parts[part]) m_parts[part]->setVisible(false);
}

// Row 3 holds the translation, so rotation and scale in the other rows survive. The parts follow
// at the next update of a visible figure.
void AGAvatar::setPosition(const AGVec3Argument& position) {
    m_world.m[3][0] = position.x;
    m_world.m[3][1] = position.y;
    m_world.m[3][2] = position.z;
}

void AGAvatar::translate(const AGVec3Argument& offset) {
    m_world.m[3][0] += offset.x;
    m_world.m[3][1] += offset.y;
    m_world.m[3][2] += offset.z;
}

// The whole matrix is copied, rotation included, and later moves of the model are not followed. If
// the scene, background or model is missing, the figure stays where it is.
void AGAvatar::placeAtModel(AGScene* scene, const std::string& modelName) {
    if (!scene || !scene->m_background) return;
    if (AGModel* model = scene->m_background->findModel(hashAGName(modelName))) m_world = model->m_local;
}

void AGAvatar::addToScene(AGScene* scene) {
    m_scene = scene;
    if (scene) scene->addAvatar(this);
}

// The early return matters: going on with the same skin would release the one the figure keeps
// using.
void AGAvatar::setSkin(AGSkin* skin) {
    if (skin == m_skin) return;
    releaseResource(m_skin);
    m_skin = skin;
    for (AGModel* part : m_parts)
        if (part) part->m_skin = skin;
}

void AGAvatar::update() {
    if (!m_visible) return;
    for (AGModel* part : m_parts)
        if (part) part->m_local = m_world;
    const PCTimerManager* timer = PCTimerManager::instance();
    // Without a timer no time passes, yet the pose is still applied and the bones built.
    const std::uint32_t elapsed = timer ? timer->m_delta : 0;
    if (AGSkinAnimation* playing = m_animations[k_playSlot]) {
        AGController& current = m_controllers[k_playSlot];
        current.update(elapsed);
        // The bone counts can differ when the skin was exchanged after the pose was taken; the
        // play slot's animation is then used instead.
        if (m_skin && !m_heldPose.empty() && m_heldPose.size() == m_skin->m_bones.size()) {
            for (std::size_t i = 0; i < m_heldPose.size(); ++i) {
                m_skin->m_bones[i].m_rotation = m_heldPose[i].rotation;
                m_skin->m_bones[i].m_position = m_heldPose[i].position;
            }
        } else if (m_skin) {
            applySkinAnimation(current, *playing, *m_skin);
        }
        if (AGSkinAnimation* next = m_animations[k_blendSlot]) {
            // The pose written above is the base, and the incoming animation is mixed over it with
            // weight t: 125 ms into a 500 ms fade gives 0.25. A t of exactly 1 is still blended;
            // the fade ends on the first update beyond it.
            m_blendElapsed += static_cast<float>(elapsed);
            // A cross-fade of no length (a time of 0, an event at frame 0) finishes at once: its
            // weight would be 0 / 0.
            const float t = m_blendDuration > 0.0f ? m_blendElapsed / m_blendDuration : 2.0f;
            if (t > 1.0f) {
                m_animations[k_playSlot] = next;
                // `current` refers to the play slot's controller, so this copies the incoming
                // controller there with its position in time. That controller has not yet advanced
                // in this update, hence the update call that follows.
                current = m_controllers[k_blendSlot];
                m_animations[k_blendSlot] = nullptr;
                m_heldPose.clear();
                current.update(elapsed);
                // Set after the controller's update, so that the update cannot overwrite the mark.
                current.m_state = k_stateBlendDone;
                if (m_skin) applySkinAnimation(current, *next, *m_skin);
            } else {
                AGController& incoming = m_controllers[k_blendSlot];
                incoming.update(elapsed);
                if (m_skin) blendSkinAnimation(incoming, *next, *m_skin, t);
            }
        }
    }
    if (!m_skin) return;
    // The bones are rebuilt from this update's pose every time, not once per timer tick as the
    // skin's own update does: the tick count need not move between two updates (two frames in
    // one millisecond, a stepped clock), and a pose left unbuilt would show the last one. The
    // parts' own skin update this tick then finds the bones built.
    m_skin->buildBones();
    m_skin->m_updated = true;
    m_skin->m_lastTick = timer ? timer->m_now : 0;
}

// Pointers are handed over as they are: the avatar, and any scene, skin, animation or model passed
// to these methods, must still exist when the call runs.
void AGAvatar::addToSceneOnOwnerThread(AGScene* scene) { callStageOnOwnerThread(this, &AGAvatar::addToScene, scene); }

void AGAvatar::setSkinOnOwnerThread(AGSkin* skin) { callStageOnOwnerThread(this, &AGAvatar::setSkin, skin); }

void AGAvatar::playAnimationOnOwnerThread(AGSkinAnimation* animation) {
    callStageOnOwnerThread(this, &AGAvatar::playAnimation, animation, static_cast<int>(k_playSlot));
}

void AGAvatar::blendToAnimationOnOwnerThread(AGSkinAnimation* animation, float time) {
    callStageOnOwnerThread(this, &AGAvatar::blendToAnimation, animation, time);
}

void AGAvatar::cancelBlendOnOwnerThread() { callStageOnOwnerThread(this, &AGAvatar::cancelBlend); }

// Always fills the nametag slot; other slots have no queued way to load by name.
void AGAvatar::setPartModelOnOwnerThread(const std::string& modelName) {
    callStageOnOwnerThread(this, &AGAvatar::setPartModel, modelName, static_cast<int>(k_nametagPart));
}

void AGAvatar::attachPartOnOwnerThread(AGModel* model, int part) {
    callStageOnOwnerThread(this, &AGAvatar::attachPart, model, part);
}

void AGAvatar::removePartOnOwnerThread(int part) { callStageOnOwnerThread(this, &AGAvatar::removePart, part); }

void AGAvatar::hideOnOwnerThread() { callStageOnOwnerThread(this, &AGAvatar::hide); }

void AGAvatar::showOnOwnerThread() { callStageOnOwnerThread(this, &AGAvatar::show); }

void AGAvatar::hidePart11OnOwnerThread() {
    callStageOnOwnerThread(this, &AGAvatar::hidePart, static_cast<int>(k_eyewearPart));
}

void AGAvatar::showPart10OnOwnerThread() {
    callStageOnOwnerThread(this, &AGAvatar::showPart, static_cast<int>(k_nametagPart));
}

void AGAvatar::setPositionOnOwnerThread(float x, float y, float z) {
    callStageOnOwnerThread(this, &AGAvatar::setPosition, AGVec3Argument{x, y, z});
}

void AGAvatar::moveOnOwnerThread(const AGVec3Argument& offset) {
    callStageOnOwnerThread(this, &AGAvatar::translate, offset);
}

void AGAvatar::placeAtModelOnOwnerThread(AGScene* scene, const std::string& modelName) {
    callStageOnOwnerThread(this, &AGAvatar::placeAtModel, scene, modelName);
}
