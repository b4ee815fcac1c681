/*
 * Checks how the game model fills its three seats for one-player, local and resumed shows, and
 * what the seat lookups, answers, avatars and nametags then do. The tests set the mode, the player
 * count or the show number first and run a set-up call next, because the set-up reads them. The
 * results are flattened into plain records that can be compared and printed whole. One-player
 * tests build their expected seats from the same strength formula that wrote the opponent files,
 * and repeat the model's random draw by reseeding the shared service.
 */
#include "Agnostic/Model/AvatarPreset.h"
#include "Agnostic/Model/AvatarBehaviourMachine.h"
#include "Code/Agnostic/Model/BehaviourTesting.h"
#include "Code/Agnostic/Model/GameModelTesting.h"
#include "Support/EngineError.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using modeltesting::GameModelTest;

// A flat copy of what a set-up decides about one contestant, so that a whole line-up is compared
// in a single check.
struct Seated {
    std::int32_t seat;
    std::int32_t isComputer;
    std::uint16_t hotKey;
    std::u16string name;
    std::int32_t strengths[3];

    // Compares member by member, the strengths array included; comparing vectors of these records
    // relies on it.
    bool operator==(const Seated&) const = default;
};

// Lets GoogleTest print a readable line-up when a comparison fails. The name is converted to UTF-8
// because the stream is a narrow one.
std::ostream& operator<<(std::ostream& out, const Seated& s) {
    return out << "{seat " << s.seat << ", computer " << s.isComputer << ", key " << s.hotKey << ", "
               << FString(s.name).toUtf8() << ", " << s.strengths[0] << "/" << s.strengths[1] << "/" << s.strengths[2]
               << "}";
}

// The contestants in the order they were added.
std::vector<Seated> seated(const GMRGameModel& model) {
    std::vector<Seated> out;
    for (const auto& c : model.contestants()) {
        const AvatarBehaviourMachine& m = *c->m_behaviour;
        // The strengths live in the contestant's behaviour machine, the other values in the
        // contestant itself, so each contestant must have a machine.
        out.push_back({c->m_seatId,
                       c->m_isComputer,
                       c->m_hotKey,
                       std::u16string(c->m_look.m_name),
                       {m.m_buzzerSpeed, m.m_questionStrength, m.m_bigBoardStrength}});
    }
    return out;
}

// Starts in one-player mode with 20 episodes on disk and a current profile named Ann, whose name
// the human contestant is expected to carry.
class OnePlayerShow : public GameModelTest {
protected:
    OnePlayerShow() {
        writeShows(20);
        makeProfile(u"Ann");
        model().setGameMode(GMRGameModel::k_modeOnePlayer);
    }

    // What a set-up of this show number seats, with the human in `humanSeat`.
    std::vector<Seated> expected(std::int32_t show, std::int32_t humanSeat) {
        // Indexed by the human's seat, then by opponent: the opponents take the two free seats in
        // ascending order, so a human in seat 1 puts them in seats 0 and 2.
        static const std::int32_t opponentSeats[3][2] = {{1, 2}, {0, 2}, {0, 1}};
        // The human comes first whatever the seat, matching the order in which the set-up adds
        // contestants, and has key 0x20 and zero strengths.
        std::vector<Seated> out{{humanSeat, 0, 0x20, u"Ann", {0, 0, 0}}};
        for (std::int32_t o = 0; o < 2; ++o) {
            const std::string name = "E" + std::to_string(show) + "O" + std::to_string(o);
            out.push_back({opponentSeats[humanSeat][o],
                           1,
                           GMRGameModel::computerHotKey(opponentSeats[humanSeat][o]),
                           FString::fromUtf8(name),
                           {strength(show, o, 0), strength(show, o, 1), strength(show, o, 2)}});
        }
        return out;
    }
};

TEST_F(OnePlayerShow, SeatsTheHumanAndTheEpisodesTwoOpponentsForEveryShowNumber) {
    for (std::int32_t show = 0; show < 20; ++show) {
        for (std::uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE("show " + std::to_string(show) + " seed " + std::to_string(seed));
            // The same seed gives the same draw: the seat the set-up must choose.
            random().seed(seed);
            const std::int32_t drawn = random().range(0, 2);
            // The draw above moved the generator on, so it is seeded again to let the set-up start
            // from the same state.
            random().seed(seed);
            model().setShowNumber(show);
            model().loadAvatarVisual();
            // Show numbers count from 0, so the fourth show is number 3: (3 + 1) % 4 = 0 puts the
            // human in seat 0. Show 4 gives 5 % 4 = 1 and keeps the drawn seat.
            const std::int32_t humanSeat = (show + 1) % 4 == 0 ? 0 : drawn;
            EXPECT_EQ(seated(model()), expected(show, humanSeat));
        }
    }
}

