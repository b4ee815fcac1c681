/*
 * Turns engine events into short text messages and writes them to a TCP socket. The module takes
 * the host from the command line, connects the link and only then installs a log hook that calls
 * back into it. Every operation builds one message and hands it to send, which drops it while the
 * socket is 0. The socket and the WinSock flag are the link's state: connect sets them and close
 * clears them.
 */
#include "Modules/Core/FDebugLinkModule.h"

#include "Utilities/FLog.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

constexpr char k_separator = '&';
constexpr const char* k_localHost = "127.0.0.1";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Messages

FDebugLinkMessage::FDebugLinkMessage(std::string_view kind) : m_bytes(kind) { m_bytes += k_separator; }

// Returns the message itself so that fields chain; text("a&b") appends "a+b&".
FDebugLinkMessage& FDebugLinkMessage::text(std::string_view field) {
    for (const char c : field) {
        // A separator or zero byte inside a field would end it early on the other side.
        m_bytes += c == k_separator ? '+' : c == '\0' ? ' ' : c;
    }
    m_bytes += k_separator;
    return *this;
}

FDebugLinkMessage& FDebugLinkMessage::text(const FString& field) { return text(field.toAsciiString()); }

FDebugLinkMessage& FDebugLinkMessage::number(long long field) { return text(std::to_string(field)); }

FDebugLinkMessage& FDebugLinkMessage::address(const void* object) {
    std::ostringstream out;
    out << object;
    return text(out.str());
}

// ---------------------------------------------------------------------------------------------
// Connection

bool FDebugLink::hostFromCommandLine(const FString& commandLine, std::string& host) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(commandLine.c_str(), &count);
    if (!arguments) return false;
    // The views point into the argument block, so the host is copied out before the block is
    // freed.
    const std::u16string_view second = count >= 2 ? std::u16string_view(arguments[1]) : std::u16string_view();
    const std::u16string_view prefix = u"/debug";
    // substr clamps to the length, so an argument shorter than the prefix simply compares unequal.
    const bool wanted = second.substr(0, prefix.size()) == prefix;
    if (wanted) {
        // For "/debug:pc1" the prefix is 6 long and the name starts at index 7, giving "pc1"; the
        // size test keeps that index in range for a bare "/debug".
        const std::u16string_view name = second.size() > prefix.size() + 1 ? second.substr(prefix.size() + 1) : u"";
        // A separator with no name after it ("/debug:") reads as "/debug" alone: an empty host
        // name resolves to nothing, so the local machine is the only useful reading.
        host = name.empty() ? k_localHost : FString(name).toAsciiString();
    }
    std::free(arguments);
    return wanted;
}

FDebugLink::FDebugLink() = default;

FDebugLink::~FDebugLink() { close(); }

bool FDebugLink::connect(const std::string& host, std::uint16_t port, DWORD timeoutMilliseconds) {
    // A repeated call never tries again, even after a failed attempt; it only reports the current
    // state.
    if (m_socket || m_winsockStarted) return connected();
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 0), &data) != 0) return false;
    // Set before the steps that can still fail, so that close balances the startup on each of
    // those paths.
    m_winsockStarted = true;

    const hostent* entry = gethostbyname(host.c_str());
    if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list[0]) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    std::memcpy(&address.sin_addr, entry->h_addr_list[0], sizeof address.sin_addr);

    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return false;
    // Connect without blocking, so that an absent tool costs at most the time-out.
    u_long nonBlocking = 1;
    bool made = ioctlsocket(s, FIONBIO, &nonBlocking) == 0;
    if (made && ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        made = false;
        // On a non-blocking socket this error means the attempt is still in progress; any other is
        // final.
        if (WSAGetLastError() == WSAEWOULDBLOCK) {
            fd_set writable, failed;
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(s, &writable);
            // Windows reports a failed attempt in this set, so a refusal ends the wait early; only
            // the writable set counts as success.
            FD_SET(s, &failed);
            // Split into seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
            const timeval timeout{static_cast<long>(timeoutMilliseconds / 1000),
                                  static_cast<long>(timeoutMilliseconds % 1000) * 1000};
            made = select(0, nullptr, &writable, &failed, &timeout) > 0 && FD_ISSET(s, &writable);
        }
    }
    // Back to blocking mode, so that later sends wait for buffer space instead of failing at once.
    nonBlocking = 0;
    if (!made || ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        closesocket(s);
        return false;
    }
    // Must precede the announcement, because send discards messages while the socket is 0.
    m_socket = s;
    announceChannels();
    return true;
}

