// The command codes that start, stop and shape animations, show, hide, fade and replace
// interfaces, highlight buttons, fade objects, set the used item, the remembered object
// and the cursor, and start and end dialogs.

#include <algorithm>
#include <cstdint>

#include "data/GameFields.h"
#include "data/Quistralen.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "platform/Log.h"
#include "platform/NumberUtil.h"
#include "runtime/ActionHost.h"
#include "runtime/ActionInterpreter.h"
#include "runtime/CommandState.h"
#include "runtime/Interface.h"
#include "runtime/ManagedObject.h"
#include "runtime/RunningActions.h"
#include "runtime/SceneHost.h"

namespace {

// An empty link goes on to the operation, which does nothing with it; a link to an
// object of another table is refused.
bool IsEmptyOrOfTable(const TActionPass& pass, const TQuistralenObject& object, int table, const char* partName,
    const char* kind)
{
    // The test for empty comes first, so an empty link causes no warning about its table.
    return object.IsInvalid() || IsLinkOfTable(pass, object, table, partName, kind);
}

// The flag is kept on the running action and not in the pass, because a waiting part is met again
// by a later pass with a new TActionPass.
bool Started(const TActionPass& pass) { return pass.action.GetBool(kFieldActiveActionPartStarted); }
void SetStarted(TActionPass& pass, bool started)
{
    pass.action.SetBool(kFieldActiveActionPartStarted, started, eChangeIfDifferent);
}

// Waits while the animation plays; the started flag is cleared when it has ended.
void WaitWhilePlaying(TActionPass& pass, const TQuistralenObject& animation)
{
    // Clearing the flag matters for what follows: if it stayed set, the next waiting animation
    // part would take itself for already started and would not start its animation.
    if (GetActionHost().IsAnimationPlaying(animation))
        pass.wait = true;
    else
        SetStarted(pass, false);
}

// Value 1 of 0 starts an animation, other values stop one. Stopping is handled before the skip
// test and so also works in a skipped pass, while starting is left out there.
void StartOrStopAnimation(TActionPass& pass, const TTActionPart& part)
{
    TActionHost& host = GetActionHost();
    const TQuistralenObject target = PartTarget(part);
    if (PartValue1(part) != 0) {
        // A stop part may point to an animation or to a character. Links to other tables are
        // ignored without a warning.
        switch (target.GetKey().tableId) {
        case eTableAnimations: host.StopOwnedAnimation(target); break;
        case eTableCharacters:
            // Only an explicit animation (state 4) is the character's to stop here.
            if (target.IsValid() && target.GetInt(kFieldCharacterAnimState) == 4)
                host.StopCharacterAnimation(target);
            break;
        default: break;
        }
        return;
    }
    if (pass.skip || !IsEmptyOrOfTable(pass, target, eTableAnimations, "Start/Stop animation", "animation"))
        return;
    const bool wait = PartValue3(part) != 0;
    // With waiting on, the first visit starts the animation and sets the flag. Later visits find
    // the flag and go straight to the check below, which keeps the animation from being started
    // again in each pass. Without waiting, the part starts it whenever it is reached.
    if (!(wait && Started(pass))) {
        host.StartOwnedAnimation(target, PartValue2(part) == 1);
        if (wait)
            SetStarted(pass, true);
    }
    // The check also runs on the first visit. If the animation is not playing right after the
    // start call, the flag is cleared at once and the action is not held up.
    if (wait)
        WaitWhilePlaying(pass, target);
}

void WaitForAnimation(TActionPass& pass, const TTActionPart& part)
{
    // A skipped pass does not wait, as the animation would need real time to end.
    if (!pass.skip && GetActionHost().IsAnimationPlaying(PartTarget(part)))
        pass.wait = true;
}

void PreloadOrUnloadAnimation(TActionPass& pass, const TTActionPart& part)
{
    const TQuistralenObject animation = PartTarget(part);
    if (!IsEmptyOrOfTable(pass, animation, eTableAnimations, "Preload animation", "animation"))
        return;
    // Skipping leaves out the preload but still unloads, so an unload part takes effect even when
    // its cutscene is skipped.
    if (PartValue1(part) != 0)
        GetActionHost().UnloadAnimation(animation);
    else if (!pass.skip)
        GetActionHost().PreloadAnimation(animation);
}

// Finds the entry in the active animations table that belongs to an animation. The running state,
// such as position and frame limits, is stored there and not in the animation's own data. The
// result is empty without a project or a link.
TQuistralenObject ActiveAnimation(const TActionPass& pass, const TQuistralenObject& animation)
{
    if (!pass.project || animation.IsInvalid())
        return {};
    return pass.project->GetActiveObject(eTableActiveAnimations, animation);
}

// Shared by the first and last frame codes, which differ just in the field and the name used in
// warnings. The number is written as the part gives it.
void SetFrameLimit(TActionPass& pass, const TTActionPart& part, int field, const char* partName)
{
    const TQuistralenObject animation = PartTarget(part);
    if (!IsEmptyOrOfTable(pass, animation, eTableAnimations, partName, "animation"))
        return;
    // The running animation clamps it to its frames.
    ActiveAnimation(pass, animation).SetInt(field, PartValue1(part), eChangeIfDifferent);
}

void SetFirstFrame(TActionPass& pass, const TTActionPart& part)
{
    SetFrameLimit(pass, part, kFieldActiveAnimationFirstFrame, "Set first frame");
}

void SetLastFrame(TActionPass& pass, const TTActionPart& part)
{
    SetFrameLimit(pass, part, kFieldActiveAnimationLastFrame, "Set last frame");
}

// The target is found in up to three steps: the part's link, else the animation that owns the
// frame this action hangs on, then that animation's active entry. Without an active entry nothing
// moves.
void MoveAnimation(TActionPass& pass, const TTActionPart& part)
{
    TQuistralenObject animation = PartTarget(part);
    if (animation.IsInvalid()) {
        // A frame's action moves the animation the frame belongs to.
        const TQuistralenObject frame = pass.action.GetDataObject().GetParent();
        // The action's parent can be something other than a frame, so its table is tested before
        // its own parent is taken as an animation.
        if (frame.IsValid() && frame.GetKey().tableId == eTableAnimationFrames)
            animation = frame.GetParent();
    }
    if (!IsEmptyOrOfTable(pass, animation, eTableAnimations, "Move animation", "animation"))
        return;
    TQuistralenObject active = ActiveAnimation(pass, animation);
    if (active.IsInvalid())
        return;
    const TPoint old = active.GetPoint(kFieldActiveAnimationPosition);
    // 64-bit operands keep the sums below from overflowing before they are narrowed: 2147483600 +
    // 100 is 2147483700, which does not fit in an int.
    const int64_t dx = PartValue1(part);
    const int64_t dy = PartValue2(part);
    TPoint position = old;
    // From (100, 50) with the numbers 10 and -5, mode 0 places the animation at (10, -5), mode 1
    // moves it to (110, 45) and mode 2 to (90, 55). An unknown mode keeps the old position.
    switch (PartValue3(part)) {
    case 0: position = TPoint(SaturateToInt(dx), SaturateToInt(dy)); break;
    case 1: position = TPoint(SaturateToInt(old.x + dx), SaturateToInt(old.y + dy)); break;
    case 2: position = TPoint(SaturateToInt(old.x - dx), SaturateToInt(old.y - dy)); break;
    default: break;
    }
    active.SetPoint(kFieldActiveAnimationPosition, position, eChangeIfDifferent);
}

const char* NameOrEmpty(const TQuistralenObject& object) { return object.IsValid() ? object.GetName().c_str() : "Empty"; }

// The part names an interface class, not an interface. The panel meant is the first one of that
// class in the current character's list, so the same part can act on different panels as the
// character changes.
void ShowHideInterface(TActionPass& pass, const TTActionPart& part)
{
    const TQuistralenObject interfaceClass = PartTarget(part);
    const TQuistralenObject character = GetActionHost().GetCurrentCharacter();
    TQuistralenObjectList interfaces;
    character.GetLinks(kFieldCharacterInventoryInterfaces, 0, interfaces);
    for (TQuistralenObject& interface : interfaces) {
        if (interface.GetLink(kFieldInterfaceClass) != interfaceClass)
            continue;
        switch (PartValue1(part)) {
        case 0: interface.SetBool(kFieldInterfaceShown, true, eChangeIfDifferent); break;
        case 1: interface.SetBool(kFieldInterfaceShown, false, eChangeIfDifferent); break;
        case 2:
            interface.SetBool(kFieldInterfaceShown, !interface.GetBool(kFieldInterfaceShown), eChangeIfDifferent);
            break;
        default: break;
        }
        // The search ends at the first match. An unknown mode also ends here, so the warning below
        // is about a missing class and not about a wrong mode.
        return;
    }
    if (IsActionTraceOn()) {
        const TQuistralenObject& data = pass.action.GetDataObject();
        LogWarning("Could not find interface with class '%s' for action part SHOW_HIDE_INTERFACE in action '%s' "
                   "(data id: %d). Current character is '%s' (id: %d).",
            NameOrEmpty(interfaceClass), data.GetName().c_str(), data.GetKey().objectId, character.GetName().c_str(),
            character.GetKey().objectId);
    }
}

void FadeInterface(TActionPass& pass, const TTActionPart& part)
{
    const TQuistralenObject interfaceClass = PartTarget(part);
    // Unlike ShowHideInterface, this searches the scene host's active interfaces instead of the
    // character's list, and the list may have null entries.
    for (TGInterface* interface : GetSceneHost().GetActiveInterfaces()) {
        if (!interface || interface->GetLink(kFieldInterfaceClass) != interfaceClass)
            continue;
        // The time is written first and quietly. The write of the target is the one that may
        // notify, and whatever reacts to it then finds the new time in place.
        interface->SetInt(kFieldInterfaceAlphaFadeTime, PartValue2(part), eChangeQuietlyIfDifferent);
        interface->SetInt(kFieldInterfaceAlphaTarget, PartValue1(part), eChangeIfDifferent);
        return;
    }
    if (IsActionTraceOn()) {
        const TQuistralenObject& data = pass.action.GetDataObject();
        LogWarning("Could not find interface with class '%s' for action part FADE_INTERFACE in action '%s' (data id: "
                   "%d). ",
            NameOrEmpty(interfaceClass), data.GetName().c_str(), data.GetKey().objectId);
    }
}

// Rebuilds the character's whole interface list: panels of the replacement's class are left out
// and the replacement goes to the end. For example, A, B, C with a replacement D of B's class
// becomes A, C, D, and D takes over B's first visible item.
void ReplaceInterface(TActionPass& pass, const TTActionPart& part)
{
    const TQuistralenObject replacement = PartTarget(part);
    if (!IsEmptyOrOfTable(pass, replacement, eTableInterfaces, "Replace interface", "interface"))
        return;
    TQuistralenObject character = GetActionHost().GetCurrentCharacter();
    if (character.IsInvalid())
        return;
    const TQuistralenObject interfaceClass = replacement.GetLink(kFieldInterfaceClass);
    TQuistralenObjectList interfaces;
    character.GetLinks(kFieldCharacterInventoryInterfaces, 0, interfaces);
    TQuistralenObjectList kept;
    // -1 means that no panel of this class was found, and the replacement then keeps its own
    // scroll position. If several are found, the last one's offset is used.
    int offset = -1;
    for (const TQuistralenObject& interface : interfaces) {
        if (interface.GetLink(kFieldInterfaceClass) == interfaceClass)
            offset = interface.GetInt(kFieldInterfaceFirstVisibleItem);
        else
            kept.Add(interface);
    }
    if (replacement.IsValid()) {
        // The new panel goes on scrolled where the one it replaces was.
        if (offset >= 0)
            TQuistralenObject(replacement).SetInt(kFieldInterfaceFirstVisibleItem, offset, eChangeIfDifferent);
        // If the replacement was already in the list, it was left out above because its class
        // matches, so adding it here does not make a duplicate.
        kept.Add(replacement);
    }
    character.SetLinkList(kFieldCharacterInventoryInterfaces, kept, true);
}

void HighlightButton(TActionPass&, const TTActionPart& part)
{
    const TQuistralenObject button = PartTarget(part);
    TManagedObject* managed = GetSceneHost().FindManagedObject(button);
    // A button without a managed object has nothing to highlight, so the part passes without
    // effect.
    if (!managed)
        return;
    if (PartValue1(part) != 0) {
        managed->SetSelected(true);
        return;
    }
    // The interface's selected command stays highlighted.
    if (button.GetParent().GetLink(kFieldInterfaceCurrentCommand) != button)
        managed->SetSelected(false);
}

void FadeObject(TActionPass&, const TTActionPart& part)
{
    TQuistralenObject object = PartTarget(part);
    const TQuistralenObject value = PartTarget2(part);
    // The same order as in FadeInterface: the time quietly first, then the target. A linked value
    // replaces the part's number as the target, even when it is 0.
    object.SetInt(kFieldObjectVisibilityFadeTime, PartValue2(part), eChangeQuietlyIfDifferent);
    object.SetInt(kFieldObjectVisibilityTarget, value.IsValid() ? value.GetInt(kFieldValueValue) : PartValue1(part),
        eChangeIfDifferent);
}

void SetUsedItem(TActionPass&, const TTActionPart& part)
{
    // The scene host may have no command state. This part and the two after it then do nothing.
    if (TCommandState* state = GetSceneHost().GetCommandState())
        state->SetCommand(PartTarget(part), PartValue1(part) == 1);
}

void SaveObject(TActionPass&, const TTActionPart&)
{
    if (TCommandState* state = GetSceneHost().GetCommandState())
        state->SaveObject();
}

void UpdateObject(TActionPass&, const TTActionPart&)
{
    if (TCommandState* state = GetSceneHost().GetCommandState())
        state->UpdateObjectUnderCursor();
}

void ForgetObject(TActionPass& pass, const TTActionPart&)
{
    // This empties the game's link and leaves the remembered object itself unchanged.
    pass.game.ClearLink(kFieldGameRememberedObject, true);
}

// The cursor comes from the first source that applies: the part's link, then the scene's cursor in
// a menu scene, then the selected command. Each source ends the search, even if it sets nothing.
void SetCursor(TActionPass& pass, const TTActionPart& part)
{
    TSceneHost& host = GetSceneHost();
    const TQuistralenObject cursor = PartTarget(part);
    if (cursor.IsValid()) {
        // A link to another table is refused and the present cursor stays. It does not fall back
        // to the scene or the command.
        if (IsLinkOfTable(pass, cursor, eTableCursors, "Set cursor", "cursor"))
            host.SetCursorKeepState(cursor.GetKey().objectId, true);
        return;
    }
    const TQuistralenObject scene = GetActionHost().GetCurrentScene();
    if (scene.GetBool(kFieldSceneIsMenu)) {
        const TQuistralenObject sceneCursor = scene.GetLink(kFieldSceneCursor);
        if (sceneCursor.IsValid())
            host.SetCursorKeepState(sceneCursor.GetKey().objectId, true);
        // A menu scene without a cursor of its own keeps the present one. The selected command is
        // not used in menus.
        return;
    }
    const TQuistralenObject command = pass.game.GetLink(kFieldGameSelectedCommand);
    // The command's own object id is passed here, with false where the cursor ids above go with
    // true.
    if (command.IsValid())
        host.SetCursorKeepState(command.GetKey().objectId, false);
}

void StartDialog(TActionPass& pass, const TTActionPart& part)
{
    // A dialog ended in this pass stays ended until the next frame.
    if (pass.dialogEnded)
        return;
    const TQuistralenObject dialog = PartTarget(part);
    // An empty link is passed on to StartDialog, while a link to another table stops here with a
    // warning.
    if (IsEmptyOrOfTable(pass, dialog, eTableDialogs, "Start dialog", "dialog"))
        GetSceneHost().StartDialog(dialog);
}

void EndDialog(TActionPass& pass, const TTActionPart&)
{
    GetSceneHost().EndDialog();
    // The mark is set whether or not a dialog was running. It belongs to this pass, so a later
    // pass begins without it and can start dialogs again.
    pass.dialogEnded = true;
}

} // namespace

