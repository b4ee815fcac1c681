/*
 * Drives account, avatar, item, friendship, inbox, milestone and store operations end to end
 * against a loopback web service and a template built from SQL rows. A test creates an operation
 * with new and hands it to runToEnd, which queues it on the connection, feeds network events back
 * in until the completion has run, and returns the status. The tests then check one of two sides:
 * the request text that reached the service, read back through lastSent or sent, or the members
 * the operation filled from the answer or the template rows. Answers and faults are set per script
 * name and must be in place before the operation runs.
 */
#include "Library/World/CatalogueTesting.h"
#include "World/Operations/WorldAccountOperations.h"
#include "World/Operations/WorldCatalogueOperations.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using testsupport::LoopbackWorldWebService;
using worldtesting::CatalogueTest;
using worldtesting::Scripts;

// Adds a blocking way to run one operation on top of the catalogue fixture. The connection makes
// progress only while runToEnd feeds it events, so a test never has to synchronise with an
// operation still in flight.
class AccountTest : public CatalogueTest {
protected:
    // Runs the operation to its end (its own finish included); its status.
    std::int32_t runToEnd(WorldOperation* operation) {
        // Pass a freshly created operation that nothing else owns: the handle made here takes it
        // over. The caller's raw pointer is then only for reading results.
        const auto handle = FSharedPtr<WorldOperation>::wrap(operation);
        m_keep.push_back(handle);
        bool done = false;
        // done is set after finish() returns, so by the time the loop below stops, whatever
        // finish() writes into the operation is in place for the test to read.
        handle->m_completion = [&](const FSharedPtr<WorldOperation>& self) {
            self->finish();
            done = true;
        };
        m_connection.queueOperation(handle);
        // done is tested before each turn, so an operation that completes inside queueOperation
        // skips the loop. Otherwise the cap of 1500 turns ends the wait when no completion comes,
        // so a lost answer shows up as a failed test and not as a hang.
        for (int turn = 0; turn < 1500 && !done; ++turn) {
            worldtesting::NetworkEvent event;
            // An empty wait still uses up a turn. An operation that sends several requests one
            // after another needs several events, which is why the loop goes on until done and not
            // until the first answer.
            if (!m_listener.pop(event, 10)) continue;
            if (event.kind == worldtesting::NetworkEvent::k_data) m_connection.onDataReceived(event.id, event.body);
            if (event.kind == worldtesting::NetworkEvent::k_error) m_connection.onNetworkError(event.id, event.code);
        }
        // The expectation is not fatal: the status is returned even after a timeout, so the
        // caller's own checks still run and may fail as a consequence.
        EXPECT_TRUE(done);
        return handle->m_status;
    }
    // The last request's script and parameters: "script?key=value&key=value".
    std::string lastSent() const {
        // Needs at least one logged request, since back() on an empty log is undefined. An
        // operation that sends nothing would leave the previous request here, and the comparison
        // would then fail on the script name.
        const LoopbackWorldWebService::Request request = m_service.log().back();
        std::string text = request.script + "?";
        for (const auto& [key, value] : request.parameters) text += key + "=" + value + "&";
        // Drops the trailing "&". With no parameters it drops the "?" instead, leaving the bare
        // script name.
        text.pop_back();
        return text;
    }
    // Keeps a handle to each operation for the lifetime of the fixture. The tests read members
    // through raw pointers after runToEnd has returned, and those pointers would dangle if the
    // last handle went away with the call.
    std::vector<FSharedPtr<WorldOperation>> m_keep;
};

// Expected first parameter of the calls made within a session. The login case leaves it out, as
// there is no session to name yet.
const std::string k_sid = "sessionID=" + worldtesting::k_session;

