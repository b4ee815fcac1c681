// The generated layouts and asset sets over the engine's screen module and the content pack the
// build writes: every class of the catalogue constructs from it, its buttons reach the screen's
// overrides, its name maps find the pack's objects, and folders shared by screens stay loaded
// until their last user goes.
#include "Agnostic/Screens/Interactive/MessageBoxLayout.h"
#include "Agnostic/Screens/Menus/ProfileMenuLayout.h"
#include "Agnostic/Screens/Show/ShowIntroLayout.h"
#include "Agnostic/Screens/Startup/StartupLayouts.h"
#include "Agnostic/Screens/Layouts/AnswerAudioSet.h"
#include "Agnostic/Screens/Layouts/ClothingIconSet.h"
#include "Agnostic/Screens/Layouts/GameScreenAssets.h"
#include "Agnostic/Screens/Layouts/HeadIconSet.h"
#include "Agnostic/Screens/Layouts/IntroMovieAssets.h"
#include "Agnostic/Screens/Layouts/ProfileMenuAssets.h"
#include "Agnostic/Screens/Layouts/QuestionAudioSet.h"
#include "Agnostic/Screens/Layouts/SharedTextSet.h"
#include "Agnostic/Screens/Show/GameScreenLayout.h"
#include "Agnostic/Screens/Layouts/ScreenLayouts.h"
#include "Agnostic/Screens/Widgets/InteractiveWidgets.h"
#include "Graph/FButtonWidget.h"
#include "Graph/FTextWidget.h"
#include "Graph/FVideoAsset.h"
#include "Modules/Core/FEngine.h"
#include "Support/EngineError.h"
#include "Support/TestEnvironment.h"
#include "Utilities/FErrorReporter.h"

#include "Agnostic/Screens/Widgets/InteractiveWidgets.h"
#include "PackScreens.h"

#include <gtest/gtest.h>

#include <memory>

using namespace layouts;

namespace {

class PackLayouts : public testing::Test {
protected:
    ~PackLayouts() override { FErrorReporter::instance().resetForTest(); }

    ScreenObjectTable& table() { return m_pack.table(); }

    testsupport::ScopedUserEnvironment m_user;
    FEngine m_engine;
    layouttest::PackScreenModules m_pack;
};

class PopupScreen : public MessageBoxLayout {
public:
    void onPopupConfirmClicked(FButtonWidget* button) override { clicked = button; }
    FButtonWidget* clicked = nullptr;
    // The box's group, which holds the buttons, as a raised message shows it.
    void showBox() { m_layout.keyed.at(9)->setVisible(true); }
    FButtonWidget& button(std::size_t i) const { return dynamic_cast<FButtonWidget&>(*m_layout.keyed.at(i)); }
    const ObjectHandle& id(std::size_t i) const { return m_layout.ids.at(i); }
    // The first line a keyed label shows (a wrapping label keeps its own copy of each line).
    std::string firstLine(std::size_t i) const {
        const auto& lines = dynamic_cast<FTextWidget&>(*m_layout.keyed.at(i)).lines();
        return lines.empty() || !lines[0].text ? std::string() : lines[0].text->toUtf8();
    }
};

class OpeningMovie : public OpeningMovieLayout {
public:
    const ObjectHandle& id(std::size_t i) const { return m_layout.ids.at(i); }
};

std::string textOf(const ObjectHandle& handle) { return static_cast<const FString*>(handle.get())->toUtf8(); }

template <class T>
void constructs() {
    auto object = std::make_unique<T>();
    EXPECT_TRUE(object);
}

}  // namespace

TEST_F(PackLayouts, EveryLayoutAndEverySetOfTheCatalogueConstructsFromThePack) {
    constructs<NoticeScreenLayout>();
    constructs<TimeoutScreenLayout>();
    constructs<LogoScreenLayout>();
    constructs<LoadingScreenLayout>();
    constructs<MessageBoxLayout>();
    constructs<OpeningMovieLayout>();
    constructs<AnswerAudioSet>();
    constructs<QuestionAudioSet>();
    constructs<SharedTextSet>();
    constructs<ProfileMenuAssets>();
    constructs<HeadIconSet>();
    constructs<IntroMovieAssets>();
    constructs<GameScreenAssets>();
    constructs<ClothingIconSet>();
    // Every folder was unloaded again: the table is empty.
    EXPECT_TRUE(table().m_assets.empty());
    EXPECT_TRUE(table().m_texts.empty());
    EXPECT_TRUE(table().m_objects.empty());
}

