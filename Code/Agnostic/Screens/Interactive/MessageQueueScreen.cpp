/*
 * Keeps pop-up messages in a deque and drives one shared box from its front entry. Both push
 * methods put the message at the front, then showPlain or showChoice fills in the text and buttons
 * and layOutBox brings the box up. An answer sets m_confirmed or m_cancelRequested and calls
 * closeMessage, which hides the box and lets finish report the answer, drop the message and show
 * the next. The flags outlive each message, so they must be set before closeMessage runs.
 */
#include "Agnostic/Screens/Widgets/WidgetHandles.h"
#include "Agnostic/Catalogue/MessageBoxObjects.h"
#include "Agnostic/Catalogue/SharedTextObjects.h"
#include "MessageQueueScreen.h"

#include "InteractiveHost.h"
#include "LayoutObjects.h"

#include "Agnostic/Screens/Widgets/CheckBoxWidget.h"
#include "Graph/FButtonWidget.h"
#include "Graph/FTextWidget.h"
#include "Utilities/FLog.h"

using interactive::imageOf;
using interactive::skinOf;
using interactive::textOf;
using interactive::widgetOf;

namespace {

using namespace layouts::messagebox;

// The frame's alpha of the two looks.
constexpr std::uint8_t k_alternateFrameAlpha = 10;
constexpr std::uint8_t k_standardFrameAlpha = 250;

constexpr std::uint32_t k_white = 0xFFFFFFFFu;
constexpr std::uint32_t k_black = 0xFF000000u;

// Standard caption ids for one button type. A type without a row leaves the captions the buttons
// already carry.
struct Captions {
    std::int32_t type;
    std::int32_t first;  // button 1
    std::int32_t second;  // button 0
};
constexpr Captions k_captions[] = {
    {-1, k_textPlainOk, k_textCancel}, {1, k_textYes, k_textNo}, {4, k_textOk, k_textCancel}};

// Kinds 11 and 12 get the alternate frame and white text in pushMessage, and no dimming in
// layOutBox.
bool alternateLook(std::int32_t kind) {
    return kind == MessageQueueScreen::k_kindMainMenuQuestion || kind == MessageQueueScreen::k_kindQuitShow;
}

}  // namespace

MessageQueueScreen::MessageQueueScreen() {
    const FSceneObject2D* area = boxKeyed(k_frameArea);
    m_frameShown = makeSharedPtr<NineSliceFrame>(framePieces(false), area ? area->getRect() : FRect{});
    if (FSceneGroup2D* group = messageGroup(); group && m_frameShown)
        group->addChild(shareAs<FSceneObject2D>(m_frameShown));
    m_queue.clear();
}

MessageQueueScreen::~MessageQueueScreen() { m_queue.clear(); }

const layouts::ObjectHandle& MessageQueueScreen::boxObject(std::int32_t id) const {
    return interactive::objectById(layouts::catalogueFolder(k_folder), m_layout.ids, id);
}

const layouts::ObjectHandle& MessageQueueScreen::sharedObject(std::int32_t id) const {
    return interactive::objectById(layouts::catalogueFolder(SharedTextSet::k_folder), m_set.ids, id);
}

NineSliceFrame::Images MessageQueueScreen::framePieces(bool alternate) const {
    NineSliceFrame::Images images;
    // The pieces have consecutive ids, so piece k is found at the base id plus k, in the shared
    // set or in the box's own folder.
    for (int k = 0; k < NineSliceFrame::k_pieceCount; ++k)
        images[static_cast<std::size_t>(k)] = alternate ? imageOf(sharedObject(layouts::sharedtexts::k_framePieces + k))
                                                        : imageOf(boxObject(k_framePieces + k));
    return images;
}

FButtonWidget* MessageQueueScreen::firstButton() const {
    return widgetOf<FButtonWidget>(m_layout.keyed[k_firstButton]);
}
FButtonWidget* MessageQueueScreen::secondButton() const {
    return widgetOf<FButtonWidget>(m_layout.keyed[k_secondButton]);
}
FTextWidget* MessageQueueScreen::messageText() const { return widgetOf<FTextWidget>(m_layout.keyed[k_messageText]); }
FSceneObject2D* MessageQueueScreen::dimLayer() const { return boxKeyed(k_shade); }
FSceneGroup2D* MessageQueueScreen::messageGroup() const { return widgetOf<FSceneGroup2D>(m_layout.keyed[k_group]); }

bool MessageQueueScreen::isMessageShown() const { return m_boxShown; }

// Looks at the queue, not at the box: a message left queued behind a hidden box still reports its
// kind.
std::int32_t MessageQueueScreen::frontMessageKind() const { return m_queue.empty() ? 0 : m_queue.front().kind; }

