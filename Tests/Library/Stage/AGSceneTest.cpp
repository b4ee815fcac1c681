/*
 * Checks the stage from file to picture: backgrounds that load scenes and event tracks, the scene
 * that holds their models, light and camera, and the order in which models are drawn. The
 * background owns what it loads and the scene only points to it after attachBackground, so the
 * scene must not be updated or drawn once the background has released its models. The picture
 * tests load, attach, set a camera, then tick, update and draw. Time is simulated, so a picture
 * depends on the given milliseconds and not on the real clock.
 */
#include "Support/DeviceFixture.h"
#include "Support/GoldenImage.h"
#include "Stage/AGAvatar.h"
#include "Stage/AGBackground.h"
#include "Stage/AGCamera.h"
#include "Stage/AGLight.h"
#include "Stage/AGMaterial.h"
#include "Stage/AGScene.h"
#include "Stage/AGTexture.h"
#include "Stage/PCEngine.h"
#include "StageTesting.h"
#include "Support/EngineError.h"
#include "Writers/ModelWriters.h"
#include "Writers/PlaceholderStage.h"
#include "Writers/StageWriters.h"

#include <gtest/gtest.h>

namespace {

namespace stage = placeholderstage;

// The placeholder stage served from memory with its archive attached, drawn on a small device.
class StageSceneTest : public d3d9test::DeviceTest {
protected:
    void SetUp() override {
        createDevice(160, 120);
        // The null last argument means there is no call-queue service, so the OnOwnerThread calls
        // in these tests take effect at once, without a drain.
        m_engine.create(d3d9test::fakeWindow(), m_device, nullptr);
        for (const auto& [path, bytes] : stage::stageFiles()) m_memory.files[path] = bytes;
        const std::string& archive = m_memory.files[stage::k_archivePath];
        // The archive is parsed straight from the bytes in memory and then attached, so stage
        // files are looked up in it first. Tests of plain files detach it again.
        m_archive.loadBytes(std::vector<std::uint8_t>(archive.begin(), archive.end()), stage::k_archivePath);
        AGResourceManager::instance()->setDirectory(&m_archive);
        // Starts the clock at 0 to agree with m_now, from which frame() counts on.
        PCTimerManager::instance()->start(0);
    }
    // Goes from users to owners: the cameras go back to the manager, the scene is destroyed before
    // the background whose models it points to, the directory is detached before m_archive is
    // destroyed, and the engine shuts down before the device fixture does.
    void TearDown() override {
        for (AGCamera* camera : m_cameras) AGResourceManager::instance()->release(camera);
        m_scene.reset();
        m_background.reset();
        AGResourceManager::instance()->setDirectory(nullptr);
        m_engine.shutdown();
        DeviceTest::TearDown();
    }

    // The stage as the show sets it up: background, all models shown, counters blank.
    void loadStage() {
        m_background = std::make_unique<AGBackground>();
        m_background->loadScene(stage::k_scenePath);
        // Takes the scene's path but reads the .tev file beside it. It comes after loadScene
        // because its timing replaces that of the scene file.
        m_background->loadEvents(stage::k_scenePath);
        m_scene = std::make_unique<AGScene>();
        m_scene->attachBackground(m_background.get());
        m_background->showAllModels();
        // Six underscores, one for each digit of a counter; an underscore selects tile 10.
        for (const std::string& counter : stage::counterModels()) m_background->setCounterText(counter, "______");
    }

    AGCamera* camera(std::size_t number) {
        auto* camera = static_cast<AGCamera*>(AGResourceManager::instance()->get(
            std::string(stage::k_directory) + stage::cameraNames()[number] + ".cam", nullptr, ResourceKind::camera));
        camera->setViewport(0, 0, 160, 120, 0, 1);
        camera->m_width = 160;
        camera->m_height = 120;
        // Comes after the viewport and size are set, because the projection follows from them.
        camera->buildProjection();
        m_cameras.push_back(camera);
        return camera;
    }

    // One frame `elapsed` ms after the last, on a cleared back buffer.
    void frame(std::uint32_t elapsed) {
        m_now += elapsed;
        // The tick comes before the update, so that the update sees the new time.
        PCTimerManager::instance()->tickAt(m_now);
        m_scene->update();
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101018u, 1.0f, 0);
        // The blending the 2D drawing around a scene view leaves.
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        m_device->BeginScene();
        m_scene->draw();
        m_device->EndScene();
    }

