#include "Agnostic/Screens/Startup/LoadingScreen.h"

#include "Agnostic/Catalogue/StartupObjects.h"
#include "Graph/FImageWidget.h"
#include "Graph/FInputService.h"
#include "Modules/Core/FRandomModule.h"

#include <algorithm>

namespace startup {

// The layout's ids: the shared text, then the ten animations, then the backdrop.
LoadingScreen::LoadingScreen() : m_frames(makeSharedPtr<FFrameSequenceEffect2D>()) {
    addChildOnOwnerThread(m_frames);
    if (const FServiceUse<FRandomService> random(FEngine::k_slotRandom); random)
        m_animationIndex = random->range(0, layouts::loading::k_animationCount - 1);
    // The proxy drives the animation's frames; the picture shows the proxy.
    m_animation =
        makeSharedPtr<SceneProxy>(assetOf<FAsset>(m_layout.ids[1 + static_cast<std::size_t>(m_animationIndex)]));
    if (auto* picture = dynamic_cast<FImageWidget*>(m_layout.keyed[layouts::loading::k_animationImage].get()))
        picture->assignImage(SceneProxy::imageRef(m_animation), false);
    m_frames->setProxy(m_animation.get());
    m_restartHandler = memberEndHandler(this, &LoadingScreen::restart);
    setEndHandler(*m_frames, m_restartHandler);
}

void LoadingScreen::onActivate() {
    logScreenUp(k_loadingScreen);
    if (const FServiceUse<FInputService> input(FEngine::k_slotInput); input) input->setCursorVisible(false);
    restart();
    m_requested = false;
}

// Every frame for 100 ms, looping; a still is one frame.
void LoadingScreen::restart() {
    const std::int32_t count = std::max(m_animation->frameCount(), 1);
    m_frames->startOnOwnerThread(0, count - 1, count * k_frameMs, true);
    m_frames->resumeOnOwnerThread();
}

void LoadingScreen::update(std::int32_t) {
    if (m_requested) return;
    m_requested = true;
    requestScreen(nextScreenId());
}

}  // namespace startup
