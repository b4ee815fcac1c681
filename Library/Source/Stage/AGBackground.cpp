/*
 * Loads a stage background from a scene file and keeps what it gets from the resource manager in
 * one list per kind, so that everything can be given back together. The loaded models start out on
 * the background's own controller, which takes its timing and events from the scene file or,
 * later, from a separate event file. After loading, single models are edited by name: the name is
 * hashed and matched against the models' path keys, and an unknown name is logged and otherwise
 * ignored. The OnOwnerThread methods route these edits through the stage's call queue.
 */
#include "Stage/AGBackground.h"

#include "Stage/AGLight.h"
#include "Stage/AGMaterial.h"
#include "Stage/AGOwnerThread.h"
#include "Stage/AGSceneFile.h"
#include "Stage/AGSkin.h"
#include "Stage/AGTexture.h"
#include "Stage/PCEngine.h"
#include "Utilities/FDebug.h"
#include "Utilities/FLog.h"

#include <cctype>

namespace {

// The controller's timing from a frame count and rate (a rate the readers checked).
void setTiming(AGController& controller, float frames, float fps) {
    // The end time needs m_msPerFrame, so that is set first. For 50 frames at 25 per second: last
    // frame 49, 40 ms per frame, end just under 2000 ms.
    controller.m_lastFrame = frames - 1.0f;
    controller.m_fps = fps;
    controller.m_msPerFrame = 1000.0f / fps;
    controller.m_endTime = frames * controller.m_msPerFrame - 0.0001f;
}

}  // namespace

AGBackground::~AGBackground() { releaseAll(); }

// The scene file is read in full before releaseAll, so if opening or reading throws, the
// background held so far stays whole. Models are loaded before skins and animations because those
// records refer to their model by name.
void AGBackground::loadScene(const std::string& path) {
    AGResourceManager& manager = *AGResourceManager::instance();
    std::unique_ptr<AGFile> file = AGResourceManager::openFile(manager.pathPrefix() + path);
    AGSceneFile scene;
    scene.read(*file);
    file.reset();

    // What was held before goes back first; on a failure below, whatever was got so far stays
    // listed and goes back with releaseAll.
    releaseAll();
    // An index left from the previous background could lie beyond the new list of lights.
    m_currentLight = 0;
    for (const std::string& name : scene.models) {
        auto* model = static_cast<AGModel*>(manager.get(name, nullptr, ResourceKind::model));
        m_models.push_back(model);
        model->m_owner = this;
        // All models share one controller and so run on one clock, until setModelController gives
        // a model another.
        model->setController(&m_controller);
    }
    m_events = scene.events;
    setTiming(m_controller, scene.frames, scene.fps);
    for (const AGSceneFile::Skin& record : scene.skins) {
        // The lookup searches the models listed just above, not the resource manager.
        AGModel* model = findModel(hashAGName(record.model));
        auto* skin = static_cast<AGSkin*>(manager.get(record.skin, nullptr, ResourceKind::skin));
        m_skins.push_back(skin);
        auto* animation =
            static_cast<AGSkinAnimation*>(manager.get(record.animation, nullptr, ResourceKind::skinAnimation));
        // The skin's animation belongs to the skin's clock; the list keeps it for releaseAll.
        m_skinAnimations.push_back(animation);
        model->m_skin = skin;
        setSkinAnimation(*skin, *animation);
    }
    for (const AGSceneFile::Animation& record : scene.animations) {
        AGModel* model = findModel(hashAGName(record.model));
        auto* animation =
            static_cast<AGModelAnimation*>(manager.get(record.animation, nullptr, ResourceKind::modelAnimation));
        m_modelAnimations.push_back(animation);
        model->m_animation = animation;
    }
    for (const std::string& name : scene.lights)
        m_lights.push_back(static_cast<AGLight*>(manager.get(name, nullptr, ResourceKind::light)));
    // Started last, once the events and timing are in place and all resources are loaded.
    m_controller.startFromEvents(m_events);
}

