// The game screen's object: construction, teardown, keys and clicks, the frame, pause and resume
// with the pause menu.
#include "Agnostic/Screens/Show/GameScreen.h"
#include "Agnostic/Screens/Interactive/InteractiveHost.h"

#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "Agnostic/Catalogue/LayoutCatalogue.h"
#include "Agnostic/Model/AvatarBehaviourMachine.h"
#include "Agnostic/Model/ParamsTable.h"
#include "Agnostic/Screens/Show/BigBoard.h"
#include "Agnostic/Screens/Show/StageScene.h"
#include "Agnostic/Screens/Interactive/ScreenHelpers.h"
#include "Graph/FButtonWidget.h"
#include "Graph/FInputService.h"
#include "Graph/FTextWidget.h"
#include "Lobby/LobbyService.h"
#include "Stage/AGAvatar.h"
#include "Modules/Core/FEngine.h"
#include "Utilities/FCallOnOwnerThread.h"
#include "Utilities/FDebug.h"
#include "Utilities/FLog.h"
#include "Utilities/FMemoryStreambuf.h"

#include <algorithm>
#include <utility>

namespace gs = layouts::gamescreen;

namespace {

GMRGameModel& hostModel() {
    GMRGameModel* model = interactive::interactiveHost().gameModel();
    if (!model) raiseError(beginError(F_SOURCE_TAG) << "The game screen needs the game's application object.");
    return *model;
}

ParamsTable& tunables() {
    ParamsTable* params = interactive::interactiveHost().params();
    if (!params) FScriptInstance::raiseNotFound(FScriptInstance::pathOf(ParamsTable::k_scriptName));
    return *params;
}

}  // namespace

