#pragma once
// The demo's font: letters, digits and punctuation in one picture, a few kerning pairs
// and its line spacing.

#include <vector>

#include "DemoPictures.h"
#include "data/Geometry.h"

class TQuistralenObject;

// The font picture, and the rectangles of its characters in alphabet order.
TDemoPicture DrawDemoFont(std::vector<TRect>& rects);
// The alphabet, kerning and line spacing of the font object.
void SetUpDemoFont(TQuistralenObject& font);
