/*
 * Drives a connection that runs queued operations one at a time, each a chain of requests against
 * a local SQLite table, a loopback web service or a file of the data folder. An operation picks
 * its next step in onRequestDone, where it queues a follow-up before it hands over to the base
 * class. Web answers wait in a listener as events and take effect when deliverUntil passes them
 * on, so a test decides when the queue may move. Operations write to one shared Trace, and the
 * tests compare it whole, so a step that is missing, doubled or out of order shows.
 */
#include "Library/World/WorldTesting.h"
#include "Support/Engine/WorldTemplate.h"
#include "World/Connection/WorldConnection.h"
#include "World/Database/FSqliteDatabaseService.h"
#include "World/Database/WorldResultSet.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using worldtesting::NetworkEvent;
using worldtesting::WorldNetworkTest;

// What happened, in order, across operations.
using Trace = std::vector<std::string>;

// A local query that reads one count and requires a row.
class CountQuery : public WorldDbQuery {
public:
    CountQuery(WorldOperation* owner, const char16_t* sql, std::vector<FSqlValue> values) : WorldDbQuery(owner) {
        addStatement(-1, sql, std::move(values));
    }
    // Reads the count before requireRows judges the result, so null or empty rows leave it at -1.
    // Id 2 gives 1002 with status 0; id 5 has no row, and the tests then expect status 11.
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) override {
        if (rows && !rows->rows.empty()) count = rows->integer(0, 0);
        requireRows(rows, false);
    }
    std::int32_t count = -1;
};

// An operation that reads a location: the local table first; on a miss the web script, whose
// answer is stored. The step machine of a cache-through read.
class LocationOperation : public WorldOperation {
public:
    // Queues the first read while constructing, so the operation already has work when a
    // connection receives it. The trace is held by reference and must outlive the operation.
    LocationOperation(Trace& trace, std::string name, std::int32_t id)
        : m_trace(trace), m_name(std::move(name)), m_id(id) {
        queue(new CountQuery(this, u"SELECT description FROM kw_dim_locations WHERE id_location = ?", {id}));
        m_trace.push_back(m_name + " queued");
        // The lambda lives in the operation it points to, so the bare pointer stays good. A test
        // that assigns its own completion replaces this one and loses the "done" line.
        m_completion = [this](const FSharedPtr<WorldOperation>&) {
            m_trace.push_back(m_name + " done " + std::to_string(m_status));
        };
    }
    // Logs the ended request, then chooses the next: a local hit ends the chain, a local miss
    // queues the web script, and a web success queues the store.
    void onRequestDone(WorldRequest& request) override {
        const bool local = request.m_kind == WorldRequest::k_local;
        m_trace.push_back(m_name + (local ? " local " : " web ") + std::to_string(request.m_status));
        // The final store is a local request too. The step number tells it from the first read;
        // without it the store would be cast to a CountQuery, which it is not.
        if (local && m_step == 0) {
            if (request.succeeded()) {
                description = static_cast<CountQuery&>(request).count;
            } else {
                auto& web = queue(new WorldWebRequest(u"dim_locations_get", this, WorldWebRequest::k_get, false));
                web.addParameter(u"id_location", m_id);
            }
        } else if (!local && request.succeeded()) {
            auto& store = queue(new WorldDbQuery(this));
            store.addStatement(-1, u"REPLACE INTO kw_dim_locations (id_location, description) VALUES (?, ?)",
                               {m_id, 7000 + m_id});
            // The value is computed from the id rather than read from the answer, so 7005 in a
            // later local read of id 5 proves that the row came from this store.
            description = 7000 + m_id;
        }
        ++m_step;
        // Comes last because the follow-up must be in the queue by then. Status 11 with a web
        // request waiting goes on, while status 17 with nothing waiting ends the operation.
        WorldOperation::onRequestDone(request);
    }
    std::int32_t description = -1;

private:
    Trace& m_trace;
    std::string m_name;
    std::int32_t m_id;
    // Counts the requests that have ended; 0 means the first local read is still open.
    std::int32_t m_step = 0;
};

