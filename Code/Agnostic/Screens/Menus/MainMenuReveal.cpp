// The show panel's reveal of a new show: its effects, its steps and their hand-over from one
// effect's end to the next. Each effect started by another's end counts its time from when that
// one's time ran out (FEffect2D::countFrom), so the steps keep to their times over the whole
// chain, whatever the lengths of the frames and however late a posted step runs.
#include "MainMenuScreen.h"

#include "Agnostic/Audio/SoundDirector.h"
#include "Agnostic/Catalogue/MainMenuObjects.h"
#include "Agnostic/Screens/Interactive/InteractiveHost.h"
#include "Agnostic/Screens/Interactive/LayoutObjects.h"
#include "Audio/FSoundAsset.h"
#include "Graph/FImageWidget.h"

namespace mm = layouts::mainmenu;
using interactive::imageOf;
using interactive::interactiveHost;
using interactive::widgetOf;

FImageRef MainMenuScreen::menuPicture(std::int32_t id) const {
    return imageOf(interactive::objectById(layouts::catalogueFolder(mm::k_folder), m_menuLayout.ids, id));
}

void MainMenuScreen::buildReveal() {
    using Step = void (MainMenuScreen::*)();
    const auto posted = [this](Step step) {
        m_revealHandlers.push_back(startup::postedEndHandler(this, step));
        return m_revealHandlers.back();
    };
    const auto direct = [this](Step step) {
        m_revealHandlers.push_back(startup::memberEndHandler(this, step));
        return m_revealHandlers.back();
    };
    const auto made = [this](auto effect) {
        addChildOnOwnerThread(effect);
        return effect;
    };

    m_revealDelay = made(makeSharedPtr<FDelayEffect2D>());
    m_revealPause = made(makeSharedPtr<FDelayEffect2D>());
    m_revealHelpTimer = made(makeSharedPtr<FDelayEffect2D>());
    m_highlightGrow = made(makeSharedPtr<FRectTweenEffect2D>());
    m_highlightShrink = made(makeSharedPtr<FRectTweenEffect2D>());
    m_highlightFrames = made(makeSharedPtr<FFrameSequenceEffect2D>());
    for (FSharedPtr<FFrameSequenceEffect2D>& effect : m_pictureEffects)
        effect = made(makeSharedPtr<FFrameSequenceEffect2D>());

    FSceneObject2D* highlight = menuObject(mm::k_revealHighlight);
    if (highlight) {
        m_highlightHome = highlight->getRect();
        highlight->setIgnoreInputOnOwnerThread(true);
    }
    m_highlightGrow->setLinkedObject(highlight);
    m_highlightShrink->setLinkedObject(highlight);
    std::vector<FImageRef> sparkle;
    for (std::int32_t f = 0; f < mm::k_sparkleFrameCount; ++f) sparkle.push_back(menuPicture(mm::k_sparkleFrames + f));
    m_sparkle = std::make_unique<PictureFrames>(std::move(sparkle),
                                                widgetOf<FImageWidget>(m_menuLayout.keyed[mm::k_revealHighlight]));
    m_highlightFrames->setProxy(m_sparkle.get());
    for (std::size_t k = 0; k < 4; ++k) {
        const std::int32_t keyed = mm::k_firstRevealPicture + static_cast<std::int32_t>(k);
        if (FSceneObject2D* picture = menuObject(keyed)) {
            m_pictureHomes[k] = picture->getRect();
            picture->setIgnoreInputOnOwnerThread(true);
        }
        std::vector<FImageRef> frames;
        for (std::int32_t f = 0; f < mm::k_revealFramesPerPicture; ++f)
            frames.push_back(
                menuPicture(mm::k_revealFrames + static_cast<std::int32_t>(k) * mm::k_revealFramesPerPicture + f));
        m_pictureFrames[k] = std::make_unique<PictureFrames>(
            std::move(frames), widgetOf<FImageWidget>(m_menuLayout.keyed[static_cast<std::size_t>(keyed)]));
        m_pictureEffects[k]->setProxy(m_pictureFrames[k].get());
    }
    for (std::int32_t i = 0; i < 2; ++i)
        if (FSceneObject2D* icon = menuObject(mm::k_firstPrizeIcon + i)) m_prizeAnchors[i] = icon->getRect();

    // Six posted and two direct steps lead the reveal on; four hide steps clear up behind it.
    startup::setEndHandler(*m_revealDelay, posted(&MainMenuScreen::revealGrow));
    startup::setEndHandler(*m_highlightGrow, direct(&MainMenuScreen::revealSparkle));
    startup::setEndHandler(*m_highlightFrames, direct(&MainMenuScreen::revealShrink));
    startup::setEndHandler(*m_highlightShrink, posted(&MainMenuScreen::revealCloseDrawer));
    startup::setEndHandler(*m_revealPause, posted(&MainMenuScreen::revealPauseOver));
    m_pictureEffects[0]->addEndListener(posted(&MainMenuScreen::revealSecondPicture));
    m_pictureEffects[1]->addEndListener(posted(&MainMenuScreen::revealSecondPause));
    m_pictureEffects[2]->addEndListener(posted(&MainMenuScreen::revealLastPicture));
    m_pictureEffects[0]->addEndListener(direct(&MainMenuScreen::hideFirstPicture));
    m_pictureEffects[1]->addEndListener(direct(&MainMenuScreen::hideSecondPicture));
    m_pictureEffects[2]->addEndListener(posted(&MainMenuScreen::hideThirdPicture));
    startup::setEndHandler(*m_revealHelpTimer, posted(&MainMenuScreen::hideRevealHelp));
    m_sparkleSound = startup::postedEndHandler(this, &MainMenuScreen::playSparkleSound);
    m_shrinkSound = startup::postedEndHandler(this, &MainMenuScreen::playShrinkSound);
}

