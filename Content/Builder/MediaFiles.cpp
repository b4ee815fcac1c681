/*
 * Names the archive entry of a sound, music or movie object and fills the archive with generated
 * ones. mediaEntry turns a folder and id into a name with its extension, and the write functions
 * pair that name with bytes of the matching format. The helpers mix tones, sweeps and noise into
 * 16-bit buffers, which sampleFile or the Vorbis writer then encodes. writeFolderSounds walks the
 * catalogue, leaves out sounds that have writers of their own, and picks a background loop, crowd
 * sound, show effect or placeholder tone. The write functions share nothing but the PackContext
 * whose archive they fill.
 */
#include "MediaFiles.h"

#include "Agnostic/Catalogue/BoardObjects.h"
#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "Agnostic/Catalogue/SharedTextObjects.h"
#include "Agnostic/Catalogue/StartupObjects.h"
#include "FolderPlan.h"
#include "Agnostic/Catalogue/LayoutCatalogue.h"
#include "GrumkinClips.h"
#include "ResultAnimations.h"
#include "ShowFolders.h"
#include "Writers/MusicSynth.h"
#include "Writers/SampleSynth.h"
#include "Writers/SampleWriter.h"
#include "Writers/StartupMovies.h"
#include "Writers/VorbisWriter.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <random>
#include <set>
#include <stdexcept>

