// The command codes for scenes, characters and items: changing and showing scenes,
// changing the current character, placing, walking, turning and following, the looks
// and possessions of characters, and the settings of scenes, the scroll and the shake.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "data/CharacterViews.h"
#include "data/GameFields.h"
#include "data/QuistralenObjectList.h"
#include "platform/Log.h"
#include "platform/NumberUtil.h"
#include "runtime/ActionHost.h"
#include "runtime/ActionInterpreter.h"
#include "runtime/Character.h"
#include "runtime/CommandState.h"
#include "runtime/RunningActions.h"
#include "runtime/Scene.h"
#include "runtime/SceneHost.h"

// Shared by the scene, character and savegame parts that must not run during a scene change. A
// true result means the part is dropped, not postponed: the callers return without setting the
// wait flag, so the action goes on. With no shown scene view nothing is refused. The log entry
// depends on tracing, the refusal does not.
bool RefusedWhileSceneChanges(const TActionPass& pass, const char* partName)
{
    const TGScene* view = GetShownSceneView();
    if (!view || !view->IsChangingScene())
        return false;
    if (IsActionTraceOn()) {
        const TQuistralenObject& data = pass.action.GetDataObject();
        LogWarning("'%s' action part of action '%s' (data id: %d) was not executed because scene is currently faded.",
            partName, data.GetName().c_str(), data.GetKey().objectId);
    }
    return true;
}

