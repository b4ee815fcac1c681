/*
 * Runs the world module through whole user journeys (login, viewing, avatar changes, purchases,
 * languages, logout) against a loopback web service with scripted answers. Each test installs
 * answers or faults, makes a call and pumps network events until its callback has answered; it
 * then compares the status, the profile and the exact list of scripts requested. Calls that the
 * module refuses must answer without any pumping. The service keeps its answers and its log
 * between calls, so a test changes an answer before the load that should read it, and empties the
 * log with sent() before the part it wants to measure.
 */
#include "Library/World/WorldTesting.h"
#include "Modules/Core/FApplicationService.h"
#include "Support/Engine/WorldTemplate.h"
#include "World/Database/FSqliteDatabaseService.h"
#include "World/Module/FKavroWorldModule.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using testsupport::LoopbackWorldWebService;
using Scripts = std::vector<std::string>;
using Progress = std::array<std::int32_t, 3>;

// The application's world listener: the progress reports, in order.
class ProgressRecorder : public WorldListener {
public:
    void worldEvent0() override {}
    void worldEvent1() override {}
    // Keeps the three numbers together, so that a test can check both the order of the reports and
    // how the step's percentage relates to the overall one.
    void reportProgress(std::int32_t step, std::int32_t percent, std::int32_t overall) override {
        reports.push_back({step, percent, overall});
    }
    void worldRecord(std::int32_t, std::int32_t, const FSharedPtr<FWorldRecord>&) override {}
    std::vector<Progress> reports;
};

// Inserts the value as it is, without escaping, so callers must pass text that is already valid
// inside XML.
std::string field(const std::string& key, const std::string& value) {
    return "<" + key + ">" + value + "</" + key + ">";
}

// Builds one list entry whose tag is its position, such as _0 or _1. The entry has no name field,
// so a name found on a loaded item must come from the catalogue answer.
std::string itemEntry(int index, int idItem, int category, const std::string& palettes) {
    const std::string tag = "_" + std::to_string(index);
    return "<" + tag + ">" + field("id_item", std::to_string(idItem)) +
           field("id_item_category", std::to_string(category)) + palettes + field("qty", "1") +
           field("id_provenance_relatif", "9") + field("id_type_provenance", "1") + "</" + tag + ">";
}

std::string onePalette(int id) {
    return "<list_id_palettes count=\"1\"><_0>" + field("id_palette", std::to_string(id)) + "</_0></list_id_palettes>";
}

const std::string k_noPalette = "<list_id_palettes count=\"0\"/>";

// The world module on the stand-in world web service: user 77 (account 70) logs in as "ann".
class WorldModuleTest : public worldtesting::WorldNetworkTest {
protected:
    // Sets up a user without an avatar, which keeps login down to two requests. Tests that need an
    // avatar change the answers before they log in.
    WorldModuleTest() {
        m_world.setDataFolder(m_dataFolder);
        m_world.setGameId(1);
        // Records the address instead of opening it, so tests can check both what was opened and
        // that nothing was.
        m_world.setBrowser([this](const FString& address) { m_opened.push_back(address.toUtf8()); });
        EXPECT_TRUE(testsupport::writeWorldTemplate(m_data / "data" / "config.db"));
        m_service.setAnswer("dim_login_login", field("sessionID", worldtesting::k_session) + field("id_user", "77"));
        setOwnAccount(-1);
        m_service.setAnswer("dim_login_logout", "");
        // Every item of the catalogue: category from its id, name 700 + id, no files.
        m_service.setHandler("dim_items_getItem", [](const LoopbackWorldWebService::Request& request) {
            const int id = std::stoi(request.parameter("id_item"));
            // The last digit of the id is the category, with 7 in place of 0: item 72 has category
            // 2, and item 30 would have 7. Names follow the id as well, so 772 can only be item
            // 72.
            return "<item>" + field("id_model", "4") + field("id_store", "1") +
                   field("id_item_category", std::to_string(id % 10 == 0 ? 7 : id % 10)) + field("id_brand", "6") +
                   field("name", std::to_string(700 + id)) + field("id_sex", "1") + field("id_silhouette", "3") +
                   field("id_rarity", "1") + field("id_game", "1") + field("id_resource_preview", "-1") +
                   "<list_resources count=\"0\"/></item>";
        });
        m_service.setHandler("dim_palettes_getPalette", [](const LoopbackWorldWebService::Request& request) {
            const int id = std::stoi(request.parameter("id_palette"));
            // The red part is the palette's id, which lets a test tell from the colour alone which
            // palette was loaded.
            return field("id_type_palette", "1") + field("id_palette_resource", "-1") + field("r", std::to_string(id)) +
                   field("g", "0") + field("b", "0");
        });
        m_service.setAnswer("rel_avatar_attitude_resources_get", "<list_resources count=\"0\"/>");
    }

    // Called from the initializer of m_world, and again by the test that builds further modules on
    // the same service.
    static WorldSettings settings(std::uint16_t port) {
        WorldSettings settings = worldtesting::testSettings(port);
        settings.storeHost = u"store.example";
        return settings;
    }

