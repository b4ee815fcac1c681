#include "Utilities/FString.h"

#include "Utilities/FDebug.h"

#include <charconv>
#include <climits>
#include <cuchar>
#include <cstring>
#include <sstream>

namespace {

// Result of one decoding run: empty error text on success. `byte` is the offending byte, or
// -1 for the error that names none.
struct DecodeError {
    const char* text = nullptr;
    int byte = -1;
};

// The two-pass strict decoder. With `replace`, malformed sequences become U+FFFD and decoding
// goes on; otherwise the first error stops it.
DecodeError decode(std::string_view in, FString& out, bool replace) {
    out.clear();
    // Pass 1: count characters so the result is reserved once.
    std::size_t count = 0;
    for (std::size_t i = 0; i < in.size();) {
        const unsigned char b = static_cast<unsigned char>(in[i]);
        std::size_t len = 1;
        if (b < 0x80) {
            len = 1;
        } else if (b >= 0xC0 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
        } else if (!replace) {
            if (b <= 0xBF) return {"UTF-8: !UTF8-char : UTF8-tail (", b};
            if (b <= 0xF4) return {"UTF8-4 (", b};
            return {"UTF-8 (", b};
        }
        ++count;
        i += len;
    }
    out.reserve(count);

    // Pass 2: decode with the count of continuation bytes still expected.
    int pending = 0;
    unsigned acc = 0;
    unsigned char lead = 0;
    auto fail = [&](const char* text, int byte) -> bool {
        if (!replace) return true;
        (void)text;
        (void)byte;
        out.push_back(u'\uFFFD');
        pending = 0;
        return false;
    };
    for (std::size_t i = 0; i < in.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            if (pending > 0) {
                if (fail("UTF8-tail: UTF8-1 (", b)) return {"UTF8-tail: UTF8-1 (", b};
            }
            out.push_back(static_cast<char16_t>(b));
        } else if (b <= 0xBF) {
            if (pending == 0) {
                if (fail("UTF8-char: UTF8-tail (", b)) return {"UTF8-char: UTF8-tail (", b};
                continue;
            }
            if (pending == 2 && lead == 0xE0 && b < 0xA0) {
                if (fail("UTF-8: overlong (e0 ", b)) return {"UTF-8: overlong (e0 ", b};
                continue;
            }
            if (pending == 2 && lead == 0xED && b >= 0xA0) {
                if (fail("UTF-8: overlong (ed ", b)) return {"UTF-8: overlong (ed ", b};
                continue;
            }
            acc = acc * 64 + (b & 0x3F);
            if (--pending == 0) out.push_back(static_cast<char16_t>(acc));
        } else if (b <= 0xDF) {
            if (pending > 0) {
                if (fail("UTF8-tail: UTF8-2 (", b)) return {"UTF8-tail: UTF8-2 (", b};
            }
            if (b <= 0xC1) {
                if (fail("UTF-8: overlong (", b)) return {"UTF-8: overlong (", b};
                continue;
            }
            acc = b & 0x1F;
            pending = 1;
            lead = b;
        } else if (b <= 0xEF) {
            if (pending > 0) {
                if (fail("UTF8-tail: UTF8-3 (", b)) return {"UTF8-tail: UTF8-3 (", b};
            }
            acc = b & 0x0F;
            pending = 2;
            lead = b;
        } else if (b <= 0xF4) {
            if (fail("UTF8-4 (", b)) return {"UTF8-4 (", b};
        } else {
            if (fail("UTF-8: (", b)) return {"UTF-8: (", b};
        }
    }
    if (pending > 0) {
        if (!replace) return {"UTF-8: supplementalBytes", -1};
        out.push_back(u'\uFFFD');
    }
    return {};
}

std::string describe(const DecodeError& e) {
    std::string s = e.text;
    if (e.byte >= 0) s += std::to_string(e.byte) + ")";
    return s;
}

}  // namespace

FString FString::fromUtf8(std::string_view text) {
    FString out;
    DecodeError e = decode(text, out, false);
    if (e.text) {
        out.clear();
        F_RAISE(3, describe(e));
    }
    return out;
}

FString FString::fromUtf8(const char* text) { return fromUtf8(std::string_view(text ? text : "")); }

void FString::assignUtf8(FString& target, const char* text) { target = fromUtf8(text); }

bool FString::tryFromUtf8(std::string_view text, FString& target, std::string* error) {
    FString out;
    DecodeError e = decode(text, out, false);
    if (e.text) {
        target.clear();
        if (error) *error = describe(e);
        return false;
    }
    target = std::move(out);
    return true;
}

FString FString::fromUtf8Lenient(std::string_view text) {
    FString out;
    decode(text, out, true);
    return out;
}

