/*
 * Drives the stage manager of a one-player game with three seats through turn order, passing,
 * winners, answers, counters and grumkin clips. The fixture seats the contestants and starts the
 * question round with a Podiums object, which records what the screen was asked to show. Tests
 * write the contestants' fields directly and then call a stage step, so the fields must be set
 * before the step that reads them. A contestant with four or more grumkins counts as out
 * throughout.
 */
#include "Agnostic/Model/AvatarPreset.h"
#include "Agnostic/Model/StageManager.h"
#include "Code/Agnostic/Model/GameModelTesting.h"
#include "Support/EngineError.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace {

// The screen side: the counters and lights it was asked to show.
class Podiums final : public StageManagerHost, public ShowPodiums {
public:
    // One object plays both roles, so everything shown ends up in the same recorder.
    ShowPodiums& podiums() override { return *this; }
    // Spin and cash counters share one map, so a test sees them by podium number alone, and a
    // later write to a number replaces the earlier one.
    void setSpinCounter(std::int32_t counter, std::int32_t value) override { counters[counter] = value; }
    void setCashCounter(std::int32_t counter, std::int32_t value) override { counters[counter] = value; }
    void removeGrumkinLight(std::int32_t seat) override { lightsRemoved.push_back(seat); }
    void hideSkipButton() override { ++skipHidden; }
    void hideSpinOrPassPanel() override { ++panelHidden; }
    // The list stays empty in these tests while the stage still counts 49 clips, so the size of
    // its pool does not come from here.
    std::vector<FAssetRef> grumkinClips() override { return clips; }
    std::vector<FSharedPtr<FSoundAsset>> grumkinClipSounds() override { return {}; }

    std::map<std::int32_t, std::int32_t> counters;
    std::vector<std::int32_t> lightsRemoved;
    int skipHidden = 0;
    int panelHidden = 0;
    std::vector<FAssetRef> clips;
};

class StageManagerTest : public modeltesting::GameModelTest {
protected:
    // The contestants are added before the round starts because the start takes the player count,
    // expected to be 3, from them. The profile comes first of all, as it holds the list of clips
    // already seen.
    StageManagerTest() {
        makeProfile(u"Ann");
        model().setGameMode(GMRGameModel::k_modeOnePlayer);
        for (std::int32_t seat = 0; seat < 3; ++seat)
            model().addContestant(seat == 0 ? 0 : 1, seat, AvatarPreset::Guy1, static_cast<std::uint16_t>('a' + seat));
        stage().startQuestionRound(&podiums);
    }
    StageManager& stage() { return model().m_stageManager; }
    GSContestant& seat(std::int32_t s) { return *model().contestantInSeat(s); }
    // Leaving out the last argument sets the grumkins to 0, which also brings an out seat back in.
    // Answers and passed spins are not touched.
    void set(std::int32_t s, std::int32_t earned, std::int32_t winnings, std::int32_t grumkins = 0) {
        seat(s).m_earnedSpins = earned;
        seat(s).m_winnings = winnings;
        seat(s).m_grumkins = grumkins;
    }
    // Hands out the profile's own list by reference, so a test can fill it beforehand and later
    // read what the stage wrote.
    std::vector<std::int32_t>& seenClips() { return model().profileManager().getCurrentProfile()->getSavedArray(); }

    Podiums podiums;
};

using Seats = std::vector<std::int32_t>;

TEST_F(StageManagerTest, TheRoundStartResetsTheTurnAndHidesTheButtons) {
    EXPECT_EQ(stage().m_firstBuzzer, -1);
    EXPECT_EQ(stage().m_passTarget, -1);
    EXPECT_EQ(stage().m_playerCount, 3);
    EXPECT_EQ(podiums.skipHidden, 1);
    EXPECT_EQ(podiums.panelHidden, 1);
    EXPECT_EQ(stage().m_unseenClips.size(), 49u);
}

