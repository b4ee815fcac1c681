/*
 * Exercises operations that build a result from several lookups: the resources and palettes
 * belonging to an item or attribute, conversions between items, and the loading of localized
 * strings. They look in the local database first where a cached answer is possible, ask the
 * loopback service for what is absent, and write the outcome back. Tests seed rows and files, set
 * the service's answers, run an operation, and compare its status and result with the requests
 * from sent() and the rows in client.kavro. Because sent() starts afresh after each call, it is
 * also called with its result ignored, to discard traffic a later check must not see.
 */
#include "Library/World/CatalogueTesting.h"
#include "World/Operations/WorldLanguageOperations.h"
#include "World/Operations/WorldRelationOperations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using testsupport::LoopbackWorldWebService;
using testsupport::sqlRows;
using worldtesting::CatalogueTest;
using worldtesting::fileBytes;
using worldtesting::localization;
using worldtesting::localizationList;
using worldtesting::Scripts;
using worldtesting::stringsFile;

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    // Binary mode keeps line endings from being translated, which would change size and hash. The
    // temporary stream closes at the end of the statement, so the file is complete on return.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A cached resource row with its file in the data folder.
std::string cachedResource(int id) {
    // Builds just the INSERT; the test has to write the file itself. Size and MD5 are taken from
    // fileBytes(id), so the file must hold exactly those bytes for row and file to agree.
    return "INSERT INTO kw_dim_resources VALUES (" + std::to_string(id) + ", '/data/avatars/', " +
           std::to_string(fileBytes(id).size()) + ", 'r" + std::to_string(id) + ".png', '" +
           LoopbackWorldWebService::md5Hex(fileBytes(id)) + "', 2)";
}

std::string palette(int id, int resource) {
    // There is no enclosing element, so the same text serves as a complete dim_palettes_getPalette
    // answer and as one entry of a list.
    return "<id_palette>" + std::to_string(id) + "</id_palette><id_type_palette>1</id_type_palette>" +
           "<id_palette_resource>" + std::to_string(resource) + "</id_palette_resource><r>1</r><g>2</g><b>3</b>";
}

