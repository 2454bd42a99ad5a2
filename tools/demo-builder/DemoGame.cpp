#include "DemoGame.h"

#include <algorithm>

#include "DemoDialog.h"
#include "DemoFont.h"
#include "DemoHarbour.h"
#include "DemoLighthouse.h"
#include "DemoModel.h"
#include "DemoSavegames.h"
#include "DemoScript.h"
#include "DemoSounds.h"
#include "DemoStart.h"
#include "DemoTexts.h"
#include "DemoVideo.h"

#include "DemoWalking.h"

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "data/TextViews.h"
#include "runtime/ActionInterpreter.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

const char* const kDirectionNames[] = {"front", "back", "left", "right"};
const int kDirections[] = {270, 90, 180, 0};

TSprite Sprite(const TFileName& path, TPoint position, TTransparencyMode mode)
{
    TSprite sprite;
    sprite.SetPath(path);
    sprite.SetPosition(position);
    sprite.SetTransparency(mode);
    return sprite;
}

std::string HeroPicture(int direction, int step)
{
    return "hero_" + std::string(kDirectionNames[direction]) + "_" + std::to_string(step) + ".png";
}

TQuistralenObject Make(TQuistralenGame& game, int table, const TQuistralenObject& parent, int fieldId,
    const std::string& name)
{
    TQuistralenObject object = game.CreateObject(table, parent, fieldId);
    object.SetName(name);
    return object;
}

// One part of an action: its command code, two numbers and the value it works on.
void AddPart(TQuistralenGame& game, TQuistralenObject& action, const std::string& name, int code, int value1 = 0,
    int value2 = 0, const TQuistralenObject& target = TQuistralenObject())
{
    TQuistralenObject part = Make(game, eTableActionParts, action, kFieldActionParts, name);
    part.SetInt(kFieldActionPartCode, code, eChangeIfDifferent);
    part.SetInt(kFieldActionPartValue1, value1, eChangeIfDifferent);
    part.SetInt(kFieldActionPartValue2, value2, eChangeIfDifferent);
    if (target.IsValid())
        part.SetLink(kFieldActionPartTarget, target, false);
}

// The new game's action: the command (and with it the cursor) is chosen, the hero gets
// ready, the tide comes in (3), and while it is high the harbour waits a moment and the
// tide rises once more (4). Running the demo runs these parts.
TQuistralenObject AddArrival(TQuistralenGame& game, TQuistralenObject& root, const TQuistralenObject& harbour,
    const TQuistralenObject& command, const TQuistralenObject& hero)
{
    TQuistralenObject tide = Make(game, eTableValues, harbour, kFieldSceneValues, "Tide");
    tide.SetInt(kFieldValueValue, 0, eChangeIfDifferent);
    TQuistralenObject arrival = Make(game, eTableActions, root, kFieldGameNewGameAction, "Arrival");
    AddPart(game, arrival, "Set the command", eActionPartSetCommand, 0, 0, command);
    AddDemoStartParts(game, arrival, hero);
    AddPart(game, arrival, "Set value", eActionPartSetValue, 0, 3, tide);       // Tide := 3
    AddPart(game, arrival, "IF value", eActionPartIfValue, 4, 3, tide);         // IF Tide >= 3
    AddPart(game, arrival, "Pause", eActionPartPause, 300, 0);                  //   300 ms
    AddPart(game, arrival, "Set value", eActionPartSetValue, 1, 1, tide);       //   Tide += 1
    AddPart(game, arrival, "ELSE", eActionPartElse);                            // ELSE
    AddPart(game, arrival, "Set value", eActionPartSetValue, 0, -1, tide);      //   Tide := -1
    AddPart(game, arrival, "END IF", eActionPartEndIf);
    return arrival;
}

// The key q quits: the demo has nothing else to end it by while it runs without a
// time limit. Its text skip comes first: a key action holding one also runs while a
// text is said, so q quits while the hero speaks too.
void AddQuitKey(TQuistralenGame& game, TQuistralenObject& root)
{
    constexpr int kPartSkipText = 107;
    TQuistralenObject leave = Make(game, eTableActions, root, kFieldGameKeyActions, "Leave");
    leave.SetInt(kFieldActionExecutionType, 'q', eChangeIfDifferent); // the key's code
    AddPart(game, leave, "Skip the text", kPartSkipText);
    AddPart(game, leave, "Quit", eActionPartQuit);
}

void SetFrames(TQuistralenObject& animation, const TSpriteList& frames)
{
    animation.SetSpriteList(kFieldAnimationFrames, frames, eChangeIfDifferent);
    animation.SetInt(kFieldAnimationLoops, 0, eChangeIfDifferent); // outfit animations repeat
    animation.SetInt(kFieldAnimationPause, 160, eChangeIfDifferent);
    animation.SetPoint(kFieldAnimationCentre, TPoint(20, 89), eChangeIfDifferent); // the feet
}

