// The show's content in the pack the build writes, loaded as the game loads it under the screen
// harness: the game screen's folder with its two voice-clip sets and its assets, the question
// pool read from its data object and walked, every question's two clips and every host line
// spoken; and three clips heard on the harness's virtual audio output, of the length and level of
// speech.
#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "Agnostic/Screens/Show/GameScreenLayout.h"
#include "Agnostic/Model/QuestionList.h"
#include "Agnostic/Audio/SoundDirector.h"
#include "Graph/FButtonWidget.h"
#include "Graph/FDataAsset.h"
#include "Graph/FImageWidget.h"
#include "Graph/FSceneGroup2D.h"
#include "Graph/FTextWidget.h"
#include "Graph/FVideoAsset.h"
#include "Graph/SceneProxy.h"
#include "Agnostic/Screens/Interactive/ScreenHelpers.h"
#include "Modules/Graphics/FScreenModule.h"
#include "Support/Engine/ScreenHarness.h"
#include "Support/Engine/VideoTesting.h"
#include "Support/EngineError.h"
#include "Utilities/FMemoryStreambuf.h"
#include "Writers/QuestionPoolWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

using namespace layouts;
namespace gs = layouts::gamescreen;

namespace {

constexpr std::int32_t k_gameScreenId = 3;

// The game screen's layout with its members in reach.
class ShowProbe : public GameScreenLayout {
public:
    const WidgetHandle& keyed(std::size_t i) const { return m_gameLayout.keyed.at(i); }
    std::size_t keyedCount() const { return m_gameLayout.keyed.size(); }
    const ObjectHandle& id(std::int32_t objectId) const {
        static const std::vector<std::int32_t> ids = idTable(catalogueFolder(k_folder));
        const auto at = std::find(ids.begin(), ids.end(), objectId);
        EXPECT_NE(at, ids.end()) << objectId;
        return m_gameLayout.ids.at(static_cast<std::size_t>(at - ids.begin()));
    }
    std::size_t idCount() const { return m_gameLayout.ids.size(); }
    FAsset* asset(std::int32_t objectId) const { return static_cast<FAsset*>(id(objectId).get()); }
    FSoundAsset* sound(std::int32_t objectId) const { return dynamic_cast<FSoundAsset*>(asset(objectId)); }
    const AnswerAudioSet& answers() const { return *this; }
    // An object of the game screen's asset set (folder 18).
    FAssetRef setAsset(std::int32_t objectId) const {
        return startup::assetOf<FAsset>(
            GameScreenAssets::idHandle(static_cast<std::size_t>(objectId - gamescreenassets::k_firstAnimation)));
    }
    const QuestionAudioSet& questionClips() const { return *this; }
};

// Builds the game screen's layout as screen 3; the board and the stage read as plain groups
// until their widgets join the game.
class ShowTable final : public FScreenFactory {
public:
    FSharedPtr<FScreenBase> createScreen(std::int32_t id) override {
        if (id != k_gameScreenId) return {};
        FWidgetFactory& widgets = findService<FScreenService>(FEngine::k_slotScreens)->widgetFactory();
        for (std::uint32_t hash : {k_hashBigBoard, k_hashStageScene})
            widgets.registerType(hash, &FWidgetFactory::make<FSceneGroup2D>);
        built = new ShowProbe;
        return FSharedPtr<FScreenBase>::wrap(built);
    }
    ShowProbe* built = nullptr;
};

class ShowContentOnPack : public testing::Test {
protected:
    explicit ShowContentOnPack(bool audio = false) {
        screenharness::Options options;
        options.virtualAudio = audio;
        options.keepHeard = audio;
        m_harness = std::make_unique<screenharness::ScreenHarness>(m_table, options);
        m_harness->step();
        m_harness->request(k_gameScreenId);
    }
    ShowProbe& show() { return *m_table.built; }

    // The pool as the game screen reads it: through a stream over its data object.
    void loadPool(QuestionList& list) {
        FAsset* pool = show().asset(gs::k_questionPool);
        ASSERT_TRUE(pool);
        pool->load();
        auto* data = dynamic_cast<FDataAsset*>(pool);
        ASSERT_TRUE(data && data->size() > 0);
        FMemoryStreambuf stream(data->bytes(), static_cast<std::size_t>(data->size()));
        list.load(stream);
    }