    // Changes only what the service will answer. A profile that is already loaded stays as it is
    // until the module reads the account again.
    void setOwnAccount(int idAvatar, const std::string& nickName = "Ann") {
        m_service.setAnswer("dim_accounts_getMyInfos",
                            field("id_account", "70") + field("id_user", "77") +
                                field("id_avatar", std::to_string(idAvatar)) + field("nick_name", nickName) +
                                field("first_name", "Ann") + field("last_name", "Lee") + field("id_sex", "2") +
                                field("birth_date", "2000-01-02") + field("country", "FR") + field("id_location", "1") +
                                field("city", "Lyon") + field("address", "1 Rue") + field("id_language", "2") +
                                field("email", "a@b.c"));
    }

    // The own user has avatar 9, which wears nothing and has an empty wish list and inventory.
    void setBareAvatar() {
        setOwnAccount(9);
        m_service.setAnswer("dim_avatars_getAvatar", field("id_sex", "2") + field("id_silhouette", "3") +
                                                         field("id_attitude", "5") +
                                                         "<list_items count=\"0\"/><list_attribs count=\"0\"/>");
        m_service.setAnswer("rel_avatar_item_getWishList", "<list_items count=\"0\"/>");
        m_service.setAnswer("dim_avatars_getItemInventory", "<list_items count=\"0\"/>");
    }
    // Hands network events to the world connection until `done` holds (or about 15 s pass).
    bool pumpUntil(const std::function<bool()>& done) { return pumpUntil(m_world, done); }
    // Takes the module as a parameter because the events of all modules arrive in the one
    // listener; the caller says which module they are for.
    bool pumpUntil(FKavroWorldModule& world, const std::function<bool()>& done) {
        WorldConnection& connection = world.connection();
        for (int turn = 0; turn < 1500 && !done(); ++turn) {
            worldtesting::NetworkEvent event;
            if (!m_listener.pop(event, 10)) continue;
            // Events of other kinds are taken from the listener and dropped.
            if (event.kind == worldtesting::NetworkEvent::k_error) connection.onNetworkError(event.id, event.code);
            if (event.kind == worldtesting::NetworkEvent::k_data) connection.onDataReceived(event.id, event.body);
            if (event.kind == worldtesting::NetworkEvent::k_file) connection.onFileReceived(event.id);
            if (event.kind == worldtesting::NetworkEvent::k_finished) connection.onFinished(event.id);
        }
        return done();
    }
    // Makes a call with a status callback and waits for its answer; nullopt when none came.
    std::optional<std::int32_t> await(const std::function<void(const WorldService::StatusCallback&)>& call) {
        std::optional<std::int32_t> answer;
        int answers = 0;
        call([&](std::int32_t& status) {
            answer = status;
            ++answers;
        });
        // Returns at once when the callback has already run inside the call, as it does for
        // refused calls.
        pumpUntil([&] { return answer.has_value(); });
        // A callback that never came shows as nullopt in the result, so only a repeated one has to
        // be caught here.
        EXPECT_LE(answers, 1);
        return answer;
    }
    std::int32_t login() {
        // -100 stands for no answer at all and differs from every status the tests expect of a
        // login.
        return await([&](const WorldService::StatusCallback& done) { m_world.login(done, u"ann", u"pw"); })
            .value_or(-100);
    }
    // Empties the log as it reads it, so each expectation covers just the requests made since the
    // previous call.
    Scripts sent() {
        Scripts scripts = m_service.scripts();
        m_service.clearLog();
        return scripts;
    }
    // Dereferences the slot, so there must be a viewed profile; after a logout the slot is empty.
    // The reference leads into the live profile, and changes made by later calls show through it.
    FKWUserProfile& viewed() { return *profileIn(m_world.getViewedProfile()); }

    // Declared before the module, so it is there when the module is built and outlives it.
    FSqliteDatabaseService m_sql;
    FKavroWorldModule m_world{makeSharedString(u"1.0.2"), settings(m_service.port())};
    std::vector<std::string> m_opened;
};

