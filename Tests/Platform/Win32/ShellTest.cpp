#include "Win32/Windows.h"

#include "Support/FakeOpener.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testsupport::FakeOpener;
using testsupport::ScopedVariable;

fs::path folderPath(int csidl, HRESULT* result = nullptr) {
    WCHAR path[MAX_PATH] = {u'?', 0};
    const HRESULT hr = SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    if (result) *result = hr;
    return fs::path(std::u16string(path));
}

TEST(Shell, SpecialFoldersMapOntoTheXdgFolders) {
    testsupport::ScopedUserEnvironment env;
    const fs::path home = env.root().path() / "home";
    fs::remove_all(home / ".local/share");
    HRESULT hr = E_FAIL;
    EXPECT_EQ(folderPath(CSIDL_APPDATA, &hr), home / ".local/share");  // made even without the flag
    EXPECT_EQ(hr, S_OK);
    EXPECT_TRUE(fs::is_directory(home / ".local/share"));
    EXPECT_EQ(folderPath(CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE), home / ".local/share");

    // Machine-wide data goes to the first data folder while it is writable, else per user.
    ScopedVariable dirs("XDG_DATA_DIRS", (env.root().path() / "usr/share").c_str());
    EXPECT_EQ(folderPath(CSIDL_COMMON_APPDATA), env.root().path() / "usr/share");
    ScopedVariable missing("XDG_DATA_DIRS", (env.root().path() / "missing").c_str());
    EXPECT_EQ(folderPath(CSIDL_COMMON_APPDATA, &hr), fs::path());
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(folderPath(CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, &hr), home / ".local/share/glintmoor/common");
    EXPECT_EQ(hr, S_OK);
    EXPECT_TRUE(fs::is_directory(home / ".local/share/glintmoor/common"));

    EXPECT_EQ(folderPath(0x7F, &hr), fs::path());
    EXPECT_EQ(hr, E_INVALIDARG);
}

TEST(Shell, DocumentsFolderIsTheDesktopsAndCreatedOnRequest) {
    testsupport::ScopedUserEnvironment env;
    const fs::path home = env.root().path() / "home";
    ScopedVariable unset("XDG_DOCUMENTS_DIR", nullptr);
    HRESULT hr = S_OK;
    EXPECT_EQ(folderPath(CSIDL_PERSONAL, &hr), fs::path());
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(fs::exists(home / "Documents"));
    EXPECT_EQ(folderPath(CSIDL_PERSONAL | CSIDL_FLAG_CREATE, &hr), home / "Documents");
    EXPECT_EQ(hr, S_OK);
    EXPECT_TRUE(fs::is_directory(home / "Documents"));

    std::ofstream(home / ".config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                   << "XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n"
                                                   << "XDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n";
    EXPECT_EQ(folderPath(CSIDL_PERSONAL | CSIDL_FLAG_CREATE), home / "Документы");
    EXPECT_TRUE(fs::is_directory(home / "Документы"));
}

TEST(Shell, PathAppendJoinsWithOneSeparator) {
    struct Case {
        const char16_t* path;
        const char16_t* more;
        const char16_t* joined;
    };
    const Case cases[] = {
        {u"C:\\Data", u"Kavro", u"C:\\Data\\Kavro"},
        {u"C:\\Data\\", u"\\Kavro\\Glintmoor", u"C:\\Data\\Kavro\\Glintmoor"},
        {u"/home/ana/.local/share", u"Kavro", u"/home/ana/.local/share/Kavro"},
        {u"/home/ana/", u"/Kavro", u"/home/ana/Kavro"},
        {u"", u"Kavro", u"Kavro"},
        {u"C:\\Data", u"", u"C:\\Data"},
    };
    for (const Case& c : cases) {
        WCHAR buffer[MAX_PATH];
        std::u16string(c.path).copy(buffer, MAX_PATH);
        buffer[std::u16string(c.path).size()] = 0;
        EXPECT_TRUE(PathAppendW(buffer, c.more));
        EXPECT_EQ(std::u16string(buffer), c.joined);
    }
    WCHAR full[MAX_PATH];
    std::u16string(MAX_PATH - 3, u'a').copy(full, MAX_PATH);
    full[MAX_PATH - 3] = 0;
    EXPECT_FALSE(PathAppendW(full, u"bc"));
    EXPECT_EQ(std::u16string(full), std::u16string(MAX_PATH - 3, u'a'));
}

INT_PTR shellExecute(LPCWSTR file, LPCWSTR parameters = nullptr, LPCWSTR directory = u"") {
    return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", file, parameters, directory, 5 /* show */));
}

TEST(Shell, OpensAddressesAndDocumentsWithoutAShell) {
    FakeOpener opener;
    {
        ScopedVariable noX("DISPLAY", nullptr);
        ScopedVariable noWayland("WAYLAND_DISPLAY", nullptr);
        EXPECT_EQ(shellExecute(u"https://no-display.example/"), SE_ERR_NOASSOC);
    }
    ScopedVariable display("DISPLAY", ":0");
    EXPECT_GT(shellExecute(u"https://shop.example/a b;touch x?q=$(id)"), 32);
    EXPECT_EQ(opener.calls(1).size(), 1u);
    EXPECT_GT(shellExecute(u"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE", u"http://news.example/"), 32);
    EXPECT_EQ(opener.calls(2).size(), 2u);
    opener.dir().write("Docs/Manual.html", "<html/>");
    EXPECT_GT(shellExecute(u"docs\\manual.HTML", nullptr, opener.dir().path().u16string().c_str()), 32);

    const std::vector<std::string> calls = opener.calls(3);
    const std::set<std::string> expected = {
        "1|https://shop.example/a b;touch x?q=$(id)|",
        "1|http://news.example/|",
        "1|" + (opener.dir() / "Docs/Manual.html").string() + "|",
    };
    EXPECT_EQ(std::set<std::string>(calls.begin(), calls.end()), expected);
    EXPECT_FALSE(fs::exists("x"));

    EXPECT_EQ(shellExecute(u"missing.html", nullptr, opener.dir().path().u16string().c_str()), SE_ERR_FNF);
    EXPECT_EQ(shellExecute(u"nowhere\\missing.html", nullptr, opener.dir().path().u16string().c_str()), SE_ERR_PNF);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"print", u"https://x.example/", nullptr, nullptr, 5)),
              SE_ERR_NOASSOC);
}

