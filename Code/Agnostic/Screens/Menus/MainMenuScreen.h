// MainMenuScreen (id 5): the hub between the title and a show. Its panels (main, player count,
// show, profile, options, credits, resume) slide in from the left one at a time: the current one
// leaves towards the left in 500 ms, then the new one enters from its parked place left of the
// screen in 500 ms. While a slide runs the screen is busy and the buttons that start a slide do
// nothing; Quit and the few buttons that start no slide still work.
//
// The profile panel is the profile menu of the layers below: mode 0 makes a new profile from a
// guest look (the first run lands there), mode 2 chooses, creates and deletes profiles. A 3D
// preview shows the current profile's figure. Play starts the profile's next show: its first
// through the show intro, its second through the loading screen to the game screen, later ones
// from the show panel, where the player picks one of the shows reached.
//
// Threads: the application thread; widgets change through the owner-thread twins; the end of a
// slide's first step is posted to the application thread, the end of its second runs where the
// effect ends.
#pragma once

#include "Agnostic/Screens/Menus/MainMenuLayout.h"
#include "Agnostic/Screens/Menus/PictureFrames.h"
#include "Agnostic/Screens/Interactive/ScreenHelpers.h"
#include "Graph/FEffect2DTimed.h"
#include "Graph/FEffect2DTweens.h"
#include "PlayerData/AvatarVisualRecord.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AGAvatar;
class AvatarAssembly;
class FMusicAsset;
class FSoundAsset;
class GMRGameModel;
class GSPlayerProfile;
class MenuAvatarScene;

class MainMenuScreen : public layouts::MainMenuLayout {
public:
    static constexpr std::int32_t k_slideMs = 500;
    // The easing curves of the slides and the reveal: out (slowing to the end) and in.
    static constexpr std::int32_t k_curveEaseOut = 1;
    static constexpr std::int32_t k_curveEaseIn = 2;
    // Where a parked panel stands: one logical screen width left of the screen.
    static constexpr std::int32_t k_parkedX = -800;
    // A group's offset is the scroll of its content, subtracted from its children's places: the
    // offset that draws a group `x` to the right of its place (left when negative).
    static constexpr FPoint drawnAt(std::int32_t x) { return {-x, 0}; }
    static constexpr std::int32_t k_newProfileMessage = 4;  // kind of the name pop-ups
    static constexpr std::int32_t k_deleteQuestion = 11;
    static constexpr const char16_t* k_prizeFile = u"database/UnlockedPrizes/GMR_UnlockPrizes.xml";
    static constexpr const char16_t* k_firstClickSound = u"Sounds/click.gwsample";
    static constexpr const char16_t* k_secondClickSound = u"Sounds/confirm.gwsample";
    static constexpr const char16_t* k_menuMusicFile = u"Sounds/menu.music";

    enum class Panel { None, Main, PlayerCount, Show, Profile, Options, Credits, Resume };

    MainMenuScreen();
    ~MainMenuScreen() override;