TEST_F(WorldModuleTest, GatedCallsWhileLoggedOutAnswerStatus1AtOnceAndSendNothing) {
    std::vector<std::int32_t> statuses;
    // Accepts any further arguments and drops them, so that one lambda fits callbacks of many
    // shapes; only the status is recorded.
    const auto status = [&](auto&& s, auto&&...) { statuses.push_back(s); };
    // Records -1 unless the account carries the requested id, so the comparison with a row of ones
    // also checks that a refused call still names its user. The getItem call below does the same
    // for item 77.
    m_world.getInfosForUser([&](std::int32_t& s, FKWAccount& a) { statuses.push_back(a.id_account == 8 ? s : -1); }, 8);
    m_world.logout(status);
    m_world.getCreditsLeft(status);
    m_world.createAvatar(status, FKWAvatar());
    m_world.updateAvatar(status, FKWAvatar());
    m_world.getAvatar(status, 9);
    m_world.getRandomItemsForAvatar(status, 2);
    m_world.getItemInventory(status, 9);
    m_world.addToWishList(status, 9, 55);
    m_world.removeFromWishList(status, 9, 55);
    m_world.getWishList(status, 9);
    m_world.getSilhouettes(status);
    m_world.getItem([&](std::int32_t& s, FKWItem& item) { statuses.push_back(item.id_item == 77 ? s : -1); }, 77, true);
    m_world.getDefaultItems(status, 1, 1, 1, false);
    m_world.buyItem(status, 9, FKWItem(55, 2), {}, 1, 0);
    m_world.getStocksForItems(status, {});
    m_world.convertItemSilhouette(status, 55, 3);
    m_world.convertHair(status, 55);
    m_world.getAttribute(status, 31, true);
    m_world.getDefaultAttributes(status, 1, 1, 1);
    m_world.getAttributesForCategory(status, 1);
    m_world.getPalette(status, 8);
    m_world.getPalettesForItem(status, 55);
    m_world.getPalettesForAttribute(status, 31);
    m_world.convertSkinPalette(status, 200);
    m_world.getStoreItems(status, StoreItemsFilter{});
    m_world.getRandomFeaturedItem(status);
    m_world.getAttitudeResources(status, 1, 1, 1);
    m_world.getAttributeResources(status, 31);
    m_world.getItemResources(status, 55);
    m_world.getResource(status, 11);
    m_world.getDefaultResources(status, 1, 1);
    m_world.searchAccounts(status, u"Al", 0, 0, 10);
    m_world.searchPeopleYouMayKnow(status, 0, 10);
    m_world.countFriends(status, 8);
    m_world.getFriendList(status, 8, 0, 10);
    m_world.requestFriendship(status, 8);
    m_world.confirmFriendship(status, 8);
    m_world.cancelFriendship(status, 8);
    m_world.countInbox(status);
    m_world.getInboxList(status, true, 0, 10, 0);
    m_world.getInboxMessage(status, 31);
    m_world.getInboxTemplate(status, 2);
    m_world.setInboxRead(status, 31);
    m_world.viewUser(status, 8);  // its account read is refused: the short load ends at once
    // One entry for each of the 45 calls above. Nothing has been pumped yet, so every callback
    // must have run before its call returned.
    EXPECT_EQ(statuses, std::vector<std::int32_t>(45, 1));
    EXPECT_EQ(m_world.openStorePage(), 1);
    EXPECT_TRUE(m_opened.empty());
    EXPECT_EQ(viewed().account.id_account, 8);  // the refused read's initial account was copied
    EXPECT_FALSE(m_world.isLoggedIn());
    EXPECT_TRUE(sent().empty());

    // Ungated calls run, with an empty session id.
    m_service.setAnswer("dim_milestones_getCount", field("countUnCached", "4"));
    std::optional<std::int32_t> count;
    // A failure is stored as a negative number, so the wait below ends in either case instead of
    // running into its limit.
    m_world.getMilestoneCount([&](std::int32_t& s, std::int32_t c) { count = s == 0 ? c : -s; }, 8, 1);
    ASSERT_TRUE(pumpUntil([&] { return count.has_value(); }));
    const std::vector<LoopbackWorldWebService::Request> log = m_service.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].parameter("sessionID"), "");
}

