#include "Graph/FConvexPolygon.h"

#include <algorithm>
#include <cmath>

namespace {

// Working vertex list of the hull: the input (a full set plus one probe point) and the two
// repeated end points the chains add.
constexpr int k_chainCapacity = FPolygonPoints::k_capacity + 3;

struct Chain {
    FPointF v[k_chainCapacity];
    int n = 0;

    void add(const FPointF& p) { v[n++] = p; }
    void remove(int index) {
        std::copy(v + index + 1, v + n, v + index);
        --n;
    }
};

// Shell sort, gaps 21, 7, 3, 1, ascending by pointLess.
void sortPoints(FPointF* p, int n) {
    for (const int gap : {21, 7, 3, 1})
        for (int i = gap; i < n; ++i) {
            const FPointF t = p[i];
            int j = i;
            for (; j >= gap && pointLess(t, p[j - gap]); j -= gap) p[j] = p[j - gap];
            p[j] = t;
        }
}

// The convex hull of n points (3 <= n <= k_capacity + 1) into out. Two chains between the first
// and the last point in sorted order: first those on the negative side of the line A-B, then back
// from B to A over the others; each chain drops the points that do not turn outward.
void convexHull(const FPointF* input, int n, Chain& out) {
    FPointF s[k_chainCapacity];
    std::copy(input, input + n, s);
    sortPoints(s, n);
    const FPointF a = s[0];
    const FPointF b = s[n - 1];
    const auto side = [&](const FPointF& p) { return (p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x); };

    out.n = 0;
    out.add(a);
    for (int i = 1; i < n - 1; ++i)
        if (side(s[i]) < 0.0f) out.add(s[i]);
    out.add(b);
    for (int i = 3; i <= out.n; ++i) {
        while (i >= 3) {
            const FPointF& x = out.v[i - 3];
            const FPointF& y = out.v[i - 2];
            const FPointF& z = out.v[i - 1];
            if ((z.y - x.y) * (y.x - x.x) - (y.y - x.y) * (z.x - x.x) < 0.0f) break;
            out.remove(i - 2);
            --i;
        }
    }

    const int k = out.n;
    out.add(b);
    for (int i = n - 2; i >= 1; --i)
        if (side(s[i]) >= 0.0f) out.add(s[i]);
    out.add(a);
    // From the end backward, z the index of the newest kept point; after a removal the kept
    // point is tested again against its successor, as the first chain does (testing it against
    // its new predecessors instead leaves dents: the hull would not always be convex).
    for (int z = out.n - 1; z - 2 >= k;) {
        const FPointF& x = out.v[z - 2];
        const FPointF& y = out.v[z - 1];
        const FPointF& w = out.v[z];
        if ((x.y - w.y) * (y.x - w.x) - (y.y - w.y) * (x.x - w.x) <= 0.0f) {
            out.remove(z - 1);
            z = std::min(z, out.n - 1);
        } else {
            --z;
        }
    }
    out.remove(k);  // B, repeated
    out.remove(out.n - 1);  // A, repeated
}

// Same vertices in any starting order: the sorted lists agree exactly.
bool samePoints(const FPointF* a, const FPointF* b, int n) {
    FPointF sa[k_chainCapacity];
    FPointF sb[k_chainCapacity];
    std::copy(a, a + n, sa);
    std::copy(b, b + n, sb);
    sortPoints(sa, n);
    sortPoints(sb, n);
    return std::equal(sa, sa + n, sb);
}

// Adds where the segment s0->s1 crosses the edge e0->e1, when both are proper segments that are
// not (nearly) parallel and the crossing lies on both.
void addCrossing(const FPointF& e0, const FPointF& e1, const FPointF& s0, const FPointF& s1, FPolygonPoints& out) {
    if (s0 == s1 || e0 == e1) return;
    const float a = e0.y - e1.y;
    const float b = e0.x - e1.x;
    const float dx = s0.x - s1.x;
    const float dy = s0.y - s1.y;
    const float det = dx * a - b * dy;
    if (std::fabs(det) < 0.001f) return;
    const float f = s1.y * s0.x - s1.x * s0.y;
    const float g = e1.y * e0.x - e0.y * e1.x;
    const FPointF p{(b * f - dx * g) / det, (a * f - dy * g) / det};
    const auto along = [&p](const FPointF& from, const FPointF& to) {
        return std::fabs(to.y - from.y) < std::fabs(to.x - from.x) ? (p.x - from.x) / (to.x - from.x)
                                                                   : (p.y - from.y) / (to.y - from.y);
    };
    const float t = along(s0, s1);
    const float u = along(e0, e1);
    if (t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f) out.add(p);
}

void addCrossings(const FPointF& s0, const FPointF& s1, const FConvexPolygon& polygon, FPolygonPoints& out) {
    const int n = polygon.count();
    for (int i = 0; i < n; ++i) addCrossing(polygon[i], polygon[(i + 1) % n], s0, s1, out);
}

// The points of `tested` inside `other`, and where the edges of `tested` cross those of `other`.
void collectIntersection(const FConvexPolygon& tested, const FConvexPolygon& other, FPolygonPoints& out) {
    const int n = tested.count();
    bool prevInside = containsPoint(tested[n - 1], other);
    for (int i = 0; i < n; ++i) {
        const FPointF& prev = tested[(i + n - 1) % n];
        const FPointF& cur = tested[i];
        const bool curInside = containsPoint(cur, other);
        if (!curInside || !prevInside) addCrossings(prev, cur, other, out);
        if (curInside) out.add(cur);
        prevInside = curInside;
    }
}

}  // namespace

