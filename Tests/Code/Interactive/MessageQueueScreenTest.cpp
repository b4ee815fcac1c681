// The pop-up message layer on an interactive screen built from folders 6, 12 and 17: the queue,
// the box's look by kind, Enter, callbacks, and the standard messages' confirmation flow.
#include "Agnostic/Screens/Interactive/InteractiveScreen.h"
#include "Graph/FTextWidget.h"

#include "InteractiveFolders.h"

#include <gtest/gtest.h>

using interactivetest::InteractiveFolders;
using interactivetest::RecordingHost;

namespace {

// Notes each kind reported as done, then passes it to the base class so that the standard
// messages' own flow still runs.
class RecordingScreen : public InteractiveScreen {
public:
    void onMessageDone(std::int32_t kind) override {
        done.push_back(kind);
        InteractiveScreen::onMessageDone(kind);
    }
    std::vector<std::int32_t> done;
};

// Makes a new shared string on each call, so no two messages share their text.
FSharedPtr<FString> text(const char* s) { return makeSharedPtr<FString>(FString::fromUtf8(s)); }

std::string shownText(const MessageQueueScreen& screen) { return screen.messageText()->getText()->toUtf8(); }

void count(int* calls) { ++*calls; }

class Messages : public testing::Test {
protected:
    // Activation comes before any message is pushed; the tests then work on a screen that is
    // already live.
    Messages() { screen.onActivate(); }

    // These helpers call the screen's handlers directly, with no pointer or key routing, so they
    // work even when the button is hidden.
    void enter() { screen.onKey(MessageQueueScreen::k_keyEnter); }
    void clickFirst() { screen.onPopupButton1Clicked(screen.firstButton()); }
    void clickSecond() { screen.onPopupButton2Clicked(screen.secondButton()); }

