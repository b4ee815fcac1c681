// What a document asks of the XML parser before it is parsed. The parser (TinyXML) reads, and
// later frees, each level of element nesting by a call of its own, and looks each attribute up
// among those of its element before adding it: a document nested tens of thousands of levels deep
// overflows the stack, and one element with a hundred thousand attributes holds the reader for
// minutes (the million an answer has room for, for hours). The serializer measures both here, in one pass over the text that follows the parser's
// own reading of it, and refuses such a document unparsed. Any thread.
#pragma once

#include <cstddef>
#include <string_view>

struct FXmlDemands {
    // The deepest element nesting the parse reaches (the top element is 1). Never less than the
    // parse's own, also for text that does not parse.
    std::size_t depth = 0;
    // The most attributes one element carries.
    std::size_t attributes = 0;
};

// The demands of `text` (read as the parser reads it: up to its first NUL). Measuring stops once
// the depth passes `deepest` or an element's attributes pass `mostAttributes`: that figure is then
// one above its bound, the other as far as measured.
FXmlDemands measureXml(std::string_view text, std::size_t deepest, std::size_t mostAttributes);
