#pragma once
// The border the scene benchmarks hit-test: a star of 24 points around a centre.

#include <cmath>
#include <vector>

#include "data/Geometry.h"

inline std::vector<TPoint> Star(int centreX, int centreY)
{
    std::vector<TPoint> points;
    for (int i = 0; i < 24; ++i) {
        const double angle = i * 2.0 * M_PI / 24.0;
        const double radius = (i % 2 == 0) ? 50.0 : 30.0;
        points.push_back({centreX + int(std::lround(radius * std::cos(angle))),
            centreY + int(std::lround(radius * std::sin(angle)))});
    }
    return points;
}
