// The big-board rounds on the game screen: the advance from one round to the next, a board
// round's introduction and play order, one contestant's turn (passed spins, spin or pass with its
// time limit, the computer's thinking time), the spin, the stop, pass and skip, the grumkin
// sequence of a landing, and the screen's side of the board (BoardHost).
#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "Agnostic/Catalogue/LayoutCatalogue.h"
#include "Agnostic/Catalogue/OptionsMenuObjects.h"
#include "Agnostic/Model/AvatarBehaviourMachine.h"
#include "Agnostic/Model/ParamsTable.h"
#include "Agnostic/Screens/Interactive/LayoutObjects.h"
#include "Agnostic/Screens/Show/BigBoard.h"
#include "Agnostic/Model/BigBoardGenerator.h"
#include "Agnostic/Screens/Show/GameScreen.h"
#include "Agnostic/Screens/Interactive/InteractiveHost.h"
#include "Agnostic/Model/SquareKinds.h"
#include "Agnostic/Screens/Show/StageScene.h"
#include "Agnostic/Avatars/GameAvatar.h"
#include "Stage/AGAvatar.h"
#include "Stage/AGCamera.h"
#include "Stage/AGController.h"
#include "Stage/AGScene.h"
#include "Stage/SceneView.h"
#include "Agnostic/Screens/Interactive/ScreenHelpers.h"
#include "Audio/FMusicAsset.h"
#include "Graph/FButtonWidget.h"
#include "Graph/FTextWidget.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Core/FRandomModule.h"
#include "Utilities/FLog.h"

#include <algorithm>
#include <cmath>

namespace gs = layouts::gamescreen;

namespace boardturns {

using namespace layouts::gamescreen::boardround;

// Stage cameras by their number in the stage's camera list.
constexpr std::int32_t k_audienceCamera = 0;
// Played backwards when a board round opens and forwards when the second question round opens. In
// both cases the end of the move, not the end of the host's line, takes the show to its next step,
// through the stage's camera-end handler.
constexpr std::int32_t k_boardMoveCamera = 7;
constexpr std::int32_t k_firstCloseUpCamera = 10;  // 10, 11, 12: seats 0, 1, 2
// Play modes of the stage's animation groups.
constexpr std::int32_t k_modeOnce = 2;
constexpr std::int32_t k_modeLoop = 3;
constexpr std::int32_t k_modeReverseOnce = 4;

constexpr std::int32_t k_clipFramesPerSecond = 20;
// A grumkin landing without a clip in the pack still gives the clip's time.
constexpr std::int32_t k_framesWithoutClip = 72;
// Used in both directions: onStopClicked fades the background to 0 over this time, and
// restoreBackground brings it back to the player's effects volume.
constexpr std::int32_t k_backgroundFade = 500;
// Waits and fades of the rounds' course.
constexpr std::int32_t k_roundEndDelay = 1000;
constexpr std::int32_t k_roundTitleDelay = 1000;  // the second question round's title card comes in
constexpr std::int32_t k_noSpinsDelay = 1000;
// Counted from the start of the clip, on the show timer. At 20 frames a second it falls on the
// clip's fortieth frame.
constexpr std::int32_t k_grumkinPodiumDelay = 2000;
constexpr std::int32_t k_studioCrossfade = 5000;
constexpr std::int32_t k_musicFade = 1000;

// The order line of the play order's first and last seat.
std::int32_t orderLine(std::int32_t first, std::int32_t last) {
    // The seats index the table directly, so a seat outside 0 to 2 is answered with 0 before the
    // lookup. Two equal seats don't come here from announceBoardOrder, which announces a lone
    // contestant without an order line.
    if (first < 0 || first > 2 || last < 0 || last > 2) return 0;
    return k_orderLines[first][last];
}

// Callers count on both ends being possible results. Without the random service the answer is the
// low end, so their choices become fixed but stay valid: a draw of (1, 2) then takes the lower
// chatter variant each time.
std::int32_t drawRange(std::int32_t low, std::int32_t high) {
    auto* random = getService<FRandomService>(FEngine::k_slotRandom);
    return random ? random->range(low, high) : low;
}

}  // namespace boardturns

// ---- the board and the folder's objects

void GameScreen::connectBoard() {
    // The handlers are made once and kept in members, because the same one is armed again and
    // again on the show timer, on a line's end or on the camera's end. This has to run before the
    // first board round, whose steps hand these members on.
    m_startNextRoundHandler = posted(&GameScreen::startNextRound);
    m_showBoardCountersHandler = posted(&GameScreen::showBoardCounters);
    m_nextBoardPlayerHandler = posted(&GameScreen::nextBoardPlayer);
    m_awaitComputerChoiceHandler = posted(&GameScreen::awaitComputerChoice);
    m_startSpinChatterHandler = posted(&GameScreen::startSpinChatter);
    m_spinOrPassTimeUpHandler = posted(&GameScreen::onSpinOrPassTimeUp);
    m_grumkinClipEndHandler = posted(&GameScreen::onGrumkinClipEnd);
    m_grumkinPodiumHandler = posted(&GameScreen::showGrumkinOnPodium);
    // The position is the variant's number less one: playSpinChatter picks variants 1 to 3 and
    // looks up next - 1, so the order here must follow the numbers.
    m_chatterHandlers = {posted(&GameScreen::playSpinChatter1), posted(&GameScreen::playSpinChatter2),
                         posted(&GameScreen::playSpinChatter3)};
    m_grumkinFrames = makeSharedPtr<FFrameSequenceEffect2D>();
    addChildOnOwnerThread(m_grumkinFrames);
    m_grumkinFrames->addEndListener(m_grumkinClipEndHandler);
    std::vector<FEffect2D*> effects{m_grumkinFrames.get()};
    // A layout without a board leaves this null, which is why the users of m_board test it first;
    // squareType and lastGain then answer -1 and 0.
    m_board = dynamic_cast<BigBoard*>(keyedObject(gs::k_bigBoard));
    if (m_board) {
        m_board->setHost(this);
        for (FEffect2D* effect : m_board->effects()) effects.push_back(effect);
    }
    // The board's timers and the clip stand still with the show.
    for (FEffect2D* effect : effects) pauseWithShow(effect);
}

// A key outside the layout gives null instead of an access past the end. A dynamic_cast of null is
// null too, so callers that cast the result need a single test for a missing key, an empty place
// and an object of another type.
FSceneObject2D* GameScreen::keyedObject(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_gameLayout.keyed.size()) return nullptr;
    return m_gameLayout.keyed[static_cast<std::size_t>(index)].get();
}

// The result points at the handle the lookup returned by reference, not at a copy, so callers must
// not delete it. A handle that tests false becomes null, and the callers take null as "no such
// object".
const layouts::ObjectHandle* GameScreen::objectById(std::int32_t objectId) const {
    const layouts::ObjectHandle& handle =
        interactive::objectById(layouts::catalogueFolder(k_folder), m_gameLayout.ids, objectId);
    return handle ? &handle : nullptr;
}

FImageRef GameScreen::picture(std::int32_t id) {
    const layouts::ObjectHandle* handle = objectById(id);
    return handle ? interactive::imageOf(*handle) : FImageRef();
}

