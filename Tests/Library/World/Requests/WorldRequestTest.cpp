/*
 * Checks how world requests and database queries turn statement results, XML answers and network
 * codes into a status. Each test gives its query or request a listening operation that stores the
 * status of whatever ends, so the length of that list also shows how often the end was reported.
 * No server takes part: the tests hand in results, answer bodies and error codes by direct calls.
 * Only the strings-file test reads from disk, out of a temporary folder.
 */
#include "Library/Utilities/XmlTesting.h"
#include "Library/World/WorldTesting.h"
#include "Network/FHttpConnection.h"
#include "Support/TestEnvironment.h"
#include "World/Database/WorldResultSet.h"
#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/LoginRequests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using worldtesting::RecordingOperation;

// A query that records which statements reached it.
class TracingQuery : public WorldDbQuery {
public:
    using WorldDbQuery::WorldDbQuery;
    // Notes the tag before the base class handles the rows, so the order in `seen` is the order in
    // which the results arrived.
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override {
        seen.push_back(tag);
        WorldDbQuery::onRows(rows, tag);
    }
    std::vector<std::int32_t> seen;
};

// Runs the query's statements as a database would, failing those whose tag is in `failing`;
// returns the texts that ran.
std::vector<std::string> run(WorldDbQuery& query, const std::vector<std::int32_t>& failing) {
    // The loop never removes a statement itself. It relies on onSqlResult to take the front one
    // off, or to replace the rest with a rollback, and ends when nothing is left.
    std::vector<std::string> ran;
    while (!query.statements().empty()) {
        // A copy, because onSqlResult changes the list this statement came from.
        const WorldStatement statement = query.statements().front();
        ran.push_back(statement.sql.toUtf8());
        const bool fails = std::find(failing.begin(), failing.end(), statement.tag) != failing.end();
        // Failing and succeeding statements both get an empty result set; only the second argument
        // differs, 1 for a failure and 0 for success.
        query.onSqlResult(makeSharedPtr<WorldResultSet>(), fails ? 1 : 0, statement.tag);
    }
    return ran;
}

// Status 8 stands for a failed statement. Inside a transaction the failure of A drops B and the
// closing statement and queues one ROLLBACK, whose own result must not notify the owner again.
TEST(WorldDbQuery, AFailingStatementRollsTheTransactionBackAndNotifiesOnce) {
    RecordingOperation owner;
    TracingQuery query(&owner);
    query.addBegin();
    query.addStatement(0, u"A");
    query.addStatement(1, u"B");
    query.addEnd();
    EXPECT_EQ(run(query, {0}), (std::vector<std::string>{"BEGIN;", "A", "ROLLBACK;"}));
    EXPECT_EQ(owner.finished, (std::vector<std::int32_t>{8}));
    EXPECT_EQ(owner.m_status, 8);

    // Without addBegin there is nothing to roll back: B is dropped and no further statement runs.
    RecordingOperation loose;
    TracingQuery plain(&loose);
    plain.addStatement(0, u"A");
    plain.addStatement(1, u"B");
    EXPECT_EQ(run(plain, {0}), (std::vector<std::string>{"A"}));
    EXPECT_EQ(loose.finished, (std::vector<std::int32_t>{8}));

    RecordingOperation good;
    TracingQuery fine(&good);
    fine.addBegin();
    fine.addStatement(0, u"A");
    fine.addEnd();
    EXPECT_EQ(run(fine, {}).size(), 3u);
    // The opening and closing statements pass through onRows as well, under the tags -100 and -99,
    // which keeps them apart from the 0 used here.
    EXPECT_EQ(fine.seen, (std::vector<std::int32_t>{-100, 0, -99}));
    EXPECT_EQ(good.finished, (std::vector<std::int32_t>{0}));
}

// An empty set makes requireRows return false. With true as second argument it also discards the
// waiting X and Y, so the ROLLBACK is the only statement left.
TEST(WorldDbQuery, RequireRowsSetsStatus11AndCanRollBack) {
    RecordingOperation owner;
    WorldDbQuery query(&owner);
    query.addStatement(0, u"X");
    query.addStatement(1, u"Y");
    FSharedPtr<WorldResultSet> none = makeSharedPtr<WorldResultSet>();
    EXPECT_FALSE(query.requireRows(none, true));
    EXPECT_EQ(query.m_status, 11);
    ASSERT_EQ(query.statements().size(), 1u);
    EXPECT_EQ(query.statements().front().sql, u"ROLLBACK;");
    FSharedPtr<WorldResultSet> one = makeSharedPtr<WorldResultSet>();
    one->rows.push_back({FString(u"1")});
    EXPECT_TRUE(query.requireRows(one, false));
    // On success requireRows leaves the caller's pointer empty, so the rows can't be reached
    // through it afterwards.
    EXPECT_FALSE(one);
}

