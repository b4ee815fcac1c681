/*
 * Runs the profile menu in four modes that share one entry list, one keyboard with its name field
 * and one caption. setMode() hides the old panels, lays the list out on the new mode's area and
 * hands over to that mode's show method. Most list clicks go through onListPick() to
 * dispatchPick(), which chooses a hook from m_mode and m_step; the editor's name tab puts
 * onNameTabPick() in its place. m_inputArmed is closed while a pick is handled and opens again
 * through jobs posted to the application. onActivate() must have built the list and the keyboard
 * before the modes can fill them.
 */
#include "ProfileMenuScreen.h"

#include "Agnostic/Model/ProfileManager.h"
#include "Agnostic/Screens/Interactive/InteractiveHost.h"
#include "Agnostic/Screens/Interactive/LayoutObjects.h"
#include "Agnostic/Catalogue/ProfileMenuObjects.h"
#include "Agnostic/Screens/Widgets/WidgetHandles.h"
#include "Modules/Core/FApplicationService.h"
#include "Modules/Core/FBoundCall.h"
#include "Utilities/FCallOnOwnerThread.h"
#include "Utilities/FCallQueueService.h"

namespace pm = layouts::profilemenu;
using interactive::imageOf;
using interactive::textOf;
using interactive::widgetOf;

namespace {

// The name field's allowed characters while it is empty: no leading space.
constexpr const char* k_firstCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// What setMode() needs to know of a mode: the caption is a text id for folderText(), while the
// panel and the list area are indices for keyedObject(). The two kinds of number are not
// interchangeable.
struct ModeRow {
    std::int32_t caption;  // 0: the wizard sets its caption per step
    std::int32_t panel;
    std::int32_t listArea;
};
// Indexed by the mode number, so the rows must keep the order of the k_mode constants. The last
// two rows share a panel and a list area. The third row uses the same caption text as the wizard's
// look step, so the caption alone does not tell those two states apart.
constexpr ModeRow k_modes[4] = {
    {0, pm::k_newProfilePanel, pm::k_listAreaNewProfile},
    {pm::k_textEditor, pm::k_editorPanel, pm::k_listAreaEditor},
    {pm::k_textLookStep, pm::k_profilesPanel, pm::k_listAreaProfiles},
    {pm::k_textPlayerChoice, pm::k_profilesPanel, pm::k_listAreaProfiles},
};
// Each distinct panel of k_modes once. A panel added to that table must be added here too, or it
// would stay visible when its mode is left.
constexpr std::int32_t k_modePanels[3] = {pm::k_newProfilePanel, pm::k_profilesPanel, pm::k_editorPanel};

FPoint sizeOf(const FRect& rect) { return {rect.width(), rect.height()}; }

// Only the letters a to z become capitals.
FString toUpperAscii(const FString& text) {
    FString out(text);
    // Shifts a letter by its distance from a: b is 98, and 98 - 97 + 65 gives 66, which is B.
    // Digits, spaces and accented letters fall outside the range and stay as they are.
    for (char16_t& c : out)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return out;
}

}  // namespace

// Adds the two things the layout folder does not supply: the stretched frame behind the list and
// the listener for a name entered in the field. Entries, keys and the shared click handlers wait
// for buildMenu().
ProfileMenuScreen::ProfileMenuScreen() {
    const FDelegate<void(FTextEntryWidget*, const FString&)>* entered =
        makeMemberDelegate(this, &ProfileMenuScreen::onNameEntered);
    m_enterDelegate = makeSharedDelegate(entered);
    freeDelegate(entered);

    // The pieces have consecutive ids, so their order in the folder must match the piece order of
    // NineSliceFrame.
    NineSliceFrame::Images pieces;
    for (int k = 0; k < NineSliceFrame::k_pieceCount; ++k)
        pieces[static_cast<std::size_t>(k)] = imageOf(sharedObject(pm::k_firstBackgroundPiece + k));
    const FSceneObject2D* listWidget = keyedObject(pm::k_list);
    // Only a starting size, zero when there is no list; layOutOn() fits the frame to the list area
    // of each mode.
    const FPoint size = listWidget ? listWidget->getSize() : FPoint{};
    m_frame = makeSharedPtr<NineSliceFrame>(pieces, FRect{0, 0, size.x, size.y});
    // If the keyed object is missing or is no group, the cast gives null: m_frame still exists and
    // can be laid out, but it has no parent here.
    if (auto* group = dynamic_cast<FSceneGroup2D*>(keyedObject(pm::k_panelGroup))) {
        const FSceneObject2DRef frame = shareAs<FSceneObject2D>(m_frame);
        group->addChild(frame);
        // Drawn beneath the keyboard.
        if (FSceneObject2D* keys = keyedObject(pm::k_keyboard); keys && keys->getParent() == group)
            if (marshalCall(group, &FSceneGroup2D::moveChildBefore, frame, group->findChild(keys)))
                requestCallQueueFlush();
    }
    if (FTextEntryWidget* field = nameField()) field->addEnteredListener(m_enterDelegate);
}