// Builds the caption from parts joined by single spaces: a part with a textId of 0 or more is
// looked up in the screen's folder, and one with a negative textId is written as a number. For
// seat 1, startBoardTurn passes the turn text, {-1, 2} and the spin-or-pass text, so the number
// shown is 2, the seat counted from one.
void GameScreen::setCaption(bool shown, std::initializer_list<CaptionPart> parts) {
    // Without parts just the panel's visibility changes and the widget keeps its old text. That is
    // why continueBoardRound sets an empty string itself when the round ends.
    if (!parts.size()) {
        showCaptionPanel(shown);
        return;
    }
    FString text;
    for (const CaptionPart& part : parts) {
        if (!text.empty()) text += u' ';
        if (part.textId >= 0) {
            const layouts::ObjectHandle* handle = objectById(part.textId);
            if (const FSharedPtr<FString> piece = handle ? interactive::textOf(*handle) : FSharedPtr<FString>())
                text += *piece;
        } else {
            text += FString::fromAscii(std::to_string(part.number));
        }
    }
    if (auto* caption = dynamic_cast<FTextWidget*>(keyedObject(gs::k_hostCaption)))
        caption->setTextOnOwnerThread(makeSharedPtr<FString>(text));
    showCaptionPanel(shown);
}

// The id doesn't tell which kind of asset it names, so music is tried first and a plain sound
// second. An unknown id or an asset of neither kind gives an empty reference, on which playMusic
// leaves the current music alone.
FAudioNodeRef GameScreen::audioOf(std::int32_t objectId) const {
    const layouts::ObjectHandle* handle = objectById(objectId);
    if (!handle) return {};
    if (FSharedPtr<FMusicAsset> music = startup::assetOf<FMusicAsset>(*handle)) return FAudioNodeRef(music);
    if (FSharedPtr<FSoundAsset> sound = startup::assetOf<FSoundAsset>(*handle)) return FAudioNodeRef(sound);
    return {};
}

// The id is resolved by sharedObject, not by objectById as in audioOf, so ids for the one lookup
// can't be used with the other.
FSharedPtr<FSoundAsset> GameScreen::sharedSound(std::int32_t objectId) const {
    return startup::assetOf<FSoundAsset>(sharedObject(objectId));
}

// The event is traced before the sound is looked up, so the trace records the request even when no
// sound is found for the id.
void GameScreen::playSharedEffect(std::int32_t objectId) {
    trace(ShowEvent::k_effect, objectId);
    if (const FSharedPtr<FSoundAsset> effect = sharedSound(objectId)) director().playEffect(effect, false);
}

std::int32_t GameScreen::squareType() const { return m_board ? m_board->squareType() : -1; }

std::int32_t GameScreen::lastGain() const { return m_board ? m_board->lastGain() : 0; }

// The board's own values win as soon as it has some; until then, or without a board, the list is
// filled from board::valueOf, one entry for each type from 0 to k_types - 1, so the index is the
// type in that case.
std::vector<std::int32_t> GameScreen::typeValues() const {
    if (m_board && !m_board->typeValues().empty()) return m_board->typeValues();
    std::vector<std::int32_t> values;
    for (std::int32_t t = 0; t < BigBoard::k_types; ++t) values.push_back(board::valueOf(t));
    return values;
}

// Empty records are left out rather than given an empty entry, so a position in the result matches
// the position in m_boards only while no earlier record is null.
std::vector<std::vector<std::int32_t>> GameScreen::boardSetTypes() const {
    std::vector<std::vector<std::int32_t>> boards;
    for (const FSharedPtr<BoardRecord>& record : m_gameModel.m_boardSet.m_boards) {
        if (!record) continue;
        std::vector<std::int32_t> types;
        for (const BoardSquare& square : record->m_squares) types.push_back(square.type);
        boards.push_back(std::move(types));
    }
    return boards;
}

// Tells whether something timed is still under way that will move the show on. The second timer
// and the grumkin clip count at any time; the opening's clip and the board's highlight timer count
// just while the introduction runs.
bool GameScreen::boardPending() const {
    if (m_secondTimer->isRunning() || (m_grumkinFrames && m_grumkinFrames->isRunning())) return true;
    if (m_introRunning && m_openingClipEffect && m_openingClipEffect->isRunning()) return true;
    if (!m_board) return false;
    // The opening's board fill steps on the highlight timer.
    if (m_introRunning && m_board->highlightTimer().isRunning()) return true;
    // Of the board's effects just the stop, choice and prize timers count, picked out by address.
    // Another running effect of the board is passed over, so it can't keep the board pending by
    // itself.
    for (FEffect2D* effect : m_board->effects()) {
        if (effect == &m_board->stopTimer() || effect == &m_board->choiceTimer() || effect == &m_board->prizeTimer()) {
            if (effect->isRunning()) return true;
        }
    }
    return false;
}

// ---- sound and stage for the board

void GameScreen::continueIntroAfter(std::int32_t delay) {
    // The board's intro fill is part of the opening, which goes on once the board has been held.
    if (m_introRunning) continueOpeningAfter(delay);
    else armShowTimer(m_dispatch, delay);
}

// An index outside m_hostLines throws, since at() checks it. An empty list is still traced, with a
// count of 0, and still goes to the director.
void GameScreen::playRandomLine(std::int32_t list, bool notifyAtEnd, bool secondFlag) {
    const auto& lines = m_hostLines.at(static_cast<std::size_t>(list));
    trace(ShowEvent::k_line, list, lines.empty() ? 0 : static_cast<std::int32_t>(lines.size()));
    director().playRandomLine(lines, notifyAtEnd, secondFlag);
}

// A null callback arms an empty handler, which takes the place of the one armed before; it doesn't
// leave the earlier one in force.
void GameScreen::setLineEndCallback(const FDelegate<void()>* callback) {
    armLineEnd(callback ? makeSharedDelegate(callback) : Handler());
}

void GameScreen::playMusic(std::int32_t soundId) {
    if (FAudioNodeRef music = audioOf(soundId)) director().playMusic(music);
}

// The applause background of a board round also leaves a trace with the current contestant's
// winnings, or 0 when the seat has no contestant. The trace doesn't affect the playing: the sound
// goes to the director in either case.
void GameScreen::playBackground(std::int32_t soundId) {
    if (soundId == boardturns::k_applauseBackground && isBoardRound()) {
        const GSContestant* c = m_gameModel.contestantInSeat(m_stageManager.m_currentPlayer);
        trace(ShowEvent::k_applause, 0, c ? c->m_winnings : 0);
    }
    director().playBackground(soundOf(soundId), true);
}

// The arguments change places here: this method takes the volume first, the director takes the
// time first. Both are integers, so a swapped call would compile without a complaint.
void GameScreen::fadeBackground(std::int32_t volume, std::int32_t milliseconds) {
    director().fadeBackground(milliseconds, volume);
}

void GameScreen::restoreBackground() {
    director().fadeBackground(boardturns::k_backgroundFade, m_gameModel.settings().m_fxVolume);
}

