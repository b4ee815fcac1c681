// MessageQueueScreen: the screen layer that shows one modal message box at a time over the
// screen: a framed panel with a text and up to two buttons, over a dimmed screen. Messages wait
// in a queue; the front one is on screen. A newly raised message goes to the front and is shown
// at once; when the message on screen is answered and removed, the next one is shown again.
// Answers reach the screens above through onMessageDone (button 1 or Enter) and onMessageCancel
// (button 0). The layer blocks no input itself: screens that must hold back while a message is up
// poll frontMessageKind (0: no message).
//
// Threads: the application thread; the box's objects change through their owner-thread twins.
#pragma once

#include "PopupMessage.h"

#include "Agnostic/Screens/Interactive/MessageBoxLayout.h"
#include "Graph/NineSliceFrame.h"

#include <deque>

class FTextWidget;

class MessageQueueScreen : public layouts::MessageBoxLayout {
public:
    // Kinds the layer itself treats apart: the alternate look (11 and 12) and the game screen's
    // quit question (12).
    static constexpr std::int32_t k_kindMainMenuQuestion = 11;
    static constexpr std::int32_t k_kindQuitShow = 12;
    static constexpr std::uint16_t k_keyEnter = 0xE001;
    static constexpr std::uint8_t k_dimAlpha = 150;

    MessageQueueScreen();
    ~MessageQueueScreen() override;

    // Raises a plain message: its look is chosen by the kind, it goes to the front and is shown.
    // The message keeps clones of the callbacks; the caller keeps and frees its map.
    void pushMessage(const FSharedPtr<FString>& text, std::int32_t type, bool autoPop, const PopupCallbacks* callbacks,
                     std::int32_t kind);
    // Raises a question with its own captions (button 1 first, button 0 second).
    void pushChoiceMessage(const FSharedPtr<FString>& text, const FSharedPtr<FString>& firstCaption,
                           const FSharedPtr<FString>& secondCaption, std::int32_t kind, bool autoPop);
    // The kind of the front message; 0 when the queue is empty.
    std::int32_t frontMessageKind() const;
    // Closes the message on screen and finishes it; nothing when no message is on screen.
    void closeMessage();
    // Drops every queued message without calling anything; the box is left as it is.
    void clearQueue();
    std::size_t queuedMessages() const { return m_queue.size(); }
    // Whether the box is on screen (as this layer last showed or hid it: the group's own flag
    // lags behind while its change waits in the call queue).
    bool isMessageShown() const;

    void onPopupConfirmClicked(FButtonWidget* button) override;
    void onPopupCancelClicked(FButtonWidget* button) override;
    // Enter answers the message on screen as button 1 does; other keys go on as usual.
    void onKey(std::uint16_t key) override;
    // The box is hidden while the screen is switched in; a message still queued from an earlier
    // activation is shown again.
    void onActivate() override;

    // Button 1 (or Enter) confirmed the message of this kind.
    virtual void onMessageDone(std::int32_t kind);
    // Button 0 dismissed the message: runs a question's callback of key 1.
    virtual void onMessageCancel();

    // The objects of the box (folder 12's keyed objects).
    FButtonWidget* firstButton() const;  // button 1
    FButtonWidget* secondButton() const;  // button 0
    FTextWidget* messageText() const;
    FSceneObject2D* dimLayer() const;
    FSceneGroup2D* messageGroup() const;
    const FSharedPtr<NineSliceFrame>& messageFrame() const { return m_frameShown; }
    std::int32_t shownType() const { return m_shownType; }

protected:
    // Silent dismissal: neither answer is reported.
    void setAnswerFlags(bool confirmed, bool cancelRequested) {
        m_confirmed = confirmed;
        m_cancelRequested = cancelRequested;
    }
    const PopupMessage* frontMessage() const { return m_queue.empty() ? nullptr : &m_queue.front(); }
    // An object the layout or its shared texts hold by id.
    const layouts::ObjectHandle& boxObject(std::int32_t id) const;
    const layouts::ObjectHandle& sharedObject(std::int32_t id) const;
    FSceneObject2D* boxKeyed(std::size_t index) const { return m_layout.keyed[index].get(); }

private:
    NineSliceFrame::Images framePieces(bool alternate) const;
    void showFront();
    void showPlain(const PopupMessage& message);
    void showChoice(const PopupMessage& message);
    void setUpButtons(std::int32_t type);
    void layOutBox();
    void finish();
    void removeFrontAndShowNext();

    bool m_autoPopShown = false;
    bool m_cancelRequested = false;
    std::int32_t m_shownType = 0;
    bool m_confirmed = false;
    FSharedPtr<NineSliceFrame> m_frameShown;
    std::deque<PopupMessage> m_queue;
    bool m_boxShown = false;
};
