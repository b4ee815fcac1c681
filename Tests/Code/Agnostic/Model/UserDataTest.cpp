#include "Agnostic/Model/AvatarPreset.h"
#include "Code/Agnostic/Model/UserDataTesting.h"
#include "Support/Engine/SaveFileTesting.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Files/FFileModule.h"
#include "Support/EngineError.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using savetesting::sha1sumOf;
using userdatatesting::FakeShow;

class UserData : public savetesting::UserFolderTest {
protected:
    // A fresh start of the game's user data on the folder as it is.
    std::unique_ptr<GMRUserData> start(const GMRShowState* show = nullptr) {
        auto data = std::make_unique<GMRUserData>(show);
        data->worker().start();
        data->loadUserData();
        return data;
    }
    // A start with two profiles made, Ann and Bo; Bo, current, has a look and a show opened.
    std::unique_ptr<GMRUserData> startWithAnnAndBo() {
        auto data = start();
        ProfileManager& profiles = data->profileManager();
        for (const char16_t* name : {u"Ann", u"Bo"}) EXPECT_TRUE(profiles.createProfile(name));
        profiles.slot(1)->getAvatarVisual() = AvatarPreset::Girl1;
        profiles.slot(1)->incrementShowCounter();
        return data;
    }
};

TEST_F(UserData, FirstStartWritesSettingsIndexAndTwelveSlotsWithIntegrityFiles) {
    auto data = start();
    EXPECT_EQ(read("settings.xml"),
              "<root><Save><musicVolume>35</musicVolume><fxVolume>35</fxVolume><voiceVolume>35</voiceVolume>"
              "<isFullScreen>true</isFullScreen><unlock>-1</unlock><currentQuestionId>-1</currentQuestionId>"
              "</Save></root>");
    EXPECT_EQ(read("profiles.xml"),
              "<root><Save><CurrentProfileId>0</CurrentProfileId><Profiles count=\"0\" /></Save></root>");
    std::vector<std::string> names{"settings.xml", "profiles.xml"};
    for (int i = 0; i < 12; ++i) names.push_back("p" + std::to_string(i) + ".xml");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(exists(name));
        EXPECT_EQ(read(name + ".crc").size(), 20u);
        EXPECT_EQ(read(name + ".crc"), sha1sumOf(file(name)));
    }
    const std::string slot = read("p3.xml");
    EXPECT_NE(slot.find("<profileName>&lt;&gt;</profileName>"), std::string::npos) << slot;
    EXPECT_NE(slot.find("<InformationSave count=\"1\"><_0>3</_0><_0v>0</_0v></InformationSave>"), std::string::npos);
    EXPECT_NE(slot.find("<ArraySave count=\"1\"><_0>4</_0><_0v count=\"0\" /></ArraySave>"), std::string::npos);
    EXPECT_NE(slot.find("<file>p3.xml</file>"), std::string::npos);
    EXPECT_EQ(data->profileManager().countUsedProfiles(), 0);
    EXPECT_EQ(fs::directory_iterator(folder()) == fs::directory_iterator(), false);
    for (const auto& entry : fs::directory_iterator(folder())) {
        EXPECT_EQ(entry.path().string().find(".new"), std::string::npos) << entry.path();
    }
}

TEST_F(UserData, ADamagedSlotIsKeptAsideAndRebuiltAndAHandEditedSettingsFileIsIgnored) {
    {
        auto data = start();
        ProfileManager& profiles = data->profileManager();
        for (const char16_t* name : {u"Ann", u"Bo", u"Cy", u"Di", u"Ed", u"Flo"})
            ASSERT_TRUE(profiles.createProfile(name));
        data->settings().m_musicVolume = 50;
        ASSERT_TRUE(data->settings().save());
    }
    std::string p5 = read("p5.xml");
    const std::string p5Checksum = read("p5.xml.crc");
    p5[p5.find("Flo")] = 'G';
    write("p5.xml", p5);
    std::string settings = read("settings.xml");
    settings.replace(settings.find("50"), 2, "60");
    write("settings.xml", settings);

    std::vector<std::string> told;
    FErrorReporter::instance().setMessageBoxForTest(
        [&](const std::string& text, const std::string&) { told.push_back(text); });
    auto data = start();
    FErrorReporter::instance().setMessageBoxForTest(nullptr);
    ProfileManager& profiles = data->profileManager();
    EXPECT_FALSE(profiles.isSlotUsed(5));
    EXPECT_NE(read("p5.xml").find("&lt;&gt;"), std::string::npos);
    EXPECT_EQ(read("p5.xml.crc"), sha1sumOf(file("p5.xml")));
    // The damaged file is kept whole beside it, and the player is told.
    EXPECT_EQ(read("p5.xml.corrupt"), p5);
    EXPECT_EQ(read("p5.xml.corrupt.crc"), p5Checksum);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("p5.xml.corrupt"), std::string::npos) << told[0];
    EXPECT_EQ(profiles.slot(4)->getProfileName(), u"Ed");
    EXPECT_EQ(profiles.countUsedProfiles(), 5);
    // The rejected settings keep their defaults in memory and stay on disk until the next save,
    // which keeps them aside first and tells the player; later saves keep nothing more.
    EXPECT_EQ(data->settings().m_musicVolume, 35);
    EXPECT_EQ(read("settings.xml"), settings);
    const std::string settingsChecksum = read("settings.xml.crc");
    FErrorReporter::instance().setMessageBoxForTest(
        [&](const std::string& text, const std::string&) { told.push_back(text); });
    data->settings().m_fxVolume = 20;
    EXPECT_TRUE(data->settings().save());
    EXPECT_TRUE(data->settings().save());
    FErrorReporter::instance().setMessageBoxForTest(nullptr);
    EXPECT_EQ(read("settings.xml.corrupt"), settings);
    EXPECT_EQ(read("settings.xml.corrupt.crc"), settingsChecksum);
    EXPECT_FALSE(exists("settings.xml.corrupt2"));
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[1].find("settings.xml.corrupt"), std::string::npos) << told[1];
    EXPECT_EQ(start()->settings().m_fxVolume, 20);
}

