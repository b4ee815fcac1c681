/*
 * Writes screen files, pictures and a target file into archives in the user's data folder, starts
 * the screen module over them, and checks the objects that loading a folder creates. Loaded texts,
 * assets and widgets are entered in one shared object table under their numbers, while widgets
 * also hang from the screen passed to the load. The archives have to be written before the module
 * starts, so each test calls install() first and loads folders afterwards. Further tests cover
 * reloads in another language, repeated loads and unloads, malformed files, and which archive wins
 * when several hold the same file.
 */
#include "Graph/FButtonWidget.h"
#include "Graph/FImageWidget.h"
#include "Graph/FScreen.h"
#include "Support/Engine/ImageTesting.h"
#include "Support/Engine/ArchiveTesting.h"
#include "Modules/Graphics/FAssetLoader.h"
#include "Modules/Files/FFileModule.h"
#include "Modules/Graphics/FPngModule.h"
#include "Modules/Graphics/FScreenModule.h"
#include "Support/Engine/SceneTestLoop.h"
#include "Writers/ScreenFileWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

using namespace archivetest;
namespace sf = screenfile;

namespace {

// A screen for the loads to fill. Its reload hook does nothing, so folders are loaded only by the
// tests' own calls to the service.
class TestScreen final : public FScreen {
public:
    void reloadScreenFiles(std::int32_t) override {}
};

// A grey picture of the given size as PNG bytes.
std::string picture(int width, int height) {
    // Colour type 0 at 8 bits has one sample a pixel, so an 8 x 6 picture takes 48.
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(width * height), 128);
    return imagetest::writePng(imagetest::pngLayout(width, height, 0, 8, samples));
}

// The engine's modules that screens need, over archives written into the user's data folder.
class ScreenFiles : public ArchiveEngineTest {
protected:
    using Files = std::map<std::string, std::string>;

    // Writes the archives (name -> files) into the data folder, then starts the screen module.
    void install(const std::map<std::string, Files>& archives) {
        const auto data = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Kavro/Glintmoor";
        std::filesystem::create_directories(data);
        for (const auto& [name, files] : archives) {
            // A fresh work folder for each archive keeps the files of one from ending up in the
            // next.
            testsupport::TempDir work;
            std::ofstream(data / name, std::ios::binary) << makeZip(work, files);
        }
        // Starting comes last because it looks for the asset archive and reads the target name
        // from it; an error it raises passes through install() to the test.
        m_screens.start();
    }

    // The archive and the folder 5 of most tests: texts, an image, a skin, and a screen with an
    // image, a group and a button in it.
    static Files assets() {
        sf::ScreenFile file;
        // Strings stand in language order. Text 2 has only one, so loading in language 1 leaves it
        // out of the table.
        file.texts = {{1, "caption", {"Play", "Jouer", "Giocare"}}, {2, "title", {"Title"}}};
        sf::SkinState states[4];
        states[0].image = 10;
        // The assets refer to each other by number: state 0 of skin 11 uses image 10, which is
        // listed before it. In the image data, the first flag turns on the pixel hit test and 3, 4
        // is the pivot.
        file.assets = {{sf::k_kindImage, 10, "picture", {}, sf::imageData(true, false, 3, 4)},
                       {sf::k_kindButtonSkin, 11, "skin", {}, sf::buttonSkinData(states, {0, 0, 0, 0})}};
        // The last four numbers are left, top, width and height: 10, 20, 30, 40 becomes the
        // rectangle from (10, 20) to (40, 60).
        sf::Widget image = sf::widget(100, sf::k_hashImage, 10, 20, 30, 40);
        image.ownData = sf::imageWidgetData(10);
        sf::Widget button = sf::widget(102, sf::k_hashButton, 5, 5, 50, 20);
        sf::ButtonFields fields;
        fields.skin = 11;
        fields.caption = 1;
        fields.navigation[0] = 100;  // Up
        button.ownData = sf::buttonWidgetData(fields);
        sf::Widget group = sf::widget(101, sf::k_hashGroup, 0, 100, 200, 100);
        group.group = sf::GroupFields{};
        // Children are copied into their parent, so the button must be complete before this line,
        // as the group must be before it joins the screen.
        group.children = {button};
        sf::Owner owner;
        owner.cameras = {{1, 2000, 3500}, {4, 5000, 6000}};
        owner.viewWidth = 640;
        owner.viewValue = 9;
        owner.screen = sf::widget(0, 0, 0, 0, 800, 600);
        owner.screen.children = {image, group};
        file.owner = owner;
        // The picture's path carries the image's asset number, 10, which is how the image finds
        // its file.
        return {{"GWTarget", sf::targetFileBytes("arcade")},
                {sf::folderPath(5), sf::screenFileBytes(file)},
                {"000/000010_0.png", picture(8, 6)}};
    }

