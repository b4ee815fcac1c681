// The stage background: the fixed models of a 3D scene, the skins and animations that move some
// of them, its lights and the one clock that drives every stage model without its own. Read
// from a ".scn" file (AGSceneFile.h) and, on request, the ".tev" file of the same path.
//
// Every edit by model name finds the model by the name's key; a name that is not one of the
// background's models is logged and changes nothing. The operations run on the thread that
// drains the call queue (their OnOwnerThread wrappers from any thread) or before the background
// is attached to a live scene.
#pragma once

#include "Stage/AGController.h"
#include "Stage/AGModel.h"
#include "Stage/AGTrackEvent.h"

#include <cstdint>
#include <string>
#include <vector>

class AGLight;
class AGModelAnimation;
class AGSkin;
class AGSkinAnimation;
class FThreadCallQueue;

class AGBackground : public AGModelOwner {
public:
    // The model the stage restarts the crowd's animation on.
    static constexpr const char* k_crowdModel = "database/stage/gamestage/crowd_01.mdl";

    AGBackground() = default;
    virtual ~AGBackground();
    AGBackground(const AGBackground&) = delete;
    AGBackground& operator=(const AGBackground&) = delete;

    // Reads the scene file (the resource manager's prefix + path) and gets its models, skins,
    // animations and lights from the resource manager. Raises "Could not open file " for a
    // missing file and the format error for a malformed one; what was loaded before stays.
    virtual void loadScene(const std::string& path);
    // Reads the event file: `path` with its last four characters replaced by ".tev".
    virtual void loadEvents(const std::string& path);

    AGModel* findModel(std::uint32_t pathKey) override;
    AGModelAnimation* findModelAnimation(const std::string& name) const;
    // The light the scene takes; null when the scene file named none.
    AGLight* currentLight() const;
    // Gives every model, skin, skin animation, model animation and light back to the manager, in
    // that order, and empties the lists.
    void releaseAll();

    // One character per material: the tile of material i's first texture becomes 10 for "_", 11
    // for "$", else the character's digit (0 for any other). A longer text keeps its last
    // characters.
    void setCounterText(const std::string& modelName, const std::string& text);
    void showAllModels();
    void showModel(const std::string& modelName);
    void hideModel(const std::string& modelName);
    void setModelController(const std::string& modelName, AGController* controller);
    void setModelAnimation(const std::string& modelName, AGModelAnimation* animation, std::uint32_t start);
    void restartCrowd();

    // Any thread: the same on the drawing thread (AGOwnerThread.h). The text and names are copied.
    void showAllModelsOnOwnerThread();
    void showModelOnOwnerThread(const std::string& modelName);
    void hideModelOnOwnerThread(const std::string& modelName);
    void restartCrowdOnOwnerThread();
    void setModelControllerOnOwnerThread(const std::string& modelName, AGController* controller);
    void setModelAnimationOnOwnerThread(const std::string& modelName, AGModelAnimation* animation, std::uint32_t start);
    void setCounterTextOnOwnerThread(const std::string& modelName, const std::string& text);
    void releaseAllOnOwnerThread();
    // With the queue fetched by the caller: true when queued, false when run at once.
    bool setModelAnimationOnQueue(FThreadCallQueue* queue, const std::string& modelName, AGModelAnimation* animation,
                                  std::uint32_t start);
    bool setCounterTextOnQueue(FThreadCallQueue* queue, const std::string& modelName, const std::string& text);

    std::vector<AGLight*> m_lights;
    std::vector<AGModel*> m_models;
    std::vector<AGSkin*> m_skins;
    std::vector<AGModelAnimation*> m_modelAnimations;
    // The skins' animations, held to be given back with the skins.
    std::vector<AGSkinAnimation*> m_skinAnimations;
    AGTrackEvent m_events;
    AGController m_controller;
    std::uint32_t m_currentLight = 0;

private:
    // The named model, or null after a log line naming the edit.
    AGModel* editedModel(const std::string& modelName, const char* edit);
};
