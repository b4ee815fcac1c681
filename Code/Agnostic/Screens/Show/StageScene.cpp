/*
 * Builds the show's 3D stage and changes it on request. load() attaches the stage archive, makes
 * the cameras and the background, binds the crowd and the texture animations to controllers in
 * groups and blanks the counters; it sets m_initialised last, and camera changes, presses and the
 * frame's own work wait for that flag. Later requests turn a seat, counter or camera number into a
 * model or array index and pass the change to the scene's owner thread. A podium press runs over
 * several calls: the name is chosen by the caller, startPress() binds a controller of its own,
 * update() steps it, and finishPress() puts the idle movement back.
 */
#include "Agnostic/Screens/Show/StageScene.h"

#include "Agnostic/Avatars/AvatarAssembly.h"
#include "Agnostic/Avatars/SceneSetUp.h"
#include "Agnostic/Model/GMRGameModel.h"
#include "Agnostic/Model/StageManager.h"
#include "Stage/AGAvatar.h"
#include "Stage/AGBackground.h"
#include "Stage/AGCamera.h"
#include "Stage/AGController.h"
#include "Stage/AGMaterial.h"
#include "Stage/AGModel.h"
#include "Stage/AGOwnerThread.h"
#include "Stage/AGResource.h"
#include "Stage/AGScene.h"
#include "Stage/AGSkin.h"
#include "Stage/AGTexture.h"
#include "Utilities/FDebug.h"

#include <memory>
#include <utility>

