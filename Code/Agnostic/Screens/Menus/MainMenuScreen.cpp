/*
 * Runs the main menu as a set of panels of which one is current. switchPanel slides the current
 * panel out with one shared mover; when that slide ends, slideInPanel readies the next panel while
 * it is parked and slides it in. m_busy is set from the first slide to the end of the second, and
 * many click handlers return while it is set. onActivate places the first panel without a slide,
 * chosen by whether a used profile exists and whether a show has just opened. The look that is
 * saved or sent into a show is taken from the preview's description, so the code keeps the preview
 * in step with the marked list entry. Leaving for a show goes through the game model, which is
 * given the show or the contestants before the loading hand-over.
 */
#include "MainMenuScreen.h"

#include "Agnostic/Avatars/AvatarAssembly.h"
#include "Agnostic/Avatars/GameAvatar.h"
#include "Agnostic/Avatars/MenuAvatarScene.h"
#include "Agnostic/Catalogue/MainMenuObjects.h"
#include "Agnostic/Catalogue/ProfileMenuObjects.h"
#include "Agnostic/Model/GMRGameModel.h"
#include "Agnostic/Model/GMRPlayerProfile.h"
#include "Agnostic/Model/ProfileManager.h"
#include "Agnostic/Screens/Interactive/InteractiveHost.h"
#include "Agnostic/Screens/Interactive/LayoutObjects.h"
#include "Agnostic/Screens/Widgets/CheckBoxWidget.h"
#include "Agnostic/Screens/Widgets/CreditsWidget.h"
#include "Agnostic/Screens/Widgets/WidgetHandles.h"
#include "Audio/FMusicAsset.h"
#include "Audio/FSoundAsset.h"
#include "Graph/FImageWidget.h"
#include "Graph/FInputService.h"
#include "Graph/FTextWidget.h"
#include "Modules/Core/FProcessModule.h"
#include "Modules/Core/FRandomModule.h"
#include "Stage/AGCamera.h"
#include "Stage/AGScene.h"
#include "Utilities/FCallOnOwnerThread.h"
#include "Utilities/FLog.h"

namespace mm = layouts::mainmenu;
namespace pm = layouts::profilemenu;
using interactive::imageOf;
using interactive::interactiveHost;
using interactive::textOf;
using interactive::widgetOf;

namespace {

// Cap on the guest looks offered. The list methods cut the guests to it and playerLook refuses an
// index at or past it, so an entry and its look stay matched.
constexpr std::int32_t k_lookCount = 12;
constexpr float k_moneyTilt = 9.0f;
constexpr std::uint8_t k_backdropAlpha = 80;
// One show per button. The number of shows reached can go one past this, so code that turns that
// number into a button index has to clamp it.
constexpr std::int32_t k_maxShows = mm::k_showButtonCount;

// A panel's name in the program's log, in the order of MainMenuScreen::Panel.
const char* panelName(MainMenuScreen::Panel panel) {
    // The enumerator's value indexes this table unchecked, so a panel added to the enum needs its
    // name here at the same position.
    static constexpr const char* k_names[] = {"none",    "main",    "player count", "show",
                                              "profile", "options", "credits",      "resume"};
    return k_names[static_cast<std::size_t>(panel)];
}

// The used profiles as the menu read them, one line each in the program's log: slot, name, look
// and which one is current.
void logProfiles(ProfileManager& profiles) {
    for (std::int32_t slot = 0; slot < ProfileManager::k_slots; ++slot) {
        // An unused slot becomes null without its profile being asked for, so the one test below
        // skips both an unused slot and a slot that yields no profile.
        const GMRPlayerProfile* profile = profiles.isSlotUsed(slot) ? profiles.slot(slot) : nullptr;
        if (!profile) continue;
        const AvatarVisualRecord& look = profile->getAvatarVisual();
        F_LOG(Default) << "main menu profile " << slot << " " << profile->getProfileName().toUtf8() << " look "
                       << look.m_name.toUtf8() << " " << look.m_baseAvatar.toUtf8() << " "
                       << look.m_animationKit.toUtf8() << " " << look.m_hairstyle << " " << look.m_eyewear << " "
                       << look.m_top << " " << look.m_bottom << " " << look.m_footwear
                       << (slot == profiles.m_currentProfileId ? " current" : "");
    }
}

// Puts the number straight after the word with no blank between: "Ann" and 2 give "Ann2", so a
// wanted blank must be part of the word. A null word counts as empty and leaves the number alone.
FString withNumber(const FSharedPtr<FString>& word, std::int32_t n) {
    FString text = word ? *word : FString();
    text += FString::fromAscii(std::to_string(n));
    return text;
}

}  // namespace

// Everything made here lives as long as the screen: the effects, their end handlers and the sounds
// are built once and only started, retargeted or paused later. onActivate does what has to be done
// on each visit.
MainMenuScreen::MainMenuScreen() : m_panelMover(makeSharedPtr<FScrollEffect2D>()) {
    addChildOnOwnerThread(m_panelMover);
    // The slide out ends in a posted job because slideInPanel does real work on the panels. The
    // slide in ends in a direct call, which may only touch the busy flag.
    m_slideOutDone = startup::postedEndHandler(this, &MainMenuScreen::onSlideOutDone);
    m_slideInDone = startup::memberEndHandler(this, &MainMenuScreen::onSlideInDone);
    for (std::size_t i = 0; i < 2; ++i) {
        m_clickSounds[i] = makeSharedPtr<FSoundAsset>();
        m_clickSounds[i]->loadFromFile(i == 0 ? k_firstClickSound : k_secondClickSound);
    }
    m_menuMusic = makeSharedPtr<FMusicAsset>();
    m_menuMusic->loadFromFile(k_menuMusicFile);
    m_previewDelay = makeSharedPtr<FDelayEffect2D>();
    m_kitDelay = makeSharedPtr<FDelayEffect2D>();
    addChildOnOwnerThread(m_previewDelay);
    addChildOnOwnerThread(m_kitDelay);
    // Posted like the end of the slide out, so that the avatar rebuild and the kit change run as
    // jobs and not at the point where the delay ends.
    m_previewDone = startup::postedEndHandler(this, &MainMenuScreen::rebuildPreviewAvatar);
    m_kitDone = startup::postedEndHandler(this, &MainMenuScreen::applyAnimationKit);
    startup::setEndHandler(*m_previewDelay, m_previewDone);
    startup::setEndHandler(*m_kitDelay, m_kitDone);
    buildReveal();
    // The drawer has a mover of its own, so it can move without taking the target or the end
    // handler from a panel slide. Its handler is set once, while the panel mover's is swapped for
    // each slide.
    m_drawerMover = makeSharedPtr<FScrollEffect2D>();
    addChildOnOwnerThread(m_drawerMover);
    m_drawerMoved = startup::memberEndHandler(this, &MainMenuScreen::onDrawerMoved);
    startup::setEndHandler(*m_drawerMover, m_drawerMoved);
    m_playPulse = makeSharedPtr<FBlinkEffect2D>();
    m_playPulse->setLinkedObject(menuObject(mm::k_playGlow));
    addChildOnOwnerThread(m_playPulse);
    // The badges fade together: the first is the fades' target, all five take its alpha.
    for (FSharedPtr<FFadeEffect2D>& fade : m_badgeFades) {
        fade = makeSharedPtr<FFadeEffect2D>();
        fade->setLinkedObject(menuObject(mm::k_firstBadge));
        for (std::int32_t i = 0; i < mm::k_badgeCount; ++i) fade->addExtraTarget(menuObject(mm::k_firstBadge + i));
        addChildOnOwnerThread(fade);
    }
    m_badgesFaded = startup::memberEndHandler(this, &MainMenuScreen::onBadgesFaded);
    m_badgesLit = startup::memberEndHandler(this, &MainMenuScreen::onBadgesLit);
    // Fade 0 takes the badges down to alpha 0 and fade 1 back up to 255. Each one's end handler
    // starts the other, which makes a loop that lasts while m_badgesGlowing is set.
    startup::setEndHandler(*m_badgeFades[0], m_badgesFaded);
    startup::setEndHandler(*m_badgeFades[1], m_badgesLit);
    // One delegate serves all the show buttons; selectShow finds out which was pressed by
    // comparing the button it is given. The destructor frees it.
    m_selectShow = makeMemberDelegate(this, &MainMenuScreen::selectShow);
    for (std::int32_t i = 0; i < mm::k_showButtonCount; ++i)
        if (FButtonWidget* show = menuButton(mm::k_firstShowButton + i)) show->setOnClick(m_selectShow);
    setShown(mm::k_spinnerGroup, false);
}

MainMenuScreen::~MainMenuScreen() {
    // The buttons let go of the delegate before it is freed, or they would be left holding a dead
    // one.
    for (std::int32_t i = 0; i < mm::k_showButtonCount; ++i)
        if (FButtonWidget* show = menuButton(mm::k_firstShowButton + i)) show->setOnClick(nullptr);
    freeDelegate(m_selectShow);
    m_frames[0] = {};
    m_frames[1] = {};
}

// ---- objects

