#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FString.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* bytes;
    const char* error;  // null when the input is valid
    std::u16string decoded;
};

class FStringDecode : public ::testing::TestWithParam<Case> {};

TEST_P(FStringDecode, StrictAndTolerantDecodersAgree) {
    const Case& c = GetParam();
    FString tolerant;
    std::string error;
    const bool ok = FString::tryFromUtf8(c.bytes, tolerant, &error);
    if (!c.error) {
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(tolerant, c.decoded);
        EXPECT_EQ(FString::fromUtf8(c.bytes), c.decoded);
        return;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(tolerant.empty());
    // The strict decoder raises the illegal-operation message with the same text.
    FErrorReporter::instance().resetForTest();
    try {
        FString::fromUtf8(c.bytes);
        FAIL() << "no error raised";
    } catch (const FDebug::CordavinException& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.rfind("The application has performed an illegal operation.", 0), 0u) << what;
        EXPECT_NE(what.find(std::string("\n\n") + c.error), std::string::npos) << what;
    }
    FErrorReporter::instance().resetForTest();
}

INSTANTIATE_TEST_SUITE_P(
    Table, FStringDecode,
    ::testing::Values(Case{"abc", nullptr, u"abc"}, Case{"", nullptr, u""}, Case{"\xC3\xA9", nullptr, u"\u00E9"},
                      Case{"\xE2\x82\xAC", nullptr, u"\u20AC"}, Case{"\xC0\x80", "UTF-8: overlong (192)", u""},
                      Case{"\xE0\x80\x80", "UTF-8: overlong (e0 128)", u""},
                      Case{"\xED\xA0\x80", "UTF-8: overlong (ed 160)", u""},
                      Case{"\xF0\x9F\x98\x80", "UTF8-4 (240)", u""},
                      Case{"\x80", "UTF-8: !UTF8-char : UTF8-tail (128)", u""}, Case{"\xF5", "UTF-8 (245)", u""},
                      Case{"a\xC3", "UTF-8: supplementalBytes", u""},
                      Case{"\xC3"
                           "a",
                           "UTF8-tail: UTF8-1 (97)", u""},
                      Case{"\xE2\xC3\xA9", "UTF8-tail: UTF8-2 (195)", u""},
                      Case{"\xC3\xC3\xA9", "UTF-8: !UTF8-char : UTF8-tail (169)", u""}),
    // Named after the input's bytes in hex and whether it is valid: "valid_C3A9", "invalid_C080".
    [](const ::testing::TestParamInfo<Case>& info) {
        static const char k_hex[] = "0123456789ABCDEF";
        std::string name = info.param.error ? "invalid_" : "valid_";
        for (const char* c = info.param.bytes; *c; ++c) {
            const auto byte = static_cast<unsigned char>(*c);
            name += k_hex[byte >> 4];
            name += k_hex[byte & 15];
        }
        return *info.param.bytes ? name : name + "empty";
    });

TEST(FString, LenientDecoderReplacesMalformedSequences) {
    EXPECT_EQ(FString::fromUtf8Lenient("a\xC0\x80z"), u"a\uFFFD\uFFFDz");
    EXPECT_EQ(FString::fromUtf8Lenient("\xC3"), u"\uFFFD");
}

TEST(FString, Utf8RoundTripAndAscii) {
    const FString s = FString::fromUtf8("Zo\xC3\xAB \xD0\x96");
    EXPECT_EQ(s.toUtf8(), "Zo\xC3\xAB \xD0\x96");
    EXPECT_EQ(FString(u"\u00E9t\u00E9").toAsciiString(), "-t-");
}

}  // namespace