// Takes back what the constructor set up. The listener's target has to be destroyed before
// m_enterDelegate is cleared, because that member is the way to reach its holder.
ProfileMenuScreen::~ProfileMenuScreen() {
    m_frame = {};
    // The name field keeps its copy of the listener: it must no longer reach this screen.
    if (!m_enterDelegate.isNull()) m_enterDelegate.holder()->destroyObjectForAll();
    m_enterDelegate = {};
    m_recordedPicks.clear();
}

FString ProfileMenuScreen::toCapitals(const FString& text) { return toUpperAscii(text); }

// ---- objects of the layout

FSceneObject2D* ProfileMenuScreen::keyedObject(std::int32_t keyedIndex) const {
    // The index is not range-checked, so pass one of the pm::k_ object constants. The result can
    // be null, and callers test it.
    return m_profileLayout.keyed[static_cast<std::size_t>(keyedIndex)].get();
}

FButtonWidget* ProfileMenuScreen::button(std::int32_t keyedIndex) const {
    return widgetOf<FButtonWidget>(m_profileLayout.keyed[static_cast<std::size_t>(keyedIndex)]);
}

MenuListWidget* ProfileMenuScreen::list() const { return widgetOf<MenuListWidget>(m_profileLayout.keyed[pm::k_list]); }

KeyboardWidget* ProfileMenuScreen::keyboard() const {
    return widgetOf<KeyboardWidget>(m_profileLayout.keyed[pm::k_keyboard]);
}

FTextEntryWidget* ProfileMenuScreen::nameField() const {
    return widgetOf<FTextEntryWidget>(m_profileLayout.keyed[pm::k_nameField]);
}

FTextWidget* ProfileMenuScreen::caption() const { return widgetOf<FTextWidget>(m_profileLayout.keyed[pm::k_caption]); }

// Searches this layout's folder by object id, not by keyed index, so it takes the pm::k_text
// constants.
FSharedPtr<FString> ProfileMenuScreen::folderText(std::int32_t textId) const {
    return textOf(interactive::objectById(layouts::catalogueFolder(k_folder), m_profileLayout.ids, textId));
}

// Accepts null, which lets callers pass the result of a lookup straight in.
void ProfileMenuScreen::setVisible(FSceneObject2D* object, bool visible) {
    if (object) object->setVisibleOnOwnerThread(visible);
}

void ProfileMenuScreen::setEnabled(FButtonWidget* button, bool enabled) {
    if (button) button->setEnabledOnOwnerThread(enabled);
}

void ProfileMenuScreen::setCaptionText(std::int32_t textId) {
    // Remembered even when there is no caption widget. onNameEntered() and giveNameFieldTheKeys()
    // decide by this id, so a caption set around this method would mislead them.
    m_captionText = textId;
    if (FTextWidget* label = caption()) label->setTextOnOwnerThread(folderText(textId));
}

void ProfileMenuScreen::setNextCaption(std::int32_t textId) {
    // The button's caption is changed through a marshalled call, unlike the direct owner-thread
    // setters nearby, and a flush is requested when marshalCall() returns true.
    if (FButtonWidget* next = button(pm::k_nextButton))
        if (marshalCall(next, &FButtonWidget::setCaption, folderText(textId))) requestCallQueueFlush();
}

// Compares the remembered id, not the displayed text, so the language makes no difference.
bool ProfileMenuScreen::captionShows(std::int32_t textId) const { return m_captionText == textId; }

// ---- templates

FRect ProfileMenuScreen::keyedRect(std::int32_t keyedIndex) const {
    // A missing object gives an empty rectangle, so pitches and anchors taken from it become zero.
    const FSceneObject2D* object = keyedObject(keyedIndex);
    return object ? object->getRect() : FRect{};
}

const FImageWidget* ProfileMenuScreen::imageWidget(std::int32_t keyedIndex) const {
    return widgetOf<FImageWidget>(m_profileLayout.keyed[static_cast<std::size_t>(keyedIndex)]);
}

FRect ProfileMenuScreen::menuFirstEntryRect() { return keyedRect(pm::k_firstEntryRect); }

// The template object is used as a ruler: its width is the step between columns and its height the
// step between rows.
FPoint ProfileMenuScreen::menuCellPitch() { return sizeOf(keyedRect(pm::k_cellPitch)); }

const FButtonWidget* ProfileMenuScreen::menuEntryButtonTemplate() { return button(pm::k_entryButtonTemplate); }
const FImageWidget* ProfileMenuScreen::menuEntryImageTemplate() { return imageWidget(pm::k_entryImage); }
const FImageWidget* ProfileMenuScreen::menuCellFrameTemplate() { return imageWidget(pm::k_cellFrame); }