TEST_F(PackLayouts, NameMapsFindThePacksObjects) {
    const SharedTextSet texts;
    EXPECT_EQ(textOf(texts.findBiography("Bio_Twins")), "Double trouble");
    EXPECT_TRUE(texts.findBiography("Bio_Twins").holder() == texts.idHandle(79 - 59).holder());

    const AnswerAudioSet answers;
    const QuestionAudioSet questions;
    EXPECT_EQ(answers.findAnswerClip("2"), std::optional<std::int16_t>(1553));
    EXPECT_EQ(questions.findQuestionClip("2"), std::optional<std::int16_t>(5051));
    for (const char* absent : {"7", "007", "0"}) EXPECT_FALSE(answers.findAnswerClip(absent)) << absent;

    const HeadIconSet heads;
    EXPECT_TRUE(heads.findHeadIcon("chf_head0001_nohatbald").holder() == heads.idHandle(0).holder());
    EXPECT_TRUE(dynamic_cast<FImage*>(static_cast<FAsset*>(heads.idHandle(0).get())));
}

TEST_F(PackLayouts, AClickOnAGeneratedButtonReachesTheOverrideAndAnUnoverriddenOneDoesNothing) {
    PopupScreen screen;
    screen.showBox();
    for (std::size_t i : {1u, 0u}) {
        FButtonWidget& button = screen.button(i);
        EXPECT_TRUE(button.skin());
        ASSERT_TRUE(button.caption());
        EXPECT_FALSE(button.caption()->toUtf8().empty());
        const FRect rect = button.getRect();
        const FPoint centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        screen.onPointerDown(0, 6, centre);
        screen.onPointerUp(0, 6, centre);
    }
    // Button 1 calls onPopupConfirmClicked, which the screen overrides; button 0 the layout's own.
    EXPECT_EQ(screen.clicked, &screen.button(1));
}

TEST_F(PackLayouts, TwoScreensSharingTheTextFolderSurviveTheDestructionOfOne) {
    auto first = std::make_unique<PopupScreen>();
    auto second = std::make_unique<LoadingScreenLayout>();
    const ObjectHandle twins = second->findBiography("Bio_Twins");
    first.reset();
    EXPECT_TRUE(findScreenObjectById(table(), 79).text);
    EXPECT_EQ(textOf(second->findBiography("Bio_Twins")), "Double trouble");
    second.reset();
    EXPECT_FALSE(findScreenObjectById(table(), 79));
    // Our handle outlives the folder.
    EXPECT_EQ(textOf(twins), "Double trouble");
}

TEST_F(PackLayouts, ALanguageReloadShowsTheNewTextsThroughTheSameHandles) {
    PopupScreen screen;
    const ObjectHandle title = screen.id(0);
    EXPECT_EQ(textOf(title), "OK");
    EXPECT_EQ(screen.firstLine(4), "Are you sure?");
    screen.reloadScreenFiles(1);
    EXPECT_EQ(textOf(title), "[fr] OK");
    // The labels that show the folder's texts were laid out again.
    EXPECT_EQ(screen.firstLine(4), "[fr] Are you sure?");
    EXPECT_EQ(textOf(screen.findBiography("Bio_Twins")), "[fr] Double trouble");
}

// Each start-up movie folder holds a movie of the planned length and a sound track as long.
TEST_F(PackLayouts, TheStartupMoviesAndTheirSoundTracksLoadFromTheirFolders) {
    const OpeningMovie opening;
    const IntroMovieAssets intro;
    struct Case {
        const ObjectHandle& movie;
        const ObjectHandle& sound;
        std::int32_t frames;
    };
    const Case cases[] = {{opening.id(0), opening.id(1), 45}, {intro.idHandle(0), intro.idHandle(1), 40}};
    for (const Case& c : cases) {
        auto* movie = dynamic_cast<FVideoAsset*>(static_cast<FAsset*>(c.movie.get()));
        auto* sound = dynamic_cast<FSoundAsset*>(static_cast<FAsset*>(c.sound.get()));
        ASSERT_TRUE(movie && sound);
        movie->load();
        ASSERT_TRUE(movie->player());
        // A Theora stream does not know its length; the engine's own format counts its frames.
        if (c.movie.get() == intro.idHandle(0).get()) {
            EXPECT_EQ(movie->player()->frameCount(), c.frames);
        }
        sound->load();
        ASSERT_TRUE(sound->decoded());
        // 15 frames a second: the track lasts as long as the movie (its decoded frames; the
        // length field counts the rate in whole kilohertz).
        const FAudioSampleFormat& track = *sound->decoded();
        EXPECT_NEAR(track.m_capacity * 1000.0 / track.m_rate, c.frames * 1000 / 15, 5);
    }
}

