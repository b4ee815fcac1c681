/*
 * Answers HTTP requests from handlers and files that a test registers. The server passes each raw
 * request to handle(), which parses it, recomputes its checksum, logs it and looks up a fault,
 * then leaves the answer to answerScript() or answerFile(). Handlers, files, faults and the log
 * share m_lock, which is held only to copy or change them and not while a handler runs. A fault
 * replaces the answer or alters it at one step; a delay is put on last, whatever the answer is.
 */
#include "Support/LoopbackWorldWebService.h"

#include <openssl/evp.h>

#include <cstdio>

namespace testsupport {

namespace {

std::string hex(const unsigned char* bytes, unsigned length) {
    std::string text;
    // Two digits and the terminating zero; %02x keeps a leading zero, so byte 0x0A gives "0a".
    char pair[3];
    for (unsigned i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

std::string digest(const EVP_MD* type, const std::string& bytes) {
    // Room for the longest digest; EVP_Digest sets length to the bytes written, 20 for SHA-1 and
    // 16 for MD5.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_Digest(bytes.data(), bytes.size(), out, &length, type, nullptr);
    return hex(out, length);
}

// -1 marks a character that is no hex digit, by which decode() leaves a stray % as plain text.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Three bytes reach up to 0xFFFF, the most a run in decode() can yield. Code 0x142 takes the
// two-byte branch and gives C5 82.
void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A percent-encoded value as UTF-8: a run of escapes that forms the UTF-8 form of a character
// above 255 is that character; every other escaped byte is a Latin-1 character.
std::string decode(const std::string& text) {
    std::vector<unsigned> bytes;  // 0x100 + byte for escapes, the character itself otherwise
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must be there, so "%4" at the end or "%zz" passes through as it stands.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            bytes.push_back(0x100 + static_cast<unsigned>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(static_cast<unsigned char>(text[i]));
        }
    }
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] < 0x100) {
            out += static_cast<char>(bytes[i]);
            continue;
        }
        const unsigned b0 = bytes[i] - 0x100;
        // Only an escaped byte can continue a run: an unescaped one is stored below 0x100 and
        // breaks it, as does the end of the text.
        const auto continuation = [&](std::size_t at) {
            return at < bytes.size() && bytes[at] >= 0x100 && ((bytes[at] - 0x100) & 0xC0) == 0x80;
        };
        if ((b0 & 0xE0) == 0xC0 && continuation(i + 1)) {
            const unsigned code = ((b0 & 0x1F) << 6) | ((bytes[i + 1] - 0x100) & 0x3F);
            // %C5%82 gives 0x142 and becomes that one character. %C3%A9 gives 0xE9, which Latin-1
            // holds, so the run is refused and C3 and A9 come out as two characters.
            if (code > 0xFF) {
                appendUtf8(out, code);
                i += 1;
                continue;
            }
        } else if ((b0 & 0xF0) == 0xE0 && continuation(i + 1) && continuation(i + 2)) {
            const unsigned code =
                ((b0 & 0x0F) << 12) | (((bytes[i + 1] - 0x100) & 0x3F) << 6) | ((bytes[i + 2] - 0x100) & 0x3F);
            // A code up to 0x7FF has a shorter form, so three bytes are not its UTF-8 form.
            // %E2%82%AC gives 0x20AC and is kept.
            if (code > 0x7FF) {
                appendUtf8(out, code);
                i += 2;
                continue;
            }
        }
        // A refused run moves on by one byte only, so the byte after it can still start a run of
        // its own.
        appendUtf8(out, b0);
    }
    return out;
}

// An announced size changes the header and not the body, which is how the truncated and
// wrong-length faults make the two disagree.
LoopbackHttpServer::Reply reply(const std::string& status, const std::string& body,
                                std::optional<std::size_t> announced = std::nullopt) {
    return LoopbackHttpServer::answer(
        status, "Content-Length: " + std::to_string(announced ? *announced : body.size()) + "\r\n", body);
}

}  // namespace

// The first match wins; a missing key and an empty value look the same to the caller.
std::string LoopbackWorldWebService::Request::parameter(const std::string& key) const {
    for (const auto& [name, value] : parameters)
        if (name == key) return value;
    return std::string();
}

// m_server is the last member in the class, so the salts, the lock and the maps exist before a
// request can reach handle().
LoopbackWorldWebService::LoopbackWorldWebService(std::string leadSalt, std::string trailSalt, std::string sessionId)
    : m_leadSalt(std::move(leadSalt)),
      m_trailSalt(std::move(trailSalt)),
      m_sessionId(std::move(sessionId)),
      m_server([this](const std::string& raw) { return handle(raw); }) {}

// The server's callback uses this object, so the server is stopped while the other members are
// still alive.
LoopbackWorldWebService::~LoopbackWorldWebService() { m_server.stop(); }

void LoopbackWorldWebService::setAnswer(const std::string& script, std::string elements) {
    // A fixed answer is stored as a handler that ignores its request, so setAnswer() and
    // setHandler() replace each other's entry for a script.
    setHandler(script, [elements = std::move(elements)](const Request&) { return elements; });
}

