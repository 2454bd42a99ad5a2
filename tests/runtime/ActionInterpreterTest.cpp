/*
 * Runs small actions through the interpreter and checks what they leave behind. A test builds a
 * list of parts, starts it, steps it with ProcessActions and reads values, flags and the part
 * index; pauses see time pass only through clock.Advance. Frame also removes finished actions, so
 * tests that look at a finished action through its pointer step with ProcessActions alone. Jump
 * targets count parts from 1, while PartIndex counts from 0.
 */
#include "ActionTestGame.h"

#include "platform/Log.h"

namespace {

class InterpreterTest : public ActionTest {
protected:
    // Runs a fresh action of the given parts for one frame.
    THAction* RunOnce(const std::vector<TPartSpec>& parts)
    {
        // Finished actions are not removed here, so the returned pointer can still be read after
        // the run.
        THAction* action = StartAction(AddAction("Run", parts));
        ProcessActions();
        return action;
    }
};

TEST_F(InterpreterTest, PartsWithoutWaitRunInOneFrameAndTheActionLeaves)
{
    TQuistralenObject a = AddValue("a");
    TQuistralenObject action = AddAction("Three", {Set(a, 1), Add(a, 2), Add(a, 3)});
    THAction* running = StartAction(action);
    ASSERT_NE(running, nullptr);
    // Taken before the frame: the action is gone afterwards, and only this handle can still tell
    // that its object was removed.
    TQuistralenObject active = *running;
    EXPECT_EQ(active.GetInt(kFieldActiveActionPartIndex), -1);
    EXPECT_EQ(game.GetTableSize(eTableActiveActions), 1);
    EXPECT_EQ(ValueOf(a), 0) << "starting does not run the parts";

    Frame();
    EXPECT_EQ(ValueOf(a), 6);
    EXPECT_EQ(GetRunningActionCount(), 0u);
    EXPECT_TRUE(active.IsInvalid()) << "the active object leaves the project with the action";
    EXPECT_EQ(game.GetTableSize(eTableActiveActions), 0);
}

// Nested blocks: which of the marker values a run sets, for the values of the tests.
struct TBlockCase {
    // The values of the two variables that the IF parts compare.
    int outer;
    int inner;
    // Indexes of the marks expected to be 1, in ascending order, because the test collects them
    // that way.
    std::vector<int> marked;
};

class NestedBlockTest : public InterpreterTest, public ::testing::WithParamInterface<TBlockCase> {};

TEST_P(NestedBlockTest, OnlyTheMatchingBranchesRun)
{
    const TBlockCase& c = GetParam();
    TQuistralenObject outer = AddValue("outer", c.outer);
    TQuistralenObject inner = AddValue("inner", c.inner);
    std::vector<TQuistralenObject> marks;
    for (int i = 0; i < 6; ++i)
        marks.push_back(AddValue("mark" + std::to_string(i)));
    // IF outer = 1
    //   IF inner = 1: mark0 ELSE mark1 END IF
    //   mark2
    // ELSE
    //   IF inner = 1: mark3 ELSE (IF inner = 2: mark4 END IF) END IF
    // END IF
    // mark5
    RunOnce({IfValue(outer, 0, 1),
        IfValue(inner, 0, 1), Set(marks[0], 1), Else(), Set(marks[1], 1), EndIf(),
        Set(marks[2], 1),
        Else(),
        IfValue(inner, 0, 1), Set(marks[3], 1), Else(), IfValue(inner, 0, 2), Set(marks[4], 1), EndIf(), EndIf(),
        EndIf(),
        Set(marks[5], 1)});
    std::vector<int> marked;
    for (int i = 0; i < 6; ++i) {
        if (ValueOf(marks[static_cast<size_t>(i)]) == 1)
            marked.push_back(i);
    }
    // With outer 0 and inner 2, the outer IF skips to its ELSE, the inner IF for 1 fails, its ELSE
    // reaches the IF for 2 and sets mark4, and mark5 follows after the last END IF: {4, 5}.
    EXPECT_EQ(marked, c.marked);
}

INSTANTIATE_TEST_SUITE_P(Blocks, NestedBlockTest,
    ::testing::Values(TBlockCase {1, 1, {0, 2, 5}}, TBlockCase {1, 2, {1, 2, 5}}, TBlockCase {0, 1, {3, 5}},
        TBlockCase {0, 2, {4, 5}}, TBlockCase {0, 3, {5}}));

TEST_F(InterpreterTest, SkippedBlocksCountTheirDepthAndEndAtZero)
{
    TQuistralenObject a = AddValue("a");
    // The value is 0, so the inner IF would hold if it were tested. While skipping it only raises
    // the depth from 1 to 2, and its END IF brings it back to 1.
    THAction* action = RunOnce({IfValue(a, 0, 1), IfValue(a, 0, 0), Else(), EndIf(), Pause(100)});
    // The outer IF fails: the inner IF raises the depth, its ELSE is ignored, its
    // END IF lowers it, and the outer block has no END IF before the pause.
    EXPECT_EQ(action->GetInt(kFieldActiveActionSkipLevel), 1);
    EXPECT_FALSE(action->GetBool(kFieldActiveActionPaused)) << "the pause was passed over";
    // Five parts have the indexes 0 to 4; running off the end leaves the index one past the last.
    EXPECT_EQ(PartIndex(action), 5);
    EXPECT_TRUE(action->IsFinished());
}

TEST_F(InterpreterTest, AbsoluteAndRelativeJumps)
{
    TQuistralenObject a = AddValue("a");
    // 1: a += 1; 2: jump to 4; 3: a += 100; 4: a += 10; 5: relative jump by 2 (to 7); 6: a += 1000; 7: a += 5
    RunOnce({Add(a, 1), JumpTo(4), Add(a, 100), Add(a, 10), JumpBy(2), Add(a, 1000), Add(a, 5)});
    // 1 + 10 + 5: the parts adding 100 and 1000 are jumped over. A relative jump counts from its
    // own part, so 5 + 2 gives 7.
    EXPECT_EQ(ValueOf(a), 16);
}

TEST_F(InterpreterTest, JumpsOutOfRangeEndTheAction)
{
    struct TCase {
        TPartSpec jump;
        const char* label;
    };
    // The jump is part 2 of 3, so JumpBy(-5) aims at part -3 and JumpBy(3) at part 5.
    for (const TCase& c : {TCase {JumpTo(0), "part 0"}, TCase {JumpTo(4), "past the end"},
             TCase {JumpBy(-5), "before the first"}, TCase {JumpBy(3), "relative past the end"}}) {
        TQuistralenObject a = AddValue("a");
        THAction* action = RunOnce({Add(a, 1), c.jump, Add(a, 10)});
        EXPECT_EQ(ValueOf(a), 1) << c.label;
        EXPECT_TRUE(action->IsFinished()) << c.label;
        // A jump out of range leaves -1, unlike running off the end, which leaves the number of
        // parts.
        EXPECT_EQ(PartIndex(action), -1) << c.label;
        // RunOnce leaves the finished action behind; removing it keeps it out of the next case's
        // run.
        RemoveFinishedActions();
    }
}

TEST_F(InterpreterTest, JumpIntoABlockRunsWithDepthZeroAndItsElsePassesToEndIf)
{
    TQuistralenObject a = AddValue("a");
    TQuistralenObject b = AddValue("b");
    // Jump over a failing IF into its block: the block's parts run, the ELSE skips.
    THAction* action = RunOnce({JumpTo(4), IfValue(a, 0, 99), Add(b, 100), Add(b, 1), Else(), Add(b, 10), EndIf(),
        Add(b, 1000)});
    // The block adds 1 and the part after END IF adds 1000. The ELSE, reached while running,
    // starts a skip that passes over the 10.
    EXPECT_EQ(ValueOf(b), 1001);
    EXPECT_TRUE(action->IsFinished());
}

TEST_F(InterpreterTest, LoopGuardStopsTheActionAfterExactly10000Parts)
{
    // The capture has to exist before the run whose message it checks.
    TLogCapture log;
    TQuistralenObject counter = AddValue("counter");
    // The increment and the backward jump alternate: the 10001st part is the last run.
    TQuistralenObject data = AddAction("Endless", {Add(counter, 1), JumpTo(1)});
    THAction* action = StartAction(data);
    TQuistralenObject active = *action;
    // The count goes on over earlier runs, so only the difference belongs to this action.
    uint64_t before = GetExecutedActionPartCount();
    ProcessActions();
    EXPECT_EQ(GetExecutedActionPartCount() - before, 10001u);
    // The increments are the odd-numbered parts 1, 3, up to 10001, which makes (10001 + 1) / 2 =
    // 5001.
    EXPECT_EQ(ValueOf(counter), 5001);
    EXPECT_TRUE(action->IsFinished());
    std::string expected = "Action \"Endless\" (active id: " + std::to_string(active.GetKey().objectId) +
        ", data id: " + std::to_string(data.GetKey().objectId) +
        ") has executed more than 10000 action parts without a pause. Action is probably in an endless loop. "
        "Execution of action is stopped.";
    EXPECT_TRUE(log.Contains(expected));
}

TEST_F(InterpreterTest, RelativeJumpOfZeroAndCodesWithoutEffectCountForTheGuard)
{
    TLogCapture log;
    uint64_t before = GetExecutedActionPartCount();
    // JumpBy(0) lands on itself again and so reaches the guard; if it went on to the next part,
    // the action would end after three parts.
    THAction* action = RunOnce({{7}, {200}, JumpBy(0)});
    EXPECT_TRUE(action->IsFinished());
    EXPECT_EQ(GetExecutedActionPartCount() - before, 10001u);
    EXPECT_TRUE(log.Contains("has executed more than 10000 action parts"));
}

// A pause part's value and unit with the time it must last. In the cases below unit 1 is seconds,
// 2 is minutes, and both 0 and the unknown 7 are milliseconds.
struct TPauseCase {
    int value;
    int unit;
    int64_t milliseconds;
};

class PauseTest : public InterpreterTest, public ::testing::WithParamInterface<TPauseCase> {};

TEST_P(PauseTest, WaitsUntilMoreThanTheDurationHasPassed)
{
    const TPauseCase& c = GetParam();
    TQuistralenObject after = AddValue("after");
    THAction* action = StartAction(AddAction("Pause", {Pause(c.value, c.unit), Set(after, 1)}));
    // The first pass only begins the pause: the action stays at part 0 and the duration counts
    // from this clock value.
    ProcessActions();
    EXPECT_TRUE(action->GetBool(kFieldActiveActionPaused));
    EXPECT_EQ(PartIndex(action), 0);

    clock.Advance(c.milliseconds);
    ProcessActions();
    EXPECT_EQ(ValueOf(after), 0) << "exactly the duration is not yet more";
    EXPECT_TRUE(action->GetBool(kFieldActiveActionPaused));

    clock.Advance(1);
    ProcessActions();
    EXPECT_EQ(ValueOf(after), 1);
    EXPECT_FALSE(action->GetBool(kFieldActiveActionPaused));
    EXPECT_TRUE(action->IsFinished());
}

// The last case shows that even a pause of 0 holds the action until the clock has moved by 1 ms.
// Two minutes are 2 * 60000 = 120000 ms.
INSTANTIATE_TEST_SUITE_P(Units, PauseTest,
    ::testing::Values(TPauseCase {250, 0, 250}, TPauseCase {250, 7, 250}, TPauseCase {1, 1, 1000},
        TPauseCase {3, 1, 3000}, TPauseCase {2, 2, 120000}, TPauseCase {0, 0, 0}));

TEST_F(InterpreterTest, PauseDurationFromALinkedValue)
{
    TQuistralenObject duration = AddValue("duration", 2);
    TQuistralenObject after = AddValue("after");
    // The linked value 2 replaces the literal 999, so with unit 1 the pause lasts 2000 ms. If the
    // literal counted, the part after it would not yet have run at 2001 ms.
    StartAction(AddAction("Pause", {{eActionPartPause, 999, 1, 0, duration}, Set(after, 1)}));
    ProcessActions();
    clock.Advance(2000);
    ProcessActions();
    EXPECT_EQ(ValueOf(after), 0);
    clock.Advance(1);
    ProcessActions();
    EXPECT_EQ(ValueOf(after), 1);
}

TEST_F(InterpreterTest, LongPauseInMinutesDoesNotOverflow)
{
    TQuistralenObject after = AddValue("after");
    THAction* action = StartAction(AddAction("Pause", {Pause(40000, 2), Set(after, 1)}));
    ProcessActions();
    // 40000 minutes are 2400000000 ms, more than a signed 32-bit integer holds. Wrapped, that
    // would be -1894967296 and the pause would be over at once; halfway through, the action must
    // still wait.
    clock.Advance(int64_t(40000) * 60000 / 2);
    ProcessActions();
    EXPECT_EQ(ValueOf(after), 0);
    EXPECT_FALSE(action->IsFinished());
}

// A waiting part as the later code modules write them: it starts its work once, keeps
// the action at the part while the work goes on, and clears the started flag after.
int g_WorkStarts = 0;
// Passes that the work still has to wait. Shared by the tests of this fixture, so each sets it
// before its run.
int g_WorkFramesLeft = 0;

void WaitingWork(TActionPass& pass, const TTActionPart&)
{
    TGAction& action = pass.action;
    // Leaves before touching the started flag or the counters, so a part that is passed over
    // starts no work.
    if (pass.skip)
        return;
    if (!action.GetBool(kFieldActiveActionPartStarted)) {
        ++g_WorkStarts;
        action.SetBool(kFieldActiveActionPartStarted, true, eChangeIfDifferent);
    }
    // The test comes before the decrement: starting from 3, three passes wait, and the fourth sees
    // 0, finishes the work and leaves -1.
    if (g_WorkFramesLeft-- > 0) {
        pass.wait = true;
        return;
    }
    // The flag belongs to the action, not to the part. Left set, it would make a later waiting
    // part believe that its work had already started.
    action.SetBool(kFieldActiveActionPartStarted, false, eChangeIfDifferent);
}

class WaitingPartTest : public InterpreterTest {
protected:
    WaitingPartTest() { SetActionPartFunction(kCode, WaitingWork); }
    // The player's own function for the code comes back for the tests after this one.
    ~WaitingPartTest() override { SetActionPartFunction(kCode, m_Previous); }
    static constexpr int kCode = 125;
    // The comma runs InitActionInterpreter before the lookup. Member initialisers run before the
    // constructor body, so the earlier function is saved before WaitingWork takes its place.
    TActionPartFunction m_Previous = (InitActionInterpreter(), GetActionPartFunction(kCode));
};

TEST_F(WaitingPartTest, AWaitingPartStartsOnceAndRunsAgainEachFrame)
{
    g_WorkStarts = 0;
    g_WorkFramesLeft = 3;
    TQuistralenObject after = AddValue("after");
    THAction* action = StartAction(AddAction("Wait", {{kCode}, Set(after, 1)}));
    for (int frame = 0; frame < 3; ++frame) {
        ProcessActions();
        EXPECT_EQ(PartIndex(action), 0);
        EXPECT_TRUE(action->GetBool(kFieldActiveActionPartStarted));
        EXPECT_EQ(ValueOf(after), 0);
    }
    // The fourth pass finds no frames left, ends the work and goes straight on to the Set part in
    // the same pass.
    ProcessActions();
    EXPECT_EQ(g_WorkStarts, 1);
    EXPECT_FALSE(action->GetBool(kFieldActiveActionPartStarted));
    EXPECT_EQ(ValueOf(after), 1);
    EXPECT_TRUE(action->IsFinished());
}

TEST_F(WaitingPartTest, APartPassedOverBySkippingLeavesNoStartedFlag)
{
    g_WorkStarts = 0;
    g_WorkFramesLeft = 1;
    TQuistralenObject after = AddValue("after");
    // Index 1 waits inside the cutscene and index 3 waits after it, both with the same function,
    // so a flag left over from the first would show in the second.
    THAction* action = StartAction(AddAction("Skipped wait", {CutsceneBegin(), {kCode}, CutsceneEnd(), {kCode},
        Set(after, 1)}));
    ProcessActions();
    EXPECT_TRUE(action->GetBool(kFieldActiveActionPartStarted));
    SkipCutscene();
    // Skipping resumes behind the CutsceneEnd at index 2.
    EXPECT_EQ(PartIndex(action), 3);
    EXPECT_FALSE(action->GetBool(kFieldActiveActionPartStarted));
    // The first part used up its one frame; a new one makes the second part wait for a pass of its
    // own before the value is set.
    g_WorkFramesLeft = 1;
    ProcessActions();
    EXPECT_EQ(g_WorkStarts, 2) << "the second waiting part started its own work";
    ProcessActions();
    EXPECT_EQ(ValueOf(after), 1);
}

TEST_F(InterpreterTest, StopThisActionEndsThePassAtOnce)
{
    SetTraceFlags(kTraceActions);
    TLogCapture log;
    TQuistralenObject a = AddValue("a");
    THAction* action = RunOnce({Add(a, 1), {eActionPartStopAction}, Add(a, 10)});
    EXPECT_EQ(ValueOf(a), 1);
    EXPECT_TRUE(action->IsFinished());
    // The index stays at the stopping part, so the action neither ran on nor reached the end of
    // its list.
    EXPECT_EQ(PartIndex(action), 1);
    EXPECT_TRUE(log.Contains("Current action stopped: \"Run\""));
}

TEST_F(InterpreterTest, QuitRequestsTheEndAndLeavesWithoutEndHandling)
{
    TQuistralenObject a = AddValue("a");
    THAction* action = RunOnce({CutsceneBegin(), {eActionPartQuit}, Add(a, 1)});
    EXPECT_TRUE(host.quitRequested);
    EXPECT_EQ(ValueOf(a), 0);
    // Quitting differs from stopping: the action no longer executes, yet it does not count as
    // finished, and its index stays at the quit part.
    EXPECT_FALSE(action->IsFinished());
    EXPECT_FALSE(action->IsExecuting());
    EXPECT_EQ(PartIndex(action), 1);
    EXPECT_TRUE(game.GetGameObject().GetBool(kFieldGameCutscene)) << "the cutscene is not ended";
}

TEST_F(InterpreterTest, CutsceneBracketsSetTheFlagsAndTheLink)
{
    TQuistralenObject root = game.GetGameObject();
    THAction* action = StartAction(AddAction("Scene", {CutsceneBegin(), Pause(10), CutsceneEnd()}));
    ProcessActions();
    EXPECT_TRUE(root.GetBool(kFieldGameCutscene));
    EXPECT_TRUE(root.GetBool(kFieldGameInterfacesHidden));
    // The link names the active object of the running action, not the data object it was started
    // from.
    EXPECT_EQ(root.GetLink(kFieldGameCutsceneAction), *action);
    // A pause of 10 ms ends only when more than 10 ms have passed, hence 11.
    clock.Advance(11);
    ProcessActions();
    EXPECT_FALSE(root.GetBool(kFieldGameCutscene));
    EXPECT_FALSE(root.GetBool(kFieldGameInterfacesHidden));
    EXPECT_TRUE(root.GetLink(kFieldGameCutsceneAction).IsInvalid());
}

TEST_F(InterpreterTest, ACutsceneEndWithoutBeginClearsTheFlagsAnyway)
{
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject other = AddAction("Other");
    root.SetBool(kFieldGameCutscene, true, eChangeAndNotify);
    root.SetBool(kFieldGameInterfacesHidden, true, eChangeAndNotify);
    // The link names an action that is not running, so the end part must clear the state without
    // asking whose cutscene it is.
    root.SetLink(kFieldGameCutsceneAction, other, false);
    RunOnce({CutsceneEnd()});
    EXPECT_FALSE(root.GetBool(kFieldGameCutscene));
    EXPECT_FALSE(root.GetBool(kFieldGameInterfacesHidden));
    EXPECT_TRUE(root.GetLink(kFieldGameCutsceneAction).IsInvalid());
}

TEST_F(InterpreterTest, AnUnendedCutsceneIsEndedWithAMessage)
{
    // The message is logged with and without tracing, but counts as a warning only with it. Each
    // round has its own capture, so the count starts again from 0.
    for (bool trace : {false, true}) {
        SetTraceFlags(trace ? kTraceActions : 0);
        TLogCapture log;
        TQuistralenObject root = game.GetGameObject();
        TQuistralenObject data = AddAction("Forgetful", {CutsceneBegin()});
        StartAction(data);
        Frame();
        EXPECT_FALSE(root.GetBool(kFieldGameCutscene));
        EXPECT_FALSE(root.GetBool(kFieldGameInterfacesHidden));
        EXPECT_TRUE(root.GetLink(kFieldGameCutsceneAction).IsInvalid());
        std::string line = "A cutscene was started in action \"" + data.GetQualifiedName(3) +
            "\" (data id: " + std::to_string(data.GetKey().objectId) + ") but was not terminated";
        EXPECT_TRUE(log.Contains(line));
        EXPECT_EQ(log.Count(eLogWarning), trace ? 1 : 0);
    }
}

TEST_F(InterpreterTest, CutsceneFlagCodesSetOneFlagEach)
{
    TQuistralenObject root = game.GetGameObject();
    RunOnce({{eActionPartSetCutsceneFlag, 1}, {eActionPartSetInterfacesHiddenFlag, 0}});
    EXPECT_TRUE(root.GetBool(kFieldGameCutscene));
    EXPECT_FALSE(root.GetBool(kFieldGameInterfacesHidden));
    // The value 2 clears the cutscene flag that the first run set, so a test for any nonzero value
    // would not do: of the values tried here, only 1 turns a flag on.
    RunOnce({{eActionPartSetCutsceneFlag, 2}, {eActionPartSetInterfacesHiddenFlag, 1}});
    EXPECT_FALSE(root.GetBool(kFieldGameCutscene));
    EXPECT_TRUE(root.GetBool(kFieldGameInterfacesHidden));
}

TEST_F(InterpreterTest, StartAndStopOtherActions)
{
    TQuistralenObject a = AddValue("a");
    TQuistralenObject worker = AddAction("Worker", {Add(a, 1), Pause(100), Add(a, 10)});
    TQuistralenObject starter = AddAction("Starter", {Start(worker), Start(worker)});
    StartAction(starter);
    ProcessActions();
    // The two are the worker and the starter, which has finished but is counted until
    // RemoveFinishedActions. A second worker would make three.
    EXPECT_EQ(GetRunningActionCount(), 2u) << "the second start finds the running one";
    EXPECT_EQ(ValueOf(a), 1) << "the started action runs in the same walk";
    RemoveFinishedActions();

    StartAction(AddAction("Stopper", {Stop(worker)}));
    Frame();
    EXPECT_EQ(GetRunningActionCount(), 0u);
    // The worker was stopped in its pause, so its last part, adding 10, never ran.
    EXPECT_EQ(ValueOf(a), 1);
}

TEST_F(InterpreterTest, AnActionWhoseStateWasDeletedFinishes)
{
    TQuistralenObject a = AddValue("a");
    THAction* action = StartAction(AddAction("Lost", {Add(a, 1), Pause(10), Add(a, 1)}));
    ProcessActions();
    // Removes only the active object in the project; the THAction stays and has to notice the loss
    // in the next pass. The clock does not move, so the end of the pause cannot be what finishes
    // it.
    TQuistralenObject(*action).Remove();
    ProcessActions();
    EXPECT_TRUE(action->IsFinished());
    EXPECT_EQ(ValueOf(a), 1);
}

} // namespace
