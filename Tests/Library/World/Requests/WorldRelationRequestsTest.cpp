/*
 * World requests are tested here at three depths: canned answers go straight into onAnswer(),
 * cache writes have their SQL text compared without being run, and the fixture executes relation
 * queries on a local database built from a template. Results land in containers that the caller
 * passes in, while m_status tells the outcome: 0 for success, 11 where these tests supply too few
 * entries. In the database test the order matters, since each select reads what the preceding
 * delete query has just rewritten.
 */
#include "Library/World/WorldTesting.h"
#include "Support/Engine/WorldTemplate.h"
#include "World/Connection/FLocalDatabase.h"
#include "World/Database/FSqliteDatabaseService.h"
#include "World/Requests/AttitudeResourceRequests.h"
#include "World/Requests/AttributeRelationRequests.h"
#include "World/Requests/AttributeRequests.h"
#include "World/Requests/ItemRelationRequests.h"
#include "World/Requests/ItemRequests.h"
#include "World/Requests/PaletteRequests.h"
#include "World/Requests/SilhouetteRequests.h"
#include "World/Requests/StoreRequests.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using worldtesting::RecordingOperation;

// Keeps the order of the list, so comparing the result checks sorting and removal of duplicates as
// well as content.
std::vector<std::int32_t> ids(const std::list<FKWResource>& resources) {
    std::vector<std::int32_t> out;
    for (const FKWResource& resource : resources) out.push_back(resource.id_resource);
    return out;
}

// Wraps elements in the envelope of a successful answer: the error code 0 sits beside the payload
// under the root.
std::string answer(const std::string& elements) { return "<root><error>0</error>" + elements + "</root>"; }

TEST(WorldRelationRequests, AnswersAreReadSortedAndChecked) {
    // Declared before the requests that receive its address, so it is destroyed after them.
    RecordingOperation owner;
    // Starts with one entry to tell appending from replacing.
    std::list<FKWResource> resources{FKWResource(1)};
    DimItemsGetResourcesRequest itemResources(&owner, 4, resources);
    // The ids arrive as 7, 3, 7, 5: out of order and with one duplicate, which must be gone
    // afterwards.
    itemResources.onAnswer(
        answer("<list_id_resource count=\"4\"><_0>7</_0><_1>3</_1><_2>7</_2><_3>5</_3>"
               "</list_id_resource>"));
    EXPECT_EQ(ids(resources), (std::vector<std::int32_t>{1, 3, 5, 7}));  // appended, not replaced

    std::list<FKWResource> attitude;
    // The same rules apply where the answer holds whole resource elements instead of bare ids: 12,
    // 10, 12 becomes 10, 12.
    RelAvatarAttitudeResourcesGetRequest attitudeResources(&owner, 1, 2, 1, attitude);
    attitudeResources.onAnswer(
        answer("<list_resources count=\"3\"><_0><id_resource>12</id_resource></_0><_1>"
               "<id_resource>10</id_resource></_1><_2><id_resource>12</id_resource></_2>"
               "</list_resources>"));
    EXPECT_EQ(ids(attitude), (std::vector<std::int32_t>{10, 12}));
    EXPECT_EQ(attitudeResources.parameters().size(), 3u);

    // Six skin palettes are the smallest accepted number, so the loop tries the limit and one
    // below it.
    for (int count : {6, 5}) {
        std::string list = "<list_palettes count=\"" + std::to_string(count) + "\">";
        for (int i = 0; i < count; ++i)
            list += "<_" + std::to_string(i) + ">" + std::to_string(20 + i) + "</_" + std::to_string(i) + ">";
        std::list<std::int32_t> palettes;
        DimItemsConvertSkinPaletteRequest skin(&owner, 20, palettes);
        skin.onAnswer(answer(list + "</list_palettes>"));
        EXPECT_EQ(skin.m_status, count == 6 ? 0 : 11);
        // With five the status is 11, yet the list still receives all five; callers must look at
        // the status and not at whether the list is empty.
        EXPECT_EQ(palettes.size(), static_cast<std::size_t>(count));
    }

    std::list<FKWItem> page;
    DimStoresGetItemsListRequest store(&owner, StoreItemsFilter{1, 2, 1, 3, 0, 10}, page);
    // The item carries just four fields and the status is still 0, so this request does not demand
    // the rest of the item.
    store.onAnswer(
        answer("<list_items count=\"1\"><_0><id_item>5</id_item><cost>100</cost><cntpromo>0</cntpromo>"
               "<qty>3</qty></_0></list_items><total_results>41</total_results>"));
    EXPECT_EQ(store.m_status, 0);
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page.front().cost, 100);
    // The total is independent of the page: 41 results are reported although a single item was
    // delivered.
    EXPECT_EQ(store.m_totalResults, 41);
    std::vector<std::string> keys;
    for (const auto& [key, value] : store.parameters()) keys.push_back(key.toUtf8());
    // The expected names are in alphabetical order because that is how parameters() yields them.
    EXPECT_EQ(keys, (std::vector<std::string>{"id_category", "id_sex", "id_silhouette", "id_store", "index", "qty"}));

    std::list<FKWPalette> colours;
    DimAttributesGetPalettesForAttributeRequest attributePalettes(&owner, 3, colours);
    attributePalettes.onAnswer(
        answer("<list_palettes count=\"1\"><_0><id_palette>2</id_palette><id_type_palette>1"
               "</id_type_palette><id_palette_resource>9</id_palette_resource><r>1</r><g>2</g>"
               "<b>3</b></_0></list_palettes>"));
    ASSERT_EQ(colours.size(), 1u);
    // Components 1, 2 and 3 are packed below an opaque top byte.
    EXPECT_EQ(colours.front().colour, 0xFF010203u);
}

