// The catalogue's own consistency: counts that follow from its ranges, ids unique across all
// folders, language lists inside the id sets, and the voice-clip tables' ordering.
#include "Agnostic/Catalogue/LayoutCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>

using namespace layouts;

namespace {

TEST(LayoutCatalogue, CountsFollowFromTheRangesAndIdsAreUniqueAcrossFolders) {
    std::set<std::int32_t> seen;
    std::vector<std::int32_t> folders;
    for (const FolderCatalogue& f : folderCatalogue()) {
        folders.push_back(f.folder);
        const std::vector<std::int32_t> ids = idTable(f);
        for (std::int32_t id : ids) EXPECT_TRUE(seen.insert(id).second) << "id " << id << " twice, folder " << f.folder;
        for (std::int32_t id : languageTable(f)) EXPECT_TRUE(f.holdsId(id)) << f.folder << ":" << id;
        if (f.family == Family::ScreenLayout) EXPECT_EQ(f.objectCount, f.idCount() + f.keyedCount) << f.className;
        else EXPECT_EQ(f.objectCount, f.idCount()) << f.className;
        // Each button's operation is named by what it does: once per folder, never by its number.
        std::set<std::string> operations;
        for (const char* operation : f.buttons) {
            EXPECT_TRUE(operations.insert(operation).second) << f.className << ": " << operation;
            EXPECT_FALSE(std::regex_search(operation, std::regex("Button[0-9]+"))) << f.className << ": " << operation;
        }
        for (std::int32_t g : f.groupPointers) EXPECT_LT(g, f.keyedCount) << f.className;
    }
    const std::vector<std::int32_t> expected = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,  11,
                                                12, 13, 14, 15, 16, 17, 18, 19, 20, 900, 901};
    EXPECT_EQ(folders, expected);
    // Every id from 1 to 7433 except the voice clips belongs to exactly one class.
    EXPECT_EQ(seen.size(), 7433u - 2 * 2736u);
    EXPECT_EQ(catalogueFolder(5).objectCount, 727);
    EXPECT_EQ(catalogueFolder(5).buttonCount(), 14);
    EXPECT_EQ(languageTable(catalogueFolder(6)).size(), 47u);
    EXPECT_THROW(catalogueFolder(21), std::out_of_range);
}

// The profile menu's buttons as its layout binds them: the main menu's four operations take the
// slots of buttons 9, 10, 13 and 12, so button 12 is the player choice's OK and 13 undoes.
TEST(LayoutCatalogue, TheProfileMenusButtonsCallTheirOperations) {
    const FolderCatalogue& profileMenu = catalogueFolder(7);
    ASSERT_EQ(profileMenu.buttonCount(), 23);
    const std::pair<std::size_t, const char*> bound[] = {
        {7, "nextStep"},         {8, "previousStep"},     {9, "onNewProfile"},
        {10, "onDeleteProfile"}, {12, "onConfirmPlayer"}, {13, "onPreviousPlayer"},
        {14, "showFirstTab"},    {15, "showSecondTab"},   {16, "confirmName"}};
    for (const auto& [button, operation] : bound)
        EXPECT_STREQ(profileMenu.buttons[button], operation) << "button " << button;
}

TEST(LayoutCatalogue, VoiceClipTablesAreConsecutiveInByteOrderOfTheNumbers) {
    const auto answers = answerAudioNames();
    const auto questions = questionAudioNames();
    ASSERT_EQ(answers.size(), 2737u);
    EXPECT_EQ(answers[0].name, nullptr);
    EXPECT_EQ(answers[0].value, -1);
    std::map<std::string, std::pair<int, int>> byName;
    for (std::size_t i = 1; i < answers.size(); ++i) {
        if (i > 1) {
            EXPECT_LT(std::string(answers[i - 1].name), std::string(answers[i].name));
        }
        byName[answers[i].name] = {answers[i].value, questions[i].value};
    }
    EXPECT_EQ(byName["1"], std::make_pair(476, 3974));
    EXPECT_EQ(byName["10"], std::make_pair(477, 3975));
    EXPECT_EQ(byName["100"], std::make_pair(478, 3976));
    EXPECT_EQ(byName["2"], std::make_pair(1553, 5051));
    EXPECT_EQ(byName["2838"], std::make_pair(2454, 5952));
    EXPECT_EQ(byName["999"], std::make_pair(3211, 6709));
    for (const char* absent : {"7", "34", "007", "0", "2839"}) EXPECT_EQ(byName.count(absent), 0u) << absent;
}

TEST(LayoutCatalogue, KeysStayClearOfObjectIdsAndWidgetTypesFollowTheButtons) {
    const FolderCatalogue& box = catalogueFolder(12);
    const std::vector<std::uint32_t> keys = keyTable(box);
    ASSERT_EQ(keys.size(), 10u);
    EXPECT_GT(keys.front(), 0xffffu);
    EXPECT_NE(objectKey(12, 0), objectKey(13, 0));
    EXPECT_EQ(box.widgetHash(0), k_hashButton);
    EXPECT_EQ(box.widgetHash(1), k_hashButton);
    EXPECT_EQ(box.widgetHash(4), k_hashText);
    EXPECT_EQ(catalogueFolder(5).widgetHash(181), k_hashBigBoard);
    EXPECT_EQ(catalogueFolder(6).kindOf(79), ObjectKind::Text);
    EXPECT_EQ(catalogueFolder(6).kindOf(7413), ObjectKind::ButtonSkin);
    EXPECT_EQ(catalogueFolder(19).kindOf(7194), ObjectKind::Video);
}

}  // namespace
