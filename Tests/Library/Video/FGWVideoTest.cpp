#include "Video/FGWVideo.h"

#include "Support/Engine/ImageTesting.h"
#include "Images/FImageDecode.h"
#include "Images/FImageInput.h"
#include "Support/Engine/VideoTesting.h"
#include "Writers/GWVideoWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace videotest;
using namespace imagetest;
using testing::HasSubstr;

constexpr int k_width = 8;
constexpr int k_height = 6;

// Frame n's pictures: a whole frame is one colour; a partial frame paints a 2 x 2 square at a
// place that moves with n over the frame before it.
std::vector<std::uint8_t> solid(int w, int h, int n) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = static_cast<std::uint8_t>(n * 40);
        rgb[i + 1] = static_cast<std::uint8_t>(255 - n * 3);
        rgb[i + 2] = static_cast<std::uint8_t>(n);
    }
    return rgb;
}
GWVideoPlacement squareOf(int n) { return {n % (k_width - 1), n % (k_height - 1), k_width, k_height}; }

// The expected picture of each frame (bottom-up B, G, R, A).
class Movie {
public:
    // Whole frames where `key` says so, partial ones in between.
    Movie(int frames, const std::function<bool(int)>& whole, bool keyTable = true) {
        for (int n = 0; n < frames; ++n) {
            if (whole(n)) {
                writer.addImageFrame(GWVideoWriter::k_png,
                                     writePng(pngLayout(k_width, k_height, 2, 8, solid(k_width, k_height, n))),
                                     {0, 0, k_width, k_height}, false, keyTable);
                picture.width = k_width;
                picture.height = k_height;
                picture.pixels.assign(static_cast<std::size_t>(k_width) * k_height * 4, 255);
                paint(0, 0, k_width, k_height, n);
            } else {
                const GWVideoPlacement at = squareOf(n);
                writer.addImageFrame(GWVideoWriter::k_png, writePng(pngLayout(2, 2, 2, 8, solid(2, 2, n))), at, true,
                                     false);
                paint(at.x, at.y, 2, 2, n);
            }
            expected.push_back(picture);
        }
    }

    GWVideoWriter writer{25};
    std::vector<Picture> expected;

private:
    void paint(int x0, int y0, int w, int h, int n) {
        const std::vector<std::uint8_t> rgb = solid(1, 1, n);
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                std::uint8_t* p =
                    picture.pixels.data() + (static_cast<std::size_t>(k_height - 1 - y) * k_width + x) * 4;
                p[0] = rgb[2];
                p[1] = rgb[1];
                p[2] = rgb[0];
            }
    }
    Picture picture;
};

void expectShows(const FVideoConsumer& consumer, const Picture& want) {
    ASSERT_TRUE(consumer.currentImage());
    const Picture got = pictureOf(*consumer.currentImage());
    EXPECT_EQ(got.width, want.width);
    EXPECT_TRUE(got.pixels == want.pixels);
}

std::int32_t show(FGWVideo& player, FVideoConsumer& consumer, std::int32_t n) {
    const std::int32_t shown = player.showFrame(consumer, n, false);
    if (shown != FVideoPlayer::k_endOfVideo) consumer.m_currentFrame = shown;
    return shown;
}

TEST(GWVideo, PlaysPreloadedWithPartialFramesCompleted) {
    Movie movie(12, [](int n) { return n % 5 == 0; });
    // A JPEG frame and one of the first frame's picture close the video.
    const std::string jpeg = cjpeg(testPicture(k_width, k_height), "");
    movie.writer.addImageFrame(GWVideoWriter::k_jpeg, jpeg, {0, 0, k_width, k_height}, false, false);
    movie.writer.addRawFrame(0x00, std::string(16, '\0'), false);
    MemoryVideo video(movie.writer.finish());
    FGWVideo& player = video.open<FGWVideo>();
    EXPECT_EQ(player.frameCount(), 14);
    EXPECT_EQ(video.asset->m_framesPerSecond, 25);
    EXPECT_EQ(video.asset->m_width, k_width);
    EXPECT_EQ(player.keyFrameCount(), 3);
    EXPECT_EQ(player.keyFrameNumber(1), 5);
    EXPECT_EQ(player.keyFrameSegmentLength(2), 4);  // 10 to the end
    EXPECT_EQ(player.decodedFrames(), 14);

    FVideoConsumer consumer;
    for (int n : {3, 11, 0, 7}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(show(player, consumer, n), n);
        expectShows(consumer, movie.expected[static_cast<std::size_t>(n)]);
    }
    FImage decoded;
    FMemoryImageInput input(jpeg.data(), jpeg.size());
    decodeJpegImage(input, decoded);
    show(player, consumer, 12);
    EXPECT_TRUE(pictureOf(*consumer.currentImage()).pixels == pictureOf(decoded).pixels);
    show(player, consumer, 13);
    expectShows(consumer, movie.expected[0]);
    EXPECT_EQ(player.decodedFrames(), 14);  // nothing decoded after open
    for (const int beyond : {14, 100000, -1})
        EXPECT_EQ(player.showFrame(consumer, beyond, false), FVideoPlayer::k_endOfVideo);
}