FSceneObject2D* MainMenuScreen::menuObject(std::int32_t keyedIndex) const {
    // The layout keeps the ownership and the pointer can be null, so test it before use. The index
    // is not range checked: pass an mm:: key, or an offset inside a run of keys such as
    // k_firstBadge + i.
    return m_menuLayout.keyed[static_cast<std::size_t>(keyedIndex)].get();
}

FButtonWidget* MainMenuScreen::menuButton(std::int32_t keyedIndex) const {
    return widgetOf<FButtonWidget>(m_menuLayout.keyed[static_cast<std::size_t>(keyedIndex)]);
}

MenuAvatarScene* MainMenuScreen::preview() const {
    return widgetOf<MenuAvatarScene>(m_menuLayout.keyed[mm::k_preview]);
}

// Takes the id of a text object, which is looked up in the menu's catalogue folder, not a keyed
// index like the methods above.
FSharedPtr<FString> MainMenuScreen::menuText(std::int32_t textId) const {
    return interactive::copyOf(
        textOf(interactive::objectById(layouts::catalogueFolder(mm::k_folder), m_menuLayout.ids, textId)));
}

// Finds a panel's group wherever it lives: in the menu's layout, in the profile menu's objects, or
// in the options and credits widgets. Panel::None gives null, which switchPanel takes as nothing
// to slide out and slideInPanel as nothing to slide in.
FSceneGroup2D* MainMenuScreen::panelWidget(Panel panel) const {
    switch (panel) {
        case Panel::Main:
            return dynamic_cast<FSceneGroup2D*>(menuObject(mm::k_mainPanel));
        case Panel::PlayerCount:
            return dynamic_cast<FSceneGroup2D*>(menuObject(mm::k_playerCountPanel));
        case Panel::Show:
            return dynamic_cast<FSceneGroup2D*>(menuObject(mm::k_showPanel));
        case Panel::Resume:
            return dynamic_cast<FSceneGroup2D*>(menuObject(mm::k_resumePanel));
        case Panel::Profile:
            return dynamic_cast<FSceneGroup2D*>(keyedObject(pm::k_panelGroup));
        case Panel::Options:
            return optionsPanel();
        case Panel::Credits:
            // creditsPage() is not const, so the cast is what lets this const lookup reach it.
            return const_cast<MainMenuScreen*>(this)->creditsPage();
        case Panel::None:
            break;
    }
    return nullptr;
}

GMRGameModel* MainMenuScreen::gameModel() { return interactiveHost().gameModel(); }

void MainMenuScreen::setText(std::int32_t keyedIndex, const FSharedPtr<FString>& text) {
    if (auto* label = widgetOf<FTextWidget>(m_menuLayout.keyed[static_cast<std::size_t>(keyedIndex)]))
        label->setTextOnOwnerThread(text);
}

void MainMenuScreen::setShown(std::int32_t keyedIndex, bool shown) {
    if (FSceneObject2D* object = menuObject(keyedIndex)) object->setVisibleOnOwnerThread(shown);
}

// ---- input and frames

// The plain screen handling: the profile menu's layers add nothing to presses here.
void MainMenuScreen::onPointerDown(std::int32_t device, std::int32_t code, const FPoint& position) {
    FScreen::onPointerDown(device, code, position);
}

void MainMenuScreen::onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) {
    FScreen::onPointerUp(device, code, position);
}

void MainMenuScreen::onPointerMove(std::int32_t device, const FPoint& position) {
    ProfileMenuScreen::onPointerMove(device, position);
    bool over = false;
    // The glow is possible only while the show panel is current. On another panel the answer stays
    // false, so the next pointer move puts the glow out.
    if (FButtonWidget* play = menuButton(mm::k_playSelectedShowButton); play && m_current == Panel::Show) {
        const FPoint corner = play->getAbsolutePosition();
        const FRect rect = play->getRect();
        // The left and top edges belong to the button, the right and bottom ones do not: with its
        // corner at x 100 and a width of 50, x 100 is over it and x 150 is not.
        over = play->isVisible() && position.x >= corner.x && position.y >= corner.y &&
               position.x < corner.x + rect.width() && position.y < corner.y + rect.height();
    }
    setPlayGlow(over);
}

void MainMenuScreen::setPlayGlow(bool on) {
    // Called on each pointer move, so an unchanged state returns here; otherwise the pulse would
    // start over as long as the pointer moved across the button.
    if (on == m_playGlowing) return;
    m_playGlowing = on;
    setShown(mm::k_playGlowGroup, on);
    if (on) m_playPulse->startOnOwnerThread(k_glowMinAlpha, 0, 0, k_glowPeriodMs, true);
    else m_playPulse->finishOnOwnerThread();
}

void MainMenuScreen::playClickSound() {
    ++m_clicks;
    auto* random = getService<FRandomService>(FEngine::k_slotRandom);
    // Without the random service the roll counts as 1. A roll of 1 plays the first sound and 0 the
    // second, so the first sound is also the fallback.
    const std::int32_t roll = random ? random->range(0, 1) : 1;
    const FSharedPtr<FSoundAsset>& sound = m_clickSounds[roll != 0 ? 0 : 1];
    if (sound) interactiveHost().soundDirector().playEffect(sound, false);
}

// ---- panels

void MainMenuScreen::park(FSceneGroup2D* panel) {
    // Parking moves the panel to the same place a slide out ends at. It does not change whether
    // the panel is visible, and a null panel is passed over.
    if (panel) panel->setOffsetOnOwnerThread(drawnAt(k_parkedX));
}

// Sets titles, badges and side buttons from the panel coming in. During a switch it relies on
// m_busy and m_previous being set already, since they tell it which panel is still sliding out.
void MainMenuScreen::showDecorationsFor(Panel panel) {
    setShown(mm::k_showTitleGroup, panel == Panel::Show);
    setShown(mm::k_mainTitleGroup, panel == Panel::Main || panel == Panel::Options || panel == Panel::Credits);
    setShown(mm::k_profileTitleGroup, panel == Panel::Profile);
    showBadgeArea(panel != Panel::Profile && panel != Panel::PlayerCount);
    setShown(mm::k_resumePanel, panel == Panel::Resume);
    setShown(mm::k_profilesButton, true);
    // The profile panel's own buttons stand with it.
    if (panel != Panel::Profile) {
        setShown(mm::k_editorDoneButton, false);
        setShown(mm::k_profileMenuBackButton, false);
    }
    // The options panel and the credits page are shown while they are current, and while they
    // slide out: the one leaving is hidden once it is out (onSlideOutDone).
    const Panel leaving = m_busy ? m_previous : Panel::None;
    // From Main to Options the options panel is shown here. From Options to Credits it is the one
    // leaving, so it stays visible until slideInPanel hides it; hiding it here would make it
    // vanish before its slide.
    if (FSceneGroup2D* options = panelWidget(Panel::Options))
        if ((panel == Panel::Options || panel == Panel::Credits) && leaving != Panel::Options)
            options->setVisibleOnOwnerThread(panel == Panel::Options);
    if (FSceneGroup2D* credits = panelWidget(Panel::Credits)) {
        if (leaving != Panel::Credits) credits->setVisibleOnOwnerThread(panel == Panel::Credits);
        if (panel == Panel::Credits) credits->bringToFrontOnOwnerThread();
    }
}

void MainMenuScreen::showBadgeArea(bool shown) {
    setShown(mm::k_badgeArea, shown);
    setBadgesVisible(shown);
}

void MainMenuScreen::setBadgesVisible(bool visible) {
    for (std::int32_t i = 0; i < mm::k_badgeCount; ++i)
        if (FSceneObject2D* badge = menuObject(mm::k_firstBadge + i)) {
            badge->setVisibleOnOwnerThread(visible);
            badge->bringToFrontOnOwnerThread();
        }
    // The loop above runs on each call and lifts the badges to the front again, but the glow
    // starts or stops only on a change, so repeated calls with the same value do not break its
    // rhythm.
    if (visible == m_badgesGlowing) return;
    m_badgesGlowing = visible;
    if (visible) {
        m_badgeFades[0]->fadeToOnOwnerThread(0, k_badgeFadeMs, true, k_curveEaseOut);
        return;
    }
    // Either fade may be the one running, so both are paused. The alpha then goes back to 255,
    // because a badge stopped halfway would otherwise stay dimmed.
    for (FSharedPtr<FFadeEffect2D>& fade : m_badgeFades) fade->pauseOnOwnerThread();
    for (std::int32_t i = 0; i < mm::k_badgeCount; ++i)
        if (FSceneObject2D* badge = menuObject(mm::k_firstBadge + i)) badge->setAlphaOnOwnerThread(255);
}

// The two steps of the badges' glow, where the fades end; each starts the other while the glow
// lasts, counting from the other's end, so that the glow keeps its rhythm whatever the frames.
void MainMenuScreen::onBadgesFaded() {
    // A fade that ends once the glow has been switched off must not start the other one, or the
    // badges would go on pulsing.
    if (!m_badgesGlowing) return;
    m_badgeFades[1]->startFromOnOwnerThread(m_badgeFades[0]->endedAt(), &FFadeEffect2D::fadeTo, 255, k_badgeFadeMs,
                                            true, k_curveEaseOut);
}

