// The show's two ends: the opening before the first question round (grumkin clip, the board's
// intro fill, the camera over the board, the guest), and the end of the show (the winners, the
// profile's record, the results with their timed steps, replay, leaving, and leaving from the
// pause menu).
#include "Agnostic/Avatars/ContestantAvatars.h"
#include "Agnostic/Avatars/GameAvatar.h"
#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "Agnostic/Catalogue/LayoutCatalogue.h"
#include "Agnostic/Catalogue/MessageBoxObjects.h"
#include "Agnostic/Catalogue/SharedTextObjects.h"
#include "Agnostic/Screens/Interactive/LayoutObjects.h"
#include "Agnostic/Screens/Show/BigBoard.h"
#include "Agnostic/Model/AvatarBehaviourMachine.h"
#include "Agnostic/Screens/Show/GameScreen.h"
#include "Agnostic/Screens/Interactive/InteractiveHost.h"
#include "Agnostic/Screens/Interactive/ScreenHelpers.h"
#include "Graph/FButtonWidget.h"
#include "Graph/FEasing.h"
#include "Graph/FInputService.h"
#include "Modules/Core/FEngine.h"
#include "Graph/FTextWidget.h"
#include "Stage/AGAvatar.h"
#include "Stage/SceneView.h"
#include "Utilities/FLog.h"

#include <algorithm>

namespace gs = layouts::gamescreen;
namespace assets = layouts::gamescreenassets;
namespace shared = layouts::sharedtexts;

