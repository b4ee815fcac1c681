/*
 * Runs the options panel, the help bubble and the standard messages that interactive screens
 * share. Activation rebuilds the volume rows and the frames over the loaded layout objects, then
 * passes the stored volumes to the sliders and the sound director. A slider change goes through
 * its row's handler to applyVolume, which updates the director and the settings in memory; the
 * done button saves them. Notifications arrive through onInput6 to onInput8 and become queued
 * messages, each with a kind, and onMessageDone and onMessageCancel choose their reaction by that
 * kind.
 */
#include "Agnostic/Screens/Widgets/WidgetHandles.h"
#include "Agnostic/Catalogue/MessageBoxObjects.h"
#include "Agnostic/Catalogue/OptionsMenuObjects.h"
#include "Agnostic/Catalogue/SharedTextObjects.h"
#include "InteractiveScreen.h"

#include "InteractiveHost.h"
#include "LayoutObjects.h"

#include "Agnostic/Model/GameSettings.h"
#include "Agnostic/Audio/SoundDirector.h"
#include "Agnostic/Screens/Widgets/CheckBoxWidget.h"
#include "Graph/FTextWidget.h"
#include "Utilities/FCallOnOwnerThread.h"

using interactive::copyOf;
using interactive::imageOf;
using interactive::interactiveHost;
using interactive::skinOf;
using interactive::textOf;
using interactive::widgetOf;

namespace {

namespace options = layouts::options;
namespace messagebox = layouts::messagebox;
namespace shared = layouts::sharedtexts;

// The panel's objects whose places are recorded at activation, in the order of the saved
// corners and rectangles.
constexpr std::size_t k_savedCornerObjects[InteractiveScreen::k_savedCornerCount] = {
    options::k_panelFrameArea, options::k_showDonePlace, options::k_showTextPlace, options::k_donePlace,
    options::k_textPlace};
constexpr std::size_t k_savedRectObjects[InteractiveScreen::k_savedRectCount] = {
    options::k_showDonePlace, options::k_showFrameArea,  options::k_showTextPlace,
    options::k_donePlace,     options::k_panelFrameArea, options::k_textPlace};

// What one volume row is built from: thumb, track, area and knobImage index the keyed objects of
// the options layout, while knobLooks is an object id among the shared objects. The handler
// receives the changes of the row's slider.
struct VolumeRow {
    std::size_t thumb;
    std::size_t track;
    std::size_t area;
    std::size_t knobImage;
    std::int32_t knobLooks;  // folder 6: the first of the knob's three looks
    void (InteractiveScreen::*handler)(std::int32_t);
};
// Indexed by casting a loop counter to CreditsWidget::Row, so the entries must keep the order of
// that enumeration. m_trackWidths is filled and read with the same index.
const VolumeRow k_rows[CreditsWidget::k_rowCount] = {
    {options::k_musicThumb, options::k_musicTrack, options::k_musicArea, options::k_musicKnobImage, shared::k_musicKnob,
     &InteractiveScreen::setMusicVolumeFromSlider},
    {options::k_effectsThumb, options::k_effectsTrack, options::k_effectsArea, options::k_effectsKnobImage,
     shared::k_effectsKnob, &InteractiveScreen::setEffectsVolumeFromSlider},
    {options::k_voiceThumb, options::k_voiceTrack, options::k_voiceArea, options::k_voiceKnobImage, shared::k_voiceKnob,
     &InteractiveScreen::setVoiceVolumeFromSlider},
};

// Returns the address of the settings field so that one lookup serves both reading and writing. A
// row that is neither music nor effects counts as voice.
std::int16_t* settingOf(GameSettings& settings, CreditsWidget::Row row) {
    switch (row) {
        case CreditsWidget::k_music:
            return &settings.m_musicVolume;
        case CreditsWidget::k_effects:
            return &settings.m_fxVolume;
        default:
            return &settings.m_voiceVolume;
    }
}

// Passes the value on unchanged; the lower limit for slider changes is applied earlier, in
// applyVolume.
void setDirectorVolume(CreditsWidget::Row row, std::int32_t value) {
    SoundDirector& director = interactiveHost().soundDirector();
    switch (row) {
        case CreditsWidget::k_music:
            director.setMusicVolume(value);
            break;
        case CreditsWidget::k_effects:
            director.setEffectsVolume(value);
            break;
        default:
            director.setVoiceVolume(value);
            break;
    }
}

// Swaps the frame held in slot and puts the new one behind the parent's other children. The old
// frame is taken out of whatever parent it has now, which stops frames from piling up over
// repeated activations. With a null parent the new frame is still kept in slot but joins no scene
// group.
void replaceChild(FSceneGroup2D* parent, FSharedPtr<NineSliceFrame>& slot, FSharedPtr<NineSliceFrame> frame) {
    if (slot && slot->getParent()) slot->getParent()->removeChildOnOwnerThread(shareAs<FSceneObject2D>(slot));
    slot = std::move(frame);
    if (parent && slot) {
        // Both through the parent, so that a live parent inserts the frame before it moves it to
        // the back (the new frame's own twin would run at once, before the queued insertion).
        const FSceneObject2DRef child = shareAs<FSceneObject2D>(slot);
        parent->addChild(child);
        if (marshalCall(parent, &FSceneGroup2D::moveChildToStart, child)) requestCallQueueFlush();
    }
}

}  // namespace

