/*
 * Exercises file lookup over mounted folders and zip archives, from name patterns up to the whole
 * file system service. MountList gives FFileMountList in-memory mounts with chosen priorities,
 * DirectoryMounts puts it over real folders below a redirected home, and FileModule reaches the
 * same lookups through the service that an FFileModule publishes in an engine slot. A lookup goes
 * from a name to the matching record of highest priority, whose mount then supplies the stream.
 * The directory and module fixtures work through process-wide environment variables, so these must
 * be set before the paths that depend on them are resolved.
 */
#include "Support/Engine/ArchiveTesting.h"
#include "Support/RaceThread.h"
#include "Graph/FDataAsset.h"
#include "Modules/Files/FFileModule.h"
#include "Modules/Files/FZipModule.h"
#include "Utilities/FCallOnOwnerThread.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FFileStreambuf.h"
#include "Utilities/FMemoryStreambuf.h"
#include "Utilities/FThreadCallQueue.h"

#include <gtest/gtest.h>

#include "Utilities/FUtilPlatformServices.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

using namespace archivetest;

namespace {

TEST(FFilePattern, MatchesFromTheEndSectionBySection) {
    struct Case {
        const char16_t* name;
        const char16_t* pattern;
        bool match;
    };
    const Case cases[] = {
        {u"product.zip", u"*.zip", true},
        {u"product.zip.bak", u"*.zip", false},
        {u"update/product.zip", u"*.zip", false},
        {u"update/product.zip", u"update/*.zip", true},
        {u"update\\product.zip", u"UPDATE/*.ZIP", true},
        {u"update/product.zip", u"update\\product.zip", true},
        {u"readme", u"*", true},
        {u"readme.txt", u"*", false},
        {u"dir/readme", u"*", false},
        {u"update.u01", u"update.u??", true},
        {u"update.u1", u"update.u??", false},
        {u"a.b", u"a?b", false},
        {u"screen_12.xml", u"screen_*.xml", true},
        {u"scree.xml", u"screen*.xml", false},
        {u"screen.xml", u"screen.xml", true},
        {u"xscreen.xml", u"screen.xml", false},
        {u"screen.xml", u"xscreen.xml", false},
        {u"caf\u00e9/m\u00fcsic.ogg", u"caf\u00e9/*.ogg", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FFile::matches(c.name, c.pattern), c.match)
            << FString(c.name).toUtf8() << " ~ " << FString(c.pattern).toUtf8();
}

TEST(FFilePattern, QuestionMarkBeforeStarInOneSectionRaises) {
    const std::string what = expectEngineError([] { FFile::matches(u"update.u01", u"update.u?*"); },
                                               "Can't seek for two \"any\" in the same section");
    // A result of 0 from rfind with start position 0 means that the message begins with this
    // sentence; the detail about the two wildcards comes later in the same text.
    EXPECT_EQ(what.rfind("The application has performed an illegal operation.", 0), 0u) << what;
}

// A mount holding fixed records whose contents are given.
class FakeMount : public FFileArchive {
public:
    // Leaving `announced` negative makes the record's size the real byte count; any other value is
    // taken as given, so a record can claim more than its stream holds. The contents are keyed by
    // the record's address, which stays valid because m_files holds the record too.
    FFilePtr add(const std::u16string& name, std::int32_t priority, const std::string& bytes,
                 std::int64_t announced = -1) {
        auto record = makeSharedPtr<FFile>();
        record->m_archive = this;
        record->m_name = FString(name);
        record->m_priority = priority;
        record->m_size = announced < 0 ? static_cast<std::int64_t>(bytes.size()) : announced;
        m_files.insert(record);
        m_contents[record.get()] = bytes;
        return record;
    }
    FInStreamPtr open(const FFile& record) override {
        // A stream that may announce more bytes than it holds.
        struct Announcing : FMemoryStreambuf {
            Announcing(const std::string& b, std::int64_t size) : FMemoryStreambuf(b.data(), b.size()) {
                // Set after the base class has taken the buffer, so only the announced size
                // changes. With 1500 bytes and an announced 4000, a reader runs out at 1500
                // although the stream still claims 4000.
                m_dataSize = size;
            }
        };
        // The map's at() throws for a record that add() did not make, so a record handed to the
        // wrong mount fails at once instead of reading as empty.
        return FInStreamPtr::wrap(new Announcing(m_contents.at(&record), record.m_size));
    }
    // These mounts answer no numbered lookup, so in the numbered tests a hit can only come from a
    // mounted zip, and the search has to go on past a mount that returns null.
    FInStreamPtr openNumbered(std::int32_t, std::int32_t) override { return nullptr; }
    FFilePtr findNumbered(std::int32_t, std::int32_t) override { return nullptr; }

private:
    std::map<const FFile*, std::string> m_contents;
};

class MountList : public ArchiveEngineTest {
protected:
    // The order of the two appends matters: between records of equal priority the mount appended
    // first wins. The raw members stay behind as handles for adding records, while the list holds
    // the mounts through shared pointers.
    MountList() {
        m_mounts.append(FSharedPtr<FFileArchive>::wrap(m_executableFolder));
        m_mounts.append(FSharedPtr<FFileArchive>::wrap(m_userData));
    }

    // Stores the zip as a record of the first mount and mounts it from there, so the list reads
    // the archive through FakeMount::open. The entries take over the record's priority: mounted
    // with 6, its config.xml is listed with 6.
    FSharedPtr<FFileArchive> mountZip(const std::map<std::string, std::string>& files, std::int32_t priority) {
        const FFilePtr record = m_executableFolder->add(u"product.zip", priority, makeZip(m_dir, files));
        return m_mounts.mount(record);
    }

    // Sorted by name and then priority, so that a comparison does not depend on the order in which
    // the set yields its records.
    static std::vector<std::pair<std::string, std::int32_t>> names(const FFileSet& set) {
        std::vector<std::pair<std::string, std::int32_t>> out;
        for (const FFilePtr& r : set) out.emplace_back(r->m_name.toUtf8(), r->m_priority);
        std::sort(out.begin(), out.end());
        return out;
    }

    testsupport::TempDir m_dir;
    FakeMount* m_executableFolder = new FakeMount;
    FakeMount* m_userData = new FakeMount;
    // No archive key is given, so the zips mounted in these tests have to be unencrypted.
    FFileMountList m_mounts{std::nullopt};
};

// config.xml exists with priorities 1, 3 and 6 and same.txt with 4, 4 and 6, so the archive's
// record replaces the loose ones in both cases. only.txt has no rival and stays at 3.
TEST_F(MountList, ListKeepsTheRecordOfHighestPriorityPerName) {
    m_executableFolder->add(u"config.xml", 1, "loose");
    m_executableFolder->add(u"same.txt", 4, "first mount");
    m_userData->add(u"config.xml", 3, "user");
    m_userData->add(u"same.txt", 4, "second mount");
    m_userData->add(u"only.txt", 3, "only");
    mountZip({{"config.xml", "archived"}, {"same.txt", "archived"}}, 6);

    FFileSet found;
    // Both calls add to the same set, so the second listing must keep what the first one found.
    m_mounts.list(found, u"*.xml");
    m_mounts.list(found, u"*.txt");
    EXPECT_EQ(names(found),
              (std::vector<std::pair<std::string, std::int32_t>>{{"config.xml", 6}, {"only.txt", 3}, {"same.txt", 6}}));
    EXPECT_EQ(readAll(*m_mounts.open(u"config.xml")), "archived");
    EXPECT_EQ(readAll(*m_mounts.open(u"only.txt")), "only");
    EXPECT_FALSE(m_mounts.open(u"nothing.txt"));

    // Both records have priority 4, so only the order of the mounts decides. Once the earlier
    // mount is unmounted its record no longer counts, and the same name opens the later one.
    m_userData->add(u"tie.txt", 4, "earlier");
    auto* laterMount = new FakeMount;
    laterMount->add(u"tie.txt", 4, "later");
    m_mounts.append(FSharedPtr<FFileArchive>::wrap(laterMount));
    EXPECT_EQ(readAll(*m_mounts.open(u"tie.txt")), "earlier");
    m_mounts.unmount(m_userData);
    EXPECT_EQ(readAll(*m_mounts.open(u"tie.txt")), "later");
}

// The entry names carry both numbers: 001/000012_0.scr is file 12 with sub index 0. Asking for 12,
// 3 finds no such entry and falls back to sub index 0. Asking for 13, 1 raises, because file 13
// exists only with sub index 2 and the fallback does not try other indexes.
TEST_F(MountList, NumberedLookupsSearchEveryMountAndRaiseOnAMiss) {
    mountZip({{"001/000012_0.scr", "screen twelve"}, {"001/000013_2.scr", "thirteen two"}}, 6);
    EXPECT_EQ(readAll(*m_mounts.openNumbered(12, 3)), "screen twelve");
    EXPECT_EQ(m_mounts.findNumbered(13, 2)->m_name, u"001/000013_2.scr");
    expectEngineError([&] { m_mounts.openNumbered(13, 1); },
                      std::string(k_corrupted) +
                          " You should repair the installation of the application.\n\nCould not find file 13, 1");
    expectEngineError([&] { m_mounts.findNumbered(14, 0); }, "Could not find file 14, 0");
}

TEST(FFileTracking, CallsQueuedForADestroyedMountOrFileStreamAreDropped) {
    // Static because the member functions of a local class cannot use the automatic variables of
    // the enclosing function. It is set to zero separately, since its initialization would not run
    // again if the test is repeated in one process.
    static int calls;
    calls = 0;
    struct NotedMount : FakeMount {
        void note(const int& n) { calls += n; }
    };
    struct NotedStream : FFileStreambufInInterface {
        using FFileStreambufInInterface::FFileStreambufInInterface;
        void note(const int& n) { calls += n; }
    };
    testsupport::TempDir dir;
    const auto file = dir.write("f.bin", "bytes");
    FThreadCallQueue queue;
    auto* mount = new NotedMount;
    auto* stream = new NotedStream(FString::fromUtf8(file.string()));
    auto* kept = new NotedMount;
    // The amounts 1, 10 and 100 make the sum tell which calls ran: 100 means the kept mount's
    // alone, whereas 101 or 110 would show that a call for a deleted object got through.
    ASSERT_TRUE(callOnOwnerThread(queue, mount, &NotedMount::note, 1));
    ASSERT_TRUE(callOnOwnerThread(queue, stream, &NotedStream::note, 10));
    ASSERT_TRUE(callOnOwnerThread(queue, kept, &NotedMount::note, 100));
    // Both objects go while their calls are still waiting in the queue. The drain therefore has to
    // recognize the dead targets by itself, or it would call into freed memory.
    delete mount;
    delete stream;
    queue.drain();
    EXPECT_EQ(calls, 100);
    delete kept;
}

TEST_F(MountList, FindByNameWantsExactlyOneRecord) {
    m_userData->add(u"a.txt", 3, "");
    m_userData->add(u"b.txt", 3, "");
    EXPECT_EQ(FFile::findByName(u"a.txt", *m_userData)->m_name, u"a.txt");
    expectEngineError([&] { FFile::findByName(u"c.txt", *m_userData); }, "No file is named: c.txt");
    // The name is treated as a pattern, so "?.txt" fits both a.txt and b.txt and the lookup raises
    // instead of picking one of them.
    expectEngineError([&] { FFile::findByName(u"?.txt", *m_userData); },
                      "There are two files or more with the same file name: ?.txt");
}

TEST_F(MountList, Md5HexOfAFile) {
    m_userData->add(u"empty.bin", 3, "");
    m_userData->add(u"fox.txt", 3, "The quick brown fox jumps over the lazy dog");
    m_userData->add(u"large.bin", 3, std::string(5000, 'a'));
    // Holds 1500 bytes but announces 4000, which gives the digest a stream that ends early.
    m_userData->add(u"short.bin", 3, std::string(1500, 'a'), 4000);
    EXPECT_EQ(m_mounts.md5Hex(u"empty.bin"), u"d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(m_mounts.md5Hex(u"fox.txt"), u"9e107d9d372bb6826bd81d3542a419d6");
    EXPECT_EQ(m_mounts.md5Hex(u"large.bin"), m_mounts.md5Hex(u"large.bin"));
    EXPECT_EQ(m_mounts.md5Hex(u"missing.bin"), u"");
    // A stream ending before its announced size stops the digest.
    expectEngineError([&] { m_mounts.md5Hex(u"short.bin"); }, "totalRead (1500) == toRead (4000)");
}

}  // namespace

namespace {

// Runs a mount list over real folders. The members are built in the order of their declaration, so
// the user environment is in place before the mount list exists, and it is taken down only after
// the list is gone.
class DirectoryMounts : public ArchiveEngineTest {
protected:
    // Listing asks every searched mount, the common data folder included: keep it in the test's
    // folders too.
    DirectoryMounts() : m_commonData(std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS") : "") {
        // The old value is already saved by the initializer above, and the variable has to point
        // into the test folder before the directories are mounted below.
        setenv("XDG_DATA_DIRS", (m_dir.path() / "common").c_str(), 1);
        std::filesystem::create_directories(m_dir.path() / "common");
        m_mounts.mountDirectories(u"Glint Test");
    }
    ~DirectoryMounts() override {
        // An unset variable and an empty one were both saved as empty text, so both end up unset
        // here.
        if (m_commonData.empty()) {
            unsetenv("XDG_DATA_DIRS");
        } else {
            setenv("XDG_DATA_DIRS", m_commonData.c_str(), 1);
        }
    }

    // Reads the variable on each call instead of caching it, so that it follows a test that moves
    // the data folder midway. The variable must be set, as a path cannot be built from a null
    // pointer.
    std::filesystem::path dataHome() const { return std::getenv("XDG_DATA_HOME"); }
    std::filesystem::path userData() const { return dataHome() / "Kavro/Glint Test"; }

    testsupport::ScopedUserEnvironment m_user;
    testsupport::TempDir m_dir;
    std::string m_commonData;
    // The key comes from the password "folder"; an encrypted archive mounted through this list has
    // to be built with the same password.
    FFileMountList m_mounts{keyFromPassword("folder")};
};

// A root path as a Linux path: separators as "/".
std::string linuxPath(const FString& root) {
    std::string path = root.toUtf8();
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

TEST_F(DirectoryMounts, UserDataFolderListsOpensCreatesAndRemoves) {
    // The same in a data folder whose path holds Cyrillic and Chinese letters.
    for (const char* folder : {"",
                               "\xD0\x9F\xD0\xBE\xD0\xBB\xD1\x8C\xD0\xB7\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x82\xD0\xB5\xD0"
                               "\xBB\xD1\x8C \xE7\x94\xA8\xE6\x88\xB7"}) {
        SCOPED_TRACE(folder);
        // The empty first entry keeps the fixture's own data folder. The second pass moves it
        // after the mounts were made, so the user data mount has to work out its root anew instead
        // of keeping the one from its construction.
        if (*folder) setenv("XDG_DATA_HOME", (m_user.root().path() / folder / "share").c_str(), 1);
        const auto mount = m_mounts.directory(FDirectoryArchive::k_userData);
        const FString root = mount->rootPath();
        // Nothing in the test has made this folder yet; asking for the root path just above is
        // what creates it.
        EXPECT_TRUE(std::filesystem::is_directory(userData())) << root.toUtf8();
        EXPECT_EQ(linuxPath(root), userData().string() + "/");

        std::filesystem::create_directories(userData() / "Saves");
        std::ofstream(userData() / "Saves" / "Profile.DAT") << "profile bytes";
        std::ofstream(userData() / "Saves" / "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0.DAT") << "game";
        FFileSet found;
        m_mounts.list(found, u"saves/*.dat");
        ASSERT_EQ(found.size(), 2u);
        // Listing a file that the set already holds must not add a second record, so the size
        // stays at 2.
        m_mounts.list(found, u"saves/profile.dat");
        ASSERT_EQ(found.size(), 2u);
        // Records carry the ASCII letters of their names in lower case: the file on disk is
        // Profile.DAT, its record profile.dat. The name also leaves out the Saves folder that the
        // pattern had to include.
        const FFilePtr record =
            *std::find_if(found.begin(), found.end(), [](const FFilePtr& r) { return r->m_name == u"profile.dat"; });
        EXPECT_EQ(record->m_extension, u".dat");
        EXPECT_EQ(record->m_priority, 3);
        // The text "profile bytes" is 13 characters long, and the stream wrote it without a line
        // end.
        EXPECT_EQ(record->m_size, 13);
        EXPECT_EQ(readAll(*m_mounts.openFile(*record)), "profile bytes");
        // Letters outside ASCII keep their case in record names.
        EXPECT_EQ(readAll(*m_mounts.open(u"saves/\u0418\u0433\u0440\u0430.dat")), "game");
        EXPECT_EQ(m_mounts.md5Hex(u"Saves\\profile.dat").size(), 32u);

        {
            // The 4 is the number of bytes the file may take. The 32-bit value uses it up exactly,
            // so a single byte more raises. The block ends the stream's life before the file is
            // read back below, where the bytes must appear with the highest one first: CA FE F0
            // 0D.
            const auto out = mount->create(u"Saves\\\u65B0.bin", 4);
            out->writeU32(0xCAFEF00D);
            expectEngineError([&] { out->writeU8(0); }, "Writing to file more than allowed!");
        }
        EXPECT_EQ(testsupport::readFile(userData() / "Saves" / "\xE6\x96\xB0.bin"), "\xCA\xFE\xF0\x0D");

        // Makes the missing folders in between as well, and accepts both kinds of slash in one
        // path.
        createDirectories(*mount, u"Cache/Pictures\\Small");
        EXPECT_TRUE(std::filesystem::is_directory(userData() / "Cache" / "Pictures" / "Small"));

        // The record's name is in lower case while the file is Profile.DAT, so removal has to find
        // its way back to the spelling on disk. On Linux, deleting the lower-case name would leave
        // the file where it is.
        EXPECT_TRUE(FFileMountList::remove(*record));
        EXPECT_FALSE(std::filesystem::exists(userData() / "Saves" / "Profile.DAT"));
        EXPECT_FALSE(m_mounts.open(u"saves/profile.dat"));
    }
}

TEST_F(DirectoryMounts, ArchiveEntriesOutrankLooseFiles) {
    std::filesystem::create_directories(userData());
    std::ofstream(userData() / "Config.XML") << "loose";
    // Encrypted with the password of the fixture's key, so opening secret.txt at the end also
    // shows that the list passes its key on to the archives it mounts.
    const auto archive =
        m_dir.write("product.zip", makeZip(m_dir, {{"config.xml", "archived"}, {"secret.txt", "s"}}, "-e -P folder"));
    // Mount the archive from its own folder through a record of the temporary-folder kind.
    auto record = makeSharedPtr<FFile>();
    record->m_archive = m_mounts.directory(FDirectoryArchive::k_temporary).get();
    record->m_name = FString::fromUtf8(archive.filename().string());
    // parent_path() drops the final slash, so it is added again to let folder and name join into a
    // full path.
    record->m_folder = makeSharedPtr<const FString>(FString::fromUtf8(archive.parent_path().string() + "/"));
    // Must exceed the 3 of the user data folder, or the loose Config.XML would win the lookup of
    // config.xml.
    record->m_priority = 6;
    m_mounts.mount(record);
    EXPECT_EQ(readAll(*m_mounts.open(u"config.xml")), "archived");
    EXPECT_EQ(readAll(*m_mounts.open(u"secret.txt")), "s");
}

TEST_F(DirectoryMounts, EveryRootResolvesToItsFolderWhichIsMadeWhenMissing) {
    // Nothing of the user's data folder exists yet, nor the machine's data folder: the common
    // data then lies in the user's stand-in for it.
    std::filesystem::remove_all(dataHome());
    // With the machine's folder gone as well, the common data root has to fall back to a folder
    // below the user's data home, which is the path the table expects.
    std::filesystem::remove_all(m_dir.path() / "common");
    // Resolves the link to the real path of the running test program, so the expected folder does
    // not depend on how the program was started.
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
    const std::string executable = program.parent_path().string() + "/";
    const std::string current = std::filesystem::current_path().string() + "/";
    const std::string temporary = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    struct Case {
        FDirectoryArchive::Kind kind;
        std::string path;  // empty: the root names no folder
        std::int32_t priority;
    };
    // The executable folder, common data and user data rank 1, 2 and 3; the other kinds listed
    // here share 4. The temporary row adds a slash only where the variable lacks one: /tmp becomes
    // /tmp/, while a value already ending in a slash stays as it is.
    const Case cases[] = {
        {FDirectoryArchive::k_executableFolder, executable, 1},
        {FDirectoryArchive::k_commonData, (dataHome() / "glintmoor/common/Kavro/Glint Test/").string(), 2},
        {FDirectoryArchive::k_userData, userData().string() + "/", 3},
        {FDirectoryArchive::k_currentFolder, current, 4},
        {FDirectoryArchive::k_relative, "", 4},
        {FDirectoryArchive::k_temporary, temporary + (temporary.back() == '/' ? "" : "/"), 4},
        {FDirectoryArchive::k_driveRoot, "", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(FDirectoryArchive::priorityOf(c.kind), c.priority);
        const FString root = m_mounts.directory(c.kind)->rootPath();
        EXPECT_EQ(linuxPath(root), c.path);
        if (!c.path.empty()) {
            EXPECT_TRUE(std::filesystem::is_directory(c.path));
        }
    }
    // A root that names no folder lists nothing, and it does so without raising.
    EXPECT_TRUE(m_mounts.directory(FDirectoryArchive::k_driveRoot)->list(u"*.*").empty());
    // The one file sure to be in the executable's folder is the running program itself, so the
    // listing looks for that.
    FFileSet self =
        m_mounts.directory(FDirectoryArchive::k_executableFolder)->list(FString::fromUtf8(program.filename().string()));
    ASSERT_EQ(self.size(), 1u);
    EXPECT_EQ((*self.begin())->m_priority, 1);

    // Common program files: the maker's folder twice. For a user who may not write the
    // machine's folder it lies in the home folder; the machine's folder is not touched here.
    if (access("/usr/local/lib", W_OK) != 0) {
        const FString root = m_mounts.directory(FDirectoryArchive::k_commonProgramFiles)->rootPath();
        const std::string expected = std::string(std::getenv("HOME")) + "/.local/lib/Kavro/Kavro/";
        EXPECT_EQ(linuxPath(root), expected);
        EXPECT_TRUE(std::filesystem::is_directory(expected));
    }
}

}  // namespace

namespace {

// The file module as the program builds it, over the test's own user folders and settings.
class FileModule : public ArchiveEngineTest {
protected:
    // The "ArchiveKey" setting of this user.
    static void writeKeySetting(const std::string& text) { writeSetting(u"ArchiveKey", text); }
    // The machine-wide value, as an installation leaves it.
    static void writeMachineKeySetting(const std::string& text) {
        // The variable is used as a single folder, not split as a list. The file written there has
        // a heading line and then one value per line: name, type and text separated by tabs, with
        // a backslash and a zero as two plain characters at the end of the text.
        const auto folder = std::filesystem::path(std::getenv("XDG_CONFIG_DIRS")) /
                            "glintmoor/registry/HKEY_LOCAL_MACHINE/software/glintmoor 2010";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / ".values") << "glintmoor registry 1\nArchiveKey\tsz\t" << text << "\\0\n";
    }

    static std::filesystem::path userData() {
        return std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Kavro/Glintmoor";
    }

    // Builds an archive of `files` with `options` into the user's data folder as `name`.
    void placeZip(const std::string& name, const std::map<std::string, std::string>& files,
                  const std::string& options = "") {
        // The zip is built in a scratch folder that goes away with this call, so only the finished
        // archive reaches the user's folder and no listing can come across its source files.
        testsupport::TempDir work;
        const std::string bytes = makeZip(work, files, options);
        std::filesystem::create_directories(userData());
        std::ofstream(userData() / name, std::ios::binary) << bytes;
    }

    // Mounts the first record matching `name` through the service, with `priority` when given.
    FSharedPtr<FFileArchive> mount(FFileSystemService& files, const std::u16string& name, std::int32_t priority = -1) {
        FFileSet found;
        files.list(found, FString(name));
        // An ASSERT cannot be used in a function that returns a value, so the empty set is handled
        // separately on the next line before its first element is touched.
        EXPECT_EQ(found.size(), 1u);
        if (found.empty()) return nullptr;
        // Has to happen before mounting, because the archive's entries take their priority from
        // the record. Without a given priority the record keeps that of its folder, which is 3 for
        // user data.
        if (priority >= 0) (*found.begin())->m_priority = priority;
        const auto holder = makeAsyncResult<FFileArchive>();
        files.mount(holder, *found.begin());
        return holder;
    }

    static std::string read(FFileSystemService& files, const std::u16string& name) {
        const auto holder = makeAsyncResult<FInStreambuf>();
        files.open(holder, FString(name));
        FInStreambuf* stream = FAsyncResult::wait(holder);
        return stream ? readAll(*stream) : "<none>";
    }

    testsupport::ScopedUserEnvironment m_user;
};

TEST_F(FileModule, PublishesTheFileSystemServiceWhileItLives) {
    EXPECT_EQ(m_engine.service(FEngine::k_slotZlib), &m_zlib.service());
    EXPECT_EQ(m_engine.service(FEngine::k_slotZipArchives), &m_zip.service());
    EXPECT_EQ(m_zlib.startGroup(), 9);
    EXPECT_EQ(m_zip.startGroup(), 11);
    {
        // The block ends the module's life before the last check, which expects its destructor to
        // clear the engine slot.
        FFileModule module;
        EXPECT_EQ(module.startGroup(), 13);
        EXPECT_EQ(m_engine.service(FEngine::k_slotFileSystem), &module.service());
        auto& files = module.service();
        EXPECT_EQ(linuxPath(files.directory(FDirectoryArchive::k_userData)->rootPath()), userData().string() + "/");
        EXPECT_TRUE(files.directory(FDirectoryArchive::k_temporary));
        // The service gives null for this kind, unlike the mount list of the directory tests,
        // which returns a mount without a folder.
        EXPECT_FALSE(files.directory(FDirectoryArchive::k_driveRoot));

        std::filesystem::create_directories(userData());
        std::ofstream(userData() / "found.txt") << "found";
        EXPECT_EQ(read(files, u"found.txt"), "found");
        EXPECT_EQ(read(files, u"missing.txt"), "<none>");
        const auto unmatched = makeAsyncResult<FFileArchive>();
        // A pattern that fits nothing still completes the holder, with null, so the wait below
        // returns.
        files.mountFirst(unmatched, u"*.zip");
        EXPECT_FALSE(FAsyncResult::wait(unmatched));
    }
    EXPECT_EQ(m_engine.service(FEngine::k_slotFileSystem), nullptr);
}

// Assets open their files on any thread: one racing the file module's construction and end opens
// through the whole module or finds none (and raises), never a half-built or gone one.
TEST_F(FileModule, AssetsOnAnotherThreadOpenThroughAWholeFileSystemOrNone) {
    std::filesystem::create_directories(userData());
    std::ofstream(userData() / "found.bin") << "found";
    testsupport::RaceThread user([] {
        FDataAsset asset;  // no raw-data loader here: it opens its file and decodes nothing
        try {
            asset.loadFromFile(u"found.bin");
        } catch (...) {
            // "No file system service"
        }
    });
    user.waitForPasses();  // the race starts once the other thread runs
    for (int i = 0; i < 30; ++i) {
        FFileModule module;
        // Even rounds wait for two passes, because the first may have begun before the module was
        // built; the second then runs wholly against it. Odd rounds give up the processor once and
        // destroy the module right away, which moves its end into the middle of an open.
        if (i % 2 == 0) {
            user.waitForPasses(2);  // one whole open through the built module
        } else {
            std::this_thread::yield();
        }
    }
    // The thread has to stop before the reset. A pass still running could raise again and leave a
    // new error in the shared reporter.
    user.stop();
    FErrorReporter::instance().resetForTest();
    EXPECT_EQ(m_engine.service(FEngine::k_slotFileSystem), nullptr);
}

// A malformed user value counts as no key at all, and the lookup does not go on to the machine's
// value. The "g" keeps the length right but is no hex digit, while the added "00" makes the other
// value too long.
TEST_F(FileModule, ArchiveKeyIsTheUserSettingElseTheMachineSetting) {
    const std::string user = keyHex(keyFromPassword("user"));
    const std::string machine = keyHex(keyFromPassword("machine"));
    struct Case {
        const char* label;
        std::string user;  // empty: no value
        std::string machine;
        const char* password;  // of the key read; null: none
    };
    const Case cases[] = {
        {"neither", "", "", nullptr},
        {"both", user, machine, "user"},
        {"machine only", "", machine, "machine"},
        {"user only", user, "", "user"},
        {"malformed user value", user.substr(1) + "g", machine, nullptr},
        {"malformed machine value", "", machine + "00", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh environment for each row, so that a setting written for one case cannot be read
        // by the next.
        testsupport::ScopedUserEnvironment settings;
        if (!c.user.empty()) writeKeySetting(c.user);
        if (!c.machine.empty()) writeMachineKeySetting(c.machine);
        const FZipKey key = readArchiveKey();
        // Has to be an ASSERT, since the comparison below reads through the key when a password is
        // expected.
        ASSERT_EQ(key.has_value(), c.password != nullptr);
        if (c.password) {
            EXPECT_EQ(key->words, keyFromPassword(c.password).words);
        }
    }
}

TEST_F(FileModule, EncryptedEntriesOpenOnlyWithTheConfiguredKey) {
    placeZip("locked.zip", {{"secret.txt", "hidden words"}}, "-e -P open-sesame");
    placeZip("plain.zip", {{"plain.txt", "open words"}});
    {
        writeKeySetting(keyHex(keyFromPassword("open-sesame")));
        FFileModule module;
        mount(module.service(), u"locked.zip");
        mount(module.service(), u"plain.zip");
        EXPECT_EQ(read(module.service(), u"secret.txt"), "hidden words");
        EXPECT_EQ(read(module.service(), u"plain.txt"), "open words");
    }
    // Taken before the environment below is replaced, because userData() leads to another folder
    // from then on.
    const std::filesystem::path archive = userData() / "locked.zip";
    testsupport::ScopedUserEnvironment noSettings;
    // The folder must exist before the copy: a file copied to an existing directory lands inside
    // it under its own name, whereas otherwise the copy itself would take the folder's name.
    std::filesystem::create_directories(userData());
    std::filesystem::copy(archive, userData());
    FFileModule module;
    // Mounting needs no key; it is missed only when the encrypted entry is opened.
    EXPECT_TRUE(mount(module.service(), u"locked.zip"));
    expectEngineError([&] { read(module.service(), u"secret.txt"); },
                      "Encrypted entry secret.txt cannot be opened: the setting ArchiveKey is missing");
}

TEST_F(FileModule, UpdateArchivesOverrideTheProductArchiveByPriority) {
    placeZip("glintmoor_0.zip", {{"screen.xml", "product"},
                                 {"logo.png", "product logo"},
                                 {"only.txt", "product only"},
                                 {"001/000012_0.scr", "folder twelve"}});
    placeZip("update_0.u01", {{"screen.xml", "update one"}, {"logo.png", "update one logo"}});
    placeZip("update_0.u02", {{"screen.xml", "update two"}});
    FFileModule module;
    FFileSystemService& files = module.service();
    mount(files, u"glintmoor_0.zip", k_productArchivePriority);
    FFileSet updates;
    files.list(updates, u"update_0.u*");
    ASSERT_EQ(updates.size(), 2u);
    for (const FFilePtr& update : updates) {
        // The extension alone sets the rank: .u01 gives 8 and .u02 gives 9, so the second update
        // wins for screen.xml. It has no logo.png, which therefore comes from the first update,
        // and only.txt still comes from the product archive. value() throws if the extension is
        // not that of an update.
        update->m_priority = updateArchivePriority(update->m_extension).value();
        files.mount(makeAsyncResult<FFileArchive>(), update);
    }
    EXPECT_EQ(read(files, u"screen.xml"), "update two");
    EXPECT_EQ(read(files, u"logo.png"), "update one logo");
    EXPECT_EQ(read(files, u"only.txt"), "product only");

    // Numbered lookups fall back to sub index 0.
    const auto numbered = makeAsyncResult<FInStreambuf>();
    files.openNumbered(numbered, 12, 3);
    EXPECT_EQ(readAll(*FAsyncResult::wait(numbered)), "folder twelve");
    EXPECT_EQ(files.findNumbered(12, 0)->m_name, u"001/000012_0.scr");
    expectEngineError([&] { files.openNumbered(makeAsyncResult<FInStreambuf>(), 13, 0); }, "Could not find file 13, 0");
}

TEST(FFileUpdatePriority, FollowsTheExtensionsTwoCharacters) {
    // The priority is 7 plus 36 times the first character plus the second. Digits count as
    // themselves and letters from a = 0 to z = 25, so .u10 gives 7 + 36 = 43, .Uz9 gives 916, and
    // .uaa ties with .u00 at 7. Anything but exactly two characters after the "u" gives no
    // priority.
    const std::pair<const char16_t*, std::optional<std::int32_t>> cases[] = {
        {u".u00", 7},
        {u".uaa", 7},
        {u".u01", 8},
        {u".u10", 43},
        {u".Uz9", 7 + 36 * 25 + 9},
        {u".u1", std::nullopt},
        {u".zip", std::nullopt},
        {u".u001", std::nullopt},
    };
    for (const auto& [extension, priority] : cases)
        EXPECT_EQ(updateArchivePriority(extension), priority) << FString(extension).toUtf8();
}

TEST_F(FileModule, Md5HexEqualsMd5sum) {
    const std::string data = sampleBytes(100000, 21);
    placeZip("assets.zip", {{"packed.bin", data}});
    // Relies on placeZip above having created the user's data folder, as an ofstream makes no
    // folders.
    std::ofstream(userData() / "loose.bin", std::ios::binary) << data;
    const std::string command = "md5sum '" + (userData() / "loose.bin").string() + "'";
    std::string expected(32, '\0');
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    // md5sum prints the 32 hex digits first and the file name after them, so reading exactly 32
    // characters leaves the name out.
    ASSERT_EQ(std::fread(expected.data(), 1, 32, pipe), 32u);
    pclose(pipe);

    FFileModule module;
    mount(module.service(), u"assets.zip");
    EXPECT_EQ(module.service().md5Hex(u"loose.bin").toUtf8(), expected);
    // The packed file must give the same digest as the loose one, so the sum is taken over the
    // unpacked content and not over the bytes stored in the zip.
    EXPECT_EQ(module.service().md5Hex(u"packed.bin").toUtf8(), expected);
}

}  // namespace
