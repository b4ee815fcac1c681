// The scene a scene view updates and draws each frame: one current camera, one light, one
// stage background, the models to draw and the avatars to animate. Visible models are drawn in
// the render sorter's order of their depth keys: ordinary models nearest first, then layered
// models (flag 8) farthest first.
//
// The scene owns neither its models (the background's or the avatars') nor its avatars, camera,
// light or background. Drawing thread; the OnOwnerThread wrappers from any thread.
#pragma once

#include "Stage/AGOwnerThread.h"
#include "Stage/AGRenderable.h"

#include <cstdint>
#include <string>
#include <vector>

class AGAvatar;
class AGBackground;
class AGCamera;
class AGLight;
class AGModel;
class FThreadCallQueue;

class AGScene : public AGRenderable {
public:
    static constexpr std::uint32_t k_modelRoom = 1000;
    static constexpr std::uint32_t k_avatarRoom = 100;
    // Added to a layered model's negated key so that it sorts after every ordinary model.
    static constexpr float k_layeredBase = 50000.0f;

    AGScene();
    ~AGScene() override;

    // Makes room for the model and avatar lists.
    void init() override;
    // Advances the background's clock, the camera, the light, the avatars and the models by the
    // 3D timer's delta.
    void update() override;
    void draw() override { render(0, 0, 0); }
    // Empties both lists; camera and light become null (the background stays).
    void free() override;
    // Applies camera and light, then draws the visible models in sorted order. Without a camera
    // nothing is drawn: the keys need its eye.
    virtual void render(std::uint32_t a, std::uint32_t b, std::uint32_t c);

    // Appends; a full list refuses (false, with a log line).
    bool addModel(AGModel* model);
    bool addAvatar(AGAvatar* avatar);
    // Moves the last entry into the removed one's place; absent entries are ignored.
    void removeModel(AGModel* model);
    void removeAvatar(AGAvatar* avatar);
    // Takes the background's models, its current light and the background itself.
    void attachBackground(AGBackground* background);
    // The current camera, brought up to date at once.
    void setCamera(AGCamera* camera);
    // Moves the scene's light to the named model of the background (logged when missing).
    void placeLightAtModel(const std::string& modelName);

    // Any thread: the same on the drawing thread (AGOwnerThread.h).
    void attachBackgroundOnOwnerThread(AGBackground* background);
    void setCameraOnOwnerThread(AGCamera* camera);
    void freeOnOwnerThread();
    void deleteOnOwnerThread();
    // With the queue fetched by the caller: true when queued, false when run at once.
    bool placeLightAtModelOnQueue(const std::string& modelName, FThreadCallQueue* queue);
    // The same with the stage's queue (the game's name for it).
    void applyLightToModelOnOwnerThread(const std::string& modelName) {
        placeLightAtModelOnQueue(modelName, stageCallQueue());
    }

    AGBackground* m_background = nullptr;
    AGCamera* m_camera = nullptr;
    AGLight* m_light = nullptr;
    std::vector<AGAvatar*> m_avatars;
    std::vector<AGModel*> m_models;
};