void MainMenuScreen::onBadgesLit() {
    if (!m_badgesGlowing) return;
    m_badgeFades[0]->startFromOnOwnerThread(m_badgeFades[1]->endedAt(), &FFadeEffect2D::fadeTo, 0, k_badgeFadeMs, true,
                                            k_curveEaseOut);
}

// onPlay and onMultiplayer switch these off as soon as they accept a press; setPanelButtonsEnabled
// and showMainPanelNow switch them on again when the main panel returns.
void MainMenuScreen::enableMainButtons(bool enabled) {
    for (std::int32_t button : {mm::k_playButton, mm::k_multiplayerButton, mm::k_optionsButton})
        if (FButtonWidget* b = menuButton(button)) b->setEnabledOnOwnerThread(enabled);
}

void MainMenuScreen::enablePlayerCountButtons(bool enabled) {
    for (std::int32_t button : {mm::k_twoPlayersButton, mm::k_threePlayersButton, mm::k_playerCountBackButton})
        if (FButtonWidget* b = menuButton(button)) b->setEnabledOnOwnerThread(enabled);
}

// Called by switchPanel for the panel coming in, to undo what the click handlers disabled when
// that panel was last left. The buttons come back early in the switch, but m_busy still holds
// their presses back.
void MainMenuScreen::setPanelButtonsEnabled(Panel panel) {
    if (panel == Panel::Main) {
        enableMainButtons(true);
        // The player choice hides Edit avatar; whichever way the menu leaves it for one player
        // (Back to the menu, or Profiles and Done), the main panel brings the button back.
        if (const GMRGameModel* model = gameModel(); model && model->gameMode() == GMRGameModel::k_modeOnePlayer)
            setShown(mm::k_editAvatarButton, true);
    }
    if (panel == Panel::PlayerCount) enablePlayerCountButtons(true);
}

// Starts a switch; the caller checks m_busy first. m_current changes at once, before anything has
// moved. Giving the current panel is allowed: the player choice does so to slide the profile panel
// out and in again for the next player. An action for the new panel has to be in m_pendingAction
// before this call.
void MainMenuScreen::switchPanel(Panel panel) {
    m_busy = true;
    m_previous = m_current;
    m_current = panel;
    FSceneGroup2D* leaving = panelWidget(m_previous);
    // One mover drives both slides, so its end handler tells which slide is ending. With the slide
    // in's handler left on, the end of the slide out would clear m_busy in the middle of the
    // switch.
    m_panelMover->removeEndListener(m_slideInDone);
    startup::setEndHandler(*m_panelMover, m_slideOutDone);
    if (leaving) {
        m_panelMover->setTargetOnOwnerThread(leaving);
        m_panelMover->startOnOwnerThread(drawnAt(k_parkedX), k_slideMs, true, k_curveEaseIn);
    } else {
        // Nothing to slide out: the first step ends at once.
        slideInPanel({});
    }
    showDecorationsFor(panel);
    setPanelButtonsEnabled(panel);
    // The reveal's help bubble leaves with the show panel (its timer would leave it up over the
    // next panel).
    if (panel != Panel::Show) hideRevealHelpBubble();
}

// The end time is read before slideInPanel starts the same mover again.
void MainMenuScreen::onSlideOutDone() { slideInPanel(m_panelMover->endedAt()); }

// A job on the application thread: the panel that comes in is made ready (the profile panel
// shows the pick it comes back for) while it is still parked, then it slides in, from the end of
// the slide out when there was one: the two slides keep their time however late this job runs.
void MainMenuScreen::slideInPanel(std::optional<std::int32_t> from) {
    // The options panel or the credits page that slid out is hidden now that it is out of sight.
    if (m_previous != m_current && (m_previous == Panel::Options || m_previous == Panel::Credits))
        if (FSceneGroup2D* left = panelWidget(m_previous)) left->setVisibleOnOwnerThread(false);
    if (m_current == Panel::Profile) {
        // Modes 1 and 2 leave through Done.
        setShown(mm::k_profileMenuBackButton, mode() == k_modeNewProfile || mode() == k_modePlayers);
        if (FButtonWidget* done = menuButton(mm::k_editorDoneButton)) done->bringToFrontOnOwnerThread();
        // Runs before the pending action and still under the mode the menu was in. The action
        // comes last, so the mode and buttons it sets are the ones that stand.
        onPanelShown();
    }
    if (m_pendingAction) {
        auto action = m_pendingAction;
        // Cleared before the call, so the action runs once and may itself set another.
        m_pendingAction = nullptr;
        (this->*action)();
    }
    F_LOG(Default) << "main menu panel " << panelName(m_current) << " mode " << mode();
    FSceneGroup2D* entering = panelWidget(m_current);
    if (!entering) {
        // With no group to move, no slide will end and call onSlideInDone, so the flag is cleared
        // here; otherwise the menu would go on ignoring presses.
        m_busy = false;
        return;
    }
    entering->setVisibleOnOwnerThread(true);
    entering->bringToFrontOnOwnerThread();
    // The slide starts from the parked place wherever the panel stood before.
    park(entering);
    // The handlers are swapped back, so that the end of this slide frees the menu instead of
    // running slideInPanel a second time.
    m_panelMover->removeEndListener(m_slideOutDone);
    startup::setEndHandler(*m_panelMover, m_slideInDone);
    m_panelMover->setTargetOnOwnerThread(entering);
    // If the slide out ended at 1000 and this job runs at 1030, the slide in still counts from
    // 1000 and the pair takes no longer than planned.
    m_panelMover->startFromOnOwnerThread(from, &FScrollEffect2D::start, FPoint{0, 0}, k_slideMs, true, k_curveEaseOut);
}

// Where the effect ends: only the busy flag, which the application thread reads.
void MainMenuScreen::onSlideInDone() { m_busy = false; }

// Clears the stage for the methods below that show a panel at once. The player count, options and
// credits panels are not parked here; onActivate does that itself.
void MainMenuScreen::parkPanels() {
    for (Panel panel : {Panel::Main, Panel::Show, Panel::Profile}) park(panelWidget(panel));
    for (std::int32_t group : {mm::k_showTitleGroup, mm::k_mainTitleGroup, mm::k_profileTitleGroup})
        setShown(group, false);
    showBadgeArea(false);
}

namespace {

// Puts a panel and its title in their final state with no slide. Either may be null.
void showNow(FSceneGroup2D* panel, FSceneObject2D* title) {
    if (panel) {
        panel->setOffsetOnOwnerThread({0, 0});
        panel->setVisibleOnOwnerThread(true);
        panel->bringToFrontOnOwnerThread();
    }
    if (title) {
        title->setVisibleOnOwnerThread(true);
        title->bringToFrontOnOwnerThread();
    }
}

}  // namespace

// For a moment when nothing is sliding: it sets m_current but touches neither m_busy nor
// m_previous, so it must not be mixed with a running switch.
void MainMenuScreen::showMainPanelNow() {
    parkPanels();
    m_current = Panel::Main;
    showNow(panelWidget(Panel::Main), menuObject(mm::k_mainTitleGroup));
    // parkPanels has put the badges out, so this starts their glow afresh from full alpha.
    showBadgeArea(true);
    enableMainButtons(true);
    showDecorationsFor(Panel::Main);
    if (ProfileManager* profiles = interactiveHost().profileManager()) showProfileInfo(profiles->getCurrentProfile());
}

// Shows the panel but does not fill it; refreshShowPanel has to run first, as it does in
// onActivate.
void MainMenuScreen::showShowPanelNow() {
    parkPanels();
    m_current = Panel::Show;
    showNow(panelWidget(Panel::Show), menuObject(mm::k_showTitleGroup));
    showBadgeArea(true);
    showDecorationsFor(Panel::Show);
}

void MainMenuScreen::showProfilePanelNow() {
    parkPanels();
    m_current = Panel::Profile;
    showNow(panelWidget(Panel::Profile), menuObject(mm::k_profileTitleGroup));
    showBadgeArea(false);
    showDecorationsFor(Panel::Profile);
}

// ---- activation

