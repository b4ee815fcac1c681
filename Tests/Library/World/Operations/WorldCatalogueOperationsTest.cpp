/*
 * Runs catalogue lookups end to end against an SQLite file built from a template and a loopback
 * web service that answers with canned XML. A typical test makes an operation, runs it and then
 * looks at three places: the operation's result member, the scripts and files the service was
 * asked for, and the rows left in client.kavro. sent() hands over the requests noted since its
 * last call, so a check also clears the way for the next one and the steps of a test can't be
 * reordered freely. Database and data folder last through a test, which is how a repeated call
 * shows what was cached.
 */
#include "Library/World/CatalogueTesting.h"
#include "Support/Engine/WorldTemplate.h"
#include "World/Database/FSqliteDatabaseService.h"
#include "World/Operations/WorldCatalogueOperations.h"
#include "World/Requests/ItemRequests.h"
#include "World/Requests/LocalizationRequests.h"
#include "World/Connection/WorldConnection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using testsupport::LoopbackWorldWebService;
using testsupport::sqlRows;
using worldtesting::CatalogueTest;
using worldtesting::fileBytes;
using worldtesting::NetworkEvent;
using worldtesting::Scripts;
using worldtesting::WorldNetworkTest;

TEST_F(CatalogueTest, GetItemFetchesAndCachesTheItemAndItsFilesOnce) {
    // The cached read further down gets its silhouette description 300 from this row. No
    // silhouette script appears in the traffic, so the value can't come from the web.
    writeTemplate({"INSERT INTO kw_dim_silhouettes VALUES (3, 300, '')"});
    auto cold = make<GetItemOperation>(77, true);
    EXPECT_EQ(run<GetItemOperation>(cold), 0);
    // Order counts in this comparison: both resource lookups come before either download, and r12
    // is downloaded ahead of r11. The cached list below starts with r11 all the same, so don't
    // take the download order for the list order.
    EXPECT_EQ(sent(), (Scripts{"dim_items_getItem", "dim_resources_getResource", "dim_resources_getResource",
                               "/data/avatars/r12.png", "/data/avatars/r11.png"}));
    // This is a reference into the operation, so cold has to stay alive while item is used.
    const FKWItem& item = static_cast<GetItemOperation&>(*cold).m_item;
    EXPECT_EQ(item.id_item, 77);
    EXPECT_EQ(item.name, 700);
    EXPECT_EQ(testsupport::readFile(data("avatars/r11.png")), fileBytes(11));
    EXPECT_EQ(testsupport::readFile(data("avatars/r12.png")), fileBytes(12));
    EXPECT_EQ(sqlRows(data("client.kavro"), "SELECT id_resource, file FROM kw_dim_resources ORDER BY id_resource"),
              (Scripts{"11|r11.png", "12|r12.png"}));

    // The same call again: everything comes from the cache.
    auto warm = make<GetItemOperation>(77, true);
    EXPECT_EQ(run<GetItemOperation>(warm), 0);
    EXPECT_EQ(sent(), Scripts{});
    // These values sit in a fresh operation that sent nothing, so they were read from the cache
    // and can't be left over from the cold run.
    const FKWItem& cached = static_cast<GetItemOperation&>(*warm).m_item;
    EXPECT_EQ(cached.id_model, 4);
    EXPECT_EQ(cached.silhouette.description, 300);
    EXPECT_EQ(cached.list_resources.size(), 2u);
    EXPECT_EQ(cached.list_resources.front().file_name, u"r11.png");

    // A deleted file is fetched again.
    std::filesystem::remove(data("avatars/r11.png"));
    // Resource 11 gets its lookup and its download again, while 12, with row and file both in
    // place, gets neither. A row without its file therefore doesn't count as cached.
    EXPECT_EQ(run<GetItemOperation>(make<GetItemOperation>(77, true)), 0);
    EXPECT_EQ(sent(), (Scripts{"dim_resources_getResource", "/data/avatars/r11.png"}));
    EXPECT_TRUE(std::filesystem::exists(data("avatars/r11.png")));

    // A download that fails its check stores no row: the next call tries again.
    std::filesystem::remove(data("avatars/r12.png"));
    // The service now sends the bytes of file 13 under the name r12.png, so the download itself
    // succeeds and the content check is what ends the run with status 6.
    m_service.injectFault("/data/avatars/r12.png", {LoopbackWorldWebService::Fault::k_wrongBytes, 0, fileBytes(13)});
    EXPECT_EQ(run<GetItemOperation>(make<GetItemOperation>(77, true)), 6);
    EXPECT_FALSE(std::filesystem::exists(data("avatars/r12.png")));
    // Row 12 had been stored by the first call, so this expects the failing run to leave it gone,
    // not just to add nothing.
    EXPECT_EQ(sqlRows(data("client.kavro"), "SELECT id_resource FROM kw_dim_resources ORDER BY id_resource"),
              (Scripts{"11"}));
    m_service.clearFaults();
    // Drops the requests of the failed run, which would otherwise head the list compared after the
    // next run.
    sent();
    EXPECT_EQ(run<GetItemOperation>(make<GetItemOperation>(77, true)), 0);
    EXPECT_EQ(sent(), (Scripts{"dim_resources_getResource", "/data/avatars/r12.png"}));

    // Without resources nothing about them is asked.
    EXPECT_EQ(run<GetItemOperation>(make<GetItemOperation>(77, false)), 0);
    EXPECT_EQ(sent(), Scripts{});
}

