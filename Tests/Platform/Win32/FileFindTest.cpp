/*
 * Checks FindFirstFileW, FindNextFileW and FindClose against real temporary folders. findAll runs
 * a whole search and returns the names with the last error, which the wildcard table compares
 * pattern by pattern. The second test makes the calls directly to look at sizes, attributes,
 * handle counts and the error for a missing folder.
 */
#include "Win32/Windows.h"
#include "Win32/HandleTable.h"

#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Returns the matches in the order the search gives them. With no match the list is empty and
// error holds the reason the search did not start; otherwise error holds what ended it.
std::vector<std::string> findAll(const std::u16string& pattern, DWORD* error = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(pattern.c_str(), &data);
    if (error) *error = GetLastError();
    if (h == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileW has already filled data with the first match, so it is stored before the next
    // one is asked for.
    do {
        names.push_back(fs::path(std::u16string(data.cFileName)).string());
    } while (FindNextFileW(h, &data));
    // Read before FindClose, since a later call may replace the thread's last error.
    if (error) *error = GetLastError();
    EXPECT_TRUE(FindClose(h));
    return names;
}

using Names = std::vector<std::string>;

TEST(FindFile, FollowsTheSystemWildcardRules) {
    testsupport::TempDir dir;
    for (const char* name :
         {"readme", "readme.txt", "Data.ZIP", "a.txt", "ab.txt", "abc.txt", "archive.tar.gz", "noext"}) {
        dir.write(name, "x");
    }
    // A folder among the files, since a pattern matches both kinds.
    fs::create_directory(dir / "Fonts");

    struct Case {
        const char16_t* pattern;
        Names names;  // sorted without regard to case
    };
    const Case cases[] = {
        {u"*",
         {".", "..", "a.txt", "ab.txt", "abc.txt", "archive.tar.gz", "Data.ZIP", "Fonts", "noext", "readme",
          "readme.txt"}},
        {u"*.*",
         {".", "..", "a.txt", "ab.txt", "abc.txt", "archive.tar.gz", "Data.ZIP", "Fonts", "noext", "readme",
          "readme.txt"}},
        {u"*.zip", {"Data.ZIP"}},
        {u"*.TXT", {"a.txt", "ab.txt", "abc.txt", "readme.txt"}},
        {u"*.gz", {"archive.tar.gz"}},
        {u"*.tar", {}},
        {u"?.txt", {"a.txt"}},
        {u"a?.txt", {"a.txt", "ab.txt"}},
        {u"a??.txt", {"a.txt", "ab.txt", "abc.txt"}},
        {u"noex?", {"noext"}},
        {u"noext?", {"noext"}},  // a final "?" also matches nothing
        {u"readme.*", {"readme", "readme.txt"}},
        {u"*.", {".", "..", "Fonts", "noext", "readme"}},
        {u"*e*", {"archive.tar.gz", "noext", "readme", "readme.txt"}},
        {u"a*.t?t", {"a.txt", "ab.txt", "abc.txt"}},
        {u"READ?E", {"readme"}},
        {u"README.TXT", {"readme.txt"}},
        {u"fonts", {"Fonts"}},
        {u"missing.txt", {}},
    };
    for (const Case& c : cases) {
        const std::u16string pattern = c.pattern;
        SCOPED_TRACE(fs::path(pattern).string());
        DWORD error = 0;
        // The vectors are compared in order, so this checks the sorting of the results as well as
        // the matching.
        EXPECT_EQ(findAll(dir.path().u16string() + u"\\" + pattern, &error), c.names);
        EXPECT_EQ(error, c.names.empty() ? ERROR_FILE_NOT_FOUND : ERROR_NO_MORE_FILES);
    }
}

TEST(FindFile, ReportsSizesKindsAndMissingFolders) {
    testsupport::TempDir dir;
    dir.write("Music/Theme.ogg", std::string(1000, 'x'));
    WIN32_FIND_DATAW data;
    const std::size_t handles = win32::openHandleCount();
    HANDLE h = FindFirstFileW((dir.path().u16string() + u"/MUSIC\\theme.*").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The name comes back as it is spelled on disk, not as the pattern spelled it.
    EXPECT_EQ(std::u16string(data.cFileName), u"Theme.ogg");
    EXPECT_EQ(data.nFileSizeLow, 1000u);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    EXPECT_FALSE(FindNextFileW(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    EXPECT_EQ(win32::openHandleCount(), handles);

    ASSERT_NE(h = FindFirstFileW((dir.path().u16string() + u"/m*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);

    DWORD error = 0;
    // A missing folder is a different error from an existing folder with no match, which gives
    // ERROR_FILE_NOT_FOUND in the table above.
    EXPECT_TRUE(findAll(dir.path().u16string() + u"/Nowhere/*.ogg", &error).empty());
    EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
}

}  // namespace
