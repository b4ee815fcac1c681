/*
 * Exercises the Win32 file calls on temporary folders and compares the outcome with what the host
 * file system holds. The helpers at the top turn host paths into UTF-16, open them with common
 * sharing flags and move whole strings through a handle. The tests cover name lookup, creation
 * modes, positions, moves, deletes, non-ASCII names and process folders. The last part follows
 * ReadFileEx, where the result arrives in a completion routine that runs only while the calling
 * thread waits alertably. Error checks read GetLastError straight after the call they concern,
 * because a later call may replace it.
 */
#include "Win32/Windows.h"
#include "Win32/HandleTable.h"

#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempDir;

namespace {

// Changes the encoding only; separators stay as the host writes them.
std::u16string w(const fs::path& p) { return p.u16string(); }

// The path with "\" separators and a drive prefix, as the game spells its paths.
std::u16string windowsStyle(const fs::path& p) {
    // For example, /tmp/x/f.xml becomes C:\tmp\x\f.xml.
    std::u16string text = u"C:" + p.u16string();
    for (char16_t& c : text) {
        if (c == u'/') c = u'\\';
    }
    return text;
}

// Returns INVALID_HANDLE_VALUE on failure, not null. The caller closes the handle.
HANDLE open(const std::u16string& path, DWORD access, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, flags, nullptr);
}

// Reads from the current position in pieces of 64 bytes until a read gives none. A failed read
// ends the loop too, so it looks the same as the end of the file.
std::string readAll(HANDLE h) {
    std::string out;
    char buffer[64];
    DWORD n = 0;
    while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
    return out;
}

// An ASSERT in a helper leaves only the helper, so the calling test carries on after a failed
// write.
void writeAll(HANDLE h, const std::string& bytes) {
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
    ASSERT_EQ(n, bytes.size());
}

