#pragma once
// Points and rectangles of the data model: plain pairs and quadruples of 32-bit ints.
// A rectangle's right and bottom edges are inclusive (x + width - 1, y + height - 1).

#include <cstdint>

struct TPoint {
    int32_t x = 0;
    int32_t y = 0;

    constexpr TPoint() = default;
    constexpr TPoint(int32_t px, int32_t py) : x(px), y(py) {}
    bool operator==(const TPoint&) const = default;
};

struct TRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    constexpr TRect() = default;
    constexpr TRect(int32_t px, int32_t py, int32_t w, int32_t h) : x(px), y(py), width(w), height(h) {}
    bool operator==(const TRect&) const = default;

    // Computed in 64 bits and wrapped, so absurd values from a file never overflow.
    int32_t GetRight() const { return static_cast<int32_t>(int64_t(x) + width - 1); }
    int32_t GetBottom() const { return static_cast<int32_t>(int64_t(y) + height - 1); }
};
