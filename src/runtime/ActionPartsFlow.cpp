// The command codes that steer an action itself: conditional blocks, jumps, pauses,
// stopping, quitting, cutscene brackets, starting and stopping other actions, the codes
// that test and change conditions and values, and the one that sets the command.

#include <cstdint>

#include "data/GameFields.h"
#include "data/SchemaTables.h"
#include "data/TextViews.h"
#include "platform/Log.h"
#include "runtime/ActionHost.h"
#include "runtime/ActionInterpreter.h"
#include "runtime/RunningActions.h"

namespace {

// The second operand of the value codes: the value linked second, else the number.
int32_t SecondOperand(const TTActionPart& part)
{
    // A linked value wins even when it holds 0. The part's own number counts just when the second
    // link is empty.
    TQuistralenObject value = PartTarget2(part);
    return value.IsValid() ? value.GetInt(kFieldValueValue) : PartValue2(part);
}

// Wraps a result computed in 64 bits to 32, as two's-complement arithmetic would.
int32_t Wrap32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

void Else(TActionPass& pass, const TTActionPart&)
{
    // Reached while executing: the IF block ran, so its ELSE block is passed over.
    pass.SkipBlock();
}

void StopThisAction(TActionPass& pass, const TTActionPart&)
{
    TGAction& action = pass.action;
    action.SetFinished(true);
    // The finished flag marks the action, but it does not end the running pass. Waiting does that:
    // the position stays on this part and the parts after it do not run.
    pass.wait = true;
    if (IsActionTraceOn()) {
        LogMessage("Current action stopped: \"%s\" (active id: %d, data id: %d)", action.GetName().c_str(),
            action.GetKey().objectId, action.GetDataObject().GetKey().objectId);
    }
}

// A pause takes at least two visits. The first sets the paused flag, restarts the stopwatch and
// waits, which keeps the position here. Later passes meet the same part again and compare the
// elapsed time, until the flag is cleared and the pass may go on.
void Pause(TActionPass& pass, const TTActionPart& part)
{
    TGAction& action = pass.action;
    if (pass.skip) {
        // Passed over; a pause that was running is over too, or the next pause part
        // would take its old stopwatch for its own.
        action.SetBool(kFieldActiveActionPaused, false, eChangeIfDifferent);
        return;
    }
    // The flag tells the first visit from a return. Even a pause of 0 waits once, because the
    // duration is not looked at until the next visit.
    if (!action.GetBool(kFieldActiveActionPaused)) {
        action.SetBool(kFieldActiveActionPaused, true, eChangeIfDifferent);
        action.GetPauseStopwatch().Restart();
        pass.wait = true;
        return;
    }
    TQuistralenObject value = PartTarget(part);
    // The duration is read again on each return, so changing the linked value during the pause
    // changes its length. In 64 bits the factors below cannot overflow: 40000 with unit 2 gives
    // 2400000000, which is more than an int holds.
    int64_t duration = value.IsValid() ? value.GetInt(kFieldValueValue) : PartValue1(part);
    switch (PartValue2(part)) {
    case 1: duration *= 1000; break;
    case 2: duration *= 60000; break;
    default: break;
    }
    // The comparison is strict. With value 2 and unit 1 the limit is 2000, so an elapsed time of
    // exactly 2000 still waits and 2001 goes on.
    if (action.GetPauseStopwatch().GetElapsed() > duration)
        action.SetBool(kFieldActiveActionPaused, false, eChangeIfDifferent);
    else
        pass.wait = true;
}

void Quit(TActionPass& pass, const TTActionPart&)
{
    GetActionHost().RequestQuit();
    pass.quit = true;
}

// Value 1 of the part picks the operation and the first link is both the left operand and the
// place of the result. With an empty target, a division by 0 or an unknown operation the function
// returns before anything is written.
void SetValue(TActionPass& pass, const TTActionPart& part)
{
    TTValue value(PartTarget(part));
    const TQuistralenObject& data = pass.action.GetDataObject();
    if (value.IsInvalid()) {
        LogWarning("Value '%s' in 'Set value' action part of action '%s' (data id: %d) cannot be set because it is "
                   "empty",
            value.GetName().c_str(), data.GetName().c_str(), data.GetKey().objectId);
        return;
    }
    // 64 bits, then wrapped: overflow and the one quotient that does not fit (the
    // smallest int divided by -1) wrap as the games' integers always did.
    int64_t a = value.GetInt(kFieldValueValue);
    // For example, 2147483647 + 1 is computed as 2147483648 and stored as -2147483648. The largest
    // product of two ints also fits in 64 bits, so the wrapping happens in one place, at the end.
    int64_t b = SecondOperand(part);
    int64_t result;
    switch (PartValue1(part)) {
    case 0: result = b; break;
    case 1: result = a + b; break;
    case 2: result = a - b; break;
    case 3: result = a * b; break;
    case 4:
        if (b == 0) {
            LogWarning("Value '%s' in 'Set value' action part of action '%s' (data id: %d) was not changed because "
                       "it would be divided by 0",
                value.GetName().c_str(), data.GetName().c_str(), data.GetKey().objectId);
            return;
        }
        // Integer division drops the fraction towards zero: -7 / 2 gives -3.
        result = a / b;
        break;
    default: return;
    }
    value.SetInt(kFieldValueValue, Wrap32(result), eChangeIfDifferent);
}

void SetRandomValue(TActionPass&, const TTActionPart& part)
{
    TTValue value(PartTarget(part));
    int minimum = PartValue1(part);
    int maximum = PartValue2(part);
    // An empty range (the maximum below the minimum) gives the minimum.
    if (maximum < minimum)
        value.SetInt(kFieldValueValue, minimum, eChangeIfDifferent);
    else
        value.SetRandomValue(minimum, maximum);
}

// With notification: the interface and the cursor follow the command.
void SetCommand(TActionPass& pass, const TTActionPart& part)
{
    // An empty link is a command of its own here: it takes the selection away instead of leaving
    // the old one.
    const TQuistralenObject command = PartTarget(part);
    if (command.IsValid())
        pass.game.SetLink(kFieldGameSelectedCommand, command, true);
    else
        pass.game.ClearLink(kFieldGameSelectedCommand, true);
}

// The choice is stored the other way round from a bool: 0 means true, and other numbers mean
// false. IfCondition reads its part the same way, so the two must change together.
void SetCondition(TActionPass&, const TTActionPart& part) { TTCondition(PartTarget(part)).SetValue(PartValue1(part) == 0); }

void IfCondition(TActionPass& pass, const TTActionPart& part)
{
    // Comparing the two bools covers both wishes. If the condition is false and the part asks for
    // false (value 1 is 1), false == false is true and the block runs.
    pass.EnterBlock(TTCondition(PartTarget(part)).Evaluate() == (PartValue1(part) == 0));
}

void IfValue(TActionPass& pass, const TTActionPart& part)
{
    int32_t a = PartTarget(part).GetInt(kFieldValueValue);
    int32_t b = SecondOperand(part);
    bool result;
    switch (PartValue1(part)) {
    case 0: result = a == b; break;
    case 1: result = a != b; break;
    case 2: result = a <= b; break;
    case 3: result = a < b; break;
    case 4: result = a >= b; break;
    case 5: result = a > b; break;
    // An unknown comparison counts as true, so the block runs. IfCurrentObject and
    // IfSavegameExists treat an unknown choice the same way.
    default: result = true; break;
    }
    pass.EnterBlock(result);
}

void IfCurrentCharacter(TActionPass& pass, const TTActionPart& part)
{
    pass.EnterBlock(PartTarget(part) == GetActionHost().GetCurrentCharacter());
}

void IfCharacterOnScene(TActionPass& pass, const TTActionPart& part)
{
    TActionHost& host = GetActionHost();
    TQuistralenObject character = host.GetCharacter(PartTarget(part));
    TQuistralenObject scene = PartTarget2(part);
    // Without a second link the test is about the current scene.
    if (scene.IsInvalid())
        scene = host.GetCurrentScene();
    pass.EnterBlock(character.GetLink(kFieldCharacterScene) == scene);
}

void IfLanguage(TActionPass& pass, const TTActionPart& part)
{
    // The current language is held as a plain object id, so just that part of the link's key is
    // compared.
    pass.EnterBlock(PartTarget(part).GetKey().objectId == TTText::GetCurrentLanguage());
}

void IfCommand(TActionPass& pass, const TTActionPart& part)
{
    // This is the link SetCommand writes, so the two codes work on the same state.
    pass.EnterBlock(PartTarget(part) == pass.game.GetLink(kFieldGameSelectedCommand));
}

void IfCurrentObject(TActionPass& pass, const TTActionPart& part)
{
    TQuistralenObject object = GetActionHost().GetObjectUnderCursor();
    // With nothing under the cursor the table becomes -2 and no key is read, so the cases below
    // can compare a plain number.
    int table = object.IsValid() ? object.GetKey().tableId : -2;
    bool result;
    switch (PartValue1(part)) {
    case 0: result = object.IsValid(); break;
    case 1: result = object.IsInvalid(); break;
    // Items and other objects share one table. The item flag separates this case from the next.
    case 2: result = table == eTableObjects && !object.GetBool(kFieldObjectIsItem); break;
    case 3: result = table == eTableObjects && object.GetBool(kFieldObjectIsItem); break;
    case 4: result = table == eTableCharacters; break;
    default: result = true; break;
    }
    pass.EnterBlock(result);
}

void IfSavegameExists(TActionPass& pass, const TTActionPart& part)
{
    int slot;
    // Choices 0 to 2 become the slot codes -1 to -3, and choice 3 hands on the number from value 2
    // unchanged. The host tells them apart by this number alone.
    switch (PartValue1(part)) {
    case 0: slot = -1; break;
    case 1: slot = -2; break;
    case 2: slot = -3; break;
    case 3: slot = PartValue2(part); break;
    default: pass.EnterBlock(true); return;
    }
    pass.EnterBlock(GetActionHost().SavegameExists(slot));
}

void Jump(TActionPass& pass, const TTActionPart& part)
{
    // Absolute targets count parts from 1; relative ones from the jump itself.
    int64_t target = PartValue1(part) != 0 ? int64_t(PartValue2(part)) - 1 : int64_t(pass.position) + PartValue2(part);
    // Absolute: 5 becomes index 4. Relative: from index 7, -3 also gives index 4. A relative 0
    // jumps to itself and repeats until the part limit stops the action, while an absolute 0 gives
    // -1, which is outside the list and ends it.
    pass.JumpTo(target);
}

void SetCutsceneFlag(TActionPass& pass, const TTActionPart& part)
{
    // Here 1 sets the flag and other numbers clear it, unlike Cutscene, where 0 is the start. This
    // code leaves the interfaces flag and the link to the cutscene's action as they are.
    pass.game.SetBool(kFieldGameCutscene, PartValue1(part) == 1, eChangeIfDifferent);
}

void SetInterfacesHiddenFlag(TActionPass& pass, const TTActionPart& part)
{
    pass.game.SetBool(kFieldGameInterfacesHidden, PartValue1(part) == 1, eChangeIfDifferent);
}

// One code serves as both brackets: value 1 of 0 opens the cutscene, other values close it. Both
// flags and the link to the running action are set at the start and taken back at the end, so the
// two branches must stay in step.
void Cutscene(TActionPass& pass, const TTActionPart& part)
{
    TQuistralenObject& game = pass.game;
    if (PartValue1(part) == 0) {
        game.SetBool(kFieldGameCutscene, true, eChangeIfDifferent);
        game.SetBool(kFieldGameInterfacesHidden, true, eChangeIfDifferent);
        game.SetLink(kFieldGameCutsceneAction, pass.action, true);
        return;
    }
    game.SetBool(kFieldGameCutscene, false, eChangeIfDifferent);
    game.SetBool(kFieldGameInterfacesHidden, false, eChangeIfDifferent);
    if (pass.skip) {
        // Skipping ends after the end part; the rest runs normally from the next frame.
        int next = pass.position + 1;
        // The next index goes into the action as well as the pass, because a later pass has to
        // continue there after this one stops.
        pass.action.SetInt(kFieldActiveActionPartIndex, next, eChangeIfDifferent);
        pass.position = next;
        // The position already points past the end part. Without this mark the pass would advance
        // once more and lose a part.
        pass.jumped = true;
        // With 10 parts and the end part at index 6, next is 7 and the pass stops there. With the
        // end part at index 9, next is 10, the part count, so the pass does not wait and can reach
        // its end normally.
        if (next < pass.GetPartCount())
            pass.wait = true;
    }
    game.ClearLink(kFieldGameCutsceneAction, true);
}

void StartOrStopAction(TActionPass& pass, const TTActionPart& part)
{
    TQuistralenObject action = PartTarget(part);
    if (PartValue1(part) != 0) {
        StopAction(action, true);
        return;
    }
    THAction* started = StartAction(action);
    // While skipping, the started action runs at once, in skip mode and with the same record, so
    // its effects belong to the same skip. In a normal pass it is just started here. The result
    // can be null and is tested first.
    if (pass.skip && started)
        started->ExecuteActionParts(true, pass.record);
}

} // namespace

