#include "Utilities/FXmlSerializer.h"

#include "Support/EngineError.h"
#include "Support/TestEnvironment.h"
#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FLog.h"
#include "Utilities/FMemory.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::engineError;

// Captures log lines for its lifetime.
struct LogCapture {
    LogCapture() {
        FLogHooks::setSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { FLogHooks::setSink(nullptr); }
    std::vector<std::string> lines;
};

std::string write(const std::function<void(FXmlSerializer&)>& body) {
    std::stringbuf out;
    {
        FXmlSerializer writer(&out);
        body(writer);
    }
    return out.str();
}

std::unique_ptr<FXmlSerializer> reader(const std::string& text) {
    std::stringbuf in(text);
    return FXmlSerializer::createReader(&in);
}

std::unique_ptr<FXmlSerializer> readerOf(const std::string& valuesInRoot) {
    auto r = reader("<root>" + valuesInRoot + "</root>");
    EXPECT_TRUE(r);
    return r;
}

// A record with every kind of value, written inside a "Save" section as the game does.
struct Profile {
    FString profileName;
    FString nickname;
    bool fullScreen = false;
    std::int32_t musicVolume = 0;
    std::int32_t offset = 0;
    std::uint32_t serial = 0;
    double ratio = 0;
    std::string avatarPath;
    std::vector<std::int32_t> scores;
    std::vector<std::int32_t> unlocked;

