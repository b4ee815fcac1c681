/*
 * Tests the zip module from end to end: archives are built by the zip command line tool, mounted
 * from memory, and their entries listed, opened and read back against the source data. The fixture
 * carries that path: makeZip yields bytes, mount turns them into an archive, entry finds one
 * record in it, and read opens the record and drains its stream. Damage cases patch single header
 * fields or data bytes of a good archive, so that one chosen check fails, and match the error
 * text. Several tests also watch the size of the thread pool, which shows whether inflating an
 * entry took a worker thread and gave it back.
 */
#include "Support/Engine/ArchiveTesting.h"
#include "Modules/Files/FZipModule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace archivetest;

namespace {

class ZipArchive : public ArchiveEngineTest {
protected:
    // Mounts bytes under a record made by hand. The record's name comes back as m_folder of the
    // entries, and its priority is what unencrypted entries take over. The default of 6 is a
    // priority that encrypted entries keep as well.
    FSharedPtr<FFileArchive> mount(const std::string& bytes, const FZipKey& key = std::nullopt,
                                   std::int32_t priority = 6) {
        auto record = makeSharedPtr<FFile>();
        record->m_name = u"product.zip";
        record->m_priority = priority;
        return m_zip.mount(record, memoryStream(bytes), key);
    }

    // The name is handed to list, which also takes wildcards, so anything but exactly one match
    // gives a null record. Callers that dereference the result directly rely on the entry being
    // there.
    static FFilePtr entry(FFileArchive& archive, const std::u16string& name) {
        const FFileSet found = archive.list(FString(name));
        return found.size() == 1 ? *found.begin() : FFilePtr();
    }

    // A missing entry gives a marker text instead of a null dereference. Comparisons with real
    // data then fail with a readable value, and a test expecting an error fails because nothing
    // was raised.
    std::string read(FFileArchive& archive, const std::u16string& name) {
        const FFilePtr record = entry(archive, name);
        if (!record) return "<missing>";
        return readAll(*archive.open(*record));
    }

