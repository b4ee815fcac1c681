// AGAvatar: a contestant's or guest's figure on the 3D stage. One skin (a skeleton) that up to
// twelve part models hang on, one world matrix that places the figure, and five animation slots:
// slot 2 plays the current skin animation and slot 3 holds the one being cross-faded in.
//
// The avatar owns its parts and its skin (both given back to the resource manager); it owns
// neither its scene nor its animations. Its parts are drawn as models of the scene's model
// list, so every part operation keeps that list in step; an avatar without a scene keeps its
// parts to itself.
//
// The operations run on the thread that drains the call queue; game code calls their
// OnOwnerThread twins (AGOwnerThread.h) from any thread.
#pragma once

#include "Stage/AGController.h"
#include "Stage/AGMatrix.h"
#include "Stage/AGOwnerThread.h"
#include "Stage/AGVector.h"

#include <cstdint>
#include <string>
#include <vector>

class AGModel;
class AGScene;
class AGSkin;
class AGSkinAnimation;

// One bone's rotation and position.
struct AGBonePose {
    AGQuaternion rotation;
    AGVector3 position;
};

class AGAvatar {
public:
    static constexpr int k_slotCount = 5;
    static constexpr int k_partCount = 12;
    // The slot that plays, and the one cross-faded in.
    static constexpr int k_playSlot = 2;
    static constexpr int k_blendSlot = 3;
    // Controller states of slot 2 besides the controller's own: it had looped when a cross-fade
    // began; a cross-fade has just finished.
    static constexpr std::uint32_t k_stateLoopedBeforeBlend = 5;
    static constexpr std::uint32_t k_stateBlendDone = 2;
    // Part slots with operations of their own: the nametag, the eyewear.
    static constexpr int k_nametagPart = 10;
    static constexpr int k_eyewearPart = 11;

    AGAvatar();
    // Takes the parts out of the scene's model list before they are released, then the avatar
    // out of the scene's avatar list.
    virtual ~AGAvatar();
    AGAvatar(const AGAvatar&) = delete;
    AGAvatar& operator=(const AGAvatar&) = delete;

    // Once per scene update: places the parts, advances slot 2 (and a cross-fade), poses the skin.
    virtual void update();
    // Builds skin and parts; the game's avatars do it from their description. Nothing here.
    virtual void rebuild() {}

    // Starts the animation from its first frame on controller `slot` and makes it the slot's.
    void playAnimation(AGSkinAnimation* animation, int slot);
    // Cross-fades from slot 2's animation to `animation` over `time` ms (or over the frame of its
    // first event with id 2, read at 30 frames per second); with nothing playing it plays. A
    // cross-fade that replaces one still under way fades from the pose the figure shows, held
    // still, rather than from slot 2's animation alone.
    void blendToAnimation(AGSkinAnimation* animation, float time);
    void cancelBlend();
    // Loads the named model (kind 8) into the part slot, replacing and releasing the one there.
    void setPartModel(const std::string& modelName, int part);
    // Puts an already loaded model into the part slot (one there is not released).
    void attachPart(AGModel* model, int part);
    void removePart(int part);
    void show();
    void hide();
    void showPart(int part);
    void hidePart(int part);
    void setPosition(const AGVec3Argument& position);
    void translate(const AGVec3Argument& offset);
    // The world matrix becomes the named background model's local matrix, when there is one.
    void placeAtModel(AGScene* scene, const std::string& modelName);
    void addToScene(AGScene* scene);
    // The skin every part is deformed by; the one held before goes back to the manager.
    void setSkin(AGSkin* skin);

    // Any thread: the same on the drawing thread. Names are copied into the queued call.
    void addToSceneOnOwnerThread(AGScene* scene);
    void setSkinOnOwnerThread(AGSkin* skin);
    void playAnimationOnOwnerThread(AGSkinAnimation* animation);
    void blendToAnimationOnOwnerThread(AGSkinAnimation* animation, float time);
    void cancelBlendOnOwnerThread();
    void setPartModelOnOwnerThread(const std::string& modelName);
    void attachPartOnOwnerThread(AGModel* model, int part);
    void removePartOnOwnerThread(int part);
    void hideOnOwnerThread();
    void showOnOwnerThread();
    void hidePart11OnOwnerThread();
    void showPart10OnOwnerThread();
    void setPositionOnOwnerThread(float x, float y, float z);
    void moveOnOwnerThread(const AGVec3Argument& offset);
    void placeAtModelOnOwnerThread(AGScene* scene, const std::string& modelName);

    bool isVisible() const { return m_visible; }
    AGSkinAnimation* playing() const { return m_animations[k_playSlot]; }
    AGSkinAnimation* pending() const { return m_animations[k_blendSlot]; }

    AGController m_controllers[k_slotCount];
    AGSkinAnimation* m_animations[k_slotCount] = {};
    AGModel* m_parts[k_partCount] = {};
    AGMatrix m_world;
    AGScene* m_scene = nullptr;
    AGSkin* m_skin = nullptr;
    float m_blendElapsed = 0.0f;
    float m_blendDuration = 0.0f;
    bool m_visible = false;
    // The pose a replaced cross-fade left, which the one now under way fades from (empty: the
    // fade is from slot 2's animation).
    std::vector<AGBonePose> m_heldPose;

private:
    static bool validPart(int part) { return part >= 0 && part < k_partCount; }
    // Times controller `slot` for the animation from its first frame.
    void startController(AGSkinAnimation& animation, int slot);
    void dropPart(int part);
};
