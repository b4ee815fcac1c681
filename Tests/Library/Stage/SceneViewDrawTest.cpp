// A scene view drawn through the graphics module's 2D renderer: its 3D pass (a sphere-mapped,
// textured box) leaves nothing of itself to the 2D draws that follow it, its own children and the
// rest of the screen's.
#include "Stage/SceneView.h"

#include "Graph/F2DRenderer.h"
#include "Stage/AGResource.h"
#include "Stage/AGScene.h"
#include "Stage/PCEngine.h"
#include "Stage/PCModel.h"
#include "StageDeviceTesting.h"
#include "StageTesting.h"
#include "Support/Engine/GraphModuleTesting.h"
#include "Support/Engine/PictureImages.h"
#include "Writers/ModelWriters.h"
#include "Writers/StageWriters.h"

#include <gtest/gtest.h>

namespace {

using namespace graphtest;

constexpr std::uint32_t k_boxMode = 4;  // sphere-mapped
const FRect k_viewRect{100, 100, 300, 250};
// In the view's space: a white rectangle and a picture red on its left, blue on its right.
const FRect k_whiteRect{10, 10, 50, 40};
const FRect k_pictureRect{60, 10, 100, 40};

// The scene draws one model through a perspective of its own, as a camera would.
class OneModelScene final : public AGScene {
public:
    void render(std::uint32_t, std::uint32_t, std::uint32_t) override {
        IDirect3DDevice9* device = PCContextManager::instance()->m_device;
        const D3DMATRIX projection = stagetest::perspective60(200.0f / 150.0f);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        D3DMATRIX identity{};
        identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
        device->SetTransform(D3DTS_VIEW, &identity);
        if (model) model->draw();
    }
    PCModel* model = nullptr;
};

// Draws the white rectangle and the picture, after the view's 3D pass.
class Overlay final : public FSceneObject2D {
public:
    explicit Overlay(FImageRef picture) : m_picture(std::move(picture)) { setRect({0, 0, 200, 150}); }
    void draw(F2DRenderer& renderer) override {
        depthSeen = renderer.getDepth();
        renderer.fillRect(k_white, k_whiteRect);
        drawImageStretched(k_pictureRect, renderer, m_picture, k_white);
    }
    float depthSeen = -1.0f;

private:
    FImageRef m_picture;
};

class SceneViewDraw : public GraphModuleTest {
protected:
    void SetUp() override {
        GraphModuleTest::SetUp();
        startDrawing();
        m_stage.create(m_module->window(), device(), nullptr);
        // A green texture on a box that fills the middle of the view.
        m_memory.files["green.pic"] = writeRawPic(4, 4, false, std::vector<std::uint8_t>(16, 0), {{0, 255, 0}});
        StageMaterial material;
        material.textures = {{"green.pic", writeTrack({}, "")}};
        m_memory.files["green.mat"] = writeMaterial(material);
        m_memory.files["box.mdl"] =
            writeModel(boxModel({0, 0, 0}, {1.5f, 1.5f, 1.5f}, 0xFFFFFFFFu, "green.mat", k_boxMode));
        m_model = static_cast<PCModel*>(AGResourceManager::instance()->load("box.mdl", nullptr, ResourceKind::model));
        ASSERT_NE(m_model, nullptr);
        m_model->setVisible(true);
        m_model->update();
        m_model->m_local = matrixFromRotation({0.2798f, 0.3647f, 0.1159f, 0.8806f}, {0, 0, 4});
        m_model->update();

        m_view = makeSharedPtr<SceneView>();
        m_view->setRect(k_viewRect);
        m_view->createRenderObject();
        m_stageScene = new OneModelScene;
        m_stageScene->model = m_model;
        m_view->m_scene = m_stageScene;
        m_overlay = new Overlay(pictureImage(2, 1, [](int x, int) { return x == 0 ? k_red : k_blue; }));
        m_view->addChild(FSceneObject2DRef::wrap(m_overlay));
        m_view->m_initialised.store(true);
    }
    void TearDown() override {
        if (m_view) {
            // Not set up through the resource manager: the view lets go of nothing but its children.
            m_view->m_initialised.store(false);
            m_view->m_scene = nullptr;
        }
        m_view = {};
        delete m_stageScene;
        if (m_model) AGResourceManager::instance()->release(m_model);
        m_stage.shutdown();
        GraphModuleTest::TearDown();
    }

    // One frame whose scene draw is the view's.
    d3d9testing::Picture frame() {
        m_scene.onDraw = [&] { m_view->draw(*m_module->renderer()); };
        paint();
        m_scene.onDraw = nullptr;
        return picture();
    }
    std::uint32_t at(const d3d9testing::Picture& shot, int x, int y) const {
        return shot.at(k_viewRect.left + x, k_viewRect.top + y) & k_rgb;
    }

    stagetest::MemoryFiles m_memory;
    PCEngine m_stage;
    PCModel* m_model = nullptr;
    OneModelScene* m_stageScene = nullptr;
    Overlay* m_overlay = nullptr;
    FSharedPtr<SceneView> m_view;
};

TEST_F(SceneViewDraw, TheTwoDDrawsAfterTheThreeDPassShowTheirOwnColours) {
    for (int pass = 0; pass < 2; ++pass) {  // the second frame starts after the first's 3D pass
        SCOPED_TRACE(testing::Message() << "frame " << pass);
        const d3d9testing::Picture shot = frame();
        EXPECT_EQ(at(shot, 100, 75) & 0xFF00FFu, 0u) << "the box is drawn green";
        EXPECT_NE(at(shot, 100, 75), 0u);
        EXPECT_EQ(at(shot, 30, 25), k_white & k_rgb);  // not tinted by the box's texture
        EXPECT_EQ(at(shot, 65, 25), k_red & k_rgb);  // the picture's own texels, left and right
        EXPECT_EQ(at(shot, 95, 25), k_blue & k_rgb);
        EXPECT_EQ(m_overlay->depthSeen, 0.0f);  // later 2D vertices lie at depth 0
    }
    DWORD value = 1;
    device()->GetTextureStageState(0, D3DTSS_TEXCOORDINDEX, &value);
    EXPECT_EQ(value, 0u);
}

}  // namespace
