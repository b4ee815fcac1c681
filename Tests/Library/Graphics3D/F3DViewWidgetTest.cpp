// The back end's 3D view object: made by every scene view once the back end registered its maker,
// kept on the view's rectangle and input-transparent; drawn through the 2D renderer of the
// graphics module's headless device, it runs its render list into its own rectangle, leaves the
// 2D states and depth behind it and outlines itself when the statistics switch is 2.
#include "Graphics3D/F3DViewWidget.h"

#include "Graph/F2DRenderer.h"
#include "Graphics3D/FEffectPool3DDX9.h"
#include "Graphics3D/FrameRenderer3D.h"
#include "Graphics3D/RenderList.h"
#include "Graphics3D/SceneCamera.h"
#include "Graphics3D/SceneNode.h"
#include "Stage/SceneView.h"

#include "Graphics3DTestSupport.h"
#include "Support/Engine/GraphModuleTesting.h"
#include "Support/GoldenImage.h"
#include "Writers/Graphics3DWriters.h"

namespace {

using namespace graphtest;

constexpr std::uint32_t k_rgb = 0xFFFFFFu;
const FRect k_viewRect{120, 90, 184, 138};  // 64 by 48

// A flat square facing the camera.
NodeRecord square(float x0, float y0, float x1, float y1, float z, const std::string& material) {
    NodeRecord r;
    r.positions = {{x0, y0, z}, {x1, y0, z}, {x0, y1, z}, {x1, y1, z}};
    r.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    r.meshes = {MeshRecord{0, 0, true, {0, 1, 2, 3}, {0, 1, 2, 3}, {}, {}}};
    r.materials = {material};
    return r;
}

d3d9testing::Picture crop(const d3d9testing::Picture& picture, const FRect& part) {
    d3d9testing::Picture out{part.width(), part.height(), {}};
    for (int y = part.top; y < part.bottom; ++y)
        for (int x = part.left; x < part.right; ++x) out.pixels.push_back(picture.at(x, y));
    return out;
}

class F3DViewWidgetTest : public GraphModuleTest {
protected:
    void SetUp() override {
        GraphModuleTest::SetUp();
        F3DViewWidget::registerWithSceneViews();
    }
    void TearDown() override {
        SceneView::setRenderObjectMaker(nullptr);
        m_view = {};
        m_folder.close();
        GraphModuleTest::TearDown();
    }
    static GraphicsResourceManager& manager() { return GraphicsResourceManager::instance(); }
    void write(const std::string& name, const std::string& bytes) { m_folder.write(name, bytes); }

    // A scene view on the view rectangle, set up; answers its 3D view object.
    F3DViewWidget& makeView() {
        m_view = makeSharedPtr<SceneView>();
        m_view->setRect(k_viewRect);
        m_view->createRenderObject();
        auto* made = dynamic_cast<F3DViewWidget*>(m_view->renderObject());
        EXPECT_NE(made, nullptr);
        return *made;
    }

    // Two lit squares (the green one nearer, overlapping the red one), a camera and a light in
    // the view's render list.
    void fill(F3DViewWidget& view) {
        m_folder.writeRedAndGreenMaterials();
        write("back", writeNodeRecord(square(-1.5f, -1.2f, 0.8f, 1.0f, 0.5f, "red.mat")));
        write("front", writeNodeRecord(square(-0.2f, -0.8f, 1.6f, 0.4f, 0.0f, "green.mat")));
        LightRecord sun;
        sun.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0.3f, -0.3f, 0.9f, 0, 0, 0, 0, 1};
        sun.ambient = {0.2f, 0.2f, 0.2f};
        write("sun.lit", writeLightRecord(sun));

        auto* back = static_cast<SceneNode*>(manager().getOrCreateShared(k_kindSceneNode, "back"));
        auto* front = static_cast<SceneNode*>(manager().getOrCreateShared(k_kindSceneNode, "front"));
        m_light = static_cast<SceneLight*>(manager().getOrCreateShared(k_kindSceneLight, "sun.lit"));
        ASSERT_TRUE(back && front && m_light);
        back->m_renderKind = front->m_renderKind = 0;
        auto* camera = static_cast<SceneCamera*>(manager().adopt(new SceneCamera, "eye", false));
        camera->m_eye = {0, 0.3f, -6};
        camera->m_target = {0, 0, 0};
        camera->m_viewportWidth = static_cast<float>(k_viewRect.width());
        camera->m_viewportHeight = static_cast<float>(k_viewRect.height());
        camera->m_active = 1;
        RenderListUpdater& list = view.updater();
        list.addCamera(camera);
        list.setMainResource(m_light);
        list.addNode(front);
        list.addNode(back);
        list.m_clock = [this] { return m_now; };
    }