TEST_F(CatalogueTest, GetResourceGoesFromQueryToWebToDownloadToStore) {
    writeTemplate();
    auto first = make<GetResourceOperation>(13);
    EXPECT_EQ(run<GetResourceOperation>(first), 0);
    EXPECT_EQ(sent(), (Scripts{"dim_resources_getResource", "/data/avatars/r13.png"}));
    EXPECT_EQ(static_cast<GetResourceOperation&>(*first).m_resource.file_name, u"r13.png");
    // Prefix and file name are stored apart; joined they give the path of the download,
    // "/data/avatars/" + "r13.png".
    EXPECT_EQ(sqlRows(data("client.kavro"), "SELECT file_prefix, file FROM kw_dim_resources"),
              (Scripts{"/data/avatars/|r13.png"}));
    EXPECT_EQ(run<GetResourceOperation>(make<GetResourceOperation>(13)), 0);
    EXPECT_EQ(sent(), Scripts{});

    // A wrong size: three requests, status 6, no row.
    m_service.injectFault("/data/avatars/r11.png", {LoopbackWorldWebService::Fault::k_wrongBytes, 0, "short"});
    EXPECT_EQ(run<GetResourceOperation>(make<GetResourceOperation>(11)), 6);
    EXPECT_EQ(sent(), (Scripts{"dim_resources_getResource", "/data/avatars/r11.png"}));
    // Resource 11 wasn't fetched earlier in this test, so a count of 0 means that the failed
    // download stored nothing.
    EXPECT_EQ(sqlRows(data("client.kavro"), "SELECT count(*) FROM kw_dim_resources WHERE id_resource = 11"),
              (Scripts{"0"}));
}

