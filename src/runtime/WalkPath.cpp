#include "runtime/WalkPath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <queue>
#include <unordered_map>
#include <unordered_set>

#include "data/GameFields.h"
#include "data/Quistralen.h"

namespace {

constexpr int kNoScale = -1;
constexpr int64_t kUnreached = std::numeric_limits<int64_t>::max();

int16_t ClampRowValue(float value)
{
    if (value < 1.0f)
        return 1;
    if (value > 200.0f)
        return 200;
    return static_cast<int16_t>(value);
}

// Exact for any two 32-bit points: a difference needs 33 bits, so its square is formed
// in 128 bits (in 64 it overflows for points four billion apart).
unsigned __int128 SquaredDistance(const TPoint& a, const TPoint& b)
{
    const __int128 dx = int64_t(a.x) - b.x;
    const __int128 dy = int64_t(a.y) - b.y;
    return (unsigned __int128)(dx * dx) + (unsigned __int128)(dy * dy);
}

// Whole pixels, as games measure walked routes.
int64_t EdgeLength(const TPoint& a, const TPoint& b)
{
    const double dx = double(b.x) - a.x;
    const double dy = double(b.y) - a.y;
    return static_cast<int64_t>(std::sqrt(dy * dy + dx * dx));
}

int64_t ManhattanDistance(const TPoint& a, const TPoint& b)
{
    return std::llabs(int64_t(a.x) - b.x) + std::llabs(int64_t(a.y) - b.y);
}

const TLinkList& Connections(const TQuistralenObject& point)
{
    return FieldValue<TLinkList>(point.GetValue(kFieldPointConnections, eFieldLinkList));
}

// The way points seen from one start, read from the project as the search reaches them.
class TWayGraph {
public:
    struct TEdge {
        int target;
        int64_t length;
    };
    struct TNode {
        const TQuistralenObject* object = nullptr;
        TPoint position;
        bool expanded = false;
        bool settled = false;
        bool onStack = false;
        int64_t fromStart = kUnreached;
        int64_t toGoal = kUnreached;
        std::vector<TEdge> edges; // in link order
        std::vector<TEdge> incoming;
    };

    explicit TWayGraph(const TQuistralen* project) : m_Project(project) {}

    int Add(const TQuistralenObject* object)
    {
        auto [it, added] = m_Index.try_emplace(object->GetKey(), int(m_Nodes.size()));
        if (added)
            AddNode(object);
        return it->second;
    }

    // Links to deleted objects are left out.
    void Expand(int index)
    {
        if (m_Nodes[index].expanded)
            return;
        m_Nodes[index].expanded = true;
        std::vector<TEdge> edges;
        for (const TLink& link : Connections(*m_Nodes[index].object)) {
            // Points already met are not looked up in the project again.
            auto [it, added] = m_Index.try_emplace(link.GetKey(), int(m_Nodes.size()));
            if (added) {
                const TQuistralenObject* real = m_Project->FindRealObject(link.GetKey());
                if (!real) {
                    m_Index.erase(it);
                    continue;
                }
                AddNode(real);
            }
            edges.push_back({it->second, EdgeLength(m_Nodes[index].position, m_Nodes[it->second].position)});
        }
        m_Nodes[index].edges = std::move(edges);
    }

    TNode& operator[](int index) { return m_Nodes[index]; }

private:
    void AddNode(const TQuistralenObject* object)
    {
        m_Nodes.emplace_back();
        m_Nodes.back().object = object;
        m_Nodes.back().position = object->GetPoint(kFieldPointPosition);
    }