// Compares whole request strings, so a missing, extra, renamed or reordered parameter fails. No
// answers are set here and the statuses are ignored: only what was sent counts.
TEST_F(AccountTest, EveryCallSendsItsExactParameters) {
    writeTemplate();
    // Nearly all fields get a value of their own, so two swapped parameters would show. Creating
    // sends them all, while updating leaves out birth date, email, language, login and sex, and
    // sends both the old and the new password.
    FKWAccount account;
    account.address = u"1 Rue";
    account.birth_date = u"2000-01-02";
    account.city = u"Lyon";
    account.country = u"FR";
    account.email = u"a@b.c";
    account.first_name = u"Ann";
    account.id_language = 2;
    account.id_location = 5;
    account.last_name = u"Lee";
    account.login = u"ann";
    account.nick_name = u"Annie";
    account.password = u"new";
    account.id_sex = 2;
    FKWAvatar avatar;
    avatar.id_attitude = 3;
    avatar.silhouette.id_silhouette = 6;
    avatar.getItem(1).id_item = 10;
    // One set and one unset palette show how the two avatar calls differ. Creating writes the
    // unset one out, giving "10@4#-1;", while updating skips it, giving "10@4#;".
    avatar.getItem(1).list_id_palettes.resize(2);
    avatar.getItem(1).list_id_palettes.front().id_palette = 4;  // the second stays -1
    avatar.getItem(2).id_item = 20;
    // Only the first attribute is set. Creating still sends three entries, "7@;-1@;-1@;", and
    // updating sends just "7@;".
    avatar.getAttribute(1).id_attribute = 7;
    FKWItem item(55, 2);
    // Holds a factory and not a finished operation, so each operation is built right before it
    // runs and its ownership goes straight to runToEnd. The lambdas that capture by reference rely
    // on account, avatar and item outliving the loop.
    struct Case {
        std::function<WorldOperation*()> make;
        std::string sent;
    };
    // Spaces are treated differently by call: login turns the version "1.0 beta" into "1.0_beta",
    // while the address "1 Rue" and the search text "a b" go out unchanged. The two forms of the
    // search and of the account infos pick different scripts depending on the constructor used.
    const Case cases[] = {
        {[] { return new LoginOperation(u"ann", u"", u"1.0 beta", 1); },
         "dim_login_login?login=ann&password=&version=1.0_beta&id_game=1"},
        {[] { return RunRequestOperation::logout(); }, "dim_login_logout?" + k_sid},
        {[&] { return new CreateAccountOperation(account); },
         "dim_accounts_create?" + k_sid +
             "&address=1 Rue&birth_date=2000-01-02&city=Lyon&country=FR&email=a@b.c&first_name=Ann&id_language=2&"
             "id_location=5&last_name=Lee&login=ann&nick_name=Annie&password=new&sex=2"},
        {[&] { return new UpdateAccountOperation(account, u"old"); },
         "dim_accounts_update?" + k_sid +
             "&address=1 Rue&city=Lyon&country=FR&first_name=Ann&id_location=5&last_name=Lee&nick_name=Annie&"
             "oldPassword=old&newPassword=new"},
        {[] { return new GetAccountInfosOperation(8); }, "dim_accounts_getInfosForUser?" + k_sid + "&id_user_target=8"},
        {[] { return new GetAccountInfosOperation(); }, "dim_accounts_getMyInfos?" + k_sid},
        {[] { return GetCountOperation::creditsLeft(); }, "dim_accounts_getCreditsLeft?" + k_sid},
        {[] { return new SearchAccountsOperation(u"a b", 1, 0, 20); },
         "dim_accounts_search?" + k_sid + "&searchStr=a b&method=1&friendIndex=0&friendPerpage=20"},
        {[] { return new SearchAccountsOperation(10, 5); },
         "dim_accounts_search_peopleYouMayKnow?" + k_sid + "&friendIndex=10&friendPerpage=5"},
        {[&] { return SaveAvatarOperation::create(avatar, 1); },
         "dim_avatars_create?" + k_sid +
             "&id_attitude=3&id_game=1&id_silhouette=6&list_attribs=7@;-1@;-1@;&list_id_items=10@4#-1;20@;"},
        {[&] { return SaveAvatarOperation::update(avatar); },
         "dim_avatars_update?" + k_sid + "&id_attitude=3&id_silhouette=6&list_attribs=7@;&list_id_items=10@4#;20@;"},
        {[] { return new GetAvatarOperation(9); }, "dim_avatars_getAvatar?" + k_sid + "&id_avatar=9"},
        {[] { return new GetRandomItemsForAvatarOperation(2, 3); },
         "dim_items_getRandomItemsForAvatar?" + k_sid + "&id_sex=2&qty=3"},
        {[] { return new GetAvatarItemsOperation(GetAvatarItemsOperation::k_inventory, 9); },
         "dim_avatars_getItemInventory?" + k_sid + "&id_avatar=9&inc=2"},
        {[] { return new GetAvatarItemsOperation(GetAvatarItemsOperation::k_wishList, 9); },
         "rel_avatar_item_getWishList?" + k_sid + "&id_avatar=9"},
        {[] { return new EditWishListOperation(true, 9, 55); },
         "rel_avatar_item_addToWishList?" + k_sid + "&id_avatar=9&id_item=55"},
        {[] { return new EditWishListOperation(false, 9, 55); },
         "rel_avatar_item_removeFromWishList?" + k_sid + "&id_avatar=9&id_item=55"},
        {[&] {
             // Palettes are joined with "#" and closed with ";", so {3, 9} becomes "3#9;". The
             // next case passes none and expects an empty value without the ";".
             return new BuyItemOperation(item, 9, {3, 9}, 1, 4, true);
         },
         "dim_items_buyItem?" + k_sid + "&id_avatar=9&id_item=55&id_msg_template=4&id_palettes=3#9;&qty=1"},
        {[&] { return new BuyItemOperation(item, 9, {}, 2, 4, true); },
         "dim_items_buyItem?" + k_sid + "&id_avatar=9&id_item=55&id_msg_template=4&id_palettes=&qty=2"},
        {[] { return GetIntegerOperation::countFriends(8); }, "dim_friendship_count?" + k_sid + "&id_user_target=8"},
        {[] { return new GetFriendListOperation(8, 0, 10); },
         "dim_friendship_getList?" + k_sid + "&id_user_target=8&friend_index=0&friend_perpage=10"},
        {[] { return RunRequestOperation::requestFriendship(8); },
         "dim_friendship_request?" + k_sid + "&id_user_target=8"},
        {[] { return new ConfirmFriendshipOperation(8); }, "dim_friendship_confirm?" + k_sid + "&id_user_from=8"},
        {[] { return new CancelFriendshipOperation(8); }, "dim_friendship_cancel?" + k_sid + "&id_user_from=8"},
        {[] { return GetCountOperation::inboxCount(); }, "dim_inbox_count?" + k_sid},
        {[] { return new GetInboxListOperation(true, 20, 10); },
         "dim_inbox_getListID?" + k_sid + "&unread=1&index=20&perpage=10"},
        {[] { return new GetInboxMessageOperation(31); }, "dim_inbox_getStaticInfos?" + k_sid + "&id_inbox_message=31"},
        {[] { return new GetInboxTemplateOperation(2); }, "dim_inbox_getTemplate?" + k_sid + "&id_message_type=2"},
        {[] { return RunRequestOperation::setInboxRead(31); }, "dim_inbox_setRead?" + k_sid + "&id_inbox_message=31"},
        {[] { return new GetMilestonePointsOperation(1, 8); },
         "dim_milestone_getPointsTotal?" + k_sid + "&id_game=1&id_user_target=8"},
        {[] { return new GetMilestoneGroupOperation(1, 8); },
         "dim_milestone_getGroupString?" + k_sid + "&id_game=1&id_user_target=8"},
        {[] { return GetCountOperation::milestoneCount(8, 1); },
         "dim_milestones_getCount?" + k_sid + "&id_user_target=8&id_game=1"},
        {[] { return new GetMilestoneSummaryStaticInfoOperation(1, 4); },
         "dim_milestone_getSummary_StaticInfo?" + k_sid + "&id_game=1&id_milestone_category=4"},
        {[] { return new GetMilestoneSummaryDynamicInfoOperation(1, 4, 8); },
         "dim_milestone_getSummary_DynamicInfo?" + k_sid + "&id_game=1&id_milestone_category=4&id_user_target=8"},
        {[] { return new GetMilestoneStaticInfoOperation(12); },
         "dim_milestones_getAll_StaticInfo?" + k_sid + "&id_milestone=12"},
        {[] { return new GetMilestoneDynamicInfoOperation(12, 8); },
         "dim_milestones_getAll_DynamicInfo?" + k_sid + "&id_milestone=12&id_user_target=8"},
        {[] { return GetIntegerOperation::claimMilestoneCredits(12); },
         "dim_milestones_claimCredits?" + k_sid + "&id_milestone=12"},
        {[] { return new GetInterGamesSummaryOperation(8); },
         "dim_milestone_getInterGamesSummary_ID?" + k_sid + "&id_user_target=8"},
        {[] { return new GetGameInfoOperation(1); }, "dim_games_getStaticInfos?" + k_sid + "&id_game=1"},
    };
    // A mismatch does not stop the loop, so one run reports each case that differs.
    for (const Case& c : cases) {
        runToEnd(c.make());
        EXPECT_EQ(lastSent(), c.sent);
    }
}

