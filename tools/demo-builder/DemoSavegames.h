#pragma once
// The demo's savegames: a logbook menu, shown by the key l, whose three savegame areas
// show the list savegames (a page of three, the demo's font) and whose buttons save into
// the chosen area, load or delete the chosen savegame, turn the pages and go back to the
// game; the quick save: F5 saves the game to autosave 1 and F9 loads it; and the
// lighthouse's welcome, which keeps an autosave of its own once it has counted the
// visit, loaded by F7.

#include <string>
#include <utility>
#include <vector>

#include "DemoGame.h"
#include "DemoPictures.h"
#include "data/QuistralenGame.h"

// The key that shows the logbook, and the lighthouse's autosave slot.
constexpr int kDemoLogbookKey = 'l';
constexpr int kDemoLighthouseSlot = 2;

std::vector<std::string> DemoSavegamesPictureNames();
// Needs the lighthouse and the pause menu made before.
void AddDemoSavegames(TQuistralenGame& game, const TQuistralenObject& font, const TDemoPicturePath& pathOf);
std::vector<std::pair<std::string, TDemoPicture>> DrawDemoSavegamesPictures();