namespace {

std::string stagePath(const std::string& name) { return std::string(StageScene::k_directory) + name; }

// Seats count from 0 but the files from 1: seat 0 gives "01", seat 2 gives "03". The zero is fixed
// text, so the number has two digits just for seats up to 8.
std::string seatNumber(std::int32_t seat) { return "0" + std::to_string(seat + 1); }

bool validSeat(std::int32_t seat) { return seat >= 0 && seat < GMRShowState::k_seats; }

// The idle movement of a seat's podium button.
std::string buttonIdleAnimation(std::int32_t seat) {
    return stagePath("stage_counter_" + seatNumber(seat) + "_button_top.anm");
}

// Raises when there is no manager, so that loading code can use the result without a check. Code
// that gives resources back at the end of the view's life goes through releaseResource() instead,
// which lets a missing manager pass.
AGResourceManager& resources() {
    AGResourceManager* manager = AGResourceManager::instance();
    if (!manager) F_RAISE(3, "No 3D resource manager");
    return *manager;
}

// The cast is unchecked: it relies on the resource kind passed to get(), and the two must change
// together. What is loaded here is given back through releaseResource() or, for a finished press,
// release().
AGModelAnimation* loadModelAnimation(const std::string& path) {
    return static_cast<AGModelAnimation*>(resources().get(path, nullptr, ResourceKind::modelAnimation));
}

// Gives a resource back on the drawing thread: at once there, else after the calls queued
// before it.
void releaseResource(AGResource* resource) {
    // Null is allowed, so the destructor can pass slots that were never filled, such as the idle
    // movement of a seat whose button was not pressed.
    if (!resource) return;
    if (AGResourceManager* manager = AGResourceManager::instance()) manager->releaseOnOwnerThread(resource);
}

// The position in this table is the camera number used by the camera calls, so the order is fixed.
// It needs one name for each of k_cameras: a missing one would leave a null pointer for
// loadCameras() to make a string from.
const char* const k_cameraNames[StageScene::k_cameras] = {
    "cam_audience",     "cam_audience_p_01", "cam_audience_p_02", "cam_audience_p_03", "cam_board_p_01",
    "cam_board_p_02",   "cam_board_p_03",    "camera_board",      "cam_side",          "cam_zoomout_p_02",
    "cam_grumkin_p_01", "cam_grumkin_p_02",  "cam_grumkin_p_03"};

// A name the scene does not hold is passed over in loadStageParts(), so this list may be longer
// than the crowd of a given scene.
const char* const k_crowdModels[] = {"crowd_01.mdl", "crowd_02.mdl", "crowd_04.mdl", "crowd_05.mdl",
                                     "crowd_07.mdl", "crowd_09.mdl", "crowd_13.mdl", "crowd_14.mdl",
                                     "crowd_15.mdl", "crowd_18.mdl", "crowd_19.mdl", "crowd_23.mdl",
                                     "crowd_28.mdl", "crowd_29.mdl", "crowd_31.mdl", "crowd_32.mdl"};

// One row ties the animations of one material on one model to a group. A model may have several
// rows, as board_screen.mdl does, and a group gathers controllers from many models.
struct MaterialGroup {
    const char* model;
    const char* material;
    int group;
};

// The texture animations the show switches together, by group.
const MaterialGroup k_materialGroups[] = {
    {"board_lightboxes_yellow.mdl", "lightboxes_yellow_anim.mat", StageScene::k_lightboxes},
    {"stage_lightboxes_yellow.mdl", "lightboxes_yellow_anim.mat", StageScene::k_lightboxes},
    {"board_lighboxes_pink.mdl", "lighboxes_pink_anim.mat", StageScene::k_lightboxes},
    {"stage_lightboxes_pink.mdl", "lighboxes_pink_anim.mat", StageScene::k_lightboxes},
    {"board_lightboxes_orange.mdl", "lightboxes_orange_anim.mat", StageScene::k_lightboxes},
    {"stage_lightboxes_orange.mdl", "lightboxes_orange_anim.mat", StageScene::k_lightboxes},
    {"background_bottom.mdl", "bg_blue_red_bottom.mat", StageScene::k_backgrounds},
    {"background_top.mdl", "bg_blue_red_bottom.mat", StageScene::k_backgrounds},
    {"background_bottom01.mdl", "bg_blue_red_top.mat", StageScene::k_backgrounds},
    {"background_top01.mdl", "bg_blue_red_top.mat", StageScene::k_backgrounds},
    {"background_spottexture_lilac_orange_big.mdl", "background_spottexture_lilac_orange_big.mat",
     StageScene::k_backgrounds},
    {"bgaudiencetiles.mdl", "bgtilesbluered.mat", StageScene::k_backgrounds},
    {"stage_counter_01_neon_glow.mdl", "neon_glow_01.mat", StageScene::k_glowSeat0},
    {"stage_counter_02_neon_glow.mdl", "neon_glow_02.mat", StageScene::k_glowSeat1},
    {"stage_counter_03_neon_glow.mdl", "neon_glow_03.mat", StageScene::k_glowSeat2},
    {"board_logo.mdl", "board_logo_word_01.mat", StageScene::k_boardLogo},
    {"board_logo_small_01.mdl", "board_logo_word_02.mat", StageScene::k_boardLogo},
    {"board_logo_small_02.mdl", "board_logo_word_03.mat", StageScene::k_boardLogo},
    {"board_logo_small_03.mdl", "board_logo_word_01.mat", StageScene::k_boardLogo},
    {"board_screen.mdl", "board_screen_0001.mat", StageScene::k_boardScreens},
    {"board_screen.mdl", "board_screen_0002.mat", StageScene::k_boardScreens},
    {"board_screen.mdl", "board_screen_0003.mat", StageScene::k_boardScreens},
    {"board_screen.mdl", "board_screen_0004.mat", StageScene::k_boardScreens},
    {"board_screen.mdl", "board_screen_0005.mat", StageScene::k_boardScreens},
    {"board_screen.mdl", "board_screen_0006.mat", StageScene::k_boardScreens},
    {"board_screen.mdl", "board_screen_0007.mat", StageScene::k_boardScreens},
};

// Detaches the archive from the manager when the load leaves, also through an error.
class AttachedArchive {
public:
    // The archive is loaded before the manager is pointed at it. If the load throws, the
    // destructor does not run, but the manager has not been given the archive either.
    explicit AttachedArchive(AGResourceManager& manager) : m_manager(manager) {
        m_archive.load(manager.pathPrefix() + StageScene::k_archivePath);
        m_manager.setDirectory(&m_archive);
    }
    // The body of a destructor runs before the members go, so the manager lets go of the archive
    // while it still exists.
    ~AttachedArchive() { m_manager.setDirectory(nullptr); }
    // A copy would detach the manager a second time, when the archive of the other object may
    // still be needed.
    AttachedArchive(const AttachedArchive&) = delete;
    AttachedArchive& operator=(const AttachedArchive&) = delete;

private:
    AGResourceManager& m_manager;
    AGDirectory m_archive;
};

}  // namespace

StageScene::StageScene() = default;

