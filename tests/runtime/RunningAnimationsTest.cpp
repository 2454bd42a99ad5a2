/*
 * Tests the list of running animations on a small game kept in memory: starting, sharing, ending,
 * preloading, saving and listing them. The fixture puts a manual clock, a recording script host
 * and a recording action host in place, so time moves when a test advances it, and handler calls
 * and sounds can be read back as strings. A test builds an animation's data object, starts it,
 * runs passes of 100 ms and then compares the active object's fields, the owners' notes and the
 * number of listed animations. The list, the handler names and the trace flags live outside the
 * fixture, which therefore clears them in its destructor.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "runtime/ActionHost.h"
#include "runtime/AnimationOwner.h"
#include "runtime/RunningActions.h"
#include "runtime/RunningAnimations.h"
#include "script/ScriptHost.h"
#include "ActionTestGame.h"
#include "../data/GameTestUtil.h"

namespace {

// Notes the animations that are taken from it. The pointers in removed serve for comparing with a
// known address; the animation behind one may be deleted by the time a test looks, so they must
// not be followed.
class TTestOwner : public TAnimationOwner {
public:
    // Without a key the owner is known by its name alone, which the console listing prints as
    // "Owner: Cursor" with no id and table.
    explicit TTestOwner(std::string name, TObjectKey key = {}) : m_Name(std::move(name)), m_Key(key) {}
    void RemoveAnimation(TGAnimation* animation) override { removed.push_back(animation); }
    std::string GetOwnerName() const override { return m_Name; }
    TObjectKey GetOwnerKey() const override { return m_Key; }
    std::vector<TGAnimation*> removed;

private:
    std::string m_Name;
    TObjectKey m_Key;
};

// Records handler calls and runs a test's reaction inside them.
class TRecordingScriptHost : public TScriptHost {
public:
    void Init(TQuistralen* game, const std::string& dataFolder) override {}
    void Shutdown() override {}
    void RunString(const std::string& text) override {}
    void CallEventHandler(const std::string& name, const TQuistralenObject* object) override
    {
        // Keeps the handler's name and the object's name as one string, such as "onStopped Lid",
        // with "-" for no object. The call is noted before the reaction runs, so calls made from
        // inside the reaction follow it in the list.
        calls.push_back(name + " " + (object ? object->GetName() : std::string("-")));
        if (reaction)
            reaction(name);
    }
    void CallMouseEventHandler(const std::string& name, int event, const TPoint& position) override {}
    std::string CallStringHook(const std::string& name, const TPoint& position) override { return {}; }
    std::vector<std::string> calls;
    // May be empty. It runs in the middle of the event, while the animations are being processed,
    // and what it hides can bring about further handler calls before it has returned.
    std::function<void(const std::string&)> reaction;
};

// A shown scene and a hidden one, each with an object; animations of three frames
// (100 ms each) hang below the objects.
class RunningAnimationsTest : public ::testing::Test {
protected:
    RunningAnimationsTest() : m_ScopedClock(m_Clock), m_ScopedScripts(m_Scripts)
    {
        TQuistralenObject game = m_Game.GetGameObject();
        m_Host.game = game;
        // The action host is a plain pointer held outside the fixture, so the destructor has to
        // take it back before m_Host goes.
        SetActionHost(&m_Host);
        m_Shown = m_Game.CreateObject(eTableScenes, game, kFieldGameScenes);
        m_Hidden = m_Game.CreateObject(eTableScenes, game, kFieldGameScenes);
        // This link makes m_Shown the shown scene; m_Hidden is a scene like it without the link,
        // which the sound test needs.
        game.SetLink(kFieldGameShownScene, m_Shown, false);
        m_Object = m_Game.CreateObject(eTableObjects, m_Shown, kFieldSceneObjects);
        m_Object.SetName("Chest");
        m_HiddenObject = m_Game.CreateObject(eTableObjects, m_Hidden, kFieldSceneObjects);
    }
    ~RunningAnimationsTest() override
    {
        // The body of the destructor runs before any member is destroyed, so the animations and
        // actions go while the owners, the script host and the game they refer to still exist.
        // What follows resets state that would otherwise carry over into the next test.
        DeleteAllAnimations();
        DeleteAllActions();
        SetAnimationStartedHandler("");
        SetAnimationStoppedHandler("");
        SetTraceFlags(0);
        SetActionHost(nullptr);
    }

    // With loops 1 the animation ends at 300 ms, when its third frame has had its 100 ms. With
    // loops 0 it goes on beyond that until something hides it.
    TQuistralenObject MakeAnimation(const std::string& name, int loops, const TQuistralenObject& object)
    {
        TQuistralenObject animation = m_Game.CreateObject(eTableAnimations, object, kFieldObjectAnimations);
        animation.SetName(name);
        animation.SetInt(kFieldAnimationLoops, loops, eChangeAndNotify);
        animation.SetInt(kFieldAnimationPause, 100, eChangeAndNotify);
        // Three sprites without a file are enough to step through frames; they take no graphics
        // memory, which the listing test expects as 0 bytes.
        TSpriteList frames(3);
        animation.SetSpriteList(kFieldAnimationFrames, frames, eChangeAndNotify);
        return animation;
    }
    TQuistralenObject MakeAnimation(const std::string& name, int loops) { return MakeAnimation(name, loops, m_Object); }

    // Owners outlive the animations the fixture deletes at its end, as managed objects
    // outlive nothing they show.
    TTestOwner& Owner(const std::string& name, TObjectKey key = {}) { return m_Owners.emplace_back(name, key); }

    // Runs frames 100 ms apart.
    void Frames(int count)
    {
        // The clock moves before each pass, so after Frames(2) an animation just started shows
        // frame index 2. One advance of 200 ms and a single pass would not do the same: a pass
        // moves an animation on by one frame, however late it comes, as the menu test shows with
        // 5000 ms.
        for (int i = 0; i < count; ++i) {
            m_Clock.Advance(100);
            ProcessAnimations();
        }
    }

    // The order of these members matters: the clock and the script host are built before the
    // scoped objects that put them in place, and destroyed after them.
    TManualClock m_Clock;
    TScopedClock m_ScopedClock;
    TRecordingScriptHost m_Scripts;
    TScopedScriptHost m_ScopedScripts;
    TRecordingActionHost m_Host;
    TQuistralenGame m_Game;
    // A deque keeps references to its elements valid when more are added at the end. Tests hold
    // the results of several Owner() calls at once, which a growing vector would leave dangling.
    std::deque<TTestOwner> m_Owners;
    TQuistralenObject m_Shown, m_Hidden, m_Object, m_HiddenObject;
};

TEST_F(RunningAnimationsTest, OwnersShareAnAnimationUntilTheLastHidesIt)
{
    TQuistralenObject data = MakeAnimation("Gull", 0);
    TTestOwner& first = Owner("first");
    TTestOwner& second = Owner("second");
    TGAnimation* running = StartAnimation(data, &first, false, 100);
    ASSERT_NE(running, nullptr);
    // A second start of the same data gives back the animation already running and adds the new
    // owner to it: one list entry with two owners.
    EXPECT_EQ(StartAnimation(data, &second, false, 100), running);
    EXPECT_EQ(StartAnimation(data, &second, false, 100), running); // not added twice
    EXPECT_EQ(running->GetOwners().size(), 2u);
    EXPECT_EQ(GetRunningAnimationCount(), 1);

    // Takes just this owner off; the animation runs on for the other. The owner asked for it
    // itself, so it gets no RemoveAnimation call, and removed stays empty.
    HideAnimationOfOwner(running, &first);
    EXPECT_TRUE(IsAnimationActive(data));
    EXPECT_TRUE(first.removed.empty());
    HideAnimationOfOwner(running, &second);
    EXPECT_FALSE(IsAnimationActive(data));
    EXPECT_EQ(GetRunningAnimationCount(), 0);
    EXPECT_EQ(FindRunningAnimation(data), nullptr);
    // The active object left the project with the animation.
    TQuistralenObjectList actives;
    m_Game.GetObjects(eTableActiveAnimations, actives, false);
    EXPECT_TRUE(actives.empty());
}

TEST_F(RunningAnimationsTest, StartingChoosesTheFirstFrameAtOnceAndRefusesEmptyAnimations)
{
    TQuistralenObject data = MakeAnimation("Gull", 0);
    // An animation may run without an owner.
    TGAnimation* running = StartAnimation(data, nullptr, false, 100);
    ASSERT_NE(running, nullptr);
    // The frame and its picture are there as soon as StartAnimation returns, before the first pass
    // of ProcessAnimations.
    EXPECT_EQ(running->GetInt(kFieldActiveAnimationFrame), 0);
    EXPECT_NE(running->GetCurrentPicture(), nullptr);
    // Both lookups take the name or id of the data object but return the active object, which has
    // a key of its own.
    EXPECT_EQ(FindRunningAnimationByName("Gull").GetKey(), TQuistralenObject(*running).GetKey());
    EXPECT_EQ(FindRunningAnimationById(data.GetKey().objectId).GetKey(), TQuistralenObject(*running).GetKey());

    EXPECT_EQ(StartAnimation(TQuistralenObject(), nullptr, false, 100), nullptr);
    TQuistralenObject frameless = MakeAnimation("Empty", 0);
    frameless.SetSpriteList(kFieldAnimationFrames, {}, eChangeAndNotify);
    // The refusal is reported as a trace, so the flag is set before the start that has to fail.
    SetTraceFlags(kTraceAnimations);
    TLogCapture log;
    EXPECT_EQ(StartAnimation(frameless, nullptr, false, 100), nullptr);
    EXPECT_TRUE(log.Contains("Animation has no frames: \"Empty\""));
}

TEST_F(RunningAnimationsTest, EndedAnimationsRunTheirEndActionAndLeaveTheList)
{
    TQuistralenObject data = MakeAnimation("Lid", 1);
    TQuistralenObject endAction = m_Game.CreateObject(eTableActions, m_Shown, kFieldSceneActions);
    endAction.SetName("Show gold");
    data.SetLink(kFieldAnimationEndAction, endAction, false);
    SetAnimationStoppedHandler("onStopped");
    TTestOwner& owner = Owner("lid owner");
    TGAnimation* running = StartAnimation(data, &owner, false, 100);
    // A handler sees the animation ended in this frame: starting it again gives null.
    TGAnimation* restarted = running;
    // The variable restarted begins as the running animation and not as null, so the null found
    // later proves that the reaction ran and that its start was refused.
    m_Scripts.reaction = [&](const std::string&) { restarted = StartAnimation(data, nullptr, false, 100); };
    // At 200 ms the third frame has just come up and still has its own 100 ms to show, so the
    // animation is active; the next pass ends it.
    Frames(2);
    EXPECT_TRUE(IsAnimationActive(data));
    Frames(1);
    EXPECT_EQ(restarted, nullptr);
    EXPECT_EQ(m_Scripts.calls, (std::vector<std::string>{"onStopped Lid"}));
    EXPECT_EQ(GetRunningAnimationCount(), 0);
    // An end that no owner asked for is told to the owner, unlike hiding through
    // HideAnimationOfOwner.
    EXPECT_EQ(owner.removed, (std::vector<TGAnimation*>{running}));
    // The end action is put among the running actions. The test processes no actions, so it can
    // still be found there.
    EXPECT_TRUE(FindRunningActionByName("Show gold").IsValid());
}

TEST_F(RunningAnimationsTest, RemovalsFromHandlersDuringTheWalkAreSafe)
{
    // The stopped handler of the first animation hides itself again, the second and the
    // third; the list is walked while they go. Under the address sanitizer any use of a
    // deleted animation fails.
    TQuistralenObject first = MakeAnimation("First", 1);
    // The second and third loop without end, so if they are gone after three passes the handler
    // removed them.
    TQuistralenObject second = MakeAnimation("Second", 0);
    TQuistralenObject third = MakeAnimation("Third", 0);
    TTestOwner& owner = Owner("owner");
    StartAnimation(first, &owner, false, 100);
    TGAnimation* secondRunning = StartAnimation(second, &owner, false, 100);
    StartAnimation(third, &owner, false, 100);
    SetAnimationStoppedHandler("onStopped");
    int reactions = 0;
    // The counter goes up before it is tested: nested calls are counted too, but the first alone
    // removes anything. Without the test the handler would call itself through its own removals.
    m_Scripts.reaction = [&](const std::string&) {
        if (++reactions > 1)
            return; // the handler runs again for each hidden animation
        HideAnimation(first);
        RemoveAnimation(secondRunning);
        RemoveAnimation(secondRunning); // a second removal does nothing
        HideAnimation(third);
    };
    // The single loop of the first ends in the third pass, so the reaction runs while that pass is
    // still walking the list.
    Frames(3);
    EXPECT_EQ(GetRunningAnimationCount(), 0);
    // The end of the first, then its hiding (it ended but was still listed), the
    // second and the third.
    EXPECT_EQ(reactions, 4);
    // One note for each animation, although the first both ended and was hidden, and the second
    // was removed twice.
    EXPECT_EQ(owner.removed.size(), 3u);
    // One more pass, to show that the emptied list holds nothing of what was removed.
    Frames(1);
}

TEST_F(RunningAnimationsTest, PreloadedAnimationsStayListedUntilUnloaded)
{
    TQuistralenObject data = MakeAnimation("Door", 0);
    // Preloading puts the animation in the list without showing it: it can be found, but it is not
    // active.
    PreloadAnimation(data);
    TGAnimation* preloaded = FindRunningAnimation(data);
    ASSERT_NE(preloaded, nullptr);
    EXPECT_FALSE(IsAnimationActive(data));
    TTestOwner& owner = Owner("door");
    // The start takes up the preloaded entry instead of adding a second one for the same data.
    EXPECT_EQ(StartAnimation(data, &owner, false, 100), preloaded);
    EXPECT_TRUE(IsAnimationActive(data));
    // Hiding tells the owner and ends the display, but the entry stays. An animation that is not
    // preloaded would leave the list here, as in the first test.
    HideAnimation(data);
    EXPECT_FALSE(IsAnimationActive(data));
    EXPECT_EQ(owner.removed, (std::vector<TGAnimation*>{preloaded}));
    Frames(2);
    EXPECT_EQ(FindRunningAnimation(data), preloaded);
    // Setting the active field shows it again from its first frame.
    preloaded->SetBool(kFieldActiveAnimationActive, true, eChangeAndNotify);
    EXPECT_EQ(preloaded->GetInt(kFieldActiveAnimationFrame), 0);
    // Unloading drops the entry even though the line above the last check has just made it active
    // again.
    UnloadAnimation(data);
    EXPECT_EQ(FindRunningAnimation(data), nullptr);
    EXPECT_EQ(GetRunningAnimationCount(), 0);
}

TEST_F(RunningAnimationsTest, FrameRangeFieldsAreClampedToTheFrames)
{
    // The first and last frame count from 1, unlike the current frame, which counts from 0. With
    // three frames the range is 1 to 3, so -5 becomes 1 and 9 becomes 3.
    TGAnimation* running = StartAnimation(MakeAnimation("Gull", 0), nullptr, false, 100);
    struct Case {
        int field, value, expected;
    };
    const Case cases[] = {
        {kFieldActiveAnimationFirstFrame, 0, 1},
        {kFieldActiveAnimationFirstFrame, -5, 1},
        {kFieldActiveAnimationFirstFrame, 2, 2},
        {kFieldActiveAnimationFirstFrame, 9, 3},
        {kFieldActiveAnimationLastFrame, 7, 3},
        {kFieldActiveAnimationLastFrame, 0, 1},
        {kFieldActiveAnimationLastFrame, 3, 3},
    };
    // One animation goes through all cases, so each starts from what the previous one left. The
    // first frame stands at 3 when the last is set to 0 and becomes 1: the last frame is held to
    // the number of frames, not to the first.
    for (const Case& c : cases) {
        running->SetInt(c.field, c.value, eChangeAndNotify);
        EXPECT_EQ(running->GetInt(c.field), c.expected) << c.field << " " << c.value;
    }
}

TEST_F(RunningAnimationsTest, FrameSoundsPlayForTheShownSceneAndFrameActionsAreNamed)
{
    // The index counts from 0, so index 2 is the third frame. Volume and balance are set to uneven
    // values to be recognised in the PlaySound call.
    auto addFrame = [&](const TQuistralenObject& animation, int index, const std::string& sound) {
        TQuistralenObject frame = m_Game.CreateObject(eTableAnimationFrames, animation, kFieldAnimationFrameObjects);
        frame.SetInt(kFieldAnimationFrameFrame, index, eChangeAndNotify);
        frame.SetPath(kFieldAnimationFrameSound, TFileName(sound), eChangeAndNotify);
        frame.SetInt(kFieldAnimationFrameVolume, 80, eChangeAndNotify);
        frame.SetInt(kFieldAnimationFrameBalance, -20, eChangeAndNotify);
        return frame;
    };
    TQuistralenObject door = MakeAnimation("Door", 0);
    TQuistralenObject creak = addFrame(door, 2, "sounds/creak.wav");
    TQuistralenObject action = m_Game.CreateObject(eTableActions, m_Shown, kFieldSceneActions);
    creak.SetLink(kFieldAnimationFrameAction, action, false);
    // This animation's object is in the scene that is not shown. Its sound sits on frame 0, which
    // comes up at once, so silence cannot be for lack of time.
    TQuistralenObject far = MakeAnimation("Far", 0, m_HiddenObject);
    addFrame(far, 0, "sounds/far.wav");

    StartAnimation(door, nullptr, false, 100);
    StartAnimation(far, nullptr, false, 100);
    // Two steps bring the door from frame 0 to frame 2, where its sound and its action are.
    Frames(2);
    std::vector<std::string> sounds;
    for (const std::string& call : m_Host.calls) {
        // A search that may start at position 0 alone is a test for the beginning of the string;
        // other calls to the host are passed over.
        if (call.rfind("PlaySound", 0) == 0)
            sounds.push_back(call);
    }
    EXPECT_EQ(sounds, (std::vector<std::string>{"PlaySound sounds/creak.wav 80 -20 0 1 1"}));
    // The test gave the action no name. It gets one from its animation and the frame's number,
    // here counted from 1: index 2 is "Frame #3".
    EXPECT_EQ(action.GetName(), "Door: Frame #3");
    EXPECT_TRUE(FindRunningActionByName("Door: Frame #3").IsValid());
}

TEST_F(RunningAnimationsTest, MenusStopSceneAnimationsWithoutLosingTime)
{
    TQuistralenObject menu = m_Game.CreateObject(eTableScenes, m_Game.GetGameObject(), kFieldGameScenes);
    menu.SetBool(kFieldSceneIsMenu, true, eChangeAndNotify);
    TQuistralenObject menuObject = m_Game.CreateObject(eTableObjects, menu, kFieldSceneObjects);
    TGAnimation* scene = StartAnimation(MakeAnimation("Gull", 0), nullptr, false, 100);
    TGAnimation* inMenu = StartAnimation(MakeAnimation("Menu", 0, menuObject), nullptr, false, 100);
    m_Clock.Advance(60);
    // No scene view takes part in this test, so the test itself restarts the menu stopwatch at the
    // moment the menu opens.
    GetMenuStopwatch().Restart();
    StopAnimationsForMenu();
    EXPECT_TRUE(scene->IsStopped());
    EXPECT_FALSE(inMenu->IsStopped());
    m_Clock.Advance(5000);
    // The menu's animation is 5060 ms old and still moves on by one frame. The scene's animation
    // is stopped and keeps frame 0.
    ProcessAnimations();
    EXPECT_EQ(scene->GetInt(kFieldActiveAnimationFrame), 0);
    EXPECT_EQ(inMenu->GetInt(kFieldActiveAnimationFrame), 1);
    ContinueAnimationsForScene();
    EXPECT_FALSE(scene->IsStopped());
    // 60 ms of the frame were shown before the menu: 40 more end it.
    m_Clock.Advance(39);
    ProcessAnimations();
    EXPECT_EQ(scene->GetInt(kFieldActiveAnimationFrame), 0);
    // At 60 + 39 = 99 ms frame 0 still shows; at exactly 100 ms the next one comes.
    m_Clock.Advance(1);
    ProcessAnimations();
    EXPECT_EQ(scene->GetInt(kFieldActiveAnimationFrame), 1);
}

TEST_F(RunningAnimationsTest, SavingKeepsOnlyPreloadedAndExplicitAnimations)
{
    TGAnimation* byScene = StartAnimation(MakeAnimation("Scene", 0), nullptr, false, 100);
    TGAnimation* byPart = StartAnimation(MakeAnimation("Part", 0), nullptr, false, 100);
    // Both animations were started in the same way, so this field alone makes the difference
    // between being kept and being left out.
    byPart->SetBool(kFieldActiveAnimationExplicit, true, eChangeQuietlyIfDifferent);
    TQuistralenObject preloadedData = MakeAnimation("Preloaded", 0);
    PreloadAnimation(preloadedData);
    m_Clock.Advance(70);
    PrepareRunningAnimationsForSave();
    EXPECT_TRUE(byScene->IsTransient());
    EXPECT_FALSE(byPart->IsTransient());
    // The preparation writes the time since the frame came up into this field: 70 ms with no pass
    // in between. Loading needs it to go on within the frame.
    EXPECT_EQ(byPart->GetInt(kFieldActiveAnimationInt497), 70);
    EXPECT_FALSE(FindRunningAnimation(preloadedData)->IsTransient());
}

TEST_F(RunningAnimationsTest, ASavegameRebuildsTheListWithFramesAndTime)
{
    TQuistralenObject data = MakeAnimation("Gull", 0);
    TGAnimation* running = StartAnimation(data, nullptr, false, 100);
    running->SetBool(kFieldActiveAnimationExplicit, true, eChangeQuietlyIfDifferent);
    StartAnimation(MakeAnimation("Scene", 0), nullptr, false, 100);
    // One pass and 30 ms more: the savegame is written with frame 1 shown for 30 of its 100 ms.
    Frames(1);
    m_Clock.Advance(30);
    PrepareRunningAnimationsForSave();
    const std::string savegame = WriteGame(m_Game, true);

    // The game runs on after the save, so that a frame 1 found after loading comes from the
    // savegame and not from what was in memory.
    Frames(4);
    ASSERT_TRUE(ReadGameSavegame(m_Game, savegame));
    // An active object without a data object has nothing to show. Loading has to report it, leave
    // it out and still load the others.
    TQuistralenObject orphan = m_Game.CreateSaveGameObject(eTableActiveAnimations, TQuistralenObject());
    orphan.SetName("Orphan");
    SetTraceFlags(kTraceAnimations);
    TLogCapture log;
    LoadAnimation();
    EXPECT_TRUE(log.Contains("Failed to load animation: \"Orphan\" (active id: " +
        std::to_string(orphan.GetKey().objectId) + "). Could not find original animation."));
    EXPECT_EQ(GetRunningAnimationCount(), 1) << "the scene's own animation was not saved";
    // The animation is looked up anew by its data, since the pointer from before the load belongs
    // to the list that was replaced.
    TGAnimation* loaded = FindRunningAnimation(data);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInt(kFieldActiveAnimationFrame), 1);
    EXPECT_NE(loaded->GetCurrentPicture(), nullptr);
    // 30 of the frame's 100 ms were shown before the save.
    m_Clock.Advance(69);
    ProcessAnimations();
    EXPECT_EQ(loaded->GetInt(kFieldActiveAnimationFrame), 1);
    m_Clock.Advance(1);
    ProcessAnimations();
    EXPECT_EQ(loaded->GetInt(kFieldActiveAnimationFrame), 2);
}

TEST_F(RunningAnimationsTest, ConsoleListings)
{
    std::vector<std::string> lines;
    PrintAnimations(lines, false);
    EXPECT_EQ(lines, (std::vector<std::string>{"No Animations Running"}));

    TQuistralenObject data = MakeAnimation("Gull", 3);
    // Two kinds of owner for the listing: one with a key, printed with its id and table, and one
    // without.
    TTestOwner& owner = Owner("Chest", m_Object.GetKey());
    TTestOwner& cursor = Owner("Cursor");
    TGAnimation* running = StartAnimation(data, &owner, false, 100);
    StartAnimation(data, &cursor, false, 100);
    // The listing counts from 1: after one step the frame index is 1, printed as 2/3, and the
    // first of three loops is 1/3.
    Frames(1);
    lines.clear();
    PrintAnimations(lines, false);
    const std::string ids = "(active id: " + std::to_string(TQuistralenObject(*running).GetKey().objectId) +
        ", data id: " + std::to_string(data.GetKey().objectId) + ")";
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Running Animations:",
                         "Animation \"Gull\" " + ids,
                         "Sprite-index: 2/3, loop: 1/3",
                         "Owner: Chest (id: " + std::to_string(m_Object.GetKey().objectId) + ", table: " +
                             m_Game.GetTablePluralName(eTableObjects, false) + ")",
                         "Owner: Cursor",
                         "active: true, stopped: false, preloaded: false",
                         "Animation size in graphics memory: 0 bytes",
                         "Animation type: object animation",
                         "",
                     }));
    lines.clear();
    // With true this animation is left out, yet the heading stays that of a list that is not
    // empty.
    PrintAnimations(lines, true);
    EXPECT_EQ(lines, (std::vector<std::string>{"Running Animations:"}));

    // The lookup goes from the scene to the object's name to the animation's name and returns the
    // data object. A miss at either name gives an invalid object.
    EXPECT_EQ(FindObjectAnimationByName(m_Shown, "Chest", "Gull").GetKey(), data.GetKey());
    EXPECT_TRUE(FindObjectAnimationByName(m_Shown, "Chest", "Nothing").IsInvalid());
    EXPECT_TRUE(FindObjectAnimationByName(m_Shown, "Nothing", "Gull").IsInvalid());
}

} // namespace

namespace {

// An owner that ends the process with status 3 when an animation leaves it once the
// process is ending.
bool g_Exiting = false;

class TExitWatchingOwner : public TAnimationOwner {
public:
    void RemoveAnimation(TGAnimation*) override
    {
        // The process is already inside exit() here, and calling that a second time is undefined;
        // _exit leaves at once with the status the test can tell from 0.
        if (g_Exiting)
            _exit(3);
    }
    std::string GetOwnerName() const override { return "watching"; }
    TObjectKey GetOwnerKey() const override { return {}; }
};

} // namespace

// A library may end the process with exit() in the middle of the game (Xlib does when
// its display goes): the running animations are left as they are, for tearing them
// down then would reach the game's data, whose tables other files' teardown frees.
TEST_F(RunningAnimationsTest, AnExitDuringTheGameTearsNoAnimationDown)
{
    TQuistralenObject data = MakeAnimation("Gull", 0);
    TExitWatchingOwner owner;
    ASSERT_NE(StartAnimation(data, &owner, false, 100), nullptr);
    Frames(2);
    // The block runs in a child process, so g_Exiting stays false in this one. Since std::exit
    // destroys static objects but not the test's locals, the owner is still alive in the child,
    // and a removal on the way out would turn status 0 into 3.
    EXPECT_EXIT(
        {
            g_Exiting = true;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The owner is a local and goes before the fixture deletes the animations, so it has to be
    // taken off the animation first.
    HideAnimationOfOwner(FindRunningAnimation(data), &owner);
}
