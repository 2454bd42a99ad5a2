#pragma once
// The demo game built through the data layer: a language, a playable scene with its
// background, way system and a chest, a hero with an outfit of walking and standing
// animations, a cursor, a font, and the new game's action "Arrival", whose flow parts
// raise the harbour's value "Tide" from 0 to 3, wait 300 ms and raise it to 4, and the
// key action "Leave", whose part quits on the key q.

#include <functional>
#include <string>
#include <vector>

#include "data/Geometry.h"
#include "platform/FileName.h"

class TQuistralenGame;

// The pictures the demo needs, by file name (without folder).
std::vector<std::string> DemoPictureNames();

// How the project names a picture: a path beside the project file, or the virtual
// name of its container entry.
using TDemoPicturePath = std::function<TFileName(const std::string& name)>;

void BuildDemoGame(TQuistralenGame& game, const TDemoPicturePath& pathOf, const std::vector<TRect>& fontRects);
