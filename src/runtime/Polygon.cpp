#include "runtime/Polygon.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>

bool SplitPolygons(const std::vector<TPoint>& points, TPolygonList& out)
{
    out.clear();
    bool valid = true;
    bool open = false; // the last polygon of out still takes points
    auto closeCurrent = [&]() {
        if (open && (out.back().size() == 1 || out.back().size() == 2))
            valid = false;
        open = false;
    };
    for (const TPoint& point : points) {
        if (point == kPolygonDivider) {
            closeCurrent();
            continue;
        }
        if (!open) {
            out.emplace_back();
            open = true;
        }
        out.back().push_back(point);
    }
    closeCurrent();
    return valid;
}

TRect BoundingBox(const TPolygonList& polygons)
{
    const TPoint* first = nullptr;
    for (const TPolygon& polygon : polygons) {
        if (!polygon.empty()) {
            first = &polygon.front();
            break;
        }
    }
    if (!first)
        return TRect();
    int32_t minX = first->x, maxX = first->x, minY = first->y, maxY = first->y;
    for (const TPolygon& polygon : polygons) {
        for (const TPoint& point : polygon) {
            if (point.x < minX)
                minX = point.x;
            else if (point.x > maxX)
                maxX = point.x;
            if (point.y < minY)
                minY = point.y;
            else if (point.y > maxY)
                maxY = point.y;
        }
    }
    // Coordinates from a game file may span more than the int range.
    auto extent = [](int32_t low, int32_t high) {
        return static_cast<int32_t>(std::min<int64_t>(int64_t(high) - low + 1, INT32_MAX));
    };
    return TRect(minX, minY, extent(minX, maxX), extent(minY, maxY));
}

namespace {

// Where the crossings of the horizontal line through the point lie: counted against
// the point's x instead of stored and sorted. Walking sorted crossings in pairs, the
// point is inside exactly when an odd number lie left of it, none on it, and one lies
// right of it (a point on a crossing is outside).
class TCrossings {
public:
    explicit TCrossings(double x) : m_X(x) {}
    void Add(double x)
    {
        if (x < m_X)
            ++m_Left;
        else if (x > m_X)
            ++m_Right;
        else
            ++m_On;
    }
    bool Inside() const { return m_Left % 2 == 1 && m_On == 0 && m_Right > 0; }

private:
    double m_X;
    size_t m_Left = 0;
    size_t m_On = 0;
    size_t m_Right = 0;
};

} // namespace

bool InsideBox(const TRect& box, TPoint point)
{
    return point.x >= box.x && int64_t(point.x) <= int64_t(box.x) + box.width - 1 && point.y >= box.y &&
        int64_t(point.y) <= int64_t(box.y) + box.height - 1;
}

bool PointInPolygon(TPoint point, const TPolygon& polygon)
{
    const size_t count = polygon.size();
    if (count < 3)
        return false;
    TCrossings crossings(point.x);
    const int32_t py = point.y;
    // Each edge ends at v and starts at the point before it (the closing edge first).
    const TPoint* u = &polygon.back();
    for (size_t vi = 0; vi < count; u = &polygon[vi], ++vi) {
        const TPoint& v = polygon[vi];
        // Most edges lie wholly above or below the line: comparisons alone end them.
        if ((u->y < py && v.y < py) || (u->y > py && v.y > py))
            continue;
        if (u->y == v.y) {
            crossings.Add(u->x); // on the line, since it is not above or below it
            continue;
        }
        // The edge counts when the line lies in (u.y, v.y], in the edge's direction.
        if (u->y == py)
            continue;
        if (v.y != py) {
            // Differences in 64 bits, the crossing in double (the same answers as single
            // precision for screen coordinates, no overflow for extreme ones).
            const double t = double(int64_t(py) - u->y) / double(int64_t(v.y) - u->y);
            crossings.Add(u->x + t * double(int64_t(v.x) - u->x));
            continue;
        }
        // The line passes through vertex v: a turning vertex counts twice.
        const TPoint& w = polygon[vi + 1 == count ? 0 : vi + 1];
        const double x = v.x;
        crossings.Add(x);
        if ((u->y < py && w.y < py) || (u->y > py && w.y > py))
            crossings.Add(x);
    }
    return crossings.Inside();
}

bool PointInPolygons(TPoint point, const TPolygonList& polygons)
{
    int containing = 0;
    for (const TPolygon& polygon : polygons) {
        if (PointInPolygon(point, polygon))
            ++containing;
    }
    return containing % 2 == 1;
}

int Orientation(TPoint a, TPoint b, TPoint c)
{
    // Differences of game-file coordinates take 33 bits, so their products need more
    // than 64.
    using TWide = __int128;
    const TWide cross = TWide(int64_t(b.y) - a.y) * (int64_t(c.x) - a.x) - TWide(int64_t(c.y) - a.y) * (int64_t(b.x) - a.x);
    if (cross < 0)
        return 1;
    if (cross > 0)
        return -1;
    return 0;
}

bool SegmentsIntersect(TPoint a, TPoint b, TPoint c, TPoint d)
{
    return Orientation(a, b, c) != Orientation(a, b, d) && Orientation(c, d, a) != Orientation(c, d, b);
}

bool SegmentCrossesPolygon(TPoint a, TPoint b, const TPolygon& polygon)
{
    if (polygon.empty())
        return false;
    const TPoint* previous = &polygon.back();
    for (const TPoint& point : polygon) {
        if (SegmentsIntersect(a, b, point, *previous))
            return true;
        previous = &point;
    }
    return false;
}

bool SegmentCrossesPolygons(TPoint a, TPoint b, const TPolygonList& polygons)
{
    for (const TPolygon& polygon : polygons) {
        if (SegmentCrossesPolygon(a, b, polygon))
            return true;
    }
    return false;
}

int Angle(float dx, float dy)
{
    if (dx == 0.0f)
        return dy < 0.0f ? 90 : 270;
    // Single-precision atan as games were made with: atan(1) rounds up, so 45 degrees
    // stays 45 after truncation.
    const int a = static_cast<int>(std::atan(-dy / dx) * 57.29577950560105);
    if (dy < 0.0f)
        return dx > 0.0f ? a : a + 180;
    return dx > 0.0f ? a + 360 : a + 180;
}
