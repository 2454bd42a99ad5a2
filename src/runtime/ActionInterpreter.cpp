/*
 * Runs the parts of an action in passes, each going on from the part index stored in the action's
 * fields. ExecuteActionParts sets up a TActionPass, first undoes shown effects when skipping, lets
 * RunParts call the function registered for each part's code, and closes with EndPass. Part
 * functions steer the loop through the pass (wait, jumped, quit, replaced) and through the
 * action's fields for index, skip level and started flag. Those fields outlive the pass, so a
 * waiting action can resume. The function table is shared by all actions and filled once, before
 * the first part runs.
 */
#include "runtime/ActionInterpreter.h"

#include <algorithm>

#include "data/FieldValue.h"
#include "data/GameFields.h"
#include "data/Quistralen.h"
#include "data/TableDescriptor.h"
#include "platform/Log.h"
#include "runtime/ActionHost.h"
#include "runtime/ActionWalk.h"
#include "runtime/RunningActions.h"

namespace {

// Indexed directly by part code, hence one slot more than the highest code. A code without a
// function stays null, and RunParts steps over such a part.
TActionPartFunction g_Functions[kLastActionPartCode + 1] = {};
uint64_t g_ExecutedParts = 0;
bool g_Initialised = false;

// The two text codes keep their background flag in different value fields.
bool IsBackgroundText(int code, const TQuistralenObject& part)
{
    return (code == eActionPartCharacterText && part.GetInt(kFieldActionPartValue1) == 1) ||
        (code == eActionPartFreeText && part.GetInt(kFieldActionPartValue3) == 1);
}

// Asked quietly: the field the undo of code 61 reads exists in few tables, if any.
bool HasIntField(const TQuistralenObject& object, int fieldId)
{
    const TTableDescriptor* descriptor = object.IsValid() ? object.GetDescriptor() : nullptr;
    const TFieldEntry* entry = descriptor ? descriptor->FindFieldEntry(fieldId) : nullptr;
    return entry && entry->GetType() == eFieldInt;
}

} // namespace

TActionPass::TActionPass(TGAction& owner, bool skipMode, TSkipRecord* skipRecord)
    : action(owner)
    , project(owner.GetDataObject().GetOwner())
    , parts(owner.RefreshParts())
    , skip(skipMode)
    , record(skipRecord)
{
    // A data object without an owner has no project; game then stays empty.
    if (project)
        game = project->GetGameObject();
}

const TTActionPart& TActionPass::GetPart(int index) const
{
    // An index out of range gives this empty part, so callers need no null test. It is static
    // because a reference to it is returned.
    static const TTActionPart none;
    if (index < 0 || index >= GetPartCount())
        return none;
    return *parts[static_cast<size_t>(index)];
}

// The parts are built again only when the link list differs from the one remembered. Each link
// gets one entry, even when its object is not found, so the stored part index keeps matching the
// position in the list.
const std::vector<std::unique_ptr<TTActionPart>>& TGAction::RefreshParts()
{
    static const TLinkList noLinks;
    const TLinkList* links = &noLinks;
    if (m_DataObject.IsValid() && m_DataObject.GetFieldType(kFieldActionParts) == eFieldLinkList)
        links = &FieldValue<TLinkList>(m_DataObject.GetValue(kFieldActionParts, eFieldLinkList));
    // Past this point the old TTActionPart objects are destroyed, and references to them end with
    // that.
    if (*links == m_PartLinks)
        return m_Parts;
    // Handles, not keys: a part deleted meanwhile leaves an empty handle behind.
    m_PartLinks = *links;
    m_Parts.clear();
    TQuistralen* owner = m_DataObject.GetOwner();
    for (const TLink& link : m_PartLinks) {
        TQuistralenObject* real = owner ? owner->FindRealObject(link.GetKey()) : nullptr;
        m_Parts.push_back(real ? std::make_unique<TTActionPart>(*real) : std::make_unique<TTActionPart>());
    }
    return m_Parts;
}

void TActionPass::JumpTo(int64_t index)
{
    // Tells RunParts that position is already the next part, so it must not add one.
    jumped = true;
    if (index >= 0 && index < GetPartCount()) {
        position = static_cast<int>(index);
        action.SetInt(kFieldActiveActionPartIndex, position, eChangeIfDifferent);
        // The target is run as being outside any skipped block, whatever level the jump left.
        action.SetInt(kFieldActiveActionSkipLevel, 0, eChangeIfDifferent);
        return;
    }
    // A target outside the list ends the action: no part index is stored, and position at the part
    // count makes EndPass mark it finished.
    action.SetInt(kFieldActiveActionPartIndex, -1, eChangeIfDifferent);
    position = GetPartCount();
}

void TActionPass::SkipBlock()
{
    // From level 1 on, RunParts calls no part function until the matching else or end-if brings
    // the level back to 0.
    action.SetInt(kFieldActiveActionSkipLevel, action.GetInt(kFieldActiveActionSkipLevel) + 1, eChangeIfDifferent);
}