// An index outside 0 to k_categoryFrameCount - 1 gives an empty image. The frames lie in the
// assets folder, so the search uses that folder's ids and not those of m_profileLayout.
FImageRef ProfileMenuScreen::menuCategoryFrame(std::int32_t index) {
    if (index < 0 || index >= pm::k_categoryFrameCount) return {};
    return imageOf(interactive::objectById(layouts::catalogueFolder(pm::k_assetsFolder), ProfileMenuAssets::m_set.ids,
                                           pm::k_firstCategoryFrame + index));
}

const FButtonWidget* ProfileMenuScreen::keyboardLetterTemplate() { return button(pm::k_letterKeyTemplate); }
const FButtonWidget* ProfileMenuScreen::keyboardIconTemplate() { return button(pm::k_iconKeyTemplate); }
const FButtonWidget* ProfileMenuScreen::keyboardSpaceTemplate() { return button(pm::k_spaceKeyTemplate); }
FPoint ProfileMenuScreen::keyboardKeyPitch() { return sizeOf(keyedRect(pm::k_keyPitch)); }
// Only the top left corner of the object counts here, while the pitch above uses only its size and
// the shift below only its width.
FPoint ProfileMenuScreen::keyboardSecondRowAnchor() {
    return FPoint{keyedRect(pm::k_secondRowAnchor).left, keyedRect(pm::k_secondRowAnchor).top};
}
std::int32_t ProfileMenuScreen::keyboardKeyShift() { return keyedRect(pm::k_keyShift).width(); }
const FImageWidget* ProfileMenuScreen::keyboardKeyIcon() { return imageWidget(pm::k_keyIcon); }
FTextEntryWidget* ProfileMenuScreen::keyboardNameField() { return nameField(); }
FButtonWidget* ProfileMenuScreen::keyboardNextButton() { return button(pm::k_nextButton); }
void ProfileMenuScreen::keyboardFocus(FSceneObject2D* field) { setFocus(field); }

// ---- activation, frames and pointer

void ProfileMenuScreen::onActivate() {
    // The base is activated first, then the widgets are built; this happens on each activation,
    // not once in the constructor.
    layouts::ProfileMenuLayout::onActivate();
    buildMenu();
}

void ProfileMenuScreen::onPointerMove(std::int32_t device, const FPoint& position) {
    layouts::ProfileMenuLayout::onPointerMove(device, position);
    if (MenuListWidget* entries = list()) entries->updateHover();
    if (KeyboardWidget* keys = keyboard()) keys->updateHover();
}

// Polls the name field on each update, whether the text came from the screen keyboard or from
// elsewhere. The allowed characters follow the text found now, so they change at the first update
// after the field is filled or emptied.
void ProfileMenuScreen::update(std::int32_t elapsedMs) {
    layouts::ProfileMenuLayout::update(elapsedMs);
    FTextEntryWidget* field = nameField();
    if (!field) return;
    const FString text = field->editedText();
    if (text.empty()) {
        field->setAllowedCharacters(FString::fromAscii(k_firstCharacters));
        return;
    }
    field->setAllowedCharacters(FString::fromAscii(KeyboardWidget::k_nameCharacters));
    const FString upper = toUpperAscii(text);
    // Written back only when something changed: Bob becomes BOB once, and the next update finds
    // the two equal and leaves the field alone.
    if (upper != text) field->setText(makeSharedPtr<FString>(upper));
}

// Fills the list and the keyboard, which take their templates and measures from this screen
// through the menu and keyboard methods above, and replaces the generated click operations of the
// editor tabs and attitude buttons.
void ProfileMenuScreen::buildMenu() {
    if (MenuListWidget* entries = list()) {
        entries->buildEntries(this);
        entries->bringToFrontOnOwnerThread();
        entries->setOnSelect(makeMemberDelegate(this, &ProfileMenuScreen::onListPick));
    }
    if (KeyboardWidget* keys = keyboard()) keys->build(this);
    // One delegate serves all the tabs, so onEditorTab() has to find the tab by comparing the
    // clicked button. It is freed only after the last tab has been given it.
    const FButtonWidget::ClickDelegate* tab = makeMemberDelegate(this, &ProfileMenuScreen::onEditorTab);
    for (std::int32_t t = 0; t < pm::k_editorTabCount; ++t)
        if (FButtonWidget* editorTab = button(pm::k_firstEditorTab + t)) {
            editorTab->bringToFrontOnOwnerThread();
            editorTab->setOnClick(tab);
        }
    freeDelegate(tab);
    const FButtonWidget::ClickDelegate* attitude = makeMemberDelegate(this, &ProfileMenuScreen::onAttitudeButton);
    for (std::int32_t a = 0; a < pm::k_attitudeButtonCount; ++a)
        if (FButtonWidget* choice = button(pm::k_firstAttitudeButton + a)) choice->setOnClick(attitude);
    freeDelegate(attitude);
}

// ---- modes

void ProfileMenuScreen::layOutOn(std::int32_t listArea) {
    const FSceneObject2D* area = keyedObject(listArea);
    if (!area) return;
    const FRect rect = area->getRect();
    if (MenuListWidget* entries = list()) entries->setPositionOnOwnerThread({rect.left, rect.top});
    if (m_frame) m_frame->layout(rect);
}

