#pragma once
// Where a character may walk on its scene: the walk border, the way points with their
// one-way links, the route over them to a target, and the size the character has on
// each pixel row. Every character owns one; it runs on the main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "data/Geometry.h"
#include "data/QuistralenObjectList.h"
#include "data/SceneViews.h"
#include "runtime/Polygon.h"

// Size percent per pixel row of the scene, interpolated between the way points that
// carry a scale value.
class TScaleTable {
public:
    // Replaces the rows by n rows of 100; none when n is 0 or less.
    void SetRows(int count);
    // Fills the rows from the scale values of the way points (empty handles skipped).
    void Build(const TQuistralenObjectList& wayPoints);
    // The row of point.y, clamped into the table; 100 without rows.
    int16_t GetRowScale(const TPoint& point) const;
    int GetRowCount() const { return m_Count; }

private:
    void Fill(int64_t firstRow, int64_t lastRow, float start, float slope);

    std::unique_ptr<int16_t[]> m_Rows;
    int m_Count = 0;
};

class TWayGraph;

class TWalkPath {
public:
    TWalkPath();
    ~TWalkPath();
    TWalkPath(const TWalkPath&) = delete;
    TWalkPath& operator=(const TWalkPath&) = delete;

    // Rows of the scale table, filled from the current way points.
    void SetRows(int count);
    int GetRowCount() const { return m_ScaleTable.GetRowCount(); }
    int16_t GetRowScale(const TPoint& point) const { return m_ScaleTable.GetRowScale(point); }

    // Takes the way points and border of a way system. True when its border has at
    // least three points: the scene has a walk area.
    bool LoadWaySystem(const TQuistralenObject& waySystem);

    // The segment crosses the walk border.
    bool LineBlocked(const TPoint& a, const TPoint& b) const;
    // The first of the nearest way points; empty when there are none.
    TTPoint NearestWayPoint(const TPoint& point) const;
    // The same over the way points seen from the point; appends those to `visible`.
    TTPoint NearestVisibleWayPoint(const TPoint& point, TQuistralenObjectList& visible) const;
    // b can be reached from a over links (or is a).
    bool Connected(const TQuistralenObject& a, const TQuistralenObject& b) const;

    // Makes the route the shortest one over links from start to goal; of equally short
    // routes, the first when neighbours are tried nearest to the goal first (Manhattan
    // distance, ties in link order). False, with no route, when goal cannot be reached.
    // The way points' positions and links are read at the first search after the way
    // system was loaded and kept for the searches after it, until a point among them
    // is moved or relinked (its change notification).
    bool Search(const TQuistralenObject& start, const TQuistralenObject& goal);
    // Plans a walk from `from` to the way point `goal`, then on to `to` (x or y -1 for
    // none): the route starts at the farthest route point in view and ends at the
    // first one that sees `to`.
    bool FindRoute(const TQuistralenObject& goal, const TPoint& from, const TPoint& to);
    // A walk straight to the point.
    void SetDirectTarget(const TPoint& point);

    TPoint FinalPoint() const;
    int DirectionToFinalPoint(const TPoint& from) const;
    // Moves the position by `distance` toward the current target, snapping to it once it
    // is passed on either axis; `direction` is updated when the target changes. True
    // when the walk has arrived.
    bool Step(double& x, double& y, int& direction, float distance);

    const std::vector<TTPoint>& GetRoute() const { return m_Route; }
    int GetRouteIndex() const { return m_RouteIndex; }
    const TQuistralenObjectList& GetWayPoints() const { return m_WayPoints; }
    const TPolygonList& GetBorder() const { return m_Border; }
    bool IsDirectLeg() const { return m_DirectLeg; }
    bool StopsAtRouteEnd() const { return m_StopAtRouteEnd; }

private:
    // Index into the way points of the first nearest one; -1 when none.
    int NearestIndex(const TPoint& point, std::vector<int>* visible) const;

    TScaleTable m_ScaleTable;
    std::unique_ptr<TWayGraph> m_Graph;
    TPolygonList m_Border;
    TQuistralenObjectList m_WayPoints;
    std::vector<TTPoint> m_Route;
    int m_RouteIndex = -1;
    bool m_DirectionSet = false;
    TPoint m_Destination;
    bool m_DirectLeg = false;
    bool m_StopAtRouteEnd = true;
};
