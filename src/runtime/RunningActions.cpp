#include "runtime/RunningActions.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <unordered_map>

#include "data/GameFields.h"
#include "data/Quistralen.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "platform/Log.h"
#include "platform/StringUtil.h"
#include "runtime/ActionHost.h"
#include "runtime/ActionInterpreter.h"
#include "runtime/ActionWalk.h"

namespace {

// Both never destroyed: an exit() from anywhere must not run action destructors that
// reach the game's data after other files' globals are gone.
std::vector<std::unique_ptr<THAction>>& g_Actions = *new std::vector<std::unique_ptr<THAction>>;
// How many entries of the list each data action has, finished or not: a start looks
// through the list only when the action may be in it.
std::unordered_map<TObjectKey, int, TObjectKeyHash>& g_ListedByData =
    *new std::unordered_map<TObjectKey, int, TObjectKeyHash>;
uint8_t g_TraceFlags = 0;

THAction* ListAction(std::unique_ptr<THAction> action)
{
    ++g_ListedByData[action->GetDataKey()];
    g_Actions.push_back(std::move(action));
    return g_Actions.back().get();
}

void UnlistAction(const THAction& action)
{
    auto it = g_ListedByData.find(action.GetDataKey());
    if (it != g_ListedByData.end() && --it->second <= 0)
        g_ListedByData.erase(it);
}

// Every walk that can call out (parts, scripts, nested updates) counts here; while one
// runs, elements are only appended and flagged, never erased, so indexes and the
// actions on the call stack stay valid.
int g_WalkDepth = 0;
bool g_RemovalPending = false;
// Counts the savegame loads: a walk of the list ends when one happened under it.
unsigned g_Loads = 0;
// The action and part that load a savegame now; no action when none does.
TObjectKey g_LoadingAction;
int g_LoadingPart = -1;

int DataId(const TGAction& action) { return action.GetDataObject().GetKey().objectId; }
int ActiveId(const TGAction& action) { return action.GetKey().objectId; }

// Takes the finished actions out of the list first and deletes them after: deleting
// removes their active objects, and whatever that sets off finds a consistent list.
void EraseFinished()
{
    do {
        g_RemovalPending = false;
        std::vector<std::unique_ptr<THAction>> doomed;
        auto keep = std::stable_partition(g_Actions.begin(), g_Actions.end(),
            [](const std::unique_ptr<THAction>& action) { return !action->IsFinished(); });
        std::move(keep, g_Actions.end(), std::back_inserter(doomed));
        g_Actions.erase(keep, g_Actions.end());
        for (const std::unique_ptr<THAction>& action : doomed)
            UnlistAction(*action);
        TActionWalk walk;
        doomed.clear();
    } while (g_RemovalPending);
}

} // namespace

TActionWalk::TActionWalk() { ++g_WalkDepth; }

TActionWalk::~TActionWalk() { --g_WalkDepth; }

void TActionWalk::FlushPendingRemoval()
{
    if (g_WalkDepth == 0 && g_RemovalPending)
        EraseFinished();
}

uint8_t GetTraceFlags() { return g_TraceFlags; }

void SetTraceFlags(uint8_t flags) { g_TraceFlags = flags; }

bool IsActionTraceOn() { return (g_TraceFlags & kTraceActions) != 0; }

TStopwatch& GetMenuStopwatch()
{
    static TStopwatch stopwatch;
    return stopwatch;
}

void TSkipRecord::AddSceneWithChangedMusic(const TQuistralenObject& scene)
{
    if (!HasSceneWithChangedMusic(scene))
        scenesWithChangedMusic.push_back(scene);
}

bool TSkipRecord::HasSceneWithChangedMusic(const TQuistralenObject& scene) const
{
    return std::find(scenesWithChangedMusic.begin(), scenesWithChangedMusic.end(), scene) !=
        scenesWithChangedMusic.end();
}

TGAction::TGAction(const TQuistralenObject& activeObject, const TQuistralenObject& dataObject)
    : TSAction(activeObject)
    , m_DataObject(dataObject)
    , m_DataKey(dataObject.GetKey())
{
    SetName(m_DataObject.GetName());
}