// A partial frame that paints what is already there (a clip holding a drawing) shares the
// picture before it instead of keeping a whole copy; one that changes a pixel gets its own.
TEST(GWVideo, PartialFramesThatChangeNothingShareTheirPicture) {
    GWVideoWriter writer{25};
    writer.addImageFrame(GWVideoWriter::k_png,
                         writePng(pngLayout(k_width, k_height, 2, 8, solid(k_width, k_height, 1))),
                         {0, 0, k_width, k_height}, false, true);
    const std::string same = writePng(pngLayout(1, 1, 2, 8, solid(1, 1, 1)));
    const std::string other = writePng(pngLayout(1, 1, 2, 8, solid(1, 1, 2)));
    for (const std::string* part : {&same, &same, &other, &same})
        writer.addImageFrame(GWVideoWriter::k_png, *part, {0, 0, k_width, k_height}, true, false);
    MemoryVideo video(writer.finish());
    FGWVideo& player = video.open<FGWVideo>();
    ASSERT_EQ(player.frameCount(), 5);
    FVideoConsumer consumer;
    std::vector<const std::uint8_t*> pixels;
    std::vector<Picture> pictures;
    for (int n = 0; n < 5; ++n) {
        show(player, consumer, n);
        ASSERT_TRUE(consumer.currentImage());
        pixels.push_back(consumer.currentImage()->getPixels());
        pictures.push_back(pictureOf(*consumer.currentImage()));
    }
    EXPECT_EQ(pixels[1], pixels[0]);
    EXPECT_EQ(pixels[2], pixels[0]);
    EXPECT_NE(pixels[3], pixels[0]);
    EXPECT_NE(pixels[4], pixels[3]);  // paints the first colour back
    EXPECT_TRUE(pictures[2].pixels == pictures[0].pixels);
    EXPECT_FALSE(pictures[3].pixels == pictures[0].pixels);
    EXPECT_TRUE(pictures[4].pixels == pictures[0].pixels);
}

TEST(GWVideo, OnDemandSeeksFromTheNearestKeyFrame) {
    Movie movie(60, [](int n) { return n == 0 || n == 40; });
    MemoryVideo video(movie.writer.finish(), true);
    FGWVideo& player = video.open<FGWVideo>();
    EXPECT_EQ(player.decodedFrames(), 1);  // frame 0 only

    FVideoConsumer consumer;
    const struct {
        int frame;
        std::int64_t decodes;  // frames decoded by the show
    } steps[] = {
        {0, 0},  // decoded at open
        {4, 4},  // 1 to 4 from the current frame
        {5, 1},  // the next frame
        {50, 11},  // key frame 40, then 41 to 50
        {45, 0},  // decoded on the way
        {40, 0},  // the key frame itself, decoded
        {52, 2},  // 51 and 52 from the decoded 50
        {39, 34},  // from the decoded frame 5, nearer than key frame 0
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.frame);
        const std::int64_t before = player.decodedFrames();
        ASSERT_EQ(show(player, consumer, step.frame), step.frame);
        EXPECT_EQ(player.decodedFrames() - before, step.decodes);
        expectShows(consumer, movie.expected[static_cast<std::size_t>(step.frame)]);
    }

    // Dropped frames are decoded again from what is left.
    player.dropFrames(30, 1000);
    EXPECT_FALSE(player.isDecoded(45));
    EXPECT_TRUE(player.isDecoded(29));
    std::int64_t before = player.decodedFrames();
    show(player, consumer, 45);
    EXPECT_EQ(player.decodedFrames() - before, 6);  // key frame 40, then 41 to 45
    expectShows(consumer, movie.expected[45]);
    player.resetFrameCache();
    before = player.decodedFrames();
    show(player, consumer, 47);
    EXPECT_EQ(player.decodedFrames() - before, 2);  // from the consumer's frame 45
    expectShows(consumer, movie.expected[47]);
    // keepFrame stores the consumer's picture as a frame that has none.
    player.resetFrameCache();
    EXPECT_FALSE(player.isDecoded(47));
    player.keepFrame(consumer, -1);
    EXPECT_TRUE(player.isDecoded(47));
}

