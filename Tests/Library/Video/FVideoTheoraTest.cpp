#include "Video/FVideoTheora.h"

#include "Support/Engine/ImageTesting.h"
#include "Support/Engine/VideoTesting.h"
#include "Support/TestEnvironment.h"
#include "Writers/TheoraWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

using namespace videotest;
using namespace imagetest;
using testing::HasSubstr;

constexpr int k_frames = 12;

std::string theoraFile(int width, int height, int chroma, bool vorbisFirst, int frames = k_frames) {
    TheoraWriterOptions options;
    options.width = width;
    options.height = height;
    options.fpsNumerator = 30000;
    options.fpsDenominator = 1001;
    options.chroma = chroma;
    options.leadingVorbisStream = vorbisFirst;
    options.keyFrameInterval = 8;
    TheoraWriter writer(options);
    for (int n = 0; n < frames; ++n) writer.addFrame(movingPattern(width, height, n).data(), width * 4);
    return writer.finish();
}

void expectPicture(const FVideoConsumer& consumer, const Picture& want) {
    ASSERT_TRUE(consumer.currentImage());
    const Picture got = pictureOf(*consumer.currentImage());
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    EXPECT_TRUE(got.pixels == want.pixels);
}

// The Theora files both tests decode: both chroma layouts, a Vorbis stream before the video, and
// an odd size.
struct TheoraCase {
    const char* name;
    int width, height, chroma;
    bool vorbisFirst;
};
const TheoraCase k_theoraCases[] = {
    {"4:2:0", 34, 18, 420, false},
    {"4:4:4", 34, 18, 444, false},
    {"Vorbis stream first", 34, 18, 420, true},
    {"odd size", 33, 17, 420, false},
};

TEST(VideoTheora, DecodesEveryFrameLikeTheReferenceAndRestarts) {
    for (const TheoraCase& c : k_theoraCases) {
        SCOPED_TRACE(c.name);
        const std::string file = theoraFile(c.width, c.height, c.chroma, c.vorbisFirst);
        const std::vector<Picture> reference = referenceTheoraFrames(file);
        ASSERT_EQ(reference.size(), static_cast<std::size_t>(k_frames));
        MemoryVideo video(file);
        FVideoTheora& player = video.open<FVideoTheora>();
        EXPECT_EQ(video.asset->m_framesPerSecond, 29);
        EXPECT_EQ(video.asset->m_width, c.width);
        EXPECT_EQ(video.asset->m_height, c.height);

        FVideoConsumer consumer;
        for (int n = 0; n < k_frames; ++n) {
            ASSERT_EQ(player.showFrame(consumer, n, false), n);
            expectPicture(consumer, reference[static_cast<std::size_t>(n)]);
        }
        const FImage* last = consumer.currentImage().get();
        EXPECT_EQ(player.showFrame(consumer, k_frames, false), FVideoPlayer::k_endOfVideo);
        EXPECT_EQ(consumer.currentImage().get(), last);  // the end keeps the last picture

        // Frame 0 starts again from the first data page; skipping leaves the image alone.
        ASSERT_EQ(player.showFrame(consumer, 0, false), 0);
        expectPicture(consumer, reference[0]);
        EXPECT_EQ(player.showFrame(consumer, 1, true), 1);
        ASSERT_EQ(player.showFrame(consumer, 2, false), 2);
        expectPicture(consumer, reference[2]);
        player.releaseConsumer(consumer);
        EXPECT_FALSE(consumer.m_playState);
        EXPECT_EQ(player.consumerCount(), 0);
    }
}

// The reference planes above come from libtheora itself; a decoder of its own (ffmpeg's) must
// give the same samples, so the reference does not share a fault with the player's library.
TEST(VideoTheora, ReferencePlanesMatchAnIndependentDecoder) {
    for (const TheoraCase& c : k_theoraCases) {
        SCOPED_TRACE(c.name);
        const std::string file = theoraFile(c.width, c.height, c.chroma, c.vorbisFirst);
        const std::vector<Planes> reference = referenceTheoraPlanes(file);
        ASSERT_EQ(reference.size(), static_cast<std::size_t>(k_frames));
        const std::string format = c.chroma == 444 ? "yuv444p" : "yuv420p";
        // From a file: read from a pipe, ffmpeg loses the Theora headers behind a Vorbis stream.
        testsupport::TempDir dir;
        const std::string command = "ffmpeg -nostdin -v error -i '" + dir.write("in.theora", file).string() +
                                    "' -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt " + format + " -y '" +
                                    (dir / "out.yuv").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::string raw = testsupport::readFile(dir / "out.yuv");
        const Planes& first = reference[0];
        const std::size_t luma = first.y.size(), chroma = first.cb.size();
        ASSERT_EQ(raw.size(), reference.size() * (luma + 2 * chroma));
        for (std::size_t n = 0; n < reference.size(); ++n) {
            SCOPED_TRACE(n);
            const char* at = raw.data() + n * (luma + 2 * chroma);
            EXPECT_TRUE(
                std::equal(reference[n].y.begin(), reference[n].y.end(), reinterpret_cast<const std::uint8_t*>(at)));
            EXPECT_TRUE(std::equal(reference[n].cb.begin(), reference[n].cb.end(),
                                   reinterpret_cast<const std::uint8_t*>(at + luma)));
            EXPECT_TRUE(std::equal(reference[n].cr.begin(), reference[n].cr.end(),
                                   reinterpret_cast<const std::uint8_t*>(at + luma + chroma)));
        }
    }
}

