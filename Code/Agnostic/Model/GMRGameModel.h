// GMRGameModel: the game's one model object, owned by the application object from its
// construction to its end. Besides the base's mode, sound director and contestants it holds what
// the show and the menus share: the show's phase, round and number, the seat input map and the
// buzz relay, the user data (load/save worker, profile manager, settings), the computer-opponent
// table with its two loaders and the guests. Its operations seat the contestants of a show in
// each local game mode, give computer opponents their strengths, build each contestant's avatar
// and nametag, find contestants by seat and hot key, load the user data and the guests, and
// answer a profile's capture of the running show.
//
// Threads: the application thread; the application's start-up runs loadGuests and loadUserData
// on the starting thread before that thread runs. Avatar changes queue themselves to the drawing
// thread.
#pragma once

#include "Agnostic/Model/GMRUserData.h"
#include "Agnostic/Model/BoardSet.h"
#include "Agnostic/Model/BuzzRelay.h"
#include "Agnostic/Model/ContestantAvatarView.h"
#include "Agnostic/Model/GMREpisodeAvatar.h"
#include "Agnostic/Model/GMRGameModelBase.h"
#include "Agnostic/Model/GSLoadManager.h"
#include "Agnostic/Model/QuestionList.h"
#include "Agnostic/Model/SeatInputMap.h"
#include "Agnostic/Model/StageManager.h"
#include "PlayerData/AvatarVisualRecord.h"

#include <cstdint>
#include <string>
#include <vector>

class FApplicationModule;

class GMRGameModel : public GMRGameModelBase, public GMRShowState {
public:
    // Hot keys of the set-ups (engine key codes): the humans'.
    static constexpr std::uint16_t k_keySpace = 0x0020;
    static constexpr std::uint16_t k_keyEnter = 0xE001;
    static constexpr std::uint16_t k_keyShift = 0xE00C;
    // A computer contestant's hot key, one a seat: a code no key produces (a Unicode
    // noncharacter, which no keyboard layout types), so that no player's key buzzes for it. The
    // computer buzzes by handing it to the show's key handler itself.
    static constexpr std::uint16_t computerHotKey(std::int32_t seat) {
        return static_cast<std::uint16_t>(0xFDD0 + seat);
    }
    static constexpr std::int32_t k_nametagPart = 10;
    static constexpr const char16_t* k_guestList = u"Database/Guests/GMR_Guests.xml";
    static constexpr const char16_t* k_guestFolder = u"Database/Guests/";

    explicit GMRGameModel(FApplicationModule* owner);
    ~GMRGameModel() override;

    FApplicationModule* getApplication() const override { return m_application; }

    // Adds a contestant (type 0 human, 1 computer) through the base, builds its behaviour
    // machine and starts the machine in its start state. Returns the contestant.
    GSContestant& addContestant(std::int32_t type, std::int32_t seat, AvatarVisualRecord visual, std::uint16_t hotKey);
    // The first contestant in the seat; contestants().end() when none is.
    Contestants::const_iterator findContestantBySeat(std::int32_t seat) const;
    // The contestant in the seat, or null.
    GSContestant* contestantInSeat(std::int32_t seat) const;
    // The first seat in play (below seatCount) whose contestant holds the key; -1 when none does.
    // Empty seats are skipped, and the code 0 (a key that types nothing) is nobody's.
    std::int32_t findSeatByHotKey(std::uint16_t key) const;
    // True when every seated contestant of seats 0, 1, 2 holds an answer (and one is seated).
    bool allContestantsAnswered() const;
    // A seat is out with four grumkins or more (an empty seat is not out).
    bool isSeatOut(std::int32_t seat) const;
    // Seats 0 and 1 out in a local show of two players; else seats 0, 1 and 2 out.
    bool allSeatsOut() const;
    // Seats in play: the player count in the local show with a chosen number of players, else
    // every seat.
    std::int32_t seatCount() const { return m_gameMode == k_modeLocalPlayers ? m_playerCount : k_seats; }
    Contestants copyContestants() const { return m_contestants; }

