// ProfileMenuScreen: the player-profile part of the menus, between the profile menu's layout
// (folder 7) and the main menu. It owns a grid list of 12 entries, the on-screen keyboard that
// types into the name field, a nine-slice frame behind both, and folder 7's step and tab buttons.
//
// Four modes: 0 the new-profile wizard (look, attitude, name, finish), 1 the look editor (five
// item categories and a name tab), 2 the profile choice (with New and Delete), 3 the player
// choice of a local show (saved profiles on tab 0, preset looks on tab 1). The layer decides
// which panels show, which buttons are enabled, what a pick means in each mode and the rules of
// the name field; what the list shows and what a pick finally does belong to the subclass,
// reached through the hook operations, whose bodies here are empty. The class is abstract:
// finishWizard has no body.
//
// A handled pick or attitude choice disarms input until two jobs posted one after the other
// to the application thread have run: the first flushes the call queue (so the pick's scene
// changes are applied), the second re-arms. Picks that arrive meanwhile are ignored.
//
// Threads: the application thread; widgets change through the owner-thread twins.
#pragma once

#include "Agnostic/Screens/Menus/ProfileMenuLayout.h"
#include "Agnostic/Screens/Widgets/KeyboardWidget.h"
#include "Agnostic/Screens/Widgets/MenuListWidget.h"
#include "Graph/FTextWidget.h"
#include "Graph/NineSliceFrame.h"

#include <cstdint>
#include <vector>

class ProfileMenuScreen : public layouts::ProfileMenuLayout, public MenuListOwner, public KeyboardOwner {
public:
    // The modes.
    static constexpr std::int32_t k_modeNewProfile = 0;
    static constexpr std::int32_t k_modeEditor = 1;
    static constexpr std::int32_t k_modeProfiles = 2;
    static constexpr std::int32_t k_modePlayers = 3;
    // The wizard's steps (mode 0).
    static constexpr std::int32_t k_stepLook = 0;
    static constexpr std::int32_t k_stepAttitude = 1;
    static constexpr std::int32_t k_stepName = 2;
    static constexpr std::int32_t k_stepFinish = 3;
    // The look editor's name tab (mode 1).
    static constexpr std::int32_t k_nameTab = 5;

    // A list entry chosen on a tab (step) of mode 3.
    struct Pick {
        std::int32_t step;
        std::int32_t entryIndex;
        bool operator==(const Pick&) const = default;
    };

    ProfileMenuScreen();
    ~ProfileMenuScreen() override;

    // The screen's own pointer-move handling, then the list's and the keyboard's hover steps.
    void onPointerMove(std::int32_t device, const FPoint& position) override;
    // The name field's rules: letters only while empty, letters and spaces after; capitals.
    using FScreen::update;
    void update(std::int32_t elapsedMs) override;
    // The interactive screen's activation, then buildMenu.
    void onActivate() override;

    // Button operations of folder 7 that this layer gives a body.
    void previousStep(FButtonWidget* button) override;
    void nextStep(FButtonWidget* button) override;
    // Mode 1's name confirmation: hides the keyboard and shows the list again; the main menu
    // replaces it (its code words).
    void confirmName(FButtonWidget* button) override;
    void showFirstTab(FButtonWidget* button) override;
    void showSecondTab(FButtonWidget* button) override;

