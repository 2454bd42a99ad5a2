#include "runtime/WalkPath.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <queue>
#include <unordered_map>
#include <unordered_set>

#include "data/EventHandlerInterface.h"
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

} // namespace

// The way points of a way system and every point their links reach, with the links as
// arrays: read from the project once, searched many times. Links to points that are
// gone when it is read are left out; points deleted later are passed over by the search.
// It listens to the points it read: a point moved or relinked since makes it stale, so
// the next search reads the graph again.
class TWayGraph : public TEventHandlerInterface {
public:
    TWayGraph() = default;
    TWayGraph(const TWayGraph&) = delete;
    TWayGraph& operator=(const TWayGraph&) = delete;
    ~TWayGraph() override { StopListening(); }

    bool IsStale() const { return m_Stale; }

    void OnFieldChanged(int eventKind, int fieldId, TQuistralenObject*) override
    {
        if (eventKind == kFieldChangedEvent && (fieldId == kFieldPointPosition || fieldId == kFieldPointConnections))
            m_Stale = true;
    }

    // The listed points and, when given, one more start.
    void Build(const TQuistralenObjectList& wayPoints, const TQuistralenObject* extra)
    {
        StopListening();
        m_Stale = false;
        m_Nodes.clear();
        m_Positions.clear();
        m_Index.clear();
        m_EdgeStart.assign(1, 0);
        m_EdgeTarget.clear();
        m_EdgeLength.clear();
        m_Project = nullptr;
        for (const TQuistralenObject& point : wayPoints)
            Seed(point);
        if (extra)
            Seed(*extra);
        // Breadth first: each point's links are read when its turn comes, so the edges
        // land in the arrays in point order.
        for (size_t node = 0; node < m_Nodes.size(); ++node) {
            for (const TLink& link : Connections(*m_Nodes[node].Resolve())) {
                const int target = Find(link.GetKey(), true);
                if (target < 0)
                    continue;
                m_EdgeTarget.push_back(target);
                m_EdgeLength.push_back(EdgeLength(m_Positions[node], m_Positions[target]));
            }
            m_EdgeStart.push_back(int(m_EdgeTarget.size()));
        }
        // The links backwards, grouped by the point they lead to.
        const size_t n = m_Nodes.size();
        m_InStart.assign(n + 1, 0);
        for (int target : m_EdgeTarget)
            ++m_InStart[size_t(target) + 1];
        for (size_t i = 0; i < n; ++i)
            m_InStart[i + 1] += m_InStart[i];
        m_InSource.resize(m_EdgeTarget.size());
        m_InLength.resize(m_EdgeTarget.size());
        std::vector<int> fill(m_InStart.begin(), m_InStart.end() - 1);
        for (size_t node = 0; node < n; ++node) {
            for (int e = m_EdgeStart[node]; e < m_EdgeStart[node + 1]; ++e) {
                const int at = fill[size_t(m_EdgeTarget[size_t(e)])]++;
                m_InSource[size_t(at)] = int(node);
                m_InLength[size_t(at)] = m_EdgeLength[size_t(e)];
            }
        }
        m_Distance.resize(n);
        m_Flags.resize(n);
        for (TQuistralenObject& node : m_Nodes)
            node.AddFieldListener(this, kFieldChangedEvent);
    }

    // The point's index; -1 when the graph does not hold it.
    int IndexOf(const TQuistralenObject& point) const
    {
        const auto found = m_Index.find(point.GetKey());
        return found == m_Index.end() ? -1 : found->second;
    }

