// The show's voices: speech of a sensible length and level, the same samples whichever order the
// texts come in and however many workers speak them, voices that sound apart, and a resampler
// that keeps a tone and drops what the lower rate cannot carry.
#include "GameData.h"
#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "Speech.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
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

// The voice's typical pitch: the median over 40 ms frames of each loud frame's period, the first
// dip of the cumulative-mean-normalised difference below 0.15 between 70 and 400 Hz.
double pitch(const std::vector<std::int16_t>& pcm) {
    const std::size_t frame = content::k_voiceRate / 25, shortest = content::k_voiceRate / 400,
                      longest = content::k_voiceRate / 70;
    std::vector<double> pitches;
    for (std::size_t from = 0; from + frame + longest < pcm.size(); from += frame) {
        if (rms(pcm, from, from + frame) < 2000) continue;
        std::vector<double> d(longest + 1, 0.0);
        for (std::size_t lag = 1; lag <= longest; ++lag)
            for (std::size_t i = from; i < from + frame; ++i) {
                const double e = double(pcm[i]) - pcm[i + lag];
                d[lag] += e * e;
            }
        double sum = 0;
        for (std::size_t lag = 1; lag <= longest; ++lag) {
            sum += d[lag];
            const double normalised = d[lag] * double(lag) / sum;
            if (lag >= shortest && normalised < 0.15) {
                while (lag < longest && d[lag + 1] < d[lag]) ++lag;
                pitches.push_back(double(content::k_voiceRate) / double(lag));
                break;
            }
        }
    }
    if (pitches.empty()) return 0;
    std::nth_element(pitches.begin(), pitches.begin() + long(pitches.size() / 2), pitches.end());
    return pitches[pitches.size() / 2];
}

TEST(Speech, TheOpponentsSpeakInVoicesOfTheirOwnAndAnUnknownVoiceFailsClearly) {
    namespace br = layouts::gamescreen::boardround;
    const content::Voice host = content::showLineVoice(br::k_noSpinsLines[0]);
    const content::Voice man = content::showLineVoice(br::k_stopShouts[0]);
    const content::Voice woman = content::showLineVoice(br::k_stopShouts[1]);
    // Every chatter line goes with its stop shout's voice.
    for (const auto& variant : br::k_chatterLines) {
        EXPECT_EQ(content::showLineVoice(variant[0]).name, man.name);
        EXPECT_EQ(content::showLineVoice(variant[1]).name, woman.name);
    }
    const std::string words = "Come on, big money!";
    const auto hostPcm = content::speak(words, host), manPcm = content::speak(words, man),
               womanPcm = content::speak(words, woman);
    EXPECT_NE(hostPcm, manPcm);
    EXPECT_NE(hostPcm, womanPcm);
    EXPECT_GT(pitch(womanPcm), 1.3 * pitch(manPcm));
    EXPECT_GT(pitch(womanPcm), 1.3 * pitch(hostPcm));
    try {
        content::speak(words, content::Voice{"no-such-voice", 50, 50, 155});
        ADD_FAILURE() << "an unknown voice spoke";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("no-such-voice"), std::string::npos) << e.what();
    }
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
