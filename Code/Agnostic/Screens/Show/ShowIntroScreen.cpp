/*
 * Plays a scripted intro in which a host picture, a side picture, spoken lines and panels advance
 * together. Activation starts the first step; through the sixth, the end of one spoken line calls
 * the next step. From there the side animation sets the pace: its end runs each closing step in
 * turn, and a final delay ends in the finish, which updates profile and model and hands over to
 * the game screen. A click jumps straight to that finish. The finished flag keeps it to one run
 * per visit and turns late closing steps into no-ops.
 */
#include "ShowIntroScreen.h"

#include "Agnostic/Audio/SoundDirector.h"
#include "Agnostic/Model/GMRGameModel.h"
#include "Agnostic/Model/GMRPlayerProfile.h"
#include "Agnostic/Model/ProfileManager.h"
#include "Agnostic/Screens/Interactive/InteractiveHost.h"
#include "Audio/FSoundAsset.h"
#include "Graph/FTextWidget.h"
#include "Graph/FImageWidget.h"
#include "Utilities/FCallOnOwnerThread.h"
#include "Utilities/FLog.h"

#include <algorithm>

namespace si = layouts::showintro;
using interactive::interactiveHost;

namespace {

// Which picture shows each animation: the host's three, then the side's four.
constexpr bool k_onHost[si::k_animationCount] = {true, true, true, false, false, false, false};
// The host's greeting: the intro animation's frames 0 to 68.
constexpr std::int32_t k_hostGreetingMs = 3500;

}  // namespace

ShowIntroScreen::ShowIntroScreen()
    : m_hostEffect(makeSharedPtr<FFrameSequenceEffect2D>()),
      m_sideEffect(makeSharedPtr<FFrameSequenceEffect2D>()),
      m_delay(makeSharedPtr<FDelayEffect2D>()) {
    addChildOnOwnerThread(m_hostEffect);
    addChildOnOwnerThread(m_sideEffect);
    addChildOnOwnerThread(m_delay);
    if (FTextWidget* version = creditsVersionLabel()) {
        version->bringToFrontOnOwnerThread();
        version->setTextOnOwnerThread(makeSharedPtr<FString>(versionText()));
    }
    // The ids array begins at k_backdropImage, so an object's id minus that base is its index;
    // sound() counts the same way.
    for (std::int32_t a = 0; a < si::k_animationCount; ++a)
        m_animations[static_cast<std::size_t>(a)] = makeSharedPtr<SceneProxy>(startup::assetOf<FAsset>(
            m_screenLayout.ids[static_cast<std::size_t>(si::k_firstAnimation - si::k_backdropImage + a)]));
    // Handlers are built once and kept as members because the steps later remove them by passing
    // the same object. The closing steps and the finish are posted, so they can arrive after a
    // click.
    m_hostLoopHandler = startup::memberEndHandler(this, &ShowIntroScreen::hostLoop);
    m_sideLoopHandler = startup::memberEndHandler(this, &ShowIntroScreen::sideLoop);
    m_closing1Handler = startup::postedEndHandler(this, &ShowIntroScreen::closingStep1);
    m_closing2Handler = startup::postedEndHandler(this, &ShowIntroScreen::closingStep2);
    m_closing3Handler = startup::postedEndHandler(this, &ShowIntroScreen::closingStep3);
    m_finishHandler = startup::postedEndHandler(this, &ShowIntroScreen::finish);
    // The delay serves nothing but the finish, so its end handler is set once here and is not
    // changed by the steps.
    startup::setEndHandler(*m_delay, m_finishHandler);
}

// The director is reached through the host and may still hold delegates bound to this screen;
// clearing them keeps a sound's end from calling into a destroyed object.
ShowIntroScreen::~ShowIntroScreen() {
    SoundDirector& director = interactiveHost().soundDirector();
    director.setLineEndCallback(nullptr);
    director.setEffectEndCallback(nullptr);
}