// Other salts reject every file: none is written over. Each start keeps what it rejects under a
// name of its own, so the files of the first salts stay whole and can be put back.
TEST_F(UserData, ChangedSaltsWriteOverNoProfile) {
    {
        auto data = start();
        for (const char16_t* name : {u"Ann", u"Bo", u"Cy"}) ASSERT_TRUE(data->profileManager().createProfile(name));
        ASSERT_TRUE(data->profileManager().save());
    }
    std::vector<std::string> names{"profiles.xml"};
    for (int i = 0; i < 12; ++i) names.push_back("p" + std::to_string(i) + ".xml");
    std::map<std::string, std::string> before;
    for (const std::string& name : names) before[name] = read(name);

    int told = 0;
    FErrorReporter::instance().setMessageBoxForTest([&](const std::string&, const std::string&) { ++told; });
    writeSetting(u"SaveSalt1", std::string("other-salt-one/0123456789abcdefghij"));
    EXPECT_EQ(start()->profileManager().countUsedProfiles(), 0);
    EXPECT_EQ(told, 1) << "the player is told once";
    writeSetting(u"SaveSalt1", savetesting::k_salt1);
    EXPECT_EQ(start()->profileManager().countUsedProfiles(), 0);
    EXPECT_EQ(told, 2);
    FErrorReporter::instance().setMessageBoxForTest(nullptr);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read(name + ".corrupt"), before[name]);
        EXPECT_TRUE(exists(name + ".corrupt2"));
    }

    // Put back by hand, the first salts' files load again.
    for (const std::string& name : {std::string("profiles.xml"), std::string("p1.xml")}) {
        fs::rename(file(name + ".corrupt"), file(name));
        fs::rename(file(name + ".corrupt.crc"), file(name + ".crc"));
    }
    auto data = start();
    ASSERT_TRUE(data->profileManager().isSlotUsed(1));
    EXPECT_EQ(data->profileManager().slot(1)->getProfileName(), u"Bo");
}

// A damaged slot and a damaged index whose 99 kept names are all taken stay as they are, start
// after start: the slot is not offered to a new profile, no save of the index replaces it, and
// the player is told which files stay, and of every save refused. The first start with a free
// name keeps them aside.
TEST_F(UserData, ADamagedFileThatCannotBeKeptAsideIsNeverWrittenOver) {
    {
        auto data = start();
        for (const char16_t* name : {u"Ann", u"Bo"}) ASSERT_TRUE(data->profileManager().createProfile(name));
        ASSERT_TRUE(data->profileManager().save());
    }
    std::string p1 = read("p1.xml");
    p1[p1.find("Bo")] = 'X';
    write("p1.xml", p1);
    const std::string p1Checksum = read("p1.xml.crc");
    const std::string index = "<root><Save><CurrentProfileId>1";
    write("profiles.xml", index);
    const std::string indexChecksum = read("profiles.xml.crc");
    for (const std::string& name : {std::string("p1.xml"), std::string("profiles.xml")}) {
        for (int n = 1; n < 100; ++n) write(name + ".corrupt" + (n == 1 ? std::string() : std::to_string(n)), "old");
    }

    // The warnings of files that could not be read, and the saves refused.
    std::vector<std::string> warnings;
    int refused = 0;
    FErrorReporter::instance().setMessageBoxForTest([&](const std::string& text, const std::string&) {
        if (text.rfind("Some saved player profiles could not be read", 0) == 0) warnings.push_back(text);
        else if (text.find("not written over") != std::string::npos) ++refused;
    });
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        auto data = start();
        ProfileManager& profiles = data->profileManager();
        EXPECT_FALSE(profiles.isSlotUsed(1));
        EXPECT_EQ(profiles.slot(0)->getProfileName(), u"Ann");
        // New profiles go around the slot; selecting and saving leave the index alone.
        ASSERT_TRUE(profiles.createProfile(run == 0 ? u"Cy" : u"Di"));
        EXPECT_NE(profiles.m_currentProfileId, 1);
        refused = 0;
        profiles.selectSlot(0);
        EXPECT_FALSE(profiles.save());
        profiles.selectSlot(1);
        profiles.slot(1)->reset();
        EXPECT_EQ(refused, 4);
        EXPECT_EQ(read("p1.xml"), p1);
        EXPECT_EQ(read("p1.xml.crc"), p1Checksum);
        EXPECT_EQ(read("profiles.xml"), index);
        EXPECT_EQ(read("profiles.xml.crc"), indexChecksum);
        ASSERT_EQ(warnings.size(), run + 1u);
        EXPECT_NE(warnings[run].find("\np1.xml\nprofiles.xml\n"), std::string::npos) << warnings[run];
    }

    std::filesystem::remove(file("p1.xml.corrupt7"));
    std::filesystem::remove(file("profiles.xml.corrupt"));
    auto data = start();
    EXPECT_EQ(read("p1.xml.corrupt7"), p1);
    EXPECT_EQ(read("profiles.xml.corrupt"), index);
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[2].find("\np1.xml.corrupt7\nprofiles.xml.corrupt\n"), std::string::npos) << warnings[2];
    EXPECT_EQ(warnings[2].find("moved to a new name"), std::string::npos) << warnings[2];
    EXPECT_NE(read("p1.xml").find("&lt;&gt;"), std::string::npos);
    EXPECT_EQ(read("p1.xml.crc"), sha1sumOf(file("p1.xml")));
    EXPECT_EQ(read("profiles.xml.crc"), sha1sumOf(file("profiles.xml")));
    FErrorReporter::instance().setMessageBoxForTest(nullptr);
    EXPECT_EQ(data->profileManager().countUsedProfiles(), 3);
}