// Consumers on several threads decode into the shared frames while another drops them: each
// consumer still sees its own frames whole.
TEST(GWVideo, ConsumersOnSeveralThreadsShareTheFramesSafely) {
    Movie movie(24, [](int n) { return n % 8 == 0; });
    MemoryVideo video(movie.writer.finish(), true);
    FGWVideo& player = video.open<FGWVideo>();
    std::atomic<int> playing{2};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            [&] {
                FVideoConsumer consumer;
                for (int round = 0; round < 3; ++round) {
                    for (int n = t; n < 24; n += 1 + t) {
                        ASSERT_EQ(show(player, consumer, n), n);
                        player.keepFrame(consumer, -1);
                        expectShows(consumer, movie.expected[static_cast<std::size_t>(n)]);
                    }
                }
            }();
            --playing;
        });
    }
    threads.emplace_back([&] {
        while (playing.load() > 0) {
            player.dropFrames(1, 24);  // frame 0 stays: every seek may start from it
            std::this_thread::yield();
        }
    });
    for (std::thread& thread : threads) thread.join();
}

TEST(GWVideo, WithoutKeyFramesOnDemandPlaysFromTheStart) {
    Movie movie(
        6, [](int n) { return n == 0; }, false);
    MemoryVideo video(movie.writer.finish(), true);
    FGWVideo& player = video.open<FGWVideo>();
    FVideoConsumer consumer;
    consumer.m_currentFrame = 5;  // a consumer that stands after the frame it asks for
    EXPECT_EQ(show(player, consumer, 3), 3);
    expectShows(consumer, movie.expected[3]);
}

std::string header(std::int32_t version, std::int64_t frames, std::int32_t fps, std::int64_t keyFrames = -1) {
    GWVideoWriter writer(fps);
    writer.m_version = version;
    writer.addImageFrame(GWVideoWriter::k_png, writePng(pngLayout(2, 2, 2, 8, solid(2, 2, 1))), {0, 0, 2, 2}, false,
                         true);
    writer.m_frameCountOverride = frames;
    writer.m_keyFrameCountOverride = keyFrames;
    return writer.finish();
}