FSharedPtr<FSoundAsset> ShowIntroScreen::sound(std::int32_t id) const {
    return startup::assetOf<FSoundAsset>(m_screenLayout.ids[static_cast<std::size_t>(id - si::k_backdropImage)]);
}

FSharedPtr<FSoundAsset> ShowIntroScreen::lineSound(std::int32_t line) const {
    return sound(si::k_firstLine + line - 1);
}

void ShowIntroScreen::playLine(std::int32_t line, void (ShowIntroScreen::*next)()) {
    SoundDirector& director = interactiveHost().soundDirector();
    director.setLineEndCallback(next ? makeMemberDelegate(this, next) : nullptr);
    director.playLine(next != nullptr, sound(si::k_firstLine + line - 1), false);
}

void ShowIntroScreen::playEffect(std::int32_t effect) {
    interactiveHost().soundDirector().playEffect(sound(si::k_firstEffect + effect - 1), false);
}

void ShowIntroScreen::showPanel(std::int32_t panel, bool shown) {
    if (FSceneObject2D* object = keyed(si::k_firstRevealPanel + panel - 1)) {
        object->setVisibleOnOwnerThread(shown);
        if (shown) object->bringToFrontOnOwnerThread();
    }
}

// Multiplying before dividing keeps the fraction until the end: at a rate of 20, for example, 50
// frames would give 50 * 1000 / 20 = 2500 ms. An animation reporting no frames counts as one.
std::int32_t ShowIntroScreen::loopMs(Animation animation) const {
    return std::max(m_animations[static_cast<std::size_t>(animation)]->frameCount(), 1) * 1000 / k_loopFramesPerSecond;
}

// Keeps one of the four handlers on the side effect at a time. Were the old ones left on, the end
// of k_side3 would run closingStep1 again beside closingStep2. Handlers are told apart by address,
// so pass the member itself, not a copy.
void ShowIntroScreen::setSideEnd(const startup::EndHandler& handler) {
    for (const startup::EndHandler* other :
         {&m_sideLoopHandler, &m_closing1Handler, &m_closing2Handler, &m_closing3Handler})
        if (other != &handler) m_sideEffect->removeEndListener(*other);
    startup::setEndHandler(*m_sideEffect, handler);
}

std::array<FGraphSceneObjectBase*, 4> ShowIntroScreen::heldObjects() const {
    return {m_hostEffect.get(), m_sideEffect.get(), m_delay.get(), keyed(si::k_hostPicture)};
}

// Adds to a count instead of setting a flag, so releasing this screen's hold leaves holds taken by
// others in place.
void ShowIntroScreen::holdAnimations(std::int32_t delta) {
    for (FGraphSceneObjectBase* object : heldObjects())
        if (object) object->m_pauseCount += delta;
}

// A negative last means the final frame, and from is the time the playback counts from, left empty
// by the spoken steps. With a 60-frame animation, 0 to 68 becomes 0 to 59, and 69 to -1 becomes 59
// to 59.
void ShowIntroScreen::play(FFrameSequenceEffect2D& effect, Animation animation, std::int32_t first, std::int32_t last,
                           std::int32_t ms, bool loop, std::optional<std::int32_t> from) {
    SceneProxy* proxy = m_animations[static_cast<std::size_t>(animation)].get();
    // Frames beyond a short animation show its last one; a still is one frame.
    const std::int32_t lastFrame = std::max(proxy->frameCount(), 1) - 1;
    first = std::min(first, lastFrame);
    last = last < 0 ? lastFrame : std::min(last, lastFrame);
    // The picture must show the same animation the effect drives, or frames would advance unseen.
    // If the widget is missing or not an image, the effect still starts, so the steps hanging on
    // its end can still come.
    if (auto* picture = dynamic_cast<FImageWidget*>(keyed(k_onHost[animation] ? si::k_hostPicture : si::k_sidePicture)))
        picture->assignImage(SceneProxy::imageRef(m_animations[static_cast<std::size_t>(animation)]), false);
    if (marshalCall(&effect, &FFrameSequenceEffect2D::setProxy, static_cast<FFrameSequenceTarget*>(proxy)))
        requestCallQueueFlush();
    effect.startFromOnOwnerThread(from, &FFrameSequenceEffect2D::play, first, last, ms, loop);
}