StageScene::~StageScene() {
    // Presses still queued for this view must not run.
    untrack();
    if (m_initialised.load()) {
        // The models bound to these controllers go with the background, deleted after them on
        // the drawing thread: the controllers go on that thread too, in queue order.
        deleteObjectOnOwnerThread(m_crowdController);
        m_crowdController = nullptr;
        deleteObjectOnOwnerThread(m_pressController);
        m_pressController = nullptr;
        // Just the animations loaded by this class are given back. Those in m_grumkinDefault were
        // read from the models and not requested from the manager, so they are left alone.
        for (AGModelAnimation*& animation : m_grumkinUp) {
            releaseResource(animation);
            animation = nullptr;
        }
        for (AGModelAnimation*& animation : m_buttonIdle) {
            releaseResource(animation);
            animation = nullptr;
        }
        releaseResource(std::exchange(m_pressAnimation, nullptr));
    }
}

// Right-aligns the number in the counter's cells, with '_' for an empty cell; -1 means blank. For
// four cells, 7 gives "___7" and -25 gives "__25", as the sign is dropped. A number with more
// digits than cells is returned whole, unlike in cashCounterText().
std::string StageScene::spinCounterText(std::int32_t value) {
    if (value == -1) return std::string(k_counterCells, '_');
    // Widened to 64 bits before the negation, because the lowest 32-bit value has no positive
    // counterpart in 32 bits.
    std::string digits = std::to_string(value < 0 ? -static_cast<std::int64_t>(value) : value);
    if (digits.size() < k_counterCells) digits.insert(0, k_counterCells - digits.size(), '_');
    return digits;
}

// As the spin text, but with a dollar sign while a cell is left for it, and the sign stays in the
// last cell when the value is -1.
std::string StageScene::cashCounterText(std::int32_t value) {
    if (value == -1) return std::string(k_counterCells - 1, '_') + "$";
    const std::string digits = std::to_string(value < 0 ? -static_cast<std::int64_t>(value) : value);
    std::string text;
    // The sign gives way to the digits, and a number too long for the counter shows as nines. For
    // four cells: 50 gives "_$50", 999 gives "$999", 1234 gives "1234" and 12345 gives "9999".
    if (digits.size() < k_counterCells) text = "$" + digits;
    else if (digits.size() == k_counterCells) text = digits;
    else text = std::string(k_counterCells, '9');
    if (text.size() < k_counterCells) text.insert(0, k_counterCells - text.size(), '_');
    return text;
}

// Takes the figure's part of the name out of its kit path. With "kits/Kit_Bob.xml", seat 1 and the
// board shown, the stem is "Bob" and the file is "anmbutton/Bob_02_board.anm" under the stage
// directory. An empty result means that there is no press movement, and startPress() relies on
// that.
std::string StageScene::pressAnimationName(const std::string& kitPath, std::int32_t seat, bool board) {
    const std::size_t slash = kitPath.find_last_of('/');
    const std::string file = slash == std::string::npos ? kitPath : kitPath.substr(slash + 1);
    // "Kit_" + at least one character + ".xml".
    if (file.size() <= 8) return {};
    // Cuts four characters at each end by length alone; the prefix and the extension are not
    // compared. "Kit_Bob.xml" has 11 characters, so 3 are kept from position 4.
    const std::string stem = file.substr(4, file.size() - 8);
    return stagePath("anmbutton/") + stem + "_" + seatNumber(seat) + (board ? "_board.anm" : "_questions.anm");
}

// Counters are numbered seat by seat: the quotient is the seat, the remainder the kind. With four
// per seat, counter 6 is seat 1, kind 2, which gives "stage_counter_02_display_bottom_01.mdl". The
// number is not checked here, so callers must keep it in range.
std::string StageScene::counterModel(std::int32_t counter) {
    static const char* const kinds[k_countersPerSeat] = {"display_cash_01", "display_bottom_02", "display_bottom_01",
                                                         "display_bottom_03"};
    return stagePath("stage_counter_" + seatNumber(counter / k_countersPerSeat) + "_" +
                     kinds[counter % k_countersPerSeat] + ".mdl");
}

std::string StageScene::buttonModel(std::int32_t seat) {
    return stagePath("stage_counter_" + seatNumber(seat) + "_button_top.mdl");
}

// Lights count from 1, as in the file names, while seats count from 0. The arrays of light
// animations therefore use light - 1.
std::string StageScene::lightModel(std::int32_t seat, std::int32_t light) {
    return stagePath("stage_counter_" + seatNumber(seat) + "_grumkin_0" + std::to_string(light) + ".mdl");
}

