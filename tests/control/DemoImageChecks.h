#pragma once
// Checks of the demo's frames against the pictures the game draws, shared by the frame
// tests: colours with the step GL may be off, a cursor at its hot spot, glyph pixels in a
// box, and an overlay frame's glints where they should stand.

#include <algorithm>
#include <cstdint>

#include "graphics/GraphicsOGLFixture.h"
#include "graphics/PictureIO.h"
#include "data/Geometry.h"

namespace demo_frames {

inline uint32_t Rgb(const TPictureIO& picture, int x, int y)
{
    uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    picture.ReadPixel(picture.GetRow(y) + size_t(x) * picture.GetBytesPerPixel(), red, green, blue, alpha);
    return (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
}

inline int Alpha(const TPictureIO& picture, int x, int y)
{
    uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    picture.ReadPixel(picture.GetRow(y) + size_t(x) * picture.GetBytesPerPixel(), red, green, blue, alpha);
    return alpha;
}

inline bool Close(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {0, 8, 16}) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d < -tolerance || d > tolerance)
            return false;
    }
    return true;
}

// Colours drawn through GL may be a step off.
inline bool Near(uint32_t a, uint32_t b) { return Close(a, b, 2); }

// The cursor look drawn with its hot spot, the arrow's tip at (2, 2) of the cursor
// pictures, at the mouse: (5, 12) lies inside the arrow, 3 right of and 10 below the tip.
inline bool CursorDrawnAt(const TestImage& image, TPoint mouse, const TPictureIO& look)
{
    const TPoint tip(2, 2), inside(5, 12);
    return Near(image.At(mouse.x + inside.x - tip.x, mouse.y + inside.y - tip.y), Rgb(look, inside.x, inside.y)) &&
        Near(image.At(mouse.x, mouse.y), Rgb(look, tip.x, tip.y));
}

// Pure white pixels (the font's glyphs) in a box of the frame.
inline int GlyphPixels(const TestImage& image, const TRect& box)
{
    int count = 0;
    for (int y = std::max(box.y, 0); y < std::min(box.y + box.height, image.height); ++y) {
        for (int x = std::max(box.x, 0); x < std::min(box.x + box.width, image.width); ++x)
            count += image.At(x, y) == 0xffffffu ? 1 : 0;
    }
    return count;
}

// How many of a picture's opaque pixels (an overlay frame's glints) the frame shows with
// the picture's top left corner at `corner`; `glints` is set to how many there are.
inline int GlintsAt(const TestImage& image, const TPictureIO& picture, TPoint corner, int& glints)
{
    int found = 0;
    glints = 0;
    for (int y = 0; y < picture.GetPixelHeight(); ++y) {
        for (int x = 0; x < picture.GetPixelWidth(); ++x) {
            if (Alpha(picture, x, y) < 255)
                continue;
            ++glints;
            found += Near(image.At(corner.x + x, corner.y + y), Rgb(picture, x, y)) ? 1 : 0;
        }
    }
    return found;
}

} // namespace demo_frames

using namespace demo_frames;