GameScreen::GameScreen()
    : m_gameModel(hostModel()),
      m_stageManager(m_gameModel.m_stageManager),
      m_questionList(m_gameModel.m_questionList),
      m_buzzRelay(m_gameModel.buzzRelay()),
      m_soundDirector(m_gameModel.soundDirector()) {
    // Tunables: no defaults; a missing one ends the run through the script's error.
    FScriptInstance& script = tunables().script();
    m_qrTimeForBuzzer = script.getInt(ParamsTable::k_qrTimeForBuzzer);
    m_qrTimeForAIPlayersToAnswer = script.getInt(ParamsTable::k_qrTimeForAIPlayersToAnswer);
    m_qrTimeForHumanPlayerToAnswer = script.getInt(ParamsTable::k_qrTimeForHumanPlayerToAnswer);
    m_qrTimeForReveal = script.getInt(ParamsTable::k_qrTimeForReveal);
    m_qrTimeToShowMessage = script.getInt(ParamsTable::k_qrTimeToShowMessage);
    m_qrTimeForShowHelp = script.getInt(ParamsTable::k_qrTimeForShowHelp);
    m_timeForSpinOrpass = script.getInt(ParamsTable::k_timeForSpinOrpass);

    // Timers: in the screen's update set and in the application's pause list.
    m_showTimer = makeSharedPtr<ShowTimer>();
    m_secondTimer = makeSharedPtr<FDelayEffect2D>();
    addChildOnOwnerThread(m_showTimer);
    addChildOnOwnerThread(m_secondTimer);
    pauseWithShow(m_showTimer.get());
    pauseWithShow(m_secondTimer.get());
    m_dispatch = posted(&GameScreen::dispatchPhase);
    m_instruction = posted(&GameScreen::displayInstruction);
    m_askNextInTurnHandler = posted(&GameScreen::askNextInTurn);
    m_announceBoardPlayerHandler = posted(&GameScreen::announceBoardPlayer);
    m_announceTurnOrderHandler = posted(&GameScreen::announceTurnOrder);
    m_revealHandler = posted(&GameScreen::revealAnswer);
    m_checkResultsHandler = posted(&GameScreen::checkQRResults);
    m_openBuzzersHandler = posted(&GameScreen::openBuzzers);
    m_openBuzzerAnswerHandler = posted(&GameScreen::openBuzzerAnswer);
    m_answerTimeUpHandler = posted(&GameScreen::onAnswerTimeUp);
    m_buzzHelpDoneHandler = posted(&GameScreen::onBuzzHelpDone);
    buildQuestionWidgets();
    // The shared version text, in front, with the game's version.
    if (FTextWidget* version = creditsVersionLabel()) {
        version->bringToFrontOnOwnerThread();
        version->setTextOnOwnerThread(makeSharedPtr<FString>(versionText()));
    }

    m_questionList.m_perRound = script.getInt(ParamsTable::k_qrNbOfQuestionsPerRound);

    // The stage: the folder's stage widget, or a quiet one that only keeps the counters.
    m_sceneStage = StageSceneAdapter::over(m_gameLayout.keyed[gs::k_stageScene], m_gameModel);
    m_stage = m_sceneStage.get();
    if (!m_stage) {
        m_quietStage = std::make_unique<QuietStage>();
        m_stage = m_quietStage.get();
    }
    connectBoard();

    // Sound: the opening's background fades in; the effects come back when the opening ends.
    director().setEffectsVolume(0);
    director().playBackground(soundOf(gs::k_introBackground), false);
    director().fadeBackground(3000, m_gameModel.settings().m_fxVolume);

    // The dimming overlay over the whole logical screen, with the folder's dimming picture.
    auto* overlay = new FImageWidget;
    m_overlay = FSceneObject2DRef::wrap(overlay);
    overlay->setImage(picture(gs::questionround::k_overlayImage), false);
    m_overlay->setRect({0, 0, startup::k_screenWidth, startup::k_screenHeight});
    m_overlay->setVisible(false);
    addChild(m_overlay);
    buildFrames();

    setShowTimerCallback(m_dispatch);
    m_seatCount = m_gameModel.seatCount();
    if (gameMode() == GMRGameModelBase::k_modeOnline) {
        // The lobby's side delivers the seats and what the other players do through the relay.
        m_buzzRelay.clear();
        bindRelay(BuzzRelay::k_seatReadySlot, &GameScreen::prepareSeat);
        bindRelay(BuzzRelay::k_seatReleasedSlot, &GameScreen::releaseSeat);
        bindRelay(BuzzRelay::k_buzzSlot, &GameScreen::onBuzz);
        bindRelay(BuzzRelay::k_playerActionSlot, &GameScreen::onPlayerAction);
        for (std::int32_t seat = 0; seat < GMRGameModel::k_seats; ++seat) prepareSeat(seat);
        // The screen and its 3D view are drawn smaller, leaving room for the lobby's panels.
        setScaleOnOwnerThread(k_onlineScale, k_onlineScale);
        if (m_sceneStage) m_sceneStage->scene().setBounds(k_onlineScale);
    } else {
        for (std::int32_t seat = 0; seat < GMRGameModel::k_seats; ++seat) prepareSeat(seat);
        // A two-player show keeps its third seat's contestant for the show's bookkeeping, unseen.
        if (gameMode() == GMRGameModelBase::k_modeLocalPlayers && m_gameModel.playerCount() == 2)
            if (AGAvatar* figure = seatFigure(2)) figure->hideOnOwnerThread();
    }

    prepareEnds();
    showCaptionPanel(false);
    m_boardStopArmed = false;
    findFirstHumanSeat();
    m_questionHelp = true;
    m_boardHelp = true;
    buildHostLines();
    m_reactionPoseShown = m_decisionPoseShown = m_bigWinPoseShown = false;
}

GameScreen::~GameScreen() {
    // Nothing of the screen may be reached once it is gone: its effects leave the application's
    // pause list and the sound director's hooks (which may hold the screen's handlers) are cleared.
    for (FGraphSceneObjectBase* effect : m_pausable) interactive::interactiveHost().removeFromPauseList(effect);
    director().setLineEndCallback(nullptr);
    director().setEffectEndCallback(nullptr);
    releaseRelay();
    if (m_stageManager.m_gameScreen == this) m_stageManager.m_gameScreen = nullptr;
}

void GameScreen::bindRelay(std::size_t slot, void (GameScreen::*handler)(std::int32_t)) {
    BuzzDelegate* delegate = makeMemberDelegate(this, handler);
    assignDelegateField(m_buzzRelay.slot(slot), delegate);
    freeDelegate(delegate);
    m_relayBound.at(slot) = m_buzzRelay.slot(slot);
}

void GameScreen::releaseRelay() {
    // Only what this screen stored: a newer screen's handlers stay.
    for (std::size_t slot = 0; slot < BuzzRelay::k_slots; ++slot) {
        if (m_relayBound[slot] && m_buzzRelay.slot(slot) == m_relayBound[slot])
            assignDelegateField(m_buzzRelay.slot(slot), nullptr);
        m_relayBound[slot] = nullptr;
    }
}