TGAction::~TGAction()
{
    Remove();
    Release();
    m_DataObject.Release();
}

void TGAction::Continue()
{
    if (!m_Stopped || m_Finished)
        return;
    m_Stopped = false;
    if (IsActionTraceOn())
        LogMessage("\"%s\" (active id: %d, data id: %d)", GetName().c_str(), ActiveId(*this), DataId(*this));
    if (GetBool(kFieldActiveActionPaused)) {
        m_PauseStopwatch.ShiftStart(GetMenuStopwatch().GetElapsed());
        if (m_PauseStopwatch.GetElapsed() < 0)
            m_PauseStopwatch.Restart();
    }
}

void TGAction::PrepareForSave()
{
    if (m_Finished && IsValid()) {
        SetTransient(true);
        return;
    }
    // A pause running while the game is saved from a scene is written too, or the
    // loaded pause would go on from a stale time.
    if (GetBool(kFieldActiveActionPaused)) {
        TStopwatch pause = m_PauseStopwatch;
        if (m_Stopped)
            pause.ShiftStart(GetMenuStopwatch().GetElapsed());
        SetInt(kFieldActiveActionPauseElapsed, pause.GetElapsed(), eChangeIfDifferent);
    }
    SetTransient(false);
}

void TGAction::RestoreFromSave(const TQuistralenObject& activeObject)
{
    m_Stopped = false;
    m_PauseStopwatch.Restart();
    m_PauseStopwatch.ShiftStart(int32_t(-int64_t(activeObject.GetInt(kFieldActiveActionPauseElapsed)))); // wraps
    m_Finished = false;
}

THAction::THAction(const TQuistralenObject& activeObject, const TQuistralenObject& dataObject)
    : TGAction(activeObject, dataObject)
{
    AddFieldListener(this, kFieldChangedEvent);
}

THAction::~THAction() { RemoveFieldListener(this); }

THAction* StartAction(const TQuistralenObject& dataAction)
{
    InitActionInterpreter();
    if (dataAction.IsInvalid()) {
        if (IsActionTraceOn()) {
            LogWarning("Action not added because it is empty: \"%s\" (data id: %d)", dataAction.GetName().c_str(),
                dataAction.GetKey().objectId);
        }
        return nullptr;
    }
    const bool listed = g_ListedByData.count(dataAction.GetKey()) > 0;
    for (size_t i = 0; listed && i < g_Actions.size(); ++i) {
        const std::unique_ptr<THAction>& action = g_Actions[i];
        if (action->IsFinished() || action->GetDataObject().GetKey() != dataAction.GetKey())
            continue;
        if (IsActionTraceOn()) {
            LogMessage("Action not added because it is already running: \"%s\" (data id: %d)",
                dataAction.GetName().c_str(), dataAction.GetKey().objectId);
        }
        return action.get();
    }
    TQuistralenObject active = dataAction.GetOwner()->CreateSaveGameObject(eTableActiveActions, dataAction);
    if (IsActionTraceOn()) {
        LogMessage("Action added: \"%s\" (active id: %d, data id: %d)", dataAction.GetName().c_str(),
            active.GetKey().objectId, dataAction.GetKey().objectId);
    }
    return ListAction(std::make_unique<THAction>(active, dataAction));
}

void StopAction(const TQuistralenObject& object, bool byData)
{
    for (const std::unique_ptr<THAction>& action : g_Actions) {
        if (action->IsFinished())
            continue;
        const TQuistralenObject& candidate = byData ? action->GetDataObject() : *action;
        if (candidate.GetKey() != object.GetKey())
            continue;
        action->SetStopped(true);
        action->SetFinished(true);
        if (IsActionTraceOn()) {
            LogMessage("Action stopped: \"%s\" (active id: %d, data id: %d)", action->GetName().c_str(),
                ActiveId(*action), DataId(*action));
        }
        return;
    }
    if (IsActionTraceOn()) {
        LogMessage("Action was not stopped because it is not running: \"%s\" (data id: %d)",
            object.GetName().c_str(), object.GetKey().objectId);
    }
}

