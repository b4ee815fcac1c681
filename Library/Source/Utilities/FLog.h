// Log channels and log lines. A line is written when the FLogLine ends:
//
//     F_LOG(File) << "mounted " << path;
//
// Each line goes to the debug link (when it exists) without a time stamp and to the log stream
// with " [ @ <clock ms>]" appended. Any thread may log; lines are serialised.
#pragma once

#include "Utilities/FString.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// A static log channel; every channel links itself at the head of one list at start-up.
struct FLogChannel {
    FLogChannel(const char* name, std::array<std::uint32_t, 3> enableFlags, FLogChannel* parent = nullptr);

    static FLogChannel* first();  // last registered channel

    FLogChannel* m_next;
    const char* m_name;
    // The channel's three enable flags. The first switches it on: the network code sets it on
    // NetworkHttp at every GET, the web-script client on DatabaseRemote when it is built. Nothing
    // in this program reads them; the debug link only names the channels.
    std::uint32_t m_enableFlags[3];
    FLogChannel* m_parent;
};

#define F_DECLARE_LOG_CHANNEL(name) extern FLogChannel k_log##name;
F_DECLARE_LOG_CHANNEL(NetworkHttp)
F_DECLARE_LOG_CHANNEL(NetworkSmartRaw)
F_DECLARE_LOG_CHANNEL(NetworkRaw)
F_DECLARE_LOG_CHANNEL(Jpeg)
F_DECLARE_LOG_CHANNEL(ShowNumTracks)
F_DECLARE_LOG_CHANNEL(DatabaseLocal)
F_DECLARE_LOG_CHANNEL(DatabaseRemote)
F_DECLARE_LOG_CHANNEL(Dev)
F_DECLARE_LOG_CHANNEL(Default)
F_DECLARE_LOG_CHANNEL(Release)
F_DECLARE_LOG_CHANNEL(Action)
F_DECLARE_LOG_CHANNEL(Event)
F_DECLARE_LOG_CHANNEL(Module)
F_DECLARE_LOG_CHANNEL(Graph)
F_DECLARE_LOG_CHANNEL(File)
F_DECLARE_LOG_CHANNEL(Network)
F_DECLARE_LOG_CHANNEL(Image)
F_DECLARE_LOG_CHANNEL(System)
F_DECLARE_LOG_CHANNEL(Warn)
F_DECLARE_LOG_CHANNEL(Perf)
F_DECLARE_LOG_CHANNEL(Assert)
F_DECLARE_LOG_CHANNEL(Threads)
F_DECLARE_LOG_CHANNEL(Profile)
F_DECLARE_LOG_CHANNEL(Database)
F_DECLARE_LOG_CHANNEL(KavroWorld)
F_DECLARE_LOG_CHANNEL(DiskLoad)
F_DECLARE_LOG_CHANNEL(DiskAccess)
F_DECLARE_LOG_CHANNEL(KeptFrames)
F_DECLARE_LOG_CHANNEL(AssetLoad)
F_DECLARE_LOG_CHANNEL(Crypto)
#undef F_DECLARE_LOG_CHANNEL

// One log line; emitted when it is destroyed.
class FLogLine {
public:
    explicit FLogLine(const FLogChannel& channel, bool noTimeStamp = false);
    ~FLogLine();
    FLogLine(const FLogLine&) = delete;
    FLogLine& operator=(const FLogLine&) = delete;

    FLogLine& operator<<(const FString& text);
    FLogLine& operator<<(const char16_t* text);
    FLogLine& operator<<(const char* text);
    FLogLine& operator<<(const std::string& text);
    FLogLine& operator<<(char c);
    FLogLine& operator<<(long long value);
    FLogLine& operator<<(unsigned long long value);
    FLogLine& operator<<(int value) { return *this << static_cast<long long>(value); }
    FLogLine& operator<<(long value) { return *this << static_cast<long long>(value); }
    FLogLine& operator<<(unsigned value) { return *this << static_cast<unsigned long long>(value); }
    FLogLine& operator<<(unsigned long value) { return *this << static_cast<unsigned long long>(value); }
    FLogLine& operator<<(double value);

    void suppress() { m_suppressed = true; }

private:
    FString m_text;
    const char* m_channel;
    bool m_suppressed = false;
    bool m_noTimeStamp;
};

#define F_LOG(channel) FLogLine(k_log##channel)

// Where lines go. The debug link and the clock hook themselves in while they exist; the sink
// defaults to standard error and can be replaced (tests capture lines this way).
struct FLogHooks {
    // Sends (channel, text without time stamp) to the debug link; empty when there is none.
    static void setDebugLinkSender(std::function<void(const char*, const FString&)> sender);
    // Clock milliseconds for the time stamp; empty when the clock service does not exist.
    static void setClock(std::function<std::uint32_t()> clock);
    // Receives each finished line (UTF-8, with time stamp, without line break).
    static void setSink(std::function<void(const std::string&)> sink);
};