class WorldConnectionTest : public WorldNetworkTest {
protected:
    // The service belongs to the base class, so its port is known before the connection is built.
    // The template database is written before the connection is told about it.
    WorldConnectionTest() : m_connection(worldtesting::testSettings(m_service.port())) {
        testsupport::writeWorldTemplate(m_data / "data" / "config.db");
        m_connection.setDataFolder(m_dataFolder);
        m_connection.addTemplateDatabase(u"config.db");
        m_service.setAnswer("dim_locations_get", "");
    }
    // Returns the base pointer type, so a test has to cast back to read a member such as
    // description.
    template <class Operation, class... Args>
    FSharedPtr<WorldOperation> make(Args&&... args) {
        return FSharedPtr<WorldOperation>::wrap(new Operation(std::forward<Args>(args)...));
    }
    // Hands network events to the connection, as the application thread does, until `done`.
    bool deliverUntil(const std::function<bool()>& done) {
        // A turn without an event counts as well, so 1500 waits of 10 each bound the loop even
        // when no answer comes.
        for (int turn = 0; turn < 1500 && !done(); ++turn) {
            NetworkEvent event;
            if (!m_listener.pop(event, 10)) continue;
            switch (event.kind) {
                case NetworkEvent::k_error:
                    m_sink()->onNetworkError(event.id, event.code);
                    break;
                case NetworkEvent::k_data:
                    m_connection.onDataReceived(event.id, event.body);
                    break;
                case NetworkEvent::k_file:
                    m_sink()->onFileReceived(event.id, FString());
                    break;
                case NetworkEvent::k_sent:
                    m_sink()->onRequestSent(event.id);
                    break;
                case NetworkEvent::k_post:
                    m_sink()->onPostSent(event.id);
                    break;
                case NetworkEvent::k_finished:
                    m_sink()->onFinished(event.id);
                    break;
            }
        }
        // Asks once more, because the event of the last turn may have been the one that fulfilled
        // the condition.
        return done();
    }
    static WorldNetworkSink* m_sink() { return getService<WorldNetworkSink>(FEngineServices::k_slotWorldNetworkSink); }

    // Declared before the connection, so it is built first and destroyed last.
    FSqliteDatabaseService m_sql;
    WorldConnection m_connection;
    Trace m_trace;
};

TEST_F(WorldConnectionTest, LocalOperationsCompleteInsideQueueOperation) {
    bool empty = false;
    auto nothing = make<WorldOperation>();
    nothing->m_completion = [&](const FSharedPtr<WorldOperation>& self) { empty = self == nothing; };
    m_connection.queueOperation(nothing);
    // No event has been delivered here, so the completion must have run inside queueOperation.
    EXPECT_TRUE(empty);
    EXPECT_EQ(nothing->m_status, 1);  // never ran a request

    auto cached = make<LocationOperation>(m_trace, "A", 2);
    m_connection.queueOperation(cached);
    EXPECT_EQ(m_trace, (Trace{"A queued", "A local 0", "A done 0"}));
    // 1002 is the template's value; a trip to the web would have left 7002.
    EXPECT_EQ(static_cast<LocationOperation*>(cached.get())->description, 1002);
    EXPECT_EQ(m_connection.queuedOperations(), 0u);
    EXPECT_TRUE(m_service.log().empty());

    // An immediate request completes at once: a strings file of the data folder is read.
    std::filesystem::create_directories(m_data / "data" / "loc");
    {
        std::ofstream(m_data / "data" / "loc" / "en.xml")
            << "<root><list_strings count=\"1\"><_0><id>4</id><name>String_Bio</name><list_languages count=\"2\">"
               "<_0><id_language>1</id_language><string>Hi \"you\"</string></_0><_1><id_language>2</id_language>"
               "<string>L'été</string></_1></list_languages></_0></list_strings></root>";
    }
    // Both slash styles must reach the same file. The path with ".." names that file as well, yet
    // is expected to fail, as is the name that does not exist.
    for (const char16_t* path : {u"loc\\en.xml", u"loc/en.xml", u"..\\data\\loc\\en.xml", u"loc\\none.xml"}) {
        auto immediate = make<WorldOperation>();
        auto& read = immediate->queue(new WorldImmediateRequest(immediate.get(), path, 1));
        // Holds the request, so that the reference read stays valid after the operation has run.
        const FSharedPtr<WorldRequest> keep = immediate->requests().front();
        m_connection.queueOperation(immediate);
        const bool found = FString(path).find(u"en.xml") != FString::npos && FString(path).find(u"..") == FString::npos;
        EXPECT_EQ(immediate->m_status, found ? 0 : 1) << FString(path).toUtf8();
        EXPECT_EQ(read.m_strings.size(), found ? 1u : 0u);
        if (found) {
            EXPECT_EQ(read.m_strings[0].list_languages[1].string, u"L'été");
        }
    }
    EXPECT_EQ(m_connection.queuedOperations(), 0u);
}

