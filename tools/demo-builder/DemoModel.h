#pragma once
// The demo's 3D model: a sailor of two boxes on two joints, turning his upper body once
// every 2 seconds, written by hand as a glTF 2.0 file with its PNG texture, and an
// outfit that shows it with toon shading, an outline and a shadow.

#include <string>

#include "DemoGame.h"

class TQuistralenGame;
class TQuistralenObject;
struct TDemoPicture;

// The model file, relative to the game's folder.
constexpr const char* kDemoModelPath = "models/sailor.gltf";
constexpr const char* kDemoModelTexture = "sailor_skin.png";

TDemoPicture DrawDemoModelTexture();
// Writes the model file into the game's folder and imports it back as the player does;
// false (after an error line) when either fails.
bool WriteDemoModel(const std::string& folder);
// An outfit that shows the model, worn by the character from the start.
void AddDemoModelOutfit(TQuistralenGame& game, TQuistralenObject& character, const TDemoPicturePath& pathOf);