    ShowTable m_table;
    std::unique_ptr<screenharness::ScreenHarness> m_harness;
};

// How long a loaded sound lasts, in ms, as its decoder read it (0 when it did not load). A clip
// made from a file id keeps its source and streams; the others decode whole.
std::int32_t lengthOf(FSoundAsset& sound) {
    sound.load();
    return sound.isLoaded() ? sound.m_length : 0;
}

}  // namespace

TEST_F(ShowContentOnPack, TheGameScreensFolderLoadsWithEveryObjectAndWidget) {
    ASSERT_EQ(m_harness->currentId(), k_gameScreenId);
    const FolderCatalogue& entry = catalogueFolder(GameScreenLayout::k_folder);
    ASSERT_EQ(show().idCount(), static_cast<std::size_t>(entry.idCount()));
    ASSERT_EQ(show().keyedCount(), static_cast<std::size_t>(entry.keyedCount));
    for (std::int32_t objectId : idTable(entry)) EXPECT_TRUE(show().id(objectId)) << "object " << objectId;
    for (std::size_t i = 0; i < show().keyedCount(); ++i) EXPECT_TRUE(show().keyed(i)) << "keyed " << i;
    for (std::int32_t b = 0; b < entry.buttonCount(); ++b)
        EXPECT_TRUE(dynamic_cast<FButtonWidget*>(show().keyed(static_cast<std::size_t>(b)).get())) << "button " << b;
    EXPECT_TRUE(dynamic_cast<FSceneGroup2D*>(show().keyed(gs::k_bigBoard).get()));
    EXPECT_TRUE(dynamic_cast<FSceneGroup2D*>(show().keyed(gs::k_stageScene).get()));
    // The host's caption and the results' words are labels; the panels hold their buttons.
    for (std::int32_t label : {gs::k_hostCaption, gs::k_moneyText, gs::k_firstWinnerText, gs::k_resultsCaption})
        EXPECT_TRUE(dynamic_cast<FTextWidget*>(show().keyed(static_cast<std::size_t>(label)).get())) << label;
    const struct {
        std::int32_t panel, button;
    } panels[] = {{gs::k_pausePanel, gs::k_continueButton},
                  {gs::k_spinOrPassPanel, gs::k_spinButton},
                  {gs::k_stopPanel, gs::k_stopButton},
                  {gs::k_skipPanel, gs::k_skipButton},
                  {gs::k_neighbourChoicePanel, gs::k_squareBeforeButton},
                  {gs::k_neighbourChoicePanel, gs::k_squareAfterButton},
                  {gs::k_prizeChoicePanel, gs::k_boardOptionAButton},
                  {gs::k_prizeChoicePanel, gs::k_boardOptionBButton}};
    for (const auto& p : panels) {
        FSceneObject2D* panel = show().keyed(static_cast<std::size_t>(p.panel)).get();
        EXPECT_FALSE(panel->isVisible()) << p.panel;
        EXPECT_EQ(show().keyed(static_cast<std::size_t>(p.button))->getParent(), panel) << p.button;
    }
    // The show's own captions read as words.
    auto text = [&](std::int32_t id) { return static_cast<const FString*>(show().id(id).get())->toUtf8(); };
    EXPECT_EQ(text(gs::k_turnText), "Player");
    EXPECT_EQ(text(gs::k_oneWinnerTemplate) + "2.", "The winner is player 2.");
    // A local show's instructions name each seat's buzzer key.
    EXPECT_EQ(text(gs::k_instructionTexts[0]), "Player 1: press Shift to buzz in");
    EXPECT_EQ(text(gs::k_instructionTexts[1]), "Player 2: press the space bar to buzz in");
    EXPECT_EQ(text(gs::k_instructionTexts[2]), "Player 3: press Enter to buzz in");
    // The answer buttons are shown, apart, inside the screen.
    for (std::int32_t a = 0; a < gs::k_answerButtonCount; ++a) {
        FSceneObject2D& button = *show().keyed(static_cast<std::size_t>(gs::k_firstAnswerButton + a));
        EXPECT_TRUE(button.isVisible());
        const FRect r = button.getRect();
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.bottom, 600);
    }
    if (const char* dir = std::getenv("GLINTMOOR_CAPTURE_DIR")) {
        m_harness->savePicture(std::filesystem::path(dir) / "game_screen.png");
        show().keyed(gs::k_pausePanel)->setVisible(true);
        show().keyed(gs::k_hostCaption)->setVisible(true);
        m_harness->savePicture(std::filesystem::path(dir) / "game_screen_paused.png");
    }
}

