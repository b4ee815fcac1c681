/*
 * Drives the web script client, its file downloads and the reading of its settings against a
 * loopback service that answers, logs and spoils exchanges on demand. A test submits a request,
 * pumps network events to the client until the request is done and compares its status; the
 * service's log then shows what went over the wire. Fixture and service share the session, the
 * salts and the data folder, so the expected checksums can be worked out on the service's side.
 * Answers and faults have to be registered before the request goes out.
 */
#include "Library/World/WorldTesting.h"
#include "Utilities/FMemoryStreambuf.h"
#include "Utilities/FUtilPlatformServices.h"
#include "World/Records/FKavroWorldGlobals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using testsupport::LoopbackWorldWebService;
using worldtesting::k_leadSalt;
using worldtesting::k_session;
using worldtesting::k_trailSalt;
using worldtesting::RecordingOperation;
using worldtesting::WorldNetworkTest;
using Fault = LoopbackWorldWebService::Fault;

// Describes one remote script. When session is true the client puts sessionID ahead of the listed
// keys, so it is not listed among them.
struct Script {
    const char* name;
    std::vector<const char*> keys;  // the method's parameters in the order the service reads them
    bool session = true;
};

// Every remote method with its parameters in order.
const std::vector<Script>& remoteMethods() {
    // The order inside each entry matters: it decides the order in the query and the order in
    // which the values enter the checksum. Two entries go without a session, the login and the
    // list of locations, and the latter has no parameters either.
    static const std::vector<Script> methods = {
        {"dim_attributes_getAttribute", {"id_attribute"}},
        {"dim_default_attributes_get", {"id_type_default", "id_sex", "id_game"}},
        {"dim_attributes_getAttributesForCategory", {"id_sex", "id_type_attribute"}},
        {"dim_attributes_getResources", {"id_attribute"}},
        {"dim_attributes_getPalettesForAttribute", {"id_attribute"}},
        {"dim_avatars_create", {"id_attitude", "id_game", "id_silhouette", "list_attribs", "list_id_items"}},
        {"dim_avatars_update", {"id_attitude", "id_silhouette", "list_attribs", "list_id_items"}},
        {"dim_avatars_getAvatar", {"id_avatar"}},
        {"dim_avatars_getItemInventory", {"id_avatar", "inc"}},
        {"dim_items_getRandomItemsForAvatar", {"id_sex", "qty"}},
        {"dim_items_buyItem", {"id_avatar", "id_item", "id_msg_template", "id_palettes", "qty"}},
        {"dim_friendship_getList", {"id_user_target", "friend_index", "friend_perpage"}},
        {"dim_accounts_search", {"searchStr", "method", "friendIndex", "friendPerpage"}},
        {"dim_accounts_search_peopleYouMayKnow", {"friendIndex", "friendPerpage"}},
        {"dim_friendship_request", {"id_user_target"}},
        {"dim_friendship_count", {"id_user_target"}},
        {"dim_accounts_create",
         {"address", "birth_date", "city", "country", "email", "first_name", "id_language", "id_location", "last_name",
          "login", "nick_name", "password", "sex"}},
        {"dim_accounts_update",
         {"address", "city", "country", "first_name", "id_location", "last_name", "nick_name", "oldPassword",
          "newPassword"}},
        {"dim_accounts_getMyInfos", {}},
        {"dim_accounts_getInfosForUser", {"id_user_target"}},
        {"dim_accounts_getCreditsLeft", {}},
        {"dim_login_login", {"login", "password", "version", "id_game"}, false},
        {"dim_login_logout", {}},
        {"dim_inbox_getListID", {"unread", "index", "perpage"}},
        {"dim_inbox_count", {}},
        {"dim_inbox_getStaticInfos", {"id_inbox_message"}},
        {"dim_inbox_getTemplate", {"id_message_type"}},
        {"dim_inbox_setRead", {"id_inbox_message"}},
        {"dim_friendship_confirm", {"id_user_from"}},
        {"dim_friendship_cancel", {"id_user_from"}},
        {"dim_milestone_getPointsTotal", {"id_game", "id_user_target"}},
        {"dim_milestone_getGroupString", {"id_game", "id_user_target"}},
        {"dim_milestones_getCount", {"id_user_target", "id_game"}},
        {"dim_milestone_getSummary_StaticInfo", {"id_game", "id_milestone_category"}},
        {"dim_milestone_getSummary_DynamicInfo", {"id_game", "id_milestone_category", "id_user_target"}},
        {"dim_milestones_getAll_StaticInfo", {"id_milestone"}},
        {"dim_milestones_getAll_DynamicInfo", {"id_milestone", "id_user_target"}},
        {"dim_milestones_claimCredits", {"id_milestone"}},
        {"dim_milestone_getInterGamesSummary_ID", {"id_user_target"}},
        {"dim_games_getStaticInfos", {"id_game"}},
        {"dim_items_getItem", {"id_item"}},
        {"dim_default_items_get", {"id_type_default", "id_sex", "id_game", "flag_isinventory"}},
        {"dim_stores_getItemsList", {"id_category", "id_sex", "id_silhouette", "id_store", "index", "qty"}},
        {"dim_inventory_getStocksForItems", {"list_items"}},
        {"dim_items_getRandomFeaturedItem", {"id_game", "id_sex", "id_silhouette", "last_id_item"}},
        {"dim_items_convertHair", {"id_item"}},
        {"dim_items_convertSilhouette", {"id_item", "id_silhouette_target"}},
        {"dim_resources_getResource", {"id_resource"}},
        {"dim_default_resources_get", {"id_type_default", "id_game"}},
        {"dim_items_getResources", {"id_item"}},
        {"dim_palettes_getPalette", {"id_palette"}},
        {"dim_items_getPalettesForItem", {"id_item"}},
        {"dim_items_convertSkinPalette", {"id_palette"}},
        {"dim_silhouettes_getList", {}},
        {"dim_localizations_getList", {"id_game"}},
        {"dim_locations_get", {}, false},
    };
    return methods;
}

