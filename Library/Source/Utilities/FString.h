// FString: the engine's text type, UTF-16 code units (basic multilingual plane only).
// Text enters as UTF-8 through a strict validating decoder. Any thread may use a string it
// owns; strings are shared between threads only through immutable shared strings.
#pragma once

#include "Utilities/FSharedPtr.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class FString;
using FStringVector = std::vector<FString>;

class FString : public std::u16string {
public:
    using std::u16string::u16string;
    FString() = default;
    FString(const std::u16string& s) : std::u16string(s) {}
    FString(std::u16string&& s) noexcept : std::u16string(std::move(s)) {}

    // Strict decoder for the program's own data: malformed UTF-8 raises the engine error
    // (message 3 and the decoder's text) and the construction unwinds.
    static FString fromUtf8(const char* text);
    static FString fromUtf8(std::string_view text);
    static void assignUtf8(FString& target, const char* text);

    // For data from the user's files or the network: the same validation, but a malformed
    // input fails (returns false and leaves target empty) instead of raising. On failure
    // `error` (when given) receives the decoder's text.
    static bool tryFromUtf8(std::string_view text, FString& target, std::string* error = nullptr);
    // Decodes with replacement: every malformed sequence becomes U+FFFD.
    static FString fromUtf8Lenient(std::string_view text);

    // Plain ASCII (or Latin-1 byte) text widened unit for unit.
    static FString fromAscii(std::string_view text);

    // UTF-8 encoding of the code units (lone surrogates become U+FFFD).
    std::string toUtf8() const;
    // One character per code unit: below 128 copied, others '-'.
    std::string toAsciiString() const;

    // The same as a new shared narrow string.
    static FSharedPtr<std::string> toAscii(const FString& text);
    // Multibyte text in the current locale, as a shared NUL-terminated buffer. A code unit the
    // locale cannot express gives an empty text.
    static FSharedPtr<char> toMultiByte(const FString& text);

    static FString concat(std::u16string_view a, std::u16string_view b);
    // Every occurrence of pattern, found left to right without overlap, replaced; the search
    // restarts right after each replaced occurrence. An empty pattern changes nothing.
    static FString replaceAll(std::u16string_view source, std::u16string_view pattern, std::u16string_view replacement);
    // replaceAll once per (pattern, replacement) pair in list order; later pairs see the
    // result of earlier ones.
    static FString replaceEach(std::u16string_view text, const std::vector<std::pair<FString, FString>>& pairs);

    // The string's own search members stay visible next to the engine's static ones.
    using std::u16string::find;
    // Index of the first occurrence of pattern at or after start; -1 when there is none or
    // start lies outside the text.
    static int find(std::u16string_view text, std::u16string_view pattern, int start);
    // Index of the first occurrence of the run units[0..count) at or after start; -1 when start
    // is not below the text's length, start + count exceeds it, or the run does not occur.
    static int findRange(std::u16string_view text, int start, const char16_t* units, int count);

    // The pieces between separators, in order: empty pieces between separators and before a
    // leading one are kept, a trailing separator adds none, an empty text gives none. With
    // keepRest, the text after the first separator is the second and last piece. Each piece's
    // start index is appended to starts when given. Free the vector with deleteStringVector.
    static FStringVector* split(std::u16string_view text, char16_t separator, bool keepRest = false,
                                std::vector<int>* starts = nullptr);
};

void deleteStringVector(FStringVector* vector);

// A copy of the text as a new shared string.
FSharedPtr<FString> makeSharedString(std::u16string_view text);

// A scoped formatter: code writes into it and one of the two close operations delivers the
// text to the target. Integers are written in decimal ('-' for negatives, no grouping),
// floating-point values as a default-formatted stream writes them, narrow text unit for unit.
// Closing twice, or writing after closing, does nothing.
class FStringFormatter {
public:
    explicit FStringFormatter(FString& target) : m_target(target) {}
    FStringFormatter(const FStringFormatter&) = delete;
    FStringFormatter& operator=(const FStringFormatter&) = delete;

    FStringFormatter& operator<<(std::u16string_view text);
    FStringFormatter& operator<<(const char16_t* text) { return *this << std::u16string_view(text ? text : u""); }
    FStringFormatter& operator<<(const FString& text) { return *this << std::u16string_view(text); }
    FStringFormatter& operator<<(std::string_view text);
    FStringFormatter& operator<<(const char* text) { return *this << std::string_view(text ? text : ""); }
    FStringFormatter& operator<<(char16_t c) { return *this << std::u16string_view(&c, 1); }
    FStringFormatter& operator<<(char c) { return *this << std::string_view(&c, 1); }
    FStringFormatter& operator<<(long long value);
    FStringFormatter& operator<<(unsigned long long value);
    FStringFormatter& operator<<(int value) { return *this << static_cast<long long>(value); }
    FStringFormatter& operator<<(long value) { return *this << static_cast<long long>(value); }
    FStringFormatter& operator<<(unsigned value) { return *this << static_cast<unsigned long long>(value); }
    FStringFormatter& operator<<(unsigned long value) { return *this << static_cast<unsigned long long>(value); }
    FStringFormatter& operator<<(double value);

    void assignAndClose();
    void appendAndClose();

private:
    FString& m_target;
    std::u16string m_text;
    bool m_closed = false;
};

// Decimal reader: leading blanks, optional sign, digits; 0 when nothing could be read.
int stringToInt(const char* text);

// The extension of a file name from its last dot on (".theora"); empty when it has no dot.
FString fileExtensionOf(const FString& name);