// Covers three sources of a result: values parsed from the answer, values carried over from the
// constructor arguments, and defaults that stay when the answer lacks a field or the call fails.
TEST_F(AccountTest, AnswersAreParsedIntoTheResults) {
    writeTemplate();
    m_service.setAnswer("dim_login_login", "<sessionID>S3ss10n</sessionID><id_user>77</id_user>");
    // The raw pointer stays usable after runToEnd because the fixture keeps a handle to the
    // operation.
    auto* login = new LoginOperation(u"ann", u"pw", u"1.0.2", 1);
    EXPECT_EQ(runToEnd(login), 0);
    EXPECT_EQ(login->m_idUser, 77);
    EXPECT_EQ(login->m_sessionId, u"S3ss10n");
    EXPECT_TRUE(login->m_firstExtra.empty() && login->m_secondExtra.empty());

    m_service.setAnswer("dim_accounts_getInfosForUser",
                        "<id_avatar>4</id_avatar><nick_name>Bob</nick_name><id_sex>1</id_sex><country>DE</country>"
                        "<id_location>2</id_location><id_language>3</id_language>");
    auto* infos = new GetAccountInfosOperation(8);
    EXPECT_EQ(runToEnd(infos), 0);
    // The answer holds no account id, so the 8 comes from the request. The email is missing from
    // the answer too and stays empty.
    EXPECT_EQ(infos->m_account.id_account, 8);
    EXPECT_EQ(infos->m_account.nick_name, u"Bob");
    EXPECT_EQ(infos->m_account.id_language, 3);
    EXPECT_TRUE(infos->m_account.email.empty());

    // The two ids differ on purpose: 78 proves that the account id is read from id_account and not
    // from id_user.
    m_service.setAnswer("dim_accounts_create", "<id_user>77</id_user><id_account>78</id_account>");
    auto* created = new CreateAccountOperation(FKWAccount{});
    EXPECT_EQ(runToEnd(created), 0);
    EXPECT_EQ(created->m_account.id_account, 78);

    // A failed search hands over an empty list.
    m_service.setAnswer("dim_accounts_search",
                        "<list_friends count=\"1\"><_0><id_user>5</id_user>"
                        "<id_resource_thumbnail>1</id_resource_thumbnail><nick_name>Al</nick_name>"
                        "<id_location>1</id_location></_0></list_friends>"
                        "<total_count>9</total_count>");
    auto* search = new SearchAccountsOperation(u"Al", 0, 0, 10);
    EXPECT_EQ(runToEnd(search), 0);
    // Fatal, because the next line indexes the list. The total of 9 is read from its own tag and
    // is independent of the single entry returned.
    ASSERT_EQ(search->m_users.size(), 1u);
    EXPECT_EQ(search->m_users[0].nick_name, u"Al");
    EXPECT_EQ(search->m_totalCount, 9);
    // The good answer for this script is still set, but the fault wins: its number 40 comes back
    // as the operation's status and no user reaches the list.
    m_service.injectFault("dim_accounts_search", {LoopbackWorldWebService::Fault::k_errorNumber, 40});
    auto* failed = new SearchAccountsOperation(u"Al", 0, 0, 10);
    EXPECT_EQ(runToEnd(failed), 40);
    EXPECT_TRUE(failed->m_users.empty());
    // Ends the injected fault, which would otherwise go on applying to its script.
    m_service.clearFaults();

    // An empty answer is enough for a purchase to succeed. The provenance checked below is
    // therefore filled in by the operation itself, from its last argument and the avatar id.
    m_service.setAnswer("dim_items_buyItem", "");
    // Buying from another's profile: provenance type 3 for the receiving avatar; own profile: 1.
    auto* gift = new BuyItemOperation(FKWItem(55, 2), 9, {}, 1, 0, false);
    EXPECT_EQ(runToEnd(gift), 0);
    EXPECT_EQ(gift->m_item.provenance.id_type_provenance, 3);
    EXPECT_EQ(gift->m_item.provenance.id_provenance_relatif, 9);
    auto* own = new BuyItemOperation(FKWItem(55, 2), 4, {}, 1, 0, true);
    runToEnd(own);
    EXPECT_EQ(own->m_item.provenance.id_type_provenance, 1);

    // Random outfits take the asked sex whatever the answer says.
    m_service.setAnswer("dim_items_getRandomItemsForAvatar",
                        "<list_avatars count=\"1\"><_0><id_silhouette>3</id_silhouette><id_attitude>1</id_attitude>"
                        "<list_items count=\"1\"><_0><id_item>12</id_item><id_item_category>2</id_item_category>"
                        "<list_id_palettes count=\"0\"/></_0></list_items>"
                        "<list_attribs count=\"0\"/></_0></list_avatars>");
    // The answer names no sex, so the 2 comes from the first argument. Item 12 is found under
    // getItem(2) because its category in the answer is 2.
    auto* random = new GetRandomItemsForAvatarOperation(2, 1);
    EXPECT_EQ(runToEnd(random), 0);
    ASSERT_EQ(random->m_avatars.size(), 1u);
    EXPECT_EQ(random->m_avatars.front().id_sex, 2);
    EXPECT_EQ(random->m_avatars.front().getItem(2).id_item, 12);

    // A failed message keeps only its id; the friendship answers hand on the status only.
    m_service.setAnswer("dim_inbox_getStaticInfos", "<message><subject>Hi</subject></message>");
    m_service.injectFault("dim_inbox_getStaticInfos", {LoopbackWorldWebService::Fault::k_errorNumber, 41});
    // The id 31 is known from the constructor and so survives the failure, while the subject "Hi"
    // set in the answer must not appear.
    auto* message = new GetInboxMessageOperation(31);
    EXPECT_EQ(runToEnd(message), 41);
    EXPECT_EQ(message->m_value.id_inbox_message, 31);
    EXPECT_TRUE(message->m_value.subject.empty());
    m_service.clearFaults();
    // The total is reported even when the page itself is empty: no entries, yet a total of 42.
    m_service.setAnswer("dim_inbox_getListID", "<list_messages count=\"0\"/><total_count>42</total_count>");
    auto* inbox = new GetInboxListOperation(false, 0, 10);
    EXPECT_EQ(runToEnd(inbox), 0);
    EXPECT_TRUE(inbox->m_entries.empty());
    EXPECT_EQ(inbox->m_page.totalCount, 42);

    m_service.setAnswer("dim_milestone_getSummary_DynamicInfo",
                        "<category><id_game>1</id_game><id_milestone_category>4</id_milestone_category>"
                        "<completedUnCachedCount>2</completedUnCachedCount><completedCachedCount>3"
                        "</completedCachedCount><totalMilestoneCount>9</totalMilestoneCount></category>");
    auto* dynamic = new GetMilestoneSummaryDynamicInfoOperation(1, 4, 8);
    EXPECT_EQ(runToEnd(dynamic), 0);
    // Completed is the sum of the uncached and cached counts, 2 + 3 = 5. The total of 9 plays no
    // part in it.
    EXPECT_EQ(dynamic->m_value.completed, 5);
    m_service.setAnswer(
        "dim_milestone_getGroupString",
        "<groupe><id_milestone_category>4</id_milestone_category><description>600</description></groupe>");
    auto* group = new GetMilestoneGroupOperation(1, 8);
    EXPECT_EQ(runToEnd(group), 0);
    // The description arrives as text and is stored as the number 600. The user id is not in the
    // answer and is taken from the request.
    EXPECT_EQ(group->m_value.description, 600);
    EXPECT_EQ(group->m_value.id_user, 8);
}