// The built pool: at least 120 questions of five texts each, ids that are keys of both sets,
// and a walk from a stored id that comes round the whole pool once.
TEST_F(ShowContentOnPack, TheBuiltPoolReadsAndEveryQuestionHasBothClips) {
    QuestionList list;
    loadPool(list);
    ASSERT_GE(list.questions().size(), 120u);
    std::set<std::int32_t> ids;
    for (const FSharedPtr<Question>& q : list.questions()) {
        EXPECT_TRUE(ids.insert(q->m_id).second) << q->m_id;
        EXPECT_FALSE(q->m_text->toUtf8().empty());
        EXPECT_FALSE(q->m_correctAnswer->toUtf8().empty());
        for (const FSharedPtr<FString>& wrong : q->m_wrongAnswers) {
            EXPECT_FALSE(wrong->toUtf8().empty()) << q->m_id;
            EXPECT_NE(wrong->toUtf8(), q->m_correctAnswer->toUtf8()) << q->m_id;
        }
        // The host reads the question in a second or more, and names the answer.
        FSharedPtr<FSoundAsset> reading = q->getQuestionClip(show());
        FSharedPtr<FSoundAsset> answer = q->getAnswerClip(show());
        EXPECT_GT(lengthOf(*reading), 1000) << q->m_id;
        EXPECT_GT(lengthOf(*answer), 600) << q->m_id;
        EXPECT_LT(lengthOf(*reading), 10000) << q->m_id;
    }
    const std::int32_t second = list.questions()[1]->m_id;
    FRandomService* random = getService<FRandomService>(FEngine::k_slotRandom);
    ASSERT_TRUE(random);
    list.pickStart(list.questions()[0]->m_id, *random);
    EXPECT_EQ(list.nextQuestion()->m_id, second);
    std::set<std::int32_t> walked{second};
    for (std::size_t i = 1; i < list.questions().size(); ++i) walked.insert(list.nextQuestion()->m_id);
    EXPECT_EQ(walked, ids);
}

TEST_F(ShowContentOnPack, BothAudioSetsHoldEveryKey) {
    for (std::int32_t number : voicedQuestionNumbers()) {
        const std::string key = std::to_string(number);
        const std::optional<std::int16_t> answer = show().answers().findAnswerClip(key);
        const std::optional<std::int16_t> question = show().questionClips().findQuestionClip(key);
        ASSERT_TRUE(answer && question) << key;
        EXPECT_EQ(*question, *answer + k_questionClipOffset) << key;
    }
    EXPECT_FALSE(show().answers().findAnswerClip("7"));
    EXPECT_FALSE(show().questionClips().findQuestionClip("007"));

    // A question without clips stops the run with the error naming it, when it is shown and at
    // its reveal.
    const std::vector<std::uint8_t> bytes = writeQuestionPool({{7, "Q?", "a", {"b", "c", "d"}}});
    FMemoryStreambuf stream(bytes.data() + 8, bytes.size() - 8);
    const Question unvoiced(stream);
    const std::string reading = testsupport::engineErrorBox([&] { unvoiced.getQuestionClip(show()); });
    const std::string naming = testsupport::engineErrorBox([&] { unvoiced.getAnswerClip(show()); });
    EXPECT_NE(reading.find("ERROR: The audio file for question 7 was not be found!"), std::string::npos) << reading;
    EXPECT_NE(reading.find("Question (41)"), std::string::npos) << reading;
    EXPECT_NE(naming.find("ERROR: The audio file for the correct answer of question 7 was not be found!"),
              std::string::npos)
        << naming;
    EXPECT_NE(naming.find("Question (52)"), std::string::npos) << naming;
}