TEST_F(WorldModuleTest, LoginInstallsTheSessionLoadsTheWholeProfileAndReportsEveryStep) {
    ProgressRecorder progress;
    setOwnAccount(9);
    // Items 72 and 73 are worn, each with a palette of its own. The load has to fetch both items
    // and both palettes before the avatar is complete.
    m_service.setAnswer("dim_avatars_getAvatar",
                        field("id_sex", "2") + field("id_silhouette", "3") + field("id_attitude", "5") +
                            "<list_items count=\"2\">" + itemEntry(0, 72, 2, onePalette(40)) +
                            itemEntry(1, 73, 3, onePalette(41)) + "</list_items><list_attribs count=\"0\"/>");
    m_service.setAnswer("rel_avatar_item_getWishList",
                        "<list_items count=\"1\">" + itemEntry(0, 74, 4, k_noPalette) + "</list_items>");
    m_service.setAnswer("dim_avatars_getItemInventory", "<list_items count=\"3\">" + itemEntry(0, 75, 5, k_noPalette) +
                                                            itemEntry(1, 76, 6, k_noPalette) +
                                                            itemEntry(2, 81, 1, k_noPalette) + "</list_items>");
    EXPECT_EQ(login(), 0);

    EXPECT_TRUE(m_world.isLoggedIn());
    EXPECT_TRUE(m_world.isViewingOwnProfile());
    EXPECT_EQ(m_world.getSessionId().toUtf8(), worldtesting::k_session);
    FKWUserProfile& profile = *profileIn(m_world.getLoggedInProfile());
    EXPECT_EQ(profile.account.id_account, 70);
    EXPECT_EQ(profile.account.id_user, 77);
    EXPECT_EQ(profile.account.nick_name, u"Ann");
    // The avatar's items carry their catalogue fields and their palettes' colours.
    EXPECT_EQ(profile.avatar.id_attitude, 5);
    // The argument is a category, not an id: item 72 is the one in category 2, and its name 772
    // comes from the catalogue answer.
    EXPECT_EQ(profile.avatar.findItem(2)->name, 772);
    // Palette 41 is hexadecimal 29 in the red part, with green and blue 0 and the top byte set to
    // FF.
    EXPECT_EQ(profile.avatar.findItem(3)->list_id_palettes.front().colour, 0xFF290000u);
    ASSERT_EQ(profile.wishList.size(), 1u);
    EXPECT_EQ(profile.wishList.front().name, 774);
    // The worn items, then the three of the answer.
    std::vector<std::int32_t> inventory;
    for (const FKWItem& item : profile.inventory) inventory.push_back(item.name);
    EXPECT_EQ(inventory, (std::vector<std::int32_t>{772, 773, 775, 776, 781}));

    // Two attitude resource lists, two items and two palettes fan step 2 out to six.
    EXPECT_EQ(sent(),
              (Scripts{"dim_login_login", "dim_accounts_getMyInfos", "dim_avatars_getAvatar",
                       "rel_avatar_attitude_resources_get", "rel_avatar_attitude_resources_get", "dim_items_getItem",
                       "dim_items_getItem", "dim_palettes_getPalette", "dim_palettes_getPalette",
                       "rel_avatar_item_getWishList", "dim_items_getItem", "dim_avatars_getItemInventory",
                       "dim_items_getItem", "dim_items_getItem", "dim_items_getItem"}));
    // Each entry is step, percent of that step and overall percent. Step 2 has six parts, and
    // percentages are cut rather than rounded: one of six gives 16, four give 66. The overall
    // value moves only when a step is complete, by 25 for each of the four, so it stays at 25
    // through the first five reports of step 2. Step 4 has three items and reports 33, 66 and 100.
    EXPECT_EQ(progress.reports, (std::vector<Progress>{{1, 100, 25},
                                                       {2, 16, 25},
                                                       {2, 33, 25},
                                                       {2, 50, 25},
                                                       {2, 66, 25},
                                                       {2, 83, 25},
                                                       {2, 100, 50},
                                                       {3, 100, 75},
                                                       {4, 33, 75},
                                                       {4, 66, 75},
                                                       {4, 100, 100}}));

    // A second login while logged in answers 1 at once.
    EXPECT_EQ(login(), 1);
    EXPECT_TRUE(sent().empty());
}

TEST_F(WorldModuleTest, AUserWithoutAnAvatarLoadsInFourStepsWithOrWithoutAListener) {
    for (const bool listening : {true, false}) {
        // The recorder is handed to nobody; creating it is all a test does to listen. In the
        // second round it is never created, and the load must still finish.
        std::optional<ProgressRecorder> progress;
        if (listening) progress.emplace();
        EXPECT_EQ(login(), 0);
        EXPECT_EQ(sent(), (Scripts{"dim_login_login", "dim_accounts_getMyInfos"}));
        if (listening) {
            // Without an avatar the steps after the account have nothing to fetch, yet each is
            // still reported at 100, so a listener sees the overall value climb to 100.
            EXPECT_EQ(progress->reports,
                      (std::vector<Progress>{{1, 100, 25}, {2, 100, 50}, {3, 100, 75}, {4, 100, 100}}));
        }
        // Needed before the next round, since a login while logged in would answer 1.
        EXPECT_EQ(await([&](const WorldService::StatusCallback& done) { m_world.logout(done); }), 0);
        // Throws away the logout request, which would otherwise lead the next round's list.
        sent();
    }
}

TEST_F(WorldModuleTest, ViewingUsersLoadsTheirProfilesAndTheOwnOneAtOnce) {
    ASSERT_EQ(login(), 0);
    sent();
    const auto view = [&](std::int32_t id) {
        return await([&](const WorldService::StatusCallback& done) { m_world.viewUser(done, id); });
    };
    // 70 is the account id; the user id is 77. The module recognises its own account and answers
    // from the profile it already holds.
    EXPECT_EQ(view(70), 0);  // the own account
    EXPECT_TRUE(m_world.isViewingOwnProfile());
    EXPECT_TRUE(sent().empty());

    ProgressRecorder progress;
    // The answer has no account id, so the 8 checked below must come from the request. The avatar
    // id -1 keeps the load to this one script.
    m_service.setAnswer("dim_accounts_getInfosForUser", field("id_avatar", "-1") + field("nick_name", "Bob") +
                                                            field("id_sex", "1") + field("country", "DE") +
                                                            field("id_location", "2") + field("id_language", "3"));
    EXPECT_EQ(view(8), 0);
    EXPECT_FALSE(m_world.isViewingOwnProfile());
    EXPECT_EQ(viewed().account.id_account, 8);
    EXPECT_EQ(viewed().account.nick_name, u"Bob");
    EXPECT_EQ(sent(), (Scripts{"dim_accounts_getInfosForUser"}));
    // Viewing a user is a load of two steps, so each is worth 50 overall, not 25 as at login.
    EXPECT_EQ(progress.reports, (std::vector<Progress>{{1, 100, 50}, {2, 100, 100}}));

    // The full load of the viewed user; then back to the own profile, which needs no load.
    EXPECT_EQ(await([&](const WorldService::StatusCallback& done) { m_world.loadViewedProfile(done); }), 0);
    // The full load reads the account again rather than reuse the one just shown. Bob has no
    // avatar, so no further script follows.
    EXPECT_EQ(sent(), (Scripts{"dim_accounts_getInfosForUser"}));
    EXPECT_EQ(await([&](const WorldService::StatusCallback& done) { m_world.viewOwnProfile(done); }), 0);
    EXPECT_TRUE(m_world.isViewingOwnProfile());
    // The own profile is being viewed now, so the same call that sent a request for Bob answers 0
    // without one.
    EXPECT_EQ(await([&](const WorldService::StatusCallback& done) { m_world.loadViewedProfile(done); }), 0);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(viewed().account.nick_name, u"Ann");
}

