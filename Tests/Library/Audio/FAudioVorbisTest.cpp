/*
 * Encodes a small chord to Ogg Vorbis in memory, loads it as a sound asset and checks the decoded
 * samples, the tags, the error texts and the streaming. Bytes go from the writer straight to the
 * loader, or first through pagesOf and joined, which let a test drop or alter pages and still hand
 * over a well-formed Ogg file. A loaded asset is then either decoded whole, and its samples are
 * compared, or read in chunks through the ring of a FAudioSoundState. The ring fills in its own
 * time, so those tests poll it.
 */
#include "Audio/FAudioVorbis.h"
#include "Support/Engine/AudioTesting.h"
#include "Support/EngineError.h"
#include "Utilities/FErrorReporter.h"
#include "Writers/VorbisWriter.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>

using namespace audiotest;

namespace {

// Samples are interleaved. The channels differ in pitch, 330 Hz and 440 Hz, so swapped channels
// would show, and the peak of 9000 + 4000 = 13000 stays well clear of clipping.
std::vector<std::int16_t> chord(std::int32_t frames, std::int32_t channels, std::int32_t rate) {
    std::vector<std::int16_t> pcm;
    for (std::int32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        for (std::int32_t c = 0; c < channels; ++c)
            pcm.push_back(static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * (330 + 110 * c) * t) +
                                                    4000 * std::sin(2 * M_PI * 55 * t)));
    }
    return pcm;
}

std::vector<std::uint8_t> vorbis(std::int32_t frames, std::int32_t channels, std::vector<std::string> comments = {}) {
    VorbisWriterOptions options;
    options.m_channels = channels;
    options.m_comments = std::move(comments);
    return writeVorbis(chord(frames, channels, 44100), options);
}

// The independent decode: libvorbisfile's own 16-bit conversion over the same bytes.
std::vector<std::int16_t> vorbisfileDecode(const std::vector<std::uint8_t>& bytes) {
    struct Memory {
        const std::vector<std::uint8_t>* bytes;
        std::size_t at = 0;
    } memory{&bytes};
    // Without a seek function libvorbisfile reads the bytes as a plain forward stream, and without
    // a close function ov_clear leaves the memory alone.
    ov_callbacks callbacks{};
    callbacks.read_func = [](void* out, size_t size, size_t count, void* source) -> size_t {
        auto& m = *static_cast<Memory*>(source);
        // At the end of the bytes n is 0, which libvorbisfile takes as the end of the file.
        const std::size_t n = std::min(size * count, m.bytes->size() - m.at);
        std::memcpy(out, m.bytes->data() + m.at, n);
        m.at += n;
        return n / size;
    };
    OggVorbis_File file;
    EXPECT_EQ(ov_open_callbacks(&memory, &file, nullptr, 0, callbacks), 0);
    std::vector<std::int16_t> pcm;
    char buffer[8192];
    int section = 0;
    long got;
    // The arguments ask for little-endian, two-byte, signed samples. The result is a count of
    // bytes, hence the halving below; 0 ends the stream and a negative value is an error, and both
    // end the loop.
    while ((got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section)) > 0) {
        const std::size_t at = pcm.size();
        pcm.resize(at + static_cast<std::size_t>(got) / 2);
        std::memcpy(pcm.data() + at, buffer, static_cast<std::size_t>(got));
    }
    ov_clear(&file);
    return pcm;
}

// The pages of an Ogg file, to be changed and joined again.
struct OggPage {
    std::vector<unsigned char> header, body;
    std::int64_t granule() const {
        // The casts only satisfy ogg_page's non-const pointers; reading the granule position
        // changes nothing.
        ogg_page page{const_cast<unsigned char*>(header.data()), static_cast<long>(header.size()),
                      const_cast<unsigned char*>(body.data()), static_cast<long>(body.size())};
        return ogg_page_granulepos(&page);
    }
    void setGranule(std::int64_t granule) {
        // The granule position is the eight bytes from offset 6 of the page header, lowest first.
        // The page's checksum no longer fits afterwards, until joined sets it again.
        for (int i = 0; i < 8; ++i) header[6 + i] = static_cast<unsigned char>(granule >> (8 * i));
    }
};