bool FPolygonPoints::add(const FPointF& p) {
    if (m_count >= k_capacity) return false;
    if (m_count > 0 && pointLess(p, m_points[m_count - 1])) m_sorted = false;
    m_points[m_count++] = p;
    return true;
}

void FPolygonPoints::appendCorner(const FPointF& p) {
    if (m_count >= k_capacity) return;
    m_sorted = false;
    m_points[m_count++] = p;
}

void FPolygonPoints::remove(int index) {
    if (index < 0 || index >= m_count) return;
    std::copy(m_points + index + 1, m_points + m_count, m_points + index);
    --m_count;
}

void FPolygonPoints::sort() {
    if (m_sorted) return;
    sortPoints(m_points, m_count);
    m_sorted = true;
}

FConvexPolygon::FConvexPolygon(const FRect& rect)
    : FConvexPolygon(FRectF{static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right),
                            static_cast<float>(rect.bottom)}) {}

void FConvexPolygon::setRect(const FRectF& rect) {
    m_points.clear();
    m_bounds = rect;
    m_isRect = rect.right - rect.left != 0.0f && rect.bottom - rect.top != 0.0f;
    if (!m_isRect) return;
    m_points.appendCorner({rect.left, rect.top});
    m_points.appendCorner({rect.left, rect.bottom});
    m_points.appendCorner({rect.right, rect.bottom});
    m_points.appendCorner({rect.right, rect.top});
}

void FConvexPolygon::clear() {
    m_points.clear();
    m_isRect = false;
    m_bounds = {};
}

FConvexPolygon FConvexPolygon::fromPoints(const FPointF& p0, const FPointF& p1, const FPointF& p2, const FPointF& p3) {
    FConvexPolygon polygon;
    for (const FPointF& p : {p0, p1, p2, p3}) polygon.m_points.add(p);
    polygon.detectRect();
    return polygon;
}

FConvexPolygon FConvexPolygon::hullOf(const FPolygonPoints& points) {
    FConvexPolygon polygon;
    if (points.count() <= 2) return polygon;
    Chain hull;
    convexHull(points.begin(), points.count(), hull);
    for (int i = 0; i < hull.n; ++i) polygon.m_points.add(hull.v[i]);
    polygon.detectRect();
    return polygon;
}

void FConvexPolygon::detectRect() {
    m_isRect = false;
    if (count() != 4) return;
    const FPointF& p0 = m_points[0];
    const FPointF& p1 = m_points[1];
    const FPointF& p2 = m_points[2];
    const FPointF& p3 = m_points[3];
    if ((p1.x == p0.x && p3.x == p2.x && p2.y == p1.y && p0.y == p3.y) ||
        (p1.y == p0.y && p2.y == p3.y && p1.x == p2.x && p0.x == p3.x)) {
        m_isRect = true;
        m_bounds = {std::min({p0.x, p1.x, p2.x, p3.x}), std::min({p0.y, p1.y, p2.y, p3.y}),
                    std::max({p0.x, p1.x, p2.x, p3.x}), std::max({p0.y, p1.y, p2.y, p3.y})};
    }
}

bool containsPoint(const FPointF& point, const FConvexPolygon& polygon) {
    if (polygon.isRect()) {
        const FRectF& r = polygon.bounds();
        return r.left <= point.x && point.x < r.right && r.top <= point.y && point.y < r.bottom;
    }
    const int n = polygon.count();
    if (n < 3) return false;  // no area to be inside of
    FPointF probe[FPolygonPoints::k_capacity + 1];
    std::copy(polygon.points().begin(), polygon.points().end(), probe);
    probe[n] = point;
    Chain hull;
    convexHull(probe, n + 1, hull);
    return hull.n == n && samePoints(hull.v, polygon.points().begin(), n);
}

bool equalPolygons(const FConvexPolygon& a, const FConvexPolygon& b) {
    if (a.isRect() && b.isRect()) return equalRects(a.bounds(), b.bounds());
    return a.count() == b.count() && samePoints(a.points().begin(), b.points().begin(), a.count());
}

void intersectPolygons(const FConvexPolygon& a, const FConvexPolygon& b, FConvexPolygon& out) {
    if (a.isRect() && b.isRect()) {
        out.setRect(intersectRects(b.bounds(), a.bounds()));
        return;
    }
    if (a.count() > 2 && b.count() > 2) {
        FPolygonPoints corners;
        collectIntersection(b, a, corners);
        collectIntersection(a, b, corners);
        if (corners.count() > 2) {
            out = FConvexPolygon::hullOf(corners);
            return;
        }
    }
    out.clear();
}

FRectF intersectRects(const FRectF& r, const FRectF& s) {
    FRectF o{std::max(r.left, s.left), std::max(r.top, s.top), std::min(r.right, s.right),
             std::min(r.bottom, s.bottom)};
    if (o.right < o.left) o.right = o.left;
    if (o.bottom < o.top) o.bottom = o.top;
    return o;
}
