// The fixture of the world operation tests: a world connection on the stand-in world web
// service, whose catalogue knows resources 11 to 13 (with their files) and item 77, and helpers
// that run one operation to its end and read what was sent.
#pragma once

#include "Library/World/WorldTesting.h"
#include "Support/Engine/WorldTemplate.h"
#include "World/Connection/WorldConnection.h"
#include "World/Database/FSqliteDatabaseService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace worldtesting {

using Scripts = std::vector<std::string>;

inline std::string fileBytes(int id) { return "resource file " + std::to_string(id) + std::string(100 + id, 'r'); }

class CatalogueTest : public WorldNetworkTest {
protected:
    CatalogueTest() : m_connection(worldtesting::testSettings(m_service.port())) {
        m_connection.setDataFolder(m_dataFolder);
        m_connection.setSessionId(FString::fromAscii(worldtesting::k_session));
        m_connection.addTemplateDatabase(u"config.db");
        // The catalogue the service knows: resources 11 to 13 with their files.
        m_service.setHandler("dim_resources_getResource",
                             [](const testsupport::LoopbackWorldWebService::Request& request) {
                                 const int id = std::stoi(request.parameter("id_resource"));
                                 const std::string bytes = fileBytes(id);
                                 return "<id_type_resource>2</id_type_resource><file_name>r" + std::to_string(id) +
                                        ".png</file_name><file_prefix>/data/avatars/</file_prefix><file_checksum>" +
                                        testsupport::LoopbackWorldWebService::md5Hex(bytes) +
                                        "</file_checksum><file_size>" + std::to_string(bytes.size()) + "</file_size>";
                             });
        for (int id : {11, 12, 13}) m_service.addFile("/data/avatars/r" + std::to_string(id) + ".png", fileBytes(id));
        m_service.setAnswer("dim_items_getItem",
                            "<item><id_model>4</id_model><id_store>1</id_store><id_item_category>2</id_item_category>"
                            "<id_brand>6</id_brand><name>700</name><id_sex>1</id_sex><id_silhouette>3</id_silhouette>"
                            "<id_rarity>1</id_rarity><id_game>1</id_game><id_resource_preview>12</id_resource_preview>"
                            "<list_resources count=\"2\"><_0><id_resource>12</id_resource></_0>"
                            "<_1><id_resource>11</id_resource></_1></list_resources></item>");
    }
    void writeTemplate(const std::vector<std::string>& extra = {}) {
        ASSERT_TRUE(testsupport::writeWorldTemplate(m_data / "data" / "config.db", extra));
    }
    // Queues the operation and hands network events to the connection until it has finished;
    // the status its callback saw.
    template <class Operation>
    std::int32_t run(const FSharedPtr<WorldOperation>& handle) {
        auto& operation = static_cast<Operation&>(*handle);
        bool done = false;
        std::int32_t status = -100;
        operation.m_result = [&](std::int32_t& s, auto&&...) {
            status = s;
            done = true;
        };
        operation.m_completion = [](const FSharedPtr<WorldOperation>& self) { self->finish(); };
        m_connection.queueOperation(handle);
        deliverUntil([&] { return done; });
        EXPECT_TRUE(done);
        return status;
    }
    // Queues an operation that has no callback of its own and hands network events to the
    // connection until it has completed; its status.
    std::int32_t runToCompletion(const FSharedPtr<WorldOperation>& operation) {
        bool done = false;
        operation->m_completion = [&](const FSharedPtr<WorldOperation>&) { done = true; };
        m_connection.queueOperation(operation);
        deliverUntil([&] { return done; });
        EXPECT_TRUE(done);
        return operation->m_status;
    }
    // Hands network events to the connection until `done` holds (or about 15 s pass).
    void deliverUntil(const std::function<bool()>& done) {
        for (int turn = 0; turn < 1500 && !done(); ++turn) {
            NetworkEvent event;
            if (!m_listener.pop(event, 10)) continue;
            if (event.kind == NetworkEvent::k_error) m_connection.onNetworkError(event.id, event.code);
            if (event.kind == NetworkEvent::k_data) m_connection.onDataReceived(event.id, event.body);
            if (event.kind == NetworkEvent::k_file) m_connection.onFileReceived(event.id);
            if (event.kind == NetworkEvent::k_finished) m_connection.onFinished(event.id);
        }
    }
    template <class Operation, class... Args>
    FSharedPtr<WorldOperation> make(Args... args) {
        return FSharedPtr<WorldOperation>::wrap(new Operation(args...));
    }
    // The scripts sent since the last call.
    Scripts sent() {
        Scripts scripts = m_service.scripts();
        m_service.clearLog();
        return scripts;
    }
    std::filesystem::path data(const std::string& name) const { return m_data / "data" / name; }

    FSqliteDatabaseService m_sql;
    WorldConnection m_connection;
};

}  // namespace worldtesting