// A slot file whose fresh write fails (missing, and its write blocked: a full disk) hides no
// later slot: every slot is read, the player is told once, and the slot is offered again once
// it can be written. A start where every write fails tells the player once too.
TEST_F(UserData, AFailedSlotWriteHidesNoLaterProfileAndIsToldOnce) {
    {
        auto data = start();
        for (const char16_t* name : {u"Ann", u"Bo", u"Cy", u"Di", u"Ed", u"Flo"})
            ASSERT_TRUE(data->profileManager().createProfile(name));
        ASSERT_TRUE(data->profileManager().save());
    }
    fs::remove(file("p2.xml"));
    fs::remove(file("p2.xml.crc"));
    fs::create_directory(file("p2.xml.new.tmp"));  // the save's first write cannot be made

    std::vector<std::string> told;
    FErrorReporter::instance().setMessageBoxForTest(
        [&](const std::string& text, const std::string&) { told.push_back(text); });
    auto data = start();
    ProfileManager& profiles = data->profileManager();
    EXPECT_EQ(profiles.countUsedProfiles(), 5);
    for (std::int32_t slot = 3; slot < 6; ++slot) EXPECT_TRUE(profiles.isSlotUsed(slot)) << slot;
    EXPECT_EQ(profiles.slot(5)->getProfileName(), u"Flo");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("\np2.xml\n"), std::string::npos) << told[0];
    EXPECT_FALSE(profiles.loadSlots());
    EXPECT_EQ(told.size(), 2u) << "each load that cannot write tells once";

    fs::remove(file("p2.xml.new.tmp"));
    ASSERT_TRUE(profiles.createProfile(u"Gus"));
    EXPECT_EQ(profiles.m_currentProfileId, 2);
    EXPECT_EQ(start()->profileManager().slot(2)->getProfileName(), u"Gus");

    // Nothing can be written: one message names every file.
    for (const auto& entry : fs::directory_iterator(folder())) fs::remove_all(entry.path());
    for (int i = 0; i < 12; ++i) fs::create_directories(file("p" + std::to_string(i) + ".xml.new.tmp"));
    fs::create_directories(file("profiles.xml.new.tmp"));
    told.clear();
    EXPECT_EQ(start()->profileManager().countUsedProfiles(), 0);
    FErrorReporter::instance().setMessageBoxForTest(nullptr);
    ASSERT_EQ(told.size(), 1u);
    for (const char* name : {"\np0.xml\n", "\np11.xml\n", "\nprofiles.xml\n"})
        EXPECT_NE(told[0].find(name), std::string::npos) << name << told[0];
}

// After a load the current profile is a used one whenever there is one: the index may name a
// slot whose file was rejected or held, or be lost while slot 0 is free. The index is saved.
TEST_F(UserData, TheCurrentProfileIsAUsedOneAfterALoad) {
    const struct {
        const char* what;
        std::int32_t current;  // the slot the index names before the start
        std::int32_t expected;
    } cases[] = {
        {"its file rejected", 2, 0},
        {"its file rejected and held", 2, 0},
        {"the index lost while slot 0 is free", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder());
        {
            auto data = start();
            for (const char16_t* name : {u"Ann", u"Bo", u"Cy"}) ASSERT_TRUE(data->profileManager().createProfile(name));
            data->profileManager().selectSlot(c.current);
            if (c.expected == 1) data->profileManager().slot(0)->reset();
        }
        if (c.expected == 1) {
            fs::remove(file("profiles.xml"));
            fs::remove(file("profiles.xml.crc"));
        } else {
            std::string p2 = read("p2.xml");
            p2[p2.find("Cy")] = 'X';
            write("p2.xml", p2);
            if (std::string(c.what).find("held") != std::string::npos)
                for (int n = 1; n < 100; ++n)
                    write("p2.xml.corrupt" + (n == 1 ? std::string() : std::to_string(n)), "old");
        }
        FErrorReporter::instance().setMessageBoxForTest([](const std::string&, const std::string&) {});
        auto data = start();
        FErrorReporter::instance().setMessageBoxForTest(nullptr);
        ProfileManager& profiles = data->profileManager();
        EXPECT_EQ(profiles.m_currentProfileId, c.expected);
        EXPECT_TRUE(profiles.isSlotUsed(profiles.m_currentProfileId));
        EXPECT_NE(read("profiles.xml").find("<CurrentProfileId>" + std::to_string(c.expected) + "<"),
                  std::string::npos);
    }
}