// Runs once per screen, before the first activation creates any slider, which is why the track
// widths are measured here. A track the layout lacks leaves its width at 0.
InteractiveScreen::InteractiveScreen() {
    if (FSceneObject2D* help = helpPanel()) help->setVisibleOnOwnerThread(false);
    for (int r = 0; r < CreditsWidget::k_rowCount; ++r)
        if (const FSceneObject2D* track = optionsKeyed(k_rows[r].track))
            m_trackWidths[static_cast<std::size_t>(r)] = track->getWidth();
}

InteractiveScreen::~InteractiveScreen() {
    m_pageFrame.release();
    m_panelFrame.release();
}

// An id outside the folder's ranges yields a null handle, which textOf and skinOf turn into an
// empty result.
const layouts::ObjectHandle& InteractiveScreen::optionsObject(std::int32_t id) const {
    return interactive::objectById(layouts::catalogueFolder(k_folder), m_optionsLayout.ids, id);
}

// Returns a separate copy, so a message already queued keeps its wording when the layout's own
// text object changes. A missing text becomes an empty string, not a null handle.
FSharedPtr<FString> InteractiveScreen::boxText(std::int32_t id) const { return copyOf(textOf(boxObject(id))); }

CreditsWidget* InteractiveScreen::optionsPanel() const {
    return widgetOf<CreditsWidget>(m_optionsLayout.keyed[options::k_panel]);
}
CheckBoxWidget* InteractiveScreen::fullScreenBox() const {
    return widgetOf<CheckBoxWidget>(m_optionsLayout.keyed[options::k_fullScreenBox]);
}
FSceneObject2D* InteractiveScreen::helpPanel() const { return optionsKeyed(options::k_helpPanel); }
FSceneObject2D* InteractiveScreen::helpSecondPart() const { return optionsKeyed(options::k_helpBubble); }
FButtonWidget* InteractiveScreen::doneButton() const {
    return widgetOf<FButtonWidget>(m_optionsLayout.keyed[options::k_doneButton]);
}

// ---- activation and the options panel

void InteractiveScreen::onActivate() {
    OptionsMenuLayout::onActivate();
    interactiveHost().setSeatInputScreen(this);
    buildOptionsPanel();
    buildFrames();
}