// The last four characters of the path are replaced, whatever they are: "a/b.xyz" becomes
// "a/b.tev", and a path shorter than four characters becomes just ".tev". The path is otherwise
// used as given, without the prefix that loadScene adds. Only events and timing change; the models
// and the other lists stay.
void AGBackground::loadEvents(const std::string& path) {
    const std::string eventPath = (path.size() >= 4 ? path.substr(0, path.size() - 4) : std::string()) + ".tev";
    std::unique_ptr<AGFile> file = AGResourceManager::openFile(eventPath);
    AGEventFile events;
    events.read(*file);
    m_events = events.events;
    m_controller.startFromEvents(m_events);
    m_controller.m_endTime = events.frames * m_controller.m_msPerFrame - 0.0001f;
    m_controller.m_lastFrame = events.frames - 1.0f;
    m_controller.m_fps = events.fps;
    m_controller.m_msPerFrame = 1000.0f / events.fps;
    if (m_controller.m_lastFrame != 0.0f)
        m_controller.m_endTime = (m_controller.m_lastFrame + 1.0f) * m_controller.m_msPerFrame - 0.0001f;
}

// Compares hashes, not names. If several models have the same key, the one listed first is found;
// null means none has it.
AGModel* AGBackground::findModel(std::uint32_t pathKey) {
    for (AGModel* model : m_models)
        if (model->m_pathKey == pathKey) return model;
    return nullptr;
}

// Searches only the animations that came with the scene file. One passed to setModelAnimation is
// not added to this list.
AGModelAnimation* AGBackground::findModelAnimation(const std::string& name) const {
    const std::uint32_t key = hashAGName(name);
    for (AGModelAnimation* animation : m_modelAnimations)
        if (animation->m_pathKey == key) return animation;
    return nullptr;
}

// Null when there are no lights, as after releaseAll, or when the index lies past the end.
AGLight* AGBackground::currentLight() const {
    return m_currentLight < m_lights.size() ? m_lights[m_currentLight] : nullptr;
}

// Each get put one entry in a list, so a resource named twice is also released twice, matching its
// gets. Emptying the lists lets this run again, as it does on a reload and then in the destructor,
// without giving anything back twice. Events, controller timing and the light index are left as
// they were.
void AGBackground::releaseAll() {
    AGResourceManager* manager = AGResourceManager::instance();
    if (manager) {
        for (AGModel* model : m_models) manager->release(model);
        for (AGSkin* skin : m_skins) manager->release(skin);
        for (AGSkinAnimation* animation : m_skinAnimations) manager->release(animation);
        for (AGModelAnimation* animation : m_modelAnimations) manager->release(animation);
        for (AGLight* light : m_lights) manager->release(light);
    }
    m_models.clear();
    m_skins.clear();
    m_skinAnimations.clear();
    m_modelAnimations.clear();
    m_lights.clear();
}

// `edit` serves only the log line. Callers take null as the sign to do nothing.
AGModel* AGBackground::editedModel(const std::string& modelName, const char* edit) {
    AGModel* model = findModel(hashAGName(modelName));
    if (!model) F_LOG(Dev) << "stage background: " << edit << " of " << modelName.c_str() << ", which it does not hold";
    return model;
}

// Material i shows character i. Text that is too long loses its front: "12345" on three cells
// shows "345". Text that is too short leaves the remaining cells on their old tiles: "7" on three
// cells changes only the first, so a caller who wants them all changed must pad the text.
void AGBackground::setCounterText(const std::string& modelName, const std::string& text) {
    AGModel* model = editedModel(modelName, "counter text");
    if (!model) return;
    const std::size_t cells = model->m_materials.size();
    const std::string shown = text.size() > cells ? text.substr(text.size() - cells) : text;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const AGMaterial* material = model->m_materials[i];
        // A cell without a first texture is passed over but still uses up its character, so later
        // digits keep their places.
        if (!material || material->m_textures.empty() || !material->m_textures[0]) continue;
        const char c = shown[i];
        // Digits map to tiles 0 to 9, and a character not listed here falls back to tile 0, the
        // same as '0'. The cast is needed because std::isdigit is undefined for negative values,
        // which a plain char may hold.
        const std::uint32_t tile = c == '_'                                      ? 10u
                                   : c == '$'                                    ? 11u
                                   : std::isdigit(static_cast<unsigned char>(c)) ? static_cast<std::uint32_t>(c - '0')
                                                                                 : 0u;
        material->m_textures[0]->setTile(tile);
    }
}

