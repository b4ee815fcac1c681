// The music format's writer: a song description laid out as the loader reads it (big-endian
// header words, the data block of song header, orders, instruments, envelopes, sample
// references, pattern headers and cells), with sizeDat and sizePtr computed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MusicCell {
    std::uint8_t m_note = 255;  // 255 none, 254 key off
    std::uint8_t m_instrument = 255;
    std::uint8_t m_effectA = 0, m_parameterA = 0, m_effectB = 0, m_parameterB = 0;
};

struct MusicSampleRef {
    std::uint32_t m_id = 0;  // the file "samples/<id>.samp"
    std::uint8_t m_volume = 64;
    std::int8_t m_fineTune = 0;
    std::uint8_t m_pan = 128;
    std::int8_t m_relativeNote = 0;
};

struct MusicInstrument {
    std::vector<MusicSampleRef> m_samples;
    std::uint8_t m_noteMap[96] = {};  // sample index per note
};

struct MusicPattern {
    std::uint16_t m_rows = 0;
    std::uint8_t m_beats = 4;
    std::vector<MusicCell> m_cells;  // rows x channels, row by row
};

struct MusicSongSpec {
    std::uint8_t m_channels = 1;
    std::uint8_t m_restart = 0;
    std::uint8_t m_speed = 6;
    std::uint8_t m_tempo = 125;
    std::uint16_t m_beatTempo = 120 * 256;
    std::uint8_t m_version = 4;
    std::vector<std::uint8_t> m_orders;
    std::vector<MusicInstrument> m_instruments;
    std::vector<MusicPattern> m_patterns;
};

std::vector<std::uint8_t> writeMusic(const MusicSongSpec& song);