std::vector<OggPage> pagesOf(const std::vector<std::uint8_t>& bytes) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    // The whole file goes in at once, so a result other than 1 from ogg_sync_pageout below means
    // there is no further page to take.
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::memcpy(buffer, bytes.data(), bytes.size());
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    std::vector<OggPage> pages;
    ogg_page page;
    // The page points into the sync state's own buffer, so header and body are copied before the
    // next call or the clear can invalidate them.
    while (ogg_sync_pageout(&sync, &page) == 1)
        pages.push_back({{page.header, page.header + page.header_len}, {page.body, page.body + page.body_len}});
    ogg_sync_clear(&sync);
    return pages;
}

// The pages are taken by value because setting the checksum writes into their headers.
std::vector<std::uint8_t> joined(std::vector<OggPage> pages) {
    std::vector<std::uint8_t> bytes;
    for (OggPage& p : pages) {
        ogg_page page{p.header.data(), static_cast<long>(p.header.size()), p.body.data(),
                      static_cast<long>(p.body.size())};
        // This comes before the header is copied out: libogg drops a page whose checksum does not
        // match, so an edited page would otherwise vanish instead of reaching the decoder.
        ogg_page_checksum_set(&page);
        bytes.insert(bytes.end(), p.header.begin(), p.header.end());
        bytes.insert(bytes.end(), p.body.begin(), p.body.end());
    }
    return bytes;
}

// The header pages of `bytes` alone: a Vorbis stream without any audio packet.
std::vector<std::uint8_t> headersOnly(const std::vector<std::uint8_t>& bytes) {
    auto pages = pagesOf(bytes);
    // Vorbis header pages carry granule position 0, while pages that finish audio packets carry
    // the frame count so far.
    std::erase_if(pages, [](const OggPage& page) { return page.granule() != 0; });
    return joined(pages);
}

// `bytes` with the last page declaring `granule` frames.
std::vector<std::uint8_t> declaring(const std::vector<std::uint8_t>& bytes, std::int64_t granule) {
    auto pages = pagesOf(bytes);
    // In Vorbis the last page's granule position is the total length in frames; the audio packets
    // themselves stay as they were.
    pages.back().setGranule(granule);
    return joined(pages);
}

class VorbisSounds : public AudioEngineTest {
protected:
    FSharedPtr<FSoundAsset> load(const std::vector<std::uint8_t>& bytes, bool keepSource = false) {
        auto asset = makeSharedPtr<FSoundAsset>();
        asset->m_keepSource = keepSource;
        asset->setLoader(&m_vorbis.service());
        // The source is given last, since the loader starts from it: the decode or its error comes
        // within this call, with keepSource and the loader already in place.
        asset->setSource(memoryStream(bytes));
        return asset;
    }
    std::string error(const std::vector<std::uint8_t>& bytes) {
        return testsupport::engineErrorText([&] { load(bytes); });
    }
    // Assets hold only a pointer to this loader's service, so it lives in the fixture and outlasts
    // the assets local to a test.
    SoundLoader m_vorbis{SoundLoader::k_vorbis};
};

TEST_F(VorbisSounds, FullDecodesAgreeWithVorbisfileWithinOneStep) {
    for (std::int32_t channels : {1, 2}) {
        const auto bytes = vorbis(30000, channels);
        auto asset = load(bytes);
        const FAudioSampleFormat& decoded = *asset->decoded();
        EXPECT_EQ(decoded.m_channels, channels);
        EXPECT_EQ(decoded.m_rate, 44100.0f);
        const auto reference = vorbisfileDecode(bytes);
        // m_capacity counts frames and the reference counts samples. The lengths must match before
        // the loop indexes both.
        ASSERT_EQ(static_cast<std::size_t>(decoded.m_capacity * channels), reference.size());
        int worst = 0;
        for (std::size_t i = 0; i < reference.size(); ++i)
            worst = std::max(worst, std::abs(decoded.samples16()[i] - reference[i]));
        // vorbisfile rounds x 32768 while the engine truncates, so a sample of 0.5 is 16384 there
        // and 16383 here.
        EXPECT_LE(worst, 1) << channels;
        EXPECT_FALSE(asset->m_loop);
    }
}

