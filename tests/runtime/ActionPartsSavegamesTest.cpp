/*
 * Tests the parts that save, load, delete and page savegames, through the calls the host records.
 * Most tests put a marker part behind the part under test: its call shows whether the pass went
 * on. The host's save and load callbacks let a test look at or replace the running actions in the
 * middle of a pass. Tests that loop over cases empty the call list and the list of running actions
 * between them, since both are shared by the whole fixture.
 */
#include "ActionTestGame.h"

namespace {

class SavegamePartTest : public ActionTest {
protected:
    // Runs the action's first pass; the calls the parts made.
    TGAction* RunOnce(const TQuistralenObject& action)
    {
        // The pointer belongs to the list of running actions; tests read it before they clear that
        // list.
        TGAction* running = StartAction(action);
        running->ExecuteActionParts(false, nullptr);
        return running;
    }
    static TPartSpec Part(int code, int value1, int value2 = 0, int value3 = 0) { return {code, value1, value2, value3}; }
    // Slot 77 is used by no tested part, so "DeleteSavegame 77" in the calls can only come from
    // this marker.
    static TPartSpec Marker() { return {eActionPartDeleteSavegame, 1, 77}; }
    // Waits, so an action that goes on is not finished by reaching its end.
    static TPartSpec Wait() { return {eActionPartPause, 10}; }
};

// Slots -1 and 100 lie just outside the range: neither save nor load happens and the action goes
// on to the marker. A load with a valid slot leaves no marker call, because the pass stops there.
TEST_F(SavegamePartTest, AutosavesUseSlotsZeroToNinetyNine)
{
    struct Case {
        int load;
        int slot;
        std::vector<std::string> calls;
    } cases[] = {
        {0, -1, {"DeleteSavegame 77"}},
        {0, 0, {"SaveGame 0", "DeleteSavegame 77"}},
        {0, 99, {"SaveGame 99", "DeleteSavegame 77"}},
        {0, 100, {"DeleteSavegame 77"}},
        {1, -1, {"DeleteSavegame 77"}},
        {1, 0, {"LoadGameSlot 0"}},
        {1, 99, {"LoadGameSlot 99"}},
        {1, 100, {"DeleteSavegame 77"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "load " << c.load << " slot " << c.slot);
        host.calls.clear();
        TGAction* action = RunOnce(AddAction("Autosave", {Part(eActionPartLoadOrSaveAutosave, c.load, c.slot), Marker(), Wait()}));
        EXPECT_EQ(host.calls, c.calls);
        // A load ends the action; a save lets it go on.
        EXPECT_EQ(action->IsFinished(), c.load == 1 && c.slot >= 0 && c.slot <= 99);
        // Clears the running actions before the next case; `action` must not be used after this.
        DeleteAllActions();
        RemoveFinishedActions();
    }
}

// The callback looks at the action at the moment of saving, which is the state a savegame would
// hold. With continue the action is unfinished and already at index 1, so a loaded game goes on
// behind the save part. Without it the action is finished at index 0 and would not go on. After an
// autosave the finished state is taken back, after an ordinary save it remains.
TEST_F(SavegamePartTest, ASaveWithContinueHoldsTheActionAtThePartAfterIt)
{
    struct Case {
        int code;
        bool resume;
        int indexInSave;
        bool finishedInSave;
        bool finishedAfter;
    } cases[] = {
        {eActionPartLoadOrSaveGame, true, 1, false, false},
        {eActionPartLoadOrSaveGame, false, 0, true, true},
        {eActionPartLoadOrSaveAutosave, true, 1, false, false},
        {eActionPartLoadOrSaveAutosave, false, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "code " << c.code << " resume " << c.resume);
        // Continue is the second value of an ordinary save but the third of an autosave, whose
        // second value is the slot, here 3.
        TPartSpec save = c.code == eActionPartLoadOrSaveGame ? Part(c.code, 0, c.resume) : Part(c.code, 0, 3, c.resume);
        TGAction* action = StartAction(AddAction("Save", {save, Marker(), Wait()}));
        // The value -1 is no valid index, so it would show that the callback did not run.
        int index = -1;
        bool finished = false;
        host.onSave = [&] {
            index = PartIndex(action);
            finished = action->IsFinished();
        };
        action->ExecuteActionParts(false, nullptr);
        // The callback refers to locals of this loop round and must be gone before they are.
        host.onSave = nullptr;
        EXPECT_EQ(index, c.indexInSave);
        EXPECT_EQ(finished, c.finishedInSave);
        EXPECT_EQ(action->IsFinished(), c.finishedAfter);
        // The parts after the save still run in this pass.
        EXPECT_EQ(host.calls.back(), "DeleteSavegame 77");
        host.calls.clear();
        DeleteAllActions();
        RemoveFinishedActions();
    }
}

TEST_F(SavegamePartTest, ALoadEndsThePassBeforeTheGameIsReplaced)
{
    TGAction* action = RunOnce(AddAction("Load", {Part(eActionPartLoadOrSaveGame, 1), Marker()}));
    // An ordinary load passes slot -1. The marker behind it must not run, since it would act on
    // the game that was just loaded.
    EXPECT_EQ(host.calls, (std::vector<std::string> {"LoadGameSlot -1"}));
    EXPECT_TRUE(action->IsFinished());
}

TEST_F(SavegamePartTest, ALoadInsideTheActionWalkLeavesTheLoadedStateAlone)
{
    // The loading action started a cutscene; the savegame holds a cutscene of an action
    // with the same record, which must go on after the old pass ends.
    TGAction* loading = StartAction(AddAction("Load", {Part(eActionPartLoadOrSaveGame, 1), Marker()}));
    // A copy of the handle to the record, because the load callback deletes the action that
    // `loading` points to.
    TQuistralenObject record = *loading;
    TQuistralenObject gameObject = game.GetGameObject();
    gameObject.SetBool(kFieldGameCutscene, true, eChangeIfDifferent);
    gameObject.SetLink(kFieldGameCutsceneAction, record, true);
    TQuistralenObject waiting = AddAction("Loaded", {Wait()});
    // Stands in for a real load: it drops the running actions, among them the one being executed,
    // then starts another and sets a cutscene linked to the same record. If the old pass ended its
    // cutscene by comparing that link, it would wrongly end the loaded one.
    host.onLoad = [&] {
        DeleteAllActions();
        StartAction(waiting);
        gameObject.SetBool(kFieldGameCutscene, true, eChangeIfDifferent);
        gameObject.SetLink(kFieldGameCutsceneAction, record, true);
    };
    // Runs the load from within the walk over the running actions, so that walk has to survive the
    // list being replaced under it.
    ProcessActions();
    host.onLoad = nullptr;
    EXPECT_EQ(host.calls, (std::vector<std::string> {"LoadGameSlot -1"}));
    EXPECT_TRUE(gameObject.GetBool(kFieldGameCutscene));
    EXPECT_EQ(gameObject.GetLink(kFieldGameCutsceneAction), record);
    // Stops the test if the count is wrong, as the next line reads entry 0.
    ASSERT_EQ(GetRunningActionCount(), 1u);
    EXPECT_EQ(GetRunningAction(0)->GetDataObject(), waiting);
}

TEST_F(SavegamePartTest, DeletingAndPagingAddressTheList)
{
    // A first value of 0 deletes with -1 instead of the given slot 5; with 1 the slot itself is
    // passed. For paging, 1 means back.
    RunOnce(AddAction("Delete", {Part(eActionPartDeleteSavegame, 0, 5), Part(eActionPartDeleteSavegame, 1, 5),
                                    Part(eActionPartPageSavegames, 0), Part(eActionPartPageSavegames, 1)}));
    EXPECT_EQ(host.calls, (std::vector<std::string> {"DeleteSavegame -1", "DeleteSavegame 5", "ScrollSavegameSlots",
                              "ScrollSavegameSlots back"}));
}

TEST_F(SavegamePartTest, SavegamePartsRunTheSameWhenACutsceneIsSkipped)
{
    // Savegames and the list are lasting state: skipping runs them as a normal pass does.
    struct Case {
        const char* label;
        TPartSpec part;
        std::vector<std::string> calls;
    } const cases[] = {
        {"save", Part(eActionPartLoadOrSaveGame, 0, 1), {"SaveGame -1", "DeleteSavegame 77"}},
        {"load", Part(eActionPartLoadOrSaveGame, 1), {"LoadGameSlot -1"}},
        {"autosave", Part(eActionPartLoadOrSaveAutosave, 0, 4, 1), {"SaveGame 4", "DeleteSavegame 77"}},
        {"autosave load", Part(eActionPartLoadOrSaveAutosave, 1, 4), {"LoadGameSlot 4"}},
        {"autosave slot 100", Part(eActionPartLoadOrSaveAutosave, 1, 100), {"DeleteSavegame 77"}},
        {"delete", Part(eActionPartDeleteSavegame, 1, 5), {"DeleteSavegame 5", "DeleteSavegame 77"}},
        {"page back", Part(eActionPartPageSavegames, 1), {"ScrollSavegameSlots back", "DeleteSavegame 77"}},
    };
    for (const Case& c : cases) {
        // Both modes are held to the same expected calls, so a part that did nothing when skipped
        // would fail.
        for (bool skip : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.label << (skip ? " skipped" : ""));
            host.calls.clear();
            TSkipRecord record;
            TGAction* action = StartAction(AddAction("Run", {c.part, Marker()}));
            action->ExecuteActionParts(skip, skip ? &record : nullptr);
            EXPECT_EQ(host.calls, c.calls);
            // Holds for loads, which end the action, and for the other parts, since no waiting
            // part follows the marker.
            EXPECT_TRUE(action->IsFinished());
            DeleteAllActions();
            RemoveFinishedActions();
        }
    }
}

} // namespace