// Switches the menu over in a fixed order: hide, show the new panel and list, reset the tabs,
// store the mode and step, then fill the content. A mode outside the four stops after the hiding
// and leaves m_mode as it was.
void ProfileMenuScreen::setMode(std::int32_t mode) {
    m_previousMode = m_mode;
    for (std::int32_t panel : k_modePanels) setVisible(keyedObject(panel), false);
    showKeyboard(false);
    setVisible(list(), false);
    setVisible(keyedObject(pm::k_playerTabPanel), false);
    // An attitude chosen belongs to the wizard or the editor it was chosen in: left any other way
    // than by its Back or Next, its button would stay disabled into the next visit.
    releaseAttitudeChoice();
    if (mode < k_modeNewProfile || mode > k_modePlayers) return;

    const ModeRow& row = k_modes[mode];
    // The wizard's row holds 0, which is no text to show; showWizardStep() sets the caption for
    // that mode.
    if (mode != k_modeNewProfile) setCaptionText(row.caption);
    if (FSceneObject2D* panel = keyedObject(row.panel)) {
        panel->setVisibleOnOwnerThread(true);
        panel->bringToFrontOnOwnerThread();
    }
    // Raised after the panel, so that bringing the panel forward does not put it over the list.
    if (MenuListWidget* entries = list()) {
        entries->setVisibleOnOwnerThread(true);
        entries->bringToFrontOnOwnerThread();
    }
    layOutOn(row.listArea);
    // Both modes use the same panel, so each must set the second tab button for itself; otherwise
    // it would keep the state of the other.
    if (mode == k_modeProfiles) setVisible(button(pm::k_secondTabButton), false);
    if (mode == k_modePlayers) setVisible(button(pm::k_secondTabButton), true);
    // The reset still sees the mode being left.
    resetEditorTabs();
    // The attitude buttons belong to the wizard's second step and to the editor.
    setVisible(keyedObject(pm::k_attitudePanel), false);
    if (mode != k_modePlayers)
        if (MenuListWidget* entries = list()) entries->setCellFrames(-1);
    // Stored before the switch, because the show methods and the picks that follow belong to the
    // new mode. Mode 3 opens on its second tab, which is step 1; the others start at step 0.
    m_mode = mode;
    m_step = mode == k_modePlayers ? 1 : 0;
    switch (mode) {
        case k_modeNewProfile:
            showListPanel();
            break;
        case k_modeEditor:
            showCategory(0);
            break;
        case k_modeProfiles:
            showProfileManagement();
            break;
        default:
            showSlotChoice();
            break;
    }
}

// Puts the tabs back on the first one. A disabled tab button marks the chosen tab, so tab 0 is
// disabled and the rest are enabled. setMode() runs this for every valid mode, also as a general
// reset of the list, the keyboard and the step.
void ProfileMenuScreen::resetEditorTabs() {
    enableAllEntries();
    setVisible(list(), true);
    showKeyboard(false);
    setVisible(button(pm::k_nameConfirmButton), false);
    m_step = 0;
    for (std::int32_t t = 0; t < pm::k_editorTabCount; ++t) setEnabled(button(pm::k_firstEditorTab + t), t != 0);
    // During setMode() this is true when the editor is being left, not when it is being entered;
    // entering calls showCategory(0) on its own.
    if (m_mode == k_modeEditor) showCategory(0);
}

// Makes the clicked tab the chosen one. The list and keyboard are reset first, because the name
// tab may have left the keyboard up in place of the list.
void ProfileMenuScreen::onEditorTab(FButtonWidget* clicked) {
    enableAllEntries();
    setVisible(list(), true);
    showKeyboard(false);
    setVisible(button(pm::k_nameConfirmButton), false);
    std::int32_t chosen = -1;
    for (std::int32_t t = 0; t < pm::k_editorTabCount; ++t)
        if (button(pm::k_firstEditorTab + t) == clicked) chosen = t;
    // A button that is not one of the tabs leaves the step and the tab states unchanged.
    if (chosen < 0) return;
    // In the editor the step is the tab number, and for the category tabs it is also the category
    // index: tab 2 shows category 2.
    m_step = chosen;
    for (std::int32_t t = 0; t < pm::k_editorTabCount; ++t) setEnabled(button(pm::k_firstEditorTab + t), t != chosen);
    if (chosen == k_nameTab) showNameTab();
    else showCategory(chosen);
}

// ---- the wizard (mode 0)

void ProfileMenuScreen::showWizardStep(std::int32_t step) {
    setCaptionText(step == k_stepLook       ? pm::k_textLookStep
                   : step == k_stepAttitude ? pm::k_textAttitudeStep
                                            : pm::k_textNameStep);
    // The look step is the first, so disabling Back there keeps previousStep() from counting below
    // it.
    setEnabled(button(pm::k_backButton), step != k_stepLook);
    setNextCaption(step == k_stepName ? pm::k_textCreate : pm::k_textNextStep);
    if (step == k_stepName) setFocus(nameField());
    setVisible(list(), step == k_stepLook);
    setVisible(keyedObject(pm::k_attitudePanel), step == k_stepAttitude);
    showKeyboard(step == k_stepName);
}

