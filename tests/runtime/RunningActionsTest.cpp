#include "ActionTestGame.h"

#include <algorithm>
#include <cstdint>

#include "../data/GameTestUtil.h"
#include "data/EventHandlerInterface.h"
#include "platform/Log.h"

namespace {

using RunningActionsTest = ActionTest;

TEST_F(RunningActionsTest, StartingTwiceGivesTheSameActionUntilItFinished)
{
    TQuistralenObject data = AddAction("Once", {Pause(10)});
    THAction* first = StartAction(data);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(StartAction(data), first);
    EXPECT_EQ(GetRunningActionCount(), 1u);
    EXPECT_EQ(first->GetName(), "Once") << "the active object takes the action's name";
    EXPECT_EQ(TQuistralenObject(*first).GetLink(kFieldActiveActionAction), data);
    EXPECT_EQ(first->GetInt(kFieldActiveActionPartIndex), -1);
    EXPECT_EQ(first->GetInt(kFieldActiveActionSkipLevel), 0);
    EXPECT_FALSE(first->GetBool(kFieldActiveActionPaused));

    int firstId = first->GetKey().objectId;
    first->SetFinished(true);
    THAction* second = StartAction(data);
    ASSERT_NE(second, first) << "a finished instance does not count";
    EXPECT_NE(second->GetKey().objectId, firstId);
    EXPECT_EQ(GetRunningActionCount(), 2u);
    RemoveFinishedActions();
    EXPECT_EQ(GetRunningActionCount(), 1u);
    EXPECT_EQ(GetRunningAction(0), second);
}

TEST_F(RunningActionsTest, EmptyActionsAreNotStarted)
{
    SetTraceFlags(kTraceActions);
    TLogCapture log;
    EXPECT_EQ(StartAction(TQuistralenObject()), nullptr);
    EXPECT_TRUE(log.Contains("Action not added because it is empty: \"\" (data id: -1)"));
    EXPECT_EQ(GetRunningActionCount(), 0u);
}

TEST_F(RunningActionsTest, TraceLinesOfStartAndStop)
{
    SetTraceFlags(kTraceActions);
    TLogCapture log;
    TQuistralenObject data = AddAction("Traced", {Pause(10)});
    std::string dataId = std::to_string(data.GetKey().objectId);
    THAction* action = StartAction(data);
    std::string activeId = std::to_string(action->GetKey().objectId);
    StartAction(data);
    StopAction(data, true);
    StopAction(data, true);
    EXPECT_TRUE(log.Contains("Action added: \"Traced\" (active id: " + activeId + ", data id: " + dataId + ")"));
    EXPECT_TRUE(log.Contains("Action not added because it is already running: \"Traced\" (data id: " + dataId + ")"));
    EXPECT_TRUE(log.Contains("Action stopped: \"Traced\" (active id: " + activeId + ", data id: " + dataId + ")"));
    EXPECT_TRUE(log.Contains("Action was not stopped because it is not running: \"Traced\" (data id: " + dataId + ")"));

    SetTraceFlags(0);
    log.Clear();
    StartAction(data);
    StopAction(data, true);
    EXPECT_TRUE(log.Lines().empty()) << "without the trace bit nothing is logged";
}

TEST_F(RunningActionsTest, StopMatchesTheDataOrTheActiveObject)
{
    SetTraceFlags(kTraceActions);
    TLogCapture log;
    TQuistralenObject a = AddValue("a");
    TQuistralenObject data = AddAction("Stoppable", {Add(a, 1), Pause(10), Add(a, 10)});
    THAction* action = StartAction(data);
    ProcessActions();

    StopAction(*action, true);
    StopAction(data, false);
    EXPECT_FALSE(action->IsFinished()) << "the data object is not the active one, and the other way round";
    StopAction(a, true);
    EXPECT_TRUE(log.Contains("Action was not stopped because it is not running: \"a\""));

    StopAction(*action, false);
    EXPECT_TRUE(action->IsFinished());
    EXPECT_TRUE(action->IsStopped());
    clock.Advance(100);
    Frame();
    EXPECT_EQ(ValueOf(a), 1) << "the current part is not undone and nothing more runs";
    EXPECT_EQ(GetRunningActionCount(), 0u);
}

TEST_F(RunningActionsTest, FindAndListRunningActions)
{
    THAction* first = StartAction(AddAction("First", {Pause(10)}));
    THAction* second = StartAction(AddAction("Second", {Pause(10)}));
    EXPECT_EQ(FindRunningActionByName("Second"), *second);
    EXPECT_TRUE(FindRunningActionByName("second").IsInvalid()) << "names match exactly";
    EXPECT_EQ(FindRunningActionById(first->GetKey().objectId), *first);
    EXPECT_TRUE(FindRunningActionById(12345).IsInvalid());
    TQuistralenObjectList list;
    list.Add(scene);
    GetRunningActions(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], *first);
    EXPECT_EQ(list[1], *second);
}