    // The one-player show: the human (seat 0 for show numbers 3, 7, 11, ..., else a seat drawn
    // from the engine's random service) and opponents 0 and 1 of the show's episode with their
    // strengths. Nothing but emptying the seats unless the game mode is 0. Raises a clear error
    // for a show number beyond the opponent table or an episode with fewer than two opponents.
    void loadAvatarVisual();
    // The local show of two or three players (one description each, in seat order); with two,
    // the preset Guy1 plays seat 2 with no strengths. It plays show number 0, whatever show was
    // played before: a show of several players has no guest. Nothing but emptying the seats
    // unless the game mode is 2.
    void addPresetContestants(std::vector<AvatarVisualRecord> records);
    // The saved show of the current profile: one contestant per saved player (type, seat, look,
    // hot key, winnings), whose information record is the profile's own saved history.
    void restoreSavedContestants();
    // The menus' name for restoring the current profile's saved show.
    void addProfileContestant() { restoreSavedContestants(); }
    // Copies the strengths of opponent `opponent` of the show's episode into the behaviour
    // machine of the seat's contestant (nothing, logged, for an empty seat).
    void applyAiStrengths(std::int32_t seat, std::int32_t opponent);
    // Builds the seat's contestant's avatar in the view's slot of the seat's number and hands it
    // to the contestant's behaviour machine; null for an empty seat.
    ContestantAvatar* createContestantAvatar(ContestantAvatarView& view, std::int32_t seat);
    // Puts the seat's nametag model (by the avatar's gender) into part 10 of the seat's avatar and
    // shows the part. Nothing for a seat outside 0..2 or one without an avatar.
    void attachNametag(std::int32_t seat);
    // The nametag model of a seat 0..2 (empty for any other seat).
    static std::string nametagModelPath(std::int32_t seat, bool male);

    // Writes the settings when missing, loads the profile slots when needed, then the settings
    // and the profile index; false when the settings or the index could not be read.
    bool loadUserData();
    // Appends one description per guest of the guest list to the guests (a missing guest file
    // gives a default description; a missing list gives no guests).
    void loadGuests();

    // GMRShowState: what a profile's capture reads of the running show.
    bool hasCurrentScreen() const override;
    std::int32_t showNumber() const override { return m_showNumber; }
    std::int32_t showPhase() const override { return m_showPhase; }
    std::int32_t roundIndex() const override { return m_roundIndex; }
    GMRSeatState seat(std::int32_t seat) const override;

    void setShowNumber(std::int32_t showNumber) { m_showNumber = showNumber; }
    GMRUserData& userData() { return m_userData; }
    GSLoadWorker& worker() { return m_userData.worker(); }
    ProfileManager& profileManager() { return m_userData.profileManager(); }
    GameSettings& settings() { return m_userData.settings(); }
    SeatInputMap& seatInput() { return m_seatInput; }
    BuzzRelay& buzzRelay() { return m_buzzRelay; }
    EpisodesTable& episodes() { return m_episodes; }
    // The episodes table, read from its file when no show has read it yet (the menu's show
    // panel shows the episodes before any show is set up).
    EpisodesTable& loadedEpisodes();
    QuestionList& questionList() { return m_questionList; }
    const std::vector<AvatarVisualRecord>& guests() const { return m_guests; }
    FApplicationModule& owner() { return *m_application; }

    FApplicationModule* m_application;
    std::int32_t m_showPhase = -1;
    std::int32_t m_roundIndex = 0;  // 0, 2 question rounds; 1, 3 big boards; 4 the end
    std::int32_t m_showNumber = 0;  // the episode of the opponent table the show plays
    // Set by the end of a show that opened a new one; read and cleared by the main menu.
    bool m_showAdvanceNotice = false;
    // The show's question pool and its walk (per round 4 until the game screen reads its tunable).
    QuestionList m_questionList{this};
    // Set by the question pool's loader once the pool is loaded.
    bool m_questionsLoaded = false;
    // The game screen's pause depth (0: running).
    std::int32_t m_pauseDepth = 0;
    // Online shows: the local turn flag and its companion, cleared when every seat is ready.
    bool m_onlineLocalTurn = false;
    bool m_onlineSecondFlag = false;
    // Set by the end of a show once it has unlocked prizes.
    bool m_prizeUnlocked = false;
    // The show's turn bookkeeping.
    StageManager m_stageManager{this};
    // The boards of the current big-board spin.
    BoardSet m_boardSet{this};

private:
    // Empties the seats.
    void removeAllContestants() { m_contestants.clear(); }
    // Checks that the show number has an episode of at least two opponents (clear errors).
    void checkEpisodeOfShow() const;

    // Declared in the reverse order of their destruction: the seat input map goes first, the
    // guests last.
    std::vector<AvatarVisualRecord> m_guests;
    EpisodesTable m_episodes;
    GSLoadManager m_episodeLoader;
    GSLoadManager m_opponentLoader;
    GMRUserData m_userData;
    BuzzRelay m_buzzRelay;
    SeatInputMap m_seatInput;
};
