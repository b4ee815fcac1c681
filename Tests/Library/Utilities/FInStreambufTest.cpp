#include "Support/Engine/ArchiveTesting.h"
#include "Utilities/FMemoryStreambuf.h"

#include <gtest/gtest.h>

using archivetest::expectEngineError;

namespace {

const unsigned char k_bytes[] = {0x81, 0x02, 0x83, 0x04, 0x85, 0x06, 0x87, 0x08, 0x89, 0x0A, 0x8B, 0x0C, 0x8D};

TEST(FInStreambuf, ReadsBigEndianValues) {
    FMemoryStreambuf stream(k_bytes, sizeof k_bytes);
    EXPECT_EQ(stream.readU8(), 0x81);
    EXPECT_EQ(stream.readS8(), 0x02);
    EXPECT_EQ(stream.readU16(), 0x8304);
    EXPECT_EQ(stream.readS16(), static_cast<std::int16_t>(0x8506));
    EXPECT_EQ(stream.readU32(), 0x8708890Au);
    EXPECT_EQ(stream.readS8(), static_cast<std::int8_t>(0x8B));
    EXPECT_EQ(stream.position(), 11);
    EXPECT_EQ(stream.remaining(), 2);
}

TEST(FInStreambuf, ShortReadsRaiseAndConsume) {
    FMemoryStreambuf stream(k_bytes, 3);
    stream.readU16();
    // One byte left: the wide read fails without the localized header and eats the byte.
    expectEngineError([&] { stream.readU16(); }, "No more bytes");
    EXPECT_EQ(stream.position(), 3);
    expectEngineError([&] { stream.readU8(); },
                      "corrupted. You should repair the installation of the application.\n\nval != eof");

    FMemoryStreambuf empty(k_bytes, 0);
    expectEngineError([&] { empty.readU32(); }, "No more bytes");
}

TEST(FMemoryStreambuf, SeeksInsideItsBlockOnly) {
    FMemoryStreambuf stream(k_bytes, sizeof k_bytes);
    EXPECT_EQ(stream.pubseekoff(4, std::ios::beg), 4);
    EXPECT_EQ(stream.readU8(), 0x85);
    EXPECT_EQ(stream.pubseekoff(-2, std::ios::cur), 3);
    EXPECT_EQ(stream.pubseekoff(-1, std::ios::end), 12);
    EXPECT_EQ(stream.readU8(), 0x8D);
    EXPECT_EQ(stream.pubseekpos(13), 13);
    EXPECT_EQ(stream.sgetc(), std::char_traits<char>::eof());
    // Output-only requests move nothing.
    EXPECT_EQ(stream.pubseekoff(2, std::ios::beg, std::ios::out), 0);
    EXPECT_EQ(stream.position(), 13);
    expectEngineError([&] { stream.pubseekoff(1, std::ios::end); }, ") <= egptr (");
    expectEngineError([&] { stream.pubseekoff(-14, std::ios::cur); }, ") && gptr >= eback (");
    EXPECT_EQ(stream.position(), 13);
}

}  // namespace