namespace {

struct ReplaceCase {
    std::u16string source, pattern, replacement, expected;
};

TEST(FStringOps, ReplaceAllScansLeftToRightWithoutOverlap) {
    const ReplaceCase cases[] = {
        {u"aaaa", u"aa", u"a", u"aa"},    {u"aaa", u"aa", u"b", u"ba"},
        {u"a.b.c", u".", u"/", u"a/b/c"}, {u"abc", u"x", u"y", u"abc"},
        {u"abab", u"ab", u"", u""},       {u"ab", u"", u"x", u"ab"},  // an empty pattern changes nothing
        {u"", u"a", u"b", u""},           {u"a", u"a", u"aa", u"aa"},  // the search restarts after the replacement
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(FString(c.source).toUtf8() + " / " + FString(c.pattern).toUtf8());
        EXPECT_EQ(FString::replaceAll(c.source, c.pattern, c.replacement), c.expected);
    }
    // Later pairs see the result of earlier ones.
    EXPECT_EQ(FString::replaceEach(u"a-b", {{u"a", u"b"}, {u"b", u"c"}}), u"c-c");
    EXPECT_EQ(FString::replaceEach(u"a-b", {}), u"a-b");
}

TEST(FStringOps, FindAndFindRangeAnswerMinusOneOutOfRange) {
    const FString text(u"abcabc");
    EXPECT_EQ(FString::find(text, u"bc", 0), 1);
    EXPECT_EQ(FString::find(text, u"bc", 2), 4);
    EXPECT_EQ(FString::find(text, u"bc", 5), -1);
    EXPECT_EQ(FString::find(text, u"x", 0), -1);
    EXPECT_EQ(FString::find(text, u"a", 7), -1);
    EXPECT_EQ(FString::find(text, u"a", -1), -1);
    EXPECT_EQ(text.find(u"ca"), 2u);  // the string's own search is still there

    const char16_t run[] = u"ca";
    EXPECT_EQ(FString::findRange(text, 0, run, 2), 2);
    EXPECT_EQ(FString::findRange(text, 3, run, 2), -1);
    EXPECT_EQ(FString::findRange(text, 6, run, 1), -1);  // start not below the length
    EXPECT_EQ(FString::findRange(text, 5, run, 2), -1);  // start + count beyond the length
    EXPECT_EQ(FString::findRange(text, -2, run, 1), -1);
    EXPECT_EQ(FString::findRange(u"", 0, run, 0), -1);
}

TEST(FStringOps, SplitKeepsInnerEmptyPiecesButNoTrailingOne) {
    struct Case {
        std::u16string text;
        bool keepRest;
        std::vector<std::u16string> pieces;
        std::vector<int> starts;
    };
    const Case cases[] = {
        {u"a//b/", false, {u"a", u"", u"b"}, {0, 2, 3}},
        {u"", false, {}, {}},
        {u"abc", false, {u"abc"}, {0}},
        {u"/a", false, {u"", u"a"}, {0, 1}},
        {u"1.2.3", true, {u"1", u"2.3"}, {0, 2}},
        {u"1.", true, {u"1"}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FString(c.text).toUtf8());
        std::vector<int> starts;
        FStringVector* pieces = FString::split(c.text, c.keepRest ? u'.' : u'/', c.keepRest, &starts);
        ASSERT_NE(pieces, nullptr);
        EXPECT_EQ(std::vector<std::u16string>(pieces->begin(), pieces->end()), c.pieces);
        EXPECT_EQ(starts, c.starts);
        deleteStringVector(pieces);
    }
}

TEST(FStringOps, NarrowConversions) {
    FSharedPtr<std::string> ascii = FString::toAscii(u"caf\u00E9 \u20AC!");
    ASSERT_TRUE(ascii);
    EXPECT_EQ(*ascii, "caf- -!");
    EXPECT_EQ(*FString::toAscii(u""), "");

    // The test process runs in the C locale: ASCII converts, anything else gives empty text.
    FSharedPtr<char> plain = FString::toMultiByte(u"path/file.txt");
    ASSERT_TRUE(plain);
    EXPECT_STREQ(plain.get(), "path/file.txt");
    EXPECT_STREQ(FString::toMultiByte(u"caf\u00E9").get(), "");

    EXPECT_EQ(FString::concat(u"ab", u"cd"), u"abcd");
    FSharedPtr<FString> shared = makeSharedString(u"x\u00E9");
    EXPECT_EQ(*shared, u"x\u00E9");
}

TEST(FStringOps, FormatterDeliversItsTextWhenClosed) {
    FString target(u"old ");
    {
        FStringFormatter f(target);
        f << u"id=" << 42 << ',' << -7 << ' ' << 4000000000u << ' ' << 1.5 << ' ' << 0.1 << " " << FString(u"\u00E9");
        EXPECT_EQ(target, u"old ");  // nothing before closing
        f.appendAndClose();
        f << "ignored";
        f.assignAndClose();
    }
    EXPECT_EQ(target, u"old id=42,-7 4000000000 1.5 0.1 \u00E9");

    FStringFormatter g(target);
    g << u"SELECT " << 1e20;
    g.assignAndClose();
    EXPECT_EQ(target, u"SELECT 1e+20");
}

TEST(FStringOps, StringToIntReadsALeadingDecimal) {
    EXPECT_EQ(stringToInt("  -12abc"), -12);
    EXPECT_EQ(stringToInt("+7"), 7);
    EXPECT_EQ(stringToInt("x1"), 0);
    EXPECT_EQ(stringToInt(""), 0);
}

}  // namespace