// Every host-line list holds sounds of the folder, each spoken (longer than a beep), and so do the
// single lines; the show's effects and backgrounds load too.
TEST_F(ShowContentOnPack, EveryHostLineListHoldsSpokenLines) {
    for (int list = 0; list < gs::k_hostLineListCount; ++list) {
        const std::span<const std::int32_t> ids = gs::hostLineList(list);
        ASSERT_FALSE(ids.empty()) << "list " << list;
        for (std::int32_t objectId : ids) {
            FSoundAsset* line = show().sound(objectId);
            ASSERT_TRUE(line) << "list " << list << " object " << objectId;
            EXPECT_GT(lengthOf(*line), 400) << "list " << list << " object " << objectId;
            EXPECT_FALSE(line->m_loop) << objectId;
        }
    }
    // The single lines: the host's, and the computers' chatter and stop shouts on the board.
    namespace br = gs::boardround;
    std::vector<std::int32_t> singles{gs::k_timeUpLine,         gs::k_passLines[0],    gs::k_passLines[1],
                                      gs::k_passLines[2],       br::k_noSpinsLines[0], br::k_noSpinsLines[1],
                                      br::k_stopShouts[0],      br::k_stopShouts[1],   br::k_grumkinHostLine,
                                      br::k_lastSpinGrumkinLine};
    for (const auto& row : br::k_orderLines)
        for (std::int32_t objectId : row)
            if (objectId) singles.push_back(objectId);
    for (const auto& voices : br::k_chatterLines) singles.insert(singles.end(), std::begin(voices), std::end(voices));
    for (std::int32_t objectId : singles) {
        ASSERT_TRUE(show().sound(objectId)) << objectId;
        EXPECT_GT(lengthOf(*show().sound(objectId)), 300) << objectId;
        EXPECT_FALSE(show().sound(objectId)->m_loop) << objectId;
    }
    // The effects and backgrounds of both kinds of round.
    namespace qr = gs::questionround;
    for (std::int32_t objectId :
         {gs::k_answerEffect, gs::k_answersOpenEffect, gs::k_passEffect, gs::k_countdownTick, gs::k_introBackground,
          gs::k_showBackground, br::k_stopEffect, br::k_grumkinStopEffect, br::k_applauseEffect, br::k_boardBackground,
          br::k_crowdReactionA, br::k_crowdReactionB, br::k_grumkinCrowd, qr::k_panelWhoosh, qr::k_computerAnswerEffect,
          qr::k_computerMarkerEffect, qr::k_revealEffect, qr::k_spinsEffect}) {
        ASSERT_TRUE(show().sound(objectId)) << objectId;
        EXPECT_GT(lengthOf(*show().sound(objectId)), 100) << objectId;
    }
    // The applause and the crowd last; the board's background loops.
    for (std::int32_t objectId : {br::k_applauseEffect, br::k_crowdReactionA, br::k_crowdReactionB, br::k_grumkinCrowd})
        EXPECT_GT(lengthOf(*show().sound(objectId)), 1000) << objectId;
    EXPECT_TRUE(show().sound(br::k_boardBackground)->m_loop);
}

// The 49 grumkin clips are movies of 72 frames (3.6 seconds after a landing), each drawn at
// 320 x 240, a new drawing every fourth frame and the others holding it; each clip has a sound of
// its own that lasts.
TEST_F(ShowContentOnPack, EveryGrumkinClipIsAMovieWithItsSound) {
    for (std::int32_t clip = 0; clip < gs::k_grumkinClipCount; ++clip) {
        EXPECT_TRUE(dynamic_cast<FVideoAsset*>(show().asset(gs::k_firstGrumkinClip + clip))) << clip;
        FSoundAsset* sound = show().sound(gs::k_firstGrumkinClipSound + clip);
        ASSERT_TRUE(sound) << clip;
        EXPECT_GT(lengthOf(*sound), 300) << clip;
        EXPECT_FALSE(sound->m_loop) << clip;
    }
    // Two clips played through a proxy as the show plays them.
    for (std::int32_t clip : {0, gs::k_grumkinClipCount - 1}) {
        SceneProxy proxy(startup::assetOf<FAsset>(show().id(gs::k_firstGrumkinClip + clip)));
        ASSERT_EQ(proxy.frameCount(), 72) << clip;
        std::vector<std::int32_t> changes;
        videotest::Picture previous;
        for (std::int32_t frame = 0; frame < 72; ++frame) {
            proxy.playFrom(frame, false, false);
            ASSERT_TRUE(proxy.currentImage()) << clip << " " << frame;
            const videotest::Picture picture = videotest::pictureOf(*proxy.currentImage());
            EXPECT_EQ(picture.width, 320);
            EXPECT_EQ(picture.height, 240);
            if (picture.pixels != previous.pixels) changes.push_back(frame);
            previous = picture;
        }
        EXPECT_EQ(changes.size(), 18u) << clip;
        for (std::int32_t frame : changes) EXPECT_EQ(frame % 4, 0) << clip << " " << frame;
        proxy.stop();
    }
}

