/*
 * Seats the contestants of a show, answers questions about the seats and connects contestants to
 * their avatars. The one-player, local and saved set-ups each empty the contestant list first,
 * then add through addContestant, which also starts a behaviour machine. Other methods find
 * contestants by seat number, not by list position. Strengths and avatars are stored in the
 * machine, so the contestant must be seated before either is given. The episode table must be
 * loaded before strengths are copied from it.
 */
#include "Agnostic/Model/GMRGameModel.h"

#include "Agnostic/Model/AvatarPreset.h"
#include "Agnostic/Model/AvatarBehaviourMachine.h"
#include "Agnostic/Model/GMRAvatarVisualsManager.h"
#include "Modules/Application/FApplicationModule.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Core/FRandomModule.h"
#include "PlayerData/GSSavedContainers.h"
#include "Utilities/FDebug.h"
#include "Utilities/FLog.h"
#include "Utilities/FXmlSerializer.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

namespace {

// Where the two opponents sit, by the human's seat: the seat of opponent 0, then 1.
struct OpponentSeats {
    std::int32_t seat[2];
};
// Indexed by the human's seat. With the human in seat 1 the row is {0, 2}: opponent 0 sits in seat
// 0 and opponent 1 in seat 2.
constexpr OpponentSeats k_opponentSeats[GMRGameModel::k_seats] = {{{1, 2}}, {{0, 2}}, {{0, 1}}};

// Reads the "Guests" array of file names (the list form the pack's builder writes it in); none
// when the array has no count.
struct GuestNames {
    std::vector<FString> names;
    void serialize(FSerializer& serializer) { gssaved::serializeValue(serializer, "Guests", names); }
};

// Reads a guest's file when the mounts have it; false when they do not. A file that is there
// but is not a description raises the serializer's error.
template <class Target>
bool readIfPresent(const FString& path, Target& target) {
    // A missing file leaves the target as the caller built it, which loadGuests relies on for its
    // default descriptions.
    const FInStreamPtr stream = GSLoadManager::openFirst(path);
    if (!stream) return false;
    std::unique_ptr<FXmlSerializer> reader = FXmlSerializer::createReader(stream);
    if (!reader)
        raiseError(beginError(F_SOURCE_TAG) << "The file '" << path << "' is not an XML document with a root.");
    target.serialize(*reader);
    return true;
}

}  // namespace

// Members are built in the order the header declares them, so the question list, stage manager and
// board set receive this pointer before the members named here from m_episodes on exist.
GMRGameModel::GMRGameModel(FApplicationModule* owner)
    : GMRGameModelBase(owner),
      m_application(owner),
      m_episodes(this),
      m_userData(this),
      m_buzzRelay(this),
      m_seatInput(owner) {}

GMRGameModel::~GMRGameModel() = default;

// --- Contestants ---

GSContestant& GMRGameModel::addContestant(std::int32_t type, std::int32_t seat, AvatarVisualRecord visual,
                                          std::uint16_t hotKey) {
    // Does not check whether the seat is taken. Lookups by seat return the first match, so a
    // second contestant in one seat would stay hidden behind the first; the set-ups empty the list
    // beforehand.
    GSContestant& contestant = addContestantToList(seat, std::move(visual), type, hotKey);
    auto machine = FSharedPtr<AvatarBehaviourMachine>::wrap(new AvatarBehaviourMachine(this, &contestant));
    contestant.setBehaviourMachine(machine);
    // The machine starts the way it defines its own start: one switch, from no state at all,
    // into its start state (1), so that only that state's enter runs. It is not first set to
    // state 0 and switched into state 0 again: that would run state 0's leave and enter for a
    // contestant the show has not begun with.
    switchActiveObject(machine->state(AvatarBehaviourMachine::k_startState), machine->stateSlot());
    return contestant;
}

GMRGameModel::Contestants::const_iterator GMRGameModel::findContestantBySeat(std::int32_t seat) const {
    // The list is in order of adding, not of seats: with the human in seat 2, the first entry has
    // seat 2. Null entries are skipped.
    for (auto it = m_contestants.begin(); it != m_contestants.end(); ++it) {
        if (*it && (*it)->m_seatId == seat) return it;
    }
    return m_contestants.end();
}

GSContestant* GMRGameModel::contestantInSeat(std::int32_t seat) const {
    const auto found = findContestantBySeat(seat);
    return found == m_contestants.end() ? nullptr : found->get();
}

std::int32_t GMRGameModel::findSeatByHotKey(std::uint16_t key) const {
    if (key == 0) return -1;
    // The limit is the smaller of the seats in play and k_seats, so a larger player count cannot
    // widen the search. With two players in a local show, seat 2 is not searched and its
    // computer's key gives -1.
    for (std::int32_t seat = 0; seat < std::min(seatCount(), k_seats); ++seat) {
        const GSContestant* contestant = contestantInSeat(seat);
        if (contestant && contestant->m_hotKey == key) return seat;
    }
    return -1;
}