    FScreenService& service() { return m_screens.service(); }
    // Asks the service for the table on each call; the module must have been started by install().
    ScreenObjectTable& table() { return *service().getObjectTable(); }

    // Declared first, so the user environment is set up before the modules and outlives them.
    testsupport::ScopedUserEnvironment m_user;
    FFileModule m_files;
    FPngModule m_pngModule;
    ImageAssetLoader m_png{ImageAssetLoader::k_png};
    AssetLoader m_data;
    // Declared after the file and loader modules, so it is destroyed before them. It is not
    // started here, because the archives do not exist yet.
    FScreenModule m_screens;
    TestScreen m_screen;
};

TEST_F(ScreenFiles, AFolderBuildsItsTextsAssetsWidgetsAndCamerasFromTheArchives) {
    Files update;
    update["000/000010_0.png"] = picture(16, 12);  // the update overrides the picture
    install({{"Glintmoor.zip", assets()}, {"Update.u01", update}});
    EXPECT_EQ(m_engine.m_targetName, u"arcade");

    // The fourth argument is the language, here 1, which selects the second string of each text.
    service().loadScreenFolder(&m_screen, 5, 8, 1, false);

    EXPECT_EQ(*findTextEntryById(table(), 1), u"Jouer");
    EXPECT_FALSE(findTextEntryById(table(), 2));  // no French string
    const FSharedPtr<FImage> image = findScreenAssetById<FImage>(table(), 10);
    ASSERT_TRUE(image);
    // The table's general lookup and its asset map must lead to the same object.
    EXPECT_TRUE(findScreenObjectById(table(), 10).asset == FAssetRef(table().m_assets.at(10)));
    EXPECT_TRUE(image->usesPixelHitTest());

    auto* imageWidget = dynamic_cast<FImageWidget*>(findScreenWidgetById(table(), 100).get());
    ASSERT_NE(imageWidget, nullptr);
    EXPECT_TRUE(imageWidget->image() == image);
    EXPECT_EQ(imageWidget->getRect(), (FRect{10, 20, 40, 60}));
    // 16 x 12 is the update's picture; the main archive's is 8 x 6.
    EXPECT_EQ(image->getSize(), (FImage::Size{16, 12}));
    EXPECT_EQ(image->getPivot(), (FImage::Pivot{3.0f, 4.0f}));

    auto* group = dynamic_cast<FSceneGroup2D*>(findScreenWidgetById(table(), 101).get());
    auto* button = dynamic_cast<FButtonWidget*>(findScreenWidgetById(table(), 102).get());
    ASSERT_NE(group, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(group->getChildAt(0).get() == button);
    // The image and the group: the button is counted in its group, not in the screen.
    EXPECT_EQ(m_screen.childCount(), 2u);
    EXPECT_EQ(*button->caption(), u"Jouer");
    ASSERT_TRUE(button->skin());
    EXPECT_TRUE(button->skin()->state(0).m_mainImage == image);
    // Key 0xE005 follows the first navigation entry, which names widget 100. The entry for 0xE006
    // was left unset, so it leads nowhere.
    EXPECT_EQ(button->navigationTarget(0xE005), imageWidget);
    EXPECT_EQ(button->navigationTarget(0xE006), nullptr);
    EXPECT_EQ(m_screen.camera().x, 1.0);
    // The stored 2000 and 3500 come back as 2.0 and 3.5, so they are thousandths, and the first of
    // the two camera records is the one used.
    EXPECT_EQ(m_screen.camera().y, 2.0);
    EXPECT_EQ(m_screen.camera().z, 3.5);
    EXPECT_EQ(m_screen.viewWidth(), 640);
    EXPECT_EQ(m_screen.viewValue(), 9);

    // A reload in another language changes the texts that widgets hold.
    service().loadScreenFolder(&m_screen, 5, 0, 2, true);
    // No call queue exists in this test, so the new text is already in place when the load
    // returns. The button was not rebuilt; its caption handle shows the new string.
    EXPECT_EQ(*button->caption(), u"Giocare");
    EXPECT_EQ(*findTextEntryById(table(), 1), u"Giocare");
    EXPECT_EQ(m_screen.childCount(), 2u);  // the owner part is not read again
}

// Frames read the texts on the drawing thread while the application thread reloads them: a
// reload's texts wait for the scene's next drain, which moves them into the handles the widgets
// already hold; until then every frame shows the former language whole.
TEST_F(ScreenFiles, AReloadsTextsReachTheDrawingThreadAtTheNextDrainThroughTheSameHandles) {
    install({{"Glintmoor.zip", assets()}});
    service().loadScreenFolder(&m_screen, 5, 0, 0, false);
    auto* button = dynamic_cast<FButtonWidget*>(findScreenWidgetById(table(), 102).get());
    ASSERT_NE(button, nullptr);
    // A second handle to the same string, to show later that the reload changed the string and did
    // not replace it.
    const FSharedPtr<FString> caption = button->caption();

    FThreadCallQueue queue;
    SceneTestLoop loop(queue);
    // From here on a call queue is available, so a reload hands its texts to the queue.
    TestCallQueueService calls(queue, &loop);
    std::atomic<bool> reloaded{false};
    // Not protected by a lock: the reader writes it on the loop's thread, and the test reads it
    // only after runAndWait() has returned.
    std::string seen;
    // No lock or wait orders these reads against the reload: only the queue may.
    loop.post(
        [&] {
            // Makes the loop's thread the queue's owner while it reads, as the drawing thread
            // would be.
            FThreadCallQueue::OwnerScope owner(queue);
            // The body runs at least once, so a text is seen even if the reload finishes first.
            // The relaxed flag only ends the loop; it does not order the reads against the reload.
            do seen = button->caption()->toUtf8();
            while (!reloaded.load(std::memory_order_relaxed));
        },
        {});
    {
        // Sets the flag on leaving the block, also when the load throws. Otherwise the reader
        // would spin for ever and the loop could never finish.
        struct Done {
            std::atomic<bool>& flag;
            ~Done() { flag.store(true, std::memory_order_relaxed); }
        } done{reloaded};
        service().loadScreenFolder(&m_screen, 5, 0, 2, true);
    }
    // The empty job is queued behind the reader, so the reader has finished once this returns.
    loop.runAndWait([] {});
    EXPECT_EQ(seen, "Play");
    EXPECT_EQ(*caption, u"Play");
    EXPECT_GE(calls.m_flushRequests.load(), 1);

    // The reader has stopped by now, so draining on the test's thread changes the string while
    // nobody reads it.
    calls.flushCalls();
    EXPECT_EQ(*caption, u"Giocare");
    EXPECT_TRUE(button->caption() == caption);
    EXPECT_EQ(*findTextEntryById(table(), 1), u"Giocare");
}

TEST_F(ScreenFiles, TheLastUnloadOfAFolderDropsItsObjects) {
    install({{"Glintmoor.zip", assets()}});
    TestScreen second;
    service().loadScreenFolder(&m_screen, 5, 0, 0, false);
    // Loads are counted per folder: after this second one it takes two unloads to drop the
    // folder's objects.
    service().loadScreenFolder(&second, 5, 0, 0, false);
    EXPECT_EQ(second.childCount(), 2u);  // a second owner builds its own objects
    // ... and its navigation and the table lead to them, not to the first owner's.
    const FSceneObject2DRef secondImage = second.getChildAt(0);
    auto* secondGroup = dynamic_cast<FSceneGroup2D*>(second.getChildAt(1).get());
    ASSERT_NE(secondGroup, nullptr);
    EXPECT_EQ(secondGroup->getChildAt(0)->navigationTarget(0xE005), secondImage.get());
    // The table holds one widget per number, and the latest load has taken the place of the first.
    EXPECT_TRUE(findScreenWidgetById(table(), 100) == secondImage);

    // The first unload only lowers the count, so the texts, assets and widgets can still be found.
    service().unloadScreenFolder(5);
    EXPECT_TRUE(findTextEntryById(table(), 1));
    EXPECT_TRUE(findScreenAssetById<FImage>(table(), 10));
    EXPECT_TRUE(findScreenWidgetById(table(), 100));

    service().unloadScreenFolder(5);
    EXPECT_FALSE(findTextEntryById(table(), 1));
    EXPECT_FALSE(findScreenObjectById(table(), 10));
    EXPECT_FALSE(findScreenWidgetById(table(), 100));
    EXPECT_EQ(m_screen.childCount(), 2u);  // the screen keeps its own widgets

    service().unloadScreenFolder(5);  // not loaded: ignored
    service().unloadScreenFolder(77);
    service().unloadScreenFolder(-3);
}

TEST_F(ScreenFiles, AFolderListsTheTextsAndAssetsItNamesThoughAnotherFolderEnteredThem) {
    // Folder 6 names the text 1 and the picture 10 that folder 5 already entered.
    sf::ScreenFile file;
    // The string differs from folder 5's, so the lookup shows which folder's entry is in the
    // table.
    file.texts = {{1, "caption", {"Again"}}};
    file.assets = {{sf::k_kindImage, 10, "picture", {}, sf::imageData(false, false, 0, 0)}};
    Files files = assets();
    files[sf::folderPath(6)] = sf::screenFileBytes(file);
    install({{"Glintmoor.zip", files}});
    // A null screen is accepted: texts and assets are entered without any screen to receive
    // widgets.
    service().loadScreenFolder(nullptr, 5, 0, 0, false);
    const FSharedPtr<FImage> first = findScreenAssetById<FImage>(table(), 10);
    service().loadScreenFolder(nullptr, 6, 0, 0, false);
    EXPECT_EQ(*findTextEntryById(table(), 1), u"Play");  // the first entry stays
    EXPECT_TRUE(findScreenAssetById<FImage>(table(), 10) == first);

    // Unloading folder 6 drops both kinds alike.
    service().unloadScreenFolder(6);
    EXPECT_FALSE(findTextEntryById(table(), 1));
    EXPECT_FALSE(findScreenObjectById(table(), 10));
    // Folder 5 alone names text 2, so unloading folder 6 does not touch it.
    EXPECT_TRUE(findTextEntryById(table(), 2));
}

TEST_F(ScreenFiles, TextsAreTakenInTheLoadLanguage) {
    sf::ScreenFile file;
    file.texts = {{3, "t", {"one", "two", "three"}}};
    // Language -1 falls back to the first string, while 5 lies beyond the three strings and yields
    // no text.
    struct Case {
        int language;
        const char16_t* text;
    } cases[] = {{1, u"two"}, {-1, u"one"}, {5, nullptr}};
    int folder = 10;
    std::map<std::string, std::string> files{{"GWTarget", sf::targetFileBytes("t")}};
    // Folders 10, 11 and 12 get the same file, one for each case, so this count must match the
    // table above.
    for (std::size_t i = 0; i < 3; ++i) files[sf::folderPath(folder + static_cast<int>(i))] = sf::screenFileBytes(file);
    install({{"Glintmoor.zip", files}});
    for (const Case& c : cases) {
        service().loadScreenFolder(nullptr, folder, 0, c.language, false);
        const FSharedPtr<FString> text = findTextEntryById(table(), 3);
        if (c.text) {
            ASSERT_TRUE(text) << c.language;
            EXPECT_EQ(*text, c.text);
        } else {
            EXPECT_FALSE(text) << c.language;
        }
        // Unloading before the next case matters: an entry already in the table wins over a later
        // folder's, so the old language's string would be found again.
        service().unloadScreenFolder(folder++);
    }
}

TEST_F(ScreenFiles, FolderNamesHaveAtLeastThreeDigits) {
    EXPECT_EQ(FScreenModule::folderName(7), u"007");
    EXPECT_EQ(FScreenModule::folderName(123), u"123");
    EXPECT_EQ(FScreenModule::folderName(1234), u"1234");
    EXPECT_EQ(sf::folderPath(5), "005/GWScreen");
}

// Malformed screen files stop the load with their errors and crash nothing.
TEST_F(ScreenFiles, MalformedScreenFilesRaiseTheirErrors) {
    // The valid file from which most broken ones are derived, each with one thing changed, so the
    // error can come only from that change.
    sf::ScreenFile good;
    good.texts = {{1, "t", {"x"}}};
    const std::string goodBytes = sf::screenFileBytes(good);
    sf::ScreenFile badSignature = good;
    // One more than the signature 0x47575363 that a valid file begins with.
    badSignature.signature = 0x47575364;
    sf::ScreenFile oldVersion = good;
    // Only version 21 is accepted, so one below and one above are both tried.
    oldVersion.version = 20;
    sf::ScreenFile newVersion = good;
    newVersion.version = 22;
    sf::ScreenFile longName = good;
    longName.texts[0].name = std::string(128, 'n');
    sf::ScreenFile unknownWidget;
    unknownWidget.owner = sf::Owner{};
    sf::Widget stranger = sf::widget(4242, 12345, 0, 0, 1, 1);
    unknownWidget.owner->screen.children = {stranger};
    sf::ScreenFile unknownKind;
    unknownKind.assets = {{9, 1, "odd", {}, ""}};
    // Put together value by value to place a bad length: the closing -2 stands where the length of
    // the record's only string belongs.
    std::string negativeLength =
        sf::ByteWriter().u32(0x47575363).u8(21).s16(1).s16(5).s16(1).cstring("t").s16(0).s16(1).s16(-2).data();

    // Case i is stored as folder 20 + i, and the last three messages contain that number, 26 to
    // 28. Inserting or moving a case changes the numbers expected in them.
    const struct {
        std::string bytes;
        std::string error;
    } cases[] = {
        {sf::screenFileBytes(badSignature), "Screen must start with file format"},
        {sf::screenFileBytes(oldVersion), "Required screen format: 21"},
        {sf::screenFileBytes(newVersion), "Required screen format: 21"},
        {sf::screenFileBytes(longName),
         "Invalid screen file (1)\n\n..\\..\\..\\Source\\Modules\\Graphics\\FScreenModule.cpp ("},
        {goodBytes.substr(0, goodBytes.size() - 2), "val != eof"},
        {goodBytes.substr(0, 3), "No more bytes"},
        {sf::screenFileBytes(unknownWidget), "Screen folder 26: object 4242 has the unknown widget type 12345"},
        {sf::screenFileBytes(unknownKind), "Screen folder 27: record 0 has the unknown asset kind 9"},
        {negativeLength, "Screen folder 28: text record 0 has a string of length -2"},
    };
    Files files{{"GWTarget", sf::targetFileBytes("t")}};
    for (std::size_t i = 0; i < std::size(cases); ++i) files[sf::folderPath(20 + static_cast<int>(i))] = cases[i].bytes;
    install({{"Glintmoor.zip", files}});
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].error);
        const std::string what = expectEngineError(
            [&] { service().loadScreenFolder(&m_screen, 20 + static_cast<int>(i), 0, 0, false); }, cases[i].error);
        // The first four cases are the two wrong versions, the wrong signature and the overlong
        // name.
        if (i < 4) {
            EXPECT_EQ(what.find("A file required"), std::string::npos) << what;  // no header
        }
    }
    // A negative folder number is refused as corrupted data, whereas 99 is a valid number whose
    // file is missing, reported with its padded name 099.
    expectEngineError([&] { service().loadScreenFolder(nullptr, -1, 0, 0, false); }, k_corrupted);
    expectEngineError([&] { service().loadScreenFolder(nullptr, 99, 0, 0, false); },
                      "Could not find file 099/GWScreen");
}

