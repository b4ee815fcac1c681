// F3DViewWidget: the 3D view object of the back end, one per scene view. It is a 2D scene object
// that holds the view's render list updater and its effect pool. Drawn, it takes its rectangle as
// the viewport, attaches the device to the effect pool, runs the updater's frame pass with the
// effect pool as the frame state and, when the engine's statistics switch is 2, outlines its
// rectangle in green.
//
// Scene views make one through the maker this class registers (SceneView::setRenderObjectMaker);
// they keep it beside them and never draw it, so during play it draws nothing.
//
// Threads: built on the thread that sets a scene view up; drawn and destroyed on the thread that
// draws 3D content.
#pragma once

#include "Graph/FSceneObject2D.h"

#include <memory>

class FEffectPool3DDX9;
class RenderListUpdater;

class F3DViewWidget final : public FSceneObject2D {
public:
    // The outline drawn when the statistics switch is 2: opaque green.
    static constexpr std::uint32_t k_outlineColour = 0xFF00FF00u;
    static constexpr std::uint32_t k_outlineSwitch = 2;

    F3DViewWidget();
    ~F3DViewWidget() override;

    void draw(F2DRenderer& renderer) override;

    RenderListUpdater& updater() { return *m_updater; }
    FEffectPool3DDX9& effectPool() { return *m_effectPool; }

    // Any thread, once while the program sets itself up: every scene view set up from now on
    // makes its 3D view object here.
    static void registerWithSceneViews();

private:
    std::unique_ptr<RenderListUpdater> m_updater;
    std::unique_ptr<FEffectPool3DDX9> m_effectPool;
};