// Shown, the drawer's toggle and the prizes stand at their places; hidden, the prizes gather
// at the highlight's place, from where the reveal brings them back.
void MainMenuScreen::showPrizes(bool shown) {
    for (std::int32_t object :
         {std::int32_t{mm::k_togglePrizeViewButton}, std::int32_t{mm::k_toggleLook}, std::int32_t{mm::k_showPrizeText},
          std::int32_t{mm::k_firstPrizeIcon}, mm::k_firstPrizeIcon + 1})
        setShown(object, shown);
    for (std::int32_t i = 0; i < 2; ++i)
        if (FSceneObject2D* icon = menuObject(mm::k_firstPrizeIcon + i)) {
            FRect place = m_prizeAnchors[i];
            if (!shown) place.centerOn(m_highlightHome.center());
            icon->setRectOnOwnerThread(place);
        }
}

bool MainMenuScreen::advanceReveal(RevealStep from, RevealStep to) {
    return m_revealStep.compare_exchange_strong(from, to);
}

void MainMenuScreen::playRevealSound(std::int32_t k) {
    const FSharedPtr<FSoundAsset> sound = startup::assetOf<FSoundAsset>(
        interactive::objectById(layouts::catalogueFolder(mm::k_folder), m_menuLayout.ids, mm::k_revealSounds + k));
    if (sound) interactiveHost().soundDirector().playEffect(sound, false);
}

void MainMenuScreen::stopReveal() {
    m_revealStep = RevealStep::None;
    m_revealIndex = -1;
    for (FEffect2D* effect :
         {static_cast<FEffect2D*>(m_revealDelay.get()), static_cast<FEffect2D*>(m_revealPause.get()),
          static_cast<FEffect2D*>(m_revealHelpTimer.get()), static_cast<FEffect2D*>(m_highlightGrow.get()),
          static_cast<FEffect2D*>(m_highlightShrink.get()), static_cast<FEffect2D*>(m_highlightFrames.get())})
        effect->pauseOnOwnerThread();
    for (const FSharedPtr<FFrameSequenceEffect2D>& effect : m_pictureEffects) effect->pauseOnOwnerThread();
    setShown(mm::k_revealHighlight, false);
    for (std::int32_t k = 0; k < mm::k_revealPictureCount; ++k) setShown(mm::k_firstRevealPicture + k, false);
    showPrizes(true);
    hideRevealHelpBubble();
}

