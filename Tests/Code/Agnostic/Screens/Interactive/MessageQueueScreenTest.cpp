// The pop-up message layer on an interactive screen built from folders 6, 12 and 17 of the pack:
// the queue, the box's look by kind, Enter and the buttons through the application's input,
// callbacks, and the standard messages' confirmation flow.
#include "Agnostic/Screens/Interactive/LayoutObjects.h"
#include "Graph/FImageWidget.h"
#include "Graph/FTextWidget.h"

#include "Support/Engine/InteractiveTesting.h"
#include "Utilities/FErrorReporter.h"

#include <algorithm>
#include <filesystem>

using interactivetest::PackTest;

namespace {

FSharedPtr<FString> text(const char* s) { return makeSharedPtr<FString>(FString::fromUtf8(s)); }

void count(int* calls) { ++*calls; }

FImageRef pieceImage(const NineSliceFrame& frame) {
    const auto* piece = dynamic_cast<const FImageWidget*>(frame.piece(0).get());
    return piece ? piece->image() : FImageRef();
}

class Messages : public PackTest {
protected:
    std::string shown() { return screen().messageText()->getText()->toUtf8(); }
    void clickFirst() { harness().click(*screen().firstButton()); }
    void clickSecond() { harness().click(*screen().secondButton()); }
};

TEST_F(Messages, StackNewestFirstAndShowTheEarlierOneAgainWithItsOwnButtonsWhenAnswered) {
    EXPECT_EQ(screen().frontMessageKind(), 0);
    screen().pushChoiceMessage(text("first?"), text("yes"), text("no"), 5, true);
    screen().pushMessage(text("second"), PopupMessage::k_oneButton, true, nullptr, 9);
    harness().step();
    EXPECT_EQ(screen().frontMessageKind(), 9);
    EXPECT_EQ(shown(), "second");
    EXPECT_TRUE(screen().firstButton()->isVisible());
    EXPECT_FALSE(screen().secondButton()->isVisible());
    // Only a choice's own captions wrap; the standard ones stay on one line.
    EXPECT_FALSE(screen().firstButton()->captionWraps());

    clickFirst();
    EXPECT_EQ(screen().done, (std::vector<std::int32_t>{9}));
    EXPECT_EQ(screen().frontMessageKind(), 5);
    EXPECT_EQ(shown(), "first?");
    EXPECT_TRUE(screen().isMessageShown());
    EXPECT_TRUE(screen().secondButton()->isVisible());
    EXPECT_EQ(screen().firstButton()->caption()->toUtf8(), "yes");
    EXPECT_EQ(screen().secondButton()->caption()->toUtf8(), "no");
    EXPECT_TRUE(screen().firstButton()->captionWraps());
    EXPECT_TRUE(screen().secondButton()->captionWraps());

    clickSecond();
    EXPECT_EQ(screen().frontMessageKind(), 0);
    EXPECT_FALSE(screen().isMessageShown());
    EXPECT_FALSE(screen().messageGroup()->isVisible());
    EXPECT_EQ(screen().done.size(), 1u);
}

TEST_F(Messages, EnterConfirmsAMessageWithoutButtonsAndStandardCaptionsFollowTheType) {
    screen().pushMessage(text("wait"), PopupMessage::k_noButton, true, nullptr, 9);
    harness().step();
    EXPECT_FALSE(screen().firstButton()->isVisible());
    EXPECT_EQ(screen().firstButton()->caption()->toUtf8(), packText(175));
    enter();
    EXPECT_EQ(screen().done, (std::vector<std::int32_t>{9}));
    EXPECT_EQ(screen().frontMessageKind(), 0);
    // With nothing queued Enter does nothing.
    enter();
    EXPECT_EQ(screen().done.size(), 1u);

    screen().pushMessage(text("sure?"), PopupMessage::k_question, true, nullptr, 9);
    harness().step();  // the captions reach the live buttons at the main thread's drain
    EXPECT_EQ(screen().firstButton()->caption()->toUtf8(), packText(216));
    EXPECT_EQ(screen().secondButton()->caption()->toUtf8(), packText(180));
}

// Saves that fail while the game runs are told in the game's own message box, which a player in
// full screen sees, never in a box of the system; those of one step come in one short message
// naming each file (the box holds a few lines), and the player is told once.
TEST_F(Messages, TheFailedSavesOfAStepAreToldOnceInTheGamesOwnBox) {
    int boxes = 0;
    FErrorReporter::instance().setMessageBoxForTest([&](const std::string&, const std::string&) { ++boxes; });
    GMRUserData& data = application().gameModel().userData();
    ASSERT_TRUE(data.profileManager().createProfile(u"ANN"));
    std::string folder = data.worker().root().toUtf8();
    std::replace(folder.begin(), folder.end(), '\\', '/');
    const std::vector<std::string> blocks = {folder + "p0.xml.new.tmp", folder + "settings.xml.new.tmp"};
    for (const std::string& block : blocks) std::filesystem::create_directories(block);

    // The end of a show on a full disk: the profile's show opened and its record (two saves),
    // the question reached.
    data.profileManager().getCurrentProfile()->incrementShowCounter();
    data.recordShowEnd(0, true, 1500);
    data.settings().setCurrentQuestionId(3);
    data.settings().save();
    harness().step();
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(screen().frontMessageKind(), InteractiveScreen::k_kindSaveNotice);
    EXPECT_EQ(screen().queuedMessages(), 1u);
    EXPECT_TRUE(screen().firstButton()->isVisible());
    const std::string text = shown();
    EXPECT_EQ(text.rfind("Could not save p0.xml, settings.xml\n", 0), 0u) << text;
    EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 3) << text;
    enter();
    harness().step();
    EXPECT_EQ(screen().frontMessageKind(), 0);
    for (const std::string& block : blocks) std::filesystem::remove(block);
    FErrorReporter::instance().setMessageBoxForTest({});
}