TEST_F(RunningActionsTest, PrintActionsListsEachActionWithItsPart)
{
    std::vector<std::string> lines;
    PrintActions(lines);
    EXPECT_EQ(lines, std::vector<std::string> {"No actions running"});

    TQuistralenObject data = AddAction("Listed", {Pause(10), Pause(10)});
    TQuistralenObjectList parts;
    data.GetLinks(kFieldActionParts, 0, parts);
    parts[1].SetName("Second pause");
    THAction* running = StartAction(data);
    THAction* fresh = StartAction(AddAction("Fresh", {Pause(10)}));
    running->SetInt(kFieldActiveActionPartIndex, 1, eChangeAndNotify);
    std::string ids = "(active id: " + std::to_string(running->GetKey().objectId) +
        ", data id: " + std::to_string(data.GetKey().objectId) + ")";
    lines.clear();
    PrintActions(lines);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Running Actions:");
    EXPECT_EQ(lines[1], "Action \"Listed\" " + ids);
    EXPECT_EQ(lines[2], "Current action part: \"Second pause\" (id: " + std::to_string(parts[1].GetKey().objectId) +
        ", nr: 2/2)");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[5], "Current action part: none, not started (nr: 0/1)");
    fresh->SetInt(kFieldActiveActionPartIndex, 5, eChangeAndNotify);
    lines.clear();
    PrintActions(lines);
    EXPECT_EQ(lines[5], "Current action part: none, past the end (nr: 6/1)");
}

TEST_F(RunningActionsTest, MenuTimeDoesNotCountForAPause)
{
    TQuistralenObject after = AddValue("after");
    THAction* action = StartAction(AddAction("Waiting", {Pause(10, 1), Set(after, 1)}));
    ProcessActions();
    clock.Advance(4000);
    Frame();

    GetMenuStopwatch().Restart();
    StopActionsForMenu();
    EXPECT_TRUE(action->IsStopped());
    clock.Advance(30000);
    Frame();
    EXPECT_EQ(ValueOf(after), 0) << "a stopped action does not run";

    PrepareRunningActionsForSave();
    EXPECT_EQ(action->GetInt(kFieldActiveActionPauseElapsed), 4000) << "saved in the menu";

    THAction* started = StartAction(AddAction("Started in the menu", {Set(after, 5)}));
    EXPECT_FALSE(started->IsStopped());
    Frame();
    EXPECT_EQ(ValueOf(after), 5);

    ContinueActionsForScene();
    EXPECT_FALSE(action->IsStopped());
    clock.Advance(6000);
    Frame();
    EXPECT_EQ(ValueOf(after), 5) << "6 s of the 10 were left";
    clock.Advance(1);
    Frame();
    EXPECT_EQ(ValueOf(after), 1);
}

TEST_F(RunningActionsTest, ContinueDoesNotReviveStoppedOrFinishedActions)
{
    TQuistralenObject data = AddAction("Ended", {Pause(10)});
    THAction* action = StartAction(data);
    StopActionsForMenu();
    StopAction(data, true);
    ContinueActionsForScene();
    EXPECT_TRUE(action->IsStopped());
    EXPECT_TRUE(action->IsFinished());
}

TEST_F(RunningActionsTest, MenuTraceLines)
{
    SetTraceFlags(kTraceActions);
    THAction* action = StartAction(AddAction("Menu", {Pause(10)}));
    std::string line = "\"Menu\" (active id: " + std::to_string(action->GetKey().objectId) +
        ", data id: " + std::to_string(action->GetDataObject().GetKey().objectId) + ")";
    TLogCapture log;
    StopActionsForMenu();
    ContinueActionsForScene();
    std::vector<std::string> texts;
    for (const TLogCapture::Line& logged : log.Lines())
        texts.push_back(logged.text);
    EXPECT_EQ(texts, (std::vector<std::string> {
                         "The following actions are stopped because changing from scene to a menu:", line,
                         "---end of stopped actions---",
                         "The following actions are continued because changing from menu to a scene:", line,
                         "---end of continued actions---"}));
}