// The cache writes' statements as the catalogue's writers word them (values bound to the "?"
// places; a relation's DELETE and each of its INSERTs are statements of their own).
TEST(WorldCacheWrites, StatementsAreWordedAsTheCatalogueWritesThem) {
    RecordingOperation owner;
    // Collects the SQL text alone, in execution order. Bound values are not compared, so a wrong
    // value would have to show up in the database test below.
    const auto texts = [](const WorldDbQuery& query) {
        std::vector<std::string> out;
        for (const WorldStatement& statement : query.statements()) out.push_back(statement.sql.toUtf8());
        return out;
    };
    // One element per list keeps the expectations short, since each element adds an INSERT of its
    // own; two resources would give two identical texts.
    const std::list<FKWResource> resource{FKWResource(30)};
    FKWPalette palette;
    palette.id_palette = 5;
    const std::list<FKWPalette> palettes{palette};
    FKWItem item(4, 1);
    // Because the item brings resources, replacing it also rewrites its relation, with the same
    // DELETE and INSERT that the relation query uses by itself. The attribute below works alike.
    item.list_resources = resource;
    FKWAttribute attribute(1);
    attribute.id_attribute = 8;
    attribute.list_resources = resource;
    const std::list<FKWSilhouette> silhouettes(1);
    // Writes of several statements are framed by these two, so that a relation's deletion and its
    // new rows are committed together. The single palette REPLACE goes without them.
    const std::string begin = "BEGIN;", end = "END;";
    const struct {
        std::unique_ptr<WorldDbQuery> query;
        std::vector<std::string> statements;
    } cases[] = {
        {std::make_unique<ItemsResourcesDeleteQuery>(&owner, resource, 4),
         {begin, "DELETE FROM kw_rel_items_resources WHERE id_item=?;",
          "INSERT INTO kw_rel_items_resources (id_item, id_resource) VALUES (?,?);", end}},
        {std::make_unique<ItemPalettesDeleteQuery>(&owner, palettes, 4),
         {begin, "DELETE FROM kw_rel_item_palettes WHERE id_item=?;",
          "INSERT INTO kw_rel_item_palettes (id_item, id_palette) VALUES (?,?);", end}},
        {std::make_unique<AttributeResourcesDeleteQuery>(&owner, 8, resource),
         {begin, "DELETE FROM kw_rel_attribute_resources WHERE id_attribute=?;",
          "INSERT INTO kw_rel_attribute_resources (id_attribute, id_resource) VALUES (?,?);", end}},
        {std::make_unique<AttributePalettesDeleteQuery>(&owner, 8, palettes),
         {begin, "DELETE FROM kw_rel_attribute_palettes WHERE id_attribute=?;",
          "INSERT INTO kw_rel_attribute_palettes (id_attribute, id_palette) VALUES (?,?);", end}},
        {std::make_unique<AvatarContextAttitudesResourcesDeleteQuery>(&owner, 1, 2, 1, resource),
         {begin,
          "DELETE FROM kw_rel_avatar_context_attitudes_resources WHERE id_attitude = ? AND id_avatar_context = ? "
          "AND id_sex = ?;",
          "INSERT INTO kw_rel_avatar_context_attitudes_resources (id_attitude, id_avatar_context, id_sex, "
          "id_resource) VALUES (?,?,?,?);",
          end}},
        {std::make_unique<ItemsReplaceQuery>(&owner, item),
         {begin,
          "REPLACE INTO kw_dim_items (id_item, id_model, id_store, id_item_category, id_brand, context, name, "
          "id_sex, id_silhouette, id_rarity, id_game, date_start, date_end) VALUES (?, ?, ?, ?, ?, ' ', ?, ?, ?, "
          "?, ?, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP);",
          "DELETE FROM kw_rel_items_resources WHERE id_item=?;",
          "INSERT INTO kw_rel_items_resources (id_item, id_resource) VALUES (?,?);", end}},
        {std::make_unique<AttributeStore>(&owner, attribute),
         {begin,
          "INSERT OR REPLACE INTO kw_dim_attributes (id_attribute, id_type_attribute, id_sex, description) VALUES "
          "(?, ?, ?, ?);",
          "DELETE FROM kw_rel_attribute_resources WHERE id_attribute=?;",
          "INSERT INTO kw_rel_attribute_resources (id_attribute, id_resource) VALUES (?,?);", end}},
        {std::make_unique<PaletteStore>(&owner, palette),
         {"REPLACE INTO kw_dim_palettes (id_palette, id_type_palette, id_palette_resource, red, green, blue)  "
          "VALUES (?, ?, ?, ?, ?, ?);"}},
        {std::make_unique<SilhouettesDeleteQuery>(&owner, silhouettes),
         {begin, "DELETE FROM kw_dim_silhouettes;",
          "INSERT INTO kw_dim_silhouettes (id_silhouette, description, date_creation) VALUES (?,?, "
          "CURRENT_TIMESTAMP);",
          end}},
    };
    // By reference, because a case owns its query through a unique_ptr and cannot be copied.
    for (const auto& c : cases) EXPECT_EQ(texts(*c.query), c.statements);
}