namespace content {
namespace {

// The role an object plays at startup. writeStartupMovies looks rows up by it, so each value needs
// its row in k_objects.
enum class Media { OpeningMovie, OpeningSound, IntroMovie, IntroSound };

// Ties a folder and id to a role and an extension; find searches the rows by object, objectOf by
// role.
struct MediaObject {
    std::int32_t folder;
    std::int32_t id;
    // Wins over the extension mediaEntry would choose by kind: without a row here, an object of
    // kind Video is named gwvideo, not theora.
    const char* extension;
    Media media;
};

// The movie, its sound track (the third object of each folder is a picture).
constexpr MediaObject k_objects[] = {
    {layouts::openingmovie::k_folder, layouts::openingmovie::k_movie, "theora", Media::OpeningMovie},
    {layouts::openingmovie::k_folder, layouts::openingmovie::k_sound, "gwsample", Media::OpeningSound},
    {layouts::intromovie::k_folder, layouts::intromovie::k_movie, "gwvideo", Media::IntroMovie},
    {layouts::intromovie::k_folder, layouts::intromovie::k_sound, "gwsample", Media::IntroSound},
};

// The show's intro, show and board backgrounds: looping sounds.
constexpr std::int32_t k_backgroundIds[] = {layouts::gamescreen::k_introBackground,
                                            layouts::gamescreen::k_showBackground,
                                            layouts::gamescreen::boardround::k_boardBackground};

// Asked both when an entry is named (vorbis) and when its bytes are chosen (the loop), so adding
// an id to k_backgroundIds changes both together.
bool isBackground(std::int32_t folder, std::int32_t id) {
    return folder == layouts::gamescreen::k_folder &&
           std::find(std::begin(k_backgroundIds), std::end(k_backgroundIds), id) != std::end(k_backgroundIds);
}

// Null means the object is not in the table, which callers also use as a plain test. The pointer
// leads into k_objects and stays valid for the whole run.
const MediaObject* find(std::int32_t folder, std::int32_t id) {
    for (const MediaObject& object : k_objects)
        if (object.folder == folder && object.id == id) return &object;
    return nullptr;
}

// A missing row is a mistake in the table rather than in the input, so this throws where find
// returns null.
const MediaObject& objectOf(Media media) {
    for (const MediaObject& object : k_objects)
        if (object.media == media) return object;
    throw std::logic_error("content builder: no object for a media file");
}

constexpr std::uint32_t k_soundRate = 22050;

// A sound track as long as its movie: a rising arpeggio that rings out (opening), or a short
// fanfare on two voices (intro).
std::vector<std::int16_t> soundTrack(StartupMovie movie) {
    const StartupMovieFormat format = startupMovieFormat(movie);
    // Whole milliseconds, rounded down; the buffer is sized from this value, so sound and movie
    // agree in length to within about a millisecond.
    const std::int32_t ms = format.frames * 1000 / format.framesPerSecond;
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(ms) * k_soundRate / 1000, 0);
    auto tone = [&](double frequency, std::int32_t start, std::int32_t length, double decay, double amplitude) {
        // Cuts a tone at the movie's end so that it can't run past the track: in a movie of 2000
        // ms, a 900 ms tone starting at 1440 keeps 560 ms. One that would start at or after the
        // end is skipped.
        length = std::min(length, ms - start);
        if (length > 0) addDecayingTone(pcm, k_soundRate, frequency, start, length, decay, amplitude);
    };
    if (movie == StartupMovie::opening) {
        const double notes[] = {261.63, 329.63, 392.00, 523.25, 659.25, 783.99};
        // Notes enter 250 ms apart and ask for the whole movie's length, leaving the cut in tone
        // to end them together. Later notes fade more slowly, from a decay of 500 up to 1250.
        for (int i = 0; i < 6; ++i) tone(notes[i], i * 250, ms, 500 + i * 150, 0.22);
        tone(130.81, 0, ms, 1500, 0.25);
    } else {
        const double melody[] = {392.00, 392.00, 523.25, 659.25, 587.33, 783.99};
        const std::int32_t starts[] = {0, 180, 360, 720, 1080, 1440};
        for (int i = 0; i < 6; ++i) {
            // The last note gets the longer decay so that the fanfare rings out; the second voice
            // follows an octave lower at half the strength.
            tone(melody[i], starts[i], 900, i == 5 ? 700 : 220, 0.3);
            tone(melody[i] / 2, starts[i], 900, i == 5 ? 700 : 220, 0.15);
        }
    }
    return pcm;
}

std::vector<std::uint8_t> sampleFile(const std::vector<std::int16_t>& pcm, std::uint32_t rate) {
    SampleWriterOptions options;
    options.m_rate = rate;
    return writeSample(pcm, options);
}

// The background loop: four seconds of a soft pad whose end joins its start.
std::vector<std::uint8_t> backgroundLoop() {
    // Filled in by synthBackgroundLoop; the Vorbis options and the length below depend on it, so
    // the call has to come first.
    std::int32_t rate = 0;
    const std::vector<std::int16_t> loop = synthBackgroundLoop(rate);
    VorbisWriterOptions options;
    options.m_rate = rate;
    // Two values make one frame, and the loop points count frames, not values.
    const std::size_t frames = loop.size() / 2;
    // The loop runs from the first frame over the full length. The last tag is in milliseconds:
    // 88200 frames at a rate of 22050 give length=4000.
    options.m_comments = {"loopstart=0", "looplength=" + std::to_string(frames),
                          "length=" + std::to_string(frames * 1000 / static_cast<std::size_t>(rate))};
    std::vector<std::uint8_t> vorbis = writeVorbis(loop, options);
    // An empty result is the encoder's sign of failure; stopping here keeps an empty entry out of
    // the archive.
    if (vorbis.empty()) throw std::runtime_error("content builder: the Vorbis encoder refused the background loop");
    return vorbis;
}

// A short two-note tone whose pitch follows the id, so neighbouring lines sound apart.
std::vector<std::int16_t> placeholderTone(std::int32_t id, std::uint32_t rate) {
    std::vector<std::int16_t> pcm;
    // One semitone per id within an octave: id 0 gives 330 Hz, id 7 about 494 Hz, and id 12 is
    // back at 330 Hz.
    const double base = 330.0 * std::pow(2.0, (id % 12) / 12.0);
    addDecayingTone(pcm, rate, base, 0, 220, 90, 0.3);
    // A fifth above the first note, entering at 120 ms while that one still sounds until 220 ms;
    // the whole lasts 320 ms.
    addDecayingTone(pcm, rate, base * 1.5, 120, 200, 80, 0.25);
    return pcm;
}

// Enough for the placeholder tones, whose highest note is about 934 Hz, far below half this rate.
constexpr std::uint32_t k_toneRate = 11025;

// The studio audience: a crowd's gasp that rises (the grumkin's crowd and reaction A) or sighs
// down (reaction B), and applause. Seeded noise, so every build is the same.
constexpr std::uint32_t k_crowdRate = 22050;

std::vector<std::int16_t> crowdSound(std::int32_t id) {
    namespace br = layouts::gamescreen::boardround;
    // The id is the seed, and both branches draw from this one generator in turn. An added,
    // removed or reordered draw changes the noise that follows it.
    std::minstd_rand random(static_cast<std::uint32_t>(id));
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    const bool applause = id == br::k_applauseEffect;
    const double seconds = applause ? 2.2 : 1.6;
    std::vector<double> out(static_cast<std::size_t>(seconds * k_crowdRate), 0.0);
    if (applause) {
        // Claps: short bursts of noise, thick at first and thinning out.
        for (std::size_t i = 0; i < out.size(); i += static_cast<std::size_t>(k_crowdRate / 400)) {
            const double t = static_cast<double>(i) / out.size();
            if ((noise(random) + 1) / 2 > 0.35 + 0.6 * t) continue;
            // A random strength between 0.3 and 0.6, so that claps differ in loudness.
            const double level = 0.3 + 0.3 * (noise(random) + 1) / 2;
            // A burst lasts 315 samples, about 14 ms, and has almost died away by then. Bursts may
            // start every 55 samples, so they overlap and are added; the second test stops those
            // near the end of the buffer.
            for (std::size_t k = 0; k < k_crowdRate / 70 && i + k < out.size(); ++k)
                out[i + k] += level * noise(random) * std::exp(-static_cast<double>(k) / (k_crowdRate / 400.0));
        }
    } else {
        // Voices: a dozen sliding vowels around one pitch, under a breath of noise.
        const bool sigh = id == br::k_crowdReactionB;
        for (int v = 0; v < 12; ++v) {
            // Voices lie 15 Hz apart, each shifted by up to 10 Hz at random, which spreads the
            // dozen between about 160 and 345 Hz.
            const double base = 170 + 15 * v + 10 * noise(random);
            double phase = 0;
            for (std::size_t i = 0; i < out.size(); ++i) {
                const double t = static_cast<double>(i) / out.size();
                // The sigh slides from 1.25 times the base down to 0.8. The gasp climbs from 0.9
                // to 1.25 in the first 40 percent and then holds. The second factor is a vibrato
                // of 2 percent, a little faster for each further voice.
                const double f = base * (sigh ? 1.25 - 0.45 * t : 0.9 + 0.35 * std::min(1.0, t * 2.5)) *
                                 (1 + 0.02 * std::sin(2 * 3.14159265358979 * (4 + v * 0.3) * t * seconds));
                // The pitch changes with every sample, so the phase is summed step by step; taking
                // it from time times the current pitch would bend the slide.
                phase += 2 * 3.14159265358979 * f / k_crowdRate;
                const double vowel = std::sin(phase) + 0.4 * std::sin(2 * phase) + 0.2 * std::sin(3 * phase);
                out[i] += 0.07 * vowel;
            }
        }
        double low = 0;
        for (double& sample : out) {
            // A simple low-pass: the value moves a fifth of the way towards each new random
            // number, which dulls the hiss into breath.
            low += 0.2 * (noise(random) - low);
            sample += 0.25 * low;
        }
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double t = static_cast<double>(i) / out.size();
            // Fades in over the first sixth and out over the last 40 percent; the smallest of the
            // three factors rules. At 1.6 seconds that is about 0.27 s in and 0.64 s out.
            out[i] *= std::min({1.0, t * 6, (1 - t) * 2.5});
        }
    }
    // Not zero, so that a silent buffer can't cause a division by zero below.
    double peak = 1e-9;
    for (double sample : out) peak = std::max(peak, std::abs(sample));
    std::vector<std::int16_t> pcm(out.size());
    // Scales the loudest sample to 22000, inside the 16-bit range. The levels used above therefore
    // matter only in relation to each other.
    for (std::size_t i = 0; i < out.size(); ++i) pcm[i] = static_cast<std::int16_t>(std::lround(out[i] / peak * 22000));
    return pcm;
}

