/*
 * Describes screen-file folders as constant rows and answers lookups on them. A row borrows spans
 * over the arrays above it, and what those arrays leave out falls back to a default: an image, for
 * widgets and objects alike. catalogueFolder finds a row by folder number; idTable, languageTable
 * and keyTable then unfold its ranges and keyed count into flat lists. The audio and icon name
 * tables are built on first use and kept for the rest of the run, which keeps the returned spans
 * valid.
 */
#include "LayoutCatalogue.h"

#include "IconNames.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace layouts {
namespace {

using Ops = const char* const[];

// ---- folder 2: notice screen
constexpr IdRange k_ids2[] = {{7432, 7433}};

// ---- folder 3: timeout screen
constexpr IdRange k_ids3[] = {{7192, 7193}};

// ---- folder 4: logo screen
constexpr IdRange k_ids4[] = {{3236, 3237}};

// ---- folder 5: game screen
constexpr const char* k_sets5[] = {"AnswerAudioSet", "QuestionAudioSet", "GameScreenAssets"};
// Both ends of a range belong to it, so these are 58 + 468 = 526 ids. With the 201 keyed objects
// that makes the 727 in the folder's row, so a wider range needs a new total there too.
constexpr IdRange k_ids5[] = {{1, 58}, {6710, 7177}};
// kindOf answers Text for these ids before it looks at k_kinds5, so the kinds list has no entry
// for them.
constexpr IdRange k_lang5[] = {{1, 58}};
// The position in this list is the keyed index: entry 0 is k_stopButton and entry 13 k_spinButton.
// Inserting a name in the middle would move each later name to another button.
constexpr Ops k_buttons5 = {"onStopClicked",    "onBoardOptionAClicked", "onAnswer0Clicked",      "onAnswer1Clicked",
                            "onAnswer2Clicked", "onAnswer3Clicked",      "onBoardOptionBClicked", "openPauseMenu",
                            "onOptionsClicked", "onPassClicked",         "closePauseMenu",        "askQuitShow",
                            "onSkipClicked",    "onSpinClicked"};
// Among these, 2, 100, 118, 144 and 163 are the first indexes of runs: the answer buttons, the
// squares' highlights, contents and frames, and the neighbour options.
constexpr std::int32_t k_groups5[] = {2, 89, 100, 118, 144, 163};
// The host's caption (70), the reveal's text (24), the countdown's number (76) and the results'
// texts are labels; the show's panels are groups that hold their buttons; the arm's holder (14)
// and the reveal's two bursts (167, 168) are groups that turn.
constexpr KeyedWidget k_widgets5[] = {{14, k_hashGroup},
                                      {24, k_hashText},
                                      {66, k_hashText},
                                      {67, k_hashText},
                                      {68, k_hashText},
                                      {70, k_hashText},
                                      {71, k_hashText},
                                      {72, k_hashText},
                                      {76, k_hashText},
                                      {77, k_hashText},
                                      {79, k_hashText},
                                      {80, k_hashText},
                                      {83, k_hashText},
                                      {84, k_hashText},
                                      {85, k_hashText},
                                      {143, k_hashGroup},
                                      {167, k_hashGroup},
                                      {168, k_hashGroup},
                                      {179, k_hashMenuAvatarScene},
                                      {176, k_hashGroup},
                                      {181, k_hashBigBoard},
                                      {182, k_hashGroup},
                                      {183, k_hashButton},
                                      {184, k_hashButton},
                                      {186, k_hashGroup},
                                      {187, k_hashGroup},
                                      {189, k_hashMenuAvatarScene},
                                      {190, k_hashMenuAvatarScene},
                                      {192, k_hashGroup},
                                      {195, k_hashGroup},
                                      {200, k_hashStageScene}};
// The host's lines, the computers' chatter and stop shouts, the effects, the backgrounds, and
// the grumkin clips (movies) with their sounds.
constexpr KindRange k_kinds5[] = {{{6723, 6726}, ObjectKind::Sound},
                                  {{6732, 6737}, ObjectKind::Sound},
                                  {{6739, 6739}, ObjectKind::Sound},
                                  {{6741, 6741}, ObjectKind::Sound},
                                  {{6745, 6749}, ObjectKind::Sound},
                                  {{6759, 6764}, ObjectKind::Sound},
                                  {{6768, 6779}, ObjectKind::Video},  // the arm's twelve movies of frames
                                  {{6782, 6783}, ObjectKind::Sound},
                                  {{6785, 6785}, ObjectKind::Sound},
                                  {{6787, 6795}, ObjectKind::Sound},
                                  {{6798, 6798}, ObjectKind::Sound},
                                  {{6802, 6803}, ObjectKind::Music},  // the round and last-spin music
                                  {{6804, 6816}, ObjectKind::Sound},
                                  {{6818, 6818}, ObjectKind::Sound},
                                  {{6821, 6832}, ObjectKind::Sound},
                                  {{6833, 6850}, ObjectKind::Sound},
                                  {{6851, 6868}, ObjectKind::Sound},
                                  {{6869, 6897}, ObjectKind::Sound},
                                  {{6917, 6917}, ObjectKind::Sound},  // the spins effect
                                  {{6945, 6945}, ObjectKind::Sound},
                                  {{6950, 6953}, ObjectKind::Sound},
                                  {{6955, 6958}, ObjectKind::Sound},
                                  {{6964, 6967}, ObjectKind::Sound},
                                  {{6969, 6980}, ObjectKind::Sound},
                                  {{6984, 6987}, ObjectKind::Sound},
                                  {{6989, 7011}, ObjectKind::Sound},
                                  {{7013, 7017}, ObjectKind::Sound},
                                  {{7029, 7031}, ObjectKind::Sound},
                                  {{7033, 7044}, ObjectKind::Sound},
                                  {{7047, 7047}, ObjectKind::Sound},
                                  {{7048, 7051}, ObjectKind::ButtonSkin},  // the answer buttons' four looks
                                  {{7057, 7057}, ObjectKind::Video},  // the reveal's sparkle
                                  {{7067, 7125}, ObjectKind::Sound},  // the clips' sounds, the grumkin lines
                                  {{7126, 7174}, ObjectKind::Video},  // the grumkin clips
                                  // The question pool, and the two fonts of the results.
                                  {{6959, 6959}, ObjectKind::Raw},
                                  {{7020, 7020}, ObjectKind::Font},
                                  {{7022, 7022}, ObjectKind::Font}};

// ---- folder 6: shared texts
constexpr IdRange k_ids6[] = {{59, 125}, {7219, 7431}};
// Ids 62 to 81 are left out. They are texts but not language objects, so k_kinds6 has to name them
// as Text or kindOf would call them images.
constexpr IdRange k_lang6[] = {{59, 61}, {82, 125}};
// The shared sounds: the human's two answer sounds, the two press sounds of a spin and the spin's
// start (7396 to 7400).
constexpr KindRange k_kinds6[] = {
    {{62, 81}, ObjectKind::Text}, {{7396, 7400}, ObjectKind::Sound}, {{7413, 7413}, ObjectKind::ButtonSkin}};

// ---- folder 7: profile menu
constexpr const char* k_sets7[] = {"ProfileMenuAssets", "HeadIconSet", "ClothingIconSet"};
// 17 + 11 = 28 ids, and with the 58 keyed objects the row's total of 86. The row has no kinds
// list, so the eleven objects of the second range are images.
constexpr IdRange k_ids7[] = {{126, 142}, {3963, 3973}};
constexpr IdRange k_lang7[] = {{126, 142}};
// Twenty-three names take the keyed indexes 0 to 22, which is why the widget list below starts at
// 23.
constexpr Ops k_buttons7 = {"onIconKeyTemplateClicked",
                            "onLetterKeyTemplateClicked",
                            "onSpaceKeyTemplateClicked",
                            "onFirstAttitudeClicked",
                            "onSecondAttitudeClicked",
                            "onThirdAttitudeClicked",
                            "onFourthAttitudeClicked",
                            "nextStep",
                            "previousStep",
                            "onNewProfile",
                            "onDeleteProfile",
                            "onEntryTemplateClicked",
                            "onConfirmPlayer",
                            "onPreviousPlayer",
                            "showFirstTab",
                            "showSecondTab",
                            "confirmName",
                            "onHairTabClicked",
                            "onEyewearTabClicked",
                            "onTopTabClicked",
                            "onBottomTabClicked",
                            "onFootwearTabClicked",
                            "onBonusTabClicked"};
// 3 is the first of the four attitude buttons and 17 the first of the six tab buttons from hair to
// bonus.
constexpr std::int32_t k_groups7[] = {3, 17, 43};
// Indexes 32 to 48 are not listed and lie past the buttons, so widgetHash gives them the row's
// default, the image.
constexpr KeyedWidget k_widgets7[] = {{23, k_hashPlaceholder}, {24, k_hashPlaceholder}, {25, k_hashPlaceholder},
                                      {26, k_hashPlaceholder}, {27, k_hashPlaceholder}, {28, k_hashPlaceholder},
                                      {29, k_hashPlaceholder}, {30, k_hashTextEntry},   {31, k_hashText},
                                      {49, k_hashKeyboard},    {50, k_hashGroup},       {51, k_hashGroup},
                                      {52, k_hashGroup},       {53, k_hashGroup},       {54, k_hashPlaceholder},
                                      {55, k_hashMenuList},    {56, k_hashGroup},       {57, k_hashGroup}};

// ---- folder 8: loading screen
constexpr const char* k_sets8[] = {"SharedTextSet"};
constexpr IdRange k_ids8[] = {{143, 143}, {3212, 3222}};
constexpr IdRange k_lang8[] = {{143, 143}};
// 3222 is the folder's one id outside both this range and the language range, so it stays an
// image.
constexpr KindRange k_kinds8[] = {{{3212, 3221}, ObjectKind::Video}};  // the ten loading animations

// ---- folder 9: profile-menu assets
constexpr IdRange k_ids9[] = {{407, 475}};

// ---- folder 10: main menu
constexpr IdRange k_ids10[] = {{144, 172}, {3868, 3962}};
constexpr IdRange k_lang10[] = {{144, 172}};
// Eighteen names, keyed 0 to 17. The show buttons at 46 to 65 lie past them and so need their own
// k_hashButton entries below.
constexpr Ops k_buttons10 = {"onProfileMenuBack",
                             "onProfiles",
                             "onPlayerCountBack",
                             "onQuit",
                             "onEditorDone",
                             "onMultiplayer",
                             "onHideNotice",
                             "onOptions",
                             "onTwoPlayers",
                             "onThreePlayers",
                             "onShowPanelBack",
                             "onTogglePrizeView",
                             "onUnusedButton",
                             "onPlaySelectedShow",
                             "onPlay",
                             "onEditAvatar",
                             "onResumeBack",
                             "onContinueSavedShow"};
// Panels and decorations are groups, the captions and the profile's name and money texts; the
// 3D preview; the twenty show buttons.
constexpr KeyedWidget k_widgets10[] = {{18, k_hashGroup},  {19, k_hashGroup},  {20, k_hashGroup},
                                       {21, k_hashGroup},  {22, k_hashGroup},  {23, k_hashGroup},
                                       {24, k_hashGroup},  {25, k_hashGroup},  {26, k_hashMenuAvatarScene},
                                       {28, k_hashGroup},  {29, k_hashGroup},  {30, k_hashGroup},
                                       {31, k_hashText},   {32, k_hashGroup},  {33, k_hashText},
                                       {34, k_hashText},   {35, k_hashText},   {36, k_hashText},
                                       {37, k_hashText},   {38, k_hashText},   {39, k_hashText},
                                       {40, k_hashText},   {43, k_hashGroup},  {45, k_hashText},
                                       {46, k_hashButton}, {47, k_hashButton}, {48, k_hashButton},
                                       {49, k_hashButton}, {50, k_hashButton}, {51, k_hashButton},
                                       {52, k_hashButton}, {53, k_hashButton}, {54, k_hashButton},
                                       {55, k_hashButton}, {56, k_hashButton}, {57, k_hashButton},
                                       {58, k_hashButton}, {59, k_hashButton}, {60, k_hashButton},
                                       {61, k_hashButton}, {62, k_hashButton}, {63, k_hashButton},
                                       {64, k_hashButton}, {65, k_hashButton}, {66, k_hashText},
                                       {67, k_hashText},   {69, k_hashText},   {72, k_hashText},
                                       {73, k_hashGroup},  {75, k_hashGroup},  {88, k_hashText}};
// The reveal's sounds and its help text; the show buttons' four looks.
constexpr KindRange k_kinds10[] = {
    {{3941, 3948}, ObjectKind::Sound}, {{3949, 3949}, ObjectKind::Text}, {{3950, 3953}, ObjectKind::ButtonSkin}};

// ---- folder 11: head icons
constexpr IdRange k_ids11[] = {{3238, 3522}};

// ---- folder 12: message box
constexpr const char* k_sets12[] = {"SharedTextSet"};
constexpr IdRange k_ids12[] = {{173, 216}, {3223, 3235}};
constexpr IdRange k_lang12[] = {{173, 216}};
// These take keyed 0 and 1. Of the other eight indexes, 5, 7 and 8 are absent from the widget list
// and become images.
constexpr Ops k_buttons12 = {"onPopupCancelClicked", "onPopupConfirmClicked"};
constexpr KeyedWidget k_widgets12[] = {
    {2, k_hashPlaceholder}, {3, k_hashTextEntry}, {4, k_hashText}, {6, k_hashText}, {9, k_hashGroup}};
constexpr KindRange k_kinds12[] = {{{3232, 3232}, ObjectKind::ButtonSkin}};

// ---- folder 14: show intro
constexpr IdRange k_ids14[] = {{7197, 7218}};
constexpr std::int32_t k_groups14[] = {2};
// The row has no button names, so keyed 2 is the only one of the nine indexes that is not an
// image.
constexpr KeyedWidget k_widgets14[] = {{2, k_hashGroup}};
// The seven animations are movies of their frames; the host's six lines and the three effect
// sounds.
constexpr KindRange k_kinds14[] = {{{7198, 7204}, ObjectKind::Video}, {{7210, 7218}, ObjectKind::Sound}};

// ---- folder 15: title screen
constexpr IdRange k_ids15[] = {{7178, 7179}};

// ---- folder 16: intro-movie assets: the movie, its sound track and one picture
constexpr IdRange k_ids16[] = {{7180, 7182}};
// The picture, 7182, has no entry because Image is what kindOf gives an unlisted id.
constexpr KindRange k_kinds16[] = {{{7180, 7180}, ObjectKind::Video}, {{7181, 7181}, ObjectKind::Sound}};

// ---- folder 17: options overlay
constexpr IdRange k_ids17[] = {{217, 406}, {7183, 7191}};
constexpr IdRange k_lang17[] = {{217, 406}};
// Entry 7, the full-screen box, also appears in k_widgets17 as a check box. Its name has to stay
// here, since removing it would shift the two thumbs after it, while the widget list settles its
// type.
constexpr Ops k_buttons17 = {"onFirstSpareClicked",  "onSecondSpareClicked",   "onThirdSpareClicked",
                             "onCreditsBackClicked", "onMusicThumbClicked",    "onCreditsClicked",
                             "onOptionsDoneClicked", "onFullScreenBoxClicked", "onEffectsThumbClicked",
                             "onVoiceThumbClicked"};
// The panel's title (20) and the labels of its rows (21, 22, 23) and of the check box (24) are
// text labels; the places the panel's parts take (10 to 13, 16, 17) are plain objects.
constexpr KeyedWidget k_widgets17[] = {
    {7, k_hashCheckBox}, {14, k_hashPlaceholder}, {15, k_hashPlaceholder}, {18, k_hashText},
    {19, k_hashText},    {20, k_hashText},        {21, k_hashText},        {22, k_hashText},
    {23, k_hashText},    {24, k_hashText},        {25, k_hashText},        {26, k_hashText},
    {29, k_hashText},    {48, k_hashGroup},       {50, k_hashGroup},       {52, k_hashCredits}};
constexpr KindRange k_kinds17[] = {{{7188, 7189}, ObjectKind::ButtonSkin}};

// ---- folder 18: game-screen assets
constexpr IdRange k_ids18[] = {{3523, 3526}};
// The results' animations (loser, winner, winner's second) are movies of their frames.
constexpr KindRange k_kinds18[] = {{{3524, 3526}, ObjectKind::Video}};

// ---- folder 19: opening movie: the movie, its sound track and one picture
constexpr IdRange k_ids19[] = {{7194, 7196}};
constexpr KindRange k_kinds19[] = {{{7194, 7194}, ObjectKind::Video}, {{7195, 7195}, ObjectKind::Sound}};

// ---- folder 20: clothing icons
constexpr IdRange k_ids20[] = {{3527, 3867}};

// Turns a whole array into a span whose length comes from the array's type, so a button or widget
// list can grow with no count to update. The span only points at the array, which must outlive it;
// the arrays used here have static storage. Rows without a list use {} because C++ has no
// zero-length arrays.
template <typename T, std::size_t N>
constexpr std::span<const T> all(const T (&array)[N]) {
    return std::span<const T>(array, N);
}

// Values are positional, so each must keep its place. The number before the naming function is ids
// plus keyed objects: folder 4 has 2 + 2 = 4, folder 10 has 29 + 95 ids and 90 keyed objects for
// 214. Folders 1 and 13 list no ids and rely on their naming functions. The ranges of different
// folders do not overlap; between them they leave 476 to 3211 and 3974 to 6709 unclaimed, 2736 ids
// each, the same number as k_voicedCount.
const FolderCatalogue k_catalogue[] = {
    {1, "AnswerAudioSet", Family::AssetSet, nullptr, {}, {}, {}, 0, {}, {}, k_hashImage, {}, {}, 0, answerAudioNames},
    {2,
     "NoticeScreenLayout",
     Family::ScreenLayout,
     "FScreen",
     {},
     all(k_ids2),
     {},
     1,
     {},
     {},
     k_hashImage,
     {},
     {},
     3,
     nullptr},
    {3,
     "TimeoutScreenLayout",
     Family::ScreenLayout,
     "FScreen",
     {},
     all(k_ids3),
     {},
     1,
     {},
     {},
     k_hashImage,
     {},
     {},
     3,
     nullptr},
    {4,
     "LogoScreenLayout",
     Family::ScreenLayout,
     "FScreen",
     {},
     all(k_ids4),
     {},
     2,
     {},
     {},
     k_hashImage,
     {},
     {},
     4,
     nullptr},
    {5, "GameScreenLayout", Family::ScreenLayout, "InteractiveScreen", all(k_sets5), all(k_ids5), all(k_lang5), 201,
     all(k_buttons5), all(k_groups5), k_hashImage, all(k_widgets5), all(k_kinds5), 727, nullptr},
    {6,
     "SharedTextSet",
     Family::AssetSet,
     nullptr,
     {},
     all(k_ids6),
     all(k_lang6),
     0,
     {},
     {},
     k_hashImage,
     {},
     all(k_kinds6),
     280,
     sharedTextNames},
    {7,
     "ProfileMenuLayout",
     Family::ScreenLayout,
     "InteractiveScreen",
     all(k_sets7),
     all(k_ids7),
     all(k_lang7),
     58,
     all(k_buttons7),
     all(k_groups7),
     k_hashImage,
     all(k_widgets7),
     {},
     86,
     nullptr},
    {8,
     "LoadingScreenLayout",
     Family::ScreenLayout,
     "FScreen",
     all(k_sets8),
     all(k_ids8),
     all(k_lang8),
     2,
     {},
     {},
     k_hashImage,
     {},
     all(k_kinds8),
     14,
     nullptr},
    {9,
     "ProfileMenuAssets",
     Family::AssetSet,
     nullptr,
     {},
     all(k_ids9),
     {},
     0,
     {},
     {},
     k_hashImage,
     {},
     {},
     69,
     nullptr},
    {10,
     "MainMenuLayout",
     Family::ScreenLayout,
     "ProfileMenuScreen",
     {},
     all(k_ids10),
     all(k_lang10),
     90,
     all(k_buttons10),
     {},
     k_hashImage,
     all(k_widgets10),
     all(k_kinds10),
     214,
     nullptr},
    {11,
     "HeadIconSet",
     Family::AssetSet,
     nullptr,
     {},
     all(k_ids11),
     {},
     0,
     {},
     {},
     k_hashImage,
     {},
     {},
     285,
     headIconNames},
    {12,
     "MessageBoxLayout",
     Family::ScreenLayout,
     "FScreen",
     all(k_sets12),
     all(k_ids12),
     all(k_lang12),
     10,
     all(k_buttons12),
     {},
     k_hashImage,
     all(k_widgets12),
     all(k_kinds12),
     67,
     nullptr},
    {13,
     "QuestionAudioSet",
     Family::AssetSet,
     nullptr,
     {},
     {},
     {},
     0,
     {},
     {},
     k_hashImage,
     {},
     {},
     0,
     questionAudioNames},
    {14,
     "ShowIntroLayout",
     Family::ScreenLayout,
     "InteractiveScreen",
     {},
     all(k_ids14),
     {},
     9,
     {},
     all(k_groups14),
     k_hashImage,
     all(k_widgets14),
     all(k_kinds14),
     31,
     nullptr},
    {15,
     "TitleScreenLayout",
     Family::ScreenLayout,
     "InteractiveScreen",
     {},
     all(k_ids15),
     {},
     1,
     {},
     {},
     k_hashImage,
     {},
     {},
     3,
     nullptr},
    {16,
     "IntroMovieAssets",
     Family::AssetSet,
     nullptr,
     {},
     all(k_ids16),
     {},
     0,
     {},
     {},
     k_hashImage,
     {},
     all(k_kinds16),
     3,
     nullptr},
    {17,
     "OptionsMenuLayout",
     Family::ScreenLayout,
     "MessageQueueScreen",
     {},
     all(k_ids17),
     all(k_lang17),
     55,
     all(k_buttons17),
     {},
     k_hashImage,
     all(k_widgets17),
     all(k_kinds17),
     254,
     nullptr},
    {18,
     "GameScreenAssets",
     Family::AssetSet,
     nullptr,
     {},
     all(k_ids18),
     {},
     0,
     {},
     {},
     k_hashImage,
     {},
     all(k_kinds18),
     4,
     nullptr},
    {19,
     "OpeningMovieLayout",
     Family::ScreenLayout,
     "FScreen",
     {},
     all(k_ids19),
     {},
     0,
     {},
     {},
     k_hashImage,
     {},
     all(k_kinds19),
     3,
     nullptr},
    {20,
     "ClothingIconSet",
     Family::AssetSet,
     nullptr,
     {},
     all(k_ids20),
     {},
     0,
     {},
     {},
     k_hashImage,
     {},
     {},
     341,
     clothingIconNames},
    {900, "IntroMovieFolder", Family::Empty, nullptr, {}, {}, {}, 0, {}, {}, k_hashImage, {}, {}, 0, nullptr},
    {901, "TitleFolder", Family::Empty, nullptr, {}, {}, {}, 0, {}, {}, k_hashImage, {}, {}, 0, nullptr},
};

// Must stay in ascending order: voicedQuestionNumbers searches it by halving, and a number out of
// place could be missed and so taken as voiced.
constexpr std::int32_t k_unvoiced[] = {
    7,    34,   36,   39,   42,   124,  132,  146,  158,  180,  252,  265,  286,  302,  322,  325,  329,
    332,  345,  396,  457,  474,  481,  519,  571,  573,  600,  604,  717,  754,  840,  860,  862,  863,
    866,  869,  880,  897,  904,  909,  925,  954,  971,  982,  1059, 1108, 1122, 1124, 1159, 1185, 1201,
    1203, 1219, 1270, 1348, 1349, 1405, 1409, 1470, 1591, 1719, 1789, 1790, 1795, 1803, 1807, 1824, 1848,
    1883, 1952, 1961, 1965, 1977, 2027, 2028, 2067, 2086, 2119, 2148, 2158, 2174, 2202, 2208, 2212, 2331,
    2348, 2363, 2442, 2485, 2487, 2520, 2566, 2584, 2637, 2691, 2726, 2775, 2805, 2815, 2818, 2832, 2837};
// The highest number tried. A question added past it needs this raised, and k_voicedCount too if
// it is voiced.
constexpr std::int32_t k_lastQuestionNumber = 2838;
// 2838 numbers less the 102 in k_unvoiced.
constexpr std::size_t k_voicedCount = 2736;

// The numeric marker, then one row per voiced question in byte-wise order of its decimal
// text, ids counting up from `firstId`.
std::vector<NameTableRow> buildAudioTable(std::int32_t firstId, std::vector<std::string>& texts) {
    const std::span<const std::int32_t> numbers = voicedQuestionNumbers();
    texts.clear();
    texts.reserve(numbers.size());
    for (std::int32_t n : numbers) texts.push_back(std::to_string(n));
    // Sorted as text, not by value: 1, 10, 100, 1000, 1001. So question 1 gets firstId, question
    // 10 gets firstId + 1, and question 2 comes only at firstId + 1077, after the voiced numbers
    // that begin with 1. The ids depend on this order, so a numeric sort would pair questions with
    // other clips.
    std::sort(texts.begin(), texts.end());
    std::vector<NameTableRow> rows;
    rows.reserve(texts.size() + 1);
    // This row has no name, so a search by name has to allow for a null one. It also shifts the
    // table by one: the clip firstId + i is in row i + 1.
    rows.push_back({nullptr, -1});
    // The pointers are taken only now that the strings have stopped moving. Each c_str() points
    // into texts, so sorting or growing that vector later would leave rows with wrong or dangling
    // names. The caller must keep texts alive and unchanged for as long as it uses the rows.
    for (std::size_t i = 0; i < texts.size(); ++i)
        rows.push_back({texts[i].c_str(), firstId + static_cast<std::int32_t>(i)});
    return rows;
}

// These twenty ids are the ones k_lang6 skips. Unlike the audio tables, this one has no marker in
// front, so row 0 is already a named text.
constexpr NameTableRow k_sharedTextRows[] = {
    {"Bio_Beliefs", 62},      {"Bio_Biters", 63},      {"Bio_BoardCrack", 64}, {"Bio_Collectors", 65},
    {"Bio_CouchPotato", 66},  {"Bio_DanceNumber", 67}, {"Bio_Evil", 68},       {"Bio_Greed", 69},
    {"Bio_HighSchool", 70},   {"Bio_MeetPeople", 71},  {"Bio_Military", 72},   {"Bio_NoSleep", 73},
    {"Bio_OneHitWonder", 74}, {"Bio_Outrun", 75},      {"Bio_SmartOne", 76},   {"Bio_SportsFans", 77},
    {"Bio_TooMuch", 78},      {"Bio_Twins", 79},       {"Bio_VenusMars", 80},  {"Bio_WrongSide", 81}};

// Row i joins names[i] to firstId + i, so the order of the name array decides which icon a name
// means. A name inserted in the middle would shift the ids of those after it.
std::vector<NameTableRow> iconRows(const char* const* names, int count, std::int32_t firstId) {
    std::vector<NameTableRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) rows.push_back({names[i], firstId + i});
    return rows;
}