TEST_F(CatalogueTest, AttributeResourcesComeFromTheRelationOrTheWebAndRewriteIt) {
    // The relation rows go in as 12, then 11, while the result below starts with r11.png, so the
    // result doesn't follow the order of insertion.
    writeTemplate({cachedResource(11), cachedResource(12), "INSERT INTO kw_rel_attribute_resources VALUES (31, 12)",
                   "INSERT INTO kw_rel_attribute_resources VALUES (31, 11)"});
    // An ofstream doesn't create folders; without this the files would silently not be written and
    // the run below would have to download them.
    std::filesystem::create_directories(data("avatars"));
    for (int id : {11, 12}) writeBytes(data("avatars/r" + std::to_string(id) + ".png"), fileBytes(id));

    // Everything cached: no traffic, the relation rewritten as it was.
    auto cached = make<GetAttributeResourcesOperation>(31);
    EXPECT_EQ(run<GetAttributeResourcesOperation>(cached), 0);
    EXPECT_EQ(sent(), Scripts{});
    const auto& resources = static_cast<GetAttributeResourcesOperation&>(*cached).m_resources;
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(resources.front().file_name, u"r11.png");
    EXPECT_EQ(sqlRows(data("client.kavro"), "SELECT * FROM kw_rel_attribute_resources ORDER BY id_resource"),
              (Scripts{"31|11", "31|12"}));

    // No relation rows: the web list, a lookup per resource, the missing file fetched, the
    // relation written.
    m_service.setAnswer("dim_attributes_getResources",
                        "<list_id_resources count=\"2\"><_0><id_resource>13</id_resource></_0>"
                        "<_1><id_resource>12</id_resource></_1></list_id_resources>");
    auto fetched = make<GetAttributeResourcesOperation>(32);
    EXPECT_EQ(run<GetAttributeResourcesOperation>(fetched), 0);
    // Must be an ASSERT, since front() on an empty log would be undefined behaviour.
    ASSERT_FALSE(m_service.log().empty());
    EXPECT_EQ(m_service.log().front().parameter("id_attribute"), "32");
    // The web names 13 and 12, but 12 already has its row and file, so just 13 costs a lookup and
    // a download. The relation still receives both.
    EXPECT_EQ(sent(), (Scripts{"dim_attributes_getResources", "dim_resources_getResource", "/data/avatars/r13.png"}));
    EXPECT_EQ(testsupport::readFile(data("avatars/r13.png")), fileBytes(13));
    EXPECT_EQ(sqlRows(data("client.kavro"),
                      "SELECT * FROM kw_rel_attribute_resources WHERE id_attribute = 32 ORDER BY id_resource"),
              (Scripts{"32|12", "32|13"}));

    // A failed web list ends the operation with its status and writes nothing.
    m_service.injectFault("dim_attributes_getResources", {LoopbackWorldWebService::Fault::k_errorNumber, 21});
    // The service's error number 21 comes out unchanged as the status of the operation.
    EXPECT_EQ(run<GetAttributeResourcesOperation>(make<GetAttributeResourcesOperation>(33)), 21);
    m_service.clearFaults();
    EXPECT_EQ(sqlRows(data("client.kavro"), "SELECT count(*) FROM kw_rel_attribute_resources WHERE id_attribute = 33"),
              (Scripts{"0"}));

    // Items and attitudes run the same steps on their own tables.
    m_service.setAnswer("dim_items_getResources",
                        "<list_id_resource count=\"2\"><_0>12</_0><_1>11</_1></list_id_resource>");
    EXPECT_EQ(run<GetItemResourcesOperation>(make<GetItemResourcesOperation>(77)), 0);
    m_service.setAnswer("rel_avatar_attitude_resources_get",
                        "<list_resources count=\"1\"><_0><id_resource>11</id_resource></_0></list_resources>");
    EXPECT_EQ(run<GetAttitudeResourcesOperation>(make<GetAttitudeResourcesOperation>(4, 2, 1)), 0);
    // Clears the traffic of the two runs above, so that the check at the end sees just the
    // repeated attitude call.
    sent();
    EXPECT_EQ(sqlRows(data("client.kavro"), "SELECT * FROM kw_rel_items_resources ORDER BY id_resource"),
              (Scripts{"77|11", "77|12"}));
    // The three arguments of the operation form the key, followed by the resource: 4, 2, 1 and
    // then 11.
    EXPECT_EQ(sqlRows(data("client.kavro"), "SELECT * FROM kw_rel_avatar_context_attitudes_resources"),
              (Scripts{"4|2|1|11"}));
    EXPECT_EQ(run<GetAttitudeResourcesOperation>(make<GetAttitudeResourcesOperation>(4, 2, 1)), 0);
    EXPECT_EQ(sent(), Scripts{});
}

