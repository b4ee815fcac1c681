/*
 * Lays a song out as two 32-bit size words, a version byte and a body of consecutive tables. The
 * body is built first because both sizes are known only once it is complete. Each kind of record
 * is written for the whole song before the next kind begins, which is why instruments and patterns
 * are walked more than once.
 */
#include "MusicWriter.h"

#include "SampleWriter.h"

std::vector<std::uint8_t> writeMusic(const MusicSongSpec& song) {
    std::vector<std::uint8_t> body;  // the block after its first 9 bytes
    // Order, pattern and instrument counts are stored in one byte each, so none may exceed 255.
    body.push_back(static_cast<std::uint8_t>(song.m_orders.size()));
    body.push_back(song.m_restart);
    body.push_back(song.m_channels);
    body.push_back(static_cast<std::uint8_t>(song.m_patterns.size()));
    body.push_back(static_cast<std::uint8_t>(song.m_instruments.size()));
    body.push_back(song.m_speed);
    body.push_back(song.m_tempo);
    appendU16BE(body, song.m_beatTempo);
    body.push_back(0);
    body.insert(body.end(), song.m_orders.begin(), song.m_orders.end());
    // Adds 6 for each instrument, 2 for each sample reference and 2 for each pattern. Three
    // instruments with one sample each and four patterns give 18 + 6 + 8 = 32.
    std::uint32_t words = 0;
    for (const MusicInstrument& instrument : song.m_instruments) {
        appendU16BE(body, static_cast<std::uint16_t>(instrument.m_samples.size()));
        appendU16BE(body, 0);
        appendU32BE(body, 0);
        body.insert(body.end(), instrument.m_noteMap, instrument.m_noteMap + 96);
        words += 6;
    }
    for (std::size_t i = 0; i < song.m_instruments.size() * 2; ++i) appendU32BE(body, 0);  // envelopes without points
    for (const MusicInstrument& instrument : song.m_instruments) {
        for (const MusicSampleRef& sample : instrument.m_samples) {
            appendU32BE(body, sample.m_id);
            body.push_back(sample.m_volume);
            body.push_back(static_cast<std::uint8_t>(sample.m_fineTune));
            body.push_back(sample.m_pan);
            body.push_back(static_cast<std::uint8_t>(sample.m_relativeNote));
            words += 2;
        }
    }
    for (const MusicPattern& pattern : song.m_patterns) {
        appendU16BE(body, pattern.m_rows);
        body.push_back(pattern.m_beats);
        body.push_back(0);
        words += 2;
    }
    // The cell count is not stored or checked here; m_cells must hold rows times channels entries
    // to agree with the header.
    for (const MusicPattern& pattern : song.m_patterns) {
        for (const MusicCell& cell : pattern.m_cells) {
            body.insert(body.end(), {cell.m_note, cell.m_instrument, cell.m_effectA, cell.m_parameterA, cell.m_effectB,
                                     cell.m_parameterB});
        }
    }
    std::vector<std::uint8_t> out;
    // The 9 covers what goes in front of the body: two 4-byte words and the version byte.
    appendU32BE(out, static_cast<std::uint32_t>(body.size() + 9));
    appendU32BE(out, words);
    out.push_back(song.m_version);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
