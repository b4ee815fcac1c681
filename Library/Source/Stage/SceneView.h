// SceneView: the 2D widget that shows a 3D scene inside a screen. When the screen is updated it
// advances its scene by the 2D frame's elapsed milliseconds (so a paused screen freezes its 3D
// animations); when the screen is drawn it draws the scene into its own rectangle and then its
// 2D children on top. It owns the scene, the stage background, the cameras (one current) and up
// to eight avatars, and reports the end of a camera move once through the camera's callback.
//
// The owner (a subclass's set-up hook, or the code that builds the view) fills the cameras,
// their callbacks and end flags, the scene and the background, picks the current camera and
// then sets the initialised flag; until then the view neither updates nor draws anything.
//
// Threads: update, draw and the destructor's immediate steps run on the thread that drains the
// call queue (an update on another thread, a screen's preparation, updates only the 2D
// children); the other operations may be called from the application thread and change 3D
// objects only through their owner-thread twins (AGOwnerThread.h).
#pragma once

#include "Graph/FSceneGroup2D.h"
#include "Stage/FCustomWidget.h"
#include "Utilities/FDelegate.h"
#include "Utilities/FSyncWindows.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class AGAvatar;
class AGBackground;
class AGCamera;
class AGScene;
class AvatarVisualRecord;

class SceneView : public FCustomWidget {
public:
    static constexpr int k_avatarSlots = 8;
    using EndCallback = FDelegate<void()>;
    // Makes the game's avatar for a description (the view owns it); registered by the game.
    using AvatarMaker = std::function<AGAvatar*(const AvatarVisualRecord& description)>;
    // Makes the 3D view object of the Direct3D 9 back end, which lies above this layer and
    // registers its maker while the program sets itself up; without one a view keeps none.
    using RenderObjectMaker = FSceneObject2DRef (*)();

    SceneView();
    ~SceneView() override;

    void update(std::int32_t now, std::int32_t elapsed) override;
    void draw(F2DRenderer& renderer) override;
    // The set-up hook: records the widget's rectangle as the view rectangle and makes the 3D view
    // object (once), input-transparent, on that rectangle. Subclasses build their stage here
    // (calling this form first).
    void createRenderObject() override;
    void customHook() override {}
    // The screen files are read: the rectangle is known, the set-up hook runs.
    void onScreenFilesLoaded() override;

    // Stores the view rectangle (the 3D view object's too) and gives every camera that viewport
    // and a projection for it.
    void updateCameraProjections(const FRect& rect);
    // Any thread: updateCameraProjections on the drawing thread once the view is live.
    void setViewport(const FRect& rect);
    void setScale(float scale);
    void setScaleOnOwnerThread(float scale);
    // Any thread: the view's own scale and the width and height of its viewport scaled by
    // `factor` (the corner stays), on the drawing thread once the view is live.
    void setBounds(float factor);
    // Replaces the current camera's end callback with a clone of `callback` (null: none).
    void setCameraEndCallback(const EndCallback* callback);
    // Any thread: the current camera has an end callback and its move has not ended yet.
    bool cameraEndAwaited() const;
    void setCameraSpeedOnOwnerThread(float speed);
    // Replays the current camera's move once / jumps it to its end and holds it there.
    void playCameraMove();
    void finishCameraMove();

    // Builds the game's avatar for a copy of the description and puts it into the slot (0-7);
    // null when no maker is registered or the slot is out of range.
    AGAvatar* createAvatarInSlot(int slot, const AvatarVisualRecord& description);
    // Deletes the slot's avatar (on the drawing thread), then stores, builds, adds to the scene
    // and shows the new one. A build that throws leaves the slot empty: the figure is deleted
    // (on the drawing thread) and the error goes on to the caller.
    void setAvatar(int slot, AGAvatar* avatar);
    AGAvatar* avatar(int slot) const;

    static void setAvatarMaker(AvatarMaker maker);
    // The maker set now (empty without one).
    static AvatarMaker avatarMaker();
    // Any thread (null: none).
    static void setRenderObjectMaker(RenderObjectMaker maker);
    // The 3D view object made by the set-up hook, or null. The view keeps it but neither adds it
    // to its children nor draws it.
    FSceneObject2D* renderObject() const { return m_renderObject.get(); }

    // Fields the owner fills (see above).
    std::int32_t m_cameraCount = 0;
    AGScene* m_scene = nullptr;
    AGBackground* m_background = nullptr;
    std::vector<AGCamera*> m_cameras;
    std::atomic<std::int32_t> m_currentCamera{-1};
    std::map<std::int32_t, std::string> m_cameraPaths;
    FRect m_viewRect;
    std::vector<EndCallback*> m_endCallbacks;
    std::vector<std::uint8_t> m_endFlags;
    std::atomic<bool> m_initialised{false};
    std::atomic<bool> m_cameraAtEnd{false};

protected:
    // The current camera, or null when the index names none.
    AGCamera* currentCamera() const;
    // Loads the cameras of m_cameraPaths in index order (kind 6) and gives each the projection
    // of the view rectangle.
    void loadCameras();

private:
    // The drawing thread's part of update: the scene by `elapsed`, then the camera moves that
    // ended in that step.
    void update3D(std::int32_t elapsed);
    void noteCameraEnds();
    void applyBounds(float factor);

    // Set from the application thread, read by the frame's update.
    std::atomic<AGAvatar*> m_avatars[k_avatarSlots] = {};
    FSceneObject2DRef m_renderObject;
    mutable FMutexWindows m_callbackLock;  // the end callbacks: set by game code, invoked by update
};
