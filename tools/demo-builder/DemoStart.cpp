#include "DemoStart.h"

#include "DemoHarbour.h"

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "runtime/ActionInterpreter.h"
#include "runtime/Button.h"

namespace {

// The key's slot in the command bar's upper half, right of the commands; the key is
// drawn at its centre.
const TRect kKeySlot(440, 2, 40, 28);
const char* const kGiveKey = "Give the hero a key";

TQuistralenObject AddPart(TQuistralenGame& game, const TQuistralenObject& action, const std::string& name, int code,
    int value1, int value2, int value3, const TQuistralenObject& target = TQuistralenObject(),
    const TQuistralenObject& target2 = TQuistralenObject())
{
    TQuistralenObject part = DemoPart(game, action, name, code, value1, value2, value3);
    if (target.IsValid())
        part.SetLink(kFieldActionPartTarget, target, false);
    if (target2.IsValid())
        part.SetLink(kFieldActionPartTarget2, target2, false);
    return part;
}

TQuistralenObject Named(const TQuistralenObject& parent, int fieldId, const std::string& name)
{
    TQuistralenObject found;
    parent.FindLinkByName(name, fieldId, found);
    return found;
}

} // namespace

std::vector<std::string> DemoStartPictureNames() { return {"key.png"}; }

void AddDemoStartParts(TQuistralenGame& game, const TQuistralenObject& arrival, const TQuistralenObject& hero)
{
    AddPart(game, arrival, "Fade scene changes", eActionPartSetSceneFade, 3, 1000, 0); // out and in, 1 s
    AddPart(game, arrival, "No shake", eActionPartScreenShake, 1, 0, 0);
    // No walk parts here: the definition script has already sent the hero off, and a
    // walk part would turn him back.
    AddPart(game, arrival, "Face the player", eActionPartTurnCharacter, 270, 0, 0);
    // The key is linked once it exists; the game's current character receives it.
    AddPart(game, arrival, kGiveKey, eActionPartGiveOrTakeItem, 0, 1, 0);
    AddPart(game, arrival, "The view follows the hero", eActionPartScrollFollows, 0, 0, 0);
}

void FinishDemoStart(TQuistralenGame& game, const TQuistralenObject& arrival, const TDemoPicturePath& pathOf)
{
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject key = DemoMake(game, eTableObjects, root, kFieldGameItems, "Key");
    key.SetBool(kFieldObjectIsItem, true, eChangeIfDifferent);
    key.GetLink(kFieldObjectPicture).SetSprite(kFieldSpritePicture, DemoSprite(pathOf("key.png"), TPoint(0, 0)),
        eChangeIfDifferent);
    DemoSetText(key.GetLink(kFieldObjectNameText), "Key");
    Named(arrival, kFieldActionParts, kGiveKey).SetLink(kFieldActionPartTarget, key, false);

    TQuistralenObject bar = Named(root, kFieldGameInterfaces, "Commands");
    TQuistralenObject slot = DemoMake(game, eTableButtons, bar, kFieldInterfaceButtons, "Item slot");
    slot.SetInt(kFieldButtonType, eButtonPlaceholder, eChangeIfDifferent);
    slot.SetPointList(kFieldButtonPolygon, DemoBox(kKeySlot), eChangeIfDifferent);
}

std::vector<std::pair<std::string, TDemoPicture>> DrawDemoStartPictures()
{
    // A brass key: a ring and a bitted shaft, no white (the action text is white).
    TDemoPicture key(32, 16);
    key.FillEllipse(7, 8, 6, 6, 0xc9a227);
    key.FillEllipse(7, 8, 3, 3, 0x3b2a1a);
    key.FillRect(12, 7, 18, 3, 0xc9a227);
    key.FillRect(24, 10, 3, 4, 0xc9a227);
    key.FillRect(28, 10, 2, 3, 0xc9a227);
    return {{"key.png", key}};
}
