/*
 * Passes the show's stage calls on to one StageScene. A caller starts with over(), which accepts a
 * widget only if it really is a StageScene; the constructor then loads the set, and camera, podium
 * and display calls go through unchanged. Group calls are checked first, because the scene's
 * group() indexes its array without a range test.
 */
#include "Agnostic/Screens/Show/StageSceneAdapter.h"

#include "Agnostic/Screens/Show/StageScene.h"

namespace {

// The upper bound is exclusive: with nine groups, 8 passes while 9 and -1 do not.
bool validGroup(std::int32_t group) { return group >= 0 && group < StageScene::k_groupCount; }

}  // namespace

std::unique_ptr<StageSceneAdapter> StageSceneAdapter::over(const FSceneObject2DRef& widget, GMRGameModel& model) {
    // A null pointer fails the cast just as another widget class does, so both give null.
    auto* scene = dynamic_cast<StageScene*>(widget.get());
    if (!scene) return nullptr;
    return std::make_unique<StageSceneAdapter>(widget, *scene, model);
}

// m_scene is a bare reference, so the handle copied into m_hold keeps the widget alive. m_avatars
// is declared last and so is destroyed before that handle.
StageSceneAdapter::StageSceneAdapter(const FSceneObject2DRef& widget, StageScene& scene, GMRGameModel& model)
    : m_scene(scene), m_hold(widget), m_avatars(scene, model) {
    // The screen's folder gives the widget its rectangle; the set is loaded here, once, before
    // the show puts figures into its slots.
    m_scene.createRenderObject();
}

StageSceneAdapter::~StageSceneAdapter() = default;

void StageSceneAdapter::playCameraOnce(std::int32_t camera) { m_scene.flyToCamera(camera); }

void StageSceneAdapter::finishCameraMove(std::int32_t camera) { m_scene.cutToCamera(camera); }

void StageSceneAdapter::holdCameraAtStart(std::int32_t camera) { m_scene.holdCameraAtStart(camera); }

void StageSceneAdapter::playCameraBackwards(std::int32_t camera) { m_scene.flyBackFromCamera(camera); }

void StageSceneAdapter::playCameraMove() { m_scene.playCameraMove(); }

bool StageSceneAdapter::cameraEndAwaited() const { return m_scene.cameraEndAwaited(); }

void StageSceneAdapter::setCameraEndHandler(const FSharedPtr<FDelegate<void()>>& end) {
    m_scene.setCameraEndCallback(end.get());
}

void StageSceneAdapter::restartGroup(std::int32_t group) {
    if (validGroup(group)) m_scene.group(group).restart();
}

void StageSceneAdapter::resumeGroup(std::int32_t group) {
    if (validGroup(group)) m_scene.group(group).resume();
}

void StageSceneAdapter::setGroupMode(std::int32_t group, std::int32_t mode) {
    if (validGroup(group)) m_scene.group(group).setMode(static_cast<std::uint32_t>(mode));
}

// The scene is itself a ShowPodiums, so calls made through this reference reach it directly.
ShowPodiums& StageSceneAdapter::podiums() { return m_scene; }

void StageSceneAdapter::showQuestionDisplays() { m_scene.showQuestionDisplays(); }

void StageSceneAdapter::showBoardDisplays() { m_scene.showBoardDisplays(); }

void StageSceneAdapter::pressPodiumButton(std::int32_t seat) { m_scene.pressPodiumButton(seat); }

void StageSceneAdapter::addGrumkinLights(std::int32_t count, std::int32_t seat) {
    m_scene.addGrumkinLights(count, seat);
}

void StageSceneAdapter::resetGrumkinLights(std::int32_t seat) { m_scene.resetGrumkinLights(seat); }
