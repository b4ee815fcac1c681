// The objects of the main menu's folder (10) and of the show intro's folder (14) by name. The
// main menu, the show intro and the pack builder that lays the folders out use these names,
// never the numbers.
//
// Plain data: the content builder compiles it as it is.
#pragma once

#include <cstdint>

namespace layouts::mainmenu {

constexpr std::int32_t k_folder = 10;

// Keyed objects of folder 10: the eighteen buttons first (in button order), then the panels,
// the decorations and the texts.
enum Keyed : std::int32_t {
    k_profileMenuBackButton = 0,
    k_profilesButton = 1,
    k_playerCountBackButton = 2,
    k_quitButton = 3,
    k_editorDoneButton = 4,
    k_multiplayerButton = 5,
    k_hideNoticeButton = 6,
    k_optionsButton = 7,
    k_twoPlayersButton = 8,
    k_threePlayersButton = 9,
    k_showPanelBackButton = 10,
    k_togglePrizeViewButton = 11,
    k_unusedButton = 12,
    k_playSelectedShowButton = 13,
    k_playButton = 14,
    k_editAvatarButton = 15,
    k_resumeBackButton = 16,
    k_continueSavedShowButton = 17,
    k_buttonCount = 18,

    // Panels: groups whose draw offset slides.
    k_mainPanel = 18,
    k_playerCountPanel = 19,
    k_showPanel = 20,
    k_resumePanel = 21,
    // Decorations shown with some panels.
    k_mainTitleGroup = 22,
    k_showTitleGroup = 23,
    k_profileTitleGroup = 24,
    k_badgeArea = 25,  // the profile badge area
    // The 3D preview and what lies around it.
    k_preview = 26,
    k_previewBackdrop = 27,
    k_previewFrameGroup = 28,  // framed areas: the screen adds a nine-slice frame to each
    k_infoFrameGroup = 29,
    k_profileInfoGroup = 30,
    k_profileNameText = 31,
    k_profileMoneyGroup = 32,
    k_profileMoneyText = 33,
    k_mainTitleText = 34,
    k_showTitleText = 35,
    k_profileTitleText = 36,
    k_playerCountCaption = 37,
    k_resumeCaption = 38,
    k_playCaption = 39,
    k_multiplayerCaption = 40,
    k_decorationLeft = 41,  // two pictures that let the pointer through
    k_decorationRight = 42,
    k_spinnerGroup = 43,
    k_spinnerImage = 44,
    k_showCaption = 45,  // the selected show's name ("SHOW n")
    k_firstShowButton = 46,  // twenty show buttons, 46 to 65
    k_showHighScoreText = 66,
    k_showPrizeText = 67,
    k_showPicture = 68,  // the selected show's picture
    k_showBioText = 69,  // its first opponent's biography
    k_firstPrizeIcon = 70,  // its two prizes, 70 and 71
    k_showWinningsText = 72,  // the profile's total over the shows reached
    k_showDrawer = 73,  // the selected show's details, a drawer the toggle opens and closes
    k_toggleLook = 74,  // the drawer toggle's look: open, closed or the latest show
    k_playGlowGroup = 75,  // shown and pulsing while the pointer is over the show panel's Play
    k_playGlow = 76,
    k_firstBadge = 77,  // the badge area's five badges, 77 to 81
    k_drawerBacking = 82,
    // The reveal of a new show: the highlight that grows over the drawer, and the new show's
    // four picture animations, 84 to 87.
    k_revealHighlight = 83,
    k_firstRevealPicture = 84,
    k_showHighScoreLabel = 88,  // the words before the selected show's high score
    k_keyedCount = 90,
};
constexpr std::int32_t k_showButtonCount = 20;
constexpr std::int32_t k_badgeCount = 5;
constexpr std::int32_t k_revealPictureCount = 4;

// Texts of folder 10.
constexpr std::int32_t k_textPlay = 144;
constexpr std::int32_t k_textMultiplayer = 145;
constexpr std::int32_t k_textOptions = 146;
constexpr std::int32_t k_textQuit = 147;
constexpr std::int32_t k_textTwoPlayers = 148;
constexpr std::int32_t k_textThreePlayers = 149;
constexpr std::int32_t k_textBack = 150;
constexpr std::int32_t k_textDefaultName = 151;  // a word that a number follows
constexpr std::int32_t k_textMainTitle = 152;
constexpr std::int32_t k_textShowTitle = 153;
constexpr std::int32_t k_textProfileTitle = 154;
constexpr std::int32_t k_textPlayerCount = 155;
constexpr std::int32_t k_textResume = 156;
constexpr std::int32_t k_textContinue = 157;
constexpr std::int32_t k_textEditAvatar = 158;
constexpr std::int32_t k_textProfiles = 159;
constexpr std::int32_t k_textDone = 160;
constexpr std::int32_t k_textBackToMenu = 161;
constexpr std::int32_t k_textPlayShow = 162;
constexpr std::int32_t k_textPrizes = 163;
constexpr std::int32_t k_textFirstPlayer = 164;  // the captions for players 1, 2 and 3
constexpr std::int32_t k_textEmptyName = 167;
constexpr std::int32_t k_textNameTaken = 168;
constexpr std::int32_t k_textDeleteQuestion = 169;
constexpr std::int32_t k_textShow = 170;  // "SHOW", before the show's number
constexpr std::int32_t k_textHighScore = 171;  // the high score's label
constexpr std::int32_t k_textHideNotice = 172;

// Pictures of folder 10.
constexpr std::int32_t k_previewBackdropImage = 3868;
constexpr std::int32_t k_decorationImage = 3869;  // two: left and right
constexpr std::int32_t k_defaultIcon = 3871;  // the icon when a name has none
constexpr std::int32_t k_spinnerFrames = 3872;  // eight, 3872 to 3879
constexpr std::int32_t k_spinnerFrameCount = 8;
constexpr std::int32_t k_defaultPrizeImage = 3880;  // a prize without an icon of its own
constexpr std::int32_t k_firstShowPicture = 3881;  // the twenty shows' pictures, 3881 to 3900
constexpr std::int32_t k_toggleOpenImage = 3901;  // the drawer toggle's three looks
constexpr std::int32_t k_toggleClosedImage = 3902;
constexpr std::int32_t k_toggleLatestImage = 3903;
constexpr std::int32_t k_playGlowImage = 3904;
constexpr std::int32_t k_badgeImage = 3905;
constexpr std::int32_t k_drawerImage = 3906;  // the drawer's backing
// The reveal: the highlight's look while it grows, its frame animation (eight frames) and its
// look as it shrinks back; the frames of the four picture animations, six each in animation
// order; the reveal's eight sounds (grow, sparkle, shrink, drawer, then one per animation); the
// help bubble's text.
constexpr std::int32_t k_highlightImage = 3907;
constexpr std::int32_t k_sparkleFrames = 3908;  // eight, 3908 to 3915
constexpr std::int32_t k_sparkleFrameCount = 8;
constexpr std::int32_t k_highlightEndImage = 3916;
constexpr std::int32_t k_revealFrames = 3917;  // twenty-four, 3917 to 3940
constexpr std::int32_t k_revealFramesPerPicture = 6;
constexpr std::int32_t k_revealSounds = 3941;  // eight, 3941 to 3948
constexpr std::int32_t k_revealSoundCount = 8;
constexpr std::int32_t k_textRevealHelp = 3949;
// The show buttons' looks, normal and chosen: for the buttons of the top three rows, then for
// those of the bottom row.
constexpr std::int32_t k_showButtonLook = 3950;
constexpr std::int32_t k_showButtonChosenLook = 3951;
constexpr std::int32_t k_bottomShowButtonLook = 3952;
constexpr std::int32_t k_bottomShowButtonChosenLook = 3953;

}  // namespace layouts::mainmenu

namespace layouts::showintro {

constexpr std::int32_t k_folder = 14;

// Keyed objects of folder 14.
enum Keyed : std::int32_t {
    k_hostPicture = 0,
    k_sidePicture = 1,
    k_introGroup = 2,  // holds the panels
    k_firstRevealPanel = 3,  // four, 3 to 6
    k_closingPanel = 7,
    k_backdrop = 8,
};
constexpr std::int32_t k_revealPanelCount = 4;

// Objects of folder 14.
constexpr std::int32_t k_backdropImage = 7197;
// The seven frame animations in this order: host intro, host loop, host closing, side loop,
// side 2, side 3, side 4.
constexpr std::int32_t k_firstAnimation = 7198;
constexpr std::int32_t k_animationCount = 7;
constexpr std::int32_t k_firstPanelImage = 7205;  // the four reveal panels, then the closing panel
constexpr std::int32_t k_firstLine = 7210;  // six host lines
constexpr std::int32_t k_lineCount = 6;
constexpr std::int32_t k_firstEffect = 7216;  // three effect sounds
constexpr std::int32_t k_effectCount = 3;

}  // namespace layouts::showintro