void MessageQueueScreen::pushMessage(const FSharedPtr<FString>& text, std::int32_t type, bool autoPop,
                                     const PopupCallbacks* callbacks, std::int32_t kind) {
    const bool alternate = alternateLook(kind);
    if (m_frameShown) {
        // The look's alpha reaches only the parts the rebuild drops: the new parts show whole. An
        // alternate frame at the faint alpha would leave its white text over whatever lies behind
        // the box (the profile list, the stage), hard to read.
        m_frameShown->setAlpha(alternate ? k_alternateFrameAlpha : k_standardFrameAlpha);
        m_frameShown->createParts(framePieces(alternate));
    }
    if (FTextWidget* label = messageText()) label->setColor(0, alternate ? k_white : k_black);
    PopupMessage message;
    message.text = text;
    message.type = type;
    message.autoPop = autoPop;
    if (callbacks) message.copyCallbacks(*callbacks);
    message.style = PopupMessage::k_plain;
    message.kind = kind;
    // The queue gets its own copy with its own callback clones, so the local one may die here.
    // With A on screen, pushing B gives the queue B, A; once B is removed, A is shown again.
    m_queue.push_front(message);
    showPlain(m_queue.front());
}

void MessageQueueScreen::pushChoiceMessage(const FSharedPtr<FString>& text, const FSharedPtr<FString>& firstCaption,
                                           const FSharedPtr<FString>& secondCaption, std::int32_t kind, bool autoPop) {
    PopupMessage message;
    message.text = text;
    message.firstCaption = firstCaption;
    message.secondCaption = secondCaption;
    // Being a question, it shows both buttons. No callbacks are stored, so its answers are
    // reported through onMessageDone and onMessageCancel alone.
    message.type = PopupMessage::k_question;
    message.style = PopupMessage::k_choice;
    message.kind = kind;
    message.autoPop = autoPop;
    m_queue.push_front(message);
    showChoice(m_queue.front());
}

void MessageQueueScreen::showFront() {
    if (m_queue.empty()) return;
    if (m_queue.front().style == PopupMessage::k_choice) showChoice(m_queue.front());
    else showPlain(m_queue.front());
}

void MessageQueueScreen::showPlain(const PopupMessage& message) {
    if (FButtonWidget* button = firstButton()) button->setEnabledOnOwnerThread(true);
    setUpButtons(message.type);
    if (FTextWidget* label = messageText()) label->setTextOnOwnerThread(message.text);
    m_autoPopShown = message.autoPop;
    layOutBox();
}

void MessageQueueScreen::showChoice(const PopupMessage& message) {
    // Must come before the lines below: it applies the standard skin, single-line captions and the
    // Yes and No texts, which would otherwise overwrite the message's own.
    setUpButtons(PopupMessage::k_question);
    if (FButtonWidget* button = firstButton()) button->setEnabledOnOwnerThread(true);
    if (FTextWidget* label = messageText()) label->setTextOnOwnerThread(message.text);
    const FButtonSkinRef look = skinOf(boxObject(k_choiceButtonSkin));
    for (FButtonWidget* button : {firstButton(), secondButton()})
        if (button) {
            setButtonLookOnOwnerThread(*button, look);
            button->setCaptionWrap(true);  // a message's own captions may be long
        }
    if (FButtonWidget* button = firstButton()) button->setCaption(message.firstCaption);
    if (FButtonWidget* button = secondButton()) button->setCaption(message.secondCaption);
    m_autoPopShown = message.autoPop;
    layOutBox();
}

void MessageQueueScreen::setUpButtons(std::int32_t type) {
    // layOutBox reads this to decide which buttons are visible, so the buttons are set up before
    // the box is laid out.
    m_shownType = type;
    const FButtonSkinRef look = skinOf(sharedObject(layouts::sharedtexts::k_standardButtonSkin));
    for (FButtonWidget* button : {firstButton(), secondButton()})
        if (button) {
            setButtonLookOnOwnerThread(*button, look);
            button->setCaptionWrap(false);  // the standard captions are short: one line
        }
    for (const Captions& captions : k_captions) {
        if (captions.type != type) continue;
        if (FButtonWidget* button = firstButton()) button->setCaption(textOf(boxObject(captions.first)));
        if (FButtonWidget* button = secondButton()) button->setCaption(textOf(boxObject(captions.second)));
    }
}

// Relies on the message already being at the front of the queue, since the dimming follows
// frontMessageKind: alpha 0 for kinds 11 and 12, 150 for the others.
void MessageQueueScreen::layOutBox() {
    if (FSceneObject2D* dim = dimLayer())
        dim->setAlphaOnOwnerThread(alternateLook(frontMessageKind()) ? 0 : k_dimAlpha);
    if (FSceneGroup2D* group = messageGroup()) group->setVisibleOnOwnerThread(true);
    m_boxShown = true;
    for (std::size_t index :
         {k_group, k_messageText, k_entryLabel, k_entryFrame, k_entryField, k_firstButton, k_secondButton})
        if (FSceneObject2D* object = boxKeyed(index)) object->bringToFrontOnOwnerThread();
    if (FSceneObject2D* text = boxKeyed(k_messageText)) text->setVisibleOnOwnerThread(true);
    // The entry objects belong to the same layout, but a queued message takes no typed input, so
    // they stay hidden.
    for (std::size_t index : {k_entryLabel, k_entryFrame, k_entryField})
        if (FSceneObject2D* object = boxKeyed(index)) object->setVisibleOnOwnerThread(false);
    // Type 1 shows both buttons, type 4 only the first, and type -1 neither.
    if (FSceneObject2D* button = boxKeyed(k_firstButton))
        button->setVisibleOnOwnerThread(m_shownType != PopupMessage::k_noButton);
    if (FSceneObject2D* button = boxKeyed(k_secondButton))
        button->setVisibleOnOwnerThread(m_shownType == PopupMessage::k_question);
    setFocus(nullptr);
    F_LOG(Default) << "message " << frontMessageKind() << " up";
}

