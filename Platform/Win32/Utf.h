// The layer's one text codec: UTF-16 (what the engine's wide calls take), UTF-8 (what the OS
// takes) and the narrow text of the ANSI calls, plus the case folding names are compared with.
// Any thread; no state.
#pragma once

#include <string>
#include <string_view>

namespace win32::utf {

// UTF-16 to UTF-8. Lone surrogates U+DC80..U+DCFF stand for the raw bytes 0x80..0xFF of a
// name that is not valid UTF-8 (see fromUtf8); any other lone surrogate makes it fail.
bool toUtf8(std::u16string_view text, std::string& out);

// Zero-terminated UTF-16 text (null reads as empty) to UTF-8 for display: a lone surrogate
// becomes U+FFFD instead of failing.
std::string wideToUtf8(const char16_t* text);

// Appends the UTF-8 form of one code point.
void appendUtf8(std::string& out, char32_t c);

// UTF-8 to UTF-16. Each byte that is not part of a valid sequence becomes U+DC00 + byte, so
// every name the OS gives back converts to UTF-16 and back unchanged.
std::u16string fromUtf8(std::string_view text);

// Narrow text of the ANSI calls to UTF-8. Our ANSI code page is UTF-8; text that is not valid
// UTF-8 is taken as Latin-1 (one character per byte), which is what narrowed UTF-16 holds.
std::string narrowToUtf8(std::string_view text);

// Decodes the UTF-8 sequence at text[pos], advancing pos; an invalid byte yields 0xDC00 + byte.
char32_t decodeUtf8(std::string_view text, std::size_t& pos);

// Simple one-to-one case folding (to lower case) for Latin, Greek, Cyrillic and Armenian
// letters, the scripts of the languages the game ships in and their neighbours.
char32_t foldCase(char32_t c);

// A UTF-8 name with every letter folded (bytes of invalid sequences kept as they are).
std::string foldUtf8(std::string_view text);

// Compares two UTF-8 names without regard to case (bytes of invalid sequences compare as is).
bool equalsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace win32::utf
