// The remote debug link: when the program is started with "/debug" (or "/debug:<host>") it
// connects to a monitoring tool on TCP port 11111 and streams text messages to it: log channels
// and lines, memory and video-memory allocations, the frame rate, the widget tree and asset life
// cycles. Without the switch the service exists and sends nothing.
//
// Wire format, one message per send: the kind in ASCII, "&", each field followed by "&", then
// one zero byte. Text is sent in its narrow form (non-ASCII characters become '-'); "&" and zero
// bytes inside a field become "+" and " " so that the framing holds. Numbers are decimal and
// objects are printed as the standard stream prints a pointer.
#pragma once

#include "Graph/FDebugLinkService.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Core/FModule.h"
#include "Utilities/FString.h"
#include "Utilities/FSyncWindows.h"
#include "Win32/Windows.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// One message being built. Any thread (each message has one owner).
class FDebugLinkMessage {
public:
    explicit FDebugLinkMessage(std::string_view kind);

    FDebugLinkMessage& text(std::string_view field);
    FDebugLinkMessage& text(const FString& field);
    FDebugLinkMessage& number(long long field);
    FDebugLinkMessage& address(const void* object);

    // The finished message: the fields so far and the closing zero byte.
    std::string bytes() const { return m_bytes + '\0'; }

private:
    std::string m_bytes;
};

// The service over a TCP connection. Each message goes out in one send, and sends do not
// interleave. Nothing is sent while unconnected; send errors are ignored.
class FDebugLink : public FDebugLinkService {
public:
    static constexpr std::uint16_t k_port = 11111;
    // Longest wait for the monitoring tool to accept the connection.
    static constexpr DWORD k_connectTimeoutMilliseconds = 2000;

    // The host a command line asks for (the whole command line, program name first): false
    // without a second argument that begins with "/debug". "/debug" alone means the local
    // machine (127.0.0.1); otherwise the host is the argument's text after "/debug" and one more
    // separator character, and the local machine again when that text is empty.
    static bool hostFromCommandLine(const FString& commandLine, std::string& host);

    // Unconnected; publishes the service. Main thread.
    FDebugLink();
    // Closes the connection. Main thread.
    ~FDebugLink() override;

    // Starts WinSock, resolves the host and connects to its first address, waiting at most
    // `timeoutMilliseconds`; on success announces the log channels. False when any step fails:
    // the link then stays unconnected. Main thread, once.
    bool connect(const std::string& host, std::uint16_t port = k_port,
                 DWORD timeoutMilliseconds = k_connectTimeoutMilliseconds);
    bool connected() const { return m_socket != 0; }

    void logType(const char* channel) override;
    void log(const char* channel, const FString& text) override;
    void ramAllocation(const void* block, std::size_t size) override;
    void ramDeallocation(const void* block) override;
    void framesPerSecond(int frames) override;
    void vramAllocation(std::uint32_t first, std::uint32_t second, std::uint32_t third) override;
    void vramDeallocation(std::uint32_t amount) override;
    void clearWidgets() override;
    void addWidget(const void* parent, const void* widget, const FString& name) override;
    void reparentWidget(const void* widget, const void* newParent) override;
    void assetNew(const void* asset) override;
    void assetName(const void* asset) override;
    void assetType(const void* asset) override;
    void assetState(const void* asset, int state) override;
    void assetDelete(const void* asset) override;

private:
    void send(const FDebugLinkMessage& message);
    // One "MSG_LOG_TYPE" per log channel from the head of the list, then one with an empty name.
    void announceChannels();
    void close();

    SOCKET m_socket = 0;  // 0 while unconnected
    bool m_winsockStarted = false;
    FMutexWindows m_sendLock;
};

// The module: builds the link and, when the command line asks for it, connects it and sends
// the log's lines to it.
class FDebugLinkModule : public FModule {
public:
    // Main thread. The first reads the process command line.
    FDebugLinkModule();
    explicit FDebugLinkModule(const FString& commandLine);
    // Main thread.
    ~FDebugLinkModule() override;

    int startGroup() const override { return 2; }
    const FDebugLink& link() const { return m_link; }

private:
    FDebugLink m_link;
};