TEST_F(WorldModuleTest, LogoutClearsTheSessionEvenWhenItsRequestFails) {
    ASSERT_EQ(login(), 0);
    // Taken before the logout to show that a slot held by a caller outlives the session.
    const FKWProfileSlot before = m_world.getLoggedInProfile();
    m_service.injectFault("dim_login_logout", {LoopbackWorldWebService::Fault::k_errorNumber, 40});
    // The caller hears the service's error 40, but the session is dropped all the same; a user
    // must not stay logged in because the service failed.
    EXPECT_EQ(await([&](const WorldService::StatusCallback& done) { m_world.logout(done); }), 40);
    EXPECT_FALSE(m_world.isLoggedIn());
    EXPECT_TRUE(m_world.getSessionId().empty());
    EXPECT_FALSE(profileIn(m_world.getLoggedInProfile()));
    EXPECT_FALSE(profileIn(m_world.getViewedProfile()));
    EXPECT_EQ(profileIn(before)->account.nick_name, u"Ann");  // copies handed out keep their profile
    // A failed login leaves the session as it was: logged out.
    m_service.injectFault("dim_login_login", {LoopbackWorldWebService::Fault::k_errorNumber, 41});
    EXPECT_EQ(login(), 41);
    EXPECT_FALSE(m_world.isLoggedIn());
}

TEST_F(WorldModuleTest, ALoginOrAProfileCallWhileOneIsLoadingIsRefusedAsBusy) {
    // Holds back the login answer, so the calls that follow surely meet a load in progress.
    m_service.injectFault("dim_login_login", {LoopbackWorldWebService::Fault::k_delay, 200});
    std::vector<std::int32_t> first, second;
    m_world.login([&](std::int32_t& s) { first.push_back(s); }, u"ann", u"pw");
    m_world.login([&](std::int32_t& s) { second.push_back(s); }, u"ann", u"pw");
    m_world.viewUser([&](std::int32_t& s) { second.push_back(s); }, 8);
    m_world.updateAccount([&](std::int32_t& s) { second.push_back(s); }, FKWAccount(), u"old");
    // Checked before any pumping: a refused call answers inside itself and does not wait for the
    // running load.
    EXPECT_EQ(second, (std::vector<std::int32_t>{k_worldBusy, k_worldBusy, k_worldBusy}));
    ASSERT_TRUE(pumpUntil([&] { return !first.empty(); }));
    EXPECT_EQ(first, (std::vector<std::int32_t>{0}));
    EXPECT_TRUE(m_world.isLoggedIn());
    // Only the first login reached the service, and the refused calls neither cancelled nor
    // repeated it.
    EXPECT_EQ(sent(), (Scripts{"dim_login_login", "dim_accounts_getMyInfos"}));
}

// Turning to the own profile while another user's loads would let that load fill the own profile.
TEST_F(WorldModuleTest, TheOwnProfileIsRefusedAsBusyWhileAnotherUsersLoads) {
    setBareAvatar();
    ASSERT_EQ(login(), 0);
    // Installed after the login, so the own avatar is already loaded with attitude 5. From here
    // the answer depends on the avatar asked for: 12 gets attitude 6, which makes the two profiles
    // easy to tell apart.
    m_service.setHandler("dim_avatars_getAvatar", [](const LoopbackWorldWebService::Request& request) {
        const std::string attitude = request.parameter("id_avatar") == "12" ? "6" : "5";
        return field("id_sex", "1") + field("id_silhouette", "3") + field("id_attitude", attitude) +
               "<list_items count=\"0\"/><list_attribs count=\"0\"/>";
    });
    m_service.setAnswer("dim_accounts_getInfosForUser", field("id_avatar", "12") + field("nick_name", "Bob") +
                                                            field("id_sex", "1") + field("country", "DE") +
                                                            field("id_location", "2") + field("id_language", "3"));
    // Keeps Bob's load open while both ways back to the own profile are tried.
    m_service.injectFault("dim_accounts_getInfosForUser", {LoopbackWorldWebService::Fault::k_delay, 200});
    std::vector<std::int32_t> load, own;
    m_world.viewUser([&](std::int32_t& s) { load.push_back(s); }, 8);
    m_world.viewOwnProfile([&](std::int32_t& s) { own.push_back(s); });
    m_world.viewUser([&](std::int32_t& s) { own.push_back(s); }, 70);  // the own account by its id
    EXPECT_EQ(own, (std::vector<std::int32_t>{k_worldBusy, k_worldBusy}));
    ASSERT_TRUE(pumpUntil([&] { return !load.empty(); }));
    EXPECT_EQ(load, (std::vector<std::int32_t>{0}));
    EXPECT_FALSE(m_world.isViewingOwnProfile());
    EXPECT_EQ(viewed().account.nick_name, u"Bob");
    EXPECT_EQ(viewed().avatar.id_attitude, 6);
    const FKWUserProfile& mine = *profileIn(m_world.getLoggedInProfile());
    // Had Bob's load written into the own profile, this would be avatar 12 with attitude 6.
    EXPECT_EQ(mine.avatar.id_avatar, 9);
    EXPECT_EQ(mine.avatar.id_attitude, 5);
}