// A scene draws its objects from the end of its list to its start, and draws each
// character before the first object whose paint order (its front edge) lies below the
// character's feet: listed from the front to the back, every object stands before the
// characters behind it and behind those in front of it, whatever part made it.
// The action text names the selected verb and what the mouse is over: each thing a click
// reaches gets a name to be called by.
void NameWhatCanBeClicked(const TQuistralenObject& root)
{
    const std::pair<const char*, const char*> objects[] = {{"Chest", "the old chest"},
        {"Open chest", "the open chest"}, {"Gold", "the gold"}, {"Gull", "the gull"}, {"Lantern", "the lantern"},
        {"Life ring", "the life ring"}, {"Crates", "the crates"}, {"Ship", "the ship"},
        {"Door", "the lighthouse door"}, {"Lighthouse door", "the door out"}};
    TQuistralenObjectList scenes;
    root.GetLinks(kFieldGameScenes, 0, scenes);
    for (const TQuistralenObject& scene : scenes) {
        for (const auto& [name, called] : objects) {
            TQuistralenObject object;
            if (scene.FindLinkByName(name, kFieldSceneObjects, object))
                DemoSetText(object.GetLink(kFieldObjectNameText), called);
        }
    }
    const std::pair<const char*, const char*> others[] = {{"Harbour master", "the harbour master"},
        {"Fisher", "the fisher"}};
    for (const auto& [name, called] : others) {
        TQuistralenObject character;
        if (root.FindLinkByName(name, kFieldGameCharacters, character))
            DemoSetText(character.GetLink(kFieldCharacterNameText), called);
    }
    TQuistralenObject key;
    if (root.FindLinkByName("Key", kFieldGameItems, key))
        DemoSetText(key.GetLink(kFieldObjectNameText), "the key");
}

void ListFrontToBack(const TQuistralenObject& scene)
{
    TQuistralenObjectList objects;
    scene.GetLinksSorted(kFieldSceneObjects, objects);
    std::vector<TQuistralenObject> ordered;
    for (const TQuistralenObject& object : objects)
        ordered.push_back(object);
    std::stable_sort(ordered.begin(), ordered.end(), [](const TQuistralenObject& a, const TQuistralenObject& b) {
        return a.GetInt(kFieldObjectPaintOrder) > b.GetInt(kFieldObjectPaintOrder);
    });
    for (size_t i = 0; i < ordered.size(); ++i)
        ordered[i].SetIndex(int(i));
}

} // namespace

std::vector<std::string> DemoPictureNames()
{
    std::vector<std::string> names = {"harbour.png", "chest.png", "cursor.png", "cursor_inactive.png", "font.png"};
    for (int direction = 0; direction < 4; ++direction) {
        for (int step = 0; step < 3; ++step)
            names.push_back(HeroPicture(direction, step));
    }
    for (const std::string& name : DemoHarbourPictureNames())
        names.push_back(name);
    names.push_back(kDemoModelTexture);

    for (const std::string& name : DemoWalkingPictureNames())
        names.push_back(name);
    for (const std::string& name : DemoStartPictureNames())
        names.push_back(name);
    for (const std::string& name : DemoLighthousePictureNames())
        names.push_back(name);
    for (const std::string& name : DemoSavegamesPictureNames())
        names.push_back(name);
    for (const std::string& name : DemoDialogPictureNames())
        names.push_back(name);
    return names;
}

