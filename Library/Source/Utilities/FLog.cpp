#include "Utilities/FLog.h"

#include <cstdio>
#include <mutex>

namespace {

FLogChannel* g_firstChannel = nullptr;

struct Hooks {
    std::recursive_mutex lock;  // the log's share of the engine lock: one line at a time
    std::function<void(const char*, const FString&)> debugLink;
    std::function<std::uint32_t()> clock;
    std::function<void(const std::string&)> sink;
};

Hooks& hooks() {
    static Hooks* h = new Hooks;
    return *h;
}

}  // namespace

FLogChannel::FLogChannel(const char* name, std::array<std::uint32_t, 3> enableFlags, FLogChannel* parent)
    : m_next(g_firstChannel),
      m_name(name),
      m_enableFlags{enableFlags[0], enableFlags[1], enableFlags[2]},
      m_parent(parent) {
    g_firstChannel = this;
}

FLogChannel* FLogChannel::first() { return g_firstChannel; }

// Registration order matters: the list runs from the last channel to the first. Parents are
// defined later in this file, so they are named before they are constructed (their address
// is all that is kept).
FLogChannel k_logNetworkHttp("NetworkHttp", {0, 0, 0}, &k_logNetwork);
FLogChannel k_logNetworkSmartRaw("NetworkSmartRaw", {0, 0, 0}, &k_logNetwork);
FLogChannel k_logNetworkRaw("NetworkRaw", {0, 0, 0}, &k_logNetwork);
FLogChannel k_logJpeg("Jpeg", {0, 0, 0});
FLogChannel k_logShowNumTracks("ShowNumTracks", {0, 0, 0});
FLogChannel k_logDatabaseLocal("DatabaseLocal", {1, 1, 0}, &k_logDatabase);
FLogChannel k_logDatabaseRemote("DatabaseRemote", {1, 1, 0}, &k_logDatabase);
FLogChannel k_logDev("Dev", {1, 0, 0});
FLogChannel k_logDefault("Default", {1, 0, 0});
FLogChannel k_logRelease("Release", {1, 1, 0});
FLogChannel k_logAction("Action", {0, 0, 0});
FLogChannel k_logEvent("Event", {0, 0, 0});
FLogChannel k_logModule("Module", {0, 0, 0});
FLogChannel k_logGraph("Graph", {0, 0, 0});
FLogChannel k_logFile("File", {0, 0, 0});
FLogChannel k_logNetwork("Network", {0, 0, 0});
FLogChannel k_logImage("Image", {0, 0, 0});
FLogChannel k_logSystem("System", {1, 0, 0});
FLogChannel k_logWarn("Warn", {1, 0, 0});
FLogChannel k_logPerf("Perf", {1, 0, 0});
FLogChannel k_logAssert("Assert", {1, 0, 0});
FLogChannel k_logThreads("Threads", {0, 0, 0});
FLogChannel k_logProfile("Profile", {1, 0, 0});
FLogChannel k_logDatabase("Database", {0, 0, 0});
FLogChannel k_logKavroWorld("KavroWorld", {0, 0, 0});
FLogChannel k_logDiskLoad("DiskLoad", {0, 0, 0});
FLogChannel k_logDiskAccess("DiskAccess", {0, 0, 0});
FLogChannel k_logKeptFrames("KeptFrames", {0, 0, 0});
FLogChannel k_logAssetLoad("AssetLoad", {0, 0, 0});
FLogChannel k_logCrypto("Crypto", {0, 0, 0});

void FLogHooks::setDebugLinkSender(std::function<void(const char*, const FString&)> sender) {
    std::lock_guard guard(hooks().lock);
    hooks().debugLink = std::move(sender);
}

void FLogHooks::setClock(std::function<std::uint32_t()> clock) {
    std::lock_guard guard(hooks().lock);
    hooks().clock = std::move(clock);
}

void FLogHooks::setSink(std::function<void(const std::string&)> sink) {
    std::lock_guard guard(hooks().lock);
    hooks().sink = std::move(sink);
}

FLogLine::FLogLine(const FLogChannel& channel, bool noTimeStamp)
    : m_channel(channel.m_name), m_noTimeStamp(noTimeStamp) {}

FLogLine::~FLogLine() {
    if (m_suppressed) return;
    Hooks& h = hooks();
    std::lock_guard guard(h.lock);
    if (h.debugLink) h.debugLink(m_channel, m_text);
    std::string line = m_text.toUtf8();
    if (!m_noTimeStamp) {
        line += " [ @ ";
        if (h.clock) line += std::to_string(h.clock());
        line += "]";
    }
    if (h.sink) {
        h.sink(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }
}

FLogLine& FLogLine::operator<<(const FString& text) {
    m_text += text;
    return *this;
}
FLogLine& FLogLine::operator<<(const char16_t* text) {
    if (text) m_text += text;
    return *this;
}
FLogLine& FLogLine::operator<<(const char* text) {
    if (text) m_text += FString::fromUtf8Lenient(text);
    return *this;
}
FLogLine& FLogLine::operator<<(const std::string& text) {
    m_text += FString::fromUtf8Lenient(text);
    return *this;
}
FLogLine& FLogLine::operator<<(char c) {
    m_text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return *this;
}
FLogLine& FLogLine::operator<<(long long value) { return *this << std::to_string(value); }
FLogLine& FLogLine::operator<<(unsigned long long value) { return *this << std::to_string(value); }
FLogLine& FLogLine::operator<<(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", value);
    return *this << buf;
}
