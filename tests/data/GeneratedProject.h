#pragma once
// A large generated game project: scenes full of objects with names, texts, pictures,
// polygons and actions whose parts link to objects and values. The benchmarks load it
// at full size; the tests check that it survives a round trip.

#include <string>

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"

namespace generated {

constexpr int kGeneratedObjectsPerScene = 80;

inline TQuistralenObject Make(TQuistralenGame& game, int table, const TQuistralenObject& parent, int fieldId,
    const std::string& name)
{
    TQuistralenObject object = game.CreateObject(table, parent, fieldId);
    object.SetName(name);
    return object;
}

inline void SetTexts(const TQuistralenObject& text, const std::string& value)
{
    TQuistralenObjectList versions;
    text.GetLinks(kFieldTextLanguages, 0, versions);
    for (TQuistralenObject& version : versions)
        version.SetString(kFieldTextLanguageText, value + " (" + std::to_string(version.GetKey().objectId) + ")",
            eChangeQuietlyIfDifferent);
}

inline TSprite Picture(const std::string& path, int x, int y)
{
    TSprite sprite;
    sprite.SetPath(TFileName(path));
    sprite.SetPosition(TPoint(x, y));
    sprite.SetTransparency(eTransparencyAlpha);
    return sprite;
}

inline void FillGeneratedProject(TQuistralenGame& game, int scenes)
{
    TQuistralenObject root = game.GetGameObject();
    Make(game, eTableLanguages, root, kFieldGameLanguages, "Deutsch");
    TQuistralenObject hero = Make(game, eTableCharacters, root, kFieldGameCharacters, "Hero");
    root.SetLink(kFieldGameStartCharacter, hero, false);
    for (int s = 0; s < scenes; ++s) {
        std::string sceneName = "Scene " + std::to_string(s);
        TQuistralenObject scene = Make(game, eTableScenes, root, kFieldGameScenes, sceneName);
        SetTexts(scene.GetLink(kFieldSceneNameText), sceneName);
        scene.SetSprite(kFieldSceneBackground, Picture("pics/scene" + std::to_string(s) + ".png", 0, 0),
            eChangeQuietlyIfDifferent);
        TQuistralenObject condition = Make(game, eTableConditions, scene, kFieldSceneConditions, "Seen");
        TQuistralenObject value = Make(game, eTableValues, scene, kFieldSceneValues, "Visits");
        for (int o = 0; o < kGeneratedObjectsPerScene; ++o) {
            std::string name = sceneName + " object " + std::to_string(o);
            TQuistralenObject object = Make(game, eTableObjects, scene, kFieldSceneObjects, name);
            SetTexts(object.GetLink(kFieldObjectNameText), "A thing called " + name);
            object.GetLink(kFieldObjectPicture)
                .SetSprite(kFieldSpritePicture, Picture("pics/objects/" + name + ".png", o * 7, o * 3),
                    eChangeQuietlyIfDifferent);
            object.SetPointList(kFieldObjectPolygon, {TPoint(o, 0), TPoint(o + 40, 0), TPoint(o + 40, 60), TPoint(o, 60)},
                eChangeQuietlyIfDifferent);
            object.SetPoint(kFieldObjectWalkTo, TPoint(o * 5, 400), eChangeQuietlyIfDifferent);
            object.SetLink(kFieldObjectCondition, condition, false);
            for (int a = 0; a < 2; ++a) {
                TQuistralenObject action = Make(game, eTableActions, object, kFieldObjectActions, "Use");
                for (int p = 0; p < 3; ++p) {
                    TQuistralenObject part = Make(game, eTableActionParts, action, kFieldActionParts, "Part");
                    part.SetInt(kFieldActionPartCode, 10 + p, eChangeQuietlyIfDifferent);
                    part.SetLink(kFieldActionPartTarget, p == 0 ? object : value, false);
                    part.SetInt(kFieldActionPartValue1, o * p, eChangeQuietlyIfDifferent);
                }
            }
        }
    }
}

} // namespace generated

using generated::FillGeneratedProject;
