// The main menu's look editor (the profile panel in mode 1), its bonus tab and code words, the
// icons of items and heads, and the preview figure's replacement behind the spinner.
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
#include "Agnostic/Screens/Widgets/CreditsWidget.h"
#include "Agnostic/Screens/Widgets/WidgetHandles.h"
#include "Graph/FImageWidget.h"
#include "Modules/Core/FApplicationService.h"
#include "Modules/Core/FBoundCall.h"
#include "Utilities/FCallOnOwnerThread.h"
#include "Utilities/FLog.h"

#include <algorithm>
#include <cstdio>

namespace mm = layouts::mainmenu;
namespace pm = layouts::profilemenu;
using interactive::imageOf;
using interactive::interactiveHost;

namespace {

// The profile's unlocked lists and the prize file count the categories from 1 (hairstyle) to
// 5 (footwear); the option lists from 4 to 8.
constexpr std::int32_t k_typeOffset = 3;
// Bounds the indexing of the list's entries; a longer option list shows its first twelve items.
constexpr std::size_t k_maxEntries = 12;
// The attitude buttons stand in the list's area in the wizard and in the footer row in the editor.
constexpr std::int32_t k_editorAttitudeDrop = 220;

struct CodeWord {
    const char16_t* word;
    std::int32_t unlock;
};
// The number is saved in the settings as the unlock value and selects the prizes on the bonus tab.
// It must not be -1, which there means that no code has been accepted.
constexpr CodeWord k_codeWords[] = {{u"QUARTZ", 21}, {u"LANTERNS", 22}, {u"MOSAIC", 23}};

// Colour parts that garments of one cut share one icon across.
constexpr const char* k_colourParts[] = {"_blk_", "_brw_", "_dpnk_", "_pnk_", "_yel_", "_wht_"};

// Accepts both kinds of slash; a path without one comes back whole.
std::string lastElement(const std::string& path) {
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The search resumes behind the inserted text, so it ends even when `to` contains `from`. `from`
// must not be empty, since an empty text is found at each position.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The description's item of a category 4..8; -1 for any other.
std::int32_t wornItem(const AvatarVisualRecord& look, std::int32_t category) {
    switch (category) {
        case AvatarAssembly::k_hairstyle:
            return look.m_hairstyle;
        case AvatarAssembly::k_eyewear:
            return look.m_eyewear;
        case AvatarAssembly::k_top:
            return look.m_top;
        case AvatarAssembly::k_bottom:
            return look.m_bottom;
        case AvatarAssembly::k_footwear:
            return look.m_footwear;
        default:
            return -1;
    }
}

// The base avatar's option list of a category; empty when the file cannot be read.
std::vector<std::string> optionsOf(const AvatarVisualRecord& look, std::int32_t category) {
    // Without a base avatar there is no option file to read, so the assembly is not built at all.
    // A failed read is logged and gives the same empty list, so callers need no error path of
    // their own.
    if (look.m_baseAvatar.empty() || look.m_baseAvatar == u"NULL") return {};
    try {
        const AvatarAssembly assembly(FEngine::instance(), look);
        return assembly.options(category);
    } catch (const std::exception& error) {
        F_LOG(Warn) << "no option list for a look: " << error.what();
        return {};
    }
}

// An id outside the list, such as the -1 of wornItem, gives an empty string, so callers may pass
// ids unchecked.
std::string optionAt(const std::vector<std::string>& options, std::int32_t id) {
    return id >= 0 && id < static_cast<std::int32_t>(options.size()) ? options[static_cast<std::size_t>(id)]
                                                                     : std::string();
}

// Accepts null, so the result of a widget lookup can be passed straight in.
void enableButton(FButtonWidget* button, bool enabled) {
    if (button) button->setEnabledOnOwnerThread(enabled);
}

}  // namespace

// ---- icons

std::string MainMenuScreen::optionPath(const AvatarVisualRecord& look, std::int32_t category, std::int32_t id) {
    return optionAt(optionsOf(look, category), id);
}

// Drops the folder and the last four characters, taken as the extension, then folds the colour
// parts: "tops/top_blk_01.nif" becomes "top_blk_01" and then "top_01". Hairstyles keep their
// colour part, so their colours can have separate icons. A file name under four characters gives
// an empty name.
std::string MainMenuScreen::itemIconName(const std::string& path, std::int32_t category) {
    std::string name = lastElement(path);
    name = name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
    if (category != AvatarAssembly::k_hairstyle)
        for (const char* colour : k_colourParts) replaceAll(name, colour, "_");
    return name;
}

// Joins the head's part with the hair file's name less its first four and last four characters:
// male, head 3 and "chm_hair01.nif" give "chm_head0003_hair01". The three zeros are fixed, so head
// 12 is written "head00012".
std::string MainMenuScreen::headThumbnailName(bool male, std::int32_t headNumber, const std::string& hairPath) {
    std::string name = std::string(male ? "chm" : "chf") + "_head000" + std::to_string(headNumber) + "_";
    std::string hair = lastElement(hairPath);
    hair = hair.size() >= 8 ? hair.substr(4, hair.size() - 8) : std::string();
    // These names lose eight more characters from the end: "nohatbald_variant" becomes
    // "nohatbald".
    if (hair.find("nohatbald") != std::string::npos) hair = hair.size() >= 8 ? hair.substr(0, hair.size() - 8) : "";
    return name + hair;
}

// An item without an icon of its own shows the default icon from the menu's folder.
FImageRef MainMenuScreen::itemIconFor(const std::string& path, std::int32_t category) const {
    const layouts::ObjectHandle icon = findClothingIcon(itemIconName(path, category));
    if (icon.holder()) return imageOf(icon);
    return imageOf(
        interactive::objectById(layouts::catalogueFolder(mm::k_folder), m_menuLayout.ids, mm::k_defaultIcon));
}

// The thumbnail depends on the hairstyle as well as the head, so the hair id is first turned into
// its file path through the base avatar's option list.
FImageRef MainMenuScreen::headThumbnailFor(const AvatarVisualRecord& description) const {
    const std::vector<std::string> hair = optionsOf(description, AvatarAssembly::k_hairstyle);
    const layouts::ObjectHandle icon = findHeadIcon(headThumbnailName(
        description.isMale(), description.baseAvatarNumber(), optionAt(hair, description.m_hairstyle)));
    if (icon.holder()) return imageOf(icon);
    return imageOf(
        interactive::objectById(layouts::catalogueFolder(mm::k_folder), m_menuLayout.ids, mm::k_defaultIcon));
}

// The -1 for an unknown word equals the settings' value for no accepted code, so unlock values
// have to be zero or more.
std::int32_t MainMenuScreen::unlockValueOf(const FString& text) {
    for (const CodeWord& code : k_codeWords)
        if (text == FString(code.word)) return code.unlock;
    return -1;
}

// The figure's description after a change, under the name the preview shows (a figure built
// from a guest look keeps the guest's name; the profile made from it has its own).
void MainMenuScreen::takeFigureLook(const AvatarAssembly& figure) {
    // previewAvatar compares new looks with m_previewDescription, so the record has to follow
    // changes made to the figure; otherwise a needed rebuild could be taken for a repeat.
    AvatarVisualRecord look = figure.getVisual();
    look.m_name = m_previewDescription.m_name;
    m_previewDescription = look;
}

// Writes the look to the current profile when the preview stands for that profile's slot. A look
// previewed without a slot has m_previewSlot at -1 and is left out, as is one without a base
// avatar; both return false with the profile untouched.
bool MainMenuScreen::storePreviewLook() {
    ProfileManager* profiles = interactiveHost().profileManager();
    GSPlayerProfile* profile = profiles ? profiles->getCurrentProfile() : nullptr;
    if (!profile || m_previewSlot != profiles->m_currentProfileId || m_previewDescription.m_baseAvatar == u"NULL")
        return false;
    profile->getAvatarVisual() = m_previewDescription;
    profile->save();
    return true;
}

// ---- entering and leaving

void MainMenuScreen::onEditAvatar(FButtonWidget*) {
    if (m_busy) return;
    playClickSound();
    if (m_current == Panel::Credits)
        if (CreditsWidget* panel = optionsPanel()) panel->rewind();
    // The editor dresses the current profile: its look comes back to the preview and its name to
    // the information box when another look stands there (a new profile's, left half made).
    showCurrentProfile();
    // The mode is set before the panel is switched, so code run by the switch that asks mode()
    // already gets the editor.
    setMode(k_modeEditor);
    switchPanel(Panel::Profile);
    setShown(mm::k_editorDoneButton, true);
    setShown(mm::k_profileMenuBackButton, false);
    showBadgeArea(false);
}

// Wizard and editor share one attitude group, so its offset is set again at each placing: 0 for
// the wizard, -220 for the editor.
void MainMenuScreen::placeAttitudes(bool shown, bool inEditor) {
    auto* attitudes = dynamic_cast<FSceneGroup2D*>(keyedObject(pm::k_attitudePanel));
    if (!attitudes) return;
    // A group's offset scrolls its children: a negative offset moves them down.
    attitudes->setOffsetOnOwnerThread({0, inEditor ? -k_editorAttitudeDrop : 0});
    attitudes->setVisibleOnOwnerThread(shown);
    if (shown) attitudes->bringToFrontOnOwnerThread();
}

void MainMenuScreen::showAttitudePanel() {
    // Placing it after the base class's work also clears an offset left by the editor.
    ProfileMenuScreen::showAttitudePanel();
    placeAttitudes(true, false);
}

// ---- the category tabs

void MainMenuScreen::showCategory(std::int32_t tab) {
    // Fills the list with the icons of the profile's unlocked items for one category.
    // m_shownOptionIds keeps the item id behind each position, which onEditorItemPicked needs to
    // turn a click back into an item. It is cleared first, so a tab without a category or a
    // missing profile leaves no stale ids to pick.
    m_shownOptionIds.clear();
    MenuListWidget* entries = list();
    ProfileManager* profiles = interactiveHost().profileManager();
    GSPlayerProfile* profile = profiles ? profiles->getCurrentProfile() : nullptr;
    std::int32_t worn = -1;
    if (entries && profile && tab >= 0 && tab < static_cast<std::int32_t>(std::size(k_categoryList))) {
        const std::int32_t category = k_categoryList[tab];
        const AvatarVisualRecord look = m_previewDescription;
        // The profile counts categories from 1, so category 4 is asked for as 1. The ids returned
        // are positions in the base avatar's option list read below.
        m_shownOptionIds = profile->getUnlockedOutfits(look.isMale() ? 1 : 0, category - k_typeOffset);
        const std::vector<std::string> options = optionsOf(look, category);
        // With 15 unlocked items, 12 are shown, while m_shownOptionIds keeps all 15.
        const std::size_t count = std::min(m_shownOptionIds.size(), k_maxEntries);
        for (std::size_t i = 0; i < count; ++i)
            entries->entries()[i]->image()->setImageOnOwnerThread(
                itemIconFor(optionAt(options, m_shownOptionIds[i]), category), false);
        entries->setVisibleCount(static_cast<std::int32_t>(count));
        const auto at = std::find(m_shownOptionIds.begin(), m_shownOptionIds.end(), wornItem(look, category));
        // A worn item beyond the visible entries is not marked, since it has no entry on show.
        if (at != m_shownOptionIds.end() && at - m_shownOptionIds.begin() < static_cast<std::ptrdiff_t>(count))
            worn = static_cast<std::int32_t>(at - m_shownOptionIds.begin());
        F_LOG(Default) << "main menu category " << category << " worn " << worn << " of " << count;
    } else if (entries) {
        entries->setVisibleCount(0);
    }
    if (mode() == k_modeEditor) placeAttitudes(true, true);
    // Marked before the list pops its entries in: marking stops an entry's pop-in.
    if (worn >= 0) markEntry(worn);
    ProfileMenuScreen::showCategory(tab);
}

// The entry is a position in the list filled by showCategory, and the current step is the tab it
// was filled for. Nothing is changed while a rebuild is pending, because the figure on show is
// about to be replaced and would take the change with it.
void MainMenuScreen::onEditorItemPicked(std::int32_t entry) {
    ProfileMenuScreen::onEditorItemPicked(entry);
    auto* figure = dynamic_cast<GameAvatar*>(m_previewAvatar);
    const std::int32_t tab = step();
    if (!figure || m_rebuildPending || entry < 0 || entry >= static_cast<std::int32_t>(m_shownOptionIds.size()) ||
        tab < 0 || tab >= static_cast<std::int32_t>(std::size(k_categoryList)))
        return;
    const std::int32_t id = m_shownOptionIds[static_cast<std::size_t>(entry)];
    // The figure changes first, its look is then copied into the preview's description, and that
    // description is what gets stored, so this order matters.
    figure->changePart(k_categoryList[tab], id);
    takeFigureLook(*figure);
    storePreviewLook();
    F_LOG(Default) << "main menu item " << k_categoryList[tab] << " " << id;
}

// ---- attitudes

void MainMenuScreen::onAttitudeChosen(std::int32_t k) {
    // The kit is not loaded here: the choice is noted, input is held, and applyAnimationKit does
    // the work when the delay ends. Another choice before then replaces m_chosenKit, and the
    // pending flag lets just the last one be applied.
    ProfileMenuScreen::onAttitudeChosen(k);
    if (k < 0 || k >= 4) return;
    enableButton(button(pm::k_nextButton), false);
    enableButton(button(pm::k_backButton), false);
    m_chosenKit = k;
    m_kitPending = true;
    startSpinner();
    m_kitDelay->setDelayOnOwnerThread(k_previewDelayMs, true);
}

// Applies a waiting kit at once, for callers that cannot wait for the delay. The delay is paused
// first, as its work is done here.
void MainMenuScreen::finishPendingKit() {
    if (!m_kitPending) return;
    m_kitDelay->pauseOnOwnerThread();
    applyAnimationKit();
}

void MainMenuScreen::applyAnimationKit() {
    // Once per choice: Done may have applied it already, ahead of the delay's end.
    if (!m_kitPending) return;
    // Cleared before the input block is ended, because endInputBlock keeps the block while this
    // flag is set.
    m_kitPending = false;
    if (auto* figure = dynamic_cast<GameAvatar*>(m_previewAvatar)) {
        // The figure's sex picks both the folder and the row of kit names: row 1 for male, row 0
        // for female.
        const bool male = figure->getVisual().isMale();
        const std::string path = std::string("Database/animation/Kit/") + (male ? "male/" : "female/") +
                                 k_kitLists[male ? 1 : 0][static_cast<std::size_t>(m_chosenKit)];
        figure->loadAnimationKit(FString::fromAscii(path));
        figure->playAnimation(GameAvatar::k_menuLoopBreak, 2, true);
        // The figure keeps the kit's path in its description.
        takeFigureLook(*figure);
    }
    // From here on the steps run even without a figure, since the choice has blocked input and
    // disabled buttons that must come back.
    stopSpinner();
    enableButton(menuButton(mm::k_profileMenuBackButton), true);
    enableButton(button(pm::k_nextButton), true);
    // Back stays disabled on the look step of a new profile and is enabled in the other cases.
    enableButton(button(pm::k_backButton), step() != k_stepLook || mode() != k_modeNewProfile);
    postEndInputBlock();
}

// ---- the preview

void MainMenuScreen::previewProfile(std::int32_t slot) {
    ProfileManager* profiles = interactiveHost().profileManager();
    GSPlayerProfile* profile = profiles ? profiles->slot(slot) : nullptr;
    if (!profile || !profiles->isSlotUsed(slot)) {
        // An unused slot leaves the figure on show but detaches it from its profile, so later
        // changes are not stored there.
        m_previewSlot = -1;
        return;
    }
    previewAvatar(profile->getAvatarVisual());
    // Set after the call, because previewAvatar resets the slot to -1.
    m_previewSlot = slot;
}

void MainMenuScreen::previewAvatar(const AvatarVisualRecord& description) {
    // An attitude chosen for the figure on show reaches it before another look replaces it: its
    // kit, applied later, would put that figure's look back in place of the new one.
    finishPendingKit();
    m_previewSlot = -1;
    // A look already shown or already waiting needs no rebuild. With neither a figure nor a
    // rebuild, an equal look still goes on, so one can be built for it.
    if ((m_previewAvatar || m_rebuildPending) && m_previewDescription.equals(description)) return;
    m_previewDescription = description;
    // Returns before anything is disabled or blocked, since no rebuild would follow to undo it.
    // The description is kept all the same.
    if (!preview() || description.m_baseAvatar == u"NULL" || description.m_baseAvatar.empty()) return;
    enableButton(menuButton(mm::k_profileMenuBackButton), false);
    for (std::int32_t held : {pm::k_nextButton, pm::k_confirmPlayerButton, pm::k_previousPlayerButton})
        enableButton(button(held), false);
    // A further look chosen during the delay overwrites this one, so quick browsing builds just
    // the last look. The buttons disabled above come back in rebuildPreviewAvatar.
    m_pendingDescription = description;
    m_rebuildPending = true;
    startSpinner();
    m_previewDelay->setDelayOnOwnerThread(k_previewDelayMs, true);
}

void MainMenuScreen::rebuildPreviewAvatar() {
    // The flag lets one request build one figure. It is cleared before the work, as endInputBlock
    // would otherwise keep input blocked.
    if (!m_rebuildPending) return;
    m_rebuildPending = false;
    if (MenuAvatarScene* view = preview()) {
        try {
            // An exception is logged and treated like a null figure, so the spinner, the buttons
            // and the input block are still released below.
            m_previewAvatar = view->createAvatarInSlot(0, m_pendingDescription);
        } catch (const std::exception& error) {
            F_LOG(Warn) << "the preview cannot show a look: " << error.what();
            m_previewAvatar = nullptr;
        }
        if (!m_previewAvatar) {
            // A look that could not be built leaves the preview empty, as the editor then treats
            // it: the figure shown before goes too (it would take no choice), and the preview
            // holds no look, so that Done stores nothing of the one that failed.
            view->setAvatar(0, nullptr);
            m_previewDescription = AvatarVisualRecord();
            m_previewSlot = -1;
        }
        // The greeting animation plays just when the profile panel is the one on show.
        if (auto* figure = dynamic_cast<GameAvatar*>(m_previewAvatar); figure && m_current == Panel::Profile)
            figure->playAnimation(GameAvatar::k_clapHappyLoop, 3, true);
    }
    stopSpinner();
    enableButton(menuButton(mm::k_profileMenuBackButton), true);
    enableProfileButtons();
    postEndInputBlock();
}

void MainMenuScreen::enableProfileButtons() {
    enableButton(button(pm::k_nextButton), true);
    enableButton(button(pm::k_confirmPlayerButton), true);
    // Going back needs a player already chosen.
    enableButton(button(pm::k_previousPlayerButton), !m_chosenPlayers.empty());
    ProfileManager* profiles = interactiveHost().profileManager();
    const std::int32_t used = profiles ? profiles->countUsedProfiles() : 0;
    // Delete needs at least two used profiles, so that one remains; New needs a free slot.
    enableButton(button(pm::k_deleteButton), used > 1);
    enableButton(button(pm::k_newButton), used < ProfileManager::k_slots);
}

// Starts from the first frame and blocks seat input. Stopping the spinner does not lift that
// block, so a caller of stopSpinner must also call postEndInputBlock.
void MainMenuScreen::startSpinner() {
    m_spinning = true;
    m_spinnerMs = 0;
    if (auto* spinner = interactive::widgetOf<FImageWidget>(m_menuLayout.keyed[mm::k_spinnerImage]))
        spinner->setImageOnOwnerThread(imageOf(interactive::objectById(layouts::catalogueFolder(mm::k_folder),
                                                                       m_menuLayout.ids, mm::k_spinnerFrames)),
                                       false);
    if (FSceneObject2D* group = menuObject(mm::k_spinnerGroup)) {
        group->setVisibleOnOwnerThread(true);
        group->bringToFrontOnOwnerThread();
    }
    if (GMRGameModel* model = gameModel()) model->seatInput().setBlocked(true);
}

void MainMenuScreen::stopSpinner() {
    m_spinning = false;
    setShown(mm::k_spinnerGroup, false);
}

// The block ends from the application's queue, where the pending flags are read afresh: a look or
// kit chosen in the meantime keeps it. Without an application service the call is made directly.
void MainMenuScreen::postEndInputBlock() {
    if (const FServiceUse<FApplicationService> application(FEngine::k_slotApplication); application)
        application->post(makeBoundCall(this, &MainMenuScreen::endInputBlock));
    else endInputBlock();
}

void MainMenuScreen::endInputBlock() {
    // A look or a kit still waiting for its delay keeps the hold: its own end lets go (Done or
    // Back applies a waiting kit, then may start the rebuild of another look).
    if (m_rebuildPending || m_kitPending) return;
    if (GMRGameModel* model = gameModel()) model->seatInput().setBlocked(false);
}

void MainMenuScreen::update(std::int32_t elapsedMs) {
    ProfileMenuScreen::update(elapsedMs);
    // The sound director and the preview stand still while a pop-up message is queued.
    const bool held = frontMessageKind() != 0;
    // The preview's pause is a counter, so it is touched just when the held state changes; adding
    // one per frame would never balance.
    if (held != m_previewHeld) {
        m_previewHeld = held;
        if (marshalCall(this, &MainMenuScreen::holdPreview, held)) requestCallQueueFlush();
    }
    // The sound director also stands still while the model's pause depth is above zero.
    if (GMRGameModel* model = gameModel(); !held && model && model->m_pauseDepth == 0)
        model->soundDirector().update(elapsedMs);
    if (m_spinning) {
        // The picture is set just when the frame number changes. With 40 ms frames and 8 pictures,
        // going from 300 to 330 ms moves from frame 7 to 8, which wraps to 0. A long step may skip
        // frames.
        const std::int32_t before = m_spinnerMs / k_spinnerFrameMs;
        m_spinnerMs += elapsedMs;
        const std::int32_t frame = (m_spinnerMs / k_spinnerFrameMs) % mm::k_spinnerFrameCount;
        if (frame != before % mm::k_spinnerFrameCount)
            if (auto* spinner = interactive::widgetOf<FImageWidget>(m_menuLayout.keyed[mm::k_spinnerImage]))
                spinner->setImageOnOwnerThread(
                    imageOf(interactive::objectById(layouts::catalogueFolder(mm::k_folder), m_menuLayout.ids,
                                                    mm::k_spinnerFrames + frame)),
                    false);
    }
}

// On the draining thread, where the frame update reads the pause counter.
void MainMenuScreen::holdPreview(bool held) {
    // Adds or takes away one rather than setting the counter, so pauses counted by others remain.
    if (MenuAvatarScene* view = preview()) view->m_pauseCount += held ? 1 : -1;
}

// ---- the bonus tab

void MainMenuScreen::fillBonusLists(std::int32_t unlock, bool male) {
    ProfileManager* profiles = interactiveHost().profileManager();
    if (!profiles) return;
    // The lists must already be sized to the category count, as showNameTab does; with empty lists
    // the range test below would drop all prizes.
    std::vector<std::vector<std::int32_t>>& lists = m_bonusLists[male ? 1 : 0];
    for (const GSPrizeEntry& entry : profiles->prizesForGender(unlock, male)) {
        // Turns a prize type into a position in k_categoryList: if that list starts at 4, type 3
        // gives 3 + 3 - 4 = 2. This holds while the list's categories are consecutive. Types
        // outside it are skipped, and an item listed twice is added once.
        const std::int32_t rank = entry.m_type + k_typeOffset - k_categoryList[0];
        if (rank < 0 || rank >= static_cast<std::int32_t>(lists.size())) continue;
        std::vector<std::int32_t>& items = lists[static_cast<std::size_t>(rank)];
        if (std::find(items.begin(), items.end(), entry.m_id) == items.end()) items.push_back(entry.m_id);
    }
}

// Shows one of two faces: the code entry with the keyboard while no code is accepted, or the
// unlocked items of all categories in one list. Without a model it shows the code entry.
void MainMenuScreen::showNameTab() {
    GMRGameModel* model = gameModel();
    const std::int32_t unlock = model ? model->settings().m_unlock : -1;
    MenuListWidget* entries = list();
    if (unlock == -1) {
        // The code entry.
        if (FTextEntryWidget* field = nameField()) field->setText(makeSharedPtr<FString>());
        if (FButtonWidget* enter = button(pm::k_nameConfirmButton)) {
            enter->setVisibleOnOwnerThread(true);
            enter->bringToFrontOnOwnerThread();
        }
        if (entries) {
            entries->setVisibleOnOwnerThread(false);
            entries->setVisibleCount(0);
        }
        showKeyboard(true);
        if (KeyboardWidget* keys = keyboard()) keys->bringToFrontOnOwnerThread();
        placeAttitudes(false, true);
        ProfileMenuScreen::showNameTab();
        return;
    }
    if (FButtonWidget* enter = button(pm::k_nameConfirmButton)) enter->setVisibleOnOwnerThread(false);
    showKeyboard(false);
    if (FTextEntryWidget* field = nameField()) field->setText(makeSharedPtr<FString>());
    if (entries) entries->setVisibleOnOwnerThread(true);
    placeAttitudes(true, true);
    // An empty outer list means not filled yet. After the assign it holds one list per category,
    // even if no prize was found, so the prizes are read once.
    if (m_bonusLists[0].empty()) {
        for (auto& lists : m_bonusLists) lists.assign(std::size(k_categoryList), {});
        fillBonusLists(unlock, true);
        fillBonusLists(unlock, false);
    }
    const AvatarVisualRecord look = m_previewDescription;
    const auto& lists = m_bonusLists[look.isMale() ? 1 : 0];
    // Numbers the items through all categories: lists of 2, 0 and 3 items get 0 to 1, none, and 2
    // to 4. onNameTabItemPicked counts the same way, so both loops must keep the same order.
    std::size_t n = 0;
    std::int32_t worn = -1;
    for (std::size_t rank = 0; rank < lists.size(); ++rank) {
        const std::int32_t category = k_categoryList[rank];
        const std::vector<std::string> options = optionsOf(look, category);
        for (const std::int32_t id : lists[rank]) {
            if (n < k_maxEntries && entries) {
                entries->entries()[n]->image()->setImageOnOwnerThread(itemIconFor(optionAt(options, id), category),
                                                                      false);
                // Items worn in several categories may be listed, but one entry can be marked, so
                // the first match wins.
                if (worn < 0 && wornItem(look, category) == id) worn = static_cast<std::int32_t>(n);
            }
            // Counts on past the twelfth item; the visible count is limited after the loop.
            ++n;
        }
    }
    if (entries) entries->setVisibleCount(static_cast<std::int32_t>(std::min(n, k_maxEntries)));
    // Chosen before the list pops its entries in: choosing stops an entry's pop-in.
    if (worn >= 0) pickNameTabEntry(worn);
    ProfileMenuScreen::showNameTab();
}

// An unknown word changes nothing and leaves the entry open. An accepted one is saved before
// showNameTab runs again, which reads the setting and so switches to the item list.
void MainMenuScreen::confirmName(FButtonWidget*) {
    const std::int32_t unlock = unlockValueOf(nameField() ? nameField()->editedText() : FString());
    GMRGameModel* model = gameModel();
    if (unlock < 0 || !model) return;
    model->settings().m_unlock = unlock;
    model->settings().save();
    showNameTab();
}

// Finds the picked item by counting through the lists as showNameTab does; the list it falls in
// gives the category to change. The loop does not stop at the match, because the other visible
// entries still have to be enabled again.
void MainMenuScreen::onNameTabItemPicked(std::int32_t entry) {
    ProfileMenuScreen::onNameTabItemPicked(entry);
    auto* figure = dynamic_cast<GameAvatar*>(m_previewAvatar);
    const auto& lists = m_bonusLists[m_previewDescription.isMale() ? 1 : 0];
    std::int32_t n = 0;
    for (std::size_t rank = 0; rank < lists.size(); ++rank)
        for (const std::int32_t id : lists[rank]) {
            // With no figure, or with a rebuild pending, the picked entry falls to the other
            // branch and is enabled too, so it can be picked again.
            if (n == entry && figure && !m_rebuildPending) {
                figure->changePart(k_categoryList[rank], id);
                takeFigureLook(*figure);
                storePreviewLook();
            } else if (n < static_cast<std::int32_t>(k_maxEntries)) {
                enableEntry(n);
            }
            ++n;
        }
}