// Must run before placeStageView, which does nothing until m_stagePlaceRecorded is set. The help
// point is taken from its own marker and doesn't depend on the stage's place being found.
void GameScreen::recordStagePlace() {
    if (const FSceneObject2D* place = keyedObject(gs::k_stageViewPlace)) {
        m_stagePlace = place->getRect();
        m_stagePlaceRecorded = true;
    }
    if (const FSceneObject2D* help = keyedObject(gs::k_helpPlace))
        m_helpPoint = {help->getRect().left, help->getRect().top};
}

void GameScreen::showHelpText(const FSharedPtr<FString>& text) {
    showHelp(interactive::copyOf(text), false, m_helpPoint);
}

void GameScreen::placeStageView() {
    auto* view = dynamic_cast<SceneView*>(keyedObject(gs::k_stageScene));
    if (!view || !m_stagePlaceRecorded) return;
    view->setRectOnOwnerThread(m_stagePlace);
    // The online show draws its 3D view at the screen's scale.
    FRect viewport = m_stagePlace;
    // Only the viewport is scaled; the widget keeps the recorded place. The top left corner stays
    // fixed and the size grows or shrinks from there, rounded to the nearest pixel: at a scale of
    // 0.5 a width of 301 would become 151.
    if (gameMode() == GMRGameModelBase::k_modeOnline) {
        viewport.right = viewport.left + static_cast<std::int32_t>(std::lround(viewport.width() * k_onlineScale));
        viewport.bottom = viewport.top + static_cast<std::int32_t>(std::lround(viewport.height() * k_onlineScale));
    }
    view->setViewport(viewport);
}

void GameScreen::restoreStageView() {
    placeStageView();
    setKeyedShown(gs::k_stageScene, true);
}

// ---- the face-off views of the last spin

namespace boardturns {

constexpr std::int32_t k_faceOffCamera = 3;
constexpr std::int32_t k_computerFaceOffAnimation = 17;
constexpr std::int32_t k_humanFaceOffAnimation = 13;
// At the stop of the last spin: the human hits the button silently, the computer shouting.
constexpr std::int32_t k_humanFaceOffStop = 15;
constexpr std::int32_t k_computerFaceOffStop = 16;
constexpr float k_femaleLift = 8.0f;

// The view's camera `camera`, rewound, played once and made current.
void playViewCamera(SceneView& view, std::int32_t camera) {
    // A view without a scene, a camera number outside its list or an empty entry leaves the view
    // as it was. The scene must therefore exist before the call, which is why buildFaceOffAvatars
    // calls createRenderObject first.
    if (!view.m_scene || camera < 0 || static_cast<std::size_t>(camera) >= view.m_cameras.size()) return;
    AGCamera* cam = view.m_cameras[static_cast<std::size_t>(camera)];
    if (!cam) return;
    cam->m_controller.rewindOnOwnerThread();
    cam->m_controller.setModeOnOwnerThread(AGController::k_playOnce);
    // Cleared before the camera becomes current, so that the end of an earlier camera isn't taken
    // for the end of this one.
    view.m_cameraAtEnd.store(false);
    view.m_scene->setCameraOnOwnerThread(cam);
    view.m_currentCamera.store(camera);
}

}  // namespace boardturns

// Fills the two last-spin views, the spinner in entry 0 and the opponent in entry 1. The order
// matters beyond this method: onStopClicked plays the button hit on entry 0. Figures left from an
// earlier call are removed first, so a view or contestant that is missing leaves its entry null.
void GameScreen::buildFaceOffAvatars(std::int32_t spinningSeat, std::int32_t opponentSeat) {
    trace(ShowEvent::k_lastSpin, spinningSeat, opponentSeat);
    deleteFaceOffAvatars();
    const std::int32_t seats[2] = {spinningSeat, opponentSeat};
    const std::int32_t views[2] = {gs::k_lastSpinViewA, gs::k_lastSpinViewB};
    for (std::size_t i = 0; i < 2; ++i) {
        auto* view = dynamic_cast<SceneView*>(keyedObject(views[i]));
        const GSContestant* c = m_gameModel.contestantInSeat(seats[i]);
        if (!view || !c) continue;
        view->createRenderObject();  // builds the view's scene when it has none yet
        AGAvatar* figure = view->createAvatarInSlot(0, c->getAvatarVisual());
        m_faceOffAvatars[i] = figure;
        if (!figure) continue;
        if (!c->getAvatarVisual().isMale()) figure->moveOnOwnerThread({0.0f, boardturns::k_femaleLift, 0.0f});
        // The spinner fidgets; the opponent only watches.
        if (i == 0)
            if (auto* game = dynamic_cast<GameAvatar*>(figure))
                game->playAnimation(
                    c->m_isComputer ? boardturns::k_computerFaceOffAnimation : boardturns::k_humanFaceOffAnimation,
                    ContestantAvatar::k_loop, true);
        boardturns::playViewCamera(*view, boardturns::k_faceOffCamera);
    }
    // The spin that shows them may run in the show paused in its frame.
    for (std::int32_t key : views) holdShownView(key);
}

// Takes each figure out through its view and then forgets the pointer, so that onStopClicked can't
// animate a figure that has left its view. The pointer is cleared even when the view isn't found,
// and a second call finds nothing to do.
void GameScreen::deleteFaceOffAvatars() {
    const std::int32_t views[2] = {gs::k_lastSpinViewA, gs::k_lastSpinViewB};
    for (std::size_t i = 0; i < 2; ++i) {
        if (!m_faceOffAvatars[i]) continue;
        if (auto* view = dynamic_cast<SceneView*>(keyedObject(views[i]))) view->setAvatar(0, nullptr);
        m_faceOffAvatars[i] = nullptr;
    }
}

// Keeps m_currentCamera in step with the stage. Code that starts a camera on m_stage directly, as
// startNextRound does for the board move, has to set the member itself.
void GameScreen::playStageCamera(std::int32_t camera) {
    m_currentCamera = camera;
    m_stage->playCameraOnce(camera);
}

void GameScreen::addGrumkinLights(std::int32_t count, std::int32_t seat) {
    if (auto* scene = dynamic_cast<StageScene*>(keyedObject(gs::k_stageScene))) scene->addGrumkinLights(count, seat);
}

// ---- small helpers

void GameScreen::setCurrentFromQueue() { m_stageManager.setCurrentPlayer(m_stageManager.frontOfBoardQueue()); }

// A local game of two starts the count at 1, for the seat nobody plays. The same threshold then
// fits games of two and three: with two players and one of them out the result is 2, which
// startBoardTurn reads as one player left.
std::int32_t GameScreen::seatsOut() const {
    std::int32_t out = gameMode() == GMRGameModelBase::k_modeLocalPlayers && m_gameModel.playerCount() == 2 ? 1 : 0;
    for (std::int32_t seat = 0; seat < m_seatCount; ++seat) out += m_gameModel.isSeatOut(seat) ? 1 : 0;
    return out;
}

// takeSpin spends the spin before startSpin asks this, so no spins left in play means that the
// spin now starting is the last one. More than one active player is required because the face-off
// needs an opponent.
bool GameScreen::lastSpinOfShow() const {
    return m_stageManager.m_activePlayers.size() > 1 && m_stageManager.spinsInPlay() == 0 &&
           m_gameModel.m_roundIndex == 3;
}

// ---- advancing the round

