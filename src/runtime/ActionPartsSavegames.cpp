// The command codes that save, load and delete savegames and page the savegame list of
// a menu. Loading replaces the running actions, this one included: a load part ends its
// pass first and touches nothing of it afterwards.

#include "data/GameFields.h"
#include "data/SchemaTables.h"
#include "runtime/ActionHost.h"
#include "runtime/ActionInterpreter.h"
#include "runtime/RunningActions.h"

namespace {

void LoadFromPart(TActionPass& pass, int slot)
{
    pass.action.SetFinished(true);
    pass.wait = true;
    pass.replaced = true;
    TLoadingPart loading(pass.action, pass.position);
    // The pass is over: after this call its action may already be replaced.
    GetActionHost().LoadGameSlot(slot);
}

// With `resume` the savegame holds this action at the part after the save part, so a
// load goes on from there; without, the action is finished and not saved.
void SaveFromPart(TActionPass& pass, int slot, bool resume)
{
    TGAction& action = pass.action;
    if (!resume) {
        action.SetFinished(true);
        GetActionHost().SaveGame(slot);
        return;
    }
    const int position = action.GetInt(kFieldActiveActionPartIndex);
    const bool wasFinished = action.IsFinished();
    action.SetInt(kFieldActiveActionPartIndex, position + 1, eChangeQuietlyIfDifferent);
    if (position + 1 >= pass.GetPartCount())
        action.SetFinished(true);
    GetActionHost().SaveGame(slot);
    action.SetInt(kFieldActiveActionPartIndex, position, eChangeQuietlyIfDifferent);
    action.SetFinished(wasFinished || action.IsFinished());
}

void LoadOrSaveGame(TActionPass& pass, const TTActionPart& part)
{
    if (RefusedWhileSceneChanges(pass, "Load/Save game"))
        return;
    if (PartValue1(part) != 0)
        LoadFromPart(pass, -1);
    else
        SaveFromPart(pass, -1, PartValue2(part) != 0);
}

void LoadOrSaveAutosave(TActionPass& pass, const TTActionPart& part)
{
    if (RefusedWhileSceneChanges(pass, "Load/Save autosave"))
        return;
    const int slot = PartValue2(part);
    if (slot < 0 || slot > 99)
        return;
    if (PartValue1(part) != 0) {
        LoadFromPart(pass, slot);
        return;
    }
    SaveFromPart(pass, slot, PartValue3(part) != 0);
    pass.action.SetFinished(false);
}

void DeleteSavegame(TActionPass& pass, const TTActionPart& part)
{
    GetActionHost().DeleteSavegame(PartValue1(part) == 0 ? -1 : PartValue2(part));
}

void PageSavegames(TActionPass& pass, const TTActionPart& part) { GetActionHost().ScrollSavegameSlots(PartValue1(part) != 0); }

} // namespace

void RegisterSavegameActionParts()
{
    SetActionPartFunction(eActionPartDeleteSavegame, DeleteSavegame);
    SetActionPartFunction(eActionPartLoadOrSaveAutosave, LoadOrSaveAutosave);
    SetActionPartFunction(eActionPartLoadOrSaveGame, LoadOrSaveGame);
    SetActionPartFunction(eActionPartPageSavegames, PageSavegames);
}