// Gives each test a fresh temporary folder with a template database and a local database set up on
// it.
class RelationQueriesTest : public EngineTest {
protected:
    RelationQueriesTest() {
        std::vector<std::string> palettes;
        // Makes twelve palettes that differ in id and last column: ids 1 to 5 get 1 and ids 6 to
        // 12 get 2, which yields one group of five and one of seven.
        for (int id = 1; id <= 12; ++id)
            palettes.push_back("INSERT INTO kw_dim_palettes VALUES (" + std::to_string(id) + ", 1, 0, 0, 0, 0, " +
                               (id <= 5 ? "1" : "2") + ")");
        // The file has to exist under this name before it is registered as a template below.
        testsupport::writeWorldTemplate(m_folder / "config.db", palettes);
        // Joining with an empty name leaves a separator at the end of the folder path.
        m_database.setDataFolder(FString::fromUtf8((m_folder.path() / "").string()));
        m_database.addTemplateDatabase(u"config.db");
    }
    // Takes ownership of the request, so callers pass a new object and must not delete it. The
    // status is read straight after execute(), while the handle still keeps the request alive.
    std::int32_t run(WorldRequest* request) {
        const auto handle = FSharedPtr<WorldRequest>::wrap(request);
        m_database.execute(handle);
        return handle->m_status;
    }
    // Member order matters: members are destroyed in reverse, so m_database goes before the folder
    // with its files and before this service.
    FSqliteDatabaseService m_sql;
    testsupport::TempDir m_folder;
    FLocalDatabase m_database;
    RecordingOperation m_owner;
};

TEST_F(RelationQueriesTest, RelationsAreRewrittenAndReadBack) {
    // Stored out of order, so the ascending ids read back below show that the select sorts them.
    const std::list<FKWResource> three{FKWResource(30), FKWResource(10), FKWResource(20)};
    EXPECT_EQ(run(new ItemsResourcesDeleteQuery(&m_owner, three, 4)), 0);
    std::list<FKWResource> read;
    EXPECT_EQ(run(new ItemsResourcesSelectQuery(&m_owner, 4, read)), 0);
    EXPECT_EQ(ids(read), (std::vector<std::int32_t>{10, 20, 30}));
    // An empty list removes the old rows and inserts none, which is how a relation is cleared.
    EXPECT_EQ(run(new ItemsResourcesDeleteQuery(&m_owner, {}, 4)), 0);
    std::list<FKWResource> none;
    // A select without any rows reports 11 rather than success with an empty list.
    EXPECT_EQ(run(new ItemsResourcesSelectQuery(&m_owner, 4, none)), 11);

    EXPECT_EQ(run(new AttributeResourcesDeleteQuery(&m_owner, 8, three)), 0);
    std::list<FKWResource> attribute;
    EXPECT_EQ(run(new AttributeResourcesSelectQuery(&m_owner, 8, attribute)), 0);
    EXPECT_EQ(attribute.size(), 3u);

    // This relation is keyed by three values, and the select must be given the same three in the
    // same order to find the rows.
    EXPECT_EQ(run(new AvatarContextAttitudesResourcesDeleteQuery(&m_owner, 1, 2, 1, three)), 0);
    std::list<FKWResource> attitude;
    EXPECT_EQ(run(new AvatarContextAttitudesResourcesSelectQuery(&m_owner, 1, 2, 1, attitude)), 0);
    EXPECT_EQ(ids(attitude), (std::vector<std::int32_t>{10, 20, 30}));

    // Skin palettes: 5 of colour 1 are too few, 7 of colour 2 are kept (at most 7).
    std::list<std::int32_t> few, many;
    EXPECT_EQ(run(new PalettesSelectQuery(&m_owner, 1, few)), 11);
    // On failure the database path leaves the list empty, unlike the answer path above, which
    // keeps the five palettes it read.
    EXPECT_TRUE(few.empty());
    // The argument is a palette id and not a group: palette 6 leads to the seven palettes, 6 to
    // 12, that share its last column.
    EXPECT_EQ(run(new PalettesSelectQuery(&m_owner, 6, many)), 0);
    EXPECT_EQ(many.size(), 7u);
}

}  // namespace
