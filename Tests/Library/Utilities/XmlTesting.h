// Shared pieces of the tests of serializer documents and their readers (and of the XmlSerializer
// fuzz target): documents too deep for the XML parser, and what the parser itself builds.
#pragma once

#include "Utilities/FXmlSerializerDepth.h"

#include <tinyxml.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace xmltest {

// `levels` opening tags, the first of them "root", none closed: the parser would take a call for
// each, and a document of 40 000 levels overflowed its stack.
inline std::string nestedLevels(int levels) {
    std::string text = "<root>";
    for (int i = 1; i < levels; ++i) text += "<a>";
    return text;
}

// What the XML parser itself builds of a text, read as the serializer hands it over (up to the
// first NUL, condensing no white space): the depth of its deepest element, which is how deep its
// calls went, also when the parse fails (the elements read before the fault stay in the
// document), and the most attributes of one element. The serializer's measure taken before the
// parse is checked against it. Only for texts the measure has found shallow enough to parse.
inline FXmlDemands parsedDemands(std::string text) {
    text.resize(std::min(text.size(), text.find('\0')));
    text.append(4, '\0');
    TiXmlBase::SetCondenseWhiteSpace(false);
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    FXmlDemands built;
    std::vector<std::pair<const TiXmlNode*, std::size_t>> open{{&document, 0}};
    while (!open.empty()) {
        const auto [node, depth] = open.back();
        open.pop_back();
        for (const TiXmlElement* e = node->FirstChildElement(); e; e = e->NextSiblingElement()) {
            built.depth = std::max(built.depth, depth + 1);
            std::size_t attributes = 0;
            for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) ++attributes;
            built.attributes = std::max(built.attributes, attributes);
            open.emplace_back(e, depth + 1);
        }
    }
    return built;
}

}  // namespace xmltest