// The sounds of showEffectSound are made at this rate and must be written with it, or their pitch
// and length shift.
constexpr std::uint32_t k_effectRate = k_showEffectRate;

// A buzzer: a low tone rich in odd harmonics, held, on two slightly parted pitches.
void addBuzzer(std::vector<std::int16_t>& pcm, double frequency, std::int32_t ms) {
    // Harmonics 1, 3, 5 and 7 weaken as 1/k. The second pitch is 1.2 percent higher, so the two
    // beat against each other: 146.8 and about 148.6 Hz. A decay of four times the length keeps
    // the tone from fading much.
    for (double detune : {1.0, 1.012})
        for (int k = 1; k <= 7; k += 2)
            addDecayingTone(pcm, k_effectRate, frequency * detune * k, 0, ms, 4 * ms, 0.16 / k);
}

// Each note also gets its octave, at a third of the strength and with half the decay, so the
// attack is bright and the tail plain.
void addChord(std::vector<std::int16_t>& pcm, std::initializer_list<double> notes, std::int32_t startMs,
              std::int32_t ms, double decayMs, double amplitude) {
    for (double frequency : notes) {
        addDecayingTone(pcm, k_effectRate, frequency, startMs, ms, decayMs, amplitude);
        addDecayingTone(pcm, k_effectRate, 2 * frequency, startMs, ms, decayMs / 2, amplitude / 3);
    }
}

}  // namespace