void MainMenuScreen::onActivate() {
    ProfileMenuScreen::onActivate();
    ProfileManager* profiles = interactiveHost().profileManager();
    // Needed before refreshShowPanel further down, where selectShow asks for the prizes of a show,
    // and later by finishWizard for a new profile's first list.
    if (profiles) profiles->loadPrizeLists(FString(k_prizeFile));

    // The preview: its view once; on every visit the first camera's move plays again from its
    // start.
    if (MenuAvatarScene* view = preview()) {
        view->createRenderObject();
        // A view without cameras gives null here; the camera steps are then skipped and the view
        // is still brought to the front.
        if (AGCamera* first = view->m_cameras.empty() ? nullptr : view->m_cameras.front()) {
            first->m_controller.rewindOnOwnerThread();
            first->m_controller.setModeOnOwnerThread(AGController::k_playOnce);
            view->m_cameraAtEnd.store(false);
            if (view->m_scene) view->m_scene->setCameraOnOwnerThread(first);
        }
        view->m_currentCamera = 0;
        if (FSceneObject2D* backdrop = menuObject(mm::k_previewBackdrop)) backdrop->reorderOnOwnerThread(view);
        view->bringToFrontOnOwnerThread();
    }
    // The frames are added as children of their groups, so building them on each visit would stack
    // one more pair every time.
    if (m_firstActivation) {
        m_firstActivation = false;
        NineSliceFrame::Images pieces;
        for (int k = 0; k < NineSliceFrame::k_pieceCount; ++k)
            pieces[static_cast<std::size_t>(k)] = imageOf(sharedObject(pm::k_firstBackgroundPiece + k));
        const std::int32_t framed[2] = {mm::k_previewFrameGroup, mm::k_infoFrameGroup};
        for (std::size_t i = 0; i < 2; ++i)
            if (auto* group = dynamic_cast<FSceneGroup2D*>(menuObject(framed[i]))) {
                const FRect rect = group->getRect();
                // The frame is a child of the group it surrounds, so its rectangle starts at 0, 0
                // and takes only the group's size, not its position.
                m_frames[i] = makeSharedPtr<NineSliceFrame>(pieces, FRect{0, 0, rect.width(), rect.height()});
                const FSceneObject2DRef frame = shareAs<FSceneObject2D>(m_frames[i]);
                group->addChild(frame);
                // Sent behind the group's other children, which would otherwise be covered by the
                // frame's background.
                m_frames[i]->sendToBackOnOwnerThread();
            }
    }
    showBadgeArea(false);
    // The main and profile panels are left out because parkPanels parks them on both paths below,
    // before one panel is put in place.
    for (Panel panel : {Panel::PlayerCount, Panel::Show, Panel::Options, Panel::Credits}) park(panelWidget(panel));
    if (FSceneGroup2D* show = panelWidget(Panel::Show)) {
        show->setVisibleOnOwnerThread(true);
        show->bringToFrontOnOwnerThread();
    }
    if (FSceneGroup2D* options = panelWidget(Panel::Options)) options->setVisibleOnOwnerThread(false);
    if (FSceneGroup2D* credits = panelWidget(Panel::Credits)) credits->setVisibleOnOwnerThread(false);
    for (std::int32_t decoration : {mm::k_decorationLeft, mm::k_decorationRight})
        if (FSceneObject2D* object = menuObject(decoration)) object->setIgnoreInputOnOwnerThread(true);
    for (std::int32_t caption : {mm::k_playCaption, mm::k_multiplayerCaption})
        if (auto* text = widgetOf<FTextWidget>(m_menuLayout.keyed[static_cast<std::size_t>(caption)]))
            text->setLayoutFlagOnOwnerThread(true);
    if (auto* money = dynamic_cast<FSceneGroup2D*>(menuObject(mm::k_profileMoneyGroup))) {
        const FRect rect = money->getRect();
        // The pivot is moved to the middle before the rotation, so the group tilts in place: a
        // group of 200 by 40 turns about 100, 20.
        money->setPivotOnOwnerThread({rect.width() / 2, rect.height() / 2});
        if (marshalCall(money, &FSceneGroup2D::setRotation, k_moneyTilt)) requestCallQueueFlush();
    }
    // The pause list: the panel mover, the preview and the two panels that animate.
    interactiveHost().addToPauseList(m_panelMover.get());
    interactiveHost().addToPauseList(preview());
    interactiveHost().addToPauseList(panelWidget(Panel::Main));
    interactiveHost().addToPauseList(panelWidget(Panel::Show));

    // Comes before the profiles are logged and counted, so that both, and the choice of the first
    // panel, rest on the reloaded data.
    interactiveHost().reloadUserData();
    if (profiles) logProfiles(*profiles);
    interactiveHost().soundDirector().playMusic(FAudioNodeRef(m_menuMusic));
    // A missing profile manager counts as a first run as well, which is why the other branch can
    // use the pointer without a test.
    const bool firstRun = !profiles || profiles->countUsedProfiles() == 0;
    if (firstRun) {
        m_selectedLook = 0;
        // No used profile can hold a name yet, so number 1 is proposed without the search that
        // proposeDefaultName makes.
        proposeName(withNumber(menuText(mm::k_textDefaultName), 1));
        for (Panel panel : {Panel::Main, Panel::PlayerCount, Panel::Show, Panel::Profile}) park(panelWidget(panel));
        setShown(mm::k_editorDoneButton, false);
        setShown(mm::k_profilesButton, false);
        setShown(mm::k_editAvatarButton, false);
        setMode(k_modeNewProfile);
        // Matches m_selectedLook at 0: the first guest is both the marked entry and the figure, so
        // confirming without a pick takes the look on show.
        if (GMRGameModel* model = gameModel(); model && !model->guests().empty())
            previewAvatar(model->guests().front());
        showProfilePanelNow();
        // These have to follow showProfilePanelNow, whose showDecorationsFor shows the Profiles
        // button again. Before the first profile exists there is nothing to go back to and none to
        // choose from.
        setShown(mm::k_profileMenuBackButton, false);
        setShown(mm::k_profilesButton, false);
        setShown(mm::k_profileInfoGroup, false);
    } else {
        loadVolumeSliders(optionsPanel());
        previewProfile(profiles->m_currentProfileId);
        setShown(mm::k_profileInfoGroup, true);
        setShown(mm::k_editAvatarButton, true);
        if (FSceneObject2D* backdrop = menuObject(mm::k_previewBackdrop))
            backdrop->setAlphaOnOwnerThread(k_backdropAlpha);
        showMainPanelNow();
        m_selectedShow = -1;
        stopReveal();
        GMRGameModel* model = gameModel();
        // The main panel has been set up first and is then parked, so Back finds it filled in.
        // refreshShowPanel clears the notice, so a later visit opens on the main panel until the
        // notice is set again.
        if (model && model->m_showAdvanceNotice) {
            refreshShowPanel();
            showShowPanelNow();
        }
    }
    if (const FServiceUse<FInputService> input(FEngine::k_slotInput); input) input->setCursorVisible(true);
    // A switch cut short when the menu was last left is forgotten here; a flag left set would
    // block the buttons, and an old action would run on the next switch.
    m_busy = false;
    m_pendingAction = nullptr;
    F_LOG(Default) << "main menu up on the " << (firstRun ? "profile" : "main") << " panel";
}

// ---- the main panel

void MainMenuScreen::onPlay(FButtonWidget*) {
    if (m_busy) return;
    playClickSound();
    enableMainButtons(false);
    GMRGameModel* model = gameModel();
    ProfileManager* profiles = interactiveHost().profileManager();
    GSPlayerProfile* profile = profiles ? profiles->getCurrentProfile() : nullptr;
    if (!model || !profile) return;
    model->setGameMode(0);
    model->setPlayerCount(1);
    // The number of shows reached decides where Play leads: 0 goes to the introduction, 1 starts
    // show 0 at once because there is nothing to choose, and 2 or more open the show panel.
    const std::int32_t counter = profile->getSavedInformation();
    if (counter == 0) {
        startup::requestScreen(k_showIntroScreen);
    } else if (counter == 1) {
        startShow(0);
    } else {
        refreshShowPanel();
        switchPanel(Panel::Show);
    }
}

// Show numbers count from 0, so the show captioned 1 is started with 0. Both onPlay and the show
// panel come through here.
void MainMenuScreen::startShow(std::int32_t showNumber) {
    GMRGameModel* model = gameModel();
    ProfileManager* profiles = interactiveHost().profileManager();
    GSPlayerProfile* profile = profiles ? profiles->getCurrentProfile() : nullptr;
    if (!model) return;
    // Cleared so that a new start is not taken for the saved show, which onContinueSavedShow marks
    // with this same flag.
    if (profile) profile->m_resumingSavedShow = false;
    model->setShowNumber(showNumber);
    model->loadAvatarVisual();
    startup::handOverThroughLoading(k_gameScreen);
}

void MainMenuScreen::onMultiplayer(FButtonWidget*) {
    if (m_busy) return;
    playClickSound();
    enableMainButtons(false);
    // Only the mode is set here. The number of players follows from the next panel's buttons, and
    // onConfirmPlayer compares the players chosen with it.
    if (GMRGameModel* model = gameModel()) model->setGameMode(GMRGameModel::k_modeLocalPlayers);
    switchPanel(Panel::PlayerCount);
    setPlayerCaption();
}

void MainMenuScreen::onTwoPlayers(FButtonWidget*) {
    if (m_busy) return;
    if (GMRGameModel* model = gameModel()) model->setPlayerCount(2);
    playClickSound();
    enablePlayerCountButtons(false);
    startPlayerSelection();
}

void MainMenuScreen::onThreePlayers(FButtonWidget*) {
    if (m_busy) return;
    if (GMRGameModel* model = gameModel()) model->setPlayerCount(3);
    playClickSound();
    enablePlayerCountButtons(false);
    startPlayerSelection();
}