void ProfileMenuScreen::showListPanel() {
    showWizardStep(k_stepLook);
    if (MenuListWidget* entries = list()) entries->refresh();
}

void ProfileMenuScreen::showAttitudePanel() { showWizardStep(k_stepAttitude); }

void ProfileMenuScreen::showNameEntryPanel() {
    showWizardStep(k_stepName);
    // Backspace and space at their standard places; the keyboard where the list is.
    if (KeyboardWidget* keys = keyboard()) {
        keys->useStandardLayout();
        // The wizard never shows the list and the keyboard together, so the keyboard can take the
        // list's place.
        if (const MenuListWidget* entries = list()) keys->setPositionOnOwnerThread(entries->getPosition());
    }
}

// A chosen attitude is marked by its disabled button, and m_chosenAttitude is -1 when there is
// none. This clears the mark only; the choice itself has already gone to onAttitudeChosen().
void ProfileMenuScreen::releaseAttitudeChoice() {
    if (m_chosenAttitude < 0) return;
    setEnabled(button(pm::k_firstAttitudeButton + m_chosenAttitude), true);
    m_chosenAttitude = -1;
}

// Counts first and then shows the step reached. It is called by the button and by onNameEntered(),
// which passes null, so the argument must stay unused.
void ProfileMenuScreen::nextStep(FButtonWidget*) {
    ++m_step;
    switch (m_step) {
        case k_stepLook:
            showListPanel();
            break;
        case k_stepAttitude:
            showAttitudePanel();
            break;
        case k_stepName:
            showNameEntryPanel();
            break;
        case k_stepFinish:
            releaseAttitudeChoice();
            // When finishWizard() returns false, the count goes back to the name step. Its panel
            // is still on screen, so the name can be changed and the button pressed again.
            if (!finishWizard()) --m_step;
            break;
        default:
            break;
    }
}

void ProfileMenuScreen::previousStep(FButtonWidget*) {
    --m_step;
    switch (m_step) {
        case k_stepLook:
            showListPanel();
            // Going back to the look step drops the attitude mark, while going back from the name
            // to the attitude step keeps it, so the chosen button still shows as chosen.
            releaseAttitudeChoice();
            break;
        case k_stepAttitude:
            showAttitudePanel();
            break;
        case k_stepName:
            showNameEntryPanel();
            break;
        default:
            break;
    }
}

// Works like a set of radio buttons: with attitude 1 chosen and 3 clicked, button 1 is enabled,
// button 3 is disabled and m_chosenAttitude becomes 3. Clicks that arrive before input is armed
// again are dropped.
void ProfileMenuScreen::onAttitudeButton(FButtonWidget* clicked) {
    if (!m_inputArmed) return;
    m_inputArmed = false;
    if (m_chosenAttitude >= 0) setEnabled(button(pm::k_firstAttitudeButton + m_chosenAttitude), true);
    for (std::int32_t a = 0; a < pm::k_attitudeButtonCount; ++a)
        if (FButtonWidget* choice = button(pm::k_firstAttitudeButton + a); choice && choice == clicked) {
            // The hook runs before m_chosenAttitude is updated, so an override still finds the
            // previous choice there.
            onAttitudeChosen(a);
            choice->setEnabledOnOwnerThread(false);
            m_chosenAttitude = a;
        }
    rearmInput();
}

// ---- the look editor (mode 1)

void ProfileMenuScreen::showCategory(std::int32_t index) {
    MenuListWidget* entries = list();
    if (!entries) return;
    entries->setCellFrames(index);
    // The name tab puts its own pick handler on the list, so each category must set the ordinary
    // one again.
    entries->setOnSelect(makeMemberDelegate(this, &ProfileMenuScreen::onListPick));
    entries->refresh();
}

// The name field stands with the keyboard: the wizard's name step and the code entry.
void ProfileMenuScreen::showKeyboard(bool shown) {
    setVisible(keyboard(), shown);
    setVisible(nameField(), shown);
}

// Prepares the list and the keyboard for the name tab. The keyboard gets its shifted layout and
// the list's position but is not shown here; onEditorTab() has just hidden it.
void ProfileMenuScreen::showNameTab() {
    if (MenuListWidget* entries = list())
        entries->setOnSelect(makeMemberDelegate(this, &ProfileMenuScreen::onNameTabPick));
    if (KeyboardWidget* keys = keyboard()) {
        keys->useShiftedLayout();
        if (const MenuListWidget* entries = list()) keys->setPositionOnOwnerThread(entries->getPosition());
    }
    if (MenuListWidget* entries = list()) entries->refresh();
    setFocus(nameField());
}

