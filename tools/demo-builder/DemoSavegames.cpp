#include "DemoSavegames.h"

#include "DemoHarbour.h"
#include "data/GameFields.h"
#include "data/SchemaTables.h"
#include "runtime/ActionInterpreter.h"

namespace {

// Key codes of F5 and F9 as key actions see them.
constexpr int kKeyF5 = 286;
constexpr int kKeyF9 = 290;
constexpr int kQuickSlot = 1;

void AddQuickKey(TQuistralenGame& game, const std::string& name, int key, bool load)
{
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject action = DemoMake(game, eTableActions, root, kFieldGameKeyActions, name);
    action.SetInt(kFieldActionExecutionType, key, eChangeIfDifferent);
    TQuistralenObject part = DemoMake(game, eTableActionParts, action, kFieldActionParts, name);
    part.SetInt(kFieldActionPartCode, eActionPartLoadOrSaveAutosave, eChangeIfDifferent);
    part.SetInt(kFieldActionPartValue1, load ? 1 : 0, eChangeIfDifferent);
    part.SetInt(kFieldActionPartValue2, kQuickSlot, eChangeIfDifferent);
}

} // namespace

void AddDemoSavegames(TQuistralenGame& game, const TQuistralenObject& font, const TDemoPicturePath& pathOf)
{
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject logbook = DemoMake(game, eTableScenes, root, kFieldGameScenes, "Logbook");
    logbook.SetBool(kFieldSceneIsMenu, true, eChangeIfDifferent);
    logbook.SetSprite(kFieldSceneBackground, DemoSprite(pathOf("harbour.png"), TPoint(0, 0)), eChangeIfDifferent);
    logbook.SetLink(kFieldSceneFont, font, false);
    // Three snapshots of 160 x 120 side by side, their texts below them.
    logbook.SetRectList(kFieldSceneSavegameAreas,
        {TRect(40, 100, 160, 140), TRect(240, 100, 160, 140), TRect(440, 100, 160, 140)}, eChangeIfDifferent);
    logbook.SetInt(kFieldSceneSavegameScrollStep, 3, eChangeIfDifferent);

    AddQuickKey(game, "Quick save", kKeyF5, false);
    AddQuickKey(game, "Quick load", kKeyF9, true);
}