// ---- activation and frames

void ShowIntroScreen::onActivate() {
    InteractiveScreen::onActivate();
    startup::logScreenUp(k_showIntroScreen);
    // Music stays muted for the intro; finish() turns it on again.
    interactiveHost().soundDirector().routeVoice(SoundDirector::k_music).setMuted(true);
    for (std::int32_t panel = 1; panel <= si::k_revealPanelCount; ++panel) showPanel(panel, false);
    // The closing steps of an earlier visit hid the closing words (and the side picture, which
    // the second step shows again): another visit has them from its start.
    if (FSceneObject2D* closing = closingPanel()) closing->setVisibleOnOwnerThread(true);
    // Must be cleared before the steps start: a flag left from an earlier visit would make the
    // closing steps and the finish return at once, and the intro would never hand over.
    m_finished = false;
    for (FGraphSceneObjectBase* object : heldObjects())
        if (object) interactiveHost().addToPauseList(object);
    step1();
}

void ShowIntroScreen::update(std::int32_t elapsedMs) {
    ShowIntroLayout::update(elapsedMs);
    if (!m_away) interactiveHost().soundDirector().update(elapsedMs);
}

void ShowIntroScreen::onPause() {
    // The m_away guard pairs the holds: two pauses followed by one resume add 1 and take 1,
    // leaving the counts where they were.
    if (m_away) return;
    m_away = true;
    if (marshalCall(this, &ShowIntroScreen::holdAnimations, std::int32_t{1})) requestCallQueueFlush();
}

void ShowIntroScreen::onResume() {
    if (!m_away) return;
    m_away = false;
    if (marshalCall(this, &ShowIntroScreen::holdAnimations, std::int32_t{-1})) requestCallQueueFlush();
}

void ShowIntroScreen::onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) {
    FScreen::onPointerUp(device, code, position);
    if (m_finished) return;
    SoundDirector& director = interactiveHost().soundDirector();
    director.routeVoice(SoundDirector::k_effects).setMuted(true);
    director.routeVoice(SoundDirector::k_lines).pause();
    director.setLinesMuted(true);
    // Callbacks go before finish() because the spoken steps, unlike the closing ones, don't check
    // m_finished; a line ending later would otherwise start another step.
    director.setEffectEndCallback(nullptr);
    director.setLineEndCallback(nullptr);
    finish();
}

// ---- the steps

void ShowIntroScreen::step1() {
    m_lastStep = 1;
    m_hostEffect->removeEndListener(m_hostLoopHandler);
    play(*m_hostEffect, k_hostIntro, 0, 68, k_hostGreetingMs, false);
    playLine(1, &ShowIntroScreen::step2);
    playEffect(1);
}

void ShowIntroScreen::step2() {
    m_lastStep = 2;
    // Attached before the rest of the intro animation plays, so that its end, 350 ms on, leads
    // into the host's loop.
    startup::setEndHandler(*m_hostEffect, m_hostLoopHandler);
    play(*m_hostEffect, k_hostIntro, 69, -1, 350, false);
    setSideEnd(m_sideLoopHandler);
    play(*m_sideEffect, k_sideLoop, 0, -1, loopMs(k_sideLoop), true);
    if (FSceneObject2D* side = keyed(si::k_sidePicture)) side->setVisibleOnOwnerThread(true);
    showPanel(1, true);
    playLine(2, &ShowIntroScreen::step3);
}

void ShowIntroScreen::step3() {
    m_lastStep = 3;
    playEffect(2);
    showPanel(2, true);
    playLine(3, &ShowIntroScreen::step4);
}

void ShowIntroScreen::step4() {
    m_lastStep = 4;
    showPanel(3, true);
    playLine(4, &ShowIntroScreen::step5);
}

void ShowIntroScreen::step5() {
    m_lastStep = 5;
    showPanel(4, true);
    playLine(5, &ShowIntroScreen::step6);
}