void DeleteAllActions()
{
    if (g_WalkDepth > 0) {
        for (const std::unique_ptr<THAction>& action : g_Actions) {
            action->SetStopped(true);
            action->SetFinished(true);
        }
        g_RemovalPending = true;
        return;
    }
    std::vector<std::unique_ptr<THAction>> doomed;
    doomed.swap(g_Actions);
    g_ListedByData.clear();
    {
        TActionWalk walk;
        doomed.clear();
    }
    TActionWalk::FlushPendingRemoval();
}

void StopActionsForMenu()
{
    if (IsActionTraceOn())
        LogMessage("The following actions are stopped because changing from scene to a menu:");
    for (const std::unique_ptr<THAction>& action : g_Actions) {
        if (action->IsFinished())
            continue;
        action->SetStopped(true);
        if (IsActionTraceOn()) {
            LogMessage("\"%s\" (active id: %d, data id: %d)", action->GetDataObject().GetName().c_str(),
                ActiveId(*action), DataId(*action));
        }
    }
    if (IsActionTraceOn())
        LogMessage("---end of stopped actions---");
}

void ContinueActionsForScene()
{
    if (IsActionTraceOn())
        LogMessage("The following actions are continued because changing from menu to a scene:");
    for (size_t i = 0; i < g_Actions.size(); ++i)
        g_Actions[i]->Continue();
    if (IsActionTraceOn())
        LogMessage("---end of continued actions---");
}

TQuistralenObject FindRunningActionByName(const std::string& name)
{
    for (const std::unique_ptr<THAction>& action : g_Actions) {
        if (action->GetName() == name)
            return *action;
    }
    return {};
}

TQuistralenObject FindRunningActionById(int id)
{
    for (const std::unique_ptr<THAction>& action : g_Actions) {
        if (action->IsValid() && action->GetKey().objectId == id)
            return *action;
    }
    return {};
}

void GetRunningActions(TQuistralenObjectList& list)
{
    list.Clear();
    for (const std::unique_ptr<THAction>& action : g_Actions)
        list.Add(*action);
}

size_t GetRunningActionCount() { return g_Actions.size(); }

THAction* GetRunningAction(size_t index) { return index < g_Actions.size() ? g_Actions[index].get() : nullptr; }

void PrepareRunningActionsForSave()
{
    // By index: the field writes notify listeners, which may start actions.
    for (size_t i = 0; i < g_Actions.size(); ++i)
        g_Actions[i]->PrepareForSave();
}

TLoadingPart::TLoadingPart(const TGAction& action, int partIndex)
{
    g_LoadingAction = action.GetDataKey();
    g_LoadingPart = partIndex;
}

TLoadingPart::~TLoadingPart()
{
    g_LoadingAction = TObjectKey();
    g_LoadingPart = -1;
}

void LoadAction()
{
    InitActionInterpreter();
    ++g_Loads;
    MarkAllActionsFinished();
    TQuistralenObject game = GetActionHost().GetGameObject();
    TQuistralen* project = game.GetOwner();
    if (!project)
        return;
    TQuistralenObjectList actives;
    project->GetObjects(eTableActiveActions, actives, false);
    for (TQuistralenObject active : actives) {
        TQuistralenObject dataAction = active.GetLink(kFieldActiveActionAction);
        if (dataAction.IsInvalid()) {
            if (IsActionTraceOn()) {
                LogWarning("Failed to load action: \"%s\" (active id: %d). Could not find original action.",
                    active.GetName().c_str(), active.GetKey().objectId);
            }
            // Its action is gone: made while the game that saved it ran (the action a
            // chosen dialog line runs), or never named. Kept, the record would be saved
            // again and take up the next action given that id as its own.
            active.Remove();
            continue;
        }
        THAction* restored = ListAction(std::make_unique<THAction>(active, dataAction));
        restored->RestoreFromSave(active);
        // Saved before it reached the part that loads it now (both keys pressed in one
        // frame): it goes on after that part.
        if (g_LoadingPart >= 0 && restored->GetDataKey() == g_LoadingAction &&
            restored->GetInt(kFieldActiveActionPartIndex) <= g_LoadingPart) {
            restored->SetInt(kFieldActiveActionPartIndex, g_LoadingPart + 1, eChangeQuietlyIfDifferent);
            restored->SetInt(kFieldActiveActionSkipLevel, 0, eChangeQuietlyIfDifferent);
            restored->SetBool(kFieldActiveActionPartStarted, false, eChangeQuietlyIfDifferent);
        }
        if (IsActionTraceOn()) {
            LogMessage("Action loaded: \"%s\" (active id: %d, data id: %d)", dataAction.GetName().c_str(),
                active.GetKey().objectId, dataAction.GetKey().objectId);
        }
    }
}

