// Writes the starting inputs of the video fuzz targets with the content pack's own writers:
// small Theora files (4:2:0, 4:4:4, one with a Vorbis stream first) and ".gwvideo" files with
// whole and partial PNG frames, a JPEG and a J32 frame, a repeat of the first frame, a sequence
// and a key-frame table. Usage: VideoSeeds <folder>; the seeds land in <folder>/<target>.
#include "SeedWriting.h"
#include "Writers/GWVideoWriter.h"
#include "Writers/ImageFileWriter.h"
#include "Writers/TheoraWriter.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// R, G, B, A pixels, rows top-down, that change with n.
content::RgbaPicture pattern(int w, int h, int n) {
    content::RgbaPicture picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = picture.pixels.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            p[0] = static_cast<std::uint8_t>(x * 255 / w + n * 20);
            p[1] = static_cast<std::uint8_t>(y * 255 / h);
            p[2] = static_cast<std::uint8_t>((x + y + n) * 16);
            p[3] = static_cast<std::uint8_t>(128 + n * 30);
        }
    return picture;
}

std::string bytesOf(const std::vector<std::uint8_t>& data) { return {data.begin(), data.end()}; }

std::string theora(int chroma, bool vorbisFirst) {
    TheoraWriterOptions options;
    options.width = 20;
    options.height = 12;
    options.fpsNumerator = 30000;
    options.fpsDenominator = 1001;
    options.chroma = chroma;
    options.leadingVorbisStream = vorbisFirst;
    options.keyFrameInterval = 2;
    TheoraWriter writer(options);
    for (int n = 0; n < 3; ++n) {
        content::RgbaPicture picture = pattern(options.width, options.height, n);
        for (std::size_t i = 0; i < picture.pixels.size(); i += 4) std::swap(picture.pixels[i], picture.pixels[i + 2]);
        writer.addFrame(picture.pixels.data(), options.width * 4);
    }
    return writer.finish();
}

std::string gwvideo() {
    constexpr int w = 8, h = 6;
    GWVideoWriter writer(12);
    GWVideoSequence sequence;
    sequence.name = "idle";
    sequence.loop = true;
    GWVideoItem item;
    item.keyFrameIndex = 1;
    item.kind = 1;
    item.newGroup = true;
    item.values[1] = 0;
    item.values[4] = 1;
    sequence.items.push_back(item);
    writer.addSequence(sequence);
    writer.addImageFrame(GWVideoWriter::k_png, bytesOf(content::encodePng(pattern(w, h, 0))), {0, 0, w, h}, false,
                         true);
    writer.addImageFrame(GWVideoWriter::k_png, bytesOf(content::encodePng(pattern(3, 2, 1))), {2, 1, w, h}, true,
                         false);
    writer.addImageFrame(GWVideoWriter::k_jpeg, bytesOf(content::encodeJpeg(pattern(w, h, 2))), {0, 0, w, h}, false,
                         true);
    writer.addImageFrame(GWVideoWriter::k_j32, bytesOf(content::encodeJ32(pattern(4, 4, 3))), {4, 2, w, h}, true,
                         false);
    writer.addRawFrame(0x00, std::string(16, '\0'), false);
    return writer.finish();
}

}  // namespace

int main(int argc, char** argv) {
    return seeds::run(argc, argv, "VideoSeeds", [](const fs::path& folder) {
        seeds::write(folder, "TheoraVideo", "420.theora", theora(420, false));
        seeds::write(folder, "TheoraVideo", "444.theora", theora(444, false));
        seeds::write(folder, "TheoraVideo", "vorbis-first.theora", theora(420, true));
        // The target plays odd-sized inputs on demand and even-sized ones preloaded: one of each.
        const std::string video = gwvideo();
        seeds::write(folder, "GWVideo", video.size() % 2 ? "on-demand.gwvideo" : "preloaded.gwvideo", video);
        seeds::write(folder, "GWVideo", video.size() % 2 ? "preloaded.gwvideo" : "on-demand.gwvideo", video + '\0');
    });
}
