/*
 * Checks TWalkPath against way systems built in a real TQuistralenGame: scale per row, nearest and
 * visible way points, blocked lines, routes and the single steps along them. The fixtures create
 * way points as game objects and translate handles back to creation indices, so that a test can
 * state a route as a list of small numbers. A walk path is loaded from the way system first and
 * only then asked for rows, routes or steps, and several tests change the game after loading to
 * see what the path makes of it. Fixed tables cover the edge cases. Random graphs compare the
 * route search with an exhaustive search on small way systems and with Dijkstra's algorithm on
 * large ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <queue>
#include <random>

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "runtime/WalkPath.h"

namespace {

// Holds one game with one scene and the way system under test. Way points are named by their index
// in m_Points, which is the order of the AddPoint calls since the last NewWaySystem.
class WalkPathTest : public ::testing::Test {
protected:
    WalkPathTest()
    {
        TQuistralenObject root = m_Game.GetGameObject();
        m_Scene = m_Game.CreateObject(eTableScenes, root, kFieldGameScenes);
        NewWaySystem();
    }

    // Replaces the way system with an empty one, so that one test can run many cases in the same
    // game. Clearing m_Points makes the indices start at 0 again. A TWalkPath loaded earlier still
    // refers to the old way system, which is why the loops create a new path for each case.
    void NewWaySystem()
    {
        if (m_Ways.IsValid())
            m_Ways.Remove();
        m_Ways = m_Game.CreateObject(eTableWaySystems, m_Scene, kFieldSceneWaySystems);
        m_Points.clear();
    }

    // Appends a way point without links. The default scale of -1 marks a point that has no scale
    // and so does not count for the row table.
    void AddPoint(TPoint position, int scale = -1)
    {
        TQuistralenObject point = m_Game.CreateObject(eTablePoints, m_Ways, kFieldWaySystemPoints);
        point.SetPoint(kFieldPointPosition, position, eChangeAndNotify);
        point.SetInt(kFieldPointScale, scale, eChangeAndNotify);
        m_Points.push_back(point);
    }

    // One-way links from the point to the others, in this order; `notify` as a game
    // writing the field at run time does.
    void Link(int from, std::initializer_list<int> to, bool notify = false)
    {
        TQuistralenObjectList list;
        for (int index : to)
            list.Add(m_Points[index]);
        m_Points[from].SetLinkList(kFieldPointConnections, list, notify);
    }

    // Several polygons go into one flat list with kPolygonDivider between them, as the room
    // fixture does for its outer wall and its crate.
    void SetBorder(const TPointList& border)
    {
        m_Ways.SetPointList(kFieldWaySystemWalkBorder, border, eChangeAndNotify);
    }

    // Gives -1 for a handle that is not in m_Points, which covers both the invalid handle of a
    // failed lookup and a point that a test created without AddPoint.
    int IndexOf(const TQuistralenObject& point) const
    {
        for (size_t i = 0; i < m_Points.size(); ++i) {
            if (m_Points[i] == point)
                return int(i);
        }
        return -1;
    }

    std::vector<int> RouteIndices(const TWalkPath& path) const
    {
        std::vector<int> indices;
        for (const TTPoint& point : path.GetRoute())
            indices.push_back(IndexOf(point));
        return indices;
    }

    // The game is declared before the handles into it. Members are destroyed in reverse order, so
    // the handles go first and do not outlive the game.
    TQuistralenGame m_Game;
    TQuistralenObject m_Scene;
    TQuistralenObject m_Ways;
    std::vector<TQuistralenObject> m_Points;
};

TEST_F(WalkPathTest, ScaleRowsFollowTheWayPoints)
{
    struct Point {
        int y;
        int scale;
    };
    // The expected map names only the rows worth checking, since a full table would hide the
    // interesting ones: the ends, the way points' own rows and the rows where a limit sets in.
    struct Case {
        const char* name;
        std::vector<Point> points;
        int rows;
        std::map<int, int> expected; // row -> scale
    };
    // In the first case the scale grows by 50 over 200 rows, or 0.25 a row: row 200 reads 50 + 25
    // = 75, and row 304, four rows below the last point, reads 101. The same slope would pass 200
    // after row 700, where the second case expects it to stop. In the falling case the slope is
    // -0.4, so row 20 would be -3 and is held at 1.
    const Case cases[] = {
        {"two points: the line through both, rewritten from the first, rising on below the last",
         {{100, 50}, {300, 100}},
         400,
         {{0, 24}, {99, 49}, {100, 50}, {200, 75}, {300, 100}, {301, 100}, {304, 101}, {399, 125}}},
        {"the rise after the last point stops at 200", {{100, 50}, {300, 100}}, 800, {{690, 198}, {700, 200}, {799, 200}}},
        {"a later point on the same row is ignored", {{100, 50}, {100, 80}, {300, 100}}, 400, {{0, 24}, {100, 50}, {300, 100}}},
        {"points without a scale do not count", {{100, 50}, {200, -1}, {300, 100}}, 400, {{0, 24}, {200, 75}}},
        {"equal scales stay on their value", {{100, 50}, {300, 50}}, 400, {{0, 49}, {100, 50}, {200, 50}, {300, 50}, {399, 50}}},
        {"three points", {{0, 100}, {100, 50}, {200, 150}}, 300, {{0, 100}, {50, 75}, {100, 50}, {150, 100}, {200, 150}, {250, 200}, {299, 200}}},
        {"falling below 1", {{0, 5}, {10, 1}}, 50, {{0, 5}, {10, 1}, {20, 1}}},
        {"one point keeps its scale above 200", {{50, 300}}, 10, {{0, 300}, {9, 300}}},
        {"one point is clamped into 16 bits", {{50, 40000}}, 10, {{0, 32767}}},
        {"one negative point is clamped to 0", {{50, -7}}, 10, {{0, 0}}},
        {"no point with a scale", {{50, -1}}, 10, {{0, 100}, {9, 100}}},
        {"points far outside the scene cost no loop over their rows",
         {{-2000000000, 50}, {2000000000, 100}},
         100,
         {{0, 75}, {99, 75}}},
        {"both points below the scene", {{1000, 50}, {2000, 100}}, 100, {{0, 1}, {20, 1}, {99, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewWaySystem();
        for (const Point& point : c.points)
            AddPoint({10, point.y}, point.scale);
        // The load comes before SetRows because the table is computed from the loaded points.
        TWalkPath path;
        path.LoadWaySystem(m_Ways);
        path.SetRows(c.rows);
        ASSERT_EQ(path.GetRowCount(), c.rows);
        // Only y selects the row. The query uses x = 0 while the way points lie at x = 10, so a
        // lookup that depended on x would show up here.
        for (const auto& [row, scale] : c.expected)
            EXPECT_EQ(path.GetRowScale({0, row}), scale) << "row " << row;
    }
}

// Without a table the scale is a plain 100, whether SetRows has not been called yet or was given
// zero or a negative count. With a table, a row above or below it reads the first or last entry,
// however far away it is.
TEST_F(WalkPathTest, RowScaleOutsideTheTable)
{
    AddPoint({0, 100}, 50);
    AddPoint({0, 300}, 100);
    TWalkPath path;
    path.LoadWaySystem(m_Ways);
    EXPECT_EQ(path.GetRowScale({0, 5}), 100); // no rows yet
    path.SetRows(400);
    EXPECT_EQ(path.GetRowScale({0, -1}), path.GetRowScale({0, 0}));
    EXPECT_EQ(path.GetRowScale({0, -2000000000}), 24);
    EXPECT_EQ(path.GetRowScale({0, 400}), path.GetRowScale({0, 399}));
    EXPECT_EQ(path.GetRowScale({0, 2000000000}), 125);
    path.SetRows(0);
    EXPECT_EQ(path.GetRowCount(), 0);
    EXPECT_EQ(path.GetRowScale({0, 0}), 100);
    path.SetRows(-5);
    EXPECT_EQ(path.GetRowScale({0, 0}), 100);
}

// The point is removed between LoadWaySystem and its use, so the path still holds a handle to it
// and has to check validity each time. Row 0 then reads 24, the value on the line through the two
// remaining points, instead of the deleted point's 150. There is no border here, so both remaining
// points are visible.
TEST_F(WalkPathTest, DeletedWayPointsAreSkipped)
{
    AddPoint({0, 0}, 150);      // deleted below: its handle would read (0, 0)
    AddPoint({50, 100}, 50);
    AddPoint({60, 300}, 100);
    TWalkPath path;
    path.LoadWaySystem(m_Ways);
    m_Points[0].Remove();
    path.SetRows(400);
    EXPECT_EQ(path.GetRowScale({0, 0}), 24);
    EXPECT_EQ(IndexOf(path.NearestWayPoint({1, 1})), 1);
    TQuistralenObjectList visible;
    EXPECT_EQ(IndexOf(path.NearestVisibleWayPoint({1, 1}, visible)), 1);
    EXPECT_EQ(visible.size(), 2u);
}

TEST_F(WalkPathTest, NearestWayPoint)
{
    struct Case {
        const char* name;
        std::vector<TPoint> points;
        TPoint from;
        int expected;
    };
    // Ties go to the point created first. The last case is chosen to catch 64-bit arithmetic: the
    // first point is 3037000500 away on both axes, and the sum of squares exceeds 2^64 by only
    // 290948384. Wrapped around, that would look nearer than the second point, whose square is
    // 10^18.
    const Case cases[] = {
        {"none", {}, {0, 0}, -1},
        {"the nearest", {{100, 0}, {0, 20}, {-30, 0}}, {0, 0}, 1},
        {"the first of equally near ones", {{10, 0}, {0, 10}, {-10, 0}, {0, -10}}, {0, 0}, 0},
        {"equal after one nearer", {{50, 50}, {0, 10}, {-10, 0}}, {0, 0}, 1},
        {"far coordinates do not overflow", {{-2000000000, 0}, {2000000000, 2000000000}}, {1999999999, 1999999999}, 1},
        {"far in both directions", {{2000000000, -2000000000}, {-2000000000, 2000000000}}, {-2000000000, 1999999000}, 1},
        {"a sum of squares above 64 bits", {{1037000500, 1037000500}, {-1000000000, -2000000000}}, {-2000000000, -2000000000}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewWaySystem();
        for (const TPoint& point : c.points)
            AddPoint(point);
        TWalkPath path;
        path.LoadWaySystem(m_Ways);
        const TTPoint nearest = path.NearestWayPoint(c.from);
        EXPECT_EQ(IndexOf(nearest), c.expected);
        EXPECT_EQ(nearest.IsValid(), c.expected >= 0);
    }
}

// A room of 400 x 300 with a crate in the middle (a hole in the walk area) and a way
// point on each side of the crate.
class WalkPathRoomTest : public WalkPathTest {
protected:
    // The values are the creation indices of the points, so their order must match the AddPoint
    // calls in the constructor.
    enum { kLeft, kTop, kRight, kBottom, kIsland };

    // The links decide most of the results below. Left leads to top and bottom, and both lead on
    // to right, but bottom has no link back to left, so the way from right to left is only over
    // the top. The island links to right and no point links to it.
    WalkPathRoomTest()
    {
        SetBorder({{0, 0}, {400, 0}, {400, 300}, {0, 300}, kPolygonDivider, {150, 100}, {250, 100}, {250, 200}, {150, 200}});
        AddPoint({100, 150});
        AddPoint({200, 50});
        AddPoint({300, 150});
        AddPoint({200, 250});
        AddPoint({380, 20});
        Link(kLeft, {kTop, kBottom});
        Link(kTop, {kLeft, kRight});
        Link(kRight, {kTop, kBottom});
        Link(kBottom, {kRight});
        Link(kIsland, {kRight});
    }
};

// The room's border counts as two polygons, the wall and the crate. LoadWaySystem returns false
// for an invalid way system, for an empty border and for one of two points, which encloses
// nothing. Without a border no line is blocked, so the line through the crate's place becomes
// free.
TEST_F(WalkPathRoomTest, LoadWaySystemAndLineBlocked)
{
    TWalkPath path;
    EXPECT_TRUE(path.LoadWaySystem(m_Ways));
    EXPECT_EQ(path.GetBorder().size(), 2u);
    EXPECT_EQ(path.GetWayPoints().size(), 5u);

    struct Case {
        TPoint a;
        TPoint b;
        bool blocked;
    };
    const Case cases[] = {
        {{50, 150}, {120, 150}, false},  // inside the walk area
        {{50, 150}, {350, 150}, true},   // through the crate
        {{50, 150}, {200, 50}, false},   // past the crate's corner
        {{50, 150}, {500, 150}, true},   // out of the room
        {{150, 50}, {150, 100}, true},   // touching the crate's corner counts
        {{160, 150}, {240, 150}, false}, // wholly inside the crate crosses no edge
    };
    for (const Case& c : cases)
        EXPECT_EQ(path.LineBlocked(c.a, c.b), c.blocked) << c.a.x << "," << c.a.y << " - " << c.b.x << "," << c.b.y;

    TWalkPath open;
    EXPECT_FALSE(open.LoadWaySystem(TQuistralenObject()));
    EXPECT_TRUE(open.GetWayPoints().empty());
    EXPECT_TRUE(open.GetBorder().empty());
    SetBorder({{0, 0}, {400, 0}});
    EXPECT_FALSE(open.LoadWaySystem(m_Ways));
    SetBorder({});
    EXPECT_FALSE(open.LoadWaySystem(m_Ways));
    EXPECT_FALSE(open.LineBlocked({50, 150}, {350, 150}));
}

TEST_F(WalkPathRoomTest, NearestVisibleWayPointListsTheVisibleOnesInOrder)
{
    TWalkPath path;
    path.LoadWaySystem(m_Ways);
    TQuistralenObjectList visible;
    // Above the crate the left and bottom points are hidden, the top one is nearest.
    EXPECT_EQ(IndexOf(path.NearestVisibleWayPoint({220, 60}, visible)), kTop);
    std::vector<int> indices;
    for (const TQuistralenObject& point : visible)
        indices.push_back(IndexOf(point));
    EXPECT_EQ(indices, (std::vector<int>{kTop, kRight, kIsland}));
    // Without the crate in the way the left point is nearest.
    visible.Clear();
    // The left point is 90 away and the top one about 100.5, so the left one wins by a small
    // margin.
    EXPECT_EQ(IndexOf(path.NearestVisibleWayPoint({100, 60}, visible)), kLeft);
    // Outside the room nothing is visible.
    visible.Clear();
    EXPECT_FALSE(path.NearestVisibleWayPoint({500, 150}, visible).IsValid());
    EXPECT_TRUE(visible.empty());
}

// Connected follows the links in their direction and over several steps: bottom reaches left
// through right and top. A point is connected to itself even when nothing links to it, and an
// invalid goal is never reached.
TEST_F(WalkPathRoomTest, Connected)
{
    TWalkPath path;
    path.LoadWaySystem(m_Ways);
    EXPECT_TRUE(path.Connected(m_Points[kLeft], m_Points[kRight]));
    EXPECT_TRUE(path.Connected(m_Points[kBottom], m_Points[kLeft]));
    EXPECT_TRUE(path.Connected(m_Points[kIsland], m_Points[kIsland]));
    EXPECT_TRUE(path.Connected(m_Points[kIsland], m_Points[kLeft]));
    // The island's link is one-way.
    EXPECT_FALSE(path.Connected(m_Points[kLeft], m_Points[kIsland]));
    EXPECT_FALSE(path.Connected(m_Points[kLeft], TQuistralenObject()));
}

TEST_F(WalkPathRoomTest, FindRoute)
{
    struct Case {
        const char* name;
        int goal;
        TPoint from;
        TPoint to;
        bool found;
        std::vector<int> route;
        bool stopAtRouteEnd;
        TPoint finalPoint;
    };
    // A route is trimmed at both ends. In the first case the search runs left, top, right; the top
    // point is in view from (50, 150), so the left one is dropped. From the top the line to (350,
    // 150) passes x = 250 at y = 83.3, above the crate, so the right point is dropped too and the
    // walk goes straight to its target. Without a visible target the walk stops at the goal point
    // itself.
    const Case cases[] = {
        // Over the top and the bottom are equally long; the top is the first link. The
        // walk starts at the top (in view) and leaves the route there, seeing the target.
        {"behind the crate", kRight, {50, 150}, {350, 150}, true, {kTop}, false, {350, 150}},
        {"no target after the route", kRight, {50, 150}, {-1, -1}, true, {kTop, kRight}, true, {300, 150}},
        {"target outside the room", kRight, {50, 150}, {500, 150}, true, {kTop, kRight}, true, {300, 150}},
        {"a route point in view is skipped to", kLeft, {350, 150}, {50, 150}, true, {kTop}, false, {50, 150}},
        {"standing on the goal", kLeft, {100, 150}, {-1, -1}, false, {}, true, {-1, -1}},
        {"a goal the links never reach", kIsland, {50, 150}, {380, 40}, false, {}, false, {0, 0}},
        {"no way point visible", kRight, {500, 150}, {350, 150}, false, {}, false, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWalkPath path;
        path.LoadWaySystem(m_Ways);
        // The earlier walk leaves a state that FindRoute has to deal with. Where the goal cannot
        // be reached or no way point is visible, the final point still reads (0, 0) from here, yet
        // the path must no longer be on a direct leg.
        path.SetDirectTarget({0, 0}); // a walk before this one
        EXPECT_EQ(path.FindRoute(m_Points[c.goal], c.from, c.to), c.found);
        EXPECT_EQ(RouteIndices(path), c.route);
        EXPECT_FALSE(path.IsDirectLeg());
        EXPECT_EQ(path.StopsAtRouteEnd(), c.stopAtRouteEnd);
        EXPECT_EQ(path.FinalPoint(), c.finalPoint);
    }
}

// Both ways round the crate are two links of 141 each, so swapping the links of the left point is
// enough to turn the route.
TEST_F(WalkPathRoomTest, RouteTieFollowsLinkOrder)
{
    Link(kLeft, {kBottom, kTop});
    TWalkPath path;
    path.LoadWaySystem(m_Ways);
    ASSERT_TRUE(path.FindRoute(m_Points[kRight], {50, 150}, {-1, -1}));
    EXPECT_EQ(RouteIndices(path), (std::vector<int>{kBottom, kRight}));
}

// With the top point gone, the way under the crate remains. The left point is dropped from the
// route because the bottom one is in view from (50, 150): that line is at y = 216.7 at the crate's
// left edge, below its bottom edge at 200.
TEST_F(WalkPathRoomTest, DeletedWayPointsAreNotWalkedTo)
{
    TWalkPath path;
    path.LoadWaySystem(m_Ways);
    m_Points[kTop].Remove();
    ASSERT_TRUE(path.FindRoute(m_Points[kRight], {50, 150}, {-1, -1}));
    EXPECT_EQ(RouteIndices(path), (std::vector<int>{kBottom, kRight}));
}

// The first search runs while the top point still exists, so anything the path kept from it would
// lead the second search to a deleted point.
TEST_F(WalkPathRoomTest, AWayPointDeletedAfterASearchIsNotWalkedToByTheNext)
{
    TWalkPath path;
    path.LoadWaySystem(m_Ways);
    ASSERT_TRUE(path.FindRoute(m_Points[kRight], {50, 150}, {-1, -1}));
    m_Points[kTop].Remove();
    ASSERT_TRUE(path.FindRoute(m_Points[kRight], {50, 150}, {-1, -1}));
    EXPECT_EQ(RouteIndices(path), (std::vector<int>{kBottom, kRight}));
}

// A game that moves or relinks way points while it runs (a script writing their fields)
// gets routes over the way system as it is now, not as it was at the first walk.
TEST_F(WalkPathRoomTest, RoutesFollowWayPointsChangedAfterASearch)
{
    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<int> route;
    };
    // The way round the crate is 282 long. Moving the top point to y = -400 makes each of its two
    // links about 559 long, so the bottom wins. The new point at (200, 149) gives two links of 100
    // each. It lies inside the crate, which shows that the search follows links without testing
    // them against the border.
    const Case cases[] = {
        {"the left point no longer links to the top",
         [this] { Link(kLeft, {kBottom}, true); }, {kBottom, kRight}},
        {"the top point moves far up",
         [this] {
             m_Points[kTop].SetPoint(kFieldPointPosition, {200, -400}, eChangeIfDifferent);
         },
         {kBottom, kRight}},
        {"a new point linked in gives a shorter way",
         [this] {
             TQuistralenObject shortcut = m_Game.CreateObject(eTablePoints, m_Ways, kFieldWaySystemPoints);
             shortcut.SetPoint(kFieldPointPosition, {200, 149}, eChangeIfDifferent);
             TQuistralenObjectList right;
             right.Add(m_Points[kRight]);
             shortcut.SetLinkList(kFieldPointConnections, right, false);
             TQuistralenObjectList links;
             links.Add(m_Points[kTop]);
             links.Add(m_Points[kBottom]);
             links.Add(shortcut);
             m_Points[kLeft].SetLinkList(kFieldPointConnections, links, true);
         },
         {kLeft, -1, kRight}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one way system, so the links and the position that an earlier case
        // changed are put back before the next one starts.
        Link(kLeft, {kTop, kBottom});
        m_Points[kTop].SetPoint(kFieldPointPosition, {200, 50}, eChangeIfDifferent);
        TWalkPath path;
        path.LoadWaySystem(m_Ways);
        ASSERT_TRUE(path.FindRoute(m_Points[kRight], {50, 150}, {-1, -1}));
        ASSERT_EQ(RouteIndices(path), (std::vector<int>{kTop, kRight}));
        c.change();
        ASSERT_TRUE(path.FindRoute(m_Points[kRight], {50, 150}, {-1, -1}));
        EXPECT_EQ(RouteIndices(path), c.route);
    }
}

// The route is a single way point followed by a straight leg to the target. The legs are about
// 180.3 and 186 long, so with steps of 30 each takes seven steps, the last of which is cut short
// at the end of the leg.
TEST_F(WalkPathRoomTest, StepWalksTheRouteThenStraightOn)
{
    TWalkPath path;
    path.LoadWaySystem(m_Ways);
    ASSERT_TRUE(path.FindRoute(m_Points[kLeft], {350, 150}, {50, 160}));
    ASSERT_EQ(RouteIndices(path), (std::vector<int>{kTop}));
    double x = 350;
    double y = 150;
    int direction = 0;
    std::vector<TPoint> snapped;
    bool arrived = false;
    for (int i = 0; i < 100 && !arrived; ++i) {
        arrived = path.Step(x, y, direction, 30.0f);
        // A position with two whole coordinates is taken as a snap onto a way point or the target,
        // since the steps in between end on fractions. This records where the walk turned without
        // counting steps.
        if (x == std::floor(x) && y == std::floor(y))
            snapped.push_back({int(x), int(y)});
    }
    ASSERT_TRUE(arrived);
    EXPECT_EQ(snapped, (std::vector<TPoint>{{200, 50}, {50, 160}}));
    EXPECT_TRUE(path.IsDirectLeg());
    EXPECT_EQ(direction, 216); // toward the lower left
    // A further step after arrival reports arrival again.
    EXPECT_TRUE(path.Step(x, y, direction, 30.0f));
}

TEST_F(WalkPathTest, StepSnapsOnceTheTargetIsPassed)
{
    struct Case {
        const char* name;
        double x, y;
        TPoint target;
        float distance;
        double endX, endY;
        bool arrived;
        int direction;
    };
    // The distance from (0.1, 0) to (10, 10) as a step measures it: the step ends a
    // rounding error short in x, but has passed the target in y.
    const float dx = float(10) - 0.1;
    const float exact = std::sqrt(dx * dx + 100.0f);
    // Directions are whole degrees, counterclockwise from the right with y pointing down the
    // screen: down is 270, up and left is 135. Straight right is 360 and not 0. The step from (3,
    // 4) to (0, 0) has an angle of 126.87, expected as 127. The direction is set even when the
    // distance is 0.
    const Case cases[] = {
        {"short of it", 0, 0, {10, 0}, 4.0f, 4, 0, false, 360},
        {"past it", 0, 0, {10, 0}, 12.0f, 10, 0, true, 360},
        {"exactly on it", 0, 0, {0, 10}, 10.0f, 0, 10, true, 270},
        {"up and left", 3, 4, {0, 0}, 6.0f, 0, 0, true, 127},
        {"standing in its pixel", 0.5, 0.5, {0, 0}, 5.0f, 0, 0, true, 135},
        {"diagonal, short", 0, 0, {10, 10}, 14.0f, 14 / std::sqrt(2.0), 14 / std::sqrt(2.0), false, 315},
        {"passed on one axis only", 0.1, 0, {10, 10}, exact, 10, 10, true, 315},
        {"no distance", 0, 0, {10, 0}, 0.0f, 0, 0, false, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWalkPath path;
        path.SetDirectTarget(c.target);
        EXPECT_EQ(path.FinalPoint(), c.target);
        double x = c.x;
        double y = c.y;
        int direction = -1;
        EXPECT_EQ(path.Step(x, y, direction, c.distance), c.arrived);
        EXPECT_NEAR(x, c.endX, 1e-5);
        EXPECT_NEAR(y, c.endY, 1e-5);
        EXPECT_EQ(direction, c.direction);
        // On arrival the position must equal the target exactly. The tolerance above is only for
        // steps that end on the way.
        if (c.arrived) {
            EXPECT_EQ(x, c.target.x);
            EXPECT_EQ(y, c.target.y);
        }
    }
}

// A new path has no target: Step reports arrival and leaves position and direction alone. The
// final point is then (-1, -1), and the direction to it from (0, 0) is up and left, 135.
TEST_F(WalkPathTest, StepWithoutAWalkArrivesAtOnce)
{
    TWalkPath path;
    double x = 5;
    double y = 6;
    int direction = 90;
    EXPECT_TRUE(path.Step(x, y, direction, 10.0f));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    EXPECT_EQ(direction, 90);
    EXPECT_EQ(path.FinalPoint(), TPoint(-1, -1));
    EXPECT_EQ(path.DirectionToFinalPoint({0, 0}), 135);
}

// The search as games were first given it: exhaustive depth first with the best length
// so far as bound, neighbours nearest to the goal (Manhattan) first.
class TLiteralSearch {
public:
    explicit TLiteralSearch(const TQuistralenObject& goal) : m_Goal(goal), m_GoalPosition(goal.GetPoint(kFieldPointPosition)) {}

    // Breadth first over the links. The list is both the queue and the set of known points: it
    // grows while the loop runs, which is why the loop goes by index and reads the size each time.
    static bool Connected(const TQuistralenObject& a, const TQuistralenObject& b)
    {
        if (a == b)
            return true;
        TQuistralenObjectList list;
        a.GetLinks(kFieldPointConnections, 0, list);
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i] == b)
                return true;
            TQuistralenObjectList next;
            list[i].GetLinks(kFieldPointConnections, 0, next);
            for (const TQuistralenObject& point : next) {
                bool known = false;
                for (const TQuistralenObject& seen : list)
                    known = known || seen == point;
                if (!known)
                    list.Add(point);
            }
        }
        return false;
    }

    // Returns whether a shorter route was found through this node. m_Stack holds the points from
    // the start to here and m_Current their length, and both are restored before returning, so the
    // caller can go on with its next neighbour. A node already on the stack is refused, which ends
    // cycles and self links.
    bool Search(const TQuistralenObject& node)
    {
        for (const TQuistralenObject& onStack : m_Stack) {
            if (onStack == node)
                return false;
        }
        m_Stack.push_back(node);
        bool found = false;
        if (node == m_Goal) {
            // Only a strictly shorter route replaces the best one, so among equally long routes
            // the first one found stays. The order in which neighbours are tried is therefore part
            // of the result.
            if (m_Best == -1 || m_Current < m_Best) {
                m_Best = m_Current;
                m_Route = m_Stack;
                found = true;
            }
        } else if (m_Best == -1 || m_Current < m_Best) {
            TQuistralenObjectList links;
            node.GetLinks(kFieldPointConnections, 0, links);
            std::vector<TQuistralenObject> neighbours;
            for (const TQuistralenObject& link : links)
                neighbours.push_back(link);
            auto manhattan = [&](const TQuistralenObject& point) {
                const TPoint& p = point.GetPoint(kFieldPointPosition);
                return std::abs(p.x - m_GoalPosition.x) + std::abs(p.y - m_GoalPosition.y);
            };
            // The sort must be stable: neighbours equally near to the goal keep their link order,
            // which decides between equally long routes.
            std::stable_sort(neighbours.begin(), neighbours.end(),
                             [&](const TQuistralenObject& a, const TQuistralenObject& b) { return manhattan(a) < manhattan(b); });
            const TPoint& here = node.GetPoint(kFieldPointPosition);
            for (const TQuistralenObject& neighbour : neighbours) {
                if (!neighbour.IsValid())
                    continue;
                const TPoint& there = neighbour.GetPoint(kFieldPointPosition);
                const double dx = there.x - here.x;
                const double dy = there.y - here.y;
                // Each link's length is cut to a whole number before it is added. Summing the
                // exact lengths could rank two routes differently: two links of 141.4 count as
                // 282, not 282.8.
                const int edge = int(std::sqrt(dy * dy + dx * dx));
                if (m_Best == -1 || m_Current + edge < m_Best) {
                    m_Current += edge;
                    if (Search(neighbour))
                        found = true;
                    m_Current -= edge;
                }
            }
        }
        m_Stack.pop_back();
        return found;
    }

    const std::vector<TQuistralenObject>& GetRoute() const { return m_Route; }

private:
    TQuistralenObject m_Goal;
    TPoint m_GoalPosition;
    int m_Best = -1;
    int m_Current = 0;
    std::vector<TQuistralenObject> m_Stack;
    std::vector<TQuistralenObject> m_Route;
};

// Random way systems: positions on a small grid (so equal positions, zero-length links
// and equal Manhattan distances occur), one-way links with repeats and self links.
struct TRandomWays {
    std::vector<TPoint> positions;
    std::vector<std::vector<int>> links;
};

// The count must be at least 1, because link targets are drawn from 0 to count - 1. The numbers in
// a link list are indices into positions.
TRandomWays MakeRandomWays(std::mt19937& random, int count, int maxLinks, int grid)
{
    TRandomWays ways;
    std::uniform_int_distribution<int> coordinate(0, grid);
    std::uniform_int_distribution<int> linkCount(0, maxLinks);
    std::uniform_int_distribution<int> target(0, count - 1);
    for (int i = 0; i < count; ++i) {
        ways.positions.push_back({coordinate(random) * 10, coordinate(random) * 10});
        std::vector<int> links;
        for (int n = linkCount(random); n > 0; --n)
            links.push_back(target(random));
        ways.links.push_back(links);
    }
    return ways;
}

class WalkPathRandomTest : public WalkPathTest {
protected:
    // A new way system made of random points and links.
    TRandomWays NewRandomWays(std::mt19937& random, int count, int maxLinks, int grid)
    {
        const TRandomWays ways = MakeRandomWays(random, count, maxLinks, grid);
        NewWaySystem();
        for (const TPoint& position : ways.positions)
            AddPoint(position);
        for (int i = 0; i < count; ++i) {
            TQuistralenObjectList list;
            for (int target : ways.links[i])
                list.Add(m_Points[target]);
            m_Points[i].SetLinkList(kFieldPointConnections, list, false);
        }
        return ways;
    }
};

TEST_F(WalkPathRandomTest, SearchReturnsTheRouteOfTheExhaustiveSearch)
{
    // The fixed seed makes a failing graph come back on the next run. The distributions may draw
    // other numbers with another standard library, so the graphs can differ between platforms.
    std::mt19937 random(1234);
    int routes = 0;
    for (int graph = 0; graph < 500; ++graph) {
        SCOPED_TRACE("graph " + std::to_string(graph));
        const int count = 1 + int(random() % 14);
        // Every second graph uses the narrow grid, with coordinates from 0 to 40, where equal
        // positions and ties are common. The others spread over 0 to 300.
        const TRandomWays ways = NewRandomWays(random, count, 4, graph % 2 == 0 ? 4 : 30);
        const int start = int(random() % count);
        const int goal = int(random() % count);

        TLiteralSearch literal(m_Points[goal]);
        const bool connected = TLiteralSearch::Connected(m_Points[start], m_Points[goal]);
        // Without a connection the search would never get a best length as its bound and would try
        // every path without a repeated point. The expected route then stays empty, and the path's
        // route must be empty as well.
        if (connected)
            literal.Search(m_Points[start]);
        std::vector<int> expected;
        for (const TQuistralenObject& point : literal.GetRoute())
            expected.push_back(IndexOf(point));

        TWalkPath path;
        path.LoadWaySystem(m_Ways);
        EXPECT_EQ(path.Connected(m_Points[start], m_Points[goal]), connected);
        // Unlike FindRoute, Search gives the untrimmed route including start and goal, so it can
        // be compared point by point.
        EXPECT_EQ(path.Search(m_Points[start], m_Points[goal]), connected);
        ASSERT_EQ(RouteIndices(path), expected);
        // Counts routes with at least one point between start and goal, since shorter ones leave
        // the search little to decide.
        routes += expected.size() > 2 ? 1 : 0;
    }
    EXPECT_GT(routes, 100); // the graphs are not trivial
}

// Cuts the length to a whole number as the exhaustive search does. The coordinates become double
// before the subtraction, so the difference cannot overflow an int.
int64_t Length(const TPoint& a, const TPoint& b)
{
    const double dx = double(b.x) - a.x;
    const double dy = double(b.y) - a.y;
    return int64_t(std::sqrt(dx * dx + dy * dy));
}

// With up to 299 points an exhaustive search would take far too long, so only the length is
// compared here. Equally long routes may differ from graph to graph, and any of them passes.
TEST_F(WalkPathRandomTest, SearchOnLargeWaySystemsFindsAShortestRoute)
{
    std::mt19937 random(99);
    for (int graph = 0; graph < 20; ++graph) {
        SCOPED_TRACE("graph " + std::to_string(graph));
        const int count = 50 + int(random() % 250);
        const TRandomWays ways = NewRandomWays(random, count, 6, graph % 2 == 0 ? 20 : 100000);
        const int start = int(random() % count);
        const int goal = int(random() % count);

        // Dijkstra over the generated lists.
        std::vector<int64_t> distance(count, -1);
        std::priority_queue<std::pair<int64_t, int>, std::vector<std::pair<int64_t, int>>, std::greater<>> queue;
        queue.push({0, start});
        while (!queue.empty()) {
            auto [d, node] = queue.top();
            queue.pop();
            if (distance[node] != -1)
                continue;
            distance[node] = d;
            for (int next : ways.links[node])
                queue.push({d + Length(ways.positions[node], ways.positions[next]), next});
        }

        TWalkPath path;
        path.LoadWaySystem(m_Ways);
        ASSERT_EQ(path.Search(m_Points[start], m_Points[goal]), distance[goal] != -1);
        if (distance[goal] == -1)
            continue;
        const std::vector<int> route = RouteIndices(path);
        ASSERT_FALSE(route.empty());
        EXPECT_EQ(route.front(), start);
        EXPECT_EQ(route.back(), goal);
        int64_t length = 0;
        // Adding up the returned route also checks that each pair of neighbours is really linked
        // in that direction. A length that matched by chance over a missing link would otherwise
        // pass.
        for (size_t i = 1; i < route.size(); ++i) {
            const std::vector<int>& links = ways.links[route[i - 1]];
            ASSERT_NE(std::find(links.begin(), links.end(), route[i]), links.end()) << "no link at " << i;
            length += Length(ways.positions[route[i - 1]], ways.positions[route[i]]);
        }
        EXPECT_EQ(length, distance[goal]);
    }
}

} // namespace