TEST_F(WorldModuleTest, AvatarCallsAnswerAStatusInsteadOfEndingTheProgram) {
    setBareAvatar();
    ASSERT_EQ(login(), 0);
    sent();
    // The account already has avatar 9, so creation is refused before a request is sent.
    EXPECT_EQ(await([&](const WorldService::StatusCallback& done) { m_world.createAvatar(done, FKWAvatar()); }),
              k_worldHasAvatar);
    EXPECT_TRUE(sent().empty());
    // An update reloads the whole own profile.
    m_service.setAnswer("dim_avatars_update", "");
    EXPECT_EQ(await([&](const WorldService::StatusCallback& done) { m_world.updateAvatar(done, FKWAvatar()); }), 0);
    // The bare avatar wears nothing, so no item or palette scripts appear; the two attitude lists
    // are still read.
    EXPECT_EQ(sent(), (Scripts{"dim_avatars_update", "dim_accounts_getMyInfos", "dim_avatars_getAvatar",
                               "rel_avatar_attitude_resources_get", "rel_avatar_attitude_resources_get",
                               "rel_avatar_item_getWishList", "dim_avatars_getItemInventory"}));

    // Without an avatar: creation runs, update answers 12.
    setOwnAccount(-1);
    m_service.setAnswer("dim_accounts_update", "");
    EXPECT_EQ(await([&](const WorldService::StatusCallback& done) {
                  m_world.updateAccount(done, profileIn(m_world.getLoggedInProfile())->account, u"pw");
              }),
              0);
    EXPECT_EQ(sent(), (Scripts{"dim_accounts_update", "dim_accounts_getMyInfos"}));
    // Sends nothing, or its script would show up at the head of the next list.
    EXPECT_EQ(await([&](const WorldService::StatusCallback& done) { m_world.updateAvatar(done, FKWAvatar()); }),
              k_worldNoAvatar);
    m_service.setAnswer("dim_avatars_create", field("id_avatar", "9"));
    EXPECT_EQ(await([&](const WorldService::StatusCallback& done) { m_world.createAvatar(done, FKWAvatar()); }), 0);
    // The account answer still says -1, so the reload after the creation stops at the account
    // although the service has named avatar 9.
    EXPECT_EQ(sent(), (Scripts{"dim_avatars_create", "dim_accounts_getMyInfos"}));
}

TEST_F(WorldModuleTest, TheStorePageAddressIsEncodedAndGoesOnlyToTheBrowser) {
    // The name is full of characters with a meaning in an address: a bare plus sign can be read as
    // a space, and a bare hash sign would cut off the session parameter after it.
    setOwnAccount(-1, "Ann Lee+admin=1#");
    ASSERT_EQ(login(), 0);
    // Created before the page is opened, so that the lines logged by that call are among those
    // checked.
    LogLines lines;
    EXPECT_EQ(m_world.openStorePage(), 0);
    EXPECT_EQ(m_opened, (std::vector<std::string>{"https://store.example/transactions/index.php?screenName="
                                                  "Ann%20Lee%2Badmin%3D1%23&sessionID=S3ss10n"}));
    // The session id may appear in the address given to the browser, but in no log line.
    for (const std::string& line : lines.lines()) EXPECT_EQ(line.find(worldtesting::k_session), std::string::npos);
    // Non-ASCII letters are encoded byte by byte from UTF-8, so one letter becomes %C3%AB. The
    // ampersand in the session value becomes %26; left bare, it would end the value and begin
    // another parameter.
    EXPECT_EQ(FKavroWorldModule::storePageAddress(u"h", u"Zoë", u"a&b=c d").toUtf8(),
              "https://h/transactions/index.php?screenName=Zo%C3%AB&sessionID=a%26b%3Dc%20d");
}

