/*
 * Checks how a scene view turns game records into what is painted, hit, kept, faded and stepped,
 * and how action areas are built from the same records. The tests create records under the game's
 * root and hand a scene to ShowScene; the action area test works on the records alone through
 * BuildAllActionAreas. The fixture registers a scene host that logs cursor requests and holds the
 * runtime characters which the view merges into its paint list. Where time matters, a test
 * advances the clock by hand and then ticks or paints, so the expected values are exact.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/GameFields.h"
#include "data/QuistralenObjectList.h"
#include "platform/Log.h"
#include "runtime/Character.h"
#include "runtime/Scene.h"
#include "runtime/SceneHost.h"
#include "runtime/SceneObject.h"
#include "ActionTestGame.h"
#include "SceneTestHost.h"

namespace {

// Records the cursor requests.
class TTestSceneHost : public TCharactersSceneHost {
public:
    // Keeps the id and which kind of id it is, so a test can tell a command's cursor from a
    // cursor's own. The active flag is not recorded.
    void SetCursor(bool active, int id, bool byCursorId) override
    {
        cursors.push_back(std::to_string(id) + (byCursorId ? " cursor" : " command"));
    }
    std::vector<std::string> cursors;
};

class SceneTest : public ActionTest {
protected:
    SceneTest()
    {
        // The host is registered by address, so it has to stay registered no longer than this
        // fixture lives; the destructor takes it back.
        SetSceneHost(&sceneHost);
        root = game.GetGameObject();
    }
    ~SceneTest() override
    {
        // The view goes first, while the host is still registered. Left to the member destructors,
        // it would be destroyed only after SetSceneHost(nullptr) had run.
        view.reset();
        SetSceneHost(nullptr);
    }

    TQuistralenObject AddScene(const std::string& name)
    {
        TQuistralenObject added = game.CreateObject(eTableScenes, root, kFieldGameScenes);
        added.SetName(name);
        return added;
    }
    // An object with a rectangular border and a paint order.
    TQuistralenObject AddObject(const TQuistralenObject& owner, const std::string& name, int paintOrder,
        const TRect& border = TRect(0, 0, 10, 10))
    {
        TQuistralenObject object = game.CreateObject(eTableObjects, owner, kFieldSceneObjects);
        object.SetName(name);
        // Without the linked picture, the polygon set below is the shape that the tests rely on.
        object.GetLink(kFieldObjectPicture).Remove();
        object.SetInt(kFieldObjectPaintOrder, paintOrder, eChangeAndNotify);
        // The far corners are position plus size: TRect(300, 100, 100, 100) gives a polygon from
        // (300, 100) to (400, 200).
        const int right = border.x + border.width, bottom = border.y + border.height;
        object.SetPointList(kFieldObjectPolygon,
            {{border.x, border.y}, {right, border.y}, {right, bottom}, {border.x, bottom}}, eChangeAndNotify);
        return object;
    }
    // Creates both the record and its runtime character, which the host then owns. The order of
    // calls is the index in sceneHost.characters, and y is the height of the feet that the paint
    // list sorts by.
    void AddCharacter(const std::string& name, const TQuistralenObject& on, int y)
    {
        TQuistralenObject character = game.CreateObject(eTableCharacters, root, kFieldGameCharacters);
        character.SetName(name);
        auto runtime = std::make_unique<THCharacter>(character, on);
        runtime->PlaceOnScene(on, TPoint(50, y), 270);
        sceneHost.characters.push_back(std::move(runtime));
    }
    // Names in paint order, the first one painted first, with objects and characters mixed.
    std::vector<std::string> PaintListNames() const
    {
        std::vector<std::string> names;
        for (const TManagedObject* object : view->GetPaintList())
            names.push_back(object->GetName());
        return names;
    }
    // Finds the first object of that name among those of the shown scene, or null. The view keeps
    // ownership, so the pointer may not outlast a scene change unless the object is kept.
    TManagedObject* Object(const std::string& name) const
    {
        for (const auto& object : view->GetObjects()) {
            if (object->GetName() == name)
                return object.get();
        }
        return nullptr;
    }

    TTestSceneHost sceneHost;
    TQuistralenObject root;
    // Built before the constructor body runs, thus before the host is registered. Being declared
    // after sceneHost, it would also be destroyed before it.
    std::unique_ptr<THScene> view = std::make_unique<THScene>();
};

TEST_F(SceneTest, ObjectsKeepTheirOrderAndCharactersMergeByTheirFeet)
{
    TQuistralenObject harbour = AddScene("Harbour");
    // Listed A, B, D, C: the view holds them the other way round.
    AddObject(harbour, "A", 400);
    AddObject(harbour, "B", 200);
    AddObject(harbour, "D", 100);
    AddObject(harbour, "C", 10);
    AddCharacter("Hero", harbour, 100);
    AddCharacter("Sailor", harbour, 300);
    // Stands in another scene, so it must be missing from the list although its y of 0 would sort
    // it to the front.
    AddCharacter("Elsewhere", AddScene("Beach"), 0);
    // Turned round, the objects come as C 10, D 100, B 200, A 400. Hero at 100 follows C but
    // precedes D, because 100 is not less than 100; Sailor at 300 lands between B and A.
    view->ShowScene(harbour, false);
    // An object goes first only when its order is strictly less than the character's.
    EXPECT_EQ(PaintListNames(), (std::vector<std::string>{"C", "Hero", "D", "B", "Sailor", "A"}));

    // The characters move: the next sort follows them.
    sceneHost.characters[0]->PlaceOnScene(harbour, TPoint(0, 500), 270);
    // Moving a character does not need a new ShowScene, only this sort. Hero's 500 now exceeds A's
    // 400 and puts him last, while Sailor's 300 keeps its place.
    view->SortPaintList();
    EXPECT_EQ(PaintListNames(), (std::vector<std::string>{"C", "D", "B", "Sailor", "A", "Hero"}));
}

TEST_F(SceneTest, ObjectAtFindsTheTopmostObjectThroughTheScrollAndParallax)
{
    TQuistralenObject harbour = AddScene("Harbour");
    AddObject(harbour, "Quay", 0, TRect(300, 100, 100, 100));
    // Same border as the quay, so only the scroll percentage set next can tell the two apart.
    TQuistralenObject ship = AddObject(harbour, "Ship", 0, TRect(300, 100, 100, 100));
    ship.SetInt(kFieldObjectScrollPercentX, 50, eChangeAndNotify);
    AddObject(harbour, "Crate", 0, TRect(0, 0, 640, 20));
    view->ShowScene(harbour, false);
    // A scene 1280 wide in a view 640 wide leaves 640 to scroll, so the 200 set next is reached in
    // full.
    view->SetSceneSize(1280, 480);
    view->SetScrollX(200.0f);
    ASSERT_EQ(view->GetScrollPos().x, 200);

    // The quay moves by the whole scroll of 200 and covers screen x 100 to 200; the ship moves by
    // half, 100, and covers 200 to 300. At screen x 450 they are tested at 650 and 550, both
    // beyond 400. The crate spans y 0 to 20, clear of the other two at 100 to 200.
    struct Case {
        TWindowPoint screen;
        const char* found;
    } cases[] = {
        {{150, 150}, "Quay"},  // scene x 350
        {{250, 150}, "Ship"},  // scene x 450, half the scroll back: 350
        {{450, 150}, ""},      // scene x 650
        {{300, 10}, "Crate"},  // scene x 500: the crate is drawn last
        {{150, 10}, "Crate"},
    };
    THitFilter all;
    for (const Case& c : cases) {
        // A miss returns null, which the comparison below turns into an empty name to match the
        // table.
        TManagedObject* found = view->ObjectAt(c.screen, all);
        EXPECT_EQ(found ? found->GetName() : std::string(), c.found) << c.screen.x << "," << c.screen.y;
    }
    THitFilter charactersOnly;
    // The same point found the quay above, so the null result comes from the filter alone.
    charactersOnly.objects = false;
    EXPECT_EQ(view->ObjectAt(TWindowPoint(150, 150), charactersOnly), nullptr);
    // A hidden view finds nothing, even with a filter that lets everything through.
    view->SetShown(false);
    EXPECT_EQ(view->ObjectAt(TWindowPoint(150, 150), all), nullptr);
}

TEST_F(SceneTest, KeptObjectsLiveOnForTheirCountOfSceneChanges)
{
    TQuistralenObject harbour = AddScene("Harbour");
    TQuistralenObject beach = AddScene("Beach");
    TQuistralenObject cave = AddScene("Cave");
    AddObject(harbour, "Chest", 0);
    AddObject(beach, "Shell", 0);

    view->ShowScene(harbour, false);
    TManagedObject* chest = Object("Chest");
    ASSERT_NE(chest, nullptr);
    // Has to come before the scene change it should bridge. The second argument is the number of
    // changes to survive: with 1 the chest is still held on the beach, outside the paint list, and
    // is gone in the cave.
    view->KeepObjects(1, 1);
    view->ShowScene(beach, false);
    ASSERT_EQ(view->GetKeptObjects().size(), 1u);
    EXPECT_EQ(view->GetKeptObjects()[0].get(), chest);
    EXPECT_EQ(PaintListNames(), std::vector<std::string>{"Shell"});
    view->ShowScene(cave, false);
    EXPECT_TRUE(view->GetKeptObjects().empty());

    // Kept for two changes, it returns to its scene as the same object.
    view->ShowScene(harbour, false);
    // Looked up again because the earlier chest has left the kept list and the scene has built its
    // objects anew.
    chest = Object("Chest");
    view->KeepObjects(1, 2);
    view->ShowScene(cave, false);
    // The second of the two changes leads back to the chest's own scene, so it moves from the kept
    // list into the view instead of being created again.
    view->ShowScene(harbour, false);
    EXPECT_EQ(Object("Chest"), chest);
    EXPECT_TRUE(view->GetKeptObjects().empty());
    EXPECT_EQ(PaintListNames(), std::vector<std::string>{"Chest"});

    // Dropped after a savegame: the kept objects of other scenes go.
    view->KeepObjects(1, 5);
    view->ShowScene(cave, false);
    EXPECT_EQ(view->GetKeptObjects().size(), 1u);
    // Only one of the five changes is used up, so it is this call, not the count running out, that
    // empties the list.
    view->DropKeptObjects();
    EXPECT_TRUE(view->GetKeptObjects().empty());
}

TEST_F(SceneTest, ReversingAnObjectFadeHalfWayTakesHalfTheTimeFromTheCurrentValue)
{
    view->ShowScene(AddScene("Harbour"), false);
    view->StartObjectFade(true, 1000);
    EXPECT_EQ(view->GetObjectFadeState(), 1);
    clock.Advance(500);
    view->ObjectFadeTick();
    EXPECT_FLOAT_EQ(view->GetObjectAlpha(), 0.5f);
    // Reversing at 0.5 leaves half the way, so the fade takes 500 ms rather than 1000. After 250
    // ms the value is 0.25; a full-length fade from 0.5 would still be at 0.375.
    view->StartObjectFade(false, 1000);
    EXPECT_EQ(view->GetObjectFadeState(), 3);
    clock.Advance(250);
    view->ObjectFadeTick();
    EXPECT_FLOAT_EQ(view->GetObjectAlpha(), 0.25f);
    clock.Advance(250);
    view->ObjectFadeTick();
    EXPECT_FLOAT_EQ(view->GetObjectAlpha(), 0.0f);
    // No time passes before this tick. The state is expected to be back at 0 only after it, not by
    // the tick that brought the value to 0.
    view->ObjectFadeTick();
    EXPECT_EQ(view->GetObjectFadeState(), 0);
    // Hiding when hidden changes nothing.
    view->StartObjectFade(false, 1000);
    EXPECT_EQ(view->GetObjectFadeState(), 0);
}

TEST_F(SceneTest, SettingUpAPlayableSceneSizesTheViewAndPicksTheCommandsCursor)
{
    TQuistralenObject harbour = AddScene("Harbour");
    harbour.SetBool(kFieldSceneEdgeScrolling, true, eChangeAndNotify);
    harbour.SetInt(kFieldSceneBrightness, 50, eChangeAndNotify);
    TQuistralenObject bar = game.CreateObject(eTableInterfaces, root, kFieldGameInterfaces);
    TQuistralenObject command = game.CreateObject(eTableButtons, bar, kFieldInterfaceButtons);
    // The selected command is what ShowScene must ask a cursor for. It is linked beforehand, since
    // the test expects exactly one request, made by command id.
    root.SetLink(kFieldGameSelectedCommand, command, false);
    AddObject(harbour, "Chest", 0);
    view->ShowScene(harbour, false);
    EXPECT_EQ(view->GetViewSize(), (TPaintSize{640, 480}));
    EXPECT_TRUE(view->GetSceneFlag());
    EXPECT_FALSE(view->IsMenuShown());
    EXPECT_EQ(view->GetLastPlayableScene(), harbour);
    // Showing a scene also writes it to the game's own record, not just to the view.
    EXPECT_EQ(root.GetLink(kFieldGameShownScene), harbour);
    EXPECT_EQ(sceneHost.cursors, std::vector<std::string>{std::to_string(command.GetKey().objectId) + " command"});
    // Brightness 50: objects are tinted opaque grey 127.
    Object("Chest")->Paint();
    // Half of 255 is 127.5, cut to 127 or 7F for each colour channel, under a full alpha of FF.
    EXPECT_EQ(uint32_t(Object("Chest")->GetTintColour()), 0xFF7F7F7Fu);
    // The scene's fields keep it in step while it is shown.
    harbour.SetInt(kFieldSceneBrightness, 150, eChangeAndNotify);
    // The excess is corrected in the record itself: 150 is stored back as 100, and the view's
    // brightness is that value divided by 100.
    EXPECT_EQ(harbour.GetInt(kFieldSceneBrightness), 100);
    EXPECT_FLOAT_EQ(view->GetBrightness(), 1.0f);
    harbour.SetBool(kFieldSceneEdgeScrolling, false, eChangeAndNotify);
    EXPECT_FALSE(view->GetSceneFlag());
}

TEST_F(SceneTest, ParticlesOfTheSceneAndItsObjectsStepEvery25Milliseconds)
{
    // Containers of one emitter that emits a particle a step and keeps them all.
    auto addContainer = [&]() {
        // Each call makes a separate container, so the scene and the chest step their own
        // emitters. The lifetime far exceeds the time the test lets pass, which makes the particle
        // count equal to the number of steps taken.
        TQuistralenObject container = game.CreateObject(eTableParticleContainers, root, kFieldGameParticleContainers);
        TQuistralenObject particles = game.CreateObject(eTableParticles, container, kFieldParticleContainerParticles);
        particles.SetInt(kFieldParticleCapacity, 1000, eChangeAndNotify);
        particles.SetInt(kFieldParticleLifeMin, 100000, eChangeAndNotify);
        particles.SetInt(kFieldParticleLifeMax, 100000, eChangeAndNotify);
        return container;
    };
    TQuistralenObject harbour = AddScene("Harbour");
    harbour.SetLink(kFieldSceneParticleContainer, addContainer(), false);
    AddObject(harbour, "Chest", 0).SetLink(kFieldObjectParticleContainer, addContainer(), false);
    // Has no container linked and must end up without an emitter.
    AddObject(harbour, "Net", 1);
    view->ShowScene(harbour, false);
    auto* chest = dynamic_cast<TGObject*>(Object("Chest"));
    ASSERT_NE(chest, nullptr);
    ASSERT_EQ(view->GetParticleSystem().GetEmitterCount(), 1);
    ASSERT_EQ(chest->GetParticleSystem().GetEmitterCount(), 1);
    EXPECT_EQ(dynamic_cast<TGObject*>(Object("Net"))->GetParticleSystem().GetEmitterCount(), 0);
    auto counts = [&]() {
        return std::vector<int>{view->GetParticleSystem().GetParticleEmitter(0)->GetCount(),
            chest->GetParticleSystem().GetParticleEmitter(0)->GetCount()};
    };
    EXPECT_EQ(counts(), (std::vector<int>{1, 1})) << "the pre-run's one step";

    struct Step {
        int advance;
        int count; // after the frame
    };
    // 60 ms: two steps and 10 carried; 14 more make 24: none; one more: one. 50 ms
    // give one step and carry exactly 25, which the next frame steps.
    const Step steps[] = {{60, 3}, {14, 3}, {1, 4}, {24, 4}, {26, 5}, {0, 6}};
    // Painting the view also steps the chest's particles, so both counts must agree after each
    // frame. The first 3 is the one particle of the pre-run plus the two steps in 60 ms.
    for (const Step& step : steps) {
        clock.Advance(step.advance);
        view->Paint();
        EXPECT_EQ(counts(), (std::vector<int>{step.count, step.count})) << step.advance;
    }

    // Hidden, the object keeps no effect; shown again, it starts afresh.
    chest->SetShown(false);
    EXPECT_EQ(chest->GetParticleSystem().GetEmitterCount(), 0);
    clock.Advance(100);
    // Painting while hidden must not save up time: 100 ms would be worth four steps, yet the count
    // after showing again is the pre-run's 1.
    chest->Paint();
    chest->SetShown(true);
    ASSERT_EQ(chest->GetParticleSystem().GetEmitterCount(), 1);
    EXPECT_EQ(chest->GetParticleSystem().GetParticleEmitter(0)->GetCount(), 1);

    view->ShowScene(AddScene("Beach"), false);
    EXPECT_EQ(view->GetParticleSystem().GetEmitterCount(), 0) << "a scene without particles clears them";
}

TEST_F(SceneTest, ObjectsFollowTheirConditionAndWarnOnceAboutACycle)
{
    TQuistralenObject harbour = AddScene("Harbour");
    TQuistralenObject open = AddCondition("ChestOpen", false);
    TQuistralenObject a = AddCondition("A");
    TQuistralenObject b = AddCondition("B");
    // Clearing the plain flag makes A and B combine other conditions. The copy is only a handle to
    // the same record, needed because the list holds pointers to const.
    for (const TQuistralenObject* combined : {&a, &b})
        TQuistralenObject(*combined).SetBool(kFieldConditionPlain, false, eChangeAndNotify);
    // Closes the ring A, B, A. A's second link leads out of it to the plain condition ChestOpen.
    a.SetLink(kFieldConditionFirst, b, false);
    a.SetLink(kFieldConditionSecond, open, false);
    b.SetLink(kFieldConditionFirst, a, false);
    TQuistralenObject chest = AddObject(harbour, "Open chest", 0);
    chest.SetLink(kFieldObjectCondition, open, false);
    TQuistralenObject lid = AddObject(harbour, "Lid", 0);

    TLogCapture capture;
    view->ShowScene(harbour, false);
    auto* shown = static_cast<THObject*>(Object("Open chest"));
    EXPECT_FALSE(shown->IsShown());
    // The object follows its condition at once, without another ShowScene. The ring has caused no
    // warning so far, because no object uses A or B yet.
    open.SetBool(kFieldConditionValue, true, eChangeAndNotify);
    EXPECT_TRUE(shown->IsShown());
    EXPECT_EQ(capture.Count(eLogWarning), 0);

    // Set while the scene is shown, so the lid takes up its condition here, and the ring is found
    // and reported once.
    lid.SetLink(kFieldObjectCondition, a, true);
    auto* cyclic = static_cast<THObject*>(Object("Lid"));
    EXPECT_EQ(capture.Count(eLogWarning), 1);
    EXPECT_TRUE(capture.Contains("Condition 'A' (id: " + std::to_string(a.GetKey().objectId) +
        ") has a cyclic reference: 'A' (id: " + std::to_string(a.GetKey().objectId) + ") - 'B' (id: " +
        std::to_string(b.GetKey().objectId) + ") - 'A' (id: " + std::to_string(a.GetKey().objectId) + ")"));
    // The cycle does not stop the rest from being followed: the lid observes the one plain
    // condition it can reach, and neither A nor B.
    ASSERT_EQ(cyclic->GetObservedConditions().size(), 1u);
    EXPECT_EQ(cyclic->GetObservedConditions()[0], open);
}

} // namespace

namespace {

TEST_F(SceneTest, ActionAreasOfEveryScene)
{
    TQuistralenObject harbour = AddScene("Harbour");
    TQuistralenObject beach = AddScene("Beach");
    TQuistralenObject hero = game.CreateObject(eTableCharacters, root, kFieldGameCharacters);
    TQuistralenObject sailor = game.CreateObject(eTableCharacters, root, kFieldGameCharacters);
    hero.SetLink(kFieldCharacterScene, harbour, false);
    sailor.SetLink(kFieldCharacterScene, beach, false);
    root.SetLink(kFieldGameShownScene, harbour, false);

    TQuistralenObject pier = game.CreateObject(eTableActionAreas, harbour, kFieldSceneActionAreas);
    // The point (-10000, -10000) parts the outer square from a second ring that cuts a hole: (20,
    // 20) is inside, (50, 50) lies in the hole and (150, 20) is beyond the edge.
    pier.SetPointList(kFieldActionAreaPolygon,
        {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {-10000, -10000}, {40, 40}, {60, 40}, {60, 60}, {40, 60}},
        eChangeAndNotify);
    TQuistralenObject heroOnly = game.CreateObject(eTableAreaActions, pier, kFieldActionAreaAreaActions);
    heroOnly.SetLink(kFieldAreaActionCharacter, hero, false);
    TQuistralenObject line = game.CreateObject(eTableActionAreas, beach, kFieldSceneActionAreas);
    line.SetName("Line");
    // Two points enclose nothing, which gives the one warning expected below. The area is still
    // built, as the beach's list is read later.
    line.SetPointList(kFieldActionAreaPolygon, {{0, 0}, {10, 10}}, eChangeAndNotify);
    TQuistralenObject anyone = game.CreateObject(eTableAreaActions, line, kFieldActionAreaAreaActions);
    // With no character linked, the action is open to anyone, and this flag lifts the limit to the
    // shown scene.
    anyone.SetBool(kFieldAreaActionAnyScene, true, eChangeAndNotify);

    TLogCapture capture;
    BuildAllActionAreas(root);
    EXPECT_EQ(capture.Count(eLogWarning), 1);
    EXPECT_TRUE(capture.Contains("Illegal polygon border for action area"));
    ASSERT_NE(GetActionAreas(harbour), nullptr);
    ASSERT_EQ(GetActionAreas(harbour)->size(), 1u);
    const TSceneActionArea& area = *GetActionAreas(harbour)->front();
    for (auto [point, inside] : {std::pair{TPoint(20, 20), true}, {TPoint(50, 50), false}, {TPoint(150, 20), false}})
        EXPECT_EQ(area.Contains(point), inside) << point.x << "," << point.y;
    // Only the hero, and only on the shown scene.
    EXPECT_TRUE(area.AppliesTo(hero));
    // The sailor fails on both counts: the action names the hero, and he stands on the beach.
    EXPECT_FALSE(area.AppliesTo(sailor));
    // The areas are not rebuilt after this, so AppliesTo must read the character's scene at the
    // time of the call.
    hero.SetLink(kFieldCharacterScene, beach, false);
    EXPECT_FALSE(area.AppliesTo(hero));
    // Any character in any scene.
    const TSceneActionArea& beachArea = *GetActionAreas(beach)->front();
    // The beach is not the shown scene, so this holds only through the any-scene flag.
    EXPECT_TRUE(beachArea.AppliesTo(sailor));
    // A scene added after the build has no entry, and the answer is null rather than an empty
    // list.
    EXPECT_EQ(GetActionAreas(AddScene("Cave")), nullptr);
    // Frees the areas that area and beachArea refer to, so neither may be used from here on.
    FreeSceneCaches();
    EXPECT_EQ(GetActionAreas(harbour), nullptr);
}

} // namespace
