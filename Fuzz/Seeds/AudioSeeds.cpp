// Writes the starting inputs of the audio fuzz targets with the content pack's own writers:
// Vorbis sounds (mono, stereo, looping), samples (mono, stereo, mid-side, looping), the same
// behind the streamed target's loader byte, and the menu music. Usage: AudioSeeds <folder>; the
// seeds land in <folder>/<target>.
#include "SeedWriting.h"
#include "Writers/MusicSynth.h"
#include "Writers/MusicWriter.h"
#include "Writers/SampleWriter.h"
#include "Writers/VorbisWriter.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::int16_t> tone(std::int32_t frames, std::int32_t channels) {
    std::vector<std::int16_t> pcm;
    for (std::int32_t i = 0; i < frames; ++i)
        for (std::int32_t c = 0; c < channels; ++c)
            pcm.push_back(static_cast<std::int16_t>(8000 * std::sin(i * (0.05 + 0.02 * c))));
    return pcm;
}

std::string bytesOf(const std::vector<std::uint8_t>& data) { return {data.begin(), data.end()}; }

std::vector<std::uint8_t> vorbis(std::int32_t channels, std::vector<std::string> comments) {
    VorbisWriterOptions options;
    options.m_channels = channels;
    options.m_rate = 22050;
    options.m_comments = std::move(comments);
    return writeVorbis(tone(3000, channels), options);
}

std::vector<std::uint8_t> sample(std::int32_t channels, bool midSide, bool loop) {
    SampleWriterOptions options;
    options.m_channels = channels;
    options.m_midSide = midSide;
    options.m_loop = loop;
    options.m_loopStart = loop ? 100 : 0;
    options.m_loopLength = loop ? 400 : 0;
    return writeSample(tone(600, channels), options);
}

}  // namespace

int main(int argc, char** argv) {
    return seeds::run(argc, argv, "AudioSeeds", [](const fs::path& folder) {
        seeds::write(folder, "VorbisSound", "mono.vorbis", bytesOf(vorbis(1, {})));
        seeds::write(folder, "VorbisSound", "stereo.vorbis", bytesOf(vorbis(2, {"length=136"})));
        seeds::write(folder, "VorbisSound", "loop.vorbis", bytesOf(vorbis(2, {"loopstart=100", "looplength=2000"})));
        // The streamed target: a first byte of 0 for the Vorbis loader, 1 for the sample loader.
        const std::string vorbisLoader(1, '\0'), sampleLoader(1, '\1');
        seeds::write(folder, "SoundStream", "mono.vorbis", vorbisLoader + bytesOf(vorbis(1, {})));
        seeds::write(folder, "SoundStream", "loop.vorbis",
                     vorbisLoader + bytesOf(vorbis(2, {"loopstart=100", "looplength=2000"})));
        seeds::write(folder, "SoundStream", "mono.gwsample", sampleLoader + bytesOf(sample(1, false, false)));
        seeds::write(folder, "SoundStream", "mid-side.gwsample", sampleLoader + bytesOf(sample(2, true, true)));
        seeds::write(folder, "SampleLoader", "mono.gwsample", bytesOf(sample(1, false, false)));
        seeds::write(folder, "SampleLoader", "stereo.gwsample", bytesOf(sample(2, false, false)));
        seeds::write(folder, "SampleLoader", "mid-side.gwsample", bytesOf(sample(2, true, true)));
        seeds::write(folder, "MusicLoader", "menu.gwmusic", bytesOf(writeMusic(synthMenuMusic().m_song)));
    });
}
