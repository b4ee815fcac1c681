// The widget records of screen files as the 2D objects, groups and button skins read them.
#include "Graph/FButtonSkin.h"
#include "Graph/FDataAsset.h"
#include "Graph/FFont.h"
#include "Graph/FImageWidget.h"
#include "Graph/FSceneGroup2D.h"
#include "Graph/FVideoAsset.h"
#include "Graph/FScreenObjectTable.h"
#include "Graph/FWidgetFactory.h"
#include "Support/Engine/ArchiveTesting.h"
#include "Utilities/FMemoryStreambuf.h"
#include "Writers/ScreenFileWriter.h"

#include <gtest/gtest.h>

namespace sf = screenfile;

namespace {

// Keeps what a load works on: the widget kinds, the object table and the list of read ids. The
// table holds a plain pointer to the factory, so m_widgets is declared before m_table and is
// destroyed after it. The folder number 4 comes back in the error text for an unknown widget type.
class Records : public EngineTest {
protected:
    Records() {
        registerEngineWidgets(m_widgets);
        m_table.m_widgetFactory = &m_widgets;
        m_table.m_folder = 4;
    }

    // Reads a widget record into a new group.
    FSharedPtr<FSceneGroup2D> readGroup(const sf::Widget& record) {
        const std::string bytes = sf::widgetRecordBytes(record);
        FMemoryStreambuf in(bytes.data(), bytes.size());
        // The group is wrapped before it loads, so a load that ends in an exception still drops it
        // through the handle.
        auto group = FSharedPtr<FSceneGroup2D>::wrap(new FSceneGroup2D());
        group->load(in, m_table, m_ids);
        return group;
    }