TEST_F(RunningActionsTest, APauseSavedFromASceneKeepsItsTime)
{
    THAction* action = StartAction(AddAction("Paused", {Pause(10, 1)}));
    ProcessActions();
    clock.Advance(2500);
    PrepareRunningActionsForSave();
    EXPECT_EQ(action->GetInt(kFieldActiveActionPauseElapsed), 2500);
    EXPECT_FALSE(action->IsTransient());
}

TEST_F(RunningActionsTest, SaveAndRestoreRunningActions)
{
    TQuistralenObject a = AddValue("a");
    TQuistralenObject b = AddValue("b");
    TQuistralenObject paused = AddAction("Paused", {Add(a, 1), Pause(5, 1), Add(a, 10)});
    TQuistralenObject stepping = AddAction("Stepping", {Add(b, 1), Pause(0), Add(b, 10), Pause(100, 1)});
    TQuistralenObject ended = AddAction("Ended", {Pause(100, 1)});
    StartAction(paused);
    StartAction(stepping);
    THAction* endedAction = StartAction(ended);
    ProcessActions();
    clock.Advance(2000);
    Frame();
    endedAction->SetFinished(true);
    EXPECT_EQ(ValueOf(b), 11);

    PrepareRunningActionsForSave();
    EXPECT_TRUE(endedAction->IsTransient());
    std::string savegame = WriteGame(game, true);

    // Play on, then load the savegame over it.
    clock.Advance(4000);
    Frame();
    EXPECT_EQ(ValueOf(a), 11);
    ASSERT_TRUE(ReadGameSavegame(game, savegame));
    EXPECT_EQ(ValueOf(a), 1);
    EXPECT_EQ(game.GetTableSize(eTableActiveActions), 2) << "the finished action is not in the savegame";
    LoadAction();
    Frame();
    ASSERT_EQ(GetRunningActionCount(), 2u) << "the old actions left at the end of the frame";
    THAction* loadedPaused = GetRunningAction(0);
    THAction* loadedStepping = GetRunningAction(1);
    EXPECT_EQ(loadedPaused->GetDataObject(), paused);
    EXPECT_EQ(loadedStepping->GetDataObject(), stepping);
    EXPECT_EQ(PartIndex(loadedPaused), 1);
    EXPECT_EQ(PartIndex(loadedStepping), 3);
    EXPECT_EQ(ValueOf(a), 1);

    clock.Advance(2999);
    Frame();
    EXPECT_EQ(ValueOf(a), 1) << "the pause went on from its saved 2000 ms";
    clock.Advance(2);
    Frame();
    EXPECT_EQ(ValueOf(a), 11);
}

TEST_F(RunningActionsTest, AnySavedPauseTimeIsRestoredAsSaved)
{
    // Savegames are untrusted: the whole int range comes back without overflow.
    TQuistralenObject data = AddAction("Waiting", {Pause(10, 1)});
    for (int saved : {INT32_MIN, INT32_MIN + 1, -1, 0, 2500, INT32_MAX}) {
        SCOPED_TRACE(saved);
        TQuistralenObject active = game.CreateSaveGameObject(eTableActiveActions, data);
        active.SetBool(kFieldActiveActionPaused, true, eChangeAndNotify);
        active.SetInt(kFieldActiveActionPauseElapsed, saved, eChangeAndNotify);
        LoadAction();
        PrepareRunningActionsForSave();
        EXPECT_EQ(active.GetInt(kFieldActiveActionPauseElapsed), saved);
        game.RemoveObject(active);
        Frame();
    }
}