void MarkAllActionsFinished()
{
    for (const std::unique_ptr<THAction>& action : g_Actions)
        action->SetFinished(true);
}

void RemoveFinishedActions()
{
    if (g_WalkDepth > 0) {
        g_RemovalPending = true;
        return;
    }
    EraseFinished();
}

void ProcessActions()
{
    {
        TActionWalk walk;
        const unsigned loads = g_Loads;
        // By index: parts may append actions, which then run in this same walk. A
        // savegame loaded meanwhile replaced the list: the restored actions (appended
        // after the old ones) wait for the next frame.
        for (size_t i = 0; i < g_Actions.size() && g_Loads == loads; ++i) {
            THAction* action = g_Actions[i].get();
            action->ExecuteActionParts(false, nullptr);
        }
    }
    TActionWalk::FlushPendingRemoval();
}

void SkipCutscene()
{
    TActionHost& host = GetActionHost();
    TQuistralenObject game = host.GetGameObject();
    {
        TActionWalk walk;
        TSkipRecord record;
        record.character = host.GetCurrentCharacter();
        record.scene = host.GetCurrentScene();
        TQuistralenObject cutscene = game.GetLink(kFieldGameCutsceneAction);
        THAction* skipped = nullptr;
        if (cutscene.IsValid()) {
            for (size_t i = 0; i < g_Actions.size() && !skipped; ++i) {
                if (*g_Actions[i] == cutscene)
                    skipped = g_Actions[i].get();
            }
        }
        if (skipped) {
            skipped->ExecuteActionParts(true, &record);
            host.FinishAllWalks();
            host.ResetScroll();
            if (record.scene.IsValid() && record.HasSceneWithChangedMusic(record.scene)) {
                TFileName music = record.scene.GetPath(kFieldSceneMusic);
                record.scene.SetPath(kFieldSceneMusic, TFileName(), eChangeQuietlyIfDifferent);
                record.scene.SetPath(kFieldSceneMusic, music, eChangeIfDifferent);
            }
            host.ResetCommand();
            host.SetCurrentCharacter(record.character, record.scene, false);
            skipped->SetStopped(false);
            host.SetReturnScroll(-1, -1);
        }
        game.ClearLink(kFieldGameCutsceneAction, true);
    }
    TActionWalk::FlushPendingRemoval();
}

void PrintActions(std::vector<std::string>& lines)
{
    if (g_Actions.empty()) {
        lines.push_back("No actions running");
        return;
    }
    lines.push_back("Running Actions:");
    for (const std::unique_ptr<THAction>& action : g_Actions) {
        lines.push_back(Format("Action \"%s\" (active id: %d, data id: %d)", action->GetName().c_str(),
            ActiveId(*action), DataId(*action)));
        TQuistralenObjectList parts;
        action->GetDataObject().GetLinks(kFieldActionParts, 0, parts);
        int count = static_cast<int>(parts.size());
        int index = action->GetInt(kFieldActiveActionPartIndex);
        if (index >= 0 && index < count) {
            const TQuistralenObject& part = parts[static_cast<size_t>(index)];
            lines.push_back(Format("Current action part: \"%s\" (id: %d, nr: %d/%d)", part.GetName().c_str(),
                part.GetKey().objectId, index + 1, count));
        } else if (index < 0) {
            lines.push_back(Format("Current action part: none, not started (nr: 0/%d)", count));
        } else {
            lines.push_back(Format("Current action part: none, past the end (nr: %d/%d)", index + 1, count));
        }
        lines.push_back(std::string());
    }
}