void MainMenuScreen::onPlayerCountBack(FButtonWidget*) {
    if (m_busy) return;
    playClickSound();
    enablePlayerCountButtons(false);
    switchPanel(Panel::Main);
}

void MainMenuScreen::onQuit(FButtonWidget*) {
    // Not held back by m_busy, so quitting also works during a slide.
    if (const FServiceUse<FMainLoopService> loop(FEngine::k_slotMainLoop); loop) loop->quit();
    playClickSound();
}

// ---- options and credits

void MainMenuScreen::onOptions(FButtonWidget*) {
    if (m_busy) return;
    playClickSound();
    showOptionsPanel();
    switchPanel(Panel::Options);
}

void MainMenuScreen::onOptionsDoneClicked(FButtonWidget*) {
    if (m_busy) return;
    applyFullScreenSetting(optionsPanel());
    switchPanel(Panel::Main);
}

void MainMenuScreen::onCreditsClicked(FButtonWidget*) {
    if (m_busy) return;
    switchPanel(Panel::Credits);
    // The options widget also runs the credits, hence start and rewind on optionsPanel().
    // onProfiles rewinds them too, since it can leave the credits page without Back.
    if (CreditsWidget* panel = optionsPanel()) panel->start();
}

void MainMenuScreen::onCreditsBackClicked(FButtonWidget*) {
    if (m_busy) return;
    switchPanel(Panel::Options);
    if (CreditsWidget* panel = optionsPanel()) panel->rewind();
}

// ---- resume panel

void MainMenuScreen::onContinueSavedShow(FButtonWidget*) {
    playClickSound();
    GMRGameModel* model = gameModel();
    ProfileManager* profiles = interactiveHost().profileManager();
    GSPlayerProfile* profile = profiles ? profiles->getCurrentProfile() : nullptr;
    if (!model || !profile) return;
    model->addProfileContestant();
    // The counterpart of startShow: the resume flag is set instead of cleared, and the show number
    // comes from the profile and not from a button.
    profile->m_resumingSavedShow = true;
    model->setShowNumber(profile->m_idShow);
    startup::handOverThroughLoading(k_gameScreen);
}

void MainMenuScreen::onResumeBack(FButtonWidget*) {
    setShown(mm::k_resumePanel, false);
    switchPanel(Panel::Main);
    if (GMRGameModel* model = gameModel()) model->seatInput().rebuildImages(true);
}

void MainMenuScreen::onHideNotice(FButtonWidget*) {}

// ---- the show panel

void MainMenuScreen::refreshShowPanel() {
    // Refills the whole panel from the current profile. A running reveal is stopped first, since
    // it works on the buttons and the selection that are rebuilt here. With three shows reached,
    // buttons 0 to 2 are enabled and 2 is chosen.
    stopReveal();
    for (std::int32_t i = 0; i < mm::k_showButtonCount; ++i)
        if (FButtonWidget* show = menuButton(mm::k_firstShowButton + i)) show->setEnabledOnOwnerThread(false);
    ProfileManager* profiles = interactiveHost().profileManager();
    GSPlayerProfile* profile = profiles ? profiles->getCurrentProfile() : nullptr;
    m_reachedShows = profile ? profile->getSavedInformation() : 0;
    std::int64_t total = 0;
    // Without a profile the count is 0, so the loop never uses the null pointer. The winnings add
    // up all the shows reached, while only indices that have a button enable one.
    for (std::int32_t i = 0; i < m_reachedShows; ++i) {
        total += profile->getShowHighScore(i);
        if (i < k_maxShows)
            if (FButtonWidget* show = menuButton(mm::k_firstShowButton + i)) show->setEnabledOnOwnerThread(true);
    }
    if (m_reachedShows == 1) {
        setToggleLook(mm::k_toggleLatestImage);
        if (FButtonWidget* toggle = menuButton(mm::k_togglePrizeViewButton)) toggle->setEnabledOnOwnerThread(false);
    }
    // Forgotten first, because selectShow ignores the show already chosen and would leave the old
    // score, prizes and text standing.
    m_selectedShow = -1;
    // The clamp covers a count one past the buttons. Were there 8 buttons, 3 shows reached would
    // give index 2 and 9 would give 7. With none reached the result is -1 and nothing is selected.
    const std::int32_t latest = std::min(m_reachedShows, k_maxShows) - 1;
    if (latest >= 0) selectShow(menuButton(mm::k_firstShowButton + latest));
    setText(mm::k_showWinningsText, makeSharedPtr<FString>(FString::fromAscii(startup::formatMoney(total))));
    // The reveal of a show just opened: the show just played is selected first, the new one
    // towards the reveal's end.
    GMRGameModel* model = gameModel();
    // The upper limit is one more than the buttons, for the player who has finished the last show:
    // no new button opens then, and the last one stays selected.
    if (model && model->m_showAdvanceNotice && m_reachedShows >= 1 && m_reachedShows <= k_maxShows + 1) {
        m_revealIndex = latest;
        m_revealStep = RevealStep::Waiting;
        m_revealDelay->setDelayOnOwnerThread(k_revealDelayMs, true);
        // With three shows reached the newest is index 2, so index 1, the show just played, is
        // selected while the reveal waits. With one show reached there is no earlier one to
        // select.
        if (m_reachedShows >= 2 && m_reachedShows <= k_maxShows)
            selectShow(menuButton(mm::k_firstShowButton + latest - 1));
    }
    // Cleared whether or not the reveal ran, so it plays once and a later Play opens the panel
    // without it.
    if (model) model->m_showAdvanceNotice = false;
    setShown(mm::k_showTitleGroup, true);
    if (FSceneObject2D* title = menuObject(mm::k_showTitleGroup)) title->bringToFrontOnOwnerThread();
}

// Handles a press on a show button and is also called by refreshShowPanel. A null or foreign
// button leaves the index at -1 and is ignored, as is a show not reached yet. From the index it
// sets the button looks, caption, picture, biography, prizes, drawer and high score.
void MainMenuScreen::selectShow(FButtonWidget* button) {
    std::int32_t index = -1;
    for (std::int32_t i = 0; i < mm::k_showButtonCount; ++i)
        if (button && menuButton(mm::k_firstShowButton + i) == button) index = i;
    // The button that shows the chosen look already: nothing.
    if (index < 0 || index == m_selectedShow || index >= m_reachedShows) return;
    playClickSound();
    for (std::int32_t i = 0; i < mm::k_showButtonCount; ++i)
        if (FButtonWidget* show = menuButton(mm::k_firstShowButton + i))
            setButtonLookOnOwnerThread(*show, showButtonLook(i, i == index));
    m_selectedShow = index;
    FString title = menuText(mm::k_textShow) ? *menuText(mm::k_textShow) : FString();
    // Players see shows counted from 1, so index 0 reads as 1.
    title += FString::fromAscii(" " + std::to_string(index + 1));
    setText(mm::k_showCaption, makeSharedPtr<FString>(title));
    if (auto* picture = widgetOf<FImageWidget>(m_menuLayout.keyed[mm::k_showPicture]))
        picture->setImageOnOwnerThread(
            imageOf(interactive::objectById(layouts::catalogueFolder(mm::k_folder), m_menuLayout.ids,
                                            mm::k_firstShowPicture + index)),
            false);
    GMRGameModel* model = gameModel();
    // The biography of the show's first opponent (a show without one is a data error).
    if (model)
        setText(mm::k_showBioText, interactive::copyOf(textOf(findBiography(
                                       model->loadedEpisodes().opponent(index, 0).m_stringBio.toUtf8()))));
    ProfileManager* profiles = interactiveHost().profileManager();
    GSPlayerProfile* profile = profiles ? profiles->getCurrentProfile() : nullptr;
    // The two prizes the show unlocks for the look's gender, or the default prize twice.
    if (profiles) {
        // List 0 is the one finishWizard gives to a new profile, so the lists of the shows begin
        // at 1: show index 0 asks for list 1.
        const GSPrizeList prizes = profiles->prizesForGender(index + 1, m_previewDescription.isMale());
        for (std::int32_t i = 0; i < 2; ++i) {
            FImageRef image = imageOf(interactive::objectById(layouts::catalogueFolder(mm::k_folder), m_menuLayout.ids,
                                                              mm::k_defaultPrizeImage));
            // The list must hold two prizes to be shown. With one or none, both icons keep the
            // default image, which also avoids reading past the end.
            if (prizes.size() >= 2) {
                const GSPrizeEntry& prize = prizes[static_cast<std::size_t>(i)];
                // The path and the icon both take the prize's type moved up by 3, so type 0 is
                // asked for as 3. The two arguments have to stay equal.
                image = itemIconFor(optionPath(m_previewDescription, prize.m_type + 3, prize.m_id), prize.m_type + 3);
            }
            if (auto* icon = widgetOf<FImageWidget>(m_menuLayout.keyed[mm::k_firstPrizeIcon + i]))
                icon->setImageOnOwnerThread(image, false);
        }
    }
    // The drawer opens at once; the latest show reached cannot close it.
    setDrawerOpen(true, false);
    // With three shows reached, index 2 is the latest and index 1 can be toggled. When the count
    // is one past the last button, no button is the latest and the toggle stays usable for all of
    // them.
    const bool latest = index >= m_reachedShows - 1;
    // Has to follow setDrawerOpen, which puts the open look on the toggle and would replace the
    // latest look.
    setToggleLook(latest ? mm::k_toggleLatestImage : mm::k_toggleOpenImage);
    if (FButtonWidget* toggle = menuButton(mm::k_togglePrizeViewButton)) toggle->setEnabledOnOwnerThread(!latest);
    // Plain digits: the label before them is a text of its own.
    setText(mm::k_showHighScoreText,
            makeSharedPtr<FString>(FString::fromAscii(std::to_string(profile ? profile->getShowHighScore(index) : 0))));
    if (FButtonWidget* play = menuButton(mm::k_playSelectedShowButton)) play->setEnabledOnOwnerThread(true);
}