void BuildDemoGame(TQuistralenGame& game, const TDemoPicturePath& pathOf, const std::vector<TRect>& fontRects)
{
    game.ResetToNewGame();
    TQuistralenObject root = game.GetGameObject();
    root.SetName("Demo");
    root.SetPoint(kFieldGameResolution, TPoint(kWidth, kHeight), eChangeIfDifferent);
    root.SetString(kFieldGameDataFolder, "qzplayer-demo", eChangeIfDifferent);
    TQuistralenObject language = root.GetLink(kFieldGameCurrentLanguage);
    language.SetName("English");
    TTText::SetCurrentLanguage(language);

    TQuistralenObject font = Make(game, eTableFonts, root, kFieldGameFonts, "Default");
    font.SetSprite(kFieldFontPicture, Sprite(pathOf("font.png"), TPoint(0, 0), eTransparencyAlpha), eChangeIfDifferent);
    font.SetRectList(kFieldFontRects, fontRects, eChangeIfDifferent);
    SetUpDemoFont(font);
    root.SetLink(kFieldGameActionTextFont, font, false);
    root.SetRect(kFieldGameActionTextRect, TRect(0, kHeight - 30, kWidth, 30), eChangeIfDifferent);
    // The action text stands in the command bar's lower half, centred.
    root.SetInt(kFieldGameActionTextMode, 2, eChangeIfDifferent);

    TQuistralenObject harbour = Make(game, eTableScenes, root, kFieldGameScenes, "Harbour");
    DemoSetText(harbour.GetLink(kFieldSceneNameText), "Harbour");
    harbour.SetSprite(kFieldSceneBackground, Sprite(pathOf("harbour.png"), TPoint(0, 0), eTransparencyNone),
        eChangeIfDifferent);
    harbour.SetLink(kFieldSceneFont, font, false);
    root.SetLink(kFieldGameStartScene, harbour, false);
    AddQuitKey(game, root);

    TQuistralenObject chest = Make(game, eTableObjects, harbour, kFieldSceneObjects, "Chest");
    DemoSetText(chest.GetLink(kFieldObjectNameText), "Old chest");
    chest.GetLink(kFieldObjectPicture)
        .SetSprite(kFieldSpritePicture, Sprite(pathOf("chest.png"), TPoint(440, 336), eTransparencyAlpha),
            eChangeIfDifferent);
    chest.SetPointList(kFieldObjectPolygon, {TPoint(440, 336), TPoint(519, 336), TPoint(519, 395), TPoint(440, 395)},
        eChangeIfDifferent);
    chest.SetPoint(kFieldObjectWalkTo, TPoint(470, 430), eChangeIfDifferent);
    chest.SetInt(kFieldObjectDirection, 90, eChangeIfDifferent);

    // Where the hero starts: a place without a picture.
    TQuistralenObject start = DemoPlace(game, harbour, "Start", TPoint(200, 436), 270);

    TQuistralenObject hero = Make(game, eTableCharacters, root, kFieldGameCharacters, "Hero");
    DemoSetText(hero.GetLink(kFieldCharacterNameText), "Hero");
    hero.SetLink(kFieldCharacterStartObject, start, false);
    hero.SetLink(kFieldCharacterTextFont, font, false);
    root.SetLink(kFieldGameStartCharacter, hero, false);
    TQuistralenObject outfit = hero.GetLink(kFieldCharacterCurrentOutfit);
    outfit.SetName("Travelling clothes");
    for (int list : {kFieldOutfitWalkAnimations, kFieldOutfitStandAnimations}) {
        TQuistralenObjectList animations;
        outfit.GetLinks(list, 1, animations);
        for (size_t i = 0; i < animations.size() && i < 4; ++i) {
            int direction = static_cast<int>(i); // created front, back, left, right
            TSpriteList frames;
            if (list == kFieldOutfitWalkAnimations) {
                frames.push_back(Sprite(pathOf(HeroPicture(direction, 1)), TPoint(0, 0), eTransparencyAlpha));
                frames.push_back(Sprite(pathOf(HeroPicture(direction, 2)), TPoint(0, 0), eTransparencyAlpha));
            } else {
                frames.push_back(Sprite(pathOf(HeroPicture(direction, 0)), TPoint(0, 0), eTransparencyAlpha));
            }
            SetFrames(animations[i], frames);
        }
    }

    TQuistralenObject cursor = Make(game, eTableCursors, root, kFieldGameCursors, "Arrow");
    TQuistralenObject active = cursor.GetLink(kFieldCursorActiveAnimation);
    TQuistralenObject inactive = cursor.GetLink(kFieldCursorInactiveAnimation);
    active.SetSpriteList(kFieldAnimationFrames, {Sprite(pathOf("cursor.png"), TPoint(0, 0), eTransparencyAlpha)},
        eChangeIfDifferent);
    inactive.SetSpriteList(kFieldAnimationFrames,
        {Sprite(pathOf("cursor_inactive.png"), TPoint(0, 0), eTransparencyAlpha)}, eChangeIfDifferent);
    for (TQuistralenObject* animation : {&active, &inactive}) {
        animation->SetInt(kFieldAnimationLoops, 0, eChangeIfDifferent);
        animation->SetPoint(kFieldAnimationCentre, kDemoCursorTip, eChangeIfDifferent); // the hot spot
    }
    harbour.SetLink(kFieldSceneCursor, cursor, false);
    const TQuistralenObject walk = AddDemoHarbour(game, {harbour, chest, cursor, hero}, pathOf);
    const TQuistralenObject arrival = AddArrival(game, root, harbour, walk, hero);

    AddDemoWalking(game, harbour, pathOf);
    TQuistralenObject fisher;
    root.FindLinkByName("Fisher", kFieldGameCharacters, fisher);
    AddDemoModelOutfit(game, fisher, pathOf);
    AddDemoSounds(game, pathOf);
    AddDemoVideo(game, pathOf);
    AddDemoScript(game);
    FinishDemoStart(game, arrival, pathOf);
    AddDemoLighthouse(game, pathOf);
    AddDemoSavegames(game, font, pathOf);
    AddDemoDialog(game, harbour, hero, font, pathOf);
    AddDemoTexts(game, hero, chest, font, pathOf);
    NameWhatCanBeClicked(root);
    ListFrontToBack(harbour);
}
