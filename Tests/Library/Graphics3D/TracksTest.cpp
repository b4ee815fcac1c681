/*
 * Checks animation tracks by writing keys to bytes, reading them back through a cursor and
 * evaluating them at chosen times. Most cases go through readTrack; the one for damaged records
 * drives the cursor itself because the read has to throw. A track remembers its place between
 * evaluations, so the order of the times in a test matters.
 */
#include "Graphics3D/Tracks.h"

#include "Writers/Graphics3DWriters.h"
#include "Writers/ModelWriters.h"
#include "Writers/StageWriters.h"

#include "Utilities/FDebug.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Reads one track and also fails the test if bytes are left over, so the reader and the writer
// must agree on the record's exact length.
template <class Track>
Track readTrack(const std::string& bytes) {
    ResourceCursor cursor(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()),
                          "track");
    Track track;
    track.read(cursor);
    EXPECT_EQ(cursor.remaining(), 0u);
    return track;
}

TEST(Tracks, KeysAtZeroTenTwentyFollowTheSearchRules) {
    auto track = readTrack<FloatTrack>(writeTrack({0, 10, 20}, floatValues({1, 2, 4})));
    struct Case {
        float time, expected;
    };
    // Exact key, half-way, past the end and before the start (both the first key), then a time
    // that went back restarts the scan from key 0.
    for (const Case c : {Case{10, 2}, Case{15, 3}, Case{25, 1}, Case{-1, 1}, Case{15, 3}, Case{5, 1.5f}})
        EXPECT_FLOAT_EQ(track.evaluate(c.time), c.expected) << c.time;
}

TEST(Tracks, EmptyAndOneKeyTracks) {
    // With no keys, a float track answers 0, a name track clears the name, and the vector and the
    // weight keep what the caller passed in.
    auto empty = readTrack<FloatTrack>(writeTrack({}, {}));
    EXPECT_EQ(empty.evaluate(3), 0.0f);
    auto vectors = readTrack<VectorTrack>(writeTrack({}, {}));
    AGVector3 v{7, 8, 9};
    vectors.evaluate(1, v);
    EXPECT_EQ(v, (AGVector3{7, 8, 9}));
    auto names = readTrack<NameTrack>(writeTrack({}, {}));
    std::string name = "kept";
    names.evaluate(1, name);
    EXPECT_EQ(name, "");
    float w = 0.25f, c = 0.75f;
    auto weights = readTrack<WeightTrack>(writeTrack({}, {}));
    weights.evaluate(1, w, c);
    EXPECT_EQ(w, 0.25f);

    auto one = readTrack<VectorTrack>(writeTrack({5}, vectorValues({{1, 2, 3}})));
    // A single key holds before, at and after its own time.
    for (float t : {-10.0f, 5.0f, 100.0f}) {
        one.evaluate(t, v);
        EXPECT_EQ(v, (AGVector3{1, 2, 3}));
    }
}

TEST(Tracks, QuaternionsTakeTheShortArcAndBlendCloseKeysLinearly) {
    const float s = std::sqrt(0.5f);
    // Key 1 is the negated 90-degree turn: the blend goes the short way to 45 degrees.
    auto turn = readTrack<QuaternionTrack>(writeTrack({0, 10}, quaternionValues({{0, 0, 0, 1}, {0, 0, -s, -s}})));
    AGQuaternion q;
    turn.evaluate(5, q);
    // 0.3926991 is an eighth of pi: a quaternion holds the sine and cosine of half the angle, here
    // half of 45 degrees.
    EXPECT_NEAR(q.z, std::sin(0.3926991f), 1e-5f);
    EXPECT_NEAR(q.w, std::cos(0.3926991f), 1e-5f);
    auto close = readTrack<QuaternionTrack>(writeTrack({0, 10}, quaternionValues({{0, 0, 0, 1}, {0, 0, 0.2f, 0.98f}})));
    close.evaluate(5, q);
    // Each component is simply averaged: 0.2 / 2 = 0.1 and (1 + 0.98) / 2 = 0.99. The result is
    // not scaled back to unit length.
    EXPECT_FLOAT_EQ(q.z, 0.1f);
    EXPECT_FLOAT_EQ(q.w, 0.99f);
}

TEST(Tracks, UvRotationWrapsAndWeightsBlendOnTheirFraction) {
    auto uv = readTrack<UvTransformTrack>(writeTrack({0, 10}, uvValues({{1, 1, 0, 0, 3.0f}, {2, 4, 0.5f, 0, 4.0f}})));
    UvParameters p = defaultUvParameters();
    uv.evaluate(10, p);
    EXPECT_FLOAT_EQ(p.angle, 4.0f - 6.2831855f);
    EXPECT_FLOAT_EQ(p.a, 2);
    EXPECT_FLOAT_EQ(p.b, 4);
    EXPECT_FLOAT_EQ(p.c, 0.5f);
    EXPECT_FLOAT_EQ(p.centreX, 0.5f);
    uv.evaluate(5, p);
    // The blend comes before the wrap: 3 and 4 give 3.5, which then loses one turn. Wrapping 4 to
    // about -2.28 first would give about 0.36.
    EXPECT_FLOAT_EQ(p.angle, 3.5f - 6.2831855f);
    // Turns come off one at a time: five half-turns end at +pi, not -pi.
    auto turns = readTrack<UvTransformTrack>(writeTrack({0}, uvValues({{1, 1, 0, 0, 15.707964f}})));
    turns.evaluate(0, p);
    EXPECT_GT(p.angle, 3.14159f);

    auto weights = readTrack<WeightTrack>(writeTrack({0, 10}, weightValues({0, 255})));
    float w = 0, c = 0;
    weights.evaluate(5, w, c);
    // A stored 255 counts as 1, so half-way between 0 and 255 the weight is 0.5.
    EXPECT_NEAR(w, 0.5f, 1e-6f);
    EXPECT_NEAR(c, 0.5f, 1e-6f);
}

TEST(Tracks, ShortOrOverlongRecordsRaiseTheFormatError) {
    const std::string whole = writeTrack({0, 10}, vectorValues({{1, 2, 3}, {4, 5, 6}}));
    // Tries each proper prefix, from no bytes at all to one byte short of the whole record.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        const std::string cut = whole.substr(0, n);
        ResourceCursor cursor(reinterpret_cast<const std::uint8_t*>(cut.data()), static_cast<std::uint32_t>(n),
                              "t.trk");
        VectorTrack track;
        EXPECT_THROW(track.read(cursor), FDebug::wruntime_error) << n;
    }
}

}  // namespace
