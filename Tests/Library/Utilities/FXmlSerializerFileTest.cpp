#include "Utilities/FXmlSerializer.h"

#include "Support/EngineError.h"
#include "Support/TestEnvironment.h"
#include "Utilities/FFileStreambuf.h"
#include "Utilities/FLog.h"
#include "Utilities/FMemory.h"
#include "Utilities/FMemoryStreambuf.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

FString pathOf(const fs::path& p) { return FString::fromUtf8(p.string()); }

// A document large enough that writing it takes a while, all of it naming `round`.
constexpr std::size_t k_valueCount = 1000;
constexpr std::size_t k_fillerLength = 1 << 20;

void writeRound(FXmlSerializer& writer, std::int32_t round) {
    std::vector<std::int32_t> values(k_valueCount, round);
    serializeIntArray(writer, "values", values);
    const std::string filler(k_fillerLength, static_cast<char>('a' + round % 26));
    const char* text = filler.c_str();
    writer.writeChars("filler", text);
}

// The round a complete document holds; -1 when it is not one whole round.
std::int32_t roundOf(FXmlSerializer& reader) {
    std::vector<std::int32_t> values;
    serializeIntArray(reader, "values", values);
    char* filler = nullptr;
    reader.readChars("filler", filler);
    const std::string text = filler;
    FHeapRegistry::free(filler);
    if (values.size() != k_valueCount || text != std::string(k_fillerLength, static_cast<char>('a' + values[0] % 26))) {
        return -1;
    }
    for (std::int32_t v : values) {
        if (v != values.front()) return -1;
    }
    return values.front();
}

// This test program started with GLINTMOOR_SAVE_LOOP set saves rounds 1, 2, ... into that file,
// before any test runs, until it is killed.
[[maybe_unused]] const bool g_saveLoopChild = [] {
    const char* path = std::getenv("GLINTMOOR_SAVE_LOOP");
    if (!path) return false;
    for (std::int32_t round = 1;; ++round) {
        FXmlSerializer writer(nullptr);
        writeRound(writer, round);
        writer.writeFile(FString::fromUtf8(path));
    }
}();

struct LogCapture {
    LogCapture() {
        FLogHooks::setSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { FLogHooks::setSink(nullptr); }
    std::vector<std::string> lines;
};

TEST(FXmlSerializerFile, SavesAndLoadsUnicodeNamesAndPaths) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "profil \xC3\xA9t\xC3\xA9.xml";
    const FString name = FString::fromUtf8("\xD0\x96\xD0\xB0\xD0\xBD\xD0\xBD\xD0\xB0 Zo\xC3\xAB");
    {
        FXmlSerializer writer(nullptr);
        writer.writeString("profileName", name);
        ASSERT_TRUE(writer.writeFile(pathOf(file)));
    }
    EXPECT_EQ(testsupport::readFile(file), "<root><profileName>" + name.toUtf8() + "</profileName></root>");
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));

    auto reader = FXmlSerializer::readFile(pathOf(file));
    ASSERT_TRUE(reader);
    FString read;
    reader->readString("profileName", read);
    EXPECT_EQ(read, name);
}

TEST(FXmlSerializerFile, MissingOrMalformedFilesReadAsAbsent) {
    testsupport::TempDir dir;
    EXPECT_FALSE(FXmlSerializer::readFile(pathOf(dir / "missing.xml")));

    const std::string bad = "<root><Save><musicVolume>35</Save></root>";
    const fs::path file = dir.write("settings.xml", bad);
    LogCapture log;
    EXPECT_FALSE(FXmlSerializer::readFile(pathOf(file)));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("settings.xml does not parse"), std::string::npos) << log.lines[0];
    EXPECT_EQ(testsupport::readFile(file), bad);  // the user's file is left as it was
}

TEST(FXmlSerializerFile, FailedSaveKeepsThePreviousFile) {
    testsupport::TempDir dir;
    const fs::path file = dir.write("settings.xml", "<root><v>1</v></root>");
    fs::create_directory(file.string() + ".tmp");  // the temporary file cannot be created

    LogCapture log;
    FXmlSerializer writer(nullptr);
    writer.writeInt("v", 2);
    EXPECT_FALSE(writer.writeFile(pathOf(file)));
    EXPECT_FALSE(writer.writeFile(pathOf(dir / "no-such-folder" / "settings.xml")));
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(testsupport::readFile(file), "<root><v>1</v></root>");
}

TEST(FXmlSerializerFile, ReadsAndWritesEngineStreams) {
    testsupport::TempDir dir;
    const fs::path file = dir / "stream.xml";
    {
        FXmlSerializer writer(FSharedPtr<FOutStreambuf>::adopt(new FFileStreambufOutInterface(pathOf(file), 16384)));
        writer.writeInt("v", 42);
    }
    EXPECT_EQ(testsupport::readFile(file), "<root><v>42</v></root>");

    const std::string text = testsupport::readFile(file);
    auto reader =
        FXmlSerializer::createReader(makeAsyncResult<FInStreambuf>(new FMemoryStreambuf(text.data(), text.size())));
    ASSERT_TRUE(reader);
    std::int32_t v = 0;
    reader->readInt("v", v);
    EXPECT_EQ(v, 42);
    EXPECT_FALSE(FXmlSerializer::createReader(FSharedPtr<FInStreambuf>()));

    // A stream that refuses the document reports the engine's error; the writer ends quietly.
    EXPECT_EQ(
        testsupport::engineError([&] {
            FXmlSerializer writer(FSharedPtr<FOutStreambuf>::adopt(new FFileStreambufOutInterface(pathOf(file), 8)));
            writer.writeInt("v", 43);
        }),
        "Writing to file more than allowed!");
}

TEST(FXmlSerializerFile, KilledSaveLeavesThePreviousFileReadable) {
    testsupport::TempDir dir;
    const fs::path file = dir / "profile.xml";
    const fs::path temporary = file.string() + ".tmp";
    {
        FXmlSerializer writer(nullptr);
        writeRound(writer, 0);
        ASSERT_TRUE(writer.writeFile(pathOf(file)));
    }

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("GLINTMOOR_SAVE_LOOP=" + file.string());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = "/proc/self/exe";
    char* argv[] = {exe.data(), nullptr};
    const pid_t child = fork();
    if (child == 0) {
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    ASSERT_GT(child, 0);

    // Kill the child while one of its saves is under way: its temporary file exists.
    bool midSave = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!midSave && std::chrono::steady_clock::now() < deadline) {
        midSave = fs::exists(temporary);
        if (!midSave) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(midSave) << "the child never started a save";

    auto reader = FXmlSerializer::readFile(pathOf(file));
    ASSERT_TRUE(reader);
    EXPECT_GE(roundOf(*reader), 0);  // a whole document: the first one or one of the child's

    // The next save goes through despite a leftover temporary file.
    FXmlSerializer writer(nullptr);
    writeRound(writer, 7);
    ASSERT_TRUE(writer.writeFile(pathOf(file)));
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(roundOf(*FXmlSerializer::readFile(pathOf(file))), 7);
}

}  // namespace
