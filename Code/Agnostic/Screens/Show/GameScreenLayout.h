// The generated layout of the game screen (folder 5), over the interactive screen, with the two
// voice-clip sets and the game-screen assets.
//
// Threads: built, reloaded and destroyed on the application thread, where the clicks arrive.
#pragma once

#include "Agnostic/Screens/Interactive/InteractiveScreen.h"
#include "Agnostic/Screens/Layouts/AnswerAudioSet.h"
#include "Agnostic/Screens/Layouts/GameScreenAssets.h"
#include "Agnostic/Screens/Layouts/QuestionAudioSet.h"
#include "Agnostic/Screens/Layouts/ScreenLayouts.h"

namespace layouts {

class GameScreenLayout : public InteractiveScreen,
                         public AnswerAudioSet,
                         public QuestionAudioSet,
                         public GameScreenAssets {
public:
    static constexpr std::int32_t k_folder = 5;
    static constexpr std::size_t k_groupCount = 6;

    GameScreenLayout();
    ~GameScreenLayout() override;
    void reloadScreenFiles(std::int32_t language) override;

    // Button operations, in declaration order.
    virtual void onSkipClicked(FButtonWidget* button);
    virtual void onStopClicked(FButtonWidget* button);
    virtual void onAnswer1Clicked(FButtonWidget* button);
    virtual void onAnswer3Clicked(FButtonWidget* button);
    virtual void onAnswer0Clicked(FButtonWidget* button);
    virtual void onAnswer2Clicked(FButtonWidget* button);
    virtual void openPauseMenu(FButtonWidget* button);
    virtual void onBoardOptionAClicked(FButtonWidget* button);
    virtual void onBoardOptionBClicked(FButtonWidget* button);
    virtual void closePauseMenu(FButtonWidget* button);
    virtual void askQuitShow(FButtonWidget* button);
    virtual void onOptionsClicked(FButtonWidget* button);
    virtual void onPassClicked(FButtonWidget* button);
    virtual void onSpinClicked(FButtonWidget* button);

protected:
    LayoutHandles<526, 201> m_gameLayout;
    // Group pointers: the runs of keyed handles that start at keyed objects 2 (the four answer
    // buttons), 89, 100, 118, 144 and 163.
    std::array<const WidgetHandle*, k_groupCount> m_groups{};
};

}  // namespace layouts
