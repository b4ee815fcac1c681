// The host's voice: speech of a sensible length and level, the same samples whichever order the
// texts come in and however many workers speak them, and a resampler that keeps a tone and drops
// what the lower rate cannot carry.
#include "Speech.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

namespace {

double rms(const std::vector<std::int16_t>& pcm, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    double sum = 0;
    to = std::min(to, pcm.size());
    for (std::size_t i = from; i < to; ++i) sum += double(pcm[i]) * pcm[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

std::vector<std::int16_t> tone(double frequency, std::uint32_t rate, std::size_t count) {
    std::vector<std::int16_t> pcm(count);
    for (std::size_t i = 0; i < count; ++i)
        pcm[i] = static_cast<std::int16_t>(10000 * std::sin(2 * 3.14159265358979 * frequency * double(i) / rate));
    return pcm;
}

}  // namespace

TEST(Speech, ASentenceLastsAsLongAsSpeechAndIsLoud) {
    const std::vector<std::int16_t> pcm = content::speak("Which planet is known as the red planet?");
    const double seconds = double(pcm.size()) / content::k_voiceRate;
    EXPECT_GT(seconds, 1.2);
    EXPECT_LT(seconds, 4.0);
    int peak = 0;
    for (std::int16_t s : pcm) peak = std::max(peak, std::abs(int(s)));
    EXPECT_NEAR(peak, 0.7 * 32767, 2);
    EXPECT_GT(rms(pcm), 1500);
    // A longer text takes longer to say.
    EXPECT_GT(content::speak("Hello, and welcome to the show! Let us meet our players.").size(),
              content::speak("Mars").size() * 3);
}

TEST(Speech, EveryClipIsTheSameWhateverTheOrderAndTheWorkers) {
    const std::vector<std::string> texts = {"Mars", "Which planet is known as the red planet?", "Time is up!"};
    const std::vector<std::string> reversed(texts.rbegin(), texts.rend());
    const auto one = content::speakAll(texts, 1);
    const auto three = content::speakAll(texts, 3);
    const auto backwards = content::speakAll(reversed, 2);
    ASSERT_EQ(one.size(), 3u);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(one[i], three[i]) << texts[i];
        EXPECT_EQ(one[i], backwards[texts.size() - 1 - i]) << texts[i];
    }
    // Each file is the sample format at the voice rate: its header's rate word.
    const std::vector<std::uint8_t>& file = one[0];
    ASSERT_GT(file.size(), 24u);
    EXPECT_EQ((std::uint32_t(file[12]) << 24) | (file[13] << 16) | (file[14] << 8) | file[15], content::k_voiceRate);
}

TEST(Speech, ResamplingKeepsAToneAndDropsWhatTheLowerRateCannotCarry) {
    const std::vector<std::int16_t> low = content::resample(tone(1000, 22050, 22050), 22050, 16000);
    EXPECT_NEAR(double(low.size()), 16000, 1);
    EXPECT_NEAR(rms(low, 200, 15800), 10000 / std::sqrt(2.0), 150);
    // 10 kHz lies above 8 kHz, half the new rate: next to nothing is left of it.
    const std::vector<std::int16_t> high = content::resample(tone(10000, 22050, 22050), 22050, 16000);
    EXPECT_LT(rms(high, 200, 15800), 300);
    EXPECT_EQ(content::resample(low, 16000, 16000), low);
}
