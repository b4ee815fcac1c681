#include "Network/FHttpArrivals.h"

#include <algorithm>

namespace {

// Longest chunk size line.
constexpr std::size_t k_lineCap = 1024;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool FHttpArrivals::more() {
    // Bytes already used are dropped first: what is kept is at most one unread part.
    m_bytes.erase(0, m_at);
    m_at = 0;
    const bool came = m_budget > 0 && m_connection.fill(1, m_budget);
    // After a close, what came before it still counts.
    const std::string bytes = m_connection.take(true);
    m_bytes += bytes;
    return came || !bytes.empty();
}

FHttpArrivals::Ending FHttpArrivals::header(std::string& text, std::size_t cap) {
    // Each pass looks only at what came since the last one (and the three bytes before it, where
    // a blank line may have begun), so a header that trickles in is not searched again and again.
    for (std::size_t searched = 0;;) {
        const std::string_view bytes = pending();
        const std::size_t end = bytes.find("\r\n\r\n", searched);
        if (end != std::string_view::npos) {
            if (end + 4 > cap) return k_refused;
            text.assign(bytes.substr(0, end));
            use(end + 4);
            return k_whole;
        }
        if (bytes.size() >= cap) return k_refused;
        searched = bytes.size() < 3 ? 0 : bytes.size() - 3;
        if (!more()) return k_timeOut;
    }
}

FHttpArrivals::Ending FHttpArrivals::body(std::int64_t length, const Deliver& deliver) {
    for (std::int64_t left = length; left > 0;) {
        if (pending().empty() && !more()) return k_timeOut;
        const std::string_view bytes =
            pending().substr(0, static_cast<std::size_t>(std::min<std::int64_t>(left, pending().size())));
        if (!deliver(bytes)) return k_refused;
        use(bytes.size());
        left -= static_cast<std::int64_t>(bytes.size());
    }
    return k_whole;
}

FHttpArrivals::Ending FHttpArrivals::bodyToClose(const Deliver& deliver) {
    for (;;) {
        if (!pending().empty() && !deliver(pending())) return k_refused;
        use(pending().size());
        if (!more()) return m_connection.peerClosed() ? k_whole : k_timeOut;
    }
}

FHttpArrivals::Ending FHttpArrivals::line(std::string& text, std::size_t limit) {
    for (std::size_t searched = 0;;) {
        const std::string_view bytes = pending();
        const std::size_t end = bytes.find('\n', searched);
        if (end != std::string_view::npos && end <= limit) {
            text.assign(bytes.substr(0, end > 0 && bytes[end - 1] == '\r' ? end - 1 : end));
            use(end + 1);
            return k_whole;
        }
        if (bytes.size() > limit) return k_damaged;
        searched = bytes.size();
        if (!more()) return k_timeOut;
    }
}

FHttpArrivals::Ending FHttpArrivals::chunkedBody(std::int64_t cap, std::size_t trailerCap, const Deliver& deliver,
                                                 const char*& fault) {
    std::string text;
    std::int64_t room = cap;
    for (;;) {
        Ending got = line(text, k_lineCap);
        if (got == k_damaged) fault = "a chunk size line over 1024 bytes";
        if (got != k_whole) return got;
        std::size_t at = 0;
        std::int64_t size = 0;
        for (int digit; at < text.size() && (digit = hexDigit(text[at])) >= 0; ++at) {
            if (size <= room) size = size * 16 + digit;  // past the room it only has to stay past it
        }
        const std::size_t digits = at;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        if (digits == 0 || (at < text.size() && text[at] != ';')) {
            fault = "a chunk size that is no hexadecimal number";
            return k_damaged;
        }
        if (size > room) return k_refused;
        if (size == 0) break;
        got = body(size, deliver);
        if (got != k_whole) return got;
        room -= size;
        // The data's line end: nothing else may stand between it and the next size line.
        got = line(text, 1);
        if (got == k_whole && !text.empty()) got = k_damaged;
        if (got == k_damaged) fault = "chunk data longer than its size";
        if (got != k_whole) return got;
    }
    // The trailer fields: read to their blank line within their cap, and dropped.
    for (std::size_t trailer = 0;;) {
        const Ending got = line(text, trailerCap - trailer);
        if (got == k_damaged) return k_refused;
        if (got != k_whole) return got;
        if (text.empty()) return k_whole;
        trailer += text.size() + 2;
        if (trailer >= trailerCap) return k_refused;
    }
}
