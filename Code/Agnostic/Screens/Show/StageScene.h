// StageScene: the game screen's 3D studio, a scene view (keyed 200 in the game screen's folder)
// that shows the stage set from "database/stage/gamestage/gmr_stage.dir": three podiums with
// their counters, grumkin lights and buttons, the audience, the board's screens and lights, the
// contestants' figures at the podiums (avatar slot n = seat n) and thirteen camera moves.
//
// Podium counters are numbered seat x 4 + k: k = 0 the winnings (with a dollar sign), 1 the
// spins of the question rounds, 2 the earned and 3 the passed spins of the big-board rounds. A
// counter has six cells; "_" is a blank cell.
//
// The show changes the stage through the operations below; the stage's nine animation groups
// (group(n)) are started, stopped and re-mooded by the game screen directly.
//
// Threads: the show's operations run on the application thread and change scene objects only
// through the stage's owner-thread twins; a podium press is carried out on the drawing thread
// (its state lives there). update, drawing and the set-up run on the drawing thread.
#pragma once

#include "Agnostic/Avatars/StageAnimationList.h"
#include "Agnostic/Model/GMRShowState.h"
#include "Agnostic/Model/ShowPodiums.h"
#include "Stage/SceneView.h"

#include <array>
#include <cstdint>
#include <string>

class AGController;
class AGDirectory;
class AGModelAnimation;

class StageScene : public SceneView, public ShowPodiums {
public:
    static constexpr std::int32_t k_cameras = 13;
    static constexpr int k_lightsPerSeat = 4;
    static constexpr int k_countersPerSeat = 4;
    static constexpr int k_groupCount = 9;
    static constexpr std::size_t k_counterCells = 6;
    static constexpr const char* k_directory = "database/stage/gamestage/";
    static constexpr const char* k_archivePath = "database/stage/gamestage/gmr_stage.dir";
    static constexpr const char* k_scenePath = "database/stage/gamestage/GMR_Stage.scn";
    static constexpr const char* k_questionDisplays = "database/stage/gamestage/stage_counter_all_display_spin.mdl";
    static constexpr const char* k_boardDisplays = "database/stage/gamestage/stage_counter_all_passed_earned.mdl";
    static constexpr const char* k_lightPosition = "database/stage/gamestage/light_position.mdl";

    // Counter kinds (k of seat x 4 + k).
    enum Counter : std::int32_t { k_cash = 0, k_questionSpins = 1, k_earnedSpins = 2, k_passedSpins = 3 };
    // Animation groups.
    enum Group : int {
        k_lightboxes = 0,
        k_crowd = 1,
        k_backgrounds = 2,
        k_glowSeat0 = 3,
        k_glowSeat1 = 4,
        k_glowSeat2 = 5,
        k_boardLogo = 6,
        k_boardScreens = 7,
        k_sceneBackground = 8,
    };

    StageScene();
    ~StageScene() override;

    // Drawing thread: places the figures and the light, advances the crowd and a press, then the
    // scene view's update.
    void update(std::int32_t now, std::int32_t elapsed) override;
    // The set-up: the screen file gave the widget its rectangle; loads the stage.
    void onScreenFilesLoaded() override;
    // The scene view's build step, here the whole load (once).
    void createRenderObject() override;
    // The per-frame hook of the game screen: nothing on the stage.
    void customHook() override {}

    // Builds scene, cameras, background and stage parts from the archive, shows the question
    // displays and sets the ready flag. Nothing when loaded already. Missing files raise the
    // stage reader's errors.
    using SceneView::load;  // the screen-file record's load
    virtual void load();
    // The thirteen cameras for the view rectangle.
    virtual void loadCameras();
    // The background from the scene file, attached and shown, its clock playing once.
    virtual void loadScene();
    // Grumkin light animations, the texture-animation groups, the crowd and the groups' modes.
    void loadStageParts();
    // The counter models, each showing six blank cells.
    void initCounters();
    // Adds the controller of each texture animation of the model's named material to a group;
    // a missing model or material (or a model without texture animations) adds nothing.
    void addMaterialAnimations(const std::string& model, const std::string& material, int group);