// The question round's pictures are drawn at the size of the widgets that show them (a marker at
// its size on the way, the largest it is shown at); the arms' and the sparkle's movies have
// several frames of their widgets' size; the dimming picture is black and translucent.
TEST_F(ShowContentOnPack, TheQuestionRoundsPicturesAreDrawnAtTheirWidgetsSize) {
    namespace qr = gs::questionround;
    const auto sizeOf = [](const FRect& r) { return std::pair{r.width(), r.height()}; };
    const auto pictureSize = [&](std::int32_t id) {
        auto* image = dynamic_cast<FImage*>(show().asset(id));
        EXPECT_NE(image, nullptr) << id;
        if (!image) return std::pair{0, 0};
        image->load();
        return std::pair{image->getSize().w, image->getSize().h};
    };
    const struct {
        std::int32_t key, id;
    } pictures[] = {{gs::k_firstMarkerWaypoint + 1, qr::k_firstSeatMarker},
                    {gs::k_firstMarkerWaypoint + 1, qr::k_firstSeatMarker + 1},
                    {gs::k_firstMarkerWaypoint + 1, qr::k_firstSeatMarker + 2},
                    {gs::k_firstBurstPicture, qr::k_firstBurstImage},
                    {gs::k_firstBurstPicture + 1, qr::k_firstBurstImage + 1},
                    {gs::k_revealPanel, qr::k_revealPanelImage},
                    {gs::k_roundTitleBackground, qr::k_roundTitleBackgroundImage},
                    {gs::k_roundTitleCard, gs::k_roundOneTitle},
                    {gs::k_countdownPlate, qr::k_countdownPlateImage},
                    {gs::k_countdownDial, qr::k_countdownDialImage}};
    for (const auto& p : pictures)
        EXPECT_EQ(pictureSize(p.id), sizeOf(show().keyed(static_cast<std::size_t>(p.key))->getRect())) << p.id;
    auto* shade = dynamic_cast<FImage*>(show().asset(qr::k_overlayImage));
    ASSERT_NE(shade, nullptr);
    shade->load();
    const videotest::Picture dim = videotest::pictureOf(*shade);
    ASSERT_FALSE(dim.pixels.empty());
    for (std::size_t i = 0; i < dim.pixels.size(); i += 4) {
        EXPECT_EQ(dim.pixels[i] + dim.pixels[i + 1] + dim.pixels[i + 2], 0);
        EXPECT_GT(dim.pixels[i + 3], 64);
        EXPECT_LT(dim.pixels[i + 3], 224);
    }
    // Seat s's movie for answer a plays on its arm widget for answers a / 2.
    std::vector<std::pair<std::int32_t, std::int32_t>> movies{{gs::k_sparkle, qr::k_sparkleFrames}};
    for (std::int32_t seat = 0; seat < 3; ++seat)
        for (std::int32_t answer = 0; answer < 4; ++answer)
            movies.emplace_back(gs::k_firstArm + 2 * seat + answer / 2, qr::k_firstArmFrames + 4 * seat + answer);
    for (const auto& [key, id] : movies) {
        ASSERT_TRUE(dynamic_cast<FVideoAsset*>(show().asset(id))) << id;
        SceneProxy proxy(startup::assetOf<FAsset>(show().id(id)));
        ASSERT_GT(proxy.frameCount(), 1) << id;
        for (std::int32_t frame : {0, proxy.frameCount() - 1}) {
            proxy.playFrom(frame, false, false);
            ASSERT_TRUE(proxy.currentImage()) << id;
            const videotest::Picture picture = videotest::pictureOf(*proxy.currentImage());
            EXPECT_EQ(std::pair(picture.width, picture.height),
                      sizeOf(show().keyed(static_cast<std::size_t>(key))->getRect()))
                << id;
        }
        proxy.stop();
    }
}