// A save notice covered by a question about the controllers is not lost when the answer to the
// question clears the queue: it is shown again, and goes once it is answered itself.
TEST_F(Messages, ASaveNoticeUnderAControllerQuestionIsShownAgainAfterTheAnswer) {
    FErrorReporter::instance().setMessageBoxForTest([](const std::string&, const std::string&) {});
    GMRUserData& data = application().gameModel().userData();
    ASSERT_TRUE(data.profileManager().createProfile(u"ANN"));
    std::string folder = data.worker().root().toUtf8();
    std::replace(folder.begin(), folder.end(), '\\', '/');
    const std::string block = folder + "p0.xml.new.tmp";
    std::filesystem::create_directories(block);
    data.profileManager().getCurrentProfile()->incrementShowCounter();
    harness().step();
    ASSERT_EQ(screen().frontMessageKind(), InteractiveScreen::k_kindSaveNotice);
    const std::string notice = shown();
    for (const bool confirmed : {true, false}) {
        SCOPED_TRACE(confirmed);
        screen().onInputDevicesChanged(1);
        harness().step();
        ASSERT_EQ(screen().frontMessageKind(), InteractiveScreen::k_kindInputDevices);
        if (confirmed) {
            enter();  // the confirmation, then confirmed: the queue is cleared
            enter();
        } else {
            clickSecond();
        }
        harness().step();
        EXPECT_EQ(screen().frontMessageKind(), InteractiveScreen::k_kindSaveNotice);
        EXPECT_EQ(shown(), notice);
    }
    enter();
    harness().step();
    EXPECT_EQ(screen().frontMessageKind(), 0);
    EXPECT_EQ(screen().queuedMessages(), 0u);
    std::filesystem::remove(block);
    FErrorReporter::instance().setMessageBoxForTest({});
}

TEST_F(Messages, KindsElevenAndTwelveUseTheAlternateFrameWhiteTextAndNoDim) {
    struct Case {
        std::int32_t kind;
        std::uint32_t colour;
        std::int32_t dim;
        std::int32_t frameAlpha;
        std::int32_t firstPiece;  // the frame's pieces: folder 6's alternate ones or folder 12's
    };
    // Every frame shows whole: the alternate one at a faint alpha left its white text unreadable
    // over what lies behind the box.
    for (const Case& c : {Case{11, 0xFFFFFFFFu, 0, 255, 7270}, Case{12, 0xFFFFFFFFu, 0, 255, 7270},
                          Case{9, 0xFF000000u, 150, 255, 3223}}) {
        SCOPED_TRACE(c.kind);
        screen().pushMessage(text("look"), PopupMessage::k_question, true, nullptr, c.kind);
        harness().step();
        EXPECT_EQ(screen().messageText()->getColor(0), c.colour);
        EXPECT_EQ(screen().dimLayer()->getAlpha(), c.dim);
        const NineSliceFrame& frame = *screen().messageFrame();
        for (int k = 0; k < NineSliceFrame::k_pieceCount; ++k) EXPECT_EQ(frame.piece(k)->getAlpha(), c.frameAlpha);
        EXPECT_EQ(frame.childCount(), static_cast<std::size_t>(NineSliceFrame::k_pieceCount));
        EXPECT_TRUE(pieceImage(frame) == interactive::imageOf(layouts::screenFolders().findById(c.firstPiece)));
        screen().closeMessage();
        screen().clearQueue();
    }
}