    testsupport::TempDir m_dir;
};

// Built once and shared by the layouts. The set mixes a large entry, mixed case in folder and file
// name, an empty entry and a name beyond ASCII, so lookup and reading meet these under every
// layout.
const std::map<std::string, std::string>& sampleFiles() {
    static const std::map<std::string, std::string> files = {
        {"a.txt", "hello archive\n"},
        {"big.bin", sampleBytes(300000, 1)},
        {"Dir/Mixed Case.DAT", sampleBytes(5000, 2)},
        {"empty.txt", ""},
        {"Caf\xC3\xA9 \xE2\x99\xAB.txt", "full Unicode names"},
    };
    return files;
}

// One way of building an archive: options go to zip, after is a shell command run on the finished
// out.zip, and a null password means no encryption. archiveStart is the count of leading bytes
// that the offsets inside the archive do not include.
struct Layout {
    const char* label;
    const char* options;
    const char* after;
    const char* password;
    std::int64_t archiveStart;
};

// The seek test picks layouts 0, 1, 5 and 6 by index, so new ones belong at the end. The stub is
// 14 characters long, hence archiveStart 14. After zip -A has rewritten the offsets to count the
// stub, the expected start is 0 again.
const Layout k_layouts[] = {
    {"stored", "-0", "", nullptr, 0},
    {"deflated", "-9", "", nullptr, 0},
    {"comment", "", "printf 'an archive comment\\n' | zip -q -z out.zip", nullptr, 0},
    {"stub", "", "printf 'STUB-STUB-STUB' > s && cat s out.zip > p && mv p out.zip", nullptr, 14},
    {"stubAdjusted", "", "printf 'STUB-STUB-STUB' > s && cat s out.zip > p && mv p out.zip && zip -q -A out.zip",
     nullptr, 0},
    {"encryptedStored", "-0 -e -P secret", "", "secret", 0},
    {"encryptedDeflated", "-e -P 'pass word'", "", "pass word", 0},
};

TEST_F(ZipArchive, EntriesOfArchivesMadeByZipReadBackByteForByte) {
    for (const Layout& layout : k_layouts) {
        SCOPED_TRACE(layout.label);
        const std::string bytes = makeZip(m_dir, sampleFiles(), layout.options, layout.after);
        const auto archive = mount(bytes, layout.password ? FZipKey(keyFromPassword(layout.password)) : std::nullopt);
        // The cast to a reference throws if mount returned another kind of archive, so a wrong
        // type cannot pass unnoticed.
        EXPECT_EQ(dynamic_cast<FZipModuleArchive&>(*archive).archiveStart(), layout.archiveStart);
        for (const auto& [name, data] : sampleFiles()) {
            FString lower = FString::fromUtf8(name);
            for (char16_t& c : lower) c = static_cast<char16_t>(std::tolower(c));
            // Lookup goes by the lower-case name although the archive stores mixed case, as in
            // Dir/Mixed Case.DAT.
            const FFilePtr record = entry(*archive, lower);
            ASSERT_TRUE(record) << name;
            EXPECT_EQ(record->m_size, static_cast<std::int64_t>(data.size()));
            EXPECT_EQ(*record->m_folder, u"product.zip");
            EXPECT_EQ(record->m_plain, layout.password == nullptr);
            EXPECT_EQ(read(*archive, lower), data) << name;
        }
        EXPECT_EQ(entry(*archive, u"dir/mixed case.dat")->m_extension, u".dat");
    }
}

// Runs the same visits over stored and deflated entries, plain and encrypted. Going back is the
// hard case for deflate and for the cipher, since both can only run forward from the entry's
// start.
TEST_F(ZipArchive, SeeksForwardAndBackwardInsideEntries) {
    const std::string data = sampleBytes(1 << 20, 3);
    for (const Layout& layout : {k_layouts[0], k_layouts[1], k_layouts[5], k_layouts[6]}) {
        SCOPED_TRACE(layout.label);
        const auto archive = mount(makeZip(m_dir, {{"data.bin", data}}, layout.options),
                                   layout.password ? FZipKey(keyFromPassword(layout.password)) : std::nullopt);
        const auto stream = archive->open(*entry(*archive, u"data.bin"));
        char chunk[100];
        // Offsets to visit, each followed by a read of 100 bytes.
        const std::int64_t visits[] = {0, 500000, 499990, 70000, 1048000, 0, 32768 + 100 - 10, 1048476, 12345};
        for (std::int64_t at : visits) {
            ASSERT_EQ(stream->pubseekpos(at), at);
            const std::int64_t got = stream->sgetn(chunk, sizeof chunk);
            const std::int64_t want = std::min<std::int64_t>(100, static_cast<std::int64_t>(data.size()) - at);
            ASSERT_EQ(got, want) << at;
            EXPECT_EQ(std::string(chunk, static_cast<std::size_t>(got)), data.substr(static_cast<std::size_t>(at), 100))
                << at;
        }
        // The last visit read 100 bytes from 12345 and left the position at 12445; ten back is
        // 12435.
        EXPECT_EQ(stream->pubseekoff(-10, std::ios::cur), 12435);
        EXPECT_EQ(stream->pubseekoff(-100, std::ios::end), static_cast<std::int64_t>(data.size()) - 100);
        EXPECT_EQ(readAll(*stream), data.substr(data.size() - 100));
        EXPECT_EQ(stream->sgetc(), std::char_traits<char>::eof());
        // The size itself is still a valid position, so the first one refused is 1048577. The
        // message quotes the values that failed the check.
        expectEngineError([&] { stream->pubseekpos(data.size() + 1); },
                          "dir == std::ios::beg, off (1048577) >= 0 && off <= m_dataSize (1048576)");
        expectEngineError([&] { stream->pubseekoff(1, std::ios::end); }, "dir == std::ios::end, off (1) <= 0");
    }
}

TEST_F(ZipArchive, NumberedEntriesFallBackToSubIndexZero) {
    const auto archive = mount(makeZip(m_dir, {{"001/000123_4.png", "sub four"},
                                               {"001/000012_0.png", "twelve"},
                                               {"002/000012_0.png", "twelve again"},
                                               {"named.txt", "named"}}));
    // Numbered entries make no named record.
    EXPECT_EQ(archive->list(u"*").size(), 0u);
    // A bare star is expected to find nothing even though named.txt is there; the pattern with the
    // extension finds it.
    EXPECT_EQ(archive->list(u"*.txt").size(), 1u);
    EXPECT_EQ(archive->list(u"001/*.png").size(), 0u);

    EXPECT_EQ(readAll(*archive->openNumbered(123, 4)), "sub four");
    EXPECT_EQ(archive->findNumbered(123, 4)->m_name, u"001/000123_4.png");
    EXPECT_EQ(readAll(*archive->openNumbered(12, 3)), "twelve");  // the first of the key in directory order
    EXPECT_EQ(readAll(*archive->openNumbered(12, -1)), "twelve");
    // The fallback leads only to sub-index 0. Number 123 exists with sub-index 4 alone, so asking
    // for 0 finds nothing.
    EXPECT_FALSE(archive->findNumbered(123, 0));
    EXPECT_FALSE(archive->openNumbered(124, 4));
}

// With archive priority 1 an encrypted entry is raised to 100000, while 6 and 7 are kept. An
// unencrypted entry keeps even 1. Where between 1 and 6 the change happens is not pinned here.
TEST_F(ZipArchive, EncryptedEntriesTakePriorityUnlessTheArchiveHasOne) {
    const std::string bytes = makeZip(m_dir, {{"x.txt", "x"}}, "-e -P k");
    EXPECT_EQ(entry(*mount(bytes, keyFromPassword("k"), 1), u"x.txt")->m_priority, 100000);
    EXPECT_EQ(entry(*mount(bytes, keyFromPassword("k"), 6), u"x.txt")->m_priority, 6);
    EXPECT_EQ(entry(*mount(bytes, keyFromPassword("k"), 7), u"x.txt")->m_priority, 7);
    EXPECT_EQ(entry(*mount(makeZip(m_dir, {{"x.txt", "x"}}), std::nullopt, 1), u"x.txt")->m_priority, 1);
}

// Little-endian patching of a built archive.
struct Patched {
    std::string bytes;
    // Searches from the back because the end record closes the archive, whereas the two searches
    // below take the first match, the header of the first entry. They hold only while no entry
    // data or comment contains the same four bytes.
    std::size_t endRecord() const { return bytes.rfind("PK\x05\x06"); }
    std::size_t central() const { return bytes.find("PK\x01\x02"); }
    std::size_t local() const { return bytes.find("PK\x03\x04"); }
    // Stores the low byte first: 2000, which is 0x07D0, becomes D0 07. Both bytes must already
    // exist, as the string is not grown.
    void put16(std::size_t at, unsigned v) {
        bytes[at] = static_cast<char>(v);
        bytes[at + 1] = static_cast<char>(v >> 8);
    }
    // Two halves, low one first: 0x7FFFFFF0 becomes F0 FF FF 7F.
    void put32(std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    }
};

// Each case damages a fresh copy of a good archive with two entries, and the error must come from
// mounting alone, before any entry is opened.
TEST_F(ZipArchive, MalformedArchivesRaiseTheCorruptedFileError) {
    const std::string good = makeZip(m_dir, {{"a.txt", "alpha"}, {"b.txt", "beta"}});
    struct Case {
        const char* text;
        std::function<void(Patched&)> damage;
    };
    // A case has to pass the checks that come before its own. The entry count of 900 is therefore
    // written to both count fields: changing one alone, as the case with 1 against 2 does, trips
    // the check that they agree. Likewise the 2000-byte comment gets its correct length, so only
    // its distance from the end defeats the search.
    const Case cases[] = {
        {"step (0) == 4", [](Patched& p) { p.bytes.clear(); }},
        {"step (0) == 4", [](Patched& p) { p.bytes.resize(p.bytes.size() - 10); }},
        {"step (0) == 4", [](Patched& p) { p.bytes += std::string(2000, 'c'), p.put16(p.endRecord() + 20, 2000); }},
        {"No disks on the archive", [](Patched& p) { p.put16(p.endRecord() + 4, 1); }},
        {"All the elements in the CD", [](Patched& p) { p.put16(p.endRecord() + 8, 1); }},
        {"Comment size is inconsistent", [](Patched& p) { p.put16(p.endRecord() + 20, 1); }},
        {"does not fit before the end record", [](Patched& p) { p.put32(p.endRecord() + 16, 0x7FFFFFF0); }},
        {"does not fit before the end record", [](Patched& p) { p.put32(p.endRecord() + 12, 0xFFFFFF00); }},
        {"is too small for", [](Patched& p) { p.put16(p.endRecord() + 8, 900), p.put16(p.endRecord() + 10, 900); }},
        {"Invalid file signature", [](Patched& p) { p.bytes[p.central() + 2] = 9; }},
        {"Not a known file version", [](Patched& p) { p.put16(p.central() + 6, 45); }},
        {"Not a known file method", [](Patched& p) { p.put16(p.central() + 10, 14); }},
        {"Only one disk please!", [](Patched& p) { p.put16(p.central() + 34, 1); }},
        {"runs past the directory", [](Patched& p) { p.put16(p.central() + 28, 60000); }},
        {"does not fit before the central directory", [](Patched& p) { p.put32(p.central() + 42, 0x10000000); }},
        {"does not fit before the central directory", [](Patched& p) { p.put32(p.central() + 20, 0x10000000); }},
    };
    for (const Case& c : cases) {
        Patched p{good};
        c.damage(p);
        SCOPED_TRACE(c.text);
        const std::string what = expectEngineError([&] { mount(p.bytes); }, c.text);
        // A result of 0 from rfind limited to position 0 means the message starts with the general
        // corrupted-file text; the case's own text follows later in it.
        EXPECT_EQ(what.rfind(k_corrupted, 0), 0u) << what;
    }
    // A comment of 1020 bytes is the longest the end-record search reaches.
    Patched longComment{good};
    // The comment is appended before its length is patched, and the length must match or the
    // comment-size check would refuse the archive.
    longComment.bytes += std::string(1020, 'c');
    longComment.put16(longComment.endRecord() + 20, 1020);
    EXPECT_EQ(read(*mount(longComment.bytes), u"b.txt"), "beta");
}

TEST_F(ZipArchive, AWrongKeyEndsTheEntrysWorkerAndGivesItsThreadBack) {
    // Created before the archive is mounted, so that anything logged during the failing read is
    // collected.
    LogLines log;
    const std::string encrypted = makeZip(m_dir, {{"e.bin", sampleBytes(100000, 4)}}, "-e -P right");
    // The key check is one byte of a header zip fills at random: about once in 256 archives a
    // wrong key passes it, and the entry then fails as damaged data instead.
    const std::string wrongKey =
        expectEngineError([&] { read(*mount(encrypted, keyFromPassword("wrong")), u"e.bin"); }, k_corrupted);
    EXPECT_TRUE(wrongKey.find("Wrong key or damaged entry") != std::string::npos ||
                wrongKey.find("result (-3)") != std::string::npos ||
                wrongKey.find("Damaged entry") != std::string::npos)
        << wrongKey;
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
    // The entry's 100000 bytes are enough to need a worker. The stream has been destroyed while
    // the error unwound, so its thread must be back.
    EXPECT_EQ(m_pool.size(), 1u);
}

TEST_F(ZipArchive, DamagedOrWronglyKeyedEntriesRaiseWhenRead) {
    const std::string data = sampleBytes(100000, 4);
    const std::string stored = makeZip(m_dir, {{"s.bin", data}}, "-0");
    const std::string deflated = makeZip(m_dir, {{"d.bin", data}});
    const std::string encrypted = makeZip(m_dir, {{"e.bin", data}}, "-e -P right");

    // The key check is one byte of a header zip fills at random: about once in 256 archives a
    // wrong key passes it, and the entry then fails as damaged data instead.
    const std::string wrongKey =
        expectEngineError([&] { read(*mount(encrypted, keyFromPassword("wrong")), u"e.bin"); }, k_corrupted);
    EXPECT_TRUE(wrongKey.find("Wrong key or damaged entry") != std::string::npos ||
                wrongKey.find("result (-3)") != std::string::npos ||
                wrongKey.find("Damaged entry") != std::string::npos)
        << wrongKey;

    Patched flipped{stored};
    // Stored data appears verbatim in the archive, so a slice of it locates the entry's bytes. One
    // bit of data byte 5007 changes; sizes and headers stay as they were, which leaves only the
    // CRC to notice.
    flipped.bytes[flipped.bytes.find(data.substr(5000, 16)) + 7] ^= 0x20;
    const auto flippedArchive = mount(flipped.bytes);
    // The stream is kept, unlike in read, so that the same one can be asked again after its error.
    const auto flippedStream = flippedArchive->open(*entry(*flippedArchive, u"s.bin"));
    expectEngineError([&] { readAll(*flippedStream); }, "Damaged entry: crc (");
    // Nothing more comes from it: neither the rest of the chunk that failed nor the entry from its start.
    expectEngineError([&] { readAll(*flippedStream); }, "Damaged entry: crc (");
    expectEngineError(
        [&] {
            flippedStream->pubseekpos(0);
            readAll(*flippedStream);
        },
        "Damaged entry: crc (");

    Patched smashed{deflated};
    std::memset(&smashed.bytes[smashed.local() + 2000], 0x55, 64);
    const std::string what = expectEngineError([&] { read(*mount(smashed.bytes), u"d.bin"); }, k_corrupted);
    // Overwritten deflate data may be rejected by zlib (-3 is Z_DATA_ERROR) or may still decode to
    // wrong bytes, which the size or CRC check then catches. Either message is accepted.
    EXPECT_TRUE(what.find("result (-3)") != std::string::npos || what.find("Damaged entry") != std::string::npos)
        << what;

    // Deflate64 has no inflater here.
    Patched method9{deflated};
    // The method stands in both the local and the central header, and both are changed so that
    // they agree. Method 9 gets a different message from method 14, which the directory check
    // refuses as unknown.
    method9.put16(method9.local() + 8, 9);
    method9.put16(method9.central() + 10, 9);
    expectEngineError([&] { read(*mount(method9.bytes), u"d.bin"); }, "Unsupported compression method (9)");

    Patched badLocal{stored};
    // Breaks the signature of the local header only; the directory stays intact.
    badLocal.bytes[badLocal.local() + 3] = 0;
    expectEngineError([&] { read(*mount(badLocal.bytes), u"s.bin"); }, "Invalid file signature");
}

// The size of a deflated entry is what its readers allocate before anything is inflated: a size
// its compressed bytes cannot make (deflate makes at most 1032 bytes of one) is refused when the
// entry is opened. Zeros, which deflate the furthest, still read.
TEST_F(ZipArchive, ADeflatedEntryLargerThanItsBytesCanMakeIsRefusedWhenOpened) {
    const std::string zeros(4 << 20, '\0');
    const std::string bytes = makeZip(m_dir, {{"zeros.bin", zeros}, {"a.txt", std::string(1000, 'a')}}, "-9");
    EXPECT_EQ(read(*mount(bytes), u"zeros.bin"), zeros);
    Patched claimed{bytes};
    // Walks the directory headers until the one whose name, 46 bytes in, is a.txt. Adding 4 steps
    // over the current signature, as the search would otherwise find the same header again.
    std::size_t central = claimed.central();
    while (central != std::string::npos && claimed.bytes.compare(central + 46, 5, "a.txt") != 0)
        central = claimed.bytes.find("PK\x01\x02", central + 4);
    ASSERT_NE(central, std::string::npos);
    // Changes the uncompressed size in the directory only. At 1032 bytes from one, 4294967295
    // bytes would need at least 4161791 compressed bytes, far more than 1000 equal letters take.
    claimed.put32(central + 24, 0xFFFFFFFF);
    // Mounting and listing happen outside the expected error: the false size must not stop them,
    // only open.
    const auto archive = mount(claimed.bytes);
    const FFilePtr record = entry(*archive, u"a.txt");
    ASSERT_TRUE(record);
    const std::string what =
        expectEngineError([&] { archive->open(*record); }, "Damaged entry a.txt: size (4294967295)");
    EXPECT_EQ(what.rfind(k_corrupted, 0), 0u) << what;
}

// A thread keeps its last inflate state for the next entry it reads: entries after a damaged
// one, and damaged ones after a good one, read as they would on a fresh state.
TEST_F(ZipArchive, EntriesAfterADamagedOneReadAsOnAFreshState) {
    // Small entries inflate on the reader's thread, read whole or in pieces; large ones on a
    // pooled worker.
    for (const std::size_t size : {std::size_t{20000}, std::size_t{300000}}) {
        SCOPED_TRACE(size);
        const std::string data = sampleBytes(size, 21);
        const std::string good = makeZip(m_dir, {{"d.bin", data}});
        Patched smashed{good};
        std::memset(&smashed.bytes[smashed.local() + 2000], 0x55, 64);
        const auto goodArchive = mount(good);
        const auto damagedArchive = mount(smashed.bytes);
        // Asks for the entry in a single sgetn of its full size, which can take another route
        // through the stream than readAll. The result is cut to the count returned, so a short
        // read shows up as a mismatch.
        const auto readWhole = [&](FFileArchive& archive) {
            const auto stream = archive.open(*entry(archive, u"d.bin"));
            std::string bytes(size, '\0');
            bytes.resize(static_cast<std::size_t>(stream->sgetn(bytes.data(), std::streamsize(size))));
            return bytes;
        };
        // The order alternates good and damaged for both ways of reading, and the second round
        // puts a good read after the damaged one that closed the first.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(read(*goodArchive, u"d.bin"), data);
            const std::string what = expectEngineError([&] { read(*damagedArchive, u"d.bin"); }, k_corrupted);
            EXPECT_TRUE(what.find("result (-3)") != std::string::npos ||
                        what.find("Damaged entry") != std::string::npos)
                << what;
            EXPECT_EQ(readWhole(*goodArchive), data);
            expectEngineError([&] { readWhole(*damagedArchive); }, k_corrupted);
        }
        EXPECT_EQ(read(*goodArchive, u"d.bin"), data);
        // 20000 bytes are inflated on this thread and leave the pool empty. 300000 need a worker,
        // and since the streams live one after another, a single thread serves them all.
        EXPECT_EQ(m_pool.size(), size > 65536 ? 1u : 0u);
    }
}