TEST_F(VorbisSounds, CommentsSetLoopsAndLength) {
    auto looped = load(vorbis(5000, 1, {"loopstart=1000", "looplength=2000", "loop", "length=777"}));
    EXPECT_TRUE(looped->m_loop);
    EXPECT_EQ(looped->m_loopStart, 1000);
    EXPECT_EQ(looped->m_loopLength, 2000);
    EXPECT_EQ(looped->m_length, 777);
    // A loop start needs its length beside it.
    EXPECT_EQ(error(vorbis(5000, 1, {"loopstart=1000"})), "Corrupted tags");
    // Here both tags are present, so it is the ten-digit value alone that is refused.
    EXPECT_EQ(error(vorbis(5000, 1, {"loopstart=1234567890", "looplength=1"})), "Invalid comment length");
}

TEST_F(VorbisSounds, MalformedStreamsRaiseTheirTexts) {
    // These bytes hold no "OggS" mark, so no page is ever found.
    EXPECT_EQ(error(std::vector<std::uint8_t>(5000, 0x41)), "Header read: stream done");
    // An Ogg stream that is not Vorbis.
    ogg_stream_state stream;
    ogg_stream_init(&stream, 7);
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 2; ++i) {
        unsigned char text[] = "not a vorbis packet";
        ogg_packet packet{text, sizeof text, i == 0, 0, i, i};
        ogg_stream_packetin(&stream, &packet);
        ogg_page page;
        // Flushing forces a page out for so short a packet, which ogg_stream_pageout would hold
        // back for more data. The pages are valid Ogg, so the failure comes from the Vorbis header
        // check.
        while (ogg_stream_flush(&stream, &page)) {
            bytes.insert(bytes.end(), page.header, page.header + page.header_len);
            bytes.insert(bytes.end(), page.body, page.body + page.body_len);
        }
    }
    ogg_stream_clear(&stream);
    EXPECT_EQ(error(bytes), "Does not have Vorbis initialized");
    const auto good = vorbis(5000, 1);
    // The cut falls inside the headers, so the data runs out before they are complete.
    EXPECT_EQ(error(std::vector<std::uint8_t>(good.begin(), good.begin() + 200)), "Header read: stream done");
}

TEST_F(VorbisSounds, HeadersWithoutAudioDecodeToAnEmptySound) {
    for (std::int32_t channels : {1, 2}) {
        auto asset = load(headersOnly(vorbis(5000, channels)));
        // No audio is not an error: the decoded buffer exists and has no frames.
        ASSERT_TRUE(asset->decoded());
        EXPECT_EQ(asset->decoded()->m_capacity, 0) << channels;
    }
}

// A loop with no frames in it could be gone round for good without giving a sample, so the stream
// has to end itself.
TEST_F(VorbisSounds, LoopingStreamsWithoutAudioEnd) {
    auto asset = load(headersOnly(vorbis(5000, 2, {"loopstart=0", "looplength=100"})), true);
    FAudioSoundState state(*asset);
    ASSERT_NE(state.m_ring, nullptr);
    EXPECT_TRUE(eventually([&] { return state.m_ring->m_ended.load() == 1; }));
    // It ended with the format error, reported; the next tests start clean.
    EXPECT_EQ(FErrorReporter::instance().state(), FErrorReporter::k_stateReported);
    drainQueuedCalls();
    // The reporter is a single shared instance, so its state would carry over to later tests.
    FErrorReporter::instance().resetForTest();
}