// Entries with an id of 0 or -1 are skipped without failing the call, and the remaining ones keep
// their order.
TEST_F(AccountTest, InventoryEntriesWithoutAnItemAreDropped) {
    writeTemplate();
    std::string list = "<list_items count=\"4\">";
    // The unusable ids sit between two good ones, so stopping at the first bad entry would lose 14
    // and be noticed.
    const int ids[] = {12, 0, -1, 14};
    // List entries are named by position, "_0" to "_3", matching the count of 4 in the opening
    // tag.
    for (int i = 0; i < 4; ++i)
        list += "<_" + std::to_string(i) + "><id_item>" + std::to_string(ids[i]) +
                "</id_item><id_item_category>2</id_item_category><list_id_palettes count=\"0\"/><qty>1</qty>"
                "<id_provenance_relatif>1</id_provenance_relatif><id_type_provenance>1</id_type_provenance></_" +
                std::to_string(i) + ">";
    m_service.setAnswer("dim_avatars_getItemInventory", list + "</list_items>");
    auto* inventory = new GetAvatarItemsOperation(GetAvatarItemsOperation::k_inventory, 9);
    EXPECT_EQ(runToEnd(inventory), 0);
    std::vector<std::int32_t> kept;
    for (const FKWItem& item : inventory->m_items) kept.push_back(item.id_item);
    EXPECT_EQ(kept, (std::vector<std::int32_t>{12, 14}));
}

