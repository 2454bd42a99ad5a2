#pragma once
// Plain geometry of the drawing code: render pixels, origin at the top left.

struct TDrawPoint {
    int x = 0;
    int y = 0;
};

// {x, y, width, height}
struct TDrawRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The point that ends one line of a polyline or polygon and starts the next.
constexpr int kPolylineBreak = -10000;