void AGBackground::showAllModels() {
    for (AGModel* model : m_models) model->setVisible(true);
}

void AGBackground::showModel(const std::string& modelName) {
    if (AGModel* model = editedModel(modelName, "show")) model->setVisible(true);
}

void AGBackground::hideModel(const std::string& modelName) {
    if (AGModel* model = editedModel(modelName, "hide")) model->setVisible(false);
}

// Takes the model off the clock it shares with the rest of the background, unless the controller
// passed is that same one.
void AGBackground::setModelController(const std::string& modelName, AGController* controller) {
    if (AGModel* model = editedModel(modelName, "controller")) model->setController(controller);
}

// The animation is not entered in m_modelAnimations, so releaseAll does not give it back.
void AGBackground::setModelAnimation(const std::string& modelName, AGModelAnimation* animation, std::uint32_t start) {
    if (AGModel* model = editedModel(modelName, "animation")) model->setModelAnimation(animation, start, false);
}

// A background without a model of this name only logs the request.
void AGBackground::restartCrowd() {
    if (AGModel* model = editedModel(k_crowdModel, "crowd restart")) model->startAnimation();
}

void AGBackground::showAllModelsOnOwnerThread() { callStageOnOwnerThread(this, &AGBackground::showAllModels); }

// The name is looked up when the call runs, not when it is queued, so it is matched against the
// models held at that time.
void AGBackground::showModelOnOwnerThread(const std::string& modelName) {
    callStageOnOwnerThread(this, &AGBackground::showModel, modelName);
}

void AGBackground::hideModelOnOwnerThread(const std::string& modelName) {
    callStageOnOwnerThread(this, &AGBackground::hideModel, modelName);
}

void AGBackground::restartCrowdOnOwnerThread() { callStageOnOwnerThread(this, &AGBackground::restartCrowd); }

// The controller is passed as a pointer and must still exist when the call runs.
void AGBackground::setModelControllerOnOwnerThread(const std::string& modelName, AGController* controller) {
    callStageOnOwnerThread(this, &AGBackground::setModelController, modelName, controller);
}

void AGBackground::setModelAnimationOnOwnerThread(const std::string& modelName, AGModelAnimation* animation,
                                                  std::uint32_t start) {
    // The result is dropped; callers who need it use the OnQueue form.
    setModelAnimationOnQueue(stageCallQueue(), modelName, animation, start);
}

void AGBackground::setCounterTextOnOwnerThread(const std::string& modelName, const std::string& text) {
    setCounterTextOnQueue(stageCallQueue(), modelName, text);
}

// An edit by name that runs after this finds no model and only logs.
void AGBackground::releaseAllOnOwnerThread() { callStageOnOwnerThread(this, &AGBackground::releaseAll); }

// Without a queue the edit is made at once on the calling thread. The false returned then means
// that nothing was queued, not that the edit failed.
bool AGBackground::setModelAnimationOnQueue(FThreadCallQueue* queue, const std::string& modelName,
                                            AGModelAnimation* animation, std::uint32_t start) {
    if (!queue) {
        setModelAnimation(modelName, animation, start);
        return false;
    }
    return callOnOwnerThread(*queue, this, &AGBackground::setModelAnimation, modelName, animation, start);
}

// Treats a null queue as setModelAnimationOnQueue does. The text is cut to the number of cells
// only when setCounterText runs, so it is fitted to the model found then.
bool AGBackground::setCounterTextOnQueue(FThreadCallQueue* queue, const std::string& modelName,
                                         const std::string& text) {
    if (!queue) {
        setCounterText(modelName, text);
        return false;
    }
    return callOnOwnerThread(*queue, this, &AGBackground::setCounterText, modelName, text);
}