// These results come from the template rows, so the rows have to be collected before writeTemplate
// is called.
TEST_F(AccountTest, MilestoneQueriesReadTheTemplateRows) {
    std::vector<std::string> rows;
    // Game 1 has 11 categories; the template adds milestones 10 and 11 to category 1.
    for (int category = 2; category <= 11; ++category) {
        // Category n gets description 2000 + n and a single milestone 100 + n, so category 2 has
        // description 2002 and milestone 102.
        rows.push_back("INSERT INTO kw_dim_milestone_category VALUES (" + std::to_string(category) + ", " +
                       std::to_string(2000 + category) + ")");
        rows.push_back("INSERT INTO kw_dim_milestones VALUES (" + std::to_string(100 + category) + ", " +
                       std::to_string(category) + ", 1)");
    }
    // The columns are milestone, user and state. User 8 gets states 3 and 2 in category 1, and
    // state 1 in category 2.
    rows.push_back("INSERT INTO kw_rel_milestone_usr VALUES (10, 8, 3)");
    rows.push_back("INSERT INTO kw_rel_milestone_usr VALUES (11, 8, 2)");
    rows.push_back("INSERT INTO kw_rel_milestone_usr VALUES (102, 8, 1)");
    writeTemplate(rows);
    auto* summary = new GetMilestoneCategorySummaryOperation(1, 8);
    EXPECT_EQ(runToEnd(summary), 0);
    // Eleven categories exist but ten are returned, so the summary is capped at ten.
    ASSERT_EQ(summary->m_summaries.size(), 10u);
    EXPECT_EQ(summary->m_summaries[0].category.id_milestone_category, 1);
    EXPECT_EQ(summary->m_summaries[0].description, 2001);
    EXPECT_EQ(summary->m_summaries[0].milestoneCount, 2);
    // Milestones 10 and 11, in states 3 and 2, both count as completed. The next category's only
    // milestone is in state 1 and does not count, hence 0 there.
    EXPECT_EQ(summary->m_summaries[0].completedCount, 2);
    EXPECT_EQ(summary->m_summaries[1].completedCount, 0);
    EXPECT_EQ(summary->m_summaries[1].id_user, 8);

    // The rows added here belong to game 1. Asking for game 5 gives status 11 and an empty list,
    // not a success with no entries.
    auto* none = new GetMilestoneCategorySummaryOperation(5, 8);
    EXPECT_EQ(runToEnd(none), 11);
    EXPECT_TRUE(none->m_summaries.empty());

    // Category 1 holds milestones 10 and 11. The last two arguments ask for one entry after
    // skipping one, so only 11 comes back, with state 2 from its row.
    auto* states = new GetUserMilestonesOperation(1, 1, 8, 1, 1);
    EXPECT_EQ(runToEnd(states), 0);
    ASSERT_EQ(states->m_milestones.size(), 1u);
    EXPECT_EQ(states->m_milestones.front().id_milestone, 11);
    EXPECT_EQ(states->m_milestones.front().state, 2);
    EXPECT_EQ(states->m_milestones.front().id_user, 8);
}