// A method that reads one integer "count".
class CountRequest : public WorldWebRequest {
public:
    explicit CountRequest(WorldOperation* owner) : WorldWebRequest(u"dim_inbox_count", owner, k_get, true) {}
    // Reads its own field only; the error element is dealt with before the request's status is
    // settled, without help from this class.
    void parseAnswer(FSerializer& reader) override { serializeWorldField(reader, "count", count); }
    // No answer below carries -5, so finding it afterwards proves that nothing was stored.
    std::int32_t count = -5;
};

// A number other than 0 in the error element becomes the status itself, and the count beside it is
// ignored: 17 with a count of 3 leaves -5. Whatever can't be read as a complete answer ends in
// status 4.
TEST(WorldWebRequest, AnswersMapToTheirStatus) {
    struct Case {
        const char* what;
        std::string body;
        std::int32_t status;
        std::int32_t count;
    };
    const Case cases[] = {
        {"success", "<root><error>0</error><count>3</count></root>", 0, 3},
        {"the service's own error", "<root><error>17</error><count>3</count></root>", 17, -5},
        {"a field that is no number", "<root><error>0</error><count>three</count></root>", 4, -5},
        {"a missing field", "<root><error>0</error></root>", 4, -5},
        {"no error element", "<root><count>3</count></root>", 4, -5},
        {"no root", "<other><error>0</error><count>3</count></other>", 4, -5},
        {"an error that is no number", "<root><error>x</error></root>", 4, -5},
        {"not XML", "<root><error>0</error><count>3", 4, -5},
        {"empty", "", 4, -5},
        {"nested 100 000 levels deep", "<root><error>0</error><count>3</count>" + xmltest::nestedLevels(100000), 4, -5},
    };
    for (const Case& c : cases) {
        RecordingOperation owner;
        CountRequest request(&owner);
        request.onAnswer(c.body);
        EXPECT_EQ(request.m_status, c.status) << c.what;
        EXPECT_EQ(request.count, c.count) << c.what;
        // Failures are reported just as success is, once and with the request's final status.
        EXPECT_EQ(owner.finished, (std::vector<std::int32_t>{c.status})) << c.what;
    }
}

// A service that prints its answers with line breaks and indentation: the values are what stands
// between them.
TEST(WorldWebRequest, APaddedAnswerReadsAsItsValues) {
    RecordingOperation owner;
    DimLoginLoginRequest login(&owner, u"ann", u"pw", u"1.0.2", 3);
    login.onAnswer(
        "<?xml version=\"1.0\"?>\n<root>\n  <error> 0 </error>\n  <sessionID>\n    S3ss10n\n  </sessionID>\n"
        "  <id_user>\t42\n</id_user>\n</root>\n");
    // Status 0 needs the padded " 0 " to be read as a number; an unreadable error element would
    // give 4.
    EXPECT_EQ(login.m_status, 0);
    EXPECT_EQ(login.m_sessionId, u"S3ss10n");
    EXPECT_EQ(login.m_idUser, 42);
}

// The mapping goes by single codes, not by ranges: 1001 lies between 1000 and 1002, which have
// statuses of their own, yet gives -1.
TEST(WorldWebRequest, NetworkCodesMapToTheirStatus) {
    const std::pair<std::int32_t, std::int32_t> codes[] = {{1000, 2},  {1002, 3}, {404, 5},
                                                           {1001, -1}, {500, -1}, {1003, -1}};
    for (const auto& [code, status] : codes) {
        RecordingOperation owner;
        CountRequest request(&owner);
        request.onNetworkError(code);
        EXPECT_EQ(request.m_status, status) << code;
        request.onNetworkError(code);  // a request ends once
        EXPECT_EQ(owner.finished.size(), 1u);
    }
}

// A strings file is read whole into memory: one larger than the largest answer the service may
// send is not read (status 1), one of that size is.
TEST(WorldImmediateRequest, AStringsFileLargerThanAnAnswerIsNotRead) {
    testsupport::TempDir data;
    const std::string head =
        "<root><list_strings count=\"1\"><_0><id>4</id><name>Bio</name><list_languages count=\"1\"><_0>"
        "<id_language>1</id_language><string>";
    const std::string tail = "</string></_0></list_languages></_0></list_strings></root>";
    // Sized so that head, text and tail together make exactly k_memoryBodyCap bytes; the second
    // file is one byte longer.
    const std::size_t text = static_cast<std::size_t>(FHttpConnection::k_memoryBodyCap) - head.size() - tail.size();
    data.write("at.xml", head + std::string(text, 'x') + tail);
    data.write("past.xml", head + std::string(text + 1, 'x') + tail);
    for (const auto& [name, status] : {std::pair{u"at.xml", 0}, std::pair{u"past.xml", 1}}) {
        RecordingOperation owner;
        WorldImmediateRequest request(&owner, name, 1);
        request.setDataFolder(FString::fromUtf8(data.path().string() + "/"));
        request.notifyOwner();
        EXPECT_EQ(owner.finished, (std::vector<std::int32_t>{status})) << FString(name).toUtf8();
        // The refused file leaves no strings behind, while the one at the limit yields its single
        // entry.
        EXPECT_EQ(request.m_strings.size(), status == 0 ? 1u : 0u);
    }
}

}  // namespace