    // ---- the mode operations, in the order the subclass overrides them
    virtual void showListPanel();  // wizard step 0: the looks
    virtual void showAttitudePanel();  // wizard step 1
    virtual void showNameEntryPanel();  // wizard step 2
    virtual void showCategory(std::int32_t index);  // mode 1, item category 0 to 4
    virtual void showNameTab();  // mode 1, the sixth tab
    virtual void showProfileManagement();  // mode 2, with New and Delete
    virtual void showSlotList();  // mode 3, tab 0
    virtual void showSlotChoice();  // mode 3, tab 1
    // The end of the wizard: the subclass creates the profile; false keeps the name step.
    virtual bool finishWizard() = 0;
    // Hooks, empty here: a pick in mode 1 on a category tab (0 to 4, the step says which);
    // attitude button `index` chosen; a pick in mode 0 (the body here binds the list's selection
    // to onListPick again); a pick in mode 2; in mode 3 on tab 0 and on tab 1; a pick while
    // onNameTabPick handles the list.
    virtual void onEditorItemPicked(std::int32_t index);
    virtual void onAttitudeChosen(std::int32_t index);
    virtual void onLookPicked(std::int32_t index, std::int32_t step);
    virtual void onProfilePicked(std::int32_t index);
    virtual void onPlayerProfilePicked(std::int32_t index);
    virtual void onPlayerPresetPicked(std::int32_t index);
    virtual void onNameTabItemPicked(std::int32_t index);
    // Empties the recorded picks and gives every entry its normal look.
    virtual void clearRecordedSelections();
    // onNameTabPick with the button of entry `index`.
    virtual void pickNameTabEntry(std::int32_t index);
    virtual void onNameTabPick(FButtonWidget* button);
    virtual void enableEntry(std::int32_t index);
    // Picks entry `index` as a click would (the re-arm rule still holds).
    virtual void pickEntry(std::int32_t index);
    // The default list handler.
    virtual void onListPick(FButtonWidget* button);

    // ---- operations the subclass calls
    void setMode(std::int32_t mode);
    // Builds the list's entries and the keyboard (once) and binds the list, tab and attitude
    // buttons again.
    void buildMenu();
    // Appends the pending pick to the recorded picks.
    void recordSelection();
    // Removes the last recorded pick and returns it ({0, 0} when there is none).
    Pick popRecordedSelection();
    // Mode 3: the entries recorded on the current tab show their badge and lose their button.
    void highlightRecordedEntries();
    // The smallest entry not recorded on the current tab; -1 when all 12 are.
    std::int32_t firstFreeEntry() const;
    // Shows entry `index` as the chosen one (its button disabled, the others enabled unless
    // badged) without running a hook.
    void markEntry(std::int32_t index);
    // The main menu's names for operations of this layer. A subclass overrides the virtual
    // operation itself: finishWizard (confirmNewProfile), onAttitudeChosen (onKitSelected),
    // confirmName (checkUnlockCode), showAttitudePanel (showConfirmPanel), showCategory
    // (selectEntry), showNameTab (resetNameEntry), onLookPicked (onLookSelected), onProfilePicked
    // (onProfileSelected), onPlayerProfilePicked (onPlayerProfileSelected), onPlayerPresetPicked
    // (onPlayerLookSelected), onEditorItemPicked (bindListSelection), onNameTabItemPicked
    // (onBonusItemSelected). The calls below reach the overrides.
    void reset() { clearRecordedSelections(); }
    bool confirmNewProfile() { return finishWizard(); }
    void onKitSelected(std::int32_t index) { onAttitudeChosen(index); }
    void checkUnlockCode() { confirmName(nullptr); }

    // The text with the letters a to z made capitals (the name field's rule).
    static FString toCapitals(const FString& text);

    std::int32_t mode() const { return m_mode; }
    std::int32_t previousMode() const { return m_previousMode; }
    std::int32_t step() const { return m_step; }
    std::int32_t chosenAttitude() const { return m_chosenAttitude; }
    bool isInputArmed() const { return m_inputArmed; }
    const std::vector<Pick>& recordedPicks() const { return m_recordedPicks; }
    const FSharedPtr<NineSliceFrame>& backgroundFrame() const { return m_frame; }

    MenuListWidget* list() const;
    KeyboardWidget* keyboard() const;
    FTextEntryWidget* nameField() const;
    FTextWidget* caption() const;
    FButtonWidget* button(std::int32_t keyedIndex) const;
    FSceneObject2D* keyedObject(std::int32_t keyedIndex) const;