// Adds a client that is wired to the loopback service and already holds a session and a data
// folder. The helpers build requests that report to m_owner, and send runs one of them to its end.
class WebScriptTest : public WorldNetworkTest {
protected:
    WebScriptTest() : m_client(worldtesting::testSettings(m_service.port())) {
        m_client.setSessionId(FString::fromAscii(k_session));
        m_client.setDataFolder(m_dataFolder);
    }

    // Sends one request and hands events to the client until it has ended; its status.
    std::int32_t send(const FSharedPtr<WorldRequest>& request) {
        // The client works on events, so submitting does not wait for the answer. The pump feeds
        // it until the request is done; if that never happens the expectation fails and the status
        // returned is whatever the request holds.
        m_client.submit(request);
        EXPECT_TRUE(pumpUntil(m_client, [&] { return request->done(); }));
        return request->m_status;
    }
    FSharedPtr<WorldRequest> web(const char* script, std::vector<std::pair<FString, FString>> parameters = {},
                                 bool session = true) {
        // The raw pointer is needed for addParameter, which belongs to the web request and not to
        // its base; the handle takes ownership once the parameters are in.
        auto* request = new WorldWebRequest(FString::fromAscii(script), &m_owner, WorldWebRequest::k_get, session);
        for (auto& [key, value] : parameters) request->addParameter(key, value);
        return FSharedPtr<WorldRequest>::wrap(request);
    }
    FSharedPtr<WorldRequest> download(const FKWResource& resource) {
        return FSharedPtr<WorldRequest>::wrap(new ResourceDownload(&m_owner, resource));
    }

    // Declared before the client, so it is destroyed after it and the requests' pointer to it
    // holds while the client shuts down.
    RecordingOperation m_owner;
    WebScriptClient m_client;
};

