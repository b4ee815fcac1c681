#include "Graphics3D/F3DViewWidget.h"

#include "Graphics3D/FEffectPool3DDX9.h"
#include "Graphics3D/FrameRenderer3D.h"
#include "Graphics3D/RenderList.h"

#include "Graph/F2DRenderer.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Graphics/FGraphDX9Module.h"
#include "Stage/SceneView.h"

F3DViewWidget::F3DViewWidget()
    : m_updater(std::make_unique<RenderListUpdater>()), m_effectPool(std::make_unique<FEffectPool3DDX9>()) {}

F3DViewWidget::~F3DViewWidget() {
    // The effect pool goes first: the updater's clear may still release what the pool drew with.
    m_effectPool.reset();
    m_updater.reset();
}

void F3DViewWidget::draw(F2DRenderer& renderer) {
    FGraphDX9Module* graphics = renderer.graphics();
    IDirect3DDevice9* device = graphics ? graphics->device() : nullptr;
    if (!renderer.hasDevice() || !device) return;
    const FRect r = getRect();
    D3DVIEWPORT9& viewport = m_effectPool->m_viewport;
    viewport.X = static_cast<DWORD>(r.left > 0 ? r.left : 0);
    viewport.Y = static_cast<DWORD>(r.top > 0 ? r.top : 0);
    viewport.Width = static_cast<DWORD>(r.width() > 0 ? r.width() : 0);
    viewport.Height = static_cast<DWORD>(r.height() > 0 ? r.height() : 0);
    viewport.MinZ = 0.0f;
    viewport.MaxZ = 1.0f;
    m_effectPool->attach(device);
    // Read only by the effect; the pool's slot is untyped.
    m_effectPool->setViewValue(const_cast<D3DPRESENT_PARAMETERS*>(&graphics->presentParameters()));

    // The 2D viewport is kept aside while the pass sets its own; afterwards the 2D states come back
    // before the outline is drawn in them.
    renderer.beginViewport(viewport);
    renderer.setCurrent3DView(this);
    FrameRenderer3D frame(*m_effectPool);
    m_updater->update(frame, viewport);
    renderer.setCurrent3DView(nullptr);
    renderer.end3DPass();
    if (const FEngine* engine = FEngine::instance(); engine && engine->m_statisticsSwitch.load() == k_outlineSwitch)
        renderer.drawFrame(k_outlineColour, r);
}

void F3DViewWidget::registerWithSceneViews() {
    SceneView::setRenderObjectMaker([]() { return FSceneObject2DRef::wrap(new F3DViewWidget); });
}