    PCEngine m_engine;
    stagetest::MemoryFiles m_memory;
    AGDirectory m_archive;
    std::unique_ptr<AGBackground> m_background;
    std::unique_ptr<AGScene> m_scene;
    std::vector<AGCamera*> m_cameras;
    std::uint32_t m_now = 0;
};

// The stage as a player sees it: the audience camera's push-in over three frames, then the
// close-up of the middle podium; the counters show their tiles.
TEST_F(StageSceneTest, RendersThroughAnAnimatedCamera) {
    loadStage();
    // Counters come four to a seat: indices 0, 4 and 8 are the first of each seat, and seat * 4 +
    // 1 is the second.
    m_background->setCounterText(stage::counterModels()[0], "_$1250");
    m_background->setCounterText(stage::counterModels()[4], "__$300");
    m_background->setCounterText(stage::counterModels()[8], "$98765");
    for (std::size_t seat = 0; seat < 3; ++seat)
        m_background->setCounterText(stage::counterModels()[seat * 4 + 1], "____" + std::to_string(seat + 1) + "0");
    m_scene->setCamera(camera(0));
    frame(0);
    EXPECT_TRUE(d3d9test::matchesGolden(picture(), "Stage/stage_audience_0.png"));
    // At 30 frames a second 1500 ms are 45 frames, the number in the picture's name; the next 1500
    // ms lead to the end of the move.
    frame(1500);
    EXPECT_TRUE(d3d9test::matchesGolden(picture(), "Stage/stage_audience_45.png"));
    frame(1500);
    EXPECT_TRUE(d3d9test::matchesGolden(picture(), "Stage/stage_audience_end.png"));
    m_scene->setCamera(camera(11));
    frame(700);
    EXPECT_TRUE(d3d9test::matchesGolden(picture(), "Stage/stage_podium_close.png"));
}

// Collects the tile now chosen in the first texture of each material, in material order; for a
// counter that is one entry per digit. Each material must have at least one texture.
std::vector<std::uint32_t> tiles(const AGModel& model) {
    std::vector<std::uint32_t> out;
    for (const AGMaterial* material : model.m_materials)
        out.push_back(static_cast<std::uint32_t>(material->m_textures[0]->tile()));
    return out;
}