namespace {

class Show : public GameScreenLayout {
public:
    void onAnswer2Clicked(FButtonWidget* button) override { answered = button; }
    FButtonWidget* answered = nullptr;
    FButtonWidget& answerButton(std::size_t i) const { return dynamic_cast<FButtonWidget&>(*m_groups[0][i]); }
    const WidgetHandle& keyed(std::size_t i) const { return m_gameLayout.keyed.at(i); }
    FSoundAsset* sound(std::int32_t id) const {
        const std::vector<std::int32_t> ids = idTable(catalogueFolder(k_folder));
        const auto at = static_cast<std::size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
        return dynamic_cast<FSoundAsset*>(static_cast<FAsset*>(m_gameLayout.ids.at(at).get()));
    }
};

// The interactive layouts need the game's widgets; those of later screens (the board, the stage,
// the keyboard, the avatar preview) read as the plain groups the pack writes for them.
class PackInteractiveLayouts : public PackLayouts {
protected:
    PackInteractiveLayouts() {
        FWidgetFactory& factory = m_pack.screens().service().widgetFactory();
        registerInteractiveWidgets(factory);
        for (std::uint32_t hash : {k_hashBigBoard, k_hashStageScene, k_hashKeyboard, k_hashMenuAvatarScene})
            factory.registerType(hash, &FWidgetFactory::make<FSceneGroup2D>);
    }
};

}  // namespace

TEST_F(PackInteractiveLayouts, TheInteractiveLayoutsConstructFromThePack) {
    constructs<TitleScreenLayout>();
    constructs<ShowIntroLayout>();
    constructs<ProfileMenuLayout>();
    constructs<GameScreenLayout>();
    EXPECT_TRUE(table().m_objects.empty());
}

TEST_F(PackInteractiveLayouts, TheGameScreensAnswerButtonsFormARunAndReachTheShowsOverride) {
    Show show;
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(&show.answerButton(i), show.keyed(2 + i).get());
    FButtonWidget& answer = show.answerButton(2);
    const FRect rect = answer.getRect();
    const FPoint centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    answer.onPointerDown(0, 8, centre);
    answer.onPointerUp(0, 8, centre);
    EXPECT_EQ(show.answered, &answer);
}

TEST_F(PackInteractiveLayouts, TheShowsLinesAreSoundsAndItsBackgroundsLoop) {
    Show show;
    struct Case {
        std::int32_t id;
        bool loops;
    };
    for (const Case c : {Case{6759, true}, Case{6764, true}, Case{6945, false}, Case{7116, false}}) {
        FSoundAsset* sound = show.sound(c.id);
        ASSERT_TRUE(sound) << c.id;
        sound->load();
        EXPECT_EQ(sound->m_loop, c.loops) << c.id;
        EXPECT_GT(sound->m_length, 100) << c.id;
    }
}

// What the program uses: the service over whatever screen module the engine publishes, looked up
// at each call, installed or by default.
TEST_F(PackLayouts, TheProgramsServiceReachesTheEnginesScreenModule) {
    ScreenFolderService* const before = installScreenFolders(nullptr);
    {
        const SharedTextSet texts;  // nothing installed
        EXPECT_EQ(textOf(texts.findBiography("Bio_Twins")), "Double trouble");
    }
    ScreenFolderService& installed = installModuleScreenFolders();
    EXPECT_EQ(&screenFolders(), &installed);
    {
        const SharedTextSet texts;
        EXPECT_EQ(textOf(texts.findBiography("Bio_Twins")), "Double trouble");
    }
    installScreenFolders(before);
}

TEST(ModuleScreenFolders, WithoutAScreenModuleALookupRaisesTheEngineError) {
    FEngine engine;
    ModuleScreenFolders folders;
    const std::string error = testsupport::engineErrorText([&] { folders.findById(79); });
    EXPECT_EQ(error, "No screen module for the layouts");
}