// A later load (each visit of the main menu reloads the slots) never empties a live profile whose
// file cannot be read at that moment: the profile is written again whole, and the player told.
TEST_F(UserData, ALaterLoadKeepsALiveProfileWhoseFileFailsToLoad) {
    auto data = startWithAnnAndBo();
    ProfileManager& profiles = data->profileManager();
    std::vector<std::string> told;
    FErrorReporter::instance().setMessageBoxForTest(
        [&](const std::string& text, const std::string&) { told.push_back(text); });
    const std::string damaged = "<root><Save><profileName>Bo";
    for (const char* what : {"removed", "damaged"}) {
        SCOPED_TRACE(what);
        if (std::string(what) == "removed") fs::remove(file("p1.xml"));
        else write("p1.xml", damaged);
        told.clear();
        data->loadUserData();
        // A kept file is named to the player, who still has the profile.
        if (std::string(what) != "removed") {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_NE(told[0].find("saved again"), std::string::npos) << told[0];
            EXPECT_EQ(told[0].find("without them"), std::string::npos) << told[0];
        }
        const GMRPlayerProfile& bo = *profiles.slot(1);
        EXPECT_EQ(bo.getProfileName(), u"Bo");
        EXPECT_TRUE(bo.getAvatarVisual().equals(AvatarPreset::Girl1));
        EXPECT_EQ(bo.getSavedInformation(), 1);
        EXPECT_EQ(profiles.countUsedProfiles(), 2);
        auto next = start();
        EXPECT_EQ(next->profileManager().slot(1)->getProfileName(), u"Bo");
        EXPECT_EQ(next->profileManager().slot(1)->getSavedInformation(), 1);
    }
    FErrorReporter::instance().setMessageBoxForTest(nullptr);
}

// A live profile whose damaged file cannot be moved aside (held) at a later load is not left to
// go unsaved: it is written into the first free slot, which holds it from then on (current when it
// was), and the one warning says where it went and that it is in play; the held file stays as it
// is, and a save the hold refuses is told. Once the file reads again the hold ends and its slot
// is offered again.
TEST_F(UserData, ALiveProfileWhoseFileIsHeldIsSavedElsewhereAndTheHoldEnds) {
    auto data = startWithAnnAndBo();
    ProfileManager& profiles = data->profileManager();
    const std::string emptySlot = read("p3.xml");
    const std::string damaged = "<root><Save><profileName>Bo";
    write("p1.xml", damaged);
    for (int n = 1; n < 100; ++n) write("p1.xml.corrupt" + (n == 1 ? std::string() : std::to_string(n)), "old");
    std::vector<std::string> told;
    FErrorReporter::instance().setMessageBoxForTest(
        [&](const std::string& text, const std::string&) { told.push_back(text); });

    data->loadUserData();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("\np1.xml\n"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("Bo is saved in p2.xml from now on."), std::string::npos) << told[0];
    EXPECT_EQ(told[0].find("without them"), std::string::npos) << told[0];
    EXPECT_EQ(read("p1.xml"), damaged);
    EXPECT_FALSE(profiles.isSlotUsed(1));
    EXPECT_EQ(profiles.m_currentProfileId, 2);
    const auto isBo = [](const GMRPlayerProfile& profile) {
        EXPECT_EQ(profile.getProfileName(), u"Bo");
        EXPECT_TRUE(profile.getAvatarVisual().equals(AvatarPreset::Girl1));
        EXPECT_EQ(profile.getSavedInformation(), 1);
    };
    isBo(*profiles.slot(2));
    {
        auto next = start();
        isBo(*next->profileManager().slot(2));
        EXPECT_EQ(next->profileManager().m_currentProfileId, 2);
        EXPECT_EQ(next->profileManager().countUsedProfiles(), 2);
    }

    told.clear();
    EXPECT_FALSE(profiles.slot(1)->save());
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(read("p1.xml"), damaged);

    // The file reads again (an empty slot's file put in its place): no longer held, the slot is
    // offered to the next new profile.
    write("p1.xml", emptySlot);
    write("p1.xml.crc", sha1sumOf(file("p1.xml")));
    data->loadUserData();
    EXPECT_FALSE(data->worker().isHeld(u"p1.xml"));
    ASSERT_TRUE(profiles.createProfile(u"Cy"));
    EXPECT_EQ(profiles.m_currentProfileId, 1);
    FErrorReporter::instance().setMessageBoxForTest(nullptr);
}