TEST_F(WorldModuleTest, LanguagesLoadOnceAndMissingStringsFallBack) {
    // No language has been set yet, so the fallback text built from the id is returned.
    EXPECT_EQ(m_world.getLocalizedString(1).toUtf8(), "Id desc 1");
    m_service.setAnswer("dim_localizations_getList", "<list_localizations count=\"0\"/>");
    EXPECT_EQ(await([&](const WorldService::StatusCallback& done) { m_world.setLanguage(done, 2); }), 0);
    EXPECT_EQ(m_world.getLanguageId(), 2);
    EXPECT_EQ(m_world.getLocalizedString(1), u"L'été");
    // The fallback also covers an id without a string once a language is loaded.
    EXPECT_EQ(m_world.getLocalizedString(-3).toUtf8(), "Id desc -3");
    EXPECT_EQ(sent(), (Scripts{"dim_localizations_getList"}));

    bool called = false;
    // Does not go through await, because no callback is expected and the wait would run to its
    // limit.
    m_world.setLanguage([&](std::int32_t&) { called = true; }, 2);  // the same language: nothing
    EXPECT_FALSE(called);
    EXPECT_EQ(await([&](const WorldService::StatusCallback& done) { m_world.setLanguage(done, 1); }), 0);
    EXPECT_EQ(m_world.getLocalizedString(1), u"");
    EXPECT_TRUE(sent().empty());  // later languages come from the cache alone
}