// Makes the effect of one object by mixing its parts into a single buffer, with start times in
// milliseconds. An object with no effect here gives an empty buffer, which writeFolderSounds takes
// as the sign to use the placeholder tone.
std::vector<std::int16_t> showEffectSound(std::int32_t folder, std::int32_t id) {
    namespace gs = layouts::gamescreen;
    namespace qr = gs::questionround;
    namespace br = gs::boardround;
    std::vector<std::int16_t> pcm;
    if (folder == layouts::sharedtexts::k_folder) {
        if (id == qr::k_firstHumanMarkerEffect || id == qr::k_firstHumanMarkerEffect + 1) {
            const double top = id == qr::k_firstHumanMarkerEffect ? 1100 : 1450;  // a marker lands: a pop
            addSweep(pcm, k_effectRate, top, top / 2, 0, 90, 0.6);
            addNoiseBurst(pcm, k_effectRate, 0, 30, 6, 0.3, 0.5, static_cast<std::uint32_t>(id));
        } else if (id == br::k_pressSounds[0] || id == br::k_pressSounds[1]) {
            const double pitch = id == br::k_pressSounds[0] ? 620 : 830;  // a heavy button
            addNoiseBurst(pcm, k_effectRate, 0, 60, 12, 0.6, 0.7, static_cast<std::uint32_t>(id));
            addDecayingTone(pcm, k_effectRate, pitch, 0, 140, 40, 0.4);
        } else if (id == br::k_spinStartSound) {
            addSweep(pcm, k_effectRate, 180, 1500, 0, 800, 0.45);  // the board winds up
            addWhoosh(pcm, k_effectRate, 0, 800, 0.35, 0x9E3779B9u);
            // Starts 40 ms before the sweep and whoosh end, so no gap is heard between them.
            addChord(pcm, {1046.5, 1318.5}, 760, 400, 120, 0.2);
        }
        return pcm;
    }
    if (folder != gs::k_folder) return pcm;
    switch (id) {
        case br::k_stopEffect:  // also the question round's buzzer
            addBuzzer(pcm, 146.8, 520);
            break;
        case br::k_grumkinStopEffect:  // a sliding fall and a thud
            // Both sweeps keep a ratio of 1.5 from start to end (720 to 110, 1080 to 165), so they
            // fall as one sound; the thud comes in at 820 ms, before they finish at 900.
            addSweep(pcm, k_effectRate, 720, 110, 0, 900, 0.55);
            addSweep(pcm, k_effectRate, 1080, 165, 0, 900, 0.2);
            addNoiseBurst(pcm, k_effectRate, 820, 300, 80, 0.7, 0.93, 0x51ED270Bu);
            break;
        case gs::k_answerEffect:  // an answer is locked in: a firm major chord
            addChord(pcm, {523.25, 659.25, 783.99}, 0, 450, 160, 0.2);
            break;
        case gs::k_answersOpenEffect:  // the answers open: a rise into a chime
            addSweep(pcm, k_effectRate, 300, 1200, 0, 260, 0.35);
            addChord(pcm, {1174.7, 1568.0}, 220, 500, 180, 0.18);
            break;
        case gs::k_countdownTick:  // a wood block
            addDecayingTone(pcm, k_effectRate, 1250, 0, 120, 14, 0.55);
            addNoiseBurst(pcm, k_effectRate, 0, 20, 4, 0.35, 0.3, 0x2B3C4D5Eu);
            break;
        case gs::k_passEffect:  // passed on: a drop of two notes
            addDecayingTone(pcm, k_effectRate, 587.33, 0, 160, 60, 0.4);
            addDecayingTone(pcm, k_effectRate, 392.0, 130, 260, 90, 0.4);
            addWhoosh(pcm, k_effectRate, 0, 240, 0.2, 0x1234567u);
            break;
        case qr::k_panelWhoosh:
            addWhoosh(pcm, k_effectRate, 0, 420, 0.8, 0x7F4A7C15u);
            break;
        case qr::k_revealEffect:  // the right answer: a rising arpeggio that rings
            for (int i = 0; i < 4; ++i) {
                const double notes[] = {523.25, 659.25, 783.99, 1046.5};
                // Each note starts 70 ms later and is 70 ms shorter, so all four stop together at
                // 900 ms.
                addChord(pcm, {notes[i]}, i * 70, 900 - i * 70, 300, 0.22);
            }
            break;
        case qr::k_computerMarkerEffect:  // a computer's marker lands: a lower pop
            addSweep(pcm, k_effectRate, 800, 380, 0, 110, 0.6);
            addNoiseBurst(pcm, k_effectRate, 0, 30, 6, 0.3, 0.5, 0x3C6EF372u);
            break;
        case qr::k_computerAnswerEffect:  // a computer answers: a two-note ding
            addDecayingTone(pcm, k_effectRate, 1318.5, 0, 300, 110, 0.35);
            addDecayingTone(pcm, k_effectRate, 987.77, 90, 400, 150, 0.35);
            break;
        case qr::k_spinsEffect:  // spins won: quick bright steps up, like coins
            // Steps of two semitones, 55 ms apart: 880 Hz, about 988 Hz, and so on up to about
            // 1397 Hz.
            for (int i = 0; i < 5; ++i) addChord(pcm, {880.0 * std::pow(2.0, i * 2 / 12.0)}, i * 55, 260, 70, 0.25);
            break;
        default:
            break;
    }
    return pcm;
}

