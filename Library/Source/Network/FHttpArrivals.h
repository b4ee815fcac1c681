// FHttpArrivals: the bytes of one HTTP answer as they arrive on a stream connection, read into
// its parts: the header up to its blank line, then the body by its Content-Length, in chunks
// ("Transfer-Encoding: chunked"), or up to the peer's close. Bytes are used as soon as they are
// here, however the server's writes fall into receives, and nothing is waited for once the part
// asked for is whole: a server that keeps its connection open after the answer is not waited on.
// Every wait comes out of the one budget the reader is given. One thread (the exchange's).
#pragma once

#include "Network/FSmartRawConnection.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class FHttpArrivals {
public:
    // How a read ended: whole; no more bytes in time (the budget spent, or the peer closed before
    // the part was whole); a bound passed (the header's, a trailer's or the body's size cap); a
    // chunk that breaks the chunked framing.
    enum Ending : std::int32_t { k_whole = 0, k_timeOut = 1, k_refused = 2, k_damaged = 3 };
    // Takes body bytes in order; false when they would pass the body's cap.
    using Deliver = std::function<bool(std::string_view bytes)>;

    // `budget` (ms) is lowered by the time every wait takes.
    FHttpArrivals(FSmartRawConnection& connection, std::int32_t& budget) : m_connection(connection), m_budget(budget) {}

    // The header text up to its blank line (CR LF CR LF, left out); refused when the header with
    // its blank line is longer than `cap`.
    Ending header(std::string& text, std::size_t cap);
    // Exactly `length` body bytes; bytes after them are left unread.
    Ending body(std::int64_t length, const Deliver& deliver);
    // Every byte up to the peer's close.
    Ending bodyToClose(const Deliver& deliver);
    // A chunked body: each chunk's size line (hexadecimal, extensions after ";" ignored, CR LF
    // or a lone LF as line end), its data and its line end, up to the last chunk (size 0), then
    // the trailer fields (read and dropped) up to their blank line. A chunk size over what is left
    // of `cap` and trailers longer than `trailerCap` are refused; a size line that is no
    // hexadecimal number or runs over 1024 bytes, and data longer than its size, are damaged,
    // `fault` saying which.
    Ending chunkedBody(std::int64_t cap, std::size_t trailerCap, const Deliver& deliver, const char*& fault);

    // Received bytes not used yet.
    std::string_view pending() const { return std::string_view(m_bytes).substr(m_at); }

private:
    // Waits for bytes and keeps all that came; false when none will come in time (the peer
    // closed or the budget is spent).
    bool more();
    void use(std::size_t count) { m_at += count; }
    // The next line without its line end (CR LF or LF); damaged when more than `limit` bytes come
    // before it.
    Ending line(std::string& text, std::size_t limit);

    FSmartRawConnection& m_connection;
    std::int32_t& m_budget;
    std::string m_bytes;
    std::size_t m_at = 0;
};