void ShowIntroScreen::step6() {
    m_lastStep = 6;
    // No step follows this line. The side animation started below takes over the timing, so the
    // closing begins after its 3000 ms whether or not the line has ended.
    playLine(6, nullptr);
    setSideEnd(m_closing1Handler);
    play(*m_sideEffect, k_side2, 0, -1, 3000, false);
}

// The loops and the closing steps begin where the animation before them ended: each counts its
// time from that end, so the closing keeps its times however late its posted steps run.
void ShowIntroScreen::hostLoop() {
    play(*m_hostEffect, k_hostLoop, 0, -1, loopMs(k_hostLoop), true, m_hostEffect->endedAt());
}

void ShowIntroScreen::sideLoop() {
    play(*m_sideEffect, k_sideLoop, 0, -1, loopMs(k_sideLoop), true, m_sideEffect->endedAt());
}

// The closing steps are posted: one that comes after the finish (a click) does nothing.
void ShowIntroScreen::closingStep1() {
    if (m_finished) return;
    m_lastStep = 7;
    // One end time is shared by both pictures to keep them in step. If the side ended at 10000 and
    // this runs at 10030, both still count from 10000: the host is due to end at 10450 and the
    // side at 10500.
    const std::int32_t sideEnded = m_sideEffect->endedAt();
    // With the loop handler off, the host rests on frame 8 until the next step continues from
    // frame 9.
    m_hostEffect->removeEndListener(m_hostLoopHandler);
    play(*m_hostEffect, k_hostClosing, 0, 8, 450, false, sideEnded);
    setSideEnd(m_closing2Handler);
    play(*m_sideEffect, k_side3, 0, -1, 500, false, sideEnded);
}

void ShowIntroScreen::closingStep2() {
    if (m_finished) return;
    m_lastStep = 8;
    const std::int32_t sideEnded = m_sideEffect->endedAt();
    playEffect(3);
    // The host ends 350 ms before the side animation and holds its last frame, since the loop
    // handler was removed in the step before.
    play(*m_hostEffect, k_hostClosing, 9, -1, 1050, false, sideEnded);
    if (FSceneObject2D* closing = closingPanel()) closing->setVisibleOnOwnerThread(false);
    setSideEnd(m_closing3Handler);
    play(*m_sideEffect, k_side4, 0, -1, 1400, false, sideEnded);
}

void ShowIntroScreen::closingStep3() {
    if (m_finished) return;
    m_lastStep = 9;
    // This call takes off the closing handlers and the next line takes off the loop handler, which
    // leaves the side effect with none of the four.
    setSideEnd(m_sideLoopHandler);
    m_sideEffect->removeEndListener(m_sideLoopHandler);
    if (FSceneObject2D* side = keyed(si::k_sidePicture)) side->setVisibleOnOwnerThread(false);
    // Counted from the side animation's end, not from now, so a late step doesn't lengthen the
    // wait. The end of the delay posts finish().
    m_delay->startFromOnOwnerThread(m_sideEffect->endedAt(), &FDelayEffect2D::start, k_closingDelayMs, true);
}

// Once per visit: the click and the closing delay may both come.
void ShowIntroScreen::finish() {
    if (m_finished) return;
    m_finished = true;
    ProfileManager* profiles = interactiveHost().profileManager();
    // Without a profile or a model its updates are skipped, but the hand-over to the game screen
    // still happens.
    if (GMRPlayerProfile* profile = profiles ? profiles->getCurrentProfile() : nullptr) {
        profile->incrementShowCounter();
        profile->m_resumingSavedShow = false;
    }
    if (GMRGameModel* model = interactiveHost().gameModel()) {
        model->setShowNumber(0);
        model->loadAvatarVisual();
    }
    startup::handOverThroughLoading(k_gameScreen);
    interactiveHost().soundDirector().routeVoice(SoundDirector::k_music).setMuted(false);
    F_LOG(Default) << "show intro finished";
}
