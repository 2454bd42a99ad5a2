#include "DemoHarbour.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "DemoFont.h"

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
// A command's targets (336): objects and characters.
constexpr int kUseOnAll = 0;
// The execution type of a scene's action that runs as the scene is entered.
constexpr int kEnteringScene = 31;
constexpr int kFadeSceneObjects = 153;
// The chest's front edge: characters standing behind it are drawn before it.
constexpr int kChestPaintOrder = 336 + 60;
// Where the sparks over the closed chest's lid show, and how long they take to appear.
const TRect kSparks(440, 300, 80, 40);
constexpr int kSparkFrames = 4;
constexpr int kSparksFadeIn = 800;

const char* const kCommands[] = {"Walk", "Look", "Use"};
// What the action text calls each verb; "Use" takes an item "with" what it is used on.
const char* const kCommandPhrases[] = {"Walk to", "Look at", "Use"};
const uint32_t kCommandColours[] = {0x2a9d8f, 0x264653, 0xe9c46a};

std::string CommandPictureName(const std::string& command, bool selected)
{
    std::string name = command;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return name + (selected ? "_selected.png" : ".png");
}

uint32_t Lighter(uint32_t rgb)
{
    uint32_t lighter = 0;
    for (int shift : {0, 8, 16})
        lighter |= ((((rgb >> shift) & 0xff) + 0xff) / 2) << shift;
    return lighter;
}