AGAvatar* GameScreen::seatFigure(std::int32_t seat) const {
    return m_sceneStage ? m_sceneStage->scene().avatar(seat) : nullptr;
}

void GameScreen::buildHostLines() {
    for (std::int32_t list = 0; list < k_hostLineLists; ++list) {
        for (std::int32_t id : gs::hostLineList(list))
            m_hostLines[static_cast<std::size_t>(list)].push_back(soundOf(id));
    }
}

FSharedPtr<FSoundAsset> GameScreen::soundOf(std::int32_t objectId) const {
    const layouts::ObjectHandle* handle = objectById(objectId);
    return handle ? startup::assetOf<FSoundAsset>(*handle) : FSharedPtr<FSoundAsset>();
}

FSharedPtr<FDataAsset> GameScreen::questionPool() const {
    const layouts::ObjectHandle* handle = objectById(gs::k_questionPool);
    return handle ? startup::assetOf<FDataAsset>(*handle) : FSharedPtr<FDataAsset>();
}

void GameScreen::pauseWithShow(FGraphSceneObjectBase* effect) {
    m_pausable.push_back(effect);
    interactive::interactiveHost().addToPauseList(effect);
}

GameScreen::Handler GameScreen::posted(void (GameScreen::*member)()) { return startup::postedEndHandler(this, member); }

// --- Widgets ---

bool GameScreen::isHelpShown() const {
    const FSceneObject2D* help = helpPanel();
    return help && help->isVisible();
}

bool GameScreen::isKeyedShown(std::int32_t key) const {
    const layouts::WidgetHandle& handle = m_gameLayout.keyed.at(static_cast<std::size_t>(key));
    return handle && handle->isVisible();
}

void GameScreen::setKeyedShown(std::int32_t key, bool shown) {
    if (const layouts::WidgetHandle& handle = m_gameLayout.keyed.at(static_cast<std::size_t>(key)))
        handle->setVisibleOnOwnerThread(shown);
}

bool GameScreen::isAnswerButtonShown(std::int32_t index) const { return isKeyedShown(gs::k_firstAnswerButton + index); }

bool GameScreen::isAnswerButtonEnabled(std::int32_t index) const {
    auto* button = dynamic_cast<FButtonWidget*>(
        m_gameLayout.keyed.at(static_cast<std::size_t>(gs::k_firstAnswerButton + index)).get());
    return button && button->isEnabled();
}

void GameScreen::setAnswerButtonsEnabled(bool enabled) {
    for (std::int32_t i = 0; i < gs::k_answerButtonCount; ++i) {
        if (auto* button = dynamic_cast<FButtonWidget*>(
                m_gameLayout.keyed[static_cast<std::size_t>(gs::k_firstAnswerButton + i)].get()))
            button->setEnabledOnOwnerThread(enabled);
    }
}

void GameScreen::hideSkipButton() { setKeyedShown(gs::k_skipButton, false); }

void GameScreen::hideSpinOrPassPanel() { setKeyedShown(gs::k_spinOrPassPanel, false); }

static_assert(gs::k_grumkinClipCount == StageManager::k_clipCount, "one clip of the folder for each of the pool");

std::vector<FAssetRef> GameScreen::grumkinClips() {
    std::vector<FAssetRef> clips;
    for (std::int32_t i = 0; i < gs::k_grumkinClipCount; ++i) {
        const layouts::ObjectHandle* handle = objectById(gs::k_firstGrumkinClip + i);
        clips.push_back(handle ? startup::assetOf<FAsset>(*handle) : FAssetRef());
    }
    return clips;
}

std::vector<FSharedPtr<FSoundAsset>> GameScreen::grumkinClipSounds() {
    std::vector<FSharedPtr<FSoundAsset>> sounds;
    for (std::int32_t i = 0; i < gs::k_grumkinClipCount; ++i)
        sounds.push_back(soundOf(gs::k_firstGrumkinClipSound + i));
    return sounds;
}

void GameScreen::showCaptionPanel(bool shown) {
    if (m_frames[k_captionFrame]) m_frames[k_captionFrame]->setVisibleOnOwnerThread(shown);
    setKeyedShown(gs::k_hostCaption, shown);
}

