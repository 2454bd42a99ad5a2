#pragma once
// An outfit that shows the demo's model lit from the front right, with toon shading in
// 3 levels, a green outline 4 pixels wide and a shadow: for tests and benchmarks.

#include <string>

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"

inline const std::string& DemoModelPath()
{
    static const std::string path = std::string(QZ_BINARY_DIR) + "/games/demo/models/sailor.gltf";
    return path;
}

// The current outfit of a new character of the game.
inline TQuistralenObject MakeModelOutfit(TQuistralenGame& game)
{
    game.ResetToNewGame();
    TQuistralenObject sailor = game.CreateObject(eTableCharacters, game.GetGameObject(), kFieldGameCharacters);
    TQuistralenObject outfit = sailor.GetLink(kFieldCharacterCurrentOutfit);
    outfit.SetPath(kFieldOutfitModelFile, TFileName(DemoModelPath()), eChangeIfDifferent);
    outfit.SetInt(kFieldOutfitModelScale, 100, eChangeIfDifferent);
    outfit.SetInt(kFieldOutfitCameraPitch, 20, eChangeIfDifferent);
    outfit.SetFloat(kFieldOutfitLightX, 1.0f, eChangeIfDifferent);
    outfit.SetFloat(kFieldOutfitLightY, 1.0f, eChangeIfDifferent);
    outfit.SetFloat(kFieldOutfitLightZ, 2.0f, eChangeIfDifferent);
    outfit.SetInt(kFieldOutfitDiffuseColour, 0xFFFFFF, eChangeIfDifferent);
    outfit.SetInt(kFieldOutfitAmbientColour, 0x808080, eChangeIfDifferent);
    outfit.SetBool(kFieldOutfitShadow, true, eChangeIfDifferent);
    outfit.SetBool(kFieldOutfitToon, true, eChangeIfDifferent);
    outfit.SetInt(kFieldOutfitToonLevels, 3, eChangeIfDifferent);
    outfit.SetBool(kFieldOutfitContour, true, eChangeIfDifferent);
    outfit.SetInt(kFieldOutfitContourColour, 0x00FF00, eChangeIfDifferent);
    outfit.SetInt(kFieldOutfitContourWidth, 40, eChangeIfDifferent);
    return outfit;
}
