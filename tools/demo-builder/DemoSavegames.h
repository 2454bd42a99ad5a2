#pragma once
// The demo's savegames: a logbook menu whose three savegame areas show the list
// savegames (a page of three, the demo's font), and the quick save: F5 saves the game
// to autosave 1 and F9 loads it.

#include "DemoGame.h"
#include "data/QuistralenGame.h"

void AddDemoSavegames(TQuistralenGame& game, const TQuistralenObject& font, const TDemoPicturePath& pathOf);
