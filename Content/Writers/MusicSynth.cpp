#include "MusicSynth.h"

#include "SampleSynth.h"

#include <cmath>

namespace {

constexpr double k_middleC = 261.63;

// A plucked tone: a decaying sine with one overtone.
std::vector<std::int16_t> pluck(std::uint32_t rate, double decayMs) {
    std::vector<std::int16_t> pcm;
    addDecayingTone(pcm, rate, k_middleC, 0, 700, decayMs, 0.5);
    addDecayingTone(pcm, rate, 2 * k_middleC, 0, 700, decayMs / 2, 0.2);
    return pcm;
}

MusicCell note(std::uint8_t value, std::uint8_t instrument) {
    MusicCell cell;
    cell.m_note = value;
    cell.m_instrument = instrument;
    return cell;
}

}  // namespace

SynthMusic synthMenuMusic() {
    SynthMusic music;
    music.m_samples.push_back({1, pluck(music.m_sampleRate, 200)});
    music.m_samples.push_back({2, pluck(music.m_sampleRate, 450)});
    MusicSongSpec& song = music.m_song;
    song.m_channels = 2;
    song.m_speed = 6;
    song.m_tempo = 125;
    song.m_beatTempo = 125 * 256;
    song.m_orders = {0, 1, 0, 1};
    for (std::uint32_t id : {1u, 2u}) {
        MusicInstrument instrument;
        instrument.m_samples.push_back({id, 48, 0, static_cast<std::uint8_t>(id == 1 ? 96 : 160), 0});
        song.m_instruments.push_back(instrument);
    }
    // Melody over C major and A minor (cell note 49 is middle C).
    const int melody[2][8] = {{49, 53, 56, 61, 56, 53, 51, 53}, {46, 49, 53, 58, 56, 53, 49, 46}};
    const int bass[2] = {37, 34};
    for (int p = 0; p < 2; ++p) {
        MusicPattern pattern;
        pattern.m_rows = 16;
        pattern.m_beats = 4;
        for (int row = 0; row < 16; ++row) {
            pattern.m_cells.push_back(row % 2 == 0 ? note(static_cast<std::uint8_t>(melody[p][row / 2]), 0)
                                                   : MusicCell{});
            pattern.m_cells.push_back(row % 4 == 0 ? note(static_cast<std::uint8_t>(bass[p] + (row % 8 ? 7 : 0)), 1)
                                                   : MusicCell{});
        }
        pattern.m_cells[30].m_note = 254;  // the last melody note is let go
        song.m_patterns.push_back(pattern);
    }
    return music;
}

std::vector<std::int16_t> synthBackgroundLoop(std::int32_t& rate) {
    rate = 22050;
    const std::int32_t frames = rate * 4;
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(frames) * 2);
    // Whole cycles over the loop, so the end joins the start; a slow swell moves between sides.
    const double tones[] = {110.0, 164.75, 220.0, 277.5};
    for (std::int32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        double left = 0, right = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const double cycles = std::round(tones[k] * 4) / 4;
            const double v = std::sin(2 * M_PI * cycles * t) * 0.08;
            const double swell = 0.5 + 0.5 * std::sin(2 * M_PI * 0.25 * t + static_cast<double>(k));
            left += v * swell;
            right += v * (1 - swell);
        }
        pcm[2 * static_cast<std::size_t>(i)] = static_cast<std::int16_t>(left * 32767);
        pcm[2 * static_cast<std::size_t>(i) + 1] = static_cast<std::int16_t>(right * 32767);
    }
    return pcm;
}