std::uint32_t StageScene::litLights(std::int32_t seat) const {
    return validSeat(seat) ? m_litLights[static_cast<std::size_t>(seat)] : 0;
}

// --- Loading ---

void StageScene::onScreenFilesLoaded() {
    // The base class finishes its own part first; load() then builds the stage on top of it.
    FCustomWidget::onScreenFilesLoaded();
    load();
}

// A second way into load(). Whichever of the two calls comes first builds the stage, and the later
// one returns at the flag.
void StageScene::createRenderObject() { load(); }

// The order matters: the stage parts are looked up in the background that loadScene() attaches,
// and showQuestionDisplays() blanks counters through the model names that initCounters() stores.
void StageScene::load() {
    if (m_initialised.load()) return;
    beginSceneSetUp(*this, k_cameras);
    m_litLights = {};
    {
        // Lives just for this block, so the manager stops using the archive before the stage is
        // declared ready. What is loaded later, such as the press movements, does not come through
        // this attachment.
        AttachedArchive archive(resources());
        loadCameras();
        loadScene();
        loadStageParts();
        initCounters();
        showQuestionDisplays();
    }
    // Set last: until then makeCameraCurrent() and pressPodiumButton() refuse, so a half-built
    // stage is not moved. An error during the load leaves it false.
    m_initialised.store(true);
}

void StageScene::loadCameras() {
    // Fills the paths first, because the base class loads the cameras from them.
    for (std::int32_t number = 0; number < k_cameras; ++number)
        m_cameraPaths[number] = stagePath(std::string(k_cameraNames[number]) + ".cam");
    SceneView::loadCameras();
}

void StageScene::loadScene() {
    attachSceneBackground(*this, k_scenePath, true);
    // The background's main clock plays once. finishPress() later binds a button to this same
    // controller.
    callStageOnOwnerThread(&m_background->m_controller, &AGController::setMode,
                           static_cast<std::uint32_t>(AGController::k_playOnce));
}

void StageScene::loadStageParts() {
    for (std::int32_t seat = 0; seat < GMRShowState::k_seats; ++seat)
        for (std::int32_t light = 1; light <= k_lightsPerSeat; ++light) {
            // Seats and lights share one flat array. With three lights per seat, seat 1 and light
            // 2 would have index 1 * 3 + 2 - 1 = 4. The same formula is used wherever a light is
            // switched.
            const auto index = static_cast<std::size_t>(seat * k_lightsPerSeat + light - 1);
            const std::string stem = "stage_counter_" + seatNumber(seat) + "_grumkin_0" + std::to_string(light);
            // Loaded ahead for each light, so that lighting one during the show just switches
            // animations.
            m_grumkinUp[index] = loadModelAnimation(stagePath(stem + "_up.anm"));
            AGModel* model = m_background->findModel(hashAGName(lightModel(seat, light)));
            // The grumkin lights are required: a missing model stops the load, whereas a missing
            // crowd model or material is skipped.
            if (!model) F_RAISE(15, "Could not find model " << lightModel(seat, light));
            // Remembers the animation the model came with; putting it back is how a light is taken
            // away again.
            m_grumkinDefault[index] = model->m_animation;
        }
    for (const MaterialGroup& entry : k_materialGroups)
        addMaterialAnimations(stagePath(entry.model), stagePath(entry.material), entry.group);

    // One controller is shared by the whole crowd. It belongs to this class: update() steps it,
    // and the destructor hands it over for deletion.
    m_crowdController = new AGController;
    for (const char* crowd : k_crowdModels)
        if (m_background->findModel(hashAGName(stagePath(crowd))))
            m_background->setModelControllerOnOwnerThread(stagePath(crowd), m_crowdController);
    m_background->restartCrowdOnOwnerThread();
    group(k_crowd).add(m_crowdController);
    group(k_sceneBackground).add(&m_background->m_controller);

    // The modes are set after the controllers have joined their groups, so that the setting finds
    // them there.
    for (int glow : {k_glowSeat0, k_glowSeat1, k_glowSeat2}) group(glow).setMode(AGController::k_pingPong);
    group(k_boardScreens).setMode(AGController::k_loop);
    group(k_boardLogo).restart();
    group(k_crowd).setMode(AGController::k_loop);
    group(k_lightboxes).setMode(AGController::k_loop);
}

