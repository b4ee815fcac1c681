// FMusicAsset (asset kind 2): pattern music. A song is an order list of patterns, each a grid of
// rows by channels whose cells start instrument samples and apply effects. The asset is a node
// of the audio graph: a voice that plays it renders it once per pass, and it plays the song by
// driving a mixer of its own with one voice per channel. Pattern starts and beats go to
// listeners with the output clock's time at which they will be heard.
//
// The file (big-endian; see FAudioGWMusicModule): a 19-byte song header, the order list, per
// instrument a 104-byte record (sample-reference count, a second word, reserved, a note map of
// 96 bytes), two envelope headers and their points, 8-byte sample references (sample id,
// volume, fine tune, pan, relative note; the sample is the file "samples/<id>.samp"), per
// pattern a 4-byte header (rows, beats per pattern) and its cells of 6 bytes (note, instrument,
// effect and parameter B after A: note 255 none, 254 key off; instrument 255 none).
//
// Threads: loading on the loading thread; render and the listeners on the refill worker inside
// the audio lock.
#pragma once

#include "Audio/FAudioGraph.h"
#include "Audio/FSoundAsset.h"
#include "Modules/Graphics/FAssetLoader.h"

#include <memory>

#include <cstdint>
#include <set>
#include <vector>

struct FMusicSampleHeader {
    std::uint32_t m_id = 0;
    std::uint8_t m_volume = 64;
    std::int8_t m_fineTune = 0;
    std::uint8_t m_pan = 128;
    std::int8_t m_relativeNote = 0;
};

struct FMusicSong {
    static constexpr int k_notes = 96;

    struct Sample {
        FMusicSampleHeader m_header;
        FSharedPtr<FSoundAsset> m_sound;
    };
    struct Instrument {
        std::uint16_t m_sampleCount = 0;
        std::uint16_t m_second = 0;
        std::uint8_t m_noteMap[k_notes] = {};
        std::vector<Sample> m_samples;
    };
    struct Pattern {
        std::uint16_t m_rows = 0;
        std::uint8_t m_beats = 0;
        std::vector<std::uint8_t> m_cells;  // rows x channels x 6
    };

    std::uint8_t m_channels = 0;
    std::uint8_t m_length = 0;  // orders
    std::uint8_t m_restart = 0;
    std::uint8_t m_speed = 0;
    std::uint8_t m_tempo = 0;
    std::uint16_t m_beatTempo = 0;  // beats per minute x 256
    std::vector<std::uint8_t> m_orders;
    std::vector<Instrument> m_instruments;
    std::vector<Pattern> m_patterns;
    std::vector<FSharedPtr<FSoundAsset>> m_sampleList;  // each distinct sample once
};

class FMusicAsset;
class FMusicPlayerState;

// A pattern or beat listener: (music, player state, order, time until heard in ms).
using FMusicListener = FAudioCallback<FMusicAsset*, FMusicPlayerState*, std::int32_t, std::int32_t>;

// The player of one connection of a music asset (component kind 20).
class FMusicPlayerState : public FHeapObject {
public:
    FMusicPlayerState();

    std::int32_t m_order = 0;
    std::int32_t m_row = 0;
    std::int32_t m_tick = 0;
    std::int32_t m_tickFrames = 0;
    std::int32_t m_beatCount = 0;
    float m_beatPhase = 0;
    std::int32_t m_jumpTarget = -1;
    std::int32_t m_tempo = 0;  // 0: not started
    std::int32_t m_speed = 0;
    FSharedPtr<FAudioMixer> m_channels;
    float m_rateFactor = 1.0f;
    std::set<FMusicListener> m_patternListeners;
    std::set<FMusicListener> m_beatListeners;
    std::int32_t m_skipPatterns = 0;
    std::vector<std::int32_t> m_channelInstrument;
};

class FMusicAsset : public FAudioNode {
public:
    // Any thread: no song; the engine's music loader when there is one.
    FMusicAsset();
    ~FMusicAsset() override;

    // The music loader, for an asset built before the loader was published.
    void resolveLoader() override;

    void render(FAudioMixParams& block) override;
    // Loads, then a new player state (kind 20), its channel mixer's bus (kind 24) and one voice
    // per channel.
    void makeComponent(FAudioMixParams& block) override;
    void releaseData(bool full) override;

    const FMusicSong* song() const { return m_song.get(); }
    void setSong(std::unique_ptr<FMusicSong> song) { m_song = std::move(song); }

    // Ticks last trunc(2.5 / tempo x rate) frames.
    static std::int32_t framesPerTick(std::int32_t tempo, double rate);

private:
    void playRow(FMusicPlayerState& state, FAudioBus* bus);
    void applyEffect(FMusicPlayerState& state, FAudioBus* bus, FAudioSoundState* sound, int effect, int parameter);
    void callListeners(const std::set<FMusicListener>& listeners, FMusicPlayerState& state, std::int32_t time);

    std::unique_ptr<FMusicSong> m_song;
};

// The music loader module (start group 9, the music loader slot): decodes the song and loads its
// samples through the sample loader.
class FAudioGWMusicModule : public FAssetLoader<FMusicAsset> {
public:
    FAudioGWMusicModule() : FAssetLoader(FEngine::k_slotLoaderMusic, 9) {}
    ~FAudioGWMusicModule() override { withdrawService(); }

    // The song from a stream, with the size checks of both cursors and the checks that keep
    // playback inside the song; `loadSample` answers the sound of a sample file name.
    using SampleLoad = FSharedPtr<FSoundAsset> (*)(const FString& name);
    static std::unique_ptr<FMusicSong> read(FInStreambuf& stream, SampleLoad loadSample);

protected:
    void decodeAsset(FMusicAsset& music) override;
};
