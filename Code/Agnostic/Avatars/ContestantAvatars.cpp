/*
 * Connects the contestants' behaviour machines to the avatars of a scene view. The adapter methods
 * forward each call unchanged to the game avatar they wrap. SceneViewAvatars owns one adapter per
 * slot, while the machines hold plain pointers to them, so release has to run before an adapter is
 * destroyed.
 */
#include "Agnostic/Avatars/ContestantAvatars.h"

#include "Agnostic/Avatars/GameAvatar.h"
#include "Agnostic/Model/AvatarBehaviourMachine.h"
#include "Agnostic/Model/GMRGameModel.h"
#include "Agnostic/Model/GSContestant.h"
#include "Stage/AGController.h"
#include "Stage/SceneView.h"

// playAnimation hands the mode on without converting it, so the two sets of constants must agree.
static_assert(ContestantAvatar::k_once == AGController::k_playOnce && ContestantAvatar::k_loop == AGController::k_loop);
static_assert(SceneViewAvatars::k_slots == SceneView::k_avatarSlots);

AvatarVisualRecord GameAvatarAdapter::getVisual() const { return m_avatar.getVisual(); }

void GameAvatarAdapter::setPartModelOnOwnerThread(const std::string& modelName) {
    m_avatar.setPartModelOnOwnerThread(modelName);
}

void GameAvatarAdapter::showPart10OnOwnerThread() { m_avatar.showPart10OnOwnerThread(); }

void GameAvatarAdapter::playAnimation(std::int32_t slot, std::uint32_t mode, bool blend) {
    m_avatar.playAnimation(slot, mode, blend);
}

void GameAvatarAdapter::setAnimationEndCallback(const EndCallback* callback) { m_avatar.setEndDelegate(callback); }

SceneViewAvatars::~SceneViewAvatars() {
    for (const std::unique_ptr<GameAvatarAdapter>& adapter : m_adapters) release(adapter.get());
}

ContestantAvatar* SceneViewAvatars::createAvatarInSlot(std::int32_t slot, const AvatarVisualRecord& visual) {
    if (slot < 0 || slot >= k_slots) return nullptr;
    // The cast gives null both for a slot the view left empty and for another kind of avatar; the
    // slot then ends up without an adapter.
    auto* avatar = dynamic_cast<GameAvatar*>(m_view.createAvatarInSlot(slot, visual));
    std::unique_ptr<GameAvatarAdapter>& adapter = m_adapters[static_cast<std::size_t>(slot)];
    release(adapter.get());  // the slot's avatar before is gone
    adapter = avatar ? std::make_unique<GameAvatarAdapter>(*avatar) : nullptr;
    return adapter.get();
}

// Matches by pointer value, so machines that have since been given another avatar keep it.
void SceneViewAvatars::release(const ContestantAvatar* adapter) {
    if (!adapter) return;
    for (const auto& contestant : m_model.contestants())
        if (contestant && contestant->m_behaviour && contestant->m_behaviour->m_avatar == adapter)
            contestant->m_behaviour->m_avatar = nullptr;
}
