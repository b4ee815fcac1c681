// Feeds server answers to the HTTP client's response reader, arriving in pieces whose sizes the
// input chooses, and to the update-check reply reader. Every answer must end in a body or an
// error, never a crash or a hang.
#include "Network/FHttpConnection.h"
#include "Network/FUpdateCheckModule.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// A stream connection over the fuzzer's bytes: each receive brings the next piece; the peer
// closes when the bytes run out.
class ScriptedConnection : public FSmartRawConnection {
public:
    ScriptedConnection(std::string bytes, std::size_t piece) : m_bytes(std::move(bytes)), m_piece(piece) {}

    bool fill(std::int32_t minimum, std::int32_t& budget) override {
        m_requested = minimum;
        while (queued() < minimum && m_at < m_bytes.size()) {
            const std::size_t n = std::min(m_piece, m_bytes.size() - m_at);
            queue(m_bytes.substr(m_at, n));
            m_at += n;
            budget -= 1;
        }
        return queued() >= minimum;
    }
    bool peerClosed() const override { return m_at >= m_bytes.size(); }

private:
    std::string m_bytes;
    std::size_t m_piece;
    std::size_t m_at = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    FHttpConnection client(1, 80, std::make_unique<ScriptedConnection>(bytes, piece));
    client.m_timeOut = 1000;
    client.receive(1000);
    UpdateReply reply;
    if (readUpdateReply(bytes, reply)) isNewerVersion(reply.m_version, u"1.0.2");
    return 0;
}
