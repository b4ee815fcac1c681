// The game screen's objects by name (folder 5, and its asset set, folder 18): the ids and keyed
// indexes that the show and the content builder use, and the host's 82 line lists. The numbers
// live here only; code names them. Folder 5's names are grouped by the part of the show that
// uses them (the board rounds, the question rounds, the big board).
//
// Plain data: no engine types, so the content builder compiles it as it is.
#pragma once

#include <cstdint>
#include <span>

namespace layouts::gamescreen {

constexpr std::int32_t k_folder = 5;

// ---- objects held by id
constexpr std::int32_t k_questionPool = 6959;  // the question pool's data object
constexpr std::int32_t k_introBackground = 6759;  // looping background of the opening
constexpr std::int32_t k_showBackground = 6764;  // looping background of the show
constexpr std::int32_t k_timeUpLine = 6945;
constexpr std::int32_t k_answerEffect = 7033;
constexpr std::int32_t k_answersOpenEffect = 7034;
constexpr std::int32_t k_passEffect = 7039;
constexpr std::int32_t k_countdownTick = 7037;
constexpr std::int32_t k_passLines[3] = {6824, 6825, 6826};  // seat 0, 1, 2 passes
constexpr std::int32_t k_winnerFont = 7020;  // results: first winner, winnings, loser texts
constexpr std::int32_t k_secondWinnerFont = 7022;  // results: second winner, money text
constexpr std::int32_t k_boardBackdrop = 6743;  // the board's backdrop picture
constexpr std::int32_t k_lastSpinBackdrop = 6742;  // the backdrop behind the last-spin views
constexpr std::int32_t k_firstSquarePicture = 6898;  // square pictures: 6898 to 6944
constexpr std::int32_t k_lastSquarePicture = 6944;
constexpr std::int32_t k_roundOneTitle = 7027;  // the round title card's pictures: question rounds 1 and 2
constexpr std::int32_t k_roundTwoTitle = 7028;
// The answer buttons' two looks: a human is to answer (active); a computer is, or the answers are
// closed for the reveal (inactive).
constexpr std::int32_t k_answerActiveLook = 7048;
constexpr std::int32_t k_answerInactiveLook = 7049;
// The grumkin clips (movies) and one sound for each: clip i is k_firstGrumkinClip + i, its sound
// k_firstGrumkinClipSound + i.
constexpr std::int32_t k_grumkinClipCount = 49;
constexpr std::int32_t k_firstGrumkinClip = 7126;
constexpr std::int32_t k_firstGrumkinClipSound = 7067;

// Texts of the folder that the show shows as they stand.
constexpr std::int32_t k_winnerCaption = 9;  // the results' caption when a human won
constexpr std::int32_t k_loserCaption = 10;
constexpr std::int32_t k_onlyPlayerLeftCaption = 19;  // the pass button when one player is left
constexpr std::int32_t k_endOfShowCaption = 21;
constexpr std::int32_t k_secondRoundCaption = 33;
constexpr std::int32_t k_noWinnerText = 34;
constexpr std::int32_t k_noSpinsFirstBoardCaption = 35;
constexpr std::int32_t k_noSpinsSecondBoardCaption = 36;
constexpr std::int32_t k_passCaption = 38;
constexpr std::int32_t k_turnText = 39;
constexpr std::int32_t k_passedSpinsText = 40;
constexpr std::int32_t k_spinOrPassText = 50;
// A right answerer announced with its spins: the player text, the seat number, the earns text,
// the count and a blank, then the spins text for three or one.
constexpr std::int32_t k_announcePlayerText = 51;
constexpr std::int32_t k_announceEarnsText = 52;
constexpr std::int32_t k_announceThreeSpinsText = 53;
constexpr std::int32_t k_announceOneSpinText = 54;
// The first show's help bubbles of the question round: how to buzz, how to answer.
constexpr std::int32_t k_buzzHelpText = 45;
constexpr std::int32_t k_answerHelpText = 46;
// A local show's instruction to the human in seat 0, 1 or 2: the key that buzzes for the seat.
constexpr std::int32_t k_instructionTexts[3] = {42, 43, 44};
constexpr std::int32_t k_oneWinnerTemplate = 55;  // the winners' seat numbers follow, each with a blank
constexpr std::int32_t k_severalWinnersTemplate = 56;

// ---- keyed objects (index in the folder's key table)
enum Keyed : std::int32_t {
    k_stopButton = 0,
    k_boardOptionAButton = 1,
    k_firstAnswerButton = 2,  // answers 0 to 3: keyed 2 to 5
    k_boardOptionBButton = 6,
    k_pauseButton = 7,
    k_optionsButton = 8,
    k_passButton = 9,
    k_continueButton = 10,
    k_leaveButton = 11,
    k_skipButton = 12,
    k_spinButton = 13,
    // The question round's pictures (see questionround below for theirs): the computers' pointing
    // arm, the answer markers with their flight paths, the reveal and the round title card.
    k_armHolder = 14,  // a group turned about the answering seat's pivot
    k_firstArm = 15,  // six: seat s points at answers 0 and 1 with 15 + 2s, at 2 and 3 with 16 + 2s
    k_firstArmPivot = 21,  // three, a seat each: the arm turns about the centre of its rectangle
    k_revealText = 24,
    k_helpPlace = 25,  // where the first show's help bubbles appear (its top-left corner)
    k_firstAnswerMarker = 26,  // twelve: answer a at level l is 26 + 4l + a
    // Twelve pairs of waypoints, pair p = 4l + a for the marker of answer a at level l: waypoint
    // 1 (where it lands) at 38 + 2p, waypoint 2 (the way there) at 39 + 2p.
    k_firstMarkerWaypoint = 38,
    // The question panel's swoop: the three corners its copy moves by (62 to 64) and the copy's
    // home, where it waits off the screen (73).
    k_firstPanelCorner = 62,  // where the first show's help bubbles appear (its top-left corner)
    k_stageViewPlace = 65,  // where the stage view sits
    k_moneyText = 66,
    k_secondWinnerText = 68,
    k_hostCaption = 70,  // the host's caption text
    k_leaveLabel = 71,
    k_replayLabel = 72,
    k_panelHome = 73,
    // The human's answer countdown: a backing plate, the dial in front of it and the number on
    // the dial, hidden until a human's answer window.
    k_countdownPlate = 74,
    k_countdownDial = 75,
    k_countdownText = 76,
    k_resultsCaption = 79,
    k_revealPanel = 81,  // the panel behind the right answer at the reveal
    k_firstWinnerText = 83,
    k_firstWinningsText = 84,
    k_secondWinningsText = 85,
    k_resultsAnimation = 86,
    k_resultsSecondAnimation = 87,
    k_grumkinClip = 88,
    k_boardBackdropPicture = 95,
    k_resultsBackdrop = 96,
    k_leaveResultsButton = 97,
    k_replayButton = 98,
    k_firstHighlight = 100,  // the big board's runs of 18: entry i belongs to square i
    k_firstContent = 118,
    // The round title card's places: start, first stop, second stop, exit (136 to 139); its home
    // is the card's own rectangle.
    k_firstRoundTitlePlace = 136,
    k_roundTitleCard = 140,
    k_lastSpinFrameA = 141,
    k_lastSpinFrameB = 142,
    k_skipPanel = 143,
    k_firstFrame = 144,
    k_resultsHighlight = 162,
    k_firstNeighbourOption = 163,  // the four option fades: keyed 163 to 166
    // The reveal's two bursts: groups turned about their pivot widget's centre (167, 168), each
    // holding its burst picture (169, 170) and its pivot widget (171, 172); the sparkle.
    k_firstBurst = 167,
    k_firstBurstPicture = 169,
    k_firstBurstPivot = 171,
    k_sparkle = 173,
    k_roundTitleBackground = 174,
    k_buzzerPhase = 175,
    k_stopPanel = 176,
    k_moneyPicture = 177,
    k_results3DView = 179,
    k_bigBoard = 181,
    k_resultsPanel = 182,
    k_squareBeforeButton = 183,  // the neighbour choice's own two buttons
    k_squareAfterButton = 184,
    k_pausePanel = 186,
    k_neighbourChoicePanel = 187,
    k_lastSpinViewA = 189,
    k_lastSpinViewB = 190,
    k_spinOrPassPanel = 192,
    k_resultsHighlightScale = 193,
    k_prizeChoicePanel = 195,  // the big board's
    k_secondWinnerPanel = 196,
    k_firstWinnerPanel = 197,
    k_firstWinningsPicture = 198,
    k_secondWinningsPicture = 199,
    k_stageScene = 200,
};
constexpr std::int32_t k_answerButtonCount = 4;
constexpr std::int32_t k_answerMarkerLevels = 3;
constexpr std::int32_t k_answerMarkerCount = k_answerButtonCount * k_answerMarkerLevels;
constexpr std::int32_t k_roundTitlePlaceCount = 4;
constexpr std::int32_t k_panelCornerCount = 3;
// The loser panels: {picture, text}.
constexpr std::int32_t k_loserPanels[3][2] = {{191, 80}, {180, 67}, {188, 77}};

// ---- the host's lines
constexpr int k_hostLineListCount = 82;
constexpr int k_squareListCount = 46;  // lists 0 to 45 comment the board's 46 square types

// The sound ids of host-line list `list` (0 to 81), in the order the game screen adds them.
std::span<const std::int32_t> hostLineList(int list);

// ---- The big-board rounds' sounds and lines
namespace boardround {
constexpr std::int32_t k_noSpinsLines[2] = {6812, 6813};  // first board, second board
constexpr std::int32_t k_chatterLines[3][2] = {{6818, 6785}, {6739, 6782}, {6741, 6783}};  // {male, female}
constexpr std::int32_t k_stopShouts[2] = {7047, 6787};
constexpr std::int32_t k_stopEffect = 7036;
constexpr std::int32_t k_grumkinStopEffect = 7044;
constexpr std::int32_t k_applauseEffect = 7038;
constexpr std::int32_t k_mainBackground = k_introBackground;
constexpr std::int32_t k_boardBackground = 6760;
constexpr std::int32_t k_studioBackground = k_showBackground;
constexpr std::int32_t k_roundMusic = 6802;
constexpr std::int32_t k_crowdReactionA = 6762;
constexpr std::int32_t k_crowdReactionB = 6763;
constexpr std::int32_t k_grumkinCrowd = 6761;
constexpr std::int32_t k_grumkinHostLine = 7035;
constexpr std::int32_t k_lastSpinGrumkinLine = 7124;
constexpr std::int32_t k_applauseBackground = k_introBackground;
// Sounds of the shared set (folder 6): a human's spin presses one of two, then the board starts.
constexpr std::int32_t k_pressSounds[2] = {7398, 7399};
constexpr std::int32_t k_spinStartSound = 7400;
// The order line by the play order's first and last seat.
constexpr std::int32_t k_orderLines[3][3] = {{0, 6831, 6832}, {6851, 0, 6852}, {6869, 6870, 0}};
}  // namespace boardround

// ---- The question round's sounds
namespace questionround {
constexpr std::int32_t k_buzzEffect = 7036;
constexpr std::int32_t k_panelWhoosh = 7040;
constexpr std::int32_t k_computerAnswerEffect = 7043;
constexpr std::int32_t k_computerMarkerEffect = 7042;
constexpr std::int32_t k_firstHumanMarkerEffect = 7396;  // and the next: one of two
constexpr std::int32_t k_revealEffect = 7041;
constexpr std::int32_t k_spinsEffect = 6917;
constexpr std::int32_t k_someoneRightBackground = 6760;
constexpr std::int32_t k_nobodyRightBackgrounds[2] = {6762, 6763};

// The answer buttons' looks while an answer shows as chosen: by a human, by a computer.
constexpr std::int32_t k_humanChosenLook = 7050;
constexpr std::int32_t k_computerChosenLook = 7051;
constexpr std::int32_t k_firstSeatMarker = 7052;  // the markers' pictures: seat 0, 1, 2, in its colour
constexpr std::int32_t k_firstBurstImage = 7055;  // the two bursts
constexpr std::int32_t k_sparkleFrames = 7057;  // a movie of the sparkle's frames
constexpr std::int32_t k_revealPanelImage = 7058;
constexpr std::int32_t k_roundTitleBackgroundImage = 7059;
constexpr std::int32_t k_overlayImage = 7060;  // the dimming overlay
// The countdown's pictures: its backing plate (keyed k_countdownPlate) and its dial (keyed
// k_countdownDial).
constexpr std::int32_t k_countdownPlateImage = 7061;
constexpr std::int32_t k_countdownDialImage = 7062;
// The arm's movies of frames, seat s pointing at answer a: k_firstArmFrames + 4s + a.
constexpr std::int32_t k_firstArmFrames = 6768;

// The arm's angle (degrees, counter-clockwise on the screen) by seat, answer and level.
constexpr float k_armAngles[3][4][3] = {
    {{106.0f, 101.0f, 94.0f}, {110.5f, 100.5f, 96.5f}, {48.0f, 43.0f, 38.0f}, {40.5f, 35.0f, 30.0f}},
    {{135.0f, 132.5f, 125.0f}, {142.5f, 138.5f, 132.0f}, {78.0f, 71.0f, 64.0f}, {74.0f, 65.0f, 57.0f}},
    {{151.0f, 147.0f, 145.0f}, {154.5f, 154.5f, 151.5f}, {114.0f, 107.0f, 99.0f}, {121.5f, 115.5f, 106.0f}},
};
}  // namespace questionround

// ---- The results' pictures: one for each picture object of the results that the layout shows
namespace results {
constexpr std::int32_t k_highlightGlowImage = 6710;  // the highlight's halo (keyed 162)
constexpr std::int32_t k_highlightBurstImage = 6711;  // the highlight's burst, which grows (keyed 193)
constexpr std::int32_t k_winnerCardImage = 6712;  // the first winner panel's rosette card (keyed 197)
constexpr std::int32_t k_prizeCardImage = 6713;  // the second winner panel's trophy card (keyed 196)
constexpr std::int32_t k_coinsImage = 6714;  // the first winnings picture (keyed 198)
constexpr std::int32_t k_banknotesImage = 6715;  // the second winnings picture (keyed 199)
constexpr std::int32_t k_moneyPlaqueImage = 6716;  // under the money text (keyed 177)
constexpr std::int32_t k_featuredScoreImage = 6717;  // the first loser panel's card (keyed 191)
constexpr std::int32_t k_scoreImage = 6718;  // the other two loser panels' card (keyed 180 and 188)
}  // namespace results

}  // namespace layouts::gamescreen

// Folder 18: the game screen's asset set, the results' animations.
namespace layouts::gamescreenassets {
constexpr std::int32_t k_folder = 18;
constexpr std::int32_t k_firstAnimation = 3523;  // the set's first object
constexpr std::int32_t k_loserAnimation = 3524;
constexpr std::int32_t k_winnerAnimation = 3525;
constexpr std::int32_t k_winnerSecondAnimation = 3526;
}  // namespace layouts::gamescreenassets
