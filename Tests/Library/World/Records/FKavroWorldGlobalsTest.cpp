/*
 * World records are pushed through the XML serializer in both directions here, or fed a
 * hand-written answer, and the fields that come out are compared. A record has one serialize() for
 * writing and reading: written() runs it against a writer, readBack() against a reader made by
 * reader(), so a field it forgets is lost in a round trip. Masks that select fields are set as
 * options on the serializer and must be in place before serialize() runs. Whether an answer was
 * usable is judged from the reader's m_ok and m_complete flags, not from exceptions.
 */
#include "Support/EngineError.h"
#include "Utilities/FXmlSerializer.h"
#include "World/Records/FKavroWorldGlobals.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>
#include <sstream>
#include <string>

namespace {

// The document a record writes (inside "root"), with the options set first.
template <class Record>
std::string written(Record& record, const std::function<void(FSerializer&)>& options = {}) {
    // With a null stream there is no target to write to; the finished text is taken from print()
    // instead.
    FXmlSerializer writer(static_cast<std::streambuf*>(nullptr));
    // An empty std::function tests false, and calling it would throw, so the default means no
    // options. Options come before serialize() because that is when the masks are consulted.
    if (options) options(writer);
    record.serialize(writer);
    return writer.print();
}

// A reader over `document`, tolerant as the world's answer reader is.
std::unique_ptr<FXmlSerializer> reader(const std::string& document) {
    // The buffer ends with this function, so the helper relies on createReader having read the
    // whole text before it returns.
    std::stringbuf in(document, std::ios::in);
    std::unique_ptr<FXmlSerializer> r = FXmlSerializer::createReader(&in);
    // A null reader is passed on unchanged. readBack() dereferences the result without asking, so
    // it must be given documents that createReader accepts.
    if (r) r->tolerateMissing();
    return r;
}

// Reads a document into a default-constructed record, so a field that the document lacks or a mask
// leaves out keeps its constructor value. The tests depend on this to recognise untouched fields,
// such as ids that are still -1.
template <class Record>
Record readBack(const std::string& document, bool* readable = nullptr,
                const std::function<void(FSerializer&)>& options = {}) {
    Record record;
    auto r = reader(document);
    if (options) options(*r);
    record.serialize(*r);
    // Both flags are needed: an answer can leave m_complete false by announcing more elements than
    // it holds. Folding them into one result means a test cannot tell here which of the two
    // failed.
    if (readable) *readable = r->m_ok && r->m_complete;
    return record;
}

// The id goes into the name and the size, so two resources in a list cannot be confused:
// resource(4) is hair_4.png with 1004 bytes.
FKWResource resource(std::int32_t id) {
    FKWResource r(id);
    r.id_type_resource = 3;
    r.file_name = u"hair_" + FString::fromAscii(std::to_string(id)) + u".png";
    r.file_prefix = u"/data/avatars/hair/";
    r.file_checksum = u"0123456789abcdef0123456789abcdef";
    r.file_size = 1000 + id;
    return r;
}

// The top byte is forced to 0xFF because colours come back from a document fully opaque; with any
// other value a round trip would not compare equal. The nested resource id is offset by 100, so
// palette(5, ...) refers to resource 105 and a mix-up of the two ids shows.
FKWPalette palette(std::int32_t id, std::uint32_t rgb) {
    FKWPalette p;
    p.id_palette = id;
    p.id_type_palette = 2;
    p.colour = 0xFF000000u | rgb;
    p.resource.id_resource = id + 100;
    return p;
}

// Gives a value to each field that sameItem() compares. A field added to the record needs a value
// here and a comparison there, otherwise its loss in a round trip goes unnoticed.
FKWItem item(std::int32_t id, std::int32_t category) {
    FKWItem i(id, category);
    i.id_model = 7;
    i.id_store = 2;
    i.id_brand = 4;
    i.name = 55;
    i.id_sex = 1;
    i.silhouette.id_silhouette = 9;
    i.id_rarity = 3;
    i.id_game = 1;
    i.cost = 250;
    i.cntpromo = 1;
    i.id_resource_preview = 77;
    i.qty = 2;
    i.list_id_palettes = {palette(5, 0x102030), palette(6, 0xFFFFFF)};
    i.provenance.id_provenance_relatif = 8;
    i.provenance.id_type_provenance = 1;
    i.list_resources = {resource(1), resource(2)};
    return i;
}

// Covers the id and the five fields that resource() fills in.
bool sameResource(const FKWResource& a, const FKWResource& b) {
    return a.id_resource == b.id_resource && a.id_type_resource == b.id_type_resource && a.file_name == b.file_name &&
           a.file_prefix == b.file_prefix && a.file_checksum == b.file_checksum && a.file_size == b.file_size;
}

// Compares two items including the order of their lists: the same palettes in another order count
// as different. Palettes are matched by id, colour and resource id.
bool sameItem(const FKWItem& a, const FKWItem& b) {
    // The sizes must agree before the loops, which advance an iterator of b in step with a and do
    // not check it against b's end.
    if (a.list_id_palettes.size() != b.list_id_palettes.size() || a.list_resources.size() != b.list_resources.size())
        return false;
    auto p = b.list_id_palettes.begin();
    for (const FKWPalette& palette : a.list_id_palettes) {
        if (palette.id_palette != p->id_palette || palette.colour != p->colour ||
            palette.resource.id_resource != p->resource.id_resource)
            return false;
        ++p;
    }
    // Same walk as above; the iterator moves on inside the comparison, once for each resource of
    // a.
    auto r = b.list_resources.begin();
    for (const FKWResource& resource : a.list_resources)
        if (!sameResource(resource, *r++)) return false;
    return a.id_item == b.id_item && a.id_model == b.id_model && a.id_store == b.id_store &&
           a.id_item_category == b.id_item_category && a.id_brand == b.id_brand && a.name == b.name &&
           a.id_sex == b.id_sex && a.silhouette.id_silhouette == b.silhouette.id_silhouette &&
           a.id_rarity == b.id_rarity && a.id_game == b.id_game && a.cost == b.cost && a.cntpromo == b.cntpromo &&
           a.id_resource_preview == b.id_resource_preview && a.qty == b.qty &&
           a.provenance.id_provenance_relatif == b.provenance.id_provenance_relatif &&
           a.provenance.id_type_provenance == b.provenance.id_type_provenance;
}

TEST(WorldRecords, CatalogueRecordsRoundTripWithAllFields) {
    // Not const, since written() takes a plain reference: the same serialize() also has to be able
    // to fill the record.
    FKWItem original = item(12, 3);
    bool readable = false;
    const FKWItem copy = readBack<FKWItem>(written(original), &readable);
    EXPECT_TRUE(readable);
    EXPECT_TRUE(sameItem(original, copy));

    FKWResource file = resource(4);
    EXPECT_TRUE(sameResource(file, readBack<FKWResource>(written(file))));

    FKWAttribute attribute(2);
    attribute.id_attribute = 31;
    attribute.id_sex = 1;
    attribute.description = 400;
    attribute.list_id_palettes = {palette(9, 0x010203)};
    attribute.list_resources = {resource(3)};
    const FKWAttribute attributeCopy = readBack<FKWAttribute>(written(attribute));
    EXPECT_EQ(attributeCopy.id_attribute, 31);
    EXPECT_EQ(attributeCopy.id_type_attribute, 2);
    EXPECT_EQ(attributeCopy.description, 400);
    ASSERT_EQ(attributeCopy.list_id_palettes.size(), 1u);
    // The colour travels as the components 1, 2 and 3 and is put together again with an opaque top
    // byte.
    EXPECT_EQ(attributeCopy.list_id_palettes.front().colour, 0xFF010203u);
    ASSERT_EQ(attributeCopy.list_resources.size(), 1u);
    EXPECT_TRUE(sameResource(attributeCopy.list_resources.front(), resource(3)));
}

TEST(WorldRecords, MasksSelectFieldsAndTheFirstSetterWins) {
    FKWItem original = item(12, 3);
    // Each mask bit selects a field, so 0x1 leaves id_item alone and -1, with all bits set, would
    // select the whole item. Had the second setter won, the document below would hold far more
    // than one element.
    std::int32_t idOnly = 0x1, everything = -1;
    const std::string document = written(original, [&](FSerializer& s) {
        s.setOption(k_maskItem, &idOnly);
        s.setOption(k_maskItem, &everything);  // too late: the first setter holds
    });
    EXPECT_EQ(document, "<root><id_item>12</id_item></root>");

    // An avatar reader that finds the item mask already set keeps it.
    std::int32_t avatarLists = 0x20, itemCategoryOnly = 0x4;
    const std::string answer =
        "<root><list_items count=\"1\"><_0><id_item_category>2</id_item_category></_0></list_items>"
        "<list_attribs count=\"0\"/></root>";
    // With the avatar's own item mask (0x7005) the element would lack id_item and more.
    bool readable = false;
    // The item mask is set here before the avatar's serialize() runs, so the avatar's own attempt
    // to set it comes second and has no effect.
    const FKWAvatar avatar = readBack<FKWAvatar>(answer, &readable, [&](FSerializer& s) {
        s.setOption(k_maskAvatar, &avatarLists);
        s.setOption(k_maskItem, &itemCategoryOnly);
    });
    // This flag is the real proof: with the wider mask the element would lack expected fields.
    EXPECT_TRUE(readable);
    EXPECT_EQ(std::next(avatar.items.begin())->id_item_category, 2);
}

// An avatar starts with a fixed row of slots, seven for items and three for attributes. An
// answer's elements are placed by their category or type and not by their position, so the answer
// lists category 3 before category 1 on purpose.
TEST(WorldRecords, AvatarAnswersUpdateOnlyTheNamedSlots) {
    std::int32_t lists = 0x30;
    const std::string answer =
        "<root><list_items count=\"2\">"
        "<_0><id_item>33</id_item><id_item_category>3</id_item_category><list_id_palettes count=\"0\"/>"
        "<qty>1</qty><id_provenance_relatif>4</id_provenance_relatif><id_type_provenance>2</id_type_provenance></_0>"
        "<_1><id_item>11</id_item><id_item_category>1</id_item_category><list_id_palettes count=\"1\">"
        "<_0><id_palette>8</id_palette></_0></list_id_palettes>"
        "<qty>1</qty><id_provenance_relatif>4</id_provenance_relatif><id_type_provenance>2</id_type_provenance></_1>"
        "</list_items><list_attribs count=\"1\"><_0><id_attribute>70</id_attribute>"
        "<id_type_attribute>2</id_type_attribute><list_id_palettes count=\"0\"/></_0></list_attribs></root>";
    bool readable = false;
    const FKWAvatar avatar =
        readBack<FKWAvatar>(answer, &readable, [&](FSerializer& s) { s.setOption(k_maskAvatar, &lists); });
    EXPECT_TRUE(readable);
    ASSERT_EQ(avatar.items.size(), 7u);
    // Slots are ordered by category starting at 1, so a counter beside the loop gives the category
    // each slot must have.
    std::int32_t category = 1;
    for (const FKWItem& slot : avatar.items) {
        EXPECT_EQ(slot.id_item_category, category);
        // Slot 3 takes item 33, slot 1 takes item 11, and the five slots the answer does not name
        // keep -1. The category is streamed so that a failure says which slot was wrong.
        EXPECT_EQ(slot.id_item, category == 3 ? 33 : category == 1 ? 11 : -1) << category;
        ++category;
    }
    // The front slot is category 1, which came second in the answer; its one palette shows that
    // nested lists follow their item into the slot.
    EXPECT_EQ(avatar.items.front().list_id_palettes.size(), 1u);
    ASSERT_EQ(avatar.attributes.size(), 3u);
    // Attribute type 2 belongs in the second slot, and the first one stays at its default.
    EXPECT_EQ(std::next(avatar.attributes.begin())->id_attribute, 70);
    EXPECT_EQ(avatar.attributes.front().id_attribute, -1);
}

// Category 9 lies beyond the seven item slots and type 7 beyond the three attribute slots. While
// reading, such an element must turn into a failed flag, because its values come from outside and
// must not raise the engine error that getItem() raises.
TEST(WorldRecords, AnUnknownSlotMakesTheAnswerUnreadableInsteadOfEndingTheProgram) {
    std::int32_t lists = 0x30;
    const std::string answer =
        "<root><list_items count=\"1\"><_0><id_item>5</id_item><id_item_category>9</id_item_category>"
        "<list_id_palettes count=\"0\"/><qty>1</qty><id_provenance_relatif>1</id_provenance_relatif>"
        "<id_type_provenance>1</id_type_provenance></_0></list_items>"
        "<list_attribs count=\"1\"><_0><id_attribute>1</id_attribute><id_type_attribute>7</id_type_attribute>"
        "<list_id_palettes count=\"0\"/></_0></list_attribs></root>";
    // Starts as true so that the false expected below can only have been written by readBack().
    bool readable = true;
    const FKWAvatar avatar =
        readBack<FKWAvatar>(answer, &readable, [&](FSerializer& s) { s.setOption(k_maskAvatar, &lists); });
    EXPECT_FALSE(readable);
    // Item 5 must not have ended up in some other slot either.
    for (const FKWItem& slot : avatar.items) EXPECT_EQ(slot.id_item, -1);

    // Callers that ask for a slot by hand still get the engine error with its text.
    FKWAvatar plain;
    // engineError() runs the lambda and hands back the text of the error raised in it, so the
    // exact wording, including the category, is fixed here.
    EXPECT_EQ(testsupport::engineError([&] { plain.getItem(9); }),
              "FKWAvatar::getItem - Item not found for category (9)");
    EXPECT_EQ(testsupport::engineError([&] { plain.getAttribute(4); }),
              "FKWAvatar::getAttribute - Attribute of type (4) not found.");
}

// A colour is one packed number in memory but three elements in a document: 0x102030 becomes r 16,
// g 32 and b 48, and the top byte is not written.
TEST(WorldRecords, PaletteColoursAreCheckedAndWrittenAsComponents) {
    FKWPalette written16 = palette(1, 0x102030);
    std::int32_t colourOnly = 0x4;
    EXPECT_EQ(written(written16, [&](FSerializer& s) { s.setOption(k_maskPalette, &colourOnly); }),
              "<root><r>16</r><g>32</g><b>48</b></root>");
    // Writing goes through the same serialize() that assigns the colour when reading, so this
    // checks that the record comes out of a write unchanged.
    EXPECT_EQ(written16.colour, 0xFF102030u);

    bool readable = true;
    // A component has to fit in a byte; 300 exceeds 255 and makes the answer unreadable.
    const FKWPalette tooRed = readBack<FKWPalette>("<root><r>300</r><g>7</g><b>8</b></root>", &readable,
                                                   [&](FSerializer& s) { s.setOption(k_maskPalette, &colourOnly); });
    EXPECT_FALSE(readable);
    // The mask 0xFFFF cuts off the top byte and red, whose value after the failure is left open
    // here. Green 7 and blue 8 give 0x0708.
    EXPECT_EQ(tooRed.colour & 0xFFFF, 0x0708u);  // green and blue were still read
}

TEST(WorldRecords, ListsFollowTheirCountAndReplaceTheContainer) {
    // Starts with four elements so that a result of two proves the old content was replaced rather
    // than added to.
    std::list<FKWSilhouette> silhouettes(4);
    {
        // Three elements are present but two are announced. The count wins, so the last one read
        // has description 20 and not 30.
        auto r = reader(
            "<root><list_silhouettes count=\"2\"><_0><id_silhouette>1</id_silhouette>"
            "<description>10</description></_0><_1><id_silhouette>2</id_silhouette>"
            "<description>20</description></_1><_2><id_silhouette>3</id_silhouette>"
            "<description>30</description></_2></list_silhouettes></root>");
        serializeSilhouetteList(*r, silhouettes);
        ASSERT_EQ(silhouettes.size(), 2u);
        EXPECT_EQ(silhouettes.back().description, 20);
    }
    {
        // The list still holds the two elements of the block above, so an empty result means that
        // it was cleared.
        auto r = reader("<root><list_silhouettes><_0><id_silhouette>1</id_silhouette></_0></list_silhouettes></root>");
        serializeSilhouetteList(*r, silhouettes);
        EXPECT_TRUE(silhouettes.empty());  // no count: an empty list
    }
    {
        // More announced than present: the answer is unreadable, the elements read stay.
        auto r = reader("<root><list_games count=\"1000000000\"><_0><id_game>4</id_game></_0></list_games></root>");
        std::vector<FKWGame> games;
        // The container has to grow with the elements actually found; sizing it from the announced
        // count would ask for a billion entries.
        serializeGameList(*r, games);
        EXPECT_EQ(games.size(), 1u);
        EXPECT_FALSE(r->m_complete);
    }
    FXmlSerializer writer(static_cast<std::streambuf*>(nullptr));
    std::list<std::int32_t> none;
    // An empty list is still written, with a count of 0, so the document states that there is
    // nothing instead of leaving the list out.
    serializeIntList(writer, "list_palettes", none);
    EXPECT_EQ(writer.print(), "<root><list_palettes count=\"0\" /></root>");
}

// A list as long as an answer may hold is read in one pass: each element is found at once, not
// by comparing every sibling before it (which held the reading thread for over a minute).
TEST(WorldRecords, AListAsLongAsTheCapReadsInOnePass) {
    // Built from the cap constant, so the test follows when the cap changes. The announced count
    // and the number of elements agree exactly.
    std::string document = "<root><list_silhouettes count=\"" + std::to_string(k_worldListCap) + "\">";
    for (std::int32_t i = 0; i < k_worldListCap; ++i) {
        const std::string n = std::to_string(i);
        document +=
            "<_" + n + "><id_silhouette>" + n + "</id_silhouette><description>" + n + "</description></_" + n + ">";
    }
    document += "</list_silhouettes></root>";
    auto r = reader(document);
    r->condenseWhiteSpace();
    std::list<FKWSilhouette> silhouettes;
    serializeSilhouetteList(*r, silhouettes);
    ASSERT_EQ(silhouettes.size(), static_cast<std::size_t>(k_worldListCap));
    // Descriptions run from 0, so the last is the cap minus one; this shows the end of the list
    // was reached with its contents intact.
    EXPECT_EQ(silhouettes.back().description, k_worldListCap - 1);
    EXPECT_TRUE(r->m_complete && r->m_ok);
    // Each list entry is one element with two children, which makes three per entry, and the root
    // and the list itself add two.
    const std::uint64_t elements = 3ull * k_worldListCap + 2;
    // Counting comparisons instead of time keeps the result independent of the machine. For 1000
    // entries there would be 3002 elements and a limit of 9006, while rescanning the siblings for
    // each entry would take about 500000.
    EXPECT_LE(r->elementsCompared(), 3 * elements);
}

TEST(WorldRecords, SocialAndTextRecordsRoundTrip) {
    FKWMilestoneCount count;
    count.id_game = 1;
    count.id_milestone_category = 2;
    count.completedUnCachedCount = 3;
    count.completedCachedCount = 4;
    count.totalMilestoneCount = 9;
    const FKWMilestoneCount countCopy = readBack<FKWMilestoneCount>(written(count));
    // Nothing above assigns this field: it is the sum of the 3 uncached and 4 cached completions.
    EXPECT_EQ(countCopy.completed, 7);
    EXPECT_EQ(countCopy.totalMilestoneCount, 9);

    FKWString text;
    text.id = 12;
    text.name = u"String_Bio";
    text.list_languages.resize(2);
    text.list_languages[0].id_language = 1;
    text.list_languages[0].string = u"Hello";
    text.list_languages[1].id_language = 2;
    // The text has a letter outside ASCII, so it comes back intact only if writer and reader agree
    // on the encoding.
    text.list_languages[1].string = u"Bonjour, ça va";
    const FKWString textCopy = readBack<FKWString>(written(text));
    ASSERT_EQ(textCopy.list_languages.size(), 2u);
    EXPECT_EQ(textCopy.list_languages[1].string, u"Bonjour, ça va");
    EXPECT_EQ(textCopy.name, u"String_Bio");

    FKWInboxMessage message;
    message.subject = u"Hi";
    message.message = u"A gift";
    // Larger than 2147483647, the highest signed 32-bit value, so the time has to be handled as
    // unsigned in both directions.
    message.date_creation.time = 4000000000u;
    message.id_message_type = 3;
    message.id_poster = 8;
    message.id_poster_type = 1;
    message.id_resource_thumbnail = 5;
    message.list_MetaData_param.resize(1);
    message.list_MetaData_param[0].type = 2;
    // These characters are XML markup; they must be escaped on writing and restored on reading, or
    // the document would break at this value.
    message.list_MetaData_param[0].value = u"x&y<z>";
    const FKWInboxMessage messageCopy = readBack<FKWInboxMessage>(written(message));
    EXPECT_EQ(messageCopy.date_creation.time, 4000000000u);
    ASSERT_EQ(messageCopy.list_MetaData_param.size(), 1u);
    EXPECT_EQ(messageCopy.list_MetaData_param[0].value, u"x&y<z>");

    FKWLocalization localization;
    localization.id_localization = 3;
    localization.id_game = 1;
    localization.resource = resource(6);
    EXPECT_TRUE(sameResource(readBack<FKWLocalization>(written(localization)).resource, resource(6)));
    // With the resource mask already set, only the id is read inside "resource".
    std::int32_t idOnly = 1;
    // The option is given to the reader alone. The document still contains the complete resource,
    // so the empty file name is due to the mask and not to absent data.
    const FKWLocalization narrow = readBack<FKWLocalization>(
        written(localization), nullptr, [&](FSerializer& s) { s.setOption(k_maskResource, &idOnly); });
    EXPECT_EQ(narrow.resource.id_resource, 6);
    EXPECT_TRUE(narrow.resource.file_name.empty());

    FKWFriend buddy;
    buddy.id_user = 4;
    buddy.nick_name = u"Zoë";
    buddy.id_location = 2;
    EXPECT_EQ(readBack<FKWFriend>(written(buddy)).nick_name, u"Zoë");
}

TEST(WorldRecords, LocalFoldersAndInventoryRules) {
    struct Case {
        const char16_t* prefix;
        const char16_t* folder;
    };
    // In these cases everything up to the second slash is dropped, empty parts are skipped, and
    // each remaining part is followed by a backslash. "/data/avatars/hair/" loses "/data/",
    // "/x//y/" keeps just "y", and a prefix without any slash gives an empty folder.
    for (const Case& c : {Case{u"/data/avatars/hair/", u"avatars\\hair\\"}, Case{u"a/b/c", u"c\\"},
                          Case{u"/x//y/", u"y\\"}, Case{u"nofolder", u""}, Case{u"", u""}}) {
        FKWResource r;
        r.file_prefix = c.prefix;
        EXPECT_EQ(r.getLocalFolder(), FString(c.folder)) << FString(c.prefix).toUtf8();
    }

    FKWUserProfile profile;
    FKWItem shirt(5, 2);
    shirt.qty = 1;
    shirt.list_id_palettes = {palette(1, 0), palette(2, 0)};
    // Adding an equal item again raises the quantity of the existing entry, here 1 + 1 = 2,
    // instead of making a second entry.
    profile.addToInventory(shirt);
    profile.addToInventory(shirt);
    FKWItem reordered = shirt;
    // Palette order is part of what makes items equal: the same two palettes reversed produce a
    // separate inventory entry.
    reordered.list_id_palettes.reverse();
    profile.addToInventory(reordered);
    ASSERT_EQ(profile.inventory.size(), 2u);
    EXPECT_EQ(profile.inventory.front().qty, 2);

    profile.addToWishList(9);
    profile.addToWishList(9);
    profile.addToWishList(10);
    // One removal has to be enough after two adds of the same id, so that only item 10 is left.
    profile.removeFromWishList(9);
    ASSERT_EQ(profile.wishList.size(), 1u);
    EXPECT_EQ(profile.wishList.front().id_item, 10);
}

}  // namespace