TEST(File, FindsNamesWithoutRegardToCaseAndWithEitherSeparator) {
    TempDir dir;
    dir.write("Data/Screens/Menu.XML", "menu");
    // A neighbour that starts with the same name, so a lookup that compared only the beginning
    // could open the wrong file.
    dir.write("Data/Screens/menu.xml.bak", "other");

    // The last spelling goes through a Fonts folder that does not exist, so "Fonts\.." has to be
    // cancelled in the text of the path before anything is looked up on disk.
    for (const std::u16string& spelling :
         {w(dir / "DATA/screens/menu.xml"), windowsStyle(dir / "data/SCREENS/MENU.xml"),
          w(dir.path()) + u"\\Data/./Fonts/..\\Screens\\mEnU.xMl"}) {
        HANDLE h = open(spelling, GENERIC_READ, OPEN_EXISTING);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << fs::path(spelling).string();
        EXPECT_EQ(readAll(h), "menu");
        EXPECT_TRUE(CloseHandle(h));
    }
    EXPECT_EQ(GetFileAttributesW(windowsStyle(dir / "DATA\\Screens").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(windowsStyle(dir / "DATA\\Screens\\MENU.XML").c_str()), FILE_ATTRIBUTE_NORMAL);

    // The error tells which part is missing: the last name gives ERROR_FILE_NOT_FOUND, a folder on
    // the way gives ERROR_PATH_NOT_FOUND. A file used as a folder, as in Menu.XML/x, counts as the
    // second.
    EXPECT_EQ(GetFileAttributesW(w(dir / "data/missing.xml").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesW(w(dir / "nowhere/menu.xml").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesW(w(dir / "Data/Screens/Menu.XML/x").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(File, ExactSpellingWinsOverOtherCases) {
    TempDir dir;
    // Three files whose names differ only in case, which needs a case-sensitive file system under
    // the temporary folder.
    dir.write("save.xml", "lower");
    dir.write("SAVE.xml", "upper");
    dir.write("Save.XML", "mixed");
    HANDLE h = open(w(dir / "SAVE.xml"), GENERIC_READ, OPEN_EXISTING);
    EXPECT_EQ(readAll(h), "upper");
    CloseHandle(h);
    h = open(w(dir / "save.XML"), GENERIC_READ, OPEN_EXISTING);  // no exact match: first in sorted order
    // Capitals sort before small letters, so the order is SAVE.xml, Save.XML, save.xml and the
    // first one is opened.
    EXPECT_EQ(readAll(h), "upper");
    CloseHandle(h);
}

TEST(File, CreatingUnderAnotherCaseReusesTheExistingFile) {
    TempDir dir;
    dir.write("Profiles/p0.xml", "old contents");
    HANDLE h = open(w(dir / "PROFILES/P0.XML"), GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The open succeeded; this code only tells the caller that a file was already there and has
    // been emptied.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    writeAll(h, "new");
    CloseHandle(h);
    EXPECT_EQ(readFile(dir / "Profiles/p0.xml"), "new");
    // A single entry shows that no second file named P0.XML was made beside the old one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "Profiles"), fs::directory_iterator()), 1);
}

TEST(File, CreationDispositionsAnswerAsDocumented) {
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;
        const char* contentAfter;  // null: no file afterwards
    };
    // Each disposition is tried with and without the file. CREATE_ALWAYS and OPEN_ALWAYS report
    // ERROR_ALREADY_EXISTS even though they succeed, so callers must judge by the handle and not
    // by the error.
    const Case cases[] = {
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "data"},
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "data"},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "data"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "disposition " << c.disposition
                                        << (c.exists ? " on an existing file" : " on a new name"));
        // A fresh folder for each case, so no file is left over from the case before.
        TempDir dir;
        if (c.exists) dir.write("f.bin", "data");
        // A stale error, so the rows with ERROR_SUCCESS prove that a successful open resets the
        // code.
        SetLastError(12345);
        HANDLE h = open(w(dir / "f.bin"), GENERIC_READ | GENERIC_WRITE, c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        EXPECT_EQ(GetLastError(), c.error);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        EXPECT_EQ(fs::exists(dir / "f.bin"), c.contentAfter != nullptr);
        if (c.contentAfter) {
            EXPECT_EQ(readFile(dir / "f.bin"), c.contentAfter);
        }
    }

    TempDir dir;
    EXPECT_EQ(open(w(dir / "no/such/folder/f.bin"), GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // No f.bin exists here, yet the error is not ERROR_FILE_NOT_FOUND: the access is checked
    // before the file is looked for.
    EXPECT_EQ(open(w(dir / "f.bin"), GENERIC_READ, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);  // needs write access
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(open(w(dir.path()), GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);  // a folder
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(File, HandlesKeepTheirAccessAndReadStopsAtTheEnd) {
    TempDir dir;
    dir.write("f.bin", "abc");
    const std::size_t handles = win32::openHandleCount();
    HANDLE reader = open(w(dir / "f.bin"), GENERIC_READ, OPEN_EXISTING);
    char buffer[8];
    DWORD n = 99;
    EXPECT_FALSE(WriteFile(reader, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Eight bytes are asked for and three exist; a short read is still a success, so n must be
    // used and not the size of the buffer.
    EXPECT_TRUE(ReadFile(reader, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(n, 3u);
    EXPECT_TRUE(ReadFile(reader, buffer, sizeof buffer, &n, nullptr));  // at the end: success, no bytes
    EXPECT_EQ(n, 0u);
    // Flushing needs write access, which this handle lacks.
    EXPECT_FALSE(FlushFileBuffers(reader));
    EXPECT_TRUE(CloseHandle(reader));

    HANDLE writer = open(w(dir / "f.bin"), GENERIC_WRITE, OPEN_EXISTING);
    EXPECT_FALSE(ReadFile(writer, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(CloseHandle(writer));
    EXPECT_EQ(win32::openHandleCount(), handles);
    // The closed handle is now refused as a handle, where the same call failed on access while it
    // was open.
    EXPECT_FALSE(ReadFile(writer, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(File, PositionedTransfersUseTheOverlappedOffset) {
    TempDir dir;
    dir.write("f.bin", "0123456789");
    HANDLE h = open(w(dir / "f.bin"), GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING,
                    FILE_FLAG_OVERLAPPED | FILE_FLAG_SEQUENTIAL_SCAN);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buffer[4] = {};
    DWORD n = 0;
    EXPECT_FALSE(ReadFile(h, buffer, 4, &n, nullptr));  // an overlapped handle has no file pointer to use
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    OVERLAPPED o{};
    // The offset in the record chooses the place: four bytes from 6 give "6789".
    o.Offset = 6;
    EXPECT_TRUE(ReadFile(h, buffer, 4, &n, &o));
    EXPECT_EQ(std::string(buffer, n), "6789");
    EXPECT_EQ(o.InternalHigh, 4u);
    o.Offset = 2;
    EXPECT_TRUE(WriteFile(h, "AB", 2, &n, &o));
    // Offset 10 is the size of the file. A positioned read there fails with ERROR_HANDLE_EOF,
    // unlike a plain read at the end, which succeeds with no bytes.
    o.Offset = 10;
    EXPECT_FALSE(ReadFile(h, buffer, 4, &n, &o));
    EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
    EXPECT_EQ(n, 0u);
    CloseHandle(h);
    // Only bytes 2 and 3 changed, so the write went to its own offset and not to where the earlier
    // read stopped.
    EXPECT_EQ(readFile(dir / "f.bin"), "01AB456789");
}

TEST(File, SeeksAndSizesUse64BitPositions) {
    TempDir dir;
    HANDLE h = open(w(dir / "big.bin"), GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // 5,368,709,120, which does not fit in 32 bits, so a position cut to a DWORD would show up.
    const LONGLONG fiveGb = 5LL << 30;
    LARGE_INTEGER to, now;
    to.QuadPart = fiveGb;
    // Moving past the end of the empty file is allowed and does not enlarge it. The one-byte write
    // that follows does, to fiveGb + 1.
    ASSERT_TRUE(SetFilePointerEx(h, to, &now, FILE_BEGIN));
    EXPECT_EQ(now.QuadPart, fiveGb);
    writeAll(h, "Z");

    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, fiveGb + 1);

    to.QuadPart = -1;  // back one byte from the end
    ASSERT_TRUE(SetFilePointerEx(h, to, &now, FILE_END));
    EXPECT_EQ(now.QuadPart, fiveGb);
    char c = 0;
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(h, &c, 1, &n, nullptr));
    EXPECT_EQ(c, 'Z');

    // The read left the pointer at fiveGb + 1, so this move would end at -1 and must be refused.
    to.QuadPart = -fiveGb - 2;
    EXPECT_FALSE(SetFilePointerEx(h, to, nullptr, FILE_CURRENT));
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    // A move of zero from the current position only reports it, showing that the refused move left
    // the pointer alone.
    to.QuadPart = 0;
    ASSERT_TRUE(SetFilePointerEx(h, to, &now, FILE_CURRENT));
    EXPECT_EQ(now.QuadPart, fiveGb + 1);

    to.QuadPart = 3;
    ASSERT_TRUE(SetFilePointerEx(h, to, nullptr, FILE_BEGIN));
    // The file is cut at the current pointer, so the seek to 3 has to come first.
    EXPECT_TRUE(SetEndOfFile(h));
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 3);
    EXPECT_TRUE(FlushFileBuffers(h));
    CloseHandle(h);
}

TEST(File, MoveReplacesInOneStepOnlyWhenAsked) {
    TempDir dir;
    dir.write("settings.xml", "old");
    dir.write("settings.xml.tmp", "new");
    // The target differs in case from settings.xml but means the same file, so without the replace
    // flag the move is refused and both files stay.
    EXPECT_FALSE(MoveFileExW(w(dir / "settings.xml.tmp").c_str(), w(dir / "SETTINGS.XML").c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(readFile(dir / "settings.xml"), "old");

    EXPECT_TRUE(MoveFileExW(w(dir / "settings.xml.tmp").c_str(), w(dir / "SETTINGS.XML").c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(readFile(dir / "settings.xml"), "new");
    EXPECT_FALSE(fs::exists(dir / "settings.xml.tmp"));
    // The replaced file keeps the spelling it had on disk, not the one the caller used.
    EXPECT_FALSE(fs::exists(dir / "SETTINGS.XML"));

    // Renaming to another spelling of the same name changes the case.
    EXPECT_TRUE(MoveFileExW(w(dir / "settings.xml").c_str(), w(dir / "Settings.xml").c_str(), 0));
    // These checks go to the host file system, which tells the two spellings apart.
    EXPECT_TRUE(fs::exists(dir / "Settings.xml"));
    EXPECT_FALSE(fs::exists(dir / "settings.xml"));

    // The replace flag concerns the target only; a missing source still fails.
    EXPECT_FALSE(MoveFileExW(w(dir / "missing").c_str(), w(dir / "other").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(File, FoldersAndDeletesReportDocumentedErrors) {
    TempDir dir;
    EXPECT_TRUE(CreateDirectoryW(w(dir / "Saves").c_str(), nullptr));
    // Neither the other case nor the trailing separator makes this a new name.
    EXPECT_FALSE(CreateDirectoryW(w(dir / "SAVES\\").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Only the last level is created, so the missing parent "a" is an error.
    EXPECT_FALSE(CreateDirectoryW(w(dir / "a/b").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    dir.write("Saves/p1.xml", "x");
    // Deleting files does not extend to folders, so a folder is refused with ERROR_ACCESS_DENIED
    // instead of being reported as missing.
    EXPECT_FALSE(DeleteFileW(w(dir / "saves").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(DeleteFileW(w(dir / "saves/P1.XML").c_str()));
    EXPECT_FALSE(DeleteFileW(w(dir / "saves/p1.xml").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(fs::exists(dir / "Saves/p1.xml"));
}

TEST(File, CyrillicUserFolderWorksEndToEnd) {
    testsupport::ScopedUserEnvironment env;
    const fs::path home = env.root().path() / "home";
    const std::u16string folder = w(home) + u"\\Документы\\Сохранения";
    // One call makes one level, so the outer folder has to come before the inner one.
    ASSERT_TRUE(CreateDirectoryW((w(home) + u"\\Документы").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));

    HANDLE h = open(folder + u"\\Профиль.xml", GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    writeAll(h, "привет");
    CloseHandle(h);
    EXPECT_EQ(readFile(home / "Документы" / "Сохранения" / "Профиль.xml"), "привет");

    WIN32_FIND_DATAW data;
    // Upper and lower case must be matched for Cyrillic letters too, in the folders as well as in
    // the pattern.
    HANDLE find = FindFirstFileW((w(home) + u"/ДОКУМЕНТЫ/сохранения/*.XML").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(data.cFileName), u"Профиль.xml");
    // The size is in bytes, not letters: six Cyrillic letters take two bytes each in UTF-8, which
    // makes 12.
    EXPECT_EQ(data.nFileSizeLow, std::string("привет").size());
    FindClose(find);

    h = open(w(home) + u"\\документы\\СОХРАНЕНИЯ\\профиль.XML", GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(readAll(h), "привет");
    CloseHandle(h);
}

TEST(File, NarrowNamesOpenAsUtf8OrLatin1) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "Données");
    // The narrow name is UTF-8 here, and its capital É must find the folder spelled with é.
    HANDLE h = CreateFileA((dir.path().string() + "\\DONNÉES\\a.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    writeAll(h, "abc");
    CloseHandle(h);
    EXPECT_EQ(readFile(dir.path() / "Données" / "a.bin"), "abc");
    // The Latin-1 byte 0xE9 (a narrowed "é") names the same folder.
    h = CreateFileA((dir.path().string() + "/Donn\xE9"
                                           "es/A.BIN")
                        .c_str(),
                    GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    // The literal above is split after \xE9 because the "e" that follows would be read as another
    // hex digit. That byte followed by a plain "e" is not valid UTF-8, which is what marks the
    // name as Latin-1.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
}

TEST(File, ModuleCurrentAndTempFolders) {
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    WCHAR path[MAX_PATH];
    // The result counts UTF-16 units without the terminator. It equals the byte count of exe only
    // when the path is plain ASCII.
    EXPECT_EQ(GetModuleFileNameW(nullptr, path, MAX_PATH), exe.size());
    EXPECT_EQ(fs::path(std::u16string(path)).string(), exe);
    // Four units hold three characters and the terminator. The call returns the full buffer size,
    // so a result equal to the size means the path was cut.
    EXPECT_EQ(GetModuleFileNameW(nullptr, path, 4), 4u);  // cut to fit, terminated
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(path), fs::path(exe.substr(0, 3)).u16string());

    TempDir dir;
    fs::create_directory(dir / "Work");
    // The current folder belongs to the whole process, so it is put back once the calls have been
    // checked.
    const fs::path before = fs::current_path();
    fs::current_path(dir / "Work");
    // With no room the call returns the size needed including the terminator; with enough room it
    // returns the length without it. A path of 7 units gives 8 here and 7 below.
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    EXPECT_EQ(needed, (dir / "Work").u16string().size() + 1);
    std::u16string cwd(needed, u'\0');
    EXPECT_EQ(GetCurrentDirectoryW(needed, cwd.data()), needed - 1);
    // Going through c_str() stops at the terminator, which the string otherwise holds as its last
    // element.
    EXPECT_EQ(fs::path(cwd.c_str()), dir / "Work");
    fs::current_path(before);

    const char* old = std::getenv("TMPDIR");
    // Copied because the setenv below may invalidate the pointer that getenv returned. Afterwards
    // old only tells whether the variable was set at all.
    const std::string saved = old ? old : "";
    setenv("TMPDIR", dir.path().c_str(), 1);
    WCHAR temp[MAX_PATH];
    // The extra unit is the "/" put on the end, not the terminator.
    EXPECT_EQ(GetTempPathW(MAX_PATH, temp), dir.path().u16string().size() + 1);
    EXPECT_EQ(std::u16string(temp), dir.path().u16string() + u"/");
    // A variable that was not set is removed again, not left behind as an empty one.
    old ? setenv("TMPDIR", saved.c_str(), 1) : unsetenv("TMPDIR");
}

// What a completion routine saw; reached through the record's hEvent, as callers use it.
struct Completion {
    int calls = 0;
    // Starts at a value other than ERROR_SUCCESS, so a routine that never stored its result cannot
    // pass for a success.
    DWORD error = 99;
    DWORD bytes = 0;
    DWORD threadId = 0;
};

// ReadFileEx does not use hEvent itself, which leaves it free to carry the caller's pointer. The
// thread id is kept so that the test can show on which thread the routine ran.
void CALLBACK recordCompletion(DWORD error, DWORD bytes, LPOVERLAPPED overlapped) {
    auto* c = static_cast<Completion*>(overlapped->hEvent);
    ++c->calls;
    c->error = error;
    c->bytes = bytes;
    c->threadId = GetCurrentThreadId();
}

TEST(FileReadEx, CompletesInTheCallersAlertableWaitChunkByChunk) {
    TempDir dir;
    std::string contents(10000, '\0');
    for (std::size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i * 7);
    dir.write("mesh.bin", contents);
    HANDLE h = open(w(dir / "MESH.BIN"), GENERIC_READ, OPEN_EXISTING, FILE_FLAG_OVERLAPPED | FILE_FLAG_SEQUENTIAL_SCAN);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);

    std::string buffer(contents.size(), '\0');
    Completion completion;
    OVERLAPPED o{};
    o.hEvent = &completion;
    // Reads at 0, 4096 and 8192. The same record serves each read, which works because the loop
    // waits for one completion before it changes the offset for the next.
    for (DWORD offset = 0; offset < contents.size(); offset += 4096) {
        o.Offset = offset;
        ASSERT_TRUE(ReadFileEx(h, buffer.data() + offset, 4096, &o, recordCompletion));
        Sleep(20);  // not alertable: the completion waits
        // The count is still that of the earlier chunks, 0, 1 and 2 in turn, so a plain Sleep ran
        // no completion.
        EXPECT_EQ(completion.calls, static_cast<int>(offset / 4096));
        // An alertable wait runs the routine on this thread and then returns. With INFINITE it
        // would never return if no completion came.
        EXPECT_EQ(SleepEx(INFINITE, TRUE), WAIT_IO_COMPLETION);
        EXPECT_EQ(completion.calls, static_cast<int>(offset / 4096) + 1);
        EXPECT_EQ(completion.error, ERROR_SUCCESS);
        // The last chunk starts at 8192, so it brings 10000 - 8192 = 1808 bytes though 4096 were
        // asked for.
        EXPECT_EQ(completion.bytes, std::min<DWORD>(4096, static_cast<DWORD>(contents.size()) - offset));
        EXPECT_EQ(o.InternalHigh, completion.bytes);
        EXPECT_EQ(completion.threadId, GetCurrentThreadId());
    }
    EXPECT_EQ(buffer, contents);

    o.Offset = 10000;  // at the end
    // Starting the read succeeds even at the end of the file; the end is reported later, through
    // the routine.
    ASSERT_TRUE(ReadFileEx(h, buffer.data(), 16, &o, recordCompletion));
    EXPECT_EQ(SleepEx(INFINITE, TRUE), WAIT_IO_COMPLETION);
    EXPECT_EQ(completion.error, ERROR_HANDLE_EOF);
    EXPECT_EQ(completion.bytes, 0u);

    // The read outlives the handle: closing it does not pull the file away from a pending read.
    o.Offset = 0;
    // Only the handle may go early: the buffer, the record and the Completion must stay alive
    // until the routine has run.
    ASSERT_TRUE(ReadFileEx(h, buffer.data(), 100, &o, recordCompletion));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(SleepEx(INFINITE, TRUE), WAIT_IO_COMPLETION);
    EXPECT_EQ(completion.bytes, 100u);

    HANDLE plain = open(w(dir / "mesh.bin"), GENERIC_READ, OPEN_EXISTING);
    // Without FILE_FLAG_OVERLAPPED the call is refused at once. No completion will follow, so
    // there must be no infinite wait after it.
    EXPECT_FALSE(ReadFileEx(plain, buffer.data(), 16, &o, recordCompletion));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(plain);
}

}  // namespace
