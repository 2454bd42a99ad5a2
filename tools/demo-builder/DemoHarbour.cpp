#include "DemoHarbour.h"

#include <algorithm>

#include "DemoParticles.h"

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "runtime/ActionInterpreter.h"

TSprite DemoSprite(const TFileName& path, TPoint position)
{
    TSprite sprite;
    sprite.SetPath(path);
    sprite.SetPosition(position);
    sprite.SetTransparency(eTransparencyAlpha);
    return sprite;
}

TQuistralenObject DemoMake(TQuistralenGame& game, int table, const TQuistralenObject& parent, int fieldId,
    const std::string& name)
{
    TQuistralenObject object = game.CreateObject(table, parent, fieldId);
    object.SetName(name);
    return object;
}

void DemoSetText(const TQuistralenObject& text, const std::string& value)
{
    TQuistralenObjectList versions;
    text.GetLinks(kFieldTextLanguages, 0, versions);
    for (TQuistralenObject& version : versions)
        version.SetString(kFieldTextLanguageText, value, eChangeIfDifferent);
}

TQuistralenObject DemoPart(TQuistralenGame& game, const TQuistralenObject& action, const std::string& name, int code,
    int value1, int value2, int value3)
{
    TQuistralenObject part = DemoMake(game, eTableActionParts, action, kFieldActionParts, name);
    part.SetInt(kFieldActionPartCode, code, eChangeIfDifferent);
    part.SetInt(kFieldActionPartValue1, value1, eChangeIfDifferent);
    part.SetInt(kFieldActionPartValue2, value2, eChangeIfDifferent);
    part.SetInt(kFieldActionPartValue3, value3, eChangeIfDifferent);
    return part;
}

TQuistralenObject DemoPlace(TQuistralenGame& game, const TQuistralenObject& scene, const std::string& name,
    TPoint point, int direction)
{
    TQuistralenObject place = DemoMake(game, eTableObjects, scene, kFieldSceneObjects, name);
    place.GetLink(kFieldObjectPicture).Remove();
    place.SetPoint(kFieldObjectWalkTo, point, eChangeIfDifferent);
    place.SetInt(kFieldObjectDirection, direction, eChangeIfDifferent);
    return place;
}

std::vector<TPoint> DemoBox(const TRect& r)
{
    return {{r.x, r.y}, {r.x + r.width - 1, r.y}, {r.x + r.width - 1, r.y + r.height - 1}, {r.x, r.y + r.height - 1}};
}

TQuistralenObject DemoObject(TQuistralenGame& game, const TQuistralenObject& scene, const std::string& name,
    const TFileName& picture, const TRect& border)
{
    TQuistralenObject object = DemoMake(game, eTableObjects, scene, kFieldSceneObjects, name);
    if (picture.GetFullPath().empty())
        object.GetLink(kFieldObjectPicture).Remove();
    else
        object.GetLink(kFieldObjectPicture).SetSprite(kFieldSpritePicture, DemoSprite(picture, {border.x, border.y}),
            eChangeIfDifferent);
    object.SetPointList(kFieldObjectPolygon, DemoBox(border), eChangeIfDifferent);
    return object;
}

