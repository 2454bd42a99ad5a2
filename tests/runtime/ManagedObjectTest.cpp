/*
 * Events are fed to managed objects built over a small game, and the results are read back from
 * recorders and the list of running actions. An event is first classified into a list of action
 * kinds, then matched against the object's actions, and the outcome flags tell whether something
 * started, was put off or should be commented on. Some tests call these two steps directly, while
 * others go through HandleEvent. The later tests cover borders, fades, the ownership of running
 * animations and the choice of the used item. Host, running actions and running animations outlive
 * a single object, so cases clear or restore them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/GameFields.h"
#include "data/QuistralenObjectList.h"
#include "platform/Log.h"
#include "runtime/CommandState.h"
#include "runtime/ManagedObject.h"
#include "runtime/RunningActions.h"
#include "runtime/RunningAnimations.h"
#include "runtime/SceneHost.h"
#include "runtime/SceneObject.h"
#include "ActionTestGame.h"

namespace {

// Records what a managed object tells the command state.
class TRecordingCommandState : public TCommandState {
public:
    // Stores the bare address. The object may be gone when a test looks at the list, so entries
    // may be compared but not dereferenced.
    void ForgetObject(const TManagedObject* object) override { forgotten.push_back(object); }
    void StorePendingCommand(int eventType) override { pending.push_back(eventType); }
    void ResetItemCommand(bool onlyItemCursor) override { ++itemResets; }
    std::vector<const TManagedObject*> forgotten;
    std::vector<int> pending;
    int itemResets = 0;
};

class TRecordingSceneHost : public TBasicSceneHost {
public:
    // The host only points to the command state and does not own it. With no state set it returns
    // null.
    TCommandState* GetCommandState() const override { return state; }
    TCommandState* state = nullptr;
};

// A managed object whose actions are its data object's (link list 172) and whose
// walk-free flag the test sets; a handler reaction runs inside PreEvent.
class TTestObject : public TManagedObject {
public:
    explicit TTestObject(const TQuistralenObject& data) : TManagedObject(data) {}
    void GetActions(TQuistralenObjectList& actions) const override { GetLinks(kFieldObjectActions, 0, actions); }
    void PreEvent(const TObjectEvent& event) override
    {
        // An empty std::function throws when called, so objects without a reaction must skip it.
        if (reaction)
            reaction();
    }
    // Records the name of the command being commented. The acting character receives this call, so
    // tests read the hero's list and not the clicked object's.
    void CommentCommand(const TQuistralenObject& command) override { comments.push_back(command.GetName()); }
    using TManagedObject::SetWalkFree;
    std::function<void()> reaction;
    std::vector<std::string> comments;
};

class ManagedObjectTest : public ActionTest {
protected:
    ManagedObjectTest()
    {
        sceneHost.state = &commandState;
        SetSceneHost(&sceneHost);
        root = game.GetGameObject();
        // The bar must exist before the buttons, because AddButton places them in it.
        bar = game.CreateObject(eTableInterfaces, root, kFieldGameInterfaces);
        walk = AddButton("Walk", 3);
        look = AddButton("Look", 3);
        use = AddButton("Use", 3);
        group = AddButton("Senses", 5);
        // The group holds Look but neither Walk nor Use. The command group row of the matching
        // test relies on this membership.
        group.SetLink(kFieldButtonCommandGroup, look, false);
        // Makes Walk the standard command: the classification test expects no comment for it, and
        // the reset test expects the bar to return to it.
        bar.SetLink(kFieldInterfaceDefaultCommand, walk, false);
        chest = AddSceneObject("Chest");
        key = AddSceneObject("Key");
        heroData = game.CreateObject(eTableCharacters, root, kFieldGameCharacters);
        heroData.SetName("Hero");
    }
    // The host is a member of this fixture and is destroyed after this body, so it must be
    // unregistered here.
    ~ManagedObjectTest() override { SetSceneHost(nullptr); }

    TQuistralenObject AddButton(const std::string& name, int type) { return AddInterfaceButton(bar, name, type); }
    // An action of an object: its execution type, expected object (empty, any or one)
    // and command.
    TQuistralenObject AddObjectAction(const TQuistralenObject& owner, const std::string& name, int type,
        const TQuistralenObject& object, const TQuistralenObject& command)
    {
        TQuistralenObject action = game.CreateObject(eTableActions, owner, kFieldObjectActions);
        action.SetName(name);
        action.SetInt(kFieldActionExecutionType, type, eChangeAndNotify);
        // The any object is asked for first so that it is stored as an any link and not as a link
        // to one object. An empty object leaves the field without a link.
        if (object.IsAny())
            action.SetLinkAny(kFieldActionItem, false);
        else if (object.IsValid())
            action.SetLink(kFieldActionItem, object, false);
        if (command.IsValid())
            action.SetLink(kFieldActionCommand, command, false);
        return action;
    }
    // Reads one list shared by the actions of different objects, in running order. Loops therefore
    // call DeleteAllActions after each case, or names from an earlier case would show up in the
    // next.
    std::vector<std::string> StartedActions() const
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < GetRunningActionCount(); ++i)
            names.push_back(GetRunningAction(i)->GetDataObject().GetName());
        return names;
    }

    TRecordingCommandState commandState;
    TRecordingSceneHost sceneHost;
    TQuistralenObject root, bar, walk, look, use, group, chest, key, heroData;
};

// One event with the expected result of ClassifyEvent. The fields from type to atObject are input,
// the rest is expected output.
struct ClassifyCase {
    const char* name;
    int type;
    bool used;
    bool itemFlag;
    bool menu;
    bool atObject;
    // Compared as a vector, so the order of the kinds counts as well as their values.
    std::vector<int> kinds;
    bool comment;
    bool dropped;
    bool enterOrLeave;
};

TEST_F(ManagedObjectTest, EventsAreClassifiedByTypeUsedObjectItemFlagAndMenu)
{
    // A left click gives 7, 10, 18 without a used object, 7, 11, 21, 19, 22 with one, and 7, 3,
    // 25, 20, 26 when the item flag is set too. A menu cuts each list down: the left click keeps
    // 7, the right click loses 0 and keeps 16. The menu row also has the item flag set and is at
    // the object, yet neither dropped nor comment is expected.
    const ClassifyCase cases[] = {
        {"left click", 1, false, false, false, true, {7, 10, 18}, true, false, false},
        {"left click away", 1, false, false, false, false, {7, 10, 18}, false, false, false},
        {"drop", 1, true, true, false, true, {7, 3, 25, 20, 26}, true, true, false},
        {"combine", 1, true, false, false, true, {7, 11, 21, 19, 22}, true, false, false},
        {"left click in a menu", 1, true, true, true, true, {7}, false, false, false},
        {"right click", 2, false, false, false, true, {0, 16}, false, false, false},
        {"right click in a menu", 2, false, false, true, true, {16}, false, false, false},
        {"double click", 3, false, false, false, true, {12, 13}, false, false, false},
        {"double click in a menu", 3, false, false, true, true, {13}, false, false, false},
        {"long press", 4, false, false, false, true, {14, 15}, false, false, false},
        {"long press in a menu", 4, false, false, true, true, {15}, false, false, false},
        {"enter", 5, false, false, true, true, {1}, false, false, true},
        {"leave", 6, false, false, false, true, {2}, false, false, true},
        {"unknown", 9, false, false, false, true, {}, false, false, false},
    };
    for (const ClassifyCase& c : cases) {
        TObjectEvent event(c.type, look, c.used ? key : TQuistralenObject(), c.itemFlag, nullptr);
        // A fresh outcome for each case keeps flags from carrying over. atObject is set by the
        // caller beforehand; the other flags checked below are filled in by ClassifyEvent.
        TEventOutcome outcome;
        outcome.atObject = c.atObject;
        EXPECT_EQ(ClassifyEvent(event, c.menu, outcome), c.kinds) << c.name;
        EXPECT_EQ(outcome.comment, c.comment) << c.name;
        EXPECT_EQ(outcome.dropped, c.dropped) << c.name;
        EXPECT_EQ(outcome.enterOrLeave, c.enterOrLeave) << c.name;
    }
    // The standard command without a used object never comments.
    TObjectEvent standard(1, walk, TQuistralenObject(), false, nullptr);
    TEventOutcome outcome;
    // Apart from the command, the input equals the first row of the table, where Look does set the
    // comment flag.
    outcome.atObject = true;
    ClassifyEvent(standard, false, outcome);
    EXPECT_FALSE(outcome.comment);
}

// A set of actions on one object, one left click with Look, and what MatchActions should do with
// them. started lists action names made from their index, so A0 is the first action.
struct MatchCase {
    const char* name;
    bool atObject;
    bool usedKey;
    // Actions: type, object ("" none, "*" any, "key"), command name.
    struct Action {
        int type;
        const char* object;
        const char* command;
    };
    std::vector<Action> actions;
    std::vector<std::string> started;
    bool deferred;
    bool anyObject;
};

TEST_F(ManagedObjectTest, ActionsMatchByKindObjectAndCommand)
{
    // Types 6 and 17 are not among the kinds of a left click, so those rows turn on the command
    // and the object. Away from the object, type 6 is deferred while type 17 starts at once. Where
    // two actions fit, as with types 7 and 6, only A0 starts. An any-object action away from the
    // object sets anyObject and lets the search go on: in the two-action row the key action after
    // it then sets deferred.
    const MatchCase cases[] = {
        {"command at the object", true, false, {{6, "", "Look"}}, {"A0"}, false, false},
        {"command away from the object waits for the walk", false, false, {{6, "", "Look"}}, {}, true, false},
        {"immediate command starts away from the object", false, false, {{17, "", "Look"}}, {"A0"}, false, false},
        {"another command does not fit", true, false, {{6, "", "Use"}}, {}, false, false},
        {"a command group holds the command", true, false, {{6, "", "Senses"}}, {"A0"}, false, false},
        {"an object action does not fit a plain command", true, false, {{6, "key", "Look"}}, {}, false, false},
        {"the first action in list order wins", true, false, {{7, "", ""}, {6, "", "Look"}}, {"A0"}, false, false},
        {"combined with the key", true, true, {{6, "key", "Look"}}, {"A0"}, false, false},
        {"any object away from the object does not end the search", false, true,
            {{21, "*", "Look"}, {21, "key", "Look"}}, {}, true, true},
        {"any object alone away from the object starts nothing", false, true, {{21, "*", "Look"}}, {}, false, true},
        {"any object at the object starts", true, true, {{21, "*", "Look"}}, {"A0"}, false, true},
    };
    for (const MatchCase& c : cases) {
        // Each case gets its own owner, so actions added for earlier cases are not in its list.
        TQuistralenObject owner = AddSceneObject(std::string("Owner of ") + c.name);
        for (size_t i = 0; i < c.actions.size(); ++i) {
            const auto& a = c.actions[i];
            TQuistralenObject object = std::string(a.object) == "*" ? TQuistralenObject(true)
                : std::string(a.object) == "key"                    ? key
                                                                    : TQuistralenObject();
            TQuistralenObject command;
            // Looks the command up by button name. A name that no button bears leaves the command
            // invalid, and AddObjectAction then sets no command link.
            for (const TQuistralenObject& button : {walk, look, use, group}) {
                if (button.GetName() == a.command)
                    command = button;
            }
            AddObjectAction(owner, "A" + std::to_string(i), a.type, object, command);
        }
        TTestObject target(owner);
        TQuistralenObjectList actions;
        target.GetActions(actions);
        TObjectEvent event(1, look, c.usedKey ? key : TQuistralenObject(), false, nullptr);
        TEventOutcome outcome;
        outcome.atObject = c.atObject;
        // Classification has to come first: it yields the kinds that MatchActions takes, and both
        // work on the same outcome.
        const std::vector<int> kinds = ClassifyEvent(event, false, outcome);
        target.MatchActions(actions, kinds, event, outcome);
        EXPECT_EQ(StartedActions(), c.started) << c.name;
        EXPECT_EQ(outcome.started, !c.started.empty()) << c.name;
        EXPECT_EQ(outcome.deferred, c.deferred) << c.name;
        EXPECT_EQ(outcome.anyObject, c.anyObject) << c.name;
        DeleteAllActions();
    }
}

TEST_F(ManagedObjectTest, DoubleClicksAndLongPressesMatchingNothingAreRetriedAsLeftClicks)
{
    // Type 7 is a left click kind. It is not among the kinds of a double click (12, 13) or a long
    // press (14, 15), so for those it can start only through the retry. Right click and enter show
    // that other types are not retried.
    AddObjectAction(chest, "Open", 7, TQuistralenObject(), TQuistralenObject());
    struct Case {
        int type;
        bool started;
    } cases[] = {{3, true}, {4, true}, {2, false}, {5, false}};
    for (const Case& c : cases) {
        TTestObject target(chest);
        // The walk-free flag is set and no acting character is passed, so the result depends on
        // the event type and not on where somebody stands.
        target.SetWalkFree(true);
        target.HandleEvent(TObjectEvent(c.type, look, TQuistralenObject(), false, nullptr));
        EXPECT_EQ(!StartedActions().empty(), c.started) << c.type;
        DeleteAllActions();
    }
}

TEST_F(ManagedObjectTest, AnItemWithoutAnActionOfTheObjectFindsItsOwnActionNamingTheObject)
{
    // The chest has no actions here, so the search has to move on to the key, whose actions name
    // the chest as their object. Without the item flag type 23 starts; with it type 27 does, which
    // needs no command.
    AddObjectAction(key, "Unlock", 23, chest, look);
    AddObjectAction(key, "Throw", 27, chest, TQuistralenObject());
    struct Case {
        bool itemFlag;
        const char* started;
    } cases[] = {{false, "Unlock"}, {true, "Throw"}};
    for (const Case& c : cases) {
        TTestObject target(chest);
        target.SetWalkFree(true);
        target.HandleEvent(TObjectEvent(1, look, key, c.itemFlag, nullptr));
        EXPECT_EQ(StartedActions(), std::vector<std::string>{c.started}) << c.started;
        DeleteAllActions();
    }
}

TEST_F(ManagedObjectTest, AMenuSceneAnswersOnlyTheImmediateLeftClick)
{
    scene.SetBool(kFieldSceneIsMenu, true, eChangeAndNotify);
    // This action fits the command and would start outside a menu. It stays in place for the
    // second click, which shows that Click is chosen over it.
    AddObjectAction(chest, "Command", 6, TQuistralenObject(), look);
    TTestObject target(chest);
    target.SetWalkFree(true);
    target.HandleEvent(TObjectEvent(1, look, TQuistralenObject(), false, nullptr));
    EXPECT_TRUE(StartedActions().empty());
    // Added after the target was made and still found, so the object's actions must be looked up
    // when the event arrives and not kept from construction.
    AddObjectAction(chest, "Click", 7, TQuistralenObject(), TQuistralenObject());
    target.HandleEvent(TObjectEvent(1, look, TQuistralenObject(), false, nullptr));
    EXPECT_EQ(StartedActions(), std::vector<std::string>{"Click"});
}

TEST_F(ManagedObjectTest, AnUnansweredClickAwayWalksThereAndOneAtTheObjectComments)
{
    TTestObject hero(heroData);
    TTestObject target(chest);
    target.SetPosition(TPoint(300, 400));
    hero.SetPosition(TPoint(10, 400));
    // The hero stands 290 to the left of the chest and the walk-free flag is not set. The click is
    // therefore turned into a walk: the chest becomes the walk object and event type 1 is stored
    // to be taken up later, without a comment.
    target.HandleEvent(TObjectEvent(1, look, TQuistralenObject(), false, &hero));
    EXPECT_EQ(heroData.GetLink(kFieldCharacterWalkObject), chest);
    EXPECT_EQ(commandState.pending, std::vector<int>{1});
    EXPECT_TRUE(hero.comments.empty());

    hero.SetPosition(TPoint(300, 400));
    // Now both positions are equal, so the same click brings the comment. The pending list must
    // still hold just the one entry from before.
    target.HandleEvent(TObjectEvent(1, look, TQuistralenObject(), false, &hero));
    EXPECT_EQ(hero.comments, std::vector<std::string>{"Look"});
    EXPECT_EQ(commandState.pending.size(), 1u);
}

TEST_F(ManagedObjectTest, TheStandardCommandReturnsAfterAnEventByTheResetMode)
{
    AddObjectAction(chest, "Look at", 6, TQuistralenObject(), look);
    // Mode 0 returns to Walk whether or not an action answered, mode 1 keeps the command after an
    // answer, and mode 2 returns only after an answer.
    struct Case {
        int mode;
        bool answered;
        bool reset;
    } cases[] = {{0, true, true}, {1, true, false}, {2, true, true}, {0, false, true}, {2, false, false}};
    for (const Case& c : cases) {
        root.SetInt(kFieldGameCommandResetMode, c.mode, eChangeAndNotify);
        // Set again in each round, since a reset in the round before leaves Walk as the current
        // command. Look is answered by the chest's one action; Use fits nothing.
        bar.SetLink(kFieldInterfaceCurrentCommand, look, false);
        TTestObject target(chest);
        target.SetWalkFree(true);
        // A command nothing answers: the comment branch.
        const TQuistralenObject command = c.answered ? look : use;
        target.HandleEvent(TObjectEvent(1, command, TQuistralenObject(), false, nullptr));
        EXPECT_EQ(bar.GetLink(kFieldInterfaceCurrentCommand) == walk, c.reset) << c.mode << c.answered;
        DeleteAllActions();
    }
}

TEST_F(ManagedObjectTest, TheActingCharacterTurnsToTheObjectWhenTheGameAsksForIt)
{
    root.SetBool(kFieldGameStopWalkOnAction, true, eChangeAndNotify);
    // Type 17 starts although the hero is 100 away from the chest. A type 6 action would wait for
    // the walk, and there would be no started action to turn for.
    AddObjectAction(chest, "Look now", 17, TQuistralenObject(), look);
    TTestObject hero(heroData);
    TTestObject target(chest);
    hero.SetPosition(TPoint(100, 100));
    target.SetPosition(TPoint(200, 100));
    // Starts from a direction other than the expected one, so the check below proves a turn. The
    // chest lies at the same height and 100 to the right, which is expressed as 360 and not as 0.
    heroData.SetInt(kFieldCharacterDirection, 90, eChangeAndNotify);
    target.HandleEvent(TObjectEvent(1, look, TQuistralenObject(), false, &hero));
    EXPECT_EQ(StartedActions(), std::vector<std::string>{"Look now"});
    EXPECT_EQ(heroData.GetInt(kFieldCharacterDirection), 360); // straight to the right
}

TEST_F(ManagedObjectTest, AnObjectDeletedByItsOwnHandlerGoesWhenTheHandlerReturns)
{
    auto owned = std::make_unique<TTestObject>(chest);
    // The reaction moves the owning pointer away, so the address is kept separately. After
    // HandleEvent it serves only for comparison, because the object is gone by then.
    TTestObject* target = owned.get();
    target->SetWalkFree(true);
    AddObjectAction(chest, "Open", 7, TQuistralenObject(), TQuistralenObject());
    // The object is given up while its own HandleEvent is still running, and the lambda itself is
    // stored in that object. Deletion has to wait until the handler returns; the action started
    // after PreEvent shows that the event is still carried through.
    target->reaction = [&] { DisposeManagedObject(std::move(owned)); };
    target->HandleEvent(TObjectEvent(1, look, TQuistralenObject(), false, nullptr));
    EXPECT_EQ(StartedActions(), std::vector<std::string>{"Open"});
    // The command state heard of it once, after the handler finished.
    EXPECT_EQ(commandState.forgotten, std::vector<const TManagedObject*>{target});
}

TEST_F(ManagedObjectTest, HitTestsNeedTheObjectShownAndTheBorderWithItsHoles)
{
    TTestObject ring(chest);
    // An outer square with a hole.
    ring.SetPolygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}, kPolygonDivider, {40, 40}, {60, 40}, {60, 60}, {40, 60}});
    // The box reaches one past the largest coordinate: points up to 100 give 101 on both axes.
    EXPECT_EQ(ring.GetBoundingBox(), TRect(0, 0, 101, 101));
    struct Case {
        TPoint point;
        // (20, 20) lies between the outer square and the hole, (50, 50) inside the hole from 40 to
        // 60, and the last two points outside the outer square, one of them by a single unit.
        bool hit;
    } cases[] = {{{20, 20}, true}, {{50, 50}, false}, {{150, 50}, false}, {{-1, 50}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ring.HitTest(c.point), c.hit) << c.point.x << "," << c.point.y;
    // Uses the point that was hit above, so only the shown state can make the difference.
    ring.SetShown(false);
    EXPECT_FALSE(ring.HitTest(TPoint(20, 20)));
}

TEST_F(ManagedObjectTest, AFewPointsAreWarnedAboutAndKept)
{
    // The capture has to exist before SetPolygon is called, since the warning is logged during
    // that call.
    TLogCapture capture;
    TTestObject line(chest);
    // Two points enclose no area. The border is reported but still stored, hence the one polygon
    // below.
    line.SetPolygon({{0, 0}, {10, 10}});
    EXPECT_TRUE(capture.Contains("Illegal polygon border for object"));
    EXPECT_EQ(line.GetPolygons().size(), 1u);
}

TEST_F(ManagedObjectTest, FadesRunByTheClockAndClampTheirTarget)
{
    TTestObject object(chest);
    // Targets are percentages limited to 0 to 100: 150 ends at alpha 1.0 and -20 at 0.0. A
    // duration of 0 takes effect at once, without a Paint.
    object.StartFade(150, 0);
    EXPECT_FLOAT_EQ(object.GetAlpha(), 1.0f);
    object.StartFade(-20, 0);
    EXPECT_FLOAT_EQ(object.GetAlpha(), 0.0f);
    // Fades from the 0 left by the call before. After 100 of 400 the alpha is 0.25; after 500 the
    // time has run past the end and it stays at 1.0. Paint is called after each clock step, before
    // the alpha is read.
    object.StartFade(100, 400);
    clock.Advance(100);
    object.Paint();
    EXPECT_FLOAT_EQ(object.GetAlpha(), 0.25f);
    clock.Advance(400);
    object.Paint();
    EXPECT_FLOAT_EQ(object.GetAlpha(), 1.0f);
}

} // namespace

namespace {

// Finds the one managed object the test shows.
class TShowingSceneHost : public TRecordingSceneHost {
public:
    TManagedObject* FindManagedObject(const TQuistralenObject& data) const override
    {
        // Null is checked before the comparison. While nothing is shown, the lookup finds no
        // object and a started animation gets no owner.
        return shown && *shown == data ? shown : nullptr;
    }
    TManagedObject* shown = nullptr;
};

class OwnedAnimationsTest : public ManagedObjectTest {
protected:
    OwnedAnimationsTest()
    {
        // Replaces the host set by the base fixture. The state of this host stays null, so these
        // tests run without a command state.
        SetSceneHost(&showing);
        own = AddAnimation("Lid");
        // Both animations are in the chest's list, but only Lid is linked as its own animation.
        // That link decides whether a started animation becomes the current one or joins the owned
        // ones.
        chest.SetLink(kFieldObjectAnimation, own, false);
        sparkle = AddAnimation("Sparkle");
    }
    // Running animations are shared state as well. They are deleted here while the host and the
    // data objects of this fixture still exist.
    ~OwnedAnimationsTest() override { DeleteAllAnimations(); }
    TQuistralenObject AddAnimation(const std::string& name)
    {
        TQuistralenObject animation = game.CreateObject(eTableAnimations, chest, kFieldObjectAnimations);
        animation.SetName(name);
        animation.SetSpriteList(kFieldAnimationFrames, TSpriteList(3), eChangeAndNotify);
        animation.SetInt(kFieldAnimationPause, 100, eChangeAndNotify);
        return animation;
    }

    TShowingSceneHost showing;
    TQuistralenObject own, sparkle;
};

TEST_F(OwnedAnimationsTest, AnimationsStartedForAnObjectBelongToItsManagedObject)
{
    TTestObject object(chest);
    showing.shown = &object;
    TGAnimation* lid = StartOwnedAnimation(own, false);
    ASSERT_NE(lid, nullptr);
    // The managed object is found through the host's FindManagedObject. Lid becomes its current
    // animation, while Sparkle below goes into the owned list.
    EXPECT_EQ(object.GetCurrentAnimation(), lid);
    TGAnimation* extra = StartOwnedAnimation(sparkle, false);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(object.GetOwnedAnimations(), std::vector<TGAnimation*>{extra});
    EXPECT_TRUE(extra->GetBool(kFieldActiveAnimationExplicit));
    // Already active: nothing more happens.
    EXPECT_EQ(StartOwnedAnimation(sparkle, false), nullptr);
    // Adding an animation the object already holds must not give a second entry.
    object.AddAnimation(extra);
    EXPECT_EQ(object.GetOwnedAnimations().size(), 1u);
    // Stopping forgets it.
    StopOwnedAnimation(sparkle);
    EXPECT_TRUE(object.GetOwnedAnimations().empty());
    EXPECT_EQ(FindRunningAnimation(sparkle), nullptr);
}

TEST_F(OwnedAnimationsTest, ReleasingAllAnimationsEndsThoseOfThisOwnerSoTheyCanStartAgain)
{
    TTestObject object(chest);
    showing.shown = &object;
    ASSERT_NE(StartOwnedAnimation(own, false), nullptr);
    ASSERT_NE(StartOwnedAnimation(sparkle, false), nullptr);
    // As an interface hiding its buttons does.
    object.ReleaseAllAnimations();
    EXPECT_EQ(object.GetCurrentAnimation(), nullptr);
    EXPECT_TRUE(object.GetOwnedAnimations().empty());
    // The animation has to be truly ended, not just dropped from the object's list:
    // StartOwnedAnimation returns null for one that is still active, and the restart below would
    // fail.
    EXPECT_FALSE(IsAnimationActive(sparkle));
    EXPECT_EQ(FindRunningAnimation(sparkle), nullptr);
    TGAnimation* again = StartOwnedAnimation(sparkle, false);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(object.GetOwnedAnimations(), std::vector<TGAnimation*>{again});
}

TEST_F(OwnedAnimationsTest, ReleasingAllAnimationsKeepsOnesOtherOwnersShow)
{
    TTestObject object(chest);
    TTestObject other(chest);
    showing.shown = &object;
    TGAnimation* extra = StartOwnedAnimation(sparkle, false);
    ASSERT_NE(extra, nullptr);
    // Ownership is recorded on both sides, in the animation's owners and in the object's list, so
    // sharing an animation takes both calls.
    extra->AddOwner(&other);
    other.AddAnimation(extra);
    // Gives up this object's share only. The animation goes on because the other object still owns
    // it.
    object.ReleaseAllAnimations();
    EXPECT_TRUE(object.GetOwnedAnimations().empty());
    EXPECT_FALSE(extra->HasOwner(&object));
    EXPECT_TRUE(IsAnimationActive(sparkle));
    EXPECT_EQ(other.GetOwnedAnimations(), std::vector<TGAnimation*>{extra});
}

TEST_F(OwnedAnimationsTest, AnObjectMadeAgainTakesUpItsRunningAnimationsOnce)
{
    // No object is shown yet, so both animations start without an owner, as if their managed
    // object had been taken down.
    TGAnimation* lid = StartOwnedAnimation(own, false);
    TGAnimation* extra = StartOwnedAnimation(sparkle, false);
    ASSERT_NE(lid, nullptr);
    {
        TTestObject object(chest);
        AttachRunningAnimations(object);
        // The second call must change nothing: Sparkle is still listed once.
        AttachRunningAnimations(object);
        EXPECT_EQ(object.GetCurrentAnimation(), lid);
        EXPECT_EQ(object.GetOwnedAnimations(), std::vector<TGAnimation*>{extra});
        EXPECT_TRUE(lid->HasOwner(&object));
    }
    // The object's own animation went with it; the other runs on without an owner.
    EXPECT_EQ(FindRunningAnimation(own), nullptr);
    // Compares the pointer before the next line dereferences it. If the animation had ended with
    // the object, the test stops here.
    ASSERT_EQ(FindRunningAnimation(sparkle), extra);
    EXPECT_TRUE(extra->GetOwners().empty());
}

} // namespace

namespace {

class TCarryingSceneHost : public TRecordingSceneHost {
public:
    // Records the items the host is told to carry, which the test expects only when dragging
    // begins.
    void CarryItem(const TQuistralenObject& item) override { carried.push_back(item.GetName()); }
    std::vector<std::string> carried;
};

TEST_F(ManagedObjectTest, AClickedItemBecomesTheUsedItemByTheCommandKindOrByDragging)
{
    TCarryingSceneHost carrying;
    carrying.state = &commandState;
    SetSceneHost(&carrying);
    // A command kind of 1 or 2 is enough to make the clicked item the used one. With kind 0 the
    // game must allow items on the cursor and the button must carry items; one of the two alone
    // does nothing. Only this second way counts as dragging.
    struct Case {
        bool itemsOnCursor;
        bool carries;
        int kind;
        bool used;
        bool dragging;
    } cases[] = {
        {false, false, 0, false, false},
        {false, false, 1, true, false},
        {false, false, 2, true, false},
        {true, false, 0, false, false},
        {false, true, 0, false, false},
        {true, true, 0, true, true},
    };
    for (const Case& c : cases) {
        root.SetBool(kFieldGameItemsOnCursor, c.itemsOnCursor, eChangeAndNotify);
        use.SetBool(kFieldButtonCarriesItem, c.carries, eChangeAndNotify);
        use.SetInt(kFieldButtonCommandKind, c.kind, eChangeAndNotify);
        // Clears the used item of the round before, which would otherwise make a case look
        // successful. The loop does not clear the item flag itself, and the row that sets it comes
        // last.
        root.ClearLink(kFieldGameUsedItem, false);
        carrying.carried.clear();
        TTestObject hero(heroData);
        TGItem item(key, false);
        item.HandleEvent(TObjectEvent(eObjectEventLeftClick, use, TQuistralenObject(), false, &hero));
        EXPECT_EQ(root.GetLink(kFieldGameUsedItem) == key, c.used) << c.kind << c.itemsOnCursor << c.carries;
        EXPECT_EQ(root.GetBool(kFieldGameItemFlag), c.dragging);
        EXPECT_EQ(carrying.carried.size(), c.dragging ? 1u : 0u);
        // Otherwise the ordinary after-event: the hero comments the command.
        EXPECT_EQ(hero.comments.size(), c.used ? 0u : 1u);
    }
    // The carrying host is local to this test and ends before the fixture does, so the fixture's
    // own host is put back first.
    SetSceneHost(&sceneHost);
}

} // namespace