    void onPointerDown(std::int32_t device, std::int32_t code, const FPoint& position) override;
    void onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) override;
    // The profile menu's hover steps, then the show panel's Play glow.
    void onPointerMove(std::int32_t device, const FPoint& position) override;
    void onActivate() override;

    // The options overlay's Done, Credits and credits-page Back.
    void onOptionsDoneClicked(FButtonWidget* button) override;
    void onCreditsClicked(FButtonWidget* button) override;
    void onCreditsBackClicked(FButtonWidget* button) override;

    // Buttons of folder 10.
    void onResumeBack(FButtonWidget* button) override;
    void onPlay(FButtonWidget* button) override;
    void onMultiplayer(FButtonWidget* button) override;
    void onQuit(FButtonWidget* button) override;
    void onOptions(FButtonWidget* button) override;
    void onTwoPlayers(FButtonWidget* button) override;
    void onThreePlayers(FButtonWidget* button) override;
    void onPlayerCountBack(FButtonWidget* button) override;
    void onShowPanelBack(FButtonWidget* button) override;
    void onPlaySelectedShow(FButtonWidget* button) override;
    // Opens or closes the show's details drawer over the prizes, in 500 ms.
    void onTogglePrizeView(FButtonWidget* button) override;
    void onContinueSavedShow(FButtonWidget* button) override;
    void onHideNotice(FButtonWidget* button) override;
    void onProfiles(FButtonWidget* button) override;
    void onEditorDone(FButtonWidget* button) override;
    void onProfileMenuBack(FButtonWidget* button) override;

    // Buttons of folder 7 that the profile panel gives an action.
    void onNewProfile(FButtonWidget* button) override;
    void onDeleteProfile(FButtonWidget* button) override;
    void onPreviousPlayer(FButtonWidget* button) override;  // undoes the last player chosen
    void onConfirmPlayer(FButtonWidget* button) override;  // OK: this player

    // ---- the players of a local show (mode 3), chosen one by one
    void startPlayerSelection();
    void showSlotList() override;  // the used profiles
    void showSlotChoice() override;  // the guest looks
    void onPlayerProfilePicked(std::int32_t index) override;
    void onPlayerPresetPicked(std::int32_t index) override;
    void setPlayerCaption();
    // Between the two steps of every slide onto the profile panel (before the pending action),
    // while the panel is parked: the next player's pick is shown before the panel slides in.
    void onPanelShown();
    const std::vector<AvatarVisualRecord>& chosenPlayers() const { return m_chosenPlayers; }

    // The profile menu's modes.
    void showListPanel() override;
    void showAttitudePanel() override;
    void showProfileManagement() override;
    bool finishWizard() override;
    void onLookPicked(std::int32_t index, std::int32_t step) override;
    void onProfilePicked(std::int32_t index) override;

    // ---- the look editor (mode 1)
    // The unlocked items of the tab's category, the worn one marked.
    void showCategory(std::int32_t tab) override;
    // The item at the list entry goes on the figure and into the profile, which is saved.
    void onEditorItemPicked(std::int32_t entry) override;
    // Attitude button k: the figure takes the gender's kit k behind the spinner.
    void onAttitudeChosen(std::int32_t k) override;
    // The bonus tab: the code entry while no code word is accepted, else the bonus items.
    void showNameTab() override;
    // The code words: a match sets the unlock value, saves the settings and lists the items.
    void confirmName(FButtonWidget* button) override;
    void onNameTabItemPicked(std::int32_t entry) override;
    void onEditAvatar(FButtonWidget* button) override;
    // The profile menu's name rules, the spinner, and the sound director's step and the preview,
    // both held while a pop-up message is queued.
    void update(std::int32_t elapsedMs) override;
    bool isPreviewHeld() const { return m_previewHeld; }

    // The slide to `panel` (see the class comment); the caller tests the busy flag.
    void switchPanel(Panel panel);
    void showMainPanelNow();
    void showShowPanelNow();
    void showProfilePanelNow();
    void parkPanels();
    void playClickSound();

    // The show panel: buttons 0 .. reached - 1 enabled, the latest selected.
    void refreshShowPanel();
    void selectShow(FButtonWidget* button);
    // The look of show button `index`, normal or chosen.
    FButtonSkinRef showButtonLook(std::int32_t index, bool chosen) const;
    std::int32_t revealIndex() const { return m_revealIndex; }

    // ---- the reveal of a new show, after a show that opened one: a chain of timed steps, each
    // started by the end of the previous effect. A highlight grows from its own place over the
    // drawer, sparkles, changes its look and shrinks back; the drawer closes over the prizes of
    // the show just played; four picture animations of the new show follow (the third one's end
    // selects the new show) and a help bubble is shown for a while. The steps change nothing of
    // the buttons: the panel's buttons keep working while it runs.
    enum class RevealStep : std::int32_t {
        None,
        Waiting,  // the delay after the refresh
        Growing,
        Sparkling,
        Shrinking,
        Closing,  // the drawer closes, then a short pause
        FirstPause,
        FirstPicture,
        SecondPicture,
        SecondPause,
        ThirdPicture,
        LastPicture,  // the last animation and the help bubble
    };
    RevealStep revealStep() const { return m_revealStep.load(); }
    // Stops a running reveal: its effects stop, the highlight and the pictures are hidden, and so
    // is the help bubble it showed.
    void stopReveal();
    // The steps, as the effects' ends call them; a step whose time has gone (the reveal stopped
    // or moved on) does nothing.
    void revealGrow();  // posted: the delay's end
    void revealSparkle();  // direct: the grow's end
    void revealShrink();  // direct: the sparkle's end
    void revealCloseDrawer();  // posted: the shrink's end
    void revealPauseOver();  // posted: the end of each pause
    void revealSecondPicture();  // posted: the first picture's end
    void revealSecondPause();  // posted: the second picture's end
    void revealLastPicture();  // posted: the third picture's end
    // The hide steps.
    void hideFirstPicture();  // direct
    void hideSecondPicture();  // direct
    void hideThirdPicture();  // posted
    void hideRevealHelp();  // posted: the help's time is up; the reveal is over
    bool isRevealHelpShown() const { return m_revealHelpShown; }
    // The help bubble goes (it stands only over the show panel); the reveal runs on.
    void hideRevealHelpBubble();
    // Where the help bubble stands (screen coordinates of its top-left corner).
    static constexpr FPoint k_revealHelpSpot{470, 0};
    // The details drawer: open at (0, 0), closed at (its width, 0) and then hidden. From the
    // toggle the move takes 500 ms, from a show's selection none.
    void setDrawerOpen(bool open, bool animated);
    bool isDrawerOpen() const { return m_drawerOpen; }
    // The toggle's look (one of the layout's three toggle images).
    std::int32_t toggleLook() const { return m_toggleLook; }
    bool isPlayGlowing() const { return m_playGlowing; }
    // Shows or hides the badge area's five badges; shown, they fade out and back in a loop of
    // 750 ms steps; hidden, both fades stop.
    void setBadgesVisible(bool visible);
    bool areBadgesGlowing() const { return m_badgesGlowing; }
    // While they glow: whether they are fading out (else back in).
    bool areBadgesFadingOut() const { return m_badgeFades[0]->isRunning(); }
    static constexpr std::int32_t k_glowPeriodMs = 1000;
    static constexpr std::int32_t k_glowMinAlpha = 100;
    static constexpr std::int32_t k_badgeFadeMs = 750;
    static constexpr std::int32_t k_revealDelayMs = 1000;
    static constexpr std::int32_t k_highlightMs = 500;
    static constexpr std::int32_t k_sparkleMs = 800;
    static constexpr std::int32_t k_drawerPauseMs = 200;
    static constexpr std::int32_t k_firstPauseMs = 1000;
    static constexpr std::int32_t k_secondPauseMs = 1200;
    // The four picture animations' lengths.
    static constexpr std::int32_t k_revealPictureMs[4] = {2500, 1500, 2000, 1500};
    static constexpr std::int32_t k_revealHelpMs = 6000;
    // Proposes the default name followed by the first number no used profile has, in capitals as
    // the name field shows it: always a name that Create accepts (while a number is left).
    void proposeDefaultName();
    // The name field shows `name`, the caret after it.
    void proposeName(const FString& name);
    // The name a new profile takes from the name field's text: without trailing blanks, a run of
    // blanks as one.
    static FString profileNameOf(const FString& typed);
    // True when a used profile's name is the same as `name` to the player's eye: in capitals
    // (as names are shown), without trailing blanks, a run of blanks as one.
    bool isNameTaken(const FString& name) const;
    void showProfileInfo(GSPlayerProfile* profile);
    // The current profile's figure in the preview (unless it stands there) and its name and
    // winnings in the information box.
    void showCurrentProfile();
    // Builds the description in the preview (slot 0) unless the preview shows it already: the
    // spinner shows and key input is held while a 50 ms delay lets it draw, then the figure is
    // rebuilt.
    void previewAvatar(const AvatarVisualRecord& description);
    // The look of the profile in `slot` in the preview, as previewAvatar; the look then belongs to
    // that profile, and only that profile takes it back (Done, the editor's choices).
    void previewProfile(std::int32_t slot);
    // The slot of the profile whose look the preview holds; -1 for any other look.
    std::int32_t previewSlot() const { return m_previewSlot; }
    void rebuildPreviewAvatar();
    // The chosen attitude's kit onto the figure, where the kit delay ends (once per choice).
    void applyAnimationKit();
    // The kit change still waiting for its delay, applied at once (nothing when none waits).
    void finishPendingKit();
    // Lets go of the input hold the spinner took, unless a look or a kit still waits.
    void endInputBlock();
    // The head icon named after the description's head and hairstyle; the default icon when the
    // set has none.
    FImageRef headThumbnailFor(const AvatarVisualRecord& description) const;
    // The icon of an item's part file; the default icon when the set has none.
    FImageRef itemIconFor(const std::string& path, std::int32_t category) const;
    // The names the icons are looked up by.
    static std::string itemIconName(const std::string& path, std::int32_t category);
    static std::string headThumbnailName(bool male, std::int32_t headNumber, const std::string& hairPath);
    // The part file of a category's item in the look's base avatar; empty when it has none.
    static std::string optionPath(const AvatarVisualRecord& look, std::int32_t category, std::int32_t id);
    // The unlock value of a code word (the whole text, exactly); -1 for any other text.
    static std::int32_t unlockValueOf(const FString& text);
    // The description the preview shows, or is about to show.
    const AvatarVisualRecord& previewDescription() const { return m_previewDescription; }
    const std::vector<std::int32_t>& shownOptionIds() const { return m_shownOptionIds; }
    bool isSpinning() const { return m_spinning; }
    // Bonus items of the gender (0 female, 1 male) by category rank; empty until first listed.
    const std::vector<std::vector<std::int32_t>>& bonusList(std::int32_t gender) const {
        return m_bonusLists[static_cast<std::size_t>(gender)];
    }

    bool isBusy() const { return m_busy; }
    Panel currentPanel() const { return m_current; }
    Panel previousPanel() const { return m_previous; }
    std::int32_t selectedShow() const { return m_selectedShow; }
    std::int32_t selectedLook() const { return m_selectedLook; }
    std::int32_t clickCount() const { return m_clicks; }
    // The menu's music: the sound director plays it from every activation on; the show fades it
    // out when its first round starts.
    FMusicAsset* menuMusic() const { return m_menuMusic.get(); }
    const FSharedPtr<FSoundAsset>& clickSound(std::size_t i) const { return m_clickSounds[i]; }
    MenuAvatarScene* preview() const;
    AGAvatar* previewFigure() const { return m_previewAvatar; }
    FSceneObject2D* menuObject(std::int32_t keyedIndex) const;
    FButtonWidget* menuButton(std::int32_t keyedIndex) const;
    FSceneGroup2D* panelWidget(Panel panel) const;
    FSharedPtr<FString> menuText(std::int32_t textId) const;

    // The sum of the profile's high scores over the shows it has reached.
    static std::int64_t profileTotalWinnings(const GSPlayerProfile& profile);

    // The categories of the editor's five tabs and the attitude kits (female, male).
    static constexpr std::int32_t k_categoryList[5] = {4, 5, 6, 7, 8};
    static constexpr const char* k_kitLists[2][4] = {
        {"Kit_GMR_ChF_AtP0000.xml", "Kit_GMR_ChF_AtShy0000.xml", "Kit_GMR_ChF_AtN0000.xml", "Kit_GMR_ChF_AtR0000.xml"},
        {"Kit_GMR_ChM_AtP0000.xml", "Kit_GMR_ChM_AtShy0000.xml", "Kit_GMR_ChM_AtN0000.xml", "Kit_GMR_ChM_AtR0000.xml"}};
    static constexpr std::int32_t k_previewDelayMs = 50;
    static constexpr std::int32_t k_spinnerFrameMs = 100;