void GameScreen::startNextRound() {
    // The index is raised first and all the branches below go by the new value: 1 and 3 are board
    // rounds, 2 is the second question round and a higher one ends the show. putSeatOut relies on
    // this step of one when it sets the round to 3 to reach the end.
    setRound(m_gameModel.m_roundIndex + 1);
    // A show timer still running from the round before would otherwise fire its step in the middle
    // of the new one.
    stopShowTimer();
    const std::int32_t round = m_gameModel.m_roundIndex;
    SoundDirector& sound = director();
    m_stageManager.m_gameScreen = this;
    if (round == 1 || round == 3) {
        if (m_board) {
            m_board->setHost(this);
            m_board->collectWidgets();
            ParamsTable* params = interactive::interactiveHost().params();
            auto* random = getService<FRandomService>(FEngine::k_slotRandom);
            // Boards are generated only when both the parameters and the random service are there;
            // without either the board set stays as it is.
            if (params && random)
                BigBoardGenerator::generateBoards(m_gameModel.m_boardSet,
                                                  {params->script(), *random, m_board->typePictures(), round});
        }
        if (round == 3) m_decisionPoseShown = m_bigWinPoseShown = false;
        sound.playBackground(soundOf(boardturns::k_mainBackground), false);
        // The order has to be built before the current player is taken from its front. The first
        // player is also kept apart, because announceBoardOrder names the first and the last seat
        // of the order.
        m_stageManager.buildBoardOrder(round);
        setCurrentFromQueue();
        m_firstBoardPlayer = m_stageManager.m_currentPlayer;
        if (m_stageManager.spinsInPlay() == 0) {
            // Tells the next call that this board round was passed over. Round 2 then goes
            // straight to its phase, since its title card has already been sent in from here, and
            // the end of the show first turns the podiums to their board displays.
            m_roundSkipped = true;
            setPhase(k_nextRound);
            setCaption(true, {{round == 1 ? gs::k_noSpinsFirstBoardCaption : gs::k_noSpinsSecondBoardCaption}});
            if (round == 1) {
                // The second question round follows at once: its title card comes in now.
                dimForRoundTitle();
                setRoundTitleImage(gs::k_roundTwoTitle);
                slideInRoundTitle();
            }
            // The handler is armed before the line is started, so that even a very short line
            // finds it in place; the line's end then calls startNextRound again for the following
            // round.
            armLineEnd(m_startNextRoundHandler);
            playSound(boardturns::k_noSpinsLines[round == 1 ? 0 : 1], true, true);
            return;
        }
        // The board camera flies back from its end; its arrival ends the introduction's first part.
        m_stage->playCameraBackwards(boardturns::k_boardMoveCamera);
        m_currentCamera = boardturns::k_boardMoveCamera;
        m_stage->setGroupMode(ShowStage::k_background, boardturns::k_modeReverseOnce);
        // The line is started without a notice at its end. The camera's arrival leads on to
        // showBoardCounters, and a second signal would take that step twice.
        playRandomLine(k_boardStartLines, false);
        for (std::int32_t group : {0, 3, 4, 5, 7}) m_stage->setGroupMode(group, boardturns::k_modeLoop);
        playMusic(boardturns::k_roundMusic);
        m_stage->setCameraEndHandler(m_showBoardCountersHandler);
        return;
    }
    if (round == 2) {
        dimForRoundTitle();
        setRoundTitleImage(gs::k_roundTwoTitle);
        m_stage->showQuestionDisplays();
        m_stageManager.resetTurnDisplay();
        setPhase(k_roundStart);
        m_questionList.m_askedInRound = 0;
        setCaption(true, {{gs::k_secondRoundCaption}});
        // After a skipped first board the title card is already on its way and the camera hasn't
        // moved to the board, so the delay, the camera move and the opening lines are left out and
        // the phase is dispatched at once.
        if (m_roundSkipped) {
            m_roundSkipped = false;
            dispatchPhase();
            return;
        }
        // The end step is set before the delay, so the timer can't run out without it. The card
        // slides in after 1000 ms, while the camera move below runs on its own and dispatches the
        // phase when it arrives.
        setEndStep(*m_secondTimer, m_secondTimerArmed, posted(&GameScreen::slideInRoundTitle));
        m_secondTimer->setDelayOnOwnerThread(boardturns::k_roundTitleDelay, true);
        switchEverySeat(AvatarBehaviourMachine::k_applause, false);
        // Hooks left from the previous round's last line would fire during the new one. From here
        // the camera's end is what dispatches the phase.
        sound.clearEndHooks();
        playRandomLine(k_secondRoundStartLines, false);
        sound.playBackground(soundOf(boardturns::k_mainBackground), false);
        playMusic(boardturns::k_roundMusic);
        m_stage->playCameraOnce(boardturns::k_boardMoveCamera);
        m_currentCamera = boardturns::k_boardMoveCamera;
        m_stage->setGroupMode(ShowStage::k_background, boardturns::k_modeOnce);
        m_stage->setCameraEndHandler(m_dispatch);
        for (std::int32_t group : {0, 7}) m_stage->setGroupMode(group, boardturns::k_modeLoop);
        for (std::int32_t group : {3, 4, 5}) m_stage->setGroupMode(group, ShowStage::k_modePingPong);
        return;
    }
    // The end of the show.
    sound.playBackground(soundOf(boardturns::k_mainBackground), false);
    if (m_roundSkipped) {
        // The second board was skipped: the podiums never left their question displays.
        m_roundSkipped = false;
        showBoardDisplays();
    }
    for (std::int32_t seat = 0; seat < GMRGameModel::k_seats; ++seat)
        m_stage->restartGroup(ShowStage::k_firstPodiumGlow + seat);
    setCaption(true, {{gs::k_endOfShowCaption}});
    playStageCamera(boardturns::k_audienceCamera);
    m_stage->restartGroup(ShowStage::k_background);
    setPhase(k_endOfShow);
    dispatchPhase();
}

// A stage object that isn't a StageScene can't switch its displays itself, so the backgrounds'
// animation group is resumed instead.
void GameScreen::showBoardDisplays() {
    if (auto* scene = dynamic_cast<StageScene*>(keyedObject(gs::k_stageScene))) scene->showBoardDisplays();
    else m_stage->resumeGroup(ShowStage::k_backgrounds);
}

// Runs when the board camera arrives. It settles the stage and the contestants, and the end of its
// introduction line leads on to the announcement of the play order, so the handler is armed before
// the line starts.
void GameScreen::showBoardCounters() {
    for (std::int32_t group : {3, 4, 5, 0, 7}) m_stage->restartGroup(group);
    showBoardDisplays();
    playStageCamera(boardturns::k_audienceCamera);
    switchEverySeat(AvatarBehaviourMachine::k_idle, false);
    armLineEnd(m_announceTurnOrderHandler);
    // The second board round's introduction is the list directly after the first one's; the two
    // must stay neighbours in the list numbering.
    playRandomLine(m_gameModel.m_roundIndex == 1 ? k_firstBoardIntroLines : k_firstBoardIntroLines + 1, true);
}

