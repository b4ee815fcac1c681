#include "Support/Engine/ArchiveTesting.h"
#include "Modules/Files/FZLibStreambuf.h"
#include "Utilities/FMemoryStreambuf.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <functional>

using namespace archivetest;

namespace {

// A memory stream over its own copy of `bytes` that counts the passes over them (reads made
// from the first byte, or bytes taken in place from there). Without `inPlace` it lends no
// bytes in place, as a file stream: readers then read them.
class CountingStream : public FMemoryStreambuf {
public:
    CountingStream(const FSharedPtr<const std::string>& bytes, bool inPlace)
        : FMemoryStreambuf(bytes->data(), bytes->size(), bytes), m_inPlace(inPlace) {}
    int passes() const { return m_passes; }

    const char* bytesInPlace(std::int64_t at, std::int64_t count) const override {
        if (!m_inPlace) return nullptr;
        if (at == 0) ++m_passes;
        return FMemoryStreambuf::bytesInPlace(at, count);
    }

protected:
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        if (gptr() == eback()) ++m_passes;
        return FMemoryStreambuf::xsgetn(s, n);
    }

private:
    const bool m_inPlace;
    mutable std::atomic<int> m_passes{0};
};

std::string rawDeflate(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

class InflateStream : public ::testing::Test {
protected:
    // An inflate stream over `compressed`, announcing `size` bytes with CRC-32 `crc`; its source
    // lends its bytes in place when m_inPlace is set.
    std::unique_ptr<FZLibStreambuf> make(const std::string& compressed, std::int64_t size, std::uint32_t crc) {
        m_source = new CountingStream(makeSharedPtr<const std::string>(compressed), m_inPlace);
        FZipEntryParams params;
        params.source = makeSharedPtr<FZipSource>(FSharedPtr<FInStreambuf>::wrap(m_source));
        params.compressedSize = static_cast<std::int64_t>(compressed.size());
        params.uncompressedSize = size;
        params.crc = crc;
        auto stream = std::make_unique<FZLibStreambuf>(params);
        stream->start();
        return stream;
    }
    std::unique_ptr<FZLibStreambuf> make(const std::string& data) {
        return make(rawDeflate(data), data.size(), crcOf(data));
    }

    static std::uint32_t crcOf(const std::string& data) {
        return static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    }

    // The whole stream read `chunk` bytes at a time.
    static std::string readInChunks(FInStreambuf& stream, std::size_t chunk) {
        std::string bytes, buffer(chunk, '\0');
        for (;;) {
            const std::streamsize got = stream.sgetn(buffer.data(), static_cast<std::streamsize>(chunk));
            if (got <= 0) break;
            bytes.append(buffer, 0, static_cast<std::size_t>(got));
        }
        return bytes;
    }

    // Truncated or damaged data, and sizes or CRC that do not match, raise on the reader (read
    // in chunks of `chunk` bytes).
    void expectDamagedEntriesRaise(std::size_t size, unsigned seed, std::size_t chunk = 4096) {
        const std::string data = sampleBytes(size, seed);
        const std::string compressed = rawDeflate(data);
        const auto length = static_cast<std::int64_t>(size);
        const std::string tooShort = "Damaged entry: inflated size (" + std::to_string(length) + ") == m_dataSize (" +
                                     std::to_string(length + 1) + ")";
        struct Case {
            std::string text;
            std::string compressed;
            std::int64_t size;
            std::uint32_t crc;
        };
        const Case cases[] = {
            {"result (-5) == Z_STREAM_END || ((m_closeNow (0) || m_resetNow (0) && result == Z_BUF_ERROR)",
             compressed.substr(0, compressed.size() / 2), length, crcOf(data)},
            {"result (-3) == Z_STREAM_END", std::string(1, '\xFF') + compressed, length, crcOf(data)},
            {tooShort, compressed, length + 1, crcOf(data)},
            {"Damaged entry: inflated size (", compressed, length - 1, crcOf(data)},
            {"Damaged entry: crc (", compressed, length, crcOf(data) ^ 1},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            const auto stream = make(c.compressed, c.size, c.crc);
            expectEngineError([&] { readInChunks(*stream, chunk); }, c.text);
            // After an inflate error the stream stays failed instead of hanging.
            if (c.text[0] == 'r') {
                EXPECT_THROW(readInChunks(*stream, chunk), std::exception);
            }
        }
    }

    // Runs `body` over a source that lends its bytes in place (an archive in memory) and over one
    // that does not (an archive file).
    void withEachSource(const std::function<void()>& body) {
        for (const bool inPlace : {true, false}) {
            SCOPED_TRACE(inPlace ? "bytes in place" : "bytes read");
            m_inPlace = inPlace;
            body();
        }
    }

    bool m_inPlace = true;
    CountingStream* m_source = nullptr;  // held by the stream's source
};

TEST_F(InflateStream, ReadsPastTheEndAnswerEndOfFile) {
    const std::string data = sampleBytes(100000, 5);
    const auto stream = make(data);
    EXPECT_EQ(readAll(*stream), data);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(stream->sbumpc(), std::char_traits<char>::eof());
    EXPECT_EQ(stream->remaining(), 0);
    // A restart after the end still yields the same bytes.
    EXPECT_EQ(stream->pubseekpos(0), 0);
    EXPECT_EQ(readAll(*stream), data);
}

TEST_F(InflateStream, ShortBackwardSeeksStayInThePutBackRoom) {
    withEachSource([&] {
        const std::string data = sampleBytes(200000, 6);
        const auto stream = make(data);
        // Small reads: through the blocks.
        std::string first(40000, '\0');
        ASSERT_EQ(stream->sgetn(first.data(), 100), 100);
        ASSERT_EQ(stream->sgetn(first.data() + 100, 20000), 20000);
        ASSERT_EQ(stream->sgetn(first.data() + 20100, 19900), 19900);
        EXPECT_EQ(m_source->passes(), 1);
        // Blocks are whole windows of 32768 bytes: the second one began 32768 bytes in.
        const std::int64_t blockStart = 32768;
        ASSERT_EQ(stream->position(), 40000);
        ASSERT_EQ(stream->pubseekpos(blockStart), blockStart);
        ASSERT_EQ(stream->pubseekoff(-10, std::ios::cur), blockStart - 10);
        char ten[10];
        ASSERT_EQ(stream->sgetn(ten, 10), 10);
        EXPECT_EQ(std::string(ten, 10), data.substr(static_cast<std::size_t>(blockStart) - 10, 10));
        EXPECT_EQ(m_source->passes(), 1);
        // Further back restarts from the entry's first compressed byte.
        ASSERT_EQ(stream->pubseekpos(5), 5);
        EXPECT_EQ(m_source->passes(), 2);
        ASSERT_EQ(stream->sgetn(ten, 10), 10);
        EXPECT_EQ(std::string(ten, 10), data.substr(5, 10));
    });
}

TEST_F(InflateStream, ClosesWhileTheWorkerWaits) {
    const std::string data = sampleBytes(300000, 7);
    for (int read : {0, 1, 100000}) {
        auto stream = make(data);
        std::string some(static_cast<std::size_t>(read), '\0');
        ASSERT_EQ(stream->sgetn(some.data(), std::streamsize{read}), read);
        stream.reset();  // returns at once with the worker ended
    }
    auto neverStarted =
        std::make_unique<FZLibStreambuf>(FZipEntryParams{makeSharedPtr<FZipSource>(memoryStream("")), 0, 0, 0, 0});
    neverStarted.reset();
}

TEST_F(InflateStream, DamagedDataRaisesOnTheReader) {
    withEachSource([&] { expectDamagedEntriesRaise(100000, 8); });
}

// Reads of a window or more go straight into the caller's buffer; seeks, restarts, the CRC and
// the size checks hold as for reads through the blocks.
TEST_F(InflateStream, LargeReadsSeekRestartAndFailAsSmallOnes) {
    withEachSource([&] {
        const std::string data = sampleBytes(300000, 9);
        const auto stream = make(data);
        std::string part(150000, '\0');
        ASSERT_EQ(stream->sgetn(part.data(), 100), 100);  // a block first, then large reads
        ASSERT_EQ(stream->sgetn(part.data() + 100, 149900), 149900);
        EXPECT_EQ(part, data.substr(0, 150000));
        // The last bytes of a large read are the put-back room.
        ASSERT_EQ(stream->pubseekoff(-10, std::ios::cur), 149990);
        char ten[10];
        ASSERT_EQ(stream->sgetn(ten, 10), 10);
        EXPECT_EQ(std::string(ten, 10), data.substr(149990, 10));
        EXPECT_EQ(m_source->passes(), 1);
        EXPECT_EQ(readInChunks(*stream, 65536), data.substr(150000));
        EXPECT_EQ(stream->sbumpc(), std::char_traits<char>::eof());
        // A restart, then the whole entry in one read and nothing after it.
        ASSERT_EQ(stream->pubseekpos(7), 7);
        EXPECT_EQ(m_source->passes(), 2);
        std::string whole(data.size(), '\0');
        ASSERT_EQ(stream->sgetn(whole.data() + 7, static_cast<std::streamsize>(data.size())),
                  static_cast<std::streamsize>(data.size() - 7));
        EXPECT_EQ(whole.substr(7), data.substr(7));

        expectDamagedEntriesRaise(200000, 10, 65536);
    });
}

// Once a read has raised a damaged-entry error the stream delivers nothing more: neither the
// rest of a block that ran past the entry's size or failed its CRC, nor the entry read again
// from its start. Small entries (inflated by the reader) and large ones (by the worker), read a
// byte, a block or a window and more at a time.
TEST_F(InflateStream, DeliversNothingPastTheSizeOrAfterAnError) {
    withEachSource([&] {
        for (const std::size_t size : {std::size_t{50000}, std::size_t{200000}}) {
            const std::string data = sampleBytes(size, 14);
            const std::string compressed = rawDeflate(data);
            const auto length = static_cast<std::int64_t>(size);
            struct Case {
                const char* text;
                std::int64_t size;
                std::uint32_t crc;
            };
            const Case cases[] = {
                {"Damaged entry: inflated size (", length - 1, crcOf(data)},
                {"Damaged entry: inflated size (", length - 40000, crcOf(data)},
                {"Damaged entry: crc (", length, crcOf(data) ^ 1},
            };
            for (const Case& c : cases) {
                for (const std::size_t chunk : {std::size_t{1}, std::size_t{4096}, std::size_t{65536}}) {
                    SCOPED_TRACE(std::to_string(size) + " " + c.text + std::to_string(c.size) + ", chunk " +
                                 std::to_string(chunk));
                    const auto stream = make(compressed, c.size, c.crc);
                    std::string got, buffer(chunk, '\0');
                    expectEngineError(
                        [&] {
                            for (std::streamsize n; (n = stream->sgetn(buffer.data(), std::streamsize(chunk))) > 0;)
                                got.append(buffer, 0, static_cast<std::size_t>(n));
                        },
                        c.text);
                    EXPECT_LE(static_cast<std::int64_t>(got.size()), c.size);
                    EXPECT_EQ(got, data.substr(0, got.size()));
                    expectEngineError([&] { stream->sgetn(buffer.data(), std::streamsize(chunk)); }, c.text);
                    expectEngineError([&] { stream->sbumpc(); }, c.text);
                    expectEngineError(
                        [&] {
                            stream->pubseekpos(0);
                            readInChunks(*stream, chunk);
                        },
                        c.text);
                }
            }
        }
    });
}

// Entries small enough to be inflated on the reader's thread behave as those with a worker.
TEST_F(InflateStream, SmallEntriesReadSeekAndFailAsLargeOnes) {
    withEachSource([&] {
        for (const std::size_t size :
             {std::size_t{1}, std::size_t{40000}, std::size_t(FZLibStreambuf::k_inlineLimit)}) {
            SCOPED_TRACE(size);
            const std::string data = sampleBytes(size, 11);
            const auto stream = make(data);
            EXPECT_EQ(readAll(*stream), data);
            EXPECT_EQ(stream->sbumpc(), std::char_traits<char>::eof());
            EXPECT_EQ(m_source->passes(), 1);
            // Back into the get area, then before it: a restart from the first byte (blocks are
            // windows of 32768 bytes).
            ASSERT_EQ(stream->pubseekoff(-1, std::ios::end), static_cast<std::int64_t>(size) - 1);
            EXPECT_EQ(stream->sbumpc(), static_cast<unsigned char>(data.back()));
            EXPECT_EQ(m_source->passes(), 1);
            ASSERT_EQ(stream->pubseekpos(0), 0);
            EXPECT_EQ(readAll(*stream), data);
            EXPECT_EQ(m_source->passes(), size > 32768 ? 2 : 1);

            // A read of the rest of the entry, from its start or after a few bytes, lands straight
            // in the caller's buffer; its last bytes stay for put-back.
            for (const std::size_t first : {std::size_t{0}, std::size_t{1}}) {
                const auto whole = make(data);
                std::string bytes(size + 10, '\0');
                ASSERT_EQ(whole->sgetn(bytes.data(), std::streamsize(first)), std::streamsize(first));
                ASSERT_EQ(whole->sgetn(bytes.data() + first, std::streamsize(size + 10 - first)),
                          std::streamsize(size - first));
                EXPECT_EQ(bytes.substr(0, size), data);
                EXPECT_EQ(whole->sbumpc(), std::char_traits<char>::eof());
                ASSERT_EQ(whole->pubseekoff(-1, std::ios::end), static_cast<std::int64_t>(size) - 1);
                EXPECT_EQ(whole->sbumpc(), static_cast<unsigned char>(data.back()));
                EXPECT_EQ(m_source->passes(), 1);
                ASSERT_EQ(whole->pubseekpos(0), 0);
                EXPECT_EQ(readAll(*whole), data);
            }
        }

        expectDamagedEntriesRaise(50000, 12);
        expectDamagedEntriesRaise(50000, 13, 65536);  // read whole
    });
}

}  // namespace