TEST(Shell, CommandLineSplitsByTheSystemQuotingRules) {
    struct Case {
        const char16_t* line;
        std::vector<std::u16string> arguments;
    };
    const Case cases[] = {
        {u"game.exe /lang:fr /debug", {u"game.exe", u"/lang:fr", u"/debug"}},
        {u"\"C:\\Program Files\\Game\\game.exe\" a", {u"C:\\Program Files\\Game\\game.exe", u"a"}},
        {u"g \"a b\" c", {u"g", u"a b", u"c"}},
        {u"g a\\\\\\b \"a\\\\\\\"b\"",
         {u"g", u"a\\\\\\b", u"a\\\"b"}},  // backslashes are literal unless a quote follows
        {u"g \\\"a\\\"", {u"g", u"\"a\""}},  // odd: literal quote
        {u"g \"c:\\dir\\\\\" next", {u"g", u"c:\\dir\\", u"next"}},  // even: n backslashes, quote ends
        {u"g \"c:\\dir\\\" next", {u"g", u"c:\\dir\" next"}},  // odd inside quotes: still quoted
        {u"g a\"b c\"d", {u"g", u"ab cd"}},  // quoted part inside an argument
        {u"g \"a\"\"b\"", {u"g", u"a\"b"}},  // "" inside quotes
        {u"g \"\" x", {u"g", u"", u"x"}},
        {u" g a", {u"", u"g", u"a"}},  // a leading blank: empty program name
        {u"g\ta  \t", {u"g", u"a"}},
        {u"\"C:\\a b\\g.exe\"x y", {u"C:\\a b\\g.exe", u"x", u"y"}},
        {u"g \"open", {u"g", u"open"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fs::path(std::u16string(c.line)).string());
        int count = -1;
        LPWSTR* argv = CommandLineToArgvW(c.line, &count);
        ASSERT_NE(argv, nullptr);
        std::vector<std::u16string> got(argv, argv + count);
        EXPECT_EQ(got, c.arguments);
        EXPECT_EQ(argv[count], nullptr);
        std::free(argv);
    }

    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(u"", &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(fs::path(std::u16string(argv[0])), fs::read_symlink("/proc/self/exe"));
    std::free(argv);
    EXPECT_EQ(CommandLineToArgvW(u"g", nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
