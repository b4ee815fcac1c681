/*
 * Drives the title picture through a two-stage wait that ends in the main menu. Activation either
 * starts a count of application turns or, with a message in front, leaves a pending mark that
 * update() turns into the count once no message is left. When the count runs out, update() arms
 * the delay effect, whose end handler calls continueToMenu().
 */
#include "Agnostic/Screens/Startup/TitleScreen.h"

#include "Agnostic/Screens/Interactive/InteractiveHost.h"

namespace startup {

TitleScreen::TitleScreen()
    : m_picture(FSceneObject2DRef::wrap(new FImageWidget)), m_delay(makeSharedPtr<FDelayEffect2D>()) {
    m_ownFolderRef.load(nullptr, k_ownFolder, 0, layouts::screenFolders().screenLanguage());
    setSize({k_screenWidth, k_screenHeight});
    addChild(m_picture);
    // The empty folder has no owner part: it is loaded without an owner.
    // The picture goes behind everything the screen shows, so that pop-up messages stay in sight.
    m_picture->sendToBack();
    static_cast<FImageWidget&>(*m_picture).setImage(assetOf<FImage>(m_screenLayout.ids[0]), false);
    m_picture->setSize({k_screenWidth, k_screenHeight});
    addChildOnOwnerThread(m_delay);
    m_endHandler = postedEndHandler(this, &TitleScreen::continueToMenu);
    setEndHandler(*m_delay, m_endHandler);
}

TitleScreen::~TitleScreen() { m_ownFolderRef.release(); }

void TitleScreen::onActivate() {
    logScreenUp(k_titleScreen);
    InteractiveScreen::onActivate();
    if (frontMessageKind() != 0) {
        m_pendingStart = true;
        return;
    }
    startCountdown();
}

void TitleScreen::startCountdown() {
    // The worker starts with the first count only; the recount after a confirmation in
    // onMessageDone() sets the number alone.
    interactive::interactiveHost().startLoadWorker();
    m_countdown = k_countdownTurns;
}

void TitleScreen::update(std::int32_t elapsedMs) {
    InteractiveScreen::update(elapsedMs);
    if (frontMessageKind() != 0) return;
    if (m_pendingStart) {
        m_pendingStart = false;
        startCountdown();
    }
    // Zero means no count is running. As the count is tested before it is lowered, the step from 1
    // to 0 happens once and the delay is armed once: set to 10, it gets there on the tenth update
    // without a message.
    if (m_countdown <= 0) return;
    if (--m_countdown > 0) return;
    if (m_delayMs < 1) continueToMenu();
    else m_delay->setDelayOnOwnerThread(m_delayMs, true);
}

void TitleScreen::onMessageDone(std::int32_t kind) {
    if (kind == k_kindConfirmation) m_countdown = k_countdownTurns;
    InteractiveScreen::onMessageDone(kind);
}

// Only a pop-up on screen takes presses; the title itself cannot be skipped.
void TitleScreen::onPointerDown(std::int32_t device, std::int32_t code, const FPoint& position) {
    if (frontMessageKind() != 0) InteractiveScreen::onPointerDown(device, code, position);
}

void TitleScreen::onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) {
    if (frontMessageKind() != 0) InteractiveScreen::onPointerUp(device, code, position);
}

void TitleScreen::reloadScreenFiles(std::int32_t language) {
    TitleScreenLayout::reloadScreenFiles(language);
    m_ownFolderRef.reload(language);
}

void TitleScreen::continueToMenu() { handOverThroughLoading(k_mainMenuScreen); }

}  // namespace startup