void MainMenuScreen::hideRevealHelpBubble() {
    if (!m_revealHelpShown) return;
    m_revealHelpShown = false;
    hideHelp();
}

// 1: the highlight shows at its own place and grows over the drawer; the drawer's toggle and the
// prizes stand aside meanwhile.
void MainMenuScreen::revealGrow() {
    if (!advanceReveal(RevealStep::Waiting, RevealStep::Growing)) return;
    showPrizes(false);
    FSceneObject2D* highlight = menuObject(mm::k_revealHighlight);
    FSceneObject2D* drawer = menuObject(mm::k_showDrawer);
    if (!highlight || !drawer) return;
    if (auto* image = widgetOf<FImageWidget>(m_menuLayout.keyed[mm::k_revealHighlight]))
        image->setImageOnOwnerThread(menuPicture(mm::k_highlightImage), false);
    highlight->setRectOnOwnerThread(m_highlightHome);
    highlight->setVisibleOnOwnerThread(true);
    highlight->bringToFrontOnOwnerThread();
    playRevealSound(0);
    m_highlightGrow->startFromOnOwnerThread(m_revealDelay->endedAt(), &FRectTweenEffect2D::start, drawer->getRect(),
                                            k_highlightMs, true, k_curveEaseOut);
}

// 2: over the drawer the highlight sparkles.
void MainMenuScreen::revealSparkle() {
    if (!advanceReveal(RevealStep::Growing, RevealStep::Sparkling)) return;
    m_sparkleSound->invoke();
    m_highlightFrames->startFromOnOwnerThread(m_highlightGrow->endedAt(), &FFrameSequenceEffect2D::play, 0,
                                              mm::k_sparkleFrameCount - 1, k_sparkleMs, false);
}

// ... then takes its last look and shrinks back to its place.
void MainMenuScreen::revealShrink() {
    if (!advanceReveal(RevealStep::Sparkling, RevealStep::Shrinking)) return;
    if (auto* image = widgetOf<FImageWidget>(m_menuLayout.keyed[mm::k_revealHighlight]))
        image->setImageOnOwnerThread(menuPicture(mm::k_highlightEndImage), false);
    m_shrinkSound->invoke();
    m_highlightShrink->startFromOnOwnerThread(m_highlightFrames->endedAt(), &FRectTweenEffect2D::start, m_highlightHome,
                                              k_highlightMs, true, k_curveEaseIn);
}

// 3: the highlight goes, the toggle and the prizes come back to their places and the drawer
// closes over 500 ms, followed by a short pause.
void MainMenuScreen::revealCloseDrawer() {
    if (!advanceReveal(RevealStep::Shrinking, RevealStep::Closing)) return;
    setShown(mm::k_revealHighlight, false);
    showPrizes(true);
    playRevealSound(3);
    setDrawerOpen(false, true);
    m_revealPause->startFromOnOwnerThread(m_highlightShrink->endedAt(), &FDelayEffect2D::start,
                                          k_slideMs + k_drawerPauseMs, true);
}

// The pauses: after the drawer, the one before the first picture; after that, the first
// picture; after the second picture's pause, the third picture.
void MainMenuScreen::revealPauseOver() {
    if (advanceReveal(RevealStep::Closing, RevealStep::FirstPause)) {
        const std::int32_t ended = m_revealPause->endedAt();
        m_revealPause->startFromOnOwnerThread(ended, &FDelayEffect2D::start, k_firstPauseMs, true);
    } else if (advanceReveal(RevealStep::FirstPause, RevealStep::FirstPicture)) {
        startRevealPicture(0);
    } else if (advanceReveal(RevealStep::SecondPause, RevealStep::ThirdPicture)) {
        startRevealPicture(2);
    }
}