// Round 1 sorts by earned spins and round 3 by winnings, both from the lowest up. The queue is the
// same order without the seats that have no spins: spins of 3, 0, 3 give the active list 1, 0, 2
// and the queue 0, 2.
TEST_F(StageManagerTest, BoardOrderSortsByTheRoundsKeyWithTiesBySeat) {
    struct Case {
        std::int32_t round;
        std::int32_t earned[3], winnings[3], grumkins[3];
        Seats active, queue;
    } cases[] = {
        {1, {3, 0, 3}, {0, 0, 0}, {0, 0, 0}, {1, 0, 2}, {0, 2}},
        {3, {1, 2, 0}, {500, 500, 0}, {0, 0, 0}, {2, 0, 1}, {0, 1}},
        {1, {1, 2, 3}, {0, 0, 0}, {0, 0, 4}, {0, 1}, {0, 1}},  // an out seat is in neither list
        {2, {1, 2, 3}, {0, 0, 0}, {0, 0, 0}, {}, {}},  // not a board round
    };
    for (const Case& c : cases) {
        for (std::int32_t s = 0; s < 3; ++s) set(s, c.earned[s], c.winnings[s], c.grumkins[s]);
        stage().buildBoardOrder(c.round);
        EXPECT_EQ(stage().m_activePlayers, c.active) << "round " << c.round;
        EXPECT_EQ(stage().m_boardQueue, c.queue) << "round " << c.round;
    }
    EXPECT_EQ(stage().frontOfBoardQueue(), 3);  // an empty queue answers the seat count
}

TEST_F(StageManagerTest, PassTargetIsTheRichestActiveOtherSeat) {
    for (std::int32_t s = 0; s < 3; ++s) set(s, 1, s == 0 ? 0 : 700);
    stage().buildBoardOrder(1);
    stage().m_currentPlayer = 0;
    stage().choosePassTarget();
    EXPECT_EQ(stage().m_passTarget, 1);  // 700 and 700: the lower seat
    // From seat 1 with seat 2 no longer active: seat 0 is the only candidate.
    stage().inactivatePlayer(2);
    stage().m_currentPlayer = 1;
    stage().choosePassTarget();
    // Seat 0 has winnings of 0 and is still chosen: being the only other active seat is enough.
    EXPECT_EQ(stage().m_passTarget, 0);
    // With no other seat active there is no target: the earlier one does not stay.
    stage().inactivatePlayer(0);
    stage().choosePassTarget();
    EXPECT_EQ(stage().m_passTarget, -1);
    // Online, the choice is left to the peers.
    model().setGameMode(GMRGameModel::k_modeOnline);
    stage().m_passTarget = -1;
    stage().choosePassTarget();
    EXPECT_EQ(stage().m_passTarget, -1);
}

TEST_F(StageManagerTest, TheFirstActivePlayerIsTheLowestSeatInAndNobodyWhenAllAreOut) {
    set(0, 0, 0, 4);
    stage().selectFirstActivePlayer();
    EXPECT_EQ(stage().m_currentPlayer, 1);
    set(1, 0, 0, 4);
    set(2, 0, 0, 5);
    stage().selectFirstActivePlayer();
    EXPECT_EQ(stage().m_currentPlayer, 3);  // nobody, not seat 1 of the call before
}

// The top is taken among those still in, so the 5000 of an out seat does not keep 1000 from
// winning. Equal tops all win, and since winnings of 0 never do, the list can be empty.
TEST_F(StageManagerTest, WinnersAreEveryoneStillInWithTheTopPositiveWinnings) {
    struct Case {
        std::int32_t winnings[3], grumkins[3];
        Seats winners;
    } cases[] = {
        {{1000, 1000, 200}, {0, 0, 0}, {0, 1}},
        {{0, 0, 0}, {0, 0, 0}, {}},
        {{5000, 1000, 200}, {4, 0, 0}, {1}},  // an out contestant never wins
    };
    for (const Case& c : cases) {
        for (std::int32_t s = 0; s < 3; ++s) set(s, 0, c.winnings[s], c.grumkins[s]);
        EXPECT_EQ(stage().computeWinners(), c.winners);
    }
}

