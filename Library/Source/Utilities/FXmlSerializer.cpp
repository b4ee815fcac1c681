#include "Utilities/FXmlSerializer.h"

#include "Utilities/FDebug.h"
#include "Utilities/FXmlSerializerDepth.h"
#include "Utilities/FLog.h"
#include "Utilities/FMemory.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <locale>
#include <new>
#include <sstream>

namespace {

// Far more than any document the game reads or writes: its deepest nest a dozen levels (an
// answer's list of avatars, their items, their palettes and resources), and every element carries
// at most its "count".
constexpr std::size_t k_deepestNesting = 256;
constexpr std::size_t k_mostAttributes = 64;

// Lookups compare a section's first children in order (a record's fields); one that passes this
// many makes the section an index of all of them (a list's elements).
constexpr std::size_t k_scannedChildren = 32;

// Numbers are written the way a default output stream formats them (doubles with 6
// significant digits) and read back the way a default input stream extracts them.
template <class T>
std::string formatNumber(const T& value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// Extracts a leading number; false (value unchanged) when none could be extracted.
template <class T>
bool extractNumber(const char* text, T& value) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T read{};
    in >> read;
    if (in.fail()) return false;
    value = read;
    return true;
}

// `text` without the white space at its ends and with each run of it inside made one blank.
std::string condensed(const char* text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::string out;
    bool gap = false;
    for (const char* p = text; *p; ++p) {
        if (blank(*p)) {
            gap = !out.empty();
        } else {
            if (gap) out += ' ';
            gap = false;
            out += *p;
        }
    }
    return out;
}

// A copy in the engine heap, which the reader's caller frees.
char* copyChars(const char* text) {
    if (!text) return nullptr;
    const std::size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(FHeapRegistry::allocate(length + 1));
    if (!copy) throw std::bad_alloc();
    std::memcpy(copy, text, length + 1);
    return copy;
}

}  // namespace

std::unique_ptr<FXmlSerializer> FXmlSerializer::createReader(std::streambuf* in) {
    if (!in) {
        F_LOG(Warn) << "XML: no stream to read";
        return nullptr;
    }
    return parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "the stream");
}

std::unique_ptr<FXmlSerializer> FXmlSerializer::createReader(const FSharedPtr<FInStreambuf>& in) {
    return createReader(FAsyncResult::wait(in));
}

std::unique_ptr<FXmlSerializer> FXmlSerializer::parse(std::string text, const std::string& source) {
    // The parser ends the text at its first NUL, but reads a multi-byte character of a UTF-8
    // document whole, and so would step over a NUL behind a lead byte and read on (or past the
    // end): the text ends at its first NUL, with NULs enough behind it for the longest step.
    text.resize(std::min(text.size(), text.find('\0')));
    // Refused before the parser sees it: a document nested deeper than the parser's calls can go,
    // or whose attributes it would take minutes or hours to file (see FXmlSerializerDepth.h).
    const FXmlDemands demands = measureXml(text, k_deepestNesting, k_mostAttributes);
    if (demands.depth > k_deepestNesting || demands.attributes > k_mostAttributes) {
        F_LOG(Warn) << "XML: " << source << " does not parse: "
                    << (demands.depth > k_deepestNesting ? "its elements nest deeper than "
                                                         : "an element has more attributes than ")
                    << (demands.depth > k_deepestNesting ? k_deepestNesting : k_mostAttributes);
        return nullptr;
    }
    text.append(4, '\0');
    // The document keeps every value's white space: a value reads back exactly as it was written,
    // its leading, trailing and doubled blanks its own (a profile named "A  B" is not "A B").
    // Readers of documents from outside condense it as they read (condenseWhiteSpace). The
    // parser's switch is process-wide; this is its only user, which sets it once, before its
    // first parse, and never changes it.
    [[maybe_unused]] static const bool keepWhiteSpace = (TiXmlBase::SetCondenseWhiteSpace(false), true);
    auto document = std::make_unique<TiXmlDocument>();
    document->Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (document->Error()) {
        F_LOG(Warn) << "XML: " << source << " does not parse: " << document->ErrorDesc() << " (line "
                    << document->ErrorRow() << ", column " << document->ErrorCol() << ")";
        return nullptr;
    }
    if (!document->FirstChildElement("root")) {
        F_LOG(Warn) << "XML: " << source << " has no element \"root\"";
        return nullptr;
    }
    return std::unique_ptr<FXmlSerializer>(new FXmlSerializer(std::move(document)));
}

FXmlSerializer::FXmlSerializer(std::unique_ptr<TiXmlDocument> document) : m_document(std::move(document)) {
    m_reading = 1;
    enterSection("root");
}