// The bottom row has looks of its own.
FButtonSkinRef MainMenuScreen::showButtonLook(std::int32_t index, bool chosen) const {
    // Each fourth index is in the bottom row: 3 and 7 are, 4 is not.
    const bool bottom = index % 4 == 3;
    const std::int32_t look = bottom ? (chosen ? mm::k_bottomShowButtonChosenLook : mm::k_bottomShowButtonLook)
                                     : (chosen ? mm::k_showButtonChosenLook : mm::k_showButtonLook);
    return interactive::skinOf(interactive::objectById(layouts::catalogueFolder(mm::k_folder), m_menuLayout.ids, look));
}

void MainMenuScreen::onPlaySelectedShow(FButtonWidget*) {
    playClickSound();
    // A selection of -1 means that no show is chosen, and the press then does nothing beyond its
    // sound.
    if (m_selectedShow < 0 || m_selectedShow >= m_reachedShows) return;
    startShow(m_selectedShow);
}

void MainMenuScreen::onTogglePrizeView(FButtonWidget*) {
    playClickSound();
    setDrawerOpen(!m_drawerOpen, true);
}

void MainMenuScreen::setToggleLook(std::int32_t image) {
    // Kept as well as drawn, because setDrawerOpen asks which look the toggle has.
    m_toggleLook = image;
    if (auto* look = widgetOf<FImageWidget>(m_menuLayout.keyed[mm::k_toggleLook]))
        look->setImageOnOwnerThread(
            imageOf(interactive::objectById(layouts::catalogueFolder(mm::k_folder), m_menuLayout.ids, image)), false);
}

void MainMenuScreen::setDrawerOpen(bool open, bool animated) {
    auto* drawer = dynamic_cast<FSceneGroup2D*>(menuObject(mm::k_showDrawer));
    // Recorded before anything moves: onDrawerMoved reads it at the end of a move to decide
    // whether to hide the drawer.
    m_drawerOpen = open;
    // Closing leaves the latest look alone. Opening replaces whatever look is there, and
    // selectShow puts the latest look back when it applies.
    if (m_toggleLook != mm::k_toggleLatestImage || open)
        setToggleLook(open ? mm::k_toggleOpenImage : mm::k_toggleClosedImage);
    if (!drawer) return;
    // Closed, it stands its own width to the right.
    const FPoint target = drawnAt(open ? 0 : drawer->getRect().width());
    if (open) {
        // Back over the prizes, which a closed drawer brought to the front.
        drawer->setVisibleOnOwnerThread(true);
        drawer->bringToFrontOnOwnerThread();
    } else
        for (std::int32_t front :
             {std::int32_t{mm::k_playSelectedShowButton}, std::int32_t{mm::k_togglePrizeViewButton},
              std::int32_t{mm::k_toggleLook}, std::int32_t{mm::k_firstPrizeIcon}, mm::k_firstPrizeIcon + 1,
              std::int32_t{mm::k_showWinningsText}})
            if (FSceneObject2D* object = menuObject(front)) object->bringToFrontOnOwnerThread();
    // A move still under way is stopped even when the new state is set at once, or it would go on
    // pulling the drawer away from the offset given below.
    m_drawerMover->pauseOnOwnerThread();
    if (animated) {
        m_drawerMover->setTargetOnOwnerThread(drawer);
        m_drawerMover->startOnOwnerThread(target, k_slideMs, true, open ? k_curveEaseOut : k_curveEaseIn);
        // An animated close returns with the drawer still visible, since it has to be seen
        // sliding; onDrawerMoved hides it later. The path below hides it straight away.
        return;
    }
    drawer->setOffsetOnOwnerThread(target);
    if (!open) drawer->setVisibleOnOwnerThread(false);
}

// A closed drawer leaves the panel's picture: it is hidden once it has moved aside.
void MainMenuScreen::onDrawerMoved() {
    // The state is read at the end of the move, so a drawer opened again in the meantime stays
    // visible.
    if (m_drawerOpen) return;
    if (FSceneObject2D* drawer = menuObject(mm::k_showDrawer)) drawer->setVisibleOnOwnerThread(false);
}

void MainMenuScreen::onShowPanelBack(FButtonWidget*) {
    if (m_busy) return;
    playClickSound();
    switchPanel(Panel::Main);
}

// ---- the profile panel

void MainMenuScreen::showProfileInfo(GSPlayerProfile* profile) {
    if (!profile) return;
    // Each part is shown separately because openNewProfileList hides the name and the money on
    // their own. A null profile leaves the box untouched.
    setShown(mm::k_profileInfoGroup, true);
    setShown(mm::k_profileNameText, true);
    setShown(mm::k_profileMoneyGroup, true);
    setText(mm::k_profileNameText, makeSharedPtr<FString>(toCapitals(profile->getAvatarVisual().m_name)));
    setText(mm::k_profileMoneyText,
            makeSharedPtr<FString>(FString::fromAscii(startup::formatMoney(profileTotalWinnings(*profile)))));
    if (FSceneObject2D* info = menuObject(mm::k_profileInfoGroup)) info->bringToFrontOnOwnerThread();
}

// Offers the lowest free number: with 1 and 3 taken it proposes 2. If all the numbers up to the
// slot count are taken, the field keeps what it holds.
void MainMenuScreen::proposeDefaultName() {
    for (std::int32_t n = 1; n <= ProfileManager::k_slots; ++n) {
        // The field shows capitals: the proposal is what Create will be given.
        const FString candidate = toCapitals(withNumber(menuText(mm::k_textDefaultName), n));
        if (isNameTaken(candidate)) continue;
        proposeName(candidate);
        return;
    }
}

void MainMenuScreen::proposeName(const FString& name) {
    FTextEntryWidget* field = nameField();
    if (!field) return;
    field->setText(makeSharedPtr<FString>(name));
    // The caret stands after the proposal, where typing goes on (not in front of the name).
    field->setCaretOnOwnerThread(static_cast<std::int32_t>(name.size()));
}

// Drops leading blanks, turns each run of blanks into one and cuts the one left at the end: "  Ann
// Lee " becomes "Ann Lee". Input of blanks alone gives an empty name, which finishWizard refuses.
FString MainMenuScreen::profileNameOf(const FString& typed) {
    FString name;
    for (const char16_t c : typed) {
        if (c == u' ' && (name.empty() || name.back() == u' ')) continue;
        name += c;
    }
    while (!name.empty() && name.back() == u' ') name.pop_back();
    return name;
}

// Names are shown in capitals: two names that differ only in case or blanks look the same.
bool MainMenuScreen::isNameTaken(const FString& name) const {
    // The stored names are tidied in the same way below, so a profile saved with extra blanks
    // still counts as a match.
    const FString shown = toCapitals(profileNameOf(name));
    for (const AvatarVisualRecord& look : usedProfileLooks())
        if (toCapitals(profileNameOf(look.m_name)) == shown) return true;
    return false;
}

// The looks follow the order of the used slots, and the lists show them in that order. With slots
// 0 and 2 used, entry 1 belongs to slot 2, which is how findNthUsedSlot turns an entry back into a
// slot.
std::vector<AvatarVisualRecord> MainMenuScreen::usedProfileLooks() const {
    std::vector<AvatarVisualRecord> looks;
    ProfileManager* profiles = interactiveHost().profileManager();
    if (!profiles) return looks;
    for (std::int32_t n = 0; n < profiles->countUsedProfiles() && n < ProfileManager::k_slots; ++n)
        if (GSPlayerProfile* profile = profiles->slot(profiles->findNthUsedSlot(n)))
            looks.push_back(profile->getAvatarVisual());
    return looks;
}

void MainMenuScreen::onProfiles(FButtonWidget*) {
    if (m_busy) return;
    playClickSound();
    // Asked before switchPanel puts the profile panel into m_current.
    if (m_current == Panel::Credits)
        if (CreditsWidget* panel = optionsPanel()) panel->rewind();
    if (GMRGameModel* model = gameModel()) model->setGameMode(0);
    // The list marks the current profile, which Delete and Done act on: its figure, name and
    // winnings stand beside it, also when the player choice showed another's.
    m_chosenPlayers.clear();
    reset();
    showCurrentProfile();
    setMode(k_modeProfiles);
    switchPanel(Panel::Profile);
    setShown(mm::k_editorDoneButton, true);
    setShown(mm::k_profileMenuBackButton, false);
    showBadgeArea(false);
}