// --- Seats ---

void GameScreen::prepareSeat(std::int32_t seat) {
    if (ContestantAvatarView* view = m_stage->avatarView()) m_gameModel.createContestantAvatar(*view, seat);
    ++m_readySeats;
    if (m_readySeats == GMRGameModel::k_seats) {
        m_gameModel.m_onlineLocalTurn = false;
        m_gameModel.m_onlineSecondFlag = false;
        bindAnswerButtons();
        m_stageManager.startQuestionRound(this);
        setPhase(k_roundStart);
    }
    m_gameModel.attachNametag(seat);
}

void GameScreen::releaseSeat(std::int32_t) { --m_readySeats; }

void GameScreen::bindAnswerButtons() {
    for (std::int32_t i = 0; i < gs::k_answerButtonCount; ++i) {
        if (const layouts::WidgetHandle& button =
                m_gameLayout.keyed[static_cast<std::size_t>(gs::k_firstAnswerButton + i)]) {
            const FRect r = button->getRect();
            m_answerCentres[static_cast<std::size_t>(i)] = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            button->setVisibleOnOwnerThread(false);
        }
    }
    setKeyedShown(gs::k_revealText, false);  // the correct answer's text
}

void GameScreen::findFirstHumanSeat() {
    m_firstHumanSeat = -1;
    for (std::int32_t seat = 0; seat < m_seatCount; ++seat) {
        if (isHuman(seat)) {
            m_firstHumanSeat = seat;
            return;
        }
    }
}

bool GameScreen::isHuman(std::int32_t seat) const {
    const GSContestant* c = m_gameModel.contestantInSeat(seat);
    return c && !c->m_isComputer;
}

void GameScreen::switchState(std::int32_t seat, std::int32_t state) {
    GSContestant* c = m_gameModel.contestantInSeat(seat);
    if (!c || !c->m_behaviour) return;
    switchActiveObject(c->m_behaviour->state(state), c->m_behaviour->stateSlot());
    trace(ShowEvent::k_avatarState, seat, state);
}

void GameScreen::switchEverySeat(std::int32_t state, bool skipOut) {
    for (std::int32_t seat = 0; seat < m_seatCount; ++seat) {
        if (skipOut && m_gameModel.isSeatOut(seat)) continue;
        switchState(seat, state);
    }
}

// --- Keys and clicks ---

void GameScreen::onKey(std::uint16_t key) {
    // Enter answers the message in the game's own box (its first button), and that is all it
    // does then: it is also a player's hot key.
    if (key == k_keyEnter && frontMessageKind() != 0) {
        MessageQueueScreen::onKey(key);
        return;
    }
    // A paused show takes no buzz and no stop: its timers, sounds and board stand still, and a
    // buzz or a stop would start the next step of a show nobody sees (the pause menu is up).
    if (m_gameModel.m_pauseDepth > 0) return;
    const std::int32_t round = m_gameModel.m_roundIndex;
    const bool boardWaits = (round == 1 || round == 3) && m_boardStopArmed;
    if (gameMode() == GMRGameModelBase::k_modeOnline) {
        if (key != k_keySpace) return;
        // Only the player whose spin it is stops the board.
        const std::int32_t own = localLobbySeat();
        if (boardWaits && own == m_stageManager.m_currentPlayer) onStopClicked(nullptr);
        // Runs nothing here: an online buzz reaches the screen through the relay's bound delegate.
        else relayBuzz(own);
        return;
    }
    const std::int32_t seat = boardWaits ? m_stageManager.m_currentPlayer : m_gameModel.findSeatByHotKey(key);
    if (seat < 0 || m_gameModel.isSeatOut(seat)) return;
    if (boardWaits) {
        if (key == k_keySpace && isHuman(m_stageManager.m_currentPlayer)) onStopClicked(nullptr);
        return;
    }
    if (!localBuzzOpen()) return;
    stopShowTimer();
    m_stageManager.setCurrentPlayer(seat);
    relayBuzz(seat);
}

void GameScreen::relayBuzz(std::int32_t seat) { m_buzzRelay.dispatchMember(this, &GameScreen::onBuzz, seat); }

std::int32_t GameScreen::localLobbySeat() const {
    const FServiceUse<LobbyService> lobby(FEngineServices::k_slotLobby);
    return lobby ? lobby->getSeat(lobby->getOwnUserId()) : -1;
}