// Can run again on each activation: it removes the previous knobs and sliders, builds new ones
// around the layout's thumbs and tracks, and only then fills in the values. Without a panel
// nothing is built and the stored volumes are not applied either.
void InteractiveScreen::buildOptionsPanel() {
    CreditsWidget* panel = optionsPanel();
    if (!panel) return;
    for (int r = 0; r < CreditsWidget::k_rowCount; ++r) {
        const auto row = static_cast<CreditsWidget::Row>(r);
        const VolumeRow& volume = k_rows[r];
        // The rows of an earlier activation leave the panel first.
        if (panel->knob(row)) panel->removeChildOnOwnerThread(shareAs<FSceneObject2D>(panel->knob(row)));
        if (panel->slider(row)) panel->removeChildOnOwnerThread(shareAs<FSceneObject2D>(panel->slider(row)));
        // Empties the row so that the panel no longer holds the widgets just removed while their
        // replacements are being made.
        panel->setRow(row, {}, {});

        const FSharedPtr<FButtonWidget> thumb = shareAs<FButtonWidget>(optionsKeyedRef(volume.thumb));
        // The last four arguments are three consecutive shared images with the third used twice:
        // for a first look n they are n, n + 1, n + 2 and n + 2.
        PopupEntryWidgetRef knob = makeSharedPtr<PopupEntryWidget>(
            thumb, optionsKeyedRef(volume.knobImage), imageOf(sharedObject(volume.knobLooks)),
            imageOf(sharedObject(volume.knobLooks + 1)), imageOf(sharedObject(volume.knobLooks + 2)),
            imageOf(sharedObject(volume.knobLooks + 2)));
        panel->addChild(shareAs<FSceneObject2D>(knob));
        knob->refresh();
        knob->bringToFrontOnOwnerThread();

        // The slider drives the knob along the track. It is given the width recorded in the
        // constructor, because the track's present width may already have been shortened by the
        // slider of an earlier activation.
        FSharedPtr<SliderWidget> slider =
            makeSharedPtr<SliderWidget>(thumb, optionsKeyed(volume.track), static_cast<FSceneObject2D*>(knob.get()),
                                        m_trackWidths[static_cast<std::size_t>(r)]);
        panel->addChild(shareAs<FSceneObject2D>(slider));
        // The slider takes the rectangle of the row's area object; without one it keeps the
        // rectangle it was built with.
        if (const FSceneObject2D* area = optionsKeyed(volume.area)) {
            const FRect rect = area->getRect();
            slider->setRectOnOwnerThread(rect);
        }
        // The range is set before any value is loaded, and the stored volumes follow once all rows
        // exist.
        slider->setMaximum(k_maximumVolume);
        SliderWidget::ChangeDelegate* change = makeMemberDelegate(this, volume.handler);
        slider->setOnChange(change);
        // This method frees the delegate it made as soon as the slider has been given it, so the
        // pointer must not be used after this line.
        freeDelegate(change);
        panel->setRow(row, slider, knob);
    }
    if (CheckBoxWidget* box = fullScreenBox()) {
        box->setLooks(skinOf(optionsObject(options::k_tickedLook)), skinOf(optionsObject(options::k_untickedLook)));
        CheckBoxWidget::ToggleDelegate* toggled = makeMemberDelegate(this, &InteractiveScreen::onFullScreenToggled);
        box->setOnToggle(toggled);
        freeDelegate(toggled);
        // The tick shows the display mode the host reports now, not the saved m_isFullScreen,
        // which is written only in applyFullScreenSetting.
        box->setTicked(interactiveHost().isFullScreen());
    }
    if (GameSettings* settings = interactiveHost().gameSettings()) {
        for (CreditsWidget::Row row : {CreditsWidget::k_music, CreditsWidget::k_voice, CreditsWidget::k_effects})
            if (panel->slider(row)) panel->slider(row)->setValue(*settingOf(*settings, row));
    }
    // Besides the sliders, this brings the sound director in line with the settings.
    loadVolumeSliders(panel);
}

// Makes both nine-piece frames from the same consecutive shared images. The page frame is sized
// directly from its area object, with an empty rectangle if that is missing, whereas the panel
// frame takes its size from the places recorded in between.
void InteractiveScreen::buildFrames() {
    NineSliceFrame::Images pieces;
    for (int k = 0; k < NineSliceFrame::k_pieceCount; ++k)
        pieces[static_cast<std::size_t>(k)] = imageOf(sharedObject(shared::k_framePieces + k));
    const FSceneObject2D* pageArea = optionsKeyed(options::k_pageFrameArea);
    replaceChild(creditsPage(), m_pageFrame,
                 makeSharedPtr<NineSliceFrame>(pieces, pageArea ? pageArea->getRect() : FRect{}));
    // The tables of object indices run parallel to SavedCorner and SavedRect, so a new place needs
    // an entry at the same position in both. An object that is missing leaves the earlier recorded
    // place untouched.
    for (std::size_t i = 0; i < m_savedTopLeft.size(); ++i)
        if (const FSceneObject2D* object = optionsKeyed(k_savedCornerObjects[i]))
            m_savedTopLeft[i] = object->getPosition();
    for (std::size_t i = 0; i < m_savedRects.size(); ++i)
        if (const FSceneObject2D* object = optionsKeyed(k_savedRectObjects[i])) m_savedRects[i] = object->getRect();
    // Has to follow the recording loop: k_panelFrameRect is position 4, which that loop fills from
    // k_panelFrameArea.
    replaceChild(optionsPanel(), m_panelFrame, makeSharedPtr<NineSliceFrame>(pieces, m_savedRects[k_panelFrameRect]));
}

