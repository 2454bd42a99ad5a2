#pragma once
// What the start action does before the tide comes in: later scene changes fade out and
// in over a second, no shake is left running, the hero steps onto his place and faces
// the player, he gets a key (it shows in the command bar's item slot), and the view
// follows him; once the tide has risen, the fisher keeps near him.

#include <string>
#include <utility>
#include <vector>

#include "DemoGame.h"
#include "DemoPictures.h"
#include "data/QuistralenObject.h"

class TQuistralenGame;

std::vector<std::string> DemoStartPictureNames();
// The parts that run first, appended to the start action as it is being built.
void AddDemoStartParts(TQuistralenGame& game, const TQuistralenObject& arrival, const TQuistralenObject& hero);
// Once the rest of the demo is built: the key, the bar's item slot, and the parts that
// need them or the fisher.
void FinishDemoStart(TQuistralenGame& game, const TQuistralenObject& arrival, const TDemoPicturePath& pathOf);
std::vector<std::pair<std::string, TDemoPicture>> DrawDemoStartPictures();