void GameScreen::onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) {
    if (isMessageShown()) {
        // The game's own box is up (a notice during the show): the click is its answer only, and
        // neither skips the opening nor buzzes, stops or skips a spin.
        GameScreenLayout::onPointerUp(device, code, position);
        return;
    }
    const layouts::WidgetHandle& pauseButton = m_gameLayout.keyed[gs::k_pauseButton];
    const bool overPause = pauseButton && pauseButton->isVisible() && pauseButton->containsPoint(position);
    const bool paused = m_gameModel.m_pauseDepth > 0;
    const std::int32_t round = m_gameModel.m_roundIndex;
    const bool boardWaits = (round == 1 || round == 3) && m_boardStopArmed;
    if (gameMode() == GMRGameModelBase::k_modeOnline) {
        // Only the player whose spin it is stops the board: every seat of an online show is a
        // human, and another player's click would stop a spin that is not theirs.
        if (boardWaits && localLobbySeat() == m_stageManager.m_currentPlayer) onStopClicked(nullptr);
    } else if (!overPause && !paused) {
        if (isHelpShown()) {
            hideHelp();
            // Ended on the drawing thread, and only while it still waits: a wait whose time ran out
            // in this frame has posted its step already and must not run it again. A wait that had
            // ended before the click is not the one the player saw: what its step armed since (the
            // answer window's countdown) is left alone. The countdown under the help of an answer
            // window in turn is the timer's beat, which the click leaves to its rhythm.
            if (m_showTimer->isRunning()) m_showTimer->endWaitOnOwnerThread();
        } else if (boardWaits) {
            if (isHuman(m_stageManager.m_currentPlayer)) {
                onStopClicked(nullptr);
            } else {
                m_boardStopArmed = false;
                director().routeVoice(SoundDirector::k_effects).setMuted(true);
                onSkipClicked(nullptr);
            }
        } else if (gameMode() == GMRGameModelBase::k_modeOnePlayer && localBuzzOpen()) {
            const std::int32_t seat = m_gameModel.findSeatByHotKey(k_keySpace);
            if (seat >= 0) {
                stopShowTimer();
                m_stageManager.setCurrentPlayer(seat);
                relayBuzz(seat);
            }
        }
    }
    if (m_introRunning && !overPause && !paused) skipIntro();
    GameScreenLayout::onPointerUp(device, code, position);
}

void GameScreen::skipIntro() {
    m_introRunning = false;
    setCursorShown(true);
    stopShowTimer();
    m_openingClipEffect->pauseOnOwnerThread();
    setKeyedShown(gs::k_grumkinClip, false);
    setShowTimerCallback(m_dispatch);
    director().setEffectsVolume(m_gameModel.settings().m_fxVolume);
    director().setEffectEndCallback(nullptr);
    director().routeVoice(SoundDirector::k_effects).setMuted(true);
    director().crossfadeBackground(8000, soundOf(gs::k_showBackground));
    director().setLinesMuted(true);
    for (std::int32_t group : {ShowStage::k_lightBoxes, ShowStage::k_backgrounds, ShowStage::k_boardScreens})
        m_stage->restartGroup(group);
    for (std::int32_t group : {std::int32_t{ShowStage::k_logo}, 3, 4, 5, std::int32_t{ShowStage::k_background}})
        m_stage->resumeGroup(group);
    m_stage->finishCameraMove(ShowStage::k_wideCamera);
    // The board goes as the opening's hold puts it away: the stage view back at its place.
    if (m_board) m_board->hideBoard();
    else setKeyedShown(gs::k_bigBoard, false);
    switchEverySeat(AvatarBehaviourMachine::k_idle, false);
    dispatchPhase();
}

void GameScreen::onActivate() {
    GameScreenLayout::onActivate();
    if (!m_gameModel.m_questionsLoaded) {
        loadQuestions();
        m_questionList.pickStart();
    }
    // Whatever its panel shows, the stop button waits for a human's spin.
    setKeyedShown(gs::k_stopButton, false);
    recordStagePlace();
    startStageCamera();
}

void GameScreen::loadQuestions() {
    const FSharedPtr<FDataAsset> pool = questionPool();
    if (!pool) raiseError(beginError(F_SOURCE_TAG) << "The game screen has no question pool");
    pool->ensureLoaded();
    FMemoryStreambuf stream(pool->bytes(), static_cast<std::size_t>(std::max<std::int64_t>(pool->size(), 0)));
    m_questionList.load(stream);
}

