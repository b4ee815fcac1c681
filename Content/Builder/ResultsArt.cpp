#include "ResultsArt.h"

#include "GameScreenObjects.h"
#include "ResultAnimations.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace content::results {
namespace {

namespace gs = layouts::gamescreen;
namespace art = gs::results;
namespace assets = layouts::gamescreenassets;

constexpr int k_screenWidth = 800;
constexpr int k_stageHeight = 440;  // the stage view's height: the caption bar lies under it

// The results view (4:3) in the middle of the stage's part; the results animation frames it.
constexpr Box k_view{280, 84, 240, 180};
// A winner's panels flank the figure, each with its text under it.
constexpr Box k_winnerCards[2] = {{24, 84, 176, 184}, {600, 84, 176, 184}};
constexpr Box k_winnerTexts[2] = {{0, 272, 224, 40}, {576, 272, 224, 40}};
// The winnings land under the panels; the money rises under the figure.
constexpr Box k_winnings[2] = {{32, 286, 160, 104}, {608, 286, 160, 104}};
constexpr Box k_money{250, 292, 300, 96};
// The first loser panel (the featured contestant's) under the figure, the other two beside it.
constexpr Box k_loserPanels[3] = {{230, 284, 340, 100}, {12, 296, 200, 80}, {588, 296, 200, 80}};
// The replay and leave buttons under the caption bar, each with its label over it.
constexpr Box k_replay{150, 520, 220, 48};
constexpr Box k_leave{430, 520, 220, 48};

struct Placed {
    std::int32_t key;
    Box box;
    std::int32_t picture = 0;
};

Box centredOn(const Box& over, int width, int height) {
    return {over.x + (over.width - width) / 2, over.y + (over.height - height) / 2, width, height};
}

const std::vector<Placed>& places() {
    static const std::vector<Placed> table = [] {
        const ResultAnimationFormat first = resultAnimationFormat(assets::k_winnerAnimation);
        const ResultAnimationFormat second = resultAnimationFormat(assets::k_winnerSecondAnimation);
        std::vector<Placed> out = {
            {gs::k_resultsBackdrop, {0, 0, k_screenWidth, k_stageHeight}},
            // The highlight behind the figure: its halo, and its burst, which grows to half again
            // its size while it fades.
            {gs::k_resultsHighlight, centredOn(k_view, 520, 300), art::k_highlightGlowImage},
            {gs::k_resultsHighlightScale, centredOn(k_view, 352, 352), art::k_highlightBurstImage},
            // The results animation waits at the top, at its frames' size, until it slides.
            {gs::k_resultsAnimation, {(k_screenWidth - first.width) / 2, 0, first.width, first.height}},
            {gs::k_resultsCaption, {100, 22, 600, 52}},
            {gs::k_firstWinnerPanel, k_winnerCards[0], art::k_winnerCardImage},
            {gs::k_secondWinnerPanel, k_winnerCards[1], art::k_prizeCardImage},
            {gs::k_firstWinnerText, k_winnerTexts[0]},
            {gs::k_secondWinnerText, k_winnerTexts[1]},
            {gs::k_firstWinningsText, k_winnings[0]},
            {gs::k_secondWinningsText, k_winnings[1]},
            {gs::k_firstWinningsPicture, k_winnings[0], art::k_coinsImage},
            {gs::k_secondWinningsPicture, k_winnings[1], art::k_banknotesImage},
            {gs::k_moneyPicture, k_money, art::k_moneyPlaqueImage},
            {gs::k_moneyText, k_money},
            // The winner's fireworks burst over the top of the stage's part, round the figure.
            {gs::k_resultsSecondAnimation, {(k_screenWidth - second.width) / 2, 0, second.width, second.height}},
            {gs::k_replayButton, k_replay},
            {gs::k_replayLabel, k_replay},
            {gs::k_leaveResultsButton, k_leave},
            {gs::k_leaveLabel, k_leave},
            {gs::k_results3DView, k_view},
        };
        for (int l = 0; l < 3; ++l) {
            const std::int32_t card = l == 0 ? art::k_featuredScoreImage : art::k_scoreImage;
            out.push_back({gs::k_loserPanels[l][0], k_loserPanels[l], card});
            out.push_back({gs::k_loserPanels[l][1], k_loserPanels[l]});
        }
        return out;
    }();
    return table;
}

const Placed* placed(std::int32_t key) {
    for (const Placed& p : places())
        if (p.key == key) return &p;
    return nullptr;
}

}  // namespace

Box placeOf(std::int32_t key) {
    if (const Placed* p = placed(key)) return p->box;
    throw std::out_of_range("content builder: keyed object " + std::to_string(key) + " is not of the results");
}

std::int32_t pictureOf(std::int32_t key) {
    const Placed* p = placed(key);
    return p ? p->picture : 0;
}

std::optional<RgbaPicture> picture(const Painter& painter, std::int32_t id) {
    const Placed* shown = nullptr;
    for (const Placed& p : places())
        if (p.picture == id) shown = &p;
    if (!id || !shown) return std::nullopt;
    const int width = shown->box.width, height = shown->box.height;
    const Palette gold = paletteFor(0);
    switch (id) {
        case art::k_highlightGlowImage:
            return painter.halo(width, height, gold);
        case art::k_highlightBurstImage:
            return painter.burst(width, 18, gold);
        case art::k_winnerCardImage:
            return painter.awardCard(width, height, Painter::Emblem::Rosette, "WINNER");
        case art::k_prizeCardImage:
            return painter.awardCard(width, height, Painter::Emblem::Trophy, "PRIZE");
        case art::k_coinsImage:
            return painter.coinStacks(width, height);
        case art::k_banknotesImage:
            return painter.banknotes(width, height);
        case art::k_moneyPlaqueImage:
            return painter.plaque(width, height, "WINNINGS");
        case art::k_featuredScoreImage:
            return painter.scoreCard(width, height, paletteFor(1));
        case art::k_scoreImage:
            return painter.scoreCard(width, height, paletteFor(5));
        default:
            return std::nullopt;
    }
}

}  // namespace content::results
