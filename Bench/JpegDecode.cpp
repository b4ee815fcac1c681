// Decoding an 800 x 600 JPEG with the engine's decoder, with libjpeg-turbo and with stb_image in
// the same run; the closing lines give the engine's speed against each peer.
#include "PeerRatio.h"
#include "Images/FImage.h"
#include "Images/FImageInput.h"
#include "Images/FJpegDecompress.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <jpeglib.h>
#include <stb/stb_image.h>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int k_width = 800;
constexpr int k_height = 600;

// A photograph-like picture: gradients, edges and some noise, compressed at quality 85.
std::vector<unsigned char> makeJpeg(int chromaFactor) {
    // Three bytes per pixel in R, G, B order with no row padding, which is the layout the
    // compressor is told to expect below.
    std::vector<unsigned char> rgb(static_cast<std::size_t>(k_width) * k_height * 3);
    // The fixed seed gives the same noise, and so the same picture, on every run.
    std::mt19937 random(5);
    for (int y = 0; y < k_height; ++y)
        for (int x = 0; x < k_width; ++x) {
            unsigned char* p = &rgb[(static_cast<std::size_t>(y) * k_width + x) * 3];
            // One noise value from 0 to 23 is shared by the three channels of a pixel, so it
            // shifts brightness more than hue.
            const int noise = static_cast<int>(random() % 24);
            // The mask wraps instead of clamping: at x = 799 the ramp gives 254, and with noise 23
            // the sum 277 becomes 21, which adds hard specks near the right edge.
            p[0] = static_cast<unsigned char>((x * 255 / k_width + noise) & 255);
            p[1] = static_cast<unsigned char>((y * 255 / k_height + noise) & 255);
            // A checkerboard of 37 x 23 cells: x = 40, y = 0 gives 1 ^ 0, so 210; x = 40, y = 30
            // gives 1 ^ 1, so 30. The highest sum is 233, so this channel needs no mask.
            p[2] = static_cast<unsigned char>((((x / 37) ^ (y / 23)) & 1 ? 210 : 30) + noise);
        }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // The library allocates the output and grows it as needed; out and size are final only after
    // jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = k_width;
    cinfo.image_height = k_height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 85, TRUE);
    // Component 0 is luma. With chroma left at the default factor of 1, a luma factor of 2 stores
    // chroma at 400 x 300, and 1 keeps it at 800 x 600. This has to follow jpeg_set_defaults,
    // which resets the factors.
    cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = chromaFactor;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &rgb[static_cast<std::size_t>(cinfo.next_scanline) * k_width * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<unsigned char> jpeg(out, out + size);
    // The buffer came from malloc and outlives the compressor, so it is released here once copied.
    std::free(out);
    return jpeg;
}

// Each file is encoded on first request and kept, so the benchmarks decode identical bytes and
// encoding stays outside their timed loops. Adding another key to the map does not move the
// vectors already returned by reference.
const std::vector<unsigned char>& jpegFor(int chromaFactor) {
    static std::map<int, std::vector<unsigned char>> files;
    auto& file = files[chromaFactor];
    if (file.empty()) file = makeJpeg(chromaFactor);
    return file;
}

void Engine(benchmark::State& state) {
    const auto& jpeg = jpegFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        FImage image;
        FMemoryImageInput input(jpeg.data(), jpeg.size());
        FJpegDecompress(input).decode(image);
        benchmark::DoNotOptimize(image.getPixels());
    }
    // Throughput counts decoded four-byte pixels, 1,920,000 bytes per picture, not the compressed
    // size. The peers use the same formula, so their rates compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * k_width * k_height * 4);
}

void LibjpegTurbo(benchmark::State& state) {
    const auto& jpeg = jpegFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A fresh buffer per picture, as the engine hands each decoded buffer to its image.
        std::unique_ptr<unsigned char[]> pixels(new unsigned char[static_cast<std::size_t>(k_width) * k_height * 4]);
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr jerr;
        // The standard error handler ends the process on a fatal error, which is why the calls
        // below have no failure path.
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
        jpeg_read_header(&cinfo, TRUE);
        // Output settings go between jpeg_read_header, which fills in defaults, and
        // jpeg_start_decompress, which acts on them.
        cinfo.out_color_space = JCS_EXT_BGRA;
        cinfo.dct_method = JDCT_ISLOW;
        jpeg_start_decompress(&cinfo);
        // Scanline 0 lands in buffer row 599 and scanline 599 in row 0; jpeg_read_scanlines
        // advances the counter.
        while (cinfo.output_scanline < cinfo.output_height) {
            // Bottom-up, as the engine stores its rows.
            JSAMPROW row = &pixels[static_cast<std::size_t>(k_height - 1 - cinfo.output_scanline) * k_width * 4];
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * k_width * k_height * 4);
}

void StbImage(benchmark::State& state) {
    const auto& jpeg = jpegFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int width = 0, height = 0, channels = 0;
        // The last argument asks for four channels whatever the file holds; channels receives the
        // file's own count.
        unsigned char* pixels =
            stbi_load_from_memory(jpeg.data(), static_cast<int>(jpeg.size()), &width, &height, &channels, 4);
        if (!pixels) state.SkipWithError("stb_image failed");
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * k_width * k_height * 4);
}

// Chroma factor 2 (4:2:0) and 1 (4:4:4).
BENCHMARK(Engine)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LibjpegTurbo)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(StbImage)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The names are the function name plus its Arg, so renaming a benchmark or changing its
    // arguments means changing these pairs too.
    return peerbench::runWithRatios(argc, argv,
                                    {{"Engine/2", "LibjpegTurbo/2", "libjpeg-turbo (4:2:0)"},
                                     {"Engine/1", "LibjpegTurbo/1", "libjpeg-turbo (4:4:4)"},
                                     {"Engine/2", "StbImage/2", "stb_image (4:2:0)"},
                                     {"Engine/1", "StbImage/1", "stb_image (4:4:4)"}});
}