TEST_F(RunningActionsTest, LoadingSkipsActiveActionsWithoutTheirAction)
{
    SetTraceFlags(kTraceActions);
    TLogCapture log;
    TQuistralenObject orphan = game.CreateSaveGameObject(eTableActiveActions, TQuistralenObject());
    orphan.SetName("Orphan");
    TQuistralenObject data = AddAction("Kept", {Pause(10)});
    TQuistralenObject kept = game.CreateSaveGameObject(eTableActiveActions, data);
    const int orphanId = orphan.GetKey().objectId;
    LoadAction();
    ASSERT_EQ(GetRunningActionCount(), 1u);
    EXPECT_EQ(*GetRunningAction(0), kept);
    EXPECT_TRUE(log.Contains("Failed to load action: \"Orphan\" (active id: " + std::to_string(orphanId) +
        "). Could not find original action."));
    EXPECT_TRUE(log.Contains("Action loaded: \"Kept\""));
    // The skipped one's record goes: saved again, it would take up whichever action a
    // later game gives the id it names.
    EXPECT_TRUE(orphan.IsInvalid());
    TQuistralenObjectList records;
    game.GetObjects(eTableActiveActions, records, false);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.Front(), kept);
}

TEST_F(RunningActionsTest, SkippingWithoutACutsceneOnlyClearsTheLink)
{
    TQuistralenObject data = AddAction("Plain", {Pause(10)});
    THAction* action = StartAction(data);
    ProcessActions();
    game.GetGameObject().SetLink(kFieldGameCutsceneAction, data, false);
    SkipCutscene();
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(game.GetGameObject().GetLink(kFieldGameCutsceneAction).IsInvalid());
    EXPECT_TRUE(action->GetBool(kFieldActiveActionPaused));
}

TEST_F(RunningActionsTest, SkipRunsTheRestOfTheCutsceneAndMakesTheRecordCurrent)
{
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject hero = game.CreateObject(eTableCharacters, root, kFieldGameCharacters);
    hero.SetName("Hero");
    host.currentCharacter = hero;
    TQuistralenObject a = AddValue("a");
    TQuistralenObject after = AddValue("after");
    THAction* action = StartAction(AddAction("Cutscene",
        {CutsceneBegin(), Add(a, 1), Pause(30, 1), Add(a, 10), Pause(30, 1), CutsceneEnd(), Set(after, 1),
            Pause(10)}));
    ProcessActions();
    EXPECT_TRUE(root.GetBool(kFieldGameCutscene));

    SkipCutscene();
    EXPECT_EQ(ValueOf(a), 11);
    EXPECT_EQ(ValueOf(after), 0) << "the parts after the end run in the next frame";
    EXPECT_EQ(PartIndex(action), 6);
    EXPECT_FALSE(action->GetBool(kFieldActiveActionPaused));
    EXPECT_FALSE(action->IsStopped());
    EXPECT_FALSE(root.GetBool(kFieldGameCutscene));
    EXPECT_TRUE(root.GetLink(kFieldGameCutsceneAction).IsInvalid());
    EXPECT_EQ(host.calls, (std::vector<std::string> {"FinishAllWalks", "ResetScroll", "ResetCommand",
                              "SetCurrentCharacter Hero Harbour", "SetReturnScroll -1 -1"}));
    Frame();
    EXPECT_EQ(ValueOf(after), 1);
    EXPECT_TRUE(action->GetBool(kFieldActiveActionPaused));
}

TEST_F(RunningActionsTest, SkipEndsAnActionWhoseCutsceneEndIsItsLastPart)
{
    THAction* action = StartAction(AddAction("Short", {CutsceneBegin(), Pause(30, 1), CutsceneEnd()}));
    ProcessActions();
    SkipCutscene();
    EXPECT_TRUE(action->IsFinished());
    Frame();
    EXPECT_EQ(GetRunningActionCount(), 0u);
}

// Two cutscene actions that start each other: skipping one skips the other along, and
// neither is run again while it is being skipped.
TEST_F(RunningActionsTest, SkippingActionsThatStartedEachOtherEnds)
{
    TQuistralenObject a = AddValue("a");
    TQuistralenObject b = AddValue("b");
    TQuistralenObject first = AddAction("First");
    TQuistralenObject second = AddAction("Second");
    for (const TPartSpec& spec : {CutsceneBegin(), Start(second), Pause(30, 1), Add(a, 1), CutsceneEnd()})
        AddPart(first, spec);
    for (const TPartSpec& spec : {Start(first), Pause(30, 1), Add(b, 1), Start(first), Pause(30, 1), Add(b, 10)})
        AddPart(second, spec);
    THAction* firstAction = StartAction(first);
    ProcessActions();
    ASSERT_EQ(GetRunningActionCount(), 2u);
    THAction* secondAction = GetRunningAction(1);
    EXPECT_EQ(PartIndex(secondAction), 1);

    SkipCutscene();
    EXPECT_EQ(ValueOf(a), 1);
    EXPECT_EQ(ValueOf(b), 11) << "the started action was skipped along to its end";
    EXPECT_TRUE(firstAction->IsFinished());
    EXPECT_TRUE(secondAction->IsFinished());
    EXPECT_FALSE(firstAction->IsExecuting());
    Frame();
    EXPECT_EQ(GetRunningActionCount(), 0u);
}

