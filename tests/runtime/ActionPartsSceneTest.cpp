/*
 * Tests the parts that change scenes and characters, move and turn characters, hand over items and
 * alter scene settings. The fixture installs a recording scene view, command state and scene host,
 * then builds two scenes with a character in each. Running a part executes it together with a
 * second part that counts up a value, so a test can tell whether the action went on or was held.
 * Requests to the view and the command state land in the host's call list, while other effects are
 * read from the objects. The installed globals point into the fixture and are taken back in its
 * destructor.
 */
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "data/CharacterViews.h"
#include "data/EventHandlerInterface.h"
#include "platform/Log.h"
#include "runtime/Character.h"
#include "runtime/CommandState.h"
#include "runtime/RunningAnimations.h"
#include "runtime/Scene.h"
#include "runtime/SceneHost.h"
#include "ActionTestGame.h"

namespace {

// An invalid object gives "-", the same mark the case tables use for a missing link or an
// untouched record.
std::string Name(const TQuistralenObject& object) { return object.IsValid() ? object.GetName() : "-"; }

// A scene view that records what the parts ask of it; `changing` is a running scene
// change, and `menu` makes every scene change stop the running actions as a menu does.
class TRecordingSceneView : public TGScene {
public:
    // Keeps a reference, not a copy, so view calls appear in the host's list in the order they
    // happen. The list must outlive this view.
    explicit TRecordingSceneView(std::vector<std::string>& calls) : m_Calls(calls) {}
    bool changing = false;
    bool menu = false;
    TQuistralenObject shown;

    const TQuistralenObject& GetSceneObject() const override { return shown; }
    void SetSceneObject(const TQuistralenObject& scene) override { shown = scene; }
    void ShowScene(const TQuistralenObject& scene, bool transition) override
    {
        // A bool turns into "0" or "1" here, so "ShowScene Lighthouse 1" means shown with a
        // transition.
        Record("ShowScene " + Name(scene) + " " + std::to_string(transition));
    }
    std::vector<TGCharacter*> GetCharacters() const override { return {}; }
    void SortPaintList() override {}
    void ObjectFadeTick() override { m_Calls.push_back("ObjectFadeTick"); }
    bool IsMenuShown() const override { return false; }
    bool IsChangingScene() const override { return changing; }
    void SetReturnScroll(const TPoint& point) override {}
    void ChangeSceneAtObject(const TQuistralenObject& character, const TQuistralenObject& object, bool transition,
        int direction) override
    {
        Record("ChangeSceneAtObject " + Name(character) + " " + Name(object) + " " + std::to_string(transition) + " " +
            std::to_string(direction));
    }
    void MoveCharacterToObject(const TQuistralenObject& character, const TQuistralenObject& object,
        int direction) override
    {
        m_Calls.push_back("MoveCharacterToObject " + Name(character) + " " + Name(object) + " " +
            std::to_string(direction));
    }
    void MoveCharacterToScene(const TQuistralenObject& character, const TQuistralenObject& scene,
        const TPoint& point) override
    {
        m_Calls.push_back("MoveCharacterToScene " + Name(character) + " " + Name(scene) + " " + std::to_string(point.x) +
            " " + std::to_string(point.y));
    }
    void KeepObjects(int kind, int count) override
    {
        m_Calls.push_back("KeepObjects " + std::to_string(kind) + " " + std::to_string(count));
    }
    void StartObjectFade(bool show, int milliseconds) override
    {
        m_Calls.push_back("StartObjectFade " + std::to_string(show) + " " + std::to_string(milliseconds));
    }

private:
    // Used by the two requests that can bring up a menu. The call is noted first, then the running
    // actions are stopped, including the one whose part is still executing. The other requests
    // write to the list directly and stop nothing.
    void Record(const std::string& call)
    {
        m_Calls.push_back(call);
        if (menu)
            StopActionsForMenu();
    }
    std::vector<std::string>& m_Calls;
};

// Records the resets of the used item.
class TRecordingCommandState : public TCommandState {
public:
    explicit TRecordingCommandState(std::vector<std::string>& calls) : m_Calls(calls) {}
    void ResetItemCommand(bool onlyItemCursor) override
    {
        // The flag is recorded as 0 or 1; 0 means that more than the item cursor is reset.
        m_Calls.push_back("ResetItemCommand " + std::to_string(onlyItemCursor));
    }
    void ResetCommandIf(const TQuistralenObject& object) override { m_Calls.push_back("ResetCommandIf " + Name(object)); }

private:
    std::vector<std::string>& m_Calls;
};

class TPartSceneHost : public TBasicSceneHost {
public:
    TCommandState* GetCommandState() const override { return state; }
    std::vector<TGCharacter*> GetAllCharacters() const override { return characters; }
    // A dialog makes the host report that text is not free, which lets the change of character be
    // refused.
    bool IsTextAndDialogFree() const override { return !dialog; }
    TCommandState* state = nullptr;
    // Plain pointers; the fixture's own `characters` holds the ownership.
    std::vector<TGCharacter*> characters;
    bool dialog = false;
};

// Records which fields of an object were notified.
class TFieldLog : public TEventHandlerInterface {
public:
    // Keeps the order of the notifications; a field written quietly does not show up.
    void OnFieldChanged(int eventKind, int fieldId, TQuistralenObject* object) override { fields.push_back(fieldId); }
    std::vector<int> fields;
};

// The harbour (shown) with the hero and a crate, the lighthouse with the fisher and
// its door; both characters walk a border from (0, 0) to (1000, 1000).
class ScenePartTest : public ActionTest {
protected:
    // The order matters: scene host and view are installed first, the shown scene gets its walk
    // area next, and the characters are placed last. The lighthouse gets no walk area, which the
    // way system test depends on.
    ScenePartTest()
    {
        SetSceneHost(&sceneHost);
        SetShownSceneView(&view);
        sceneHost.state = &commandState;
        root = game.GetGameObject();
        root.SetLink(kFieldGameShownScene, scene, false);
        view.shown = scene;
        // The odd width lets the scroll test show how the half is rounded.
        view.SetViewSize(641, 480);
        AddWalkArea(scene);
        lighthouse = game.CreateObject(eTableScenes, root, kFieldGameScenes);
        lighthouse.SetName("Lighthouse");
        door = game.CreateObject(eTableObjects, lighthouse, kFieldSceneObjects);
        door.SetName("Door");
        door.SetPoint(kFieldObjectWalkTo, {40, 300}, eChangeAndNotify);
        door.SetInt(kFieldObjectDirection, 90, eChangeAndNotify);
        crate = AddSceneObject("Crate");
        crate.SetPoint(kFieldObjectWalkTo, {600, 500}, eChangeAndNotify);
        hero = &AddCharacter("Hero", scene, {100, 500});
        fisher = &AddCharacter("Fisher", lighthouse, {200, 200});
        // Two separate notions of the current character: the host's and the link in the game
        // object. Both name the hero here; the item test sets them apart to show which one the
        // item parts use.
        host.currentCharacter = *hero;
        root.SetLink(kFieldGameCurrentCharacter, *hero, false);
        after = AddValue("after");
    }
    // Characters and animations go while host and view are still installed. The globals are reset
    // last, but before the members they point to are destroyed.
    ~ScenePartTest() override
    {
        characters.clear();
        DeleteAllAnimations();
        SetShownSceneView(nullptr);
        SetSceneHost(nullptr);
    }