TEST_F(WorldConnectionTest, OperationsRunOneAtATimeAndTheQueueWaitsForTheWebAnswer) {
    auto first = make<LocationOperation>(m_trace, "A", 5);  // a miss: goes to the web
    auto second = make<LocationOperation>(m_trace, "B", 1);  // cached
    auto third = make<LocationOperation>(m_trace, "C", 6);  // a miss
    m_connection.queueOperation(first);
    m_connection.queueOperation(second);
    m_connection.queueOperation(third);
    // The first waits for its answer: the others have not started.
    EXPECT_EQ(m_trace, (Trace{"A queued", "B queued", "C queued", "A local 11"}));
    // The count includes the operation that is waiting for its answer, not just those behind it.
    EXPECT_EQ(m_connection.queuedOperations(), 3u);

    // Stray events change nothing.
    m_connection.onDataReceived(-7, std::string("<root><error>0</error></root>"));
    m_connection.onNetworkError(-7, 1000);
    m_connection.onFileReceived(-7);
    m_connection.onPostSent(-7);
    // Had the stray data been taken as A's answer, "A web 0" would be a fifth entry.
    EXPECT_EQ(m_trace.size(), 4u);

    ASSERT_TRUE(deliverUntil([&] { return m_connection.queuedOperations() == 0; }));
    // The second "A local 0" is the store of the web answer. B starts after "A done 0", although
    // its row was available all along.
    EXPECT_EQ(m_trace, (Trace{"A queued", "B queued", "C queued", "A local 11", "A web 0", "A local 0", "A done 0",
                              "B local 0", "B done 0", "C local 11", "C web 0", "C local 0", "C done 0"}));
    EXPECT_EQ(m_service.scripts(), (std::vector<std::string>{"dim_locations_get", "dim_locations_get"}));
    // The web answer was stored: the same read is now served locally.
    auto again = make<LocationOperation>(m_trace, "D", 5);
    m_connection.queueOperation(again);
    EXPECT_EQ(static_cast<LocationOperation*>(again.get())->description, 7005);
    EXPECT_EQ(m_service.log().size(), 2u);
}

TEST_F(WorldConnectionTest, AFailedWebRequestEndsTheOperationWithItsStatus) {
    m_service.injectFault("dim_locations_get", {testsupport::LoopbackWorldWebService::Fault::k_errorNumber, 17});
    auto miss = make<LocationOperation>(m_trace, "A", 8);
    m_connection.queueOperation(miss);
    ASSERT_TRUE(deliverUntil([&] { return m_connection.queuedOperations() == 0; }));
    // No local store follows the web line, since a store is queued on success alone; the status 17
    // of the last request becomes that of the operation.
    EXPECT_EQ(m_trace, (Trace{"A queued", "A local 11", "A web 17", "A done 17"}));
}

TEST_F(WorldConnectionTest, OperationsQueuedByACompletionStartAfterItAndDestructionCallsNoCallback) {
    // B is built first, which is why "B queued" leads the trace although A runs first.
    auto second = make<LocationOperation>(m_trace, "B", 1);
    auto first = make<LocationOperation>(m_trace, "A", 2);
    first->m_completion = [&](const FSharedPtr<WorldOperation>&) {
        m_trace.push_back("A done");
        // Queues from within a completion. B would complete at once on an idle connection, but
        // here it must wait until the callback has returned.
        m_connection.queueOperation(second);
        m_trace.push_back("A callback returns");
    };
    m_connection.queueOperation(first);
    EXPECT_EQ(m_trace,
              (Trace{"B queued", "A queued", "A local 0", "A done", "A callback returns", "B local 0", "B done 0"}));

    bool called = false;
    {
        WorldConnection doomed(worldtesting::testSettings(m_service.port()));
        doomed.setDataFolder(m_dataFolder);
        // Id 9 is a miss, so this operation is still waiting for the web when the connection is
        // destroyed.
        auto waiting = make<LocationOperation>(m_trace, "W", 9);
        waiting->m_completion = [&](const FSharedPtr<WorldOperation>&) { called = true; };
        // Has no requests and would complete at once if it were first; behind a waiting operation
        // it must stay untouched.
        auto behind = make<WorldOperation>();
        behind->m_completion = [&](const FSharedPtr<WorldOperation>&) { called = true; };
        doomed.queueOperation(waiting);
        doomed.queueOperation(behind);
        EXPECT_EQ(doomed.queuedOperations(), 2u);
    }
    EXPECT_FALSE(called);
}

}  // namespace
