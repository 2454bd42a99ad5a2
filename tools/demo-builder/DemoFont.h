#pragma once
// The demo's font: letters, digits and punctuation in one picture, a few kerning pairs
// and its line spacing.

#include <string>
#include <vector>

#include "DemoPictures.h"
#include "data/Geometry.h"

class TQuistralenObject;

// The font picture, and the rectangles of its characters in alphabet order.
TDemoPicture DrawDemoFont(std::vector<TRect>& rects);
// The height of the glyphs.
constexpr int kDemoFontHeight = 14;

// Writes a line in the font's glyphs into a picture, its top left corner at (x, y);
// characters the font lacks are left out. Gives the width written.
int DrawDemoText(TDemoPicture& picture, int x, int y, const std::string& text, uint32_t rgb);
int DemoTextWidth(const std::string& text);
// The alphabet, kerning, character and line spacing and space width of the font object.
void SetUpDemoFont(TQuistralenObject& font);
