#pragma once
// Running actions: an action of the game data that has been triggered and now runs
// its parts frame by frame. Each keeps its state in an active object of table
// ActiveActions, so savegames store running actions like any other data. All running
// actions live in one program-wide list, in start order, walked on the main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/ActionViews.h"
#include "data/EventHandlerInterface.h"
#include "platform/Stopwatch.h"

class TQuistralenObjectList;
struct TActionPass;

// Bits of the program-wide trace flags (the console's trace command sets them).
enum : uint8_t {
    kTraceAnimations = 1,
    kTraceActions = 2,
};
uint8_t GetTraceFlags();
void SetTraceFlags(uint8_t flags);
bool IsActionTraceOn();

// Restarted when the game changes from a scene to a menu; its elapsed time is the time
// spent in the menu, which pauses do not count.
TStopwatch& GetMenuStopwatch();

// What skipping a cutscene collects instead of showing it: the character and scene to
// make current afterwards, and the scenes whose music changed meanwhile.
struct TSkipRecord {
    TQuistralenObject character;
    TQuistralenObject scene;
    std::vector<TQuistralenObject> scenesWithChangedMusic;

    // Adds the scene once.
    void AddSceneWithChangedMusic(const TQuistralenObject& scene);
    bool HasSceneWithChangedMusic(const TQuistralenObject& scene) const;
};

// One running action. The handle base is its active object.
class TGAction : public TSAction {
public:
    // The active object takes the data action's name.
    TGAction(const TQuistralenObject& activeObject, const TQuistralenObject& dataObject);
    // The active object leaves the project.
    ~TGAction() override;
    TGAction(const TGAction&) = delete;
    TGAction& operator=(const TGAction&) = delete;

    // Runs the parts from the current one on until one waits, the action ends or it is
    // stopped. Skip mode runs the rest of a cutscene at once and fills the record.
    void ExecuteActionParts(bool skip, TSkipRecord* record);

    // Takes up a suspended action again; a running pause does not count the menu time.
    void Continue();
    // Marks a finished action transient (not saved); otherwise writes the elapsed time
    // of a running pause.
    void PrepareForSave();
    // Flags and pause stopwatch of an action rebuilt from a savegame.
    void RestoreFromSave(const TQuistralenObject& activeObject);

    bool IsStopped() const { return m_Stopped; }
    void SetStopped(bool stopped) { m_Stopped = stopped; }
    bool IsFinished() const { return m_Finished; }
    void SetFinished(bool finished) { m_Finished = finished; }
    bool IsExecuting() const { return m_Executing; }
    const TQuistralenObject& GetDataObject() const { return m_DataObject; }
    // The data action's key when the action started.
    const TObjectKey& GetDataKey() const { return m_DataKey; }
    TStopwatch& GetPauseStopwatch() { return m_PauseStopwatch; }
    // A handle of each part of the data action, in order, taken again when the
    // action's part list has changed since the last call.
    const std::vector<std::unique_ptr<TTActionPart>>& RefreshParts();

private:
    void RunSkipPrologue(TActionPass& pass);
    void RunParts(TActionPass& pass);
    void EndPass(TActionPass& pass);

    bool m_Stopped = false;
    bool m_Finished = false;
    bool m_Executing = false;
    TStopwatch m_PauseStopwatch;
    TQuistralenObject m_DataObject;
    TObjectKey m_DataKey;
    TLinkList m_PartLinks;
    std::vector<std::unique_ptr<TTActionPart>> m_Parts;
};

// The class the list holds: listens to its own active object (and ignores it).
class THAction : public TGAction, public TEventHandlerInterface {
public:
    THAction(const TQuistralenObject& activeObject, const TQuistralenObject& dataObject);
    ~THAction() override;
    void OnFieldChanged(int eventKind, int fieldId, TQuistralenObject* object) override {}
};

// Starts a data action, or returns its running instance that is not finished; null
// for an empty object. The new action runs its parts at the next ProcessActions.
THAction* StartAction(const TQuistralenObject& dataAction);
// Stops and finishes the first running action, not finished, whose data object (byData)
// or active object matches.
void StopAction(const TQuistralenObject& object, bool byData);
// Deletes every running action (game teardown). Inside a walk of the list they are
// finished at once and deleted when the outermost walk ends.
void DeleteAllActions();
void StopActionsForMenu();
void ContinueActionsForScene();

TQuistralenObject FindRunningActionByName(const std::string& name);
TQuistralenObject FindRunningActionById(int id);
// The active objects of all running actions, in list order.
void GetRunningActions(TQuistralenObjectList& list);
size_t GetRunningActionCount();
THAction* GetRunningAction(size_t index);

void PrepareRunningActionsForSave();
// Rebuilds the running actions from the active objects of a loaded savegame; the old
// ones finish and leave at the end of the frame, and a walk of the list in progress
// ends after the action that loaded.
void LoadAction();
// While it lives, a part of an action is loading a savegame: the savegame's copy of
// that action, when it has not passed the part, goes on after it, so that the load
// does not come round again.
class TLoadingPart {
public:
    TLoadingPart(const TGAction& action, int partIndex);
    ~TLoadingPart();
    TLoadingPart(const TLoadingPart&) = delete;
    TLoadingPart& operator=(const TLoadingPart&) = delete;
};
void MarkAllActionsFinished();
// Erases and deletes the finished actions. Inside a walk of the list (an action part,
// a nested update during a scene transition) the removal waits for the outermost
// ProcessActions to end.
void RemoveFinishedActions();
// Lets every running action execute its parts, in list order; actions started meanwhile
// run in the same walk.
void ProcessActions();
// Escape: runs the rest of the running cutscene at once.
void SkipCutscene();
// The console's listing of the running actions.
void PrintActions(std::vector<std::string>& lines);