    const TQuistralen* m_Project;
    std::vector<TNode> m_Nodes;
    std::unordered_map<TObjectKey, int, TObjectKeyHash> m_Index;
};

using TQueueEntry = std::pair<int64_t, int>;
using TQueue = std::priority_queue<TQueueEntry, std::vector<TQueueEntry>, std::greater<TQueueEntry>>;

// Settles every node no farther from the start than the goal; the goal's own links are
// never followed (a route ends there). The goal's distance, or kUnreached.
int64_t SettleUpToGoal(TWayGraph& graph, int start, int goal, std::vector<int>& settled)
{
    TQueue queue;
    graph[start].fromStart = 0;
    queue.push({0, start});
    int64_t goalDistance = kUnreached;
    while (!queue.empty()) {
        const auto [distance, index] = queue.top();
        queue.pop();
        if (distance > goalDistance)
            break;
        if (graph[index].settled || distance > graph[index].fromStart)
            continue;
        graph[index].settled = true;
        settled.push_back(index);
        if (index == goal) {
            goalDistance = distance;
            continue;
        }
        graph.Expand(index);
        for (const TWayGraph::TEdge& edge : graph[index].edges) {
            const int64_t through = distance + edge.length;
            if (through < graph[edge.target].fromStart) {
                graph[edge.target].fromStart = through;
                queue.push({through, edge.target});
            }
        }
    }
    return goalDistance;
}

// Distances to the goal over the settled nodes, along the links backwards. Every node
// of a shortest route is settled, so these are exact wherever a shortest route runs.
void MeasureToGoal(TWayGraph& graph, int goal, const std::vector<int>& settled)
{
    for (int index : settled) {
        for (const TWayGraph::TEdge& edge : graph[index].edges) {
            if (graph[edge.target].settled)
                graph[edge.target].incoming.push_back({index, edge.length});
        }
    }
    TQueue queue;
    graph[goal].toGoal = 0;
    queue.push({0, goal});
    while (!queue.empty()) {
        const auto [distance, index] = queue.top();
        queue.pop();
        if (distance > graph[index].toGoal)
            continue;
        for (const TWayGraph::TEdge& edge : graph[index].incoming) {
            const int64_t through = distance + edge.length;
            if (through < graph[edge.target].toGoal) {
                graph[edge.target].toGoal = through;
                queue.push({through, edge.target});
            }
        }
    }
}

} // namespace

void TScaleTable::SetRows(int count)
{
    m_Rows.reset();
    m_Count = count > 0 ? count : 0;
    if (m_Count > 0) {
        m_Rows = std::make_unique<int16_t[]>(size_t(m_Count));
        std::fill_n(m_Rows.get(), m_Count, int16_t(100));
    }
}

void TScaleTable::Fill(int64_t firstRow, int64_t lastRow, float start, float slope)
{
    // Rows above the table are stepped over at once: way points far outside the scene
    // must not cost a loop over every row between.
    float value = start;
    if (firstRow < 0) {
        value += float(-firstRow) * slope;
        firstRow = 0;
    }
    lastRow = std::min<int64_t>(lastRow, int64_t(m_Count) - 1);
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        m_Rows[row] = ClampRowValue(value);
        value += slope;
    }
}

void TScaleTable::Build(const TQuistralenObjectList& wayPoints)
{
    if (m_Count <= 0)
        return;
    // The first way point on a row decides it.
    std::map<int32_t, int32_t> scaleByRow;
    for (const TQuistralenObject& point : wayPoints) {
        if (point.IsInvalid())
            continue;
        const int32_t scale = point.GetInt(kFieldPointScale);
        if (scale != kNoScale)
            scaleByRow.emplace(point.GetPoint(kFieldPointPosition).y, scale);
    }
    if (scaleByRow.empty()) {
        std::fill_n(m_Rows.get(), m_Count, int16_t(100));
        return;
    }
    if (scaleByRow.size() == 1) {
        // Kept as given (above 200 too), only within the rows' 16 bits.
        const int32_t scale = std::clamp(scaleByRow.begin()->second, 0, 32767);
        std::fill_n(m_Rows.get(), m_Count, int16_t(scale));
        return;
    }
    std::vector<int64_t> rows;
    std::vector<int64_t> scales;
    for (const auto& [row, scale] : scaleByRow) {
        rows.push_back(row);
        scales.push_back(scale);
    }
    const size_t last = rows.size() - 1;
    // Counts of values and rows both include their ends.
    auto slope = [&](size_t i) { return float(scales[i + 1] - scales[i] + 1) / float(rows[i + 1] - rows[i] + 1); };
    Fill(0, rows[1], float(scales[0]) - float(rows[0]) * slope(0), slope(0));
    for (size_t i = 1; i + 1 <= last - 1; ++i)
        Fill(rows[i], rows[i + 1], float(scales[i]), slope(i));
    Fill(rows[last - 1], rows[last], float(scales[last - 1]), slope(last - 1));
    Fill(rows[last], int64_t(m_Count) - 1, float(scales[last]), slope(last - 1));
}

int16_t TScaleTable::GetRowScale(const TPoint& point) const
{
    if (m_Count <= 0)
        return 100;
    if (point.y < 0)
        return m_Rows[0];
    if (point.y >= m_Count)
        return m_Rows[m_Count - 1];
    return m_Rows[point.y];
}

void TWalkPath::SetRows(int count)
{
    m_ScaleTable.SetRows(count);
    m_ScaleTable.Build(m_WayPoints);
}

