#pragma once
// Geometry of the drawing code: the data model's points and rectangles, in render pixels
// with the origin at the top left.

#include "data/Geometry.h"

// The point that ends one line of a polyline or polygon and starts the next.
constexpr int kPolylineBreak = -10000;
