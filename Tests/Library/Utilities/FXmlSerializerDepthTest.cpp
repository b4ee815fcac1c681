#include "Utilities/FXmlSerializerDepth.h"

#include "Library/Utilities/XmlTesting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using xmltest::parsedDemands;

std::string times(std::size_t n, const std::string& piece) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += piece;
    return text;
}

// Each case hides end tags where the parser reads no end tag (or the reverse), 50 times over, so
// that a count of what merely looks like tags misses by 50 levels.
TEST(FXmlSerializerDepth, FollowsTheParsersReadingOfTags) {
    constexpr std::size_t n = 50;
    struct Case {
        const char* what;
        std::string text;
        bool exact;  // the measure is the parse's own (otherwise at least that)
    };
    const Case cases[] = {
        {"plain nesting", "<root>" + times(n, "<a x=\"1\">\n") + times(n, "</a >") + "</root>", true},
        {"siblings and empty elements", "<root><a/><b></b><c>t</c>\n<d  /></root>", true},
        {"comments, CDATA, quoted values and other markup",
         "<r>" + times(n, "<a><!-- </a> --><![CDATA[</a>]]><b q=\"</a>>\" p='</a>'/><!x </a>") + "</r>", false},
        {"a comment's end does not overlap its start", "<r>" + times(n, "<a><!--></a>-->"), false},
        {"a declaration's quoted value", "<r>" + times(n, "<a><?xml version=\"</a>\"?>"), false},
        {"numeric entities run to their ';'", "<r>" + times(n, "<a>&#x</a>x1;<b v=\"&#\"/>#2;\">") + times(n, "</b>"),
         false},
        {"named entities and a lone '&'", "<r a=\"&quot;&amp;\">&lt;a&gt; & <b/></r>", true},
        {"UTF-8 by its byte-order mark", "\xEF\xBB\xBF<r>" + times(n, "<a>\xF0</a><b v=\"\xE0\"/>\">"), false},
        {"byte-order marks are white space in UTF-8", "\xEF\xBB\xBF<r \xEF\xBB\xBF>" + times(n, "<a \xEF\xBF\xBF>"),
         false},
        {"UTF-8 by a declaration",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>" + times(n, "<a>\xF0</a><b v=\"\xE0\"/>\">"), false},
        {"another encoding by a declaration",
         "<?xml version='1.0' encoding='ISO-8859-1'?><r>" + times(n, "<a>\xF0</a>") + "</r>", false},
        {"text outside the top element ends the document", "<r/>x" + times(n, "<a>"), true},
        {"the parse ends at the first NUL", std::string("<r>\0", 4) + times(n, "<a>"), true},
        {"top-level markup around the document", "<!-- c --><?xml version=\"1.0\"?><!D><r><x/></r></s><!-- -->", true},
    };
    for (const Case& c : cases) {
        const FXmlDemands parsed = parsedDemands(c.text);
        const FXmlDemands measured = measureXml(c.text, 1000, 1000);
        EXPECT_GE(measured.depth, parsed.depth) << c.what;
        EXPECT_GE(measured.attributes, parsed.attributes) << c.what;
        if (c.exact) {
            EXPECT_EQ(measured.depth, parsed.depth) << c.what;
        }
    }
    // The tricks work on the parser: each case nests as deep as it claims.
    EXPECT_EQ(parsedDemands(cases[3].text).depth, n + 1);
    EXPECT_EQ(parsedDemands(cases[7].text).depth, 2 * n + 1);
    EXPECT_EQ(parsedDemands(cases[9].text).depth, 2 * n + 1);
    EXPECT_EQ(parsedDemands("<r a='1' b=\"2\" c=3 d=\"&amp;\"/>").attributes, 4u);
    EXPECT_EQ(measureXml("<r a='1' b=\"2\" c=3 d=\"&amp;\"/>", 10, 10).attributes, 4u);
}

TEST(FXmlSerializerDepth, StopsOnePastItsBounds) {
    const std::string deep = times(100000, "<a>");
    EXPECT_EQ(measureXml(deep, 256, 64).depth, 257u);
    std::string wide = "<r";
    for (int i = 0; i < 100000; ++i) wide += " a" + std::to_string(i) + "=''";
    const FXmlDemands measured = measureXml(wide + "/>", 256, 64);
    EXPECT_EQ(measured.attributes, 65u);
    EXPECT_EQ(measured.depth, 1u);
}

}  // namespace