TEST_F(ZipArchive, EntriesReadFromSeveralThreadsAtOnce) {
    std::map<std::string, std::string> files;
    // A different seed for each file makes the contents differ, so bytes delivered from the wrong
    // entry count as a mismatch.
    for (int i = 0; i < 4; ++i) files["f" + std::to_string(i) + ".bin"] = sampleBytes(200000, 10 + i);
    const auto archive = mount(makeZip(m_dir, files, "-0"));
    const auto deflatedArchive = mount(makeZip(m_dir, files));
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 8; ++t) {
        // Threads 0 to 3 read the stored archive and 4 to 7 the deflated one, two threads to a
        // file name: thread 5 reads f1.bin deflated. The number t is captured by value because the
        // loop goes on changing it.
        threads.emplace_back([&, t] {
            const std::string name = "f" + std::to_string(t % 4) + ".bin";
            FFileArchive& from = t < 4 ? static_cast<FFileArchive&>(*archive) : *deflatedArchive;
            const FFileSet found = from.list(FString::fromUtf8(name));
            for (int round = 0; round < 5; ++round) {
                try {
                    const auto stream = from.open(**found.begin());
                    std::string got;
                    // 777 does not divide 200000, so reads straddle block borders and the last one
                    // is short: 257 full reads, then 311 bytes.
                    char c[777];
                    for (std::streamsize n; (n = stream->sgetn(c, sizeof c)) > 0;)
                        got.append(c, static_cast<std::size_t>(n));
                    if (got != files[name]) ++mismatches;
                } catch (...) {
                    // An exception leaving a thread's function would end the whole program, so it
                    // is counted as a mismatch instead.
                    ++mismatches;
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(mismatches, 0);
}

TEST_F(ZipArchive, InflateWorkersTakeAndReturnPooledThreads) {
    const std::string data = sampleBytes(100000, 9);
    const auto archive = mount(makeZip(m_dir, {{"data.bin", data}}));
    ASSERT_EQ(m_pool.size(), 0u);
    for (int round = 0; round < 3; ++round) {
        {
            // The inner scope destroys the stream before the pool is looked at again; its thread
            // returns only then. From the second round on, open takes that thread out of the pool,
            // so the count stays at 1 instead of growing.
            const auto stream = archive->open(*entry(*archive, u"data.bin"));
            EXPECT_EQ(m_pool.size(), 0u);  // the pooled thread, when there was one, is the stream's
            EXPECT_EQ(readAll(*stream), data);
        }
        EXPECT_EQ(m_pool.size(), 1u);  // back in the pool for the next stream
    }
}

// 5000 bytes are inflated on the reader's thread, and decrypting them must not call for a worker
// either.
TEST_F(ZipArchive, SmallDeflatedEntriesTakeNoThread) {
    const std::string data = sampleBytes(5000, 9);
    const auto archive = mount(makeZip(m_dir, {{"small.bin", data}}, "-e -P key"), keyFromPassword("key"));
    for (int round = 0; round < 2; ++round) EXPECT_EQ(read(*archive, u"small.bin"), data);
    EXPECT_EQ(m_pool.size(), 0u);
}

TEST(FZipKeyMaterial, ReadsTwelveBytesFromHexadecimalText) {
    // 32 digits are 16 bytes, and the excess is refused rather than cut off.
    const auto key = FZipKeyMaterial::fromHex("78563412896745239078563401020304");
    EXPECT_FALSE(key);
    const auto parsed = FZipKeyMaterial::fromHex("785634128967452390785634");
    ASSERT_TRUE(parsed);
    // Every four bytes form one word with the lowest byte first: 78 56 34 12 gives 0x12345678.
    EXPECT_EQ(parsed->words, (std::array<std::uint32_t, 3>{0x12345678, 0x23456789, 0x34567890}));
    // The length of 24 digits is right here, so only the final g, which is no hexadecimal digit,
    // can cause the refusal.
    EXPECT_FALSE(FZipKeyMaterial::fromHex("78563412896745239078563g"));
}

}  // namespace
