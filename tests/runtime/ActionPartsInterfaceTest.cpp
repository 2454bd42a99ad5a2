/*
 * Checks action parts that reach beyond plain data: animations, interfaces, buttons, cursors and
 * dialogs. The fixture installs an action host and a scene host that write down requests instead
 * of carrying them out. Both hosts, the command state and the selectable objects append to the
 * same list of strings, so a single comparison covers which calls were made and in what order.
 * Most tests run one part through RunPart for one pass, then compare that list, the fields in the
 * game data, the wait state of the action or the log.
 */
#include "ActionTestGame.h"

#include <memory>
#include <set>

#include "platform/Log.h"
#include "runtime/CommandState.h"
#include "runtime/Interface.h"
#include "runtime/ManagedObject.h"
#include "runtime/SceneHost.h"

namespace {

using TCalls = std::vector<std::string>;

// The action host that also records the animation requests; the animations named in
// `playing` play.
class TAnimationHost : public TRecordingActionHost {
public:
    void StartOwnedAnimation(const TQuistralenObject& animation, bool reverse) override
    {
        calls.push_back("Start " + animation.GetName() + (reverse ? " reverse" : ""));
    }
    void StopOwnedAnimation(const TQuistralenObject& animation) override { calls.push_back("Stop " + animation.GetName()); }
    void PreloadAnimation(const TQuistralenObject& animation) override { calls.push_back("Preload " + animation.GetName()); }
    void UnloadAnimation(const TQuistralenObject& animation) override { calls.push_back("Unload " + animation.GetName()); }
    // Looks the object up by name, so an animation and a character are handled alike and a test
    // controls waiting just by filling `playing`.
    bool IsAnimationPlaying(const TQuistralenObject& object) const override { return playing.count(object.GetName()) > 0; }

    std::set<std::string> playing;
};

// Writes into the list passed in and keeps none of its own, so its entries line up with those of
// the hosts.
class TRecordingCommandState : public TCommandState {
public:
    explicit TRecordingCommandState(TCalls& calls) : m_Calls(calls) {}
    void SetCommand(const TQuistralenObject& object, bool asCursor) override
    {
        m_Calls.push_back("SetCommand " + object.GetName() + (asCursor ? " as cursor" : ""));
    }
    void SaveObject() override { m_Calls.push_back("SaveObject"); }
    void UpdateObjectUnderCursor() override { m_Calls.push_back("UpdateObjectUnderCursor"); }

private:
    TCalls& m_Calls;
};

// Stands in for a button on screen. The entry holds the new state but not the name of the object,
// so a test has to run one button at a time to know which was meant.
class TSelectableObject : public TManagedObject {
public:
    TSelectableObject(const TQuistralenObject& data, TCalls& calls) : TManagedObject(data), m_Calls(calls) {}
    void SetSelected(bool selected) override { m_Calls.push_back(std::string("SetSelected ") + (selected ? "1" : "0")); }

private:
    TCalls& m_Calls;
};

class TPartSceneHost : public TBasicSceneHost {
public:
    explicit TPartSceneHost(TCalls& calls) : m_Calls(calls), state(calls) {}
    void StartDialog(const TQuistralenObject& dialog) override { m_Calls.push_back("StartDialog " + dialog.GetName()); }
    void EndDialog() override { m_Calls.push_back("EndDialog"); }
    void SetCursorKeepState(int id, bool byCursorId) override
    {
        m_Calls.push_back("Cursor " + std::to_string(id) + (byCursorId ? " by cursor" : " by command"));
    }
    std::vector<TGInterface*> GetActiveInterfaces() const override { return shown; }
    // The method is const but hands out a mutable pointer, so the constness of the member has to
    // be cast away.
    TCommandState* GetCommandState() const override { return const_cast<TRecordingCommandState*>(&state); }
    // Finds an object by comparing it with the game data it was made from. Objects that a test did
    // not list give nullptr, which is how a button without an object on screen is simulated.
    TManagedObject* FindManagedObject(const TQuistralenObject& data) const override
    {
        for (TManagedObject* object : objects) {
            if (*object == data)
                return object;
        }
        return nullptr;
    }

