/*
 * Draws the demo's pictures pixel by pixel in memory and stores them as PNG files. The shapes all
 * end in TDemoPicture::Set, which drops pixels outside the picture and replaces what was there
 * instead of blending. The order of calls is therefore the order of painting: a later shape covers
 * an earlier one, and pixels no shape touches keep the zero alpha a new picture starts with. The
 * draw functions return finished pictures by value, and WritePng relies on their layout of four
 * bytes a pixel with no gaps between rows.
 */
#include "DemoPictures.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>

// Colours come as 0xRRGGBB and are stored as red, green, blue, alpha, the byte order WritePng
// hands to libpng.
void TDemoPicture::Set(int x, int y, uint32_t rgb, uint8_t alpha)
{
    // Callers count on this clipping: shapes may hang over an edge without checks of their own.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    // Widened to size_t before multiplying, so a big picture can't overflow int. In a picture 40
    // wide, pixel (16, 12) starts at byte (12 * 40 + 16) * 4 = 1984.
    uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
    p[0] = uint8_t(rgb >> 16);
    p[1] = uint8_t(rgb >> 8);
    p[2] = uint8_t(rgb);
    p[3] = alpha;
}

// The right and bottom edges are exclusive: x 10 and w 20 fill columns 10 to 29. A width or height
// of zero or less draws nothing.
void TDemoPicture::FillRect(int x, int y, int w, int h, uint32_t rgb, uint8_t alpha)
{
    for (int row = y; row < y + h; ++row) {
        for (int column = x; column < x + w; ++column)
            Set(column, row, rgb, alpha);
    }
}

void TDemoPicture::FillEllipse(int cx, int cy, int rx, int ry, uint32_t rgb)
{
    // Both ends are included, so the shape is 2 * rx + 1 wide: a radius of 10 covers 21 columns
    // around the centre.
    for (int y = -ry; y <= ry; ++y) {
        for (int x = -rx; x <= rx; ++x) {
            if (double(x * x) / (rx * rx) + double(y * y) / (ry * ry) <= 1.0)
                Set(cx + x, cy + y, rgb);
        }
    }
}

// True only when libpng raised no error and the file closed cleanly.
bool WritePng(const TDemoPicture& picture, const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    // libpng reports an error by jumping back here with a nonzero value, which leads into the
    // first branch and on to the clean-up. The variables used after the jump must not change
    // between setjmp and the jump, or their values would be undefined. A picture without width or
    // height also ends here, as libpng refuses it.
    if (ok && setjmp(png_jmpbuf(png))) {
        ok = false;
    } else if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8, PNG_COLOR_TYPE_RGBA,
            PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < picture.height; ++y)
            png_write_row(png, &picture.pixels[size_t(y) * size_t(picture.width) * 4]);
        png_write_end(png, nullptr);
    }
    // Covers a failure at either creation step, since null is passed for whatever was not made.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // The close stands first so that it runs even when ok is false; it also reports buffered bytes
    // that could not be written.
    return std::fclose(file) == 0 && ok;
}