// Every picture object of the results shows its own picture of the pack, drawn at its widget's
// size (a winnings picture at the size of the placeholder it lands on), with something on it;
// the winner's fireworks are a movie of their image's size on a clear ground.
TEST_F(ShowContentOnPack, TheResultsPicturesComeFromThePackAtTheirWidgetsSize) {
    namespace art = gs::results;
    const struct {
        std::int32_t key, id, sizedAs;
    } pictures[] = {{gs::k_resultsHighlight, art::k_highlightGlowImage, gs::k_resultsHighlight},
                    {gs::k_resultsHighlightScale, art::k_highlightBurstImage, gs::k_resultsHighlightScale},
                    {gs::k_firstWinnerPanel, art::k_winnerCardImage, gs::k_firstWinnerPanel},
                    {gs::k_secondWinnerPanel, art::k_prizeCardImage, gs::k_secondWinnerPanel},
                    {gs::k_firstWinningsPicture, art::k_coinsImage, gs::k_firstWinningsText},
                    {gs::k_secondWinningsPicture, art::k_banknotesImage, gs::k_secondWinningsText},
                    {gs::k_moneyPicture, art::k_moneyPlaqueImage, gs::k_moneyText},
                    {gs::k_loserPanels[0][0], art::k_featuredScoreImage, gs::k_loserPanels[0][1]},
                    {gs::k_loserPanels[1][0], art::k_scoreImage, gs::k_loserPanels[1][1]},
                    {gs::k_loserPanels[2][0], art::k_scoreImage, gs::k_loserPanels[2][1]}};
    const auto rectOf = [&](std::int32_t key) { return show().keyed(static_cast<std::size_t>(key))->getRect(); };
    for (const auto& p : pictures) {
        auto* widget = dynamic_cast<FImageWidget*>(show().keyed(static_cast<std::size_t>(p.key)).get());
        ASSERT_NE(widget, nullptr) << p.key;
        auto* image = dynamic_cast<FImage*>(show().asset(p.id));
        ASSERT_NE(image, nullptr) << p.id;
        EXPECT_EQ(widget->image().get(), image) << p.key;
        EXPECT_EQ(rectOf(p.key), rectOf(p.sizedAs)) << p.key;
        image->load();
        const videotest::Picture picture = videotest::pictureOf(*image);
        EXPECT_EQ(std::pair(picture.width, picture.height), std::pair(rectOf(p.key).width(), rectOf(p.key).height()))
            << p.id;
        std::size_t drawn = 0;
        for (std::size_t i = 3; i < picture.pixels.size(); i += 4) drawn += picture.pixels[i] > 64 ? 1 : 0;
        EXPECT_GT(drawn, picture.pixels.size() / 4 / 10) << p.id;
    }
    const FAssetRef second = show().setAsset(gamescreenassets::k_winnerSecondAnimation);
    ASSERT_TRUE(dynamic_cast<FVideoAsset*>(second.get()));
    SceneProxy fireworks(second);
    ASSERT_GT(fireworks.frameCount(), 1);
    fireworks.playFrom(fireworks.frameCount() / 2, false, false);
    ASSERT_TRUE(fireworks.currentImage());
    const videotest::Picture frame = videotest::pictureOf(*fireworks.currentImage());
    EXPECT_EQ(std::pair(frame.width, frame.height),
              std::pair(rectOf(gs::k_resultsSecondAnimation).width(), rectOf(gs::k_resultsSecondAnimation).height()));
    EXPECT_EQ(frame.pixels[3], 0);  // its corner is clear
    fireworks.stop();
}