TEST_F(StageSceneTest, BackgroundLoadsTheStageAndEditsItsModelsByName) {
    loadStage();
    EXPECT_EQ(m_scene->m_models.size(), m_background->m_models.size());
    EXPECT_EQ(m_scene->m_light, m_background->m_lights[0]);
    EXPECT_EQ(m_scene->m_background, m_background.get());
    EXPECT_TRUE(m_background->m_skins.empty()) << "the figures are the contestants' avatars, not the set's";
    ASSERT_NE(m_background->findModelAnimation(std::string(stage::k_directory) + "crowd_01.anm"), nullptr);
    // Every stage camera is in the archive.
    for (std::size_t number = 0; number < stage::cameraNames().size(); ++number)
        EXPECT_GT(camera(number)->m_controller.m_lastFrame, 0.0f);
    // The loop starts at the event track's id 4 (frame 30 of 240 at 30 frames a second).
    EXPECT_EQ(m_background->m_controller.m_mode, AGController::k_loop);
    EXPECT_EQ(m_background->m_controller.m_loopStart, 30.0f);
    // 240 frames are numbered 0 to 239.
    EXPECT_EQ(m_background->m_controller.m_lastFrame, 239.0f);

    AGModel* cash = m_background->findModel(hashAGName(stage::counterModels()[0]));
    ASSERT_NE(cash, nullptr);
    m_background->setCounterText(stage::counterModels()[0], "1234567");
    // Seven characters on six digits: the first is dropped and the last six show.
    EXPECT_EQ(tiles(*cash), (std::vector<std::uint32_t>{2, 3, 4, 5, 6, 7}));
    m_background->setCounterText(stage::counterModels()[0], "_$7");
    // A shorter text starts at the leftmost digit: '_' is tile 10, '$' is tile 11, then comes 7,
    // and the other three digits keep 5, 6 and 7.
    EXPECT_EQ(tiles(*cash), (std::vector<std::uint32_t>{10, 11, 7, 5, 6, 7}));
    m_background->setCounterTextOnOwnerThread(stage::counterModels()[0], "x9");
    // The letter x has no tile of its own and gives tile 0; the four digits past the end of the
    // text again stay as they were.
    EXPECT_EQ(tiles(*cash), (std::vector<std::uint32_t>{0, 9, 7, 5, 6, 7}));

    const std::string spin = std::string(stage::k_directory) + "stage_counter_all_display_spin.mdl";
    m_background->hideModel(spin);
    EXPECT_FALSE(m_background->findModel(hashAGName(spin))->isVisible());
    m_background->showModelOnOwnerThread(spin);
    EXPECT_TRUE(m_background->findModel(hashAGName(spin))->isVisible());
    AGController clock;
    // The model keeps the pointer, so the clock must live as long as the model can be updated.
    m_background->setModelController(spin, &clock);
    EXPECT_EQ(m_background->findModel(hashAGName(spin))->m_controller, &clock);

    // Edits of models the stage does not hold change nothing and raise nothing.
    const std::string error = testsupport::engineErrorText([&] {
        m_background->setCounterText("nowhere.mdl", "123456");
        m_background->showModel("nowhere.mdl");
        m_background->hideModel("nowhere.mdl");
        m_background->setModelController("nowhere.mdl", &clock);
        m_background->setModelAnimation("nowhere.mdl", nullptr, 1);
        m_scene->placeLightAtModel("nowhere.mdl");
    });
    EXPECT_EQ(error, "<no error>");

    m_scene->applyLightToModelOnOwnerThread(std::string(stage::k_directory) + "light_position.mdl");
    EXPECT_EQ(m_scene->m_light->m_position, (AGVector3{0, 4.5f, -2}));
    m_background->releaseAll();
    EXPECT_TRUE(m_background->m_models.empty());
    // Releasing the background gave up the light's last use, so its key is gone from the resource
    // table.
    EXPECT_EQ(AGResourceManager::instance()->findByPath(hashAGName(std::string(stage::k_directory) + "key.lit")),
              nullptr);
}

TEST_F(StageSceneTest, MenuBackgroundLoadsFromPlainFilesWithItsFourCameras) {
    // Detached, so that the loads below can be served by the plain files alone.
    AGResourceManager::instance()->setDirectory(nullptr);
    for (const auto& [path, bytes] : stage::menuBackgroundFiles()) m_memory.files[path] = bytes;
    m_background = std::make_unique<AGBackground>();
    m_background->loadScene(stage::k_menuScenePath);
    m_scene = std::make_unique<AGScene>();
    m_scene->attachBackground(m_background.get());
    m_background->showAllModels();
    std::vector<AGCamera*> cameras;
    for (const std::string& path : stage::menuCameraPaths()) {
        cameras.push_back(
            static_cast<AGCamera*>(AGResourceManager::instance()->get(path, nullptr, ResourceKind::camera)));
        m_cameras.push_back(cameras.back());
        cameras.back()->setViewport(0, 0, 160, 120, 0, 1);
        cameras.back()->m_width = 160;
        cameras.back()->m_height = 120;
        cameras.back()->buildProjection();
    }
    m_scene->setCamera(cameras[0]);
    frame(500);
    EXPECT_TRUE(d3d9test::matchesGolden(picture(), "Stage/menu_background.png"));
}

TEST_F(StageSceneTest, SampleSceneSkinsItsFigureAndAnimatesItsBox) {
    AGResourceManager::instance()->setDirectory(nullptr);
    for (const auto& set : {stageSampleFiles(), modelSampleFiles(), sceneSampleFiles()})
        for (const auto& [path, bytes] : set) m_memory.files[path] = bytes;
    const std::string dir = "database/stage/sample/";
    AGBackground background;
    background.loadScene(dir + "stage.scn");
    background.loadEvents(dir + "stage.scn");
    AGModel* figure = background.findModel(hashAGName(dir + "figure.mdl"));
    AGModel* box = background.findModel(hashAGName(dir + "box.mdl"));
    ASSERT_TRUE(figure && box);
    ASSERT_EQ(background.m_skins.size(), 1u);
    // The loaded skin is tied to the model it names, and the box plays its animation on the
    // background's own controller, whose timing comes from the scene and event files.
    EXPECT_EQ(figure->m_skin, background.m_skins[0]);
    EXPECT_EQ(box->m_animation, background.findModelAnimation(dir + "spin.anm"));
    EXPECT_EQ(box->m_controller, &background.m_controller);
    EXPECT_EQ(background.m_controller.m_loopStart, 8.0f);  // from the event file
    background.releaseAll();
}