FString FString::fromAscii(std::string_view text) {
    FString out;
    out.reserve(text.size());
    for (char c : text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

std::string FString::toUtf8() const {
    std::string out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) {
        unsigned cp = (*this)[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < size() && (*this)[i + 1] >= 0xDC00 && (*this)[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + ((*this)[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string FString::toAsciiString() const {
    std::string out;
    out.reserve(size());
    for (char16_t c : *this) out.push_back(c < 128 ? static_cast<char>(c) : '-');
    return out;
}

FSharedPtr<std::string> FString::toAscii(const FString& text) {
    // The narrow string comes from the game-object kind, its holder from the string kind.
    std::string* narrow = newOfKind<std::string>(FHeapRegistry::k_gameObjectKind, text.toAsciiString());
    if (!narrow) return {};
    constexpr int k_sharedStringHolderKind = 13;
    return FSharedPtr<std::string>::fromHolder(
        FSharedPtrHolder::create(narrow, &FSharedDeleters::destroyAndFree<std::string>, k_sharedStringHolderKind));
}

FSharedPtr<char> FString::toMultiByte(const FString& text) {
    std::string converted;
    converted.reserve(text.size() + 1);
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    for (char16_t unit : text) {
        const std::size_t n = std::c16rtomb(bytes, unit, &state);
        if (n == static_cast<std::size_t>(-1)) {
            converted.clear();
            break;
        }
        converted.append(bytes, n);
    }
    // Sized for what the conversion produced: a multibyte locale may need more than one byte
    // per code unit.
    char* buffer = static_cast<char*>(FHeapRegistry::allocate(converted.size() + 1));
    if (!buffer) return {};
    std::memcpy(buffer, converted.c_str(), converted.size() + 1);
    return wrapBuffer(buffer);
}

FString FString::concat(std::u16string_view a, std::u16string_view b) {
    FString out;
    out.reserve(a.size() + b.size() + 1);
    out.append(a);
    out.append(b);
    return out;
}

FString FString::replaceAll(std::u16string_view source, std::u16string_view pattern, std::u16string_view replacement) {
    if (pattern.empty()) return FString(std::u16string(source));
    FString out;
    out.reserve(source.size());
    std::size_t from = 0;
    for (std::size_t at = source.find(pattern); at != std::u16string_view::npos; at = source.find(pattern, from)) {
        out.append(source.substr(from, at - from));
        out.append(replacement);
        from = at + pattern.size();
    }
    out.append(source.substr(from));
    return out;
}

FString FString::replaceEach(std::u16string_view text, const std::vector<std::pair<FString, FString>>& pairs) {
    FString out{std::u16string(text)};
    for (const auto& [pattern, replacement] : pairs) out = replaceAll(out, pattern, replacement);
    return out;
}

int FString::find(std::u16string_view text, std::u16string_view pattern, int start) {
    if (start < 0 || static_cast<std::size_t>(start) > text.size()) return -1;
    const std::size_t at = text.find(pattern, static_cast<std::size_t>(start));
    return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

int FString::findRange(std::u16string_view text, int start, const char16_t* units, int count) {
    if (start < 0 || count < 0 || static_cast<std::size_t>(start) >= text.size() ||
        static_cast<std::size_t>(start) + static_cast<std::size_t>(count) > text.size())
        return -1;
    if (count > 0 && !units) return -1;
    return find(text, std::u16string_view(units, static_cast<std::size_t>(count)), start);
}

FStringVector* FString::split(std::u16string_view text, char16_t separator, bool keepRest, std::vector<int>* starts) {
    FStringVector* pieces = newOfKind<FStringVector>(FHeapRegistry::k_defaultKind);
    if (!pieces) return nullptr;
    auto add = [&](std::size_t from, std::size_t to) {
        pieces->emplace_back(std::u16string(text.substr(from, to - from)));
        if (starts) starts->push_back(static_cast<int>(from));
    };
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != separator) continue;
        add(start, i);
        start = i + 1;
        if (keepRest) break;
    }
    if (start < text.size()) add(start, text.size());
    return pieces;
}

void deleteStringVector(FStringVector* vector) { deleteOfKind(vector); }

FSharedPtr<FString> makeSharedString(std::u16string_view text) { return makeSharedPtr<FString>(std::u16string(text)); }

FStringFormatter& FStringFormatter::operator<<(std::u16string_view text) {
    if (!m_closed) m_text.append(text);
    return *this;
}

FStringFormatter& FStringFormatter::operator<<(std::string_view text) {
    if (!m_closed) {
        for (char c : text) m_text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    return *this;
}

namespace {

template <class Number>
std::string_view formatNumber(char (&buffer)[32], Number value) {
    std::to_chars_result r;
    if constexpr (std::is_floating_point_v<Number>)
        r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    else r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string_view(buffer, static_cast<std::size_t>(r.ptr - buffer));
}

}  // namespace

FStringFormatter& FStringFormatter::operator<<(long long value) {
    char buffer[32];
    return *this << formatNumber(buffer, value);
}

FStringFormatter& FStringFormatter::operator<<(unsigned long long value) {
    char buffer[32];
    return *this << formatNumber(buffer, value);
}

FStringFormatter& FStringFormatter::operator<<(double value) {
    char buffer[32];
    return *this << formatNumber(buffer, value);
}

void FStringFormatter::assignAndClose() {
    if (m_closed) return;
    m_target.assign(m_text);
    m_closed = true;
    std::u16string().swap(m_text);
}

void FStringFormatter::appendAndClose() {
    if (m_closed) return;
    m_target.append(m_text);
    m_closed = true;
    std::u16string().swap(m_text);
}

int stringToInt(const char* text) {
    std::istringstream in(text ? text : "");
    int value = 0;
    in >> value;
    return in.fail() ? 0 : value;
}

FString fileExtensionOf(const FString& name) {
    const std::size_t dot = name.rfind(u'.');
    return dot == FString::npos ? FString() : FString(name.substr(dot));
}