TEST_F(WebScriptTest, EveryScriptIsSentWithItsParametersInOrderAndItsChecksum) {
    // Runs on across all scripts, so no two parameters share a value and a swapped pair changes
    // the checksum. The first script gets -20 and the second -13, -6 and 1, which brings in
    // negative numbers as well.
    std::int32_t index = 0;
    for (const Script& script : remoteMethods()) {
        m_service.setAnswer(script.name, "");
        std::vector<std::pair<FString, FString>> parameters;
        std::vector<std::string> values;
        // The session is hashed like any other value and comes first, just as it does in the
        // query.
        if (script.session) values.push_back(k_session);
        for (const char* key : script.keys) {
            const std::string value = std::to_string(index++ * 7 - 20);
            parameters.emplace_back(FString::fromAscii(key), FString::fromAscii(value));
            values.push_back(value);
        }
        // Empties the log so that the size of 1 checked below counts this script's request alone.
        m_service.clearLog();
        EXPECT_EQ(send(web(script.name, parameters, script.session)), 0) << script.name;
        const std::vector<LoopbackWorldWebService::Request> log = m_service.log();
        ASSERT_EQ(log.size(), 1u) << script.name;
        const LoopbackWorldWebService::Request& sent = log[0];
        EXPECT_EQ(sent.path, std::string("/cgi-bin/") + script.name + ".cgi");
        std::vector<std::string> keys;
        for (const auto& [key, value] : sent.parameters) keys.push_back(key);
        std::vector<std::string> expected;
        if (script.session) expected.push_back("sessionID");
        expected.insert(expected.end(), script.keys.begin(), script.keys.end());
        EXPECT_EQ(keys, expected) << script.name;
        // Holds for dim_locations_get, which has neither a session nor parameters.
        if (values.empty()) {
            EXPECT_EQ(sent.rawQuery, "") << script.name;  // no "?" and no checksum
        } else {
            EXPECT_TRUE(sent.checksumLast) << script.name;
            EXPECT_EQ(sent.checksum, LoopbackWorldWebService::checksumOf(k_leadSalt, values, k_trailSalt))
                << script.name;
        }
    }
}

TEST_F(WebScriptTest, ValuesArePercentEncodedAndHashedAsTheyAre) {
    m_service.setAnswer("dim_accounts_search", "");
    EXPECT_EQ(send(web("dim_accounts_search", {{u"searchStr", u"a b&c=d/é"}, {u"method", u"1"}}, false)), 0);
    const LoopbackWorldWebService::Request sent = m_service.log().at(0);
    // The é goes out as the single byte %E9 and not as the two bytes of UTF-8, while blank, &, =
    // and / are escaped so that they cannot be taken for separators.
    EXPECT_EQ(sent.rawQuery.substr(0, sent.rawQuery.find("&checksum=")), "searchStr=a%20b%26c%3Dd%2F%E9&method=1");
    EXPECT_EQ(sent.parameter("searchStr"), "a b&c=d/é");
    // The digest sees "-" for the accented letter: an independent SHA-1 over the raw texts.
    EXPECT_EQ(sent.checksum, LoopbackWorldWebService::checksumOf(k_leadSalt, {"a b&c=d/-", "1"}, k_trailSalt));
    EXPECT_TRUE(sent.checksumValid);

    // A letter up to U+00FF becomes one Latin-1 byte, as ó gives %F3. Letters beyond that fall
    // back to UTF-8, so Ł gives %C5%81 and ź gives %C5%BA, and both forms can occur in one value.
    EXPECT_EQ(encodeWorldValue(u"Łódź"), u"%C5%81%F3d%C5%BA");
    const WorldSettings settings = worldtesting::testSettings(1);
    // The values are joined without a separator, so both lists hash the text "abc" between the
    // salts.
    EXPECT_EQ(computeRequestChecksum(settings, {u"ab", u"c"}), computeRequestChecksum(settings, {u"a", u"bc"}));
    // Both letters lie outside ASCII and enter the digest as "-", which makes them equal there
    // although they are sent as different bytes.
    EXPECT_EQ(computeRequestChecksum(settings, {u"é"}), computeRequestChecksum(settings, {u"ü"}));
    EXPECT_EQ(computeRequestChecksum(settings, {}).toUtf8(),
              LoopbackWorldWebService::checksumOf(k_leadSalt, {}, k_trailSalt));
    // computeChecksum takes one text that is already joined, where computeRequestChecksum takes
    // the list of values.
    EXPECT_EQ(computeChecksum(settings, u"xyz").toUtf8(),
              LoopbackWorldWebService::checksumOf(k_leadSalt, {"xyz"}, k_trailSalt));
}

