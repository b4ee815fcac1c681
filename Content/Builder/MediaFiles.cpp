#include "MediaFiles.h"

#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "Agnostic/Catalogue/StartupObjects.h"
#include "FolderPlan.h"
#include "Agnostic/Catalogue/LayoutCatalogue.h"
#include "GrumkinClips.h"
#include "ShowFolders.h"
#include "Writers/MusicSynth.h"
#include "Writers/SampleSynth.h"
#include "Writers/SampleWriter.h"
#include "Writers/StartupMovies.h"
#include "Writers/VorbisWriter.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <stdexcept>

namespace content {
namespace {

enum class Media { OpeningMovie, OpeningSound, IntroMovie, IntroSound };

struct MediaObject {
    std::int32_t folder;
    std::int32_t id;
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

bool isBackground(std::int32_t folder, std::int32_t id) {
    return folder == layouts::gamescreen::k_folder &&
           std::find(std::begin(k_backgroundIds), std::end(k_backgroundIds), id) != std::end(k_backgroundIds);
}

const MediaObject* find(std::int32_t folder, std::int32_t id) {
    for (const MediaObject& object : k_objects)
        if (object.folder == folder && object.id == id) return &object;
    return nullptr;
}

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
    const std::int32_t ms = format.frames * 1000 / format.framesPerSecond;
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(ms) * k_soundRate / 1000, 0);
    auto tone = [&](double frequency, std::int32_t start, std::int32_t length, double decay, double amplitude) {
        length = std::min(length, ms - start);
        if (length > 0) addDecayingTone(pcm, k_soundRate, frequency, start, length, decay, amplitude);
    };
    if (movie == StartupMovie::opening) {
        const double notes[] = {261.63, 329.63, 392.00, 523.25, 659.25, 783.99};
        for (int i = 0; i < 6; ++i) tone(notes[i], i * 250, ms, 500 + i * 150, 0.22);
        tone(130.81, 0, ms, 1500, 0.25);
    } else {
        const double melody[] = {392.00, 392.00, 523.25, 659.25, 587.33, 783.99};
        const std::int32_t starts[] = {0, 180, 360, 720, 1080, 1440};
        for (int i = 0; i < 6; ++i) {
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
    std::int32_t rate = 0;
    const std::vector<std::int16_t> loop = synthBackgroundLoop(rate);
    VorbisWriterOptions options;
    options.m_rate = rate;
    const std::size_t frames = loop.size() / 2;
    options.m_comments = {"loopstart=0", "looplength=" + std::to_string(frames),
                          "length=" + std::to_string(frames * 1000 / static_cast<std::size_t>(rate))};
    std::vector<std::uint8_t> vorbis = writeVorbis(loop, options);
    if (vorbis.empty()) throw std::runtime_error("content builder: the Vorbis encoder refused the background loop");
    return vorbis;
}

// A short two-note tone whose pitch follows the id, so neighbouring lines sound apart.
std::vector<std::int16_t> placeholderTone(std::int32_t id, std::uint32_t rate) {
    std::vector<std::int16_t> pcm;
    const double base = 330.0 * std::pow(2.0, (id % 12) / 12.0);
    addDecayingTone(pcm, rate, base, 0, 220, 90, 0.3);
    addDecayingTone(pcm, rate, base * 1.5, 120, 200, 80, 0.25);
    return pcm;
}

constexpr std::uint32_t k_toneRate = 11025;

// The studio audience: a crowd's gasp that rises (the grumkin's crowd and reaction A) or sighs
// down (reaction B), and applause. Seeded noise, so every build is the same.
constexpr std::uint32_t k_crowdRate = 22050;

std::vector<std::int16_t> crowdSound(std::int32_t id) {
    namespace br = layouts::gamescreen::boardround;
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
            const double level = 0.3 + 0.3 * (noise(random) + 1) / 2;
            for (std::size_t k = 0; k < k_crowdRate / 70 && i + k < out.size(); ++k)
                out[i + k] += level * noise(random) * std::exp(-static_cast<double>(k) / (k_crowdRate / 400.0));
        }
    } else {
        // Voices: a dozen sliding vowels around one pitch, under a breath of noise.
        const bool sigh = id == br::k_crowdReactionB;
        for (int v = 0; v < 12; ++v) {
            const double base = 170 + 15 * v + 10 * noise(random);
            double phase = 0;
            for (std::size_t i = 0; i < out.size(); ++i) {
                const double t = static_cast<double>(i) / out.size();
                const double f = base * (sigh ? 1.25 - 0.45 * t : 0.9 + 0.35 * std::min(1.0, t * 2.5)) *
                                 (1 + 0.02 * std::sin(2 * 3.14159265358979 * (4 + v * 0.3) * t * seconds));
                phase += 2 * 3.14159265358979 * f / k_crowdRate;
                const double vowel = std::sin(phase) + 0.4 * std::sin(2 * phase) + 0.2 * std::sin(3 * phase);
                out[i] += 0.07 * vowel;
            }
        }
        double low = 0;
        for (double& sample : out) {
            low += 0.2 * (noise(random) - low);
            sample += 0.25 * low;
        }
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double t = static_cast<double>(i) / out.size();
            out[i] *= std::min({1.0, t * 6, (1 - t) * 2.5});
        }
    }
    double peak = 1e-9;
    for (double sample : out) peak = std::max(peak, std::abs(sample));
    std::vector<std::int16_t> pcm(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) pcm[i] = static_cast<std::int16_t>(std::lround(out[i] / peak * 22000));
    return pcm;
}

