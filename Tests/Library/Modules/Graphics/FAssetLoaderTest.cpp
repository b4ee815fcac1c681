/*
 * Loads generated pictures and clips from an archive that the fixture writes into the user's data
 * folder and mounts, then compares the result with what the decoder makes of the same bytes in
 * memory. The tests enter the loaders by file name, by file entry, by open stream and by first
 * use, partly from an engine worker thread. The others cover loads that cannot succeed: missing or
 * cut files, an asset of the wrong kind, absent video players and a loader already destroyed.
 * Loads by name depend on the mount done in the fixture's constructor.
 */
#include "Images/FImageDecode.h"
#include "Images/FImageInput.h"
#include "Support/Engine/ImageTesting.h"
#include "Support/Engine/ArchiveTesting.h"
#include "Modules/Graphics/FAssetLoader.h"
#include "Modules/Files/FFileModule.h"
#include "Modules/Graphics/FPngModule.h"
#include "Modules/Core/FThreadWindows.h"
#include "Modules/Files/FZipModule.h"
#include "Utilities/FMemoryStreambuf.h"
#include "Video/FVideoPlayers.h"
#include "Writers/GWVideoWriter.h"
#include "Writers/TheoraWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

using namespace archivetest;
using namespace imagetest;

namespace {

// One grey frame at 12 frames a second.
std::string smallTheora() {
    TheoraWriterOptions options;
    options.width = 16;
    options.height = 16;
    options.fpsNumerator = 12;
    TheoraWriter writer(options);
    // Four bytes a pixel: a row is 64 bytes and the whole frame 1024.
    const std::vector<std::uint8_t> grey(16 * 16 * 4, 128);
    writer.addFrame(grey.data(), 16 * 4);
    return writer.finish();
}

// One 2 x 2 PNG frame at 10 frames a second.
std::string smallGWVideo() {
    GWVideoWriter writer(10);
    // Colour type 2 at 8 bits takes three samples a pixel, so 2 x 2 pixels need exactly the 12
    // given here.
    writer.addImageFrame(GWVideoWriter::k_png, writePng(pngLayout(2, 2, 2, 8, std::vector<std::uint8_t>(12, 50))),
                         {0, 0, 2, 2}, false, true);
    return writer.finish();
}

// The loaders as the program has them, over a file system whose user folder holds one archive.
class AssetLoaders : public ArchiveEngineTest {
protected:
    AssetLoaders() {
        // This one JPEG goes into four entries, so they differ only in what is added to it or cut
        // from it.
        const std::string jpeg = cjpeg(testPicture(50, 40), "");
        std::vector<std::uint8_t> grey;
        // The largest sample is 3 * 49 + 39 = 186, so none wraps in a byte, and neighbouring
        // pixels differ both ways, which exposes swapped or shifted rows.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x) grey.push_back(static_cast<std::uint8_t>(3 * x + y));
        // The trailer turns a 50 x 40 picture into an image of 200 x 100. The intro clips hold
        // only a word of text, enough to choose a loader but not to play, while the movie clips
        // are real.
        m_files = {
            {"pictures/photo.jpg", jpeg},
            {"pictures/placed.jpg", jpeg + trailer(10, 20, 200, 100)},
            {"pictures/alpha.png", writePng(pngLayout(50, 40, 0, 8, grey))},
            {"pictures/both.j32", "J321" + jpeg + writePng(pngLayout(50, 40, 0, 8, grey)) + trailer(10, 20, 200, 100)},
            {"pictures/damaged.jpg", jpeg.substr(0, jpeg.size() / 2)},
            {"clips/intro.theora", "theora"},
            {"clips/intro.gwvideo", "gwvideo"},
            {"clips/intro.avi", "avi"},
            {"clips/movie.theora", smallTheora()},
            {"clips/movie.gwvideo", smallGWVideo()},
        };
        testsupport::TempDir work;
        // Members are constructed before this body runs, so m_user is in place when the variable
        // is read.
        const auto data = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Kavro/Glintmoor";
        std::filesystem::create_directories(data);
        // The stream is a temporary, so the archive is flushed and closed at the end of this
        // statement, before it is listed and mounted.
        std::ofstream(data / "assets.zip", std::ios::binary) << makeZip(work, m_files);
        FFileSet found;
        m_fileModule.service().list(found, u"assets.zip");
        // The archive just written is what the listing finds; the dereference needs that one
        // entry.
        m_fileModule.service().mount(makeAsyncResult<FFileArchive>(), *found.begin());
    }