// Checks how each kind of failure maps to a request's status: the service's own error numbers pass
// through unchanged, while transport and parsing failures get fixed numbers. The steps build on
// each other, as the service is stopped near the end and cannot answer after that.
TEST_F(WebScriptTest, EachFaultGivesItsStatus) {
    struct Case {
        const char* what;
        Fault fault;
        std::int32_t status;
    };
    // An answer that arrives cut off counts as a transport failure with status 3. One that arrives
    // but cannot be read, through bad XML, a missing element or a field that is no number, gives
    // 4.
    const Case cases[] = {
        {"the service's error number", {Fault::k_errorNumber, 17}, 17},
        {"script not found", {Fault::k_httpStatus, 404}, 5},
        {"server error", {Fault::k_httpStatus, 500}, -1},
        {"a body cut short", {Fault::k_truncated}, 3},
        {"a Content-Length shorter than the body", {Fault::k_wrongLength, 10}, 4},
        {"not XML", {Fault::k_malformedXml}, 4},
        {"no root", {Fault::k_missingElement, 0, "root"}, 4},
        {"no error", {Fault::k_missingElement, 0, "error"}, 4},
        {"a missing field", {Fault::k_missingElement, 0, "count"}, 4},
        {"a field that is no number", {Fault::k_nonNumeric, 0, "count"}, 4},
        {"an error that is no number", {Fault::k_nonNumeric, 0, "error"}, 4},
    };
    // The cases that remove or spoil count need a request that reads it; the requests made by
    // web() have no such field.
    class CountRequest : public WorldWebRequest {
    public:
        using WorldWebRequest::WorldWebRequest;
        void parseAnswer(FSerializer& reader) override { serializeWorldField(reader, "count", count); }
        // Starts at a value the service does not send here, so the 4 checked later must come from
        // a parsed answer.
        std::int32_t count = -1;
    };
    m_service.setAnswer("dim_inbox_count", "<count>4</count>");
    for (const Case& c : cases) {
        m_service.injectFault("dim_inbox_count", c.fault);
        EXPECT_EQ(send(FSharedPtr<WorldRequest>::wrap(new CountRequest(u"dim_inbox_count", &m_owner, 0, true))),
                  c.status)
            << c.what;
    }
    // An answer later than the time-out; the next exchange waits until the service is free.
    m_client.setTimeOut(300);
    // The delay of 600 is twice the time-out of 300 set just above, so the client gives up first.
    // It reports 3, the same status as for a body cut short.
    m_service.injectFault("dim_inbox_count", {Fault::k_delay, 600});
    EXPECT_EQ(send(web("dim_inbox_count")), 3);
    // Back to a long limit, because the next request also has to wait out the rest of the delayed
    // exchange.
    m_client.setTimeOut(30000);
    m_service.clearFaults();
    auto good = FSharedPtr<WorldRequest>::wrap(new CountRequest(u"dim_inbox_count", &m_owner, 0, true));
    EXPECT_EQ(send(good), 0);
    EXPECT_EQ(static_cast<CountRequest*>(good.get())->count, 4);

    // A wrong session and a wrong checksum are the service's errors.
    m_client.setSessionId(u"other");
    EXPECT_EQ(send(web("dim_inbox_count")), LoopbackWorldWebService::k_badSession);
    WorldSettings wrong = worldtesting::testSettings(m_service.port());
    wrong.trailSalt = u"another-trail-salt!";
    WebScriptClient badSalt(wrong);
    // Sent without a session, so that only the checksum can be refused.
    auto request = web("dim_inbox_count", {}, false);
    // A request without any values carries no checksum, so one parameter is needed for the wrong
    // salt to show.
    static_cast<WorldWebRequest*>(request.get())->addParameter(u"x", u"1");
    badSalt.submit(request);
    // The events go to badSalt, which submitted the request; m_client does not know this exchange.
    EXPECT_TRUE(pumpUntil(badSalt, [&] { return request->done(); }));
    EXPECT_EQ(request->m_status, LoopbackWorldWebService::k_badChecksum);

    // A server that refuses connections, and a world that is not configured.
    m_service.stop();
    EXPECT_EQ(send(web("dim_inbox_count")), 2);
    // Default settings name no host, so submit ends the request on the spot. That is why done is
    // checked without pumping, and the status is 2 as for a refused connection.
    WebScriptClient unconfigured{WorldSettings()};
    auto lost = web("dim_inbox_count");
    unconfigured.submit(lost);
    EXPECT_TRUE(lost->done());
    EXPECT_EQ(lost->m_status, 2);
}