TEST_F(CatalogueTest, PalettesOfARelationAreLookedUpFetchedAndStored) {
    // Palette 8 is cached with its resource 11, and the file is written below. Palette 9 and
    // resource 13 are unknown, so they account for the traffic that follows the list.
    writeTemplate({cachedResource(11), "INSERT INTO kw_dim_palettes VALUES (8, 1, 11, 1, 2, 3, 0)"});
    std::filesystem::create_directories(data("avatars"));
    writeBytes(data("avatars/r11.png"), fileBytes(11));
    m_service.setAnswer(
        "dim_attributes_getPalettesForAttribute",
        "<list_palettes count=\"2\"><_0>" + palette(8, 11) + "</_0><_1>" + palette(9, 13) + "</_1></list_palettes>");
    m_service.setAnswer("dim_palettes_getPalette", palette(9, 13));
    auto first = make<GetAttributePalettesOperation>(31);
    EXPECT_EQ(run<GetAttributePalettesOperation>(first), 0);
    // The list already contains the fields of palette 9, yet 9 is asked for again on its own: the
    // list supplies ids, and an uncached palette goes through its normal lookup. Its resource 13
    // follows, then the file.
    EXPECT_EQ(sent(), (Scripts{"dim_attributes_getPalettesForAttribute", "dim_palettes_getPalette",
                               "dim_resources_getResource", "/data/avatars/r13.png"}));
    EXPECT_EQ(static_cast<GetAttributePalettesOperation&>(*first).m_palettes.size(), 2u);
    EXPECT_EQ(sqlRows(data("client.kavro"), "SELECT * FROM kw_rel_attribute_palettes ORDER BY id_palette"),
              (Scripts{"31|8", "31|9"}));
    EXPECT_EQ(sqlRows(data("client.kavro"), "SELECT id_palette, id_palette_resource FROM kw_dim_palettes"),
              (Scripts{"8|11", "9|13"}));
    EXPECT_TRUE(std::filesystem::exists(data("avatars/r13.png")));

    // An empty answer: status 0, no palettes, nothing written.
    m_service.setAnswer("dim_items_getPalettesForItem", "<list_id_palettes count=\"0\"/>");
    auto none = make<GetItemPalettesOperation>(77);
    EXPECT_EQ(run<GetItemPalettesOperation>(none), 0);
    EXPECT_TRUE(static_cast<GetItemPalettesOperation&>(*none).m_palettes.empty());
    EXPECT_EQ(sqlRows(data("client.kavro"), "SELECT count(*) FROM kw_rel_item_palettes"), (Scripts{"0"}));

    // Attributes of a category: cached ones are read, the others fetched and stored.
    m_service.setAnswer("dim_attributes_getAttributesForCategory",
                        "<list_attributes count=\"1\"><_0><id_attribute>40</id_attribute></_0></list_attributes>");
    m_service.setAnswer("dim_attributes_getAttribute",
                        "<attribute><id_attribute>40</id_attribute><id_type_attribute>2</id_type_attribute>"
                        "<id_sex>1</id_sex><description>400</description><list_resources count=\"1\">"
                        "<_0><id_resource>11</id_resource></_0></list_resources></attribute>");
    // Discards the request for the empty item palette list, which would otherwise stand first in
    // the comparison after the loop.
    sent();
    for (int call = 0; call < 2; ++call) {
        auto category = make<GetAttributesForCategoryOperation>(2, 1);
        EXPECT_EQ(run<GetAttributesForCategoryOperation>(category), 0);
        EXPECT_EQ(static_cast<GetAttributesForCategoryOperation&>(*category).m_attributes.front().description, 400);
    }
    // The category list is asked for in both turns, the attribute just in the first. Its resource
    // 11 adds no traffic because its row and file are already here.
    EXPECT_EQ(sent(), (Scripts{"dim_attributes_getAttributesForCategory", "dim_attributes_getAttribute",
                               "dim_attributes_getAttributesForCategory"}));
}