    // The image the decoder makes of the named file's bytes in memory.
    FImageRef expected(const std::string& name, FImageDecoder decoder) {
        // The lookup uses at(), so a name that was never put into the archive throws instead of
        // adding an empty entry. The bytes stay in m_files while the input reads them.
        FImageRef image = makeSharedPtr<FImage>();
        const std::string& bytes = m_files.at(name);
        FMemoryImageInput input(bytes.data(), bytes.size());
        decodeImage(decoder, input, *image);
        return image;
    }

    // The comparison length comes from the wanted image alone, so the size, rectangle and stride
    // must already agree. The rows counted are those of the source rectangle, which for a placed
    // picture is smaller than the image.
    static void expectSamePixels(const FImage& got, const FImage& want) {
        ASSERT_EQ(got.getSize(), want.getSize());
        ASSERT_EQ(got.getSourceRect(), want.getSourceRect());
        ASSERT_EQ(got.getStride(), want.getStride());
        const std::size_t bytes = static_cast<std::size_t>(want.getStride()) * want.getSourceRect().height();
        EXPECT_EQ(std::memcmp(got.getPixels(), want.getPixels(), bytes), 0);
    }

    // Gives a null file when nothing has that name, otherwise the first match.
    FFilePtr listed(const std::u16string& name) {
        FFileSet found;
        m_fileModule.service().list(found, FString(name));
        return found.empty() ? FFilePtr() : *found.begin();
    }