// Each consumer has its own decoder and reading position in the one stream.
TEST(VideoTheora, ServesASecondConsumerAtItsOwnPosition) {
    const std::string file = theoraFile(34, 18, 420, false);
    const std::vector<Picture> reference = referenceTheoraFrames(file);
    MemoryVideo video(file);
    FVideoTheora& player = video.open<FVideoTheora>();
    FVideoConsumer first, second;
    for (int n = 0; n < 5; ++n) player.showFrame(first, n, false);
    for (int n = 0; n < k_frames; ++n) {
        ASSERT_EQ(player.showFrame(second, n, false), n);
        expectPicture(second, reference[static_cast<std::size_t>(n)]);
        if (n + 5 < k_frames) {
            ASSERT_EQ(player.showFrame(first, n + 5, false), n + 5);
            expectPicture(first, reference[static_cast<std::size_t>(n) + 5]);
        }
    }
    EXPECT_EQ(player.consumerCount(), 2);
}

// The length of the first `pages` Ogg pages of `file`.
std::size_t pagesLength(const std::string& file, int pages) {
    std::size_t at = 0;
    for (int p = 0; p < pages; ++p) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(file.data()) + at;
        at += 27 + b[26];
        for (int i = 0; i < b[26]; ++i) at += b[27 + i];
    }
    return at;
}

TEST(VideoTheora, BrokenHeadersRaiseTheirTexts) {
    const std::string file = theoraFile(34, 18, 420, false, 2);
    const std::size_t bos = pagesLength(file, 1);
    // Vorbis first: its beginning, Theora's beginning, then a page of Vorbis headers only.
    const std::string withVorbis = theoraFile(34, 18, 420, true, 2);
    const std::string vorbisHeadersOnly = withVorbis.substr(0, pagesLength(withVorbis, 3));
    std::string badIdentification = file;
    badIdentification[bos - 42 + 1] ^= 0x55;  // the "theora" tag of the identification packet
    const struct {
        const char* name;
        std::string bytes;
        const char* text;
    } cases[] = {
        {"empty", "", "Header read: stream done"},
        {"first page is no beginning", file.substr(bos), "Does not have Theora initialized"},
        {"no Theora stream", badIdentification, "Does not have Theora initialized"},
        {"beginning only", file.substr(0, bos + 20), "Header read: stream done"},
        {"headers missing", vorbisHeadersOnly, "Header read:  Cannot read 2 additional Vorbis headers"},
        {"4:2:2", theoraFile(34, 18, 422, false, 1), "Unsupported Theora pixel format (2): only 4:2:0 and 4:4:4 play"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryVideo video(c.bytes);
        EXPECT_THAT(raisedText([&] { video.open<FVideoTheora>(); }), HasSubstr(c.text));
    }
}

// Cut or damaged files raise or end early; nothing crashes.
TEST(VideoTheora, DamagedFilesNeverCrash) {
    const std::string file = theoraFile(34, 18, 420, true, 4);
    // The frames shown before the end, and the error raised ("" for none).
    const auto play = [](const std::string& bytes) {
        MemoryVideo video(bytes);
        int shown = 0;
        const std::string raised = raisedText([&] {
            FVideoTheora& player = video.open<FVideoTheora>();
            FVideoConsumer consumer;
            while (shown < 8 && player.showFrame(consumer, shown, false) != FVideoPlayer::k_endOfVideo) ++shown;
            player.releaseConsumer(consumer);
        });
        return std::make_pair(shown, raised);
    };
    ASSERT_EQ(play(file), std::make_pair(4, std::string()));
    for (std::size_t cut = 0; cut < file.size(); cut += 37) {
        // Cut short, the file raises or ends before its last frame.
        const auto [shown, raised] = play(file.substr(0, cut));
        EXPECT_TRUE(!raised.empty() || shown < 4) << "cut at " << cut << ": " << shown << " frames";
        // A changed byte may go unnoticed or raise; it never crashes.
        std::string damaged = file;
        damaged[cut] = static_cast<char>(damaged[cut] ^ 0xA5);
        play(damaged);
    }
}

}  // namespace