TEST_F(CatalogueTest, ConversionsAskTheWebOnlyWithoutACachedCounterpart) {
    // A counterpart shares model and category. For hair that makes 20 and 21 a pair, while 50 is
    // alone in model 9. The tops 30 and 31 are the same model in silhouettes 3 and 6.
    std::vector<std::string> rows = {
        // model 4: hair items 20 and 21, and a top (category 2) in silhouettes 3 and 6
        "INSERT INTO kw_dim_items (id_item, id_model, id_item_category, id_silhouette) VALUES (20, 4, 5, 3)",
        "INSERT INTO kw_dim_items (id_item, id_model, id_item_category, id_silhouette) VALUES (21, 4, 5, 3)",
        "INSERT INTO kw_dim_items (id_item, id_model, id_item_category, id_silhouette) VALUES (30, 4, 2, 3)",
        "INSERT INTO kw_dim_items (id_item, id_model, id_item_category, id_silhouette) VALUES (31, 4, 2, 6)",
        "INSERT INTO kw_dim_items (id_item, id_model, id_item_category, id_silhouette) VALUES (50, 9, 5, 3)"};
    // skin colour 1: six palettes; skin colour 2: three
    for (int id = 100; id < 106; ++id)
        rows.push_back("INSERT INTO kw_dim_palettes VALUES (" + std::to_string(id) + ", 4, -1, 0, 0, 0, 1)");
    // Three palettes fall short of the six that the local lookup accepts, so palette 200 leads to
    // the web while 101, in the full group, doesn't.
    for (int id = 200; id < 203; ++id)
        rows.push_back("INSERT INTO kw_dim_palettes VALUES (" + std::to_string(id) + ", 4, -1, 0, 0, 0, 2)");
    writeTemplate(rows);
    // 51 and 32 occur in none of the rows above, so a result with one of these ids can only have
    // come from the service.
    m_service.setAnswer("dim_items_convertHair", "<id_item>51</id_item>");
    m_service.setAnswer("dim_items_convertSilhouette", "<id_item>32</id_item>");

    struct Case {
        const char* what;
        FSharedPtr<WorldOperation> operation;
        std::int32_t expected;
        Scripts scripts;
    };
    // Each case pairs the expected id with the expected traffic. Converting 30 to silhouette 6
    // finds 31 in the cache, converting it to its own silhouette 3 returns 30, and silhouette 7
    // has no row, so the web's 32 is used.
    const Case cases[] = {
        {"cached hair", make<ConvertHairOperation>(20), 21, {}},
        {"hair without a cached counterpart", make<ConvertHairOperation>(50), 51, {"dim_items_convertHair"}},
        {"cached silhouette", make<ConvertSilhouetteOperation>(30, 6), 31, {}},
        {"the silhouette it has", make<ConvertSilhouetteOperation>(30, 3), 30, {}},
        {"silhouette not cached", make<ConvertSilhouetteOperation>(30, 7), 32, {"dim_items_convertSilhouette"}},
    };
    for (const Case& c : cases) {
        // The table holds base pointers, but run and m_idConverted need the concrete type. Exactly
        // one of the two casts succeeds for each case, and the conditional below relies on it when
        // it falls back to silhouette. A third kind of operation would need its own branch.
        auto* hair = dynamic_cast<ConvertHairOperation*>(c.operation.get());
        auto* silhouette = dynamic_cast<ConvertSilhouetteOperation*>(c.operation.get());
        if (hair) {
            EXPECT_EQ(run<ConvertHairOperation>(c.operation), 0) << c.what;
        }
        if (silhouette) {
            EXPECT_EQ(run<ConvertSilhouetteOperation>(c.operation), 0) << c.what;
        }
        EXPECT_EQ(hair ? hair->m_idConverted : silhouette->m_idConverted, c.expected) << c.what;
        EXPECT_EQ(sent(), c.scripts) << c.what;
    }
    // Not found anywhere: the web's status, the id left at -1.
    m_service.injectFault("dim_items_convertSilhouette", {LoopbackWorldWebService::Fault::k_errorNumber, 30});
    auto lost = make<ConvertSilhouetteOperation>(99, 3);
    EXPECT_EQ(run<ConvertSilhouetteOperation>(lost), 30);
    m_service.clearFaults();
    EXPECT_EQ(static_cast<ConvertSilhouetteOperation&>(*lost).m_idConverted, -1);

    // Skin palettes: six cached ones are read locally; three ask the web, whose short list fails.
    sent();
    auto local = make<ConvertSkinPaletteOperation>(101);
    EXPECT_EQ(run<ConvertSkinPaletteOperation>(local), 0);
    EXPECT_EQ(static_cast<ConvertSkinPaletteOperation&>(*local).m_palettes.size(), 6u);
    EXPECT_EQ(sent(), Scripts{});
    m_service.setAnswer("dim_items_convertSkinPalette",
                        "<list_palettes count=\"3\"><_0>200</_0><_1>201</_1><_2>202</_2></list_palettes>");
    // All three palettes named in the answer are cached, but the list is too short: the run ends
    // with status 11 and hands out none of them instead of a partial set.
    auto shortList = make<ConvertSkinPaletteOperation>(200);
    EXPECT_EQ(run<ConvertSkinPaletteOperation>(shortList), 11);
    EXPECT_TRUE(static_cast<ConvertSkinPaletteOperation&>(*shortList).m_palettes.empty());
    EXPECT_EQ(sent(), (Scripts{"dim_items_convertSkinPalette"}));
    // A full web list: each palette looked up, the uncached ones fetched.
    m_service.setAnswer("dim_items_convertSkinPalette",
                        "<list_palettes count=\"6\"><_0>200</_0><_1>201</_1><_2>202</_2><_3>203</_3><_4>204</_4>"
                        "<_5>205</_5></list_palettes>");
    // One answer serves all three uncached palettes, 203 to 205, so the check below is about their
    // number, not their contents. With resource id -1 no resource lookup or download follows.
    m_service.setAnswer("dim_palettes_getPalette", palette(203, -1));
    auto web = make<ConvertSkinPaletteOperation>(200);
    EXPECT_EQ(run<ConvertSkinPaletteOperation>(web), 0);
    EXPECT_EQ(static_cast<ConvertSkinPaletteOperation&>(*web).m_palettes.size(), 6u);
    EXPECT_EQ(sent(), (Scripts{"dim_items_convertSkinPalette", "dim_palettes_getPalette", "dim_palettes_getPalette",
                               "dim_palettes_getPalette"}));
}