// 4: the new show's picture animations, one after another: the first and the third after a
// pause, the second and the last at the end of the picture before.
void MainMenuScreen::startRevealPicture(std::int32_t k) {
    const FEffect2D* before =
        k % 2 ? static_cast<const FEffect2D*>(m_pictureEffects[static_cast<std::size_t>(k - 1)].get())
              : m_revealPause.get();
    const std::int32_t from = before->endedAt();
    FSceneObject2D* picture = menuObject(mm::k_firstRevealPicture + k);
    FButtonWidget* show = menuButton(mm::k_firstShowButton + std::max(m_revealIndex, 0));
    if (!picture || !show) return;
    // Over the new show's button; the last one (a stamp) on its right end, clear of its number.
    FRect place = m_pictureHomes[k];
    const FRect button = show->getRect();
    place.centerOn(k == mm::k_revealPictureCount - 1 ? FPoint{button.right - place.width() / 4, button.center().y}
                                                     : button.center());
    picture->setRectOnOwnerThread(place);
    picture->setVisibleOnOwnerThread(true);
    picture->bringToFrontOnOwnerThread();
    playRevealSound(4 + k);
    FFrameSequenceEffect2D& effect = *m_pictureEffects[k];
    effect.startFromOnOwnerThread(from, &FFrameSequenceEffect2D::play, 0, mm::k_revealFramesPerPicture - 1,
                                  k_revealPictureMs[k], false);
}

void MainMenuScreen::hideRevealPicture(std::int32_t k) { setShown(mm::k_firstRevealPicture + k, false); }

void MainMenuScreen::revealSecondPicture() {
    if (advanceReveal(RevealStep::FirstPicture, RevealStep::SecondPicture)) startRevealPicture(1);
}

void MainMenuScreen::revealSecondPause() {
    if (!advanceReveal(RevealStep::SecondPicture, RevealStep::SecondPause)) return;
    m_revealPause->startFromOnOwnerThread(m_pictureEffects[1]->endedAt(), &FDelayEffect2D::start, k_secondPauseMs,
                                          true);
}

// The third picture's end selects the new show; 5: the last picture and the help bubble, which
// stands while the show panel does.
void MainMenuScreen::revealLastPicture() {
    if (!advanceReveal(RevealStep::ThirdPicture, RevealStep::LastPicture)) return;
    selectShow(menuButton(mm::k_firstShowButton + m_revealIndex));
    startRevealPicture(3);
    if (m_current == Panel::Show) {
        m_revealHelpShown = true;
        showHelp(menuText(mm::k_textRevealHelp), true, k_revealHelpSpot);
    }
    m_revealHelpTimer->startFromOnOwnerThread(m_pictureEffects[2]->endedAt(), &FDelayEffect2D::start, k_revealHelpMs,
                                              true);
}

// The hide steps run only while their picture's animation belongs to the running reveal.
void MainMenuScreen::hideFirstPicture() {
    if (m_revealStep.load() == RevealStep::SecondPicture || m_revealStep.load() == RevealStep::FirstPicture)
        hideRevealPicture(0);
}

void MainMenuScreen::hideSecondPicture() {
    if (m_revealStep.load() == RevealStep::SecondPicture || m_revealStep.load() == RevealStep::SecondPause)
        hideRevealPicture(1);
}

void MainMenuScreen::hideThirdPicture() {
    if (m_revealStep.load() == RevealStep::ThirdPicture || m_revealStep.load() == RevealStep::LastPicture)
        hideRevealPicture(2);
}

void MainMenuScreen::hideRevealHelp() {
    if (!advanceReveal(RevealStep::LastPicture, RevealStep::None)) return;
    m_revealIndex = -1;
    hideRevealHelpBubble();
}
