/*
 * Builds inputs for archive tests and checks their results. Archives come from the system's zip
 * run through a shell, so the tests need that tool on the path. Key material is computed from a
 * password and can be printed as hex, while the stream helpers carry bytes into and out of the
 * engine's stream type. The helpers keep no state of their own, but the error check resets the
 * process-wide error reporter.
 */
#include "Support/Engine/ArchiveTesting.h"

#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FMemoryStreambuf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace archivetest {

const char* const k_corrupted = "A file required by the application is corrupted.";

std::string expectEngineError(const std::function<void()>& body, const std::string& text) {
    FErrorReporter::instance().resetForTest();
    std::string what;
    try {
        body();
        ADD_FAILURE() << "no error raised; expected: " << text;
    } catch (const FDebug::CordavinException& e) {
        what = e.what();
        EXPECT_NE(what.find(text), std::string::npos) << what;
    }
    FErrorReporter::instance().resetForTest();
    return what;
}

// The generator is seeded and used raw, without a library distribution, so a seed gives the same
// bytes with every standard library.
std::string sampleBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    static const char* const words[] = {"glint ", "moor ", "stage ", "lights ", "\x01\x02", "score ", "\xff"};
    std::string bytes;
    while (bytes.size() < size) {
        if (random() % 4 == 0) {
            bytes.push_back(static_cast<char>(random()));
        } else {
            bytes += words[random() % 7];
        }
    }
    // The last word may overshoot, so the excess is cut off.
    bytes.resize(size);
    return bytes;
}

std::string makeZip(const testsupport::TempDir& dir, const std::map<std::string, std::string>& files,
                    const std::string& options, const std::string& after) {
    std::string names;
    for (const auto& [name, bytes] : files) {
        dir.write("in/" + name, bytes);
        names += " '" + name + "'";
    }
    const std::string archive = (dir / "out.zip").string();
    // zip adds to an existing archive, so entries from an earlier call in the same folder would
    // otherwise survive.
    std::filesystem::remove(archive);
    const std::string command =
        "cd '" + (dir / "in").string() + "' && zip -q " + options + " '" + archive + "'" + names;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    if (!after.empty()) {
        const std::string then = "cd '" + dir.path().string() + "' && " + after;
        EXPECT_EQ(std::system(then.c_str()), 0) << then;
    }
    return testsupport::readFile(archive);
}

FZipKeyMaterial keyFromPassword(const std::string& password) {
    FZipKeyMaterial key;
    std::uint32_t keys[3] = {0x12345678, 0x23456789, 0x34567890};
    for (char c : password) FZipCryptStreambuf::updateKeys(keys, static_cast<std::uint8_t>(c));
    key.words = {keys[0], keys[1], keys[2]};
    return key;
}

// Each word is written low byte first: 0x12345678 becomes 78563412.
std::string keyHex(const FZipKeyMaterial& key) {
    std::string hex;
    char digits[3];
    for (std::uint32_t word : key.words)
        for (int byte = 0; byte < 4; ++byte) {
            std::snprintf(digits, sizeof digits, "%02x", (word >> (8 * byte)) & 0xFF);
            hex += digits;
        }
    return hex;
}

FSharedPtr<FInStreambuf> memoryStream(const std::string& bytes) {
    // The stream reads this copy in place, so the copy is also passed as the owner of the memory.
    const auto copy = makeSharedPtr<const std::string>(bytes);
    return FSharedPtr<FInStreambuf>::wrap(new FMemoryStreambuf(copy->data(), copy->size(), copy));
}

std::string readAll(FInStreambuf& stream) {
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const std::streamsize got = stream.sgetn(chunk, sizeof chunk);
        // A short read does not end the loop; only zero or a negative count does.
        if (got <= 0) break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
}

}  // namespace archivetest
