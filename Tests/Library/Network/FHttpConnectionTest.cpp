/*
 * Drives the HTTP client against scripted connections, loopback servers and a real web server, and
 * compares what its listener is told, written as strings such as sent, data:..., finished or
 * error:1002. The usual path is to create a client through the network service, start an exchange,
 * collect its events with eventsOf, as the exchange runs on the network thread, and release the
 * client from the module's registry. The numbers tell the stage: 1000 not sent, 1001 close failed,
 * 1002 answer late or cut short, 1003 header, length or coding not accepted, 1004 damaged chunks,
 * 1005 body not stored. Other tests call the URL and header parsers directly, or check lifetimes
 * and time budgets.
 */
#include "Library/Network/LocalWebServer.h"
#include "Library/Network/NetworkTesting.h"
#include "Library/Network/ScriptedConnection.h"
#include "Modules/Files/FFileModule.h"
#include "Support/Latch.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/LoopbackListener.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <string>
#include <vector>

namespace {

using nettesting::NetworkTest;
using testsupport::LoopbackHttpServer;
using Events = std::vector<std::string>;

TEST(HttpText, UrlsSplitAndGetRequestsHaveTheirExactText) {
    struct Case {
        const char16_t* url;
        std::int32_t port;
        std::int32_t version;
        const char* request;
    };
    const Case cases[] = {
        {u"http://example.org/cgi-bin/a.cgi?x=1", 80, 1,
         "GET /cgi-bin/a.cgi?x=1 HTTP/1.1\r\nHost: example.org\r\n\r\n"},
        {u"example.org/cgi-bin/a.cgi?x=1", 80, 1, "GET /cgi-bin/a.cgi?x=1 HTTP/1.1\r\nHost: example.org\r\n\r\n"},
        {u"example.org", 8080, 0, "GET  HTTP/1.0\r\nHost: example.org:8080\r\n\r\n"},
        {u"HTTP://Example.org/p", 80, 2, "GET //Example.org/p\r\nHost: HTTP:\r\n\r\n"},
        {u"h:81/ä", 80, 1, "GET /- HTTP/1.1\r\nHost: h:81\r\n\r\n"},
    };
    for (const Case& c : cases) {
        FString host, path;
        parseUrl(c.url, host, path);
        EXPECT_EQ(httpGetRequest(host, path, c.port, c.version), c.request) << FString(c.url).toUtf8();
    }
}

TEST(HttpText, StatusLinesAndContentLengths) {
    struct Status {
        const char* header;
        std::int32_t status;
        const char* reason;
    };
    // The reason runs up to the line feed and keeps the carriage return before it, hence "OK\r".
    // Without a reason, or without a line end after it, a fixed text takes its place. Several
    // blanks before the status are skipped, and a text that is no status line gives status 0.
    const Status statuses[] = {
        {"HTTP/1.0 200 OK\r\nServer: x", 200, "OK\r"},
        {"HTTP/1.0 200\r\nContent-Length: 5", 200, "No error description given by server."},
        {"HTTP/1.1   404   Not Found", 404, "No error description given by server."},
        {"HTTP/1.0 100\nX", 100, "HTTP/1.0 100"},
        {"garbage", 0, "No error description given by server."},
    };
    for (const Status& s : statuses) {
        // Starts at a value that no case expects, so a parser that left the status unset would be
        // noticed, also for the garbage line that must give 0.
        std::int32_t status = -1;
        std::string reason;
        httpStatusLine(s.header, status, reason);
        EXPECT_EQ(status, s.status) << s.header;
        EXPECT_EQ(reason, s.reason) << s.header;
    }
    // Field names are whole names at a line's start, in any case; blanks and tabs around the value
    // are not part of it; the status line holds no field.
    struct Length {
        const char* header;
        std::optional<std::int64_t> length;
    };
    // Two kinds of failure are kept apart: no value at all means that the header has no such
    // field, and the body may then end with the connection, while -1 means a field whose value
    // cannot be used. Negative, mixed, split and empty values are of the second kind. So is
    // 9999999999999, which would fit in 64 bits, so it is refused for its size and not because it
    // overflows.
    const Length lengths[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 12\r\nX: y", 12},
        {"HTTP/1.0 200 OK\r\nContent-length:7", 7},
        {"HTTP/1.0 200 OK\r\ncontent-length: 7", 7},
        {"HTTP/1.1 200 OK\r\nCONTENT-LENGTH:\t7\t\r\nX: y", 7},
        {"HTTP/1.1 200 OK\r\nX-Original-Content-Length: 99\r\nContent-Length: 7", 7},
        {"HTTP/1.1 200 OK\r\nX-Original-Content-Length: 99", std::nullopt},
        {"HTTP/1.1 200 OK\r\nX-Note: Content-Length: 99", std::nullopt},
        {"Content-Length: 5\r\nServer: x", std::nullopt},
        {"HTTP/1.1 200 OK\r\nContent-Length: -5", -1},
        {"HTTP/1.1 200 OK\r\nContent-Length: 12abc", -1},
        {"HTTP/1.1 200 OK\r\nContent-Length: 1 2", -1},
        {"HTTP/1.1 200 OK\r\nContent-Length:", -1},
        {"HTTP/1.1 200 OK\r\nContent-Length: 9999999999999", -1},
    };
    for (const Length& l : lengths) EXPECT_EQ(httpContentLength(l.header), l.length) << l.header;
    // Interim answers are those from 100 to 199 that come before the real one. 101 is left out
    // because after it the connection speaks another protocol and no further answer follows.
    for (const std::int32_t status : {100, 102, 103, 199}) EXPECT_TRUE(httpInterimStatus(status)) << status;
    for (const std::int32_t status : {99, 101, 200, 204}) EXPECT_FALSE(httpInterimStatus(status)) << status;
}

// A network-event listener whose error report takes a while; it withdraws first when it goes, as
// the engine's listeners do.
class SlowListener : public FNetworkListener {
public:
    SlowListener(testsupport::Latch& reporting, std::atomic<bool>& reportEnded)
        : m_reporting(reporting), m_reportEnded(reportEnded) {}
    // Withdrawing has to happen in this destructor: in the base class's destructor the overrides
    // and the two references would already be gone, while a report might still be using them.
    ~SlowListener() override { withdraw(); }
    void onNetworkError(std::int32_t, std::int32_t) override {
        // The latch opens first and the flag is set 100 ms later. In between, the test starts to
        // destroy the listener, so the flag tells whether the destruction waited.
        m_reporting.countDown();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        m_reportEnded = true;
    }
    void onRequestSent(std::int32_t) override {}
    void onDataReceived(std::int32_t, const FSharedPtr<void>&) override {}
    void onFileReceived(std::int32_t, const FString&) override {}
    void onPostSent(std::int32_t) override {}
    void onFinished(std::int32_t) override {}

private:
    testsupport::Latch& m_reporting;
    std::atomic<bool>& m_reportEnded;
};

// The engine's network-event listener going away while the network thread reports to it: the
// report ends on a whole listener before it goes.
TEST_F(NetworkTest, AReportUnderWayEndsBeforeTheListenerGoes) {
    testsupport::Latch reporting(1);
    std::atomic<bool> reportEnded{false};
    auto listener = std::make_unique<SlowListener>(reporting, reportEnded);
    // Nothing listens on the port, so the connect is refused and the exchange ends in an error
    // report, the one callback that takes time.
    FSharedPtr<FHttpConnection> refused = network().createHttpClient(1, testsupport::LoopbackListener::unusedPort());
    refused->get(url("/"));
    reporting.wait();
    // The report is known to be under way here. The reset must block until it has returned;
    // otherwise the flag is still false in the next check.
    listener.reset();
    EXPECT_TRUE(reportEnded);
    while (refused->exchangeRunning()) Sleep(1);
    // The exchange may run on for a moment after its report, so the client is released only when
    // it has stopped.
    network().releaseConnection(refused);
}

TEST_F(NetworkTest, GetSendsTheRequestAndRaisesItsEventSequence) {
    LoopbackHttpServer server({LoopbackHttpServer::withLength("200 OK", "hello body")});
    FSharedPtr<FHttpConnection> client = network().createHttpClient(1, server.port());
    client->get(url("/cgi-bin/check.cgi?a=1"));
    // eventsOf waits for the exchange to end, so the checks below it read a settled status and
    // reason.
    EXPECT_EQ(eventsOf(*client), (Events{"sent", "data:hello body", "finished"}));
    ASSERT_TRUE(server.waitForRequests(1, 5000));
    // The first argument of createHttpClient is the HTTP version, 1 for HTTP/1.1, and the server's
    // port is not 80, so it appears in Host.
    EXPECT_EQ(server.requests()[0],
              "GET /cgi-bin/check.cgi?a=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n\r\n");
    EXPECT_EQ(client->status(), 200);
    // The reason keeps the carriage return of its line, as in the parser's test.
    EXPECT_EQ(client->reason(), u"OK\r");
    // A client is registered from its creation until it is released, not just while it has an
    // exchange.
    EXPECT_TRUE(m_module.registry().contains(client.get()));
    network().releaseConnection(client);
    EXPECT_EQ(m_module.registry().size(), 0u);
}

TEST_F(NetworkTest, ResponsesAndFailuresGiveTheirEvents) {
    const std::string kilobytes(5000, 'k');
    struct Case {
        const char* what;
        LoopbackHttpServer::Reply reply;
        Events events;
    };
    // After the bytes, a reply holds the size of the pieces it is sent in and the pause between
    // them in milliseconds. 5000 bytes are 312 units of 16 and a rest of 8, so that body also
    // tests an incomplete last unit. A status other than 200 ends in an error with that status,
    // even 204. A length that cannot be used is refused before the body is looked at, and bytes
    // after the announced length are dropped.
    const Case cases[] = {
        {"status 404", LoopbackHttpServer::withLength("404 Not Found", "no"), {"sent", "error:404"}},
        {"status 204", LoopbackHttpServer::answer("204 No Content", "", ""), {"sent", "error:204"}},
        {"body in 16-byte units and blocks",
         {LoopbackHttpServer::withLength("200 OK", kilobytes).bytes, 700, 2},
         {"sent", "data:" + kilobytes, "finished"}},
        {"short body after the last unit",
         LoopbackHttpServer::answer("200 OK", "Content-Length: 2\r\n", "hi"),
         {"sent", "data:hi", "finished"}},
        {"no Content-Length: read until close",
         LoopbackHttpServer::answer("200 OK", "", "until the end"),
         {"sent", "data:until the end", "finished"}},
        {"bytes beyond Content-Length",
         LoopbackHttpServer::answer("200 OK", "Content-Length: 3\r\n", "abcdef"),
         {"sent", "data:abc", "finished"}},
        {"negative Content-Length",
         LoopbackHttpServer::answer("200 OK", "Content-Length: -5\r\n", "abc"),
         {"sent", "error:1003"}},
        {"Content-Length no number",
         LoopbackHttpServer::answer("200 OK", "Content-Length: x\r\n", "abc"),
         {"sent", "error:1003"}},
        {"Content-Length over the cap",
         LoopbackHttpServer::answer("200 OK", "Content-Length: 999999999\r\n", "abc"),
         {"sent", "error:1003"}},
        {"a header over 64 KiB",
         LoopbackHttpServer::answer("200 OK", "X: " + std::string(64 * 1024, 'x') + "\r\n", "abc"),
         {"sent", "error:1003"}},
        {"body shorter than announced",
         LoopbackHttpServer::answer("200 OK", "Content-Length: 10\r\n", "abc"),
         {"sent", "error:1002"}},
        {"bad bytes in the header",
         LoopbackHttpServer::answer("200 \xFF\xFE", "Content-Length: 1\r\n", "z"),
         {"sent", "data:z", "finished"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a server and client of its own, so a connection that ended badly cannot
        // influence the next case.
        LoopbackHttpServer server({c.reply});
        FSharedPtr<FHttpConnection> client = network().createHttpClient(0, server.port());
        client->get(url("/x"));
        EXPECT_EQ(eventsOf(*client), c.events);
        network().releaseConnection(client);
    }
}

// Answers of HTTP/1.1 servers that keep the connection open after them, each split at every
// place the network may split it: each ends with its own result as soon as it is whole.
TEST_F(NetworkTest, KeptOpenAnswersEndAsSoonAsTheyAreWholeWhereverTheyAreSplit) {
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* what;
        std::string answer;
        std::string result;
        // True keeps the scripted connection open after the last byte, false closes it there. It
        // decides cases with the same bytes: without a length or chunks, a close completes the
        // body, while an open connection ends in error 1002.
        bool holds = true;
    };
    // Chunk sizes are hexadecimal: 1A is 26, the length of ", a chunked body in three ", between
    // the 5 of hello and the 6 of chunks. Extensions after a semicolon, blanks after the size and
    // trailer fields are read and left out of the body. Broken framing gives 1004, while a size
    // over a limit or an unknown coding gives 1003. The last chunk counts as the end only with its
    // blank line, even when the body is already complete.
    const Case cases[] = {
        {"404 without a body", "HTTP/1.1 404 Not Found\r\nServer: t\r\n\r\n", "error:404"},
        {"204", "HTTP/1.1 204 No Content\r\n\r\n", "error:204"},
        {"Content-Length 0", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "data:"},
        {"a short body", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi", "data:hi"},
        {"chunks with extensions and a trailer",
         chunked + "5;name=\"x y\"\r\nhello\r\n1A \r\n, a chunked body in three \r\n6\r\nchunks\r\n0\r\nX-T: 1\r\n\r\n",
         "data:hello, a chunked body in three chunks"},
        {"chunks with bare line ends", chunked + "3\nabc\n0\n\n", "data:abc"},
        {"a chunked body wins over a Content-Length",
         "HTTP/1.1 200 OK\r\nContent-Length: 99\r\ntransfer-encoding:  Chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", "data:ok"},
        {"an interim 100 before the answer",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nyes", "data:yes"},
        {"early hints and other interim answers before the answer",
         "HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\nHTTP/1.1 102 Processing\r\n\r\n"
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nyes",
         "data:yes"},
        {"101 switches protocols: no interim answer", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n",
         "error:101"},
        {"a Content-Length in lower case with tabs around its value",
         "HTTP/1.1 200 OK\r\ncontent-length:\t3\t\r\n\r\nyes", "data:yes"},
        {"a longer field ending in Content-Length before the real one",
         "HTTP/1.1 200 OK\r\nX-Original-Content-Length: 10\r\nContent-Length: 3\r\n\r\nyes", "data:yes"},
        {"a header of 40 KiB (cookies and security fields a proxy adds)",
         "HTTP/1.1 200 OK\r\nSet-Cookie: a=" + std::string(20000, 'c') +
             "\r\nContent-Security-Policy: " + std::string(20000, 'p') + "\r\nContent-Length: 3\r\n\r\nyes",
         "data:yes"},
        {"a chunk size that is no number", chunked + "zz\r\nhello\r\n0\r\n\r\n", "error:1004"},
        {"chunk data longer than its size", chunked + "2\r\nhello\r\n0\r\n\r\n", "error:1004"},
        {"a chunk size line over 1024 bytes", chunked + "1" + std::string(1100, ' ') + "\r\n", "error:1004"},
        {"a chunk over the body's cap", chunked + "FFFFFFFF\r\n", "error:1003"},
        {"a trailer of 2 KiB", chunked + "3\r\nabc\r\n0\r\nX: " + std::string(2000, 't') + "\r\n\r\n", "data:abc"},
        {"a trailer over 64 KiB", chunked + "0\r\nX: " + std::string(64 * 1024, 't') + "\r\n\r\n", "error:1003"},
        {"another transfer coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nxyz", "error:1003"},
        {"no length nor chunks: until the close", "HTTP/1.1 200 OK\r\n\r\nto the end", "data:to the end", false},
        {"no length nor chunks, never closed", "HTTP/1.1 200 OK\r\n\r\nto the end", "error:1002"},
        {"chunks cut short by the close", chunked + "5\r\nhel", "error:1002", false},
        {"the last chunk without its blank line", chunked + "0\r\n", "error:1002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Piece sizes go up by one from 1 to 40 and then in steps of 97: 137, 234 and so on. The
        // small ones put a split at each place in a status line, chunk size or line end; the large
        // steps keep the answers of 64 KiB from taking too many rounds.
        for (std::size_t piece = 1; piece <= c.answer.size(); piece += piece < 40 ? 1 : 97) {
            // The client takes ownership of the scripted connection through the unique_ptr, so it
            // is not deleted here.
            auto* connection = new nettesting::ScriptedConnection(c.answer, piece, c.holds);
            FHttpConnection client(1, 80, std::unique_ptr<FSmartRawConnection>(connection));
            // Calls the receiving step directly on this thread, without a request. The only event
            // is therefore the result, with no sent before it and no finished after it.
            client.receive(1000);
            Events events;
            for (const auto& [id, event] : m_listener.all())
                if (id == client.id()) events.push_back(event);
            ASSERT_EQ(events, Events{c.result}) << "in receives of " << piece << " bytes";
        }
    }
}

// The same over a socket, from a server that holds the connection until the client closes it,
// longer than the client's time-out: a client that waited for the close would end in a time-out.
TEST_F(NetworkTest, AServerThatKeepsTheConnectionOpenIsNotWaitedFor) {
    const auto kept = [](std::string bytes, std::size_t piece = 0) {
        // Piece 0 sends the answer in one go; other sizes are sent with pauses of 5 ms, so that
        // the client sees them in separate reads. The final true keeps the connection open
        // afterwards.
        return LoopbackHttpServer::Reply{std::move(bytes), piece, piece ? 5 : 0, true};
    };
    const std::string body = "a chunked body in several chunks, each split across reads";
    std::string chunks = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // The body has 57 bytes: five chunks of 11, with the size written as B, and one of 2. A full
    // chunk takes 16 bytes with its size line and line ends, so pieces of 7 cut it at changing
    // places.
    for (std::size_t at = 0; at < body.size(); at += 11) {
        const std::string chunk = body.substr(at, 11);
        char size[16];
        std::snprintf(size, sizeof size, "%zX", chunk.size());
        chunks += size + std::string("\r\n") + chunk + "\r\n";
    }
    chunks += "0\r\n\r\n";
    struct Case {
        const char* what;
        LoopbackHttpServer::Reply reply;
        Events events;
    };
    const Case cases[] = {
        {"404 without a body", kept("HTTP/1.1 404 Not Found\r\n\r\n"), {"sent", "error:404"}},
        {"204", kept("HTTP/1.1 204 No Content\r\nServer: t\r\n\r\n"), {"sent", "error:204"}},
        {"Content-Length 0", kept("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"), {"sent", "data:", "finished"}},
        {"a short body", kept("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nshort"), {"sent", "data:short", "finished"}},
        {"chunks split across reads", kept(chunks, 7), {"sent", "data:" + body, "finished"}},
        {"a damaged chunk",
         kept("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello!\r\n", 4),
         {"sent", "error:1004"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Opened before the exchange, so that it catches what the network thread logs while
        // reading.
        LogLines log;
        LoopbackHttpServer server({c.reply});
        FSharedPtr<FHttpConnection> client = network().createHttpClient(1, server.port());
        // Shorter than the time the server holds on, so waiting for the close would give error
        // 1002 instead of the expected events.
        client->m_timeOut = 5000;  // the server holds the connection for 20 s
        client->get(url("/x"));
        EXPECT_EQ(eventsOf(*client), c.events);
        network().releaseConnection(client);
        const std::vector<std::string> lines = log.lines();
        const bool logged = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("a damaged chunk in the answer (chunk data longer than its size)") != std::string::npos;
        });
        // Checked in both directions: the damaged chunk must leave its log line and the good
        // answers must not. In that case the size says 5 and six bytes follow, so the exclamation
        // mark stands where the line end is due.
        EXPECT_EQ(logged, c.events.back() == "error:1004");
    }
}

// A web server of the distribution, in HTTP/1.1 with keep-alive: its files come with a length,
// its scripts' answers chunked as they write them, and each exchange ends with its answer.
TEST_F(NetworkTest, ARealWebServersAnswersAreRead) {
    nettesting::LocalWebServer server;
    // Stops with the server's own message if it did not start; the exchanges below would only show
    // refused connections.
    ASSERT_EQ(server.error(), "");
    server.addFile("page.txt", "a page of the web server\n");
    // The pauses between the writes make the server pass the parts on separately, so the answer
    // comes in several chunks and not in one.
    server.addScript("parts.cgi",
                     "#!/bin/sh\nprintf 'Content-Type: text/plain\\r\\n\\r\\n'\nprintf 'first part, '\nsleep 0.2\n"
                     "printf 'second part, '\nsleep 0.2\nprintf 'last part of %s' \"$QUERY_STRING\"\n");
    // A script that writes its own length field, in lower case with a tab after the value, behind
    // a longer field that ends in the same name, and a cookie of 3000 bytes: the server passes
    // them on as they are and keeps the connection open after the body.
    server.addScript("fields.cgi",
                     "#!/bin/sh\nprintf 'X-Original-Content-Length: 999\\r\\ncontent-length:\\t12\\t\\r\\n'\n"
                     "printf 'Set-Cookie: session=%s\\r\\n\\r\\n' \"$(head -c 3000 /dev/zero | tr '\\0' c)\"\n"
                     "printf 'hello world!'\n");
    const std::string raw =
        server.fetch("GET /cgi-bin/parts.cgi?q HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "\r\n0\r\n\r\n");
    // The raw answer is checked before the client is tried. Were the server to collect the parts
    // or send a length, the client could succeed without having read any chunks, and the test
    // would no longer show what it is for.
    ASSERT_NE(raw.find("Transfer-Encoding: chunked"), std::string::npos) << raw;
    ASSERT_NE(raw.find("\r\nfirst part, \r\n"), std::string::npos) << raw;  // a chunk of its own
    const std::string fields = server.fetch("GET /cgi-bin/fields.cgi HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "world!");
    // The tab in front of the value arrives as a blank and the one behind it is kept. The client
    // must still read 12, the length of "hello world!", and not the 999 of the longer field.
    ASSERT_NE(fields.find("\r\nX-Original-Content-Length: 999\r\ncontent-length: 12\t\r\n"), std::string::npos)
        << fields;

    struct Case {
        const char* path;
        Events events;
    };
    const Case cases[] = {
        {"/page.txt", {"sent", "data:a page of the web server\n", "finished"}},
        {"/cgi-bin/parts.cgi?a=1&b=2", {"sent", "data:first part, second part, last part of a=1&b=2", "finished"}},
        {"/missing.txt", {"sent", "error:404"}},
        {"/cgi-bin/fields.cgi", {"sent", "data:hello world!", "finished"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FSharedPtr<FHttpConnection> client = network().createHttpClient(1, server.port());
        client->m_timeOut = 10000;  // the server keeps idle connections for 120 s
        client->get(url(c.path));
        // The server's log is added to a failure, since the cause may lie on its side of the
        // exchange.
        EXPECT_EQ(eventsOf(*client), c.events) << server.log();
        network().releaseConnection(client);
    }
}

// The same server as a reverse proxy before an application server (here the test's own), as
// sites run it: it passes on the application's early hints before its answer and adds security
// fields of its own, 6 KiB of them.
TEST_F(NetworkTest, AnAnswerThroughARealProxyIsRead) {
    // Two answers in one reply: the early hints, then the real answer, whose length 13 is that of
    // "from the back".
    const LoopbackHttpServer::Reply answer{
        "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n"
        "HTTP/1.1 200 OK\r\ncontent-length: 13\r\n\r\nfrom the back"};
    // The same reply twice, as the application is asked two times: by the raw fetch and by the
    // client.
    LoopbackHttpServer application({answer, answer});
    const std::string policy = "default-src 'self'; img-src " + std::string(6000, 'i');
    // Requests below /app/ go on to the application's port, and the fields set here are added to
    // the answers that come back.
    nettesting::LocalWebServer proxy(
        "$HTTP[\"url\"] =~ \"^/app/\" {\n"
        "  proxy.server = (\"\" => ((\"host\" => \"127.0.0.1\", \"port\" => " +
        std::to_string(application.port()) +
        ")))\n"
        "  setenv.add-response-header = (\"Content-Security-Policy\" => \"" +
        policy +
        "\", \"Strict-Transport-Security\" => \"max-age=63072000\")\n"
        "}\n");
    ASSERT_EQ(proxy.error(), "");
    const std::string raw = proxy.fetch("GET /app/page HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "from the back");
    // Makes sure that the proxy passes the hints on first. If it swallowed them, the client would
    // not meet an interim answer here.
    ASSERT_EQ(raw.rfind("HTTP/1.1 103 Early Hints\r\n", 0), 0u) << raw;
    // Looks for the blank line that ends the header of the 200 answer, not the one after the
    // hints. Its place beyond 6000 bytes shows that the long policy field is in the header the
    // client has to read.
    ASSERT_GT(raw.find("\r\n\r\n", raw.find("HTTP/1.1 200 OK")), 6000u) << raw;

    FSharedPtr<FHttpConnection> client = network().createHttpClient(1, proxy.port());
    client->m_timeOut = 10000;  // the proxy keeps idle connections for 120 s
    client->get(url("/app/page"));
    EXPECT_EQ(eventsOf(*client), (Events{"sent", "data:from the back", "finished"})) << proxy.log();
    network().releaseConnection(client);
}

TEST_F(NetworkTest, RefusedAndSilentServersEndInErrors) {
    FSharedPtr<FHttpConnection> refused = network().createHttpClient(1, testsupport::LoopbackListener::unusedPort());
    refused->get(url("/"));
    // A refused connect fails before the request goes out, so there is no sent event. The URL
    // without a host below ends in the same way.
    EXPECT_EQ(eventsOf(*refused), (Events{"error:1000"}));

    FSharedPtr<FHttpConnection> unknown = network().createHttpClient(1, 80);
    unknown->get(text(u"http:///no-host"));
    EXPECT_EQ(eventsOf(*unknown), (Events{"error:1000"}));

    // An empty reply on a connection that stays open: the request is taken and no answer comes.
    // The sent event is there, and the error is the time-out of the answer.
    LoopbackHttpServer silent({{"", 0, 0, true}});
    FSharedPtr<FHttpConnection> client = network().createHttpClient(1, silent.port());
    client->m_timeOut = 300;
    client->get(url("/"));
    EXPECT_EQ(eventsOf(*client), (Events{"sent", "error:1002"}));
}

// The answer as a whole has one deadline: a server that trickles its body, each block well within
// the time-out, still ends in the time-out error.
TEST_F(NetworkTest, AServerThatTricklesItsAnswerEndsInTheTimeOut) {
    const std::string body(5000, 't');
    // 200 bytes every 50 ms: the 5000 bytes need 25 pieces, about 1.3 s. A time-out that started
    // anew with each block would not run out, since a block of 1 KiB takes some 250 ms of the 400;
    // one for the whole answer does.
    LoopbackHttpServer trickling({{LoopbackHttpServer::withLength("200 OK", body).bytes, 200, 50}});
    FSharedPtr<FHttpConnection> client = network().createHttpClient(1, trickling.port());
    client->m_timeOut = 400;  // a 1 KiB block comes in about 250 ms, the whole body in 1.3 s
    client->get(url("/"));
    EXPECT_EQ(eventsOf(*client), (Events{"sent", "error:1002"}));
}

TEST_F(NetworkTest, BackToBackGetsRunOneAfterTheOther) {
    // Four bytes every 20 ms make the first answer slow, so the second request is made while the
    // first exchange is still running. If the two ran side by side, the events of b would come in
    // between.
    LoopbackHttpServer first({{LoopbackHttpServer::withLength("200 OK", "first").bytes, 4, 20}});
    LoopbackHttpServer second({LoopbackHttpServer::withLength("200 OK", "second")});
    FSharedPtr<FHttpConnection> a = network().createHttpClient(1, first.port());
    FSharedPtr<FHttpConnection> b = network().createHttpClient(1, second.port());
    a->get(url("/a"));
    b->get(url("/b"));
    // Waiting for b is enough, because b is served after a. Had it overtaken a, events of a would
    // be missing from the order below.
    eventsOf(*b);
    std::vector<std::int32_t> order;
    for (const auto& [id, event] : m_listener.all()) order.push_back(id);
    // Three events for each client, sent, data and finished, with no mixing.
    EXPECT_EQ(order, (std::vector<std::int32_t>{a->id(), a->id(), a->id(), b->id(), b->id(), b->id()}));
}

// The stream connection of a client whose close fails.
class FailingClose : public FSmartRawConnection {
public:
    bool close() override {
        // The connection is really closed; only the result is turned into a failure, so no socket
        // stays open because of it.
        FSmartRawConnection::close();
        return !m_failNext;
    }
    bool m_failNext = true;
};

TEST_F(NetworkTest, ACloseThatFailsAfterACompleteGetIsError1001) {
    LoopbackHttpServer server({LoopbackHttpServer::withLength("200 OK", "ok")});
    // The client owns the connection; the plain pointer is kept to change the flag later and is
    // valid only as long as the client is.
    auto* connection = new FailingClose;
    FHttpConnection client(1, server.port(), std::unique_ptr<FSmartRawConnection>(connection));
    client.get(url("/"));
    // The body is handed over before the close, so the data event stands, and the error takes the
    // place of finished.
    EXPECT_EQ(eventsOf(client), (Events{"sent", "data:ok", "error:1001"}));
    // From here on a close reports success again, so taking the client down does not repeat the
    // failure.
    connection->m_failNext = false;
}

TEST_F(NetworkTest, DownloadsGoToAFileAndPostsSendTheirBytes) {
    testsupport::ScopedUserEnvironment user;
    testsupport::TempDir folder;
    const std::filesystem::path previous = std::filesystem::current_path();
    // The download is given a bare file name, which is resolved against the current folder, so the
    // file lands in the temporary one.
    std::filesystem::current_path(folder.path());
    // Supplies the file service that downloadToFile needs in order to create its file.
    FFileModule files;
    const std::string payload(3000, 'p');
    // The replies are used in order: the download, the post and the form. The requests further
    // down are expected at the same positions, 0 to 2.
    LoopbackHttpServer server({LoopbackHttpServer::withLength("200 OK", payload),
                               LoopbackHttpServer::withLength("200 OK", ""),
                               LoopbackHttpServer::withLength("200 OK", "")});
    FSharedPtr<FHttpConnection> download = network().createHttpClient(1, server.port());
    download->downloadToFile(url("/file.bin"), u"got.bin");
    // The event carries the file's name and not its bytes, and it comes only when the whole body
    // has been stored.
    EXPECT_EQ(eventsOf(*download), (Events{"sent", "file:got.bin", "finished"}));
    EXPECT_EQ(testsupport::readFile(folder / "got.bin"), payload);
    // Restored as soon as the file has been read, because the temporary folder is removed at the
    // end of the test.
    std::filesystem::current_path(previous);

    FSharedPtr<FHttpConnection> post = network().createHttpClient(1, server.port());
    // The zero byte in the middle shows that the given length counts: text handling would stop
    // after the a and send one byte instead of three.
    const char data[] = {'a', '\0', 'b'};
    EXPECT_TRUE(post->postData(url("/cgi-bin/up.cgi"), data, 3, "application/octet-stream"));
    EXPECT_EQ(eventsOf(*post), (Events{"post"}));
    ASSERT_TRUE(server.waitForRequests(2, 5000));
    // Posts are written as HTTP/1.0 and without a Host line, even though the client was made for
    // version 1. The only event for them is post, with no sent or finished.
    EXPECT_EQ(server.requests()[1],
              "POST /cgi-bin/up.cgi HTTP/1.0\r\nContent-Type: application/octet-stream\r\n"
              "Content-Length: 3\r\n\r\na" +
                  std::string(1, '\0') + "b");

    FSharedPtr<FHttpConnection> form = network().createHttpClient(1, server.port());
    EXPECT_TRUE(form->postForm(url("/f"), "xyz", 3, "multipart/form-data", text(u"name=1")));
    ASSERT_TRUE(server.waitForRequests(3, 5000));
    const std::string request = server.requests()[2];
    const std::size_t body = request.find("\r\n\r\n") + 4;
    // The boundary is made by the client and not known here, so it is taken from the body: 34
    // characters, of which the last 32 are checked against their range below.
    const std::string boundary = request.substr(body, 34);
    EXPECT_EQ(request.substr(0, body),
              "POST /f HTTP/1.0\r\nContent-Type: multipart/form-data\r\nContent-Length: 91\r\n\r\n");
    EXPECT_EQ(request.substr(body), boundary + "--\r\n\r\nxyz\r\n" + boundary + "--\r\n\r\nname=1");
    for (char c : boundary.substr(2)) EXPECT_TRUE(c >= 0x21 && c <= 0x7A);

    // A content type with a line break would end the header early: nothing is sent.
    for (const char* type : {"text/plain\r\nX-Session: other", "text/plain\nX-Session: other", "text/plain\r"}) {
        // Both ways of posting refuse such a type and return false. A line feed or a carriage
        // return alone is enough, and each call raises an error of its own, hence two events per
        // client.
        FSharedPtr<FHttpConnection> forged = network().createHttpClient(1, server.port());
        EXPECT_FALSE(forged->postData(url("/"), "x", 1, type));
        EXPECT_FALSE(forged->postForm(url("/"), "x", 1, type, text(u"a=1")));
        EXPECT_EQ(eventsOf(*forged), (Events{"error:1000", "error:1000"}));
    }
    // The count is still that of the three good requests, so nothing of the refused ones reached
    // the server.
    EXPECT_EQ(server.requests().size(), 3u);

    FSharedPtr<FHttpConnection> refused = network().createHttpClient(1, testsupport::LoopbackListener::unusedPort());
    EXPECT_FALSE(refused->postData(url("/"), "x", 1, "text/plain"));
    EXPECT_EQ(eventsOf(*refused), (Events{"error:1000"}));
}

// A download whose body does not reach its file is an error, never a file received: no file
// service to make the file in, a stream that takes only some of the bytes, a last flush that fails.
TEST_F(NetworkTest, ADownloadThatCannotBeStoredIsAnErrorNotAFile) {
    // Stands in for a file that runs full or cannot be flushed. It takes bytes while there is room
    // and keeps none of them; only the count matters to the test.
    class ShortStream : public FOutStreambuf {
    public:
        ShortStream(std::int64_t room, bool flushFails) : m_room(room), m_flushFails(flushFails) {}
        static FSharedPtr<FOutStreambuf> make(std::int64_t room, bool flushFails) {
            return FSharedPtr<FOutStreambuf>::wrap(static_cast<FOutStreambuf*>(new ShortStream(room, flushFails)));
        }
        void start() override {}

    protected:
        int_type overflow(int_type c) override {
            // End of file as the result tells the writer that the byte was not taken. With room
            // for 1000, byte 1001 is the first one refused.
            if (traits_type::eq_int_type(c, traits_type::eof()) || m_written >= m_room) return traits_type::eof();
            ++m_written;
            return c;
        }
        // Fails after the bytes have been accepted, as a full disk may show only at the last
        // flush. A download that checked just its writes would report the file as received.
        int sync() override { return m_flushFails ? -1 : 0; }

    private:
        std::int64_t m_room;
        bool m_flushFails;
    };
    const std::string payload(3000, 'p');
    // Four replies: one for each of the three cases, and one for the client without a file service
    // at the end.
    LoopbackHttpServer server(
        {LoopbackHttpServer::withLength("200 OK", payload), LoopbackHttpServer::withLength("200 OK", payload),
         LoopbackHttpServer::withLength("200 OK", payload), LoopbackHttpServer::withLength("200 OK", payload)});
    struct Case {
        const char* what;
        FSharedPtr<FOutStreambuf> stream;
        Events events;
    };
    const Case cases[] = {
        {"room for all", ShortStream::make(3000, false), {"sent", "file:x.bin", "finished"}},
        {"room for part", ShortStream::make(1000, false), {"sent", "error:1005"}},
        {"flush fails", ShortStream::make(3000, true), {"sent", "error:1005"}},
    };
    for (const Case& c : cases) {
        FSharedPtr<FHttpConnection> download = network().createHttpClient(1, server.port());
        download->downloadTo(url("/x.bin"), c.stream, u"x.bin");
        EXPECT_EQ(eventsOf(*download), c.events) << c.what;
        network().releaseConnection(download);
    }
    // This fixture installs no file service.
    FSharedPtr<FHttpConnection> nowhere = network().createHttpClient(1, server.port());
    nowhere->downloadToFile(url("/x.bin"), u"x.bin");
    // The request has gone out by the time the missing file service matters, so sent comes before
    // the error.
    EXPECT_EQ(eventsOf(*nowhere), (Events{"sent", "error:1005"}));
    network().releaseConnection(nowhere);
}

// A caller may release its client at the exchange's last event (the world's client does so for
// every request): the network thread must not touch the client afterwards (run under ASan).
TEST_F(NetworkTest, AClientReleasedAtItsLastEventIsNotTouchedAfterwards) {
    // Gives the client up from within the callback, which runs on the network thread. Only the two
    // callbacks that end an exchange do so; the others leave the client alone.
    class Releasing : public FNetworkListener {
    public:
        explicit Releasing(FNetworkService& network) : m_network(network) {}
        void onNetworkError(std::int32_t, std::int32_t) override { end(); }
        void onRequestSent(std::int32_t) override {}
        void onDataReceived(std::int32_t, const FSharedPtr<void>&) override {}
        void onFileReceived(std::int32_t, const FString&) override {}
        void onPostSent(std::int32_t) override {}
        void onFinished(std::int32_t) override { end(); }

        FSharedPtr<FHttpConnection> m_client;
        std::atomic<int> m_ended{0};

    private:
        void end() {
            // The release comes before the count, so a test that sees the new count knows that the
            // client has already been given up. The counter is atomic because the test reads it
            // from its own thread.
            m_network.releaseConnection(m_client);
            ++m_ended;
        }
        FNetworkService& m_network;
    };
    LoopbackHttpServer server(
        {LoopbackHttpServer::withLength("200 OK", "body"), LoopbackHttpServer::withLength("404 Not Found", "")});
    Releasing releasing(network());
    // The first round ends with finished and the second with error 404, so both kinds of last
    // event are tried.
    for (int exchange = 1; exchange <= 2; ++exchange) {
        releasing.m_client = network().createHttpClient(1, server.port());
        FSharedPtr<FHttpConnection> client = releasing.m_client;
        client->get(url("/x"));
        client.release();  // the listener's handle is the last one
        EXPECT_TRUE(eventually([&] { return releasing.m_ended == exchange; }));
    }
    // Polled, as the network thread may need a moment to let go of the client after the callback
    // has returned.
    EXPECT_TRUE(eventually([&] { return m_module.registry().size() == 0; }));
}

TEST_F(NetworkTest, TheModuleClosesRegisteredConnectionsOnceAndDropLeavesTheRegistry) {
    FSharedPtr<FSmartRawConnection> stream = network().createStreamConnection();
    FSharedPtr<FRawConnection> socket = network().createSocket();
    FSharedPtr<FHttpConnection> kept = network().createHttpClient(1, 80);
    FSharedPtr<FHttpConnection> released = network().createHttpClient(1, 80);
    EXPECT_EQ(m_module.registry().size(), 4u);
    network().releaseConnection(released);
    network().dropConnection(kept);
    // Two of the four have gone, one by release and one by drop. Dropping need not be complete
    // when the call returns, so the count is awaited and not read once.
    EXPECT_TRUE(eventually([&] { return m_module.registry().size() == 2; }));
    // Taking the others out must not close a connection that is still registered.
    EXPECT_TRUE(stream->isOpen());
    socket.release();  // a connection that goes leaves with its last handle
    EXPECT_EQ(m_module.registry().size(), 1u);
}

// The module's end closes the connections it still knows, and only those.
TEST_F(EngineTest, TheNetworkModulesEndClosesTheConnectionsStillRegistered) {
    auto module = std::make_unique<FNetworkModuleWindows>();
    FSharedPtr<FSmartRawConnection> kept = module->service().createStreamConnection();
    FSharedPtr<FHttpConnection> client = module->service().createHttpClient(1, 80);
    FSharedPtr<FSmartRawConnection> released = module->service().createStreamConnection();
    // A second handle keeps the released connection alive, so that its socket can still be looked
    // at after the module has gone.
    FSharedPtr<FSmartRawConnection> stillHeld = released;
    module->service().releaseConnection(released);
    // All three sockets are open at first; without this, the closed ones below could simply not
    // have been opened.
    ASSERT_TRUE(kept->socket().isOpen() && client->connection().socket().isOpen() && stillHeld->socket().isOpen());
    module.reset();
    // The module closes the two it still knows although the test holds handles to them, while the
    // released connection stays open and belongs to its holder.
    EXPECT_FALSE(kept->isOpen());
    EXPECT_FALSE(kept->socket().isOpen());
    EXPECT_FALSE(client->connection().socket().isOpen());
    EXPECT_TRUE(stillHeld->socket().isOpen());
}

// A socket whose every receive brings one byte and takes 10 ms of the fake clock.
class SlowSocket : public FRawConnection {
public:
    explicit SlowSocket(FakeClock& clock) : m_clock(clock) {}
    std::int32_t receive(void* buffer, std::int32_t) override {
        // The fake clock moves with each receive, so the time spent depends on the number of
        // receives alone and the budgets can be compared exactly.
        m_clock.advance(10);
        *static_cast<char*>(buffer) = 'x';
        return 1;
    }
    FakeClock& m_clock;
};

TEST_F(NetworkTest, FillTakesTheTimeSpentFromTheBudgetOnce) {
    FakeClock clock(1000);
    FSmartRawConnection connection(std::make_unique<SlowSocket>(clock));
    std::int32_t budget = 100;
    // Three bytes need three receives, and their 30 ms come off the budget: 100 - 30 = 70.
    // Counting the total time anew after each receive would take 10 + 20 + 30 and leave 40.
    EXPECT_TRUE(connection.fill(3, budget));
    EXPECT_EQ(budget, 70);  // three receives of 10 ms
    EXPECT_EQ(connection.take(false), "xxx");

    budget = 100;
    // Two receives bring the budget to 80. The next fill asks for one byte, finds two queued and
    // costs nothing.
    EXPECT_TRUE(connection.fill(2, budget));
    EXPECT_TRUE(connection.fill(1, budget));  // already queued: no receive
    EXPECT_EQ(budget, 80);
    // take(false) hands out as much as the last fill asked for, here one of the two bytes.
    // take(true) then empties the queue.
    EXPECT_EQ(connection.take(false), "x");
    EXPECT_EQ(connection.queued(), 1);
    EXPECT_EQ(connection.take(true), "x");
}

TEST_F(NetworkTest, ALookUpThatDoesNotAnswerEndsInItsTimeOut) {
    // Holds look-ups back while it is in scope, so a name gets no answer and only the time-out can
    // end the call.
    nettesting::HeldLookup held;
    const FSocketAddress address = resolveAddress(makeSharedString(u"slow.invalid"), 80, 50);
    EXPECT_FALSE(address.m_valid);
    // The error tells a look-up that ran out of time from a name that does not exist; m_valid
    // alone is false for both.
    EXPECT_EQ(address.m_error, k_netTimedOut);
    // A dotted number needs no look-up, whatever the time; the all-zero address is looked up.
    EXPECT_TRUE(resolveAddress(makeSharedString(u"127.0.0.1"), 80, 0).m_valid);
    EXPECT_EQ(resolveAddress(makeSharedString(u"0.0.0.0"), 80, 50).m_error, k_netTimedOut);

    // A client's exchange: the look-up comes out of its one time-out, then the send error.
    FSharedPtr<FHttpConnection> client = network().createHttpClient(1, 80);
    client->m_timeOut = 100;
    client->get(makeSharedString(u"http://slow.invalid/"));
    // The host has no address yet, so nothing was sent: the error is 1000 and not the 1002 of a
    // late answer.
    EXPECT_EQ(eventsOf(*client), (Events{"error:1000"}));
}

TEST_F(NetworkTest, AConnectThatIsNotAnsweredEndsInItsTimeOut) {
    // A listener that accepts nothing: the system holds the first connect, later ones stay under
    // way until they give up.
    testsupport::LoopbackListener full(0, 0);
    ASSERT_TRUE(full.listening()) << full.error();
    auto address = FSharedPtr<FSocketAddress>::wrap(
        new FSocketAddress(resolveAddress(makeSharedString(u"127.0.0.1"), full.port())));
    // The connections are kept, because destroying one could free its place in the listener's
    // queue and let a later connect succeed.
    std::vector<std::unique_ptr<FRawConnection>> held;
    FNetworkError last = k_netNoError;
    // How many connects the system takes for a listener that does not accept is up to the system,
    // so up to four are tried and the loop stops at the first time-out.
    for (int i = 0; i < 4 && last != k_netTimedOut; ++i) {
        held.push_back(std::make_unique<FRawConnection>());
        if (!held.back()->connect(address, 200)) {
            last = held.back()->error();
            // A connect that ran out of time must not leave a half-made connection behind that
            // looks usable.
            EXPECT_FALSE(held.back()->isOpen());
        }
    }
    EXPECT_EQ(last, k_netTimedOut);

    // Within its time a connect is made as before, and the socket blocks again afterwards.
    LoopbackHttpServer server({LoopbackHttpServer::withLength("200 OK", "ok")});
    FSmartRawConnection connection;
    auto reachable = FSharedPtr<FSocketAddress>::wrap(
        new FSocketAddress(resolveAddress(makeSharedString(u"127.0.0.1"), server.port())));
    ASSERT_TRUE(connection.connect(reachable, 2000));
    const std::string request = "GET / HTTP/1.0\r\n\r\n";
    ASSERT_TRUE(connection.send(request.data(), static_cast<std::int32_t>(request.size())));
    std::int32_t budget = 2000;
    // Waits for the first four bytes of the answer. If the socket still returned at once, as it
    // may during a connect with a time limit, the fill could fail before the server has replied.
    EXPECT_TRUE(connection.fill(4, budget));
    EXPECT_EQ(connection.take(false), "HTTP");
}

}  // namespace