namespace {

// Blends each channel on its own, from a at t = 0 to b at t = 1. t must stay within 0 to 1, or a
// channel would spill into its neighbour.
uint32_t Mix(uint32_t a, uint32_t b, double t)
{
    auto channel = [&](int shift) {
        double value = ((a >> shift) & 0xff) * (1.0 - t) + ((b >> shift) & 0xff) * t;
        // Adding a half rounds to the nearest: 0x3a and 0xbf at t = 0.5 give 124.5, stored as 125.
        return uint32_t(value + 0.5) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

// 5 x 7 capitals and digits; lower case letters are drawn as capitals.
const char* const kGlyphs[36][7] = {
    {"01110", "10001", "10001", "11111", "10001", "10001", "10001"}, // A
    {"11110", "10001", "10001", "11110", "10001", "10001", "11110"},
    {"01110", "10001", "10000", "10000", "10000", "10001", "01110"},
    {"11110", "10001", "10001", "10001", "10001", "10001", "11110"},
    {"11111", "10000", "10000", "11110", "10000", "10000", "11111"},
    {"11111", "10000", "10000", "11110", "10000", "10000", "10000"},
    {"01110", "10001", "10000", "10111", "10001", "10001", "01111"},
    {"10001", "10001", "10001", "11111", "10001", "10001", "10001"},
    {"01110", "00100", "00100", "00100", "00100", "00100", "01110"},
    {"00111", "00010", "00010", "00010", "00010", "10010", "01100"},
    {"10001", "10010", "10100", "11000", "10100", "10010", "10001"},
    {"10000", "10000", "10000", "10000", "10000", "10000", "11111"},
    {"10001", "11011", "10101", "10101", "10001", "10001", "10001"},
    {"10001", "10001", "11001", "10101", "10011", "10001", "10001"},
    {"01110", "10001", "10001", "10001", "10001", "10001", "01110"},
    {"11110", "10001", "10001", "11110", "10000", "10000", "10000"},
    {"01110", "10001", "10001", "10001", "10101", "10010", "01101"},
    {"11110", "10001", "10001", "11110", "10100", "10010", "10001"},
    {"01111", "10000", "10000", "01110", "00001", "00001", "11110"},
    {"11111", "00100", "00100", "00100", "00100", "00100", "00100"},
    {"10001", "10001", "10001", "10001", "10001", "10001", "01110"},
    {"10001", "10001", "10001", "10001", "10001", "01010", "00100"},
    {"10001", "10001", "10001", "10101", "10101", "10101", "01010"},
    {"10001", "10001", "01010", "00100", "01010", "10001", "10001"},
    {"10001", "10001", "01010", "00100", "00100", "00100", "00100"},
    {"11111", "00001", "00010", "00100", "01000", "10000", "11111"}, // Z
    {"01110", "10001", "10011", "10101", "11001", "10001", "01110"}, // 0
    {"00100", "01100", "00100", "00100", "00100", "00100", "01110"},
    {"01110", "10001", "00001", "00010", "00100", "01000", "11111"},
    {"11111", "00010", "00100", "00010", "00001", "10001", "01110"},
    {"00010", "00110", "01010", "10010", "11111", "00010", "00010"},
    {"11111", "10000", "11110", "00001", "00001", "10001", "01110"},
    {"00110", "01000", "10000", "11110", "10001", "10001", "01110"},
    {"11111", "00001", "00010", "00100", "01000", "01000", "01000"},
    {"01110", "10001", "10001", "01110", "10001", "10001", "01110"},
    {"01110", "10001", "10001", "01111", "00001", "00010", "01100"}, // 9
};

// The index follows the table's order, letters first: 'b' and 'B' give 1, '0' gives 26 and '9'
// gives 35. Anything else gives -1, which callers must test before using it.
int GlyphIndex(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a';
    if (c >= '0' && c <= '9')
        return 26 + (c - '0');
    return -1;
}

} // namespace

TDemoPicture DrawBackground(int width, int height)
{
    TDemoPicture picture(width, height);
    // Sky, sea and sand share the height in whole percentages: a height of 480 puts the horizon at
    // row 216 and the shore at 336.
    int horizon = height * 45 / 100;
    int shore = height * 70 / 100;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t colour;
            if (y < horizon) {
                colour = Mix(0x3a6fb0, 0xbfe0f5, double(y) / horizon);
            } else if (y < shore) {
                double wave = std::sin(x * 0.08 + y * 0.5) * 0.5 + 0.5;
                // The wave, moved into 0 to 1, is scaled by the distance below the horizon, so the
                // sea is flat in colour there and ripples more towards the shore.
                colour = Mix(0x1d4e7a, 0x2f6f9f, wave * double(y - horizon) / (shore - horizon));
            } else {
                // A pattern computed from the position instead of random numbers, so the same size
                // gives the same sand each time.
                double grain = ((x * 7 + y * 13) % 17) / 17.0;
                colour = Mix(0xd8c08a, 0xc9ac6e, grain * 0.6);
            }
            picture.Set(x, y, colour);
        }
    }
    // The sun, a pier and a lighthouse.
    picture.FillEllipse(width * 6 / 10, height / 8, 28, 28, 0xfff2a8);
    picture.FillRect(width / 10, shore - 40, width * 35 / 100, 14, 0x6b4423);
    // Posts stand 7 % of the width apart, the last starting where the deck ends (5 * 7 = 35 %),
    // and begin at the deck's lower edge: shore - 40 + 14 = shore - 26.
    for (int post = 0; post < 6; ++post)
        picture.FillRect(width / 10 + post * width * 7 / 100, shore - 26, 8, 30, 0x4a2f18);
    picture.FillRect(width * 75 / 100, horizon - 120, 30, 150, 0xeeeeee);
    for (int band = 0; band < 3; ++band)
        picture.FillRect(width * 75 / 100, horizon - 110 + band * 45, 30, 14, 0xc0392b);
    picture.FillRect(width * 75 / 100 - 6, horizon - 134, 42, 16, 0x333333);
    return picture;
}

