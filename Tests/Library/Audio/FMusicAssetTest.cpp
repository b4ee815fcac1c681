/*
 * Checks that a music file written from a MusicSongSpec loads into a song and that its player
 * keeps exact time. Tests build a spec, turn it into bytes with writeMusic() and pass them to an
 * asset through load(). play() puts that asset on a voice and returns the live player state, and
 * playTo() renders up to an absolute frame, so that state and recorded events can be compared with
 * frame arithmetic. Listeners go in between play() and the first playTo(), or the event at frame 0
 * is missed. Malformed bytes go through error(), which returns the text raised.
 */
#include "Audio/FMusicAsset.h"
#include "Support/Engine/AudioTesting.h"
#include "Modules/Files/FFileModule.h"
#include "Support/EngineError.h"
#include "Support/TestEnvironment.h"
#include "Writers/MusicWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace audiotest;

namespace {

// The tests pass 255 as note and instrument for a cell that carries just an effect, and 254 as the
// note of a key-off.
MusicCell cell(std::uint8_t note, std::uint8_t instrument, std::uint8_t effect = 0, std::uint8_t parameter = 0) {
    MusicCell c;
    c.m_note = note;
    c.m_instrument = instrument;
    c.m_effectA = effect;
    c.m_parameterA = parameter;
    return c;
}

// One channel, one instrument on sample 1; `patterns` patterns of 8 rows at speed 6, tempo 125
// and four beats a pattern (a beat every two rows: 250 beats per minute).
MusicSongSpec song(int patterns) {
    MusicSongSpec tune;
    tune.m_channels = 1;
    tune.m_speed = 6;
    tune.m_tempo = 125;
    // Beats per minute times 256. The value agrees with speed and tempo: a tick is 882 frames at
    // 44100 Hz, a row 6 * 882 = 5292, a beat two rows or 10584, and 44100 * 60 / 10584 = 250.
    tune.m_beatTempo = 250 * 256;
    MusicInstrument instrument;
    instrument.m_samples.push_back({1, 64, 0, 128, 0});
    tune.m_instruments.push_back(instrument);
    for (int p = 0; p < patterns; ++p) {
        MusicPattern pattern;
        pattern.m_rows = 8;
        pattern.m_beats = 4;
        for (int row = 0; row < 8; ++row) pattern.m_cells.push_back(row == 0 ? cell(49, 0) : MusicCell{});
        tune.m_patterns.push_back(pattern);
        // Order p plays pattern p, so the song runs through its patterns once in sequence. An
        // order is one byte, which limits this helper to 256 patterns.
        tune.m_orders.push_back(static_cast<std::uint8_t>(p));
    }
    return tune;
}

class Music : public AudioEngineTest {
protected:
    // Members are constructed before this body runs, so m_user is already in place when the
    // environment is read. The variable must be set by then, as a path cannot be built from a null
    // pointer.
    Music() {
        const auto samples = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Kavro/Glintmoor/samples";
        std::filesystem::create_directories(samples);
        // Ids 1 and 2 are the ones the songs refer to. The loop covers all 20000 frames, so a note
        // goes on sounding however long a test plays.
        for (int id : {1, 2})
            writeSampleFile((samples / (std::to_string(id) + ".samp")).string(), std::vector<std::int16_t>(20000, 8000),
                            {44100, 1, true, false, false, 0, 20000});
    }

    // The loader is set before the source because setSource() already parses the bytes: a
    // malformed file raises from inside this call, which error() depends on.
    FSharedPtr<FMusicAsset> load(const std::vector<std::uint8_t>& bytes) {
        auto music = makeSharedPtr<FMusicAsset>();
        music->setLoader(&m_loader.service());
        music->setSource(memoryStream(bytes));
        return music;
    }
    std::string error(const std::vector<std::uint8_t>& bytes) {
        return testsupport::engineErrorText([&] { load(bytes); });
    }
    // Reaches through the voice handle to the block that the mixer works on. The state is
    // dereferenced at once, so the sound must be set first, and the reference is good only while
    // m_voice keeps this sound.
    FMusicPlayerState& play(const FSharedPtr<FMusicAsset>& music) {
        audio().createVoice(m_voice);
        m_voice->setNodeSound(FAudioNodeRef(music));
        return *static_cast<FAudioGraphVoiceHandle*>(m_voice.get())->voice()->block().m_musicState;
    }

