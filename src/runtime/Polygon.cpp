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

// Hit tests run for every object under the cursor: the crossings of ordinary polygons
// stay on the stack and only very large ones reach the heap.
class TCrossings {
public:
    void Add(double x)
    {
        if (m_Count < m_Inline.size()) {
            m_Inline[m_Count++] = x;
            return;
        }
        if (m_Heap.empty())
            m_Heap.assign(m_Inline.begin(), m_Inline.end());
        m_Heap.push_back(x);
        ++m_Count;
    }
    double* begin() { return m_Heap.empty() ? m_Inline.data() : m_Heap.data(); }
    double* end() { return begin() + m_Count; }

private:
    std::array<double, 64> m_Inline;
    std::vector<double> m_Heap;
    size_t m_Count = 0;
};

} // namespace

bool PointInPolygon(TPoint point, const TPolygon& polygon)
{
    const size_t count = polygon.size();
    if (count < 3)
        return false;
    TCrossings crossings;
    size_t vi = 1, wi = 2 % count;
    for (size_t i = 0; i < count; ++i) {
        const TPoint& u = polygon[i];
        const TPoint& v = polygon[vi];
        const TPoint& w = polygon[wi];
        vi = wi;
        wi = (wi + 1 == count) ? 0 : wi + 1;
        const int64_t dy = int64_t(v.y) - u.y;
        if (dy == 0) {
            if (u.y == point.y)
                crossings.Add(u.x);
            continue;
        }
        // 0 < t <= 1 for t = rise / dy, decided in integers so that most edges cost no
        // division; differences in 64 bits, the crossing in double (the same answers as
        // single precision for screen coordinates, no overflow for extreme ones).
        const int64_t rise = int64_t(point.y) - u.y;
        if (dy > 0 ? (rise <= 0 || rise > dy) : (rise >= 0 || rise < dy))
            continue;
        if (rise != dy) {
            const double t = double(rise) / double(dy);
            crossings.Add(u.x + t * double(int64_t(v.x) - u.x));
            continue;
        }
        // The line passes through vertex v: a turning vertex counts twice.
        const double x = v.x;
        crossings.Add(x);
        if ((u.y < point.y && w.y < point.y) || (u.y > point.y && w.y > point.y))
            crossings.Add(x);
    }
    std::sort(crossings.begin(), crossings.end());
    bool inside = false;
    for (const double x : crossings) {
        if (!inside && x >= point.x)
            return false;
        if (inside && x > point.x)
            return true;
        inside = !inside;
    }
    return false;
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