    // The route over links from start to goal that the depth-first search of old
    // keeps: of the shortest ones, the first when each point's neighbours are tried
    // nearest to the goal first (Manhattan, ties in link order). Found in three passes:
    // distances from the start up to the goal; the points from which a shortest way
    // goes on to the goal, marked backwards from it; then the route walked forwards in
    // that order over marked points, a point never twice (links of length 0).
    bool Search(int start, int goal, std::vector<TTPoint>& route)
    {
        std::fill(m_Distance.begin(), m_Distance.end(), kUnreached);
        std::fill(m_Flags.begin(), m_Flags.end(), uint8_t(0));
        const int64_t total = SettleUpToGoal(start, goal);
        if (total == kUnreached)
            return false;
        MarkWaysToGoal(goal);
        return WalkForwards(start, goal, route);
    }

private:
    enum : uint8_t {
        kSettled = 1,
        kToGoal = 2,
        kOnRoute = 4,
    };
    using TEntry = std::pair<int64_t, int>;
    // A point of the route being walked and its untried candidates in m_Candidates.
    struct TFrame {
        int node;
        size_t begin;
        size_t next;
    };

    // Points deleted meanwhile have taken their listeners with them.
    void StopListening()
    {
        for (TQuistralenObject& node : m_Nodes)
            node.RemoveFieldListener(this);
    }

    void Seed(const TQuistralenObject& point)
    {
        if (point.IsInvalid())
            return;
        if (!m_Project)
            m_Project = point.Resolve()->GetOwner();
        Find(point.GetKey(), true);
    }

    int Find(const TObjectKey& key, bool add)
    {
        const auto found = m_Index.find(key);
        if (found != m_Index.end())
            return found->second;
        const TQuistralenObject* real = add && m_Project ? m_Project->FindRealObject(key) : nullptr;
        if (!real)
            return -1;
        const int index = int(m_Nodes.size());
        m_Index.emplace(key, index);
        m_Nodes.emplace_back(real);
        m_Positions.push_back(real->GetPoint(kFieldPointPosition));
        return index;
    }

    // Settles every point no farther from the start than the goal; the goal's own links
    // are never followed (a route ends there). The goal's distance, or kUnreached.
    int64_t SettleUpToGoal(int start, int goal)
    {
        m_Queue.clear();
        m_Distance[size_t(start)] = 0;
        m_Queue.push_back({0, start});
        int64_t goalDistance = kUnreached;
        const auto later = std::greater<TEntry>();
        while (!m_Queue.empty()) {
            std::pop_heap(m_Queue.begin(), m_Queue.end(), later);
            const auto [distance, node] = m_Queue.back();
            m_Queue.pop_back();
            if (distance > goalDistance)
                break;
            uint8_t& flags = m_Flags[size_t(node)];
            if ((flags & kSettled) || distance > m_Distance[size_t(node)])
                continue;
            // Deleted since the graph was read: as if it had never been linked.
            if (m_Nodes[size_t(node)].IsInvalid())
                continue;
            flags |= kSettled;
            if (node == goal) {
                goalDistance = distance;
                continue;
            }
            for (int e = m_EdgeStart[size_t(node)]; e < m_EdgeStart[size_t(node) + 1]; ++e) {
                const int target = m_EdgeTarget[size_t(e)];
                const int64_t through = distance + m_EdgeLength[size_t(e)];
                if (through < m_Distance[size_t(target)]) {
                    m_Distance[size_t(target)] = through;
                    m_Queue.push_back({through, target});
                    std::push_heap(m_Queue.begin(), m_Queue.end(), later);
                }
            }
        }
        return goalDistance;
    }

    // A link a -> b lies on a shortest way from the start when a is settled and its
    // distance plus the link's is b's.
    bool OnShortestWay(int from, int64_t length, int to) const
    {
        return (m_Flags[size_t(from)] & kSettled) && m_Distance[size_t(from)] != kUnreached &&
            m_Distance[size_t(from)] + length == m_Distance[size_t(to)];
    }

    void MarkWaysToGoal(int goal)
    {
        m_Pending.clear();
        m_Flags[size_t(goal)] |= kToGoal;
        m_Pending.push_back(goal);
        for (size_t next = 0; next < m_Pending.size(); ++next) {
            const int node = m_Pending[next];
            for (int e = m_InStart[size_t(node)]; e < m_InStart[size_t(node) + 1]; ++e) {
                const int from = m_InSource[size_t(e)];
                if (!(m_Flags[size_t(from)] & kToGoal) && OnShortestWay(from, m_InLength[size_t(e)], node)) {
                    m_Flags[size_t(from)] |= kToGoal;
                    m_Pending.push_back(from);
                }
            }
        }
    }

