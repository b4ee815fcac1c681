// The game avatars as the game model and the behaviour machines reach them: GameAvatarAdapter
// presents one game avatar as a contestant's avatar, and SceneViewAvatars presents a scene
// view's avatar slots as the view the model builds the contestants' avatars in. The owner of the
// scene view (the show's stage) keeps a SceneViewAvatars beside it, as long as the view's
// avatars live; when it goes, the behaviour machines that held its avatars let them go.
//
// Threads: the application thread; the avatar's scene changes queue themselves to the drawing
// thread.
#pragma once

#include "Agnostic/Model/ContestantAvatarView.h"

#include <array>
#include <memory>

class GameAvatar;
class GMRGameModel;
class SceneView;

class GameAvatarAdapter final : public ContestantAvatar {
public:
    explicit GameAvatarAdapter(GameAvatar& avatar) : m_avatar(avatar) {}

    AvatarVisualRecord getVisual() const override;
    void setPartModelOnOwnerThread(const std::string& modelName) override;
    void showPart10OnOwnerThread() override;
    void playAnimation(std::int32_t slot, std::uint32_t mode, bool blend) override;
    void setAnimationEndCallback(const EndCallback* callback) override;

    GameAvatar& avatar() const { return m_avatar; }

private:
    GameAvatar& m_avatar;
};

class SceneViewAvatars final : public ContestantAvatarView {
public:
    static constexpr int k_slots = 8;

    SceneViewAvatars(SceneView& view, GMRGameModel& model) : m_view(view), m_model(model) {}
    ~SceneViewAvatars() override;
    SceneViewAvatars(const SceneViewAvatars&) = delete;
    SceneViewAvatars& operator=(const SceneViewAvatars&) = delete;

    // Builds a game avatar of the description in the view's slot (0 to 7); null when the view
    // builds none there or what it builds is not a game avatar.
    ContestantAvatar* createAvatarInSlot(std::int32_t slot, const AvatarVisualRecord& visual) override;

private:
    // Clears the behaviour machines' hold on the adapter (which is about to go).
    void release(const ContestantAvatar* adapter);

    SceneView& m_view;
    GMRGameModel& m_model;
    std::array<std::unique_ptr<GameAvatarAdapter>, k_slots> m_adapters;
};