TEST_F(ScreenFiles, WithoutAnAssetArchiveTheStartFails) {
    // The archive itself is readable; only its name keeps it from being taken as the asset
    // archive, and the error comes from the start inside install().
    expectEngineError([&] { install({{"Other.zip", {{"a", "b"}}}}); }, "Asset Archive");
}

TEST_F(ScreenFiles, ATargetNameLongerThan511BytesIsACorruptedFile) {
    expectEngineError(
        [&] {
            install({{"Glintmoor.zip", {{"GWTarget", sf::targetFileBytes(std::string(512, 'x'))}}}});
        },
        k_corrupted);
}

TEST_F(ScreenFiles, ALanguageUpdateArchiveReplacesThePlainOnes) {
    Files plain;
    plain["000/000010_0.png"] = picture(16, 12);
    Files language;
    language["000/000010_0.png"] = picture(20, 10);
    // All three archives hold the same picture in different sizes, 8 x 6, 16 x 12 and 20 x 10, so
    // the size found tells which archive was used.
    install({{"Glintmoor.zip", assets()}, {"Update.u01", plain}, {"Update_0.u02", language}});
    service().loadScreenFolder(&m_screen, 5, 0, 0, false);
    EXPECT_EQ(findScreenAssetById<FImage>(table(), 10)->getSize(), (FImage::Size{20, 10}));
}