    TCalls& m_Calls;
    TRecordingCommandState state;
    // Pointers to objects that the test owns; the host neither creates nor deletes them.
    std::vector<TGInterface*> shown;
    std::vector<TManagedObject*> objects;
};

class InterfacePartTest : public ActionTest {
protected:
    // Puts both hosts in place before a test body runs and makes the hero the current character,
    // whose inventory interfaces the parts work on. The animation "Wave" belongs to a scene
    // object, not to the hero, so the two can be told apart as targets.
    InterfacePartTest()
    {
        animationHost.game = host.game;
        animationHost.currentScene = scene;
        SetActionHost(&animationHost);
        SetSceneHost(&sceneHost);
        root = game.GetGameObject();
        hero = game.CreateObject(eTableCharacters, root, kFieldGameCharacters);
        hero.SetName("Hero");
        animationHost.currentCharacter = hero;
        wave = game.CreateObject(eTableAnimations, AddSceneObject("Boat"), kFieldObjectAnimations);
        wave.SetName("Wave");
    }
    ~InterfacePartTest() override
    {
        // The actions go first, while the scene host is still installed and the host members still
        // exist.
        DeleteAllActions();
        SetSceneHost(nullptr);
    }

    // Runs an action that holds just this part. `skip` executes it as part of a skipped sequence,
    // and `startedBefore` makes the pass look like a later one, in which the part has already been
    // started.
    TGAction* RunPart(const TPartSpec& spec, bool skip = false, bool startedBefore = false)
    {
        TQuistralenObject part = AddPart(AddAction("Run"), spec);
        return RunExisting(part, skip, startedBefore);
    }
    TGAction* RunExisting(const TQuistralenObject& part, bool skip, bool startedBefore)
    {
        TGAction* action = StartAction(part.GetParent());
        // Has to happen between starting and executing, because the part reads the flag to decide
        // whether to begin its work or only to go on waiting.
        action->SetBool(kFieldActiveActionPartStarted, startedBefore, eChangeIfDifferent);
        // The parts are executed directly and not through a frame, so exactly one pass runs and
        // its state can be examined. The skip record is passed only when skipping.
        action->ExecuteActionParts(skip, skip ? &record : nullptr);
        return action;
    }
    // An action with a single part counts as waiting when it is unfinished and still stands on
    // that part, index 0.
    static bool Waits(const TGAction* action) { return !action->IsFinished() && PartIndex(action) == 0; }

    TQuistralenObject AddInterface(const std::string& name, const TQuistralenObject& interfaceClass)
    {
        TQuistralenObject interface = AddNamed(eTableInterfaces, root, kFieldGameInterfaces, name);
        interface.SetLink(kFieldInterfaceClass, interfaceClass, false);
        return interface;
    }
    TQuistralenObject AddClass(const std::string& name)
    {
        return AddNamed(eTableInterfaceClasses, root, kFieldGameInterfaceClasses, name);
    }
    // Keeps the order of the links, since the tests check where a replacement ends up and not just
    // that it is there.
    std::vector<std::string> InventoryNames() const
    {
        TQuistralenObjectList list;
        hero.GetLinks(kFieldCharacterInventoryInterfaces, 0, list);
        std::vector<std::string> names;
        for (const TQuistralenObject& object : list)
            names.push_back(object.GetName());
        return names;
    }