void LoopbackWorldWebService::setHandler(const std::string& script,
                                         std::function<std::string(const Request&)> handler) {
    std::lock_guard guard(m_lock);
    m_handlers[script] = std::move(handler);
}

void LoopbackWorldWebService::addFile(const std::string& path, std::string bytes) {
    std::lock_guard guard(m_lock);
    m_files[path] = std::move(bytes);
}

void LoopbackWorldWebService::injectFault(const std::string& scriptOrPath, Fault fault) {
    std::lock_guard guard(m_lock);
    // Fault has no default constructor, which rules out operator[]. A second fault for the same
    // key replaces the first.
    m_faults.insert_or_assign(scriptOrPath, std::move(fault));
}

void LoopbackWorldWebService::clearFaults() {
    std::lock_guard guard(m_lock);
    m_faults.clear();
}

std::vector<LoopbackWorldWebService::Request> LoopbackWorldWebService::log() const {
    std::lock_guard guard(m_lock);
    // A copy, so a test can walk it while further requests are being logged.
    return m_log;
}

void LoopbackWorldWebService::clearLog() {
    std::lock_guard guard(m_lock);
    m_log.clear();
}

std::vector<std::string> LoopbackWorldWebService::scripts() const {
    std::vector<std::string> names;
    // log() takes m_lock itself, and the mutex is not recursive, so this method must not hold it.
    for (const Request& request : log()) names.push_back(request.script.empty() ? request.path : request.script);
    return names;
}

std::string LoopbackWorldWebService::checksumOf(const std::string& leadSalt,
                                                const std::vector<std::string>& asciiValues,
                                                const std::string& trailSalt) {
    // Salts and values run together without separators: lead "a", values "1" and "-", trail "b"
    // hash the text "a1-b".
    std::string text = leadSalt;
    for (const std::string& value : asciiValues) text += value;
    return digest(EVP_sha1(), text + trailSalt);
}

std::string LoopbackWorldWebService::md5Hex(const std::string& bytes) { return digest(EVP_md5(), bytes); }

std::string LoopbackWorldWebService::checksumText(const std::string& decodedValue) {
    std::string text;
    for (unsigned char c : decodedValue) {
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if ((c & 0xC0) != 0x80) {
            text += '-';  // one per character: continuation bytes add nothing
        }
    }
    return text;
}

LoopbackHttpServer::Reply LoopbackWorldWebService::handle(const std::string& raw) {
    Request request;
    const std::size_t start = raw.find(' ');
    // Text without a space leaves method and path empty; it is still logged and then goes to
    // answerFile().
    const std::size_t end = start == std::string::npos ? std::string::npos : raw.find(' ', start + 1);
    const std::string target = start == std::string::npos
                                   ? std::string()
                                   : raw.substr(start + 1, end == std::string::npos ? end : end - start - 1);
    request.method = raw.substr(0, start == std::string::npos ? 0 : start);
    if (const std::size_t headerEnd = raw.find("\r\n\r\n"); headerEnd != std::string::npos) {
        request.body = raw.substr(headerEnd + 4);
        const std::string key = "\r\nContent-Type: ";
        // A match beyond headerEnd lies in the body and is ignored. If this header is the last
        // one, its value ends at the first half of the blank-line mark.
        if (const std::size_t at = raw.find(key); at != std::string::npos && at < headerEnd)
            request.contentType = raw.substr(at + key.size(), raw.find("\r\n", at + key.size()) - at - key.size());
    }
    const std::size_t mark = target.find('?');
    request.path = decode(target.substr(0, mark));
    if (mark != std::string::npos) request.rawQuery = target.substr(mark + 1);
    if (request.path.rfind("/cgi-bin/", 0) == 0 && request.path.size() > 13 &&
        request.path.compare(request.path.size() - 4, 4, ".cgi") == 0) {
        // "/cgi-bin/" has 9 characters and ".cgi" 4, so a path of 30 leaves a name of 17. The test
        // for more than 13 keeps the name from being empty.
        request.script = request.path.substr(9, request.path.size() - 13);
    }
    std::vector<std::string> values;
    std::size_t at = 0;
    // With <=, a trailing & still yields a last pair, with empty name and value, which clears
    // checksumLast. A bare ? gives one such pair too.
    while (mark != std::string::npos && at <= request.rawQuery.size()) {
        const std::size_t amp = request.rawQuery.find('&', at);
        const std::string pair = request.rawQuery.substr(at, amp == std::string::npos ? amp : amp - at);
        const std::size_t equals = pair.find('=');
        const std::string key = pair.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : decode(pair.substr(equals + 1));
        // Overwritten for each pair, so after the loop it speaks of the last one.
        request.checksumLast = key == "checksum";
        if (key == "checksum") {
            request.checksum = value;
        } else {
            request.parameters.emplace_back(key, value);
            // Values go into the checksum in the order sent; names are stored undecoded and take
            // no part in it.
            values.push_back(checksumText(value));
        }
        if (amp == std::string::npos) break;
        at = amp + 1;
    }
    request.checksumValid = request.checksumLast && request.checksum == checksumOf(m_leadSalt, values, m_trailSalt);

    std::optional<Fault> fault;
    {
        std::lock_guard guard(m_lock);
        // Logged before an answer is chosen, so refused and unknown requests show up as well.
        m_log.push_back(request);
        const auto found = m_faults.find(request.script.empty() ? request.path : request.script);
        if (found != m_faults.end()) fault = found->second;
    }
    LoopbackHttpServer::Reply answer =
        request.script.empty() ? answerFile(request, fault) : answerScript(request, fault);
    if (fault && fault->kind == Fault::k_delay) answer.delayMs = fault->value;
    return answer;
}

