#include "Support/Engine/ArchiveTesting.h"
#include "Utilities/FFileStreambuf.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

using namespace archivetest;

namespace {

FString pathOf(const std::filesystem::path& p) { return FString::fromUtf8(p.string()); }

TEST(FFileStreambufIn, BufferCapacityFollowsTheFileSize) {
    testsupport::TempDir dir;
    const std::pair<std::size_t, std::size_t> cases[] = {{0, 64},   {1, 96},        {32, 96},
                                                         {33, 128}, {40896, 40960}, {100000, 40960}};
    for (const auto& [size, capacity] : cases) {
        FFileStreambufInInterface stream(pathOf(dir.write("f" + std::to_string(size), std::string(size, 'x'))));
        EXPECT_EQ(stream.dataSize(), static_cast<std::int64_t>(size));
        EXPECT_EQ(stream.capacity(), capacity) << size;
    }
    FFileStreambufInInterface empty(pathOf(dir.write("empty", "")));
    expectEngineError([&] { empty.readU8(); }, "\n\nval != eof");
}

TEST(FFileStreambufIn, ReadsAndSeeksAcrossRefills) {
    testsupport::TempDir dir;
    const std::string data = sampleBytes(100000, 9);
    FFileStreambufInInterface stream(pathOf(dir.write("caf\xC3\xA9.bin", data)));
    std::string head(41000, '\0');
    ASSERT_EQ(stream.sgetn(head.data(), 41000), 41000);
    EXPECT_EQ(head, data.substr(0, 41000));
    // Back into the put-back room kept by the refill, then far back, then forward.
    const std::int64_t visits[] = {40950, 40896 - 64, 7, 99990, 50000, 0};
    for (std::int64_t at : visits) {
        ASSERT_EQ(stream.pubseekpos(at), at);
        char ten[10];
        ASSERT_EQ(stream.sgetn(ten, 10), 10) << at;
        EXPECT_EQ(std::string(ten, 10), data.substr(static_cast<std::size_t>(at), 10)) << at;
    }
    EXPECT_EQ(stream.pubseekoff(0, std::ios::end), 100000);
    EXPECT_EQ(stream.sgetc(), std::char_traits<char>::eof());
    EXPECT_EQ(stream.pubseekoff(-3, std::ios::cur), 99997);
    EXPECT_EQ(readAll(stream), data.substr(99997));
    expectEngineError([&] { stream.pubseekpos(100001); },
                      "dir == std::ios::beg, off (100001) >= 0 && off <= Inherited::m_dataSize (100000)");
    expectEngineError([&] { stream.pubseekoff(-100001, std::ios::end); },
                      "dir == std::ios::end, off (-100001) <= 0 && -off <= Inherited::m_dataSize (100000)");
    expectEngineError([&] { stream.pubseekoff(1, std::ios::cur); }, "dir == std::ios::cur, m_currentEback (100001)");
}

TEST(FFileStreambufIn, MissingFileCannotBeOpened) {
    testsupport::TempDir dir;
    const std::string what = expectEngineError([&] { FFileStreambufInInterface stream(pathOf(dir / "missing.bin")); },
                                               "Could not open file ");
    EXPECT_EQ(what.rfind("Could not open file ", 0), 0u) << what;
}

TEST(FFileStreambufOut, WritesBigEndianValuesUpToItsCap) {
    testsupport::TempDir dir;
    const auto path = dir / "out.bin";
    {
        FFileStreambufOutInterface out(pathOf(path), 10);
        out.writeU32(0x01020304);
        out.writeU16(0x0506);
        out.writeS32(-2);
        EXPECT_EQ(out.position(), 10);
        const std::string what = expectEngineError([&] { out.writeU8(7); }, "Writing to file more than allowed!");
        EXPECT_EQ(what.rfind("Writing to file more than allowed!", 0), 0u) << what;
    }
    EXPECT_EQ(testsupport::readFile(path), std::string("\x01\x02\x03\x04\x05\x06\xFF\xFF\xFF\xFE", 10));
    FFileStreambufInInterface in(pathOf(path));
    EXPECT_EQ(in.readU32(), 0x01020304u);
    EXPECT_EQ(in.readU16(), 0x0506);
    EXPECT_EQ(in.readS32(), -2);
    {
        // Creating again truncates.
        FFileStreambufOutInterface out(pathOf(path), 100);
        out.writeU8(1);
    }
    EXPECT_EQ(testsupport::readFile(path), std::string(1, '\x01'));
}

// Bytes the system refuses make the flush fail, so a writer can tell a file that did not get its
// bytes from one that did. The system refuses them here through the file size limit, lowered for
// the flush alone (with its signal ignored, the write fails with an error instead).
TEST(FFileStreambufOut, AFlushTheSystemRefusesFails) {
    testsupport::TempDir dir;
    FFileStreambufOutInterface out(pathOf(dir / "out.bin"), 100);
    EXPECT_EQ(out.sputn("0123456789abcdefghij", 20), 20);  // still in the buffer
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int flushed = out.pubsync();
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousSignal);
    EXPECT_EQ(flushed, -1);
}

}  // namespace
