// What the game screen asks of the 3D stage (the stage widget keyed 200 of its folder): cameras,
// animation groups, the podiums (counters and grumkin lights), and the view that holds the
// contestants' figures. The stage widget implements it; a screen whose folder gives no stage widget uses the
// quiet stage, which only remembers the counters' values.
//
// Threads: the application thread; the stage queues its scene changes to the drawing thread.
#pragma once

#include "Agnostic/Model/ContestantAvatarView.h"
#include "Agnostic/Model/ShowPodiums.h"
#include "Utilities/FDelegate.h"
#include "Utilities/FSharedPtr.h"

#include <array>
#include <cstdint>

class ShowStage {
public:
    // Animation groups and cameras the show names.
    enum Group : std::int32_t {
        k_lightBoxes = 0,
        k_backgrounds = 2,
        k_firstPodiumGlow = 3,  // 3, 4 and 5: seats 0, 1 and 2
        k_logo = 6,
        k_boardScreens = 7,
        k_background = 8,
    };
    static constexpr std::int32_t k_modeOnce = 2;
    static constexpr std::int32_t k_modePingPong = 7;
    static constexpr std::int32_t k_boardCamera = 0;
    static constexpr std::int32_t k_firstPodiumCamera = 4;  // 4, 5 and 6: seats 0, 1 and 2
    static constexpr std::int32_t k_wideCamera = 7;
    static constexpr std::int32_t k_questionCamera = 8;
    static constexpr std::int32_t k_counters = 12;

    virtual ~ShowStage() = default;
    // Rewinds the camera, plays it once and makes it current.
    virtual void playCameraOnce(std::int32_t camera) = 0;
    // Makes the camera current at its last frame.
    virtual void finishCameraMove(std::int32_t camera) = 0;
    virtual void restartGroup(std::int32_t group) = 0;
    virtual void resumeGroup(std::int32_t group) = 0;
    virtual void setGroupMode(std::int32_t group, std::int32_t mode) = 0;
    // The contestants' podiums: counters and grumkin lights.
    virtual ShowPodiums& podiums() = 0;
    // The view whose slots hold the contestants' figures; null when there is none.
    virtual ContestantAvatarView* avatarView() = 0;

    // The opening's and the next show's camera work; a stage without camera moves ends a move
    // as it starts. The current camera's end runs `end` once (an empty handle clears it).
    virtual void setCameraEndHandler(const FSharedPtr<FDelegate<void()>>& end) {
        if (end) end->invoke();
    }
    // Makes the camera current, rewound and held at its first frame.
    virtual void holdCameraAtStart(std::int32_t camera) { finishCameraMove(camera); }
    // Plays the current camera's move from its start, once.
    virtual void playCameraMove() {}
    // Makes the camera current and plays its move once backwards, from its end to its start.
    virtual void playCameraBackwards(std::int32_t camera) { finishCameraMove(camera); }
    virtual void showQuestionDisplays() {}
    virtual void resetGrumkinLights(std::int32_t) {}
};

// The stage of a screen without a stage widget: it shows nothing and keeps the counters.
class QuietStage final : public ShowStage, public ShowPodiums {
public:
    void playCameraOnce(std::int32_t camera) override { m_camera = camera; }
    void finishCameraMove(std::int32_t camera) override { m_camera = camera; }
    void restartGroup(std::int32_t) override {}
    void resumeGroup(std::int32_t) override {}
    void setGroupMode(std::int32_t, std::int32_t) override {}
    ShowPodiums& podiums() override { return *this; }
    void setSpinCounter(std::int32_t counter, std::int32_t value) override { set(counter, value); }
    void setCashCounter(std::int32_t counter, std::int32_t value) override { set(counter, value); }
    void removeGrumkinLight(std::int32_t) override {}
    ContestantAvatarView* avatarView() override { return nullptr; }

    // The value last written to a counter; -1 for none.
    std::int32_t counter(std::int32_t index) const {
        return index >= 0 && index < k_counters ? m_values[static_cast<std::size_t>(index)] : -1;
    }
    std::int32_t camera() const { return m_camera; }

private:
    void set(std::int32_t counter, std::int32_t value) {
        if (counter >= 0 && counter < k_counters) m_values[static_cast<std::size_t>(counter)] = value;
    }
    std::array<std::int32_t, k_counters> m_values{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::int32_t m_camera = -1;
};