    void serialize(FSerializer& s) {
        if (s.m_reading == 1) {
            s.readString("profileName", profileName);
            s.readStringDef("nickname", nickname, u"?");
            s.readBool("fullScreen", fullScreen);
            s.readIntDef("musicVolume", musicVolume, 70);
            s.readInt("offset", offset);
            s.readUInt("serial", serial);
            s.readDouble("ratio", ratio);
            char* path = nullptr;
            s.readChars("avatarPath", path);
            avatarPath = path;
            FHeapRegistry::free(path);
        } else {
            s.writeString("profileName", profileName);
            s.writeStringDef("nickname", nickname, u"?");
            s.writeBool("fullScreen", fullScreen);
            s.writeIntDef("musicVolume", musicVolume, 70);
            s.writeInt("offset", offset);
            s.writeUInt("serial", serial);
            s.writeDouble("ratio", ratio);
            const char* path = avatarPath.c_str();
            s.writeChars("avatarPath", path);
        }
        serializeIntArray(s, "scores", scores);
        serializeIntArray(s, "unlocked", unlocked);
    }
};

void serializeSave(FSerializer& s, Profile& p) {
    std::int32_t count = -1;
    s.beginArray("Save", count);
    p.serialize(s);
    s.endArray("Save");
}

TEST(FXmlSerializer, WritesTheExpectedBytesAndReadsThemBack) {
    Profile written;
    written.profileName = FString::fromUtf8("Zo\xC3\xAB \xC5\x81ukasz \xD0\x96\xD0\xB0\xD0\xBD\xD0\xBD\xD0\xB0");
    written.fullScreen = true;
    written.musicVolume = 35;
    written.offset = -12;
    written.serial = 4000000000u;
    written.ratio = 2.0 / 3.0;
    written.avatarPath = "Avatar/Ch&M_01.xml";
    written.scores = {10, -2, 30};

    const std::string text = write([&](FXmlSerializer& w) { serializeSave(w, written); });
    EXPECT_EQ(text, testsupport::readFile(testsupport::fixture("Serial/profile.xml")));

    auto r = reader(text);
    ASSERT_TRUE(r);
    Profile read;
    read.scores = {99};
    serializeSave(*r, read);
    EXPECT_TRUE(r->m_ok);
    EXPECT_EQ(read.profileName, written.profileName);  // non-ASCII letters survive the round trip
    EXPECT_EQ(read.nickname, u"");
    EXPECT_TRUE(read.fullScreen);
    EXPECT_EQ(read.musicVolume, 35);
    EXPECT_EQ(read.offset, -12);
    EXPECT_EQ(read.serial, 4000000000u);
    EXPECT_DOUBLE_EQ(read.ratio, 0.666667);
    EXPECT_EQ(read.avatarPath, written.avatarPath);
    EXPECT_EQ(read.scores, written.scores);
    EXPECT_TRUE(read.unlocked.empty());
}

TEST(FXmlSerializer, ReadsFilesWrittenWithAsciiStrings) {
    std::stringbuf in(testsupport::readFile(testsupport::fixture("Serial/legacy-ascii.xml")));
    auto r = FXmlSerializer::createReader(&in);
    ASSERT_TRUE(r);
    std::int32_t count = 0;
    r->beginArray("Save", count);
    EXPECT_EQ(count, -1);
    FString name;
    r->readString("profileName", name);
    EXPECT_EQ(name, u"Zo- ----");
}

// A document from outside, printed with line breaks and indentation: a condensing reader reads
// the values between them (runs of white space inside one blank, CDATA as it stands); the
// game's own reader keeps every blank.
TEST(FXmlSerializer, AReaderOfOutsideDocumentsCondensesWhiteSpace) {
    const std::string document =
        "<?xml version=\"1.0\"?>\n<root>\n  <version>1.0.3\n</version>\n  <name> A \t\n B </name>\n"
        "  <number>\n    42\n  </number>\n  <cdata><![CDATA[ as  it stands ]]></cdata>\n  <blank>\n  "
        "</blank>\n</root>\n";
    struct Values {
        FString version, name, cdata, blank;
        std::string narrow;
        std::int32_t number = 0;
    };
    const auto read = [&](bool condense) {
        auto r = reader(document);
        EXPECT_TRUE(r);
        Values v;
        if (!r) return v;
        if (condense) r->condenseWhiteSpace();
        r->readString("version", v.version);
        r->readString("name", v.name);
        r->readInt("number", v.number);
        r->readString("cdata", v.cdata);
        r->readString("blank", v.blank);
        char* narrow = nullptr;
        r->readChars("name", narrow);
        v.narrow = narrow;
        FHeapRegistry::free(narrow);
        EXPECT_TRUE(r->m_ok);
        return v;
    };
    const Values condensed = read(true);
    EXPECT_EQ(condensed.version, u"1.0.3");
    EXPECT_EQ(condensed.name, u"A B");
    EXPECT_EQ(condensed.narrow, "A B");
    EXPECT_EQ(condensed.number, 42);
    EXPECT_EQ(condensed.cdata, u" as  it stands ");
    EXPECT_EQ(condensed.blank, u"");
    const Values kept = read(false);
    EXPECT_EQ(kept.version, u"1.0.3\n");
    EXPECT_EQ(kept.name, u" A \t\n B ");
    EXPECT_EQ(kept.number, 42);
    EXPECT_EQ(kept.cdata, u" as  it stands ");
}

TEST(FXmlSerializer, EmptyWriterPrintsOnlyRoot) {
    EXPECT_EQ(write([](FXmlSerializer&) {}), "<root />");
}

TEST(FXmlSerializer, EscapesTextAndKeepsNarrowBytes) {
    const char* narrow = "\xD0\x96 <a & \"b\"> '\x01'\t\n";
    const std::string text = write([&](FXmlSerializer& w) { w.writeChars("v", narrow); });
    EXPECT_EQ(text, "<root><v>\xD0\x96 &lt;a &amp; &quot;b&quot;&gt; &apos;&#x01;&apos;&#x09;&#x0A;</v></root>");
    char* back = nullptr;
    reader(text)->readChars("v", back);
    EXPECT_STREQ(back, narrow);
    FHeapRegistry::free(back);
}

TEST(FXmlSerializer, WritesWithDefaultsOnlyWhenTheValueDiffers) {
    const char* shared = "same";
    std::string other = "same";
    const char* elsewhere = other.c_str();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string text = write([&](FXmlSerializer& w) {
        w.writeBoolDef("b", false, false);
        w.writeUIntDef("u", 7u, 7u);
        w.writeIntDef("i", 5, 5);
        w.writeIntDef("j", 6, 5);
        w.writeDoubleDef("d", 1.5, 1.5);
        w.writeDoubleDef("n", nan, nan);
        w.writeStringDef("s", u"abc", u"abc");
        w.writeCharsDef("c", shared, shared);
        w.writeCharsDef("e", elsewhere, shared);  // narrow defaults compare by address
    });
    EXPECT_EQ(text, "<root><j>6</j><n>nan</n><e>same</e></root>");
}

TEST(FXmlSerializer, ReadsWithDefaultsWhenTheKeyIsMissing) {
    auto r = readerOf("<i>4</i>");
    std::int32_t i = 0;
    r->m_ok = false;
    r->readIntDef("absent", i, 9);
    EXPECT_EQ(i, 9);
    EXPECT_TRUE(r->m_ok);
    r->readIntDef("i", i, 9);
    EXPECT_EQ(i, 4);

    double d = 0;
    r->readDoubleDef("absent", d, 2.0 / 3.0);
    EXPECT_EQ(d, 0.666667);  // the default goes through the written form
    std::uint32_t u = 0;
    r->readUIntDef("absent", u, 4000000000u);
    EXPECT_EQ(u, 4000000000u);
    bool b = false;
    r->readBoolDef("absent", b, true);
    EXPECT_TRUE(b);
    FString s;
    r->readStringDef("absent", s, u"d\u00E9f");
    EXPECT_EQ(s, u"d\u00E9f");
    char* c = nullptr;
    r->readCharsDef("absent", c, "def");
    EXPECT_STREQ(c, "def");
    FHeapRegistry::free(c);
}

TEST(FXmlSerializer, BoolIsTrueOnlyForTrueOrOne) {
    const std::pair<const char*, bool> cases[] = {{"true", true}, {"1", true},  {"TRUE", false},
                                                  {"yes", false}, {"0", false}, {"false", false}};
    for (const auto& [text, expected] : cases) {
        bool value = !expected;
        readerOf(std::string("<b>") + text + "</b>")->readBool("b", value);
        EXPECT_EQ(value, expected) << text;
    }
}

TEST(FXmlSerializer, NumericTextSetsTheStatusFlag) {
    struct Case {
        const char* text;
        std::int32_t value;
        bool ok;
    };
    const Case cases[] = {{"42", 42, true}, {" -7", -7, true},          {"12abc", 12, true},    {"abc", 99, false},
                          {"-", 99, false}, {"99999999999", 99, false}, {"\xC3\xA9", 99, false}};
    for (const Case& c : cases) {
        auto r = readerOf(std::string("<i>") + c.text + "</i><ok>1</ok>");
        std::int32_t value = 99;
        r->readInt("i", value);
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(r->m_ok, c.ok) << c.text;
        r->readInt("ok", value);  // a later good read sets the flag again
        EXPECT_TRUE(r->m_ok);
    }
    auto r = readerOf("<d>2.5e3x</d><u>-1</u>");
    double d = 0;
    r->readDouble("d", d);
    EXPECT_EQ(d, 2500.0);
    std::uint32_t u = 0;
    r->readUInt("u", u);
    EXPECT_EQ(u, 0xFFFFFFFFu);
}

TEST(FXmlSerializer, ReadErrorsNameTheirCause) {
    auto r = readerOf("<v><x>1</x></v><empty></empty><a count=\"x\"></a>");
    std::int32_t i = 0;
    bool b = false;
    double d = 0;
    std::uint32_t u = 0;
    char* c = nullptr;
    std::int32_t count = 0;
    EXPECT_EQ(engineError([&] { r->readInt("missing", i); }), "Could not go in section missing");
    EXPECT_EQ(engineError([&] { r->beginArray("missing", count); }), "Could not go in section missing");
    EXPECT_EQ(engineError([&] { r->readInt("v", i); }), "No text");
    EXPECT_EQ(engineError([&] { r->readIntDef("v", i, 1); }), "No text");
    EXPECT_EQ(engineError([&] { r->readBool("v", b); }), "No text");
    EXPECT_EQ(engineError([&] { r->readDouble("v", d); }), "No text");
    EXPECT_EQ(engineError([&] { r->readUInt("empty", u); }), "No text");
    EXPECT_EQ(engineError([&] { r->readChars("v", c); }), "No text");
    EXPECT_EQ(engineError([&] { r->beginArray("a", count); }), "Invalid count");
}

TEST(FXmlSerializer, EmptyStringsReadBackEmpty) {
    const std::string text = write([](FXmlSerializer& w) {
        w.writeString("s", FString());
        w.writeChars("c", "");
    });
    EXPECT_EQ(text, "<root><s></s><c></c></root>");
    auto r = reader(text);
    FString s = u"x";
    r->readString("s", s);
    EXPECT_EQ(s, u"");
    char* c = nullptr;
    r->readChars("c", c);
    EXPECT_STREQ(c, "");
    FHeapRegistry::free(c);
}

TEST(FXmlSerializer, MalformedUtf8InAStringClearsTheStatusFlag) {
    LogCapture log;
    auto r = readerOf("<s>a\xC3</s><t>ok</t>");
    FString s = u"kept";
    r->readString("s", s);
    EXPECT_EQ(s, u"kept");
    EXPECT_FALSE(r->m_ok);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(FXmlSerializer, ArraysCarryTheirCount) {
    std::vector<std::int32_t> none;
    std::vector<std::int32_t> some = {1, 2};
    const std::string text = write([&](FXmlSerializer& w) {
        serializeIntArray(w, "none", none);
        serializeIntArray(w, "some", some);
        std::int32_t record = -1;
        w.beginArray("record", record);
        w.endArray("record");
    });
    EXPECT_EQ(text, "<root><none count=\"0\" /><some count=\"2\"><_0>1</_0><_1>2</_1></some><record /></root>");

    auto r = readerOf("<plain><_0>5</_0></plain><short count=\"3\"><_0>1</_0></short>");
    std::vector<std::int32_t> values = {7};
    serializeIntArray(*r, "plain", values);  // no "count": no elements
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(engineError([&] { serializeIntArray(*r, "short", values); }), "Could not go in section _1");
}

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    void serialize(FSerializer& s) {
        serializeInt(s, "x", x);
        serializeInt(s, "y", y);
    }
};

TEST(FXmlSerializer, CursorWalksRecordsInBothDirections) {
    std::vector<Point> points = {{1, 2}, {3, 4}};
    const std::string text = write([&](FXmlSerializer& w) {
        std::int32_t count = static_cast<std::int32_t>(points.size());
        w.beginArray("points", count);
        ArrayElementCursor cursor(w);
        for (Point& p : points) cursor.writeRecord(p);
        w.endArray("points");
    });
    EXPECT_EQ(text, "<root><points count=\"2\"><_0><x>1</x><y>2</y></_0><_1><x>3</x><y>4</y></_1></points></root>");

    auto r = reader(text);
    std::int32_t count = 0;
    r->beginArray("points", count);
    ASSERT_EQ(count, 2);
    ArrayElementCursor cursor(*r);
    Point ignored{9, 9};
    cursor.writeRecord(ignored);  // does nothing on a reader, not even advance
    std::int32_t ignoredInt = 9;
    cursor.write(ignoredInt);
    Point a, b;
    cursor.readRecord(a);
    cursor.readRecord(b);
    r->endArray("points");
    EXPECT_EQ(ignored.x, 9);
    EXPECT_EQ(ignoredInt, 9);
    EXPECT_EQ(a.x * 10 + a.y, 12);
    EXPECT_EQ(b.x * 10 + b.y, 34);
}

TEST(FXmlSerializer, SameKeyTwiceKeepsEachSectionsValues) {
    const std::string text = write([](FXmlSerializer& w) {
        for (std::int32_t v : {1, 2}) {
            std::int32_t count = -1;
            w.beginArray("entry", count);
            w.writeInt("v", v);
            w.endArray("entry");
        }
    });
    EXPECT_EQ(text, "<root><entry><v>1</v></entry><entry><v>2</v></entry></root>");
    std::int32_t count = 0, v = 0;
    auto r = reader(text);
    r->beginArray("entry", count);
    r->readInt("v", v);
    EXPECT_EQ(v, 1);  // reading finds the first
}

TEST(FXmlSerializer, MalformedDocumentsFailTheReadAndAreLogged) {
    const char* cases[] = {"",
                           "<root><a>1</a>",
                           "<root><a>1</b></root>",
                           "<root><a x=\"1></a></root>",
                           "\x01\x02garbage",
                           "<other><a>1</a></other>",
                           "<root><a>&#xZZ;</a></root"};
    for (const char* text : cases) {
        LogCapture log;
        EXPECT_FALSE(reader(text)) << text;
        EXPECT_EQ(log.lines.size(), 1u) << text;
    }
    LogCapture log;
    EXPECT_FALSE(FXmlSerializer::createReader(nullptr));
}

// The parser would take a call per level of nesting, and the square of an element's attributes
// in time: such documents are refused before it sees them, as a document that does not parse.
TEST(FXmlSerializer, DocumentsDeeperOrWiderThanAnyTheGameReadsAreRefusedUnparsed) {
    const auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += i == 0 ? "<root>" : "<a>";
        for (int i = levels - 1; i >= 0; --i) text += i == 0 ? "</root>" : "</a>";
        return text;
    };
    const auto wide = [](int attributes) {
        std::string text = "<root";
        for (int i = 0; i < attributes; ++i) text += " a" + std::to_string(i) + "=\"1\"";
        return text + "/>";
    };
    struct Case {
        std::string text;
        const char* refusal;  // what the log line says, null for a document that reads
    };
    const Case cases[] = {
        {nested(100000), "its elements nest deeper than 256"},
        {nested(257), "its elements nest deeper than 256"},
        {nested(256), nullptr},
        {wide(100000), "an element has more attributes than 64"},
        {wide(65), "an element has more attributes than 64"},
        {wide(64), nullptr},
    };
    for (const Case& c : cases) {
        LogCapture log;
        auto r = reader(c.text);
        EXPECT_EQ(!r, c.refusal != nullptr) << c.text.size();
        if (!c.refusal) continue;
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(std::string("the stream does not parse: ") + c.refusal), std::string::npos)
            << log.lines[0];
    }
}

