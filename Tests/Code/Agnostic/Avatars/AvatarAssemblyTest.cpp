/*
 * Builds figures from preset descriptions and checks which model file lands in each numbered part
 * slot, on the first build and after part changes. A test constructs an AvatarAssembly on the
 * fixture's engine, calls rebuild() and drains the queue before it looks at m_skin and m_parts.
 * The base avatar's XML is read as early as the constructor, so the test of broken files needs
 * neither of those later steps.
 */
#include "Agnostic/Avatars/AvatarAssembly.h"
#include "Agnostic/Model/AvatarPreset.h"
#include "AvatarTesting.h"
#include "Stage/AGModel.h"
#include "Stage/AGSkin.h"
#include "Support/EngineError.h"

namespace {

using avatartest::AvatarTest;

// An empty slot gives "-", so it compares as text and a failure prints both names.
std::string partFile(const AGAvatar& avatar, int slot) {
    return avatar.m_parts[slot] ? avatar.m_parts[slot]->m_fileName : "-";
}

TEST_F(AvatarTest, AssemblyDressesEveryCategoryFromTheBaseAvatar) {
    AvatarAssembly guy2(&m_engine, AvatarPreset::Guy2);
    guy2.rebuild();
    m_queue.drain();
    ASSERT_NE(guy2.m_skin, nullptr);
    EXPECT_EQ(guy2.m_skin->boneCount(), 8u);
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "chm_nohatshoulderstraight_loose0001_brw_mat0001.mdl"},
        {1, "-"},
        {2, "chm_head_0001.mdl"},
        {3, "chm_eye_left.mdl"},
        {4, "chm_eye_right.mdl"},
        {5, "chm_top_sportjersey0002_mat0001.mdl"},
        {6, "chm_bot_dresspants0001_mat0002.mdl"},
        {7, "-"},
        {8, "chm_foot_sneakers0001_wht_mat0001.mdl"},
        {9, "-"},
        {10, "-"},
        {11, "chm_eyes_glassessmall0001_mat0001.mdl"}};
    for (const auto& [slot, file] : expected) EXPECT_EQ(partFile(guy2, slot), file) << "part slot " << slot;
    // Filled slots must share the avatar's own skin object; slots 1, 7, 9 and 10 are empty here
    // and skipped.
    for (const AGModel* part : guy2.m_parts) {
        if (part) {
            EXPECT_EQ(part->m_skin, guy2.m_skin);
        }
    }

    // Guy1 chooses the no-eyewear entry: no eyewear part at all.
    AvatarAssembly guy1(&m_engine, AvatarPreset::Guy1);
    guy1.rebuild();
    m_queue.drain();
    EXPECT_EQ(partFile(guy1, 11), "-");
    EXPECT_EQ(guy1.options(AvatarAssembly::k_eyewear).size(), 4u);
    EXPECT_EQ(guy1.options(AvatarAssembly::k_hairstyle).size(), 3u);
}

TEST_F(AvatarTest, ChangingAPartSwitchesOnlyWhatChanged) {
    AvatarAssembly avatar(&m_engine, AvatarPreset::Guy2);
    avatar.rebuild();
    avatar.showOnOwnerThread();
    m_queue.drain();
    // The pointer is kept because a reload of the same file would show the same name but could be
    // another object.
    const AGModel* top = avatar.m_parts[5];
    avatar.changePart(AvatarAssembly::k_top, 1);
    m_queue.drain();
    EXPECT_EQ(avatar.m_parts[5], top) << "the index it already has: no reload";

    // A figure built with the no-eyewear entry has slot 11 empty, but a change to that entry only
    // hides the model already there, so going to index 1 shows it again.
    avatar.changePart(AvatarAssembly::k_eyewear, 0);
    m_queue.drain();
    ASSERT_NE(avatar.m_parts[11], nullptr);
    EXPECT_FALSE(avatar.m_parts[11]->isVisible()) << "the no-eyewear entry hides the eyewear";
    avatar.changePart(AvatarAssembly::k_eyewear, 1);
    m_queue.drain();
    EXPECT_TRUE(avatar.m_parts[11]->isVisible());

    avatar.changePart(AvatarAssembly::k_top, -1);
    avatar.changePart(AvatarAssembly::k_footwear, 9);
    avatar.changePart(AvatarAssembly::k_rigg, 0);
    m_queue.drain();
    EXPECT_EQ(partFile(avatar, 5), "chm_top_sportjersey0002_mat0001.mdl") << "out of range: stored, the model stays";
    EXPECT_EQ(avatar.getVisual().m_top, -1);
    EXPECT_EQ(avatar.getVisual().m_footwear, 9);
}

// On a first build there is no earlier model to keep, so -1 and the out-of-range 7 both give an
// empty slot, where changePart() would leave the old model. The other parts are still built.
TEST_F(AvatarTest, ANegativeOptionLeavesItsSlotEmpty) {
    AvatarVisualRecord bare = AvatarPreset::Girl1;
    bare.m_hairstyle = -1;
    bare.m_top = 7;
    AvatarAssembly avatar(&m_engine, bare);
    avatar.rebuild();
    m_queue.drain();
    EXPECT_EQ(partFile(avatar, 0), "-");
    EXPECT_EQ(partFile(avatar, 5), "-");
    EXPECT_EQ(partFile(avatar, 6), "chf_bot_longpant0001_mat0001.mdl");
}

// A fresh profile's description names no base avatar: a figure with neither skin nor parts.
TEST_F(AvatarTest, ADescriptionWithoutABaseAvatarBuildsNothing) {
    AvatarAssembly avatar(&m_engine, AvatarVisualRecord());
    avatar.rebuild();
    m_queue.drain();
    EXPECT_EQ(avatar.m_skin, nullptr);
    for (const AGModel* part : avatar.m_parts) EXPECT_EQ(part, nullptr);
}

TEST_F(AvatarTest, ABadBaseAvatarFileRaisesAClearError) {
    const std::string base = "Database/Avatar/BaseAvatar/ChM_GMR_BaseAvatar0002.xml";
    std::string noFooting = m_memory.files[base];
    // erase() takes a start and a length: 19 is the length of the closing tag, so the cut runs
    // through its last character. It is made on a copy, before the loop overwrites the stored
    // file.
    noFooting.erase(noFooting.find("<Footwear_Options"),
                    noFooting.find("</Footwear_Options>") + 19 - noFooting.find("<Footwear_Options"));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "System error, File 'Database/Avatar/BaseAvatar/Missing0001.xml' could not be loaded."},
        {"<root><rigg count=\"1\"><_0>x</_0></rigg>", "System error, File '" + base + "' is not a valid XML file."},
        {noFooting, "Could not go in section Footwear_Options"},
    };
    for (const auto& [file, message] : cases) {
        AvatarVisualRecord description = AvatarPreset::Guy1;
        if (file.empty()) description.m_baseAvatar = u"Database/Avatar/BaseAvatar/Missing0001.xml";
        else m_memory.files[base] = file;
        EXPECT_EQ(testsupport::engineError([&] { AvatarAssembly avatar(&m_engine, description); }), message);
    }
}

}  // namespace
