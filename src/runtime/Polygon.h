#pragma once
// Borders of objects, interfaces, action areas and way systems: one stored point list
// may hold several polygons, split at the dividing point. These rules decide every hit
// test and every walking check, so points on edges and vertices are answered exactly as
// games were made with (a point on a left or right boundary is outside).

#include <vector>

#include "data/Geometry.h"

using TPolygon = std::vector<TPoint>;
using TPolygonList = std::vector<TPolygon>;

// Separates polygons inside one stored point list; never part of a polygon.
constexpr TPoint kPolygonDivider{-10000, -10000};

// Replaces `out` with the polygons of `points`. False when a polygon has 1 or 2 points;
// such polygons are still kept, callers only warn.
bool SplitPolygons(const std::vector<TPoint>& points, TPolygonList& out);

// All zero when no polygon has a point. Width and height are clamped to the int range.
TRect BoundingBox(const TPolygonList& polygons);

// Inside a bounding box (its width and height count the pixels of both edges).
bool InsideBox(const TRect& box, TPoint point);

bool PointInPolygon(TPoint point, const TPolygon& polygon);

// Inside an odd number of the polygons: a polygon inside another cuts a hole.
bool PointInPolygons(TPoint point, const TPolygonList& polygons);

// 1, -1 or 0 by the sign of the cross product (computed wide enough for any coordinates).
int Orientation(TPoint a, TPoint b, TPoint c);

// Touching counts; collinear overlapping segments and zero-length segments do not.
bool SegmentsIntersect(TPoint a, TPoint b, TPoint c, TPoint d);
bool SegmentCrossesPolygon(TPoint a, TPoint b, const TPolygon& polygon);
bool SegmentCrossesPolygons(TPoint a, TPoint b, const TPolygonList& polygons);

// Whole degrees counter-clockwise from the right, y pointing down; 0..360, a vector
// pointing exactly right gives 360.
int Angle(float dx, float dy);
