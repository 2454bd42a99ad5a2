#pragma once
// The harbour of the demo: wider than the window, with a chest that opens by a
// condition and plays its lid once before the gold shows, a gull, a flickering lantern,
// a life ring with a hole, a distant ship that follows half the scroll, and a command
// bar over the bottom 64 rows whose buttons use the arrow cursor.

#include <string>
#include <utility>
#include <vector>

#include "DemoGame.h"
#include "DemoPictures.h"
#include "data/QuistralenObject.h"
#include "data/Sprite.h"

// What the rest of the demo made that the harbour builds on.
struct TDemoHarbourParts {
    TQuistralenObject harbour;
    TQuistralenObject chest;
    TQuistralenObject cursor;
    TQuistralenObject hero;
};

// The helpers the harbour's parts share: a picture with alpha at a scene point, a named
// object in a list of its parent, and the corners of a box.
TSprite DemoSprite(const TFileName& path, TPoint position);
TQuistralenObject DemoMake(TQuistralenGame& game, int table, const TQuistralenObject& parent, int fieldId,
    const std::string& name);
std::vector<TPoint> DemoBox(const TRect& r);
// The text of the only language.
void DemoSetText(const TQuistralenObject& text, const std::string& value);
// An action part with its code and its first three values, last in the action's list.
TQuistralenObject DemoPart(TQuistralenGame& game, const TQuistralenObject& action, const std::string& name, int code,
    int value1, int value2 = 0, int value3 = 0);
// An object of a scene with a box border and a picture at its corner (none for an
// empty path).
TQuistralenObject DemoObject(TQuistralenGame& game, const TQuistralenObject& scene, const std::string& name,
    const TFileName& picture, const TRect& border);
// A place without a picture where a character starts, facing the given direction.
TQuistralenObject DemoPlace(TQuistralenGame& game, const TQuistralenObject& scene, const std::string& name,
    TPoint point, int direction);

std::vector<std::string> DemoHarbourPictureNames();
// Gives the command bar's first command (Walk).
TQuistralenObject AddDemoHarbour(TQuistralenGame& game, const TDemoHarbourParts& parts, const TDemoPicturePath& pathOf);
std::vector<std::pair<std::string, TDemoPicture>> DrawDemoHarbourPictures();