// Adds the controller of each texture animation on one material to a group. A missing background,
// model or material, or a model without texture animation, adds nothing and raises no error.
void StageScene::addMaterialAnimations(const std::string& modelName, const std::string& materialName, int index) {
    AGModel* model = m_background ? m_background->findModel(hashAGName(modelName)) : nullptr;
    if (!model || !model->hasTextureAnimation()) return;
    AGMaterial* material = model->findMaterial(hashAGName(materialName));
    if (!material) return;
    for (AGTextureAnim* animation : material->m_animations)
        if (animation) group(index).add(&animation->m_controller);
}

// Stores the model names once, so that later counter changes need not build them again. Must run
// before any text is shown, since showCounterText() finds its model through them.
void StageScene::initCounters() {
    for (std::int32_t counter = 0; counter < GMRShowState::k_seats * k_countersPerSeat; ++counter) {
        m_counterModels[static_cast<std::size_t>(counter)] = counterModel(counter);
        showCounterText(counter, std::string(k_counterCells, '_'));
    }
}

// --- Counters and displays ---

void StageScene::showCounterText(std::int32_t counter, const std::string& text) {
    // Callers need not check the number or whether the scene is loaded: a request that fits no
    // counter is dropped.
    if (!m_background || counter < 0 || counter >= GMRShowState::k_seats * k_countersPerSeat) return;
    m_background->setCounterTextOnOwnerThread(m_counterModels[static_cast<std::size_t>(counter)], text);
}

// Reads the text back from the tiles on the model and not from the last text requested, so a
// change still waiting in the queue is not seen yet.
std::string StageScene::counterShown(std::int32_t counter) const {
    if (!m_background || counter < 0 || counter >= GMRShowState::k_seats * k_countersPerSeat) return {};
    const AGModel* model = m_background->findModel(hashAGName(m_counterModels[static_cast<std::size_t>(counter)]));
    if (!model) return {};
    std::string shown;
    for (const AGMaterial* material : model->m_materials) {
        if (!material || material->m_textures.empty() || !material->m_textures[0]) continue;
        const std::int32_t tile = material->m_textures[0]->tile();
        // Tiles 0 to 9 are the digits, 10 the empty cell and 11 the dollar sign: tiles 10, 11, 5,
        // 0 read as "_$50".
        shown += tile == 10 ? '_' : tile == 11 ? '$' : static_cast<char>('0' + tile);
    }
    return shown;
}

void StageScene::setSpinCounter(std::int32_t counter, std::int32_t value) {
    showCounterText(counter, spinCounterText(value));
}

void StageScene::setCashCounter(std::int32_t counter, std::int32_t value) {
    showCounterText(counter, cashCounterText(value));
}

void StageScene::showBoardDisplays() {
    // Set before the background is checked, because pressPodiumButton() uses the mode to choose
    // between the board and the question movement.
    m_boardMode = 1;
    if (!m_background) return;
    m_background->hideModelOnOwnerThread(k_questionDisplays);
    m_background->showModelOnOwnerThread(k_boardDisplays);
    // The backgrounds go on from where they are here, while showQuestionDisplays() starts them
    // afresh.
    group(k_backgrounds).resume();
}

// Also used by load() to give the stage its first state. Besides swapping the displays, it clears
// two counters of each seat, so earned and passed spins must be written again after it.
void StageScene::showQuestionDisplays() {
    m_boardMode = 0;
    if (!m_background) return;
    m_background->showModelOnOwnerThread(k_questionDisplays);
    m_background->hideModelOnOwnerThread(k_boardDisplays);
    group(k_backgrounds).restart();
    // The board rounds' counters go blank.
    for (const StageManager::Counter counter : {StageManager::k_earnedCounter, StageManager::k_passedCounter})
        for (std::int32_t seat = 0; seat < GMRShowState::k_seats; ++seat)
            setSpinCounter(StageManager::counterOf(seat, counter), -1);
}

// --- Grumkin lights ---

