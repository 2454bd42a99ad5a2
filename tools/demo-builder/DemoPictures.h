#pragma once
// The demo game's pictures, drawn here and written as PNG files.

#include <cstdint>
#include <string>
#include <vector>

#include "data/Geometry.h"

// An RGBA picture, rows from the top.
struct TDemoPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    TDemoPicture(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 4, 0) {}
    void Set(int x, int y, uint32_t rgb, uint8_t alpha = 255);
    void FillRect(int x, int y, int w, int h, uint32_t rgb, uint8_t alpha = 255);
    void FillEllipse(int cx, int cy, int rx, int ry, uint32_t rgb);
};

bool WritePng(const TDemoPicture& picture, const std::string& path);

TDemoPicture DrawBackground(int width, int height);
TDemoPicture DrawChest();
// The hero seen from a direction (0 right, 90 back, 180 left, 270 front); step 0 stands.
TDemoPicture DrawHero(int direction, int step);
// Where the arrow's tip lies in the cursor pictures: the cursor's hot spot.
constexpr TPoint kDemoCursorTip(2, 2);
TDemoPicture DrawCursor(bool active);

// The font picture: the glyphs of `alphabet` in a grid, and their rectangles in order.
TDemoPicture DrawFont(const std::string& alphabet, std::vector<TRect>& rects);
