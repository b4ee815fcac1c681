/*
 * Reads a pattern song from its stream, checks it, and plays it tick by tick through a mixer with
 * one voice per channel. FAudioGWMusicModule::read builds the FMusicSong and refuses values that
 * playback would use as bad indexes or zero divisors, so render and playRow can index the song
 * directly. The song belongs to the asset, while position, clock and channel sounds live in the
 * FMusicPlayerState that makeComponent creates. render cuts its range at tick ends: listeners and
 * playRow run at a tick's start, then the position advances, then the channel mixer renders the
 * tick's frames.
 */
#include "Audio/FMusicAsset.h"

#include "Audio/FSoundLoader.h"
#include "Utilities/FDebug.h"

#include <algorithm>
#include <cmath>
#include <map>

// --- Loading ---

namespace {

// The data block and the index, each consumed front to back by its cursor with the size checks.
class SongReader {
public:
    // Takes over the block, whose size is the limit for take. The index has no bytes here, just
    // its declared size, which takeWords counts against.
    SongReader(std::vector<std::uint8_t> block, std::uint32_t sizePtr)
        : m_block(std::move(block)), m_sizePtr(sizePtr) {}

    // The sum is made in 64 bits, so a huge n cannot wrap around and pass the check. The pointer
    // leads into m_block, which is not resized later, so it holds as long as the reader does.
    const std::uint8_t* take(std::uint32_t n) {
        if (static_cast<std::uint64_t>(m_curDat) + n > m_block.size())
            F_RAISE(9, "curDat (" << m_curDat << ") + size (" << n << ") <= sizeDat (" << m_block.size() << ")");
        const std::uint8_t* at = m_block.data() + m_curDat;
        m_curDat += n;
        return at;
    }
    // Counts index words without reading any. The count only has to agree with the size in the
    // file, which catches a header whose counts do not match its data.
    void takeWords(std::uint64_t n) {
        if (m_curPtr + n > m_sizePtr)
            F_RAISE(9, "curPtr (" << m_curPtr << ") + size (" << static_cast<unsigned long long>(n) << ") <= sizePtr ("
                                  << m_sizePtr << ")");
        m_curPtr += static_cast<std::uint32_t>(n);
    }
    // Both cursors must land exactly on their ends: leftover bytes or words mean the counts were
    // misread, and are refused just like an overrun.
    void finish() const {
        if (m_curDat != m_block.size())
            F_RAISE(9, "m_curDat (" << m_curDat << ") == m_sizeDat (" << m_block.size() << ")");
        if (m_curPtr != m_sizePtr) F_RAISE(9, "m_curPtr (" << m_curPtr << ") == m_sizePtr (" << m_sizePtr << ")");
    }

private:
    std::vector<std::uint8_t> m_block;
    std::uint32_t m_sizePtr;
    std::uint32_t m_curDat = 0;
    std::uint32_t m_curPtr = 0;
};

// Big-endian, so the bytes 1, 2 give 258.
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
std::uint32_t u32(const std::uint8_t* p) {
    // The bytes are widened before the shift: a first byte of 128 or more shifted by 24 would not
    // fit a signed int.
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

// The SampleLoad that decodeAsset passes to read. The loader service is held for the length of the
// call, and its absence raises an error, so no song is built with samples that nothing can load.
FSharedPtr<FSoundAsset> loadSampleFile(const FString& name) {
    const FServiceUse<FSoundLoaderService> samples(FEngine::k_slotLoaderSample);
    if (!samples) F_RAISE(3, "No sample loader for " << name);
    FSharedPtr<FSoundAsset> sound;
    samples->loadFromFile(sound, name);
    return sound;
}

}  // namespace

std::unique_ptr<FMusicSong> FAudioGWMusicModule::read(FInStreambuf& stream, SampleLoad loadSample) {
    const std::uint32_t sizeDat = stream.readU32();
    const std::uint32_t sizePtr = stream.readU32();
    const std::uint8_t version = stream.readU8();
    // The top bit is masked off before the comparison, so the bytes 4 and 132 are both accepted.
    if ((version & 127) != 4) F_RAISE(9, "version (" << static_cast<int>(version) << ") == current (" << 4 << ")");
    // sizeDat counts the nine bytes read so far (two sizes and the version). A smaller value would
    // make the unsigned sizeDat - 9 below wrap to a huge length.
    if (sizeDat < 9) F_RAISE(9, "curDat (0) + size (19) <= sizeDat (" << sizeDat << ")");
    // The block must be in the stream before it is allocated.
    if (static_cast<std::int64_t>(sizeDat) - 9 > stream.remaining()) F_RAISE(9, "No more bytes");
    std::vector<std::uint8_t> block(sizeDat);
    // The version goes back to its place at offset 8, so that offsets in the block equal offsets
    // in the file. The eight size bytes before it stay zero and are not read again.
    block[8] = version;
    if (sizeDat > 9) {
        const auto got =
            stream.sgetn(reinterpret_cast<char*>(block.data() + 9), static_cast<std::streamsize>(sizeDat - 9));
        if (got != static_cast<std::streamsize>(sizeDat - 9)) F_RAISE(9, "No more bytes");
    }
    SongReader reader(std::move(block), sizePtr);
    auto song = std::make_unique<FMusicSong>();

    // A block of 9 to 18 bytes passes the checks above and is refused here.
    const std::uint8_t* header = reader.take(19);
    song->m_length = header[9];
    song->m_restart = header[10];
    song->m_channels = header[11];
    const std::uint8_t patternCount = header[12];
    const std::uint8_t instrumentCount = header[13];
    song->m_speed = header[14];
    song->m_tempo = header[15];
    song->m_beatTempo = u16(header + 16);

    const std::uint8_t* orders = reader.take(song->m_length);
    song->m_orders.assign(orders, orders + song->m_length);

    // Index words are claimed in the same steps as the data they belong to: 6 per instrument, 2
    // per sample reference, 2 per pattern. One instrument with three samples and two patterns
    // needs 6 + 6 + 4 = 16 words.
    reader.takeWords(6ull * instrumentCount);
    song->m_instruments.resize(instrumentCount);
    for (FMusicSong::Instrument& instrument : song->m_instruments) {
        // 8 bytes of fields, of which the first two words are kept, then the 96 entries of the
        // note map: 104 in all.
        const std::uint8_t* record = reader.take(104);
        instrument.m_sampleCount = u16(record);
        instrument.m_second = u16(record + 2);
        std::copy(record + 8, record + 104, instrument.m_noteMap);
    }
    std::vector<int> points;
    for (std::size_t i = 0; i < instrumentCount; ++i)
        for (int e = 0; e < 2; ++e) points.push_back(reader.take(4)[0] & 31);
    // The envelope headers of the whole song come before the first envelope point, which is why
    // the counts are gathered first. The low five bits give 0 to 31 points of 4 bytes, so at most
    // 124 bytes are passed over per envelope; the points are not kept.
    for (int count : points) reader.take(4u * static_cast<std::uint32_t>(count));

    std::map<std::uint32_t, FSharedPtr<FSoundAsset>> loaded;
    for (FMusicSong::Instrument& instrument : song->m_instruments) {
        // The sample references follow instrument by instrument, after the envelopes. Only the
        // headers are stored here; m_sound stays empty until the song has passed its checks.
        reader.takeWords(2ull * instrument.m_sampleCount);
        for (std::uint16_t i = 0; i < instrument.m_sampleCount; ++i) {
            const std::uint8_t* record = reader.take(8);
            FMusicSong::Sample sample;
            sample.m_header.m_id = u32(record);
            sample.m_header.m_volume = record[4];
            sample.m_header.m_fineTune = static_cast<std::int8_t>(record[5]);
            sample.m_header.m_pan = record[6];
            sample.m_header.m_relativeNote = static_cast<std::int8_t>(record[7]);
            instrument.m_samples.push_back(sample);
        }
    }

    reader.takeWords(2ull * patternCount);
    song->m_patterns.resize(patternCount);
    for (FMusicSong::Pattern& pattern : song->m_patterns) {
        const std::uint8_t* record = reader.take(4);
        pattern.m_rows = u16(record);
        pattern.m_beats = record[2];
    }
    for (FMusicSong::Pattern& pattern : song->m_patterns) {
        // Cannot overflow 32 bits: 6 x 255 channels x 65535 rows is about 100 million. take checks
        // the size before the cells are copied, so a false row count does not cause a large
        // allocation.
        const std::uint32_t bytes = 6u * song->m_channels * pattern.m_rows;
        const std::uint8_t* cells = reader.take(bytes);
        pattern.m_cells.assign(cells, cells + bytes);
    }
    reader.finish();

    // What playback relies on: timing that advances, orders, instruments, notes and sample
    // references inside the song.
    if (song->m_tempo == 0) F_RAISE(9, "tempo (0) > 0");
    // Speed is the number of ticks in a row, and applyEffect likewise refuses to set it to 0.
    if (song->m_speed == 0) F_RAISE(9, "speed (0) > 0");
    // render divides by the beat tempo to get the frames per beat.
    if (song->m_beatTempo == 0) F_RAISE(9, "beatTempo (0) > 0");
    if (song->m_length == 0) F_RAISE(9, "orderCount (0) > 0");
    // render falls back to the restart order when it runs past the end, without testing it again.
    // This check also needs the length to be above 0, hence the order of the two.
    if (song->m_restart >= song->m_length)
        F_RAISE(9, "restart (" << song->m_restart << ") < orderCount (" << song->m_length << ")");
    for (std::uint8_t order : song->m_orders)
        if (order >= patternCount) F_RAISE(9, "order (" << order << ") < patternCount (" << patternCount << ")");
    // An instrument without samples may have any note map, because playRow tests for an empty
    // sample list before it uses the map.
    for (const FMusicSong::Instrument& instrument : song->m_instruments)
        for (std::uint8_t entry : instrument.m_noteMap)
            if (instrument.m_sampleCount > 0 && entry >= instrument.m_sampleCount)
                F_RAISE(9, "sample (" << entry << ") < sampleCount (" << instrument.m_sampleCount << ")");
    for (const FMusicSong::Pattern& pattern : song->m_patterns) {
        // A pattern of no rows has no first cell for playRow to read.
        if (pattern.m_rows == 0) F_RAISE(9, "rows (0) > 0");
        for (std::size_t c = 0; c < pattern.m_cells.size(); c += 6) {
            const std::uint8_t note = pattern.m_cells[c];
            const std::uint8_t instrument = pattern.m_cells[c + 1];
            // Leaves 0 to 95 as playable notes, which index the note map, with 254 for key off and
            // 255 for none.
            if (note >= FMusicSong::k_notes && note < 254) F_RAISE(9, "note (" << note << ") < 96");
            if (instrument != 255 && instrument >= instrumentCount)
                F_RAISE(9, "instrument (" << instrument << ") < instrumentCount (" << instrumentCount << ")");
        }
    }

    // Each distinct sample loads once.
    for (FMusicSong::Instrument& instrument : song->m_instruments) {
        // Runs after the checks above, so a malformed song is refused before a sample file is
        // opened.
        for (FMusicSong::Sample& sample : instrument.m_samples) {
            // Keyed by id across the instruments: if two of them name id 7, "samples/7.samp" is
            // loaded for the first, and the second shares that sound.
            auto it = loaded.find(sample.m_header.m_id);
            if (it == loaded.end()) {
                FString name(u"samples/");
                name += FString::fromUtf8(std::to_string(sample.m_header.m_id));
                name += FString(u".samp");
                it = loaded.emplace(sample.m_header.m_id, loadSample(name)).first;
                song->m_sampleList.push_back(it->second);
            }
            sample.m_sound = it->second;
        }
    }
    return song;
}

void FAudioGWMusicModule::decodeAsset(FMusicAsset& music) {
    // Blocks the loading thread until the source stream is open; a null answer means that it could
    // not be opened.
    FInStreambuf* stream = FAsyncResult::wait(music.sourceStream());
    if (!stream) F_RAISE(15, "Could not find file " << music.fileName());
    music.setSong(read(*stream, &loadSampleFile));
}

// --- Playback ---

FMusicPlayerState::FMusicPlayerState() : m_channels(makeSharedPtr<FAudioMixer>()) {
    // makeSharedPtr reports failure with an empty pointer, so it is turned into an exception here;
    // render and makeComponent use m_channels without a test.
    if (!m_channels) throw std::bad_alloc();
}

FMusicAsset::FMusicAsset() {
    if (auto link = debugLink()) link->assetType(this);
    setLoaderFromSlot(FEngine::k_slotLoaderMusic);
}

void FMusicAsset::resolveLoader() {
    // Leaves a loader that is already set alone, so calling it again does no harm.
    if (!loader()) setLoaderFromSlot(FEngine::k_slotLoaderMusic);
}

FMusicAsset::~FMusicAsset() { m_song.reset(); }

// Drops the song whatever the flag says. render tests m_song and gives silence when it is gone.
void FMusicAsset::releaseData(bool) { m_song.reset(); }

void FMusicAsset::makeComponent(FAudioMixParams& block) {
    // The load comes first because the number of voices is the song's channel count, known once
    // the file is read.
    load();
    block.m_musicState = makeSharedPtr<FMusicPlayerState>();
    if (!block.m_musicState) throw std::bad_alloc();
    FMusicPlayerState& state = *block.m_musicState;
    // The channel mixer adds its own component to the same block, so the music's state and its bus
    // travel together.
    state.m_channels->makeComponent(block);
    if (m_song) state.m_channels->addNewVoices(m_song->m_channels);
}

std::int32_t FMusicAsset::framesPerTick(std::int32_t tempo, double rate) {
    if (tempo <= 0) return 1;
    // With tempo 125 at 48000 frames a second this is 0.02 x 48000 = 960 frames. The lower limit
    // of 1 keeps render's loop moving forward at extreme tempos or rates.
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(2.5 / tempo * rate));
}