TEST(GWVideo, HeaderLimitsAndDamagedTablesRaiseTheFormatError) {
    GWVideoSequence badKeyIndex;
    badKeyIndex.name = "walk";
    badKeyIndex.items.push_back({3, 1, true, {}});
    GWVideoWriter withBadItem(25);
    withBadItem.addSequence(badKeyIndex);
    withBadItem.addRawFrame(0x03, "", true);

    std::string negativeName = header(8, 1, 25);
    negativeName.replace(
        12, 4, gwBigEndian32(1) + gwBigEndian32(0) + gwBigEndian32(0) + gwBigEndian32(1) + gwBigEndian32(0xFFFFFFFF));
    std::string keyBeyondCount = header(8, 1, 25);
    keyBeyondCount.replace(20, 4, gwBigEndian32(7));  // the key frame's number

    const struct {
        const char* name;
        std::string bytes;
        const char* text;  // null: opens
    } cases[] = {
        {"version 7", header(7, -1, 25), "version (7) == 8"},
        {"100001 frames", header(8, 100001, 25), "numberOfFrames (100001) >= 0 && numberOfFrames <= 100000"},
        {"100000 frames", header(8, 100000, 25), nullptr},
        {"0 fps", header(8, -1, 0), "m_framePerSecond (0) >= 1 && m_framePerSecond <= 100"},
        {"101 fps", header(8, -1, 101), "m_framePerSecond (101) >= 1 && m_framePerSecond <= 100"},
        {"1 fps", header(8, -1, 1), nullptr},
        {"100 fps", header(8, -1, 100), nullptr},
        {"251 key frames", header(8, -1, 25, 251), "numberOfKeyFrames (251) >= 0 && numberOfKeyFrames <= 250"},
        {"key frame beyond the count", keyBeyondCount, "keyFrame (7) < numberOfFrames (1)"},
        {"item key frame beyond the table", withBadItem.finish(), "keyFrameIndex (3) < numberOfKeyFrames (1)"},
        {"negative name length", negativeName, "nameLength (-1) >= 0 && nameLength < 1024"},
        {"cut short", header(8, -1, 25).substr(0, 10), "No more bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryVideo video(c.bytes, true);
        const std::string raised = raisedText([&] { video.open<FGWVideo>(); });
        if (c.text) EXPECT_THAT(raised, HasSubstr(c.text));
        else EXPECT_EQ(raised, "");
    }
}

TEST(GWVideo, FrameTypesAndSequences) {
    GWVideoSequence sequence;
    sequence.name = "spin";
    sequence.loop = true;
    GWVideoItem marked{1, 2, true, {}};
    marked.values[1] = 1;  // frames 2 + 1 to 2 + 2
    marked.values[4] = 2;
    sequence.items = {{0, 0, false, {}}, {0, 5, false, {}}, marked};
    GWVideoWriter writer(10);
    writer.addSequence(sequence);
    writer.addImageFrame(GWVideoWriter::k_png, writePng(pngLayout(2, 2, 2, 8, solid(2, 2, 1))), {0, 0, 2, 2}, false,
                         true);
    writer.addRawFrame(0x05, "", false);  // nothing read
    writer.addRawFrame(0x13, "", true);  // image kind 3: nothing read
    writer.addRawFrame(0x03, "", false);
    writer.addRawFrame(0x03, "", false);
    writer.addRawFrame(0x20, "", false);
    MemoryVideo video(writer.finish(), true);
    FGWVideo& player = video.open<FGWVideo>();
    ASSERT_EQ(player.sequences().size(), 1u);
    EXPECT_EQ(player.sequences()[0].name, FString(u"spin"));
    EXPECT_TRUE(player.sequences()[0].loop);
    ASSERT_EQ(player.sequences()[0].groups.size(), 2u);  // the first item opens a group, the third another
    EXPECT_EQ(player.sequences()[0].groups[0].size(), 2u);
    for (int n = 0; n < 6; ++n) EXPECT_EQ(player.frameMarked(n), n == 3 || n == 4) << n;

    FVideoConsumer consumer;
    EXPECT_EQ(show(player, consumer, 4), 4);
    EXPECT_FALSE(consumer.currentImage()->hasPixels());
    EXPECT_THAT(raisedText([&] { show(player, consumer, 5); }), HasSubstr("Unsupported type ( ) & 0xf0"));
}

// Cut or damaged files raise; nothing crashes.
TEST(GWVideo, DamagedFilesNeverCrash) {
    Movie movie(8, [](int n) { return n % 4 == 0; });
    const std::string file = movie.writer.finish();
    const auto play = [](const std::string& bytes, bool onDemand) {
        MemoryVideo video(bytes, onDemand);
        return raisedText([&] {
            FGWVideo& player = video.open<FGWVideo>();
            FVideoConsumer consumer;
            for (const int n : {7, 2, 5}) show(player, consumer, n);
        });
    };
    ASSERT_EQ(play(file, false), "");
    ASSERT_EQ(play(file, true), "");
    for (std::size_t at = 0; at < file.size(); at += 13) {
        // Cut short, the file lacks what the frames need: opening or showing raises, unless only
        // the last picture's end chunk (12 bytes, which the picture reader does not need) is gone.
        const std::string cut = file.substr(0, at);
        if (file.size() - at > 12) {
            EXPECT_NE(play(cut, false), "") << "cut at " << at << " of " << file.size();
        }
        // A changed byte may go unnoticed (a pixel of a picture) or raise; it never crashes.
        std::string damaged = file;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
        play(damaged, true);
    }
}

}  // namespace
