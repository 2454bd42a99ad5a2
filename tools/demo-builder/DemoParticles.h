#pragma once
// The harbour's particle effect: rain over the whole view.

#include <string>
#include <utility>
#include <vector>

#include "DemoGame.h"
#include "DemoPictures.h"
#include "data/QuistralenObject.h"

std::vector<std::string> DemoParticlePictureNames();
std::vector<std::pair<std::string, TDemoPicture>> DrawDemoParticlePictures();
void AddDemoParticles(TQuistralenGame& game, const TQuistralenObject& harbour, const TDemoPicturePath& pathOf);
