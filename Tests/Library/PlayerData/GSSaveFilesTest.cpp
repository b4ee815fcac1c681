#include "Support/Engine/SaveFileTesting.h"
#include "PlayerData/GSSaveFiles.h"
#include "PlayerData/GSSavedContainers.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FLog.h"
#include "Utilities/FSerializer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using savetesting::digestOf;
using savetesting::sha1sumOf;

struct Sample {
    std::int32_t m_value = 7;
    FString m_name = u"Zoë";
    std::vector<std::int32_t> m_list{4, 5};
    void serialize(FSerializer& serializer) {
        serializeInt(serializer, "value", m_value);
        gssaved::serializeValue(serializer, "name", m_name);
        gssaved::serializeValue(serializer, "list", m_list);
    }
};

class SaveFiles : public savetesting::UserFolderTest {
protected:
    SaveFiles() { m_worker.start(); }

    GSLoadWorker m_worker;
    GSSaveFileAccess m_access{&m_worker};
};

TEST_F(SaveFiles, SaveWritesTheFrameAndAnIntegrityFileThatSha1sumReproduces) {
    EXPECT_TRUE(isSaveFileMissing(m_access, u"s.xml"));
    ASSERT_TRUE(saveSaveFile(m_access, u"s.xml", Sample{}));
    const std::string xml = read("s.xml");
    EXPECT_EQ(xml,
              "<root><Save><value>7</value><name>Zo\xC3\xAB</name><list count=\"2\"><_0>4</_0><_1>5</_1></list>"
              "</Save></root>");
    const std::string crc = read("s.xml.crc");
    EXPECT_EQ(crc.size(), 20u);
    EXPECT_EQ(crc, sha1sumOf(file("s.xml")));
    EXPECT_FALSE(isSaveFileMissing(m_access, u"s.xml"));
    EXPECT_FALSE(exists("s.xml.new"));
    EXPECT_FALSE(exists("s.xml.new.crc"));

    // Saving again gives the same bytes; loading gives the record back.
    ASSERT_TRUE(saveSaveFile(m_access, u"s.xml", Sample{}));
    EXPECT_EQ(read("s.xml"), xml);
    EXPECT_EQ(read("s.xml.crc"), crc);
    Sample loaded{0, u"", {}};
    ASSERT_TRUE(loadSaveFile(m_access, u"s.xml", loaded));
    EXPECT_EQ(loaded.m_value, 7);
    EXPECT_EQ(loaded.m_name, u"Zoë");
    EXPECT_EQ(loaded.m_list, (std::vector<std::int32_t>{4, 5}));
    EXPECT_TRUE(m_worker.verifySaveChecksum(u"s.xml"));
    EXPECT_TRUE(openVerifiedFile(m_worker, u"s.xml"));
}

