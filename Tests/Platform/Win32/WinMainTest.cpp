/*
 * Checks that commandLineText skips argv[0] and joins the other arguments with single spaces,
 * double-quoting those that are empty or hold a space or tab, and passes non-ASCII text through
 * unchanged.
 */
#include "Win32/ProcessSettings.h"
#include "Win32/WinMain.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CommandLineText, JoinsTheArgumentsQuotingThoseWithBlanks) {
    struct Case {
        std::vector<const char*> argv;
        const char* text;
    };
    const Case cases[] = {
        {{"glintmoor"}, ""},
        {{"glintmoor", "/debug", "/lang:fr", "a b"}, "/debug /lang:fr \"a b\""},
        {{"glintmoor", "", "tab\there"}, "\"\" \"tab\there\""},
        {{"glintmoor", "é"}, "é"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win32::commandLineText(static_cast<int>(c.argv.size()), c.argv.data()), c.text);
    }
}