void MainMenuScreen::showCurrentProfile() {
    ProfileManager* profiles = interactiveHost().profileManager();
    GSPlayerProfile* profile = profiles ? profiles->getCurrentProfile() : nullptr;
    if (!profile) return;
    // The figure is set up again only if the preview stands for another slot; the information box
    // is filled in either way.
    if (m_previewSlot != profiles->m_currentProfileId) previewProfile(profiles->m_currentProfileId);
    showProfileInfo(profile);
}

void MainMenuScreen::onNewProfile(FButtonWidget*) {
    if (m_busy) return;
    proposeDefaultName();
    // The list is changed once the old panel is out of sight, not during its slide. The action is
    // set before the switch because a switch with nothing to slide out calls slideInPanel at once.
    m_pendingAction = &MainMenuScreen::openNewProfileList;
    switchPanel(Panel::Profile);
}

void MainMenuScreen::openNewProfileList() {
    m_selectedLook = 0;
    // The marked look stands in the preview, so that Create without a pick takes what the list
    // shows rather than the look shown before (another profile's).
    if (GMRGameModel* model = gameModel(); model && !model->guests().empty()) previewAvatar(model->guests().front());
    setShown(mm::k_editorDoneButton, false);
    setShown(mm::k_profileMenuBackButton, true);
    // The button, name and money hidden here return through finishWizard or, when the player goes
    // back, through showDecorationsFor and showCurrentProfile.
    setShown(mm::k_profilesButton, false);
    setShown(mm::k_profileNameText, false);
    setShown(mm::k_profileMoneyGroup, false);
    setMode(k_modeNewProfile);
}

void MainMenuScreen::onDeleteProfile(FButtonWidget*) {
    PopupCallbacks callbacks;
    // Key 0: the confirming answer.
    callbacks[0] = makeMemberDelegate(this, &MainMenuScreen::deleteCurrentProfile);
    // Taken off the queue by any answer: a question left queued would come back with a later
    // message and delete whichever profile is current then.
    pushMessage(menuText(mm::k_textDeleteQuestion), PopupMessage::k_question, true, &callbacks, k_deleteQuestion);
    for (auto& entry : callbacks) freeDelegate(entry.second);
}

void MainMenuScreen::deleteCurrentProfile() {
    ProfileManager* profiles = interactiveHost().profileManager();
    GMRPlayerProfile* profile = profiles ? profiles->getCurrentProfile() : nullptr;
    if (!profile) return;
    setBadgesVisible(false);
    profile->resetUnlockedOutfits();
    // Only shows that have a button are cleared; entries outside that range and empty records are
    // passed over.
    for (auto& [show, record] : profile->m_show)
        if (record && show >= 0 && show < k_maxShows) record->m_showHighScore = 0;
    profile->reset();
    // Looked up after the reset, so that the deleted profile no longer counts: with slots 0 and 2
    // used and 0 deleted, this is meant to find 2.
    const std::int32_t current = profiles->findNthUsedSlot(0);
    // The new current profile stands in the preview and the information box: the deleted one's
    // look must not be what Done stores next.
    if (GMRPlayerProfile* survivor = profiles->selectSlot(current)) {
        previewProfile(current);
        showProfileInfo(survivor);
    }
    showProfileManagement();
}

void MainMenuScreen::showHeads(const std::vector<AvatarVisualRecord>& looks) {
    MenuListWidget* entries = list();
    if (!entries) return;
    // The smaller of the two counts: looks without an entry are not shown, and setVisibleCount
    // leaves out the entries without a look. Five looks in a list of twelve show five heads.
    const std::size_t count = std::min<std::size_t>(looks.size(), entries->entries().size());
    for (std::size_t i = 0; i < count; ++i)
        entries->entries()[i]->image()->setImageOnOwnerThread(headThumbnailFor(looks[i]), false);
    entries->setVisibleCount(static_cast<std::int32_t>(count));
}

void MainMenuScreen::showListPanel() {
    if (GMRGameModel* model = gameModel()) {
        std::vector<AvatarVisualRecord> looks = model->guests();
        // Cutting at the end keeps the first looks in place, so an entry's index is also its index
        // among the guests, which onLookPicked depends on.
        if (looks.size() > static_cast<std::size_t>(k_lookCount)) looks.resize(k_lookCount);
        showHeads(looks);
    }
    markEntry(m_selectedLook);
    ProfileMenuScreen::showListPanel();
}

void MainMenuScreen::onLookPicked(std::int32_t index, std::int32_t step) {
    ProfileMenuScreen::onLookPicked(index, step);
    GMRGameModel* model = gameModel();
    if (!model || index < 0 || index >= static_cast<std::int32_t>(model->guests().size())) return;
    // Remembered for two uses: showListPanel marks this entry, and finishWizard falls back on it
    // when the preview holds no avatar.
    m_selectedLook = index;
    previewAvatar(model->guests()[static_cast<std::size_t>(index)]);
}

// Returns true only when the profile was made. The checks come first and change nothing, so a
// refusal leaves the player where they were, with a message for an empty or a taken name.
// Creating, updating the display, saving and switching follow in that order.
bool MainMenuScreen::finishWizard() {
    if (m_busy) return false;
    ProfileManager* profiles = interactiveHost().profileManager();
    GMRGameModel* model = gameModel();
    if (!profiles || !model) return false;
    // A missing name field is treated like an empty one and leads to the same message.
    const FString name = profileNameOf(nameField() ? nameField()->editedText() : FString());
    if (name.empty()) {
        pushMessage(menuText(mm::k_textEmptyName), PopupMessage::k_oneButton, true, nullptr, k_newProfileMessage);
        return false;
    }
    // Compared as the player sees names (capitals, blanks tidied), not character for character:
    // "ANN " or "Ann" beside "ANN" would be two profiles the player cannot tell apart.
    if (isNameTaken(name)) {
        pushMessage(menuText(mm::k_textNameTaken), PopupMessage::k_oneButton, true, nullptr, k_newProfileMessage);
        return false;
    }
    if (profiles->countUsedProfiles() >= ProfileManager::k_slots) return false;
    // The figure on show is what gets saved. Only when its base avatar is the text NULL does the
    // marked guest take its place, with the index clamped: entry 5 of 3 guests gives the last,
    // index 2.
    AvatarVisualRecord look = m_previewDescription;
    if (look.m_baseAvatar == u"NULL" && !model->guests().empty())
        look = model->guests()[static_cast<std::size_t>(
            std::clamp<std::int32_t>(m_selectedLook, 0, static_cast<std::int32_t>(model->guests().size()) - 1))];
    // The profile is saved once, whole: its look, prize list 0 for its gender and what it wears.
    if (!profiles->createProfile(name, look, profiles->prizesForGender(0, look.isMale()))) return false;
    GMRPlayerProfile* profile = profiles->getCurrentProfile();
    if (!profile) return false;
    // From here the preview stands for the new profile, name and slot included. onConfirmPlayer
    // takes this description whole, so an old name would go into the show with it.
    m_previewDescription.m_name = name;
    m_previewSlot = profiles->m_currentProfileId;
    setShown(mm::k_profilesButton, true);
    showProfileInfo(profile);
    if (previousMode() == k_modePlayers) {
        // Made while choosing players: the new profile is the next player's look. It is current
        // from now on, in the index too, so that the next visit of the menu keeps it current.
        profiles->save();
        m_nextSource = 0;
        m_nextIndex = usedIndexOfSlot(profiles->m_currentProfileId);
        setMode(k_modePlayers);
        switchPanel(Panel::Profile);
    } else {
        profiles->save();
        setShown(mm::k_editAvatarButton, true);
        switchPanel(Panel::Main);
    }
    setFocus(nullptr);
    return true;
}

// The reverse of findNthUsedSlot: counts the used slots before the given one. With slots 0, 2 and
// 3 used, slot 3 gives 2. Slot 0 gives 0, as does a missing profile manager.
std::int32_t MainMenuScreen::usedIndexOfSlot(std::int32_t slot) {
    ProfileManager* profiles = interactiveHost().profileManager();
    std::int32_t index = 0;
    for (std::int32_t s = 0; profiles && s < slot && s < ProfileManager::k_slots; ++s) index += profiles->isSlotUsed(s);
    return index;
}

void MainMenuScreen::showProfileManagement() {
    showHeads(usedProfileLooks());
    if (ProfileManager* profiles = interactiveHost().profileManager())
        markEntry(usedIndexOfSlot(profiles->m_currentProfileId));
    ProfileMenuScreen::showProfileManagement();
}

// ---- the players of a local show

