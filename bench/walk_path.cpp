// Route search over way systems: random ones of 200 to 1000 points with 6 to 16 one-way
// links each, and a complete one of 200 points. Each iteration searches between the next
// of 64 random pairs of points; "ratio_to_dijkstra" compares it with a plain
// point-to-point Dijkstra over the same stored points, timed in the same iterations
// (goal: at most 3, and under 1 ms at 200 points).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <queue>
#include <random>
#include <unordered_map>

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "runtime/WalkPath.h"

namespace {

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

int64_t Length(const TPoint& a, const TPoint& b)
{
    const double dx = double(b.x) - a.x;
    const double dy = double(b.y) - a.y;
    return int64_t(std::sqrt(dx * dx + dy * dy));
}

// The peer: Dijkstra from start, ending when the goal is settled, reading each point's
// links as it is reached and looking each point up in the project once.
int64_t PlainDijkstra(const TQuistralenObject& start, const TQuistralenObject& goal)
{
    const TQuistralen* project = start.Resolve()->GetOwner();
    struct TReached {
        int64_t distance;
        const TQuistralenObject* point;
    };
    std::unordered_map<TObjectKey, TReached, TObjectKeyHash> reached;
    using TEntry = std::pair<int64_t, const TQuistralenObject*>;
    auto later = [](const TEntry& a, const TEntry& b) { return a.first > b.first; };
    std::priority_queue<TEntry, std::vector<TEntry>, decltype(later)> queue(later);
    const TObjectKey goalKey = goal.GetKey();
    queue.push({0, start.Resolve()});
    reached[start.GetKey()] = {0, start.Resolve()};
    while (!queue.empty()) {
        const auto [d, point] = queue.top();
        queue.pop();
        if (d > reached[point->GetKey()].distance)
            continue;
        if (point->GetKey() == goalKey)
            return d;
        const TPoint& here = point->GetPoint(kFieldPointPosition);
        for (const TLink& link : FieldValue<TLinkList>(point->GetValue(kFieldPointConnections, eFieldLinkList))) {
            auto [it, added] = reached.try_emplace(link.GetKey(), TReached{std::numeric_limits<int64_t>::max(), nullptr});
            if (added)
                it->second.point = project->FindRealObject(link.GetKey());
            if (!it->second.point)
                continue;
            const int64_t through = d + Length(here, it->second.point->GetPoint(kFieldPointPosition));
            if (through < it->second.distance) {
                it->second.distance = through;
                queue.push({through, it->second.point});
            }
        }
    }
    return -1;
}

void BM_RouteSearch(benchmark::State& state)
{
    const auto ways = MakeWays(int(state.range(0)), int(state.range(1)));
    TWalkPath path;
    path.LoadWaySystem(ways->waySystem);
    std::mt19937 random(7);
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < 64; ++i)
        pairs.push_back({int(random() % ways->points.size()), int(random() % ways->points.size())});
    double searchSeconds = 0;
    double peerSeconds = 0;
    size_t next = 0;
    for (auto _ : state) {
        const auto& [from, to] = pairs[next++ % pairs.size()];
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(path.Search(ways->points[from], ways->points[to]));
        const auto middle = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(PlainDijkstra(ways->points[from], ways->points[to]));
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(middle - start).count();
        searchSeconds += seconds;
        peerSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(seconds);
    }
    state.counters["ratio_to_dijkstra"] = peerSeconds > 0 ? searchSeconds / peerSeconds : 0;
}
BENCHMARK(BM_RouteSearch)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->ArgNames({"points", "links"})
    ->ArgsProduct({{200, 500, 1000}, {6, 16}})
    ->Args({200, 0});

} // namespace