// The functions above are local to this file and are reached through this table. A new code needs
// an entry here too, or its parts pass without effect.
void RegisterInterfaceActionParts()
{
    SetActionPartFunction(eActionPartStartOrStopAnimation, StartOrStopAnimation);
    SetActionPartFunction(eActionPartWaitForAnimation, WaitForAnimation);
    SetActionPartFunction(eActionPartPreloadAnimation, PreloadOrUnloadAnimation);
    SetActionPartFunction(eActionPartSetFirstFrame, SetFirstFrame);
    SetActionPartFunction(eActionPartSetLastFrame, SetLastFrame);
    SetActionPartFunction(eActionPartMoveAnimation, MoveAnimation);
    SetActionPartFunction(eActionPartShowHideInterface, ShowHideInterface);
    SetActionPartFunction(eActionPartFadeInterface, FadeInterface);
    SetActionPartFunction(eActionPartReplaceInterface, ReplaceInterface);
    SetActionPartFunction(eActionPartHighlightButton, HighlightButton);
    SetActionPartFunction(eActionPartFadeObject, FadeObject);
    SetActionPartFunction(eActionPartSetUsedItem, SetUsedItem);
    SetActionPartFunction(eActionPartSaveObject, SaveObject);
    SetActionPartFunction(eActionPartUpdateObject, UpdateObject);
    SetActionPartFunction(eActionPartForgetObject, ForgetObject);
    SetActionPartFunction(eActionPartSetCursor, SetCursor);
    SetActionPartFunction(eActionPartStartDialog, StartDialog);
    SetActionPartFunction(eActionPartEndDialog, EndDialog);
}