// Two requests are queued together to show that the second waits for the first, and that events
// with an unknown identifier change nothing.
TEST_F(WebScriptTest, RequestsGoOneAtATimeAndStrayEventsAreIgnored) {
    m_service.setAnswer("dim_inbox_count", "");
    m_service.setAnswer("dim_login_logout", "");
    auto first = web("dim_inbox_count");
    auto second = web("dim_login_logout");
    m_client.submit(first);
    m_client.submit(second);
    EXPECT_EQ(m_client.pendingCount(), 2u);
    EXPECT_FALSE(m_client.onNetworkError(-12345, 1000));
    // The body is a complete success answer, so a client that ignored the identifier would end the
    // waiting request with it.
    EXPECT_FALSE(m_client.onDataReceived(-12345, "<root><error>0</error></root>"));
    EXPECT_EQ(m_client.pendingCount(), 2u);
    EXPECT_TRUE(pumpUntil(m_client, [&] { return second->done(); }));
    EXPECT_TRUE(first->done());
    // The service saw the scripts in the order they were submitted.
    EXPECT_EQ(m_service.scripts(), (std::vector<std::string>{"dim_inbox_count", "dim_login_logout"}));
    EXPECT_EQ(m_owner.finished, (std::vector<std::int32_t>{0, 0}));
    // The finished exchanges leave when their connections report the end.
    EXPECT_TRUE(pumpUntil(m_client, [&] { return m_client.finishedCount() == 0; }));
}