// The socket is closed before WinSock is shut down; clearing both fields makes another call do
// nothing.
void FDebugLink::close() {
    if (m_socket) closesocket(m_socket);
    m_socket = 0;
    if (m_winsockStarted) WSACleanup();
    m_winsockStarted = false;
}

void FDebugLink::send(const FDebugLinkMessage& message) {
    if (!m_socket) return;
    // Assembled before the lock is taken, so threads hold each other up only during the socket
    // write.
    const std::string bytes = message.bytes();
    FScopedLock guard(m_sendLock);
    ::send(m_socket, bytes.data(), static_cast<int>(bytes.size()), 0);
}

void FDebugLink::announceChannels() {
    for (const FLogChannel* channel = FLogChannel::first(); channel; channel = channel->m_next)
        logType(channel->m_name);
    logType("");
}

// ---------------------------------------------------------------------------------------------
// Operations

void FDebugLink::logType(const char* channel) { send(FDebugLinkMessage("MSG_LOG_TYPE").text(channel ? channel : "")); }

// A null channel becomes an empty field, which keeps the text in second place.
void FDebugLink::log(const char* channel, const FString& text) {
    send(FDebugLinkMessage("MSG_LOG").text(channel ? channel : "").text(text));
}

void FDebugLink::ramAllocation(const void* block, std::size_t size) {
    send(FDebugLinkMessage("MSG_RAM_ALLOCATION").address(block).number(static_cast<long long>(size)));
}

void FDebugLink::ramDeallocation(const void* block) { send(FDebugLinkMessage("MSG_RAM_DEALLOCATION").address(block)); }

void FDebugLink::framesPerSecond(int frames) { send(FDebugLinkMessage("MSG_FPS").number(frames)); }

// The values widen to long long, so amounts above 2147483647 still print as positive numbers.
void FDebugLink::vramAllocation(std::uint32_t first, std::uint32_t second, std::uint32_t third) {
    send(FDebugLinkMessage("MSG_VRAM_ALLOCATION").number(first).number(second).number(third));
}

void FDebugLink::vramDeallocation(std::uint32_t amount) {
    send(FDebugLinkMessage("MSG_VRAM_DEALLOCATION").number(amount));
}

// Without fields the message is just "MSG_CLEAR_WIDGETS&" and the zero byte.
void FDebugLink::clearWidgets() { send(FDebugLinkMessage("MSG_CLEAR_WIDGETS")); }

void FDebugLink::addWidget(const void* parent, const void* widget, const FString& name) {
    send(FDebugLinkMessage("MSG_ADD_WIDGET").address(parent).address(widget).text(name));
}

void FDebugLink::reparentWidget(const void* widget, const void* newParent) {
    send(FDebugLinkMessage("MSG_REPARENT_WIDGET").address(widget).address(newParent));
}

void FDebugLink::assetNew(const void* asset) { send(FDebugLinkMessage("MSG_ASSET_NEW").address(asset)); }

void FDebugLink::assetName(const void* asset) {
    send(FDebugLinkMessage("MSG_ASSET_NAME").address(asset).address(asset));
}

void FDebugLink::assetType(const void* asset) {
    send(FDebugLinkMessage("MSG_ASSET_TYPE").address(asset).text("FAsset"));
}

void FDebugLink::assetState(const void* asset, int state) {
    send(FDebugLinkMessage("MSG_ASSET_STATE").address(asset).number(state));
}

void FDebugLink::assetDelete(const void* asset) { send(FDebugLinkMessage("MSG_ASSET_DELETE").address(asset)); }

// ---------------------------------------------------------------------------------------------
// Module

FDebugLinkModule::FDebugLinkModule() : FDebugLinkModule(FString(GetCommandLineW())) {}

// When the switch is absent or connecting fails, no hook is installed and log lines never reach
// the link.
FDebugLinkModule::FDebugLinkModule(const FString& commandLine) {
    std::string host;
    if (!FDebugLink::hostFromCommandLine(commandLine, host) || !m_link.connect(host)) return;
    // The hook captures this module, so it must be removed before the module goes away.
    FLogHooks::setDebugLinkSender([this](const char* channel, const FString& text) { m_link.log(channel, text); });
}

FDebugLinkModule::~FDebugLinkModule() {
    // Runs before the link member is destroyed. The test matches the condition under which the
    // constructor installed the hook, so an unconnected module leaves the sender alone.
    if (m_link.connected()) FLogHooks::setDebugLinkSender(nullptr);
}