    bool WalkForwards(int start, int goal, std::vector<TTPoint>& route)
    {
        const TPoint& goalPosition = m_Positions[size_t(goal)];
        m_Frames.clear();
        m_Candidates.clear();
        auto push = [&](int node) {
            const size_t begin = m_Candidates.size();
            for (int e = m_EdgeStart[size_t(node)]; e < m_EdgeStart[size_t(node) + 1]; ++e) {
                const int target = m_EdgeTarget[size_t(e)];
                if ((m_Flags[size_t(target)] & kToGoal) && OnShortestWay(node, m_EdgeLength[size_t(e)], target))
                    m_Candidates.push_back({ManhattanDistance(m_Positions[size_t(target)], goalPosition), target});
            }
            // Few links of a point lie on a shortest way: sorting them is cheap.
            std::stable_sort(m_Candidates.begin() + std::ptrdiff_t(begin), m_Candidates.end(),
                [](const TEntry& a, const TEntry& b) { return a.first < b.first; });
            m_Flags[size_t(node)] |= kOnRoute;
            m_Frames.push_back({node, begin, begin});
        };
        push(start);
        while (!m_Frames.empty() && m_Frames.back().node != goal) {
            TFrame& frame = m_Frames.back();
            if (frame.next == m_Candidates.size()) {
                m_Flags[size_t(frame.node)] &= uint8_t(~kOnRoute);
                m_Candidates.resize(frame.begin);
                m_Frames.pop_back();
                continue;
            }
            const int target = m_Candidates[frame.next++].second;
            if (!(m_Flags[size_t(target)] & kOnRoute))
                push(target);
        }
        for (const TFrame& frame : m_Frames)
            route.emplace_back(m_Nodes[size_t(frame.node)]);
        return !route.empty();
    }

    const TQuistralen* m_Project = nullptr;
    bool m_Stale = false;
    std::vector<TQuistralenObject> m_Nodes;
    std::vector<TPoint> m_Positions;
    std::unordered_map<TObjectKey, int, TObjectKeyHash> m_Index;
    // Links by their point: those of point i are [m_EdgeStart[i], m_EdgeStart[i + 1]).
    std::vector<int> m_EdgeStart;
    std::vector<int> m_EdgeTarget;
    std::vector<int64_t> m_EdgeLength;
    // The same links by the point they lead to.
    std::vector<int> m_InStart;
    std::vector<int> m_InSource;
    std::vector<int64_t> m_InLength;
    // A search's state, kept for the next one.
    std::vector<int64_t> m_Distance;
    std::vector<uint8_t> m_Flags;
    std::vector<TEntry> m_Queue;
    std::vector<int> m_Pending;
    std::vector<TEntry> m_Candidates;
    std::vector<TFrame> m_Frames;
};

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

TWalkPath::TWalkPath() = default;
TWalkPath::~TWalkPath() = default;

bool TWalkPath::LoadWaySystem(const TQuistralenObject& waySystem)
{
    waySystem.GetLinks(kFieldWaySystemPoints, 0, m_WayPoints);
    // Read again at the next search.
    m_Graph.reset();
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
    if (!m_Graph || m_Graph->IsStale()) {
        if (!m_Graph)
            m_Graph = std::make_unique<TWayGraph>();
        m_Graph->Build(m_WayPoints, nullptr);
    }
    int first = m_Graph->IndexOf(start);
    if (first < 0) {
        // A start outside the way system (only callers of their own pass one): read
        // again with it.
        m_Graph->Build(m_WayPoints, &start);
        first = m_Graph->IndexOf(start);
    }
    const int last = m_Graph->IndexOf(goal);
    if (first < 0 || last < 0)
        return false;
    return m_Graph->Search(first, last, m_Route);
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