// ---- volumes and the display mode

void InteractiveScreen::applyVolume(CreditsWidget::Row row, std::int32_t value) {
    // A slider can't silence a channel: a value of 3 becomes 8, while 40 stays 40. The director
    // and the settings both receive the raised value, but the slider itself is not moved. Nothing
    // is saved to storage at this point.
    if (value < k_leastVolume) value = k_leastVolume;
    setDirectorVolume(row, value);
    if (GameSettings* settings = interactiveHost().gameSettings())
        *settingOf(*settings, row) = static_cast<std::int16_t>(value);
}

void InteractiveScreen::setMusicVolumeFromSlider(std::int32_t value) { applyVolume(CreditsWidget::k_music, value); }
void InteractiveScreen::setEffectsVolumeFromSlider(std::int32_t value) { applyVolume(CreditsWidget::k_effects, value); }
void InteractiveScreen::setVoiceVolumeFromSlider(std::int32_t value) { applyVolume(CreditsWidget::k_voice, value); }

void InteractiveScreen::loadVolumeSliders(CreditsWidget* panel) {
    GameSettings* settings = interactiveHost().gameSettings();
    if (!panel || !settings) return;
    for (CreditsWidget::Row row : {CreditsWidget::k_music, CreditsWidget::k_effects, CreditsWidget::k_voice}) {
        // The value is read once, before the slider is touched, and the director receives that
        // stored number without the lower limit applyVolume imposes.
        const std::int32_t value = *settingOf(*settings, row);
        if (panel->slider(row)) panel->slider(row)->setValue(value);
        setDirectorVolume(row, value);
    }
}

// Switches the display at once but leaves the settings alone; they take the box's state when the
// done button is clicked. A missing box counts as unticked and so selects windowed mode.
void InteractiveScreen::onFullScreenToggled() {
    CheckBoxWidget* box = fullScreenBox();
    const bool fullScreen = box && box->isTicked();
    interactiveHost().setDisplayWindowed(!fullScreen);
    interactiveHost().setFullScreenFlag(fullScreen);
}

// The panel argument is ignored and the state is read from the check box. Volumes need no copying
// here, since applyVolume has already put them in the same settings object, and save() takes them
// along. If the box is missing, the save still happens with the full-screen field unchanged.
void InteractiveScreen::applyFullScreenSetting(CreditsWidget*) {
    GameSettings* settings = interactiveHost().gameSettings();
    if (!settings) return;
    if (CheckBoxWidget* box = fullScreenBox()) settings->m_isFullScreen = box->isTicked();
    settings->save();
}

void InteractiveScreen::onOptionsDoneClicked(FButtonWidget*) { applyFullScreenSetting(optionsPanel()); }

// ---- panels

void InteractiveScreen::showOptionsPanel() {
    // Raised to the front before it is made visible, so that it doesn't first appear beneath its
    // siblings.
    if (CreditsWidget* panel = optionsPanel()) {
        panel->bringToFrontOnOwnerThread();
        panel->setVisibleOnOwnerThread(true);
    }
}