namespace {

constexpr int kSceneWidth = 1280;
constexpr int kSceneHeight = 480;
// Separates the polygons of one border.
const TPoint kDivider(-10000, -10000);
// The command bar: the bottom rows of the window, over the harbour's shore.
constexpr int kBarHeight = 64;
constexpr int kBarTop = kSceneHeight - kBarHeight;
// Placed at its own point (4), so the scene keeps the whole window.
constexpr int kPlacedAtOwnPoint = 4;

// An object of the harbour with a still picture (or none) and a box border.
TQuistralenObject AddObject(TQuistralenGame& game, const TQuistralenObject& harbour, const std::string& name,
    const TFileName& picture, const TRect& border, int paintOrder)
{
    TQuistralenObject object = DemoObject(game, harbour, name, picture, border);
    object.SetPoint(kFieldObjectWalkTo, TPoint(border.x + border.width / 2, 440), eChangeIfDifferent);
    object.SetInt(kFieldObjectPaintOrder, paintOrder, eChangeIfDifferent);
    return object;
}

// The object's own animation: frames at the given scene points, shown in turn.
TQuistralenObject AddAnimation(TQuistralenGame& game, TQuistralenObject& object, const std::string& name,
    const std::vector<TFileName>& frames, const std::vector<TPoint>& positions, int pause, int loops)
{
    TQuistralenObject animation = DemoMake(game, eTableAnimations, object, kFieldObjectAnimations, name);
    TSpriteList sprites;
    for (size_t i = 0; i < frames.size(); ++i)
        sprites.push_back(DemoSprite(frames[i], positions[i % positions.size()]));
    animation.SetSpriteList(kFieldAnimationFrames, sprites, eChangeIfDifferent);
    animation.SetInt(kFieldAnimationPause, pause, eChangeIfDifferent);
    animation.SetInt(kFieldAnimationLoops, loops, eChangeIfDifferent);
    object.SetLink(kFieldObjectAnimation, animation, false);
    return animation;
}

TQuistralenObject AddCondition(TQuistralenGame& game, const TQuistralenObject& harbour, const std::string& name)
{
    TQuistralenObject condition = DemoMake(game, eTableConditions, harbour, kFieldSceneConditions, name);
    condition.SetBool(kFieldConditionValue, false, eChangeIfDifferent);
    return condition;
}

void AddConditionPart(TQuistralenGame& game, TQuistralenObject& action, const TQuistralenObject& condition, bool value)
{
    TQuistralenObject part = DemoMake(game, eTableActionParts, action, kFieldActionParts, "Set condition");
    part.SetInt(kFieldActionPartCode, eActionPartSetCondition, eChangeIfDifferent);
    part.SetInt(kFieldActionPartValue1, value ? 0 : 1, eChangeIfDifferent);
    part.SetLink(kFieldActionPartTarget, condition, false);
}

// An action that sets a condition true.
TQuistralenObject SetterAction(TQuistralenGame& game, const TQuistralenObject& owner, int fieldId,
    const std::string& name, const TQuistralenObject& condition)
{
    TQuistralenObject action = DemoMake(game, eTableActions, owner, fieldId, name);
    AddConditionPart(game, action, condition, true);
    return action;
}

// An action that counts in a value of the harbour, of the given execution type.
TQuistralenObject CountingAction(TQuistralenGame& game, const TQuistralenObject& owner, int fieldId,
    const std::string& name, int executionType, const TQuistralenObject& value)
{
    TQuistralenObject action = DemoMake(game, eTableActions, owner, fieldId, name);
    action.SetInt(kFieldActionExecutionType, executionType, eChangeIfDifferent);
    TQuistralenObject part = DemoMake(game, eTableActionParts, action, kFieldActionParts, "Set value");
    part.SetInt(kFieldActionPartCode, eActionPartSetValue, eChangeIfDifferent);
    part.SetInt(kFieldActionPartValue1, 1, eChangeIfDifferent); // +=
    part.SetInt(kFieldActionPartValue2, 1, eChangeIfDifferent);
    part.SetLink(kFieldActionPartTarget, value, false);
    return action;
}

TQuistralenObject AddCounter(TQuistralenGame& game, const TQuistralenObject& harbour, const std::string& name)
{
    TQuistralenObject value = DemoMake(game, eTableValues, harbour, kFieldSceneValues, name);
    value.SetInt(kFieldValueValue, 0, eChangeIfDifferent);
    return value;
}

// The bar's buttons Walk, Look and Use; gives the Look button.
TQuistralenObject AddCommandBar(TQuistralenGame& game, const TQuistralenObject& root, const TQuistralenObject& cursor,
    const TQuistralenObject& hero, const TDemoPicturePath& pathOf)
{
    TQuistralenObject bar = DemoMake(game, eTableInterfaces, root, kFieldGameInterfaces, "Commands");
    bar.SetSprite(kFieldInterfaceBackground, DemoSprite(pathOf("bar.png"), TPoint(0, 0)), eChangeIfDifferent);
    bar.SetInt(kFieldInterfacePlacement, kPlacedAtOwnPoint, eChangeIfDifferent);
    bar.SetPoint(kFieldInterfacePosition, TPoint(0, kBarTop), eChangeIfDifferent);
    bar.SetBool(kFieldInterfaceShown, true, eChangeIfDifferent);
    TQuistralenObjectList heroBars;
    heroBars.Add(bar);
    TQuistralenObject(hero).SetLinkList(kFieldCharacterInventoryInterfaces, heroBars, false);
    int x = 8;
    TQuistralenObject look;
    for (const char* name : {"Walk", "Look", "Use"}) {
        TQuistralenObject button = DemoMake(game, eTableButtons, bar, kFieldInterfaceButtons, name);
        button.SetInt(kFieldButtonType, 3, eChangeIfDifferent);
        button.SetLink(kFieldButtonCursor, cursor, false);
        const std::string file = std::string(name) == "Walk" ? "walk.png" : std::string(name) == "Look" ? "look.png"
                                                                                                         : "use.png";
        const TSprite sprite = DemoSprite(pathOf(file), TPoint(x, 4));
        for (int link : {kFieldButtonPicture1, kFieldButtonPicture2}) {
            TQuistralenObject picture = button.GetLink(link);
            if (picture.IsInvalid()) {
                picture = game.CreateObject(eTableSprites, button, link);
            }
            picture.SetSprite(kFieldSpritePicture, sprite, eChangeIfDifferent);
        }
        button.SetPointList(kFieldButtonPolygon, DemoBox(TRect(x, 4, 60, 24)), eChangeIfDifferent);
        if (std::string(name) == "Walk") {
            bar.SetLink(kFieldInterfaceDefaultCommand, button, false);
            bar.SetLink(kFieldInterfaceCurrentCommand, button, false);
            TQuistralenObject(hero).SetLink(kFieldCharacterCurrentCommand, button, false);
        }
        if (std::string(name) == "Look")
            look = button;
        x += 68;
    }
    return look;
}

} // namespace