TEST_F(Messages, QuestionCallbacksRunForTheirButtonAndDecliningTheQuitQuestionShowsThePausePanel) {
    int confirmed = 0, declined = 0;
    PopupCallbacks callbacks{{0, makeFunctionDelegate(&confirmed, &count)},
                             {1, makeFunctionDelegate(&declined, &count)}};
    screen().pushMessage(text("quit?"), PopupMessage::k_question, true, &callbacks, MessageQueueScreen::k_kindQuitShow);
    screen().pushMessage(text("leave?"), PopupMessage::k_question, true, &callbacks, 11);
    for (auto& entry : callbacks) freeDelegate(entry.second);
    harness().step();
    clickFirst();
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(declined, 0);
    clickSecond();
    EXPECT_EQ(declined, 1);
    EXPECT_EQ(host.pausePanels, 1);
    EXPECT_EQ(screen().frontMessageKind(), 0);
}

TEST_F(Messages, AfterAReactivationTheQueuedMessageIsShownAgainAndOnlyAShownMessageIsAnswered) {
    int confirmed = 0;
    PopupCallbacks callbacks{{0, makeFunctionDelegate(&confirmed, &count)}};
    screen().pushMessage(text("again?"), PopupMessage::k_question, false, &callbacks, 9);
    for (auto& entry : callbacks) freeDelegate(entry.second);
    screen().onActivate();
    harness().step();
    EXPECT_TRUE(screen().isMessageShown());
    EXPECT_TRUE(screen().messageGroup()->isVisible());
    EXPECT_EQ(shown(), "again?");
    enter();
    EXPECT_EQ(confirmed, 1);

    // A message whose box was closed silently is not answered by Enter.
    screen().closeMessage();
    enter();
    EXPECT_EQ(confirmed, 1);
}

TEST_F(Messages, ConfirmingAStatusOrDeviceMessageAsksAgainAndTheSecondAnswerDecides) {
    // A button-less status message, confirmed with Enter, raises the confirmation; confirming that
    // clears the queue.
    screen().showStatusMessage(9);
    harness().step();
    EXPECT_EQ(shown(), packText(207));
    enter();
    EXPECT_EQ(screen().frontMessageKind(), InteractiveScreen::k_kindConfirmation);
    EXPECT_EQ(shown(), packText(176));
    enter();
    EXPECT_EQ(screen().frontMessageKind(), 0);

    // A device question: the confirmation goes in front of it; declining the confirmation shows
    // the question again; declining the question clears the queue.
    screen().onInputDevicesChanged(1);
    harness().step();
    EXPECT_EQ(host.deviceAssignments, 1);
    EXPECT_EQ(shown(), packText(200));
    EXPECT_EQ(screen().firstButton()->caption()->toUtf8(), packText(201));
    enter();
    EXPECT_EQ(screen().queuedMessages(), 2u);
    clickSecond();
    EXPECT_EQ(screen().frontMessageKind(), InteractiveScreen::k_kindInputDevices);
    EXPECT_EQ(shown(), packText(200));
    clickSecond();
    EXPECT_EQ(screen().frontMessageKind(), 0);
    EXPECT_EQ(host.platformNotices, 1);

    // Declining a status question reloads the user data.
    screen().showStatusMessage(3);
    harness().step();
    clickSecond();
    EXPECT_EQ(host.userDataReloads, 1);
    EXPECT_EQ(host.workerRestarts, 1);
    // Codes outside the lists raise nothing.
    screen().showStatusMessage(7);
    screen().onInputDevicesChanged(0);
    EXPECT_EQ(screen().frontMessageKind(), 0);
}

// The engine's application module forwards its status and input-device notifications to the
// current screen, which raises the kind-6 and kind-7 messages from them.
TEST_F(Messages, TheApplicationsStatusAndDeviceNotificationsRaiseTheirMessages) {
    FApplicationModule& module = application();
    module.FApplicationModule::onInput7(12);
    harness().step();
    EXPECT_EQ(screen().frontMessageKind(), InteractiveScreen::k_kindStatus);
    EXPECT_EQ(shown(), packText(208));
    module.FApplicationModule::onInput8(2);
    harness().step();
    EXPECT_EQ(screen().frontMessageKind(), InteractiveScreen::k_kindInputDevices);
    EXPECT_EQ(shown(), packText(203));
    EXPECT_EQ(host.deviceAssignments, 1);
    EXPECT_EQ(screen().queuedMessages(), 2u);
}

TEST_F(Messages, TheSeatInputCheckDismissesOnlyTheDeviceNotice) {
    EXPECT_EQ(host.seatScreen, &screen());
    screen().showMenuNoticeA();
    screen().onSeatInputChanged(0, true);
    EXPECT_EQ(screen().frontMessageKind(), InteractiveScreen::k_kindMenuNoticeA);
    screen().onInput6(0);
    EXPECT_EQ(screen().frontMessageKind(), InteractiveScreen::k_kindDeviceNotice);
    screen().onSeatInputChanged(0, true);
    EXPECT_EQ(screen().frontMessageKind(), InteractiveScreen::k_kindMenuNoticeA);
    EXPECT_TRUE(screen().done.empty());
}

}  // namespace