// END IF gets no function here: a code without one has no effect, and nothing needs to happen when
// the pass reaches it.
void RegisterFlowActionParts()
{
    SetActionPartFunction(eActionPartElse, Else);
    SetActionPartFunction(eActionPartStopAction, StopThisAction);
    SetActionPartFunction(eActionPartPause, Pause);
    SetActionPartFunction(eActionPartQuit, Quit);
    SetActionPartFunction(eActionPartIfValue, IfValue);
    SetActionPartFunction(eActionPartSetValue, SetValue);
    SetActionPartFunction(eActionPartJump, Jump);
    SetActionPartFunction(eActionPartIfCurrentCharacter, IfCurrentCharacter);
    SetActionPartFunction(eActionPartSetRandomValue, SetRandomValue);
    SetActionPartFunction(eActionPartIfCharacterOnScene, IfCharacterOnScene);
    SetActionPartFunction(eActionPartIfLanguage, IfLanguage);
    SetActionPartFunction(eActionPartIfCommand, IfCommand);
    SetActionPartFunction(eActionPartIfCurrentObject, IfCurrentObject);
    SetActionPartFunction(eActionPartIfSavegameExists, IfSavegameExists);
    SetActionPartFunction(eActionPartSetCommand, SetCommand);
    SetActionPartFunction(eActionPartSetCondition, SetCondition);
    SetActionPartFunction(eActionPartIfCondition, IfCondition);
    SetActionPartFunction(eActionPartSetCutsceneFlag, SetCutsceneFlag);
    SetActionPartFunction(eActionPartSetInterfacesHiddenFlag, SetInterfacesHiddenFlag);
    SetActionPartFunction(eActionPartCutscene, Cutscene);
    SetActionPartFunction(eActionPartStartOrStopAction, StartOrStopAction);
}