bool TWalkPath::LoadWaySystem(const TQuistralenObject& waySystem)
{
    waySystem.GetLinks(kFieldWaySystemPoints, 0, m_WayPoints);
    m_Route.clear();
    m_RouteIndex = -1;
    TPointList border;
    waySystem.GetPointList(kFieldWaySystemWalkBorder, border);
    SplitPolygons(border, m_Border);
    return border.size() >= 3;
}

bool TWalkPath::LineBlocked(const TPoint& a, const TPoint& b) const
{
    return SegmentCrossesPolygons(a, b, m_Border);
}

int TWalkPath::NearestIndex(const TPoint& point, std::vector<int>* visible) const
{
    int best = -1;
    unsigned __int128 bestDistance = 0;
    for (size_t i = 0; i < m_WayPoints.size(); ++i) {
        const TQuistralenObject& wayPoint = m_WayPoints[i];
        if (wayPoint.IsInvalid())
            continue;
        const TPoint& position = wayPoint.GetPoint(kFieldPointPosition);
        if (visible) {
            if (LineBlocked(point, position))
                continue;
            visible->push_back(int(i));
        }
        const unsigned __int128 distance = SquaredDistance(point, position);
        if (best < 0 || distance < bestDistance) {
            best = int(i);
            bestDistance = distance;
        }
    }
    return best;
}

TTPoint TWalkPath::NearestWayPoint(const TPoint& point) const
{
    const int index = NearestIndex(point, nullptr);
    return index < 0 ? TTPoint() : TTPoint(m_WayPoints[index]);
}

TTPoint TWalkPath::NearestVisibleWayPoint(const TPoint& point, TQuistralenObjectList& visible) const
{
    std::vector<int> seen;
    const int index = NearestIndex(point, &seen);
    for (int i : seen)
        visible.Add(m_WayPoints[i]);
    return index < 0 ? TTPoint() : TTPoint(m_WayPoints[index]);
}

bool TWalkPath::Connected(const TQuistralenObject& a, const TQuistralenObject& b) const
{
    if (a.IsInvalid() || b.IsInvalid())
        return false;
    if (a == b)
        return true;
    const TQuistralen* project = a.Resolve()->GetOwner();
    const TObjectKey goal = b.GetKey();
    // Each point's links are read once, however many ways lead to it.
    std::unordered_set<TObjectKey, TObjectKeyHash> seen;
    std::vector<const TQuistralenObject*> pending{a.Resolve()};
    while (!pending.empty()) {
        const TQuistralenObject* point = pending.back();
        pending.pop_back();
        for (const TLink& link : Connections(*point)) {
            const TQuistralenObject* next = project->FindRealObject(link.GetKey());
            if (!next || !seen.insert(link.GetKey()).second)
                continue;
            if (link.GetKey() == goal)
                return true;
            pending.push_back(next);
        }
    }
    return false;
}

bool TWalkPath::Search(const TQuistralenObject& start, const TQuistralenObject& goal)
{
    m_Route.clear();
    if (start.IsInvalid() || goal.IsInvalid())
        return false;
    TWayGraph graph(start.Resolve()->GetOwner());
    const int first = graph.Add(start.Resolve());
    const int last = graph.Add(goal.Resolve());
    std::vector<int> settled;
    if (SettleUpToGoal(graph, first, last, settled) == kUnreached)
        return false;
    MeasureToGoal(graph, last, settled);

    // Depth first in the order games expect (neighbours nearest to the goal first, ties
    // in link order), along links that keep the route shortest: the first route found
    // is the one an exhaustive search keeps. Links of length 0 can form cycles among
    // equally distant points, so points already on the route are still skipped.
    const TPoint goalPosition = graph[last].position;
    struct TFrame {
        int node;
        std::vector<TWayGraph::TEdge> next;
        size_t position;
    };
    std::vector<TFrame> stack;
    auto push = [&](int node) {
        std::vector<TWayGraph::TEdge> next;
        for (const TWayGraph::TEdge& edge : graph[node].edges) {
            const int64_t rest = graph[edge.target].toGoal;
            if (rest != kUnreached && graph[node].toGoal - edge.length == rest)
                next.push_back(edge);
        }
        std::stable_sort(next.begin(), next.end(), [&](const TWayGraph::TEdge& a, const TWayGraph::TEdge& b) {
            return ManhattanDistance(graph[a.target].position, goalPosition) <
                ManhattanDistance(graph[b.target].position, goalPosition);
        });
        graph[node].onStack = true;
        stack.push_back({node, std::move(next), 0});
    };
    push(first);
    while (!stack.empty() && stack.back().node != last) {
        TFrame& frame = stack.back();
        if (frame.position == frame.next.size()) {
            graph[frame.node].onStack = false;
            stack.pop_back();
            continue;
        }
        const int target = frame.next[frame.position++].target;
        if (!graph[target].onStack)
            push(target);
    }
    for (const TFrame& frame : stack)
        m_Route.emplace_back(*graph[frame.node].object);
    return !m_Route.empty();
}