namespace {

bool isCrowdSound(std::int32_t folder, std::int32_t id) {
    namespace br = layouts::gamescreen::boardround;
    return folder == layouts::gamescreen::k_folder && (id == br::k_grumkinCrowd || id == br::k_crowdReactionA ||
                                                       id == br::k_crowdReactionB || id == br::k_applauseEffect);
}

}  // namespace

// Goes from the special cases to the general rule: the startup table, the grumkin clips and the
// result animations are asked before the catalogue's kinds. An empty string means that the object
// has no media entry, so callers can use it as a test.
std::string mediaEntry(std::int32_t folder, std::int32_t id) {
    if (const MediaObject* object = find(folder, id)) return numberedEntry(folder, id, object->extension);
    if (std::string clip = grumkinClipEntry(folder, id); !clip.empty()) return clip;
    if (std::string animation = resultAnimationEntry(folder, id); !animation.empty()) return animation;
    const layouts::FolderCatalogue* entry = nullptr;
    for (const layouts::FolderCatalogue& row : layouts::folderCatalogue())
        if (row.folder == folder) entry = &row;
    // Covers both a folder without a catalogue row and an id that the row doesn't hold, before its
    // kind is asked.
    if (!entry || !entry->holdsId(id)) return std::string();
    // The other movies are movies of frames in the engine's own format.
    if (entry->kindOf(id) == layouts::ObjectKind::Video) return numberedEntry(folder, id, "gwvideo");
    if (entry->kindOf(id) == layouts::ObjectKind::Music) return numberedEntry(folder, id, "music");
    if (entry->kindOf(id) != layouts::ObjectKind::Sound) return std::string();
    return numberedEntry(folder, id, isBackground(folder, id) ? "vorbis" : "gwsample");
}