TEST_F(CatalogueTest, DefaultsSilhouettesAndLocationsAreCachedAfterTheirWebFetch) {
    writeTemplate();
    // Type 5 has a default, resource 42. Other types get an empty list, which the operation
    // reports as status 18 in the call for type 6 below.
    m_service.setHandler("dim_default_resources_get", [](const LoopbackWorldWebService::Request& request) {
        if (request.parameter("id_type_default") == "5")
            return std::string("<list_resources count=\"1\"><_0><id_resource>42</id_resource></_0></list_resources>");
        return std::string("<list_resources count=\"0\"/>");
    });
    auto fetched = make<GetDefaultResourceOperation>(1, 5);
    EXPECT_EQ(run<GetDefaultResourceOperation>(fetched), 0);
    EXPECT_EQ(static_cast<GetDefaultResourceOperation&>(*fetched).m_idResource, 42);
    auto cached = make<GetDefaultResourceOperation>(1, 5);
    EXPECT_EQ(run<GetDefaultResourceOperation>(cached), 0);
    EXPECT_EQ(static_cast<GetDefaultResourceOperation&>(*cached).m_idResource, 42);
    // One entry for two runs: the second was answered from the cache. The check comes before the
    // call for type 6, whose own request turns up in the next sent().
    EXPECT_EQ(sent(), (Scripts{"dim_default_resources_get"}));
    EXPECT_EQ(run<GetDefaultResourceOperation>(make<GetDefaultResourceOperation>(1, 6)), 18);

    m_service.setAnswer(
        "dim_silhouettes_getList",
        "<list_silhouettes count=\"2\"><_0><id_silhouette>1</id_silhouette><description>10</description>"
        "</_0><_1><id_silhouette>2</id_silhouette><description>20</description></_1></list_silhouettes>");
    // Two turns against one expected request: the first fetches the list, the second reads what
    // the first stored. Making the operation anew in each turn keeps the first result from passing
    // for the second.
    for (int call = 0; call < 2; ++call) {
        auto silhouettes = make<GetSilhouettesOperation>();
        EXPECT_EQ(run<GetSilhouettesOperation>(silhouettes), 0);
        EXPECT_EQ(static_cast<GetSilhouettesOperation&>(*silhouettes).m_silhouettes.size(), 2u);
    }
    EXPECT_EQ(sent(), (Scripts{"dim_default_resources_get", "dim_silhouettes_getList"}));

    m_service.setAnswer(
        "dim_locations_get",
        "<list_locations count=\"2\"><_0><id_location>1</id_location><id_description>11</id_description>"
        "</_0><_1><id_location>5</id_location><id_description>55</id_description></_1></list_locations>");
    for (int call = 0; call < 2; ++call) {
        // One location is asked for, but the whole list from the service is stored: the rows
        // checked below include location 1 as well as 5.
        auto location = make<GetLocationOperation>(5);
        EXPECT_EQ(run<GetLocationOperation>(location), 0);
        EXPECT_EQ(static_cast<GetLocationOperation&>(*location).m_location.id_description, 55);
    }
    EXPECT_EQ(sent(), (Scripts{"dim_locations_get"}));
    // The template's locations were replaced by the service's list.
    EXPECT_EQ(sqlRows(data("client.kavro"), "SELECT * FROM kw_dim_locations ORDER BY id_location"),
              (Scripts{"1|11", "5|55"}));
    auto all = make<GetLocationsOperation>();
    EXPECT_EQ(run<GetLocationsOperation>(all), 0);
    EXPECT_EQ(static_cast<GetLocationsOperation&>(*all).m_locations.size(), 2u);
}

}  // namespace

namespace {

TEST_F(CatalogueTest, AttributesPalettesAndDefaultAttributesAreCachedThrough) {
    // Attribute 31 is cached without its resource rows: a miss, and its row must be rewritable.
    writeTemplate({"INSERT INTO kw_dim_attributes VALUES (31, 9, 9, 9)"});
    m_service.setAnswer("dim_attributes_getAttribute",
                        "<attribute><id_attribute>31</id_attribute><id_type_attribute>2</id_type_attribute>"
                        "<id_sex>1</id_sex><description>500</description><list_resources count=\"1\">"
                        "<_0><id_resource>13</id_resource></_0></list_resources></attribute>");
    auto cold = make<GetAttributeOperation>(31, true);
    EXPECT_EQ(run<GetAttributeOperation>(cold), 0);
    EXPECT_EQ(sent(), (Scripts{"dim_attributes_getAttribute", "dim_resources_getResource", "/data/avatars/r13.png"}));
    // The seeded row 31|9|9|9 must have been overwritten by the values of the answer: type 2, sex
    // 1, description 500. A plain insert would collide with the old row if the id is its key.
    EXPECT_EQ(sqlRows(data("client.kavro"), "SELECT * FROM kw_dim_attributes"), (Scripts{"31|2|1|500"}));
    auto warm = make<GetAttributeOperation>(31, true);
    EXPECT_EQ(run<GetAttributeOperation>(warm), 0);
    EXPECT_EQ(sent(), Scripts{});
    EXPECT_EQ(static_cast<GetAttributeOperation&>(*warm).m_attribute.description, 500);
    EXPECT_EQ(static_cast<GetAttributeOperation&>(*warm).m_attribute.list_resources.front().file_name, u"r13.png");

    m_service.setAnswer("dim_palettes_getPalette",
                        "<id_type_palette>3</id_type_palette><id_palette_resource>12</id_palette_resource>"
                        "<r>255</r><g>128</g><b>0</b>");
    for (int call = 0; call < 2; ++call) {
        auto palette = make<GetPaletteOperation>(8);
        EXPECT_EQ(run<GetPaletteOperation>(palette), 0);
        // The three channels are packed below a full top byte: r 255 is FF, g 128 is 80 and b 0 is
        // 00, giving FFFF8000.
        EXPECT_EQ(static_cast<GetPaletteOperation&>(*palette).m_palette.colour, 0xFFFF8000u);
        // The palette carries the id of its resource, yet the traffic below shows no lookup or
        // download for resource 12. This operation leaves the resource itself unfetched.
        EXPECT_EQ(static_cast<GetPaletteOperation&>(*palette).m_palette.resource.id_resource, 12);
    }
    EXPECT_EQ(sent(), (Scripts{"dim_palettes_getPalette"}));

    // The answer depends on id_sex alone. The calls below differ just in their first argument, 1
    // or 2, and that decides between attribute 31 and the empty list.
    m_service.setHandler("dim_default_attributes_get", [](const LoopbackWorldWebService::Request& request) {
        if (request.parameter("id_sex") == "1")
            return std::string(
                "<list_attributes count=\"1\"><_0><id_attribute>31</id_attribute></_0></list_attributes>");
        return std::string("<list_attributes count=\"0\"/>");
    });
    for (int call = 0; call < 2; ++call) {
        auto fallback = make<GetDefaultAttributeOperation>(1, 1, 2);
        EXPECT_EQ(run<GetDefaultAttributeOperation>(fallback), 0);
        EXPECT_EQ(static_cast<GetDefaultAttributeOperation&>(*fallback).m_idAttribute, 31);
    }
    EXPECT_EQ(sent(), (Scripts{"dim_default_attributes_get"}));
    // None known: -1, and nothing cached, so the service is asked again.
    for (int call = 0; call < 2; ++call) {
        auto none = make<GetDefaultAttributeOperation>(2, 1, 2);
        // Finding no default attribute is still status 0, unlike the default resource, where an
        // empty list gives 18. Callers have to look at the id, not the status.
        EXPECT_EQ(run<GetDefaultAttributeOperation>(none), 0);
        EXPECT_EQ(static_cast<GetDefaultAttributeOperation&>(*none).m_idAttribute, -1);
    }
    EXPECT_EQ(sent(), (Scripts{"dim_default_attributes_get", "dim_default_attributes_get"}));
}

}  // namespace