TEST_F(VorbisSounds, WholeDecodesStopAtTheDeclaredLengthAndLongSoundsAreStreamed) {
    const auto bytes = vorbis(30000, 2);
    // Declaring what it holds: decoded whole.
    EXPECT_TRUE(load(bytes)->decoded());
    // Declaring hours: streamed, never decoded whole.
    for (std::int64_t granule : {FAudioVorbisModule::k_longestDecoded + 1, std::int64_t{1} << 40}) {
        // The audio is the same 30000 frames in both cases; only the declared length sends it to
        // the ring. The second value does not fit 32 bits: cut to them, 1 << 40 would be 0 and
        // pass for a short sound.
        auto asset = load(declaring(bytes, granule));
        EXPECT_FALSE(asset->decoded()) << granule;
        FAudioSoundState state(*asset);
        EXPECT_NE(state.m_ring, nullptr) << granule;
    }
    // Holding more than it declares: the corrupted-file error.
    EXPECT_EQ(error(declaring(bytes, 1000)).rfind("frames (", 0), 0u) << error(declaring(bytes, 1000));
}

TEST_F(VorbisSounds, SamplesConvertByClampingAndTruncating) {
    EXPECT_EQ(FAudioVorbisModule::toSample(1.5f), 32767);
    EXPECT_EQ(FAudioVorbisModule::toSample(-1.5f), -32768);
    // Both halves show the scale and the rounding: 0.5 x 32767 = 16383.5 is cut to 16383, and the
    // negative goes toward zero as well, where a floor would give -16384.
    EXPECT_EQ(FAudioVorbisModule::toSample(0.5f), 16383);
    EXPECT_EQ(FAudioVorbisModule::toSample(-0.5f), -16383);
}

TEST_F(VorbisSounds, StreamsComeInChunksOfAboutOneSecondOfSamples) {
    for (std::int32_t channels : {1, 2}) {
        auto asset = load(vorbis(100000, channels), true);
        FAudioSoundState state(*asset);
        ASSERT_NE(state.m_ring, nullptr);
        std::vector<std::int32_t> sizes;
        ASSERT_TRUE(eventually([&] {
            if (auto chunk = state.m_ring->currentChunk()) {
                sizes.push_back(chunk->m_capacity);
                // The test stands in for the player: it notes the chunk's size, raises m_underrun
                // and polls on until two sizes are in.
                state.m_ring->m_underrun = 1;
            }
            return sizes.size() == 2;
        }));
        // The second is counted in samples over both channels, so a stereo chunk has about 22050
        // frames. A chunk may run past the mark, by fewer than 2048 frames.
        const std::int32_t expected = 44100 / channels;
        EXPECT_GE(sizes[0], expected) << channels;
        EXPECT_LT(sizes[0], expected + 2048) << channels;
    }
}

// The rate in the header is the file's claim: a small file claiming a huge rate still streams in
// chunks of bounded size.
TEST_F(VorbisSounds, AClaimedHugeRateDoesNotSizeTheChunks) {
    // The 250000 frames exceed the largest chunk accepted below, 194047, so the end of the sound
    // cannot be what bounds the first one.
    auto pages = pagesOf(vorbis(250000, 1));
    // The identification header: type, "vorbis", version, channels, then the rate.
    ASSERT_GE(pages[0].body.size(), 16u);
    const std::uint32_t rate = 1u << 30;
    // The rate starts at byte 1 + 6 + 4 + 1 = 12 and is stored lowest byte first.
    for (int i = 0; i < 4; ++i) pages[0].body[12 + i] = static_cast<unsigned char>(rate >> (8 * i));
    auto asset = load(joined(pages), true);
    FAudioSoundState state(*asset);
    ASSERT_NE(state.m_ring, nullptr);
    std::int32_t first = 0;
    ASSERT_TRUE(eventually([&] {
        if (auto chunk = state.m_ring->currentChunk()) first = chunk->m_capacity;
        return first != 0;
    }));
    // One second at the claimed rate would be 1 << 30 frames; the chunk stays near 192000 instead.
    EXPECT_GE(first, 2 * 96000);
    EXPECT_LT(first, 2 * 96000 + 2048);
}

}  // namespace