// A command button: its label in the demo font, dark on light colours and light on dark
// ones; the selected one is lit and framed in white.
TDemoPicture DrawCommand(const std::string& label, uint32_t colour, bool selected)
{
    TDemoPicture button(60, 24);
    const uint32_t fill = selected ? Lighter(colour) : colour + 0x101010;
    button.FillRect(0, 0, 60, 24, selected ? 0xffffff : colour);
    button.FillRect(2, 2, 56, 20, fill);
    const int brightness = int(((fill >> 16) & 0xff) * 3 + ((fill >> 8) & 0xff) * 6 + (fill & 0xff)) / 10;
    const int width = DemoTextWidth(label);
    DrawDemoText(button, (60 - width) / 2, (24 - kDemoFontHeight) / 2, label, brightness > 140 ? 0x1d3557 : 0xf1faee);
    return button;
}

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
    for (size_t i = 0; i < std::size(kCommands); ++i) {
        const char* name = kCommands[i];
        TQuistralenObject button = DemoMake(game, eTableButtons, bar, kFieldInterfaceButtons, name);
        DemoSetText(button.GetLink(kFieldButtonNameText), kCommandPhrases[i]);
        if (std::string(name) == "Use") {
            TQuistralenObject preposition = button.GetLink(kFieldButtonText);
            if (preposition.IsInvalid()) {
                preposition = game.CreateObject(eTableTexts, button, kFieldButtonText);
                button.SetLink(kFieldButtonText, preposition, false);
            }
            DemoSetText(preposition, "with");
        }
        button.SetInt(kFieldButtonType, 3, eChangeIfDifferent);
        button.SetLink(kFieldButtonCursor, cursor, false);
        // Characters and objects alike, but not the hero himself (613 stays false).
        button.SetInt(kFieldButtonHitFilter, kUseOnAll, eChangeIfDifferent);
        // The selected command shows its active picture (342), the others their normal one.
        const std::string file = CommandPictureName(name, false);
        const std::pair<int, std::string> pictures[] = {
            {kFieldButtonPicture1, CommandPictureName(name, true)}, {kFieldButtonPicture2, file}};
        for (const auto& [link, picturePath] : pictures) {
            TQuistralenObject picture = button.GetLink(link);
            if (picture.IsInvalid()) {
                picture = game.CreateObject(eTableSprites, button, link);
            }
            picture.SetSprite(kFieldSpritePicture, DemoSprite(pathOf(picturePath), TPoint(x, 4)), eChangeIfDifferent);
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

// Sparks glint over the closed chest: its overlay animation, drawn at the chest's lid in
// the scene, so that it moves with the chest as the view scrolls. Overlays run while the
// scene's objects are shown: entering the harbour fades them in.
void AddChestSparks(TQuistralenGame& game, const TQuistralenObject& harbour, TQuistralenObject& chest,
    const TDemoPicturePath& pathOf)
{
    TQuistralenObject sparks = DemoMake(game, eTableAnimations, chest, kFieldObjectAnimations, "Sparks");
    TSpriteList frames;
    for (int frame = 1; frame <= kSparkFrames; ++frame)
        frames.push_back(DemoSprite(pathOf("sparks_" + std::to_string(frame) + ".png"), TPoint(0, 0)));
    sparks.SetSpriteList(kFieldAnimationFrames, frames, eChangeIfDifferent);
    sparks.SetInt(kFieldAnimationPause, 120, eChangeIfDifferent);
    sparks.SetInt(kFieldAnimationLoops, 0, eChangeIfDifferent);
    chest.SetLink(kFieldObjectOverlayAnimation, sparks, false);
    chest.SetPoint(kFieldObjectOverlayOffset, TPoint(kSparks.x, kSparks.y), eChangeIfDifferent);
    TQuistralenObject entering = DemoMake(game, eTableActions, harbour, kFieldSceneActions, "Show the sparks");
    entering.SetInt(kFieldActionExecutionType, kEnteringScene, eChangeIfDifferent);
    DemoPart(game, entering, "Fade the objects in", kFadeSceneObjects, 0, kSparksFadeIn);
}

} // namespace

std::vector<std::string> DemoHarbourPictureNames()
{
    std::vector<std::string> names = {"open_chest.png", "lid_1.png", "lid_2.png", "lid_3.png", "gold.png",
        "gull_1.png", "gull_2.png", "lantern_1.png", "lantern_2.png", "lantern_3.png", "ring.png", "ship.png",
        "bar.png"};
    for (const char* command : kCommands) {
        for (bool selected : {false, true})
            names.push_back(CommandPictureName(command, selected));
    }
    for (int frame = 1; frame <= kSparkFrames; ++frame)
        names.push_back("sparks_" + std::to_string(frame) + ".png");
    for (const std::string& name : DemoParticlePictureNames())
        names.push_back(name);
    return names;
}

TQuistralenObject AddDemoHarbour(TQuistralenGame& game, const TDemoHarbourParts& parts,
    const TDemoPicturePath& pathOf)
{
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject harbour = parts.harbour;
    // Wider than the window: the view follows the hero within the bounds (the start
    // action turns following on). No edge scrolling besides: a pointer leaving the edge
    // would give the view back to the hero, and it would snap back.
    harbour.SetBool(kFieldSceneEdgeScrolling, false, eChangeIfDifferent);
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
    chest.SetInt(kFieldObjectPaintOrder, kChestPaintOrder, eChangeIfDifferent);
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
    TQuistralenObject gold =
        AddObject(game, harbour, "Gold", pathOf("gold.png"), TRect(465, 340, 30, 16), kChestPaintOrder);
    gold.SetLink(kFieldObjectCondition, goldShown, false);
    TQuistralenObject open = AddObject(game, harbour, "Open chest", pathOf("open_chest.png"), TRect(440, 336, 80, 60),
        kChestPaintOrder);
    open.SetLink(kFieldObjectCondition, chestOpen, false);
    TQuistralenObject lid = AddAnimation(game, open, "Lid",
        {pathOf("lid_1.png"), pathOf("lid_2.png"), pathOf("lid_3.png")}, {{440, 306}}, 150, 1);
    lid.SetLink(kFieldAnimationEndAction, SetterAction(game, lid, kFieldAnimationEndAction, "Show gold", goldShown),
        false);

    // An endless gull over the water, and a lantern that flickers in random order.
    TQuistralenObject gull = AddObject(game, harbour, "Gull", TFileName(), TRect(300, 60, 40, 20), 0);
    AddAnimation(game, gull, "Flying", {pathOf("gull_1.png"), pathOf("gull_2.png")}, {{300, 60}, {300, 56}}, 200, 0);
    TQuistralenObject lantern = AddObject(game, harbour, "Lantern", TFileName(), TRect(1000, 270, 20, 30), 300);
    TQuistralenObject flicker = AddAnimation(game, lantern, "Flicker",
        {pathOf("lantern_1.png"), pathOf("lantern_2.png"), pathOf("lantern_3.png")}, {{1000, 270}}, 120, 0);
    flicker.SetInt(kFieldAnimationReplayMode, 2, eChangeIfDifferent);

    // A life ring: the hole in its middle is not part of it.
    TQuistralenObject ring = AddObject(game, harbour, "Life ring", pathOf("ring.png"), TRect(640, 290, 60, 60), 350);
    std::vector<TPoint> border = DemoBox(TRect(640, 290, 60, 60));
    border.push_back(kDivider);
    for (const TPoint& point : DemoBox(TRect(655, 305, 30, 30)))
        border.push_back(point);
    ring.SetPointList(kFieldObjectPolygon, border, eChangeIfDifferent);

    AddChestSparks(game, harbour, chest, pathOf);
    AddDemoParticles(game, harbour, pathOf);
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
    for (size_t i = 0; i < std::size(kCommands); ++i) {
        for (bool selected : {false, true})
            pictures.emplace_back(CommandPictureName(kCommands[i], selected),
                DrawCommand(kCommands[i], kCommandColours[i], selected));
    }
    // Glints over the lid, each frame lighting others.
    for (int frame = 1; frame <= kSparkFrames; ++frame) {
        TDemoPicture sparks(kSparks.width, kSparks.height);
        for (int glint = 0; glint < 6; ++glint) {
            const int x = 8 + (glint * 29 + frame * 13) % (kSparks.width - 16);
            const int y = 6 + (glint * 17 + frame * 11) % (kSparks.height - 12);
            const int size = 2 + (glint + frame) % 3;
            sparks.FillRect(x - size, y, 2 * size + 1, 1, 0xfff3b0);
            sparks.FillRect(x, y - size, 1, 2 * size + 1, 0xfff3b0);
            sparks.FillEllipse(x, y, 1, 1, 0xffd166);
        }
        pictures.emplace_back("sparks_" + std::to_string(frame) + ".png", sparks);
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