bool isCrowdSound(std::int32_t folder, std::int32_t id) {
    namespace br = layouts::gamescreen::boardround;
    return folder == layouts::gamescreen::k_folder && (id == br::k_grumkinCrowd || id == br::k_crowdReactionA ||
                                                       id == br::k_crowdReactionB || id == br::k_applauseEffect);
}

}  // namespace

std::string mediaEntry(std::int32_t folder, std::int32_t id) {
    if (const MediaObject* object = find(folder, id)) return numberedEntry(folder, id, object->extension);
    if (std::string clip = grumkinClipEntry(folder, id); !clip.empty()) return clip;
    const layouts::FolderCatalogue* entry = nullptr;
    for (const layouts::FolderCatalogue& row : layouts::folderCatalogue())
        if (row.folder == folder) entry = &row;
    if (!entry || !entry->holdsId(id) || entry->kindOf(id) != layouts::ObjectKind::Sound) return std::string();
    return numberedEntry(folder, id, isBackground(folder, id) ? "vorbis" : "gwsample");
}

void writeFolderSounds(PackContext& context) {
    const std::vector<std::uint8_t> loop = backgroundLoop();
    for (const layouts::FolderCatalogue& entry : layouts::folderCatalogue())
        for (std::int32_t id : layouts::idTable(entry)) {
            if (entry.kindOf(id) != layouts::ObjectKind::Sound || find(entry.folder, id) ||
                isSpokenLine(entry.folder, id) || isGrumkinClipSound(entry.folder, id))
                continue;  // movie sound tracks, the voices and the grumkin clips' sounds have writers of their own
            context.archive.add(mediaEntry(entry.folder, id),
                                isBackground(entry.folder, id) ? loop
                                : isCrowdSound(entry.folder, id)
                                    ? sampleFile(crowdSound(id), k_crowdRate)
                                    : sampleFile(placeholderTone(id, k_toneRate), k_toneRate));
        }
}

void writeStartupMovies(PackContext& context) {
    for (StartupMovie movie : {StartupMovie::opening, StartupMovie::intro}) {
        const bool opening = movie == StartupMovie::opening;
        const MediaObject& film = objectOf(opening ? Media::OpeningMovie : Media::IntroMovie);
        const MediaObject& sound = objectOf(opening ? Media::OpeningSound : Media::IntroSound);
        context.archive.add(mediaEntry(film.folder, film.id), writeStartupMovie(movie));
        context.archive.add(mediaEntry(sound.folder, sound.id), sampleFile(soundTrack(movie), k_soundRate));
    }
}

void writeInterfaceSounds(PackContext& context) {
    for (const SynthSound& sound : synthInterfaceSounds())
        context.archive.add(std::string(k_interfaceSoundFolder) + sound.m_name + ".gwsample",
                            sampleFile(sound.m_pcm, sound.m_rate));
}

void writeMenuMusic(PackContext& context) {
    const SynthMusic menu = synthMenuMusic();
    context.archive.add(k_menuMusicEntry, writeMusic(menu.m_song));
    // The song finds its instruments by id at the archive's root.
    for (const auto& [id, pcm] : menu.m_samples)
        context.archive.add("samples/" + std::to_string(id) + ".samp", sampleFile(pcm, menu.m_sampleRate));
    context.archive.add(k_backgroundLoopEntry, backgroundLoop());
}

}  // namespace content