    // Declared first, so it is constructed before the modules below and destroyed after them.
    testsupport::ScopedUserEnvironment m_user;
    FFileModule m_fileModule;
    FPngModule m_pngModule;
    ImageAssetLoader m_jpeg{ImageAssetLoader::k_jpeg};
    ImageAssetLoader m_j32{ImageAssetLoader::k_j32};
    ImageAssetLoader m_png{ImageAssetLoader::k_png};
    // The two video loaders share a class and differ by slot: .gwvideo files are expected at this
    // one and .theora files at the next.
    VideoAssetLoader m_video{FEngine::k_slotLoaderVideo};
    VideoAssetLoader m_video2{FEngine::k_slotLoaderVideo2};
    // Keeps the source bytes of each entry, so expected() can decode them without going through
    // the archive.
    std::map<std::string, std::string> m_files;
};

// Runs `body` as a work item on one of the engine's worker threads and waits for it.
class WorkerJob : public FRunnable {
public:
    explicit WorkerJob(std::function<void()> body) : m_body(std::move(body)) {}
    void run() {
        start();
        // The job's body captures the caller's locals by reference, so the caller waits here for
        // the work to end before it reads the results.
        EXPECT_TRUE(eventually([this] { return state() == k_stateDone; }));
    }
    // Written by the worker, and to be read after run() returns; it is zero until the work has
    // begun.
    DWORD threadId = 0;

protected:
    void work() override {
        threadId = GetCurrentThreadId();
        m_body();
    }

private:
    std::function<void()> m_body;
};

// Each case starts with an empty handle that the loader fills from the worker thread. The expected
// size tells whether a trailer was applied: 50 x 40 without one, 200 x 100 with one.
TEST_F(AssetLoaders, ImagesInAMountedArchiveLoadOnAWorkerThread) {
    const struct {
        ImageAssetLoader& loader;
        const char* name;
        FImageDecoder decoder;
        FImage::Size size;
    } cases[] = {
        {m_jpeg, "pictures/photo.jpg", FImageDecoder::jpeg, {50, 40}},
        {m_jpeg, "pictures/placed.jpg", FImageDecoder::jpeg, {200, 100}},
        {m_png, "pictures/alpha.png", FImageDecoder::png, {50, 40}},
        {m_j32, "pictures/both.j32", FImageDecoder::j32, {200, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FImageRef image;
        WorkerJob job([&] { c.loader.service().loadFromFile(image, FString::fromUtf8(c.name)); });
        job.run();
        // Without this check the test would also pass if the work ran on the calling thread.
        EXPECT_NE(job.threadId, GetCurrentThreadId());
        ASSERT_TRUE(image);
        EXPECT_TRUE(image->isLoaded());
        EXPECT_EQ(image->loader(), &c.loader.service());
        EXPECT_EQ(image->getSize(), c.size);
        EXPECT_FALSE(image->sourceStream());  // released once decoded
        expectSamePixels(*image, *expected(c.name, c.decoder));
        // Read through an inflate stream and its own worker.
        EXPECT_EQ(dynamic_cast<FZipFile&>(*listed(FString::fromUtf8(c.name))).m_method, FZipFile::k_deflate);
    }
}

TEST_F(AssetLoaders, HandlesAreFilledOrReusedAndEntriesLoadThroughTheirLoader) {
    auto& loader = m_jpeg.service();
    FImageRef fromEntry;
    loader.loadFromEntry(fromEntry, listed(u"pictures/photo.jpg"));
    ASSERT_TRUE(fromEntry);
    EXPECT_EQ(fromEntry->getSize(), (FImage::Size{50, 40}));

    // A handle that holds an image keeps it.
    FImageRef reused = makeSharedPtr<FImage>();
    // The raw address is kept because the handle itself could be given a new image by the load.
    FImage* const before = reused.get();
    const auto stream = makeAsyncResult<FInStreambuf>();
    // Opening fills the shared result, which the loader then reads as its source.
    m_fileModule.service().open(stream, u"pictures/placed.jpg");
    loader.loadFromStream(reused, stream);
    EXPECT_EQ(reused.get(), before);
    EXPECT_EQ(reused->getSize(), (FImage::Size{200, 100}));

    FImage attached;
    // Attaching sets the loader and is enough to obtain the pixels; no separate load call is made.
    m_png.service().attach(attached, listed(u"pictures/alpha.png"));
    EXPECT_EQ(attached.loader(), &m_png.service());
    expectSamePixels(attached, *expected("pictures/alpha.png", FImageDecoder::png));
}

TEST_F(AssetLoaders, DeferredImagesLoadOnFirstUse) {
    FImageRef image = makeSharedPtr<FImage>();
    // The flag must be set before the load: loading then stops once the source is open.
    // ensureLoaded() does the decoding and clears the flag.
    image->m_deferLoad = true;
    m_jpeg.service().loadFromFile(image, u"pictures/photo.jpg");
    EXPECT_FALSE(image->isLoaded());
    EXPECT_EQ(image->loadState(), FAsset::k_stateOpened);
    image->ensureLoaded();
    EXPECT_TRUE(image->isLoaded());
    EXPECT_FALSE(image->m_deferLoad);
    expectSamePixels(*image, *expected("pictures/photo.jpg", FImageDecoder::jpeg));
}

TEST_F(AssetLoaders, MissingOrDamagedFilesRaiseAndLeaveTheImageUnloaded) {
    const struct {
        const char16_t* name;
        const char* header;
        const char* text;
    } cases[] = {
        {u"pictures/none.jpg", "A file required by the application is missing.",
         "Could not find file pictures/none.jpg"},
        {u"pictures/damaged.jpg", k_corrupted, ""},
        {u"pictures/alpha.png", k_corrupted, ""},  // not a JPEG
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(FString(c.name).toUtf8());
        FImageRef image = makeSharedPtr<FImage>();
        // The helper returns the whole message, so its beginning can be checked as well as the
        // text inside it.
        const std::string what = expectEngineError([&] { m_jpeg.service().loadFromFile(image, c.name); }, c.text);
        // Searching backwards from position 0 can match only at the front, so the message must
        // begin with the header.
        EXPECT_EQ(what.rfind(c.header, 0), 0u) << what;
        EXPECT_FALSE(image->isLoaded());
        // A failed load stays in the opened state, even when the file was never found.
        EXPECT_EQ(image->loadState(), FAsset::k_stateOpened);
        EXPECT_FALSE(image->hasPixels());
    }
    // A loader of another kind refuses the asset.
    FVideoAsset video;
    expectEngineError([&] { m_png.service().decode(video); }, "An asset of another kind was handed to a loader");
}

TEST_F(AssetLoaders, VideosChooseTheirPlayerByTheExactExtension) {
    const struct {
        const char16_t* name;
        FAssetLoaderService* loader;  // chosen by the extension
        const char* error;  // null: loads
        std::int32_t fps;  // with the players installed
    } cases[] = {
        {u"clips/intro.theora", &m_video2.service(), "Header read: stream done", 0},
        {u"clips/intro.gwvideo", &m_video.service(), "version (1735882345) == 8", 0},
        {u"clips/movie.theora", &m_video2.service(), nullptr, 12},
        {u"clips/movie.gwvideo", &m_video.service(), nullptr, 10},
        {u"clips/intro.THEORA", nullptr, nullptr, 0},
        {u"clips/intro.avi", nullptr, nullptr, 0},
    };
    // The first pass has no player maker and the second has the real ones. An extension in
    // capitals matches no loader, so that file loads on both passes without being decoded.
    for (const bool installed : {false, true}) {
        // The maker is static and may still be set by earlier code, so each pass starts by
        // clearing it.
        FVideoAsset::setPlayerMaker(nullptr);
        if (installed) installVideoPlayers();
        for (const auto& c : cases) {
            SCOPED_TRACE(FString(c.name).toUtf8() + (installed ? " with players" : ""));
            FVideoAsset video;
            const std::string extension = FFile::extensionOf(FString(c.name)).toUtf8();
            if (!installed && c.loader) {
                // Without players a known kind reports its player missing.
                expectEngineError([&] { video.loadFromFile(c.name); },
                                  "The video player for " + extension + " files is not available");
                EXPECT_FALSE(video.isLoaded());
            } else if (c.error) {
                expectEngineError([&] { video.loadFromFile(c.name); }, c.error);
                EXPECT_FALSE(video.isLoaded());
            } else {
                video.loadFromFile(c.name);
                EXPECT_TRUE(video.isLoaded());  // without a loader nothing is decoded
                EXPECT_EQ(video.m_framesPerSecond, c.fps);
            }
            // Checked after all three branches: the loader is chosen before decoding, so it is set
            // even when the load raised.
            EXPECT_EQ(video.loader(), c.loader);
            // A player exists even for the intro clips whose content is refused, because it is
            // made before the header is read.
            EXPECT_EQ(video.player() != nullptr, installed && c.loader);
            if (installed && c.fps) {
                // The video plays its frame from the archive.
                FVideoConsumer consumer;
                EXPECT_EQ(video.animationPlayer()->showFrame(consumer, 0, false), 0);
                ASSERT_TRUE(consumer.currentImage());
                EXPECT_EQ(consumer.currentImage()->getSize().w, video.m_width);
                // The consumer is destroyed before the video, so it is released while both still
                // exist.
                video.animationPlayer()->releaseConsumer(consumer);
            }
        }
    }
    // Clears the static maker so that later tests do not inherit the players.
    FVideoAsset::setPlayerMaker(nullptr);
    // Through a video loader, a file no player plays raises.
    FSharedPtr<FVideoAsset> handle;
    expectEngineError([&] { m_video.service().loadFromFile(handle, u"clips/intro.avi"); },
                      "No video player plays the file clips/intro.avi");
    // The handle is filled before the load fails, so the asset can still tell which loader took
    // it. An empty handle gives a failed expectation here, not a null access.
    const FAssetLoaderInterface* chosen = handle ? handle->loader() : nullptr;
    EXPECT_EQ(chosen, &m_video.service());
}

// An asset decodes through its published loader only while the loader's module lives: one left
// with a gone loader decodes nothing instead of calling into it.
TEST_F(AssetLoaders, AnAssetNeverCallsALoaderThatHasGone) {
    // The loader must exist before the assets, which pick up the published one when they are made.
    auto loader = std::make_unique<AssetLoader>();
    auto data = makeSharedPtr<FDataAsset>();  // both take the published raw-data loader
    auto later = makeSharedPtr<FDataAsset>();
    ASSERT_TRUE(later);
    ASSERT_EQ(later->loader(), &loader->service());
    const std::string bytes = "the bytes of a data file";
    WorkerJob job(
        [&] { data->setSource(makeAsyncResult<FInStreambuf>(new FMemoryStreambuf(bytes.data(), bytes.size()))); });
    job.run();
    ASSERT_EQ(data->size(), static_cast<std::int64_t>(bytes.size()));

    // The second asset still has its loader set but has had no source yet, so the next call would
    // be its first decode.
    loader.reset();
    later->setSource(makeAsyncResult<FInStreambuf>(new FMemoryStreambuf(bytes.data(), bytes.size())));
    EXPECT_EQ(later->size(), 0);
    EXPECT_FALSE(later->data());
}

}  // namespace