// --- The frame ---

void GameScreen::update(std::int32_t elapsedMs) {
    GameScreenLayout::update(elapsedMs);
    if (m_gameModel.m_pauseDepth > 0) return;
    if (gameMode() != GMRGameModelBase::k_modeOnline) {
        for (std::int32_t seat = 0; seat < GMRGameModel::k_seats; ++seat) {
            GSContestant* c = m_gameModel.contestantInSeat(seat);
            if (c && c->m_behaviour) c->m_behaviour->update(elapsedMs);
        }
    }
    director().update(elapsedMs);
}

// --- Pause and resume ---

void GameScreen::applyPause(std::int32_t delta, std::vector<FGraphSceneObjectBase*> effects) {
    for (FGraphSceneObjectBase* effect : effects) effect->m_pauseCount += delta;
}

std::vector<FGraphSceneObjectBase*> GameScreen::pausedViews() const {
    std::vector<FGraphSceneObjectBase*> views;
    const auto add = [&](std::int32_t key, bool when) {
        if (!when) return;
        if (FSceneObject2D* object = m_gameLayout.keyed.at(static_cast<std::size_t>(key)).get())
            views.push_back(object);
    };
    add(gs::k_resultsPanel, isKeyedShown(gs::k_resultsPanel));
    // The face-off of the show's last spin.
    const bool faceOff =
        m_gameModel.m_roundIndex == 3 && m_stageManager.spinsInPlay() == 0 && isKeyedShown(gs::k_bigBoard);
    add(gs::k_lastSpinViewA, faceOff);
    add(gs::k_lastSpinViewB, faceOff);
    add(gs::k_results3DView, isKeyedShown(gs::k_results3DView));
    add(gs::k_stageScene, true);
    add(gs::k_bigBoard, true);
    return views;
}

void GameScreen::holdShownView(std::int32_t key) {
    if (m_gameModel.m_pauseDepth <= 0) return;
    FSceneObject2D* view = keyedObject2D(key);
    if (!view || std::find(m_pausedViews.begin(), m_pausedViews.end(), view) != m_pausedViews.end()) return;
    m_pausedViews.push_back(view);
    marshalCall(this, &GameScreen::applyPause, 1, std::vector<FGraphSceneObjectBase*>{view});
    if (!m_pauseMenuOpen) return;
    // The pause menu as it stands over the show: the dimming, then the pause panel or the options
    // panel opened from it (the question to leave is in the message layer, in front of all).
    m_overlay->bringToFrontOnOwnerThread();
    if (m_pauseDialogOpen) {
        if (CreditsWidget* options = optionsPanel(); options && options->isVisible())
            options->bringToFrontOnOwnerThread();
    } else if (FSceneObject2D* panel = keyedObject2D(gs::k_pausePanel)) {
        panel->bringToFrontOnOwnerThread();
    }
}

void GameScreen::pauseOwnParts(std::int32_t delta) {
    // The effects' pause counters belong to the drawing side: changed there. The stage's 3D
    // animations and the views shown stand still with the show; the resume lets go of the very
    // views the pause held.
    std::vector<FGraphSceneObjectBase*> paused(interactive::interactiveHost().pauseList());
    if (delta > 0) m_pausedViews = pausedViews();
    paused.insert(paused.end(), m_pausedViews.begin(), m_pausedViews.end());
    if (delta < 0) m_pausedViews.clear();
    marshalCall(this, &GameScreen::applyPause, delta, std::move(paused));
    requestCallQueueFlush();
}

void GameScreen::pauseShow() {
    if (m_gameModel.m_pauseDepth++ != 0) return;
    // Held, not only paused: a step that runs in the paused show (posted in the frame of the
    // pause) plays its sound silently until the resume.
    director().holdBuses();
    pauseOwnParts(1);
    if (isKeyedShown(gs::k_spinOrPassPanel)) {
        for (std::int32_t key : {gs::k_spinButton, gs::k_passButton}) {
            if (auto* button = dynamic_cast<FButtonWidget*>(m_gameLayout.keyed[static_cast<std::size_t>(key)].get()))
                button->setEnabledOnOwnerThread(false);
        }
    }
    const std::int32_t phase = m_gameModel.m_showPhase;
    if (phase == k_buzzerAnswering || phase == k_answeringInTurn) {
        if (GSContestant* c = answerer(k_buzzerAnswering); c && !c->m_isComputer) setAnswerButtonsEnabled(false);
    }
}

