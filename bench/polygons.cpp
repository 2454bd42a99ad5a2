// Hit tests under the mouse: a grid of mouse positions over the scene (inside, outside
// and on the borders' edges and tips) against 60 object borders of 24 points each,
// with the player's boundary rules and, as the peer in alternating rounds of the same
// run, a plain crossing-number loop over the same points that allocates nothing.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "runtime/Polygon.h"

#include "PairedRounds.h"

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

// Every 8th pixel of the scene: most miss, a fifth fall inside a border, and some sit
// on an edge or a tip, where the player's boundary rules do their extra work.
std::vector<TPoint> MousePositions()
{
    std::vector<TPoint> points;
    for (int y = 0; y < 720; y += 8) {
        for (int x = 0; x < 1280; x += 8)
            points.push_back({x, y});
    }
    return points;
}

template <typename TTest>
int CountHits(const std::vector<TPoint>& points, const TPolygonList& borders, TTest test)
{
    int hits = 0;
    for (const TPoint& point : points) {
        for (const TPolygon& polygon : borders)
            hits += test(point, polygon) ? 1 : 0;
    }
    return hits;
}

void BM_HitTest(benchmark::State& state)
{
    const TPolygonList borders = MakeBorders();
    const std::vector<TPoint> points = MousePositions();
    TPairedRounds rounds;
    int playerHits = 0, peerHits = 0;
    for (auto _ : state) {
        rounds.Round(
            [&] { playerHits = CountHits(points, borders, [](TPoint p, const TPolygon& q) { return PointInPolygon(p, q); }); },
            [&] { peerHits = CountHits(points, borders, CrossingNumber); });
        benchmark::DoNotOptimize(playerHits);
        benchmark::DoNotOptimize(peerHits);
    }
    rounds.Report(state, "ratio_to_crossing_number", true);
    state.counters["ns_per_test"] = TPairedRounds::Median(rounds.path) * 1e9 / double(points.size() * borders.size());
    state.counters["hits"] = playerHits;
    state.counters["peer_hits"] = peerHits;
}
BENCHMARK(BM_HitTest)->Iterations(31)->Unit(benchmark::kMillisecond);

} // namespace