// The priority is 7 + 36 * first + second, from the two characters after the u. Digits count as
// their value and letters from a = 0, in either case: .u10 gives 7 + 36 = 43, and .uB1 gives 7 +
// 36 + 1 = 44. In .u-1 the dash counts zero, which leaves 7 + 1 = 8.
TEST(UpdateArchivePriority, LettersFoldAndOtherCharactersCountZero) {
    const struct {
        const char16_t* extension;
        int priority;
    } cases[] = {{u".u00", 7},  {u".uaa", 7},          {u".UAA", 7}, {u".u01", 8},
                 {u".u10", 43}, {u".uB1", 7 + 36 + 1}, {u".u-1", 8}, {u".u~~", 7}};
    for (const auto& c : cases)
        EXPECT_EQ(updateArchivePriority(c.extension), c.priority) << FString(c.extension).toUtf8();
    // An extension that is not an update's has no priority at all, which is different from a low
    // one.
    EXPECT_FALSE(updateArchivePriority(u".zip"));
}

TEST(ScreenLanguage, UiLanguagesMapToArchiveSuffixes) {
    // The arguments are Windows language identifiers: German, Spanish, French, Italian, English
    // and Polish in turn. French 1 and Italian 2 match the string order used in the screen files
    // above, and Polish, which has no number of its own, falls back to 0 like English.
    EXPECT_EQ(FScreenModule::languageFromUi(0x0407), 3);
    EXPECT_EQ(FScreenModule::languageFromUi(0x0C0A), 4);
    EXPECT_EQ(FScreenModule::languageFromUi(0x040C), 1);
    EXPECT_EQ(FScreenModule::languageFromUi(0x0410), 2);
    EXPECT_EQ(FScreenModule::languageFromUi(0x0409), 0);
    EXPECT_EQ(FScreenModule::languageFromUi(0x0415), 0);
}

}  // namespace