    TQuistralenObject AddWalkArea(const TQuistralenObject& on)
    {
        TQuistralenObject ways = game.CreateObject(eTableWaySystems, on, kFieldSceneWaySystems);
        ways.SetPointList(kFieldWaySystemWalkBorder, {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, eChangeAndNotify);
        // A writable copy of the handle, as `on` is const; the copy addresses the same record, so
        // the link is set on the scene itself.
        TQuistralenObject(on).SetLink(kFieldSceneActiveWaySystem, ways, false);
        return ways;
    }

    THCharacter& AddCharacter(const std::string& name, const TQuistralenObject& on, const TPoint& at)
    {
        TQuistralenObject data = game.CreateObject(eTableCharacters, root, kFieldGameCharacters);
        data.SetName(name);
        // Held by pointer, so the returned reference and `hero` remain valid when the vector
        // grows.
        characters.push_back(std::make_unique<THCharacter>(data, on));
        THCharacter& character = *characters.back();
        sceneHost.characters.push_back(&character);
        character.ReloadOutfit();
        // Both characters start facing 270, so the turning test, which asks for 180 and 90, sees a
        // real change.
        character.PlaceOnScene(on, at, 270);
        return character;
    }

    // Runs an action of the part and a part that counts in `after`, once.
    TGAction* Run(const TPartSpec& spec, bool skip = false, bool startedBefore = false)
    {
        // Part 0 is the one under test, part 1 adds 1 to `after`. The counter stays as it was
        // while part 0 waits or when the action was stopped.
        TGAction* action = StartAction(AddAction("Run", {spec, Add(after, 1)}));
        action->SetBool(kFieldActiveActionPartStarted, startedBefore, eChangeIfDifferent);
        action->ExecuteActionParts(skip, skip ? &record : nullptr);
        return action;
    }
    // True after exactly one completed run. Tests that run several actions compare the counter
    // itself, because it keeps growing.
    bool WentOn() const { return ValueOf(after) == 1; }

    void WalkToTheEnd(TGCharacter& character)
    {
        // The limit of 100 steps ends the loop even if the character does not arrive; the checks
        // that follow then fail instead of the test hanging.
        for (int i = 0; i < 100 && character.IsWalking(); ++i) {
            clock.Advance(100);
            character.StepWalking();
        }
    }

    std::vector<TQuistralenObject> Items(const TQuistralenObject& character) const
    {
        // Copies the links into a vector, which can be compared with an expected list including
        // its order.
        TQuistralenObjectList list;
        character.GetLinks(kFieldCharacterItems, 0, list);
        std::vector<TQuistralenObject> items;
        for (const TQuistralenObject& item : list)
            items.push_back(item);
        return items;
    }

    TPartSceneHost sceneHost;
    TRecordingSceneView view {host.calls};
    TRecordingCommandState commandState {host.calls};
    TSkipRecord record;
    TQuistralenObject root;
    TQuistralenObject lighthouse;
    TQuistralenObject door;
    TQuistralenObject crate;
    TQuistralenObject after;
    std::vector<std::unique_ptr<THCharacter>> characters;
    THCharacter* hero = nullptr;
    THCharacter* fisher = nullptr;
};

// --- scene and character changes ---

enum TSceneMode { eNormal, eSkip, eChanging, eChangingTraced, eMenu, eDialog };

// One row: the part's code, the circumstances it runs under and what should come of it, namely
// calls, whether the next part ran, and what the skip record holds.
struct TChangeCase {
    const char* label;
    int code;
    TSceneMode mode;
    std::vector<std::string> calls;
    bool wentOn;
    std::string recordScene;     // "-" when untouched
    std::string recordCharacter; // "-" when untouched
    std::string warning;         // the start of the traced warning; empty when none
};

class SceneChangePartTest : public ScenePartTest, public ::testing::WithParamInterface<TChangeCase> {};

TEST_P(SceneChangePartTest, ChangesRecordsOrRefuses)
{
    const TChangeCase& c = GetParam();
    // Both variants refuse the change; the traced one also switches on the trace flag, without
    // which the refusal is silent.
    view.changing = c.mode == eChanging || c.mode == eChangingTraced;
    view.menu = c.mode == eMenu;
    sceneHost.dialog = c.mode == eDialog;
    if (c.mode == eChangingTraced)
        SetTraceFlags(kTraceActions);
    // Value1 is the transition flag and value2 the direction, where the code uses them: code 10
    // yields "1 90" at the end of its call, code 46 just "1".
    TPartSpec spec {c.code, 1, 90};
    // The kind of link depends on the code: an object plus a character for 10, a scene for 46, a
    // character for 12 and 54. The fisher stands in the lighthouse, so showing him must lead to
    // that scene.
    switch (c.code) {
    case 10: spec.target = door; spec.target2 = *hero; break;
    case 46: spec.target = lighthouse; break;
    default: spec.target = *fisher; break; // 12 and 54
    }
    TLogCapture log;
    Run(spec, c.mode == eSkip);
    EXPECT_EQ(host.calls, c.calls);
    EXPECT_EQ(WentOn(), c.wentOn);
    // A normal pass gets no record, so outside skip mode both names stay "-".
    EXPECT_EQ(Name(record.scene), c.recordScene);
    EXPECT_EQ(Name(record.character), c.recordCharacter);
    if (c.warning.empty()) {
        EXPECT_FALSE(log.Contains("was not executed"));
    } else {
        EXPECT_TRUE(log.Contains(c.warning + " action part of action 'Run' (data id: "));
        EXPECT_TRUE(log.Contains(") was not executed because scene is currently faded."));
        // Exactly one warning, so a refusal is not reported twice.
        EXPECT_EQ(log.Count(eLogWarning), 1);
    }
}

// A refused part does not hold the action: the next part still runs in the same pass. A skipped
// part does not ask the view for a scene change but notes the target, which for code 12 is both
// the scene and the character. During a dialog code 12 is refused too, without a warning.
INSTANTIATE_TEST_SUITE_P(Codes, SceneChangePartTest,
    ::testing::Values(
        TChangeCase {"ChangeScene", 10, eNormal, {"ChangeSceneAtObject Hero Door 1 90"}, true, "-", "-", ""},
        // The action that asked for a menu goes on although the menu stopped it.
        TChangeCase {"ChangeSceneToMenu", 10, eMenu, {"ChangeSceneAtObject Hero Door 1 90"}, true, "-", "-", ""},
        // Skipping moves the character at once and remembers the scene.
        TChangeCase {"ChangeSceneSkipped", 10, eSkip, {"MoveCharacterToObject Hero Door 90"}, true, "Lighthouse", "-",
            ""},
        TChangeCase {"ChangeSceneRefused", 10, eChanging, {}, true, "-", "-", ""},
        TChangeCase {"ChangeSceneRefusedTraced", 10, eChangingTraced, {}, true, "-", "-", "'Change scene'"},
        TChangeCase {"ShowScene", 46, eNormal, {"ShowScene Lighthouse 1"}, true, "-", "-", ""},
        TChangeCase {"ShowSceneToMenu", 46, eMenu, {"ShowScene Lighthouse 1"}, true, "-", "-", ""},
        TChangeCase {"ShowSceneSkipped", 46, eSkip, {}, true, "Lighthouse", "-", ""},
        TChangeCase {"ShowSceneRefused", 46, eChanging, {}, true, "-", "-", ""},
        TChangeCase {"ShowSceneRefusedTraced", 46, eChangingTraced, {}, true, "-", "-", "'Show scene'"},
        TChangeCase {"ShowCharacter", 54, eNormal, {"ShowScene Lighthouse 1"}, true, "-", "-", ""},
        // Only the scene changes keep the asking action running.
        TChangeCase {"ShowCharacterToMenu", 54, eMenu, {"ShowScene Lighthouse 1"}, false, "-", "-", ""},
        TChangeCase {"ShowCharacterSkipped", 54, eSkip, {}, true, "Lighthouse", "-", ""},
        TChangeCase {"ShowCharacterRefusedTraced", 54, eChangingTraced, {}, true, "-", "-", "'Show character'"},
        TChangeCase {"ChangeCharacter", 12, eNormal, {"SetCurrentCharacter Fisher  transition"}, true, "-", "-", ""},
        TChangeCase {"ChangeCharacterDuringDialog", 12, eDialog, {}, true, "-", "-", ""},
        TChangeCase {"ChangeCharacterSkipped", 12, eSkip, {}, true, "Lighthouse", "Fisher", ""},
        TChangeCase {"ChangeCharacterRefused", 12, eChanging, {}, true, "-", "-", ""},
        TChangeCase {"ChangeCharacterRefusedTraced", 12, eChangingTraced, {}, true, "-", "-", "'Change character'"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ScenePartTest, PlacingGoesToTheSceneView)
{
    // Direction -1 takes the object's own direction, 90 for the door; the next run's 45 overrides
    // it. A missing character means the hero.
    Run({50, -1, 0, 0, {}, door});
    Run({50, 45, 0, 0, *fisher, door});
    Run({132, 10, 20, 270, {}, lighthouse});
    // Without a linked scene the target is the harbour, which is shown, and not the lighthouse
    // where the fisher stands.
    Run({132, 10, 20, 0, *fisher});
    EXPECT_EQ(host.calls, (std::vector<std::string> {"MoveCharacterToObject Hero Door 90",
                              "MoveCharacterToObject Fisher Door 45", "MoveCharacterToScene Hero Lighthouse 10 20",
                              "MoveCharacterToScene Fisher Harbour 10 20"}));
}

// --- walking ---

struct TWalkCase {
    const char* label;
    TPartSpec spec; // the crate's walk-to point is (600, 500); the hero stands at (100, 500)
    bool skip;
    bool startedBefore;
    bool waits;
    bool walking;
    TPoint position;
};

class WalkPartTest : public ScenePartTest, public ::testing::WithParamInterface<TWalkCase> {};

// Checks the state right after the first pass, then, for waiting parts, plays the walk to its end
// and checks that the action goes on from there.
TEST_P(WalkPartTest, StartsWaitsOrSkips)
{
    const TWalkCase& c = GetParam();
    TPartSpec spec = c.spec;
    // Codes 47 and 96 take the target from their values; the others need an object, whose walk-to
    // point is used.
    if (spec.code != 47 && spec.code != 96)
        spec.target2 = crate;
    TGAction* action = Run(spec, c.skip, c.startedBefore);
    EXPECT_EQ(!action->IsFinished(), c.waits);
    EXPECT_EQ(WentOn(), !c.waits);
    // The flag and the waiting go together: it tells the next pass to look whether the walk is
    // over instead of starting it anew.
    EXPECT_EQ(action->GetBool(kFieldActiveActionPartStarted), c.waits);
    EXPECT_EQ(hero->IsWalking(), c.walking);
    EXPECT_EQ(hero->GetPosition(), c.position);
    if (!c.waits)
        return;
    // A second pass in the middle of the walk must find the action still held.
    ProcessActions();
    EXPECT_FALSE(action->IsFinished()) << "still walking";
    WalkToTheEnd(*hero);
    ProcessActions();
    EXPECT_EQ(hero->GetPosition(), TPoint(600, 500));
    EXPECT_TRUE(WentOn());
    // Behind both parts: 0 was the walk and 1 the counter.
    EXPECT_EQ(PartIndex(action), 2);
}

// Where the fixture places the hero. No walking step has run by the time the first checks are
// made, so a walk just begun still shows this position.
const TPoint kStart {100, 500};
const TPoint kCrate {600, 500};

// For codes 31 and 97 value1 asks to wait; for 47 and 96 value1 and value2 are the position and
// value3 asks to wait. Code 119 waits even with 0. Skip mode puts the hero at the target at once,
// whether or not the part would have waited.
INSTANTIATE_TEST_SUITE_P(Codes, WalkPartTest,
    ::testing::Values(TWalkCase {"ToObject", {31, 0}, false, false, false, true, kStart},
        TWalkCase {"ToObjectWaiting", {31, 1}, false, false, true, true, kStart},
        TWalkCase {"ToObjectSkipped", {31, 1}, true, false, false, false, kCrate},
        TWalkCase {"ToObjectNoWaitSkipped", {31, 0}, true, false, false, false, kCrate},
        // Started before: the walk is not started again, and a standing character is there.
        TWalkCase {"ToObjectStartedBefore", {31, 1}, false, true, false, false, kStart},
        TWalkCase {"ToObjectOtherCode", {97, 1}, false, false, true, true, kStart},
        TWalkCase {"ToPosition", {47, 600, 500, 0}, false, false, false, true, kStart},
        TWalkCase {"ToPositionWaiting", {96, 600, 500, 1}, false, false, true, true, kStart},
        TWalkCase {"ToPositionSkipped", {47, 600, 500, 1}, true, false, false, false, kCrate},
        TWalkCase {"ToObjectAndWait", {119, 0}, false, false, true, true, kStart},
        TWalkCase {"ToObjectAndWaitSkipped", {119, 0}, true, false, false, false, kCrate}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ScenePartTest, WaitingForAWalkAndStoppingIt)
{
    Run({32});
    EXPECT_EQ(ValueOf(after), 1) << "a standing character";
    // Setting the target directly starts a walk without another part being involved.
    hero->SetPoint(kFieldCharacterWalkTarget, {600, 500}, eChangeAndNotify);
    TGAction* waiting = Run({32});
    EXPECT_FALSE(waiting->IsFinished());
    EXPECT_EQ(ValueOf(after), 1);
    // The hero still walks, but a skipped wait passes, so the counter goes from 1 to 2.
    Run({32}, true);
    EXPECT_EQ(ValueOf(after), 2) << "passed in skip mode";
    Run({87});
    EXPECT_FALSE(hero->IsWalking());
    // The waiting action notices that the walk was stopped only when its next pass runs.
    ProcessActions();
    EXPECT_TRUE(waiting->IsFinished());
    EXPECT_EQ(hero->GetPosition(), TPoint(100, 500));
}

// --- which character a part means ---

TEST_F(ScenePartTest, TurningOnlyAStandingCharacter)
{
    Run({58, 180});
    EXPECT_EQ(hero->GetInt(kFieldCharacterDirection), 180) << "the current character";
    Run({58, 90, 0, 0, *fisher});
    EXPECT_EQ(fisher->GetInt(kFieldCharacterDirection), 90);
    hero->SetPoint(kFieldCharacterWalkTarget, {600, 500}, eChangeAndNotify);
    // Read after the walk has begun, so it is the direction that the refused turn has to leave
    // alone.
    const int walking = hero->GetInt(kFieldCharacterDirection);
    Run({58, 45});
    EXPECT_EQ(hero->GetInt(kFieldCharacterDirection), walking);
    EXPECT_TRUE(hero->IsWalking());
}

struct TFollowCase {
    const char* label;
    bool fisherLeads; // link 180 names the fisher; otherwise it is empty
    int mode;
    std::string heroFollows, fisherFollows;
};

class FollowPartTest : public ScenePartTest, public ::testing::WithParamInterface<TFollowCase> {};

// The hero is walking beforehand, so that a part which wrongly stops him in the self-follow cases
// is noticed.
TEST_P(FollowPartTest, WhoFollowsWhom)
{
    const TFollowCase& c = GetParam();
    hero->SetPoint(kFieldCharacterWalkTarget, {600, 500}, eChangeAndNotify);
    TQuistralenObject reached = AddAction("Reached");
    const int distanceBefore = hero->GetInt(kFieldCharacterFollowDistance);
    // Value2 is the distance to keep, and the second link is the action for when the follower
    // arrives. Both must end up on the follower, whichever of the two that is.
    Run({85, c.mode, 30, 0, c.fisherLeads ? TQuistralenObject(*fisher) : TQuistralenObject(), reached});
    EXPECT_EQ(Name(hero->GetLink(kFieldCharacterFollowing)), c.heroFollows);
    EXPECT_EQ(Name(fisher->GetLink(kFieldCharacterFollowing)), c.fisherFollows);
    const THCharacter& follower = c.heroFollows != "-" ? *hero : *fisher;
    if (c.heroFollows != "-" || c.fisherFollows != "-") {
        EXPECT_EQ(follower.GetInt(kFieldCharacterFollowDistance), 30);
        EXPECT_EQ(follower.GetLink(kFieldCharacterReachedAction), reached);
    } else {
        // Following oneself does nothing: the walk goes on, nothing is changed.
        EXPECT_TRUE(hero->IsWalking());
        EXPECT_EQ(hero->GetInt(kFieldCharacterFollowDistance), distanceBefore);
    }
}

// Mode 1 makes the current character follow the linked one, mode 0 the reverse. With an empty link
// both roles fall to the hero, and neither mode may then change anything.
INSTANTIATE_TEST_SUITE_P(Modes, FollowPartTest,
    ::testing::Values(TFollowCase {"CurrentFollows", true, 1, "Fisher", "-"},
        TFollowCase {"LeaderFollowsCurrent", true, 0, "-", "Hero"}, TFollowCase {"SelfFollowMode1", false, 1, "-", "-"},
        TFollowCase {"SelfFollowMode0", false, 0, "-", "-"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ScenePartTest, StoppingAFollowAndTheScrollFollowing)
{
    hero->SetLink(kFieldCharacterFollowing, *fisher, true);
    Run({86});
    EXPECT_TRUE(hero->GetLink(kFieldCharacterFollowing).IsInvalid());
    Run({60, 0, 0, 0, *fisher});
    EXPECT_TRUE(root.GetBool(kFieldGameFollowCharacter));
    EXPECT_EQ(root.GetLink(kFieldGameFollowedCharacter), *fisher);
    // Value 1 switches following off but still writes the link; without a linked character it
    // becomes the hero.
    Run({60, 1});
    EXPECT_FALSE(root.GetBool(kFieldGameFollowCharacter));
    EXPECT_EQ(root.GetLink(kFieldGameFollowedCharacter), *hero);
}

TEST_F(ScenePartTest, ScrollingHalvesTheViewByShifting)
{
    crate.SetPoint(kFieldObjectWalkTo, {400, 300}, eChangeAndNotify);
    // The point is centred in the view: 400 - 320 = 80 and 300 - (480 >> 1) = 300 - 240 = 60.
    Run({48, 0, 0, 0, crate});
    EXPECT_EQ(root.GetPoint(kFieldGameScrollTarget), TPoint(80, 60)); // 641 >> 1 = 320
    // Code 49 takes the position as given, without centring, and lets a negative coordinate
    // through.
    Run({49, -5, 7});
    EXPECT_EQ(root.GetPoint(kFieldGameScrollTarget), TPoint(-5, 7));
}

TEST_F(ScenePartTest, LooksOfTheCurrentOrTheLinkedCharacter)
{
    Run({98, 1});
    EXPECT_FALSE(hero->GetBool(kFieldCharacterShown));
    Run({98, 2});
    EXPECT_TRUE(hero->GetBool(kFieldCharacterShown));
    Run({124, 3, 0, 0, *fisher});
    EXPECT_EQ(fisher->GetInt(kFieldCharacterAnimVariant), 3);
    // Belongs to the fisher, yet is later given to the hero: the part does not ask who owns the
    // set.
    TQuistralenObject commentSet = game.CreateObject(eTableCommentSets, *fisher, kFieldCharacterCommentSets);
    Run({52, 0, 0, 0, {}, *fisher});
    EXPECT_TRUE(fisher->GetLink(kFieldCharacterCommentSet).IsInvalid()) << "nothing without a comment set";
    Run({52, 0, 0, 0, commentSet});
    EXPECT_EQ(hero->GetLink(kFieldCharacterCommentSet), commentSet);
    TQuistralenObject font = game.CreateObject(eTableFonts, root, kFieldGameFonts);
    Run({89, 0, 0, 0, font, *fisher});
    EXPECT_EQ(fisher->GetLink(kFieldCharacterTextFont), font);
}

// The listener expects the visibility target as its one notification. Whoever reacts to it can
// already read the new fade time, which would not hold if the time were written afterwards.
TEST_F(ScenePartTest, FadingWritesTheTimeQuietlyFirst)
{
    TFieldLog log;
    hero->AddFieldListener(&log, kFieldChangedEvent);
    Run({116, 40, 700});
    // The listener lives on the stack, so it is detached here and does not see the second run.
    hero->RemoveFieldListener(&log);
    EXPECT_EQ(log.fields, std::vector<int> {kFieldCharacterVisibilityTarget});
    EXPECT_EQ(hero->GetInt(kFieldCharacterVisibilityFadeTime), 700);
    EXPECT_EQ(hero->GetInt(kFieldCharacterVisibilityTarget), 40);
    // A linked value object takes precedence over value1: 65 is used and not 40.
    Run({116, 40, 0, 0, {}, AddValue("percent", 65)});
    EXPECT_EQ(hero->GetInt(kFieldCharacterVisibilityTarget), 65);
}

// --- items ---

TEST_F(ScenePartTest, GivingAndTakingItems)
{
    TQuistralenObject key = AddSceneObject("Key");
    TQuistralenObject map = AddSceneObject("Map");
    // The game's current character counts here, not the one the player controls.
    root.SetLink(kFieldGameCurrentCharacter, *fisher, false);
    // Value1 0 gives the item and 1 takes it away. Without a linked character it goes to the
    // fisher, whom the game object now names as current.
    Run({150, 0, 0, 0, key});
    Run({150, 0, 0, 0, map, *hero});
    EXPECT_EQ(Items(*fisher), std::vector<TQuistralenObject> {key});
    EXPECT_EQ(Items(*hero), std::vector<TQuistralenObject> {map});
    Run({150, 1, 0, 0, map, *hero});
    EXPECT_TRUE(Items(*hero).empty());
    // The gifts before left no call; only taking an item resets a command that may still refer to
    // it.
    EXPECT_EQ(host.calls, std::vector<std::string> {"ResetCommandIf Map"});

    host.calls.clear();
    // Takes everything from the game's current character and resets the item command once, not
    // once per item.
    Run({80});
    EXPECT_TRUE(Items(*fisher).empty());
    EXPECT_EQ(host.calls, std::vector<std::string> {"ResetItemCommand 0"});
}

TEST_F(ScenePartTest, HandingOverAllItems)
{
    TQuistralenObject key = AddSceneObject("Key");
    TQuistralenObject map = AddSceneObject("Map");
    TTCharacter(*hero).AddItem(key, false);
    TTCharacter(*hero).AddItem(map, false);
    // The fisher already owns the map, so handing over must not give him a second one.
    TTCharacter(*fisher).AddItem(map, false);
    // With one character as giver and receiver nothing is lost.
    Run({81, 0, 0, 0, *hero});
    EXPECT_EQ(Items(*hero), (std::vector<TQuistralenObject> {key, map}));
    // The first link is the giver and the second the receiver; the missing giver means the hero.
    // The fisher's list keeps the map in front and gains the key behind it.
    Run({81, 0, 0, 0, {}, *fisher});
    EXPECT_TRUE(Items(*hero).empty());
    EXPECT_EQ(Items(*fisher), (std::vector<TQuistralenObject> {map, key}));
}

TEST_F(ScenePartTest, PreloadingACharacterOfTheShownSceneIsRefused)
{
    for (bool trace : {false, true}) {
        SetTraceFlags(trace ? kTraceActions : 0);
        TLogCapture log;
        Run({154, 0});
        // The refusal itself does not depend on tracing, the message does; so finding the text has
        // to match the trace setting.
        EXPECT_EQ(log.Contains("'Preload/Unload character' action part of action 'Run' (data id: "), trace);
        EXPECT_EQ(log.Contains(") was not executed because character 'Hero' (id: "), trace);
        // Without this the hero's message would still be in the log and spoil the check for the
        // fisher, whose scene is not shown.
        log.Clear();
        Run({154, 1, 0, 0, *fisher});
        EXPECT_FALSE(log.Contains("was not executed"));
    }
}

// --- scene settings ---

struct TLimitCase {
    int code;
    int from, to;
    TRect limit; // from (1, 2, 3, 4)
};

class ScrollLimitPartTest : public ScenePartTest, public ::testing::WithParamInterface<TLimitCase> {};

TEST_P(ScrollLimitPartTest, FromTheFirstToTheSecondValue)
{
    const TLimitCase& c = GetParam();
    lighthouse.SetRect(kFieldSceneScrollBounds, {1, 2, 3, 4}, eChangeAndNotify);
    Run({c.code, c.from, c.to, 0, lighthouse});
    EXPECT_EQ(lighthouse.GetRect(kFieldSceneScrollBounds), c.limit);
}

// Code 126 writes left and width, 127 top and height; the other two numbers stay. The size counts
// both ends: 299 - 100 + 1 = 200, and 5 - 10 + 1 = -4 is kept as it is. For the extreme values the
// size does not fit an int and is held at INT_MAX or INT_MIN instead of wrapping round.
INSTANTIATE_TEST_SUITE_P(Codes, ScrollLimitPartTest,
    ::testing::Values(TLimitCase {126, 100, 299, {100, 2, 200, 4}}, TLimitCase {127, 100, 299, {1, 100, 3, 200}},
        TLimitCase {126, 10, 5, {10, 2, -4, 4}}, TLimitCase {126, INT_MIN, INT_MAX, {INT_MIN, 2, INT_MAX, 4}},
        TLimitCase {127, INT_MAX, INT_MIN, {1, INT_MAX, 3, INT_MIN}}));

struct TShakeCase {
    const char* label;
    bool shakingBefore;
    int value1, value2, value3;
    bool shaking;
    int strength, speed;
};

class ShakePartTest : public ScenePartTest, public ::testing::WithParamInterface<TShakeCase> {};

TEST_P(ShakePartTest, StartsOrStops)
{
    const TShakeCase& c = GetParam();
    root.SetBool(kFieldGameShake, c.shakingBefore, eChangeQuietlyIfDifferent);
    // The value 9 occurs in no case as an input, so finding it afterwards proves that the part
    // left strength and interval alone.
    root.SetInt(kFieldGameShakeStrength, 9, eChangeQuietlyIfDifferent);
    root.SetInt(kFieldGameShakeInterval, 9, eChangeQuietlyIfDifferent);
    Run({143, c.value1, c.value2, c.value3});
    EXPECT_EQ(root.GetBool(kFieldGameShake), c.shaking);
    EXPECT_EQ(root.GetInt(kFieldGameShakeStrength), c.strength);
    EXPECT_EQ(root.GetInt(kFieldGameShakeInterval), c.speed);
}

// Value1 0 starts shaking, but only with a strength above 0; otherwise the present state stays,
// whether on or off. A value1 of 1 or 2 stops it regardless of strength and leaves the old numbers
// in place.
INSTANTIATE_TEST_SUITE_P(Cases, ShakePartTest,
    ::testing::Values(TShakeCase {"Start", false, 0, 5, 40, true, 5, 40},
        TShakeCase {"StrengthZeroStartsNothing", false, 0, 0, 40, false, 9, 9},
        TShakeCase {"StrengthZeroStopsNothing", true, 0, 0, 40, true, 9, 9},
        TShakeCase {"NegativeStrength", true, 0, -3, 40, true, 9, 9},
        TShakeCase {"Stop", true, 1, 5, 40, false, 9, 9}, TShakeCase {"StopWithoutStrength", true, 2, 0, 0, false, 9, 9}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ScenePartTest, SceneSettings)
{
    Run({110, 3, 1000});
    EXPECT_EQ(root.GetInt(kFieldGameSceneFadeKind), 3);
    EXPECT_EQ(root.GetInt(kFieldGameSceneFadeTime), 1000);
    Run({115, 40});
    EXPECT_EQ(scene.GetInt(kFieldSceneBrightness), 40) << "the current scene";
    Run({115, 70, 0, 0, lighthouse});
    EXPECT_EQ(lighthouse.GetInt(kFieldSceneBrightness), 70);
    // Built by hand instead of through Run, because the file has to be set on the part before the
    // action starts.
    TQuistralenObject light = AddPart(AddAction("Light"), {114, 0, 0, 0, lighthouse});
    light.SetPath(kFieldActionPartFile, TFileName("light/beam.png"), eChangeIfDifferent);
    StartAction(light.GetParent())->ExecuteActionParts(false, nullptr);
    EXPECT_EQ(lighthouse.GetPath(kFieldSceneLightMap).GetFullPath(), "light/beam.png");
}

TEST_F(ScenePartTest, SceneObjectsKeptAndFaded)
{
    // The count reaches the view one higher, 5 as 6. For code 153 value1 is turned round: 0 asks
    // to show the objects and arrives as 1, 1 asks to hide them and arrives as 0.
    Run({130, 1, 5});
    Run({153, 0, 500});
    Run({153, 0, 500}, true);
    Run({153, 1, 300}, true);
    EXPECT_EQ(host.calls, (std::vector<std::string> {"KeepObjects 1 6", "StartObjectFade 1 500", "ObjectFadeTick",
                              "ObjectFadeTick", "StartObjectFade 0 300", "ObjectFadeTick"}));
}

TEST_F(ScenePartTest, AWaySystemReachesTheCharactersOfASceneNotShown)
{
    // The fisher's lighthouse had no way system.
    EXPECT_FALSE(fisher->HasWalkArea());
    TQuistralenObject ways = AddWalkArea(lighthouse);
    // AddWalkArea also makes the new way system active. Clearing that link leaves it to the part
    // to set it, so the check afterwards means something.
    lighthouse.ClearLink(kFieldSceneActiveWaySystem, false);
    Run({133, 0, 0, 0, ways});
    EXPECT_EQ(lighthouse.GetLink(kFieldSceneActiveWaySystem), ways);
    // The fisher's scene is not the shown one, so the part has to reach characters beyond the
    // visible scene.
    EXPECT_TRUE(fisher->HasWalkArea());
    EXPECT_TRUE(hero->HasWalkArea()) << "the harbour's characters keep theirs";
}

} // namespace
