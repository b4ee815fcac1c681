// The game screen's looks: the five frames (the host caption's, the copy the question panel's
// swoop moves, three panels' backgrounds) of the shared frame pieces, and the question round's
// pictures, every one an object of the screen's folder: the answer buttons' chosen looks, the
// computers' pointing arm (a movie of frames for each seat and answer, turned about the seat's
// pivot), and the reveal's two turning bursts and its sparkle (a movie of frames).
#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "Agnostic/Catalogue/ProfileMenuObjects.h"
#include "Agnostic/Screens/Interactive/LayoutObjects.h"
#include "Agnostic/Screens/Interactive/ScreenHelpers.h"
#include "Agnostic/Screens/Show/GameScreen.h"
#include "Agnostic/Screens/Widgets/CheckBoxWidget.h"
#include "Agnostic/Screens/Widgets/WidgetHandles.h"
#include "Graph/FButtonWidget.h"
#include "Graph/FSceneGroup2D.h"
#include "Utilities/FCallOnOwnerThread.h"
#include "Utilities/FLog.h"

#include <algorithm>

namespace gs = layouts::gamescreen;
namespace qr = layouts::gamescreen::questionround;

namespace {

constexpr std::int32_t k_armShowMs = 1000;
constexpr std::int32_t k_burstTurnMs = 6000;
constexpr float k_burstTurn = 360.0f;
constexpr std::int32_t k_sparkleMs = 1100;
// How long the chosen answer keeps its look.
constexpr std::int32_t k_chosenLookMs = 2000;
constexpr std::int32_t k_seats = 3;

FPoint centreOf(const FRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The frames of `proxy` from the first to the last over `ms` on `picture`, stepped by `effect`.
void playFrames(FFrameSequenceEffect2D& effect, const SceneProxyRef& proxy, FImageWidget* picture, std::int32_t ms) {
    if (!proxy) return;
    if (picture) picture->assignImage(SceneProxy::imageRef(proxy), false);
    if (marshalCall(&effect, &FFrameSequenceEffect2D::setProxy, static_cast<FFrameSequenceTarget*>(proxy.get())))
        requestCallQueueFlush();
    effect.startOnOwnerThread(0, -1, ms, false);
    effect.resumeOnOwnerThread();
}

}  // namespace

void GameScreen::buildFrames() {
    NineSliceFrame::Images pieces;
    for (int k = 0; k < NineSliceFrame::k_pieceCount; ++k)
        pieces[static_cast<std::size_t>(k)] =
            interactive::imageOf(sharedObject(layouts::profilemenu::k_firstBackgroundPiece + k));
    // The caption's frame and the swoop's copy of it, both hidden until the caption shows.
    const FTextWidget* caption = captionText();
    const FRect home = caption ? caption->getRect() : FRect{};
    for (std::size_t i : {k_captionFrame, k_panelIntroFrame}) {
        m_frames[i] = makeSharedPtr<NineSliceFrame>(pieces, home);
        m_frames[i]->setVisible(false);
        addChild(shareAs<FSceneObject2D>(m_frames[i]));
    }
    if (caption) const_cast<FTextWidget*>(caption)->bringToFrontOnOwnerThread();
    // The copy waits at its home, off the screen, for the next swoop.
    if (m_panelHome.width() > 0) m_frames[k_panelIntroFrame]->setRect(m_panelHome);
    // The panels' backgrounds: around the panel's buttons, behind them.
    const std::pair<std::size_t, std::int32_t> panels[] = {{k_pauseFrame, gs::k_pausePanel},
                                                           {k_spinOrPassFrame, gs::k_spinOrPassPanel},
                                                           {k_choiceFrame, gs::k_neighbourChoicePanel},
                                                           {k_prizeFrame, gs::k_prizeChoicePanel}};
    for (const auto& [index, key] : panels) {
        auto* panel = dynamic_cast<FSceneGroup2D*>(m_gameLayout.keyed[static_cast<std::size_t>(key)].get());
        if (!panel) continue;
        FRect around{};
        bool any = false;
        for (std::size_t c = 0; c < panel->childCount(); ++c) {
            const FSceneObject2DRef child = panel->getChildAt(static_cast<std::int32_t>(c));
            if (!child) continue;
            const FRect r = child->getRect();
            around = any ? FRect{std::min(around.left, r.left), std::min(around.top, r.top),
                                 std::max(around.right, r.right), std::max(around.bottom, r.bottom)}
                         : r;
            any = true;
        }
        if (!any) continue;
        constexpr std::int32_t k_margin = 10;
        m_frames[index] = makeSharedPtr<NineSliceFrame>(
            pieces,
            FRect{around.left - k_margin, around.top - k_margin, around.right + k_margin, around.bottom + k_margin});
        panel->addChild(shareAs<FSceneObject2D>(m_frames[index]));
        m_frames[index]->sendToBackOnOwnerThread();
    }
}

FImageWidget* GameScreen::keyedImage(std::int32_t key) const {
    return dynamic_cast<FImageWidget*>(m_gameLayout.keyed.at(static_cast<std::size_t>(key)).get());
}

FSceneGroup2D* GameScreen::keyedGroup(std::int32_t key) const {
    return dynamic_cast<FSceneGroup2D*>(m_gameLayout.keyed.at(static_cast<std::size_t>(key)).get());
}

SceneProxyRef GameScreen::movieOf(std::int32_t objectId) const {
    const layouts::ObjectHandle* handle = objectById(objectId);
    return handle ? makeSharedPtr<SceneProxy>(startup::assetOf<FAsset>(*handle)) : SceneProxyRef();
}

void GameScreen::buildAnswerLooks() {
    // The places the round's pictures move between, as the folder lays them out: each marker's
    // own rectangle (where it waits), the seats' pivots (in the arm holder's coordinates) and
    // the round title card's four places.
    for (std::int32_t marker = 0; marker < gs::k_answerMarkerCount; ++marker)
        m_markerHomes[static_cast<std::size_t>(marker)] = keyedRect(gs::k_firstAnswerMarker + marker);
    for (std::int32_t seat = 0; seat < k_seats; ++seat)
        m_armPivots[static_cast<std::size_t>(seat)] = centreOf(keyedRect(gs::k_firstArmPivot + seat));
    for (std::int32_t place = 0; place < gs::k_roundTitlePlaceCount; ++place)
        m_titlePlaces[static_cast<std::size_t>(place)] = keyedRect(gs::k_firstRoundTitlePlace + place);
    // The sparkle keeps its place by the reveal's panel, wherever the panel goes.
    m_sparkleOffset = centreOf(keyedRect(gs::k_sparkle)) - centreOf(keyedRect(gs::k_revealPanel));

    // The arm's movies, one proxy each (an effect keeps the proxy it steps), and the effect that
    // plays one; its end hides the arm.
    for (std::int32_t seat = 0; seat < k_seats; ++seat)
        for (std::int32_t answer = 0; answer < gs::k_answerButtonCount; ++answer)
            m_armClips[static_cast<std::size_t>(4 * seat + answer)] = movieOf(qr::k_firstArmFrames + 4 * seat + answer);
    m_armFrames = makeSharedPtr<FFrameSequenceEffect2D>();
    // The reveal: the bursts' turns and the sparkle's frames, shown on the sparkle's picture
    // (hidden until the reveal).
    for (auto& spin : m_burstSpins) spin = makeSharedPtr<FRotationEffect2D>();
    m_sparkleClip = movieOf(qr::k_sparkleFrames);
    m_sparkleFrames = makeSharedPtr<FFrameSequenceEffect2D>();
    if (FImageWidget* sparkle = keyedImage(gs::k_sparkle)) {
        sparkle->assignImage(SceneProxy::imageRef(m_sparkleClip), false);
        sparkle->setVisibleOnOwnerThread(false);
    }
    FEffect2D* const effects[] = {m_armFrames.get(), m_burstSpins[0].get(), m_burstSpins[1].get(),
                                  m_sparkleFrames.get()};
    addChildOnOwnerThread(m_armFrames);
    addChildOnOwnerThread(m_burstSpins[0]);
    addChildOnOwnerThread(m_burstSpins[1]);
    addChildOnOwnerThread(m_sparkleFrames);
    for (FEffect2D* effect : effects) pauseWithShow(effect);
    setEndStep(*m_armFrames, m_armArmed, posted(&GameScreen::hideComputerPointers));
}

// --- The answer buttons' looks ---

void GameScreen::giveButtonLook(std::int32_t index, const FButtonSkinRef& look) {
    auto* button = dynamic_cast<FButtonWidget*>(
        m_gameLayout.keyed.at(static_cast<std::size_t>(gs::k_firstAnswerButton + index)).get());
    if (button && look) setButtonLookOnOwnerThread(*button, look);
}

FButtonSkinRef GameScreen::lookOf(std::int32_t objectId) const {
    const layouts::ObjectHandle* handle = objectById(objectId);
    return handle ? startup::assetOf<FButtonSkin>(*handle) : FButtonSkinRef();
}

void GameScreen::markChosenAnswer(bool human, CountFrom from) {
    if (m_lastHumanAnswer < 0 || m_lastHumanAnswer >= gs::k_answerButtonCount) return;
    giveButtonLook(m_lastHumanAnswer, lookOf(human ? qr::k_humanChosenLook : qr::k_computerChosenLook));
    m_chosenLookTimer->startFromOnOwnerThread(from, &FDelayEffect2D::start, k_chosenLookMs, true);
}

void GameScreen::restoreChosenAnswer() {
    // The chosen button takes the look of the first other button that shows; with none shown it
    // keeps its look.
    if (m_lastHumanAnswer < 0 || m_lastHumanAnswer >= gs::k_answerButtonCount) return;
    for (std::int32_t other = 0; other < gs::k_answerButtonCount; ++other) {
        if (other == m_lastHumanAnswer || !isAnswerButtonShown(other)) continue;
        giveButtonLook(m_lastHumanAnswer, answerLook(other));
        return;
    }
}

bool GameScreen::isChosenLookShown(std::int32_t answer) const {
    if (answer < 0 || answer >= gs::k_answerButtonCount) return false;
    const FButtonSkinRef look = answerLook(answer);
    return look && (look == lookOf(qr::k_humanChosenLook) || look == lookOf(qr::k_computerChosenLook));
}

// --- The computer's arm ---

void GameScreen::animateComputerPointer(std::int32_t seat, std::int32_t answer, std::int32_t level) {
    if (seat < 0 || seat >= k_seats || answer < 0 || answer >= gs::k_answerButtonCount) return;
    FSceneGroup2D* holder = keyedGroup(gs::k_armHolder);
    if (!holder) return;
    hideComputerPointers();
    F_LOG(Default) << "show arm " << seat << " " << answer << " " << level;
    holder->setPivotOnOwnerThread(m_armPivots[static_cast<std::size_t>(seat)]);
    holder->setRotationOnOwnerThread(qr::k_armAngles[seat][answer][std::clamp(level, 0, 2)]);
    holder->setVisibleOnOwnerThread(true);
    holder->bringToFrontOnOwnerThread();
    FImageWidget* arm = keyedImage(gs::k_firstArm + 2 * seat + answer / 2);
    playFrames(*m_armFrames, m_armClips[static_cast<std::size_t>(4 * seat + answer)], arm, k_armShowMs);
    if (arm) arm->setVisibleOnOwnerThread(true);
}

void GameScreen::hideComputerPointers() {
    for (std::int32_t arm = 0; arm < 2 * k_seats; ++arm) setKeyedShown(gs::k_firstArm + arm, false);
    setKeyedShown(gs::k_armHolder, false);
}

bool GameScreen::isPointerShown(std::int32_t seat) const {
    return seat >= 0 && seat < k_seats && isKeyedShown(gs::k_armHolder) &&
           (isKeyedShown(gs::k_firstArm + 2 * seat) || isKeyedShown(gs::k_firstArm + 2 * seat + 1));
}

float GameScreen::armAngle() const {
    const FSceneGroup2D* holder = keyedGroup(gs::k_armHolder);
    return holder ? holder->getRotation() : 0.0f;
}

// --- The reveal's bursts and sparkle ---

void GameScreen::startRevealBursts(const FPoint& centre) {
    for (std::int32_t i = 0; i < 2; ++i) {
        FSceneGroup2D* burst = keyedGroup(gs::k_firstBurst + i);
        if (!burst) continue;
        const FRect r = burst->getRect();
        const FPoint corner{centre.x - r.width() / 2, centre.y - r.height() / 2};
        FSharedPtr<FRotationEffect2D>& spin = m_burstSpins[static_cast<std::size_t>(i)];
        spin->restartOnOwnerThread(burst);
        burst->setRectOnOwnerThread({corner.x, corner.y, corner.x + r.width(), corner.y + r.height()});
        // The pivot widget lies inside the burst: its centre is the pivot, from the burst's corner.
        burst->setPivotOnOwnerThread(centreOf(keyedRect(gs::k_firstBurstPivot + i)));
        burst->setRotationOnOwnerThread(0.0f);
        setKeyedShown(gs::k_firstBurstPicture + i, true);
        burst->setVisibleOnOwnerThread(true);
        spin->startOnOwnerThread(i == 0 ? k_burstTurn : -k_burstTurn, k_burstTurnMs, true);
    }
    if (FImageWidget* sparkle = keyedImage(gs::k_sparkle)) {
        const FRect r = sparkle->getRect();
        const FPoint at = centre + m_sparkleOffset;
        sparkle->setRectOnOwnerThread({at.x - r.width() / 2, at.y - r.height() / 2, at.x - r.width() / 2 + r.width(),
                                       at.y - r.height() / 2 + r.height()});
        sparkle->setVisibleOnOwnerThread(true);
        sparkle->bringToFrontOnOwnerThread();
        playFrames(*m_sparkleFrames, m_sparkleClip, sparkle, k_sparkleMs);
    }
}

void GameScreen::stopRevealBursts() {
    for (std::int32_t i = 0; i < 2; ++i) {
        m_burstSpins[static_cast<std::size_t>(i)]->pauseOnOwnerThread();
        setKeyedShown(gs::k_firstBurstPicture + i, false);
        setKeyedShown(gs::k_firstBurst + i, false);
        if (FSceneGroup2D* burst = keyedGroup(gs::k_firstBurst + i)) burst->setRotationOnOwnerThread(0.0f);
    }
    m_sparkleFrames->pauseOnOwnerThread();
    setKeyedShown(gs::k_sparkle, false);
}

bool GameScreen::areRevealBurstsShown() const { return isKeyedShown(gs::k_firstBurst); }

float GameScreen::burstAngle(std::int32_t burst) const {
    const FSceneGroup2D* group = keyedGroup(gs::k_firstBurst + burst);
    return group ? group->getRotation() : 0.0f;
}