void MainMenuScreen::startPlayerSelection() {
    m_chosenPlayers.clear();
    reset();
    // Source 1 stands for the guest looks and 0 for the used profiles; the index counts within
    // that source.
    m_nextSource = 1;
    m_nextIndex = 0;
    setMode(k_modePlayers);
    setShown(mm::k_editAvatarButton, false);
    setShown(mm::k_profileMenuBackButton, true);
    switchPanel(Panel::Profile);
    // Read by onPanelShown when the slide out is over, so setting it after switchPanel is in time.
    // False asks for a fresh pick, true for the recorded one to come back.
    m_subclassFlag = false;
}

void MainMenuScreen::setPlayerCaption() {
    // The caption texts have consecutive ids and the number of players already chosen is the
    // offset: with one chosen, the second text is shown. There are texts for three players, so a
    // larger count changes nothing.
    const std::size_t chosen = m_chosenPlayers.size();
    if (chosen > 2) return;
    if (FTextWidget* label = caption())
        label->setTextOnOwnerThread(menuText(mm::k_textFirstPlayer + static_cast<std::int32_t>(chosen)));
}

void MainMenuScreen::showSlotList() {
    setPlayerCaption();
    showHeads(usedProfileLooks());
    // Marked only if the next pick comes from this tab; an index among the guests would mark an
    // unrelated profile here. showSlotChoice makes the same test for its own source.
    if (m_nextSource == 0) markEntry(m_nextIndex);
    ProfileMenuScreen::showSlotList();
    enablePreviousPlayer();
}

void MainMenuScreen::showSlotChoice() {
    // The caption names the player choosing on both tabs (the mode's own caption says only that
    // players are chosen; the first player's pick starts on this tab).
    setPlayerCaption();
    if (GMRGameModel* model = gameModel()) {
        std::vector<AvatarVisualRecord> looks = model->guests();
        if (looks.size() > static_cast<std::size_t>(k_lookCount)) looks.resize(k_lookCount);
        showHeads(looks);
    }
    if (m_nextSource == 1) markEntry(m_nextIndex);
    ProfileMenuScreen::showSlotChoice();
    enablePreviousPlayer();
}

void MainMenuScreen::enablePreviousPlayer() {
    // The first player has nobody to go back to, so the button waits for the first recorded pick.
    if (FButtonWidget* previous = button(pm::k_previousPlayerButton))
        previous->setEnabledOnOwnerThread(!recordedPicks().empty());
}

// The look of the next player's entry: a used profile's avatar or a guest look.
std::optional<AvatarVisualRecord> MainMenuScreen::playerLook(std::int32_t source, std::int32_t index) const {
    // An index outside the chosen source gives no look, and the caller then keeps its state as it
    // was.
    if (source == 0) {
        const std::vector<AvatarVisualRecord> used = usedProfileLooks();
        if (index >= 0 && index < static_cast<std::int32_t>(used.size())) return used[static_cast<std::size_t>(index)];
    } else if (GMRGameModel* model = gameModel()) {
        if (index >= 0 && index < static_cast<std::int32_t>(model->guests().size()) && index < k_lookCount)
            return model->guests()[static_cast<std::size_t>(index)];
    }
    return std::nullopt;
}

// The index counts used profiles. The slot is only read, not selected, so the current profile
// stays the same while other players' figures are shown; onProfilePicked is the one that changes
// it.
void MainMenuScreen::onPlayerProfilePicked(std::int32_t index) {
    ProfileManager* profiles = interactiveHost().profileManager();
    GMRPlayerProfile* profile = profiles ? profiles->slot(profiles->findNthUsedSlot(index)) : nullptr;
    if (!profile) return;
    showProfileInfo(profile);
    previewAvatar(profile->getAvatarVisual());
    m_nextSource = 0;
    m_nextIndex = index;
}

void MainMenuScreen::onPlayerPresetPicked(std::int32_t index) {
    const std::optional<AvatarVisualRecord> look = playerLook(1, index);
    if (!look) return;
    previewAvatar(*look);
    setShown(mm::k_profileInfoGroup, true);
    setShown(mm::k_profileNameText, true);
    // The name shown comes from the player's turn, not from the look: with one player already
    // chosen, the default name gets the number 2.
    setText(mm::k_profileNameText,
            makeSharedPtr<FString>(toCapitals(
                withNumber(menuText(mm::k_textDefaultName), static_cast<std::int32_t>(m_chosenPlayers.size()) + 1))));
    // Emptied so that the winnings of a profile picked before do not stay beside a guest look.
    setText(mm::k_profileMoneyText, makeSharedPtr<FString>());
    m_nextSource = 1;
    m_nextIndex = index;
}

void MainMenuScreen::onConfirmPlayer(FButtonWidget*) {
    if (m_busy || m_rebuildPending || mode() != k_modePlayers) return;
    GMRGameModel* model = gameModel();
    if (!model) return;
    // What is taken is the figure in the preview, not the list entry, so the two have to agree by
    // now; onPanelShown sees to that for an entry nobody has clicked.
    m_chosenPlayers.push_back(m_previewDescription);
    // With two players, the first confirmation leaves the count at 1 and goes on to the next
    // player; the second reaches 2, hands both looks to the model and starts the show.
    if (static_cast<std::int32_t>(m_chosenPlayers.size()) >= model->playerCount()) {
        model->addPresetContestants(m_chosenPlayers);
        startup::handOverThroughLoading(k_gameScreen);
        return;
    }
    // The pick is kept as source and entry, the form in which onPreviousPlayer gets it back as
    // step and entryIndex.
    m_pendingPick = {m_nextSource, m_nextIndex};
    recordSelection();
    setPlayerCaption();
    switchPanel(Panel::Profile);
    m_subclassFlag = false;
}

void MainMenuScreen::onPreviousPlayer(FButtonWidget*) {
    if (m_busy || mode() != k_modePlayers) return;
    if (!m_chosenPlayers.empty()) {
        // The chosen looks and the recorded picks shrink together, so both keep one entry per
        // confirmed player. When the third player goes back, the second player's pick is the one
        // returned and marked.
        m_chosenPlayers.pop_back();
        const Pick last = popRecordedSelection();
        m_nextSource = last.step;
        m_nextIndex = last.entryIndex;
        m_pendingPick = last;
        setPlayerCaption();
    }
    switchPanel(Panel::Profile);
    // Makes onPanelShown restore the pick held in m_pendingPick instead of looking for a free
    // guest.
    m_subclassFlag = true;
}

void MainMenuScreen::onPanelShown() {
    if (mode() == k_modePlayers) {
        if (!m_subclassFlag) {
            // The next player: the first guest look nobody has yet.
            m_nextSource = 1;
            setStep(1);
            highlightRecordedEntries();
            // A negative answer becomes 0, so the first look is marked rather than none.
            m_nextIndex = std::max(0, firstFreeEntry());
        } else {
            m_nextSource = m_pendingPick.step;
            setStep(m_nextSource);
            highlightRecordedEntries();
            m_nextIndex = m_pendingPick.entryIndex;
        }
        // The marked entry stands in the preview and the information box as its pick shows it, so
        // that OK takes what the list shows.
        if (m_nextSource == 1) onPlayerPresetPicked(m_nextIndex);
        else onPlayerProfilePicked(m_nextIndex);
        // The tab is drawn once the source and index are settled, because it marks m_nextIndex
        // only for its own source.
        if (m_nextSource == 1) showSlotChoice();
        else showSlotList();
    }
    enablePreviousPlayer();
}

void MainMenuScreen::onProfilePicked(std::int32_t index) {
    ProfileManager* profiles = interactiveHost().profileManager();
    if (!profiles) return;
    const std::int32_t slot = profiles->findNthUsedSlot(index);
    // Selecting makes this the current profile, so Delete and Done act on the one just picked.
    GMRPlayerProfile* profile = profiles->selectSlot(slot);
    if (!profile) return;
    previewProfile(slot);
    showProfileInfo(profile);
}

void MainMenuScreen::onEditorDone(FButtonWidget*) {
    if (m_busy) return;
    // An attitude chosen just now is on the figure before its look is stored.
    finishPendingKit();
    // Stored before the information box reads the profile again, so the box shows what was kept.
    storePreviewLook();
    ProfileManager* profiles = interactiveHost().profileManager();
    showProfileInfo(profiles ? profiles->getCurrentProfile() : nullptr);
    switchPanel(Panel::Main);
}

void MainMenuScreen::onProfileMenuBack(FButtonWidget*) {
    if (m_busy) return;
    setShown(mm::k_editAvatarButton, true);
    m_chosenPlayers.clear();
    switchPanel(Panel::Main);
    // Players' picks may have put other figures in the preview without changing the current
    // profile, so its own look and winnings are brought back for the main panel.
    showCurrentProfile();
    reset();
}

// ---- money

std::int64_t MainMenuScreen::profileTotalWinnings(const GSPlayerProfile& profile) {
    // Adds the high scores of the shows reached: 100, 250 and 50 over three shows give 400. A
    // profile without the k_unlockedShows entry counts as having reached none, and its total is 0.
    std::int64_t total = 0;
    const std::int32_t reached =
        profile.m_informationSave.count(GSPlayerProfile::k_unlockedShows) ? profile.getSavedInformation() : 0;
    for (std::int32_t i = 0; i < reached; ++i) total += profile.getShowHighScore(i);
    return total;
}