void FMusicAsset::callListeners(const std::set<FMusicListener>& listeners, FMusicPlayerState& state,
                                std::int32_t time) {
    // Iterates over a copy, so a listener may add or remove listeners in the state while it runs.
    // Such a change takes effect at the next call; one removed meanwhile is still called in this
    // round.
    const std::vector<FMusicListener> copy(listeners.begin(), listeners.end());
    for (const FMusicListener& listener : copy) listener(this, &state, state.m_order, time);
}

namespace {

// Splits a pan of 0 to 255 into two weights of 0 to 64 and scales both by e, the volume times
// master. Pan 0 gives 64 and 0, pan 128 gives 32 and 32, pan 255 gives 0 and 64.
void applyPan(FAudioCursor& cursor, std::int32_t pan, std::int32_t e) {
    cursor.m_leftPan = (256 - pan) >> 2;
    cursor.m_rightPan = (pan + 1) >> 2;
    cursor.m_leftGain = cursor.m_leftPan * e;
    cursor.m_rightGain = cursor.m_rightPan * e;
}

}  // namespace

// Runs one effect of a cell; codes without a case are ignored. sound is null when the channel has
// nothing playing, and the effects on a sound then do nothing, while jump, speed, tempo and bus
// volume still work.
void FMusicAsset::applyEffect(FMusicPlayerState& state, FAudioBus* bus, FAudioSoundState* sound, int effect,
                              int parameter) {
    switch (effect) {
        case 9:
            if (sound) applyPan(sound->m_cursor, parameter, (sound->m_cursor.m_volume * sound->m_cursor.m_master) >> 6);
            break;
        case 12:
            // Just noted here: render takes the jump when the row's last tick ends, so the row
            // plays to its end. A target past the order list leads to the restart order.
            state.m_jumpTarget = parameter;
            break;
        case 13:
            if (sound) {
                FAudioCursor& cursor = sound->m_cursor;
                cursor.m_volume = parameter;
                // Volume and master have 64 as full, so 64 x 64 >> 6 is 64, and with a pan weight
                // of 64 the gain is 4096, which the mixing in FSoundAsset.cpp treats as 1.
                const std::int32_t e = (parameter * cursor.m_master) >> 6;
                cursor.m_leftGain = e * cursor.m_leftPan;
                cursor.m_rightGain = e * cursor.m_rightPan;
            }
            break;
        case 15:
            if (parameter == 0) break;  // a speed or tempo of 0 would stop the clock
            // One effect sets two things: a parameter of 6 means six ticks per row, while 125
            // means tempo 125.
            if (parameter < 32) state.m_speed = parameter;
            else state.m_tempo = parameter;
            break;
        case 16:
            if (bus) bus->m_volume = parameter;
            break;
        case 18:
            if (sound) sound->m_cursor.m_loopLatch = 1;
            break;
        default:
            break;
    }
}

