// Shared pieces of the network tests: an engine with a running network module and a listener
// that records the events of every exchange as text.
#pragma once

#include "Support/Engine/ModuleTesting.h"
#include "Modules/Core/FApplicationService.h"
#include "Network/FNetworkModuleWindows.h"
#include "Network/FRawConnection.h"
#include "Utilities/FInStreambuf.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace nettesting {

// The bytes of a body the network module delivered.
inline std::string bodyOf(const FSharedPtr<void>& data) {
    data.holder()->addRef();
    const auto stream = FSharedPtr<FInStreambuf>::fromHolder(data.holder());
    std::string body;
    FInStreambuf* in = FAsyncResult::wait(stream);
    char block[512];
    for (std::streamsize n; in && (n = in->sgetn(block, sizeof block)) > 0;)
        body.append(block, static_cast<std::size_t>(n));
    return body;
}

// A name look-up that answers only when the test lets it: then with the loopback address. The
// test ends once every look-up has left it; look-ups that start late find it open.
class HeldLookup {
public:
    HeldLookup() {
        {
            std::lock_guard guard(s_lock);
            s_released = false;
        }
        m_previous = setAddressLookup(&lookUp);
    }
    ~HeldLookup() {
        setAddressLookup(m_previous);
        release();
        std::unique_lock guard(s_lock);
        s_changed.wait(guard, [] { return s_inside == 0; });
    }
    void release() {
        std::lock_guard guard(s_lock);
        s_released = true;
        s_changed.notify_all();
    }

private:
    static FSocketAddress lookUp(const std::string&, int port) {
        std::unique_lock guard(s_lock);
        ++s_inside;
        s_changed.wait(guard, [] { return s_released; });
        --s_inside;
        s_changed.notify_all();
        // 127.0.0.1 and the port in network order, made without the engine's heap: the thread
        // may still be leaving when the program ends.
        FSocketAddress loopback;
        loopback.m_valid = true;
        loopback.m_address = 0x0100007Fu;
        loopback.m_port = static_cast<std::uint16_t>(((port & 0xFF) << 8) | ((port >> 8) & 0xFF));
        return loopback;
    }

    static inline std::mutex s_lock;
    static inline std::condition_variable s_changed;
    static inline bool s_released = false;
    static inline int s_inside = 0;
    FAddressLookup m_previous = nullptr;
};

// Events per client id: "sent", "data:<body>", "file:<name>", "post", "finished", "error:<code>".
class RecordingListener : public FNetworkListener {
public:
    void onNetworkError(std::int32_t id, std::int32_t code) override { add(id, "error:" + std::to_string(code)); }
    void onRequestSent(std::int32_t id) override { add(id, "sent"); }
    void onDataReceived(std::int32_t id, const FSharedPtr<void>& data) override { add(id, "data:" + bodyOf(data)); }
    void onFileReceived(std::int32_t id, const FString& file) override { add(id, "file:" + file.toUtf8()); }
    void onPostSent(std::int32_t id) override { add(id, "post"); }
    void onFinished(std::int32_t id) override { add(id, "finished"); }

    // Waits until the client's exchange has ended (a last event came) and returns its events.
    std::vector<std::string> waitFor(std::int32_t id, int milliseconds = 15000) {
        std::unique_lock guard(m_lock);
        m_changed.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] { return ended(id); });
        return m_events[id];
    }
    // Every event of every client in arrival order.
    std::vector<std::pair<std::int32_t, std::string>> all() {
        std::lock_guard guard(m_lock);
        return m_order;
    }

private:
    bool ended(std::int32_t id) const {
        const auto found = m_events.find(id);
        if (found == m_events.end() || found->second.empty()) return false;
        const std::string& last = found->second.back();
        return last == "finished" || last == "post" || last.rfind("error:", 0) == 0;
    }
    void add(std::int32_t id, std::string event) {
        {
            std::lock_guard guard(m_lock);
            m_events[id].push_back(event);
            m_order.emplace_back(id, std::move(event));
        }
        m_changed.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<std::int32_t, std::vector<std::string>> m_events;
    std::vector<std::pair<std::int32_t, std::string>> m_order;
};

// An engine with the network module started, and the recording listener in its slot.
class NetworkTest : public EngineTest {
protected:
    NetworkTest() {
        m_module.start();
        m_module.startComplete();
    }
    ~NetworkTest() override {
        m_module.requestStop();
        EXPECT_TRUE(eventually([&] { return m_module.isStopped(50); }));
    }

    FNetworkService& network() { return m_module.service(); }
    // The events of the client's exchange, once the network thread has let go of the client.
    std::vector<std::string> eventsOf(const FHttpConnection& client) {
        std::vector<std::string> events = m_listener.waitFor(client.id());
        while (client.exchangeRunning()) Sleep(1);
        return events;
    }
    static FSharedPtr<FString> text(const char16_t* value) { return makeSharedString(value); }
    // The port is the client's, not the address's.
    static FSharedPtr<FString> url(const std::string& path) {
        return makeSharedString(FString::fromAscii("http://127.0.0.1" + path));
    }

    FNetworkModuleWindows m_module;
    RecordingListener m_listener;
};

}  // namespace nettesting