    TAnimationHost animationHost;
    // Has to be declared after `animationHost`: members are built in order of declaration, and
    // this one binds a reference to that host's list.
    TPartSceneHost sceneHost {animationHost.calls};
    TSkipRecord record;
    TQuistralenObject root, hero, wave;
};

// One pass of one part: the fields up to `playing` describe the situation before it, the last
// three the calls, the waiting and the started flag expected after it.
struct TAnimationCase {
    const char* label;
    int code, value1, value2, value3;
    const char* target; // "Wave", "Hero" or "" for none
    int heroState;      // the character's animation state 508
    bool skip, startedBefore, playing;
    TCalls calls;
    bool wait, startedAfter;
};

class AnimationPartTest : public InterfacePartTest, public ::testing::WithParamInterface<TAnimationCase> {};

TEST_P(AnimationPartTest, CallsWaitAndStartedFlag)
{
    const TAnimationCase& c = GetParam();
    hero.SetInt(kFieldCharacterAnimState, c.heroState, eChangeAndNotify);
    // Both names are listed, so the same switch works whichever target the case uses.
    if (c.playing)
        animationHost.playing = {"Wave", "Hero"};
    const std::string name = c.target;
    const TQuistralenObject target = name == "Wave" ? wave : name == "Hero" ? hero : TQuistralenObject();
    TGAction* action = RunPart({c.code, c.value1, c.value2, c.value3, target}, c.skip, c.startedBefore);
    EXPECT_EQ(animationHost.calls, c.calls);
    EXPECT_EQ(Waits(action), c.wait);
    EXPECT_EQ(action->GetBool(kFieldActiveActionPartStarted), c.startedAfter);
}

// With code 19, value1 chooses start (0) or stop (1), value2 reverse play and value3 waiting. A
// waiting start takes several passes: the first requests the animation and sets the flag, later
// ones only wait, and once it has ended the flag is cleared and the action goes on. If nothing
// plays after the start, there is no wait. When skipping, starting, waiting and preloading are
// dropped, but stopping and unloading still happen. A character is stopped in animation state 4
// but not in state 2.
INSTANTIATE_TEST_SUITE_P(Codes, AnimationPartTest,
    ::testing::Values(
        TAnimationCase {"StartNoWait", 19, 0, 0, 0, "Wave", 0, false, false, true, {"Start Wave"}, false, false},
        TAnimationCase {"StartReverse", 19, 0, 1, 0, "Wave", 0, false, false, false, {"Start Wave reverse"}, false,
            false},
        TAnimationCase {"StartWaits", 19, 0, 0, 1, "Wave", 0, false, false, true, {"Start Wave"}, true, true},
        TAnimationCase {"StartedWaitsOn", 19, 0, 0, 1, "Wave", 0, false, true, true, {}, true, true},
        TAnimationCase {"StartedEnded", 19, 0, 0, 1, "Wave", 0, false, true, false, {}, false, false},
        TAnimationCase {"StartWithoutAnimation", 19, 0, 0, 1, "", 0, false, false, false, {"Start "}, false, false},
        TAnimationCase {"StartSkipped", 19, 0, 0, 1, "Wave", 0, true, false, true, {}, false, false},
        TAnimationCase {"StopAnimation", 19, 1, 0, 0, "Wave", 0, false, false, true, {"Stop Wave"}, false, false},
        TAnimationCase {"StopSkipped", 19, 1, 0, 0, "Wave", 0, true, false, true, {"Stop Wave"}, false, false},
        TAnimationCase {"StopCharacterExplicit", 19, 1, 0, 0, "Hero", 4, false, false, true,
            {"StopCharacterAnimation Hero"}, false, false},
        TAnimationCase {"StopCharacterIdle", 19, 1, 0, 0, "Hero", 2, false, false, true, {}, false, false},
        TAnimationCase {"WaitPlaying", 22, 0, 0, 0, "Wave", 0, false, false, true, {}, true, false},
        TAnimationCase {"WaitEnded", 22, 0, 0, 0, "Wave", 0, false, false, false, {}, false, false},
        TAnimationCase {"WaitSkipped", 22, 0, 0, 0, "Wave", 0, true, false, true, {}, false, false},
        TAnimationCase {"Preload", 149, 0, 0, 0, "Wave", 0, false, false, false, {"Preload Wave"}, false, false},
        TAnimationCase {"PreloadSkipped", 149, 0, 0, 0, "Wave", 0, true, false, false, {}, false, false},
        TAnimationCase {"UnloadSkipped", 149, 1, 0, 0, "Wave", 0, true, false, false, {"Unload Wave"}, false, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(InterfacePartTest, FrameLimitsAndMovesOfTheActiveAnimation)
{
    // The parts are given the animation `wave`, but the limits and the position are stored in this
    // object, created for its running instance.
    TQuistralenObject active = game.CreateSaveGameObject(eTableActiveAnimations, wave);
    active.SetPoint(kFieldActiveAnimationPosition, TPoint(10, 20), eChangeAndNotify);
    RunPart({134, 3, 0, 0, wave});
    RunPart({135, 7, 0, 0, wave});
    EXPECT_EQ(active.GetInt(kFieldActiveAnimationFirstFrame), 3);
    EXPECT_EQ(active.GetInt(kFieldActiveAnimationLastFrame), 7);

    struct TMove {
        int dx, dy, mode;
        TPoint after;
    };
    // Each row starts from the position the previous one left. Mode 1 adds, mode 2 subtracts, mode
    // 0 sets the position and mode 9 changes nothing: (10, 20) + (5, 6) = (15, 26), then - (1, 2)
    // = (14, 24). Results are clamped and do not wrap: 100 + INT32_MAX stays INT32_MAX, and 200 -
    // 2 * INT32_MAX ends at INT32_MIN.
    const TMove moves[] = {{5, 6, 1, {15, 26}}, {1, 2, 2, {14, 24}}, {100, 200, 0, {100, 200}},
        {1, 1, 9, {100, 200}}, {INT32_MAX, 0, 1, {INT32_MAX, 200}}, {INT32_MAX, INT32_MAX, 2, {0, -INT32_MAX + 200}},
        {INT32_MAX, INT32_MAX, 2, {-INT32_MAX, INT32_MIN}}};
    for (const TMove& move : moves) {
        RunPart({152, move.dx, move.dy, move.mode, wave});
        EXPECT_EQ(active.GetPoint(kFieldActiveAnimationPosition), move.after) << move.dx << " " << move.mode;
    }

    // From a frame's action without a link: the frame's animation moves.
    TQuistralenObject frame = game.CreateObject(eTableAnimationFrames, wave, kFieldAnimationFrameObjects);
    // The chain of parents from part to action to frame to animation is what lets the part find
    // `wave` without a link.
    TQuistralenObject frameAction = game.CreateObject(eTableActions, frame, kFieldAnimationFrameAction);
    TQuistralenObject part = AddPart(frameAction, {152, 1, 2, 0});
    RunExisting(part, false, false);
    EXPECT_EQ(active.GetPoint(kFieldActiveAnimationPosition), TPoint(1, 2));

    TLogCapture log;
    // A character is the wrong kind of target, which is reported in the log.
    RunPart({152, 5, 5, 0, hero});
    EXPECT_TRUE(log.Contains("is not a animation"));
}

struct TShowHideCase {
    int mode;
    bool before, after;
};

class ShowHideInterfaceTest : public InterfacePartTest, public ::testing::WithParamInterface<TShowHideCase> {};

// The part names a class, not an interface. The list begins with an interface of another class and
// holds two of the wanted one, so the test shows both that the class is compared and that the
// search ends at the first match.
TEST_P(ShowHideInterfaceTest, FirstInventoryInterfaceOfTheClass)
{
    const TShowHideCase& c = GetParam();
    TQuistralenObject bag = AddClass("Bag");
    TQuistralenObject other = AddInterface("Verbs", AddClass("Verbs"));
    TQuistralenObject first = AddInterface("Bag1", bag);
    TQuistralenObject second = AddInterface("Bag2", bag);
    TQuistralenObjectList list;
    for (TQuistralenObject interface : {other, first, second}) {
        interface.SetBool(kFieldInterfaceShown, c.before, eChangeAndNotify);
        list.Add(interface);
    }
    hero.SetLinkList(kFieldCharacterInventoryInterfaces, list, false);
    RunPart({56, c.mode, 0, 0, bag});
    EXPECT_EQ(first.GetBool(kFieldInterfaceShown), c.after);
    EXPECT_EQ(second.GetBool(kFieldInterfaceShown), c.before);
    EXPECT_EQ(other.GetBool(kFieldInterfaceShown), c.before);
}

// Mode 0 shows, 1 hides and 2 toggles; 3 and -1 leave the state as it was.
INSTANTIATE_TEST_SUITE_P(Modes, ShowHideInterfaceTest,
    ::testing::Values(TShowHideCase {0, false, true}, TShowHideCase {0, true, true}, TShowHideCase {1, true, false},
        TShowHideCase {2, false, true}, TShowHideCase {2, true, false}, TShowHideCase {3, true, true},
        TShowHideCase {-1, false, false}));

TEST_F(InterfacePartTest, MissingInterfaceClassWarnsOnlyUnderTrace)
{
    // The class exists, but no interface uses it, so the search comes up empty.
    TQuistralenObject bag = AddClass("Bag");
    for (uint8_t flags : {uint8_t(0), uint8_t(kTraceActions)}) {
        SetTraceFlags(flags);
        // A new capture for each round keeps the messages of one flag setting out of the other.
        TLogCapture log;
        RunPart({56, 0, 0, 0, bag});
        RunPart({112, 50, 1000, 0, bag});
        // Without a link the message gives the class name as 'Empty'.
        RunPart({56, 0, 0, 0});
        const bool trace = flags != 0;
        EXPECT_EQ(log.Contains("Could not find interface with class 'Bag' for action part SHOW_HIDE_INTERFACE in "
                               "action 'Run'"),
            trace);
        EXPECT_EQ(log.Contains("Current character is 'Hero'"), trace);
        EXPECT_EQ(log.Contains("Could not find interface with class 'Bag' for action part FADE_INTERFACE"), trace);
        EXPECT_EQ(log.Contains("class 'Empty'"), trace);
    }
}

TEST_F(InterfacePartTest, FadesAndReplacesInterfaces)
{
    TQuistralenObject bag = AddClass("Bag");
    TQuistralenObject verbs = AddInterface("Verbs", AddClass("Verbs"));
    TQuistralenObject small = AddInterface("SmallBag", bag);
    TQuistralenObject large = AddInterface("LargeBag", bag);
    TGInterface shownVerbs(verbs);
    TGInterface shownSmall(small);
    // Fading looks among the interfaces the scene host reports as active. The inventory list of
    // the hero is filled only further down, after the fade has been checked.
    sceneHost.shown = {&shownVerbs, &shownSmall};
    RunPart({112, 40, 750, 0, bag});
    EXPECT_EQ(small.GetInt(kFieldInterfaceAlphaTarget), 40);
    EXPECT_EQ(small.GetInt(kFieldInterfaceAlphaFadeTime), 750);
    EXPECT_NE(verbs.GetInt(kFieldInterfaceAlphaFadeTime), 750);

    TQuistralenObjectList list;
    list.Add(small);
    list.Add(verbs);
    hero.SetLinkList(kFieldCharacterInventoryInterfaces, list, false);
    small.SetInt(kFieldInterfaceFirstVisibleItem, 4, eChangeAndNotify);
    // `small` and `large` share a class, so `large` takes the place of `small`. The old entry is
    // removed and the new one appended, which turns SmallBag, Verbs into Verbs, LargeBag. The
    // scroll position 4 moves over with it.
    RunPart({90, 0, 0, 0, large});
    EXPECT_EQ(InventoryNames(), (std::vector<std::string> {"Verbs", "LargeBag"}));
    EXPECT_EQ(large.GetInt(kFieldInterfaceFirstVisibleItem), 4);
    // Replacing an interface with itself follows the same steps: it is taken out and appended, so
    // it moves to the end without appearing twice.
    RunPart({90, 0, 0, 0, verbs});
    EXPECT_EQ(InventoryNames(), (std::vector<std::string> {"LargeBag", "Verbs"}));

    TLogCapture log;
    // A class is not an interface, so the part warns and leaves the list alone.
    RunPart({90, 0, 0, 0, bag});
    EXPECT_TRUE(log.Contains("is not a interface"));
    EXPECT_EQ(InventoryNames(), (std::vector<std::string> {"LargeBag", "Verbs"}));
}

TEST_F(InterfacePartTest, HighlightKeepsTheSelectedCommandAndFadeObjectTakesAValue)
{
    TQuistralenObject bar = AddInterface("Verbs", AddClass("Verbs"));
    TQuistralenObject look = AddInterfaceButton(bar, "Look", 3);
    TQuistralenObject take = AddInterfaceButton(bar, "Take", 3);
    // `take` is the current command of the bar, which is why switching its highlight off is
    // expected to do nothing while the same request for `look` goes through.
    bar.SetLink(kFieldInterfaceCurrentCommand, take, false);
    TSelectableObject lookObject(look, animationHost.calls);
    TSelectableObject takeObject(take, animationHost.calls);
    sceneHost.objects = {&lookObject, &takeObject};
    struct TCase {
        TQuistralenObject button;
        int value;
        TCalls calls;
    };
    const TCase cases[] = {{look, 1, {"SetSelected 1"}}, {look, 0, {"SetSelected 0"}}, {take, 1, {"SetSelected 1"}},
        {take, 0, {}}, {AddSceneObject("Nothing"), 1, {}}};
    for (const TCase& c : cases) {
        // The list would otherwise still hold the entries of the previous case.
        animationHost.calls.clear();
        RunPart({105, c.value, 0, 0, c.button});
        EXPECT_EQ(animationHost.calls, c.calls) << c.button.GetName() << " " << c.value;
    }

    TQuistralenObject lamp = AddSceneObject("Lamp");
    RunPart({111, 30, 500, 0, lamp});
    EXPECT_EQ(lamp.GetInt(kFieldObjectVisibilityTarget), 30);
    EXPECT_EQ(lamp.GetInt(kFieldObjectVisibilityFadeTime), 500);
    // A linked value takes precedence over the literal: the target becomes 80 and not 30, while
    // the time still comes from the part.
    RunPart({111, 30, 200, 0, lamp, AddValue("Brightness", 80)});
    EXPECT_EQ(lamp.GetInt(kFieldObjectVisibilityTarget), 80);
    EXPECT_EQ(lamp.GetInt(kFieldObjectVisibilityFadeTime), 200);
}

// `target` is given by name because the objects do not exist yet when the table of cases is built;
// the test looks the name up among those it creates.
struct TCommandCase {
    const char* label;
    std::vector<TPartSpec> parts; // targets filled in by name below
    const char* target;
    bool menuScene, withCommand;
    TCalls calls;
};

class CommandPartTest : public InterfacePartTest, public ::testing::WithParamInterface<TCommandCase> {};

TEST_P(CommandPartTest, Calls)
{
    const TCommandCase& c = GetParam();
    // The two cursors have different ids, so the recorded call shows whether the linked cursor or
    // that of the scene was used.
    TQuistralenObject cursor = game.CreateObject(eTableCursors, root, kFieldGameCursors);
    cursor.SetName("Hand");
    TQuistralenObject sceneCursor = game.CreateObject(eTableCursors, root, kFieldGameCursors);
    scene.SetLink(kFieldSceneCursor, sceneCursor, false);
    scene.SetBool(kFieldSceneIsMenu, c.menuScene, eChangeAndNotify);
    TQuistralenObject command = AddSceneObject("Walk");
    if (c.withCommand)
        root.SetLink(kFieldGameSelectedCommand, command, false);
    TQuistralenObject dialog = game.CreateObject(eTableDialogs, hero, kFieldCharacterDialogs);
    dialog.SetName("Talk");
    TQuistralenObject key = AddSceneObject("Key");
    const std::string name = c.target;
    const TQuistralenObject target = name == "Hand" ? cursor : name == "Talk" ? dialog : name == "Key" ? key
                                                                                                       : TQuistralenObject();
    TQuistralenObject action = AddAction("Run");
    // Works on a copy, because the cases are constant and the target has to be filled in.
    for (TPartSpec spec : c.parts) {
        spec.target = target;
        AddPart(action, spec);
    }
    const std::string ids = std::to_string(cursor.GetKey().objectId) + " " +
        std::to_string(sceneCursor.GetKey().objectId) + " " + std::to_string(command.GetKey().objectId);
    TCalls expected;
    // Ids are known only once the objects exist, so the expected calls carry marks that are
    // replaced here. With a cursor id of 12, "Cursor #1 by cursor" becomes "Cursor 12 by cursor".
    for (std::string call : c.calls) {
        // "#1", "#2" and "#3" stand for the ids of the cursor, the scene's cursor and the command.
        for (int i = 1; i <= 3; ++i) {
            const std::string mark = "#" + std::to_string(i);
            const size_t at = call.find(mark);
            if (at != std::string::npos) {
                const int id = i == 1 ? cursor.GetKey().objectId
                                      : i == 2 ? sceneCursor.GetKey().objectId : command.GetKey().objectId;
                call.replace(at, 2, std::to_string(id));
            }
        }
        expected.push_back(call);
    }
    StartAction(action)->ExecuteActionParts(false, nullptr);
    EXPECT_EQ(animationHost.calls, expected) << ids;
}

// For code 94 the sources have an order: a linked cursor comes first, then the cursor of a menu
// scene, then the selected command, and with none of them nothing is called. A link to something
// that is not a cursor yields no call either, even with a command selected. In the last case the
// dialog start is dropped because the same pass has already ended a dialog.
INSTANTIATE_TEST_SUITE_P(Codes, CommandPartTest,
    ::testing::Values(TCommandCase {"UsedItem", {{117, 0}}, "Key", false, false, {"SetCommand Key"}},
        TCommandCase {"UsedItemCarried", {{117, 1}}, "Key", false, false, {"SetCommand Key as cursor"}},
        TCommandCase {"RememberAndTakeAgain", {{99}, {100}}, "", false, false,
            {"SaveObject", "UpdateObjectUnderCursor"}},
        TCommandCase {"CursorLinked", {{94}}, "Hand", false, true, {"Cursor #1 by cursor"}},
        TCommandCase {"CursorNotACursor", {{94}}, "Key", false, true, {}},
        TCommandCase {"CursorOfMenuScene", {{94}}, "", true, true, {"Cursor #2 by cursor"}},
        TCommandCase {"CursorOfCommand", {{94}}, "", false, true, {"Cursor #3 by command"}},
        TCommandCase {"CursorWithoutCommand", {{94}}, "", false, false, {}},
        TCommandCase {"StartDialog", {{13}}, "Talk", false, false, {"StartDialog Talk"}},
        TCommandCase {"StartNotADialog", {{13}}, "Key", false, false, {}},
        TCommandCase {"EndDialog", {{14}}, "", false, false, {"EndDialog"}},
        TCommandCase {"StartAfterEndInOnePass", {{14}, {13}}, "Talk", false, false, {"EndDialog"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(InterfacePartTest, StartAfterEndWorksInTheNextPass)
{
    TQuistralenObject dialog = game.CreateObject(eTableDialogs, hero, kFieldCharacterDialogs);
    dialog.SetName("Talk");
    // The pause of length 0 splits the action: the first pass ends the dialog and stops there, the
    // second goes on to the start.
    TQuistralenObject action = AddAction("Run", {{14}, Pause(0), {13, 0, 0, 0, dialog}});
    TGAction* running = StartAction(action);
    running->ExecuteActionParts(false, nullptr);
    // Time has to move on between the passes so that the pause can be over.
    clock.Advance(5);
    running->ExecuteActionParts(false, nullptr);
    EXPECT_EQ(animationHost.calls, (TCalls {"EndDialog", "StartDialog Talk"}));
}

TEST_F(InterfacePartTest, ForgetObjectClearsTheRememberedObject)
{
    root.SetLink(kFieldGameRememberedObject, AddSceneObject("Chest"), false);
    RunPart({106});
    EXPECT_TRUE(root.GetLink(kFieldGameRememberedObject).IsInvalid());
}

} // namespace