// Two callers before the first sync ends: one sync, each caller answered once, the last language kept.
TEST_F(WorldModuleTest, LanguageCallsWaitingForTheFirstSyncAreEachAnsweredOnce) {
    m_service.setAnswer("dim_localizations_getList", "<list_localizations count=\"0\"/>");
    // Keeps the first sync open until the second call has been made.
    m_service.injectFault("dim_localizations_getList", {LoopbackWorldWebService::Fault::k_delay, 100});
    std::vector<std::int32_t> first, second;
    m_world.setLanguage([&](std::int32_t& s) { first.push_back(s); }, 2);
    m_world.setLanguage([&](std::int32_t& s) { second.push_back(s); }, 1);
    // Waits for both callers; stopping at the first answer could hide a second caller that is
    // never answered.
    ASSERT_TRUE(pumpUntil([&] { return !first.empty() && !second.empty(); }));
    EXPECT_EQ(first, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(second, (std::vector<std::int32_t>{0}));
    // Both calls succeed, but the language of the later one stays in force.
    EXPECT_EQ(m_world.getLanguageId(), 1);
    EXPECT_EQ(m_world.getLocalizedString(1), u"");
    // The second caller joined the running sync instead of starting its own.
    EXPECT_EQ(sent(), (Scripts{"dim_localizations_getList"}));
}

// A language's new strings that cannot be written to the cache: the callers hear of it, and the
// texts the cache holds stay in use.
TEST_F(WorldModuleTest, ALanguageSyncThatCannotWriteItsStringsReportsItAndKeepsTheCachedTexts) {
    // Both entries have the same string id and language, so they cannot both be stored. The file
    // itself is well formed and downloads without trouble, which puts the failure in the writing.
    const std::string twice = worldtesting::stringsFile({{1, 2, "Hello"}, {1, 2, "Bonjour"}});
    m_service.addFile("/data/loc/game.xml", twice);
    // The list entry is built from the same text that the service hands out, so the two agree.
    m_service.setAnswer("dim_localizations_getList",
                        worldtesting::localizationList({worldtesting::localization(1, 1, "game.xml", twice)}));
    EXPECT_EQ(await([&](const WorldService::StatusCallback& done) { m_world.setLanguage(done, 2); }), 8);
    // Neither "Hello" nor "Bonjour" shows, so the first entry did not remain after the second
    // failed.
    EXPECT_EQ(m_world.getLocalizedString(1), u"L'été");
    // The download did take place, which confirms that the status 8 comes from a later stage.
    EXPECT_EQ(sent(), (Scripts{"dim_localizations_getList", "/data/loc/game.xml"}));
}

// The online world out of reach while the language syncs (its answer cut short, an error page,
// a server that refuses): the cache and its files stay as they were, the cached texts load and
// the callers hear success.
TEST_F(WorldModuleTest, ALanguageSyncWithoutTheWebServiceLoadsTheCachedTexts) {
    using Fault = LoopbackWorldWebService::Fault;
    // Offered by the service throughout. If a sync got through in spite of the fault, "Hello"
    // would take the place of the cached text and the check in sync would fail.
    const std::string file = worldtesting::stringsFile(1, 2, "Hello");
    m_service.addFile("/data/loc/game.xml", file);
    m_service.setAnswer("dim_localizations_getList",
                        worldtesting::localizationList({worldtesting::localization(1, 1, "game.xml", file)}));
    // Three ways for an answer to be useless: cut short, an error status, and XML that cannot be
    // parsed.
    const Fault faults[] = {{Fault::k_truncated}, {Fault::k_httpStatus, 500}, {Fault::k_malformedXml}};
    // The module is a parameter because a module syncs on its first language call only, so each
    // fault needs a new one.
    const auto sync = [&](FKavroWorldModule& world) {
        std::optional<std::int32_t> status;
        world.setLanguage([&](std::int32_t& s) { status = s; }, 2);
        EXPECT_TRUE(pumpUntil(world, [&] { return status.has_value(); }));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(world.getLocalizedString(1), u"L'été");
    };
    for (const Fault& fault : faults) {
        // Names the fault in a failure message, since the rounds run the same checks.
        SCOPED_TRACE(fault.kind);
        m_service.injectFault("dim_localizations_getList", fault);
        FKavroWorldModule world{makeSharedString(u"1.0.2"), settings(m_service.port())};
        // The rounds share one data folder, so damage done to the cache by one fault would also
        // show in the rounds after it.
        world.setDataFolder(m_dataFolder);
        world.setGameId(1);
        sync(world);
    }
    // m_world has not set a language so far, so its first sync is the one that meets a stopped
    // server.
    m_service.stop();
    sync(m_world);
    // One request for each fault; the stopped server logged none for m_world. No strings file was
    // asked for, because no list could be read.
    EXPECT_EQ(sent(), (Scripts{"dim_localizations_getList", "dim_localizations_getList", "dim_localizations_getList"}));
    // The folder for downloaded strings was not even created, and the table below holds no
    // localization: a sync that fails leaves no trace.
    EXPECT_FALSE(std::filesystem::exists(m_data / "data" / "loc"));
    EXPECT_EQ(testsupport::sqlRows(m_data / "data" / "client.kavro", "SELECT count(*) FROM kw_dim_localizations"),
              (Scripts{"0"}));
}

TEST_F(WorldModuleTest, CompletionsKeepTheProfileUpToDate) {
    setBareAvatar();
    ASSERT_EQ(login(), 0);
    viewed().avatar.id_avatar = 9;  // the avatar answer carries no id; the account names it
    // Refers to the live profile; the checks below read it without fetching it again after each
    // call.
    FKWUserProfile& own = viewed();
    sent();

    std::optional<std::int32_t> credits;
    m_service.setAnswer("dim_accounts_getCreditsLeft", field("amount", "250"));
    m_world.getCreditsLeft([&](std::int32_t& s, std::int32_t amount) { credits = s == 0 ? amount : -s; });
    ASSERT_TRUE(pumpUntil([&] { return credits.has_value(); }));
    EXPECT_EQ(own.account.credits, 250);

    m_service.setAnswer("rel_avatar_item_addToWishList", "");
    m_service.setAnswer("rel_avatar_item_removeFromWishList", "");
    // Adds 55 and 56, then removes 56, so the one entry left for the purchase below is item 55.
    EXPECT_EQ(await([&](const WorldService::StatusCallback& done) { m_world.addToWishList(done, 9, 55); }), 0);
    EXPECT_EQ(await([&](const WorldService::StatusCallback& done) { m_world.addToWishList(done, 9, 56); }), 0);
    EXPECT_EQ(await([&](const WorldService::StatusCallback& done) { m_world.removeFromWishList(done, 9, 56); }), 0);
    ASSERT_EQ(own.wishList.size(), 1u);

    // Buying for the viewed avatar moves the item from the wish list to the inventory; buying
    // for another avatar changes no profile.
    m_service.setAnswer("dim_items_buyItem", "");
    // The order matters: avatar 4 comes first and must leave the wish list at 1 and the inventory
    // at 0. Then avatar 9 buys the same item, and the two counts swap.
    for (const std::int32_t avatar : {4, 9}) {
        std::optional<std::int32_t> bought;
        m_world.buyItem([&](std::int32_t& s, FKWItem&) { bought = s; }, avatar, FKWItem(55, 2), {}, 1, 0);
        ASSERT_TRUE(pumpUntil([&] { return bought.has_value(); }));
        EXPECT_EQ(own.wishList.size(), avatar == 9 ? 0u : 1u);
        EXPECT_EQ(own.inventory.size(), avatar == 9 ? 1u : 0u);
    }
    EXPECT_EQ(own.inventory.front().provenance.id_type_provenance, 1);

    // The featured item differs from the last one: its id goes with the next request.
    std::string featured;
    // Gives each remaining field the value 1, so that the item answer is complete and only its id
    // 31 matters.
    for (const char* key : {"id_store", "id_item_category", "id_brand", "name", "id_sex", "id_silhouette", "id_rarity",
                            "id_game", "cost", "cntpromo", "id_resource_preview", "id_model"})
        featured += field(key, "1");
    m_service.setAnswer("dim_items_getRandomFeaturedItem", "<item>" + field("id_item", "31") + featured + "</item>");
    // Clears the log, so that its two entries below are the two calls for a featured item.
    sent();
    for (int call = 0; call < 2; ++call) {
        std::optional<std::int32_t> answer;
        // A failure would be stored as a negative number, so the comparison with 31 covers the
        // status as well as the item.
        m_world.getRandomFeaturedItem([&](std::int32_t& s, FKWItem& item) { answer = s == 0 ? item.id_item : -s; });
        ASSERT_TRUE(pumpUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(answer, 31);
    }
    // Reads the log itself rather than sent(), because the check needs the parameters and not just
    // the script names.
    const std::vector<LoopbackWorldWebService::Request> log = m_service.log();
    ASSERT_EQ(log.size(), 2u);
    // -1 says that no item has been featured so far. The second request carries the 31 that the
    // first one answered.
    EXPECT_EQ(log[0].parameter("last_id_item"), "-1");
    EXPECT_EQ(log[1].parameter("last_id_item"), "31");
    EXPECT_EQ(log[1].parameter("id_sex"), "2");
    // The silhouette is the one from the avatar answer, so the request follows the loaded profile
    // without the caller passing it.
    EXPECT_EQ(log[1].parameter("id_silhouette"), "3");
}

}  // namespace