void StageScene::addGrumkinLights(std::int32_t count, std::int32_t seat) {
    if (!validSeat(seat) || !m_background) return;
    // A reference, so the loop changes the stored count, which litLights() reports and
    // removeGrumkinLight() starts from. A count of 0 or less changes nothing.
    std::uint32_t& lit = m_litLights[static_cast<std::size_t>(seat)];
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t n = ++lit;
        // The new count is also the number of the light to raise: with 1 lit, adding two raises
        // lights 2 and 3, if the podium has that many. The test keeps the model name and the array
        // index within the lights that exist.
        if (n >= 1 && n <= k_lightsPerSeat)
            m_background->setModelAnimationOnOwnerThread(
                lightModel(seat, static_cast<std::int32_t>(n)),
                m_grumkinUp[static_cast<std::size_t>(seat * k_lightsPerSeat) + n - 1], 0);
    }
}

// The light raised last goes first. With 2 lit, light 2 gets its original animation back, from
// offset 1 of the seat, and the count becomes 1. With none lit, nothing happens.
void StageScene::removeGrumkinLight(std::int32_t seat) {
    if (!validSeat(seat) || !m_background) return;
    std::uint32_t& lit = m_litLights[static_cast<std::size_t>(seat)];
    if (lit < 1 || lit > k_lightsPerSeat) return;
    m_background->setModelAnimationOnOwnerThread(
        lightModel(seat, static_cast<std::int32_t>(lit)),
        m_grumkinDefault[static_cast<std::size_t>(seat * k_lightsPerSeat) + lit - 1], 0);
    --lit;
}

// Puts back the original animation of each light of the seat whatever the count says, so the
// models and the count agree again afterwards.
void StageScene::resetGrumkinLights(std::int32_t seat) {
    if (!validSeat(seat) || !m_background) return;
    for (std::int32_t light = 1; light <= k_lightsPerSeat; ++light)
        m_background->setModelAnimationOnOwnerThread(
            lightModel(seat, light), m_grumkinDefault[static_cast<std::size_t>(seat * k_lightsPerSeat + light - 1)], 0);
    m_litLights[static_cast<std::size_t>(seat)] = 0;
}

// --- Cameras ---

bool StageScene::makeCameraCurrent(std::int32_t camera) {
    // The lower bound is tested before the cast, as a negative number would turn into a huge
    // index. False tells the caller to leave the camera's controller alone.
    if (!m_initialised.load() || camera < 0 || static_cast<std::size_t>(camera) >= m_cameras.size() ||
        !m_cameras[static_cast<std::size_t>(camera)])
        return false;
    // The number changes at once, while the scene's change goes through the owner thread; the
    // drawn camera can therefore lag behind this value.
    m_currentCamera.store(camera);
    m_scene->setCameraOnOwnerThread(m_cameras[static_cast<std::size_t>(camera)]);
    return true;
}

void StageScene::flyToCamera(std::int32_t camera) {
    // playCameraMove() takes no number and works on the current camera, so the camera must be made
    // current first.
    if (makeCameraCurrent(camera)) playCameraMove();
}

void StageScene::flyBackFromCamera(std::int32_t camera) {
    if (!makeCameraCurrent(camera)) return;
    AGController& controller = m_cameras[static_cast<std::size_t>(camera)]->m_controller;
    controller.rewindOnOwnerThread();  // running again
    controller.seekToEndOnOwnerThread();
    // The order counts: rewinding sets the clock running at its start, the seek moves it to the
    // end, and the mode then takes it backwards from there. Rewinding last would leave nothing to
    // play back.
    controller.setModeOnOwnerThread(AGController::k_reverseOnce);
    // A move is under way again, so its end is still to come.
    m_cameraAtEnd.store(false);
}

void StageScene::cutToCamera(std::int32_t camera) {
    if (makeCameraCurrent(camera)) finishCameraMove();
}

void StageScene::holdCameraAtStart(std::int32_t camera) {
    if (!makeCameraCurrent(camera)) return;
    AGController& controller = m_cameras[static_cast<std::size_t>(camera)]->m_controller;
    controller.rewindOnOwnerThread();
    controller.setModeOnOwnerThread(AGController::k_hold);
    m_cameraAtEnd.store(true);  // held: no move whose end to wait for
}

// --- Podium presses ---