    FWidgetFactory m_widgets;
    ScreenObjectTable m_table;
    std::vector<std::int32_t> m_ids;
};

TEST_F(Records, TheTwoDFieldsGiveTheRectangleAndOnlyOneMeansVisible) {
    sf::Widget record = sf::widget(0, sf::k_hashGroup, 10, 20, -5, 30);
    record.group = sf::GroupFields{};
    record.visible = 2;
    const auto group = readGroup(record);
    // The record holds a position and a size, the rectangle holds edges: right is 10 + -5 = 5 and
    // bottom is 20 + 30 = 50. A negative width is kept, which leaves right below left, and is
    // neither clamped nor swapped.
    EXPECT_EQ(group->getRect(), (FRect{10, 20, 5, 50}));
    EXPECT_FALSE(group->isVisible());
}

TEST_F(Records, GroupsReadTheirPlacementAndChildrenDepthFirst) {
    sf::Widget inner = sf::widget(7, sf::k_hashGroup, 0, 0, 10, 10);
    inner.group = sf::GroupFields{};
    inner.children = {sf::widget(8, sf::k_hashImage, 1, 1, 2, 2)};
    inner.children[0].ownData = sf::imageWidgetData(0);
    sf::Widget outer = sf::widget(0, sf::k_hashGroup, 0, 0, 100, 100);
    // The first two values come back as the offset. The last two are scale factors in thousandths,
    // so 1500 gives 1.5 and 500 gives 0.5.
    outer.group = sf::GroupFields{3, 4, 0, 1500, 500};
    outer.children = {inner, sf::widget(9, sf::k_hashImage, 5, 5, 5, 5)};
    outer.children[1].ownData = sf::imageWidgetData(0);
    const auto group = readGroup(outer);

    const FSceneGroup2D::Transform transform = group->transform();
    EXPECT_EQ(transform.offset, (FPoint{3, 4}));
    EXPECT_TRUE(transform.scaled);
    EXPECT_EQ(transform.scale.x, 1.5f);
    EXPECT_EQ(transform.scale.y, 0.5f);
    EXPECT_EQ(group->childCount(), 2u);
    // A group's id is entered after those of its children: 8 lies inside 7 and so comes first,
    // then 7 itself, then its sibling 9. The outer group, loaded directly, adds no id.
    EXPECT_EQ(m_ids, (std::vector<std::int32_t>{8, 7, 9}));
    EXPECT_TRUE(dynamic_cast<FImageWidget*>(findScreenWidgetById(m_table, 9).get()));
    EXPECT_EQ(findScreenWidgetById(m_table, 8)->getParent(), findScreenWidgetById(m_table, 7).get());
}

TEST_F(Records, UnknownTypesAndRunawayNestingAreCorruptedFiles) {
    sf::Widget stranger = sf::widget(0, sf::k_hashGroup, 0, 0, 1, 1);
    stranger.group = sf::GroupFields{};
    stranger.children = {sf::widget(31, 77, 0, 0, 1, 1)};
    archivetest::expectEngineError([&] { readGroup(stranger); },
                                   "Screen folder 4: object 31 has the unknown widget type 77");

    sf::Widget deep = sf::widget(0, sf::k_hashGroup, 0, 0, 1, 1);
    deep.group = sf::GroupFields{};
    // Each round wraps the tree so far in one more group, which ends at 301 nested groups, well
    // past the limit of 256. The ids run from 1 to 300, so no two of the wrapping groups share
    // one.
    for (int level = 0; level < 300; ++level) {
        sf::Widget parent = sf::widget(static_cast<std::uint32_t>(level + 1), sf::k_hashGroup, 0, 0, 1, 1);
        parent.group = sf::GroupFields{};
        parent.children = {deep};
        deep = parent;
    }
    archivetest::expectEngineError([&] { readGroup(deep); }, "groups nested deeper than 256");
    // The depth counter lives in the table and outlasts the failed load. It has to be back at 0,
    // or a later load through the same table would start with part of its 256 levels used up.
    EXPECT_EQ(m_table.m_groupDepth, 0);
}

// An image's record pivot holds before its pixels exist (a deferred image).
TEST(ImageRecord, ThePivotIsKnownBeforeThePixels) {
    const std::string bytes = sf::imageData(false, false, 3, 4);
    FMemoryStreambuf in(bytes.data(), bytes.size());
    auto image = FImageRef::wrap(new FImage());
    image->readRecordData(in);
    EXPECT_FALSE(image->hasPixels());
    EXPECT_EQ(image->getPivot(), (FImage::Pivot{3.0f, 4.0f}));
}

// A video's record byte 1 marks it for decoding frames only as they are shown.
TEST(VideoRecord, ByteOneStreamsOnDemand) {
    for (const std::uint8_t byte : {0, 1, 2}) {
        const char data[1] = {static_cast<char>(byte)};
        FMemoryStreambuf in(data, 1);
        FVideoAsset video;
        video.readRecordData(in);
        EXPECT_EQ(video.m_streamOnDemand, byte == 1) << int(byte);
    }
}

// Keeps the asset messages of the debug link: "<kind> new", "<kind> type", ...
class AssetLink final : public FEngineInterface, public FAssetDebugLink {
public:
    // Taking the debug link slot is all the hookup there is: assets constructed while this object
    // lives report to it.
    AssetLink() : FEngineInterface(FEngineServices::k_slotDebugLink) {}
    // The callback gets a bare pointer that doesn't tell the kind, so the message takes its first
    // word from current, which must be set before the asset is constructed.
    void assetNew(const void*) override { messages.push_back(current + " new"); }
    void assetName(const void*) override {}
    void assetType(const void*) override { messages.push_back(current + " type"); }
    void assetState(const void*, int) override {}
    void assetDelete(const void*) override {}
    std::string current;
    std::vector<std::string> messages;
};

// Every asset kind of the engine says what it is once the asset part has announced it.
template <class Asset>
void announce(AssetLink& link, const std::string& kind) {
    link.current = kind;
    // Constructing the asset is the whole test step. Its destruction at the end of the function
    // adds no message, since assetDelete is left empty here.
    const Asset asset;
}

TEST_F(Records, EveryAssetKindAnnouncesItsType) {
    AssetLink link;
    announce<FImage>(link, "image");
    announce<FFont>(link, "font");
    announce<FVideoAsset>(link, "video");
    announce<FDataAsset>(link, "data");
    announce<FButtonSkin>(link, "skin");
    EXPECT_EQ(link.messages,
              (std::vector<std::string>{"image new", "image type", "font new", "font type", "video new", "video type",
                                        "data new", "data type", "skin new", "skin type"}));
}

TEST_F(Records, SkinsResolveTheirImagesAndShareTheirUses) {
    sf::SkinState states[4];
    states[3].image = 20;
    // The first tint byte lands in bits 16 to 23 of m_mainTint. The expected 0xFF110000 also has
    // full alpha, which the test doesn't set in the record.
    states[3].tint[0] = 0x11;  // red
    states[1].shadow = 21;
    const std::string bytes = sf::ByteWriter().bytes(sf::buttonSkinData(states, {5, 10, -5, 0})).data();
    FMemoryStreambuf in(bytes.data(), bytes.size());
    auto skin = FButtonSkinRef::wrap(new FButtonSkin());
    skin->readRecordData(in);
    EXPECT_EQ(skin->state(3).m_mainId, 20);
    EXPECT_EQ(skin->state(3).m_mainTint, 0xFF110000u);

    // The image enters the table after the skin's record was read. Reading keeps just the ids, and
    // resolveReferences later turns them into handles, so the table must be filled before that
    // call.
    m_table.m_assets[20] = FAssetRef::wrap(new FImage());
    const FImageRef image = findScreenAssetById<FImage>(m_table, 20);
    ASSERT_TRUE(image);
    // The size matters for the ratios below: horizontal insets are divided by the width 50 and
    // vertical ones by the height 20. So 5, 10, -5, 0 become 0.1, 0.5, -0.1, 0, with the sign
    // kept.
    image->setPixels({50, 20}, 9, allocatePixels(50 * 20 * 4), 200, 1.0f);
    skin->resolveReferences(m_table);
    ASSERT_TRUE(skin->state(3).m_mainImage == image);
    EXPECT_FALSE(skin->state(1).m_shadowImage);  // id 21 is not in the table
    EXPECT_EQ(skin->computeInsetRatios(), (std::array<float, 4>{0.1f, 0.5f, -0.1f, 0.0f}));

    // Ownership and use are counted apart and passed on to the resolved image: one owner and two
    // uses of the skin give it the same counts. No matching end calls follow, so the release has
    // to give all of them back.
    skin->addOwner();
    skin->beginUse();
    skin->beginUse();
    EXPECT_EQ(image->useCount(), 2);
    EXPECT_EQ(image->ownerCount(), 1);
    skin.release();  // still in use: the uses and ownerships of its images end with it
    EXPECT_EQ(image->useCount(), 0);
    EXPECT_EQ(image->ownerCount(), 0);
}

}  // namespace
