/*
 * Drives a TCommandState through cursor moves, clicks, selections and arrivals, and checks what it
 * sends, stores and answers. A test writes the selection into fields of the game object, calls the
 * state, and then compares event lines that recording objects append to one shared log, fields of
 * the game object, or items handed to the test scene host. That host is also where the tests set
 * which objects are shown and who the current character is. The recording objects are destroyed
 * while the host is still installed, so the fixture tears down in that order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/EventHandlerInterface.h"
#include "data/GameFields.h"
#include "data/QuistralenObjectList.h"
#include "data/TextViews.h"
#include "runtime/Character.h"
#include "runtime/CommandState.h"
#include "runtime/SceneHost.h"
#include "ActionTestGame.h"

namespace {

using TLines = std::vector<std::string>;

// An invalid object becomes "-", so a missing command, item or character still fills its place in
// an event line and the columns keep their order.
std::string NameOf(const TQuistralenObject& object) { return object.IsValid() ? object.GetName() : "-"; }

// Records the events it gets as "<object> <type> <command> <item> <flag> <character>".
class TRecordingObject : public TManagedObject {
public:
    // The log is kept by reference, so it has to outlive the object. Objects created in one test
    // share it, which lets an expectation cover the order of events across several objects.
    TRecordingObject(const TQuistralenObject& data, TLines& log, bool acceptsDefault = false)
        : TManagedObject(data), m_Log(log), m_AcceptsDefault(acceptsDefault)
    {
    }
    void HandleEvent(const TObjectEvent& event) override
    {
        // The flag prints as 0 or 1 because std::to_string turns the bool into an int. A click of
        // type 2 on the door with Use and a combined key gives "Door 2 Use Key 0 Hero". The
        // character is a pointer that may be null, so it is tested before it is dereferenced.
        m_Log.push_back(NameOf(*this) + " " + std::to_string(event.type) + " " + NameOf(event.command) + " " +
            NameOf(event.usedObject) + " " + std::to_string(event.itemFlag) + " " +
            (event.actingCharacter ? NameOf(*event.actingCharacter) : "-"));
    }
    // CanExecuteDefault depends on this answer: the fixture's door says true and its chest says
    // false.
    bool AcceptsDefaultCommand() const override { return m_AcceptsDefault; }
    std::string GetDisplayName() const override { return GetName(); }

private:
    TLines& m_Log;
    bool m_AcceptsDefault;
};

// Answers from plain public members, so a test changes who is current or what is shown by
// assigning to them. The pointers are not owned here; the fixture or the test keeps the objects
// alive.
class TTestSceneHost : public TBasicSceneHost {
public:
    TGCharacter* GetCurrentRuntimeCharacter() const override { return current; }
    TManagedObject* FindManagedObject(const TQuistralenObject& data) const override
    {
        // Compares the data objects, not the addresses of the managed ones. Something missing from
        // the list counts as not shown and gives null, which is how the key behaves in these
        // tests.
        for (TManagedObject* object : objects) {
            if (*object == data)
                return object;
        }
        return nullptr;
    }
    // An invalid item is logged as "-". An expected {"-"} therefore means that the cursor was
    // emptied by one call, while {} means that no call was made.
    void CarryItem(const TQuistralenObject& item) override { carried.push_back(NameOf(item)); }
    TCommandState* GetCommandState() const override { return state; }

    TGCharacter* current = nullptr;
    // Has to be kept in step with the objects' lifetimes: an entry left behind after its object is
    // destroyed would be dereferenced by the next search.
    std::vector<TManagedObject*> objects;
    TLines carried;
    TCommandState* state = nullptr;
};

// Records which game fields change with notification.
class TFieldLog : public TEventHandlerInterface {
public:
    // Keeps the field id alone, in the order of the calls; the kind of event and the object are
    // ignored.
    void OnFieldChanged(int eventKind, int fieldId, TQuistralenObject* object) override { fields.push_back(fieldId); }
    std::vector<int> fields;
};

// Builds one interface bar with two command buttons, three scene objects and a hero. GoogleTest
// creates a new fixture for each test, so changes to the hero, the selection or the host do not
// reach the next test.
class CommandStateTest : public ActionTest {
protected:
    CommandStateTest()
    {
        TTText::SetCurrentLanguage(root.GetLink(kFieldGameCurrentLanguage));
        // The host has to know the state before it is installed, since from then on it is asked
        // for it through GetCommandState.
        sceneHost.state = &state;
        SetSceneHost(&sceneHost);
        bar = game.CreateObject(eTableInterfaces, root, kFieldGameInterfaces);
        walk = AddButton("Walk", 3);
        use = AddButton("Use", 3);
        SetText(use.GetLink(kFieldButtonNameText), "Use");
        // The preposition is a second text a button gets only when an author writes one.
        SetText(game.CreateObject(eTableTexts, use, kFieldButtonText), "with");
        // Makes Walk the command that CanExecuteDefault accepts; Use belongs to the same bar but
        // is not its default.
        bar.SetLink(kFieldInterfaceDefaultCommand, walk, false);
        door = AddSceneObject("Door");
        chest = AddSceneObject("Chest");
        key = AddSceneObject("Key");
        heroData = game.CreateObject(eTableCharacters, root, kFieldGameCharacters);
        heroData.SetName("Hero");
        hero = std::make_unique<THCharacter>(heroData, scene);
        sceneHost.current = hero.get();
        // The hero is entered twice: as a runtime character in the scene host and as a data object
        // in the action host.
        host.currentCharacter = heroData;
        doorObject = std::make_unique<TRecordingObject>(door, events, true);
        chestObject = std::make_unique<TRecordingObject>(chest, events);
        // The key gets no recording object and is not listed, so it serves as the object that
        // exists in the data but is not shown.
        sceneHost.objects = {doorObject.get(), chestObject.get()};
    }
    ~CommandStateTest() override
    {
        // Members would otherwise be destroyed after this body, when the scene host is already
        // gone. An object under the cursor has to be forgotten by the state when it is deleted, so
        // the objects go first.
        doorObject.reset();
        chestObject.reset();
        SetSceneHost(nullptr);
    }

    TQuistralenObject AddButton(const std::string& name, int type) { return AddInterfaceButton(bar, name, type); }
    // The command, the used item and whether the cursor carries it.
    void Select(const TQuistralenObject& command, const TQuistralenObject& item, bool carried)
    {
        // Writes the fields directly instead of calling SetCommand, so a test starts from a chosen
        // state without using the code it checks. An invalid object clears the link, which is how
        // "nothing selected" is stored.
        if (command.IsValid())
            root.SetLink(kFieldGameSelectedCommand, command, false);
        else
            root.ClearLink(kFieldGameSelectedCommand, false);
        if (item.IsValid())
            root.SetLink(kFieldGameUsedItem, item, false);
        else
            root.ClearLink(kFieldGameUsedItem, false);
        // The flag tells two uses of the item apart: true when the cursor carries it, false when
        // it is combined with the command, as in "Use Key with Door".
        root.SetBool(kFieldGameItemFlag, carried, eChangeQuietlyIfDifferent);
    }

    // Initialized before the constructor body runs and after the ActionTest base is built, so game
    // exists here and the body can already use root.
    TQuistralenObject root = game.GetGameObject();
    TCommandState state;
    TTestSceneHost sceneHost;
    TLines events;
    TQuistralenObject bar, walk, use, door, chest, key, heroData;
    std::unique_ptr<THCharacter> hero;
    std::unique_ptr<TRecordingObject> doorObject, chestObject;
};

} // namespace

// Type 5 is sent on entering an object and type 6 on leaving it. The old object gets its 6 before
// the new one gets its 5, and moving within one object sends nothing more.
TEST_F(CommandStateTest, MovingTheCursorSendsLeaveAndEnterEventsAndKeepsField687)
{
    struct Case {
        const char* name;
        std::vector<const char*> path; // "Door", "Chest", "Empty" (an empty data object) or "-" (none)
        TLines expected;
        const char* field687;
    };
    const std::vector<Case> cases = {
        {"from one object to another", {"Door", "Chest"},
            {"Door 5 - - 0 Hero", "Door 6 - - 0 Hero", "Chest 5 - - 0 Hero"}, "Chest"},
        {"moving within one object", {"Door", "Door"}, {"Door 5 - - 0 Hero"}, "Door"},
        {"onto empty space", {"Door", "-"}, {"Door 5 - - 0 Hero", "Door 6 - - 0 Hero"}, "-"},
        {"nothing to nothing", {"-", "-"}, {}, "-"},
        {"an object without data", {"Empty"}, {"- 5 - - 0 Hero"}, "-"},
    };
    // A managed object whose data is invalid still gets its enter event, with "-" as its name, but
    // the field for the object under the cursor stays empty.
    TRecordingObject empty(TQuistralenObject(), events);
    for (const Case& c : cases) {
        // Clearing the cursor comes before clearing the log, so an event caused by leaving the
        // previous case's object cannot show up in this case.
        state.ClearObjectUnderCursor();
        events.clear();
        // A command and item selected do not travel with enter and leave.
        Select(use, key, false);
        // The step is turned into a string so that == compares the characters; two const char
        // pointers would be compared by address.
        for (const std::string step : c.path) {
            TManagedObject* object = step == "Door" ? doorObject.get()
                : step == "Chest"                   ? chestObject.get()
                : step == "Empty"                   ? &empty
                                                    : nullptr;
            state.SetObjectUnderCursor(object);
        }
        EXPECT_EQ(events, c.expected) << c.name;
        EXPECT_EQ(NameOf(root.GetLink(kFieldGameObjectUnderCursor)), c.field687) << c.name;
    }
    // The last case leaves the local empty object under the cursor. It is about to go out of
    // scope, so the state must let go of it first.
    state.ClearObjectUnderCursor();
}

// The character is looked up anew for each event. The door is entered with the hero on the shown
// scene, then left after the hero's scene link points elsewhere, so the second line ends in "-".
// The third does too, now with no current character at all.
TEST_F(CommandStateTest, TheActingCharacterIsOnlyTheCurrentCharacterOnTheShownScene)
{
    state.SetObjectUnderCursor(doorObject.get());
    heroData.SetLink(kFieldCharacterScene, AddSceneObject("Elsewhere"), false);
    state.SetObjectUnderCursor(nullptr);
    sceneHost.current = nullptr;
    state.SetObjectUnderCursor(chestObject.get());
    EXPECT_EQ(events, (TLines{"Door 5 - - 0 Hero", "Door 6 - - 0 -", "Chest 5 - - 0 -"}));
}

// Mode 1 finds characters, mode 2 finds objects, and 0 or any other tested value finds both. The
// current character is excluded when characters can be hit and the command is not usable on him.
// Without a command the filter finds objects alone.
TEST_F(CommandStateTest, TheHitFilterFollowsTheCommandsTargetModeAndField613)
{
    struct Case {
        const char* name;
        bool command;
        int mode;
        bool usableOnCharacter;
        bool objects;
        bool characters;
        // The name of the character the filter leaves out, or "-" when nobody is excluded. Mode 2
        // expects "-" with either flag value, since it hits no characters anyway.
        const char* excluded;
    };
    const std::vector<Case> cases = {
        {"no command", false, 0, false, true, false, "-"},
        {"all, not on the character", true, 0, false, true, true, "Hero"},
        {"all, on the character", true, 0, true, true, true, "-"},
        {"characters, not on the character", true, 1, false, false, true, "Hero"},
        {"characters, on the character", true, 1, true, false, true, "-"},
        {"objects", true, 2, false, true, false, "-"},
        {"objects, 613 set", true, 2, true, true, false, "-"},
        {"another mode filters as 0", true, 7, false, true, true, "Hero"},
        {"another mode, on the character", true, -1, true, true, true, "-"},
    };
    for (const Case& c : cases) {
        use.SetInt(kFieldButtonHitFilter, c.mode, eChangeQuietlyIfDifferent);
        use.SetBool(kFieldButtonUsableOnCharacter, c.usableOnCharacter, eChangeQuietlyIfDifferent);
        // The mode belongs to the button, so it has an effect only while that button is the
        // selected command. The first case selects nothing and its mode is not looked at.
        Select(c.command ? use : TQuistralenObject(), {}, false);
        THitFilter filter = state.GetHitFilter();
        EXPECT_EQ(filter.objects, c.objects) << c.name;
        EXPECT_EQ(filter.characters, c.characters) << c.name;
        EXPECT_EQ(NameOf(filter.excludedCharacter), c.excluded) << c.name;
    }
}

// With the argument true, an item that is merely combined with the command stays. With false it is
// dropped as well, but the host is not called, because the cursor was not showing it.
TEST_F(CommandStateTest, ResettingTheItemCommandDropsTheItemByTheCursorFlag)
{
    struct Case {
        const char* name;
        // Passed straight to ResetItemCommand: true limits the reset to an item that the cursor
        // carries.
        bool onlyItemCursor;
        bool carried;
        const char* item;
        TLines cursor;
    };
    const std::vector<Case> cases = {
        {"only the cursor, item combined", true, false, "Key", {}},
        {"only the cursor, item carried", true, true, "-", {"-"}},
        {"always, item combined", false, false, "-", {}},
        {"always, item carried", false, true, "-", {"-"}},
    };
    for (const Case& c : cases) {
        Select(use, key, c.carried);
        // Emptied after the selection and before the call under test, so the list holds what the
        // reset itself did.
        sceneHost.carried.clear();
        state.ResetItemCommand(c.onlyItemCursor);
        EXPECT_EQ(NameOf(root.GetLink(kFieldGameUsedItem)), c.item) << c.name;
        EXPECT_FALSE(root.GetBool(kFieldGameItemFlag)) << c.name;
        EXPECT_EQ(sceneHost.carried, c.cursor) << c.name;
    }
}

// Each case starts with the key carried. Setting the chest as combined has to empty the cursor,
// hence {"-"}, and setting nothing as cursor leaves the flag false although true was passed.
// ResetCommandIf with another item changes nothing and makes no call.
TEST_F(CommandStateTest, TheUsedItemIsSetResetAndCarried)
{
    struct Case {
        const char* name;
        // The call under test. It gets the state as its argument, while the lambdas that need the
        // key, door or chest reach them through the fixture.
        std::function<void(TCommandState&)> act;
        const char* item;
        bool carried;
        TLines cursor;
    };
    const std::vector<Case> cases = {
        {"reset", [](TCommandState& s) { s.ResetCommand(); }, "-", false, {"-"}},
        {"reset if it is the key", [&](TCommandState& s) { s.ResetCommandIf(key); }, "-", false, {"-"}},
        {"reset if it is the door", [&](TCommandState& s) { s.ResetCommandIf(door); }, "Key", true, {}},
        {"set as cursor", [&](TCommandState& s) { s.SetCommand(chest, true); }, "Chest", true, {"Chest"}},
        {"set combined", [&](TCommandState& s) { s.SetCommand(chest, false); }, "Chest", false, {"-"}},
        {"set nothing as cursor", [](TCommandState& s) { s.SetCommand({}, true); }, "-", false, {"-"}},
    };
    for (const Case& c : cases) {
        Select(use, key, true);
        sceneHost.carried.clear();
        c.act(state);
        EXPECT_EQ(NameOf(root.GetLink(kFieldGameUsedItem)), c.item) << c.name;
        EXPECT_EQ(root.GetBool(kFieldGameItemFlag), c.carried) << c.name;
        EXPECT_EQ(sceneHost.carried, c.cursor) << c.name;
    }
}

// The words come in the order command, item, preposition, object. An item carried as the cursor
// leaves just the object's name, and a menu scene gives an empty text whatever is selected.
TEST_F(CommandStateTest, TheActionTextShowsCommandItemPrepositionAndObject)
{
    TQuistralenObject menu = game.CreateObject(eTableScenes, root, kFieldGameScenes);
    menu.SetBool(kFieldSceneIsMenu, true, eChangeAndNotify);
    struct Case {
        const char* name;
        bool command;
        bool item;
        bool carried;
        // Puts the chest into the state as the remembered object before the cursor moves on to the
        // door.
        bool remembered;
        bool inMenu;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"command, item and object", true, true, false, false, false, "Use Key with Door"},
        {"item carried as the cursor", true, true, true, false, false, "Door"},
        {"command and object", true, false, false, false, false, "Use Door"},
        {"object only", false, false, false, false, false, "Door"},
        {"the remembered object wins", true, false, false, true, false, "Use Chest"},
        {"in a menu", true, true, false, false, true, ""},
    };
    for (const Case& c : cases) {
        Select(c.command ? use : TQuistralenObject(), c.item ? key : TQuistralenObject(), c.carried);
        // Drops the object remembered by an earlier case; otherwise the chest would go on
        // replacing the door in the text.
        state.Clear();
        if (c.remembered) {
            // SaveObject remembers whatever is under the cursor at that moment, so the chest has
            // to be placed there before the door takes its place. The text then names the chest
            // although the cursor is on the door.
            state.SetObjectUnderCursor(chestObject.get());
            state.SaveObject();
        }
        state.SetObjectUnderCursor(doorObject.get());
        host.currentScene = c.inMenu ? menu : scene;
        EXPECT_EQ(state.BuildActionText(), c.text) << c.name;
    }
    host.currentScene = scene;
    state.ClearObjectUnderCursor();
}

// A button is clickable depending on its type, a scene object without one. The default command
// needs more: the selected command must be the interface's own, the carried flag must be off, and
// the object must accept a default.
TEST_F(CommandStateTest, ClickableObjectsAndTheDefaultCommand)
{
    // Type 0 makes this button not clickable, in contrast to Walk, which the fixture creates with
    // type 3.
    TQuistralenObject label = AddButton("Label", 0);
    TRecordingObject labelObject(label, events);
    TRecordingObject walkObject(walk, events);
    struct Case {
        const char* name;
        TManagedObject* object;
        bool clickable;
    };
    const std::vector<Case> cases = {
        {"nothing", nullptr, false},
        {"a button of type 0", &labelObject, false},
        {"a command button", &walkObject, true},
        {"a scene object", doorObject.get(), true},
    };
    for (const Case& c : cases) {
        state.SetObjectUnderCursor(c.object);
        EXPECT_EQ(state.IsClickable(), c.clickable) << c.name;
    }
    // Takes the cursor off the objects created in this test before the second table starts from
    // nothing.
    state.SetObjectUnderCursor(nullptr);

    struct DefaultCase {
        const char* name;
        TRecordingObject* object;
        TQuistralenObject command;
        bool carried;
        bool canExecute;
    };
    const std::vector<DefaultCase> defaults = {
        {"the interface's own command", doorObject.get(), walk, false, true},
        {"with an item carried", doorObject.get(), walk, true, false},
        {"another command", doorObject.get(), use, false, false},
        {"no command", doorObject.get(), {}, false, false},
        {"an object without a default", chestObject.get(), walk, false, false},
        {"no object", nullptr, walk, false, false},
    };
    for (const DefaultCase& c : defaults) {
        // No item is selected in any of these cases, so the one called "with an item carried" is
        // refused because of the flag alone.
        Select(c.command, {}, c.carried);
        state.SetObjectUnderCursor(c.object);
        EXPECT_EQ(state.CanExecuteDefault(), c.canExecute) << c.name;
    }
    state.SetObjectUnderCursor(nullptr);
}

// Click kinds 0, 1, 3 and 4 become event types 1, 2, 3 and 4. Kind 2 and the values outside that
// range become 0.
TEST_F(CommandStateTest, ClicksReachTheObjectUnderTheCursorWithTheCommand)
{
    const std::vector<std::pair<int, int>> kinds = {{0, 1}, {1, 2}, {2, 0}, {3, 3}, {4, 4}, {5, 0}, {-1, 0}};
    for (const auto& [kind, type] : kinds)
        EXPECT_EQ(ClickKindToEventType(kind), type) << kind;

    Select(use, key, false);
    // With nothing under the cursor there is nobody to receive the event, and the call must return
    // without sending.
    state.SendEvent(1);
    EXPECT_TRUE(events.empty());
    state.SetObjectUnderCursor(doorObject.get());
    // Placing the cursor on the door has just logged an enter event; it is removed so that the
    // click stands alone.
    events.clear();
    // Kind 1 turns into type 2. Unlike enter and leave, a click carries the selected command and
    // item, so the line reads "Door 2 Use Key 0 Hero".
    state.SendEvent(ClickKindToEventType(1));
    EXPECT_EQ(events, (TLines{"Door 2 Use Key 0 Hero"}));
    state.SetObjectUnderCursor(nullptr);
}

// The selection is copied into separate pending fields, so the player can choose something else
// before the character arrives. On arrival the event is built from those fields, not from the
// current selection.
TEST_F(CommandStateTest, APendingCommandIsStoredAndSentWhenTheCurrentCharacterArrives)
{
    TFieldLog changes;
    // Listening starts before Select, so the expected list also relies on Select changing its
    // fields without notifying.
    root.AddFieldListener(&changes, kFieldChangedEvent);
    Select(use, key, true);
    state.StorePendingCommand(3);
    // The log is a local object, so the game object must not keep its address after the test ends.
    root.RemoveFieldListener(&changes);
    EXPECT_EQ(root.GetLink(kFieldGamePendingCommand), use);
    EXPECT_EQ(root.GetLink(kFieldGamePendingUsedItem), key);
    EXPECT_TRUE(root.GetBool(kFieldGamePendingItemFlag));
    EXPECT_EQ(root.GetInt(kFieldGamePendingEventType), 3);
    // The links notify; the flag and the event type change quietly.
    EXPECT_EQ(changes.fields, (std::vector<int>{kFieldGamePendingCommand, kFieldGamePendingUsedItem}));

    // What is selected while walking does not change the stored command.
    Select(walk, {}, false);
    // Stands in the same scene as the hero but is not the current character, so its arrival must
    // not trigger the hero's command.
    THCharacter other(game.CreateObject(eTableCharacters, root, kFieldGameCharacters), scene);
    struct Case {
        const char* name;
        std::function<void()> arrive;
        TLines expected;
    };
    // The first line shows the stored values arriving: type 3, Use, Key and flag 1, although Walk
    // without an item is selected by now. The key fails as a target because the scene host finds
    // no managed object for it.
    const std::vector<Case> cases = {
        {"the current character", [&] { state.OnCharacterArrived(hero.get(), door); }, {"Door 3 Use Key 1 Hero"}},
        {"another character", [&] { state.OnCharacterArrived(&other, door); }, {}},
        {"no character", [&] { state.OnCharacterArrived(nullptr, door); }, {}},
        {"a target not shown", [&] { state.OnCharacterArrived(hero.get(), key); }, {}},
        {"sent to nothing", [&] { state.SendPendingCommand(nullptr); }, {}},
        {"the current character off the shown scene",
            [&] {
                // The hero remains current but is linked to another scene, which is enough to hold
                // the event back. The link is put back afterwards.
                heroData.SetLink(kFieldCharacterScene, AddSceneObject("Elsewhere"), false);
                state.OnCharacterArrived(hero.get(), door);
                heroData.SetLink(kFieldCharacterScene, scene, false);
            },
            {}},
    };
    for (const Case& c : cases) {
        events.clear();
        c.arrive();
        EXPECT_EQ(events, c.expected) << c.name;
    }
}

// SaveObject keeps the object twice, as a pointer and as a link in the game object. Clear drops
// the pointer alone, and RestoreObject finds it again by looking the link up among the shown
// objects.
TEST_F(CommandStateTest, TheRememberedObjectIsSavedInField486AndRestoredFromIt)
{
    state.SetObjectUnderCursor(doorObject.get());
    state.SaveObject();
    EXPECT_EQ(root.GetLink(kFieldGameRememberedObject), door);
    EXPECT_EQ(state.GetRememberedObject(), doorObject.get());

    // As after loading a savegame: the pointers are gone, the field is not.
    state.Clear();
    state.RestoreObject();
    EXPECT_EQ(state.GetRememberedObject(), doorObject.get());

    struct Case {
        const char* name;
        TQuistralenObject field486;
        TManagedObject* restored;
    };
    // Restoring replaces the earlier pointer even when the lookup fails: after the chest, the key
    // gives null and does not leave the chest remembered.
    const std::vector<Case> cases = {
        {"a shown object", chest, chestObject.get()},
        {"an object not shown", key, nullptr},
        {"empty", {}, nullptr},
    };
    for (const Case& c : cases) {
        if (c.field486.IsValid())
            root.SetLink(kFieldGameRememberedObject, c.field486, false);
        else
            root.ClearLink(kFieldGameRememberedObject, false);
        state.RestoreObject();
        EXPECT_EQ(state.GetRememberedObject(), c.restored) << c.name;
    }

    // Saving with nothing under the cursor empties the field.
    state.SetObjectUnderCursor(nullptr);
    state.SaveObject();
    EXPECT_TRUE(root.GetLink(kFieldGameRememberedObject).IsInvalid());
    EXPECT_EQ(state.GetRememberedObject(), nullptr);
}

// Counts one field id because moving the cursor changes the game object too, and its notifications
// may land in the same log.
TEST_F(CommandStateTest, RememberingTheObjectTellsTheGameObjectsListeners)
{
    TFieldLog log;
    root.AddFieldListener(&log, kFieldChangedEvent);
    state.SetObjectUnderCursor(doorObject.get());
    state.SaveObject();
    state.SetObjectUnderCursor(nullptr);
    state.SaveObject();
    root.RemoveFieldListener(&log);
    // Set, then emptied: each time told.
    EXPECT_EQ(std::count(log.fields.begin(), log.fields.end(), kFieldGameRememberedObject), 2);
}

// Going back to the remembered door sends a leave event to the chest and then a click of type 1
// with the selected command. The door gets no enter event of type 5, although it is the object
// under the cursor afterwards.
TEST_F(CommandStateTest, TheRememberedObjectIsClickedAgain)
{
    Select(use, {}, false);
    state.SetObjectUnderCursor(doorObject.get());
    state.SaveObject();
    state.SetObjectUnderCursor(chestObject.get());
    events.clear();
    state.UpdateObjectUnderCursor();
    EXPECT_EQ(events, (TLines{"Chest 6 - - 0 Hero", "Door 1 Use - 0 Hero"}));
    EXPECT_EQ(state.GetObjectUnderCursor(), doorObject.get());
    EXPECT_EQ(root.GetLink(kFieldGameObjectUnderCursor), door);
    state.Clear();
}

TEST_F(CommandStateTest, ADeletedObjectIsForgottenButField486Stays)
{
    state.SetObjectUnderCursor(doorObject.get());
    state.SaveObject();
    // The host must stop listing the door before it is destroyed, or a later lookup would read a
    // dead pointer.
    sceneHost.objects = {chestObject.get()};
    // Deleting the object is enough to drop both pointers and the cursor field. The remembered
    // field keeps the door's data, so it can be restored once the door is shown again.
    doorObject.reset();
    EXPECT_EQ(state.GetObjectUnderCursor(), nullptr);
    EXPECT_EQ(state.GetRememberedObject(), nullptr);
    EXPECT_TRUE(root.GetLink(kFieldGameObjectUnderCursor).IsInvalid());
    EXPECT_EQ(root.GetLink(kFieldGameRememberedObject), door);
    Select(use, {}, false);
    // The space after the command stays even when no object name follows it.
    EXPECT_EQ(state.BuildActionText(), "Use ");
    EXPECT_FALSE(state.IsClickable());

    // Another object going does not touch them.
    state.SetObjectUnderCursor(chestObject.get());
    // A managed object for the key that was never under the cursor. Forgetting it must leave the
    // chest in place, since ForgetObject acts on the object it is given and not on whatever the
    // state holds.
    TRecordingObject passing(key, events);
    state.ForgetObject(&passing);
    EXPECT_EQ(state.GetObjectUnderCursor(), chestObject.get());
    state.Clear();
}