private:
    void startSpinner();
    void stopSpinner();
    void postEndInputBlock();
    void takeFigureLook(const AvatarAssembly& figure);
    // The preview's look into the current profile, which is saved, when the look was taken from
    // that profile; false (nothing stored) otherwise.
    bool storePreviewLook();
    // The attitude buttons: in the footer row in the editor, higher up in the wizard.
    void placeAttitudes(bool shown, bool inEditor);
    void fillBonusLists(std::int32_t unlock, bool male);
    void enableProfileButtons();
    void enablePreviousPlayer();
    std::optional<AvatarVisualRecord> playerLook(std::int32_t source, std::int32_t index) const;
    // The number of used slots before the slot.
    static std::int32_t usedIndexOfSlot(std::int32_t slot);
    // The panel that slid out has gone (its mover's end, posted): the next one slides in.
    void onSlideOutDone();
    // The current panel is made ready and slides in; its slide counts from `from` (the slide
    // out's end on the frame clock) when one came before it.
    void slideInPanel(std::optional<std::int32_t> from);
    void onSlideInDone();
    void openNewProfileList();
    void deleteCurrentProfile();
    void setPanelButtonsEnabled(Panel panel);
    void showDecorationsFor(Panel panel);
    void park(FSceneGroup2D* panel);
    void enableMainButtons(bool enabled);
    void showBadgeArea(bool shown);
    void onBadgesFaded();
    void onBadgesLit();
    void onDrawerMoved();
    void setToggleLook(std::int32_t image);
    void setPlayGlow(bool on);
    void enablePlayerCountButtons(bool enabled);
    void startShow(std::int32_t showNumber);
    void showHeads(const std::vector<AvatarVisualRecord>& looks);
    void setText(std::int32_t keyedIndex, const FSharedPtr<FString>& text);
    void setShown(std::int32_t keyedIndex, bool shown);
    std::vector<AvatarVisualRecord> usedProfileLooks() const;
    static GMRGameModel* gameModel();

    // Set on the application thread; the end of a slide clears it where the effect ends.
    std::atomic<bool> m_busy{false};
    Panel m_current = Panel::None;
    Panel m_previous = Panel::None;
    void (MainMenuScreen::*m_pendingAction)() = nullptr;
    FSharedPtr<FScrollEffect2D> m_panelMover;
    startup::EndHandler m_slideOutDone;
    startup::EndHandler m_slideInDone;
    startup::EndHandler m_previewDone;
    startup::EndHandler m_kitDone;
    // The reveal.
    void buildReveal();
    void playRevealSound(std::int32_t k);
    // The direct steps' sounds, played by jobs on the application thread (where the sound
    // director is used).
    void playSparkleSound() { playRevealSound(1); }
    void playShrinkSound() { playRevealSound(2); }
    // Shows reveal picture k over the new show's button and runs its animation.
    void startRevealPicture(std::int32_t k);
    void hideRevealPicture(std::int32_t k);
    void showPrizes(bool shown);
    // Moves the step on from `from` to `to`; false when the reveal is not at `from`.
    bool advanceReveal(RevealStep from, RevealStep to);
    FImageRef menuPicture(std::int32_t id) const;
    std::int32_t m_revealIndex = -1;
    std::atomic<RevealStep> m_revealStep{RevealStep::None};
    FSharedPtr<FDelayEffect2D> m_revealDelay;
    FSharedPtr<FDelayEffect2D> m_revealPause;
    FSharedPtr<FDelayEffect2D> m_revealHelpTimer;
    FSharedPtr<FRectTweenEffect2D> m_highlightGrow;
    FSharedPtr<FRectTweenEffect2D> m_highlightShrink;
    FSharedPtr<FFrameSequenceEffect2D> m_highlightFrames;
    std::unique_ptr<PictureFrames> m_sparkle;
    FSharedPtr<FFrameSequenceEffect2D> m_pictureEffects[4];
    std::unique_ptr<PictureFrames> m_pictureFrames[4];
    // The ten reveal steps and the four hide steps, as end handlers.
    std::vector<startup::EndHandler> m_revealHandlers;
    startup::EndHandler m_sparkleSound;  // posted
    startup::EndHandler m_shrinkSound;  // posted
    FRect m_highlightHome;  // the highlight's own rectangle
    FRect m_prizeAnchors[2];  // the prize icons' places
    FRect m_pictureHomes[4];  // the pictures' rectangles as the screen file gives them
    bool m_revealHelpShown = false;
    FSharedPtr<FScrollEffect2D> m_drawerMover;
    startup::EndHandler m_drawerMoved;
    // Read where the effects end, which may be another thread.
    std::atomic<bool> m_drawerOpen{true};
    std::int32_t m_toggleLook = 0;
    FSharedPtr<FBlinkEffect2D> m_playPulse;
    bool m_playGlowing = false;
    FSharedPtr<FFadeEffect2D> m_badgeFades[2];  // out, then back in
    startup::EndHandler m_badgesFaded;
    startup::EndHandler m_badgesLit;
    std::atomic<bool> m_badgesGlowing{false};
    FSharedPtr<FSoundAsset> m_clickSounds[2];
    FSharedPtr<FMusicAsset> m_menuMusic;
    bool m_firstActivation = true;
    FSharedPtr<NineSliceFrame> m_frames[2];
    AGAvatar* m_previewAvatar = nullptr;
    AvatarVisualRecord m_previewDescription;
    std::int32_t m_previewSlot = -1;
    std::int32_t m_selectedShow = -1;
    std::int32_t m_reachedShows = 0;
    std::int32_t m_selectedLook = 0;
    std::int32_t m_clicks = 0;
    FButtonWidget::ClickDelegate* m_selectShow = nullptr;

    // The editor.
    AvatarVisualRecord m_pendingDescription;
    bool m_rebuildPending = false;
    std::vector<std::int32_t> m_shownOptionIds;
    std::int32_t m_chosenKit = 0;
    // An attitude chosen whose kit the delay has not applied yet.
    bool m_kitPending = false;
    std::vector<std::vector<std::int32_t>> m_bonusLists[2];
    FSharedPtr<FDelayEffect2D> m_previewDelay;
    FSharedPtr<FDelayEffect2D> m_kitDelay;
    bool m_spinning = false;
    // Whether the preview's frame update stands still (a pop-up message is queued).
    bool m_previewHeld = false;
    void holdPreview(bool held);
    std::int32_t m_spinnerMs = 0;
    // Mode 3: the looks of the players chosen so far, in choosing order; where the next
    // player's look comes from (0 a used profile, 1 a guest look) and its index there.
    std::vector<AvatarVisualRecord> m_chosenPlayers;
    std::int32_t m_nextSource = 1;
    std::int32_t m_nextIndex = 0;
};
