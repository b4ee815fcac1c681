// A stream connection that plays a server's answer from memory, in receives of `piece` bytes,
// without a socket or a clock: each receive brings the next piece; when the bytes run out the
// peer closes, or, when it holds the connection, the wait for more spends the whole budget (as a
// server that keeps its connection open after the answer). The HTTP client's tests and its fuzz
// target read answers through it.
#pragma once

#include "Network/FSmartRawConnection.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace nettesting {

class ScriptedConnection : public FSmartRawConnection {
public:
    ScriptedConnection(std::string bytes, std::size_t piece, bool holds)
        : m_bytes(std::move(bytes)), m_piece(std::max<std::size_t>(piece, 1)), m_holds(holds) {}

    bool fill(std::int32_t minimum, std::int32_t& budget) override {
        m_requested = minimum;
        while (queued() < minimum && m_at < m_bytes.size()) {
            const std::size_t n = std::min(m_piece, m_bytes.size() - m_at);
            queue(m_bytes.substr(m_at, n));
            m_at += n;
            ++m_receives;
        }
        if (queued() < minimum && m_holds) budget = 0;
        return queued() >= minimum;
    }
    bool peerClosed() const override { return !m_holds && m_at >= m_bytes.size(); }

    // The receives made so far.
    int receives() const { return m_receives; }

private:
    std::string m_bytes;
    std::size_t m_piece;
    bool m_holds;
    std::size_t m_at = 0;
    int m_receives = 0;
};

}  // namespace nettesting
