#include "Utilities/FSha1Digest.h"

#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

namespace {

std::string sha1Of(const std::string& bytes) {
    FSha1Digest digest;
    digest.update(bytes.data(), bytes.size());
    return digest.hex().toUtf8();
}

TEST(FSha1Digest, PassesTheFips180Vectors) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqr"
         "stu",
         "a49b2446a02c645bf419f995b67091253a04a259"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(sha1Of(text), expected) << text.substr(0, 20);

    FSha1Digest digest;
    digest.update("ab", 2);
    digest.update("c", 1);
    const std::vector<std::uint8_t> bytes = digest.finish();
    ASSERT_EQ(bytes.size(), 20u);
    EXPECT_EQ(bytes[0], 0xa9);
    EXPECT_EQ(bytes[19], 0x9d);
}

TEST(FSha1Digest, HashesStringsAsTheirAsciiFormsJoined) {
    // "ab" + "-" for the accented letter + "c"
    EXPECT_EQ(sha1Hex(u"a", u"b\u00E9", u"c").toUtf8(), "7c087e22456f2bba11f2326fddc9c188eb5ff8f2");
    EXPECT_EQ(sha1Hex(u"a", std::vector<FString>{u"b", u"\u0416"}, u"c").toUtf8(),
              "7c087e22456f2bba11f2326fddc9c188eb5ff8f2");
    EXPECT_EQ(sha1Hex(u"", std::vector<FString>{}, u"").toUtf8(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(FSha1Digest, FileDigestMatchesSha1sum) {
    testsupport::TempDir dir;
    std::string bytes(100003, '\0');
    std::mt19937 random(11);
    for (char& c : bytes) c = static_cast<char>(random());
    const auto path = dir.write("data.bin", bytes);

    FSha1Digest digest;
    std::ifstream in(path, std::ios::binary);
    char chunk[1024];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) digest.update(chunk, static_cast<std::size_t>(in.gcount()));

    FILE* tool = popen(("sha1sum '" + path.string() + "'").c_str(), "r");
    ASSERT_NE(tool, nullptr);
    char expected[41] = {};
    ASSERT_EQ(std::fread(expected, 1, 40, tool), 40u);
    pclose(tool);
    EXPECT_EQ(digest.hex().toUtf8(), expected);
}

}  // namespace