namespace {

// The three ways a part names its character. The runtime character of link 180: the
// current character when the link names none.
TQuistralenObject CharacterOf(const TTActionPart& part) { return GetActionHost().GetCharacter(PartTarget(part)); }

// A link as it is, or the current character when it is empty.
TQuistralenObject LinkOrCurrent(const TQuistralenObject& link)
{
    return link.IsValid() ? link : GetActionHost().GetCurrentCharacter();
}

// A link as it is, or the character the game object names as current.
TQuistralenObject LinkOrGameCharacter(const TActionPass& pass, const TQuistralenObject& link)
{
    return link.IsValid() ? link : pass.game.GetLink(kFieldGameCurrentCharacter);
}

// Can still return an invalid object when there is no current scene; SetScrollLimit tests for that
// before it reads the bounds.
TQuistralenObject SceneOrCurrent(const TQuistralenObject& link)
{
    return link.IsValid() ? link : GetActionHost().GetCurrentScene();
}

// A character without a runtime counterpart counts as standing, so a part that waits for it ends
// instead of waiting forever.
bool IsWalking(const TQuistralenObject& character)
{
    const TGCharacter* runtime = FindRuntimeCharacter(character);
    return runtime && runtime->IsWalking();
}

// Writes a link, notified; an empty one clears the field.
void SetLinkOrClear(TQuistralenObject object, int field, const TQuistralenObject& link)
{
    if (link.IsValid())
        object.SetLink(field, link, true);
    else
        object.ClearLink(field, true);
}

// --- scene and character changes ---

void ChangeScene(TActionPass& pass, const TTActionPart& part)
{
    // Tested before anything is recorded or moved, so a refused part leaves no trace in the skip
    // record either.
    if (RefusedWhileSceneChanges(pass, "Change scene"))
        return;
    const TQuistralenObject object = PartTarget(part);
    const TQuistralenObject character = PartTarget2(part);
    TGScene* view = GetShownSceneView();
    // While skipping, no scene change is shown. The scene, which is the object's parent, is only
    // noted in the record, where a later change overwrites it, so the last one counts. The
    // character is still moved at once, so that following parts find it in its new place.
    if (pass.skip) {
        if (pass.record)
            pass.record->scene = object.GetParent();
        if (view)
            view->MoveCharacterToObject(character, object, PartValue2(part));
    } else if (view) {
        view->ChangeSceneAtObject(character, object, PartValue1(part) != 0, PartValue2(part));
    }
    // A change to a menu stops every running action; the one that asked goes on.
    pass.action.SetStopped(false);
}

void ShowScene(TActionPass& pass, const TTActionPart& part)
{
    if (RefusedWhileSceneChanges(pass, "Show scene"))
        return;
    const TQuistralenObject scene = PartTarget(part);
    // Unlike ChangeScene this moves no character. While skipping, the scene is only recorded.
    if (pass.skip) {
        if (pass.record)
            pass.record->scene = scene;
    } else if (TGScene* view = GetShownSceneView()) {
        view->ShowScene(scene, PartValue1(part) != 0);
    }
    pass.action.SetStopped(false);
}

void ShowCharacter(TActionPass& pass, const TTActionPart& part)
{
    if (RefusedWhileSceneChanges(pass, "Show character"))
        return;
    // The scene is the one the linked character stands on. The link is taken as it is, with no
    // fallback to the current character.
    const TQuistralenObject scene = PartTarget(part).GetLink(kFieldCharacterScene);
    if (pass.skip) {
        if (pass.record)
            pass.record->scene = scene;
    } else if (TGScene* view = GetShownSceneView()) {
        view->ShowScene(scene, PartValue1(part) != 0);
    }
}

void ChangeCharacter(TActionPass& pass, const TTActionPart& part)
{
    if (RefusedWhileSceneChanges(pass, "Change character"))
        return;
    const TQuistralenObject character = PartTarget(part);
    // Handled before the test for running texts and dialogs, so that these cannot hold back a
    // skip. The character and its scene are recorded together. The scene comes through
    // CharacterOf, which falls back to the current character when the link is empty.
    if (pass.skip) {
        if (pass.record) {
            pass.record->character = character;
            pass.record->scene = CharacterOf(part).GetLink(kFieldCharacterScene);
        }
        return;
    }
    // While a text or dialog is active the change is dropped; the part does not wait for it to
    // end.
    if (!GetSceneHost().IsTextAndDialogFree())
        return;
    GetActionHost().SetCurrentCharacter(character, TQuistralenObject(), PartValue1(part) != 0);
}

// --- placing and walking ---

void PlaceAtObject(TActionPass&, const TTActionPart& part)
{
    const TQuistralenObject object = PartTarget2(part);
    int direction = PartValue1(part);
    // A value of -1 stands for the object's own direction: with an object direction of 3, -1 gives
    // 3, while a value of 2 stays 2.
    if (direction == -1)
        direction = object.GetInt(kFieldObjectDirection);
    if (TGScene* view = GetShownSceneView())
        view->MoveCharacterToObject(LinkOrCurrent(PartTarget(part)), object, direction);
}

void PlaceOnScene(TActionPass&, const TTActionPart& part)
{
    // The third value would be a direction, which this placement does not take.
    if (TGScene* view = GetShownSceneView()) {
        // Empty links mean the current character and the current scene, so a part with only two
        // coordinates moves the current character within its scene.
        view->MoveCharacterToScene(LinkOrCurrent(PartTarget(part)), SceneOrCurrent(PartTarget2(part)),
            TPoint(PartValue1(part), PartValue2(part)));
    }
}

// The walk parts share one pattern: the walk starts once (field 488 remembers it when
// the part waits), and a waiting part stays until the character stands. Skipping puts
// the character at the target at once.
void Walk(TActionPass& pass, TQuistralenObject character, const TPoint& target, bool wait)
{
    TGAction& action = pass.action;
    // A waiting part runs through here repeatedly. The first time the flag is false: the target is
    // written and the flag set. Later runs find it true and only check whether the character still
    // walks. Without waiting the flag is neither read nor written, and the target is written on
    // every call.
    if (!wait || !action.GetBool(kFieldActiveActionPartStarted)) {
        character.SetPoint(pass.skip ? kFieldCharacterPosition : kFieldCharacterWalkTarget, target,
            eChangeIfDifferent);
        if (wait)
            action.SetBool(kFieldActiveActionPartStarted, true, eChangeIfDifferent);
    }
    if (!wait)
        return;
    // Checked in the same pass that starts the walk, so a character that does not walk after the
    // target was set, for instance because it is already there, ends the part at once.
    if (!pass.skip && IsWalking(character)) {
        pass.wait = true;
        return;
    }
    // The flag belongs to the action, not to the part. Left set, it would make the action's next
    // waiting walk believe it had already started, and its target would never be written.
    action.SetBool(kFieldActiveActionPartStarted, false, eChangeIfDifferent);
}

void WalkToObject(TActionPass& pass, const TTActionPart& part)
{
    // The character goes to the object's walk-to point. A first value other than 0 makes the part
    // wait; WalkToObjectAndWait ignores the values and waits in any case.
    Walk(pass, CharacterOf(part), PartTarget2(part).GetPoint(kFieldObjectWalkTo), PartValue1(part) != 0);
}

void WalkToObjectAndWait(TActionPass& pass, const TTActionPart& part)
{
    Walk(pass, CharacterOf(part), PartTarget2(part).GetPoint(kFieldObjectWalkTo), true);
}

void WalkToPosition(TActionPass& pass, const TTActionPart& part)
{
    // Values 1 and 2 are the coordinates, so the wait choice sits in value 3 here instead of value
    // 1.
    Walk(pass, CharacterOf(part), TPoint(PartValue1(part), PartValue2(part)), PartValue3(part) != 0);
}

void WaitForWalk(TActionPass& pass, const TTActionPart& part)
{
    // Starts nothing itself and so needs no started flag. It also waits for a walk that some other
    // part or action began.
    if (!pass.skip && IsWalking(CharacterOf(part)))
        pass.wait = true;
}

void StopWalking(TActionPass&, const TTActionPart& part)
{
    // Works on the runtime character directly, so it does nothing for a character that has none.
    if (TGCharacter* runtime = FindRuntimeCharacter(CharacterOf(part)))
        runtime->StopWalking(true);
}

void TurnCharacter(TActionPass&, const TTActionPart& part)
{
    TQuistralenObject character = LinkOrCurrent(PartTarget(part));
    // In any other walk state the new direction is dropped, not kept for when the character stands
    // again.
    if (character.GetInt(kFieldCharacterWalkState) == eWalkStateStanding)
        character.SetInt(kFieldCharacterDirection, PartValue1(part), eChangeIfDifferent);
}

void FollowCharacter(TActionPass&, const TTActionPart& part)
{
    TQuistralenObject leader = LinkOrCurrent(PartTarget(part));
    TQuistralenObject current = GetActionHost().GetCurrentCharacter();
    // Value 1 decides who follows whom. With 1 the current character follows the linked one; with
    // any other value the linked character, despite its variable name, follows the current one. An
    // empty link makes both the same, which the test below catches.
    TQuistralenObject follower = PartValue1(part) == 1 ? current : leader;
    const TQuistralenObject followed = PartValue1(part) == 1 ? leader : current;
    // Following oneself would stop every walk of the character for nothing.
    if (follower == followed)
        return;
    follower.SetInt(kFieldCharacterFollowDistance, PartValue2(part), eChangeIfDifferent);
    const TQuistralenObject reachedAction = PartTarget2(part);
    // An empty link clears the action left from an earlier follow. The distance and this action
    // are written before the followed character, so they are in place when that change is
    // notified.
    SetLinkOrClear(follower, kFieldCharacterReachedAction, reachedAction);
    SetLinkOrClear(follower, kFieldCharacterFollowing, followed);
}

void StopFollowing(TActionPass&, const TTActionPart& part)
{
    // Clears only the link to the followed character. The distance and the reached action stay
    // stored, and FollowCharacter overwrites both the next time.
    CharacterOf(part).ClearLink(kFieldCharacterFollowing, true);
}

void ScrollFollows(TActionPass& pass, const TTActionPart& part)
{
    const TQuistralenObject character = LinkOrCurrent(PartTarget(part));
    // A value of 0 switches following on, any other switches it off. The followed character is
    // written in both cases, so switching off also changes who is remembered.
    pass.game.SetBool(kFieldGameFollowCharacter, PartValue1(part) == 0, eChangeIfDifferent);
    SetLinkOrClear(pass.game, kFieldGameFollowedCharacter, character);
}

void ScrollToObject(TActionPass& pass, const TTActionPart& part)
{
    TPaintSize view;
    // The target is the view's upper left corner, set so that the object's walk-to point lies in
    // the middle. With a walk-to x of 500 and a view width of 641, half the width is 320 and the
    // target x is 180. Near the border of the scene the result may be negative; it is not limited
    // here.
    if (const TGScene* scene = GetShownSceneView())
        view = scene->GetViewSize();
    const TPoint& point = PartTarget(part).GetPoint(kFieldObjectWalkTo);
    // Halved by shifting, as the games have always seen odd sizes rounded.
    const TPoint target(
        SaturateToInt(int64_t(point.x) - (view.width >> 1)), SaturateToInt(int64_t(point.y) - (view.height >> 1)));
    pass.game.SetPoint(kFieldGameScrollTarget, target, eChangeAndNotify);
}

void ScrollToPosition(TActionPass& pass, const TTActionPart& part)
{
    // The position is the scroll target itself; it is not centred in the view as in
    // ScrollToObject.
    pass.game.SetPoint(kFieldGameScrollTarget, TPoint(PartValue1(part), PartValue2(part)), eChangeAndNotify);
}

// --- looks and possessions ---

void ShowOrHideCharacter(TActionPass&, const TTActionPart& part)
{
    // Only a value of 1 hides the character; every other value shows it.
    LinkOrCurrent(PartTarget(part)).SetBool(kFieldCharacterShown, PartValue1(part) != 1, eChangeIfDifferent);
}

void FadeCharacter(TActionPass&, const TTActionPart& part)
{
    TQuistralenObject character = LinkOrCurrent(PartTarget(part));
    const TQuistralenObject value = PartTarget2(part);
    // The time first and quietly: the target's change starts the fade with it.
    character.SetInt(kFieldCharacterVisibilityFadeTime, PartValue2(part), eChangeQuietlyIfDifferent);
    // A linked value object takes precedence over the part's first value.
    character.SetInt(kFieldCharacterVisibilityTarget, value.IsValid() ? value.GetInt(kFieldValueValue) : PartValue1(part),
        eChangeIfDifferent);
}

void SetAnimationVariant(TActionPass&, const TTActionPart& part)
{
    LinkOrCurrent(PartTarget(part)).SetInt(kFieldCharacterAnimVariant, PartValue1(part), eChangeIfDifferent);
}

void SetOutfitWalkSpeed(TActionPass&, const TTActionPart& part)
{
    // The speed is stored in the outfit the character wears now, not in the character, so it does
    // not carry over to another outfit.
    LinkOrCurrent(PartTarget(part)).GetLink(kFieldCharacterCurrentOutfit).SetInt(kFieldOutfitWalkSpeed, PartValue1(part),
        eChangeIfDifferent);
}

void ChangeOutfit(TActionPass&, const TTActionPart& part)
{
    const TQuistralenObject outfit = PartTarget(part);
    // The character is the outfit's owner. The part names no character, and the current one plays
    // no role.
    TQuistralenObject character = outfit.GetParent();
    TGCharacter* runtime = FindRuntimeCharacter(character);
    // Keeping the old outfit's pictures loaded, when asked, saves loading them again
    // when the character changes back.
    if (runtime && PartValue1(part) != 0)
        runtime->SetUnloadOutfitAnimations(false);
    // The change has to happen while unloading is still switched off. Afterwards unloading is
    // switched on again in every case, so the exception holds for this one change only.
    character.SetLink(kFieldCharacterCurrentOutfit, outfit, true);
    if (runtime)
        runtime->SetUnloadOutfitAnimations(true);
}

void SetCommentSet(TActionPass&, const TTActionPart& part)
{
    const TQuistralenObject commentSet = PartTarget(part);
    // An empty link leaves the old comment set in place, whereas SetTextFont treats an empty link
    // as a request to clear the font. In both parts the second link names the character.
    if (commentSet.IsValid())
        LinkOrCurrent(PartTarget2(part)).SetLink(kFieldCharacterCommentSet, commentSet, true);
}

void SetWalkSound(TActionPass&, const TTActionPart& part)
{
    LinkOrCurrent(PartTarget(part)).SetPath(kFieldCharacterWalkSound, part.GetPath(kFieldActionPartFile),
        eChangeIfDifferent);
}

void SetTextFont(TActionPass&, const TTActionPart& part)
{
    TQuistralenObject character = LinkOrCurrent(PartTarget2(part));
    const TQuistralenObject link = PartTarget(part);
    SetLinkOrClear(character, kFieldCharacterTextFont, link);
}

void GiveOrTakeItem(TActionPass& pass, const TTActionPart& part)
{
    const TQuistralenObject item = PartTarget(part);
    TTCharacter character(LinkOrGameCharacter(pass, PartTarget2(part)));
    // A first value of 0 gives the item, any other takes it. The character comes from the second
    // link or, when that is empty, from the game object's current character field.
    if (PartValue1(part) == 0) {
        character.AddItem(item, PartValue2(part) != 0);
        return;
    }
    // A taken item cannot stay the used one.
    if (TCommandState* state = GetSceneHost().GetCommandState())
        state->ResetCommandIf(item);
    character.RemoveItem(item);
}

void RemoveAllItems(TActionPass& pass, const TTActionPart& part)
{
    TQuistralenObject character = LinkOrGameCharacter(pass, PartTarget(part));
    // The command is reset even when no valid character is found, and before the list is emptied,
    // so that it does not go on naming an item that is gone.
    if (TCommandState* state = GetSceneHost().GetCommandState())
        state->ResetItemCommand(false);
    if (character.IsValid())
        character.SetLinkList(kFieldCharacterItems, TQuistralenObjectList(), true);
}

// An empty link on either side means the current character, so a part with both links empty names
// the same character as giver and receiver.
void HandOverAllItems(TActionPass&, const TTActionPart& part)
{
    // Handing over to the giver itself does nothing (it would empty the inventory).
    MoveAllItems(CharacterOf(part), GetActionHost().GetCharacter(PartTarget2(part)));
}

void PreloadCharacter(TActionPass& pass, const TTActionPart& part)
{
    const TQuistralenObject character = CharacterOf(part);
    // Refused for loading and unloading alike: a character on the current scene may be on screen,
    // and unloading would take away the pictures it is drawn with. The refusal is silent unless
    // tracing is on.
    if (character.GetLink(kFieldCharacterScene) == GetActionHost().GetCurrentScene()) {
        if (IsActionTraceOn()) {
            const TQuistralenObject& data = pass.action.GetDataObject();
            LogMessage("'Preload/Unload character' action part of action '%s' (data id: %d) was not executed because "
                       "character '%s' (id: %d) is on current scene.",
                data.GetName().c_str(), data.GetKey().objectId, character.GetName().c_str(),
                character.GetKey().objectId);
        }
        return;
    }
    TGCharacter* runtime = FindRuntimeCharacter(character);
    if (!runtime)
        return;
    // Unloading is done even while skipping; preloading is left out then, since it only prepares
    // pictures for later and changes no game state.
    if (PartValue1(part) != 0)
        runtime->UnloadOutfitAnimations();
    else if (!pass.skip)
        runtime->PreloadOutfitAnimations();
}

// --- scene settings ---

void SetSceneFade(TActionPass& pass, const TTActionPart& part)
{
    // Only stores the two settings in the game object; no fade is started here.
    pass.game.SetInt(kFieldGameSceneFadeKind, PartValue1(part), eChangeIfDifferent);
    pass.game.SetInt(kFieldGameSceneFadeTime, PartValue2(part), eChangeIfDifferent);
}

void SetLightMap(TActionPass&, const TTActionPart& part)
{
    SceneOrCurrent(PartTarget(part)).SetPath(kFieldSceneLightMap, part.GetPath(kFieldActionPartFile), eChangeIfDifferent);
}

void SetSceneBrightness(TActionPass&, const TTActionPart& part)
{
    SceneOrCurrent(PartTarget(part)).SetInt(kFieldSceneBrightness, PartValue1(part), eChangeIfDifferent);
}

// The limit runs from the first value to the second, both included; sizes that do
// not fit an int saturate.
void SetScrollLimit(const TTActionPart& part, bool horizontal)
{
    TQuistralenObject scene = SceneOrCurrent(PartTarget(part));
    if (scene.IsInvalid())
        return;
    // The stored rectangle is read first and only one axis replaced, so the horizontal and
    // vertical parts can run in either order without undoing each other.
    TRect limit = scene.GetRect(kFieldSceneScrollBounds);
    const int32_t start = PartValue1(part);
    // The added 1 includes the end position: from 100 to 899 gives a size of 800. An end one below
    // the start gives 0. The 64-bit sum keeps extreme values from overflowing before they are
    // saturated.
    const int32_t size = SaturateToInt(int64_t(PartValue2(part)) - start + 1);
    if (horizontal) {
        limit.x = start;
        limit.width = size;
    } else {
        limit.y = start;
        limit.height = size;
    }
    scene.SetRect(kFieldSceneScrollBounds, limit, eChangeIfDifferent);
}

void SetHorizontalScrollLimit(TActionPass&, const TTActionPart& part) { SetScrollLimit(part, true); }
void SetVerticalScrollLimit(TActionPass&, const TTActionPart& part) { SetScrollLimit(part, false); }

void SetWaySystem(TActionPass&, const TTActionPart& part)
{
    const TQuistralenObject waySystem = PartTarget(part);
    // The scene is the way system's owner, which need not be the shown one. A way system without a
    // parent changes nothing.
    TQuistralenObject scene = waySystem.GetParent();
    if (scene.IsInvalid())
        return;
    scene.SetLink(kFieldSceneActiveWaySystem, waySystem, true);
    // The shown scene hands it to its characters itself; those of another scene would
    // otherwise walk the old way system until the next placement.
    const TGScene* view = GetShownSceneView();
    if (view && view->GetSceneObject() == scene)
        return;
    GiveWaySystem(scene, waySystem);
}

void KeepSceneObjects(TActionPass&, const TTActionPart& part)
{
    if (TGScene* view = GetShownSceneView())
        view->KeepObjects(PartValue1(part), SaturateToInt(int64_t(PartValue2(part)) + 1));
}

void FadeSceneObjects(TActionPass& pass, const TTActionPart& part)
{
    TGScene* view = GetShownSceneView();
    if (!view)
        return;
    // A first value other than 0 starts the fade with false, also while skipping; 0 starts it with
    // true, but not while skipping.
    if (PartValue1(part) != 0)
        view->StartObjectFade(false, PartValue2(part));
    else if (!pass.skip)
        view->StartObjectFade(true, PartValue2(part));
    // One tick runs right away, so the fade's first step does not have to wait for the next
    // regular one. It runs also when the skip started no fade.
    view->ObjectFadeTick();
}

void ScreenShake(TActionPass& pass, const TTActionPart& part)
{
    // Switching off ignores the other values and leaves the stored strength and interval as they
    // are.
    if (PartValue1(part) != 0) {
        pass.game.SetBool(kFieldGameShake, false, eChangeAndNotify);
        return;
    }
    // A strength of 0 or less is no way to switch off: a shake that is already running goes on
    // unchanged.
    if (PartValue2(part) <= 0)
        return;
    // Strength and interval are written quietly before the switch, so the one notification, sent
    // by the last line, finds both already set.
    pass.game.SetInt(kFieldGameShakeStrength, PartValue2(part), eChangeQuietlyIfDifferent);
    pass.game.SetInt(kFieldGameShakeInterval, PartValue3(part), eChangeQuietlyIfDifferent);
    pass.game.SetBool(kFieldGameShake, true, eChangeAndNotify);
}

} // namespace

