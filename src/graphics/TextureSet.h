#pragma once
// The uploaded form of one picture: its tiles (at most 256 x 256 each) placed in the
// shared atlas textures. Only the drawing interface creates and frees sets; pictures and
// the sprite cache share them by reference count.

#include <cstdint>
#include <vector>

enum TTileBorder : int {
    eTileBorderLeft = 1,
    eTileBorderRight = 2,
    eTileBorderTop = 4,
    eTileBorderBottom = 8,
};

struct TTileRecord {
    // Source rectangle in the picture; right and bottom exclusive.
    int sourceLeft = 0;
    int sourceTop = 0;
    int sourceRight = 0;
    int sourceBottom = 0;
    // Top-left corner of the placed rectangle in the texture.
    float x = 0.0f;
    float y = 0.0f;
    // Placed rectangle in the texture, borders included; right and bottom exclusive.
    int placedLeft = 0;
    int placedTop = 0;
    int placedRight = 0;
    int placedBottom = 0;
    int textureIndex = -1;
    int borderFlags = 0; // TTileBorder bits: extra edge rows/columns against filter bleeding

    int GetPlacedWidth() const { return placedRight - placedLeft; }
    int GetPlacedHeight() const { return placedBottom - placedTop; }
};

struct TTextureSet {
    int64_t byteSize = 0; // width x height x bytes per pixel; 0 after a failed allocation
    std::vector<TTileRecord> tiles; // rows of tiles from the top, each row from the left
    std::vector<uint8_t> opacityMask; // one bit per 4 x 4 block; empty when none
    int maskStride = 0;
    int width = 0;
    int height = 0;
    int refCount = 1;
    // Made from a picture file with an alpha channel: a sprite of undefined mode would
    // resolve to alpha, so it does not take such a set cached under mode none.
    bool fileAlpha = false;
};