void GameScreen::announceBoardOrder() {
    SoundDirector& sound = director();
    sound.voice(SoundDirector::k_music, sound.currentIndex(SoundDirector::k_music))
        .fadeVolume(0, boardturns::k_musicFade);
    // True for every fourth show, in the second board round only: show numbers 3, 7 and 11 give 4,
    // 8 and 12, which divide by 4.
    if ((m_gameModel.m_showNumber + 1) % 4 == 0 && m_gameModel.m_roundIndex == 3) playGuestPose(false);
    setPhase(k_boardTurn);
    const std::int32_t first = m_firstBoardPlayer;
    const auto& queue = m_stageManager.m_boardQueue;
    // The last seat is the back of the queue, and an empty queue falls back to the first seat. For
    // a queue of 2, 0, 1 the order line is the one for first 2 and last 1. When both are the same
    // seat there is no order to tell and the player is announced at once.
    const std::int32_t last = queue.empty() ? first : queue.back();
    if (first == last) {
        announceBoardPlayer();
        return;
    }
    armLineEnd(m_announceBoardPlayerHandler);
    if (first >= 0 && first <= 2)
        m_stage->setGroupMode(ShowStage::k_firstPodiumGlow + first, ShowStage::k_modePingPong);
    playSound(boardturns::orderLine(first, last), true, true);
    if (last >= 0 && last <= 2) m_stage->setGroupMode(ShowStage::k_firstPodiumGlow + last, ShowStage::k_modePingPong);
}

// ---- the turns

void GameScreen::continueBoardRound() {
    setKeyedShown(gs::k_skipPanel, false);
    setKeyedShown(gs::k_stopPanel, false);
    setCaption(false);
    if (gameMode() == GMRGameModelBase::k_modeOnline) {
        // The peers name the pass target: the relay's spare field keeps the stage manager's setter.
        auto* target = makeMemberDelegate(&m_stageManager, &StageManager::setPassTarget);
        assignDelegateField(m_buzzRelay.slot(BuzzRelay::k_passTargetSlot), target);
        freeDelegate(target);
    }
    setShowTimerCallback(m_dispatch);
    setKeyedShown(gs::k_revealPanel, false);  // the question round's correct-answer panel
    // Read before the steps below, since nextBoardPlayer sets the board's last gain to 0 on its
    // way to the next contestant.
    const std::int32_t gain = lastGain();
    const std::int32_t current = m_stageManager.m_currentPlayer;
    if (current < 0 || current >= m_stageManager.seatCount()) {
        // Nobody is left in the queue: the round ends, its caption cleared.
        if (auto* caption = dynamic_cast<FTextWidget*>(keyedObject(gs::k_hostCaption)))
            caption->setTextOnOwnerThread(makeSharedPtr<FString>());
        setPhase(k_nextRound);
        // After the first board a landing that isn't a grumkin is given 1000 ms before the next
        // round, with applause if it won something. A grumkin landing, or the end of the second
        // board, goes on without that wait.
        const bool grumkin = board::isGrumkin(squareType());
        if (!grumkin && m_gameModel.m_roundIndex == 1) {
            if (gain > 0) {
                trace(ShowEvent::k_applause, 1, gain);
                playSound(boardturns::k_applauseEffect, false, false);
            }
            armShowTimer(m_startNextRoundHandler, boardturns::k_roundEndDelay);
        } else {
            startNextRound();
        }
        return;
    }
    if (gain > 0) {
        trace(ShowEvent::k_applause, 1, gain);
        playSound(boardturns::k_applauseEffect, false, false);
    }
    m_stageManager.showBoardSpins();
    m_stageManager.showWinnings();
    startBoardTurn();
}

// Chooses what the current seat may do: passed spins come first, then earned spins with a choice
// to spin or pass, and a seat with neither gives up the turn. With the skip flag set, the same
// choice is made without the host's lines, and no spin-or-pass time limit is started here.
void GameScreen::startBoardTurn() {
    const std::int32_t seat = m_stageManager.m_currentPlayer;
    GSContestant* c = m_gameModel.contestantInSeat(seat);
    const bool skip = m_stageManager.m_skipFlag;
    SoundDirector& sound = director();
    for (std::int32_t group : {3, 4, 5}) m_stage->restartGroup(group);
    if (!skip) sound.crossfadeBackground(boardturns::k_studioCrossfade, soundOf(boardturns::k_studioBackground));
    if (!c) {
        nextBoardPlayer();
        return;
    }
    // The clamp keeps the number within the three podium glows whatever seat comes in.
    const std::int32_t glow = ShowStage::k_firstPodiumGlow + std::clamp(seat, 0, 2);
    // Passed spins carry no choice: the phase leads to the spin as soon as the host's line ends,
    // or at once when skipping. The earned spins are looked at only when these are used up.
    if (c->m_passedSpins > 0) {
        trace(ShowEvent::k_turn, seat, k_passedSpinsToPlay);
        setPhase(k_passedSpinsToPlay);
        m_stage->resumeGroup(glow);
        if (skip) {
            dispatchPhase();
            return;
        }
        armLineEnd(m_dispatch);
        playRandomLine(k_passedSpinsLines, true);
        hideSpinOrPassPanel();
        return;
    }
    if (c->m_earnedSpins > 0) {
        trace(ShowEvent::k_turn, seat, k_spinOrPass);
        m_stage->resumeGroup(glow);
        if (skip) {
            setPhase(k_spinOrPass);
            hideSpinOrPassPanel();
            switchState(seat, AvatarBehaviourMachine::k_spinOrPass);
            return;
        }
        setShowTimerCallback(m_dispatch);
        // With two seats out there is nobody to pass to, so the pass button takes the other
        // caption. The text is set on each such turn, so the usual caption comes back if the next
        // turn has an opponent again.
        m_onlyPlayerLeft = seatsOut() >= 2;
        const layouts::ObjectHandle* passText =
            objectById(m_onlyPlayerLeft ? gs::k_onlyPlayerLeftCaption : gs::k_passCaption);
        if (auto* pass = dynamic_cast<FButtonWidget*>(keyedObject(gs::k_passButton)); pass && passText)
            if (const FSharedPtr<FString> caption = interactive::textOf(*passText)) pass->setCaption(caption);
        setCaption(true, {{gs::k_turnText}, {-1, seat + 1}, {gs::k_spinOrPassText}});
        // A human's time starts together with the host's line, which therefore ends without a
        // notice. A computer begins to think only after the line: its end calls
        // awaitComputerChoice, which sets the phase and the timer.
        if (!c->m_isComputer) {
            playRandomLine(k_spinOrPassLines, false);
            setPhase(k_spinOrPass);
            switchState(seat, AvatarBehaviourMachine::k_spinOrPass);
            armShowTimer(m_spinOrPassTimeUpHandler, m_timeForSpinOrpass);
            // In an online show the buttons appear just for the player whose turn it is on this
            // machine. The time limit above runs either way, so the others' screens keep the same
            // timing.
            if (gameMode() != GMRGameModelBase::k_modeOnline || m_gameModel.m_onlineLocalTurn) {
                setKeyedShown(gs::k_spinOrPassPanel, true);
                for (std::int32_t key : {gs::k_spinButton, gs::k_passButton}) setKeyedShown(key, true);
            }
        } else {
            armLineEnd(m_awaitComputerChoiceHandler);
            playRandomLine(k_spinOrPassLines, true);
            hideSpinOrPassPanel();
        }
        return;
    }
    trace(ShowEvent::k_turn, seat, 0);
    // A skipped turn without spins still brings the seat's displays up to date and waits 1000 ms
    // before the next player; otherwise the turn moves on immediately.
    if (skip) {
        m_stageManager.showBoardSpins();
        m_stageManager.showWinnings();
        m_stageManager.showEarnedSpins(seat, 0);
        m_stageManager.showPassedSpins(seat, 0);
        armShowTimer(m_nextBoardPlayerHandler, boardturns::k_noSpinsDelay);
        return;
    }
    nextBoardPlayer();
}