// A line break in a key or a value would add parameters of its own: no text is made.
TEST(WebScriptPost, TheTextPartIsOneKeyValueLinePerParameterAsTheyAre) {
    using Parameters = std::vector<WorldWebRequest::Parameter>;
    // An empty list gives an empty text, which differs from no text at all. Parameters keep their
    // order, b before a, and values go in without percent encoding, since here only a line break
    // separates them. A lone carriage return or line feed is refused like the pair, in a key as
    // well as in a value.
    const struct {
        Parameters parameters;
        std::optional<std::u16string> text;
    } cases[] = {
        {{}, u""},
        {{{u"a", u"1"}}, u"a=1\r\n"},
        {{{u"b", u"x y&z=%"}, {u"a", u""}}, u"b=x y&z=%\r\na=\r\n"},
        {{{u"note", u"hi\r\nsessionID=other"}}, std::nullopt},
        {{{u"note", u"hi\nsessionID=other"}}, std::nullopt},
        {{{u"a", u"1"}, {u"note", u"hi\r"}}, std::nullopt},
        {{{u"sessionID=other\r\nnote", u"hi"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<FString> text = WebScriptClient::buildPostText(c.parameters);
        ASSERT_EQ(text.has_value(), c.text.has_value());
        if (text) {
            // Compared only when a text was made; the refused cases have nothing to read.
            EXPECT_EQ(*text, FString(*c.text));
        }
    }
}

TEST_F(WebScriptTest, APostSendsItsDataAndParametersToTheScriptAndCompletesWhenSent) {
    const std::string bytes = "PNGDATA!!";
    const FInStreamPtr data = makeAsyncResult<FInStreambuf>(new FMemoryStreambuf(bytes.data(), bytes.size()));
    // Builds a post over the shared stream of 9 bytes; length is the number of bytes it announces,
    // which the tests choose smaller or larger than what is there.
    auto post = [&](std::int32_t length) {
        auto* request = new WorldWebRequest(u"dim_upload", &m_owner, WorldWebRequest::k_post, true);
        request->addParameter(u"note", u"hi there");
        request->setPostData(data, length, u"image/png");
        return FSharedPtr<WorldRequest>::wrap(request);
    };
    m_service.setAnswer("dim_upload", "");
    const FSharedPtr<WorldRequest> sent = post(7);
    EXPECT_EQ(send(sent), 0);  // the first 7 bytes of the stream
    // Once sent, the request lets go of the data.
    EXPECT_FALSE(static_cast<WorldWebRequest&>(*sent).postData());
    // The post is complete once it has been sent, which can be before the service has logged it,
    // so the log is read only after this wait.
    ASSERT_TRUE(m_service.waitForRequests(1, 10000));
    const std::vector<LoopbackWorldWebService::Request> log = m_service.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].path, "/cgi-bin/dim_upload.cgi");
    // A post carries the session and its parameters in the body, so nothing of them shows in the
    // address.
    EXPECT_TRUE(log[0].rawQuery.empty());
    EXPECT_EQ(log[0].contentType, "image/png");
    // The part's boundary is random and may hold any mark, so the data is looked for with what follows it.
    EXPECT_NE(log[0].body.find("PNGDATA\r\n"), std::string::npos) << log[0].body;
    // The two bytes beyond the announced 7 must stay out: the stream goes on with "!!", but the
    // part ends after PNGDATA.
    EXPECT_EQ(log[0].body.find("PNGDATA!"), std::string::npos) << log[0].body;
    const std::string text = "sessionID=" + k_session + "\r\nnote=hi there\r\n";
    // The text has to be the very end of the body. Taking the smaller size keeps the start
    // position from wrapping below zero when the body is shorter than the text, so the check fails
    // with a plain mismatch.
    EXPECT_EQ(log[0].body.substr(log[0].body.size() - std::min(log[0].body.size(), text.size())), text);

    // A stream with fewer bytes than announced sends nothing and ends the request unread.
    m_service.clearLog();
    // The stream held 9 bytes to begin with, so 20 cannot be met, whether or not the first post
    // has already moved its position.
    EXPECT_EQ(send(post(20)), k_worldUnreadable);
    EXPECT_TRUE(m_service.log().empty());

    // A line break in a value or in the content type would add parameters or headers of its
    // own: nothing is sent, and the request ends.
    const auto forged = [&](const char16_t* note, const char16_t* type) {
        // Each forged request gets a stream of its own with enough bytes for the length of 7, so a
        // refusal cannot be put down to missing data.
        auto* request = new WorldWebRequest(u"dim_upload", &m_owner, WorldWebRequest::k_post, true);
        request->addParameter(u"note", note);
        request->setPostData(makeAsyncResult<FInStreambuf>(new FMemoryStreambuf(bytes.data(), bytes.size())), 7, type);
        return FSharedPtr<WorldRequest>::wrap(request);
    };
    // The two refusals end differently: a bad parameter makes the request unreadable, a bad
    // content type makes it unreachable.
    EXPECT_EQ(send(forged(u"hi\r\nsessionID=other", u"image/png")), k_worldUnreadable);
    EXPECT_EQ(send(forged(u"hi", u"image/png\r\nX-Session: other")), k_worldUnreachable);
    EXPECT_TRUE(m_service.log().empty());
}

// Sends two requests that carry passwords and searches everything logged meanwhile for them, for
// the session and for traces of a query string.
TEST_F(WebScriptTest, SecretsNeverReachTheLog) {
    // Has to exist before the first request, or the lines written by that request would be missed.
    LogLines lines;
    m_service.setAnswer("dim_accounts_update", "");
    send(web("dim_accounts_update",
             {{u"nick_name", u"Moss"}, {u"oldPassword", u"old-secret-1"}, {u"newPassword", u"new-secret-2"}}));
    m_service.setAnswer("dim_login_login", "");
    send(web("dim_login_login", {{u"login", u"moss"}, {u"password", u"pass-secret-3"}}, false));
    // An empty log would pass the search below without proving anything, so at least one line must
    // name the script.
    bool logged = false;
    for (const std::string& line : lines.lines()) {
        logged = logged || line.find("dim_accounts_update") != std::string::npos;
        // The word checksum and the question mark stand for the query as a whole: a logged address
        // with its parameters would contain them even if the values were masked.
        for (const char* secret : {"old-secret-1", "new-secret-2", "pass-secret-3", k_session.c_str(), "checksum", "?"})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
    EXPECT_TRUE(logged);
}

// Adds resource records and a listing of the folder, so a test can check both the file it expects
// and that nothing else was left behind.
class DownloadTest : public WebScriptTest {
protected:
    // Size and MD5 are computed from the bytes passed in, not from what the service holds. A test
    // makes a mismatch by describing other bytes than those it serves.
    FKWResource resource(const std::string& prefix, const std::string& name, const std::string& bytes) {
        FKWResource r(7);
        r.file_prefix = FString::fromUtf8(prefix);
        r.file_name = FString::fromUtf8(name);
        r.file_size = static_cast<std::int32_t>(bytes.size());
        r.file_checksum = FString::fromAscii(LoopbackWorldWebService::md5Hex(bytes));
        // Taken last, once the record's other fields are filled in.
        r.localFolder = r.getLocalFolder();
        return r;
    }
    // Every file under `root`, relative to it.
    static std::vector<std::string> files(const std::filesystem::path& root) {
        std::vector<std::string> found;
        // Folders are skipped, so an empty folder left by a failed download does not count as a
        // leftover.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            if (entry.is_regular_file()) found.push_back(std::filesystem::relative(entry.path(), root).string());
        // The iterator gives entries in no fixed order, so they are sorted before lists are
        // compared.
        std::sort(found.begin(), found.end());
        return found;
    }
};

// First stores one good file, then runs failing downloads beside it; each must end with its own
// status and leave the listing at that one file.
TEST_F(DownloadTest, AVerifiedFileLandsInItsFolderAndABadOneLeavesNothing) {
    const std::string bytes(3000, 'h');
    m_service.addFile("/data/avatars/hair/h1.png", bytes);
    EXPECT_EQ(send(download(resource("/data/avatars/hair/", "h1.png", bytes))), 0);
    EXPECT_EQ(testsupport::readFile(m_data / "data/avatars/hair/h1.png"), bytes);
    // Listing the whole folder also shows that no partial or temporary file remains after a
    // success.
    EXPECT_EQ(files(m_data.path()), (std::vector<std::string>{"data/avatars/hair/h1.png"}));

    struct Case {
        const char* what;
        std::optional<Fault> fault;
        std::string claimed;  // the bytes the record describes
        std::int32_t status;
    };
    m_service.addFile("/data/avatars/h2.png", "real bytes");
    // REAL BYTES has the same 10 characters as the described text, so the size check passes and
    // only the MD5 fails, giving 7. The wrong size case serves 10 bytes where the record says 15
    // and ends with 6, before the MD5 would matter.
    const Case cases[] = {
        {"wrong MD5", Fault{Fault::k_wrongBytes, 0, "REAL BYTES"}, "real bytes", 7},
        {"wrong size", std::nullopt, "real bytes plus", 6},
        {"short Content-Length", Fault{Fault::k_wrongLength, 4}, "real bytes", 6},
        {"cut short", Fault{Fault::k_truncated}, "real bytes", 3},
        {"missing on the server", Fault{Fault::k_httpStatus, 404}, "real bytes", 5},
    };
    for (const Case& c : cases) {
        // The wrong size case has no fault: the service sends its true file and the record is what
        // differs.
        if (c.fault) m_service.injectFault("/data/avatars/h2.png", *c.fault);
        EXPECT_EQ(send(download(resource("/data/avatars/", "h2.png", c.claimed))), c.status) << c.what;
        EXPECT_EQ(files(m_data.path()), (std::vector<std::string>{"data/avatars/hair/h1.png"})) << c.what;
        // Without this the fault of one case could still spoil the next, which expects its own
        // status.
        m_service.clearFaults();
    }
}

// Names of every kind that stay inside the data folder: blanks, signs, brackets, letters of
// other scripts, dots within a name. Each goes out encoded and lands under its own name.
TEST_F(DownloadTest, OrdinaryNamesLandUnderTheirOwnNames) {
    struct Case {
        const char* prefix;
        const char* name;
        const char* local;  // under the data folder
    };
    // The prefix's leading /data/ maps to the data folder and the rest becomes the path below it.
    // The signs %, # and ? would change the address if they went out unescaped, and ..x.png only
    // begins with dots, so it is not a step to the parent folder.
    const Case cases[] = {
        {"/data/my hair/", "a b+(1).png", "my hair/a b+(1).png"},
        {"/data/caf\xC3\xA9/", "\xC3\xA9t\xC3\xA9 \xD0\x96.png", "caf\xC3\xA9/\xC3\xA9t\xC3\xA9 \xD0\x96.png"},
        {"/data/a%b#c?d/", "..x.png", "a%b#c?d/..x.png"},
        {"/data/", "[v2] +x ~y.xml", "[v2] +x ~y.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The content includes the name, so a file stored under another case's name would not
        // match.
        const std::string bytes = std::string("bytes of ") + c.name;
        m_service.addFile(std::string(c.prefix) + c.name, bytes);
        EXPECT_EQ(send(download(resource(c.prefix, c.name, bytes))), 0);
        EXPECT_EQ(testsupport::readFile(m_data / "data" / c.local), bytes);
    }
}

TEST_F(DownloadTest, PathsThatLeaveTheDataFolderAreRefused) {
    struct Case {
        const char* prefix;
        const char* name;
    };
    // Covers steps to the parent in the prefix and in the name, backslashes as separators, colons
    // as in drive names, a prefix without its leading slash and a separator inside the name. The
    // last three are names of dots and blanks; Windows drops these at the end of a name, so ".. "
    // could turn into "..".
    const Case cases[] = {
        {"/data/../../", "escape.png"},
        {"/data/avatars/", "../escape.png"},
        {"/data/x/../../", "e.png"},
        {"/data/a\\..\\..\\", "e.png"},
        {"/data/c:/", "e.png"},
        {"/data/", "e:png"},
        {"data/x/", "e.png"},
        {"/data/", ".."},
        {"/data/", "a/b"},
        {"/data/", "..."},
        {"/data/.. /", "e.png"},
        {"/data/x/", " . "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(send(download(resource(c.prefix, c.name, "x"))), 4) << c.prefix << c.name;
    }
    // The empty log shows that the path is judged before any request is sent.
    EXPECT_TRUE(m_service.log().empty());
    EXPECT_TRUE(files(m_data.path()).empty());  // nothing in the data folder or beside it
}

}  // namespace

namespace {

// Reads the settings in stages, from none through a salt of the wrong length to a full set, while
// the log is captured.
TEST(WorldSettingsTest, HostPortAndSaltsComeFromTheSettingsAndNeverReachTheLog) {
    // Gives the test user settings of its own, so the first read finds none and is incomplete.
    testsupport::ScopedUserEnvironment user;
    EXPECT_FALSE(readWorldSettings().complete());
    LogLines lines;
    writeSetting(u"WorldHost", "world.example");
    writeSetting(u"WorldPort", "8080");
    writeSetting(u"WorldSalt1", k_leadSalt);
    writeSetting(u"WorldSalt2", "too-short-salt");
    WorldSettings settings = readWorldSettings();
    EXPECT_EQ(settings.host, u"world.example");
    EXPECT_EQ(settings.port, 8080);
    EXPECT_EQ(settings.leadSalt.toUtf8(), k_leadSalt);
    // A salt of the wrong length is dropped, not cut or padded, so the field stays empty and the
    // settings count as incomplete until a proper one is written.
    EXPECT_TRUE(settings.trailSalt.empty());
    EXPECT_FALSE(settings.complete());
    writeSetting(u"WorldSalt2", k_trailSalt);
    EXPECT_TRUE(readWorldSettings().complete());
    // The rejected salt is searched for as well, since a message about a bad setting is where its
    // value could slip out.
    for (const std::string& line : lines.lines()) {
        EXPECT_EQ(line.find("too-short-salt"), std::string::npos) << line;
        EXPECT_EQ(line.find(k_leadSalt), std::string::npos) << line;
    }
}

}  // namespace
