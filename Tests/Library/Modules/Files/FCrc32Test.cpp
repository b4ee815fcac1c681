#include "Modules/Files/FCrc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

namespace {

std::uint32_t zlibCrc(std::uint32_t crc, const char* data, std::size_t size) {
    return static_cast<std::uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

TEST(FCrc32, MatchesZlibForEveryLengthAndStartAlignment) {
    // Every length up to past the folding's minimum and a few registers beyond it, each from
    // every start within a 64-byte register, from a zero and from a running CRC; then long runs
    // with ragged ends.
    const std::string digits = "123456789";
    EXPECT_EQ(FCrc32::update(0, digits.data(), digits.size()), 0xCBF43926u);
    const std::string bytes = randomBytes((1u << 20) + 200, 11);
    for (std::size_t length = 0; length <= 600; ++length) {
        for (std::size_t start = 0; start < 64; ++start) {
            const char* data = bytes.data() + start;
            for (const std::uint32_t seed : {0u, 0xDEADBEEFu}) {
                ASSERT_EQ(FCrc32::update(seed, data, length), zlibCrc(seed, data, length))
                    << "length " << length << ", start " << start << ", seed " << seed;
            }
        }
    }
    for (const std::size_t length : {4095u, 4096u, 16384u, 65536u + 17u, 1u << 20}) {
        for (const std::size_t start : {0u, 1u, 31u, 63u}) {
            EXPECT_EQ(FCrc32::update(0, bytes.data() + start, length), zlibCrc(0, bytes.data() + start, length))
                << "length " << length << ", start " << start;
        }
    }
}

TEST(FCrc32, ChainedCallsGiveTheCrcOfTheWhole) {
    const std::string bytes = randomBytes(200000, 5);
    const std::uint32_t whole = zlibCrc(0, bytes.data(), bytes.size());
    for (const std::size_t split : {0u, 1u, 255u, 256u, 257u, 4000u, 65536u, 199999u, 200000u}) {
        const std::uint32_t first = FCrc32::update(0, bytes.data(), split);
        EXPECT_EQ(FCrc32::update(first, bytes.data() + split, bytes.size() - split), whole) << "split " << split;
    }
    // Pieces of every size from one byte to a few registers, one after the other.
    std::uint32_t crc = 0;
    std::size_t at = 0;
    for (std::size_t piece = 1; at + piece <= bytes.size(); piece = piece % 700 + 1) {
        crc = FCrc32::update(crc, bytes.data() + at, piece);
        at += piece;
    }
    crc = FCrc32::update(crc, bytes.data() + at, bytes.size() - at);
    EXPECT_EQ(crc, whole);
}

}  // namespace
