#pragma once
// The lighthouse of the demo and its pause menu: a door on the harbour leads into the
// lighthouse (the game's fade kind 3), whose gradient light map tints the hero and whose
// enter action counts the visits, to its own music (the cove's module) after the
// harbour's; the harbour counts the times it is left. The key m shows the pause menu,
// a menu scene with its own cursor, left again through its "Back" object.

#include <string>
#include <utility>
#include <vector>

#include "DemoGame.h"
#include "DemoPictures.h"

class TQuistralenGame;

// The key that shows the pause menu.
constexpr int kDemoMenuKey = 'm';

std::vector<std::string> DemoLighthousePictureNames();
// Needs the harbour, the hero and the cove's music made before.
void AddDemoLighthouse(TQuistralenGame& game, const TDemoPicturePath& pathOf);
std::vector<std::pair<std::string, TDemoPicture>> DrawDemoLighthousePictures();
