// The show's effects: each one the show plays is a sound of its own, audible and short.
#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "Agnostic/Catalogue/SharedTextObjects.h"
#include "MediaFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <utility>

namespace {

namespace gs = layouts::gamescreen;

TEST(ShowSounds, EveryEffectOfTheShowIsASoundOfItsOwn) {
    const std::pair<std::int32_t, std::int32_t> effects[] = {
        {gs::k_folder, gs::boardround::k_stopEffect},
        {gs::k_folder, gs::boardround::k_grumkinStopEffect},
        {gs::k_folder, gs::k_answerEffect},
        {gs::k_folder, gs::k_answersOpenEffect},
        {gs::k_folder, gs::k_countdownTick},
        {gs::k_folder, gs::k_passEffect},
        {gs::k_folder, gs::questionround::k_panelWhoosh},
        {gs::k_folder, gs::questionround::k_revealEffect},
        {gs::k_folder, gs::questionround::k_computerMarkerEffect},
        {gs::k_folder, gs::questionround::k_computerAnswerEffect},
        {gs::k_folder, gs::questionround::k_spinsEffect},
        {layouts::sharedtexts::k_folder, gs::questionround::k_firstHumanMarkerEffect},
        {layouts::sharedtexts::k_folder, gs::questionround::k_firstHumanMarkerEffect + 1},
        {layouts::sharedtexts::k_folder, gs::boardround::k_pressSounds[0]},
        {layouts::sharedtexts::k_folder, gs::boardround::k_pressSounds[1]},
        {layouts::sharedtexts::k_folder, gs::boardround::k_spinStartSound},
    };
    std::map<std::vector<std::int16_t>, std::int32_t> seen;
    for (const auto& [folder, id] : effects) {
        const std::vector<std::int16_t> pcm = content::showEffectSound(folder, id);
        int peak = 0;
        for (std::int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 8000) << id;
        EXPECT_GT(pcm.size(), content::k_showEffectRate / 50) << id;
        EXPECT_LT(pcm.size(), content::k_showEffectRate * 2) << id;
        const auto [at, added] = seen.emplace(pcm, id);
        EXPECT_TRUE(added) << id << " sounds the same as " << at->second;
    }
    // A line of the host, or a sound of another folder, is no effect.
    EXPECT_TRUE(content::showEffectSound(gs::k_folder, gs::k_timeUpLine).empty());
    EXPECT_TRUE(content::showEffectSound(10, gs::k_answerEffect).empty());
}

}  // namespace