TEST_F(AccountTest, AFailedMilestoneCountLeavesTheCompletedCountAtZero) {
    // The statements run in order: the table is filled and then dropped, so the completed count
    // cannot be read while the categories and milestones still can.
    writeTemplate({"INSERT INTO kw_rel_milestone_usr VALUES (10, 8, 3)", "DROP TABLE kw_rel_milestone_usr"});
    auto* summary = new GetMilestoneCategorySummaryOperation(1, 8);
    // The failure is reported in the status, but the summary built so far is kept: the one
    // category with its 2 milestones stays in the list.
    EXPECT_EQ(runToEnd(summary), 8);
    ASSERT_EQ(summary->m_summaries.size(), 1u);
    EXPECT_EQ(summary->m_summaries[0].milestoneCount, 2);
    EXPECT_EQ(summary->m_summaries[0].completedCount, 0);
}

}  // namespace

namespace {

// The store list gives ids, prices and quantities but no names, so each item has to be completed
// from elsewhere. Item 77 takes the cached path and item 78 the web path.
TEST_F(AccountTest, StorePageItemsAreCompletedFromTheCacheOrTheWeb) {
    writeTemplate({"INSERT INTO kw_dim_silhouettes VALUES (3, 300, '')"});
    // Fatal, since the request counts below make sense only if item 77 really was loaded first.
    ASSERT_EQ(runToEnd(new GetItemOperation(77, false)), 0);  // item 77 cached, 78 not
    m_service.setAnswer("dim_stores_getItemsList",
                        "<list_items count=\"2\"><_0><id_item>77</id_item><cost>5</cost><cntpromo>0</cntpromo>"
                        "<qty>1</qty></_0><_1><id_item>78</id_item><cost>6</cost><cntpromo>0</cntpromo><qty>2</qty>"
                        "</_1></list_items><total_results>12</total_results>");
    // Discards the scripts recorded so far, among them the request that loaded item 77, so that
    // the loop sees only what the store page itself sends.
    sent();
    // The second round repeats the first unchanged, which would fail if completing item 78 had put
    // it in the cache.
    for (int call = 0; call < 2; ++call) {
        auto* page = new GetStoreItemsOperation(StoreItemsFilter{1, 2, 1, 3, 0, 2});
        EXPECT_EQ(runToEnd(page), 0);
        EXPECT_EQ(page->m_totalResults, 12);
        ASSERT_EQ(page->m_items.size(), 2u);
        EXPECT_EQ(page->m_items.front().name, 700);
        EXPECT_EQ(page->m_items.back().name, 700);
        // The name of item 78 is filled in from the item request, while its cost stays the 6 given
        // by the store list. The last position also shows that the list order is kept.
        EXPECT_EQ(page->m_items.back().cost, 6);
        // The web's item is not cached: every call asks for it again.
        EXPECT_EQ(sent(), (Scripts{"dim_stores_getItemsList", "dim_items_getItem"}));
    }
}

}  // namespace
