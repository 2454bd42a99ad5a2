#include "DemoLighthouse.h"

#include "DemoFont.h"
#include "DemoHarbour.h"

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "runtime/ActionInterpreter.h"

namespace {

// The scene parts the demo's doors and menu use.
constexpr int kPartChangeScene = 10;   // a character to an object of another scene
constexpr int kPartShowScene = 46;
constexpr int kPartShowCharacter = 54; // the scene of a character
// Execution types of actions.
constexpr int kLeftClickAtOnce = 7;
constexpr int kEnteringScene = 31;
constexpr int kLeavingScene = 32;
constexpr int kFadeInAndOut = 3;
constexpr int kFadeMilliseconds = 600;

const TRect kDoor(40, 330, 50, 90);
const TRect kBack(260, 300, 120, 40);

TQuistralenObject AddPart(TQuistralenGame& game, TQuistralenObject& action, const std::string& name, int code,
    const TQuistralenObject& target, int value1, int value2 = 0)
{
    TQuistralenObject part = DemoPart(game, action, name, code, value1, value2);
    part.SetLink(kFieldActionPartTarget, target, false);
    return part;
}

TQuistralenObject AddAction(TQuistralenGame& game, const TQuistralenObject& owner, int fieldId,
    const std::string& name, int executionType)
{
    TQuistralenObject action = DemoMake(game, eTableActions, owner, fieldId, name);
    action.SetInt(kFieldActionExecutionType, executionType, eChangeIfDifferent);
    return action;
}

// A scene action that adds one to a new value of the scene.
void AddCountingSceneAction(TQuistralenGame& game, const TQuistralenObject& scene, const std::string& name,
    int executionType, const std::string& counter)
{
    TQuistralenObject value = DemoMake(game, eTableValues, scene, kFieldSceneValues, counter);
    value.SetInt(kFieldValueValue, 0, eChangeIfDifferent);
    TQuistralenObject action = AddAction(game, scene, kFieldSceneActions, name, executionType);
    AddPart(game, action, "Set value", eActionPartSetValue, value, 1, 1); // += 1
}

// An object with a picture (or none) and a box border; the character stands at walkTo
// facing direction.
TQuistralenObject AddObject(TQuistralenGame& game, const TQuistralenObject& scene, const std::string& name,
    const TFileName& picture, const TRect& border, TPoint walkTo, int direction)
{
    TQuistralenObject object = DemoObject(game, scene, name, picture, border);
    object.SetPoint(kFieldObjectWalkTo, walkTo, eChangeIfDifferent);
    object.SetInt(kFieldObjectDirection, direction, eChangeIfDifferent);
    return object;
}

TQuistralenObject AddScene(TQuistralenGame& game, const std::string& name, const TFileName& background)
{
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject scene = DemoMake(game, eTableScenes, root, kFieldGameScenes, name);
    TSprite sprite;
    sprite.SetPath(background);
    scene.SetSprite(kFieldSceneBackground, sprite, eChangeIfDifferent);
    scene.SetLink(kFieldSceneFont, root.GetLink(kFieldGameStartScene).GetLink(kFieldSceneFont), false);
    return scene;
}

TQuistralenObject FindScene(const TQuistralenObject& root, const std::string& name)
{
    TQuistralenObjectList scenes;
    root.GetLinks(kFieldGameScenes, 0, scenes);
    for (const TQuistralenObject& scene : scenes) {
        if (scene.GetName() == name)
            return scene;
    }
    return {};
}

} // namespace

std::vector<std::string> DemoLighthousePictureNames()
{
    return {"lighthouse.png", "lighthouse_light.png", "door.png", "menu.png", "back.png", "menu_cursor.png"};
}