// A question's callback of key 0 runs first, while the message is still at the front and the box
// still counts as shown; onMessageDone follows through closeMessage and finish.
void MessageQueueScreen::onPopupConfirmClicked(FButtonWidget*) {
    // Only the message on screen is answered: a message queued behind a hidden box runs nothing.
    if (m_queue.empty() || !isMessageShown()) return;
    const PopupMessage& front = m_queue.front();
    if (front.type == PopupMessage::k_question) {
        if (const FDelegate<void()>* confirm = front.callback(0)) confirm->invoke();
    }
    // finish tests this flag first, so a cancel request left from an earlier message has no
    // effect.
    m_confirmed = true;
    closeMessage();
}

void MessageQueueScreen::onPopupCancelClicked(FButtonWidget*) {
    if (m_queue.empty() || !isMessageShown()) return;
    // Must be reset: finish does not clear it, and a true left by an earlier confirm would make
    // this cancel count as a confirm.
    m_confirmed = false;
    m_cancelRequested = true;
    // The pause panel is asked for before closeMessage, hence before the question's decline
    // callback runs.
    if (m_queue.front().kind == k_kindQuitShow) interactive::interactiveHost().showGameScreenPausePanel();
    closeMessage();
}

void MessageQueueScreen::onKey(std::uint16_t key) {
    // Enter is used up whenever a message is queued. Behind a hidden box the confirm handler
    // returns at once, and the key still does not reach the base class. A message of type -1 has
    // no button but can be confirmed this way.
    if (key == k_keyEnter && !m_queue.empty()) {
        onPopupConfirmClicked(firstButton());
        return;
    }
    MessageBoxLayout::onKey(key);
}

// Reports according to the answer flags as they stand. A caller that wants neither answer reported
// first calls setAnswerFlags(false, false); the message is then just removed.
void MessageQueueScreen::closeMessage() {
    if (!isMessageShown()) return;
    if (FButtonWidget* button = firstButton()) button->setEnabledOnOwnerThread(false);
    setFocus(nullptr);
    if (FButtonWidget* button = firstButton()) button->setEnabledOnOwnerThread(true);
    if (FSceneGroup2D* group = messageGroup()) group->setVisibleOnOwnerThread(false);
    m_boxShown = false;
    if (FSceneObject2D* dim = dimLayer()) dim->setAlphaOnOwnerThread(0);
    // Has to be last: finish may show the next message, which sets m_boxShown and the group's
    // visibility again. Hiding the box afterwards would hide that message.
    finish();
}

// A confirmed message leaves the queue only if it was raised with autoPop. Otherwise it stays at
// the front, hidden, and the next onActivate shows it again. A message that was not confirmed is
// removed whatever its autoPop says.
void MessageQueueScreen::finish() {
    if (m_confirmed) {
        // Read before the removal, after which the front is another message or the queue is empty
        // and the kind would be 0.
        const std::int32_t kind = frontMessageKind();
        if (m_autoPopShown) removeFrontAndShowNext();
        onMessageDone(kind);
        return;
    }
    // Runs before the removal because onMessageCancel takes the decline callback from the front
    // message.
    if (m_cancelRequested) onMessageCancel();
    removeFrontAndShowNext();
}

void MessageQueueScreen::removeFrontAndShowNext() {
    // The queue can be empty here if clearQueue ran while the box was up, and pop_front on an
    // empty deque is undefined.
    if (m_queue.empty()) return;
    m_queue.pop_front();
    showFront();
}

// If the box is up, both answer handlers now return early because the queue is empty; closeMessage
// still hides the box.
void MessageQueueScreen::clearQueue() { m_queue.clear(); }

void MessageQueueScreen::onActivate() {
    MessageBoxLayout::onActivate();
    if (FSceneGroup2D* group = messageGroup()) group->setVisibleOnOwnerThread(false);
    m_boxShown = false;
    setFocus(nullptr);
    // A message still queued is put back on screen, so that what Enter answers is what is shown.
    showFront();
}

// Empty hook for derived screens. A question's confirm callback has already run by the time this
// is called.
void MessageQueueScreen::onMessageDone(std::int32_t) {}

// An override that does not call this version keeps a question's decline callback from running.
void MessageQueueScreen::onMessageCancel() {
    if (m_queue.empty() || m_queue.front().type != PopupMessage::k_question) return;
    if (const FDelegate<void()>* decline = m_queue.front().callback(1)) decline->invoke();
}