TEST_F(CatalogueTest, LocalizationsOfEveryChangedFileAreWrittenAndStringsLoadInOrder) {
    writeTemplate();
    // The files hold string 9 and string 3, both in language 2. They don't say which game they
    // belong to; that comes from the list entries below, 1 for game.xml and -1 for common.xml.
    const std::string game = stringsFile(9, 2, "nine"), common = stringsFile(3, 2, "three");
    m_service.addFile("/data/loc/game.xml", game);
    m_service.addFile("/data/loc/common.xml", common);
    m_service.setAnswer("dim_localizations_getList",
                        "<list_localizations count=\"2\"><_0>" + localization(1, 1, "game.xml", game) + "</_0><_1>" +
                            localization(2, -1, "common.xml", common) + "</_1></list_localizations>");
    // Makes a new operation for every run, so whatever one run knows about earlier ones must come
    // from the database and the data folder.
    auto load = [&] { runToCompletion(FSharedPtr<WorldOperation>::wrap(new LoadLocalizationsOperation(1))); };
    load();
    EXPECT_EQ(sent(), (Scripts{"dim_localizations_getList", "/data/loc/game.xml", "/data/loc/common.xml"}));
    // Both files' strings, each under its own game.
    EXPECT_EQ(sqlRows(data("client.kavro"),
                      "SELECT id_string, string, id_game FROM kw_dim_strings WHERE id_language = "
                      "2 ORDER BY id_string"),
              (Scripts{"3|three|-1", "9|nine|1"}));
    EXPECT_EQ(sqlRows(data("client.kavro"), "SELECT id_localization, id_game FROM kw_dim_localizations"),
              (Scripts{"1|1", "2|-1"}));

    // Nothing changed: the list and the local select only.
    load();
    EXPECT_EQ(sent(), (Scripts{"dim_localizations_getList"}));

    // A file that does not read keeps no localization row, so the next run fetches it again.
    const std::string broken = "<root><list_strings count=\"1\"><_0><id>";
    // The list entry below is built from the same broken bytes, so the download matches its entry
    // and the failure lies in reading the strings. common.xml is unchanged and isn't fetched.
    m_service.addFile("/data/loc/game.xml", broken);
    m_service.setAnswer("dim_localizations_getList",
                        "<list_localizations count=\"2\"><_0>" + localization(1, 1, "game.xml", broken) + "</_0><_1>" +
                            localization(2, -1, "common.xml", common) + "</_1></list_localizations>");
    load();
    EXPECT_EQ(sent(), (Scripts{"dim_localizations_getList", "/data/loc/game.xml"}));
    load();
    EXPECT_EQ(sent(), (Scripts{"dim_localizations_getList", "/data/loc/game.xml"}));

    // The strings of a language, by ascending id.
    auto strings = FSharedPtr<WorldOperation>::wrap(new LoadStringsOperation(2));
    // A start value that neither run yields, so the 0 expected below proves that the callback was
    // called.
    std::int32_t status = -100;
    static_cast<LoadStringsOperation&>(*strings).m_result = [&](std::int32_t& s) { status = s; };
    // Both callbacks have to be set before queueing, because the status is read straight after
    // queueOperation returns.
    strings->m_completion = [](const FSharedPtr<WorldOperation>& self) { self->finish(); };
    m_connection.queueOperation(strings);
    EXPECT_EQ(status, 0);
    std::vector<std::int32_t> ids;
    for (const auto& [id, text] : static_cast<LoadStringsOperation&>(*strings).m_texts) ids.push_back(id);
    // The result joins game 1 and game -1, in ascending order of id. String 9 is still there
    // although game.xml has since been replaced by a file that can't be read: failed runs leave
    // the older strings in place.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{3, 9}));  // game 1's file replaced the template's strings
    auto none = FSharedPtr<WorldOperation>::wrap(new LoadStringsOperation(7));
    static_cast<LoadStringsOperation&>(*none).m_result = [&](std::int32_t& s) { status = s; };
    none->m_completion = [](const FSharedPtr<WorldOperation>& self) { self->finish(); };
    m_connection.queueOperation(none);
    // Language 7 has no strings, which is reported as 11. The variable still held 0 from the run
    // before, so this is a new report.
    EXPECT_EQ(status, 11);
}