// The thinking time ends in the same handler as a human's time limit, so the phase must be
// k_spinOrPass before the timer runs out, or onSpinOrPassTimeUp would ignore it.
void GameScreen::awaitComputerChoice() {
    setPhase(k_spinOrPass);
    switchState(m_stageManager.m_currentPlayer, AvatarBehaviourMachine::k_spinOrPass);
    armShowTimer(m_spinOrPassTimeUpHandler, m_qrTimeForAIPlayersToAnswer);
}

void GameScreen::onSpinOrPassTimeUp() {
    // Only a choice still open runs out: a pass or a spin in the frame the time ran out (its job
    // posted behind theirs) has moved the show on, and the dispatcher would start the next turn
    // over the pass's lines.
    const std::int32_t phase = m_gameModel.m_showPhase;
    if (phase != k_spinOrPass && phase != k_passedSpinsToPlay) return;
    trace(ShowEvent::k_boardTimeUp, m_stageManager.m_currentPlayer, phase);
    dispatchPhase();
}

void GameScreen::nextBoardPlayer() {
    setShowTimerCallback(m_dispatch);
    // The queue may already be empty, for example after the last seat went out, and then there is
    // nothing to remove. With each call taking one player off the front, the turns are sure to run
    // out.
    if (!m_stageManager.m_boardQueue.empty()) m_stageManager.removeFrontPlayer();
    setCurrentFromQueue();
    setPhase(k_boardTurn);
    // Cleared so that continueBoardRound doesn't applaud the previous contestant's gain once more.
    if (m_board) m_board->setLastGain(0);
    const std::int32_t current = m_stageManager.m_currentPlayer;
    // A seat outside the range means that the queue is used up. The phase is dispatched without an
    // announcement, and continueBoardRound reads the same condition as the end of the round.
    if (current >= 0 && current < m_stageManager.seatCount()) {
        announceBoardPlayer();
        return;
    }
    dispatchPhase();
}

// ---- the spin

void GameScreen::takeSpin() {
    // A second spin of the same turn (a click as the choice's time ran out) spends nothing.
    if (m_boardStopArmed) return;
    // The time limit of the choice ends with the spin. The callback is set back to the dispatcher
    // as well, since the timer may still hold the handler for a choice that ran out.
    stopShowTimer();
    setShowTimerCallback(m_dispatch);
    const std::int32_t seat = m_stageManager.m_currentPlayer;
    GSContestant* c = m_gameModel.contestantInSeat(seat);
    if (!c) return;
    const std::int32_t phase = m_gameModel.m_showPhase;
    // The phase says which kind of spin is spent, and each branch checks its own count before
    // lowering it. A call that comes when the count is already 0 changes nothing and starts no
    // spin.
    if (phase == k_passedSpinsToPlay) {
        if (c->m_passedSpins <= 0) return;
        c->m_passedSpins -= 1;
        m_stageManager.showPassedSpins(seat, c->m_passedSpins);
        setCaption(true, {{gs::k_turnText}, {-1, seat + 1}, {gs::k_passedSpinsText}});
        hideSpinOrPassPanel();
        trace(ShowEvent::k_spin, seat, 1);
    } else if (phase == k_spinOrPass) {
        if (c->m_earnedSpins <= 0) return;
        hideSpinOrPassPanel();
        if (!c->m_isComputer) playSharedEffect(boardturns::k_pressSounds[boardturns::drawRange(0, 1) == 1 ? 0 : 1]);
        c->m_earnedSpins -= 1;
        m_stageManager.showEarnedSpins(seat, c->m_earnedSpins);
        trace(ShowEvent::k_spin, seat, 0);
    } else {
        return;  // a spin outside a turn's choice (a late relay, a second click) changes nothing
    }
    startSpin();
}

void GameScreen::startSpin() {
    const std::int32_t seat = m_stageManager.m_currentPlayer;
    GSContestant* c = m_gameModel.contestantInSeat(seat);
    SoundDirector& sound = director();
    if (lastSpinOfShow()) {
        m_stageManager.choosePassTarget();
        // A last spin against a human is shown in full even if the turns before were skipped. The
        // displays are refreshed first, because skipped turns may have left them behind, and then
        // the skip flag is lifted and the host's lines are made audible again.
        if (isHuman(m_stageManager.m_passTarget)) {
            m_stageManager.showBoardSpins();
            m_stageManager.showWinnings();
            if (c) {
                m_stageManager.showPassedSpins(seat, c->m_passedSpins);
                m_stageManager.showEarnedSpins(seat, c->m_earnedSpins);
                auto* scene = dynamic_cast<StageScene*>(keyedObject(gs::k_stageScene));
                if (scene && c->m_grumkins > 0) {
                    // Lights are added on top of those already lit, so the seat is reset first.
                    // With two grumkins and one light already on, adding without the reset would
                    // make three.
                    scene->resetGrumkinLights(seat);
                    scene->addGrumkinLights(c->m_grumkins, seat);
                }
            }
            m_stageManager.m_skipFlag = false;
            sound.setLinesMuted(false);
        }
    }
    // Armed before the chatter starts: its lines play only while the board waits for the stop.
    m_boardStopArmed = true;
    // Skipping leaves out the camera, the sounds and the contestant's pose, but the board's turn
    // at the end is started in both cases, so the result is still played out.
    if (!m_stageManager.m_skipFlag) {
        setCaption(false);
        restoreStageView();
        playStageCamera(boardturns::k_firstCloseUpCamera + std::clamp(seat, 0, 2));
        setKeyedShown(gs::k_bigBoard, true);
        m_stage->restartGroup(ShowStage::k_lightBoxes);
        sound.playBackground(soundOf(boardturns::k_boardBackground), false);
        switchState(seat, AvatarBehaviourMachine::k_waitToBuzz);
        GMRPlayerProfile* profile = m_gameModel.profileManager().getCurrentProfile();
        // The board help is given once, and only to a human whose profile asks for it. The flag is
        // cleared as it is shown, and the show timer then calls startSpinChatter, which takes the
        // help away again.
        if (m_boardHelp && isHuman(seat) && profile && profile->getSavedInformation() == 1) {
            m_boardHelp = false;
            showHelpText(interactive::textOf(optionsObject(layouts::options::k_textBoardHelp)));
            armShowTimer(m_startSpinChatterHandler, m_qrTimeForShowHelp);
        } else {
            startSpinChatter();
        }
        playSharedEffect(boardturns::k_spinStartSound);
    }
    hideSpinOrPassPanel();
    if (m_board) {
        m_board->setHost(this);
        m_board->startTurn();
    }
}