void FMusicAsset::playRow(FMusicPlayerState& state, FAudioBus* bus) {
    // render calls this at the start of each tick, but notes and effects belong to the row and
    // must run once, on its first tick.
    if (state.m_tick != 0) return;
    const FMusicSong& song = *m_song;
    const FMusicSong::Pattern& pattern = song.m_patterns[song.m_orders[static_cast<std::size_t>(state.m_order)]];
    FAudioMixer& channels = *state.m_channels;
    for (std::int32_t b = 0; b < song.m_channels; ++b) {
        // Six bytes per cell, channels side by side within a row: with 4 channels, row 2 and
        // channel 1 start at (2 x 4 + 1) x 6 = 54.
        const std::uint8_t* cell = &pattern.m_cells[(static_cast<std::size_t>(state.m_row) * song.m_channels + b) * 6];
        const std::uint8_t note = cell[0];
        const std::uint8_t instrument = cell[1];
        // The channel remembers its instrument, so a later note with instrument 255 uses the last
        // one named. The value is -1 until then, and notes are ignored.
        if (instrument != 255) state.m_channelInstrument[static_cast<std::size_t>(b)] = instrument;
        const std::int32_t current = state.m_channelInstrument[static_cast<std::size_t>(b)];
        FAudioSoundState* sound = nullptr;
        if (current >= 0) {
            FAudioVoice* voice = channels.voiceAt(b);
            if (note < 254) {
                const FMusicSong::Instrument& inst = song.m_instruments[static_cast<std::size_t>(current)];
                if (!inst.m_samples.empty() && note < FMusicSong::k_notes) {
                    const FMusicSong::Sample& sample = inst.m_samples[inst.m_noteMap[note]];
                    // setSound comes first because it is what gives the voice a sound state for
                    // the new note; the settings below go into that state.
                    channels.setSound(b, FAudioNodeRef(sample.m_sound));
                    if (voice && voice->sound()) {
                        if (FAudioSoundState* started = voice->block().m_soundState.get()) {
                            started->m_sampleHeader = &sample.m_header;
                            // pitchStep plays note 48 at the sample's own rate, so with a relative
                            // note of 0 the cell note 49 sounds unshifted.
                            started->m_note = sample.m_header.m_relativeNote + note - 1;
                            started->m_fineTune = sample.m_header.m_fineTune;
                            FAudioCursor& cursor = started->m_cursor;
                            cursor.m_volume = sample.m_header.m_volume;
                            const std::int32_t e = (cursor.m_volume * cursor.m_master) >> 6;
                            cursor.m_leftGain = e * cursor.m_leftPan;
                            cursor.m_rightGain = e * cursor.m_rightPan;
                            // Sets the sample's own pan and both gains from it. Cell effects run
                            // after this and can override the volume or pan of the new note.
                            applyPan(cursor, sample.m_header.m_pan, e);
                        }
                    }
                }
            } else if (note == 254 && voice && voice->sound()) {
                // Key off does not cut the sound: it sets the loop latch, as effect 18 does.
                if (FAudioSoundState* playing = voice->block().m_soundState.get()) playing->m_cursor.m_loopLatch = 1;
            }
            // Looked up again after the note, so effects reach the sound just started, or one from
            // an earlier row when this cell has no note.
            if (voice && voice->sound()) sound = voice->block().m_soundState.get();
        }
        // The effect in bytes 4 and 5 runs before the one in bytes 2 and 3, so the latter wins a
        // conflict: with effect 13 in both, 20 in byte 5 and 40 in byte 3, the volume ends at 40.
        applyEffect(state, bus, sound, cell[4], cell[5]);
        applyEffect(state, bus, sound, cell[2], cell[3]);
    }
}