void writeFolderSounds(PackContext& context) {
    // Built once and reused, since the background ids share the same bytes.
    const std::vector<std::uint8_t> loop = backgroundLoop();
    for (const layouts::FolderCatalogue& entry : layouts::folderCatalogue())
        for (std::int32_t id : layouts::idTable(entry)) {
            if (entry.kindOf(id) != layouts::ObjectKind::Sound || find(entry.folder, id) ||
                isSpokenLine(entry.folder, id) || isGrumkinClipSound(entry.folder, id))
                continue;  // movie sound tracks, the voices and the grumkin clips' sounds have writers of their own
            std::vector<std::int16_t> effect = showEffectSound(entry.folder, id);
            // The order decides: background, crowd, effect, then placeholder. The first test must
            // stay the one mediaEntry uses for its extension, or Vorbis bytes would land under a
            // gwsample name or the reverse.
            context.archive.add(mediaEntry(entry.folder, id),
                                isBackground(entry.folder, id)   ? loop
                                : isCrowdSound(entry.folder, id) ? sampleFile(crowdSound(id), k_crowdRate)
                                : !effect.empty()                ? sampleFile(effect, k_effectRate)
                                                  : sampleFile(placeholderTone(id, k_toneRate), k_toneRate));
        }
}

// Writes each movie and its sound track under separate entries; both are built from the same
// StartupMovie value, which is what keeps their lengths matched.
void writeStartupMovies(PackContext& context) {
    for (StartupMovie movie : {StartupMovie::opening, StartupMovie::intro}) {
        const bool opening = movie == StartupMovie::opening;
        const MediaObject& film = objectOf(opening ? Media::OpeningMovie : Media::IntroMovie);
        const MediaObject& sound = objectOf(opening ? Media::OpeningSound : Media::IntroSound);
        context.archive.add(mediaEntry(film.folder, film.id), writeStartupMovie(movie));
        context.archive.add(mediaEntry(sound.folder, sound.id), sampleFile(soundTrack(movie), k_soundRate));
    }
}

// These entries are named by the sound's own name under a fixed folder, not by folder and id, and
// each is written at its own rate.
void writeInterfaceSounds(PackContext& context) {
    for (const SynthSound& sound : synthInterfaceSounds())
        context.archive.add(std::string(k_interfaceSoundFolder) + sound.m_name + ".gwsample",
                            sampleFile(sound.m_pcm, sound.m_rate));
}

// Writes the menu, round and last spin songs with their instruments, then the background loop once
// more under an entry of its own.
void writeMenuMusic(PackContext& context) {
    namespace gs = layouts::gamescreen;
    const std::pair<std::string, SynthMusic> songs[] = {
        {k_menuMusicEntry, synthMenuMusic()},
        {mediaEntry(gs::k_folder, gs::boardround::k_roundMusic), synthRoundMusic()},
        {mediaEntry(gs::k_folder, gs::bigboard::k_lastSpinMusic), synthLastSpinMusic()},
    };
    // The songs find their instruments by id at the archive's root; songs may share one.
    std::set<std::uint32_t> written;
    for (const auto& [entry, music] : songs) {
        // mediaEntry gives an empty name for an id the catalogue doesn't hold; the song would then
        // have no place in the archive.
        if (entry.empty()) throw std::logic_error("content builder: a song has no music object");
        context.archive.add(entry, writeMusic(music.m_song));
        // The first song to use an id writes its sample and later ones are skipped, so a shared id
        // must stand for the same samples and rate in every song.
        for (const auto& [id, pcm] : music.m_samples)
            if (written.insert(id).second)
                context.archive.add("samples/" + std::to_string(id) + ".samp", sampleFile(pcm, music.m_sampleRate));
    }
    context.archive.add(k_backgroundLoopEntry, backgroundLoop());
}

}  // namespace content