TEST_F(StageSceneTest, MalformedOrMissingSceneFilesRaise) {
    AGBackground background;
    EXPECT_EQ(testsupport::engineError([&] { background.loadScene("database/stage/none.scn"); }),
              "Could not open file database/stage/none.scn");
    EXPECT_EQ(testsupport::engineError([&] { background.loadEvents("database/stage/none.scn"); }),
              "Could not open file database/stage/none.tev");
    StageSceneFile broken;
    broken.models = {std::string(stage::k_directory) + "floor.mdl"};
    // The skin names a model the scene does not list. The file is refused as a whole, so not even
    // the listed floor model is kept.
    broken.skins = {{"stranger.mdl", "s.skn", "s.ska"}};
    m_memory.files["bad.scn"] = writeSceneFile(broken);
    EXPECT_NE(testsupport::engineErrorText([&] { background.loadScene("bad.scn"); }).find("Invalid stage file bad.scn"),
              std::string::npos);
    EXPECT_TRUE(background.m_models.empty());
}

TEST_F(StageSceneTest, EmptySceneGivesItsLightAndTimesTheClock) {
    StageSceneFile empty;
    empty.lights = {"lone.lit"};
    empty.frames = 121;
    empty.eventIds = {1};
    empty.eventFrames = {7};
    m_memory.files["empty.scn"] = writeSceneFile(empty);
    m_memory.files["empty.tev"] = writeEventFile({2, 4, 4}, {5, 12, 20}, 61, 25);
    AGResourceManager::instance()->setDirectory(nullptr);
    m_memory.files["lone.lit"] = writeLight(StageLight{});
    AGBackground background;
    background.m_controller.m_mode = AGController::k_pingPong;
    background.loadScene("empty.scn");
    EXPECT_EQ(background.m_controller.m_mode, AGController::k_pingPong);  // no id 4: the mode stays
    EXPECT_EQ(background.m_controller.m_loopStart, 0.0f);
    EXPECT_EQ(background.m_controller.m_lastFrame, 120.0f);
    // The 121 frames last 1000 / 30 ms each, about 4033.33 ms in total, and the end lies 0.0001 ms
    // before that.
    EXPECT_FLOAT_EQ(background.m_controller.m_endTime, 121 * (1000.0f / 30) - 0.0001f);
    AGScene scene;
    scene.attachBackground(&background);
    EXPECT_TRUE(scene.m_models.empty());
    ASSERT_NE(scene.m_light, nullptr);
    EXPECT_EQ(scene.m_light, background.m_lights[0]);

    background.loadEvents("empty.scn");
    EXPECT_EQ(background.m_controller.m_mode, AGController::k_loop);
    // Id 4 occurs at frames 12 and 20, and the first one sets the loop start. The 61 frames at 25
    // a second last 40 ms each, so the end time below is 2440 ms less 0.0001.
    EXPECT_EQ(background.m_controller.m_loopStart, 12.0f);
    EXPECT_EQ(background.m_controller.m_lastFrame, 60.0f);
    EXPECT_EQ(background.m_controller.m_fps, 25.0f);
    EXPECT_FLOAT_EQ(background.m_controller.m_endTime, 61 * 40.0f - 0.0001f);
    background.releaseAll();
}

// A model that records when it is drawn, placed straight by its world matrix.
class Recorder : public AGModel {
public:
    // Element [3][2] is the z translation of a row-vector matrix, so z alone sets a recorder's
    // distance from the camera. The k_initialised flag marks the model as ready although no file
    // was loaded.
    Recorder(std::vector<const AGModel*>& log, float z, std::uint32_t flags) : m_log(log) {
        m_world.m[3][2] = z;
        m_flags = flags | k_initialised;
    }
    void Load(AGMemBuffer&) override {}
    void init() override {}
    void update() override { ++m_updates; }
    void draw() override { m_log.push_back(this); }

