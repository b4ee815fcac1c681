/*
 * Loads the game screen's folder and ties its buttons to virtual click operations. The constructor
 * fills m_gameLayout and m_groups; a reload passes through the base parts first and then this
 * folder. The operations do nothing here, so a derived screen overrides those it answers.
 */
#include "GameScreenLayout.h"

namespace layouts {

GameScreenLayout::GameScreenLayout() {
    using L = GameScreenLayout;
    // These point to virtual members, so calling one on a derived screen runs that screen's
    // override.
    static constexpr std::array<ButtonOperation<L>, 14> k_buttons = {
        &L::onStopClicked,    &L::onBoardOptionAClicked, &L::onAnswer0Clicked,      &L::onAnswer1Clicked,
        &L::onAnswer2Clicked, &L::onAnswer3Clicked,      &L::onBoardOptionBClicked, &L::openPauseMenu,
        &L::onOptionsClicked, &L::onPassClicked,         &L::closePauseMenu,        &L::askQuitShow,
        &L::onSkipClicked,    &L::onSpinClicked};
    loadOwnFolder(this, m_gameLayout, k_buttons, m_groups);
}
GameScreenLayout::~GameScreenLayout() = default;
void GameScreenLayout::reloadScreenFiles(std::int32_t language) {
    // This override replaces the bases' versions, so each is called by name; a base left out would
    // not reload its files.
    InteractiveScreen::reloadScreenFiles(language);
    AnswerAudioSet::reloadScreenFiles(language);
    QuestionAudioSet::reloadScreenFiles(language);
    GameScreenAssets::reloadScreenFiles(language);
    reloadOwnFolder(*this, m_gameLayout, k_folder, language);
}
void GameScreenLayout::onSkipClicked(FButtonWidget*) {}
void GameScreenLayout::onStopClicked(FButtonWidget*) {}
void GameScreenLayout::onAnswer1Clicked(FButtonWidget*) {}
void GameScreenLayout::onAnswer3Clicked(FButtonWidget*) {}
void GameScreenLayout::onAnswer0Clicked(FButtonWidget*) {}
void GameScreenLayout::onAnswer2Clicked(FButtonWidget*) {}
void GameScreenLayout::openPauseMenu(FButtonWidget*) {}
void GameScreenLayout::onBoardOptionAClicked(FButtonWidget*) {}
void GameScreenLayout::onBoardOptionBClicked(FButtonWidget*) {}
void GameScreenLayout::closePauseMenu(FButtonWidget*) {}
void GameScreenLayout::askQuitShow(FButtonWidget*) {}
void GameScreenLayout::onOptionsClicked(FButtonWidget*) {}
void GameScreenLayout::onPassClicked(FButtonWidget*) {}
void GameScreenLayout::onSpinClicked(FButtonWidget*) {}

}  // namespace layouts