FXmlSerializer::FXmlSerializer(std::streambuf* out) : m_document(std::make_unique<TiXmlDocument>()), m_outStream(out) {
    m_reading = 0;
    enterSection("root");
}

FXmlSerializer::FXmlSerializer(const FSharedPtr<FOutStreambuf>& out)
    : FXmlSerializer(static_cast<std::streambuf*>(FAsyncResult::wait(out))) {
    m_outStreamResult = out;
}

FXmlSerializer::~FXmlSerializer() {
    if (m_reading != 0 || !m_outStream) return;
    try {
        const std::string text = print();
        m_outStream->sputn(text.data(), static_cast<std::streamsize>(text.size()));
        m_outStream->pubsync();
    } catch (...) {
        // Raised through the engine's error path, which has reported it.
    }
}

std::string FXmlSerializer::print() const {
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    m_document->Accept(&printer);
    return printer.Str();
}

TiXmlNode* FXmlSerializer::currentNode() const {
    return m_sectionStack.empty() ? static_cast<TiXmlNode*>(m_document.get()) : m_sectionStack.back();
}

TiXmlElement* FXmlSerializer::childElement(TiXmlNode& parent, const char* name) {
    // A writer's sections change as it writes: they are only ever searched in order.
    if (m_reading != 1) return parent.FirstChildElement(name);
    auto indexed = m_childIndexes.find(&parent);
    if (indexed == m_childIndexes.end()) {
        // The first few children are compared in order; past them the section gets its index.
        TiXmlElement* child = parent.FirstChildElement();
        for (std::size_t compared = 0; child && compared < k_scannedChildren; ++compared) {
            ++m_elementsCompared;
            if (std::strcmp(child->Value(), name) == 0) return child;
            child = child->NextSiblingElement();
        }
        if (!child) return nullptr;
        auto& index = m_childIndexes[&parent];
        for (child = parent.FirstChildElement(); child; child = child->NextSiblingElement()) {
            ++m_elementsCompared;
            index.emplace(child->ValueStr(), child);  // the first of each name
        }
        indexed = m_childIndexes.find(&parent);
    }
    ++m_elementsCompared;
    const auto found = indexed->second.find(name);
    return found == indexed->second.end() ? nullptr : found->second;
}

void FXmlSerializer::enterSection(const char* name) {
    TiXmlNode* current = currentNode();
    TiXmlElement* element = nullptr;
    if (m_reading == 1) {
        element = childElement(*current, name);
        if (!element && m_tolerant) {
            m_complete = false;
            if (!m_placeholder) m_placeholder = std::make_unique<TiXmlElement>("");
            element = m_placeholder.get();
        }
        if (!element) raiseError(beginError(F_SOURCE_TAG) << "Could not go in section " << name);
    } else {
        // The element just appended, not the first of that name: a key written twice would
        // otherwise pour both values into the first element (two texts that read back as one).
        element = current->LinkEndChild(new TiXmlElement(name))->ToElement();
    }
    m_sectionStack.push_back(element);
}

void FXmlSerializer::leaveSection() {
    // The "root" section opened by the constructor stays open.
    if (m_sectionStack.size() > 1) m_sectionStack.pop_back();
}

bool FXmlSerializer::hasSection(const char* name) { return childElement(*currentNode(), name) != nullptr; }

// ---- writing

void FXmlSerializer::writeText(const char* name, const std::string& text) {
    enterSection(name);
    m_sectionStack.back()->LinkEndChild(new TiXmlText(text));
    leaveSection();
}

void FXmlSerializer::writeBoolDef(const char* name, const bool& value, const bool& def) {
    if (value != def) writeBool(name, value);
}
void FXmlSerializer::writeBool(const char* name, const bool& value) { writeText(name, value ? "true" : "false"); }

void FXmlSerializer::writeUIntDef(const char* name, const std::uint32_t& value, const std::uint32_t& def) {
    if (value != def) writeUInt(name, value);
}
void FXmlSerializer::writeUInt(const char* name, const std::uint32_t& value) { writeText(name, formatNumber(value)); }

void FXmlSerializer::writeIntDef(const char* name, const std::int32_t& value, const std::int32_t& def) {
    if (value != def) writeInt(name, value);
}
void FXmlSerializer::writeInt(const char* name, const std::int32_t& value) { writeText(name, formatNumber(value)); }

void FXmlSerializer::writeDoubleDef(const char* name, const double& value, const double& def) {
    if (value != def) writeDouble(name, value);
}
void FXmlSerializer::writeDouble(const char* name, const double& value) { writeText(name, formatNumber(value)); }

void FXmlSerializer::writeCharsDef(const char* name, const char* const& value, const char* const& def) {
    if (value != def) writeChars(name, value);
}
void FXmlSerializer::writeChars(const char* name, const char* const& value) { writeText(name, value ? value : ""); }