namespace {

// The timers of the results, by job.
enum ResultTimer : std::size_t {
    k_avatarTimer,
    k_secondAnimationTimer,
    k_firstPanelTimer,
    k_secondPanelTimer,
    k_prizeTimer,  // the highlight, then the return to the menu
    k_resultTimerCount,
};

// The timed steps of the results (m_resultHandlers), each run as a job of its own.
enum ResultStep : std::size_t {
    k_avatarStep,
    k_secondAnimationStep,
    k_hideSecondAnimationStep,  // the end of the second animation
    k_firstWinnerStep,
    k_secondWinnerStep,
    k_highlightStep,
    k_highlightAgainStep,  // the end of the highlight's first scaling
    k_winningsStep,  // the end of its second
    k_moneyStep,  // the end of the winnings pictures' slide
    k_afterMoneyStep,  // the end of the money text's slide
    k_firstLoserStep,
    k_otherLosersStep,
    k_secondSlideStep,  // the end of the results image's first slide
    k_captionStep,  // the end of its second
    k_buttonsStep,  // the end of the caption's slide
    k_labelsStep,  // the end of the buttons' slide
    k_resultStepCount,
};

// The objects the results fade, by slot.
constexpr std::int32_t k_fadedObjects[] = {
    gs::k_resultsBackdrop,       gs::k_resultsHighlight,      gs::k_resultsCaption,  gs::k_replayButton,
    gs::k_leaveResultsButton,    gs::k_replayLabel,           gs::k_leaveLabel,      gs::k_loserPanels[0][1],
    gs::k_loserPanels[1][1],     gs::k_loserPanels[2][1],     gs::k_firstWinnerText, gs::k_secondWinnerText,
    gs::k_firstWinningsText,     gs::k_secondWinningsText,    gs::k_moneyText,       gs::k_firstWinningsPicture,
    gs::k_secondWinningsPicture, gs::k_resultsHighlightScale,
};
// The objects the results move or scale, by slot: each has a tween of its own and its layout
// rectangle recorded, to which the reset puts it back (scale 1 for the pictures).
constexpr std::int32_t k_movedObjects[] = {
    gs::k_resultsCaption,
    gs::k_loserPanels[0][1],
    gs::k_loserPanels[1][1],
    gs::k_loserPanels[2][1],
    gs::k_firstWinnerText,
    gs::k_secondWinnerText,
    gs::k_firstWinningsText,
    gs::k_secondWinningsText,
    gs::k_moneyText,
    gs::k_resultsAnimation,
    gs::k_replayButton,
    gs::k_leaveResultsButton,
    gs::k_replayLabel,
    gs::k_leaveLabel,
    gs::k_firstWinnerPanel,
    gs::k_secondWinnerPanel,
    gs::k_firstWinningsPicture,
    gs::k_secondWinningsPicture,
    gs::k_moneyPicture,
    gs::k_loserPanels[0][0],
    gs::k_loserPanels[1][0],
    gs::k_loserPanels[2][0],
    gs::k_resultsHighlightScale,
};
// The objects the results show one by one, hidden until then.
constexpr std::int32_t k_hiddenObjects[] = {
    gs::k_resultsPanel,
    gs::k_resultsAnimation,
    gs::k_resultsSecondAnimation,
    gs::k_results3DView,
    gs::k_firstWinnerPanel,
    gs::k_secondWinnerPanel,
    gs::k_firstWinningsPicture,
    gs::k_secondWinningsPicture,
    gs::k_moneyPicture,
    gs::k_moneyText,
    gs::k_resultsHighlight,
    gs::k_resultsCaption,
    gs::k_replayButton,
    gs::k_leaveResultsButton,
    gs::k_replayLabel,
    gs::k_leaveLabel,
    gs::k_loserPanels[0][0],
    gs::k_loserPanels[1][0],
    gs::k_loserPanels[2][0],
    gs::k_loserPanels[0][1],
    gs::k_loserPanels[1][1],
    gs::k_loserPanels[2][1],
    gs::k_firstWinnerText,
    gs::k_secondWinnerText,
};
// The armed-end table: the timers, the two frame effects, the opening's clip, then the tweens.
constexpr std::size_t k_firstFrameEnd = k_resultTimerCount;
constexpr std::size_t k_openingClipEnd = k_firstFrameEnd + 2;
constexpr std::size_t k_firstMoveEnd = k_openingClipEnd + 1;
constexpr std::size_t k_armedEndCount = k_firstMoveEnd + std::size(k_movedObjects);

constexpr std::int32_t k_frameMs = 41;  // one frame of the results' animations
constexpr std::int32_t k_openingFrameMs = 100;  // one frame of the opening's grumkin clip
constexpr std::int32_t k_boardFillMs = 18 * 200;  // the board's intro fill, a square every 200 ms
// The avatar animations of the results view: a human won, or not.
constexpr std::int32_t k_resultWinAnimation = 11;
constexpr std::int32_t k_resultLoseAnimation = 8;
// The results' movements (ms).
constexpr std::int32_t k_imageSlideMs = 300;  // each of the results image's two slides
constexpr std::int32_t k_captionMs = 400;
constexpr std::int32_t k_choicesMs = 800;  // the buttons, then their labels
constexpr std::int32_t k_winnerPanelMs = 167;
constexpr std::int32_t k_highlightMs = 500;
constexpr std::int32_t k_winnerTextFadeMs = 500;
constexpr std::int32_t k_winningsMs = 416;
constexpr std::int32_t k_loserSlideMs = 416;
constexpr std::int32_t k_loserFadeMs = 500;
constexpr std::int32_t k_secondLoserFadeMs = 416;

FRect shifted(FRect r, std::int32_t dx, std::int32_t dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// The rectangle scaled by `factor` about its centre.
FRect scaledAbout(const FRect& r, float factor) {
    FRect out = FRect::fromSize(static_cast<std::int32_t>(static_cast<float>(r.width()) * factor),
                                static_cast<std::int32_t>(static_cast<float>(r.height()) * factor));
    out.centerOn(r.center());
    return out;
}

// The effect's one end handler becomes `handler` (the one armed before is dropped).
using EndHandler = FSharedPtr<FDelegate<void()>>;
void armEnd(FEffect2D& effect, EndHandler& armed, const EndHandler& handler) {
    if (armed) effect.removeEndListener(armed);
    armed = handler;
    if (handler) effect.addEndListener(handler);
}

// The object's slot in a table; the table's size when it is not there.
template <std::size_t N>
std::size_t slotOf(const std::int32_t (&table)[N], std::int32_t key) {
    return static_cast<std::size_t>(std::find(std::begin(table), std::end(table), key) - std::begin(table));
}

// A result button takes one of its looks.
void showLook(FSceneObject2D* object, const FImageRef& look) {
    if (auto* image = dynamic_cast<FImageWidget*>(object); image && look) image->setImageOnOwnerThread(look, false);
}

}  // namespace

// --- Helpers ---

FSceneObject2D* GameScreen::keyedObject2D(std::int32_t key) const {
    return m_gameLayout.keyed.at(static_cast<std::size_t>(key)).get();
}

void GameScreen::fadeKeyed(std::int32_t key, std::int32_t to, std::int32_t ms, CountFrom since) {
    const std::size_t slot = slotOf(k_fadedObjects, key);
    FSceneObject2D* object = keyedObject2D(key);
    if (slot >= m_resultFades.size() || !object) return;
    FFadeEffect2D& fade = *m_resultFades[slot];
    fade.setTargetOnOwnerThread(object);
    fade.startFromOnOwnerThread(since, &FFadeEffect2D::fadeTo, to, ms, true, 0);
}

FRect GameScreen::resultHome(std::int32_t key) const {
    const std::size_t slot = slotOf(k_movedObjects, key);
    return slot < m_resultRects.size() ? m_resultRects[slot] : FRect{};
}

void GameScreen::moveKeyed(std::int32_t key, const FRect& from, const FRect& to, std::int32_t ms, const Handler& end,
                           CountFrom since) {
    const std::size_t slot = slotOf(k_movedObjects, key);
    FSceneObject2D* object = keyedObject2D(key);
    if (slot >= m_resultMoves.size() || !object) return;
    object->setRectOnOwnerThread(from);
    FRectTweenEffect2D& move = *m_resultMoves[slot];
    armEnd(move, m_armedEnds[k_firstMoveEnd + slot], end);
    move.setTargetOnOwnerThread(object);
    move.startFromOnOwnerThread(since, &FRectTweenEffect2D::start, to, ms, true, k_easeOut);
}

std::int32_t GameScreen::resultMoveEnded(std::int32_t key) const {
    const std::size_t slot = slotOf(k_movedObjects, key);
    return slot < m_resultMoves.size() ? m_resultMoves[slot]->endedAt() : 0;
}

std::int32_t GameScreen::resultTimerEnded(std::size_t timer) const { return m_resultTimers.at(timer)->endedAt(); }

FSharedPtr<FString> GameScreen::layoutText(std::int32_t id) const {
    return interactive::textOf(interactive::objectById(layouts::catalogueFolder(k_folder), m_gameLayout.ids, id));
}

GMRPlayerProfile* GameScreen::writableProfile() {
    GMRPlayerProfile* profile = m_gameModel.profileManager().getCurrentProfile();
    return profile && !profile->isEmptySlot() ? profile : nullptr;
}

void GameScreen::armResultTimer(std::size_t timer, const Handler& handler, std::int32_t ms, CountFrom since) {
    armEnd(*m_resultTimers[timer], m_armedEnds[timer], handler);
    m_resultTimers[timer]->startFromOnOwnerThread(since, &FDelayEffect2D::start, ms, true);
}

void GameScreen::storeQuestionPosition() {
    if (!m_questionList.storePosition()) F_LOG(Dev) << "the question position was not stored";
}

// --- The stage camera and the opening ---

void GameScreen::startStageCamera() {
    placeStageView();
    F_LOG(Default) << "show opening camera";
    // The studio from the middle podium out to the three contestants; the board widget is up
    // from the start (its squares fill later).
    playStageCamera(k_openingCamera);
    m_stage->restartGroup(ShowStage::k_background);
    setKeyedShown(gs::k_bigBoard, true);
    m_stage->setCameraEndHandler(m_stageCameraArrivedHandler);
}

void GameScreen::onStageCameraArrived() {
    // A click that cut the opening short while the camera flew has handed the show timer to the
    // dispatcher: the opening stays cut.
    if (!m_introRunning) return;
    laterStep(k_stepOpening);
    armShowTimer(m_playOpeningGrumkinHandler, k_openingDelayMs);
}

void GameScreen::playOpeningGrumkin() {
    if (!m_introRunning) return;
    trace(ShowEvent::k_step, k_stepOpeningGrumkin);
    m_openingClip = m_stageManager.takeGrumkinClip();
    const std::int32_t frames = m_openingClip ? m_openingClip->frameCount() : 0;
    auto* image = dynamic_cast<FImageWidget*>(keyedObject2D(gs::k_grumkinClip));
    if (frames > 0 && image) {
        image->setImageOnOwnerThread(SceneProxy::imageRef(m_openingClip), false);
        image->setVisibleOnOwnerThread(true);
        m_openingClipEffect->setProxy(m_openingClip.get());
        armEnd(*m_openingClipEffect, m_armedEnds[k_openingClipEnd], m_showOpeningBoardHandler);
        m_openingClipEffect->startOnOwnerThread(0, frames - 1, frames * k_openingFrameMs, false);
        m_openingClipEffect->resumeOnOwnerThread();
    } else {
        // No clip to show: the board follows at once.
        m_showOpeningBoardHandler->invoke();
    }
    playRandomLine(k_openingLines, false);
}

void GameScreen::showOpeningBoard() {
    setKeyedShown(gs::k_grumkinClip, false);
    if (!m_introRunning) return;
    trace(ShowEvent::k_step, k_stepOpeningBoard);
    // The board fills its squares and hands back through continueOpeningAfter; without a board
    // the fill's time is waited here.
    auto* board = dynamic_cast<BigBoard*>(keyedObject2D(gs::k_bigBoard));
    if (board) {
        board->setVisibleOnOwnerThread(true);
        board->collectWidgets();
        board->playIntroFill();
        return;
    }
    setKeyedShown(gs::k_bigBoard, true);
    continueOpeningAfter(k_boardFillMs + k_openingHoldMs);
}

void GameScreen::continueOpeningAfter(std::int32_t ms) {
    if (m_introRunning) armShowTimer(m_holdOpeningBoardHandler, ms);
}

void GameScreen::holdOpeningBoard() {
    if (!m_introRunning) return;
    trace(ShowEvent::k_step, k_stepHoldOpeningBoard);
    if (auto* board = dynamic_cast<BigBoard*>(keyedObject2D(gs::k_bigBoard))) board->hideBoard();
    else setKeyedShown(gs::k_bigBoard, false);
    m_currentCamera = ShowStage::k_wideCamera;
    m_stage->holdCameraAtStart(ShowStage::k_wideCamera);
    m_stage->restartGroup(ShowStage::k_background);
    m_stage->setGroupMode(ShowStage::k_logo, ShowStage::k_modeOnce);
    armShowTimer(m_playOpeningCameraHandler, k_openingHoldMs);
}

void GameScreen::playOpeningCamera() {
    if (!m_introRunning) return;
    trace(ShowEvent::k_step, k_stepOpeningCamera);
    m_stage->resumeGroup(ShowStage::k_logo);
    m_stage->playCameraMove();
    m_stage->setGroupMode(ShowStage::k_background, ShowStage::k_modeOnce);
    const std::int32_t show = m_gameModel.m_showNumber;
    if ((show + 1) % 4 == 0) {
        const std::int32_t guest = (show + 1) / 4 - 1;  // shows 3, 7, 11, 15, 19: lines 0 to 4
        const auto& lines = hostLines(k_welcomeLines);
        if (guest < static_cast<std::int32_t>(lines.size()))
            playSound(gs::hostLineList(k_welcomeLines)[static_cast<std::size_t>(guest)], false, true);
        m_stage->setCameraEndHandler(m_introduceGuestHandler);
    } else {
        m_stage->setCameraEndHandler(m_finishOpeningHandler);
    }
}

void GameScreen::introduceGuest() {
    if (!m_introRunning) return;
    trace(ShowEvent::k_step, k_stepIntroduceGuest);
    playStageCamera(ShowStage::k_firstPodiumCamera + 1);
    playGuestPose(true);
    armShowTimer(m_finishOpeningHandler, k_guestPoseMs);
}

void GameScreen::finishOpening() {
    if (!m_introRunning) return;
    trace(ShowEvent::k_step, k_stepFinishOpening);
    m_introRunning = false;
    if (auto* input = getService<FInputService>(FEngine::k_slotInput)) input->setCursorVisible(true);
    director().setEffectsVolume(m_gameModel.settings().m_fxVolume);
    director().setEffectEndCallback(nullptr);
    director().crossfadeBackground(8000, soundOf(gs::k_showBackground));
    m_stage->restartGroup(ShowStage::k_lightBoxes);
    for (std::int32_t group : {std::int32_t{ShowStage::k_boardScreens}, 3, 4, 5}) m_stage->resumeGroup(group);
    setShowTimerCallback(m_dispatch);
    dispatchPhase();
}

// --- The end of the show ---

void GameScreen::endShow() {
    laterStep(k_stepEndShow);
    if (auto* caption = dynamic_cast<FTextWidget*>(keyedObject2D(gs::k_hostCaption)))
        caption->setTextOnOwnerThread(makeSharedPtr<FString>());
    hideSpinOrPassPanel();
    setAnswerButtonsEnabled(false);

    const std::vector<std::int32_t> winners = m_stageManager.computeWinners();
    const std::int32_t mode = gameMode();
    const bool local = mode != GMRGameModelBase::k_modeOnline;
    std::int32_t humanWinner = -1;
    if (winners.empty()) {
        const FSharedPtr<FString> none = layoutText(gs::k_noWinnerText);
        m_endCaption = none ? *none : FString();
        m_humanWon = false;
    } else {
        const FSharedPtr<FString> lead =
            layoutText(winners.size() == 1 ? gs::k_oneWinnerTemplate : gs::k_severalWinnersTemplate);
        FString text = lead ? *lead : FString();
        // The seat numbers apart, the full stop right after the last one ("player 2.", "players
        // 2 3."): each number followed by a blank and then "." would show a blank before the full
        // stop in every caption.
        bool first = true;
        for (std::int32_t seat : winners) {
            text += FString::fromAscii((first ? "" : " ") + std::to_string(seat + 1));
            first = false;
            if (local && isHuman(seat)) {
                humanWinner = seat;
                break;
            }
        }
        text += u".";
        m_endCaption = text;
    }
    showCaptionPanel(true);
    if (auto* caption = dynamic_cast<FTextWidget*>(keyedObject2D(gs::k_hostCaption)))
        caption->setTextOnOwnerThread(makeSharedPtr<FString>(m_endCaption));

    if (local) {
        for (std::int32_t seat = 0; seat < m_seatCount; ++seat) {
            if (std::find(winners.begin(), winners.end(), seat) != winners.end()) {
                switchState(seat, AvatarBehaviourMachine::k_win);
                m_stage->setGroupMode(ShowStage::k_firstPodiumGlow + seat, ShowStage::k_modePingPong);
            } else {
                switchState(seat, AvatarBehaviourMachine::k_lose);
            }
        }
    }

    const GSContestant* winner = m_gameModel.contestantInSeat(humanWinner);
    m_humanWon = winner != nullptr;
    m_resultWinnings = winner ? winner->m_winnings : 0;
    if (winner && humanWinner <= 2) playRandomLine(k_firstWinnerLines + k_seatListStride * humanWinner, false);
    if (mode == GMRGameModelBase::k_modeOnePlayer) {
        // The profile's record of the show; a show played without a profile writes nothing.
        if (m_gameModel.userData().recordShowEnd(m_gameModel.m_showNumber, winner != nullptr,
                                                 winner ? winner->m_winnings : 0)) {
            m_gameModel.m_prizeUnlocked = true;
            m_gameModel.m_showAdvanceNotice = true;
        }
    } else if (mode == GMRGameModelBase::k_modeOnline) {
        m_resultWinnings = 0;
        m_humanWon = false;
    }
    presentResults();
}

// --- The results ---

void GameScreen::prepareEnds() {
    m_stageCameraArrivedHandler = posted(&GameScreen::onStageCameraArrived);
    m_playOpeningGrumkinHandler = posted(&GameScreen::playOpeningGrumkin);
    m_showOpeningBoardHandler = posted(&GameScreen::showOpeningBoard);
    m_holdOpeningBoardHandler = posted(&GameScreen::holdOpeningBoard);
    m_playOpeningCameraHandler = posted(&GameScreen::playOpeningCamera);
    m_introduceGuestHandler = posted(&GameScreen::introduceGuest);
    m_finishOpeningHandler = posted(&GameScreen::finishOpening);
    m_returnToMenuHandler = posted(&GameScreen::returnToMenu);
    using Member = void (GameScreen::*)();
    constexpr Member steps[k_resultStepCount] = {
        &GameScreen::showResultAvatar,          &GameScreen::playSecondResultAnimation,
        &GameScreen::hideSecondResultAnimation, &GameScreen::showFirstWinnerPanel,
        &GameScreen::showSecondWinnerPanel,     &GameScreen::showResultHighlight,
        &GameScreen::pulseResultHighlight,      &GameScreen::showResultWinnings,
        &GameScreen::showResultMoney,           &GameScreen::afterResultMoney,
        &GameScreen::showFirstLoserPanel,       &GameScreen::showOtherLoserPanels,
        &GameScreen::slideResultsImageHome,     &GameScreen::afterResultSlides,
        &GameScreen::showResultButtons,         &GameScreen::showResultLabels,
    };
    for (Member step : steps) m_resultHandlers.push_back(posted(step));
    auto keep = [this](FGraphSceneObjectBase* effect, const auto& child) {
        addChildOnOwnerThread(child);
        pauseWithShow(effect);
    };
    for (std::size_t i = 0; i < k_resultTimerCount; ++i) {
        m_resultTimers.push_back(makeSharedPtr<FDelayEffect2D>());
        keep(m_resultTimers.back().get(), m_resultTimers.back());
    }
    for (std::size_t i = 0; i < std::size(k_fadedObjects); ++i) {
        m_resultFades.push_back(makeSharedPtr<FFadeEffect2D>());
        keep(m_resultFades.back().get(), m_resultFades.back());
    }
    for (std::size_t i = 0; i < std::size(k_movedObjects); ++i) {
        m_resultMoves.push_back(makeSharedPtr<FRectTweenEffect2D>());
        keep(m_resultMoves.back().get(), m_resultMoves.back());
    }
    for (std::size_t i = 0; i < 2; ++i) {
        m_resultFrames.push_back(makeSharedPtr<FFrameSequenceEffect2D>());
        keep(m_resultFrames.back().get(), m_resultFrames.back());
    }
    m_openingClipEffect = makeSharedPtr<FFrameSequenceEffect2D>();
    keep(m_openingClipEffect.get(), m_openingClipEffect);
    m_armedEnds.assign(k_armedEndCount, Handler());
    setUpResults();
}

void GameScreen::setUpResults() {
    stopResultEffects();
    for (std::int32_t label : {gs::k_replayLabel, gs::k_leaveLabel})
        if (FSceneObject2D* object = keyedObject2D(label)) object->setIgnoreInputOnOwnerThread(true);
    for (std::int32_t button : {gs::k_replayButton, gs::k_leaveResultsButton})
        showLook(keyedObject2D(button), interactive::imageOf(sharedObject(shared::k_resultButtonNormal)));
    if (auto* backdrop = dynamic_cast<FImageWidget*>(keyedObject2D(gs::k_resultsBackdrop)))
        backdrop->setImageOnOwnerThread(interactive::imageOf(sharedObject(shared::k_resultsBackdrop)), false);
    for (std::int32_t key : k_fadedObjects)
        if (FSceneObject2D* object = keyedObject2D(key)) object->setAlphaOnOwnerThread(0);
    hideResults();
    m_resultRects.clear();
    for (std::int32_t key : k_movedObjects) {
        const FSceneObject2D* object = keyedObject2D(key);
        m_resultRects.push_back(object ? object->getRect() : FRect{});
    }
    const struct {
        std::int32_t font;
        std::initializer_list<std::int32_t> texts;
    } fonts[] = {{gs::k_winnerFont,
                  {gs::k_firstWinnerText, gs::k_firstWinningsText, gs::k_secondWinningsText, gs::k_loserPanels[1][1],
                   gs::k_loserPanels[2][1]}},
                 {gs::k_secondWinnerFont, {gs::k_secondWinnerText, gs::k_moneyText, gs::k_loserPanels[0][1]}}};
    for (const auto& f : fonts) {
        const FFontRef font = startup::assetOf<FFont>(
            interactive::objectById(layouts::catalogueFolder(k_folder), m_gameLayout.ids, f.font));
        if (!font) continue;
        for (std::int32_t key : f.texts)
            if (auto* text = dynamic_cast<FTextWidget*>(keyedObject2D(key))) text->setFontOnOwnerThread(font);
    }
}

void GameScreen::presentResults() {
    trace(ShowEvent::k_step, k_stepPresentResults);
    // The featured contestant: the human winner, else the last human seat.
    m_featuredSeat = -1;
    for (std::int32_t seat = 0; seat < m_seatCount; ++seat)
        if (isHuman(seat)) m_featuredSeat = seat;
    if (m_humanWon) {
        for (std::int32_t seat : m_stageManager.m_winners)
            if (isHuman(seat)) {
                m_featuredSeat = seat;
                break;
            }
    }
    // The panels' words: the winners' caption, and each seat's number with its winnings.
    const auto setText = [this](std::int32_t key, const FString& text) {
        if (auto* label = dynamic_cast<FTextWidget*>(keyedObject2D(key)))
            label->setTextOnOwnerThread(makeSharedPtr<FString>(text));
    };
    const FSharedPtr<FString> player = layoutText(gs::k_announcePlayerText);
    const auto playerName = [&](std::int32_t seat) {
        return (player ? *player : FString()) + FString::fromAscii(std::to_string(seat + 1));
    };
    setText(gs::k_firstWinnerText, playerName(m_featuredSeat));
    setText(gs::k_secondWinnerText, FString::fromAscii(startup::formatMoney(m_resultWinnings)));
    // The loser panels, each a contestant's name over its winnings: the featured contestant's
    // first, then the others by seat; a panel without a contestant stays out.
    std::vector<std::int32_t> seats;
    if (m_featuredSeat >= 0) seats.push_back(m_featuredSeat);
    for (std::int32_t seat = 0; seat < m_seatCount; ++seat)
        if (seat != m_featuredSeat && m_gameModel.contestantInSeat(seat)) seats.push_back(seat);
    m_loserPanelCount = std::min(seats.size(), std::size(gs::k_loserPanels));
    for (std::size_t panel = 0; panel < m_loserPanelCount; ++panel) {
        const std::int32_t seat = seats[panel];
        setText(gs::k_loserPanels[panel][1],
                playerName(seat) +
                    FString::fromAscii(":\n" + startup::formatMoney(m_gameModel.contestantInSeat(seat)->m_winnings)));
    }
    setKeyedShown(gs::k_resultsAnimation, true);
    setKeyedShown(gs::k_resultsPanel, true);
    if (FSceneObject2D* panel = keyedObject2D(gs::k_resultsPanel)) panel->bringToFrontOnOwnerThread();
    holdShownView(gs::k_resultsPanel);
    setKeyedShown(gs::k_resultsBackdrop, true);
    fadeKeyed(gs::k_resultsBackdrop, 255, 800);

    // The featured contestant's figure in the results view.
    if (auto* view = dynamic_cast<SceneView*>(keyedObject2D(gs::k_results3DView))) {
        view->createRenderObject();  // builds the view's scene and cameras when it has none yet
        if (const GSContestant* c = m_gameModel.contestantInSeat(m_featuredSeat))
            m_resultAvatar = view->createAvatarInSlot(0, c->getAvatarVisual());
    }

    auto arm = [this](std::size_t timer, std::size_t step, std::int32_t ms) {
        armResultTimer(timer, m_resultHandlers[step], ms);
    };
    arm(k_avatarTimer, k_avatarStep, 738);
    if (m_humanWon) {
        arm(k_secondAnimationTimer, k_secondAnimationStep, 1107);
        arm(k_prizeTimer, k_highlightStep, 1927);
        arm(k_firstPanelTimer, k_firstWinnerStep, 1271);
        arm(k_secondPanelTimer, k_secondWinnerStep, 1599);
    } else {
        arm(k_firstPanelTimer, k_firstLoserStep, 1271);
        arm(k_secondPanelTimer, k_otherLosersStep, 1722);
    }
    // The results image's animation, played once.
    const std::int32_t animation = m_humanWon ? assets::k_winnerAnimation : assets::k_loserAnimation;
    playResultAnimation(0, gs::k_resultsAnimation, animation, Handler());
    // Its two slides: down from its place, larger, over the middle of the screen; then behind the
    // results view, which it frames.
    const FRect home = resultHome(gs::k_resultsAnimation);
    moveKeyed(gs::k_resultsAnimation, home, resultsImageStop(0), k_imageSlideMs, m_resultHandlers[k_secondSlideStep]);
}

FRect GameScreen::resultsImageStop(std::size_t stop) const {
    const FSceneObject2D* view = keyedObject2D(gs::k_results3DView);
    const FRect around = view ? view->getRect() : resultHome(gs::k_resultsAnimation);
    if (stop == 0) {
        FRect first = scaledAbout(resultHome(gs::k_resultsAnimation), 1.5f);
        first.centerOn(around.center());
        return first;
    }
    return {around.left - 60, around.top - 4, around.right + 60, around.bottom + 4};
}

bool GameScreen::playResultAnimation(std::size_t effect, std::int32_t imageKey, std::int32_t animation,
                                     const Handler& end, CountFrom since) {
    const FSharedPtr<FAsset> asset = resultAnimation(animation);
    auto* image = dynamic_cast<FImageWidget*>(keyedObject2D(imageKey));
    if (!asset || !image) return false;
    auto proxy = makeSharedPtr<SceneProxy>(FAssetRef(asset));
    m_resultProxies.push_back(proxy);
    const std::int32_t frames = proxy->frameCount();
    if (frames <= 0) return false;
    image->setImageOnOwnerThread(SceneProxy::imageRef(proxy), false);
    FFrameSequenceEffect2D& sequence = *m_resultFrames[effect];
    sequence.setProxy(proxy.get());
    armEnd(sequence, m_armedEnds[k_firstFrameEnd + effect], end);
    // Frames 0 to n - 1, one every 41 ms.
    sequence.startFromOnOwnerThread(since, &FFrameSequenceEffect2D::play, 0, frames - 1, (frames - 1) * k_frameMs,
                                    false);
    return true;
}

// Each timed step of the results counts its effects from the end of the timer or the effect that
// ran it, so that the results keep their times over their chains of steps whatever the frames.
void GameScreen::slideResultsImageHome() {
    moveKeyed(gs::k_resultsAnimation, resultsImageStop(0), resultsImageStop(1), k_imageSlideMs,
              m_resultHandlers[k_captionStep], resultMoveEnded(gs::k_resultsAnimation));
}

void GameScreen::showResultAvatar() {
    setKeyedShown(gs::k_results3DView, true);
    // Over the results' shade, which the results panel brought to the front.
    if (FSceneObject2D* view = keyedObject2D(gs::k_results3DView)) view->bringToFrontOnOwnerThread();
    holdShownView(gs::k_results3DView);
    if (auto* view = dynamic_cast<SceneView*>(keyedObject2D(gs::k_results3DView)); view && m_resultAvatar) {
        view->playCameraMove();  // camera 0, the set-up's and the reset's
        if (auto* figure = dynamic_cast<GameAvatar*>(view->avatar(0)))
            figure->playAnimation(m_humanWon ? k_resultWinAnimation : k_resultLoseAnimation, ContestantAvatar::k_loop,
                                  false);
    }
}

void GameScreen::playSecondResultAnimation() {
    if (playResultAnimation(1, gs::k_resultsSecondAnimation, assets::k_winnerSecondAnimation,
                            m_resultHandlers[k_hideSecondAnimationStep], resultTimerEnded(k_secondAnimationTimer)))
        setKeyedShown(gs::k_resultsSecondAnimation, true);
}

void GameScreen::hideSecondResultAnimation() { setKeyedShown(gs::k_resultsSecondAnimation, false); }

void GameScreen::showWinnerPanel(std::int32_t picture, std::int32_t text, CountFrom since) {
    setKeyedShown(picture, true);
    const FRect home = resultHome(picture);
    moveKeyed(picture, scaledAbout(home, 0.5f), home, k_winnerPanelMs, Handler(), since);
    setKeyedShown(text, true);
    fadeKeyed(text, 255, k_winnerPanelMs, since);
}

void GameScreen::showFirstWinnerPanel() {
    showWinnerPanel(gs::k_firstWinnerPanel, gs::k_firstWinnerText, resultTimerEnded(k_firstPanelTimer));
}

void GameScreen::showSecondWinnerPanel() {
    showWinnerPanel(gs::k_secondWinnerPanel, gs::k_secondWinnerText, resultTimerEnded(k_secondPanelTimer));
}

void GameScreen::showResultHighlight() {
    const std::int32_t since = resultTimerEnded(k_prizeTimer);
    setKeyedShown(gs::k_resultsHighlight, true);
    // Its two parts fade together; the second also grows about its centre.
    fadeKeyed(gs::k_resultsHighlight, 255, k_highlightMs, since);
    fadeKeyed(gs::k_resultsHighlightScale, 255, k_highlightMs, since);
    const FRect home = resultHome(gs::k_resultsHighlightScale);
    moveKeyed(gs::k_resultsHighlightScale, scaledAbout(home, 0.25f), home, k_highlightMs,
              m_resultHandlers[k_highlightAgainStep], since);
}

void GameScreen::pulseResultHighlight() {
    const std::int32_t since = resultMoveEnded(gs::k_resultsHighlightScale);
    fadeKeyed(gs::k_resultsHighlight, 0, k_highlightMs, since);
    fadeKeyed(gs::k_resultsHighlightScale, 0, k_highlightMs, since);
    const FRect home = resultHome(gs::k_resultsHighlightScale);
    moveKeyed(gs::k_resultsHighlightScale, home, scaledAbout(home, 1.5f), k_highlightMs,
              m_resultHandlers[k_winningsStep], since);
}

void GameScreen::showResultWinnings() {
    const std::int32_t since = resultMoveEnded(gs::k_resultsHighlightScale);
    fadeKeyed(gs::k_firstWinnerText, 0, k_winnerTextFadeMs, since);
    fadeKeyed(gs::k_secondWinnerText, 0, k_winnerTextFadeMs, since);
    // Each winnings picture grows from half its size above its placeholder onto the
    // placeholder's place and size.
    const std::int32_t pictures[2][2] = {{gs::k_firstWinningsPicture, gs::k_firstWinningsText},
                                         {gs::k_secondWinningsPicture, gs::k_secondWinningsText}};
    for (const auto& [picture, placeholder] : pictures) {
        const FRect onto = resultHome(placeholder);
        const FRect from = scaledAbout(shifted(onto, 0, -onto.height()), 0.5f);
        setKeyedShown(picture, true);
        moveKeyed(picture, from, onto, k_winningsMs,
                  picture == gs::k_firstWinningsPicture ? m_resultHandlers[k_moneyStep] : Handler(), since);
        fadeKeyed(picture, 255, k_winningsMs, since);
    }
}

void GameScreen::showResultMoney() {
    const std::int32_t since = resultMoveEnded(gs::k_firstWinningsPicture);
    setKeyedShown(gs::k_moneyPicture, true);
    setKeyedShown(gs::k_moneyText, true);
    if (auto* money = dynamic_cast<FTextWidget*>(keyedObject2D(gs::k_moneyText)))
        money->setTextOnOwnerThread(makeSharedPtr<FString>(FString::fromAscii(startup::formatMoney(m_resultWinnings))));
    fadeKeyed(gs::k_moneyText, 255, k_winningsMs, since);
    // Up from under its place, with its picture.
    const bool returns = gameMode() == GMRGameModelBase::k_modeOnePlayer;
    for (std::int32_t key : {gs::k_moneyPicture, gs::k_moneyText}) {
        const FRect home = resultHome(key);
        moveKeyed(key, shifted(home, 0, home.height()), home, k_winningsMs,
                  key == gs::k_moneyText && returns ? m_resultHandlers[k_afterMoneyStep] : Handler(), since);
    }
    if (gameMode() == GMRGameModelBase::k_modeLocalPlayers) bindResultButtons();
}

void GameScreen::afterResultMoney() {
    if (gameMode() != GMRGameModelBase::k_modeOnePlayer) return;
    armResultTimer(k_prizeTimer, m_returnToMenuHandler, k_returnToMenuMs, resultMoveEnded(gs::k_moneyText));
    director().fadeBackground(2900, 0);
}

void GameScreen::showLoserPanel(std::size_t panel, std::int32_t fadeMs, CountFrom since) {
    if (panel >= m_loserPanelCount) return;  // no contestant for it (a two-player show)
    // The panel rises into its place from under it while its text fades in.
    for (std::int32_t key : gs::k_loserPanels[panel]) {
        setKeyedShown(key, true);
        const FRect home = resultHome(key);
        moveKeyed(key, shifted(home, 0, 3 * home.height() / 2), home, k_loserSlideMs, Handler(), since);
    }
    fadeKeyed(gs::k_loserPanels[panel][1], 255, fadeMs, since);
}

void GameScreen::showFirstLoserPanel() { showLoserPanel(0, k_loserFadeMs, resultTimerEnded(k_firstPanelTimer)); }

void GameScreen::showOtherLoserPanels() {
    const std::int32_t since = resultTimerEnded(k_secondPanelTimer);
    showLoserPanel(1, k_secondLoserFadeMs, since);
    showLoserPanel(2, k_loserFadeMs, since);
    bindResultButtons();
}

void GameScreen::afterResultSlides() {
    if (m_humanWon && gameMode() == GMRGameModelBase::k_modeOnePlayer) return;
    const bool winnerCaption = m_humanWon && gameMode() == GMRGameModelBase::k_modeLocalPlayers;
    if (auto* caption = dynamic_cast<FTextWidget*>(keyedObject2D(gs::k_resultsCaption)))
        caption->setTextOnOwnerThread(layoutText(winnerCaption ? gs::k_winnerCaption : gs::k_loserCaption));
    // The buttons and their labels wait under the screen's bottom edge until their turn.
    for (std::int32_t key : {gs::k_replayButton, gs::k_leaveResultsButton, gs::k_replayLabel, gs::k_leaveLabel}) {
        if (FSceneObject2D* object = keyedObject2D(key)) {
            const FRect home = resultHome(key);
            object->setRectOnOwnerThread(shifted(home, 0, startup::k_screenHeight - home.top));
        }
        setKeyedShown(key, true);
    }
    // The caption comes down from over the screen's top edge.
    setKeyedShown(gs::k_resultsCaption, true);
    const FRect home = resultHome(gs::k_resultsCaption);
    const std::int32_t since = resultMoveEnded(gs::k_resultsAnimation);
    moveKeyed(gs::k_resultsCaption, shifted(home, 0, -home.bottom), home, k_captionMs, m_resultHandlers[k_buttonsStep],
              since);
    fadeKeyed(gs::k_resultsCaption, 255, k_captionMs, since);
    director().fadeBackground(3000, 0);
}

void GameScreen::slideUpResultChoices(std::int32_t first, std::int32_t second, const Handler& end, CountFrom since) {
    for (std::int32_t key : {first, second}) {
        const FRect home = resultHome(key);
        moveKeyed(key, shifted(home, 0, startup::k_screenHeight - home.top), home, k_choicesMs,
                  key == first ? end : Handler(), since);
        fadeKeyed(key, 255, k_choicesMs, since);
    }
}

void GameScreen::showResultButtons() {
    slideUpResultChoices(gs::k_replayButton, gs::k_leaveResultsButton, m_resultHandlers[k_labelsStep],
                         resultMoveEnded(gs::k_resultsCaption));
}

void GameScreen::showResultLabels() {
    slideUpResultChoices(gs::k_replayLabel, gs::k_leaveLabel, Handler(), resultMoveEnded(gs::k_replayButton));
    director().clearEndHooks();
}

void GameScreen::setResultButtonListeners(const FSceneObject2D::PointerButtonListener* down,
                                          const FSceneObject2D::PointerListener* enter,
                                          const FSceneObject2D::PointerLeaveListener* leave,
                                          const FSceneObject2D::PointerButtonListener* up) {
    for (std::int32_t key : {gs::k_replayButton, gs::k_leaveResultsButton}) {
        if (FSceneObject2D* button = keyedObject2D(key)) {
            button->setPressHandler(down);
            button->setPointerEnterListener(enter);
            button->setPointerLeaveListener(leave);
            button->setPointerUpListener(up);
        }
    }
}

void GameScreen::bindResultButtons() {
    trace(ShowEvent::k_step, k_stepResultButtons);
    m_resultButtonsBound = true;
    auto* down = makeMemberDelegate(this, &GameScreen::onResultPointerDown);
    auto* enter = makeMemberDelegate(this, &GameScreen::onResultPointerEnter);
    auto* leave = makeMemberDelegate(this, &GameScreen::onResultPointerLeave);
    auto* up = makeMemberDelegate(this, &GameScreen::onResultPointerUp);
    setResultButtonListeners(down, enter, leave, up);
    freeDelegate(down);
    freeDelegate(enter);
    freeDelegate(leave);
    freeDelegate(up);
}

void GameScreen::onResultPointerDown(FSceneObject2D* object, std::int32_t, std::int32_t, const FPoint&) {
    if (m_gameModel.m_pauseDepth > 0) return;
    showLook(object, interactive::imageOf(sharedObject(shared::k_resultButtonPressed)));
}

void GameScreen::onResultPointerEnter(FSceneObject2D* object, std::int32_t, const FPoint&) {
    if (m_gameModel.m_pauseDepth > 0) return;
    showLook(object, interactive::imageOf(sharedObject(shared::k_resultButtonHighlighted)));
    setResultLabelColour(object, k_resultLabelHighlighted);
}

void GameScreen::onResultPointerLeave(FSceneObject2D* object, std::int32_t) {
    showLook(object, interactive::imageOf(sharedObject(shared::k_resultButtonNormal)));
    setResultLabelColour(object, k_resultLabelNormal);
}

void GameScreen::setResultLabelColour(FSceneObject2D* button, std::uint32_t colour) {
    const std::int32_t label = button == keyedObject2D(gs::k_replayButton)         ? gs::k_replayLabel
                               : button == keyedObject2D(gs::k_leaveResultsButton) ? gs::k_leaveLabel
                                                                                   : -1;
    if (label < 0) return;
    // The colour's own alpha is the label's at rest; a label still fading in keeps the fade's.
    if (auto* text = dynamic_cast<FTextWidget*>(keyedObject2D(label)))
        text->setColor(0, (colour & 0x00FFFFFFu) | (static_cast<std::uint32_t>(text->getAlpha()) << 24));
}

void GameScreen::onResultPointerUp(FSceneObject2D* object, std::int32_t, std::int32_t, const FPoint&) {
    if (m_gameModel.m_pauseDepth > 0 || !m_resultButtonsBound) return;
    // The click runs as a job of its own: leaving discards this screen.
    if (object == keyedObject2D(gs::k_replayButton)) posted(&GameScreen::onReplayClicked)->invoke();
    else if (object == keyedObject2D(gs::k_leaveResultsButton)) posted(&GameScreen::onLeaveClicked)->invoke();
}

void GameScreen::onReplayClicked() {
    trace(ShowEvent::k_step, k_stepReplay);
    storeQuestionPosition();
    m_crossfadePending = true;
    director().stopEffectsAndLines();
    stopResultAnimations();
    for (std::int32_t seat = 0; seat < GMRGameModel::k_seats; ++seat)
        m_stage->restartGroup(ShowStage::k_firstPodiumGlow + seat);
    showLook(keyedObject2D(gs::k_replayButton), interactive::imageOf(sharedObject(shared::k_resultButtonNormal)));
    // Its label with it: the pointer's leave never comes once the buttons lose their handlers,
    // and the next results would show it yellow.
    setResultLabelColour(keyedObject2D(gs::k_replayButton), k_resultLabelNormal);
    resetShow(m_gameModel.m_showNumber, true);
}

void GameScreen::onLeaveClicked() {
    storeQuestionPosition();
    showLook(keyedObject2D(gs::k_leaveResultsButton), interactive::imageOf(sharedObject(shared::k_resultButtonNormal)));
    leaveShow();
    startup::handOverThroughLoading(k_mainMenuScreen);
}

void GameScreen::returnToMenu() {
    storeQuestionPosition();
    leaveShow();
    startup::handOverThroughLoading(k_mainMenuScreen);
}

void GameScreen::leaveShow() {
    trace(ShowEvent::k_step, k_stepLeaveShow);
    stopShowSteps();
    if (GMRPlayerProfile* profile = writableProfile()) profile->captureShowState(false);
    restoreOptionsLayout();
    stopResultAnimations();
    resetShow(m_gameModel.m_showNumber, false);
    interactive::interactiveHost().discardGameScreen();
}

void GameScreen::stopShowSteps() {
    // Every effect of the show, its timers among them, stops without running its end; the sound's
    // and the stage camera's ends run nothing more.
    for (FGraphSceneObjectBase* object : m_pausable)
        if (auto* effect = dynamic_cast<FEffect2D*>(object)) effect->pauseOnOwnerThread();
    director().clearAllSounds();
    director().clearEndHooks();
    m_stage->setCameraEndHandler(Handler());
    // A show left while paused (a step that ran in the paused show) holds the sound no more: the
    // menus and the next show play on the buses again.
    if (director().busesHeld()) director().releaseBuses();
}

void GameScreen::resetShow(std::int32_t showNumber, bool restart) {
    trace(ShowEvent::k_step, k_stepResetShow, restart ? 1 : 0);
    resetResults();
    for (std::int32_t seat = 0; seat < GMRGameModel::k_seats; ++seat) {
        GSContestant* c = m_gameModel.contestantInSeat(seat);
        if (!c) continue;
        c->m_earnedSpins = c->m_passedSpins = c->m_grumkins = c->m_winnings = 0;
        if (const FSharedPtr<GSPlayerHistory> record = c->getPlayerInfoRef()) record->m_playerScore = 0;
        for (const StageManager::Counter k :
             {StageManager::k_earnedCounter, StageManager::k_passedCounter, StageManager::k_questionSpinsCounter})
            m_stage->podiums().setSpinCounter(StageManager::counterOf(seat, k), 0);
        m_stage->podiums().setCashCounter(StageManager::counterOf(seat, StageManager::k_winningsCounter), 0);
    }
    if (GMRPlayerProfile* profile = writableProfile()) profile->m_idShow = showNumber;
    m_questionList.m_askedInRound = 0;
    setPhase(k_roundStart);
    setRound(0);
    showCaptionPanel(false);
    m_endCaption = FString();
    if (!restart) return;
    m_stage->showQuestionDisplays();
    m_stageManager.resetTurnDisplay();
    playStageCamera(ShowStage::k_wideCamera);
    m_stage->setGroupMode(ShowStage::k_background, ShowStage::k_modeOnce);
    director().playBackground(soundOf(gs::boardround::k_boardBackground), false);
    // The show music over the board camera's flight, as at the second question round; the
    // round's start fades it out.
    playMusic(gs::boardround::k_roundMusic);
    for (std::int32_t seat = 0; seat < m_seatCount; ++seat) {
        m_stage->resetGrumkinLights(seat);
        switchState(seat, AvatarBehaviourMachine::k_applause);
    }
    m_stage->setCameraEndHandler(m_dispatch);
}

void GameScreen::resetResults() {
    stopResultEffects();
    for (std::int32_t label : {gs::k_replayLabel, gs::k_leaveLabel})
        if (FSceneObject2D* object = keyedObject2D(label)) object->setIgnoreInputOnOwnerThread(true);
    for (std::int32_t key : k_fadedObjects)
        if (FSceneObject2D* object = keyedObject2D(key)) object->setAlphaOnOwnerThread(0);
    for (std::size_t i = 0; i < std::size(k_movedObjects) && i < m_resultRects.size(); ++i)
        if (FSceneObject2D* object = keyedObject2D(k_movedObjects[i])) object->setRectOnOwnerThread(m_resultRects[i]);
    hideResults();
    // The animations' proxies are unloaded by a job of their own, after the reset.
    m_unloadingProxies.insert(m_unloadingProxies.end(), m_resultProxies.begin(), m_resultProxies.end());
    m_resultProxies.clear();
    if (!m_unloadingProxies.empty()) posted(&GameScreen::unloadResultProxies)->invoke();
}

void GameScreen::unloadResultProxies() {
    for (const FSharedPtr<SceneProxy>& proxy : m_unloadingProxies) proxy->unload(true);
    m_unloadingProxies.clear();
    // The three animations give their frames back; the next results load them again.
    for (std::int32_t animation :
         {assets::k_loserAnimation, assets::k_winnerAnimation, assets::k_winnerSecondAnimation})
        if (const FAssetRef asset = resultAnimation(animation)) asset->unload(true);
}

FAssetRef GameScreen::resultAnimation(std::int32_t animation) const {
    return startup::assetOf<FAsset>(
        GameScreenAssets::idHandle(static_cast<std::size_t>(animation - assets::k_firstAnimation)));
}

void GameScreen::hideResults() {
    for (std::int32_t key : k_hiddenObjects) setKeyedShown(key, false);
}

void GameScreen::stopResultEffects() {
    if (auto* view = dynamic_cast<SceneView*>(keyedObject2D(gs::k_results3DView))) {
        if (m_resultAvatar) view->setAvatar(0, nullptr);
        view->finishCameraMove();  // held on its first camera until the next results
    }
    m_resultAvatar = nullptr;
    for (std::size_t i = 0; i < m_resultTimers.size(); ++i) {
        armEnd(*m_resultTimers[i], m_armedEnds[i], Handler());
        m_resultTimers[i]->pauseOnOwnerThread();
    }
    for (const auto& fade : m_resultFades) fade->pauseOnOwnerThread();
    for (std::size_t i = 0; i < m_resultMoves.size(); ++i) {
        armEnd(*m_resultMoves[i], m_armedEnds[k_firstMoveEnd + i], Handler());
        m_resultMoves[i]->pauseOnOwnerThread();
    }
    m_resultButtonsBound = false;
    setResultButtonListeners(nullptr, nullptr, nullptr, nullptr);
}

void GameScreen::stopResultAnimations() {
    for (std::size_t i = 0; i < m_resultFrames.size(); ++i) {
        armEnd(*m_resultFrames[i], m_armedEnds[k_firstFrameEnd + i], Handler());
        m_resultFrames[i]->pauseOnOwnerThread();
    }
    stopResultEffects();
}

// --- Leaving from the pause menu ---

void GameScreen::askQuitShow(FButtonWidget*) {
    if (!m_pauseMenuOpen) return;
    m_pauseDialogOpen = true;
    // The answers run as jobs of their own, after the message has closed.
    Handler confirm = posted(&GameScreen::onQuitConfirmed);
    Handler cancel = posted(&GameScreen::onQuitCancelled);
    const PopupCallbacks callbacks{{0, confirm.get()}, {1, cancel.get()}};
    FSharedPtr<FString> text = interactive::textOf(boxObject(layouts::messagebox::k_textLeaveShow));
    if (!text) text = makeSharedPtr<FString>(u"Leave the show?");
    pushMessage(text, PopupMessage::k_question, true, &callbacks, k_kindQuitShow);
    setKeyedShown(gs::k_pausePanel, false);
}

void GameScreen::onQuitConfirmed() {
    // The pause menu's pause is taken back in full: a show left paused would leave the sound
    // director's buses paused and the menus silent.
    m_pauseDialogOpen = false;
    m_pauseMenuOpen = false;
    while (m_gameModel.m_pauseDepth > 0) resumeShow();
    quitShow();
}

void GameScreen::onQuitCancelled() { m_pauseDialogOpen = false; }

void GameScreen::showPausePanel() {
    setKeyedShown(gs::k_pausePanel, true);
    if (FSceneObject2D* panel = keyedObject2D(gs::k_pausePanel)) panel->bringToFrontOnOwnerThread();
}

void GameScreen::quitShow() {
    storeQuestionPosition();
    leaveShow();
    startup::handOverThroughLoading(k_mainMenuScreen);
}