void FMusicAsset::render(FAudioMixParams& block) {
    ensureLoaded();
    FAudioSampleFormat* format = block.format();
    FAudioRange* range = block.range();
    FMusicPlayerState* statePtr = block.musicState();
    FAudioBus* bus = block.bus();
    if (!format || !range) return;
    if (!statePtr || !m_song) {
        format->finishWithSilence(*range);
        return;
    }
    FMusicPlayerState& state = *statePtr;
    const FMusicSong& song = *m_song;
    // Tempo 0 marks a player that has not started. Later calls must not come through here again,
    // or they would undo tempo and speed effects and cut the channels' sounds.
    if (state.m_tempo == 0) {
        state.m_tempo = song.m_tempo;
        state.m_speed = song.m_speed;
        state.m_channelInstrument.assign(song.m_channels, -1);
        state.m_channels->clearSounds();
    }
    FAudioMixParams child;
    // The link to the caller's block lets the voices find the root and the volumes above them,
    // while the child's own position can move from piece to piece.
    child.m_next = &block;
    child.m_position = makeSharedPtr<FAudioPosition>();
    FAudioPosition* position = block.root().m_position.get();
    const std::uint64_t positionFrames = position ? position->m_frames : 0;
    const double rate = static_cast<double>(state.m_rateFactor) * format->m_rate;
    // beatTempo is beats per minute times 256: 30720 is 120 beats, so half a second, or 24000
    // frames at 48000.
    const double framesPerBeat = 60.0 / (song.m_beatTempo / 256.0) * rate;

    std::int32_t done = 0;
    while (done < range->m_count - range->m_writeCursor) {
        const std::int32_t perTick = framesPerTick(state.m_tempo, rate);
        const std::int32_t pos = range->m_start + done;
        const std::int32_t left = range->m_count - done;
        const FMusicSong::Pattern& pattern = song.m_patterns[song.m_orders[static_cast<std::size_t>(state.m_order)]];
        if (state.m_tickFrames == 0 && state.m_tick == 0) {
            // The phase is a sum of float fractions that may stop just short of 1, hence the
            // threshold of 0.995. Beats are looked at on row starts only, so they fall on rows.
            const bool beatDue = state.m_beatPhase >= 0.995f;
            if (state.m_row == 0 || beatDue) {
                const std::int32_t time =
                    position ? position->timeUntilHeard(static_cast<std::int64_t>(positionFrames) + pos) : 0;
                if (state.m_row == 0) {
                    callListeners(state.m_patternListeners, state, time);
                    state.m_beatPhase = 0;
                    state.m_beatCount = 0;
                    callListeners(state.m_beatListeners, state, time);
                } else {
                    // The beat at row 0 is not counted, so with m_beats 4 three more are reported
                    // and the pattern gives four in all. Later ones are dropped, but the phase
                    // still restarts.
                    if (state.m_beatCount < pattern.m_beats - 1) {
                        callListeners(state.m_beatListeners, state, time);
                        ++state.m_beatCount;
                    }
                    state.m_beatPhase = 0;
                }
            }
        }
        // Must come before the tick is rendered, so that new notes sound from its first frame.
        // perTick is already fixed, so a tempo effect changes the length from the next pass on.
        if (state.m_tickFrames == 0) playRow(state, bus);
        // The tick may have become shorter since the last call: after 800 of 960 frames, a tempo
        // change from 125 to 250 makes it 480. Clamping to 479 leaves one frame, so the chunk
        // stays positive and the tick ends.
        if (state.m_tickFrames >= perTick) state.m_tickFrames = perTick - 1;
        const std::int32_t chunk = perTick - state.m_tickFrames;
        bool tickEnds = true;
        std::int32_t count = 0;
        // While patterns are being skipped, ticks pass without using up output frames. playRow
        // still runs, so tempo, speed and jumps take effect as in normal play.
        if (state.m_skipPatterns == 0) {
            child.m_position->m_frames = positionFrames + static_cast<std::uint64_t>(pos);
            if (chunk > left) {
                count = left;
                // The range ends inside the tick. With 960 frames per tick and 400 left, 400 is
                // kept here and the next call renders the other 560.
                state.m_tickFrames += left;
                tickEnds = false;
            } else {
                count = chunk;
            }
            done += count;
            child.setRange(pos, count);
            state.m_beatPhase += static_cast<float>(count / framesPerBeat);
        }
        if (tickEnds) {
            state.m_tickFrames = 0;
            // The position advances before the frames are rendered, which is harmless: the child's
            // range is set, and pattern still refers to the one that was playing.
            if (++state.m_tick >= state.m_speed) {
                state.m_tick = 0;
                ++state.m_row;
                if (state.m_row >= pattern.m_rows || state.m_jumpTarget != -1) {
                    state.m_row = 0;
                    if (state.m_jumpTarget != -1) {
                        state.m_order = state.m_jumpTarget;
                        state.m_jumpTarget = -1;
                    } else {
                        ++state.m_order;
                    }
                    // Covers both the natural end of the order list and a jump target beyond it.
                    if (state.m_order >= song.m_length) state.m_order = song.m_restart;
                }
            }
        }
        if (state.m_skipPatterns == 0) {
            state.m_channels->render(child);
        } else if (state.m_row == 0 && state.m_tick == 0 && state.m_tickFrames == 0) {
            // Back at the first tick of a pattern, so one skipped pattern is complete.
            --state.m_skipPatterns;
        }
    }
    child.m_next = nullptr;
}