    // One frame of the graphics module whose scene draw draws the view object (the light set on
    // the device first, as a stage sets its own).
    d3d9testing::Picture frame(F3DViewWidget& view) {
        m_scene.onDraw = [&] {
            if (m_light) {
                FrameRenderer3D lightFrame(view.effectPool());
                view.effectPool().attach(device());
                m_light->applyToFrame(lightFrame);
            }
            view.draw(*m_module->renderer());
        };
        paint();
        m_scene.onDraw = nullptr;
        m_now += 40;
        return picture();
    }

    g3dtest::ManagerFolder m_folder;
    FSharedPtr<SceneView> m_view;
    SceneLight* m_light = nullptr;
    std::uint32_t m_now = 1000;
};

TEST_F(F3DViewWidgetTest, EverySceneViewKeepsOneInputTransparentViewObjectOnItsRectangle) {
    F3DViewWidget& view = makeView();
    EXPECT_TRUE(view.ignoresInput());
    EXPECT_FALSE(view.hitTest({130, 100}));
    EXPECT_EQ(view.getRect(), k_viewRect);
    EXPECT_EQ(m_view->childCount(), 0u);  // kept, not a child: the view never draws it
    m_view->createRenderObject();  // set up again: the same object
    EXPECT_EQ(m_view->renderObject(), &view);

    // The viewport and the bounds move it with the view rectangle.
    m_view->setViewport(FRect{10, 20, 110, 95});
    EXPECT_EQ(view.getRect(), (FRect{10, 20, 110, 95}));
    m_view->setBounds(0.5f);
    EXPECT_EQ(view.getRect(), (FRect{10, 20, 60, 58}));

    // Without a registered maker a view keeps none.
    SceneView::setRenderObjectMaker(nullptr);
    auto other = makeSharedPtr<SceneView>();
    other->createRenderObject();
    EXPECT_EQ(other->renderObject(), nullptr);
}

TEST_F(F3DViewWidgetTest, DrawsItsRenderListIntoItsRectangleAndHandsThe2DStatesBack) {
    startDrawing();
    F3DViewWidget& view = makeView();
    fill(view);
    frame(view);  // the nodes become ready and are prepared
    const d3d9testing::Picture shot = frame(view);

    int outside = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (!k_viewRect.contains({x, y}) && y > 20) outside += (shot.at(x, y) & k_rgb) != 0 ? 1 : 0;
    EXPECT_EQ(outside, 0);  // nothing beyond the viewport (the statistics line aside)
    const d3d9testing::Picture inside = crop(shot, k_viewRect);
    int red = 0, green = 0;
    for (std::uint32_t px : inside.pixels) {
        red += ((px >> 16) & 0xFF) > 100 && ((px >> 8) & 0xFF) < 60 ? 1 : 0;
        green += ((px >> 8) & 0xFF) > 100 && ((px >> 16) & 0xFF) < 60 ? 1 : 0;
    }
    EXPECT_GT(red, 100);
    EXPECT_GT(green, 100);
    EXPECT_TRUE(d3d9test::matchesGolden(inside, "Graphics3D/view_object.png"));
    EXPECT_EQ(view.updater().nodeCount(), 2u);
    EXPECT_EQ(view.effectPool().m_viewport.X, 120u);
    EXPECT_EQ(view.effectPool().m_viewport.Height, 48u);
    EXPECT_EQ(view.effectPool().m_viewValue, &m_module->presentParameters());

    // The 2D states are back: no depth test, lighting or texture, the whole screen's viewport,
    // and later 2D vertices lie at depth 0.
    EXPECT_EQ(m_module->renderer()->getDepth(), 0.0f);
    DWORD state = 1;
    device()->GetRenderState(D3DRS_ZENABLE, &state);
    EXPECT_EQ(state, static_cast<DWORD>(D3DZB_FALSE));
    device()->GetRenderState(D3DRS_LIGHTING, &state);
    EXPECT_EQ(state, static_cast<DWORD>(FALSE));
    IDirect3DBaseTexture9* texture = nullptr;
    device()->GetTexture(0, &texture);
    EXPECT_EQ(texture, nullptr);
    D3DVIEWPORT9 viewport{};
    device()->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 800u);
    EXPECT_EQ(viewport.Height, 600u);
}

TEST_F(F3DViewWidgetTest, OutlinesItselfInGreenOnlyWhenTheStatisticsSwitchIsTwo) {
    startDrawing();
    F3DViewWidget& view = makeView();  // an empty list: only the outline can show
    const auto outlined = [&](std::uint32_t statisticsSwitch) {
        m_engine.m_statisticsSwitch.store(statisticsSwitch);
        const d3d9testing::Picture shot = frame(view);
        return (shot.at(k_viewRect.left + 10, k_viewRect.top) & k_rgb) == 0x00FF00u &&
               (shot.at(k_viewRect.left, k_viewRect.top + 10) & k_rgb) == 0x00FF00u;
    };
    EXPECT_FALSE(outlined(0));
    EXPECT_FALSE(outlined(1));
    EXPECT_TRUE(outlined(2));
    m_engine.m_statisticsSwitch.store(0);
}

}  // namespace