TEST_F(SaveFiles, RejectedFilesReadAsAbsentAndLeaveTheTargetAlone) {
    ASSERT_TRUE(saveSaveFile(m_access, u"s.xml", Sample{}));
    const std::string xml = read("s.xml");
    const std::string crc = read("s.xml.crc");
    struct Case {
        const char* what;
        std::string xml;
        std::string crc;
        bool crcPresent;
    };
    std::string changed = xml;
    changed[changed.find('7')] = '8';
    const std::string emptyDigest = digestOf("");
    const std::string incomplete = "<root><Save><value>9</value></Save></root>";
    const std::string noSave = "<root><value>9</value></root>";
    const Case cases[] = {
        {"one character changed", changed, crc, true},
        {"integrity file of 21 bytes", xml, crc + "x", true},
        {"integrity file of 19 bytes", xml, crc.substr(0, 19), true},
        {"no integrity file", xml, "", false},
        {"empty file with a matching digest", "", emptyDigest, true},
        {"verified but lacking elements", incomplete, digestOf(incomplete), true},
        {"verified without Save", noSave, digestOf(noSave), true},
        {"verified but not XML", "<root><Save>", digestOf("<root><Save>"), true},
        {"verified with a count that is no number",
         "<root><Save><value>1</value><name>a</name><list count=\"x\"/></Save></root>",
         digestOf("<root><Save><value>1</value><name>a</name><list count=\"x\"/></Save></root>"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("s.xml", c.xml);
        std::filesystem::remove(file("s.xml.crc"));
        if (c.crcPresent) write("s.xml.crc", c.crc);
        Sample target{1, u"kept", {9}};
        EXPECT_FALSE(loadSaveFile(m_access, u"s.xml", target));
        EXPECT_EQ(target.m_value, 1);
        EXPECT_EQ(target.m_name, u"kept");
        // The integrity file verifies only when the digest was made over the bytes as they are.
        EXPECT_EQ(bool(openVerifiedFile(m_worker, u"s.xml")), c.crcPresent && c.crc == digestOf(c.xml));
        EXPECT_FALSE(isSaveFileMissing(m_access, u"s.xml"));  // present, whatever its integrity file
    }
}

// A save that cannot be written tells the player, keeps the previous pair and the run goes on.
TEST_F(SaveFiles, ASaveThatCannotBeWrittenIsShownAndKeepsThePreviousPair) {
    std::vector<std::string> shown;
    FErrorReporter::instance().setMessageBoxForTest(
        [&](const std::string& text, const std::string&) { shown.push_back(text); });
    ASSERT_TRUE(saveSaveFile(m_access, u"s.xml", Sample{}));
    const std::string xml = read("s.xml"), crc = read("s.xml.crc");
    const struct {
        const char* what;
        const char* blocked;  // a folder where the save writes a file (no room, no right)
        std::size_t listLength;
        const char* text;
    } cases[] = {
        {"over the cap", nullptr, 3000, "Writing to file more than allowed!"},
        {"pending file", "s.xml.new.tmp", 2, "Could not open file "},
        {"pending integrity file", "s.xml.new.crc.tmp", 2, "Could not open file "},
        {"main file", "s.xml.tmp", 2, "Could not open file "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        if (c.blocked) std::filesystem::create_directory(file(c.blocked));
        Sample next;
        next.m_value = 99;
        next.m_list.assign(c.listLength, 123456);
        EXPECT_FALSE(saveSaveFile(m_access, u"s.xml", next));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].rfind(c.text, 0), 0u) << shown[0];
        EXPECT_EQ(FErrorReporter::instance().state(), FErrorReporter::k_stateNoError);
        if (c.blocked) std::filesystem::remove(file(c.blocked));
        EXPECT_EQ(read("s.xml"), xml);
        EXPECT_EQ(read("s.xml.crc"), crc);
        EXPECT_FALSE(exists("s.xml.new"));
        Sample loaded{0, u"", {}};
        EXPECT_TRUE(loadSaveFile(m_access, u"s.xml", loaded));
        EXPECT_EQ(loaded.m_value, 7);
    }
    FErrorReporter::instance().setMessageBoxForTest({});
}

// A rejected file whose 99 kept names are all taken stays as it is: no save replaces it or its
// integrity file, and the player hears of it once. Once a name is free it is kept aside there,
// and saves go through again.
TEST_F(SaveFiles, ARejectedFileThatCannotBeKeptAsideIsNeverWrittenOver) {
    write("s.xml", "<root><Save><value>damaged");
    write("s.xml.crc", "not a digest");
    for (int n = 1; n < 100; ++n) write("s.xml.corrupt" + (n == 1 ? std::string() : std::to_string(n)), "older");
    GSKeptFiles files;
    EXPECT_FALSE(keepAsideUnreadable(m_worker, u"s.xml", GSReadResult::k_damaged, files));
    EXPECT_EQ(files.held, std::vector<FString>{u"s.xml"});
    EXPECT_TRUE(files.kept.empty());
    EXPECT_TRUE(m_worker.isHeld(u"s.xml"));
    EXPECT_FALSE(saveSaveFile(m_access, u"s.xml", Sample{}));
    EXPECT_FALSE(m_worker.writeSaveChecksum(u"s.xml"));
    EXPECT_TRUE(saveSaveFile(m_access, u"other.xml", Sample{}));  // other files are not held
    // A second attempt finds it held already: nothing more to tell.
    GSKeptFiles again;
    EXPECT_FALSE(keepAsideUnreadable(m_worker, u"s.xml", GSReadResult::k_damaged, again));
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(read("s.xml"), "<root><Save><value>damaged");
    EXPECT_EQ(read("s.xml.crc"), "not a digest");
    EXPECT_FALSE(exists("s.xml.new"));

    std::filesystem::remove(file("s.xml.corrupt42"));
    GSKeptFiles freed;
    EXPECT_TRUE(keepAsideUnreadable(m_worker, u"s.xml", GSReadResult::k_damaged, freed));
    EXPECT_EQ(freed.kept, std::vector<FString>{u"s.xml.corrupt42"});
    EXPECT_FALSE(m_worker.isHeld(u"s.xml"));
    EXPECT_EQ(read("s.xml.corrupt42"), "<root><Save><value>damaged");
    EXPECT_EQ(read("s.xml.corrupt42.crc"), "not a digest");
    EXPECT_TRUE(saveSaveFile(m_access, u"s.xml", Sample{}));
    Sample loaded{0, u"", {}};
    EXPECT_TRUE(loadSaveFile(m_access, u"s.xml", loaded));
}

// The warning fits a box on an 800-pixel screen: short lines, each file name on a line of its
// own, the folder on a line of its own.
TEST(KeptAsideWarning, ShortLinesWithEachNameAndTheFolderOnTheirOwn) {
    constexpr std::size_t k_mostColumns = 50;
    const FString folder = u"/home/somebody-with-a-long-name/.local/share/Kavro/Glintmoor/";
    const struct {
        std::vector<FString> kept, held;
    } cases[] = {
        {{u"p5.xml.corrupt"}, {}},
        {{u"p5.xml.corrupt", u"p6.xml.corrupt12", u"profiles.xml.corrupt"}, {}},
        {{}, {u"p0.xml"}},
        {{u"p1.xml.corrupt99"}, {u"p2.xml", u"profiles.xml"}},
    };
    for (const auto& c : cases) {
        GSKeptFiles files{c.kept, c.held, {}};
        const std::string text =
            keptAsideText(u"Some saved player profiles", files, folder, u"The game goes on without them.").toUtf8();
        SCOPED_TRACE(text);
        std::vector<std::string> lines;
        for (std::size_t start = 0; start <= text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        const auto has = [&](const std::string& line) {
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        };
        for (const std::string& line : lines)
            EXPECT_TRUE(line.size() <= k_mostColumns || line == folder.toUtf8()) << "'" << line << "'";
        for (const FString& name : c.kept) EXPECT_TRUE(has(name.toUtf8())) << name.toUtf8();
        for (const FString& name : c.held) EXPECT_TRUE(has(name.toUtf8())) << name.toUtf8();
        EXPECT_TRUE(has(folder.toUtf8()));
        EXPECT_EQ(lines.front().rfind("Some saved player profiles could not be read", 0), 0u);
        EXPECT_EQ(lines.back(), "The game goes on without them.");
        EXPECT_EQ(text.find("moved to a new name") != std::string::npos, !c.held.empty());
    }
}

// The most memory the process has held, in KiB (the kernel's high-water mark).
long peakKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

TEST_F(SaveFiles, HugeFilesAreRejectedWithoutBeingRead) {
    ASSERT_TRUE(saveSaveFile(m_access, u"s.xml", Sample{}));
    const std::string xml = read("s.xml");
    const std::string crc = read("s.xml.crc");
    // Sparse files of 1.5 GiB: nothing on the disk, the whole size in memory if read.
    constexpr std::uintmax_t k_huge = std::uintmax_t{3} << 29;
    for (const char* huge : {"s.xml", "s.xml.crc"}) {
        SCOPED_TRACE(huge);
        write("s.xml", xml);
        write("s.xml.crc", crc);
        std::filesystem::resize_file(file(huge), k_huge);
        const long before = peakKib();
        Sample target{1, u"kept", {9}};
        EXPECT_FALSE(loadSaveFile(m_access, u"s.xml", target));
        EXPECT_FALSE(m_worker.verifySaveChecksum(u"s.xml"));
        EXPECT_EQ(target.m_value, 1);
        EXPECT_LT(peakKib() - before, 256 * 1024);
    }
}

// Every state a save can be interrupted in, as the disk holds it: the next load finds the
// previous or the new record, verified, and no pending file remains.
TEST_F(SaveFiles, AnInterruptedSaveLeavesThePreviousOrTheNewRecord) {
    Sample previous, next;
    next.m_value = 99;
    ASSERT_TRUE(saveSaveFile(m_access, u"s.xml", next));
    const std::string newXml = read("s.xml"), newCrc = read("s.xml.crc");
    ASSERT_TRUE(saveSaveFile(m_access, u"s.xml", previous));
    const std::string oldXml = read("s.xml"), oldCrc = read("s.xml.crc");

    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // written over the previous pair
        std::int32_t expected;
    };
    const Case cases[] = {
        {"pending file half written", {{"s.xml.new", newXml.substr(0, 20)}}, 7},
        {"pending pair without its integrity file", {{"s.xml.new", newXml}}, 7},
        // A pending pair that verifies is newer than the main pair: it is the save, not thrown away.
        {"pending pair written", {{"s.xml.new", newXml}, {"s.xml.new.crc", newCrc}}, 99},
        {"pending pair the same as the main pair", {{"s.xml.new", oldXml}, {"s.xml.new.crc", oldCrc}}, 7},
        {"new file in place beside the old integrity file",
         {{"s.xml.new", newXml}, {"s.xml.new.crc", newCrc}, {"s.xml", newXml}},
         99},
        {"new pair in place, pending pair left",
         {{"s.xml.new", newXml}, {"s.xml.new.crc", newCrc}, {"s.xml", newXml}, {"s.xml.crc", newCrc}},
         99},
        {"new pair in place, pending file left", {{"s.xml.new", newXml}, {"s.xml", newXml}, {"s.xml.crc", newCrc}}, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("s.xml", oldXml);
        write("s.xml.crc", oldCrc);
        for (const auto& [name, bytes] : c.files) write(name, bytes);
        Sample loaded{0, u"", {}};
        ASSERT_TRUE(loadSaveFile(m_access, u"s.xml", loaded));
        EXPECT_EQ(loaded.m_value, c.expected);
        EXPECT_FALSE(exists("s.xml.new"));
        EXPECT_FALSE(exists("s.xml.new.crc"));
        EXPECT_TRUE(m_worker.verifySaveChecksum(u"s.xml"));
    }

    // A first save interrupted with only its pending pair written: the file is not missing.
    std::filesystem::remove(file("s.xml"));
    std::filesystem::remove(file("s.xml.crc"));
    write("s.xml.new", newXml);
    write("s.xml.new.crc", newCrc);
    EXPECT_FALSE(isSaveFileMissing(m_access, u"s.xml"));
    EXPECT_EQ(read("s.xml"), newXml);

    // A first save cut before its pending integrity file was in place holds no save: the file is
    // missing, and the cut file goes, not kept aside as damaged; so do the temporary files that
    // saves cut before their renames left.
    const char* const leftovers[] = {"s.xml.new", "s.xml.tmp", "s.xml.crc.tmp", "s.xml.new.tmp", "s.xml.new.crc.tmp"};
    for (const char* name : {"s.xml", "s.xml.crc"}) std::filesystem::remove(file(name));
    for (const char* name : leftovers) write(name, newXml);
    Sample loaded{0, u"", {}};
    EXPECT_FALSE(loadSaveFile(m_access, u"s.xml", loaded));
    EXPECT_EQ(loadSaveFileState(m_access, u"s.xml", loaded), GSReadResult::k_missing);
    for (const char* name : leftovers) EXPECT_FALSE(exists(name)) << name;
    EXPECT_FALSE(exists("s.xml.new.corrupt"));
}

// A pending save that does not verify while the main file fails too may be the newest save of an
// install with other salts that shares the folder: it is kept aside like any rejected file, never
// removed, and the load that rejects the main file names it to the player. One that cannot be
// kept aside stays where it is, and no save writes over it.
TEST_F(SaveFiles, APendingSaveThatDoesNotVerifyBesideAFailingMainFileIsKeptAside) {
    GSLoadWorker other;
    other.startWith(m_worker.mount(),
                    {"other-salt-one/0123456789abcdefghij", "other-salt-two/0123456789abcdefghijklmnopqrst"});
    Sample theirs;
    theirs.m_value = 42;
    ASSERT_TRUE(saveSaveFile(GSSaveFileAccess{&other}, u"theirs.xml", theirs));
    const std::string theirXml = read("theirs.xml"), theirCrc = read("theirs.xml.crc");
    ASSERT_TRUE(saveSaveFile(m_access, u"ours.xml", Sample{}));
    const std::string ourXml = read("ours.xml");

    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> kept;  // the names kept aside, in the order the player reads them
    };
    const Case cases[] = {
        {"their pending pair, no main file",
         {{"s.xml.new", theirXml}, {"s.xml.new.crc", theirCrc}},
         {"s.xml.new.corrupt"}},
        {"their pending pair beside their main pair",
         {{"s.xml", theirXml}, {"s.xml.crc", theirCrc}, {"s.xml.new", theirXml}, {"s.xml.new.crc", theirCrc}},
         {"s.xml.new.corrupt", "s.xml.corrupt"}},
        {"a pending file without its integrity file beside a damaged main file",
         {{"s.xml", ourXml.substr(0, 30)}, {"s.xml.crc", "x"}, {"s.xml.new", ourXml}},
         {"s.xml.new.corrupt", "s.xml.corrupt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : std::filesystem::directory_iterator(folder()))
            if (entry.path().filename().string().rfind("s.xml", 0) == 0) std::filesystem::remove(entry.path());
        for (const auto& [name, bytes] : c.files) write(name, bytes);
        Sample loaded{0, u"", {}};
        const GSReadResult::State state = loadSaveFileState(m_access, u"s.xml", loaded);
        EXPECT_NE(state, GSReadResult::k_verified);
        EXPECT_FALSE(exists("s.xml.new"));
        for (const auto& [name, bytes] : c.files) {
            if (name.rfind("s.xml.new", 0) != 0) continue;
            EXPECT_EQ(read("s.xml.new.corrupt" + name.substr(9)), bytes) << name;
        }
        GSKeptFiles files;
        EXPECT_TRUE(keepAsideUnreadable(m_worker, u"s.xml", state, files));
        std::vector<FString> kept;
        for (const std::string& name : c.kept) kept.push_back(FString::fromAscii(name));
        EXPECT_EQ(files.kept, kept);
        EXPECT_TRUE(files.held.empty());
        // Told once: a second look finds nothing more.
        GSKeptFiles again;
        EXPECT_TRUE(keepAsideUnreadable(m_worker, u"s.xml", loadSaveFileState(m_access, u"s.xml", loaded), again));
        EXPECT_TRUE(again.empty());
        ASSERT_TRUE(saveSaveFile(m_access, u"s.xml", Sample{}));
        EXPECT_TRUE(loadSaveFile(m_access, u"s.xml", loaded));
    }

    // Every kept name taken: the pending file stays as it is and nothing writes over it.
    for (const auto& entry : std::filesystem::directory_iterator(folder()))
        if (entry.path().filename().string().rfind("s.xml", 0) == 0) std::filesystem::remove(entry.path());
    write("s.xml.new", theirXml);
    write("s.xml.new.crc", theirCrc);
    for (int n = 1; n < 100; ++n) write("s.xml.new.corrupt" + (n == 1 ? std::string() : std::to_string(n)), "older");
    {
        // A save that comes first finds it itself, holds it, and is refused: it never writes over it.
        GSLoadWorker first;
        first.startWith(m_worker.mount(), {savetesting::k_salt1, savetesting::k_salt2});
        EXPECT_FALSE(saveSaveFile(GSSaveFileAccess{&first}, u"s.xml", Sample{}));
        EXPECT_TRUE(first.isHeld(u"s.xml.new"));
        EXPECT_EQ(read("s.xml.new"), theirXml);
        EXPECT_EQ(read("s.xml.new.crc"), theirCrc);
        EXPECT_FALSE(exists("s.xml"));
    }
    EXPECT_FALSE(isSaveFileMissing(m_access, u"s.xml"));  // the held pending file stands for it
    GSKeptFiles files;
    EXPECT_TRUE(keepAsideUnreadable(m_worker, u"s.xml", GSReadResult::k_missing, files));
    EXPECT_EQ(files.held, std::vector<FString>{u"s.xml.new"});
    EXPECT_FALSE(saveSaveFile(m_access, u"s.xml", Sample{}));
    EXPECT_EQ(read("s.xml.new"), theirXml);
    EXPECT_EQ(read("s.xml.new.crc"), theirCrc);
    EXPECT_FALSE(exists("s.xml"));
    std::filesystem::remove(file("s.xml.new.corrupt7"));
    EXPECT_TRUE(isSaveFileMissing(m_access, u"s.xml"));
    EXPECT_EQ(read("s.xml.new.corrupt7"), theirXml);
    EXPECT_TRUE(saveSaveFile(m_access, u"s.xml", Sample{}));
}

// The save code on a folder in memory whose operations fail when a test asks.
class FaultySaves : public testing::Test {
protected:
    using Op = savetesting::FaultyFiles::Op;

    FaultySaves() {
        m_worker.startWith(u"mem/", m_files, {savetesting::k_salt1, savetesting::k_salt2});
        FErrorReporter::instance().setMessageBoxForTest(
            [this](const std::string& text, const std::string&) { m_told.push_back(text); });
    }
    ~FaultySaves() override { FErrorReporter::instance().setMessageBoxForTest({}); }

    bool save(std::int32_t value) {
        Sample sample;
        sample.m_value = value;
        return saveSaveFile(m_access, u"s.xml", sample);
    }
    // The value a load reads; -1 when it reads nothing.
    std::int32_t load() {
        Sample sample{-1, u"", {}};
        return loadSaveFile(m_access, u"s.xml", sample) ? sample.m_value : -1;
    }

    savetesting::FaultyFiles m_files;
    GSLoadWorker m_worker;
    GSSaveFileAccess m_access{&m_worker};
    std::vector<std::string> m_told;
};

// A save whose last step fails (its integrity file not replaced) answers false and is told: the new
// file stands beside the old integrity file, and only its pending pair verifies. The next save of
// the file finishes that save first, so that a failure in its own first steps leaves the newer
// pair; when the finish fails too, the pending pair is neither removed nor written over, and a
// load whose finish fails as well reads it.
TEST_F(FaultySaves, ASaveAfterAnInterruptedSaveFinishesItFirst) {
    const struct {
        const char* what;
        std::vector<std::pair<Op, const char16_t*>> failures;  // in the next save (and the load)
    } cases[] = {
        {"its pending file cannot be written", {{Op::k_create, u"mem/s.xml.new.tmp"}}},
        {"its pending integrity file cannot be written", {{Op::k_create, u"mem/s.xml.new.crc.tmp"}}},
        {"its main file cannot be replaced, nor by the finish",
         {{Op::k_rename, u"mem/s.xml.tmp"}, {Op::k_rename, u"mem/s.xml.tmp"}}},
        {"the finish cannot write the integrity file, at the save and at the load",
         {{Op::k_write, u"mem/s.xml.crc.tmp"}, {Op::k_write, u"mem/s.xml.crc.tmp"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_files.files().clear();
        ASSERT_TRUE(save(1));
        m_told.clear();
        m_files.failNext(Op::k_rename, u"mem/s.xml.crc.tmp");
        EXPECT_FALSE(save(2));
        ASSERT_EQ(m_told.size(), 1u);
        EXPECT_TRUE(m_files.files().count(u"mem/s.xml.new"));
        for (const auto& [op, path] : c.failures) m_files.failNext(op, path);
        EXPECT_FALSE(save(3));
        EXPECT_EQ(m_told.size(), 2u);
        EXPECT_EQ(load(), 2);
        EXPECT_TRUE(save(4));
        EXPECT_EQ(load(), 4);
        EXPECT_FALSE(m_files.files().count(u"mem/s.xml.new"));
    }
}

// A file that cannot be read just now is not judged: the load finds it unreadable, and nothing
// moves it aside or writes over it on the strength of that read.
TEST_F(FaultySaves, AFileThatCannotBeReadJustNowIsLeftAsItIs) {
    ASSERT_TRUE(save(1));
    const std::map<FString, std::string> before = m_files.files();
    for (const char16_t* path : {u"mem/s.xml", u"mem/s.xml.crc"}) {
        m_files.failNext(Op::k_read, path);
        Sample sample;
        const GSReadResult::State state = loadSaveFileState(m_access, u"s.xml", sample);
        EXPECT_EQ(state, GSReadResult::k_unreadable);
        GSKeptFiles files;
        EXPECT_FALSE(keepAsideUnreadable(m_worker, u"s.xml", state, files));
        EXPECT_EQ(files.unreadable, std::vector<FString>{u"s.xml"});
        EXPECT_EQ(m_files.files(), before);
        EXPECT_FALSE(m_worker.isHeld(u"s.xml"));
        EXPECT_EQ(load(), 1);
    }
}

TEST_F(SaveFiles, SaltsComeFromTheSettingsWithTheProgramsOwnValuesAsFallback) {
    std::string logged;
    FLogHooks::setSink([&](const std::string& line) { logged += line + "\n"; });
    ASSERT_TRUE(saveSaveFile(m_access, u"s.xml", Sample{}));
    const std::string withTestSalts = read("s.xml.crc");

    // Settings that are not salts of the right length give way to the program's own values.
    writeSetting(u"SaveSalt1", "short");
    writeSetting(u"SaveSalt2", std::string(44, '\x01'));
    GSLoadWorker fallback;
    fallback.start();
    GSSaveFileAccess access{&fallback};
    ASSERT_TRUE(saveSaveFile(access, u"s.xml", Sample{}));
    EXPECT_NE(read("s.xml.crc"), withTestSalts);
    Sample loaded;
    EXPECT_FALSE(loadSaveFile(m_access, u"s.xml", loaded));  // written with other salts: absent
    EXPECT_TRUE(loadSaveFile(access, u"s.xml", loaded));

    FLogHooks::setSink(nullptr);
    EXPECT_NE(logged.find("SaveSalt1"), std::string::npos);  // the setting is named, never its value
    for (const std::string& secret : {savetesting::k_salt1, savetesting::k_salt2, std::string("short")}) {
        EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
    }
}

}  // namespace