bool GMRGameModel::allContestantsAnswered() const {
    // Keeps an empty show from counting as answered: with nobody seated the loop finds no missing
    // answer, yet the result is false.
    bool anySeated = false;
    for (std::int32_t seat = 0; seat < k_seats; ++seat) {
        const GSContestant* contestant = contestantInSeat(seat);
        if (!contestant) continue;
        // An answer of -1 means none has been given yet; one such contestant settles the result.
        if (contestant->m_answer == -1) return false;
        anySeated = true;
    }
    return anySeated;
}

bool GMRGameModel::isSeatOut(std::int32_t seat) const {
    const GSContestant* contestant = contestantInSeat(seat);
    return contestant && contestant->m_grumkins >= 4;
}

bool GMRGameModel::allSeatsOut() const {
    // In a local show of two, the computer in seat 2 does not keep the show going. In the other
    // cases three seats are tested, and an empty one makes the result false because isSeatOut is
    // false for it.
    const std::int32_t seats = m_gameMode == k_modeLocalPlayers && m_playerCount == 2 ? 2 : k_seats;
    for (std::int32_t seat = 0; seat < seats; ++seat) {
        if (!isSeatOut(seat)) return false;
    }
    return true;
}

// --- Set-ups ---

void GMRGameModel::checkEpisodeOfShow() const {
    // Raises its own error when the show number is outside the table, so the size test below sees
    // an existing episode.
    const GMREpisode& episode = m_episodes.episode(m_showNumber);
    if (episode.size() < 2) {
        raiseError(beginError(F_SOURCE_TAG) << "Episode " << m_showNumber << " of database/AI/GMR_AIs.xml lists "
                                            << episode.size() << " opponents; a show needs two.");
    }
}

void GMRGameModel::loadAvatarVisual() {
    // Runs before the mode test, so a call in another mode still empties the seats.
    removeAllContestants();
    if (m_gameMode != k_modeOnePlayer) return;

    std::int32_t humanSeat = 0;
    // For show number 7, 8 % 4 is 0 and the human keeps seat 0; for 5, 6 % 4 is 2 and the seat is
    // drawn. The seat later indexes k_opponentSeats, so it must stay within 0..2.
    if ((m_showNumber + 1) % 4 != 0) {
        if (const FServiceUse<FRandomService> random(FEngine::k_slotRandom); random) {
            humanSeat = random->range(0, 2);
        } else {
            F_LOG(Warn) << "no random service: the human takes seat 0";
        }
    }
    AvatarVisualRecord human;
    if (GMRPlayerProfile* profile = profileManager().getCurrentProfile()) {
        human = profile->getAvatarVisual();
    } else {
        F_LOG(Warn) << "no current profile: the human plays with the default look";
    }
    addContestant(0, humanSeat, human, k_keySpace);

    // The table has to be filled before the episode check, and the check has to pass before
    // opponents 0 and 1 are fetched. An error from here on leaves the human already seated.
    GMRAvatarVisualsManager::loadAvatarVisuals(m_episodeLoader, m_episodes);
    checkEpisodeOfShow();
    std::unique_ptr<AvatarVisualRecord> opponents[2];
    for (std::int32_t i = 0; i < 2; ++i)
        opponents[i] = GMRAvatarVisualsManager::getLoadAvatarVisuals(m_opponentLoader, i, m_episodes, m_showNumber);

    const OpponentSeats& seats = k_opponentSeats[humanSeat];
    for (std::int32_t i = 0; i < 2; ++i) {
        // With the human in seat 2, the opponents take seats 0 and 1 with keys 0xFDD0 and 0xFDD1.
        // The strengths follow the seating, because applyAiStrengths writes into the machine that
        // addContestant creates.
        addContestant(1, seats.seat[i], *opponents[i], computerHotKey(seats.seat[i]));
        applyAiStrengths(seats.seat[i], i);
    }
}

void GMRGameModel::addPresetContestants(std::vector<AvatarVisualRecord> records) {
    removeAllContestants();
    if (m_gameMode != k_modeLocalPlayers) return;
    // Not the number a one-player show left (a guest show's, maybe): a local show has no guest.
    m_showNumber = 0;
    // The seats are already empty and the show number reset when too few records end the set-up.
    if (records.size() < 2) {
        F_LOG(Warn) << "a local show needs two or three players, not " << records.size();
        return;
    }
    addContestant(0, 0, records[0], k_keyShift);
    addContestant(0, 1, records[1], k_keySpace);
    if (records.size() == 2) {
        addContestant(1, 2, AvatarPreset::Guy1, computerHotKey(2));
    } else {
        // Reached with three records or more; those after the third are ignored.
        addContestant(0, 2, records[2], k_keyEnter);
    }
}

