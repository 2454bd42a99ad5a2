#pragma once
// The harbour of the demo: wider than the window, with a chest that opens by a
// condition and plays its lid once before the gold shows, a gull, a flickering lantern,
// a life ring with a hole, a distant ship that follows half the scroll, and a command
// bar whose buttons use the arrow cursor.

#include <string>
#include <utility>
#include <vector>

#include "DemoGame.h"
#include "DemoPictures.h"
#include "data/QuistralenObject.h"

// What the rest of the demo made that the harbour builds on.
struct TDemoHarbourParts {
    TQuistralenObject harbour;
    TQuistralenObject chest;
    TQuistralenObject cursor;
    TQuistralenObject hero;
};

std::vector<std::string> DemoHarbourPictureNames();
// Gives the command bar's first command (Walk).
TQuistralenObject AddDemoHarbour(TQuistralenGame& game, const TDemoHarbourParts& parts, const TDemoPicturePath& pathOf);
std::vector<std::pair<std::string, TDemoPicture>> DrawDemoHarbourPictures();