TEST_F(RunningActionsTest, SkipPrologueUndoesWhatTheCutsceneStarted)
{
    TQuistralenObject root = game.GetGameObject();
    auto named = [&](int table, int field, const TQuistralenObject& parent, const std::string& name) {
        TQuistralenObject object = game.CreateObject(table, parent, field);
        object.SetName(name);
        return object;
    };
    TQuistralenObject before = named(eTableAnimations, -1, {}, "Before");
    TQuistralenObject intro = named(eTableAnimations, -1, {}, "Intro");
    TQuistralenObject shown = named(eTableAnimations, -1, {}, "Shown");
    TQuistralenObject line = named(eTableTexts, -1, {}, "Line");
    TQuistralenObject note = named(eTableTexts, -1, {}, "Note");
    TQuistralenObject active = named(eTableTexts, -1, {}, "Active");
    TQuistralenObject hero = named(eTableCharacters, kFieldGameCharacters, root, "Hero");
    TQuistralenObject helper = AddAction("Helper", {Pause(30, 1)});
    TQuistralenObject data = AddAction("Cutscene");
    AddPart(data, {eActionPartStartOrStopAnimation, 0, 0, 0, before});
    AddPart(data, CutsceneBegin());
    AddPart(data, {eActionPartStartOrStopAnimation, 0, 0, 0, intro});
    AddPart(data, {eActionPartStartOrStopAnimation, 1, 0, 0, shown});
    AddPart(data, {eActionPartCharacterText, 1, 0, 0, line});
    AddPart(data, {eActionPartCharacterText, 0, 0, 0, active});
    AddPart(data, {eActionPartFreeText, 0, 0, 1, note});
    TQuistralenObject sound = AddPart(data, {eActionPartPlaySound});
    sound.SetPath(kFieldActionPartFile, TFileName("sounds/bell.ogg"), eChangeAndNotify);
    AddPart(data, {eActionPartStopCharacterAnimation, 0, 0, 0, hero});
    AddPart(data, Start(helper));
    AddPart(data, Pause(30, 1));
    AddPart(data, CutsceneEnd());
    StartAction(data);
    TLogCapture log;
    ProcessActions();
    THAction* helperAction = GetRunningAction(1);
    ASSERT_NE(helperAction, nullptr);

    // Only what the skip does (the texts were shown before).
    host.calls.clear();
    SkipCutscene();
    std::vector<std::string> undo(host.calls.begin(), host.calls.begin() + 5);
    EXPECT_EQ(undo, (std::vector<std::string> {"HideAnimation Intro", "StopText Line", "StopText Note",
                        "StopPlayingSound sounds/bell.ogg", "FinishAllWalks"}));
    EXPECT_TRUE(helperAction->IsFinished()) << "the started action was skipped along";
    EXPECT_EQ(log.Count(eLogWarning), 0);
}

TEST_F(RunningActionsTest, SkipWithoutABeginUndoesFromTheFirstPart)
{
    TQuistralenObject intro = game.CreateObject(eTableAnimations, TQuistralenObject(), -1);
    intro.SetName("Intro");
    THAction* action = StartAction(AddAction("Headless",
        {{eActionPartStartOrStopAnimation, 0, 0, 0, intro}, Pause(30, 1), CutsceneEnd(), Pause(30, 1)}));
    ProcessActions();
    game.GetGameObject().SetLink(kFieldGameCutsceneAction, *action, false);
    SkipCutscene();
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.front(), "HideAnimation Intro");
    EXPECT_EQ(PartIndex(action), 3);
}