    // Shared by the recorders of a test, so the order of its entries is the drawing order.
    std::vector<const AGModel*>& m_log;
    int m_updates = 0;
};

class Figure : public AGAvatar {
public:
    void update() override { ++m_updates; }
    int m_updates = 0;
};

TEST_F(StageSceneTest, DrawsVisibleModelsNearestFirstThenLayeredFarthestFirst) {
    std::vector<const AGModel*> drawn;
    // Seen from the eye at z = -5 the distances are near 10, middle and tie 15, glowNear 25, far
    // 35 and glowFar 45. The hidden model is closest at 6, so it would lead the list if it were
    // not left out.
    Recorder far(drawn, 30, AGModel::k_visible), near(drawn, 5, AGModel::k_visible),
        middle(drawn, 10, AGModel::k_visible), hidden(drawn, 1, 0),
        glowNear(drawn, 20, AGModel::k_visible | AGModel::k_layered),
        glowFar(drawn, 40, AGModel::k_visible | AGModel::k_layered), tie(drawn, 10, AGModel::k_visible);
    AGScene scene;
    for (Recorder* model : {&far, &near, &middle, &hidden, &glowNear, &glowFar, &tie})
        ASSERT_TRUE(scene.addModel(model));

    // Without a camera there are no keys: nothing is drawn.
    scene.render(0, 0, 0);
    EXPECT_TRUE(drawn.empty());

    PCCamera camera;
    camera.m_eye = {0, 0, -5};
    scene.setCamera(&camera);
    EXPECT_EQ(AGCamera::current(), &camera);
    scene.draw();
    // Unlayered models run from near to far, and at equal distance the one added first leads. The
    // layered ones follow from far to near, since blending needs what lies behind to be drawn
    // already.
    EXPECT_EQ(drawn, (std::vector<const AGModel*>{&near, &middle, &tie, &far, &glowFar, &glowNear}));
    const RenderSorter& sorter = *RenderSorter::instance();
    EXPECT_EQ(sorter.m_count, 6u);

    Figure figure;
    ASSERT_TRUE(scene.addAvatar(&figure));
    scene.update();
    EXPECT_EQ(figure.m_updates, 1);
    EXPECT_EQ(hidden.m_updates, 1);  // hidden models are still updated

    scene.removeModel(&near);  // the last model takes its place
    // The tie model moves from index 6 to 1, so removal does not keep the list's order, and models
    // at equal distance may change places when drawn.
    EXPECT_EQ(scene.m_models[1], &tie);
    EXPECT_EQ(scene.m_models.size(), 6u);
    // Removing a model that is no longer in the list changes nothing.
    scene.removeModel(&near);
    EXPECT_EQ(scene.m_models.size(), 6u);
    scene.free();
    EXPECT_TRUE(scene.m_models.empty());
    EXPECT_EQ(scene.m_camera, nullptr);
}

TEST_F(StageSceneTest, ListsRefuseEntriesPastTheirRoom) {
    AGScene scene;
    std::vector<const AGModel*> drawn;
    Recorder model(drawn, 0, 0);
    // One pointer fills the whole list, so duplicates are accepted. Once k_modelRoom entries are
    // in, addModel returns false and leaves the list as it was; the avatar list below keeps the
    // same rule.
    for (std::uint32_t i = 0; i < AGScene::k_modelRoom; ++i) ASSERT_TRUE(scene.addModel(&model));
    EXPECT_FALSE(scene.addModel(&model));
    EXPECT_EQ(scene.m_models.size(), AGScene::k_modelRoom);
    Figure figure;
    for (std::uint32_t i = 0; i < AGScene::k_avatarRoom; ++i) ASSERT_TRUE(scene.addAvatar(&figure));
    EXPECT_FALSE(scene.addAvatar(&figure));
    EXPECT_EQ(scene.m_avatars.size(), AGScene::k_avatarRoom);
}

}  // namespace
