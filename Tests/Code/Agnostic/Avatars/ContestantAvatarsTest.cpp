// The game avatars behind the model's contestant-avatar interface: the model builds a seat's
// avatar in a scene view's slot through SceneViewAvatars, and a behaviour machine plays the real
// figure's kit and hears the end of an animation played once on the application thread's turn.
#include "Agnostic/Avatars/ContestantAvatars.h"
#include "Agnostic/Avatars/GameAvatar.h"
#include "Agnostic/Model/AvatarBehaviourMachine.h"
#include "Agnostic/Model/AvatarPreset.h"
#include "Agnostic/Model/GMRGameModel.h"
#include "AvatarTesting.h"
#include "Code/Agnostic/Model/BehaviourTesting.h"
#include "Stage/SceneView.h"

namespace {

class ContestantAvatarsTest : public avatartest::AvatarTest {
protected:
    ContestantAvatarsTest() {
        SceneView::setAvatarMaker([this](const AvatarVisualRecord& description) -> AGAvatar* {
            return new GameAvatar(&m_engine, description);
        });
    }
    // The program's own maker (the widget factory registers it once) comes back for the tests
    // that follow.
    ~ContestantAvatarsTest() override {
        SceneView::setAvatarMaker(m_previousMaker);
        m_view.release();
        m_queue.drain();
    }

    const SceneView::AvatarMaker m_previousMaker = SceneView::avatarMaker();

    FSharedPtr<SceneView> m_view = makeSharedPtr<SceneView>();
    GMRGameModel m_model{nullptr};
    behaviourtest::QueueDispatcher m_dispatcher;
};

TEST_F(ContestantAvatarsTest, TheModelBuildsGameAvatarsThatTheMachinesPlay) {
    m_model.setGameMode(GMRGameModel::k_modeOnePlayer);
    GSContestant& contestant = m_model.addContestant(1, 1, AvatarPreset::Girl1, 0xA1);
    AvatarBehaviourMachine& machine = *contestant.m_behaviour;
    machine.setDispatcher(&m_dispatcher);
    auto avatars = std::make_unique<SceneViewAvatars>(*m_view, m_model);

    EXPECT_EQ(m_model.createContestantAvatar(*avatars, 7), nullptr) << "an empty seat";
    ContestantAvatar* avatar = m_model.createContestantAvatar(*avatars, 1);
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(machine.m_avatar, avatar);
    auto* figure = dynamic_cast<GameAvatar*>(m_view->avatar(1));
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(&static_cast<GameAvatarAdapter*>(avatar)->avatar(), figure);
    EXPECT_EQ(avatar->getVisual().m_name, AvatarPreset::Girl1.m_name);
    m_queue.drain();

    // The pass plays once; its end moves the machine to idle on the application thread's turn.
    machine.switchTo(AvatarBehaviourMachine::k_passState);
    m_queue.drain();
    EXPECT_EQ(figure->currentSlot(), GameAvatar::k_pass);
    std::uint32_t spent = 0;
    while (m_dispatcher.pending() == 0 && spent < 20000) {
        frame(*figure, 100);
        spent += 100;
    }
    ASSERT_EQ(m_dispatcher.pending(), 1u) << "the end was reported";
    EXPECT_EQ(machine.activeStateId(), AvatarBehaviourMachine::k_passState) << "not on the drawing thread";
    m_dispatcher.runAll();
    EXPECT_EQ(machine.activeStateId(), AvatarBehaviourMachine::k_idle);
    m_queue.drain();
    EXPECT_EQ(figure->currentSlot(), GameAvatar::k_idleLoop);

    // A new avatar in the slot replaces the old one; when the view's avatars go, the machine
    // lets its avatar go.
    ContestantAvatar* again = m_model.createContestantAvatar(*avatars, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(machine.m_avatar, again);
    avatars.reset();
    EXPECT_EQ(machine.m_avatar, nullptr);
    machine.switchTo(AvatarBehaviourMachine::k_win);  // plays nothing, harms nothing
}

}  // namespace