void GameScreen::startSpinChatter() {
    if (m_stageManager.m_skipFlag) return;
    if (isHelpShown()) hideHelp();
    const GSContestant* c = m_gameModel.contestantInSeat(m_stageManager.m_currentPlayer);
    if (!c || !c->m_isComputer) return;
    // Steps to the variant after the last one and wraps round: 1 gives 2, 2 gives 3, 3 gives 1,
    // and a starting value of 0 gives 1.
    playSpinChatter(m_lastChatterVariant % 3 + 1);
}

// Each line arms the handler of the next before it starts, so the chatter keeps itself going. It
// ends when m_boardStopArmed drops, when the turn is skipped or when the seat has no contestant,
// since the next call then returns without arming anything.
void GameScreen::playSpinChatter(std::int32_t variant) {
    const GSContestant* c = m_gameModel.contestantInSeat(m_stageManager.m_currentPlayer);
    if (!c || m_stageManager.m_skipFlag || !m_boardStopArmed) return;
    const bool male = c->getAvatarVisual().isMale();
    m_lastChatterVariant = variant;
    // The next variant: one of the two others, the lower one on a 1.
    std::int32_t others[2];
    std::int32_t n = 0;
    for (std::int32_t k = 1; k <= 3; ++k)
        if (k != variant) others[n++] = k;
    // After variant 2 the others are 1 and 3: a draw of 1 plays variant 1 next and a draw of 2
    // plays variant 3. The same line is never said twice running.
    const std::int32_t next = others[boardturns::drawRange(1, 2) == 1 ? 0 : 1];
    armLineEnd(m_chatterHandlers[static_cast<std::size_t>(next - 1)]);
    playSound(boardturns::k_chatterLines[variant - 1][male ? 0 : 1], true, true);
}

void GameScreen::playStopShout() {
    const GSContestant* c = m_gameModel.contestantInSeat(m_stageManager.m_currentPlayer);
    if (!c) return;
    playSound(boardturns::k_stopShouts[c->getAvatarVisual().isMale() ? 0 : 1], false, true);
}

void GameScreen::onStopClicked(FButtonWidget*) {
    // The first stop of a spin lands it; a second one in the same turn (a click as the stop
    // timer fires) would land it again.
    if (m_board && !m_board->awaitingStop()) return;
    // Lowered before anything else: it ends the chatter and lets takeSpin accept the next spin.
    m_boardStopArmed = false;
    // The first spin's help ends with the spin: its time on the show timer must not run on into
    // the turns that follow.
    stopShowTimer();
    if (isHelpShown()) hideHelp();
    const std::int32_t seat = m_stageManager.m_currentPlayer;
    const GSContestant* c = m_gameModel.contestantInSeat(seat);
    SoundDirector& sound = director();
    // Silences what the effects voice is playing before the board stops. On the shown path it is
    // opened again just before the stop effect.
    sound.routeVoice(SoundDirector::k_effects).setMuted(true);
    if (m_board) {
        // The timers stop before the square is revealed, so none of them can move the board on in
        // between. The trace, the effect and the grumkin test below all need the landed square and
        // so come after this.
        m_board->stopTimers();
        m_board->revealAtStop();
    }
    setKeyedShown(gs::k_stopPanel, false);
    trace(ShowEvent::k_stop, seat, squareType());
    if (!m_stageManager.m_skipFlag) {
        sound.fadeBackground(boardturns::k_backgroundFade, 0);
        if (c && c->m_isComputer) {
            // The empty handler replaces the one for the next chatter line, which the end of the
            // shout's predecessor could otherwise still start.
            armLineEnd(Handler());
            playStopShout();
        }
        if (auto* scene = dynamic_cast<StageScene*>(keyedObject(gs::k_stageScene))) scene->pressPodiumButton(seat);
        switchState(seat, AvatarBehaviourMachine::k_hitButton);
        sound.routeVoice(SoundDirector::k_effects).setMuted(false);
        playSound(board::isGrumkin(squareType()) ? boardturns::k_grumkinStopEffect : boardturns::k_stopEffect, false,
                  false);
        // The face-off's spinner hits the button with the contestant on the stage.
        if (lastSpinOfShow() && c)
            if (auto* figure = dynamic_cast<GameAvatar*>(m_faceOffAvatars[0]))
                figure->playAnimation(
                    c->m_isComputer ? boardturns::k_computerFaceOffStop : boardturns::k_humanFaceOffStop,
                    ContestantAvatar::k_once, false);
        return;
    }
    // A skipped turn has no button hit to wait for, so the board is told at once that the stop is
    // complete.
    onBoardAction(BigBoard::k_stopComplete);
}

// Stops and the players' board choices reach the board through the relay rather than by a direct
// call, so new board actions should take this way too. Without a board the code is dropped.
void GameScreen::onBoardAction(std::int32_t code) {
    if (m_board) m_buzzRelay.dispatchMember(m_board, &BigBoard::onBoardAction, code);
}

void GameScreen::onBoardOptionAClicked(FButtonWidget*) { onBoardAction(BigBoard::k_takeCash); }

void GameScreen::onBoardOptionBClicked(FButtonWidget*) { onBoardAction(BigBoard::k_removeGrumkin); }

void GameScreen::onSkipClicked(FButtonWidget*) {
    const std::int32_t seat = m_stageManager.m_currentPlayer;
    setKeyedShown(gs::k_skipPanel, false);
    m_stageManager.m_skipFlag = true;
    trace(ShowEvent::k_skip, seat);
    director().setLinesMuted(true);
    // The line-end callback goes before the line is cut off, so that the cut can't set off the
    // step that was waiting for the line's end. The skip flag is already set by then, and the
    // board is told last, when nothing else of the turn is left to run.
    director().setLineEndCallback(nullptr);
    director().abortLine();
    switchState(seat, AvatarBehaviourMachine::k_idle);
    if (m_board) m_board->skipTurn();
}

// ---- the grumkin sequence

void GameScreen::playLandingCrowd() {
    director().playBackground(
        soundOf(boardturns::drawRange(0, 1) == 1 ? boardturns::k_crowdReactionA : boardturns::k_crowdReactionB), true);
}

void GameScreen::playGrumkinClip() {
    // Kept in a member because the frame effect below is given only a raw pointer to the proxy:
    // the clip has to live for as long as it is stepped.
    m_grumkinClip = m_stageManager.takeGrumkinClip();
    setKeyedShown(gs::k_grumkinClip, true);
    // The widget shares the proxy's holder.
    if (auto* image = dynamic_cast<FImageWidget*>(keyedObject(gs::k_grumkinClip)); image && m_grumkinClip)
        image->setImageOnOwnerThread(SceneProxy::imageRef(m_grumkinClip), false);
    m_grumkinFrames->setProxy(m_grumkinClip.get());
    // A clip that reports no frames counts as one, which keeps the last frame's index at 0 or
    // above. A clip of 30 frames runs from 0 to 29 in 1500 ms.
    const std::int32_t frames =
        m_grumkinClip ? std::max(1, m_grumkinClip->frameCount()) : boardturns::k_framesWithoutClip;
    trace(ShowEvent::k_grumkinClip, m_grumkinClip ? m_stageManager.m_chosenClip : -1, frames);
    // The effect is started even without a clip, since its end is what calls onGrumkinClipEnd and
    // carries the turn on.
    m_grumkinFrames->startOnOwnerThread(0, frames - 1, frames * 1000 / boardturns::k_clipFramesPerSecond, false);
    m_grumkinFrames->resumeOnOwnerThread();
    if (FSharedPtr<FSoundAsset> clipSound = m_stageManager.getCurrentImageRef())
        director().playEffect(clipSound, false);
    director().playBackground(soundOf(boardturns::k_grumkinCrowd), true);
    armShowTimer(m_grumkinPodiumHandler, boardturns::k_grumkinPodiumDelay);
}

