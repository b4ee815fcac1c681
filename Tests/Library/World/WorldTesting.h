// Shared pieces of the world tests: an engine with a running network module, the stand-in world
// web service with test salts, and a listener that queues the network events so that the test
// thread hands them to the world client, as the application thread does in the program.
#pragma once

#include "Support/Engine/ModuleTesting.h"
#include "Library/Network/NetworkTesting.h"
#include "Modules/Core/FApplicationService.h"
#include "Network/FNetworkModuleWindows.h"
#include "Support/TestEnvironment.h"
#include "Support/LoopbackWorldWebService.h"
#include "Utilities/FInStreambuf.h"
#include "World/Connection/WebScriptClient.h"
#include "World/Requests/WorldOperation.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>
#include <variant>

namespace worldtesting {

inline const std::string k_leadSalt = "lead-salt-for-tests!";  // 20 characters
inline const std::string k_trailSalt = "trail-salt-of-tests";  // 19 characters
inline const std::string k_session = "S3ss10n";

// One network event as the application thread would get it.
struct NetworkEvent {
    enum Kind { k_error, k_sent, k_data, k_file, k_post, k_finished };
    NetworkEvent() = default;
    NetworkEvent(Kind k, std::int32_t i, std::int32_t c = 0, std::string b = {})
        : kind(k), id(i), code(c), body(std::move(b)) {}
    Kind kind = k_sent;
    std::int32_t id = 0;
    std::int32_t code = 0;
    std::string body;
};

class QueueingListener : public FNetworkListener {
public:
    void onNetworkError(std::int32_t id, std::int32_t code) override { push({NetworkEvent::k_error, id, code}); }
    void onRequestSent(std::int32_t id) override { push({NetworkEvent::k_sent, id}); }
    void onDataReceived(std::int32_t id, const FSharedPtr<void>& data) override {
        push({NetworkEvent::k_data, id, 0, nettesting::bodyOf(data)});
    }
    void onFileReceived(std::int32_t id, const FString&) override { push({NetworkEvent::k_file, id}); }
    void onPostSent(std::int32_t id) override { push({NetworkEvent::k_post, id}); }
    void onFinished(std::int32_t id) override { push({NetworkEvent::k_finished, id}); }

    // The next event, waiting at most `milliseconds`; false when none came.
    bool pop(NetworkEvent& event, int milliseconds) {
        std::unique_lock guard(m_lock);
        if (!m_changed.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] { return !m_events.empty(); }))
            return false;
        event = std::move(m_events.front());
        m_events.pop_front();
        return true;
    }

private:
    void push(NetworkEvent event) {
        {
            std::lock_guard guard(m_lock);
            m_events.push_back(std::move(event));
        }
        m_changed.notify_all();
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<NetworkEvent> m_events;
};

// An operation that records the requests that finished, in order, and queues nothing.
class RecordingOperation : public WorldOperation {
public:
    void onRequestDone(WorldRequest& request) override {
        finished.push_back(request.m_status);
        WorldOperation::onRequestDone(request);
    }
    std::vector<std::int32_t> finished;
};

// A localization file of strings as the web service serves it: each string in one language.
struct Text {
    int id, language;
    std::string text;
};
inline std::string stringsFile(const std::vector<Text>& texts) {
    std::string list;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const Text& t = texts[i];
        const std::string tag = "_" + std::to_string(i);
        list += "<" + tag + "><id>" + std::to_string(t.id) + "</id><name>S" + std::to_string(t.id) +
                "</name><list_languages count=\"1\"><_0><id_language>" + std::to_string(t.language) +
                "</id_language><string>" + t.text + "</string></_0></list_languages></" + tag + ">";
    }
    return "<root><list_strings count=\"" + std::to_string(texts.size()) + "\">" + list + "</list_strings></root>";
}
inline std::string stringsFile(int id, int language, const std::string& text) {
    return stringsFile({{id, language, text}});
}

// One entry of the answer of "dim_localizations_getList": a file under "/data/loc/" with its
// bytes' size and checksum (its resource is 60 + the localization's id).
inline std::string localization(int id, int game, const std::string& file, const std::string& bytes) {
    return "<id_localization>" + std::to_string(id) + "</id_localization><id_game>" + std::to_string(game) +
           "</id_game><resource><id_resource>" + std::to_string(60 + id) +
           "</id_resource><id_type_resource>3</id_type_resource><file_name>" + file +
           "</file_name><file_prefix>/data/loc/</file_prefix><file_checksum>" +
           testsupport::LoopbackWorldWebService::md5Hex(bytes) + "</file_checksum><file_size>" +
           std::to_string(bytes.size()) + "</file_size></resource>";
}
// The answer of "dim_localizations_getList" listing `entries` (each made by localization()).
inline std::string localizationList(const std::vector<std::string>& entries) {
    std::string list;
    for (std::size_t i = 0; i < entries.size(); ++i)
        list += "<_" + std::to_string(i) + ">" + entries[i] + "</_" + std::to_string(i) + ">";
    return "<list_localizations count=\"" + std::to_string(entries.size()) + "\">" + list + "</list_localizations>";
}

inline WorldSettings testSettings(std::uint16_t port) {
    WorldSettings settings;
    settings.host = u"127.0.0.1";
    settings.port = port;
    settings.leadSalt = FString::fromAscii(k_leadSalt);
    settings.trailSalt = FString::fromAscii(k_trailSalt);
    return settings;
}

// An engine with the network module started, the stand-in service and a data folder.
class WorldNetworkTest : public EngineTest {
protected:
    WorldNetworkTest() {
        m_module.start();
        m_module.startComplete();
        std::filesystem::create_directories(m_data / "data");
        m_dataFolder = FString::fromUtf8((m_data / "data" / "").string());
    }
    ~WorldNetworkTest() override {
        m_module.requestStop();
        EXPECT_TRUE(eventually([&] { return m_module.isStopped(50); }));
    }

    // Hands queued events to the client until `done` holds (or about 15 s pass).
    bool pumpUntil(WebScriptClient& client, const std::function<bool()>& done) {
        for (int turn = 0; turn < 1500 && !done(); ++turn) {
            NetworkEvent event;
            if (!m_listener.pop(event, 10)) continue;
            dispatch(client, event);
        }
        return done();
    }
    static void dispatch(WebScriptClient& client, const NetworkEvent& event) {
        switch (event.kind) {
            case NetworkEvent::k_error:
                client.onNetworkError(event.id, event.code);
                break;
            case NetworkEvent::k_data:
                client.onDataReceived(event.id, event.body);
                break;
            case NetworkEvent::k_file:
                client.onFileReceived(event.id);
                break;
            case NetworkEvent::k_post:
                client.onPostSent(event.id);
                break;
            case NetworkEvent::k_finished:
                client.onFinished(event.id);
                break;
            case NetworkEvent::k_sent:
                break;
        }
    }

    testsupport::LoopbackWorldWebService m_service{k_leadSalt, k_trailSalt, k_session};
    FNetworkModuleWindows m_module;
    QueueingListener m_listener;
    testsupport::TempDir m_data;  // the data folder is its sub-folder "data"
    FString m_dataFolder;
};

}  // namespace worldtesting
