// StageSceneAdapter: the 3D stage widget as the game screen's stage. It forwards the show's
// stage operations to the StageScene it wraps (whose podiums are the stage's) and keeps the view through which the game model builds the
// contestants' figures in the stage's avatar slots (slot n = seat n).
//
// Threads: the application thread, like the game screen that owns it; the stage queues its scene
// changes to the drawing thread.
#pragma once

#include "Agnostic/Avatars/ContestantAvatars.h"
#include "Agnostic/Screens/Show/ShowStage.h"
#include "Graph/FSceneObject2D.h"
#include "Utilities/FDelegate.h"
#include "Utilities/FSharedPtr.h"

#include <cstdint>
#include <memory>

class GMRGameModel;
class StageScene;

class StageSceneAdapter final : public ShowStage {
public:
    // The adapter of a stage widget, which it holds for as long as it lives and loads when it
    // is not loaded yet (the stage reader's errors pass on); null when the widget is not the
    // stage.
    static std::unique_ptr<StageSceneAdapter> over(const FSceneObject2DRef& widget, GMRGameModel& model);
    StageSceneAdapter(const FSceneObject2DRef& widget, StageScene& scene, GMRGameModel& model);
    ~StageSceneAdapter() override;
    StageSceneAdapter(const StageSceneAdapter&) = delete;
    StageSceneAdapter& operator=(const StageSceneAdapter&) = delete;

    void playCameraOnce(std::int32_t camera) override;
    void finishCameraMove(std::int32_t camera) override;
    // Groups 0-8 of the stage; another number changes nothing.
    void restartGroup(std::int32_t group) override;
    void resumeGroup(std::int32_t group) override;
    void setGroupMode(std::int32_t group, std::int32_t mode) override;
    ShowPodiums& podiums() override;
    ContestantAvatarView* avatarView() override { return &m_avatars; }

    // The rest of the stage's show operations (see StageScene).
    // The current camera's end runs `end` once; an empty handle clears it.
    void setCameraEndHandler(const FSharedPtr<FDelegate<void()>>& end) override;
    void holdCameraAtStart(std::int32_t camera) override;
    void playCameraBackwards(std::int32_t camera) override;
    // Plays the current camera's move from its start, once.
    void playCameraMove() override;
    void showQuestionDisplays() override;
    void showBoardDisplays();
    void pressPodiumButton(std::int32_t seat);
    void addGrumkinLights(std::int32_t count, std::int32_t seat);
    void resetGrumkinLights(std::int32_t seat) override;
    // Whether the current camera's end callback waits for its move to end.
    bool cameraEndAwaited() const;

    StageScene& scene() const { return m_scene; }

private:
    StageScene& m_scene;
    FSceneObject2DRef m_hold;
    SceneViewAvatars m_avatars;
};
