// The game model on the content pack's own opponents and guests.
#include "Agnostic/Model/AvatarBehaviourMachine.h"
#include "Agnostic/Model/GMRGameModel.h"
#include "Support/Engine/SaveFileTesting.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Files/FFileModule.h"
#include "Modules/Core/FRandomModule.h"
#include "Modules/Core/FThreadPoolModule.h"
#include "Modules/Files/FZLibModule.h"
#include "Modules/Files/FZipModule.h"
#include "Support/EngineError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

// Fixture that runs the model on the real content pack. The engine and its modules are members
// declared ahead of the model, so they exist before the constructor body uses them and outlive
// everything built on top.
class PackShow : public savetesting::UserFolderTest {
protected:
    // Copies the pack into the test's user folder, replacing any copy left there, then lists it by
    // name and mounts it. Mounting comes before the model loads anything, and the model's worker
    // is started before loadUserData.
    PackShow() {
        const auto pack = std::filesystem::path(GLINTMOOR_PACK_DIR) / "Glintmoor_0.zip";
        std::filesystem::create_directories(folder());
        std::filesystem::copy_file(pack, folder() / pack.filename(), std::filesystem::copy_options::overwrite_existing);
        FFileSet found;
        m_files.service().list(found, u"Glintmoor_0.zip");
        EXPECT_EQ(found.size(), 1u);
        for (const FFilePtr& entry : found) m_files.service().mount(m_archive, entry);
        m_model = std::make_unique<GMRGameModel>(nullptr);
        m_model->worker().start();
        m_model->loadUserData();
    }
    // The model goes first, while the archive is still mounted and the modules are alive; only
    // then is the archive unmounted.
    ~PackShow() override {
        m_model.reset();
        m_files.service().unmount(m_archive.get());
    }

    FEngine m_engine;
    FThreadPoolModule m_pool;
    FZLibModule m_zlib;
    FZipModule m_zip;
    FFileModule m_files;
    FRandomModule m_random;
    FSharedPtr<FFileArchive> m_archive = FSharedPtr<FFileArchive>::empty();
    std::unique_ptr<GMRGameModel> m_model;
};

TEST_F(PackShow, EveryShowOfThePackSeatsTheHumanAndTwoOpponentsWithTheirStrengths) {
    GMRGameModel& model = *m_model;
    ASSERT_TRUE(model.profileManager().createProfile(u"Ann"));
    model.setGameMode(GMRGameModel::k_modeOnePlayer);
    // A fixed seed makes the draws repeatable, so the check after the loop that the human has sat
    // in all three seats does not depend on luck.
    auto& random = *getService<FRandomService>(FEngine::k_slotRandom);
    random.seed(35);
    std::set<std::int32_t> humanSeats;
    for (std::int32_t show = 0; show < 20; ++show) {
        SCOPED_TRACE(show);
        model.setShowNumber(show);
        model.loadAvatarVisual();
        // Stops the test at a wrong count, because the lines below index contestants 0 to 2.
        ASSERT_EQ(model.contestants().size(), 3u);
        const GSContestant& human = *model.contestants()[0];
        EXPECT_EQ(human.m_isComputer, 0);
        EXPECT_EQ(human.m_hotKey, 0x20);
        // Show numbers count from 0, so this picks 3, 7, 11, 15 and 19, where the human must sit
        // in seat 0.
        if ((show + 1) % 4 == 0) {
            EXPECT_EQ(human.m_seatId, 0);
        }
        humanSeats.insert(human.m_seatId);
        std::set<std::int32_t> seats{human.m_seatId};
        // The human is contestant 0, so opponent o sits at index 1 + o and is compared with entry
        // o of the same show's episode.
        for (std::int32_t o = 0; o < 2; ++o) {
            const GSContestant& opponent = *model.contestants()[1 + o];
            const GMREpisodeAvatar& entry = model.episodes().m_episodes[show][o];
            seats.insert(opponent.m_seatId);
            EXPECT_EQ(opponent.m_isComputer, 1);
            EXPECT_NE(opponent.m_look.m_name, u"NULL");
            EXPECT_EQ(opponent.m_behaviour->m_buzzerSpeed, entry.m_buzzerSpeed);
            EXPECT_EQ(opponent.m_behaviour->m_questionStrength, entry.m_questionStrength);
            EXPECT_EQ(opponent.m_behaviour->m_bigBoardStrength, entry.m_bigBoardStrength);
            EXPECT_GE(entry.m_buzzerSpeed, 1);
            EXPECT_NE(model.findSeatByHotKey(opponent.m_hotKey), -1);
        }
        // Three contestants fill this set only if no two share a seat.
        EXPECT_EQ(seats, (std::set<std::int32_t>{0, 1, 2}));
    }
    EXPECT_EQ(humanSeats, (std::set<std::int32_t>{0, 1, 2}));
    // Beyond the pack's last show the set-up stops with a clear error.
    model.setShowNumber(20);
    EXPECT_EQ(testsupport::engineError([&] { model.loadAvatarVisual(); }),
              "The show number 20 has no episode: database/AI/GMR_AIs.xml lists 20 episodes.");
}

TEST_F(PackShow, ThePacksGuestsAndPrizeListsLoad) {
    m_model->loadGuests();
    ASSERT_GE(m_model->guests().size(), 12u);
    for (const AvatarVisualRecord& guest : m_model->guests()) EXPECT_NE(guest.m_name, u"NULL");
    ProfileManager& profiles = m_model->profileManager();
    ASSERT_TRUE(profiles.loadPrizeLists(u"database/UnlockedPrizes/GMR_UnlockPrizes.xml"));
    // Prize lists are asked for by show numbers from 1, unlike setShowNumber above, which counts
    // from 0.
    for (std::int32_t show = 1; show <= 20; ++show) EXPECT_GE(profiles.prizesForGender(show, false).size(), 2u);
    EXPECT_FALSE(profiles.prizesForGender(21, true).empty());
}

}  // namespace
