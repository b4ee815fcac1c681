#include <gtest/gtest.h>

#include "Support/GoldenImage.h"

#include "Support/TestEnvironment.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

namespace d3d9test {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

bool readPng(const std::filesystem::path& path, d3d9testing::Picture* picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_BGRA;  // A8R8G8B8 words in memory
    picture->width = static_cast<int>(image.width);
    picture->height = static_cast<int>(image.height);
    picture->pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    const bool ok = png_image_finish_read(&image, nullptr, picture->pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

bool writePng(const std::filesystem::path& path, const d3d9testing::Picture& picture, bool withAlpha) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = withAlpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    std::vector<std::uint8_t> bgr;
    for (std::uint32_t p : picture.pixels) {
        bgr.push_back(static_cast<std::uint8_t>(p));
        bgr.push_back(static_cast<std::uint8_t>(p >> 8));
        bgr.push_back(static_cast<std::uint8_t>(p >> 16));
        if (withAlpha) bgr.push_back(static_cast<std::uint8_t>(p >> 24));
    }
    std::filesystem::create_directories(path.parent_path());
    return png_image_write_to_file(&image, path.c_str(), 0, bgr.data(), 0, nullptr) != 0;
}

::testing::AssertionResult matchesGolden(const d3d9testing::Picture& picture, const std::string& fixtureName) {
    const std::filesystem::path golden = testsupport::fixture(fixtureName);
    const char* bless = std::getenv("GLINTMOOR_BLESS");
    if (bless && std::string(bless) == "1") {
        if (!writePng(golden, picture)) return ::testing::AssertionFailure() << "cannot write " << golden;
        return ::testing::AssertionSuccess() << "blessed " << golden;
    }
    d3d9testing::Picture expected;
    if (!readPng(golden, &expected)) {
        return ::testing::AssertionFailure() << "cannot read " << golden << " (GLINTMOOR_BLESS=1 writes it)";
    }
    if (expected.width != picture.width || expected.height != picture.height) {
        return ::testing::AssertionFailure() << "size " << picture.width << "x" << picture.height << ", golden "
                                             << expected.width << "x" << expected.height;
    }
    std::ostringstream diffs;
    int count = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t got = picture.at(x, y) & 0xFFFFFFu, want = expected.at(x, y) & 0xFFFFFFu;
            if (got != want && ++count <= 5)
                diffs << " (" << x << ", " << y << "): " << std::hex << got << " not " << want << std::dec;
        }
    }
    if (count == 0) return ::testing::AssertionSuccess();
    const std::filesystem::path actual =
        std::filesystem::temp_directory_path() / ("actual-" + golden.filename().string());
    writePng(actual, picture);
    return ::testing::AssertionFailure() << count << " pixels differ from " << golden << ";" << diffs.str()
                                         << "; drawn picture in " << actual;
}

}  // namespace d3d9test