TEST_F(StageManagerTest, AnswersScoreAtOnceAndTheNextToAnswerSkipsTheOut) {
    // No question shown: nothing scores.
    seat(0).m_answer = 0;
    stage().scoreAnswer(seat(0));
    EXPECT_EQ(seat(0).m_earnedSpins, 0);
    EXPECT_TRUE(stage().m_rightList.empty());

    // Clears the answer given to seat 0 above; otherwise nextToAnswer would pass over that seat.
    stage().resetAnswers();
    seat(1).m_grumkins = 4;
    EXPECT_EQ(stage().nextToAnswer(), 0);
    seat(0).m_answer = 2;
    EXPECT_EQ(stage().nextToAnswer(), 2);
    seat(2).m_answer = 1;
    EXPECT_EQ(stage().nextToAnswer(), 3);  // everyone answered or out: the player count
}

TEST_F(StageManagerTest, CountersGoToTheirPodiumNumbers) {
    set(0, 3, 1500);
    set(1, 0, 0);
    set(2, 2, 700);
    seat(2).m_passedSpins = 4;
    stage().showWinnings();
    stage().showBoardSpins();
    stage().showQuestionSpins(seat(2));
    // Each seat owns four numbers starting at 4 * seat: winnings, question spins, board spins and
    // passed spins. Seat 2 thus fills 8 to 11. Number 3 is missing because seat 0 has no passed
    // spins, while winnings are shown even at 0, as number 4 proves.
    EXPECT_EQ(podiums.counters,
              (std::map<std::int32_t, std::int32_t>{{0, 1500}, {2, 3}, {4, 0}, {8, 700}, {9, 2}, {10, 2}, {11, 4}}));
    // A seat with no spins keeps its board counters as they were.
    EXPECT_EQ(podiums.counters.count(6), 0u);
}

TEST_F(StageManagerTest, RemovingAGrumkinTakesItsLightOnlyWhenThereIsOne) {
    stage().m_currentPlayer = 1;
    // With no grumkin to remove, the call is harmless and no light is touched.
    stage().removeGrumkin();
    EXPECT_TRUE(podiums.lightsRemoved.empty());
    seat(1).m_grumkins = 2;
    stage().removeGrumkin();
    EXPECT_EQ(seat(1).m_grumkins, 1);
    EXPECT_EQ(podiums.lightsRemoved, Seats{1});
}

TEST_F(StageManagerTest, BookkeepingErrorsEndTheRunWithTheirTexts) {
    stage().buildBoardOrder(1);  // nobody has spins: both lists of round 1 hold every seat or none
    // The board queue is empty, so there is no front player to take. The inactivatePlayer call
    // below fails too, though the same call succeeds in the pass target test, where every seat has
    // a spin.
    EXPECT_EQ(testsupport::engineError([&] { stage().removeFrontPlayer(); }),
              "ERROR (StageManager::removeFrontPlayer)");
    EXPECT_EQ(testsupport::engineError([&] { stage().inactivatePlayer(2); }),
              "ERROR (StageManager::inactivatePlayer) : Could not find a player with id 2");
}

TEST_F(StageManagerTest, EveryClipIsShownOnceBeforeAnyRepeats) {
    seenClips() = {3, 7};
    // The round start already filled the pool from an empty seen list, so the clips must be loaded
    // again for the two seen ones to drop out: 49 - 2 = 47.
    stage().loadGrumkinClips();
    EXPECT_EQ(stage().m_unseenClips.size(), 47u);
    std::set<std::int32_t> taken;
    for (int i = 0; i < 47; ++i) {
        stage().takeGrumkinClip();
        EXPECT_NE(stage().m_chosenClip, 3);
        EXPECT_NE(stage().m_chosenClip, 7);
        taken.insert(stage().m_chosenClip);
    }
    EXPECT_EQ(taken.size(), 47u);
    // Each take also adds its clip to the profile's list: 2 + 47 = 49.
    EXPECT_EQ(seenClips().size(), 49u);
    // The pool is empty: the next take refills it and the profile keeps only the new pick.
    stage().takeGrumkinClip();
    // The refilled pool of 49 has already lost the new pick.
    EXPECT_EQ(stage().m_unseenClips.size(), 48u);
    EXPECT_EQ(seenClips(), Seats{stage().m_chosenClip});
}

}  // namespace
