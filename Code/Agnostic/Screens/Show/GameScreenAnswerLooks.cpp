// The game screen's drawn looks: the five frames (the host caption's, the copy the question
// panel's swoop moves, three panels' backgrounds) of the shared frame pieces, and the question
// round's looks: the outline that shows an answer as chosen (a human's and a computer's look),
// the computer's pointing arm, and the reveal's two turning bursts and its sparkle. The pack's
// screen folder carries no pictures for the round's looks, so the screen draws them once, as it
// makes the marker labels, and the steps of the round show, turn and hide them.
#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "Agnostic/Catalogue/ProfileMenuObjects.h"
#include "Agnostic/Screens/Interactive/LayoutObjects.h"
#include "Agnostic/Screens/Show/GameScreen.h"
#include "Agnostic/Screens/Widgets/WidgetHandles.h"
#include "Graph/FSceneGroup2D.h"
#include "Images/FImage.h"
#include "Images/FPixelFormat.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace gs = layouts::gamescreen;

namespace {

using Shade = std::function<std::uint32_t(std::int32_t x, std::int32_t y)>;

constexpr std::int32_t k_armLength = 170;
constexpr std::int32_t k_armWidth = 18;
constexpr std::int32_t k_armShowMs = 1000;
constexpr std::int32_t k_burstSize = 150;
constexpr std::int32_t k_burstTurnMs = 6000;
constexpr std::int32_t k_sparkleSize = 110;
constexpr std::int32_t k_sparkleMs = 1100;
// How long the chosen answer keeps its look.
constexpr std::int32_t k_chosenLookMs = 2000;
constexpr std::int32_t k_linearCurve = 0;
constexpr FRect k_screen{0, 0, 800, 600};
// The seats' colours (ARGB), as their markers.
constexpr std::uint32_t k_seatColours[3] = {0xffff5050, 0xff50c0ff, 0xffffd040};
constexpr std::uint32_t k_humanChosen = 0xffffe070;
constexpr std::uint32_t k_computerChosen = 0xff60e0ff;

// A picture drawn here: `shade` gives each pixel as 0xAARRGGBB.
FImageRef drawnPicture(std::int32_t width, std::int32_t height, const Shade& shade) {
    const std::int32_t stride = width * 4;
    FPixelBuffer pixels = allocatePixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), false);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t c = shade(x, y);
            std::uint8_t* p = pixels.get() + static_cast<std::size_t>(y * stride + x * 4);
            p[0] = static_cast<std::uint8_t>(c);
            p[1] = static_cast<std::uint8_t>(c >> 8);
            p[2] = static_cast<std::uint8_t>(c >> 16);
            p[3] = static_cast<std::uint8_t>(c >> 24);
        }
    auto image = makeSharedPtr<FImage>();
    image->setPixels({width, height}, k_pixelFormatBGRA, std::move(pixels), stride, 1.0f);
    return image;
}

// A frame of `thickness` pixels around a button-sized picture.
FImageRef outline(std::int32_t width, std::int32_t height, std::int32_t thickness, std::uint32_t colour) {
    return drawnPicture(width, height, [=](std::int32_t x, std::int32_t y) {
        const bool edge = x < thickness || y < thickness || x >= width - thickness || y >= height - thickness;
        return edge ? colour : 0u;
    });
}

// An arm along +x: a bar from the shoulder (left) to a pointing hand (a round end).
FImageRef arm(std::uint32_t colour) {
    const std::int32_t half = k_armWidth / 2;
    return drawnPicture(k_armLength, k_armWidth, [=](std::int32_t x, std::int32_t y) {
        const std::int32_t dy = y - half;
        const std::int32_t hand = k_armLength - half;
        if (x >= hand - half) return (x - hand) * (x - hand) + dy * dy <= half * half ? colour : 0u;
        return std::abs(dy) <= half / 2 ? colour : 0u;
    });
}

// A star of `points` rays with soft edges.
FImageRef star(std::int32_t size, std::int32_t points, std::uint32_t colour) {
    const double centre = (size - 1) / 2.0;
    return drawnPicture(size, size, [=](std::int32_t x, std::int32_t y) {
        const double dx = x - centre, dy = y - centre;
        const double r = std::sqrt(dx * dx + dy * dy) / centre;
        const double ray = 0.35 + 0.65 * std::pow(std::abs(std::cos(points * std::atan2(dy, dx) / 2.0)), 6.0);
        if (r > ray) return 0u;
        const auto alpha = static_cast<std::uint32_t>(std::clamp(255.0 * (1.0 - r / ray) * 1.6, 0.0, 255.0));
        return (alpha << 24) | (colour & 0xffffffu);
    });
}

