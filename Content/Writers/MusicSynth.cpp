#include "MusicSynth.h"

#include "SampleSynth.h"

#include <cmath>
#include <initializer_list>
#include <utility>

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

// A tone at middle C with the given overtones (amplitudes of harmonics 1, 2, 3, ...).
std::vector<std::int16_t> tone(std::uint32_t rate, std::int32_t ms, double decayMs,
                               std::initializer_list<double> harmonics) {
    std::vector<std::int16_t> pcm;
    double k = 1;
    for (double amplitude : harmonics) {
        if (amplitude > 0) addDecayingTone(pcm, rate, k * k_middleC, 0, ms, decayMs / k, amplitude);
        k += 1;
    }
    return pcm;
}

// A drum: a burst of bright noise; played low it thuds, played high it hisses.
std::vector<std::int16_t> drum(std::uint32_t rate) {
    std::vector<std::int16_t> pcm;
    addNoiseBurst(pcm, rate, 0, 160, 35, 0.8, 0.15, 0x6D2B79F5u);
    return pcm;
}

constexpr std::uint32_t k_leadSample = 3, k_bassSample = 4, k_drumSample = 5, k_tenseLeadSample = 6;

std::vector<std::int16_t> bass(std::uint32_t rate) { return tone(rate, 700, 420, {0.55, 0.3, 0.1}); }

// A channel's instrument: one sample, its volume and pan.
struct Track {
    std::uint32_t sample;
    std::uint8_t volume, pan;
};

// A song of three channels (lead, bass, drums) at speed 6: one instrument for each of `tracks`.
MusicSongSpec threeChannelSong(std::uint8_t tempo, std::vector<std::uint8_t> orders, const Track (&tracks)[3]) {
    MusicSongSpec song;
    song.m_channels = 3;
    song.m_speed = 6;
    song.m_tempo = tempo;
    song.m_beatTempo = static_cast<std::uint16_t>(tempo * 256);
    song.m_orders = std::move(orders);
    for (const Track& track : tracks) {
        MusicInstrument instrument;
        instrument.m_samples.push_back({track.sample, track.volume, 0, track.pan, 0});
        song.m_instruments.push_back(instrument);
    }
    return song;
}

// Cell notes: 49 is middle C; one step a semitone.
constexpr int k_c = 49;

// One pattern of 16 rows over three channels (lead, bass, drums) from a row function.
template <class Row>
MusicPattern pattern3(Row&& row) {
    MusicPattern pattern;
    pattern.m_rows = 16;
    pattern.m_beats = 4;
    for (int r = 0; r < 16; ++r) {
        MusicCell cells[3];
        row(r, cells);
        pattern.m_cells.insert(pattern.m_cells.end(), cells, cells + 3);
    }
    return pattern;
}

}  // namespace

SynthMusic synthRoundMusic() {
    SynthMusic music;
    const std::uint32_t rate = music.m_sampleRate;
    music.m_samples.push_back({k_leadSample, tone(rate, 500, 260, {0.45, 0.25, 0.15, 0.08})});
    music.m_samples.push_back({k_bassSample, bass(rate)});
    music.m_samples.push_back({k_drumSample, drum(rate)});
    MusicSongSpec& song = music.m_song;
    song = threeChannelSong(140, {0, 1, 2, 3},
                            {{k_leadSample, 44, 100}, {k_bassSample, 52, 150}, {k_drumSample, 30, 128}});
    // C, A minor, F, G: each chord's root (from middle C) and its arpeggio, up and back.
    const int roots[4] = {0, -3, -7, -5};
    const int thirds[4] = {4, 3, 4, 4};
    for (int p = 0; p < 4; ++p) {
        const int root = roots[p];
        const int arpeggio[8] = {0, thirds[p], 7, 12, 7 + 12 * (p == 3), thirds[p] + 12, 7, thirds[p]};
        song.m_patterns.push_back(pattern3([&](int r, MusicCell* cells) {
            if (r % 2 == 0) cells[0] = note(static_cast<std::uint8_t>(k_c + 12 + root + arpeggio[r / 2]), 0);
            if (r % 4 == 0) cells[1] = note(static_cast<std::uint8_t>(k_c - 12 + root + (r % 8 ? 7 : 0)), 1);
            if (r % 8 == 0) cells[2] = note(static_cast<std::uint8_t>(k_c - 24), 2);  // the beat's thud
            else if (r % 4 == 0) cells[2] = note(static_cast<std::uint8_t>(k_c + 12), 2);  // the back beat's hiss
        }));
    }
    return music;
}

SynthMusic synthLastSpinMusic() {
    SynthMusic music;
    const std::uint32_t rate = music.m_sampleRate;
    music.m_samples.push_back({k_bassSample, bass(rate)});
    music.m_samples.push_back({k_drumSample, drum(rate)});
    // A reedy tone: odd harmonics, short.
    music.m_samples.push_back({k_tenseLeadSample, tone(rate, 300, 160, {0.45, 0, 0.2, 0, 0.1})});
    MusicSongSpec& song = music.m_song;
    song = threeChannelSong(150, {0, 0, 1, 0},
                            {{k_tenseLeadSample, 40, 110}, {k_bassSample, 56, 140}, {k_drumSample, 26, 128}});
    // A minor, then E: a figure on every row, rising by a semitone each half pattern.
    const int figures[2][4] = {{-3, 0, 4, 0}, {-1, 2, 8, 2}};
    const int pedals[2] = {-3, -8};
    for (int p = 0; p < 2; ++p) {
        song.m_patterns.push_back(pattern3([&](int r, MusicCell* cells) {
            cells[0] = note(static_cast<std::uint8_t>(k_c + 12 + figures[p][r % 4] + (r >= 8 ? 1 : 0)), 0);
            if (r % 2 == 0) cells[1] = note(static_cast<std::uint8_t>(k_c - 12 + pedals[p]), 1);
            cells[2] = note(static_cast<std::uint8_t>(r % 4 == 0 ? k_c - 24 : k_c + 12 + (r % 2) * 5), 2);
        }));
    }
    return music;
}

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