void GameScreen::showGrumkinOnPodium() {
    const std::int32_t seat = m_stageManager.m_currentPlayer;
    m_stageManager.showBoardSpins();
    m_stageManager.showWinnings();
    // A skipped turn runs without host lines: said there, the line would run on under the next
    // turn's. On the show's last spin the clip's end follows at once, and its line takes over.
    const bool lastSpin = m_stageManager.spinsInPlay() == 0 && m_gameModel.m_roundIndex == 3;
    if (!m_stageManager.m_skipFlag && !lastSpin) playSound(boardturns::k_grumkinHostLine, false, true);
    // Just the new grumkin's light is added here; the earlier ones are still lit.
    addGrumkinLights(1, seat);
    if (const GSContestant* c = m_gameModel.contestantInSeat(seat)) trace(ShowEvent::k_grumkin, seat, c->m_grumkins);
}

void GameScreen::onGrumkinClipEnd() {
    setKeyedShown(gs::k_grumkinClip, false);
    playStageCamera(boardturns::k_audienceCamera);
    setPhase(k_boardTurn);
    // Set as the usual next step before any of the lines below is chosen. If the fourth grumkin
    // ends the board play, the handler is replaced before the line starts.
    armLineEnd(m_dispatch);
    const bool last = m_stageManager.spinsInPlay() == 0 && m_gameModel.m_roundIndex == 3;
    const std::int32_t seat = m_stageManager.m_currentPlayer;
    GSContestant* c = m_gameModel.contestantInSeat(seat);
    if (!c) return;
    if (c->m_grumkins < 4) {
        // The lists follow the count: one grumkin takes the first list, two the second, three the
        // third, and the fourth grumkin has its own list further down. The lower bound keeps a
        // count of 0 on the first list.
        if (last) playSound(boardturns::k_lastSpinGrumkinLine, true, true);
        else playRandomLine(k_firstGrumkinLines + std::max(0, c->m_grumkins - 1), true);
        return;
    }
    // putSeatOut changes the spins, the current player and perhaps the round, so the last-spin
    // test after it is made afresh instead of using the value from above.
    if (putSeatOut(seat)) armLineEnd(m_startNextRoundHandler);
    if (m_stageManager.spinsInPlay() == 0 && m_gameModel.m_roundIndex == 3) {
        playSound(boardturns::k_lastSpinGrumkinLine, true, true);
        return;
    }
    playRandomLine(k_firstGrumkinLines + 3, true);
}

// Takes a contestant out of the board play and returns true when that play is over, in which case
// the phase is already k_nextRound and the caller has to lead on to startNextRound. An empty seat
// gives false and changes nothing.
bool GameScreen::putSeatOut(std::int32_t seat) {
    GSContestant* c = m_gameModel.contestantInSeat(seat);
    if (!c) return false;
    c->m_earnedSpins = 0;
    c->m_passedSpins = 0;
    m_stageManager.showPassedSpins(seat, 0);
    m_stageManager.showEarnedSpins(seat, 0);
    trace(ShowEvent::k_out, seat);
    // In a one-human local show the human's fourth grumkin ends the show for the player.
    bool boardPlayOver = gameMode() == GMRGameModelBase::k_modeOnePlayer && !c->m_isComputer;
    if (!boardPlayOver) {
        // The seat leaves the play before the current player is read from the queue, so the turn
        // passes to whoever is now at the front.
        m_stageManager.inactivatePlayer(seat);
        setCurrentFromQueue();
        std::int32_t out = 0;
        for (std::int32_t s = 0; s < m_seatCount; ++s) {
            const GSContestant* other = m_gameModel.contestantInSeat(s);
            out += other && other->m_grumkins >= 4 ? 1 : 0;
        }
        // Over once all the seats hold four grumkins or more. A seat without a contestant isn't
        // counted, so it keeps the total below m_seatCount.
        boardPlayOver = out == m_seatCount;
    }
    if (boardPlayOver) {
        setPhase(k_nextRound);
        // startNextRound adds one before it looks at the round: from 3 it gets 4 and goes to the
        // end of the show, past the second question round and the second board.
        if (m_gameModel.m_roundIndex == 1) setRound(3);
    }
    return boardPlayOver;
}

// ---- the options panel during a show

void GameScreen::placeOptions(const FPoint& panelCorner, SavedCorner doneCorner, SavedRect doneRect,
                              SavedRect frameRect, SavedCorner textCorner, SavedRect textRect, bool credits) {
    // Both layouts of the panel go through here and differ just in which saved corners and
    // rectangles they name. The saved values are only read, so the panel can be arranged and
    // restored any number of times. Widgets that aren't there are passed over.
    const auto& corners = savedTopLeft();
    const auto& rects = savedRects();
    if (FSceneObject2D* panel = optionsKeyed(layouts::options::k_panel)) panel->setTopLeftOnOwnerThread(panelCorner);
    if (FButtonWidget* done = doneButton()) {
        done->setTopLeftOnOwnerThread(corners[doneCorner]);
        done->setRectOnOwnerThread(rects[doneRect]);
    }
    if (panelFrame()) panelFrame()->setRectOnOwnerThread(rects[frameRect]);
    if (FSceneObject2D* text = optionsKeyed(layouts::options::k_showText)) {
        text->setTopLeftOnOwnerThread(corners[textCorner]);
        text->setRectOnOwnerThread(rects[textRect]);
    }
    if (FSceneObject2D* creditsButton = optionsKeyed(layouts::options::k_creditsButton))
        creditsButton->setVisibleOnOwnerThread(credits);
}

void GameScreen::arrangeOptionsForShow() {
    const FSceneObject2D* place = keyedObject(gs::k_stageViewPlace);
    const FPoint corner = place ? place->getPosition() : FPoint{};
    const FPoint saved = savedTopLeft()[k_panelFrameCorner];
    // Shifts the panel so that its saved frame corner falls on the stage's place: with the place
    // at (200, 100) and the saved corner at (50, 30) the panel goes to (150, 70).
    placeOptions({corner.x - saved.x, corner.y - saved.y}, k_showDoneCorner, k_showDoneRect, k_showFrameRect,
                 k_showTextCorner, k_showTextRect, false);
}

// Undoes arrangeOptionsForShow: the panel returns to the origin, the usual corners and rectangles
// apply again and the credits button is back.
void GameScreen::restoreOptionsLayout() {
    placeOptions({0, 0}, k_doneCorner, k_doneRect, k_panelFrameRect, k_textCorner, k_textRect, true);
}
