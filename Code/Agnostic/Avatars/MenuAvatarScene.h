// MenuAvatarScene: the main menu's 3D view in which the player's figure stands while it is
// edited: a scene view with its own background ("database/Stage/BGMenu/bg_avatar.scn") and four
// cameras (whole figure, upper body, upper body from the side, face). The widget factory makes
// it for its type hash; its set-up runs once, when the screen file has given it its rectangle.
//
// Threads: as SceneView; the set-up's 3D changes go through the owner-thread twins.
#pragma once

#include "Stage/SceneView.h"

class MenuAvatarScene : public SceneView {
public:
    static constexpr const char* k_backgroundPath = "database/Stage/BGMenu/bg_avatar.scn";
    static constexpr std::int32_t k_cameras = 4;

    // Builds scene, cameras and background, starts the first camera's move and sets the
    // initialised flag; nothing when the view is initialised already.
    void createRenderObject() override;
    // Fills the camera paths and loads the four cameras for the view rectangle.
    virtual void makeCameras();
    // Loads the background, attaches it to the scene and shows its models.
    virtual void makeBackground();
};