void InteractiveScreen::showHelp(const FSharedPtr<FString>& text, bool showSecondPart, const FPoint& position) {
    if (FSceneObject2D* help = helpPanel()) {
        help->bringToFrontOnOwnerThread();
        help->setVisibleOnOwnerThread(true);
        help->setPositionOnOwnerThread(position);
    }
    // The label and the second part are looked up on their own, so they are updated even when the
    // panel object is absent.
    if (auto* label = widgetOf<FTextWidget>(optionsKeyedRef(options::k_helpText))) label->setTextOnOwnerThread(text);
    if (FSceneObject2D* second = optionsKeyed(options::k_helpBubble)) second->setVisibleOnOwnerThread(showSecondPart);
}

void InteractiveScreen::hideHelp() {
    if (FSceneObject2D* help = helpPanel()) help->setVisibleOnOwnerThread(false);
}

// ---- standard messages

void InteractiveScreen::onInput6(std::int32_t device) { showBlockingNotice(device); }

// The onInput methods only forward to virtual methods, so a derived screen can change what is
// shown without touching the notification entry points.
void InteractiveScreen::onInput7(std::int32_t code) { showStatusMessage(code); }

void InteractiveScreen::onInput8(std::int32_t code) { onInputDevicesChanged(code); }

void InteractiveScreen::showBlockingNotice(std::int32_t) {
    // The message has no button for the player to press; onSeatInputChanged is what takes it down.
    pushMessage(boxText(messagebox::k_textDeviceNotice), PopupMessage::k_noButton, true, nullptr, k_kindDeviceNotice);
}

void InteractiveScreen::showStatusMessage(std::int32_t code) {
    // Codes that only need a notice choose a text and share the push at the end. Codes 3 and 6
    // offer a choice and return early, and unlisted codes show nothing.
    std::int32_t text = 0;
    switch (code) {
        case 2:
        case 4:
        case 20:
        case 21:
            text = messagebox::k_textSavesUnavailable;
            break;
        case 5:
            text = messagebox::k_textNoRoom;
            break;
        case 9:
            text = messagebox::k_textSavesUnreadable;
            break;
        case 12:
            text = messagebox::k_textSavesUnwritable;
            break;
        case 3:
        case 6:
            // The message and its two further texts have consecutive ids, starting at
            // k_textSavesDamaged.
            pushChoiceMessage(boxText(messagebox::k_textSavesDamaged), boxText(messagebox::k_textSavesDamaged + 1),
                              boxText(messagebox::k_textSavesDamaged + 2), k_kindStatus, false);
            return;
        default:
            return;
    }
    pushMessage(boxText(text), PopupMessage::k_noButton, true, nullptr, k_kindStatus);
}

void InteractiveScreen::onInputDevicesChanged(std::int32_t code) {
    if (code != 1 && code != 2) return;
    // Seats are reassigned and the cursor is shown before the message goes up, whichever of the
    // two codes arrived.
    interactiveHost().assignSeatDevices();
    interactiveHost().showMouseCursor();
    const std::int32_t text = code == 1 ? messagebox::k_textDevicesLost : messagebox::k_textDevicesFound;
    // As with the damaged-saves message, the chosen id is the first of three consecutive texts.
    pushChoiceMessage(boxText(text), boxText(text + 1), boxText(text + 2), k_kindInputDevices, false);
}

void InteractiveScreen::showMenuNoticeA() {
    pushMessage(copyOf(textOf(sharedObject(shared::k_textMenuNoticeA))), PopupMessage::k_oneButton, true, nullptr,
                k_kindMenuNoticeA);
}

void InteractiveScreen::showMenuNoticeB() {
    pushMessage(copyOf(textOf(sharedObject(shared::k_textMenuNoticeB))), PopupMessage::k_oneButton, true, nullptr,
                k_kindMenuNoticeB);
}