// Leaves the code entry and returns to the name tab's list. Clearing the recorded picks also
// resets the entries' badges, buttons and effects, so the list comes back unmarked.
void ProfileMenuScreen::confirmName(FButtonWidget*) {
    setVisible(button(pm::k_nameConfirmButton), false);
    showKeyboard(false);
    clearRecordedSelections();
    MenuListWidget* entries = list();
    if (!entries) return;
    entries->setOnSelect(makeMemberDelegate(this, &ProfileMenuScreen::onNameTabPick));
    entries->setVisibleOnOwnerThread(true);
    entries->refresh();
}

// The wizard and the editor share one name field, so the caption tells which of them the entry
// belongs to. Under any other caption the entry is ignored.
void ProfileMenuScreen::onNameEntered(FTextEntryWidget*, const FString&) {
    if (captionShows(pm::k_textNameStep)) nextStep(nullptr);
    else if (captionShows(pm::k_textEditor)) confirmName(nullptr);
}

// ---- modes 2 and 3

void ProfileMenuScreen::showButtons(bool newAndDelete) {
    setVisible(button(pm::k_newButton), newAndDelete);
    setVisible(button(pm::k_deleteButton), newAndDelete);
}

void ProfileMenuScreen::showProfileManagement() {
    setEnabled(button(pm::k_firstTabButton), false);
    setEnabled(button(pm::k_secondTabButton), true);
    m_step = 0;
    if (MenuListWidget* entries = list()) entries->refresh();
    showButtons(true);
    ProfileManager* profiles = interactive::interactiveHost().profileManager();
    const std::int32_t used = profiles ? profiles->countUsedProfiles() : 0;
    // Deleting needs more than one used profile, so the last one cannot be deleted, and a new one
    // needs a free slot. Without a profile manager the count is 0, which disables deleting.
    setEnabled(button(pm::k_deleteButton), used > 1);
    setEnabled(button(pm::k_newButton), used < ProfileManager::k_slots);
}

// The first tab of mode 3. Its step 0 makes dispatchPick() send picks to onPlayerProfilePicked();
// showSlotChoice() is the counterpart with step 1 and onPlayerPresetPicked().
void ProfileMenuScreen::showSlotList() {
    setVisible(keyedObject(pm::k_playerTabPanel), true);
    setEnabled(button(pm::k_firstTabButton), false);
    setEnabled(button(pm::k_secondTabButton), true);
    m_step = 0;
    if (MenuListWidget* entries = list()) entries->refresh();
    showButtons(false);
}

void ProfileMenuScreen::showSlotChoice() {
    setVisible(keyedObject(pm::k_playerTabPanel), true);
    setEnabled(button(pm::k_firstTabButton), true);
    setEnabled(button(pm::k_secondTabButton), false);
    m_step = 1;
    if (MenuListWidget* entries = list()) entries->refresh();
    showButtons(false);
}

void ProfileMenuScreen::showFirstTab(FButtonWidget*) {
    enableAllEntries();
    if (m_mode == k_modeProfiles) {
        showProfileManagement();
    } else if (m_mode == k_modePlayers) {
        // Set before the highlighting, which shows only the picks of the current step.
        // showSlotList() sets it too, but that comes too late for the marks.
        m_step = 0;
        highlightRecordedEntries();
        showSlotList();
    }
}

// Needs no test of the mode, because setMode() shows this tab's button in mode 3 and hides it in
// mode 2, which shares the panel.
void ProfileMenuScreen::showSecondTab(FButtonWidget*) {
    m_step = 1;
    enableAllEntries();
    highlightRecordedEntries();
    showSlotChoice();
}

// ---- picks

void ProfileMenuScreen::enableAllEntries() {
    if (const MenuListWidget* entries = list())
        for (const MenuEntryPanelRef& entry : entries->entries()) setEnabled(entry->button().get(), true);
}

void ProfileMenuScreen::enableEntry(std::int32_t index) {
    const MenuListWidget* entries = list();
    if (!entries || index < 0 || index >= static_cast<std::int32_t>(entries->entries().size())) return;
    setEnabled(entries->entries()[static_cast<std::size_t>(index)]->button().get(), true);
}

// Disables the chosen entry as its mark and enables the others, so at most one entry is newly
// marked. An index that matches nothing, such as -1, only removes the old mark.
void ProfileMenuScreen::chooseEntry(std::int32_t index) {
    const MenuListWidget* entries = list();
    if (!entries) return;
    for (std::size_t i = 0; i < entries->entries().size(); ++i) {
        MenuEntryPanel& entry = *entries->entries()[i];
        if (static_cast<std::int32_t>(i) == index) {
            entry.resetEffects();
            setEnabled(entry.button().get(), false);
        } else if (!entry.badge() || !entry.badge()->isVisible()) {
            setEnabled(entry.button().get(), true);
        }
    }
}

// Shows an entry as chosen without calling a hook, whereas pickEntry() does both.
void ProfileMenuScreen::markEntry(std::int32_t index) { chooseEntry(index); }