    // Order matters: the host and the folders install themselves on construction, so they must
    // exist before the screen and outlast it.
    RecordingHost host;
    InteractiveFolders folders;
    RecordingScreen screen;
};

// Kind 5 is pushed first and kind 9 lands in front of it. Answering 9 removes it and brings back 5
// with its own captions and both buttons, so these belong to the queued message and not to the
// box.
TEST_F(Messages, StackNewestFirstAndShowTheEarlierOneAgainWithItsOwnButtonsWhenAnswered) {
    EXPECT_EQ(screen.frontMessageKind(), 0);
    screen.pushChoiceMessage(text("first?"), text("yes"), text("no"), 5, true);
    screen.pushMessage(text("second"), PopupMessage::k_oneButton, true, nullptr, 9);
    EXPECT_EQ(screen.frontMessageKind(), 9);
    EXPECT_EQ(shownText(screen), "second");
    EXPECT_TRUE(screen.firstButton()->isVisible());
    EXPECT_FALSE(screen.secondButton()->isVisible());

    clickFirst();
    EXPECT_EQ(screen.done, (std::vector<std::int32_t>{9}));
    EXPECT_EQ(screen.frontMessageKind(), 5);
    EXPECT_EQ(shownText(screen), "first?");
    EXPECT_TRUE(screen.isMessageShown());
    EXPECT_TRUE(screen.secondButton()->isVisible());
    EXPECT_EQ(screen.firstButton()->caption()->toUtf8(), "yes");
    EXPECT_EQ(screen.secondButton()->caption()->toUtf8(), "no");

    clickSecond();
    EXPECT_EQ(screen.frontMessageKind(), 0);
    EXPECT_FALSE(screen.isMessageShown());
    // The second button removes the message without reporting it as done, so the list still holds
    // only the 9.
    EXPECT_EQ(screen.done.size(), 1u);
}

TEST_F(Messages, EnterConfirmsAMessageWithoutButtonsAndStandardCaptionsFollowTheType) {
    screen.pushMessage(text("wait"), PopupMessage::k_noButton, true, nullptr, 9);
    EXPECT_FALSE(screen.firstButton()->isVisible());
    // The caption is set even though the button is hidden. "text 175" is what the folders make for
    // text id 175, so the number shows which id was chosen.
    EXPECT_EQ(screen.firstButton()->caption()->toUtf8(), "text 175");
    enter();
    EXPECT_EQ(screen.done, (std::vector<std::int32_t>{9}));
    EXPECT_EQ(screen.frontMessageKind(), 0);
    // With nothing queued Enter does nothing.
    enter();
    EXPECT_EQ(screen.done.size(), 1u);

    screen.pushMessage(text("sure?"), PopupMessage::k_question, true, nullptr, 9);
    // A question takes a different caption for the same first button, so captions must be set
    // again for every message shown.
    EXPECT_EQ(screen.firstButton()->caption()->toUtf8(), "text 216");
    EXPECT_EQ(screen.secondButton()->caption()->toUtf8(), "text 180");
}

// Kind 9 runs last, to show that the black text, the dim layer and the stronger frame come back
// after the two alternate kinds.
TEST_F(Messages, KindsElevenAndTwelveUseTheAlternateFrameWhiteTextAndNoDim) {
    struct Case {
        std::int32_t kind;
        std::uint32_t colour;
        std::int32_t dim;
        std::int32_t frameAlpha;
    };
    for (const Case& c : {Case{11, 0xFFFFFFFFu, 0, 10}, Case{12, 0xFFFFFFFFu, 0, 10}, Case{9, 0xFF000000u, 150, 250}}) {
        SCOPED_TRACE(c.kind);
        screen.pushMessage(text("look"), PopupMessage::k_question, true, nullptr, c.kind);
        EXPECT_EQ(screen.messageText()->getColor(0), c.colour);
        EXPECT_EQ(screen.dimLayer()->getAlpha(), c.dim);
        // The frame's alpha reaches the pieces the rebuild made.
        for (int k = 0; k < NineSliceFrame::k_pieceCount; ++k)
            EXPECT_EQ(screen.messageFrame()->piece(k)->getAlpha(), c.frameAlpha);
        // The frame is rebuilt for each message; a count above k_pieceCount would mean that pieces
        // of an earlier build were left in it.
        EXPECT_EQ(screen.messageFrame()->childCount(), static_cast<std::size_t>(NineSliceFrame::k_pieceCount));
        // Without this the next case would be stacked on the previous message.
        screen.clearQueue();
    }
}

TEST_F(Messages, QuestionCallbacksRunForTheirButtonAndDecliningTheQuitQuestionShowsThePausePanel) {
    int confirmed = 0, declined = 0;
    // The key picks the button: 0 runs for the first, 1 for the second.
    PopupCallbacks callbacks{{0, makeFunctionDelegate(&confirmed, &count)}, {1, makeFunctionDelegate(&declined, &count)}};
    screen.pushMessage(text("quit?"), PopupMessage::k_question, true, &callbacks, MessageQueueScreen::k_kindQuitShow);
    screen.pushMessage(text("leave?"), PopupMessage::k_question, true, &callbacks, 11);
    // The queue is newest first, so this answers "leave?", and the second click below answers
    // "quit?". Both messages use the same callbacks, which is why each counter ends at 1.
    clickFirst();
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(declined, 0);
    clickSecond();
    EXPECT_EQ(declined, 1);
    EXPECT_EQ(host.pausePanels, 1);
    EXPECT_EQ(screen.frontMessageKind(), 0);
    // The test made these delegates and frees them only after both messages have been answered.
    for (auto& entry : callbacks) freeDelegate(entry.second);
}

TEST_F(Messages, AfterAReactivationTheQueuedMessageIsShownAgainAndOnlyAShownMessageIsAnswered) {
    int confirmed = 0;
    PopupCallbacks callbacks{{0, makeFunctionDelegate(&confirmed, &count)}};
    screen.pushMessage(text("again?"), PopupMessage::k_question, false, &callbacks, 9);
    // The fixture has already activated the screen once. This second activation must keep the
    // queued message and its callback and show the box again, so that Enter can still confirm it.
    screen.onActivate();
    EXPECT_TRUE(screen.isMessageShown());
    EXPECT_TRUE(screen.messageGroup()->isVisible());
    EXPECT_EQ(shownText(screen), "again?");
    enter();
    EXPECT_EQ(confirmed, 1);

    // A message whose box was closed silently is not answered by Enter.
    screen.closeMessage();
    enter();
    EXPECT_EQ(confirmed, 1);
    for (auto& entry : callbacks) freeDelegate(entry.second);
}

TEST_F(Messages, ConfirmingAStatusOrDeviceMessageAsksAgainAndTheSecondAnswerDecides) {
    // A button-less status message, confirmed with Enter, raises the confirmation; confirming that
    // clears the queue.
    screen.showStatusMessage(9);
    EXPECT_EQ(shownText(screen), "text 207");
    enter();
    EXPECT_EQ(screen.frontMessageKind(), InteractiveScreen::k_kindConfirmation);
    EXPECT_EQ(shownText(screen), "text 176");
    // The confirmation is itself answered by Enter, and that takes the status message away as
    // well, leaving front kind 0.
    enter();
    EXPECT_EQ(screen.frontMessageKind(), 0);

    // A device question: the confirmation goes in front of it; declining the confirmation shows
    // the question again; declining the question clears the queue.
    screen.onInputDevicesChanged(1);
    EXPECT_EQ(host.deviceAssignments, 1);
    EXPECT_EQ(shownText(screen), "text 200");
    enter();
    // The question stays in the queue beneath its confirmation, which is what lets a declined
    // confirmation fall back to it.
    EXPECT_EQ(screen.queuedMessages(), 2u);
    clickSecond();
    EXPECT_EQ(screen.frontMessageKind(), InteractiveScreen::k_kindInputDevices);
    EXPECT_EQ(shownText(screen), "text 200");
    clickSecond();
    EXPECT_EQ(screen.frontMessageKind(), 0);
    // Only the declined question notifies the platform; declining the confirmation just before it
    // did not end the flow.
    EXPECT_EQ(host.platformNotices, 1);

    // Declining a status question reloads the user data.
    screen.showStatusMessage(3);
    // Here the question is declined straight away, with no confirmation in between, and the load
    // worker is restarted along with the reload.
    clickSecond();
    EXPECT_EQ(host.userDataReloads, 1);
    EXPECT_EQ(host.workerRestarts, 1);
    // Codes outside the lists raise nothing.
    screen.showStatusMessage(7);
    screen.onInputDevicesChanged(0);
    EXPECT_EQ(screen.frontMessageKind(), 0);
}

// The menu notice ignores the seat input. Once onInput6 puts the device notice in front, the same
// input removes that one and uncovers the menu notice.
TEST_F(Messages, TheSeatInputCheckDismissesOnlyTheDeviceNotice) {
    EXPECT_EQ(host.seatScreen, &screen);
    screen.showMenuNoticeA();
    screen.onSeatInputChanged(0, true);
    EXPECT_EQ(screen.frontMessageKind(), InteractiveScreen::k_kindMenuNoticeA);
    screen.onInput6(0);
    EXPECT_EQ(screen.frontMessageKind(), InteractiveScreen::k_kindDeviceNotice);
    screen.onSeatInputChanged(0, true);
    EXPECT_EQ(screen.frontMessageKind(), InteractiveScreen::k_kindMenuNoticeA);
    // A notice dismissed this way was not answered, so onMessageDone must not run for it.
    EXPECT_TRUE(screen.done.empty());
}

}  // namespace
