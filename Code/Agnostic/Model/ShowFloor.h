// ShowFloor: the show as a contestant's behaviour machine reaches it: the buttons and keys a
// contestant acts through (buzzer key, answer, spin or pass, the board's stop), the steps its
// animations hand back to (the phase dispatcher), the guest poses with their once-a-round flags,
// and what the machine reads of the round's bookkeeping (stage manager and big board). The game
// screen is the show floor: it derives from this class publicly, and a machine's states fetch it
// from the application's cached game screen when they are entered.
//
// Threads: the application thread.
#pragma once

#include <cstdint>
#include <vector>

class ShowFloor {
public:
    // The three guest poses, each played at most once in its round.
    enum class Pose : std::int32_t {
        k_reaction = 0,  // m_reactionPoseShown: after the reveal of a question
        k_decision = 1,  // m_decisionPoseShown: at spin or pass
        k_bigWin = 2,  // m_bigWinPoseShown: after a landing of 4000 or more
    };

    virtual ~ShowFloor() = default;

    // --- What a contestant does ---
    // A key pressed (16-bit engine key code): a computer buzzes with its hot key.
    virtual void onKey(std::uint16_t key) = 0;
    // The answering contestant's m_answerChosen: the answer index (0 to 3) recordAnswer records.
    virtual void setAnswerChosen(std::int32_t answer) = 0;
    // Records the answering contestant's m_answerChosen, as a click on its answer button does.
    virtual void recordAnswer() = 0;
    // Whether answer button `answer` (0 to 3) is visible (a removed wrong answer is not).
    virtual bool isAnswerVisible(std::int32_t answer) const = 0;
    // A player action: 0 to 3 an answer, 6 spin, 7 pass.
    virtual void onPlayerAction(std::int32_t action) = 0;
    // The big board's landing handler (-1: the contestant stopped the board).
    virtual void onBoardAction(std::int32_t code) = 0;

    // --- The show's steps and flags ---
    // Runs the step of the current show phase.
    virtual void dispatchPhase() = 0;
    // Writes the show phase (the show's trace sees every write).
    virtual void setShowPhase(std::int32_t phase) = 0;
    // The phase a buzzer's hit-button animation hands to: the answers open for the buzzer.
    static constexpr std::int32_t k_buzzerAtButtonPhase = 3;
    // The seat-1 guest's pose of the show, if it has one.
    virtual void playGuestPose(bool blend) = 0;
    virtual bool isPoseShown(Pose pose) const = 0;
    virtual void setPoseShown(Pose pose) = 0;
    // m_buzzOpen: the host has finished reading the question, or a buzz cut the reading.
    virtual bool isBuzzOpen() const = 0;
    // Sets m_answersPending.
    virtual void setAnswersPending() = 0;

    // --- The stage manager's bookkeeping ---
    virtual std::int32_t firstBuzzer() const = 0;  // -1 none
    virtual std::int32_t currentPlayer() const = 0;  // -1 none
    virtual std::vector<std::int32_t> rightList() const = 0;  // seats that answered right
    virtual std::vector<std::int32_t> boardQueue() const = 0;  // the big board's play order
    virtual bool skipFlag() const = 0;  // the computer's turn is being skipped

    // --- The big board ---
    virtual std::int32_t squareType() const = 0;  // the landed square's type
    virtual std::int32_t lastGain() const = 0;  // the money the last landing added
    virtual std::vector<std::int32_t> typeValues() const = 0;  // the value of each square type
    // The square types of the round's three boards (the game model's board set), 18 each.
    virtual std::vector<std::vector<std::int32_t>> boardSetTypes() const = 0;
};