std::vector<std::string> DemoHarbourPictureNames()
{
    std::vector<std::string> names = {"open_chest.png", "lid_1.png", "lid_2.png", "lid_3.png", "gold.png",
        "gull_1.png", "gull_2.png", "lantern_1.png", "lantern_2.png", "lantern_3.png", "ring.png", "ship.png",
        "walk.png", "look.png", "use.png", "bar.png"};
    for (const std::string& name : DemoParticlePictureNames())
        names.push_back(name);
    return names;
}

TQuistralenObject AddDemoHarbour(TQuistralenGame& game, const TDemoHarbourParts& parts,
    const TDemoPicturePath& pathOf)
{
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject harbour = parts.harbour;
    // Wider than the window: the view scrolls at the screen edges within the bounds.
    harbour.SetBool(kFieldSceneEdgeScrolling, true, eChangeIfDifferent);
    harbour.SetRect(kFieldSceneScrollBounds, TRect(0, 0, kSceneWidth, kSceneHeight), eChangeIfDifferent);
    root.SetInt(kFieldGameEdgeScrollWidthX, 40, eChangeIfDifferent);
    root.SetInt(kFieldGameEdgeScrollWidthY, 0, eChangeIfDifferent);

    // The distant ship follows half the scroll.
    TQuistralenObject ship = AddObject(game, harbour, "Ship", pathOf("ship.png"), TRect(520, 120, 160, 90), 0);
    ship.SetInt(kFieldObjectScrollPercentX, 50, eChangeIfDifferent);
    ship.SetInt(kFieldObjectScrollPercentY, 50, eChangeIfDifferent);

    // The closed chest shows until ChestOpen; then the open one plays its lid once, and
    // the lid's end shows the gold.
    TQuistralenObject chestOpen = AddCondition(game, harbour, "ChestOpen");
    TQuistralenObject goldShown = AddCondition(game, harbour, "GoldShown");
    TQuistralenObject chest = parts.chest;
    chest.SetLink(kFieldObjectCondition, chestOpen, false);
    chest.SetBool(kFieldObjectInvertCondition, true, eChangeIfDifferent);
    // Actions are matched in list order: the Look command's action comes first, as an
    // immediate left-click action before it would answer every left click.
    TQuistralenObject looking = CountingAction(game, chest, kFieldObjectActions, "Look at the chest", 6,
        AddCounter(game, harbour, "ChestLooks"));
    const TQuistralenObject look = AddCommandBar(game, root, parts.cursor, parts.hero, pathOf);
    looking.SetLink(kFieldActionCommand, look, false);
    TQuistralenObject opening = SetterAction(game, chest, kFieldObjectActions, "Open the chest", chestOpen);
    opening.SetInt(kFieldActionExecutionType, 7, eChangeIfDifferent); // a left click, at once
    CountingAction(game, chest, kFieldObjectActions, "Knock on the chest", 16, // a right click, at once
        AddCounter(game, harbour, "ChestKnocks"));
    // The key c closes the chest again; the gold goes with it.
    TQuistralenObject closing = DemoMake(game, eTableActions, root, kFieldGameKeyActions, "Close the chest");
    closing.SetInt(kFieldActionExecutionType, 'c', eChangeIfDifferent); // the key's code
    AddConditionPart(game, closing, chestOpen, false);
    AddConditionPart(game, closing, goldShown, false);
    // A double click runs its own action and nothing else (378 = 3).
    root.SetInt(kFieldGameLeftDoubleClickMode, 3, eChangeIfDifferent);
    root.SetLink(kFieldGameLeftDoubleClickAction,
        CountingAction(game, root, kFieldGameLeftDoubleClickAction, "Double click", 0,
            AddCounter(game, harbour, "DoubleClicks")),
        false);

    // Listed before the open chest, so it is drawn in front of it.
    TQuistralenObject gold = AddObject(game, harbour, "Gold", pathOf("gold.png"), TRect(465, 340, 30, 16), 0);
    gold.SetLink(kFieldObjectCondition, goldShown, false);
    TQuistralenObject open = AddObject(game, harbour, "Open chest", pathOf("open_chest.png"), TRect(440, 336, 80, 60), 0);
    open.SetLink(kFieldObjectCondition, chestOpen, false);
    TQuistralenObject lid = AddAnimation(game, open, "Lid",
        {pathOf("lid_1.png"), pathOf("lid_2.png"), pathOf("lid_3.png")}, {{440, 306}}, 150, 1);
    lid.SetLink(kFieldAnimationEndAction, SetterAction(game, lid, kFieldAnimationEndAction, "Show gold", goldShown),
        false);

    // An endless gull over the water, and a lantern that flickers in random order.
    TQuistralenObject gull = AddObject(game, harbour, "Gull", TFileName(), TRect(300, 60, 40, 20), 0);
    AddAnimation(game, gull, "Flying", {pathOf("gull_1.png"), pathOf("gull_2.png")}, {{300, 60}, {300, 56}}, 200, 0);
    TQuistralenObject lantern = AddObject(game, harbour, "Lantern", TFileName(), TRect(1000, 270, 20, 30), 0);
    TQuistralenObject flicker = AddAnimation(game, lantern, "Flicker",
        {pathOf("lantern_1.png"), pathOf("lantern_2.png"), pathOf("lantern_3.png")}, {{1000, 270}}, 120, 0);
    flicker.SetInt(kFieldAnimationReplayMode, 2, eChangeIfDifferent);

    // A life ring: the hole in its middle is not part of it.
    TQuistralenObject ring = AddObject(game, harbour, "Life ring", pathOf("ring.png"), TRect(640, 290, 60, 60), 0);
    std::vector<TPoint> border = DemoBox(TRect(640, 290, 60, 60));
    border.push_back(kDivider);
    for (const TPoint& point : DemoBox(TRect(655, 305, 30, 30)))
        border.push_back(point);
    ring.SetPointList(kFieldObjectPolygon, border, eChangeIfDifferent);

    AddDemoParticles(game, harbour, chest, pathOf);
    return look.GetParent().GetLink(kFieldInterfaceDefaultCommand);
}