// A game whose texts come in several files: when one of them changes, the strings of the others
// stay, and no file is fetched again afterwards.
TEST_F(CatalogueTest, AChangedFileReplacesItsOwnStringsAndKeepsThoseOfTheGamesOtherFiles) {
    writeTemplate();
    const std::string menus = stringsFile({{20, 2, "Play"}, {21, 2, "Quit"}});
    const std::string show = stringsFile(30, 2, "Spin");
    // Publishes the files and the list together. If show.xml were replaced without its entry, the
    // list would describe bytes that are no longer served.
    const auto serve = [&](const std::string& showBytes) {
        m_service.addFile("/data/loc/menus.xml", menus);
        m_service.addFile("/data/loc/show.xml", showBytes);
        m_service.setAnswer("dim_localizations_getList", localizationList({localization(1, 1, "menus.xml", menus),
                                                                           localization(3, 1, "show.xml", showBytes)}));
    };
    const auto load = [&] { return runToCompletion(make<LoadLocalizationsOperation>(1)); };
    const auto strings = [&] {
        return sqlRows(data("client.kavro"),
                       "SELECT id_string, string FROM kw_dim_strings WHERE id_game = 1 ORDER BY id_string");
    };
    serve(show);
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(sent(), (Scripts{"dim_localizations_getList", "/data/loc/menus.xml", "/data/loc/show.xml"}));
    // The template's own strings for game 1 are gone after the first load; what remains is the
    // content of the two files.
    EXPECT_EQ(strings(), (Scripts{"20|Play", "21|Quit", "30|Spin"}));

    // Rewords string 30 and adds 31. Strings 20 and 21 must survive although menus.xml is not
    // downloaded again.
    const std::string reworded = stringsFile({{30, 2, "Turn the wheel"}, {31, 2, "Stop"}});
    serve(reworded);
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(sent(), (Scripts{"dim_localizations_getList", "/data/loc/show.xml"}));
    EXPECT_EQ(strings(), (Scripts{"20|Play", "21|Quit", "30|Turn the wheel", "31|Stop"}));
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(sent(), (Scripts{"dim_localizations_getList"}));
    EXPECT_EQ(strings().size(), 4u);

    // The other file's copy gone from the data folder (or damaged): it is fetched again with the
    // change.
    std::filesystem::remove(data("loc/menus.xml"));
    serve(show);
    EXPECT_EQ(load(), 0);
    // The changed show.xml now comes first and menus.xml after it, the reverse of the list order,
    // since the missing copy is fetched because of the change.
    EXPECT_EQ(sent(), (Scripts{"dim_localizations_getList", "/data/loc/show.xml", "/data/loc/menus.xml"}));
    // String 31 disappears with the version of show.xml that contained it, so strings a changed
    // file no longer has are removed, not just overwritten.
    EXPECT_EQ(strings(), (Scripts{"20|Play", "21|Quit", "30|Spin"}));
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(sent(), (Scripts{"dim_localizations_getList"}));
}