// Checks range after range, so the ranges need no particular order. An empty list gives false.
bool inRanges(std::span<const IdRange> ranges, std::int32_t id) {
    return std::any_of(ranges.begin(), ranges.end(), [id](const IdRange& r) { return r.contains(id); });
}

// Keeps the order of the ranges and does not drop repeats, so the ranges of one folder must not
// overlap. Position and id part at each gap: folder 8 gives 143, 3212, 3213, which puts 3212 at
// position 1.
std::vector<std::int32_t> expand(std::span<const IdRange> ranges) {
    std::vector<std::int32_t> ids;
    for (const IdRange& r : ranges)
        for (std::int32_t id = r.first; id <= r.last; ++id) ids.push_back(id);
    return ids;
}

}  // namespace

// Keyed objects are not part of this sum; keyedCount holds their number.
std::int32_t FolderCatalogue::idCount() const {
    std::int32_t n = 0;
    for (const IdRange& r : ids) n += r.count();
    return n;
}

// False for each id when the folder has no ranges. That is so for folders 1 and 13, although their
// naming functions list clip ids.
bool FolderCatalogue::holdsId(std::int32_t id) const { return inRanges(ids, id); }

// Narrower than asking kindOf for Text: 3949 in folder 10 and 62 to 81 in folder 6 are Text there
// but false here.
bool FolderCatalogue::isLanguageObject(std::int32_t id) const { return inRanges(languageIds, id); }