void TActionPass::EnterBlock(bool condition)
{
    if (!condition)
        SkipBlock();
}

void SetActionPartFunction(int code, TActionPartFunction function)
{
    // A code outside the table is ignored.
    if (code >= kFirstActionPartCode && code <= kLastActionPartCode)
        g_Functions[code] = function;
}

TActionPartFunction GetActionPartFunction(int code)
{
    if (code < kFirstActionPartCode || code > kLastActionPartCode)
        return nullptr;
    return g_Functions[code];
}

void InitActionInterpreter()
{
    if (g_Initialised)
        return;
    // Set before the registrations, so a call coming back from one of them returns at once.
    g_Initialised = true;
    RegisterFlowActionParts();
    RegisterMediaActionParts();
    RegisterSceneActionParts();
    RegisterTextActionParts();
    RegisterSavegameActionParts();
    RegisterInterfaceActionParts();
    InstallActionPartNames();
}

bool IsLinkOfTable(const TActionPass& pass, const TQuistralenObject& object, int table, const char* partName,
    const char* kind)
{
    // Only the table is compared. On a mismatch the warning is already logged here, so the caller
    // has just to leave out its work.
    if (object.GetKey().tableId == table)
        return true;
    const TQuistralenObject& data = pass.action.GetDataObject();
    LogWarning("'%s' action part of action '%s' (data id: %d) was not executed because '%s' is not a %s", partName,
        data.GetName().c_str(), data.GetKey().objectId, object.GetName().c_str(), kind);
    return false;
}

uint64_t GetExecutedActionPartCount() { return g_ExecutedParts; }

void TGAction::ExecuteActionParts(bool skip, TSkipRecord* record)
{
    // Refused before the skip prologue: the prologue skips the actions this one started,
    // and two that started each other would otherwise skip each other without end.
    if (m_Finished || m_Executing)
        return;
    InitActionInterpreter();
    TActionWalk walk;
    // Must be cleared on every way out: while it is set, each further call for this action is
    // refused at the top.
    m_Executing = true;
    TActionPass pass(*this, skip, record);
    if (IsInvalid()) {
        // Its state is gone (the object was deleted); starting over would repeat it.
        m_Finished = true;
        m_Executing = false;
        return;
    }
    // A negative index means the action has not started, so there is nothing to undo.
    if (skip && GetInt(kFieldActiveActionPartIndex) >= 0)
        RunSkipPrologue(pass);
    // Tested after the prologue, because the actions run there may have stopped or finished this
    // one.
    if (m_Stopped || m_Finished) {
        m_Executing = false;
        return;
    }
    int index = GetInt(kFieldActiveActionPartIndex);
    if (index < 0) {
        index = 0;
        SetInt(kFieldActiveActionPartIndex, 0, eChangeIfDifferent);
    }
    pass.position = index;
    // An action without parts, or with its index past the end, goes straight to EndPass and is
    // finished.
    if (pass.position < pass.GetPartCount()) {
        RunParts(pass);
        // EndPass is left out here, so neither its cutscene cleanup nor its resuming of sounds
        // takes place.
        if (pass.quit || pass.replaced) {
            // The program ends after this frame, or the game was replaced by a load:
            // nothing else of the pass matters.
            m_Executing = false;
            return;
        }
    }
    EndPass(pass);
}

// Runs part after part until one waits, quits, replaces the game or stops the action, or until the
// list ends. The index is stored after each part, so a pass can be left at any of these points and
// taken up again.
void TGAction::RunParts(TActionPass& pass)
{
    for (;;) {
        const int partIndex = pass.position;
        const TTActionPart& part = pass.GetPart(partIndex);
        int code = part.GetInt(kFieldActionPartCode);
        // Cleared for each part, as it speaks only of the part about to run. The wait flag needs
        // no such reset, since it ends the loop.
        pass.jumped = false;
        int depth = GetInt(kFieldActiveActionSkipLevel);
        // The level counts nested blocks: at 1, an inner if raises it to 2, its else is ignored,
        // its end-if returns to 1, and the outer else sets 0, so the parts after that run.
        if (depth >= 1) {
            // Inside a block that is passed over: only the block structure counts.
            if (IsConditionalBlockCode(code))
                SetInt(kFieldActiveActionSkipLevel, depth + 1, eChangeIfDifferent);
            else if (code == eActionPartEndIf)
                SetInt(kFieldActiveActionSkipLevel, depth - 1, eChangeIfDifferent);
            else if (code == eActionPartElse && depth == 1)
                SetInt(kFieldActiveActionSkipLevel, 0, eChangeIfDifferent);
        } else if (TActionPartFunction function = GetActionPartFunction(code)) {
            function(pass, part);
            // Leaves before the index or the counters are touched.
            if (pass.quit || pass.replaced)
                return;
        }
        ++g_ExecutedParts;
        // The count before this part is compared, so with a limit of 10000 the part numbered 10001
        // trips it. It belongs to one pass: an action that waits now and then starts again from
        // zero. Parts passed over count too.
        if (pass.partsExecuted++ >= kMaxActionPartsPerPass) {
            LogWarning("Action \"%s\" (active id: %d, data id: %d) has executed more than 10000 action parts without "
                       "a pause. Action is probably in an endless loop. Execution of action is stopped.",
                GetName().c_str(), GetKey().objectId, m_DataObject.GetKey().objectId);
            // Waiting ends the loop here; the finished flag ends the action although parts are
            // left.
            pass.wait = true;
            m_Finished = true;
        }
        // A waiting part keeps the index and is run again in the next pass. After a jump, position
        // already names the target.
        if (!pass.wait && !pass.jumped) {
            ++pass.position;
            SetInt(kFieldActiveActionPartIndex, pass.position, eChangeIfDifferent);
        }
        // The started flag belongs to the part that set it: one that skip mode passed
        // over, or one left by a jump, must not keep the next waiting part from starting.
        if (pass.position != partIndex && GetBool(kFieldActiveActionPartStarted))
            SetBool(kFieldActiveActionPartStarted, false, eChangeIfDifferent);
        if (pass.wait)
            return;
        if (pass.position >= pass.GetPartCount())
            return;
        // Stopped by the part (a menu shown, the action stopped): the rest waits, and
        // the part that did it is not run again.
        if (m_Stopped)
            return;
    }
}