namespace {

TEST_F(CatalogueTest, DefaultItemsAndStocks) {
    writeTemplate({"INSERT INTO kw_dim_items (id_item, id_item_category, id_silhouette) VALUES (90, 4, 3)"});
    m_service.setHandler("dim_default_items_get", [](const LoopbackWorldWebService::Request& request) {
        // Both parameters must match, so this also checks that the operation passes its 4 as
        // id_type_default and writes true as "1".
        if (request.parameter("id_type_default") == "4" && request.parameter("flag_isinventory") == "1")
            return std::string("<list_items count=\"1\"><_0><id_item>90</id_item></_0></list_items>");
        return std::string("<list_items count=\"0\"/>");
    });
    for (int call = 0; call < 2; ++call) {
        auto item = make<GetDefaultItemOperation>(1, 1, 4, true);
        EXPECT_EQ(run<GetDefaultItemOperation>(item), 0);
        EXPECT_EQ(static_cast<GetDefaultItemOperation&>(*item).m_idItem, 90);
    }
    EXPECT_EQ(sent(), (Scripts{"dim_default_items_get"}));

    // Stocks: the answer must match the request's length.
    std::list<FKWItem> items{FKWItem(12, 1), FKWItem(0, 1), FKWItem(57, 2)};
    // The answer has three entries like the item list, but in another order and with an id nobody
    // asked for. Quantities are matched by id: 12 gets 2, 57 gets 5, and the 9 of item 99 goes
    // nowhere.
    m_service.setAnswer(
        "dim_inventory_getStocksForItems",
        "<list_items count=\"3\"><_0><id_item>57</id_item><qty>5</qty></_0>"
        "<_1><id_item>12</id_item><qty>2</qty></_1><_2><id_item>99</id_item><qty>9</qty></_2></list_items>");
    auto stocks = FSharedPtr<WorldOperation>::wrap(new WorldOperation);
    auto& request = stocks->queue(new DimInventoryGetStocksForItemsRequest(stocks.get(), items));
    // A second owner for the request, so that the reference above can still be read once the
    // operation has run.
    const FSharedPtr<WorldRequest> keep = stocks->requests().front();
    bool done = false;
    stocks->m_completion = [&](const FSharedPtr<WorldOperation>&) { done = true; };
    m_connection.queueOperation(stocks);
    // Feeds network events to the connection on this thread, since the answer arrives through the
    // listener. The turn limit makes a lost answer fail at the assertion below instead of hanging
    // the test.
    for (int turn = 0; turn < 1500 && !done; ++turn) {
        NetworkEvent event;
        if (!m_listener.pop(event, 10)) continue;
        if (event.kind == NetworkEvent::k_data) m_connection.onDataReceived(event.id, event.body);
        if (event.kind == NetworkEvent::k_error) m_connection.onNetworkError(event.id, event.code);
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(stocks->m_status, 0);
    EXPECT_EQ(m_service.log().back().parameter("list_items"), "12;57");
    std::vector<std::int32_t> quantities;
    for (const FKWItem& item : request.m_items) quantities.push_back(item.qty);
    EXPECT_EQ(quantities, (std::vector<std::int32_t>{2, 0, 5}));
}

}  // namespace

namespace {

TEST_F(CatalogueTest, LocalizationsAndStringsAreStoredAndReadBack) {
    writeTemplate({"INSERT INTO kw_dim_resources VALUES (5, '/data/loc/', 10, 'en.xml', 'abc', 3)",
                   "INSERT INTO kw_dim_resources VALUES (6, '/data/loc/', 11, 'fr.xml', 'def', 3)"});
    std::list<FKWLocalization> localizations(3);
    const std::int32_t games[] = {7, 7, -1};
    std::int32_t id = 1;
    // Gives id 1 to game 7 with resource 5, id 2 to game 7 with resource 6, and id 3 to game -1
    // with resource 5. The index id - 1 needs games to be as long as the list.
    for (FKWLocalization& localization : localizations) {
        localization.id_localization = id;
        localization.id_game = games[id - 1];
        localization.resource.id_resource = id == 2 ? 6 : 5;
        ++id;
    }
    std::vector<FKWString> strings(1);
    strings[0].id = 4;
    strings[0].name = u"String_Bio";
    strings[0].list_languages.resize(3);
    // The apostrophe would end a quoted SQL literal early, and the accents and double quotes must
    // survive the way from UTF-16 into the database and back.
    const char16_t* texts[] = {u"one", u"L'été", u"\"two\""};
    for (int i = 0; i < 3; ++i) {
        strings[0].list_languages[static_cast<std::size_t>(i)].id_language = i + 1;
        strings[0].list_languages[static_cast<std::size_t>(i)].string = texts[i];
    }
    auto store = FSharedPtr<WorldOperation>::wrap(new WorldOperation);
    // Despite their names, these two queries also write the rows they are given: the select and
    // the row checks below find them. They are queued ahead of the select because it has to see
    // their result.
    store->queue(new LocalizationsDeleteQuery(store.get(), localizations));
    store->queue(new StringsDeleteQuery(store.get(), 7, strings));
    auto& select = store->queue(new LocalizationsSelectQuery(store.get(), 7));
    const FSharedPtr<WorldRequest> keep = store->requests().back();
    m_connection.queueOperation(store);
    // No event loop is needed here. The queries are local, so the results can be read as soon as
    // queueOperation returns.
    EXPECT_EQ(store->m_status, 0);
    // Three rows for game 7, although just two carry that number: the select also returns the
    // localization of game -1, which comes last.
    ASSERT_EQ(select.m_localizations.size(), 3u);
    EXPECT_EQ(select.m_localizations.back().resource.file_name, u"en.xml");
    EXPECT_EQ(std::next(select.m_localizations.begin())->resource.file_name, u"fr.xml");
    // The local folder is derived from the prefix: "/data/loc/" loses its leading "/data/" and its
    // closing slash becomes a backslash.
    EXPECT_EQ(select.m_localizations.front().resource.localFolder, u"loc\\");
    EXPECT_EQ(sqlRows(data("client.kavro"),
                      "SELECT id_string, name, string, id_language FROM kw_dim_strings WHERE "
                      "id_game = 7 ORDER BY id_language"),
              (Scripts{"4|String_Bio|one|1", "4|String_Bio|L'été|2", "4|String_Bio|\"two\"|3"}));
    // The template's strings of game 1 stay.
    EXPECT_EQ(sqlRows(data("client.kavro"), "SELECT count(*) FROM kw_dim_strings WHERE id_game = 1"), (Scripts{"2"}));
}

}  // namespace
