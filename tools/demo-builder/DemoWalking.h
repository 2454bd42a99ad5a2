#pragma once
// Where the demo's characters walk: a floor with stacked crates in the middle (a hole in
// the walk border), eight way points that make the hero smaller at the back (60) than
// at the front (100) with one link that runs one way only, a "Jetty" action area that
// counts the characters who step onto it, and the fisher, who stands, talks, smokes his
// pipe now and then, is approached at his side and follows the hero (the demo's script sets him off, and
// walks the hero behind the crates).

#include <string>
#include <utility>
#include <vector>

#include "DemoGame.h"
#include "DemoPictures.h"
#include "data/QuistralenObject.h"

class TQuistralenGame;


std::vector<std::string> DemoWalkingPictureNames();
// The way system of the harbour, the crates, the jetty and the fisher.
void AddDemoWalking(TQuistralenGame& game, const TQuistralenObject& harbour, const TDemoPicturePath& pathOf);
std::vector<std::pair<std::string, TDemoPicture>> DrawDemoWalkingPictures();