LoopbackHttpServer::Reply LoopbackWorldWebService::answerScript(const Request& request,
                                                                const std::optional<Fault>& fault) {
    // Copied out under the lock and called without it, so a handler may itself call log() or
    // setAnswer() on this service.
    std::function<std::string(const Request&)> handler;
    {
        std::lock_guard guard(m_lock);
        const auto found = m_handlers.find(request.script);
        if (found != m_handlers.end()) handler = found->second;
    }
    // Comes before the faults, so an unknown script stays a 404 whatever status is injected.
    if (!handler) return reply("404 Not Found", "no such script");
    if (fault && fault->kind == Fault::k_httpStatus) return reply(std::to_string(fault->value) + " Fault", "fault");

    int error = 0;
    std::string elements;
    // The first check that fails sets the number, and the handler is then not run, so the error
    // stands without elements. A request without parameters needs no checksum, and an absent or
    // empty sessionID passes.
    if (!request.parameters.empty() && !request.checksumValid) {
        error = k_badChecksum;
    } else if (!request.parameter("sessionID").empty() && request.parameter("sessionID") != m_sessionId) {
        error = k_badSession;
    } else if (fault && fault->kind == Fault::k_errorNumber) {
        error = fault->value;
    } else {
        elements = handler(request);
    }
    std::string errorText = std::to_string(error);
    std::string body;
    const bool missing = fault && fault->kind == Fault::k_missingElement;
    if (fault && fault->kind == Fault::k_nonNumeric) {
        if (fault->element == "error") errorText = "x1";
        const std::string open = "<" + fault->element + ">";
        // Finds the first such tag: with element "count", "<count>5</count>" becomes
        // "<count>x1</count>". An element that is not there changes nothing.
        const std::size_t place = elements.find(open);
        if (place != std::string::npos) {
            const std::size_t close = elements.find('<', place + open.size());
            elements.replace(place + open.size(), close - place - open.size(), "x1");
        }
    }
    if (missing && fault->element != "error" && fault->element != "root") {
        const std::string open = "<" + fault->element + ">", close = "</" + fault->element + ">";
        const std::size_t from = elements.find(open);
        // If the opening tag was not found, from is npos and this search fails too. Otherwise the
        // erase takes both tags and the text between them.
        const std::size_t to = elements.find(close, from);
        if (from != std::string::npos && to != std::string::npos) elements.erase(from, to + close.size() - from);
    }
    const std::string inner =
        (missing && fault->element == "error" ? "" : "<error>" + errorText + "</error>") + elements;
    // Leaving out the root renames it, so the answer still has one outer element around the same
    // content.
    body = missing && fault->element == "root" ? "<other>" + inner + "</other>" : "<root>" + inner + "</root>";
    if (fault && fault->kind == Fault::k_malformedXml) body = "<root><error>0</error><unclosed>";
    // A body of 40 bytes is sent as its first 20 with 40 announced.
    if (fault && fault->kind == Fault::k_truncated)
        return reply("200 OK", body.substr(0, body.size() / 2), body.size());
    if (fault && fault->kind == Fault::k_wrongLength)
        return reply("200 OK", body, static_cast<std::size_t>(fault->value));
    return reply("200 OK", body);
}

LoopbackHttpServer::Reply LoopbackWorldWebService::answerFile(const Request& request,
                                                              const std::optional<Fault>& fault) {
    std::optional<std::string> bytes;
    {
        std::lock_guard guard(m_lock);
        const auto found = m_files.find(request.path);
        if (found != m_files.end()) bytes = found->second;
    }
    // Tested before the missing file, so here the injected status wins even for a path that was
    // never added, unlike for scripts.
    if (fault && fault->kind == Fault::k_httpStatus) return reply(std::to_string(fault->value) + " Fault", "fault");
    if (!bytes) return reply("404 Not Found", "no such file");
    // Follows the 404 test, so replacement bytes are served only for a path that has a file.
    if (fault && fault->kind == Fault::k_wrongBytes) bytes = fault->element;
    if (fault && fault->kind == Fault::k_truncated)
        return reply("200 OK", bytes->substr(0, bytes->size() / 2), bytes->size());
    if (fault && fault->kind == Fault::k_wrongLength)
        return reply("200 OK", *bytes, static_cast<std::size_t>(fault->value));
    return reply("200 OK", *bytes);
}

}  // namespace testsupport