void FXmlSerializer::writeStringDef(const char* name, const FString& value, const FString& def) {
    if (value != def) writeString(name, value);
}
// UTF-8, not ASCII with "-" for every other character: names and paths the player types keep
// their letters when saved and read back.
void FXmlSerializer::writeString(const char* name, const FString& value) { writeText(name, value.toUtf8()); }

// ---- reading

const char* FXmlSerializer::readText(const char* name) {
    enterSection(name);
    const TiXmlNode* child = m_sectionStack.back()->FirstChild();
    const char* text = nullptr;
    if (!child) {
        text = "";  // an empty value prints as an element without children
    } else if (const TiXmlText* value = child->ToText()) {
        text = value->Value();
        if (m_condense && !value->CDATA()) {
            m_condensed = condensed(text);
            text = m_condensed.c_str();
        }
    }
    leaveSection();
    return text;
}

const char* FXmlSerializer::requiredText(const char* name) {
    const char* text = readText(name);
    if (text && *text) return text;
    if (m_tolerant) {
        m_complete = false;
        return nullptr;
    }
    raiseError(beginError(F_SOURCE_TAG) << "No text");
}

template <class T>
void FXmlSerializer::readNumber(const char* name, T& value) {
    if (const char* text = requiredText(name)) m_ok = extractNumber(text, value);
}

template <class T>
void FXmlSerializer::readNumberDef(const char* name, T& value, const T& def) {
    if (hasSection(name)) {
        readNumber(name, value);
    } else {
        m_ok = extractNumber(formatNumber(def).c_str(), value);
    }
}

void FXmlSerializer::readBoolDef(const char* name, bool& value, const bool& def) {
    hasSection(name) ? readBool(name, value) : void(value = def);
}
void FXmlSerializer::readBool(const char* name, bool& value) {
    const char* text = requiredText(name);
    if (text) value = std::strcmp(text, "true") == 0 || std::strcmp(text, "1") == 0;
}

void FXmlSerializer::readUIntDef(const char* name, std::uint32_t& value, const std::uint32_t& def) {
    readNumberDef(name, value, def);
}
void FXmlSerializer::readUInt(const char* name, std::uint32_t& value) { readNumber(name, value); }

void FXmlSerializer::readIntDef(const char* name, std::int32_t& value, const std::int32_t& def) {
    readNumberDef(name, value, def);
}
void FXmlSerializer::readInt(const char* name, std::int32_t& value) { readNumber(name, value); }

void FXmlSerializer::readDoubleDef(const char* name, double& value, const double& def) {
    readNumberDef(name, value, def);
}
void FXmlSerializer::readDouble(const char* name, double& value) { readNumber(name, value); }

void FXmlSerializer::readCharsDef(const char* name, char*& value, const char* const& def) {
    hasSection(name) ? readChars(name, value) : void(value = copyChars(def));
}
// An element without a text is the empty string written (it prints as an opening tag directly
// followed by its closing tag, which parses back without a text), so it reads as "" rather than
// raising "No text": what was written reads back.
void FXmlSerializer::readChars(const char* name, char*& value) {
    const char* text = readText(name);
    if (!text && m_tolerant) {
        m_complete = false;
        text = "";
    }
    if (!text) raiseError(beginError(F_SOURCE_TAG) << "No text");
    value = copyChars(text);
}

void FXmlSerializer::readStringDef(const char* name, FString& value, const FString& def) {
    hasSection(name) ? readString(name, value) : void(value = def);
}
void FXmlSerializer::readString(const char* name, FString& value) {
    const char* text = readText(name);
    std::string error;
    FString decoded;
    if (FString::tryFromUtf8(text ? text : "", decoded, &error)) {
        value = std::move(decoded);
    } else {
        // Not text this program wrote: the value stays as it was and the record is rejected.
        F_LOG(Warn) << "XML: the value of " << name << " is not UTF-8: " << error;
        m_ok = false;
    }
}

// ---- sections

void FXmlSerializer::beginArray(const char* name, std::int32_t& count) {
    enterSection(name);
    TiXmlElement* element = m_sectionStack.back();
    if (m_reading == 1) {
        count = -1;
        if (element->Attribute("count")) {
            int stored = 0;
            if (element->QueryIntAttribute("count", &stored) != TIXML_SUCCESS) {
                if (m_tolerant) {
                    m_complete = false;
                    return;
                }
                raiseError(beginError(F_SOURCE_TAG) << "Invalid count");
            }
            count = stored;
        }
    } else if (count != -1) {
        element->SetAttribute("count", count);
    }
}

void FXmlSerializer::endArray(const char*) { leaveSection(); }