void ProfileMenuScreen::onListPick(FButtonWidget* clicked) {
    // Tested here as well as in dispatchPick(), so that a click during an unfinished pick does not
    // move the mark either.
    if (!m_inputArmed) return;
    const MenuListWidget* entries = list();
    if (!entries) return;
    std::int32_t index = -1;
    for (std::size_t i = 0; i < entries->entries().size(); ++i)
        if (entries->entries()[i]->button().get() == clicked) index = static_cast<std::int32_t>(i);
    chooseEntry(index);
    if (index >= 0) dispatchPick(index);
}

// Does by index what a click does by button; an index outside the list is ignored.
void ProfileMenuScreen::pickEntry(std::int32_t index) {
    const MenuListWidget* entries = list();
    if (!entries || index < 0 || index >= static_cast<std::int32_t>(entries->entries().size())) return;
    chooseEntry(index);
    dispatchPick(index);
}

// Sends a pick to one hook, chosen by the mode and, in the editor and mode 3, by the step. Input
// is closed before the hook runs, so a second pick raised meanwhile is dropped.
void ProfileMenuScreen::dispatchPick(std::int32_t index) {
    if (!m_inputArmed) return;
    m_inputArmed = false;
    switch (m_mode) {
        case k_modeNewProfile:
            onLookPicked(index, m_step);
            break;
        case k_modeEditor:
            // Every category tab dresses the figure; the name tab has a handler of its own.
            if (m_step >= 0 && m_step < k_nameTab) onEditorItemPicked(index);
            break;
        case k_modeProfiles:
            onProfilePicked(index);
            break;
        case k_modePlayers:
            if (m_step == 0) onPlayerProfilePicked(index);
            else if (m_step == 1) onPlayerPresetPicked(index);
            break;
        default:
            break;
    }
    // Reached on every branch, including those that call no hook; without it the menu would take
    // no more picks.
    rearmInput();
}

// Disables the picked entry but, unlike chooseEntry(), does not enable the others, so earlier
// picks in the name tab stay disabled until something resets the list.
void ProfileMenuScreen::onNameTabPick(FButtonWidget* clicked) {
    if (!m_inputArmed) return;
    m_inputArmed = false;
    if (const MenuListWidget* entries = list())
        for (std::size_t i = 0; i < entries->entries().size(); ++i) {
            MenuEntryPanel& entry = *entries->entries()[i];
            if (entry.button().get() != clicked) continue;
            entry.resetEffects();
            setEnabled(entry.button().get(), false);
            onNameTabItemPicked(static_cast<std::int32_t>(i));
        }
    rearmInput();
}

void ProfileMenuScreen::pickNameTabEntry(std::int32_t index) {
    const MenuListWidget* entries = list();
    if (!entries || index < 0 || index >= static_cast<std::int32_t>(entries->entries().size())) return;
    onNameTabPick(entries->entries()[static_cast<std::size_t>(index)]->button().get());
}

// Two jobs in sequence: the first flushes the call queue, the second re-arms.
void ProfileMenuScreen::rearmInput() {
    if (const FServiceUse<FApplicationService> application(FEngine::k_slotApplication); application)
        application->post(makeBoundCall(this, &ProfileMenuScreen::flushForRearm));
    else m_inputArmed = true;
}

void ProfileMenuScreen::flushForRearm() {
    if (const FServiceUse<FCallQueueService> calls(FEngine::k_slotCallQueue); calls) calls->requestFlush();
    // Posted only after the flush has been requested, so calls queued by the pick get their chance
    // before new input is taken.
    if (const FServiceUse<FApplicationService> application(FEngine::k_slotApplication); application)
        application->post(makeBoundCall(this, &ProfileMenuScreen::armInput));
    else m_inputArmed = true;
}

// ---- recorded picks (mode 3)

void ProfileMenuScreen::recordSelection() { m_recordedPicks.push_back(m_pendingPick); }

ProfileMenuScreen::Pick ProfileMenuScreen::popRecordedSelection() {
    // An empty record gives zeros, the same as a pick of entry 0 in step 0, so a caller that must
    // tell the two apart has to keep count itself.
    if (m_recordedPicks.empty()) return {0, 0};
    const Pick last = m_recordedPicks.back();
    m_recordedPicks.pop_back();
    return last;
}

// Empties the record and undoes on every entry what highlightRecordedEntries() did: badge hidden,
// button visible and enabled.
void ProfileMenuScreen::clearRecordedSelections() {
    m_recordedPicks.clear();
    if (const MenuListWidget* entries = list())
        for (const MenuEntryPanelRef& entry : entries->entries()) {
            setVisible(entry->badge().get(), false);
            setVisible(entry->button().get(), true);
            setEnabled(entry->button().get(), true);
            entry->resetEffects();
        }
}