    // Declared first so that it is built before the file and loader modules and destroyed after
    // them. m_voice, declared last, lets go of its music before the loader is torn down.
    testsupport::ScopedUserEnvironment m_user;
    FFileModule m_files;
    FAudioGWMusicModule m_loader;
    FSharedPtr<FAudioVoiceHandle> m_voice;
};

// The listeners are plain functions, so the object itself travels as the void pointer. The test
// sets frame before each pass; the callbacks can only record that pass start, not the exact frame
// inside the pass.
struct Events {
    std::vector<std::pair<std::int32_t, std::uint64_t>> patterns, beats;  // (order, frame)
    std::uint64_t frame = 0;
    static void pattern(void* c, FMusicAsset*, FMusicPlayerState*, std::int32_t order, std::int32_t) {
        auto& e = *static_cast<Events*>(c);
        e.patterns.push_back({order, e.frame});
    }
    static void beat(void* c, FMusicAsset*, FMusicPlayerState*, std::int32_t order, std::int32_t) {
        auto& e = *static_cast<Events*>(c);
        e.beats.push_back({order, e.frame});
    }
};

// A music asset made by the asset factory (a screen file's record) is given no loader: it takes
// the engine's music loader when built, or finds it when it loads.
TEST_F(Music, AMusicAssetFindsTheEnginesMusicLoader) {
    FAssetLoaderInterface* const engineLoader = &m_loader.service();
    for (const bool builtBeforeTheLoader : {false, true}) {
        SCOPED_TRACE(builtBeforeTheLoader);
        auto music = makeSharedPtr<FMusicAsset>();
        EXPECT_EQ(music->loader(), engineLoader);
        // Clearing the loader puts the asset in the state of one built when the engine had none,
        // so load() has to look it up.
        if (builtBeforeTheLoader) music->setLoader(nullptr);
        music->setSource(memoryStream(writeMusic(song(2))));
        music->load();
        ASSERT_TRUE(music->song());
        EXPECT_EQ(music->song()->m_patterns.size(), 2u);
        EXPECT_EQ(music->loader(), engineLoader);
    }
}

TEST_F(Music, PatternsAndBeatsFallWhereTempoAndSpeedPutThem) {
    // A tick lasts 2.5 / tempo seconds: 44100 * 2.5 / 125 = 882 frames.
    EXPECT_EQ(FMusicAsset::framesPerTick(125, 44100), 882);
    auto music = load(writeMusic(song(2)));
    FMusicPlayerState& state = play(music);
    Events events;
    state.m_patternListeners.insert({&Events::pattern, &events});
    state.m_beatListeners.insert({&Events::beat, &events});
    const std::uint64_t row = 6 * 882, pattern = 8 * row;
    // One frame per pass, so each event's pass start is its frame.
    for (events.frame = 0; events.frame < 2 * pattern + 10; ++events.frame) playTo(events.frame + 1);
    using Frames = std::vector<std::pair<std::int32_t, std::uint64_t>>;
    // The third entry shows the wrap: after the last order the player returns to order 0 at frame
    // 84672. The loop runs ten frames beyond that so the event is seen.
    EXPECT_EQ(events.patterns, (Frames{{0, 0}, {1, pattern}, {0, 2 * pattern}}));
    EXPECT_EQ(events.beats, (Frames{{0, 0},
                                    {0, 2 * row},
                                    {0, 4 * row},
                                    {0, 6 * row},
                                    {1, pattern},
                                    {1, pattern + 2 * row},
                                    {1, pattern + 4 * row},
                                    {1, pattern + 6 * row},
                                    {0, 2 * pattern}}));
    EXPECT_NE(at(100).first, 0);  // the note plays
}

// Ticks, rows, patterns and beats are counted in frames, whatever the output's passes: after
// every pass of an irregular run the player stands where the frames played put it, and each
// pattern and beat has been announced once as its first frame was rendered.
TEST_F(Music, ThePlayerKeepsTimeWhateverThePassSizes) {
    auto music = load(writeMusic(song(2)));
    FMusicPlayerState& state = play(music);
    Events events;
    state.m_patternListeners.insert({&Events::pattern, &events});
    state.m_beatListeners.insert({&Events::beat, &events});
    const std::uint64_t tick = 882, row = 6 * tick, pattern = 8 * row, beat = 2 * row;
    std::mt19937 random(5);
    // Passes of up to 3000 frames can cross several 882-frame ticks, while the smallest stay
    // inside one. The fixed seed repeats the same run with a given library.
    std::uniform_int_distribution<std::uint64_t> size(1, 3000);
    std::uint64_t frame = 0;
    while (frame < 5 * pattern) {
        playTo(frame += size(random));
        // For example, frame 50000 is 56 whole ticks and 608 frames over: tick 56 % 6 = 2, row 56
        // / 6 % 8 = 1, order 56 / 48 % 2 = 1, where 48 is 6 ticks times 8 rows.
        const std::uint64_t ticks = frame / tick;
        ASSERT_EQ(state.m_tickFrames, static_cast<std::int32_t>(frame % tick)) << frame;
        ASSERT_EQ(state.m_tick, static_cast<std::int32_t>(ticks % 6)) << frame;
        ASSERT_EQ(state.m_row, static_cast<std::int32_t>(ticks / 6 % 8)) << frame;
        ASSERT_EQ(state.m_order, static_cast<std::int32_t>(ticks / 48 % 2)) << frame;
        // An event falls in the pass that renders its first frame.
        ASSERT_EQ(events.patterns.size(), (frame + pattern - 1) / pattern) << frame;
        // Rounding up counts a beat once its first frame is rendered: 10584 frames give 1, 10585
        // give 2.
        ASSERT_EQ(events.beats.size(), (frame + beat - 1) / beat) << frame;
    }
}

TEST_F(Music, EffectsChangeTheClockJumpOnceAndSkipWhatTheyCannotApply) {
    MusicSongSpec tune = song(3);
    tune.m_channels = 2;
    for (MusicPattern& pattern : tune.m_patterns) {
        std::vector<MusicCell> cells;
        // Cells are stored row by row with one cell per channel, so a second channel means an
        // empty cell after each existing one. Row r of channel c is then at 2 * r + c.
        for (const MusicCell& c : pattern.m_cells) {
            cells.push_back(c);
            cells.push_back(MusicCell{});
        }
        pattern.m_cells = cells;
    }
    // Pattern 0: speed 31, then tempo 32, then a zero that changes nothing; on the second
    // channel, which never had an instrument, a note and a key-off do nothing.
    tune.m_patterns[0].m_cells[2 * 1] = cell(255, 255, 15, 31);
    // Effect 15 sets the speed for parameters up to 31 and the tempo from 32, so these two rows
    // sit on either side of the boundary.
    tune.m_patterns[0].m_cells[2 * 2] = cell(255, 255, 15, 32);
    tune.m_patterns[0].m_cells[2 * 3] = cell(255, 255, 15, 0);
    tune.m_patterns[0].m_cells[2 * 1 + 1] = cell(60, 255);
    tune.m_patterns[0].m_cells[2 * 2 + 1] = cell(254, 255);
    // The last row of pattern 0 jumps to order 2: the end of the pattern does not add a step.
    tune.m_patterns[0].m_cells[2 * 7] = cell(255, 255, 12, 2);
    auto music = load(writeMusic(tune));
    FMusicPlayerState& state = play(music);
    Events events;
    state.m_patternListeners.insert({&Events::pattern, &events});
    std::uint64_t frame = 0;
    playTo(frame += 1);
    EXPECT_EQ(state.m_speed, 6);
    while (state.m_row < 2) playTo(frame += 100);
    // Reaching row 2 means row 1 has been applied, while the tempo change of row 2 does not affect
    // this check.
    EXPECT_EQ(state.m_speed, 31);
    while (state.m_row < 4) playTo(frame += 100);
    EXPECT_EQ(state.m_tempo, 32);
    EXPECT_EQ(state.m_speed, 31);
    EXPECT_FALSE(state.m_channels->getSound(1));
    while (events.patterns.size() < 2) playTo(frame += 1000);
    // Without the jump this would be order 1; a jump followed by the usual step would run past
    // order 2, the last one.
    EXPECT_EQ(events.patterns[1].first, 2);
    // After the last order the song goes on at the restart order.
    while (events.patterns.size() < 3) playTo(frame += 1000);
    EXPECT_EQ(events.patterns[2].first, 0);
}

TEST_F(Music, MalformedFilesRaiseTheSizeChecksAndPlaybackChecks) {
    const auto good = writeMusic(song(1));
    // Changes the spec before it is written, so the sizes stay consistent and only the content
    // check can fail. The byte patches below break the container itself.
    auto with = [&](auto change) {
        MusicSongSpec tune = song(1);
        change(tune);
        return error(writeMusic(tune));
    };
    // The file opens with two big-endian words, the data size and the pointer count, so bytes 3
    // and 7 are their low bytes. The data size includes the header.
    auto oneMore = good;
    oneMore.push_back(0);
    oneMore[3] += 1;  // sizeDat counts it
    EXPECT_EQ(error(oneMore),
              "m_curDat (" + std::to_string(good.size()) + ") == m_sizeDat (" + std::to_string(good.size() + 1) + ")");
    auto words = good;
    words[7] += 1;
    EXPECT_EQ(error(words), "m_curPtr (10) == m_sizePtr (11)");
    auto fewer = good;
    // Six words are consumed, and the next read of two needs eight where seven are declared.
    fewer[7] = 7;
    EXPECT_EQ(error(fewer), "curPtr (6) + size (2) <= sizePtr (7)");
    auto shortBlock = good;
    shortBlock[3] -= 10;
    shortBlock.resize(shortBlock.size() - 10);
    // This prefix tells the check inside a block from the final m_curDat comparison, which starts
    // differently.
    EXPECT_EQ(error(shortBlock).substr(0, 8), "curDat (");
    auto version = good;
    // 0x84 & 0x7F is 4, the current version.
    version[8] = 0x84;  // only the low seven bits count
    EXPECT_TRUE(load(version)->song());
    version[8] = 3;
    EXPECT_EQ(error(version), "version (3) == current (4)");

    EXPECT_EQ(with([](MusicSongSpec& s) { s.m_tempo = 0; }), "tempo (0) > 0");
    EXPECT_EQ(with([](MusicSongSpec& s) { s.m_speed = 0; }), "speed (0) > 0");
    EXPECT_EQ(with([](MusicSongSpec& s) { s.m_beatTempo = 0; }), "beatTempo (0) > 0");
    EXPECT_EQ(with([](MusicSongSpec& s) { s.m_orders = {1}; }), "order (1) < patternCount (1)");
    EXPECT_EQ(with([](MusicSongSpec& s) { s.m_restart = 1; }), "restart (1) < orderCount (1)");
    // Playable notes are 0 to 95. The special values 254 and 255 still load, as the effects test
    // shows.
    EXPECT_EQ(with([](MusicSongSpec& s) { s.m_patterns[0].m_cells[3].m_note = 96; }), "note (96) < 96");
    EXPECT_EQ(with([](MusicSongSpec& s) { s.m_patterns[0].m_cells[3].m_instrument = 1; }),
              "instrument (1) < instrumentCount (1)");
    EXPECT_EQ(with([](MusicSongSpec& s) { s.m_instruments[0].m_noteMap[5] = 1; }), "sample (1) < sampleCount (1)");
}

TEST_F(Music, InstrumentsSharingASampleIdShareItsAsset) {
    MusicSongSpec tune = song(1);
    tune.m_instruments.push_back(tune.m_instruments[0]);
    tune.m_instruments.push_back(tune.m_instruments[0]);
    // Instruments 0 and 1 keep sample id 1, so three instruments need just two sample assets.
    tune.m_instruments[2].m_samples[0].m_id = 2;
    auto music = load(writeMusic(tune));
    const FMusicSong& loaded = *music->song();
    EXPECT_EQ(loaded.m_instruments[0].m_samples[0].m_sound, loaded.m_instruments[1].m_samples[0].m_sound);
    EXPECT_FALSE(loaded.m_instruments[0].m_samples[0].m_sound == loaded.m_instruments[2].m_samples[0].m_sound);
    EXPECT_EQ(loaded.m_sampleList.size(), 2u);
}

}  // namespace