// Tries the language ranges, then the first matching kinds entry, then settles on Image. In folder
// 10, 150 is Text, 3945 is Sound and 3900 is Image. An id of another folder also ends as Image, so
// membership is a question for holdsId.
ObjectKind FolderCatalogue::kindOf(std::int32_t id) const {
    if (isLanguageObject(id)) return ObjectKind::Text;
    for (const KindRange& k : kinds)
        if (k.ids.contains(id)) return k.kind;
    return ObjectKind::Image;
}

// In folder 17, keyed 7 is a check box from the list, keyed 4 a button because it is below the ten
// names, and keyed 10 the default image. The index is not compared with keyedCount.
std::uint32_t FolderCatalogue::widgetHash(std::int32_t keyedIndex) const {
    // A listed type wins over the button default: a check box is one of the buttons.
    for (const KeyedWidget& w : widgets)
        if (w.index == keyedIndex) return w.typeHash;
    // Button names fill the lowest indexes without a gap, so one comparison is enough. A button
    // higher up, such as 183 in folder 5, has to be listed as a widget.
    if (keyedIndex < buttonCount()) return k_hashButton;
    return defaultWidget;
}

std::span<const FolderCatalogue> folderCatalogue() { return all(k_catalogue); }

// Compares folder numbers instead of indexing, because the two differ: folder 20 is at position 19
// and folder 900 at position 20. An unknown number throws, so a returned reference is always a row
// of the static table and stays valid for the whole run.
const FolderCatalogue& catalogueFolder(std::int32_t folder) {
    for (const FolderCatalogue& entry : k_catalogue)
        if (entry.folder == folder) return entry;
    throw std::out_of_range("no screen-file folder " + std::to_string(folder) + " in the layout catalogue");
}