    // Application thread: counter texts (see spinCounterText, cashCounterText). A counter
    // number outside 0-11 changes nothing.
    void setSpinCounter(std::int32_t counter, std::int32_t value) override;
    void setCashCounter(std::int32_t counter, std::int32_t value) override;
    // Big-board displays: board mode, the passed/earned display shown, the backgrounds resumed.
    void showBoardDisplays();
    // Question displays: question mode, the spin display shown, the backgrounds restarted and
    // every board counter blanked.
    void showQuestionDisplays();
    // The seat's podium button goes down in step with its contestant's hit-the-button animation
    // (the figure's kit names it). A press still under way finishes first. Seats 0-2.
    void pressPodiumButton(std::int32_t seat);
    // Lights `count` more grumkin lights of the seat (lights past the fourth are counted only).
    void addGrumkinLights(std::int32_t count, std::int32_t seat);
    // Turns the seat's highest lit light off; nothing when none is lit.
    void removeGrumkinLight(std::int32_t seat) override;
    // Every light of the seat off.
    void resetGrumkinLights(std::int32_t seat);

    // Application thread: the show's camera work. Each makes the camera (0-12) current at once
    // (its end callback is then the one setCameraEndCallback sets) and queues the scene's
    // switch and the move: fly plays the move once from its start, fly back once from its end
    // to its start, cut shows its last frame, hold its first, both held. A number outside the
    // list changes nothing.
    void flyToCamera(std::int32_t camera);
    void flyBackFromCamera(std::int32_t camera);
    void cutToCamera(std::int32_t camera);
    void holdCameraAtStart(std::int32_t camera);

    // Drawing thread (or after a drain): what a counter (0-11) shows, one character a cell;
    // empty for another number or before the load.
    std::string counterShown(std::int32_t counter) const;

    // The spin text: "______" for -1, else the digits padded on the left with "_" to six.
    static std::string spinCounterText(std::int32_t value);
    // The cash text: "_____$" for -1, else "$" and the digits padded to six. The counter has six
    // cells and a longer text shows its last six characters, so "$" and six or more digits would
    // show a wrong amount (or a "$" among digits): an amount of six digits drops the sign and a
    // larger one shows 999999, the most the counter can show.
    static std::string cashCounterText(std::int32_t value);
    // The press animation of a kit at a seat: "database/stage/gamestage/anmbutton/" + the kit's
    // stem (the file name without "Kit_" and ".xml") + "_0" + (seat + 1) + "_board.anm" or
    // "_questions.anm". Empty for a path without a kit file name ("NULL", empty).
    static std::string pressAnimationName(const std::string& kitPath, std::int32_t seat, bool board);
    // The model paths of a counter (0-11), a seat's button and a seat's light (1-4).
    static std::string counterModel(std::int32_t counter);
    static std::string buttonModel(std::int32_t seat);
    static std::string lightModel(std::int32_t seat, std::int32_t light);

    StageAnimationList& group(int index) { return m_groups[static_cast<std::size_t>(index)]; }
    std::uint8_t boardMode() const { return m_boardMode; }
    // Application thread: the lights the show has lit on a seat.
    std::uint32_t litLights(std::int32_t seat) const;
    // Drawing thread (or after a drain): whether a press is under way, and its seat.
    bool pressPending() const { return m_pressController != nullptr; }
    std::int32_t pendingSeat() const { return m_pendingSeat; }
    const AGModelAnimation* pressAnimation() const { return m_pressAnimation; }

private:
    // Drawing thread: the press itself (the animation already named by the caller).
    void startPress(std::int32_t seat, std::string animation);
    // Drawing thread: the press under way ends: its button back to its idle movement on the
    // stage's clock, its controller deleted, its animation released.
    void finishPress();
    void showCounterText(std::int32_t counter, const std::string& text);
    // Makes the camera current (false when there is no such camera).
    bool makeCameraCurrent(std::int32_t camera);

    std::array<StageAnimationList, k_groupCount> m_groups;
    std::uint8_t m_boardMode = 0;
    std::array<std::uint32_t, GMRShowState::k_seats> m_litLights{};
    AGController* m_crowdController = nullptr;
    AGController* m_pressController = nullptr;
    std::string m_pendingButtonModel;
    std::int32_t m_pendingSeat = -1;
    AGModelAnimation* m_pressAnimation = nullptr;
    std::array<AGModelAnimation*, GMRShowState::k_seats * k_lightsPerSeat> m_grumkinUp{};
    std::array<AGModelAnimation*, GMRShowState::k_seats * k_lightsPerSeat> m_grumkinDefault{};
    std::array<std::string, GMRShowState::k_seats * k_countersPerSeat> m_counterModels;
    // The idle animations the buttons get back after a press (loaded with a seat's first press).
    std::array<AGModelAnimation*, GMRShowState::k_seats> m_buttonIdle{};
};
