// The HTTP client's second user, the online world's web-script client, against a web server of
// the distribution: a web script's answer comes chunked over a connection the server keeps open,
// printed with line breaks and indentation around its values.
// (The update check meets the same server in FUpdateCheckModuleTest.)
#include "Library/Network/LocalWebServer.h"
#include "Library/World/WorldTesting.h"
#include "World/Requests/LoginRequests.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using worldtesting::k_leadSalt;
using worldtesting::k_trailSalt;
using WorldOverRealServer = worldtesting::WorldNetworkTest;

TEST_F(WorldOverRealServer, ALoginGetsItsSessionFromAChunkedPaddedAnswer) {
    nettesting::LocalWebServer server;
    ASSERT_EQ(server.error(), "");
    // The script answers only the query the client must send, with its checksum.
    const std::string query =
        "login=ann&password=pw&version=1%2E0%2E2&id_game=3&checksum=" +
        testsupport::LoopbackWorldWebService::checksumOf(k_leadSalt, {"ann", "pw", "1.0.2", "3"}, k_trailSalt);
    server.addScript("dim_login_login.cgi",
                     "#!/bin/sh\nprintf 'Content-Type: text/xml\\r\\n\\r\\n'\n"
                     "if [ \"$QUERY_STRING\" != '" +
                         query +
                         "' ]; then printf '<root><error>900</error></root>'; exit; fi\n"
                         "printf '<root>\\n  <error>0</error>\\n'\nsleep 0.2\n"
                         "printf '  <sessionID>\\n    S3ss10n\\n  </sessionID>\\n'\nsleep 0.2\n"
                         "printf '  <id_user>42\\n</id_user>\\n</root>\\n'\n");

    WebScriptClient client(worldtesting::testSettings(server.port()));
    worldtesting::RecordingOperation owner;
    auto* login = new DimLoginLoginRequest(&owner, u"ann", u"pw", u"1.0.2", 3);
    const FSharedPtr<WorldRequest> request = FSharedPtr<WorldRequest>::wrap(login);
    client.submit(request);
    ASSERT_TRUE(pumpUntil(client, [&] { return request->done(); })) << server.log();
    EXPECT_EQ(request->m_status, 0) << server.log();
    EXPECT_EQ(login->m_sessionId, u"S3ss10n");
    EXPECT_EQ(login->m_idUser, 42);
}

}  // namespace