void AddDemoLighthouse(TQuistralenGame& game, const TDemoPicturePath& pathOf)
{
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject harbour = root.GetLink(kFieldGameStartScene);
    const TQuistralenObject hero = root.GetLink(kFieldGameStartCharacter);
    root.SetInt(kFieldGameSceneFadeKind, kFadeInAndOut, eChangeIfDifferent);
    root.SetInt(kFieldGameSceneFadeTime, kFadeMilliseconds, eChangeIfDifferent);

    // Inside, the light falls from the lamp at the top: the hero is lit more the further
    // up he stands.
    TQuistralenObject lighthouse = AddScene(game, "Lighthouse", pathOf("lighthouse.png"));
    lighthouse.SetPath(kFieldSceneLightMap, pathOf("lighthouse_light.png"), eChangeIfDifferent);
    lighthouse.SetPath(kFieldSceneMusic, FindScene(root, "Cove").GetPath(kFieldSceneMusic), eChangeIfDifferent);
    lighthouse.SetLink(kFieldSceneCursor, harbour.GetLink(kFieldSceneCursor), false);
    // The first object: where a character placed without a point stands.
    TQuistralenObject inside = AddObject(game, lighthouse, "Lighthouse door", TFileName(), TRect(280, 300, 80, 120),
        TPoint(320, 440), 90);
    AddCountingSceneAction(game, lighthouse, "Welcome", kEnteringScene, "LighthouseVisits");
    TQuistralenObject outside = AddObject(game, harbour, "Door", pathOf("door.png"), kDoor,
        TPoint(kDoor.x + kDoor.width / 2, 440), 90);
    outside.SetInt(kFieldObjectPaintOrder, kDoor.y + kDoor.height, eChangeIfDifferent); // its front edge
    AddCountingSceneAction(game, harbour, "Farewell", kLeavingScene, "HarbourLeaves");

    // Through the door the hero enters at the inner door, facing away from it; back out
    // the same way.
    TQuistralenObject enter = AddAction(game, outside, kFieldObjectActions, "Enter the lighthouse", kLeftClickAtOnce);
    AddPart(game, enter, "Change scene", kPartChangeScene, inside, 1, -1);
    TQuistralenObject leave = AddAction(game, inside, kFieldObjectActions, "Leave the lighthouse", kLeftClickAtOnce);
    AddPart(game, leave, "Change scene", kPartChangeScene, outside, 1, -1);

    // The pause menu: its own cursor, shown by a key, left through "Back" to the scene
    // the hero is in.
    TQuistralenObject menu = AddScene(game, "Pause", pathOf("menu.png"));
    menu.SetBool(kFieldSceneIsMenu, true, eChangeIfDifferent);
    TQuistralenObject cursor = DemoMake(game, eTableCursors, root, kFieldGameCursors, "Menu hand");
    for (int link : {kFieldCursorActiveAnimation, kFieldCursorInactiveAnimation}) {
        TQuistralenObject animation = cursor.GetLink(link);
        animation.SetSpriteList(kFieldAnimationFrames, {DemoSprite(pathOf("menu_cursor.png"), TPoint(0, 0))},
            eChangeIfDifferent);
        animation.SetInt(kFieldAnimationLoops, 0, eChangeIfDifferent);
        animation.SetPoint(kFieldAnimationCentre, TPoint(0, 0), eChangeIfDifferent);
    }
    menu.SetLink(kFieldSceneCursor, cursor, false);
    TQuistralenObject back = AddObject(game, menu, "Back", pathOf("back.png"), kBack, TPoint(320, 400), -1);
    TQuistralenObject resume = AddAction(game, back, kFieldObjectActions, "Back to the game", kLeftClickAtOnce);
    AddPart(game, resume, "Show scene", kPartShowCharacter, hero, 1);
    TQuistralenObject pause = AddAction(game, root, kFieldGameKeyActions, "Pause", kDemoMenuKey);
    AddPart(game, pause, "Show scene", kPartShowScene, menu, 1);
}

std::vector<std::pair<std::string, TDemoPicture>> DrawDemoLighthousePictures()
{
    std::vector<std::pair<std::string, TDemoPicture>> pictures;
    // Whitewashed walls, a stone floor and a stair winding up the middle.
    TDemoPicture inside(640, 480);
    inside.FillRect(0, 0, 640, 480, 0xd8d2c4);
    inside.FillRect(0, 380, 640, 100, 0x7a7468);
    for (int step = 0; step < 8; ++step)
        inside.FillRect(200 + step * 30, 360 - step * 40, 60, 14, 0x5b4636);
    inside.FillRect(280, 300, 80, 120, 0x3d2a1c);
    pictures.emplace_back("lighthouse.png", inside);
    // Half the background's size: bright at the top, dim at the floor.
    TDemoPicture light(320, 240);
    for (int y = 0; y < 240; ++y) {
        const uint32_t level = uint32_t(255 - y * 160 / 239);
        const uint32_t warm = (level << 16) | ((level * 15 / 16) << 8) | (level * 3 / 4);
        light.FillRect(0, y, 320, 1, warm);
    }
    pictures.emplace_back("lighthouse_light.png", light);
    TDemoPicture door(kDoor.width, kDoor.height);
    door.FillRect(0, 0, kDoor.width, kDoor.height, 0x4a3020);
    door.FillRect(4, 4, kDoor.width - 8, kDoor.height - 4, 0x6b4a30);
    door.FillEllipse(kDoor.width - 12, kDoor.height / 2, 3, 3, 0xd4af37);
    pictures.emplace_back("door.png", door);
    TDemoPicture menu(640, 480);
    menu.FillRect(0, 0, 640, 480, 0x1d3557);
    menu.FillRect(200, 120, 240, 240, 0x457b9d);
    pictures.emplace_back("menu.png", menu);
    TDemoPicture back(kBack.width, kBack.height);
    back.FillRect(0, 0, kBack.width, kBack.height, 0xf1faee);
    back.FillRect(3, 3, kBack.width - 6, kBack.height - 6, 0xa8dadc);
    DrawDemoText(back, (kBack.width - DemoTextWidth("Back")) / 2, (kBack.height - kDemoFontHeight) / 2, "Back",
        0x1d3557);
    pictures.emplace_back("back.png", back);
    // A square hand-shaped pointer, unlike the arrow.
    TDemoPicture hand(16, 16);
    hand.FillRect(0, 0, 16, 16, 0xffb703);
    hand.FillRect(2, 2, 12, 12, 0xfb8500);
    pictures.emplace_back("menu_cursor.png", hand);
    return pictures;
}
