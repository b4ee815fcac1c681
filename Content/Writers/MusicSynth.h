// Synthesised music for the placeholder pack: a short menu piece in the music format with its
// instrument samples, and a background loop (PCM for a looping Vorbis sound).
#pragma once

#include "MusicWriter.h"

#include <cstdint>
#include <utility>
#include <vector>

struct SynthMusic {
    MusicSongSpec m_song;
    // Instrument samples by id (the files "samples/<id>.samp"), mono 22050 Hz PCM; each plays at
    // its recorded pitch (middle C) for cell note 49.
    std::vector<std::pair<std::uint32_t, std::vector<std::int16_t>>> m_samples;
    std::uint32_t m_sampleRate = 22050;
};

// Two patterns of 16 rows (melody and bass), tempo 125, speed 6, four beats a pattern.
SynthMusic synthMenuMusic();

// The show's round music: a bright loop of four patterns (lead, bass and a noise kit over the
// chords I, vi, IV, V in C), tempo 140. Its instruments use samples 3, 4 and 5.
SynthMusic synthRoundMusic();

// The show's last-spin music: a tense loop of two patterns (a running figure in A minor over a
// pedal bass and a drum roll), tempo 150. Samples 4, 5 and 6.
SynthMusic synthLastSpinMusic();

// Four seconds of a soft stereo pad at 22050 Hz whose end joins its start.
std::vector<std::int16_t> synthBackgroundLoop(std::int32_t& rate);
