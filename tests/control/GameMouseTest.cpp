// The mouse in the running game: moves find the object and the interfaces under the
// cursor, clicks run the configured actions, walk or send the event.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "GameTestBed.h"
#include "control/GameControl.h"
#include "control/MouseEvents.h"
#include "data/GameFields.h"
#include "data/SchemaTables.h"
#include "platform/Clock.h"
#include "runtime/ManagedObject.h"
#include "runtime/RunningActions.h"

namespace {

// Written as the default of the mode fields below; with 0 a click starts no configured action.
constexpr int kNoMode = 0;

// Opens the shown interfaces and the game object to the test; a skipped text is
// written down.
class TMouseControl : public THGameControl, public TLogged {
public:
    TMouseControl(TGameParts& parts, TLog& log) : THGameControl(parts), TLogged(log) {}
    using TMasterControl::GetGameObject;
    using TMasterControl::ShownInterfaces;
    // Replaces the real skipping, so no text has to be running for a test to see that a click
    // asked for it.
    void SkipText() override { Add("skip text"); }
};

class GameMouseTest : public ::testing::Test, protected TGameTestBed {
protected:
    void SetUp() override
    {
        control = std::make_unique<TMouseControl>(parts, log);
        LoadGame(*control, files.projectFile);
        game = control->GetGameObject();
        hall = FindObject(*control->GetGame(), eTableScenes, "Hall");
        hero = FindObject(*control->GetGame(), eTableCharacters, "Hero");
        // The fake interface is created during LoadGame and belongs to the parts; the fixture only
        // points to it.
        verbs = parts.interfaces.at(0);
        ASSERT_EQ(verbs->data.GetName(), "Verbs");
        door = std::make_unique<TManagedObject>(FindObject(*control->GetGame(), eTableObjects, "Door"));
        walkButton = std::make_unique<TManagedObject>(FindObject(*control->GetGame(), eTableButtons, "Walk"));
        // The interface reports this button as the object under the cursor. It is a plain pointer
        // to an object the fixture owns.
        verbs->button = walkButton.get();
        parts.scene->scene = hall;
        // A click on the floor makes the hero walk only if he is on the scene shown, so both are
        // set to the hall.
        hero.SetLink(kFieldCharacterScene, hall, false);
        ASSERT_NE(control->GetCurrentCharacter(), nullptr);
        // The view starts 20 pixels down the screen: scene points are 20 higher.
        parts.scene->SetOffset(0, 20);
        for (const char* name : {"Left", "Right", "Double", "Release", "Hold"})
            actions[name] = AddAction(name);
        // The links stay the same in all tests. Whether a click really starts its action depends
        // on the mode that a case sets.
        game.SetLink(kFieldGameLeftClickAction, actions["Left"], false);
        game.SetLink(kFieldGameRightClickAction, actions["Right"], false);
        game.SetLink(kFieldGameLeftDoubleClickAction, actions["Double"], false);
        game.SetLink(kFieldGameLongPressReleaseAction, actions["Release"], false);
        game.SetLink(kFieldGameLeftHoldAction, actions["Hold"], false);
    }
    void TearDown() override
    {
        DeleteAllActions();
        door.reset();
        walkButton.reset();
        // The test puts its own pointers into this list, so it is emptied before the control and
        // its parts are taken down.
        control->ShownInterfaces().clear();
        DeleteControl(control);
    }

    TQuistralenObject AddAction(const std::string& name)
    {
        TQuistralenObject action = control->GetGame()->CreateObject(eTableActions, game, kFieldGameKeyActions);
        action.SetName(name);
        TQuistralenObject part = control->GetGame()->CreateObject(eTableActionParts, action, kFieldActionParts);
        // A part with code 0 gives the action content but writes nothing to the log, so a started
        // action shows up by its name alone.
        part.SetInt(kFieldActionPartCode, 0, eChangeAndNotify);
        return action;
    }