// In folder 5, position 57 holds id 58 and position 58 holds id 6710.
std::vector<std::int32_t> idTable(const FolderCatalogue& entry) { return expand(entry.ids); }

// Folder 6 gives 59 to 61 and then 82 to 125, 47 ids in all. A folder without language ranges
// gives an empty list.
std::vector<std::int32_t> languageTable(const FolderCatalogue& entry) { return expand(entry.languageIds); }

// Packs folder and index into one number: folder 5 with index 14 becomes 0x4005000E. The index has
// the low 16 bits and must stay below 65536, since 65536 in folder 5 would give the same key as
// index 0 in folder 6. Casting before the shift keeps the arithmetic unsigned.
std::uint32_t objectKey(std::int32_t folder, std::int32_t index) {
    return 0x40000000u + (static_cast<std::uint32_t>(folder) << 16) + static_cast<std::uint32_t>(index);
}

// Key j sits at position j, so a keyed index can be used on this table directly. A keyedCount of 0
// gives an empty table.
std::vector<std::uint32_t> keyTable(const FolderCatalogue& entry) {
    std::vector<std::uint32_t> keys;
    for (std::int32_t j = 0; j < entry.keyedCount; ++j) keys.push_back(objectKey(entry.folder, j));
    return keys;
}

// Ascending, with the unvoiced numbers left out, so 6 is followed by 8. Both audio tables start
// from this list, which gives them the same questions.
std::span<const std::int32_t> voicedQuestionNumbers() {
    // The language runs this initialiser once, even when several threads make the first call
    // together.
    static const std::vector<std::int32_t> numbers = [] {
        std::vector<std::int32_t> out;
        for (std::int32_t n = 1; n <= k_lastQuestionNumber; ++n)
            if (!std::binary_search(std::begin(k_unvoiced), std::end(k_unvoiced), n)) out.push_back(n);
        return out;
    }();
    // Ties the three constants together at compile time, so a change to the unvoiced list without
    // a matching count does not build. It compares counts only; the order of the list is not
    // checked.
    static_assert(k_lastQuestionNumber - std::size(k_unvoiced) == k_voicedCount);
    return numbers;
}