std::vector<std::pair<std::string, TDemoPicture>> DrawDemoHarbourPictures()
{
    std::vector<std::pair<std::string, TDemoPicture>> pictures;
    TDemoPicture open = DrawChest();
    open.FillRect(4, 18, 72, 10, 0x1a0f06); // the dark inside
    pictures.emplace_back("open_chest.png", open);
    for (int step = 1; step <= 3; ++step) {
        // The lid above the open chest: an object's own animation shows in place of its
        // picture while it plays.
        TDemoPicture lid(80, 90);
        lid.FillRect(0, 30 - step * 10, 80, step * 10 - 2, 0x8f5a2b);
        std::copy(open.pixels.begin(), open.pixels.end(), lid.pixels.begin() + 30 * 80 * 4);
        pictures.emplace_back("lid_" + std::to_string(step) + ".png", lid);
    }
    TDemoPicture gold(30, 16);
    gold.FillEllipse(15, 8, 14, 7, 0xd4af37);
    pictures.emplace_back("gold.png", gold);
    for (int step = 1; step <= 2; ++step) {
        TDemoPicture gull(40, 20);
        gull.FillRect(16, 8, 8, 5, 0xffffff);
        const int wing = step == 1 ? 2 : 12;
        gull.FillRect(2, wing, 14, 4, 0xf4f4f4);
        gull.FillRect(24, wing, 14, 4, 0xf4f4f4);
        pictures.emplace_back("gull_" + std::to_string(step) + ".png", gull);
    }
    const uint32_t flames[] = {0xffd166, 0xf4a261, 0xe76f51};
    for (int step = 1; step <= 3; ++step) {
        TDemoPicture lantern(20, 30);
        lantern.FillRect(2, 6, 16, 22, 0x333333);
        lantern.FillRect(5, 9, 10, 16, flames[step - 1]);
        pictures.emplace_back("lantern_" + std::to_string(step) + ".png", lantern);
    }
    TDemoPicture ring(60, 60);
    ring.FillEllipse(30, 30, 29, 29, 0xe63946);
    for (int y = 15; y < 45; ++y) {
        for (int x = 15; x < 45; ++x)
            ring.Set(x, y, 0, 0);
    }
    pictures.emplace_back("ring.png", ring);
    TDemoPicture ship(160, 90);
    ship.FillRect(10, 60, 140, 24, 0x5c3d2e);
    ship.FillRect(76, 4, 6, 58, 0x3d2410);
    ship.FillRect(40, 10, 36, 44, 0xf1faee);
    ship.FillRect(82, 14, 34, 40, 0xf1faee);
    pictures.emplace_back("ship.png", ship);
    const uint32_t colours[] = {0x2a9d8f, 0x264653, 0xe9c46a};
    const char* const names[] = {"walk.png", "look.png", "use.png", "bar.png"};
    for (int i = 0; i < 3; ++i) {
        TDemoPicture button(60, 24);
        button.FillRect(0, 0, 60, 24, colours[i]);
        button.FillRect(2, 2, 56, 20, colours[i] + 0x101010);
        pictures.emplace_back(names[i], button);
    }
    // Dark planks; the action text's white glyphs stand out on them.
    TDemoPicture bar(640, kBarHeight);
    bar.FillRect(0, 0, 640, kBarHeight, 0x3b2a1a);
    bar.FillRect(0, 0, 640, 2, 0x8a6a3a);
    bar.FillRect(0, 32, 640, 30, 0x2a1d12);
    pictures.emplace_back("bar.png", bar);
    for (auto& entry : DrawDemoParticlePictures())
        pictures.push_back(std::move(entry));
    return pictures;
}
