#include "Utilities/FXmlSerializerDepth.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>

// The walk below follows the parser's reading step for step wherever the parse goes on: where
// it reads text one character at a time (character data, quoted attribute values), where it skips
// to a closing mark (comments, CDATA sections, declarations and other markup), how it takes an
// entity, and, once a document is known to be UTF-8, that it reads a multi-byte character whole
// with the bytes that follow its lead byte, and skips byte-order marks as white space. So an end
// tag the parser reads inside something else is not counted as one here. Where the parse would
// fail the walk may read on as it likes: the parse ends there, and reading on can only find more.

namespace {

class Walk {
public:
    Walk(std::string_view text, std::size_t deepest, std::size_t mostAttributes)
        : m_p(text.data()),
          m_end(text.data() + std::min(text.size(), text.find('\0'))),
          m_deepest(deepest),
          m_mostAttributes(mostAttributes) {}

    // Reads the document from the start; the demands so far when measuring stops.
    FXmlDemands run() {
        // The parser takes a document opening with a byte-order mark as UTF-8 at once; otherwise
        // the first declaration at the top decides, for everything after it.
        m_utf8 = startsWith("\xEF\xBB\xBF");
        m_undecided = !m_utf8;
        walk();
        return m_found;
    }

private:
    void walk() {
        while (!stopped()) {
            if (m_depth == 0) {
                skipWhiteSpace();
                // Text outside every element ends the parse.
                if (m_p == m_end || *m_p != '<') return;
            } else if (*m_p != '<') {
                if (!readText('<')) return;
                continue;
            }
            if (m_depth > 0 && at(1) == '/') {
                // An end tag: the parse either closes the open element with it or fails there.
                --m_depth;
                skipPast(2, ">");
            } else if (startsWith("<?xml", true)) {
                const bool decides = m_depth == 0 && m_undecided;
                declaration();
                if (decides) {
                    // Its encoding makes what follows UTF-8 or not: both readings are measured.
                    m_undecided = false;
                    Walk other = *this;
                    other.m_utf8 = !m_utf8;
                    other.walk();
                    walk();
                    m_found.depth = std::max(m_found.depth, other.m_found.depth);
                    m_found.attributes = std::max(m_found.attributes, other.m_found.attributes);
                    return;
                }
            } else if (startsWith("<!--")) {
                skipPast(4, "-->");
            } else if (startsWith("<![CDATA[")) {
                skipPast(9, "]]>");
            } else if (startsWith("<!") || !nameStart(at(1))) {
                skipPast(1, ">");
            } else {
                element();
            }
        }
    }

    // An element's start tag, from its '<'.
    void element() {
        m_found.depth = std::max(m_found.depth, m_depth + 1);
        ++m_p;
        skipWhiteSpace();
        if (!readName()) return;
        std::size_t attributes = 0;
        for (;;) {
            skipWhiteSpace();
            if (m_p == m_end) return;
            if (*m_p == '/') {
                ++m_p;
                if (m_p != m_end && *m_p == '>') ++m_p;
                return;
            }
            if (*m_p == '>') {
                ++m_p;
                ++m_depth;
                return;
            }
            if (!attribute()) return;
            m_found.attributes = std::max(m_found.attributes, ++attributes);
            if (stopped()) return;
        }
    }

    // A declaration, from its "<?xml": it reads the values of its version, encoding and
    // standalone attributes as an element's, and steps over anything else to its '>'.
    void declaration() {
        m_p += 5;
        while (m_p != m_end) {
            if (*m_p == '>') {
                ++m_p;
                return;
            }
            skipWhiteSpace();
            if (startsWith("version", true) || startsWith("encoding", true) || startsWith("standalone", true)) {
                if (!attribute()) return;
            } else {
                while (m_p != m_end && *m_p != '>' && !whiteSpace(*m_p)) ++m_p;
            }
        }
    }

    // name = value, the value quoted or not; false where the parse fails.
    bool attribute() {
        if (!readName()) return false;
        skipWhiteSpace();
        if (m_p == m_end || *m_p != '=') return false;
        ++m_p;
        skipWhiteSpace();
        if (m_p == m_end) return false;
        if (*m_p == '\'' || *m_p == '"') {
            const char quote = *m_p++;
            return readText(quote) && m_p != m_end && (++m_p, true);
        }
        while (m_p != m_end && !whiteSpace(*m_p) && *m_p != '/' && *m_p != '>') {
            if (*m_p == '\'' || *m_p == '"') return false;
            ++m_p;
        }
        return true;
    }