bool TWalkPath::FindRoute(const TQuistralenObject& goal, const TPoint& from, const TPoint& to)
{
    m_Route.clear();
    m_RouteIndex = -1;
    m_DirectionSet = false;
    m_DirectLeg = false;
    std::vector<int> visible;
    const int start = NearestIndex(from, &visible);
    if (start < 0)
        return false;
    Search(m_WayPoints[start], goal);
    if (!m_Route.empty()) {
        // The walk starts at the farthest route point in plain view.
        if (visible.size() >= 2 && m_Route.size() >= 2) {
            std::unordered_set<TObjectKey, TObjectKeyHash> seen;
            for (int i : visible)
                seen.insert(m_WayPoints[i].GetKey());
            size_t farthest = 0;
            for (size_t j = 1; j < m_Route.size(); ++j) {
                if (seen.count(m_Route[j].GetKey()))
                    farthest = j;
            }
            m_Route.erase(m_Route.begin(), m_Route.begin() + farthest);
        }
        if (m_Route.front().GetPoint(kFieldPointPosition) == from)
            m_Route.erase(m_Route.begin());
    }
    m_RouteIndex = 0;
    if (to.x == -1 || to.y == -1) {
        m_StopAtRouteEnd = true;
        return !m_Route.empty();
    }
    if (m_Route.empty()) {
        m_StopAtRouteEnd = false;
        return false;
    }
    // The walk leaves the route at the first point that sees the target.
    m_StopAtRouteEnd = true;
    for (size_t i = 0; i < m_Route.size(); ++i) {
        if (!LineBlocked(m_Route[i].GetPoint(kFieldPointPosition), to)) {
            m_StopAtRouteEnd = false;
            m_Destination = to;
            m_Route.erase(m_Route.begin() + i + 1, m_Route.end());
            break;
        }
    }
    return true;
}

void TWalkPath::SetDirectTarget(const TPoint& point)
{
    m_StopAtRouteEnd = false;
    m_DirectLeg = true;
    m_Destination = point;
    m_Route.clear();
    m_RouteIndex = -1;
    m_DirectionSet = false;
}

TPoint TWalkPath::FinalPoint() const
{
    if (!m_StopAtRouteEnd)
        return m_Destination;
    return m_Route.empty() ? TPoint(-1, -1) : m_Route.back().GetPoint(kFieldPointPosition);
}

int TWalkPath::DirectionToFinalPoint(const TPoint& from) const
{
    const TPoint final = FinalPoint();
    return Angle(float(int64_t(final.x) - from.x), float(int64_t(final.y) - from.y));
}

bool TWalkPath::Step(double& x, double& y, int& direction, float distance)
{
    const bool onRoute = m_RouteIndex >= 0 && size_t(m_RouteIndex) < m_Route.size();
    // Nothing planned: there is nowhere to go.
    if (!m_DirectLeg && !onRoute)
        return true;
    TPoint target = m_DirectLeg ? m_Destination : m_Route[m_RouteIndex].GetPoint(kFieldPointPosition);
    const int lastIndex = int(m_Route.size()) - 1;
    bool reached = false;
    if (TPoint(int32_t(x), int32_t(y)) == target) {
        reached = true;
        if (m_RouteIndex < lastIndex) {
            ++m_RouteIndex;
            target = m_Route[m_RouteIndex].GetPoint(kFieldPointPosition);
        }
    }
    const float dx = float(target.x) - x;
    const float dy = float(target.y) - y;
    if (reached || !m_DirectionSet)
        direction = Angle(dx, dy);
    const float length = std::sqrt(dx * dx + dy * dy);
    const float factor = length > 0.0f ? distance / length : 0.0f;
    x += dx * factor;
    y += dy * factor;
    const bool passed = (dx > 0 && target.x <= x) || (dx < 0 && target.x >= x) || (dy > 0 && target.y <= y) ||
        (dy < 0 && target.y >= y) || (dx == 0 && dy == 0);
    if (!passed) {
        m_DirectionSet = true;
        return false;
    }
    x = target.x;
    y = target.y;
    if (m_RouteIndex < lastIndex) {
        m_DirectionSet = true;
        return false;
    }
    if (m_StopAtRouteEnd || TPoint(int32_t(x), int32_t(y)) == m_Destination)
        return true;
    m_DirectLeg = true;
    m_DirectionSet = false;
    return false;
}