// The results' objects lie on the screen and keep clear of the host's caption bar, which stays
// readable under them: the shade covers the stage's part only, and no panel, text, picture or
// choice of either ending (at its place or grown to its largest) reaches into the bar.
TEST_F(ShowContentOnPack, TheResultsKeepClearOfTheCaptionBar) {
    const FRect bar = show().keyed(gs::k_hostCaption)->getRect();
    const auto overlaps = [](const FRect& a, const FRect& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    const auto onScreen = [](const FRect& r) { return r.left >= 0 && r.top >= 0 && r.right <= 800 && r.bottom <= 600; };
    FSceneObject2D* panel = show().keyed(gs::k_resultsPanel).get();
    std::size_t children = 0;
    for (std::size_t i = 0; i < show().keyedCount(); ++i) {
        FSceneObject2D* object = show().keyed(i).get();
        if (!object || object->getParent() != panel) continue;
        ++children;
        FRect r = object->getRect();
        if (static_cast<std::int32_t>(i) == gs::k_resultsHighlightScale) {  // grown by half again as it fades
            const FPoint c = r.center();
            r = FRect::fromSize(r.width() * 3 / 2, r.height() * 3 / 2);
            r.centerOn(c);
        }
        EXPECT_FALSE(overlaps(r, bar)) << "keyed " << i;
        if (static_cast<std::int32_t>(i) != gs::k_resultsHighlightScale) {
            EXPECT_TRUE(onScreen(r)) << "keyed " << i;
        }
    }
    EXPECT_EQ(children, 26u);
}

namespace {

// The same, with the audio module playing on the harness's virtual output, in step with its clock.
class ShowClipsHeard : public ShowContentOnPack {
protected:
    ShowClipsHeard() : ShowContentOnPack(true) {}

    // Plays `sound` as a host line and keeps what is heard over its length and 700 ms more.
    std::vector<std::int16_t> hear(const FSharedPtr<FSoundAsset>& sound, std::int32_t lengthMs) {
        SoundDirector director(*getService<FAudioService>(FEngine::k_slotAudio), nullptr);
        director.setVoiceVolume(64);  // unity
        const std::size_t from = m_harness->heard().size();
        director.playLine(false, sound, false);
        m_harness->run(static_cast<std::uint32_t>(lengthMs + 700), 50);
        director.clearAllSounds();
        const std::vector<std::int16_t>& all = m_harness->heard();
        return std::vector<std::int16_t>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    }
};

// The stretch between the first and last sample above `level`, in ms of 44.1 kHz stereo.
std::int32_t audibleMs(const std::vector<std::int16_t>& stereo, int level) {
    std::size_t first = stereo.size(), last = 0;
    for (std::size_t i = 0; i < stereo.size(); ++i)
        if (std::abs(static_cast<int>(stereo[i])) > level) {
            first = std::min(first, i);
            last = i;
        }
    return first >= last ? 0 : static_cast<std::int32_t>((last - first) / 2 * 1000 / 44100);
}

// Writes the capture as a WAV file when GLINTMOOR_CAPTURE_DIR names a folder (for listening).
void keep(const std::vector<std::int16_t>& stereo, const std::string& name) {
    const char* dir = std::getenv("GLINTMOOR_CAPTURE_DIR");
    if (!dir) return;
    std::ofstream out(std::filesystem::path(dir) / (name + ".wav"), std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t bytes = static_cast<std::uint32_t>(stereo.size() * 2);
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(stereo.data()), bytes);
}

}  // namespace

// A question read out, its answer named and a host line: each heard for about its own length,
// loud enough to be speech, silent before it starts.
TEST_F(ShowClipsHeard, AQuestionItsAnswerAndAHostLineAreHeardForTheirLength) {
    QuestionList list;
    loadPool(list);
    ASSERT_FALSE(list.questions().empty());
    const Question& first = *list.questions()[0];
    struct Clip {
        const char* name;
        FSharedPtr<FSoundAsset> sound;
    };
    const Clip clips[] = {{"question", first.getQuestionClip(show())},
                          {"answer", first.getAnswerClip(show())},
                          {"welcome", makeSoundAsset(static_cast<std::int16_t>(gs::hostLineList(46)[0]))}};
    for (const Clip& clip : clips) {
        const std::int32_t length = lengthOf(*clip.sound);
        ASSERT_GT(length, 500) << clip.name;
        const std::vector<std::int16_t> heard = hear(clip.sound, length);
        keep(heard, clip.name);
        int peak = 0;
        for (std::int16_t s : heard) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 4000) << clip.name;
        // The words fill the clip (its edges are short), and nothing is heard past its end.
        const std::int32_t audible = audibleMs(heard, 300);
        EXPECT_LE(audible, length) << clip.name;
        EXPECT_GE(audible, length - 100) << clip.name;
    }
}