// First resets every entry, then marks the recorded ones, so no mark of the other tab survives.
// With picks of entry 2 in step 0 and entry 4 in step 1, step 1 shows a badge on entry 4 only.
void ProfileMenuScreen::highlightRecordedEntries() {
    if (m_mode != k_modePlayers) return;
    const MenuListWidget* entries = list();
    if (!entries) return;
    for (const MenuEntryPanelRef& entry : entries->entries()) {
        setVisible(entry->badge().get(), false);
        setVisible(entry->button().get(), true);
        setEnabled(entry->button().get(), true);
        entry->resetEffects();
    }
    for (const Pick& pick : m_recordedPicks) {
        if (pick.step != m_step || pick.entryIndex < 0 ||
            pick.entryIndex >= static_cast<std::int32_t>(entries->entries().size()))
            continue;
        MenuEntryPanel& entry = *entries->entries()[static_cast<std::size_t>(pick.entryIndex)];
        if (entry.badge()) {
            entry.badge()->setVisibleOnOwnerThread(true);
            entry.badge()->bringToFrontOnOwnerThread();
        }
        // The badge stands in for the button, which is both hidden and disabled; chooseEntry()
        // later recognises the entry by its visible badge.
        setVisible(entry.button().get(), false);
        setEnabled(entry.button().get(), false);
        entry.resetEffects();
    }
}

// Finds the lowest entry with no recorded pick in the current step: with 0, 1 and 3 taken it
// returns 2, and with all taken -1. Picks of the other step do not count.
std::int32_t ProfileMenuScreen::firstFreeEntry() const {
    for (std::int32_t i = 0; i < MenuListWidget::k_entryCount; ++i) {
        bool taken = false;
        for (const Pick& pick : m_recordedPicks) taken = taken || (pick.step == m_step && pick.entryIndex == i);
        if (!taken) return i;
    }
    return -1;
}

// ---- hooks

void ProfileMenuScreen::onEditorItemPicked(std::int32_t) {}
void ProfileMenuScreen::onAttitudeChosen(std::int32_t) {}
// Unlike the empty hooks around it, this one puts the ordinary pick handler back on the list.
void ProfileMenuScreen::onLookPicked(std::int32_t, std::int32_t) {
    if (MenuListWidget* entries = list())
        entries->setOnSelect(makeMemberDelegate(this, &ProfileMenuScreen::onListPick));
}
void ProfileMenuScreen::onProfilePicked(std::int32_t) {}
void ProfileMenuScreen::onPlayerProfilePicked(std::int32_t) {}
void ProfileMenuScreen::onPlayerPresetPicked(std::int32_t) {}
void ProfileMenuScreen::onNameTabItemPicked(std::int32_t) {}

// ---- the name field after a message box

// A box takes the keys while it is up (the focus goes to the screen itself, or to the box's
// buttons as they are clicked). What held them before is noted here: the name field, or the name
// entry's own buttons that raise the boxes about the name (Create, the code word's Enter).
void ProfileMenuScreen::onFocusChanged(FSceneObject2D* focus) {
    layouts::ProfileMenuLayout::onFocusChanged(focus);
    // Focus changes made by a box must not overwrite the note of who held the keys before it.
    if (isMessageShown()) return;
    // The null test comes first because a missing field or button is null too and would otherwise
    // match an empty focus.
    m_nameEntryHadKeys = focus && (focus == nameField() || focus == button(pm::k_nextButton) ||
                                   focus == button(pm::k_nameConfirmButton));
}

// Once the last box is gone, the keys go back to the name field when the box took them from the
// name entry and the field still stands with the keyboard: the wizard's name step and the look
// editor's code entry.
void ProfileMenuScreen::giveNameFieldTheKeys() {
    if (isMessageShown() || !m_nameEntryHadKeys) return;
    const bool nameStep = m_mode == k_modeNewProfile && m_step == k_stepName && captionShows(pm::k_textNameStep);
    const bool codeEntry = m_mode == k_modeEditor && m_step == k_nameTab && captionShows(pm::k_textEditor);
    FTextEntryWidget* field = nameField();
    // The visibility test separates the code entry from the name tab's list, which has the same
    // mode, step and caption but a hidden field.
    if ((nameStep || codeEntry) && field && field->isVisible()) setFocus(field);
}

void ProfileMenuScreen::onMessageDone(std::int32_t kind) {
    layouts::ProfileMenuLayout::onMessageDone(kind);
    // Asked after the base has handled the message; while others are queued, the keys stay with
    // the boxes.
    if (queuedMessages() == 0) giveNameFieldTheKeys();
}

void ProfileMenuScreen::onMessageCancel() {
    layouts::ProfileMenuLayout::onMessageCancel();
    // The dismissed message leaves the queue after this call, unless the answer emptied it.
    if (queuedMessages() <= 1) giveNameFieldTheKeys();
}

void ProfileMenuScreen::onSeatInputChanged(std::int32_t device, bool allPresent) {
    // Read before the base call, which may take the notice away; afterwards the front message
    // could no longer tell that it had been up.
    const bool noticeUp = frontMessageKind() == k_kindDeviceNotice;
    layouts::ProfileMenuLayout::onSeatInputChanged(device, allPresent);
    if (noticeUp && queuedMessages() == 0) giveNameFieldTheKeys();
}