// A music change that skip mode collects, as the sound parts record it.
void ChangeMusicQuietly(TActionPass& pass, const TTActionPart& part)
{
    TQuistralenObject target = part.GetLink(kFieldActionPartTarget);
    if (pass.skip && pass.record) {
        pass.record->AddSceneWithChangedMusic(target);
        target.SetPath(kFieldSceneMusic, part.GetPath(kFieldActionPartFile), eChangeQuietlyIfDifferent);
    }
}

class MusicWatcher : public TEventHandlerInterface {
public:
    void OnFieldChanged(int, int fieldId, TQuistralenObject*) override
    {
        if (fieldId == kFieldSceneMusic)
            ++changes;
    }
    int changes = 0;
};

TEST_F(RunningActionsTest, SkipRestartsTheMusicOfTheFinalScene)
{
    InitActionInterpreter();
    TActionPartFunction previous = GetActionPartFunction(59);
    SetActionPartFunction(59, ChangeMusicQuietly);
    MusicWatcher watcher;
    scene.AddFieldListener(&watcher, kFieldChangedEvent);
    THAction* action = StartAction(AddAction("Music", {CutsceneBegin(), Pause(30, 1)}));
    TQuistralenObject change = AddPart(action->GetDataObject(), {59, 0, 0, 0, scene});
    change.SetPath(kFieldActionPartFile, TFileName("music/storm.ogg"), eChangeAndNotify);
    AddPart(action->GetDataObject(), CutsceneEnd());
    ProcessActions();
    SkipCutscene();
    SetActionPartFunction(59, previous);
    scene.RemoveFieldListener(&watcher);
    EXPECT_EQ(scene.GetPath(kFieldSceneMusic).GetFullPath(), "music/storm.ogg");
    EXPECT_EQ(watcher.changes, 1) << "set back with notification once, so the new music starts";
}

// A part that does what a scene transition does: it runs whole updates while the
// action list is being walked, and starts and stops actions meanwhile.
TQuistralenObject g_Started;

void NestedUpdate(TActionPass& pass, const TTActionPart&)
{
    ProcessActions();
    RemoveFinishedActions();
    StartAction(g_Started);
    ProcessActions();
    RemoveFinishedActions();
}

TEST_F(RunningActionsTest, NestedUpdatesDuringAWalkKeepTheListIntact)
{
    // Code 10 is the player's own: it comes back for the tests after this one.
    const TActionPartFunction previous = (InitActionInterpreter(), GetActionPartFunction(10));
    SetActionPartFunction(10, NestedUpdate);
    TQuistralenObject a = AddValue("a");
    g_Started = AddAction("Started", {Add(a, 100)});
    StartAction(AddAction("Quick", {Add(a, 1)}));
    StartAction(AddAction("Transition", {{10}, Add(a, 10)}));
    StartAction(AddAction("Late", {Add(a, 1000), Pause(10)}));
    ProcessActions();
    SetActionPartFunction(10, previous);
    EXPECT_EQ(ValueOf(a), 1111);
    // The transition finished; the removals asked for inside waited until the walk
    // was over, and then took every finished action out.
    ASSERT_EQ(GetRunningActionCount(), 1u);
    EXPECT_EQ(GetRunningAction(0)->GetName(), "Late");
    g_Started = TQuistralenObject();
}

void DeleteEverything(TActionPass&, const TTActionPart&) { DeleteAllActions(); }

TEST_F(RunningActionsTest, DeletingAllActionsFromAPartWaitsForTheWalk)
{
    // Code 10 is the player's own: it comes back for the tests after this one.
    const TActionPartFunction previous = (InitActionInterpreter(), GetActionPartFunction(10));
    SetActionPartFunction(10, DeleteEverything);
    TQuistralenObject a = AddValue("a");
    StartAction(AddAction("Waiting", {Pause(10)}));
    THAction* deleter = StartAction(AddAction("Deleter", {{10}, Add(a, 1)}));
    StartAction(AddAction("After", {Add(a, 10)}));
    ProcessActions();
    SetActionPartFunction(10, previous);
    EXPECT_EQ(ValueOf(a), 0) << "every action was stopped at once";
    EXPECT_EQ(GetRunningActionCount(), 0u);
    EXPECT_EQ(game.GetTableSize(eTableActiveActions), 0);
    (void)deleter;
}

} // namespace