// A live profile whose held file could not be saved elsewhere (no free slot) stays in play; once
// its file reads again (the player put a copy back), the hold ends and the profile, newer than
// that copy, is saved over it in its own slot, without a word.
TEST_F(UserData, ALiveProfileWhoseHeldFileReadsAgainIsSavedOverIt) {
    {
        auto data = start();
        for (const char16_t* name : {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I", u"J", u"K"})
            ASSERT_TRUE(data->profileManager().createProfile(name));
    }
    auto data = start();
    ProfileManager& profiles = data->profileManager();
    const std::string copy = read("p1.xml");
    std::vector<std::string> told;
    FErrorReporter::instance().setMessageBoxForTest(
        [&](const std::string& text, const std::string&) { told.push_back(text); });
    // The free slot's file is held first, then B's.
    for (const std::string name : {"p11.xml", "p1.xml"}) {
        write(name, "damaged");
        for (int n = 1; n < 100; ++n) write(name + ".corrupt" + (n == 1 ? std::string() : std::to_string(n)), "old");
        told.clear();
        data->loadUserData();
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("B could not be saved elsewhere"), std::string::npos) << told[0];
    EXPECT_TRUE(profiles.isSlotUsed(1));
    profiles.slot(1)->incrementShowCounter();  // refused: the file is held

    write("p1.xml", copy);
    told.clear();
    data->loadUserData();
    EXPECT_TRUE(told.empty()) << told.front();
    FErrorReporter::instance().setMessageBoxForTest(nullptr);
    EXPECT_EQ(profiles.slot(1)->getSavedInformation(), 1);
    auto next = start();
    EXPECT_EQ(next->profileManager().slot(1)->getProfileName(), u"B");
    EXPECT_EQ(next->profileManager().slot(1)->getSavedInformation(), 1);
    EXPECT_EQ(next->profileManager().countUsedProfiles(), 11);
}

// What a failed save left newer than its file (a profile, a delete, the settings, the index) is
// saved again by the next load of the user data (each visit of the main menu), never read over by
// the older file; when that save fails too, the player is told again and the record stays as it
// is.
TEST_F(UserData, ALoadSavesAgainWhatIsNewerThanItsFile) {
    auto data = start();
    ProfileManager& profiles = data->profileManager();
    for (const char16_t* name : {u"Ann", u"Bo"}) ASSERT_TRUE(profiles.createProfile(name));
    ASSERT_TRUE(profiles.save());
    std::vector<std::string> told;
    FErrorReporter::instance().setMessageBoxForTest(
        [&](const std::string& text, const std::string&) { told.push_back(text); });
    ASSERT_TRUE(profiles.createProfile(u"Cy"));
    const char* blocks[] = {"p1.xml.new.tmp", "p2.xml.new.tmp", "settings.xml.new.tmp", "profiles.xml.new.tmp"};
    for (const char* block : blocks) fs::create_directory(file(block));
    profiles.slot(2)->reset();  // Cy deleted
    GMRPlayerProfile& bo = *profiles.slot(1);
    bo.storeShowRecord(0, 1500, true);
    bo.incrementShowCounter();
    data->settings().m_musicVolume = 50;
    EXPECT_FALSE(data->settings().save());
    profiles.selectSlot(0);
    EXPECT_EQ(told.size(), 4u);

    const auto holds = [&](GMRUserData& user) {
        EXPECT_FALSE(user.profileManager().isSlotUsed(2));
        EXPECT_EQ(user.profileManager().slot(1)->getShowHighScore(0), 1500);
        EXPECT_EQ(user.profileManager().slot(1)->getSavedInformation(), 1);
        EXPECT_EQ(user.settings().m_musicVolume, 50);
        EXPECT_EQ(user.profileManager().m_currentProfileId, 0);
    };
    told.clear();
    data->loadUserData();  // the writes fail again: told once, and nothing is read over
    holds(*data);
    ASSERT_EQ(told.size(), 1u);
    for (const char* name : {"\np1.xml\n", "\np2.xml\n", "\nsettings.xml\n", "\nprofiles.xml\n"})
        EXPECT_NE(told[0].find(name), std::string::npos) << told[0];

    for (const char* block : blocks) fs::remove(file(block));
    data->loadUserData();
    holds(*data);
    holds(*start());
    EXPECT_EQ(told.size(), 1u);
    FErrorReporter::instance().setMessageBoxForTest(nullptr);
}

// Once the game runs, the notices of a turn name each file once: a save that failed and the load
// that saves it again and fails too are one notice naming the file once, and a warning told twice
// in a turn is one notice.
TEST_F(UserData, ATurnsNoticesNameEachFailedFileOnce) {
    auto data = startWithAnnAndBo();
    data->worker().deferNotices();
    fs::create_directory(file("p1.xml.new.tmp"));
    EXPECT_FALSE(data->profileManager().slot(1)->save());
    data->loadUserData();
    std::vector<FString> notices = data->worker().takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    const std::string text = notices[0].toUtf8();
    EXPECT_EQ(text.find("p1.xml"), text.rfind("p1.xml")) << text;
    data->worker().tell(u"The same warning.");
    data->worker().tell(u"The same warning.");
    EXPECT_EQ(data->worker().takeNotices().size(), 1u);
    fs::remove(file("p1.xml.new.tmp"));
}

// A profile saved before a profile owned what its look wears reads back owning it, beside what it
// had; the file has it from the profile's next save.
TEST_F(UserData, AProfileReadsBackOwningWhatItWears) {
    {
        auto data = start();
        ASSERT_TRUE(data->profileManager().createProfile(u"Ann", AvatarPreset::Guy2, {{true, 9, 1}}));
        GMRPlayerProfile& ann = *data->profileManager().getCurrentProfile();
        ann.resetUnlockedOutfits();
        ann.unlockOutfits({{true, 9, 1}});
        ASSERT_TRUE(ann.save());
    }
    const std::string saved = read("p0.xml");
    auto data = start();
    const GMRPlayerProfile& ann = *data->profileManager().slot(0);
    EXPECT_EQ(ann.getUnlockedOutfits(1, 1), (std::vector<std::int32_t>{9, AvatarPreset::Guy2.m_hairstyle}));
    for (const GSPrizeEntry& item : wornItemsOf(AvatarPreset::Guy2)) {
        const std::vector<std::int32_t> ids = ann.getUnlockedOutfits(1, item.m_type);
        EXPECT_NE(std::find(ids.begin(), ids.end(), item.m_id), ids.end()) << item.m_type;
    }
    EXPECT_EQ(read("p0.xml"), saved);
}

// A profile whose save fails is not made: the slot and the current profile stay as they were,
// and the same name is created once the write goes through.
TEST_F(UserData, AFailedCreateLeavesTheSlotAndTheCurrentProfileAsTheyWere) {
    auto data = start();
    ProfileManager& profiles = data->profileManager();
    ASSERT_TRUE(profiles.createProfile(u"Ann"));
    std::vector<std::string> told;
    FErrorReporter::instance().setMessageBoxForTest(
        [&](const std::string& text, const std::string&) { told.push_back(text); });
    fs::create_directory(file("p1.xml.new.tmp"));
    EXPECT_FALSE(profiles.createProfile(u"Bo"));
    EXPECT_EQ(told.size(), 1u);
    EXPECT_FALSE(profiles.isSlotUsed(1));
    EXPECT_EQ(profiles.m_currentProfileId, 0);
    EXPECT_EQ(profiles.countUsedProfiles(), 1);
    fs::remove(file("p1.xml.new.tmp"));
    ASSERT_TRUE(profiles.createProfile(u"Bo"));
    EXPECT_EQ(profiles.m_currentProfileId, 1);
    FErrorReporter::instance().setMessageBoxForTest(nullptr);
    EXPECT_EQ(start()->profileManager().slot(1)->getProfileName(), u"Bo");
}

// Without a per-user data folder nothing is saved, neither there nor anywhere else (the process's
// own folder): the player is told once, at the start, and the run keeps its user data in memory.
TEST_F(UserData, WithoutADataFolderNothingIsSavedAndThePlayerIsToldOnce) {
    const testsupport::TempDir dir;
    const fs::path blocker = dir.write("blocker", "a file, not a folder");
    const char* before = std::getenv("XDG_DATA_HOME");
    const std::string saved = before ? before : "";
    setenv("XDG_DATA_HOME", (blocker / "data").c_str(), 1);
    std::vector<std::string> told;
    FErrorReporter::instance().setMessageBoxForTest(
        [&](const std::string& text, const std::string&) { told.push_back(text); });
    {
        auto data = start();
        EXPECT_FALSE(data->worker().hasFolder());
        ProfileManager& profiles = data->profileManager();
        ASSERT_TRUE(profiles.createProfile(u"Ann"));
        profiles.getCurrentProfile()->incrementShowCounter();
        EXPECT_TRUE(profiles.getCurrentProfile()->save());
        EXPECT_TRUE(data->settings().save());
        data->loadUserData();
        EXPECT_EQ(profiles.slot(0)->getProfileName(), u"Ann");
        EXPECT_EQ(profiles.slot(0)->getSavedInformation(), 1);
    }
    FErrorReporter::instance().setMessageBoxForTest(nullptr);
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("no folder"), std::string::npos) << told[0];
    for (const char* name : {"p0.xml", "p0.xml.new", "settings.xml", "profiles.xml"}) {
        EXPECT_FALSE(fs::exists(fs::current_path() / name)) << name;
        EXPECT_FALSE(fs::exists(blocker.parent_path() / name)) << name;
    }
}

// Names read back exactly as they were saved, blanks and all.
TEST_F(UserData, ANameReadsBackWithItsBlanks) {
    const FString names[] = {u"ANN ", u"A  B", u" C D  "};
    {
        auto data = start();
        for (const FString& name : names) {
            ASSERT_TRUE(data->profileManager().createProfile(name));
            data->profileManager().getCurrentProfile()->getAvatarVisual().m_name = name;
            data->profileManager().getCurrentProfile()->save();
        }
    }
    auto data = start();
    for (std::int32_t slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(data->profileManager().slot(slot)->getProfileName(), names[slot]);
        EXPECT_EQ(data->profileManager().slot(slot)->getAvatarVisual().m_name, names[slot]);
    }
}

TEST_F(UserData, ProfilesAreCreatedWithinTheirLimitsAndSelected) {
    auto data = start();
    ProfileManager& profiles = data->profileManager();
    EXPECT_TRUE(profiles.createProfile(u"Twelve chars"));
    EXPECT_EQ(profiles.m_currentProfileId, 0);
    const std::string index = read("profiles.xml");
    const std::string slot0 = read("p0.xml");
    EXPECT_FALSE(profiles.createProfile(u"Thirteen char"));  // reported, nothing written
    EXPECT_FALSE(profiles.createProfile(u"Twelve chars"));
    EXPECT_EQ(read("p0.xml"), slot0);
    EXPECT_EQ(read("p1.xml").find("Thirteen"), std::string::npos);

    ASSERT_TRUE(profiles.createProfile(u"Ярослава"));
    ASSERT_TRUE(profiles.createProfile(u"小明"));
    EXPECT_EQ(profiles.findNthUsedSlot(2), 2);
    EXPECT_EQ(profiles.findNthUsedSlot(3), 0);

    EXPECT_EQ(profiles.selectSlot(1)->getProfileName(), u"Ярослава");
    EXPECT_NE(read("profiles.xml").find("<CurrentProfileId>1</CurrentProfileId>"), std::string::npos);
    const std::string selected = read("profiles.xml");
    EXPECT_EQ(profiles.selectSlot(12), nullptr);
    EXPECT_EQ(profiles.selectSlot(-1), nullptr);
    EXPECT_EQ(read("profiles.xml"), selected);
    EXPECT_EQ(profiles.getCurrentProfile(), profiles.slot(1));
    EXPECT_FALSE(profiles.isSlotUsed(12));

    // Names with non-Latin letters survive the next start.
    auto next = start();
    EXPECT_EQ(next->profileManager().slot(1)->getProfileName(), u"Ярослава");
    EXPECT_EQ(next->profileManager().slot(2)->getProfileName(), u"小明");
    EXPECT_EQ(next->profileManager().m_currentProfileId, 1);

    // Twelve used slots: the index is saved and the creation refused.
    for (int i = 3; i < 12; ++i) ASSERT_TRUE(profiles.createProfile(u"P" + FString::fromAscii(std::to_string(i))));
    fs::remove(file("profiles.xml"));
    EXPECT_FALSE(profiles.createProfile(u"Extra"));
    EXPECT_TRUE(exists("profiles.xml"));
    EXPECT_EQ(profiles.findNthUsedSlot(11), 11);
}

TEST_F(UserData, ACapturedShowReadsBackWithItsHistories) {
    FakeShow show;
    auto data = start(&show);
    ProfileManager& profiles = data->profileManager();
    ASSERT_TRUE(profiles.createProfile(u"Host", AvatarPreset::Girl1));
    GMRPlayerProfile& profile = *profiles.getCurrentProfile();
    AvatarVisualRecord look = AvatarPreset::Girl1;
    look.m_name = u"Host";
    profile.storeShowRecord(5, 500, true);
    profile.storeShowRecord(5, 300, true);
    profile.unlockOutfits({{true, 17, 2}, {true, 17, 2}, {false, 3, 1}, {false, 4, 9}});
    profile.incrementShowCounter();
    profile.captureShowState(true);
    EXPECT_EQ(profile.m_player.at(1).get(), show.m_seats[1].information.get());  // shared with the contestant

    auto next = start();
    const GMRPlayerProfile& back = *next->profileManager().slot(0);
    EXPECT_EQ(back.getProfileName(), u"Host");
    EXPECT_TRUE(back.getAvatarVisual().equals(look));
    EXPECT_EQ(back.m_idScreen, 1);
    EXPECT_EQ(back.m_idShow, 5);
    EXPECT_EQ(back.m_phase, 12);
    EXPECT_EQ(back.m_round, 2);
    EXPECT_TRUE(back.m_hasASaveGame);
    EXPECT_EQ(back.getSavedInformation(), 1);
    EXPECT_EQ(back.getShowHighScore(5), 500);
    EXPECT_EQ(back.m_show.at(5)->m_showWinTimes, 2);
    EXPECT_EQ(back.getShowHighScore(6), 0);
    EXPECT_EQ(back.getUnlockedOutfits(1, 2), std::vector<std::int32_t>{17});
    EXPECT_EQ(back.getUnlockedOutfits(0, 1), (std::vector<std::int32_t>{0, 3}));  // worn, then won
    EXPECT_TRUE(back.getUnlockedOutfits(2, 1).empty());
    ASSERT_EQ(back.m_player.size(), 3u);
    for (std::int32_t seat = 0; seat < 3; ++seat) {
        const GSPlayerHistory& history = *back.m_player.at(seat);
        EXPECT_EQ(history.m_playerScore, 100 * (seat + 1));
        EXPECT_EQ(history.getSavedInformation(GSPlayerHistory::k_earnedSpins), seat + 1);
        EXPECT_EQ(history.getSavedInformation(GSPlayerHistory::k_passedSpins), seat);
        EXPECT_EQ(history.getSavedInformation(GSPlayerHistory::k_grumkins), 1);
        EXPECT_EQ(history.m_playerType, seat == 0 ? 0 : 1);
        EXPECT_TRUE(history.m_playerAvatar.equals(AvatarPreset::Guy2));
    }

    // Reset empties the name only; the show counter restarts at 0.
    next->profileManager().slot(0)->reset();
    EXPECT_EQ(next->profileManager().slot(0)->getSavedInformation(), 0);
    EXPECT_EQ(next->profileManager().slot(0)->m_player.size(), 3u);
    EXPECT_EQ(testsupport::engineError([&] {
                  GMRPlayerProfile blank;
                  blank.getSavedInformation();
              }),
              "Saved information in GSPlayerProfile not found.");
}

TEST_F(UserData, PrizeListsComeFromThePrizeFile) {
    FEngine engine;
    FFileModule files;
    std::string xml = "<root><Events count=\"3\">";
    for (int list = 0; list < 3; ++list) {
        xml += "<_" + std::to_string(list) + " count=\"3\">";
        for (int entry = 0; entry < 3; ++entry) {
            xml += "<_" + std::to_string(entry) + "><Male>" + (entry == 1 ? "true" : "false") + "</Male><Type>" +
                   std::to_string(entry + 1) + "</Type><Id>" + std::to_string(100 * list + entry) + "</Id></_" +
                   std::to_string(entry) + ">";
        }
        xml += "</_" + std::to_string(list) + ">";
    }
    xml += "</Events></root>";
    write("database/UnlockedPrizes/GMR_UnlockPrizes.xml", xml);

    auto data = start();
    ProfileManager& profiles = data->profileManager();
    ASSERT_TRUE(profiles.loadPrizeLists(u"database/UnlockedPrizes/GMR_UnlockPrizes.xml"));
    const GSPrizeList female = profiles.prizesForGender(2, false);
    ASSERT_EQ(female.size(), 2u);
    EXPECT_EQ(female[0].m_id, 200);
    EXPECT_EQ(female[1].m_id, 202);
    EXPECT_EQ(female[1].m_type, 3);
    const GSPrizeList male = profiles.prizesForGender(1, true);
    ASSERT_EQ(male.size(), 1u);
    EXPECT_EQ(male[0].m_id, 101);
    EXPECT_TRUE(profiles.prizesForGender(3, true).empty());
    EXPECT_TRUE(profiles.prizesForGender(23, false).empty());
    EXPECT_FALSE(profiles.loadPrizeLists(u"database/none.xml"));
}

// The child: this test program started with GLINTMOOR_PROFILE_SAVE_CHILD set (and the parent's
// user folders) saves slot 0 with a growing show number until it is killed, after telling the
// parent on descriptor 3 that it runs.
class ProfileSaveChild : public testing::Environment {
public:
    void SetUp() override {
        if (!std::getenv("GLINTMOOR_PROFILE_SAVE_CHILD")) return;
        GMRUserData data;
        data.worker().start();
        data.profileManager().loadSlots();
        GMRPlayerProfile& profile = *data.profileManager().slot(0);
        bool told = false;
        for (;;) {
            ++profile.m_idShow;
            profile.storeShowRecord(profile.m_idShow, profile.m_idShow, true);
            profile.save();
            if (!told) told = ::write(3, "r", 1) == 1;
        }
    }
};
[[maybe_unused]] testing::Environment* const g_profileSaveChild =
    testing::AddGlobalTestEnvironment(new ProfileSaveChild);

TEST_F(UserData, KilledSavesLeaveThePreviousOrTheNewProfile) {
    {
        auto data = start();
        ASSERT_TRUE(data->profileManager().createProfile(u"Saver"));
    }
    // Each child's test main makes a working folder in the temporary folder, which a killed child
    // leaves behind: the children's temporary folder is one of this test's, removed with it.
    const testsupport::TempDir childTemp;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("TMPDIR=")) env.emplace_back(*e);
    env.push_back("TMPDIR=" + childTemp.path().string());
    env.push_back("GLINTMOOR_PROFILE_SAVE_CHILD=1");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = "/proc/self/exe";
    char* argv[] = {exe.data(), nullptr};

    // Round r kills the child 97 * r us after its first save. Under a sanitizer, where a child takes
    // several times longer to start, every third round runs, the first and the last among them.
    constexpr int k_rounds = 40;
    constexpr int k_stride = testsupport::k_underSanitizer ? 3 : 1;
    static_assert((k_rounds - 1) % k_stride == 0, "the last kill point is one of the stride's");
    std::int32_t lastShow = -1;
    for (int round = 0; round < k_rounds; round += k_stride) {
        SCOPED_TRACE(round);
        int ready[2];
        ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
        const pid_t child = fork();
        if (child == 0) {
            dup2(ready[1], 3);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            execve(argv[0], argv, envp.data());
            _exit(127);
        }
        ASSERT_GT(child, 0);
        close(ready[1]);
        char c = 0;
        const bool running = ::read(ready[0], &c, 1) == 1;
        close(ready[0]);
        // Kill at a different moment of the save cycle each round.
        std::this_thread::sleep_for(std::chrono::microseconds(97 * round));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(running) << "the child did not start saving";

        GMRUserData data;
        data.worker().start();
        GMRPlayerProfile& profile = *data.profileManager().slot(0);
        ASSERT_TRUE(loadSaveFile(data.profileAccess(), u"p0.xml", profile));
        EXPECT_EQ(profile.getProfileName(), u"Saver");
        EXPECT_GE(profile.m_idShow, lastShow);
        EXPECT_EQ(profile.getShowHighScore(profile.m_idShow), profile.m_idShow < 0 ? 0 : profile.m_idShow);
        lastShow = profile.m_idShow;
        EXPECT_TRUE(data.worker().verifySaveChecksum(u"p0.xml"));
    }
    EXPECT_GT(lastShow, 0);
}

}  // namespace