// Strings the cache refuses (here a file that names one string twice) leave it as it was: the
// run fails, and no file counts as fetched, so the next run tries again.
TEST_F(CatalogueTest, StringsThatCannotBeWrittenFailTheRunAndAreFetchedAgain) {
    writeTemplate();
    const auto serve = [&](const std::string& bytes) {
        m_service.addFile("/data/loc/game.xml", bytes);
        m_service.setAnswer("dim_localizations_getList", localizationList({localization(1, 1, "game.xml", bytes)}));
    };
    const auto strings = [&] {
        return sqlRows(data("client.kavro"),
                       "SELECT id_string, string, id_language FROM kw_dim_strings WHERE id_game = 1 ORDER BY "
                       "id_language");
    };
    // Id 9 occurs twice in language 2. The file can be read; it is the write to the database that
    // refuses the second row, and the run ends with status 8.
    serve(stringsFile({{9, 2, "nine"}, {9, 2, "neuf"}}));
    // Within the loop the name run means this counter and hides the fixture's run template.
    for (int run = 0; run < 2; ++run) {
        auto operation = make<LoadLocalizationsOperation>(1);
        EXPECT_EQ(runToCompletion(operation), 8);
        EXPECT_TRUE(static_cast<LoadLocalizationsOperation&>(*operation).writeFailed());
        EXPECT_EQ(sent(), (Scripts{"dim_localizations_getList", "/data/loc/game.xml"}));
        EXPECT_EQ(strings(), (Scripts{"1|NULL|1", "1|L'été|2"}));  // the template's, as they were
        // With no localization row and no resource row, nothing marks the file as fetched, which
        // is why the second turn downloads it again.
        EXPECT_EQ(sqlRows(data("client.kavro"), "SELECT count(*) FROM kw_dim_localizations"), (Scripts{"0"}));
        EXPECT_EQ(sqlRows(data("client.kavro"), "SELECT count(*) FROM kw_dim_resources"), (Scripts{"0"}));
    }
    serve(stringsFile(9, 2, "nine"));
    EXPECT_EQ(runToCompletion(make<LoadLocalizationsOperation>(1)), 0);
    // The first successful write replaces the template's two rows for game 1 as well.
    EXPECT_EQ(strings(), (Scripts{"9|nine|2"}));
    EXPECT_EQ(runToCompletion(make<LoadLocalizationsOperation>(1)), 0);
    // Covers two runs: the first asks for the list and the file, the second finds nothing changed
    // and stops after the list.
    EXPECT_EQ(sent(), (Scripts{"dim_localizations_getList", "/data/loc/game.xml", "dim_localizations_getList"}));
}

}  // namespace