void StageScene::pressPodiumButton(std::int32_t seat) {
    if (!validSeat(seat) || !m_initialised.load()) return;
    std::string kit;
    // An empty seat or another type of figure leaves the kit empty. The name is then empty too,
    // and startPress() just ends a press still under way.
    if (const auto* figure = dynamic_cast<const AvatarAssembly*>(avatar(seat)))
        kit = figure->getVisual().m_animationKit.toUtf8();
    std::string animation = pressAnimationName(kit, seat, m_boardMode == 1);
    // Without a queue, or on the thread that drains it, the press starts directly. Otherwise the
    // name is moved into the queued call, which does not depend on this function's locals.
    FThreadCallQueue* queue = stageCallQueue();
    if (!queue || queue->isDrainingThread()) startPress(seat, std::move(animation));
    else callOnOwnerThread(*queue, this, &StageScene::startPress, seat, std::move(animation));
}

void StageScene::startPress(std::int32_t seat, std::string animation) {
    // One press at a time: a press still under way ends here, as if it had played out.
    if (m_pressController) finishPress();
    // A figure without a kit has no press movement: the button stays where it is.
    if (animation.empty() || !m_background) return;
    // The idle movement the button goes back to comes with its first press, so that the end of
    // the press, in a frame, loads nothing.
    AGModelAnimation*& idle = m_buttonIdle[static_cast<std::size_t>(seat)];
    // Loaded once per seat and kept until the destructor gives it back; finishPress() restores the
    // button from it.
    if (!idle) idle = loadModelAnimation(buttonIdleAnimation(seat));
    // The seat and the model name are kept for finishPress(), which runs in a later frame or at
    // the next press and is given neither.
    m_pendingSeat = seat;
    m_pendingButtonModel = buttonModel(seat);
    m_pressController = new AGController;
    m_pressAnimation = loadModelAnimation(animation);
    m_background->setModelController(m_pendingButtonModel, m_pressController);
    m_background->setModelAnimation(m_pendingButtonModel, m_pressAnimation, 0);
    // The clock takes its length and rate from the press movement, so each kit's press lasts as
    // long as its own file says.
    startAnimationClock(*m_pressController, m_pressAnimation->m_frames, m_pressAnimation->m_fps,
                        m_pressAnimation->m_speed);
    m_pressController->setMode(AGController::k_playOnce);
}

void StageScene::finishPress() {
    const auto seat = static_cast<std::size_t>(m_pendingSeat);
    if (m_background && validSeat(m_pendingSeat) && m_buttonIdle[seat]) {
        // The button's own looping clock starts the idle movement; the stage's clock then keeps
        // it in time with the set.
        m_background->setModelController(m_pendingButtonModel, nullptr);
        m_background->setModelAnimation(m_pendingButtonModel, m_buttonIdle[seat], 1);
        m_background->setModelController(m_pendingButtonModel, &m_background->m_controller);
    }
    // Deleted after the button has been bound to the stage's controller, as the model would
    // otherwise point at freed memory. The exchange leaves null, which is how update() and
    // startPress() see that no press is running.
    delete std::exchange(m_pressController, nullptr);
    m_pendingButtonModel.clear();
    // Released directly and not through the queue, since a press starts and ends on the thread
    // that owns the scene.
    if (m_pressAnimation) resources().release(std::exchange(m_pressAnimation, nullptr));
}

// --- The frame ---

void StageScene::update(std::int32_t now, std::int32_t elapsed) {
    // Figures are placed and lit just while the view is shown; a seat without a figure is passed
    // over.
    if (m_initialised.load() && isVisible()) {
        for (int seat = 0; seat < GMRShowState::k_seats; ++seat)
            if (AGAvatar* figure = avatar(seat))
                figure->placeAtModelOnOwnerThread(m_scene, stagePath("avatar_" + seatNumber(seat) + "_position.mdl"));
        m_scene->applyLightToModelOnOwnerThread(k_lightPosition);
    }
    // The crowd and a press go on while the view is hidden (the face-off views of the last spin):
    // the press ends in time with its contestant, whatever is shown.
    if (m_initialised.load() && elapsed != 0) {
        // A negative step counts as 0: cast directly, -5 would become more than four thousand
        // million milliseconds and end a press at once.
        const auto ms = static_cast<std::uint32_t>(elapsed > 0 ? elapsed : 0);
        if (m_crowdController) m_crowdController->update(ms);
        if (m_pressController) {
            m_pressController->update(ms);
            // Checked right after the step, so the button returns to its idle movement in the same
            // frame in which the press ends.
            if (m_pressController->m_state == AGController::k_ended) finishPress();
        }
    }
    // Runs also before the stage is loaded and while it is hidden, and after the crowd and the
    // press have been stepped for this frame.
    SceneView::update(now, elapsed);
}
