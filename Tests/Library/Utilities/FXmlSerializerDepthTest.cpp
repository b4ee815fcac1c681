#include "Utilities/FXmlSerializerDepth.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the parser itself builds of `text`, read as the serializer hands it over (up to the first
// NUL, condensing no white space): the depth of its deepest element, which is how deep its calls
// went, also when the parse fails (the elements read before the fault stay in the document), and
// the most attributes of one element.
FXmlDemands parse(std::string text) {
    text.resize(std::min(text.size(), text.find('\0')));
    text.append(4, '\0');
    TiXmlBase::SetCondenseWhiteSpace(false);
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    FXmlDemands parsed;
    std::vector<std::pair<const TiXmlNode*, std::size_t>> open{{&document, 0}};
    while (!open.empty()) {
        const auto [node, depth] = open.back();
        open.pop_back();
        for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
            const TiXmlElement* element = child->ToElement();
            if (!element) continue;
            parsed.depth = std::max(parsed.depth, depth + 1);
            std::size_t attributes = 0;
            for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) ++attributes;
            parsed.attributes = std::max(parsed.attributes, attributes);
            open.emplace_back(element, depth + 1);
        }
    }
    return parsed;
}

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
        const FXmlDemands parsed = parse(c.text);
        const FXmlDemands measured = measureXml(c.text, 1000, 1000);
        EXPECT_GE(measured.depth, parsed.depth) << c.what;
        EXPECT_GE(measured.attributes, parsed.attributes) << c.what;
        if (c.exact) {
            EXPECT_EQ(measured.depth, parsed.depth) << c.what;
        }
    }
    // The tricks work on the parser: each case nests as deep as it claims.
    EXPECT_EQ(parse(cases[3].text).depth, n + 1);
    EXPECT_EQ(parse(cases[7].text).depth, 2 * n + 1);
    EXPECT_EQ(parse(cases[9].text).depth, 2 * n + 1);
    EXPECT_EQ(parse("<r a='1' b=\"2\" c=3 d=\"&amp;\"/>").attributes, 4u);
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
