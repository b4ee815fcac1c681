#include "Graph/FConvexPolygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

FPolygonPoints pointSet(std::initializer_list<FPointF> points) {
    FPolygonPoints set;
    for (const FPointF& p : points) set.add(p);
    return set;
}

FConvexPolygon hull(std::initializer_list<FPointF> points) { return FConvexPolygon::hullOf(pointSet(points)); }

std::vector<FPointF> vertices(const FConvexPolygon& polygon) {
    return {polygon.points().begin(), polygon.points().end()};
}

double area(const FConvexPolygon& polygon) {
    double twice = 0.0;
    for (int i = 0; i < polygon.count(); ++i) {
        const FPointF& a = polygon[i];
        const FPointF& b = polygon[(i + 1) % polygon.count()];
        twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return std::fabs(twice) / 2.0;
}

// Every turn of the vertex cycle goes the same way (collinear turns count as not convex).
bool isStrictlyConvex(const FConvexPolygon& polygon) {
    const int n = polygon.count();
    int sign = 0;
    for (int i = 0; i < n; ++i) {
        const FPointF& a = polygon[i];
        const FPointF& b = polygon[(i + 1) % n];
        const FPointF& c = polygon[(i + 2) % n];
        const double cross =
            (static_cast<double>(b.x) - a.x) * (c.y - b.y) - (static_cast<double>(b.y) - a.y) * (c.x - b.x);
        const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (s == 0 || (sign != 0 && s != sign)) return false;
        sign = s;
    }
    return true;
}

TEST(FConvexPolygon, RectangleBuildersGiveFourCornersOrNothing) {
    const FConvexPolygon rect(FRect{10, 20, 110, 70});
    EXPECT_TRUE(rect.isRect());
    EXPECT_EQ(rect.bounds(), (FRectF{10, 20, 110, 70}));
    EXPECT_EQ(vertices(rect), (std::vector<FPointF>{{10, 20}, {10, 70}, {110, 70}, {110, 20}}));

    for (const FRect& flat : {FRect{10, 10, 10, 50}, FRect{10, 10, 50, 10}}) {
        const FConvexPolygon empty(flat);
        EXPECT_EQ(empty.count(), 0);
        EXPECT_FALSE(empty.isRect());
    }

    FConvexPolygon reset(FRect{0, 0, 5, 5});
    reset.setRect({1.5f, 2.5f, 1.5f, 9.0f});
    EXPECT_EQ(reset.count(), 0);
    EXPECT_FALSE(reset.isRect());
}

TEST(FConvexPolygon, FourPointsAreFlaggedAsRectangleOnlyWhenAxisAligned) {
    const FConvexPolygon upright = FConvexPolygon::fromPoints({0, 0}, {0, 10}, {20, 10}, {20, 0});
    EXPECT_TRUE(upright.isRect());
    EXPECT_EQ(upright.bounds(), (FRectF{0, 0, 20, 10}));
    const FConvexPolygon sideways = FConvexPolygon::fromPoints({20, 10}, {0, 10}, {0, 0}, {20, 0});
    EXPECT_TRUE(sideways.isRect());
    EXPECT_EQ(sideways.bounds(), (FRectF{0, 0, 20, 10}));
    EXPECT_FALSE(FConvexPolygon::fromPoints({5, 0}, {0, 5}, {5, 10}, {10, 5}).isRect());
}

TEST(FConvexPolygon, HullDropsCollinearAndRepeatedPoints) {
    const FConvexPolygon triangle = hull({{0, 0}, {5, 5}, {10, 10}, {0, 10}});
    EXPECT_EQ(vertices(triangle), (std::vector<FPointF>{{0, 0}, {0, 10}, {10, 10}}));

    const FConvexPolygon square = hull({{10, 10}, {0, 0}, {10, 0}, {0, 10}, {10, 10}, {5, 0}, {5, 5}});
    EXPECT_EQ(vertices(square), (std::vector<FPointF>{{0, 0}, {0, 10}, {10, 10}, {10, 0}}));
    EXPECT_TRUE(square.isRect());
    EXPECT_EQ(square.bounds(), (FRectF{0, 0, 10, 10}));

    EXPECT_LT(hull({{0, 0}, {1, 1}, {2, 2}, {3, 3}}).count(), 3);  // a line has no area
    EXPECT_LT(hull({{4, 4}, {4, 4}, {4, 4}}).count(), 3);
    EXPECT_EQ(hull({{0, 0}, {1, 1}}).count(), 0);
}

TEST(FConvexPolygon, HullOfScatteredPointsIsConvexAndHoldsThemAll) {
    // Dropping (42, -28) late in the second chain must bring (31, -4) up for another test.
    const FConvexPolygon dented =
        hull({{22, -4}, {16, -12}, {-23, -47}, {15, -2}, {43, -41}, {42, -28}, {-13, -8}, {24, 3}, {42, 35}, {31, -4}});
    EXPECT_EQ(vertices(dented), (std::vector<FPointF>{{-23, -47}, {-13, -8}, {42, 35}, {43, -41}}));

    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> coordinate(-50, 50);
    for (int round = 0; round < 200; ++round) {
        FPolygonPoints cloud;
        const int n = 3 + round % 38;
        for (int i = 0; i < n; ++i)
            cloud.add({static_cast<float>(coordinate(random)), static_cast<float>(coordinate(random))});
        const FConvexPolygon h = FConvexPolygon::hullOf(cloud);
        if (h.count() < 3) continue;  // all on one line
        SCOPED_TRACE(round);
        EXPECT_TRUE(isStrictlyConvex(h));
        EXPECT_FALSE(pointLess(h[1], h[0]));  // starts at the first point in order
        for (const FPointF& p : cloud) EXPECT_TRUE(containsPoint(p, h)) << p.x << "," << p.y;
    }
}

TEST(FConvexPolygon, ContainsPoint) {
    const FConvexPolygon rect(FRect{0, 0, 10, 10});
    const FConvexPolygon diamond = hull({{5, 0}, {10, 5}, {5, 10}, {0, 5}});
    const FConvexPolygon none;
    struct Case {
        const char* name;
        const FConvexPolygon& polygon;
        FPointF point;
        bool inside;
    } cases[] = {
        {"rect interior", rect, {5, 5}, true},
        {"rect top-left corner", rect, {0, 0}, true},
        {"rect left edge", rect, {0, 9.5f}, true},
        {"rect right edge", rect, {10, 5}, false},
        {"rect bottom edge", rect, {5, 10}, false},
        {"diamond interior", diamond, {5, 5}, true},
        {"diamond vertex", diamond, {10, 5}, true},
        {"diamond edge midpoint", diamond, {7.5f, 2.5f}, true},
        {"diamond outside near a vertex", diamond, {1, 1}, false},
        {"diamond far outside", diamond, {50, -50}, false},
        {"empty polygon", none, {0, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(containsPoint(c.point, c.polygon), c.inside) << c.name;
}

TEST(FConvexPolygon, ContainsPointOnAFullPolygon) {
    FPolygonPoints circle;
    for (int i = 0; i < FPolygonPoints::k_capacity; ++i) {
        const double a = i * 2.0 * 3.14159265358979 / FPolygonPoints::k_capacity;
        circle.add({static_cast<float>(100 * std::cos(a)), static_cast<float>(100 * std::sin(a))});
    }
    const FConvexPolygon full = FConvexPolygon::hullOf(circle);
    ASSERT_EQ(full.count(), FPolygonPoints::k_capacity);
    EXPECT_TRUE(containsPoint({0, 0}, full));
    EXPECT_FALSE(containsPoint({500, 500}, full));
}

TEST(FConvexPolygon, EqualityIgnoresTheStartingVertex) {
    const FConvexPolygon a = FConvexPolygon::fromPoints({5, 0}, {0, 5}, {5, 10}, {10, 5});
    const FConvexPolygon b = FConvexPolygon::fromPoints({5, 10}, {10, 5}, {5, 0}, {0, 5});
    EXPECT_TRUE(equalPolygons(a, b));
    EXPECT_FALSE(equalPolygons(a, hull({{5, 0}, {0, 5}, {5, 10}})));
    EXPECT_FALSE(equalPolygons(a, FConvexPolygon::fromPoints({5, 0}, {0, 5}, {5, 10}, {10, 6})));
    EXPECT_TRUE(equalPolygons(FConvexPolygon(FRect{0, 0, 4, 4}), FConvexPolygon(FRectF{0, 0, 4, 4})));
    EXPECT_TRUE(equalPolygons(FConvexPolygon(), FConvexPolygon()));
}

TEST(FConvexPolygon, PointSetHoldsAtMostFortyPoints) {
    FPolygonPoints set;
    for (int i = 0; i < FPolygonPoints::k_capacity; ++i) EXPECT_TRUE(set.add({static_cast<float>(i), 0}));
    EXPECT_FALSE(set.add({99, 99}));
    EXPECT_EQ(set.count(), FPolygonPoints::k_capacity);
    EXPECT_EQ(set[FPolygonPoints::k_capacity - 1], (FPointF{39, 0}));
}

TEST(FConvexPolygon, PointSetTracksWhetherItIsSorted) {
    FPolygonPoints set = pointSet({{0, 0}, {5, 0}, {1, 1}});
    EXPECT_TRUE(set.isSorted());
    set.add({0, 1});
    EXPECT_FALSE(set.isSorted());
    set.sort();
    EXPECT_TRUE(set.isSorted());
    EXPECT_EQ(std::vector<FPointF>(set.begin(), set.end()), (std::vector<FPointF>{{0, 0}, {5, 0}, {0, 1}, {1, 1}}));
}

TEST(FConvexPolygon, IntersectRectsNeverGoesNegative) {
    EXPECT_EQ(intersectRects({0, 0, 10, 10}, {5, 5, 20, 20}), (FRectF{5, 5, 10, 10}));
    EXPECT_EQ(intersectRects({0, 0, 10, 10}, {20, 30, 40, 50}), (FRectF{20, 30, 20, 30}));
}

TEST(FConvexPolygon, Intersection) {
    const FConvexPolygon square(FRect{0, 0, 10, 10});
    const FConvexPolygon diamond = hull({{5, -1}, {11, 5}, {5, 11}, {-1, 5}});
    const FConvexPolygon bigDiamond = hull({{5, -20}, {30, 5}, {5, 30}, {-20, 5}});
    const FConvexPolygon smallDiamond = hull({{5, 3}, {7, 5}, {5, 7}, {3, 5}});
    const FConvexPolygon triangleAbove = hull({{0, 0}, {10, 0}, {5, -5}});  // shares the top edge
    const FConvexPolygon triangleAtCorner = hull({{10, 10}, {20, 10}, {15, 20}});  // touches one corner
    const FConvexPolygon farTriangle = hull({{100, 100}, {110, 100}, {105, 110}});
    const FConvexPolygon line = hull({{0, 0}, {5, 5}, {10, 10}});
    struct Case {
        const char* name;
        FConvexPolygon a;
        FConvexPolygon b;
        int vertices;  // -1: fewer than three
        double area;
    } cases[] = {
        {"overlapping rectangles", square, FConvexPolygon(FRect{5, -5, 15, 5}), 4, 25},
        {"disjoint rectangles", square, FConvexPolygon(FRect{20, 0, 30, 10}), -1, 0},
        {"rectangles sharing an edge", square, FConvexPolygon(FRect{10, 0, 20, 10}), -1, 0},
        {"zero-width rectangle", FConvexPolygon(FRect{5, 0, 5, 10}), square, -1, 0},
        {"square and diamond cut the corners", square, diamond, 8, 68},
        {"diamond and square, other order", diamond, square, 8, 68},
        {"square inside a diamond", bigDiamond, square, 4, 100},
        {"diamond inside a square", square, smallDiamond, 4, 8},
        {"triangle sharing an edge", square, triangleAbove, -1, 0},
        {"triangle touching a corner", square, triangleAtCorner, -1, 0},
        {"far apart", diamond, farTriangle, -1, 0},
        {"collinear points", square, line, -1, 0},
        {"empty", FConvexPolygon(), square, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FConvexPolygon out = FConvexPolygon(FRect{1, 1, 2, 2});
        intersectPolygons(c.a, c.b, out);
        if (c.vertices < 0) {
            EXPECT_LT(out.count(), 3);
            EXPECT_FALSE(out.isRect());
            continue;
        }
        EXPECT_EQ(out.count(), c.vertices);
        EXPECT_NEAR(area(out), c.area, 1e-3);
        EXPECT_TRUE(isStrictlyConvex(out));
    }
}

TEST(FConvexPolygon, IntersectionOfAPolygonWithItselfIsItself) {
    const FConvexPolygon diamond = hull({{5, -1}, {11, 5}, {5, 11}, {-1, 5}});
    FConvexPolygon out = diamond;
    intersectPolygons(out, diamond, out);  // the result may overwrite an input
    EXPECT_TRUE(equalPolygons(out, diamond));
}

TEST(FConvexPolygon, InnerPolygonIsReturnedUnchanged) {
    const FConvexPolygon outer = hull({{5, -20}, {30, 5}, {5, 30}, {-20, 5}});
    const FConvexPolygon inner = hull({{5, 3}, {7, 5}, {5, 7}, {3, 5}});
    FConvexPolygon out;
    intersectPolygons(outer, inner, out);
    EXPECT_TRUE(equalPolygons(out, inner));
    EXPECT_EQ(out[0], (FPointF{5, 3}));
}

}  // namespace