    // Characters up to `stop` (left unread) or the end; false where the parse fails (an entity
    // it cannot read).
    bool readText(char stop) {
        while (m_p != m_end && *m_p != stop) {
            if (!character()) return false;
        }
        return true;
    }

    // One character of text as the parser takes it.
    bool character() {
        if (m_utf8) {
            const int length = TiXmlBase::utf8ByteTable[static_cast<unsigned char>(*m_p)];
            if (length > 1) {
                m_p += std::min<std::ptrdiff_t>(length, m_end - m_p);
                return true;
            }
            if (length == 0) return false;
        }
        if (*m_p != '&') {
            ++m_p;
            return true;
        }
        return entity();
    }

    // An entity, from its '&': a numeric one runs to the first ';' after it, and the parse takes
    // it when what stands between that ';' and the nearest 'x' (hexadecimal) or '#' (decimal)
    // before it is digits; the five named ones; else the '&' alone.
    bool entity() {
        if (at(1) == '#' && at(2) != '\0') {
            const bool hexadecimal = at(2) == 'x';
            if (hexadecimal && at(3) == '\0') return false;
            const char* from = m_p + (hexadecimal ? 3 : 2);
            const char* end = static_cast<const char*>(std::memchr(from, ';', static_cast<std::size_t>(m_end - from)));
            if (!end) return false;
            for (const char* q = end - 1; *q != (hexadecimal ? 'x' : '#'); --q) {
                const char c = *q;
                const bool digit =
                    (c >= '0' && c <= '9') || (hexadecimal && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
                if (!digit) return false;
            }
            m_p = end + 1;
            return true;
        }
        for (const char* named : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
            if (startsWith(named)) {
                m_p += std::strlen(named);
                return true;
            }
        }
        ++m_p;
        return true;
    }

    // A name: a letter, '_' or any byte from 127 on, then those, digits, '-', '.' and ':'.
    bool readName() {
        if (m_p == m_end || !nameStart(*m_p)) return false;
        while (m_p != m_end &&
               (nameStart(*m_p) || (*m_p >= '0' && *m_p <= '9') || *m_p == '-' || *m_p == '.' || *m_p == ':'))
            ++m_p;
        return true;
    }

    static bool nameStart(char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 127 || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_';
    }

    static bool whiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

    void skipWhiteSpace() {
        while (m_p != m_end) {
            if (m_utf8 && (startsWith("\xEF\xBB\xBF") || startsWith("\xEF\xBF\xBE") || startsWith("\xEF\xBF\xBF"))) {
                m_p += 3;
            } else if (whiteSpace(*m_p)) {
                ++m_p;
            } else {
                return;
            }
        }
    }

    // Past the first `mark` that starts `from` bytes on (after the opening mark, which the
    // closing one must not overlap), or to the end.
    void skipPast(std::size_t from, std::string_view mark) {
        const std::string_view rest(m_p, static_cast<std::size_t>(m_end - m_p));
        const std::size_t found = rest.find(mark, std::min(from, rest.size()));
        m_p = found == std::string_view::npos ? m_end : m_p + found + mark.size();
    }

    bool startsWith(std::string_view tag, bool ignoreCase = false) const {
        if (static_cast<std::size_t>(m_end - m_p) < tag.size()) return false;
        for (std::size_t i = 0; i < tag.size(); ++i) {
            char c = m_p[i];
            if (ignoreCase && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != tag[i]) return false;
        }
        return true;
    }

    // The byte `offset` places on, NUL past the end.
    char at(std::size_t offset) const { return static_cast<std::size_t>(m_end - m_p) > offset ? m_p[offset] : '\0'; }

    bool stopped() const { return m_p == m_end || m_found.depth > m_deepest || m_found.attributes > m_mostAttributes; }

    const char* m_p;
    const char* m_end;
    std::size_t m_deepest;
    std::size_t m_mostAttributes;
    bool m_utf8 = false;
    bool m_undecided = true;
    std::size_t m_depth = 0;  // elements open here
    FXmlDemands m_found;
};

}  // namespace

FXmlDemands measureXml(std::string_view text, std::size_t deepest, std::size_t mostAttributes) {
    return Walk(text, deepest, mostAttributes).run();
}