void TGAction::EndPass(TActionPass& pass)
{
    // The action can also be finished before its last part, as by the endless loop guard, so the
    // cleanup below tests the flag and not the position.
    if (pass.position >= pass.GetPartCount())
        m_Finished = true;
    // Only the action the game names as its cutscene action closes the cutscene. With this action
    // finished, no later part of it could do so, and the interfaces would stay hidden.
    if (m_Finished && IsValid() && pass.game.GetLink(kFieldGameCutsceneAction) == *this) {
        pass.game.SetBool(kFieldGameCutscene, false, eChangeIfDifferent);
        pass.game.SetBool(kFieldGameInterfacesHidden, false, eChangeIfDifferent);
        pass.game.ClearLink(kFieldGameCutsceneAction, true);
        std::string name = m_DataObject.GetQualifiedName(3);
        LogAtLevel(IsActionTraceOn() ? eLogWarning : eLogMessage,
            "A cutscene was started in action \"%s\" (data id: %d) but was not terminated", name.c_str(),
            m_DataObject.GetKey().objectId);
    }
    // Done once, after the last part of the pass, however many parts asked for it.
    if (pass.resumeSounds)
        GetActionHost().ResumeAllSounds();
    m_Executing = false;
}

void TGAction::RunSkipPrologue(TActionPass& pass)
{
    // Undoes what the cutscene has already shown: from its begin (or the first part)
    // up to the current part.
    int current = std::min(GetInt(kFieldActiveActionPartIndex), pass.GetPartCount());
    int begin = 0;
    // The first such part counts even when it lies behind the current one; with begin 5 and
    // current 3 the loop below undoes nothing.
    for (int i = 0; i < pass.GetPartCount(); ++i) {
        const TTActionPart& part = pass.GetPart(i);
        if (part.GetInt(kFieldActionPartCode) == eActionPartCutscene && part.GetInt(kFieldActionPartValue1) == 0) {
            begin = i;
            break;
        }
    }
    TActionHost& host = GetActionHost();
    // The current part is left out: with begin 2 and current 5, parts 2, 3 and 4 are undone.
    for (int i = begin; i < current; ++i) {
        const TTActionPart& part = pass.GetPart(i);
        int code = part.GetInt(kFieldActionPartCode);
        TQuistralenObject target = part.GetLink(kFieldActionPartTarget);
        // Only the form with value 0 is undone; the other form of this part leaves nothing to
        // hide.
        if (code == eActionPartStartOrStopAnimation && part.GetInt(kFieldActionPartValue1) == 0) {
            host.HideAnimation(target);
        } else if (code == eActionPartStopCharacterAnimation) {
            // The field is looked up first, so that GetInt is asked only for a field the object
            // has.
            if (HasIntField(target, 1) && target.GetInt(1) != 0)
                host.StopCharacterAnimation(target.GetParent());
        } else if (IsBackgroundText(code, part)) {
            host.StopText(target);
        } else if (code == eActionPartPlaySound) {
            host.StopPlayingSound(part.GetPath(kFieldActionPartFile));
        } else if (code == eActionPartStartOrStopAction && part.GetInt(kFieldActionPartValue1) == 0) {
            // Skips the first unfinished running action made from the target. Its own prologue can
            // reach further actions in the same way, and all write to the same skip record; one
            // that is already executing refuses the call, which ends a circle.
            for (size_t k = 0; k < GetRunningActionCount(); ++k) {
                THAction* started = GetRunningAction(k);
                if (started->GetDataObject() == target && !started->IsFinished()) {
                    started->ExecuteActionParts(true, pass.record);
                    // The nested run may change the list of running actions, so the walk by index
                    // does not go on after it.
                    break;
                }
            }
        }
    }
}