void InteractiveScreen::update(std::int32_t elapsedMs) {
    OptionsMenuLayout::update(elapsedMs);
    // Kind 0 means that no message is at the front. Until then the host's notices are not taken,
    // so they go on waiting there.
    if (frontMessageKind() != 0) return;
    // Notices still unanswered when the queue ran empty were cleared with it (an answered question
    // clears the queue): they are shown again, before the new ones.
    std::vector<FString> notices = std::move(m_saveNoticesUp);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before the loop
    // below refills it.
    m_saveNoticesUp.clear();
    for (const FString& notice : interactiveHost().takeSaveNotices()) {
        // The text goes to the message's label as it is, where a backslash (in a folder's path)
        // starts an escape: each is written twice.
        FString text;
        // Turns C:\Saves into C:\\Saves. Only fresh notices pass through here: those brought back
        // from m_saveNoticesUp were doubled the first time, and doing it again would show extra
        // backslashes.
        for (char16_t c : notice) text += c == u'\\' ? FString(u"\\\\") : FString(1, c);
        notices.push_back(std::move(text));
    }
    for (FString& text : notices) {
        // The message gets its own copy first, since the next line moves the text into the list of
        // unanswered notices. Pushing and recording in the same order is what lets onMessageDone
        // remove the last entry.
        pushMessage(makeSharedPtr<FString>(text), PopupMessage::k_oneButton, true, nullptr, k_kindSaveNotice);
        m_saveNoticesUp.push_back(std::move(text));
    }
}

void InteractiveScreen::onMessageDone(std::int32_t kind) {
    // The save notice answered is the one nearest the front: the last pushed of those still up.
    if (kind == k_kindSaveNotice && !m_saveNoticesUp.empty()) m_saveNoticesUp.pop_back();
    // Accepting a status or device message doesn't end the matter: it raises a confirmation
    // question, and only accepting that one clears the queue. Save notices lost in that clearing
    // are pushed again by update.
    if (kind == k_kindStatus || kind == k_kindInputDevices)
        pushMessage(boxText(messagebox::k_textConfirmation), PopupMessage::k_question, false, nullptr,
                    k_kindConfirmation);
    else if (kind == k_kindConfirmation) clearQueue();
}

void InteractiveScreen::onMessageCancel() {
    // The reaction depends on the message at the front, so this must run while the cancelled one
    // is still there. The kind is read once, before clearQueue can change it.
    switch (frontMessageKind()) {
        case k_kindStatus:
            clearQueue();
            // Cancelling a status message tries the loading again: the worker is restarted before
            // the user data is requested.
            interactiveHost().restartLoadWorker();
            interactiveHost().reloadUserData();
            break;
        case k_kindInputDevices:
            clearQueue();
            interactiveHost().notifyPlatform();
            break;
        // Declining the confirmation has no reaction here and deliberately bypasses the base class
        // handling as well.
        case k_kindConfirmation:
            break;
        default:
            OptionsMenuLayout::onMessageCancel();
            break;
    }
}

void InteractiveScreen::onSeatInputChanged(std::int32_t, bool) {
    // Both arguments are ignored: any report from the seat input map closes the device notice, but
    // only while it is at the front, so that no other message is dismissed by it.
    if (frontMessageKind() != k_kindDeviceNotice) return;
    // Both answer flags are cleared before closing, so that no answer from an earlier message is
    // left in them.
    setAnswerFlags(false, false);
    closeMessage();
}

// ---- the credits page's objects

FSceneGroup2D* InteractiveScreen::creditsPage() {
    return widgetOf<FSceneGroup2D>(optionsKeyedRef(options::k_creditsPage));
}
FSceneObject2D* InteractiveScreen::creditsWindow() { return optionsKeyed(options::k_creditsWindow); }
FSceneObject2DRef InteractiveScreen::creditsTemplate(std::int32_t index) {
    // Index 0 is the plain line; every other index gives the highlighted one.
    return optionsKeyedRef(index == 0 ? options::k_plainLineTemplate : options::k_highlightLineTemplate);
}
FTextWidget* InteractiveScreen::creditsVersionLabel() {
    return widgetOf<FTextWidget>(optionsKeyedRef(options::k_versionLabel));
}
FTextWidget* InteractiveScreen::creditsTitleLabel() {
    return widgetOf<FTextWidget>(optionsKeyedRef(options::k_creditsTitleLabel));
}
// Unlike boxText, this shares the layout's text object instead of copying it, and gives an empty
// handle for an unknown id.
FSharedPtr<FString> InteractiveScreen::creditText(std::int32_t id) { return textOf(optionsObject(id)); }
FString InteractiveScreen::versionText() { return interactiveHost().versionText(); }
FString InteractiveScreen::displayTitle() { return interactiveHost().displayTitle(); }
