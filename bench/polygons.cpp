// Hit tests under the mouse: one position against 60 object borders of 24 points each,
// with the player's boundary rules and, as the peer measured in the same run, a plain
// crossing-number loop over the same points that allocates nothing.

#include <benchmark/benchmark.h>

#include <cmath>

#include "runtime/Polygon.h"

namespace {

// 60 star-shaped borders of 24 points spread over a 1280 x 720 scene.
TPolygonList MakeBorders()
{
    TPolygonList borders;
    for (int object = 0; object < 60; ++object) {
        const int centreX = 80 + (object % 10) * 120;
        const int centreY = 80 + (object / 10) * 110;
        TPolygon polygon;
        for (int i = 0; i < 24; ++i) {
            const double angle = i * 2.0 * M_PI / 24.0;
            const double radius = (i % 2 == 0) ? 50.0 : 30.0;
            polygon.push_back({centreX + int(std::lround(radius * std::cos(angle))),
                               centreY + int(std::lround(radius * std::sin(angle)))});
        }
        borders.push_back(std::move(polygon));
    }
    return borders;
}

bool CrossingNumber(TPoint point, const TPolygon& polygon)
{
    bool inside = false;
    const size_t count = polygon.size();
    for (size_t i = 0, j = count - 1; i < count; j = i++) {
        const TPoint& a = polygon[i];
        const TPoint& b = polygon[j];
        if ((a.y > point.y) != (b.y > point.y) &&
            point.x < (double(b.x) - a.x) * (double(point.y) - a.y) / (double(b.y) - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

const TPoint kMouse{630, 300};

void BM_HitTestPlayerRules(benchmark::State& state)
{
    const TPolygonList borders = MakeBorders();
    for (auto _ : state) {
        int hits = 0;
        for (const TPolygon& polygon : borders)
            hits += PointInPolygon(kMouse, polygon) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_HitTestPlayerRules);

void BM_HitTestCrossingNumberPeer(benchmark::State& state)
{
    const TPolygonList borders = MakeBorders();
    for (auto _ : state) {
        int hits = 0;
        for (const TPolygon& polygon : borders)
            hits += CrossingNumber(kMouse, polygon) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_HitTestCrossingNumberPeer);

} // namespace
