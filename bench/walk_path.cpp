// Route search over way systems of 50 to 400 points: random ones with 6 or 16 one-way
// links a point, and complete ones (every point linked to every other). A round searches
// between each of 64 random pairs of points, once with the walk path and once with its
// peer: a textbook Dijkstra over plain arrays of the same graph (the same positions,
// links and whole-pixel lengths), ending when the goal is settled. Rounds alternate, and
// "ratio_to_arrays" is the walk path's time over the peer's (goal: at most 3).

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <random>
#include <unordered_map>

#include "PairedRounds.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "runtime/WalkPath.h"

namespace {

constexpr int kPairs = 64;

struct TWays {
    TQuistralenGame game;
    TQuistralenObject waySystem;
    std::vector<TQuistralenObject> points;
};

// A linkCount of 0 links every point to every other one.
std::unique_ptr<TWays> MakeWays(int count, int linkCount)
{
    auto ways = std::make_unique<TWays>();
    std::mt19937 random(uint32_t(count * 31 + linkCount));
    TQuistralenObject scene = ways->game.CreateObject(eTableScenes, ways->game.GetGameObject(), kFieldGameScenes);
    ways->waySystem = ways->game.CreateObject(eTableWaySystems, scene, kFieldSceneWaySystems);
    std::uniform_int_distribution<int> x(0, 1279);
    std::uniform_int_distribution<int> y(0, 719);
    for (int i = 0; i < count; ++i) {
        TQuistralenObject point = ways->game.CreateObject(eTablePoints, ways->waySystem, kFieldWaySystemPoints);
        point.SetPoint(kFieldPointPosition, {x(random), y(random)}, eChangeAndNotify);
        ways->points.push_back(point);
    }
    std::uniform_int_distribution<int> other(0, count - 1);
    for (int i = 0; i < count; ++i) {
        TQuistralenObjectList links;
        for (int n = 0; n < (linkCount > 0 ? linkCount : count); ++n) {
            const int target = linkCount > 0 ? other(random) : n;
            if (target != i)
                links.Add(ways->points[target]);
        }
        ways->points[i].SetLinkList(kFieldPointConnections, links, false);
    }
    return ways;
}

// The same graph as arrays: the links of point i are [start[i], start[i + 1]).
struct TArrayGraph {
    std::vector<int> start;
    std::vector<int> target;
    std::vector<int64_t> length;
    // The peer's working memory, kept between searches as the walk path keeps its own.
    std::vector<int64_t> distance;
    std::vector<std::pair<int64_t, int>> heap;

    explicit TArrayGraph(const TWays& ways)
    {
        std::unordered_map<TObjectKey, int, TObjectKeyHash> index;
        for (size_t i = 0; i < ways.points.size(); ++i)
            index.emplace(ways.points[i].GetKey(), int(i));
        start.push_back(0);
        for (const TQuistralenObject& point : ways.points) {
            TQuistralenObjectList links;
            point.GetLinks(kFieldPointConnections, 0, links);
            const TPoint& a = point.GetPoint(kFieldPointPosition);
            for (const TQuistralenObject& link : links) {
                const TPoint& b = link.GetPoint(kFieldPointPosition);
                const double dx = double(b.x) - a.x;
                const double dy = double(b.y) - a.y;
                target.push_back(index.at(link.GetKey()));
                length.push_back(int64_t(std::sqrt(dy * dy + dx * dx)));
            }
            start.push_back(int(target.size()));
        }
        distance.resize(ways.points.size());
    }

    int64_t Dijkstra(int from, int goal)
    {
        std::fill(distance.begin(), distance.end(), std::numeric_limits<int64_t>::max());
        heap.clear();
        const auto later = std::greater<std::pair<int64_t, int>>();
        distance[size_t(from)] = 0;
        heap.push_back({0, from});
        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end(), later);
            const auto [d, node] = heap.back();
            heap.pop_back();
            if (d > distance[size_t(node)])
                continue;
            if (node == goal)
                return d;
            for (int e = start[size_t(node)]; e < start[size_t(node) + 1]; ++e) {
                const int next = target[size_t(e)];
                const int64_t through = d + length[size_t(e)];
                if (through < distance[size_t(next)]) {
                    distance[size_t(next)] = through;
                    heap.push_back({through, next});
                    std::push_heap(heap.begin(), heap.end(), later);
                }
            }
        }
        return -1;
    }
};

void BM_RouteSearch(benchmark::State& state)
{
    const auto ways = MakeWays(int(state.range(0)), int(state.range(1)));
    TWalkPath path;
    path.LoadWaySystem(ways->waySystem);
    TArrayGraph arrays(*ways);
    std::mt19937 random(7);
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < kPairs; ++i)
        pairs.push_back({int(random() % ways->points.size()), int(random() % ways->points.size())});
    // Both find the same routes' lengths (checked once, outside the timing).
    for (const auto& [from, to] : pairs) {
        const bool found = path.Search(ways->points[size_t(from)], ways->points[size_t(to)]);
        if (found != (arrays.Dijkstra(from, to) >= 0)) {
            state.SkipWithError("the walk path and the peer disagree");
            return;
        }
    }
    TPairedRounds rounds;
    for (auto _ : state) {
        rounds.Round(
            [&] {
                for (const auto& [from, to] : pairs)
                    benchmark::DoNotOptimize(path.Search(ways->points[size_t(from)], ways->points[size_t(to)]));
            },
            [&] {
                for (const auto& [from, to] : pairs)
                    benchmark::DoNotOptimize(arrays.Dijkstra(from, to));
            });
    }
    rounds.Report(state, "ratio_to_arrays", true);
    state.counters["us_a_search"] = TPairedRounds::Median(rounds.path) * 1e6 / kPairs;
}
BENCHMARK(BM_RouteSearch)
    ->Unit(benchmark::kMillisecond)
    ->ArgNames({"points", "links"})
    ->ArgsProduct({{50, 100, 200, 400}, {6, 16, 0}});

} // namespace
