// Feeds server answers to the HTTP client's response reader, arriving in pieces whose sizes the
// input chooses, from a server that closes after its answer or keeps the connection open (the
// first byte chooses), and to the update-check reply reader. Every answer must end in a body or
// an error, never a crash or a hang.
#include "Network/FHttpConnection.h"
#include "Network/FUpdateCheckModule.h"

// The scripted server of the HTTP client's tests.
#include "../Tests/Library/Network/ScriptedConnection.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    const bool holds = (data[0] & 0x80) != 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    FHttpConnection client(1, 80, std::make_unique<nettesting::ScriptedConnection>(bytes, piece, holds));
    client.m_timeOut = 1000;
    client.receive(1000);
    UpdateReply reply;
    if (readUpdateReply(bytes, reply)) isNewerVersion(reply.m_version, u"1.0.2");
    return 0;
}
