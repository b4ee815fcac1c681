// FXmlSerializer: the serializer over an XML document whose top element is "root"; every key
// is a child element, values are its text, sections and arrays are elements holding their
// values ("count" attribute on arrays, elements "_0", "_1", ...). The printed form has no
// declaration and no white space. Strings are stored as UTF-8; a value reads back exactly as
// written, blanks included, unless the reader condenses white space (documents from outside).
//
// A reader holds the whole document from its construction on. A writer builds the document in
// memory and prints it into its stream when destroyed, or into a file with writeFile.
#pragma once

#include "Utilities/FInStreambuf.h"
#include "Utilities/FOutStreambuf.h"
#include "Utilities/FSerializer.h"
#include "Utilities/FSharedPtr.h"

#include <cstdint>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TiXmlDocument;
class TiXmlElement;
class TiXmlNode;

class FXmlSerializer : public FSerializer {
public:
    // A reader over everything `in` holds. Null (and a log line) when there is no stream, the
    // text does not parse or it has no "root": callers treat the data as absent.
    static std::unique_ptr<FXmlSerializer> createReader(std::streambuf* in);
    // The same over an engine stream result, once it is ready.
    static std::unique_ptr<FXmlSerializer> createReader(const FSharedPtr<FInStreambuf>& in);
    // A reader of a file; null when the file is missing or unreadable, and (logged) when it is
    // malformed or holds more than `most` bytes.
    static std::unique_ptr<FXmlSerializer> readFile(const FString& path, std::int64_t most = 0x7FFFFFFF);

    // A writer whose document is printed into `out` by the destructor (nothing when null).
    explicit FXmlSerializer(std::streambuf* out);
    // The same into an engine stream result, once it is ready; the writer keeps the stream until
    // it has printed.
    explicit FXmlSerializer(const FSharedPtr<FOutStreambuf>& out);
    // A writer prints its document here. A stream that refuses it (a size cap) reports the
    // engine error, which ends the run; the destructor itself does not throw.
    ~FXmlSerializer() override;

    // Reader: a missing element, a value without text or a "count" that is not a number no longer
    // raises; the read leaves its value as it was and m_complete turns false. For files the user
    // can change, which are then treated as absent rather than ending the run.
    void tolerateMissing() { m_tolerant = true; }
    // Reader: a value's text is read without the white space at its ends, each run of it inside
    // read as one blank (CDATA sections stay as they are), as an XML reader condenses it by
    // default. For documents from outside (a web service's answers): the line breaks and
    // indentation a server sets around a value are no part of it. Without it a value reads back
    // exactly as written (the game's own files: a name keeps its blanks).
    void condenseWhiteSpace() { m_condense = true; }

    // Reader: the elements its lookups have compared with a key so far. Each element is found
    // at once however many siblings it has, so reading a document compares a few times as many
    // elements as it holds, never their square (a list of n elements read in order: about n).
    std::uint64_t elementsCompared() const { return m_elementsCompared; }

    // Writer: the document as it would be printed now.
    std::string print() const;
    // Writer: prints the document into a temporary file beside `path` (its name + ".tmp"),
    // flushes it and renames it over `path`, so an interrupted save leaves the previous file
    // whole. False (logged) when the file could not be written; `path` is then unchanged.
    bool writeFile(const FString& path) const;

    void writeBoolDef(const char* name, const bool& value, const bool& def) override;
    void writeBool(const char* name, const bool& value) override;
    void writeUIntDef(const char* name, const std::uint32_t& value, const std::uint32_t& def) override;
    void writeUInt(const char* name, const std::uint32_t& value) override;
    void writeIntDef(const char* name, const std::int32_t& value, const std::int32_t& def) override;
    void writeInt(const char* name, const std::int32_t& value) override;
    void writeDoubleDef(const char* name, const double& value, const double& def) override;
    void writeDouble(const char* name, const double& value) override;
    void writeCharsDef(const char* name, const char* const& value, const char* const& def) override;
    void writeChars(const char* name, const char* const& value) override;
    void writeStringDef(const char* name, const FString& value, const FString& def) override;
    void writeString(const char* name, const FString& value) override;

    void readBoolDef(const char* name, bool& value, const bool& def) override;
    void readBool(const char* name, bool& value) override;
    void readUIntDef(const char* name, std::uint32_t& value, const std::uint32_t& def) override;
    void readUInt(const char* name, std::uint32_t& value) override;
    void readIntDef(const char* name, std::int32_t& value, const std::int32_t& def) override;
    void readInt(const char* name, std::int32_t& value) override;
    void readDoubleDef(const char* name, double& value, const double& def) override;
    void readDouble(const char* name, double& value) override;
    void readCharsDef(const char* name, char*& value, const char* const& def) override;
    void readChars(const char* name, char*& value) override;
    void readStringDef(const char* name, FString& value, const FString& def) override;
    void readString(const char* name, FString& value) override;

    void beginArray(const char* name, std::int32_t& count) override;
    void endArray(const char* name) override;

private:
    explicit FXmlSerializer(std::unique_ptr<TiXmlDocument> document);
    // A reader of `text`; `source` names it in the log line of a malformed document.
    static std::unique_ptr<FXmlSerializer> parse(std::string text, const std::string& source);

    TiXmlNode* currentNode() const;
    // Reading: the first child element of `parent` named `name`, null when there is none.
    TiXmlElement* childElement(TiXmlNode& parent, const char* name);
    // Writing appends a new element and enters it; reading enters the first element of that
    // name and raises "Could not go in section <name>" when there is none.
    void enterSection(const char* name);
    void leaveSection();
    bool hasSection(const char* name);

    void writeText(const char* name, const std::string& text);
    // The text of the value element `name` (condensed when asked); null when its first child is
    // not text. Valid until the next read.
    const char* readText(const char* name);
    const char* requiredText(const char* name);
    template <class T>
    void readNumber(const char* name, T& value);
    template <class T>
    void readNumberDef(const char* name, T& value, const T& def);

    std::unique_ptr<TiXmlDocument> m_document;
    // Stands in for a missing element while tolerating: empty, never changed.
    std::unique_ptr<TiXmlElement> m_placeholder;
    bool m_tolerant = false;
    bool m_condense = false;
    std::string m_condensed;  // the text readText answers while condensing
    std::vector<TiXmlElement*> m_sectionStack;
    // Reading: for each section with many children, the first child element of each name, made
    // in one pass over them the first time a lookup passes its first few.
    std::unordered_map<const TiXmlNode*, std::unordered_map<std::string_view, TiXmlElement*>> m_childIndexes;
    std::uint64_t m_elementsCompared = 0;
    std::streambuf* m_outStream = nullptr;
    FSharedPtr<FOutStreambuf> m_outStreamResult;
};