    // ---- the templates the list and the keyboard copy
    FRect menuFirstEntryRect() override;
    FPoint menuCellPitch() override;
    const FButtonWidget* menuEntryButtonTemplate() override;
    const FImageWidget* menuEntryImageTemplate() override;
    const FImageWidget* menuCellFrameTemplate() override;
    FImageRef menuCategoryFrame(std::int32_t index) override;
    const FButtonWidget* keyboardLetterTemplate() override;
    const FButtonWidget* keyboardIconTemplate() override;
    const FButtonWidget* keyboardSpaceTemplate() override;
    FPoint keyboardKeyPitch() override;
    FPoint keyboardSecondRowAnchor() override;
    std::int32_t keyboardKeyShift() override;
    const FImageWidget* keyboardKeyIcon() override;
    FTextEntryWidget* keyboardNameField() override;
    FButtonWidget* keyboardNextButton() override;
    void keyboardFocus(FSceneObject2D* field) override;

    // ---- message boxes: the answers of the interactive screen, then the name field gets the
    // keys back when no box is left up and the box took them from the name entry
    void onFocusChanged(FSceneObject2D* focus) override;
    void onMessageDone(std::int32_t kind) override;
    void onMessageCancel() override;
    void onSeatInputChanged(std::int32_t device, bool allPresent) override;

private:
    // The focus goes to the name field when no box is up, a box took the keys from the name
    // entry and the field stands with the keyboard.
    void giveNameFieldTheKeys();
    // The name field or the name entry's own buttons held the keys when the boxes took them.
    bool m_nameEntryHadKeys = false;

protected:
    // The subclass fills it before it calls recordSelection.
    Pick m_pendingPick{0, 0};
    // Read and written only by the subclass.
    bool m_subclassFlag = false;
    // The subclass's sub-mode change in mode 3 (0 the profiles, 1 the guest looks).
    void setStep(std::int32_t step) { m_step = step; }
    // Shows or hides the on-screen keyboard with the name field it types into.
    void showKeyboard(bool shown);

private:
    // The keyed object's rectangle (empty when the folder lacks it), and an image widget of it.
    FRect keyedRect(std::int32_t keyedIndex) const;
    const FImageWidget* imageWidget(std::int32_t keyedIndex) const;
    // A wizard step's caption, Back, Next's caption, focus and the one panel it shows.
    void showWizardStep(std::int32_t step);
    void resetEditorTabs();
    void releaseAttitudeChoice();
    void dispatchPick(std::int32_t index);
    // Resets the entry's effects and disables its button; every other entry's button is enabled
    // unless its badge shows.
    void chooseEntry(std::int32_t index);
    void enableAllEntries();
    void rearmInput();
    void flushForRearm();
    void armInput() { m_inputArmed = true; }
    void onEditorTab(FButtonWidget* button);
    void onAttitudeButton(FButtonWidget* button);
    void onNameEntered(FTextEntryWidget* field, const FString& text);
    void setCaptionText(std::int32_t textId);
    void setNextCaption(std::int32_t textId);
    FSharedPtr<FString> folderText(std::int32_t textId) const;
    bool captionShows(std::int32_t textId) const;
    void layOutOn(std::int32_t listArea);
    void showButtons(bool newAndDelete);
    static void setVisible(FSceneObject2D* object, bool visible);
    static void setEnabled(FButtonWidget* button, bool enabled);

    std::int32_t m_mode = 0;
    std::int32_t m_previousMode = 0;
    std::vector<Pick> m_recordedPicks;
    FTextEntryWidget::EnteredListener m_enterDelegate;
    std::int32_t m_step = 0;
    FSharedPtr<NineSliceFrame> m_frame;
    std::int32_t m_chosenAttitude = -1;
    bool m_inputArmed = true;
    // The text the caption shows now (an id of folder 7, 0 for none).
    std::int32_t m_captionText = 0;
};