TEST_F(OnePlayerShow, EverySeatComesUpForOrdinaryShowsAndOnlySeatZeroForEveryFourth) {
    // Seeded once, so the run is repeatable while the draws still vary from one set-up to the
    // next.
    random().seed(7);
    std::set<std::int32_t> ordinary, fourth;
    for (int round = 0; round < 40; ++round) {
        // Shows 0 and 8 are ordinary and 3, 7 and 11 are fourth ones, which gives 80 ordinary
        // set-ups for all three seats to turn up in.
        for (std::int32_t show : {0, 3, 7, 8, 11}) {
            model().setShowNumber(show);
            model().loadAvatarVisual();
            ((show + 1) % 4 == 0 ? fourth : ordinary).insert(model().contestants().front()->m_seatId);
        }
    }
    EXPECT_EQ(ordinary, (std::set<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(fourth, (std::set<std::int32_t>{0}));
}

// Whatever a keyboard types (any code but the noncharacters no layout has), or a key that types
// nothing (code 0), buzzes for a human seat in play or for no seat: never for a computer, nor for
// the unplayed third seat of a two-player show. The computers' keys once were the characters
// "¡", "¢" and "£" (which Spanish and UK keyboards type) and the third seat's 0.
TEST_F(OnePlayerShow, NoKeyAKeyboardTypesBuzzesForAComputerOrASeatOutOfPlay) {
    const auto check = [&](const std::string& setUp) {
        SCOPED_TRACE(setUp);
        for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
            // The 16-bit noncharacters are U+FDD0 to U+FDEF, U+FFFE and U+FFFF. A computer's key
            // may lie among them, because these codes are left out of the check.
            const bool nonCharacter = (code >= 0xFDD0 && code <= 0xFDEF) || code >= 0xFFFE;
            if (nonCharacter) continue;
            const std::int32_t seat = model().findSeatByHotKey(static_cast<std::uint16_t>(code));
            if (seat < 0) continue;
            const GSContestant* c = model().contestantInSeat(seat);
            ASSERT_TRUE(c && !c->m_isComputer && seat < model().seatCount()) << "code " << code << ", seat " << seat;
        }
    };
    // Show 3 has the human in seat 0, while the other three use a drawn seat.
    for (std::int32_t show : {0, 1, 2, 3}) {
        model().setShowNumber(show);
        model().loadAvatarVisual();
        check("one player, show " + std::to_string(show));
    }
    model().setGameMode(GMRGameModel::k_modeLocalPlayers);
    for (std::int32_t players : {2, 3}) {
        model().setPlayerCount(players);
        std::vector<AvatarVisualRecord> records(static_cast<std::size_t>(players), AvatarPreset::Guy1);
        model().addPresetContestants(records);
        check(std::to_string(players) + " players");
    }
    // The last pass above left a three-player show, in which the space key belongs to seat 1.
    EXPECT_EQ(model().findSeatByHotKey(GMRGameModel::k_keySpace), 1);
}

TEST_F(OnePlayerShow, TheWrongGameModeLeavesTheSeatsEmpty) {
    model().loadAvatarVisual();
    // Proves the seats were filled, so the empty list below shows that the refused call cleared
    // them and did not merely add nobody.
    ASSERT_EQ(model().contestants().size(), 3u);
    model().setGameMode(GMRGameModel::k_modeLocalPlayers);
    model().loadAvatarVisual();
    EXPECT_TRUE(model().contestants().empty());

    model().setGameMode(GMRGameModel::k_modeOnePlayer);
    model().loadAvatarVisual();
    // The reverse mismatch: the one-player line-up just loaded has to be cleared by the local
    // set-up call as well.
    model().addPresetContestants({AvatarPreset::Girl1, AvatarPreset::Guy2});
    EXPECT_TRUE(model().contestants().empty());
}

TEST_F(OnePlayerShow, TheTableIsReadAgainAtEverySetUp) {
    model().loadAvatarVisual();
    // Overwrites the table of 20 episodes. A size of 2 afterwards shows a fresh read that replaces
    // the old entries instead of keeping or extending them.
    writeShows(2);
    model().setShowNumber(1);
    model().loadAvatarVisual();
    EXPECT_EQ(model().episodes().m_episodes.size(), 2u);
}

// Known faults: a show number beyond the table, an episode of one opponent and an opponent index
// beyond the episode were used unchecked.
TEST_F(OnePlayerShow, ShowNumbersAndOpponentsOutsideTheTableAreClearErrors) {
    // Valid numbers run from 0 to 19, so 20 is the first one past the end.
    model().setShowNumber(20);
    EXPECT_EQ(testsupport::engineError([&] { model().loadAvatarVisual(); }),
              "The show number 20 has no episode: database/AI/GMR_AIs.xml lists 20 episodes.");
    model().setShowNumber(-1);
    EXPECT_NE(testsupport::engineError([&] { model().loadAvatarVisual(); }).find("show number -1"), std::string::npos);

    write("database/AI/GMR_AIs.xml", modeltesting::episodesXml({{{"database/AI/e0o0.xml"}}}));
    // Show 0 exists in the new table, so the set-up gets past the show number check and reaches
    // the count of opponents.
    model().setShowNumber(0);
    EXPECT_EQ(testsupport::engineError([&] { model().loadAvatarVisual(); }),
              "Episode 0 of database/AI/GMR_AIs.xml lists 1 opponents; a show needs two.");

    writeShows(1);
    model().loadAvatarVisual();
    // The arguments are the seat and the opponent index. An episode written by writeShows has
    // opponents 0 and 1, so 2 is one too far.
    const std::string beyond = testsupport::engineError([&] { model().applyAiStrengths(1, 2); });
    // Only the start is compared, because the rest of the text is the standard library's own
    // wording.
    EXPECT_EQ(beyond.rfind("vector", 0), 0u) << beyond;
}

TEST_F(OnePlayerShow, AMissingTableOrOpponentFileEndsWithTheLoadError) {
    write("database/AI/GMR_AIs.xml", modeltesting::episodesXml({{{"database/AI/e0o0.xml"}, {"database/AI/gone.xml"}}}));
    // The first opponent's file is present, so the error has to come from the second.
    write("database/AI/e0o0.xml", modeltesting::visualXml("A", modeltesting::k_male, 0));
    EXPECT_EQ(testsupport::engineError([&] { model().loadAvatarVisual(); }),
              "System error, File 'database/AI/gone.xml' could not be loaded.");
    std::filesystem::remove(file("database/AI/GMR_AIs.xml"));
    EXPECT_EQ(testsupport::engineError([&] { model().loadAvatarVisual(); }),
              "System error, File 'database/AI/GMR_AIs.xml' could not be loaded.");
}

TEST_F(GameModelTest, LocalShowsSeatTheirPlayersInOrderAndFillASeatForTwo) {
    model().setGameMode(GMRGameModel::k_modeLocalPlayers);
    model().setPlayerCount(2);
    model().addPresetContestants({AvatarPreset::Girl1, AvatarPreset::Guy2});
    const std::uint16_t third = GMRGameModel::computerHotKey(2);
    // With two players the third seat is filled by a computer with the Guy1 look and zero
    // strengths, so three contestants exist although two are playing.
    EXPECT_EQ(seated(model()), (std::vector<Seated>{{0, 0, 0xE00C, u"Girl1", {0, 0, 0}},
                                                    {1, 0, 0x0020, u"Guy2", {0, 0, 0}},
                                                    {2, 1, third, u"Guy1", {0, 0, 0}}}));
    EXPECT_EQ(model().findSeatByHotKey(0xE00C), 0);
    EXPECT_EQ(model().findSeatByHotKey(0x0020), 1);
    // This is the third player's key, which belongs to nobody while two play; the three-player
    // show below gives it to seat 2.
    EXPECT_EQ(model().findSeatByHotKey(0xE001), -1);
    // The third seat is not in play: no key finds it, its own neither.
    EXPECT_EQ(model().findSeatByHotKey(third), -1);

    model().setPlayerCount(3);
    model().addPresetContestants({AvatarPreset::Guy2, AvatarPreset::Girl1, AvatarPreset::Guy1});
    EXPECT_EQ(seated(model()), (std::vector<Seated>{{0, 0, 0xE00C, u"Guy2", {0, 0, 0}},
                                                    {1, 0, 0x0020, u"Girl1", {0, 0, 0}},
                                                    {2, 0, 0xE001, u"Guy1", {0, 0, 0}}}));
    EXPECT_EQ(model().findSeatByHotKey(0xE001), 2);
    // Each player record carries the hot key the contestant got.
    EXPECT_EQ(model().contestants()[2]->getPlayerInfoRef()->m_playerHotKey, 0xE001);
}

TEST_F(GameModelTest, AnAddedContestantsMachineStartsThroughOneSwitch) {
    // The first two arguments are the computer flag and the seat, so this adds a computer in seat
    // 2.
    GSContestant& added = model().addContestant(1, 2, AvatarPreset::Guy1, 0xA1);
    AvatarBehaviourMachine& machine = *added.m_behaviour;
    EXPECT_EQ(machine.m_contestant, &added);
    // The start state (1), switched to from no state at all.
    EXPECT_EQ(machine.activeStateId(), 1);
    // A second switch would have left the earlier state here, so null proves that there was
    // exactly one.
    EXPECT_EQ(machine.stateSlot().m_previous, nullptr);
    EXPECT_EQ(model().findContestantBySeat(2)->get(), &added);
    EXPECT_EQ(model().findContestantBySeat(0), model().contestants().end());
}

// Known fault: the seat lookups read three seats whether they were filled or not.
TEST_F(GameModelTest, SeatLookupsSkipEmptySeats) {
    model().setGameMode(GMRGameModel::k_modeLocalPlayers);
    model().setPlayerCount(3);
    EXPECT_EQ(model().findSeatByHotKey(0x20), -1);
    EXPECT_FALSE(model().allContestantsAnswered());
    // Seat 2 is filled before seat 0 and seat 1 stays empty, so list positions and seat numbers
    // differ: contestants()[0] sits in seat 2.
    model().addContestant(0, 2, AvatarPreset::Guy1, 0x20);
    model().addContestant(0, 0, AvatarPreset::Guy2, 0xE00C);
    EXPECT_EQ(model().findSeatByHotKey(0x20), 2);
    EXPECT_FALSE(model().allContestantsAnswered());
    model().contestants()[0]->m_answer = 3;
    EXPECT_FALSE(model().allContestantsAnswered());
    // Answer 0 counts as an answer. Both seated contestants have now answered, and the empty seat
    // 1 does not hold the result back.
    model().contestants()[1]->m_answer = 0;
    EXPECT_TRUE(model().allContestantsAnswered());
    model().applyAiStrengths(1, 0);  // no contestant in seat 1: nothing happens
}

TEST_F(GameModelTest, AllContestantsAnsweredOnlyWhenNoSeatHoldsMinusOne) {
    model().setGameMode(GMRGameModel::k_modeLocalPlayers);
    model().addPresetContestants({AvatarPreset::Girl1, AvatarPreset::Guy2, AvatarPreset::Guy1});
    // Puts the -1 in every seat in turn, alone or with others, and includes answer 0 so that it is
    // not mistaken for no answer.
    const std::int32_t cases[][3] = {{-1, -1, -1}, {0, -1, 2}, {0, 1, -1}, {-1, 1, 2}, {0, 3, 2}};
    for (const auto& answers : cases) {
        for (std::int32_t seat = 0; seat < 3; ++seat) model().contestantInSeat(seat)->m_answer = answers[seat];
        EXPECT_EQ(model().allContestantsAnswered(), answers[0] != -1 && answers[1] != -1 && answers[2] != -1);
    }
}

// A resumed show: the contestants come back from the profile's saved players, and what the show
// writes into their records is the profile's saved show.
TEST_F(GameModelTest, AResumedShowRestoresTheContestantsAndSharesTheirRecordsWithTheProfile) {
    makeProfile(u"Ann");
    GMRPlayerProfile& profile = *model().profileManager().getCurrentProfile();
    const AvatarVisualRecord looks[3] = {AvatarPreset::Guy2, AvatarPreset::Girl1, AvatarPreset::Guy1};
    // The records are stored in the order 2, 0, 1, yet the contestants are expected back in the
    // order of their seats.
    for (std::int32_t seat : {2, 0, 1}) {
        auto record = GSPlayerHistory::create(seat, looks[seat], 1000 * (seat + 1), seat == 0 ? 0 : 1, 0,
                                              seat == 0 ? 0x20 : 0xA1 + seat);
        profile.m_player[seat] = record;
    }
    model().restoreSavedContestants();
    ASSERT_EQ(model().contestants().size(), 3u);
    for (std::int32_t seat = 0; seat < 3; ++seat) {
        SCOPED_TRACE(seat);
        const GSContestant& c = *model().contestants()[seat];
        EXPECT_EQ(c.m_seatId, seat);
        EXPECT_EQ(c.m_winnings, 1000 * (seat + 1));
        EXPECT_EQ(c.m_isComputer, seat == 0 ? 0 : 1);
        // A computer takes its seat's own key, whatever key an older save kept for it.
        EXPECT_EQ(c.m_hotKey, seat == 0 ? 0x20 : GMRGameModel::computerHotKey(seat));
        EXPECT_TRUE(c.m_look.equals(looks[seat]));
        // Compares pointers: contestant and profile must hold the same record, or the capture
        // below would not reach the profile's copy.
        EXPECT_EQ(c.getPlayerInfoRef().get(), profile.m_player[seat].get());
    }

    // The show goes on; capturing it writes into the same records and saves the profile.
    model().contestants()[1]->m_winnings = 4321;
    model().contestants()[1]->m_grumkins = 2;
    model().setShowNumber(6);
    profile.captureShowState(true);
    EXPECT_EQ(profile.m_player[1]->m_playerScore, 4321);
    EXPECT_EQ(profile.m_player[1]->getSavedInformation(GSPlayerHistory::k_grumkins), 2);
    EXPECT_EQ(profile.m_idShow, 6);
    // Reads the profile's file back from disk, which shows that the capture also saved and did not
    // just change memory.
    EXPECT_NE(read(FString(profile.getFile()).toUtf8()).find("<playerScore>4321</playerScore>"), std::string::npos);
}

TEST_F(GameModelTest, ASavedShowWithPlayersOutsideTheSeatsRestoresOnlyTheSeats) {
    makeProfile(u"Ann");
    GMRPlayerProfile& profile = *model().profileManager().getCurrentProfile();
    profile.m_player[1] = GSPlayerHistory::create(1, AvatarPreset::Guy1, 50, 1, 0, 0xA2);
    // Seat 7 does not exist, and the record for seat 2 below is null. Both must be passed over
    // without disturbing seat 1.
    profile.m_player[7] = GSPlayerHistory::create(7, AvatarPreset::Guy2, 70, 1, 0, 0xA3);
    profile.m_player[2] = FSharedPtr<GSPlayerHistory>();
    model().restoreSavedContestants();
    ASSERT_EQ(model().contestants().size(), 1u);
    EXPECT_EQ(model().contestants()[0]->m_seatId, 1);
    EXPECT_EQ(model().contestants()[0]->m_winnings, 50);
}

using behaviourtest::RecordingView;

TEST_F(GameModelTest, AvatarsGoIntoTheSeatsSlotsAndNametagsIntoPartTen) {
    model().setGameMode(GMRGameModel::k_modeLocalPlayers);
    // Two looks are given, but the third seat is filled with Guy1, so all three seats have an
    // avatar to build.
    model().addPresetContestants({AvatarPreset::Guy2, AvatarPreset::Girl1});
    RecordingView view;
    for (std::int32_t seat = 0; seat < 3; ++seat) {
        ContestantAvatar* avatar = model().createContestantAvatar(view, seat);
        // The new avatar is kept in the contestant's behaviour machine. It has to be built before
        // attachNametag, which does nothing for a contestant without one.
        EXPECT_EQ(model().contestantInSeat(seat)->m_behaviour->m_avatar, avatar);
        model().attachNametag(seat);
    }
    // Seats outside 0 to 2 are ignored: the recorded calls below hold nothing for them.
    model().attachNametag(3);
    model().attachNametag(-1);
    const std::string folder = "part10 database/avatar/accessories/gameshows/_offline/";
    // The model file follows the look and the seat: chm for the male looks, chf for Girl1, and a
    // number one above the seat, so seat 1 with Girl1 gives chf and 02.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"slot 0 Guy2", folder + "chm_nametag_matgmr01.mdl", "show10",
                                                    "slot 1 Girl1", folder + "chf_nametag_matgmr02.mdl", "show10",
                                                    "slot 2 Guy1", folder + "chm_nametag_matgmr03.mdl", "show10"}));

    // An empty seat, or one whose avatar was never built, gets nothing.
    view.calls.clear();
    model().contestants().clear();
    // Seat 1 now has a contestant without an avatar and seat 0 has nobody, which covers both
    // cases.
    model().addContestant(0, 1, AvatarPreset::Girl1, 0x20);
    EXPECT_EQ(model().createContestantAvatar(view, 0), nullptr);
    model().attachNametag(0);
    model().attachNametag(1);
    EXPECT_TRUE(view.calls.empty());
}

}  // namespace
