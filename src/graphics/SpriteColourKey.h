#pragma once
// Older project files chose a sprite's colour key by naming a pixel of its picture.
// The project reader cannot read pictures itself; the picture code answers for it.

#include <cstdint>

class TSprite;

// The colour (0xBBGGRR) of the pixel (x, y) of the sprite's picture; false when the
// picture cannot be read (the reason is logged).
bool PickSpriteColourKey(const TSprite& sprite, int x, int y, uint32_t& colour);

// Lets the project reader look key colours up through PickSpriteColourKey.
void InstallSpriteColourKeyPicker();