// A large section is searched through an index of its children (which reads a long list in one
// pass, WorldRecords.AListAsLongAsTheCapReadsInOnePass): each name still finds its first element.
TEST(FXmlSerializer, LargeSectionsFindTheFirstElementOfEachName) {
    std::string list = "<list count=\"40\">";
    for (int i = 0; i < 40; ++i)
        list += "<_" + std::to_string(i) + ">" + std::to_string(i) + "</_" + std::to_string(i) + ">";
    list += "<_39>99</_39><_7>99</_7></list>";
    auto r = readerOf(list);
    std::vector<std::int32_t> values;
    serializeIntArray(*r, "list", values);
    ASSERT_EQ(values.size(), 40u);
    for (std::int32_t i = 0; i < 40; ++i) EXPECT_EQ(values[static_cast<std::size_t>(i)], i);
    std::int32_t count = 0, value = 0;
    r->beginArray("list", count);
    r->readIntDef("_40", value, -1);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(engineError([&] { r->readInt("_41", value); }), "Could not go in section _41");
}

// A reader that goes on past missing elements stops an array at the first it lacks, whatever
// count the data announces.
TEST(FXmlSerializer, ATolerantReaderStopsAnArrayAtItsFirstMissingElement) {
    auto r = readerOf("<a count=\"2147483647\"><_0>7</_0><_1>8</_1></a>");
    r->tolerateMissing();
    std::vector<std::int32_t> values;
    serializeIntArray(*r, "a", values);
    EXPECT_EQ(values, (std::vector<std::int32_t>{7, 8}));
    EXPECT_FALSE(r->m_complete);
}

TEST(FXmlSerializer, OptionsKeepTheFirstValueOfAKey) {
    FXmlSerializer w(nullptr);
    std::int32_t first = 1, second = 2;
    EXPECT_EQ(w.getOption(5), nullptr);
    w.setOption(5, &first);
    w.setOption(5, &second);
    EXPECT_EQ(w.getOption(5), &first);
}

}  // namespace