// Two functions serve two codes each, WalkToObject and WalkToPosition, so a change to either
// affects both of its codes.
void RegisterSceneActionParts()
{
    SetActionPartFunction(eActionPartChangeScene, ChangeScene);
    SetActionPartFunction(eActionPartShowScene, ShowScene);
    SetActionPartFunction(eActionPartShowCharacter, ShowCharacter);
    SetActionPartFunction(eActionPartChangeCharacter, ChangeCharacter);
    SetActionPartFunction(eActionPartPlaceAtObject, PlaceAtObject);
    SetActionPartFunction(eActionPartPlaceOnScene, PlaceOnScene);
    SetActionPartFunction(eActionPartWalkToObject, WalkToObject);
    SetActionPartFunction(eActionPartWalkToObjectToo, WalkToObject);
    SetActionPartFunction(eActionPartWalkToPosition, WalkToPosition);
    SetActionPartFunction(eActionPartWalkToPositionToo, WalkToPosition);
    SetActionPartFunction(eActionPartWalkToObjectAndWait, WalkToObjectAndWait);
    SetActionPartFunction(eActionPartWaitForWalk, WaitForWalk);
    SetActionPartFunction(eActionPartStopWalking, StopWalking);
    SetActionPartFunction(eActionPartTurnCharacter, TurnCharacter);
    SetActionPartFunction(eActionPartFollowCharacter, FollowCharacter);
    SetActionPartFunction(eActionPartStopFollowing, StopFollowing);
    SetActionPartFunction(eActionPartScrollFollows, ScrollFollows);
    SetActionPartFunction(eActionPartScrollToObject, ScrollToObject);
    SetActionPartFunction(eActionPartScrollToPosition, ScrollToPosition);
    SetActionPartFunction(eActionPartShowOrHideCharacter, ShowOrHideCharacter);
    SetActionPartFunction(eActionPartFadeCharacter, FadeCharacter);
    SetActionPartFunction(eActionPartSetAnimationVariant, SetAnimationVariant);
    SetActionPartFunction(eActionPartSetOutfitWalkSpeed, SetOutfitWalkSpeed);
    SetActionPartFunction(eActionPartChangeOutfit, ChangeOutfit);
    SetActionPartFunction(eActionPartSetCommentSet, SetCommentSet);
    SetActionPartFunction(eActionPartSetWalkSound, SetWalkSound);
    SetActionPartFunction(eActionPartSetTextFont, SetTextFont);
    SetActionPartFunction(eActionPartGiveOrTakeItem, GiveOrTakeItem);
    SetActionPartFunction(eActionPartRemoveAllItems, RemoveAllItems);
    SetActionPartFunction(eActionPartHandOverAllItems, HandOverAllItems);
    SetActionPartFunction(eActionPartPreloadCharacter, PreloadCharacter);
    SetActionPartFunction(eActionPartSetSceneFade, SetSceneFade);
    SetActionPartFunction(eActionPartSetLightMap, SetLightMap);
    SetActionPartFunction(eActionPartSetSceneBrightness, SetSceneBrightness);
    SetActionPartFunction(eActionPartSetHorizontalScrollLimit, SetHorizontalScrollLimit);
    SetActionPartFunction(eActionPartSetVerticalScrollLimit, SetVerticalScrollLimit);
    SetActionPartFunction(eActionPartSetWaySystem, SetWaySystem);
    SetActionPartFunction(eActionPartKeepSceneObjects, KeepSceneObjects);
    SetActionPartFunction(eActionPartFadeSceneObjects, FadeSceneObjects);
    SetActionPartFunction(eActionPartScreenShake, ScreenShake);
}