    // The started actions, then what the control did with its parts, then the walk.
    std::string Outcome()
    {
        // The three groups always come in this order, whatever happened first; only the log lines
        // among themselves are in order of time. "Left; event 1" therefore says that both
        // happened.
        std::string outcome;
        auto add = [&](const std::string& what) { outcome += (outcome.empty() ? "" : "; ") + what; };
        for (const char* name : {"Left", "Right", "Double", "Release", "Hold"}) {
            if (FindRunningActionByName(name).IsValid())
                add(name);
        }
        for (const std::string& line : log)
            add(line);
        const TPoint target = hero.GetPoint(kFieldCharacterWalkTarget);
        // The point -1,-1 stands for no walk. Reset writes it before each click, so a target found
        // here comes from that click.
        if (target != TPoint(-1, -1))
            add(Format("walk %d,%d", target.x, target.y));
        return outcome;
    }
    void Reset()
    {
        DeleteAllActions();
        hero.SetPoint(kFieldCharacterWalkTarget, TPoint(-1, -1), eChangeQuietlyIfDifferent);
        log.clear();
    }

    TManualClock clock;
    TScopedClock clockScope {clock};
    std::unique_ptr<TMouseControl> control;
    TQuistralenObject game, hall, hero;
    TFakeInterface* verbs = nullptr;
    std::unique_ptr<TManagedObject> door, walkButton;
    std::map<std::string, TQuistralenObject> actions;
};

TEST_F(GameMouseTest, ClicksRunTheirActionsWalkOrSendTheirEvent)
{
    // The defaults are the plain situation: cursor shown, no dialog, door under the mouse, hero on
    // the scene. A case fills the fields in order up to the last one it changes. The numbers in
    // the names are game fields: 643 is the blocking, 562 the left mode, 378 the double, 380 the
    // release and 304 the right mode.
    struct Case {
        const char* name;
        int kind;
        const char* expected;
        bool hidden = false, dialog = false;
        int blocking = 0, animState = 0;
        int leftMode = kNoMode, doubleMode = kNoMode, releaseMode = kNoMode, rightMode = kNoMode;
        bool item = false, menu = false, onDoor = true, onInterface = false, defaultCommand = false;
        bool heroElsewhere = false;
    };
    // The window point 50,60 is the scene point 50,40, since the view starts 20 lower, so the
    // floor cases walk to 50,40. Events are numbered by click: 1 left, 2 right, 3 double and 4
    // long press. In the double, release and right modes 3 runs the action alone and 4 lets the
    // event follow.
    const Case cases[] = {
        {"a left click on an object", eClickLeft, "event 1"},
        {"a hidden cursor skips the text", eClickLeft, "skip text", true},
        {"a dialog takes the click", eClickRight, "dialog click 50,60 kind 1", false, true},
        {"643 = 1: an explicit animation blocks", eClickLeft, "", false, false, 1, 4},
        {"643 = 1: a random animation does not", eClickLeft, "event 1", false, false, 1, 5},
        {"643 = 2: a random animation blocks", eClickLeft, "", false, false, 2, 5},
        {"643 = 2: a walk does not", eClickLeft, "event 1", false, false, 2, 2},
        {"643 = 0: nothing blocks", eClickLeft, "event 1", false, false, 0, 4},
        {"562 = 4 runs the left action first", eClickLeft, "Left; event 1", false, false, 0, 0, 4},
        {"562 = 3 does not", eClickLeft, "event 1", false, false, 0, 0, 3},
        {"378 = 3: the action alone", eClickLeftDouble, "Double", false, false, 0, 0, 0, 3},
        {"378 = 4: the action, then the event", eClickLeftDouble, "Double; event 3", false, false, 0, 0, 0, 4},
        {"378 = 1: the event alone", eClickLeftDouble, "event 3", false, false, 0, 0, 0, 1},
        {"380 = 3: the action alone", eClickLeftLongPress, "Release", false, false, 0, 0, 0, 0, 3},
        {"380 = 4: the action, then the event", eClickLeftLongPress, "Release; event 4", false, false, 0, 0, 0, 0, 4},
        {"380 = 0: the event alone", eClickLeftLongPress, "event 4", false, false, 0, 0, 0, 0, 0},
        {"a right click with an item drops it", eClickRight, "reset item cursor", false, false, 0, 0, 0, 0, 0, 3,
            true},
        {"304 = 3: the right action alone", eClickRight, "Right", false, false, 0, 0, 0, 0, 0, 3},
        {"304 = 4: the right action, then the event", eClickRight, "Right; event 2", false, false, 0, 0, 0, 0, 0, 4},
        {"304 = 0: the event", eClickRight, "event 2", false, false, 0, 0, 0, 0, 0, 0},
        {"304 = 1 in a menu: nothing more", eClickRight, "", false, false, 0, 0, 0, 0, 0, 1, false, true},
        {"a left click in a menu picks a savegame slot", eClickLeft, "slot at 50,60; event 1", false, false, 0, 0, 0,
            0, 0, 0, false, true},
        {"the floor: a walk and still the event", eClickLeft, "event 1; walk 50,40", false, false, 0, 0, 0, 0, 0, 0,
            false, false, false},
        {"the floor of a scene the hero is not on: no walk", eClickLeft, "event 1", false, false, 0, 0, 0, 0, 0, 0,
            false, false, false, false, false, true},
        {"the default command walks without an event", eClickLeft, "walk 50,40", false, false, 0, 0, 0, 0, 0, 0,
            false, false, true, false, true},
        {"over an interface: no walk, the event", eClickLeft, "event 1", false, false, 0, 0, 0, 0, 0, 0, false, false,
            false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The move below must find the object under the cursor, and it does so only while the
        // cursor shows and no dialog runs. The case's own values for both are set after it.
        parts.cursor->SetShown(true);
        parts.dialog->running = false;
        parts.scene->menu = c.menu;
        parts.scene->objectAt = c.onDoor ? door.get() : nullptr;
        verbs->area = TRect(0, 0, 100, 100);
        // The count is 1 or 0, so the list holds the interface or nothing. Its area covers 50,60,
        // which makes being in the list the only thing that decides.
        control->ShownInterfaces().assign(c.onInterface ? 1 : 0, verbs);
        control->OnMouseMove(50, 60);
        parts.cursor->SetShown(!c.hidden);
        parts.dialog->running = c.dialog;
        parts.cursor->item = c.item;
        parts.commandState->defaultApplies = c.defaultCommand;
        game.SetInt(kFieldGameClickBlocking, c.blocking, eChangeQuietlyIfDifferent);
        hero.SetInt(kFieldCharacterAnimState, c.animState, eChangeQuietlyIfDifferent);
        // An empty link puts the hero on no scene at all, which is enough to keep him from
        // walking.
        hero.SetLink(kFieldCharacterScene, c.heroElsewhere ? TQuistralenObject() : hall, false);
        game.SetInt(kFieldGameLeftClickMode, c.leftMode, eChangeQuietlyIfDifferent);
        game.SetInt(kFieldGameLeftDoubleClickMode, c.doubleMode, eChangeQuietlyIfDifferent);
        game.SetInt(kFieldGameLongPressReleaseMode, c.releaseMode, eChangeQuietlyIfDifferent);
        game.SetInt(kFieldGameRightClickMode, c.rightMode, eChangeQuietlyIfDifferent);
        // Comes after the move and the settings, so whatever they logged or started is not counted
        // as an outcome of the click.
        Reset();
        control->OnMouseClick(50, 60, c.kind);
        EXPECT_EQ(Outcome(), c.expected);
    }
}

TEST_F(GameMouseTest, RightClicksChooseCommandsOutsideMenus)
{
    TQuistralenObject interface = verbs->data;
    TQuistralenObject walk = FindObject(*control->GetGame(), eTableButtons, "Walk");
    TQuistralenObject look = FindObject(*control->GetGame(), eTableButtons, "Look");
    // The type is set on both buttons so that they are the commands a right click goes through:
    // Walk first, then Look.
    for (TQuistralenObject* button : {&walk, &look})
        button->SetInt(kFieldButtonType, 3, eChangeQuietlyIfDifferent);
    interface.SetLink(kFieldInterfaceDefaultCommand, walk, false);
    struct Case {
        const char* name;
        int mode;
        bool menu;
        const char* selected; // the interface's command afterwards
        bool handled;
    };
    const Case cases[] = {
        {"1: back to the first command", 1, false, "Walk", true},
        {"1 in a menu: unchanged", 1, true, "Look", true},
        {"2: the next command, round the list", 2, false, "Walk", true},
        {"2 in a menu: unchanged", 2, true, "Look", true},
        {"3: unchanged, handled", 3, false, "Look", true},
        {"4: unchanged, not handled", 4, false, "Look", false},
        {"another value: unchanged, not handled", 7, false, "Look", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts at Look, the last of the two. Mode 1 goes back to Walk and mode 2 goes
        // on past the end to Walk, so both end at the same command by different ways.
        interface.SetLink(kFieldInterfaceCurrentCommand, look, false);
        game.SetLink(kFieldGameSelectedCommand, look, false);
        game.SetInt(kFieldGameRightClickMode, c.mode, eChangeQuietlyIfDifferent);
        parts.scene->menu = c.menu;
        // The result says whether the click is used up. It explains the outcomes of OnMouseClick
        // above: mode 3 returns true and no event follows, mode 4 returns false and event 2 is
        // sent.
        EXPECT_EQ(control->RightClick(), c.handled);
        EXPECT_EQ(interface.GetLink(kFieldInterfaceCurrentCommand).GetName(), c.selected);
        // Modes 3 and 4 also start the right-click action, which must not run on into the next
        // case.
        DeleteAllActions();
    }
}

TEST_F(GameMouseTest, LeavingAnInterfaceStartsItsLeaveActionOnce)
{
    TQuistralenObject leave = AddAction("Leave");
    verbs->data.SetLink(kFieldInterfaceHideAction, leave, false);
    verbs->area = TRect(0, 0, 100, 100);
    control->ShownInterfaces().assign(1, verbs);
    parts.scene->objectAt = door.get();
    struct Step {
        const char* name;
        TPoint to;
        bool interfacesHidden;
        const char* under; // the object under the cursor afterwards
        bool left;         // the leave action started
    };
    // The steps build on each other and cannot be reordered: leaving is noticed only because the
    // step before was inside. In the last one the mouse is still within the area, but hiding the
    // interfaces counts as leaving too.
    const Step steps[] = {
        {"into the interface: its button", {50, 50}, false, "Walk", false},
        {"within it", {60, 70}, false, "Walk", false},
        {"out of it: the scene's object", {200, 200}, false, "Door", true},
        {"outside", {210, 200}, false, "Door", false},
        {"into it again", {10, 10}, false, "Walk", false},
        {"hidden interfaces: the scene under it", {20, 20}, true, "Door", true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        game.SetBool(kFieldGameInterfacesHidden, step.interfacesHidden, eChangeQuietlyIfDifferent);
        control->OnMouseMove(step.to.x, step.to.y);
        ASSERT_NE(parts.commandState->objectUnderCursor, nullptr);
        EXPECT_EQ(parts.commandState->objectUnderCursor->GetName(), step.under);
        EXPECT_EQ(FindRunningActionByName("Leave").IsValid(), step.left);
        // One side is a std::string, so the text is compared and not the addresses. The interface
        // is listed exactly when its button is the object found.
        EXPECT_EQ(control->GetInterfacesUnderCursor().size(), step.under == std::string("Walk") ? 1u : 0u);
        EXPECT_EQ(control->GetLastMousePosition(), TWindowPoint(step.to.x, step.to.y));
        // Without this the leave action started by the third step would still be running in the
        // fourth, which expects no new start.
        DeleteAllActions();
    }
}

TEST_F(GameMouseTest, AMenuSceneHidesInterfacesOnlyWhenTheGameSaysSo)
{
    verbs->area = TRect(0, 0, 100, 100);
    control->ShownInterfaces().assign(1, verbs);
    parts.scene->objectAt = door.get();
    TQuistralenObject options = FindObject(*control->GetGame(), eTableScenes, "Options");
    struct Case {
        bool menuHides; // 628
        bool menuScene; // the scene's 292
        const char* under;
    };
    // Both conditions are needed to hide the interface: with either one false the mouse still
    // finds the Walk button at 50,50.
    for (const Case& c : {Case {true, true, "Door"}, Case {true, false, "Walk"}, Case {false, true, "Walk"}}) {
        SCOPED_TRACE(Format("628 %d, menu scene %d", c.menuHides, c.menuScene));
        game.SetBool(kFieldGameMenuHidesInterfaces, c.menuHides, eChangeQuietlyIfDifferent);
        // The menu property comes from the data of the scene shown, so the whole scene is
        // exchanged; the fake view's own menu flag is not touched.
        parts.scene->scene = c.menuScene ? options : hall;
        control->OnMouseMove(50, 50);
        EXPECT_EQ(parts.commandState->objectUnderCursor->GetName(), c.under);
    }
}

TEST_F(GameMouseTest, AHiddenCursorOrADialogKeepTheObjectUnderTheCursor)
{
    parts.scene->objectAt = door.get();
    control->OnMouseMove(5, 6);
    // From here on a move that looked at the scene would find nothing. The door can remain the
    // object under the cursor only if the next two moves do not look.
    parts.scene->objectAt = nullptr;
    parts.dialog->running = true;
    log.clear();
    control->OnMouseMove(7, 8);
    parts.dialog->running = false;
    parts.cursor->SetShown(false);
    control->OnMouseMove(9, 10);
    // The dialog gets the first of the two moves. The second, with the cursor hidden, writes
    // nothing.
    EXPECT_EQ(log, TLog({"dialog hover 7,8"}));
    EXPECT_EQ(parts.commandState->objectUnderCursor, door.get());
    EXPECT_EQ(control->GetLastMousePosition(), TWindowPoint(5, 6));
    EXPECT_EQ(parts.cursor->position, TPoint(9, 10)) << "the cursor follows the mouse in any case";
}

TEST_F(GameMouseTest, HoldingRunsTheHoldActionInMode4WhileTheCursorShows)
{
    struct Case {
        int mode;
        bool shown;
        bool started;
    };
    for (const Case& c : {Case {4, true, true}, Case {3, true, false}, Case {4, false, false}}) {
        SCOPED_TRACE(Format("385 = %d, shown %d", c.mode, c.shown));
        // The action is linked in SetUp for all three cases, so the mode and the cursor alone
        // decide: only mode 4 with a shown cursor starts it.
        game.SetInt(kFieldGameLeftHoldMode, c.mode, eChangeQuietlyIfDifferent);
        parts.cursor->SetShown(c.shown);
        control->OnMouseHold(1, 2);
        EXPECT_EQ(FindRunningActionByName("Hold").IsValid(), c.started);
        DeleteAllActions();
    }
}

// Before a game is built there is no current character and no scene.
class GameMouseWithoutGameTest : public ::testing::Test, protected TGameTestBed {};

TEST_F(GameMouseWithoutGameTest, MovesAndClicksDoNothingHarmful)
{
    auto control = std::make_unique<THGameControl>(parts);
    // Gives the control an empty game in place of a loaded one, so there is a game object to hold
    // settings but no character.
    control->GetGame()->ResetToNewGame();
    TQuistralenObject game = control->GetGame()->GetGameObject();
    // Blocking 2 depends on the current character's animation and right-click mode 1 on the scene
    // and its commands, so both settings lead the clicks to what does not exist here.
    game.SetInt(kFieldGameClickBlocking, 2, eChangeQuietlyIfDifferent);
    game.SetInt(kFieldGameRightClickMode, 1, eChangeQuietlyIfDifferent);
    ASSERT_EQ(control->GetCurrentCharacter(), nullptr);
    control->OnMouseMove(50, 60);
    for (int kind : {eClickLeft, eClickRight, eClickLeftDouble, eClickLeftLongPress})
        control->OnMouseClick(50, 60, kind);
    control->OnMouseHold(50, 60);
    // Event 2 is missing because mode 1 uses up the right click even without a scene. The other
    // three clicks are not blocked and send their events.
    EXPECT_EQ(log, TLog({"event 1", "event 3", "event 4"}));
    // This fixture has no TearDown, so the test takes its control down itself.
    DeleteControl(control);
}

TEST_F(GameMouseTest, FindObjectLooksAtTheSceneThenCharactersThenShownButtons)
{
    TQuistralenObject walk = FindObject(*control->GetGame(), eTableButtons, "Walk");
    // Lives on the stack while the character keeps a plain pointer to it, which is why the pointer
    // is cleared on the last line.
    TManagedObject heroShown(hero);
    parts.characters.at(0)->shown = &heroShown;
    // The button exists and belongs to the interface, but the search goes through the shown
    // interfaces only; the same call succeeds once the interface is in that list.
    EXPECT_EQ(control->FindObject(walk), nullptr) << "the interface is not shown";
    control->ShownInterfaces().assign(1, verbs);
    EXPECT_EQ(control->FindObject(walk), walkButton.get());
    EXPECT_EQ(control->FindObject(hero), &heroShown);
    // An empty object matches nothing, even with a character and a button there to be found.
    EXPECT_EQ(control->FindObject(TQuistralenObject()), nullptr);
    parts.characters.at(0)->shown = nullptr;
}

} // namespace