void GameScreen::resumeShow() {
    if (m_gameModel.m_pauseDepth <= 0) return;
    if (--m_gameModel.m_pauseDepth != 0) return;
    director().releaseBuses();
    setFocus(nullptr);
    if (isKeyedShown(gs::k_spinOrPassPanel)) {
        for (std::int32_t key : {gs::k_spinButton, gs::k_passButton}) {
            if (auto* button = dynamic_cast<FButtonWidget*>(m_gameLayout.keyed[static_cast<std::size_t>(key)].get()))
                button->setEnabledOnOwnerThread(true);
        }
    }
    pauseOwnParts(-1);
    const std::int32_t phase = m_gameModel.m_showPhase;
    // The answers open again only while the countdown still runs: a time-up that came before
    // the pause, or waits for this resume, leaves them closed.
    if ((phase == k_buzzerAnswering || phase == k_answeringInTurn) && m_stageManager.m_currentPlayer >= 0 &&
        m_countdownValue >= 0) {
        if (GSContestant* c = answerer(k_buzzerAnswering); c && !c->m_isComputer && c->m_answerChosen < 0)
            setAnswerButtonsEnabled(true);
    }
}

void GameScreen::onWindowPause() {
    if (m_gameModel.m_pauseDepth == 0) pauseShow();
}

void GameScreen::onWindowResume() {
    if (m_gameModel.m_pauseDepth > 0 && !m_pauseMenuOpen) resumeShow();
}

// --- The pause menu ---

void GameScreen::openPauseMenu(FButtonWidget*) {
    if (m_pauseDialogOpen) return;
    m_pauseMenuOpen = true;
    pauseShow();
    m_overlay->setVisibleOnOwnerThread(true);
    m_overlay->bringToFrontOnOwnerThread();
    setKeyedShown(gs::k_pausePanel, true);
    if (const layouts::WidgetHandle& panel = m_gameLayout.keyed[gs::k_pausePanel]) panel->bringToFrontOnOwnerThread();
    // The continue button's label wraps its caption.
    if (auto* continueButton = dynamic_cast<FButtonWidget*>(m_gameLayout.keyed[gs::k_continueButton].get()))
        marshalCall(continueButton, &FButtonWidget::setCaptionWrap, true);
    // The opening hides the pointer; the pause menu needs it.
    if (m_introRunning) setCursorShown(true);
    F_LOG(Default) << "show paused";
}

void GameScreen::closePauseMenu(FButtonWidget*) {
    if (m_pauseDialogOpen) return;
    m_pauseMenuOpen = false;
    setKeyedShown(gs::k_pausePanel, false);
    resumeShow();
    if (isRoundTitleShown()) {
        // Paused while a round's title card was up: the card's dimming stays, with the card's
        // band, the card and the Pause button back in front of it.
        for (std::int32_t key : {gs::k_roundTitleBackground, gs::k_roundTitleCard})
            if (FSceneObject2D* part = keyedObject2D(key)) part->bringToFrontOnOwnerThread();
        dimForRoundTitle();
    } else {
        m_overlay->setVisibleOnOwnerThread(false);
    }
    if (m_introRunning) setCursorShown(false);
    F_LOG(Default) << "show continues";
}

void GameScreen::setCursorShown(bool shown) {
    if (auto* input = getService<FInputService>(FEngine::k_slotInput)) input->setCursorVisible(shown);
}

void GameScreen::onOptionsClicked(FButtonWidget*) {
    if (!m_pauseMenuOpen) return;
    m_pauseDialogOpen = true;
    setKeyedShown(gs::k_pausePanel, false);
    arrangeOptionsForShow();
    showOptionsPanel();
}

void GameScreen::onOptionsDoneClicked(FButtonWidget*) {
    applyFullScreenSetting(optionsPanel());
    showPausePanel();
    if (CreditsWidget* panel = optionsPanel()) {
        panel->sendToBackOnOwnerThread();
        panel->setVisibleOnOwnerThread(false);
    }
    m_pauseDialogOpen = false;
}