FImageWidget* newPicture(FSceneGroup2D& parent, std::vector<FSceneObject2DRef>& held, const FImageRef& image,
                         const FRect& rect) {
    auto* widget = new FImageWidget;
    const FSceneObject2DRef ref = FSceneObject2DRef::wrap(widget);
    widget->setImage(image, false);
    widget->setRect(rect);
    widget->setVisible(false);
    widget->setIgnoreInput(1);  // drawn over buttons: clicks pass through
    parent.addChild(ref);
    held.push_back(ref);
    return widget;
}

FSceneGroup2D* newGroup(FSceneGroup2D& parent, std::vector<FSceneObject2DRef>& held) {
    auto* group = new FSceneGroup2D;
    const FSceneObject2DRef ref = FSceneObject2DRef::wrap(group);
    // The whole screen: a group draws only inside its rectangle, and turns about a pivot given
    // from its corner.
    group->setRect(k_screen);
    group->setIgnoreInput(1);
    parent.addChild(ref);
    held.push_back(ref);
    return group;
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

void GameScreen::buildAnswerLooks() {
    // The chosen looks: one outline over each answer button.
    for (std::int32_t a = 0; a < gs::k_answerButtonCount; ++a) {
        const layouts::WidgetHandle& button = m_gameLayout.keyed[static_cast<std::size_t>(gs::k_firstAnswerButton + a)];
        const FRect r = button ? button->getRect() : FRect{0, 0, 40, 40};
        if (!m_humanChosenLook) {
            m_humanChosenLook = outline(r.width(), r.height(), 5, k_humanChosen);
            m_computerChosenLook = outline(r.width(), r.height(), 5, k_computerChosen);
        }
        m_chosenLooks[static_cast<std::size_t>(a)] = newPicture(*this, m_roundWidgets, m_humanChosenLook, r);
    }
    // The arm: one holder turned about the answering seat's shoulder, one arm a seat.
    m_armHolder = newGroup(*this, m_roundWidgets);
    for (std::size_t seat = 0; seat < 3; ++seat)
        m_arms[seat] = newPicture(*m_armHolder, m_roundWidgets, arm(k_seatColours[seat]), {});
    m_armTimer = makeSharedPtr<FDelayEffect2D>();
    // The reveal: two bursts, each in a group that turns about its centre, and the sparkle.
    for (std::size_t i = 0; i < 2; ++i) {
        m_burstGroups[i] = newGroup(*this, m_roundWidgets);
        m_bursts[i] = newPicture(*m_burstGroups[i], m_roundWidgets,
                                 star(k_burstSize, i == 0 ? 8 : 6, i == 0 ? 0xffffd040 : 0xffffffff), {});
        m_burstSpins[i] = makeSharedPtr<FRotationEffect2D>();
    }
    m_sparkle = newPicture(*this, m_roundWidgets, star(k_sparkleSize, 4, 0xffffffff), {});
    m_sparkleFade = makeSharedPtr<FFadeEffect2D>();
    m_sparkleFade->setLinkedObject(m_sparkle);
    addChildOnOwnerThread(m_armTimer);
    addChildOnOwnerThread(m_burstSpins[0]);
    addChildOnOwnerThread(m_burstSpins[1]);
    addChildOnOwnerThread(m_sparkleFade);
    FEffect2D* const effects[] = {m_armTimer.get(), m_burstSpins[0].get(), m_burstSpins[1].get(), m_sparkleFade.get()};
    for (FEffect2D* effect : effects) pauseWithShow(effect);
    setEndStep(*m_armTimer, m_armArmed, posted(&GameScreen::hideComputerPointers));
}

// --- The chosen answer ---

void GameScreen::markChosenAnswer(bool human) {
    if (m_lastHumanAnswer < 0 || m_lastHumanAnswer >= gs::k_answerButtonCount) return;
    // One answer shows as chosen at a time: the last one picked.
    for (FImageWidget* other : m_chosenLooks) other->setVisibleOnOwnerThread(false);
    FImageWidget* look = m_chosenLooks[static_cast<std::size_t>(m_lastHumanAnswer)];
    look->setImageOnOwnerThread(human ? m_humanChosenLook : m_computerChosenLook, false);
    look->setVisibleOnOwnerThread(true);
    look->bringToFrontOnOwnerThread();
    m_chosenLookTimer->setDelayOnOwnerThread(k_chosenLookMs, true);
}

void GameScreen::restoreChosenAnswer() {
    // The chosen button takes the look of the buttons beside it again.
    for (FImageWidget* look : m_chosenLooks) look->setVisibleOnOwnerThread(false);
}

bool GameScreen::isChosenLookShown(std::int32_t answer) const {
    return answer >= 0 && answer < gs::k_answerButtonCount && m_chosenLooks[static_cast<std::size_t>(answer)] &&
           m_chosenLooks[static_cast<std::size_t>(answer)]->isVisible();
}

// --- The computer's arm ---

void GameScreen::animateComputerPointer(std::int32_t seat, std::int32_t answer, std::int32_t level) {
    if (seat < 0 || seat > 2 || answer < 0 || answer >= gs::k_answerButtonCount) return;
    // The shoulder sits on the seat's podium as the stage's wide view shows it; the hand
    // reaches the marker's place of that level on the answer.
    const FRect stage = m_stagePlaceRecorded ? m_stagePlace : FRect{0, 0, 800, 440};
    const FPoint shoulder{stage.left + stage.width() * (34 + 16 * seat) / 100, stage.top + stage.height() * 66 / 100};
    const FRect rest = m_markerRests[static_cast<std::size_t>(4 * std::clamp(level, 0, 2) + answer)];
    const double dx = (rest.left + rest.right) / 2.0 - shoulder.x;
    const double dy = (rest.top + rest.bottom) / 2.0 - shoulder.y;
    // Screen y points down: a group's positive angle turns counter-clockwise.
    const auto angle = static_cast<float>(-std::atan2(dy, dx) * 180.0 / std::numbers::pi);
    hideComputerPointers();
    m_armHolder->setPivotOnOwnerThread(shoulder);
    m_armHolder->setRotationOnOwnerThread(angle);
    FImageWidget* reaching = m_arms[static_cast<std::size_t>(seat)];
    reaching->setRectOnOwnerThread(
        {shoulder.x, shoulder.y - k_armWidth / 2, shoulder.x + k_armLength, shoulder.y + k_armWidth / 2});
    reaching->setVisibleOnOwnerThread(true);
    m_armHolder->setVisibleOnOwnerThread(true);
    m_armHolder->bringToFrontOnOwnerThread();
    m_armTimer->setDelayOnOwnerThread(k_armShowMs, true);
}

void GameScreen::hideComputerPointers() {
    for (FImageWidget* reaching : m_arms) reaching->setVisibleOnOwnerThread(false);
    m_armHolder->setVisibleOnOwnerThread(false);
}

bool GameScreen::isPointerShown(std::int32_t seat) const {
    return seat >= 0 && seat <= 2 && m_armHolder && m_armHolder->isVisible() &&
           m_arms[static_cast<std::size_t>(seat)]->isVisible();
}

// --- The reveal's bursts and sparkle ---

void GameScreen::startRevealBursts(const FPoint& centre) {
    const FRect burst{centre.x - k_burstSize / 2, centre.y - k_burstSize / 2, centre.x + k_burstSize / 2,
                      centre.y + k_burstSize / 2};
    for (std::size_t i = 0; i < 2; ++i) {
        m_burstGroups[i]->setPivotOnOwnerThread(centre);
        m_burstGroups[i]->setRotationOnOwnerThread(0.0f);
        m_bursts[i]->setRectOnOwnerThread(burst);
        m_bursts[i]->setVisibleOnOwnerThread(true);
        m_burstGroups[i]->setVisibleOnOwnerThread(true);
        m_burstGroups[i]->bringToFrontOnOwnerThread();
        m_burstSpins[i]->restartOnOwnerThread(m_burstGroups[i]);
        m_burstSpins[i]->startOnOwnerThread(i == 0 ? 360.0f : -360.0f, k_burstTurnMs, true);
    }
    m_sparkle->setRectOnOwnerThread({centre.x - k_sparkleSize / 2, centre.y - k_sparkleSize / 2,
                                     centre.x + k_sparkleSize / 2, centre.y + k_sparkleSize / 2});
    m_sparkle->setAlphaOnOwnerThread(255);
    m_sparkle->setVisibleOnOwnerThread(true);
    m_sparkle->bringToFrontOnOwnerThread();
    m_sparkleFade->fadeToOnOwnerThread(0, k_sparkleMs, true, k_linearCurve);
}

void GameScreen::stopRevealBursts() {
    for (std::size_t i = 0; i < 2; ++i) {
        m_burstSpins[i]->pauseOnOwnerThread();
        m_bursts[i]->setVisibleOnOwnerThread(false);
        m_burstGroups[i]->setVisibleOnOwnerThread(false);
        m_burstGroups[i]->setRotationOnOwnerThread(0.0f);
    }
    m_sparkleFade->pauseOnOwnerThread();
    m_sparkle->setVisibleOnOwnerThread(false);
}

bool GameScreen::areRevealBurstsShown() const { return m_burstGroups[0] && m_burstGroups[0]->isVisible(); }