void GMRGameModel::restoreSavedContestants() {
    GMRPlayerProfile* profile = profileManager().getCurrentProfile();
    std::map<std::int32_t, FSharedPtr<GSPlayerHistory>> saved;
    // Copies the map but shares the history records, so the loop does not walk the profile's own
    // map while contestants are replaced. Without a current profile the copy stays empty and so do
    // the seats.
    if (profile) saved = profile->m_player;
    removeAllContestants();
    for (const auto& [seat, history] : saved) {
        // A bad entry is skipped and the others are still restored.
        if (!history || seat < 0 || seat >= k_seats || contestantInSeat(seat)) {
            F_LOG(Warn) << "the saved show's player " << seat << " is not a seat of the show: left out";
            continue;
        }
        // A computer takes its seat's own key: a show saved before those keys were given kept
        // one that a keyboard types (or none).
        const std::uint16_t hotKey =
            history->m_playerType == 1 ? computerHotKey(seat) : static_cast<std::uint16_t>(history->m_playerHotKey);
        GSContestant& contestant = addContestant(history->m_playerType, seat, history->m_playerAvatar, hotKey);
        contestant.m_winnings = history->m_playerScore;
        // Hands over the saved record itself, not a copy, so a later capture that writes into the
        // contestant's record changes this same object.
        contestant.setPlayerInfo(history);
    }
}

void GMRGameModel::applyAiStrengths(std::int32_t seat, std::int32_t opponent) {
    GSContestant* contestant = contestantInSeat(seat);
    if (!contestant || !contestant->m_behaviour) {
        F_LOG(Warn) << "seat " << seat << " holds no contestant to take opponent " << opponent << "'s strengths";
        return;
    }
    // The opponent number is a position in the episode, not a seat: with the human in seat 0, seat
    // 1 takes the strengths of opponent 0. An index outside the episode raises an error.
    const GMREpisodeAvatar& strengths = m_episodes.opponent(m_showNumber, opponent);
    AvatarBehaviourMachine& machine = *contestant->m_behaviour;
    machine.m_buzzerSpeed = strengths.m_buzzerSpeed;
    machine.m_questionStrength = strengths.m_questionStrength;
    machine.m_bigBoardStrength = strengths.m_bigBoardStrength;
}

// --- Avatars ---

ContestantAvatar* GMRGameModel::createContestantAvatar(ContestantAvatarView& view, std::int32_t seat) {
    GSContestant* contestant = contestantInSeat(seat);
    if (!contestant) return nullptr;
    const AvatarVisualRecord visual = contestant->getAvatarVisual();
    ContestantAvatar* avatar = view.createAvatarInSlot(seat, visual);
    // The machine keeps a plain pointer to the avatar, and attachNametag finds the avatar through
    // it. This call must therefore come before attachNametag for the same seat.
    if (contestant->m_behaviour) contestant->m_behaviour->m_avatar = avatar;
    return avatar;
}

std::string GMRGameModel::nametagModelPath(std::int32_t seat, bool male) {
    if (seat < 0 || seat >= k_seats) return std::string();
    // Model files count from 1, so seat 0 with a male avatar ends in "chm_nametag_matgmr01.mdl".
    return std::string("database/avatar/accessories/gameshows/_offline/") + (male ? "chm" : "chf") +
           "_nametag_matgmr0" + std::to_string(seat + 1) + ".mdl";
}

void GMRGameModel::attachNametag(std::int32_t seat) {
    if (seat < 0 || seat >= k_seats) return;
    const GSContestant* contestant = contestantInSeat(seat);
    ContestantAvatar* avatar = contestant && contestant->m_behaviour ? contestant->m_behaviour->m_avatar : nullptr;
    if (!avatar) return;
    avatar->setPartModelOnOwnerThread(nametagModelPath(seat, avatar->getVisual().isMale()));
    avatar->showPart10OnOwnerThread();
}

// --- Start-up data ---

bool GMRGameModel::loadUserData() { return m_userData.loadUserData(); }

void GMRGameModel::loadGuests() {
    GuestNames list;
    if (!readIfPresent(k_guestList, list)) return;
    for (const FString& name : list.names) {
        AvatarVisualRecord guest;
        // The result is ignored on purpose of position: a guest whose file is missing is still
        // added with a default description, so guests keep the order and indexes of the list.
        // Nothing is cleared first, so a second call would append the list again.
        readIfPresent(FString(k_guestFolder) + name, guest);
        m_guests.push_back(std::move(guest));
    }
}

// --- The running show, for a capture ---

bool GMRGameModel::hasCurrentScreen() const { return m_application && m_application->currentScreenId() >= 0; }

// An empty seat returns the default state; captureShowState recognises it by its missing
// information record.
GMRSeatState GMRGameModel::seat(std::int32_t seat) const {
    GMRSeatState state;
    if (const GSContestant* contestant = contestantInSeat(seat)) {
        state.earnedSpins = contestant->m_earnedSpins;
        state.passedSpins = contestant->m_passedSpins;
        state.grumkins = contestant->m_grumkins;
        state.winnings = contestant->m_winnings;
        state.information = contestant->m_playerInfo;
    }
    return state;
}

EpisodesTable& GMRGameModel::loadedEpisodes() {
    // Emptiness is the sign of a table not yet read, so a read that yields no episodes is repeated
    // on the next call.
    if (m_episodes.m_episodes.empty()) GMRAvatarVisualsManager::loadAvatarVisuals(m_episodeLoader, m_episodes);
    return m_episodes;
}