std::span<const NameTableRow> answerAudioNames() {
    // Static, and declared before the rows because they point into these strings: the strings are
    // constructed first and destroyed last.
    static std::vector<std::string> texts;
    static const std::vector<NameTableRow> rows = buildAudioTable(k_firstAnswerClipId, texts);
    return rows;
}

// The numbers and their order are those of the answer table, so a question's clip id is its
// answer's clip id plus k_questionClipOffset. It keeps a set of strings of its own for its rows to
// point into.
std::span<const NameTableRow> questionAudioNames() {
    static std::vector<std::string> texts;
    static const std::vector<NameTableRow> rows = buildAudioTable(k_firstAnswerClipId + k_questionClipOffset, texts);
    return rows;
}

// The rows are compile-time constants, so unlike the other name tables nothing is built on the
// first call.
std::span<const NameTableRow> sharedTextNames() { return all(k_sharedTextRows); }

std::span<const NameTableRow> headIconNames() {
    // 3238 is the start of k_ids11, and 3238 + 285 - 1 = 3522 is its end. The three values have to
    // change together.
    static const std::vector<NameTableRow> rows = iconRows(k_headIconNames, k_headIconCount, 3238);
    return rows;
}

std::span<const NameTableRow> clothingIconNames() {
    // Likewise 3527 + 341 - 1 = 3867, the end of k_ids20. One more icon would raise the count, the
    // end of the range and the total in the folder's row.
    static const std::vector<NameTableRow> rows = iconRows(k_clothingIconNames, k_clothingIconCount, 3527);
    return rows;
}

}  // namespace layouts