TDemoPicture DrawChest()
{
    TDemoPicture picture(80, 60);
    picture.FillRect(0, 14, 80, 46, 0x7a4a21);
    picture.FillRect(0, 0, 80, 16, 0x8f5a2b);
    // Drawn after body and lid to cover the seam where they overlap in rows 14 and 15.
    picture.FillRect(0, 14, 80, 4, 0x3d2410);
    for (int x : {6, 70})
        picture.FillRect(x, 0, 4, 60, 0x3d2410);
    picture.FillRect(34, 18, 12, 14, 0xd4af37);
    picture.FillRect(38, 24, 4, 6, 0x3d2410);
    return picture;
}

TDemoPicture DrawHero(int direction, int step)
{
    TDemoPicture picture(40, 90);
    uint32_t coat = direction == 270 ? 0x2e86c1 : direction == 90 ? 0x1b4f72 : 0x2874a6;
    picture.FillEllipse(20, 12, 10, 11, 0xf1c27d);
    picture.FillRect(10, 0, 20, 5, 0x5b3a1a); // hair
    // The eyes shift from the middle towards the side he faces; the back view has none.
    if (direction == 270) {
        picture.Set(16, 12, 0x000000);
        picture.Set(24, 12, 0x000000);
    } else if (direction == 0) {
        picture.Set(26, 12, 0x000000);
    } else if (direction == 180) {
        picture.Set(14, 12, 0x000000);
    }
    picture.FillRect(8, 24, 24, 36, coat);
    picture.FillRect(4, 26, 4, 28, coat);
    picture.FillRect(32, 26, 4, 28, coat);
    // Legs apart on the first step, together on the second and when standing.
    int spread = step == 1 ? 5 : 0;
    picture.FillRect(11 - spread, 60, 7, 26, 0x34495e);
    picture.FillRect(22 + spread, 60, 7, 26, 0x34495e);
    picture.FillRect(9 - spread, 85, 10, 5, 0x1c1c1c);
    picture.FillRect(21 + spread, 85, 10, 5, 0x1c1c1c);
    return picture;
}

TDemoPicture DrawCursor(bool active)
{
    TDemoPicture picture(24, 24);
    uint32_t fill = active ? 0xffffff : 0x9a9a9a;
    for (int y = 0; y < 20; ++y) {
        // Each row reaches to y * 2 / 3, so the last one, y = 19, ends at x = 12. The first pixel
        // falls exactly on the tip, which keeps the hot spot on the arrow.
        for (int x = 0; x <= y * 2 / 3; ++x)
            picture.Set(kDemoCursorTip.x + x, kDemoCursorTip.y + y,
                x == 0 || x == y * 2 / 3 || y == 19 ? 0x000000 : fill);
    }
    return picture;
}

TDemoPicture DrawFont(const std::string& alphabet, std::vector<TRect>& rects)
{
    const int scale = 2, cellWidth = 5 * scale + 2, cellHeight = 7 * scale + 2, columns = 16;
    // Rounds up to whole rows: 16 characters need one row, 17 need two.
    int rows = int(alphabet.size() + columns - 1) / columns;
    TDemoPicture picture(columns * cellWidth, rows * cellHeight);
    rects.clear();
    for (size_t i = 0; i < alphabet.size(); ++i) {
        // The added 1 leaves a clear pixel around each glyph. Character 17 sits in column 1 of row
        // 1, at left 13 and top 17.
        int left = int(i % columns) * cellWidth + 1, top = int(i / columns) * cellHeight + 1;
        // Added before the glyph is looked up, so a character without one, such as a space, keeps
        // a blank rectangle and rects stays in step with the alphabet.
        rects.push_back(TRect(left, top, 5 * scale, 7 * scale));
        int glyph = GlyphIndex(alphabet[i]);
        if (glyph < 0)
            continue;
        for (int row = 0; row < 7; ++row) {
            for (int column = 0; column < 5; ++column) {
                if (kGlyphs[glyph][row][column] == '1')
                    picture.FillRect(left + column * scale, top + row * scale, scale, scale, 0xffffff);
            }
        }
    }
    return picture;
}
