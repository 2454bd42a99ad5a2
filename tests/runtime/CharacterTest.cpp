/*
 * Checks how a character reacts to changes of its data fields: choosing outfit animations by
 * direction, idling, walking, following, arriving, handing over items and triggering action areas.
 * The fixture registers a scene host, and its helpers build outfits, walk areas and area actions
 * on one shared scene. Tests write fields such as the walk target or the direction, move the
 * clock, call the step methods themselves and read back positions, states and animation names.
 * Direction search and walking distance are plain functions and are tested without the fixture.
 * Directions are degrees, with 90 pointing up the screen and 270 down, as y grows downwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/GameFields.h"
#include "data/QuistralenObjectList.h"
#include "platform/Random.h"
#include "runtime/Character.h"
#include "runtime/CommandState.h"
#include "runtime/RunningAnimations.h"
#include "runtime/Scene.h"
#include "runtime/SceneHost.h"
#include "ActionTestGame.h"

namespace {

// Draws the numbers a test gives, in turn.
class TListedRandom : public TRandomSource {
public:
    explicit TListedRandom(std::vector<int> numbers) : m_Numbers(std::move(numbers)) {}
    // The list starts again from its first number when it is used up, so {5000, 1} gives 5000, 1,
    // 5000 and so on. It must not be empty, because its size is the divisor.
    int Next() override { return m_Numbers[m_Next++ % m_Numbers.size()]; }

private:
    std::vector<int> m_Numbers;
    size_t m_Next = 0;
};

// Records which characters arrived at which objects.
class TArrivalLog : public TCommandState {
public:
    void OnCharacterArrived(const TGCharacter* character, const TQuistralenObject& target) override
    {
        // Only the target's name is kept, in order of arrival, so a repeated arrival shows up as a
        // second entry.
        arrivals.push_back(target.GetName());
    }
    std::vector<std::string> arrivals;
};

// The characters the test makes; whether a dialog blocks idle animations.
class TCharacterSceneHost : public TBasicSceneHost {
public:
    // Null, the default, means that no command state is present; a test that wants arrivals
    // reported puts its own object here.
    TCommandState* GetCommandState() const override { return state; }
    TCommandState* state = nullptr;
    TPaintSize GetGameSize() const override { return {640, 480}; }
    std::vector<TGCharacter*> GetAllCharacters() const override { return characters; }
    bool IsTextAndDialogFree() const override { return !dialog; }
    // These pointers do not own anything: the characters belong to the fixture's list of unique
    // pointers.
    std::vector<TGCharacter*> characters;
    bool dialog = false;
};

class CharacterTest : public ActionTest {
protected:
    CharacterTest()
    {
        // The host is registered before any character is made, because characters are created and
        // placed by the tests only after this constructor.
        SetSceneHost(&sceneHost);
        root = game.GetGameObject();
        root.SetLink(kFieldGameShownScene, scene, false);
    }
    ~CharacterTest() override
    {
        // The order matters: characters, animations and action areas go while the scene host is
        // still registered, and only then is the host taken away. The host is a member, so it
        // outlives this whole body.
        characters.clear();
        DeleteAllAnimations();
        DeleteAllActionAreas();
        SetSceneHost(nullptr);
    }

    THCharacter& AddCharacter(const std::string& name, const TPoint& at)
    {
        TQuistralenObject data = game.CreateObject(eTableCharacters, root, kFieldGameCharacters);
        data.SetName(name);
        // The character lives on the heap behind a unique pointer, so the reference returned here
        // stays valid when a later AddCharacter() makes the vector grow.
        characters.push_back(std::make_unique<THCharacter>(data, scene));
        THCharacter& character = *characters.back();
        // The character is made known to the host before it loads its outfit and is placed. It
        // faces 270, which is why dressed characters begin with "stand270".
        sceneHost.characters.push_back(&character);
        character.ReloadOutfit();
        character.PlaceOnScene(scene, at, 270);
        return character;
    }
    TQuistralenObject AddOutfit(const TQuistralenObject& character)
    {
        // This only creates the outfit below the character; it is not worn until
        // kFieldCharacterCurrentOutfit links to it.
        return game.CreateObject(eTableOutfits, character, kFieldCharacterOutfits);
    }
    TQuistralenObject AddAnimation(const TQuistralenObject& outfit, int field, const std::string& name, int direction)
    {
        TQuistralenObject animation = game.CreateObject(eTableAnimations, outfit, field);
        animation.SetName(name);
        animation.SetInt(kFieldAnimationDirection, direction, eChangeAndNotify);
        // One loop of two frames makes the animation end by itself, which the tests on explicit
        // animations rely on. The tests pass a direction of -1 for animations that are not tied to
        // a facing.
        animation.SetInt(kFieldAnimationLoops, 1, eChangeAndNotify);
        animation.SetSpriteList(kFieldAnimationFrames, TSpriteList(2), eChangeAndNotify);
        return animation;
    }
    // An outfit with standing and walking animations facing 0, 90, 180 and 270.
    TQuistralenObject Dress(THCharacter& character)
    {
        TQuistralenObject outfit = AddOutfit(character);
        // A new outfit comes with the editor's default animations: replaced.
        for (int field : {kFieldOutfitStandAnimations, kFieldOutfitWalkAnimations, kFieldOutfitTalkAnimations,
                 kFieldOutfitRandomAnimations})
            outfit.SetLinkList(field, TQuistralenObjectList(), false);
        // The names carry the direction, so a test can tell from CurrentName() alone which state
        // and which facing was chosen.
        for (int direction : {0, 90, 180, 270}) {
            AddAnimation(outfit, kFieldOutfitStandAnimations, "stand" + std::to_string(direction), direction);
            AddAnimation(outfit, kFieldOutfitWalkAnimations, "walk" + std::to_string(direction), direction);
        }
        // The outfit is linked last, when its lists are filled, so the character takes over the
        // finished set and can pick a standing animation at once.
        character.SetLink(kFieldCharacterCurrentOutfit, outfit, true);
        return outfit;
    }
    static std::string CurrentName(const TGCharacter& character)
    {
        TGAnimation* animation = character.GetCurrentAnimation();
        // A character without a current animation gives "none", so tests can compare names without
        // checking for null first.
        return animation ? animation->GetDataObject().GetName() : std::string("none");
    }

    // A walk area from (0, 0) to (1000, 1000) on the scene, without way points.
    void AddWalkArea()
    {
        TQuistralenObject ways = game.CreateObject(eTableWaySystems, scene, kFieldSceneWaySystems);
        // The border holds the four corners in order around the square. The system must also be
        // linked as the scene's active one, as walks need an active way system to lead anywhere.
        ways.SetPointList(kFieldWaySystemWalkBorder, {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, eChangeAndNotify);
        scene.SetLink(kFieldSceneActiveWaySystem, ways, false);
    }
    // An area action on a new action area of the scene, adding one to a value.
    TQuistralenObject AddAreaAction(const TRect& box, int executionType, const TQuistralenObject& value,
        const TQuistralenObject& who = TQuistralenObject())
    {
        TQuistralenObject area = game.CreateObject(eTableActionAreas, scene, kFieldSceneActionAreas);
        // The far edges are start plus size: TRect(100, 400, 100, 200) becomes a polygon from
        // (100, 400) to (200, 600).
        const int right = box.x + box.width, bottom = box.y + box.height;
        area.SetPointList(kFieldActionAreaPolygon, {{box.x, box.y}, {right, box.y}, {right, bottom}, {box.x, bottom}},
            eChangeAndNotify);
        TQuistralenObject areaAction = game.CreateObject(eTableAreaActions, area, kFieldActionAreaAreaActions);
        TQuistralenObject action = AddAction("area", {Add(value, 1)});
        action.SetInt(kFieldActionExecutionType, executionType, eChangeAndNotify);
        areaAction.SetLink(kFieldAreaActionAction, action, false);
        // Without a valid character the link stays unset, and the action then counts for the
        // character that walks in the test.
        if (who.IsValid())
            areaAction.SetLink(kFieldAreaActionCharacter, who, false);
        return area;
    }
    // Walk steps of the given milliseconds until the character stands (at most 100).
    void WalkSteps(TGCharacter& character, int milliseconds)
    {
        // The limit of 100 keeps a walk that never ends from hanging the test; the position check
        // afterwards then fails instead. Time moves before each step, since the distance walked
        // depends on the time passed. A character that already stands gets no step and no Frame().
        for (int i = 0; i < 100 && character.IsWalking(); ++i) {
            clock.Advance(milliseconds);
            character.StepWalking();
            Frame();
        }
    }

    TQuistralenObject root;
    TCharacterSceneHost sceneHost;
    std::vector<std::unique_ptr<THCharacter>> characters;
};

TEST(CharacterDirections, TheNearestDirectionWinsAndTiesGoToTheLowerNeighbour)
{
    // Equal directions next to each other form a run, and the variant picks one entry of that run.
    // The index is the place in the whole list, or -1 when the list is empty.
    struct TCase {
        std::vector<int> directions;
        int variant;
        int angle;
        int index;
    };
    const std::vector<int> four {0, 90, 180, 270};
    // Angles wrap round: -40 is 320, which is 40 from 0 but 50 from 270, so index 0 wins, while
    // -50 is 310 and nearer to 270. In {0, 90, 90, 90, 180} the run for 90 begins at index 1, so
    // variant 2 gives 3 and the out-of-range -3 falls back to 1.
    const TCase cases[] = {
        {four, 0, 45, 0}, // the four exact diagonals go to the lower neighbour
        {four, 0, 135, 1},
        {four, 0, 225, 2},
        {four, 0, 315, 3},
        {four, 0, 46, 1},
        {four, 0, 316, 0}, // over the wrap
        {four, 0, 360, 0},
        {four, 0, 0, 0},
        {four, 0, 270, 3},
        {four, 0, -40, 0},
        {four, 0, -50, 3},
        {{90, 270}, 0, 0, 1}, // a tie below the first entry goes to the last
        {{270, 270}, 1, 260, 1},
        {{270, 270}, 1, 300, 0}, // above every entry the variant counts from the run's end
        {{270, 270}, 5, 260, 0}, // a variant longer than the run is the run's base
        {{0, 90, 90, 90, 180}, 2, 100, 3},
        {{0, 90, 90, 90, 180}, -3, 100, 1},
        {{}, 0, 90, -1},
    };
    for (const TCase& c : cases) {
        // The call takes the angle before the variant, the other way round than the columns of the
        // table.
        EXPECT_EQ(FindDirectionIndexIn(c.directions, c.angle, c.variant), c.index)
            << "angle " << c.angle << " variant " << c.variant;
    }
}

TEST(CharacterDirections, OppositeDirectionStaysBelow360)
{
    // The result wraps at 360: 180 gives 0 and not 360, and 359 gives 179.
    const int cases[][2] = {{0, 180}, {90, 270}, {179, 359}, {180, 0}, {270, 90}, {359, 179}};
    for (const auto& c : cases)
        EXPECT_EQ(OppositeDirection(c[0]), c[1]) << c[0];
}

TEST(CharacterWalkingDistance, SpeedScaleAndTimeMakeTheDistance)
{
    struct TCase {
        int scale;
        float speed;
        float milliseconds;
        float moved;
    };
    // The distance is scale / 100 x speed x seconds, with the time cut at 500 ms: 60 percent of
    // 200 px per second over 1000 ms is 0.6 x 200 x 0.5 = 60. A negative scale or speed gives 0.
    const TCase cases[] = {
        {100, 350, 600, 175.0f}, // capped at half a second
        {100, 350, 500, 175.0f},
        {50, 350, 100, 17.5f},
        {99, 350, 100, 34.65f}, // below 100 it still moves
        {60, 200, 1000, 60.0f},
        {200, 100, 10, 2.0f},
        {100, -350, 100, 0.0f}, // never backwards
        {-50, 350, 100, 0.0f},
        {100, 350, 0, 0.0f},
    };
    for (const TCase& c : cases) {
        EXPECT_NEAR(WalkingDistance(c.scale, c.speed, c.milliseconds), c.moved, 0.001f)
            << c.scale << " " << c.speed << " " << c.milliseconds;
    }
}

TEST_F(CharacterTest, TheOutfitMarksItsAnimationsAndPicksTheStandingOneForTheDirection)
{
    THCharacter& hero = AddCharacter("Hero", {100, 100});
    TQuistralenObject outfit = Dress(hero);
    outfit.SetInt(kFieldOutfitWalkSpeed, 200, eChangeAndNotify);
    EXPECT_EQ(hero.GetWalkSpeed(), 200.0f);
    ASSERT_EQ(hero.GetWalkAnimations().size(), 4u);
    for (const TQuistralenObject& animation : hero.GetWalkAnimations()) {
        EXPECT_TRUE(animation.GetBool(kFieldAnimationIsOutfitAnimation));
        // AddAnimation() set one loop; the 0 shows that the outfit made its walking animations
        // endless, so that they last as long as the walk.
        EXPECT_EQ(animation.GetInt(kFieldAnimationLoops), 0);
    }
    EXPECT_EQ(CurrentName(hero), "stand270");
    EXPECT_EQ(hero.GetInt(kFieldCharacterAnimState), eAnimStateStanding);
    EXPECT_EQ(hero.GetCurrentAnimation()->GetDataObject().GetPoint(kFieldAnimationPosition), TPoint(100, 100));

    // 100 has no animation of its own; the nearest of 0, 90, 180 and 270 is 90.
    hero.SetInt(kFieldCharacterDirection, 100, eChangeAndNotify);
    EXPECT_EQ(CurrentName(hero), "stand90");
    // A new outfit moves the listener: the old one's speed no longer counts.
    TQuistralenObject other = AddOutfit(hero);
    other.SetInt(kFieldOutfitWalkSpeed, 120, eChangeAndNotify);
    hero.SetLink(kFieldCharacterCurrentOutfit, other, true);
    EXPECT_EQ(hero.GetWalkSpeed(), 120.0f);
    // The old outfit is changed after the switch to prove that the character no longer listens to
    // it: the speed stays 120.
    outfit.SetInt(kFieldOutfitWalkSpeed, 500, eChangeAndNotify);
    EXPECT_EQ(hero.GetWalkSpeed(), 120.0f);
    // The second outfit was not given the animations that Dress() adds, so there is no standing
    // animation to show.
    EXPECT_EQ(CurrentName(hero), "none");
}

TEST_F(CharacterTest, AnEndingAnimationLetsTheCharacterStandAgain)
{
    THCharacter& hero = AddCharacter("Hero", {100, 100});
    Dress(hero);
    TQuistralenObject wave = AddAnimation(hero.GetLink(kFieldCharacterCurrentOutfit), kFieldOutfitRandomAnimations,
        "wave", -1);
    ASSERT_NE(hero.PlayAnimation(wave, eAnimStateExplicit, false), nullptr);
    EXPECT_TRUE(hero.IsPlayingExplicitAnimation());
    // The loop stops as soon as the animation has ended; the limit of 20 only keeps a failure from
    // running for ever.
    for (int i = 0; i < 20 && hero.IsPlayingExplicitAnimation(); ++i) {
        clock.Advance(100);
        ProcessAnimations();
    }
    EXPECT_EQ(CurrentName(hero), "stand270");
}

TEST_F(CharacterTest, AnOutfitsAnimationStartedForItsOwnerIsTheCharactersExplicitAnimation)
{
    THCharacter& hero = AddCharacter("Hero", {100, 100});
    TQuistralenObject outfit = Dress(hero);
    // Both are put into the outfit's own list, through which the character is found as their
    // owner; the calls below never name the character.
    TQuistralenObject wave = AddAnimation(outfit, kFieldOutfitOldAnimations, "wave", -1);
    TQuistralenObject bow = AddAnimation(outfit, kFieldOutfitOldAnimations, "bow", -1);
    ASSERT_EQ(CurrentName(hero), "stand270");

    TGAnimation* running = StartOwnedAnimation(wave, false);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(CurrentName(hero), "wave");
    EXPECT_EQ(hero.GetInt(kFieldCharacterAnimState), eAnimStateExplicit);
    EXPECT_TRUE(running->GetBool(kFieldActiveAnimationExplicit)) << "saved with the game";
    EXPECT_TRUE(IsAnimationActive(wave)) << "a wait on it holds";
    // One explicit animation at a time; stopping another one changes nothing.
    EXPECT_EQ(StartOwnedAnimation(bow, false), nullptr);
    StopOwnedAnimation(bow);
    EXPECT_EQ(CurrentName(hero), "wave");
    StopOwnedAnimation(wave);
    EXPECT_EQ(CurrentName(hero), "stand270");
    EXPECT_EQ(hero.GetInt(kFieldCharacterAnimState), eAnimStateStanding);
    EXPECT_FALSE(IsAnimationActive(wave));

    // Played to its end (one loop of two frames) it lets the character stand again.
    ASSERT_NE(StartOwnedAnimation(bow, false), nullptr);
    EXPECT_EQ(CurrentName(hero), "bow");
    for (int i = 0; i < 20 && IsAnimationActive(bow); ++i) {
        clock.Advance(100);
        ProcessAnimations();
    }
    EXPECT_FALSE(IsAnimationActive(bow));
    EXPECT_EQ(CurrentName(hero), "stand270");
    EXPECT_FALSE(hero.IsPlayingExplicitAnimation());
}

TEST_F(CharacterTest, IdleCharactersPlayOneRandomAnimationAfterTheDelay)
{
    // The walking case needs an area, as otherwise setting a walk target would leave the character
    // standing.
    AddWalkArea();
    THCharacter& hero = AddCharacter("Hero", {100, 100});
    TQuistralenObject outfit = Dress(hero);
    AddAnimation(outfit, kFieldOutfitRandomAnimations, "yawn", -1);
    AddAnimation(outfit, kFieldOutfitRandomAnimations, "scratch", 270);
    // The character faces 270, so "wave" for 90 does not fit. That leaves "yawn", without a
    // direction, and "scratch" for 270 as candidates, and "scratch" is the second.
    AddAnimation(outfit, kFieldOutfitRandomAnimations, "wave", 90);

    struct TCase {
        const char* what;
        int walkState;
        int animState;
        bool dialog;
        bool plays;
    };
    const TCase cases[] = {
        {"standing", eWalkStateStanding, eAnimStateStanding, false, true},
        {"no animation", eWalkStateStanding, eAnimStateNone, false, true},
        {"walking", eWalkStateWalking, eAnimStateNone, false, false},
        {"a dialog", eWalkStateStanding, eAnimStateStanding, true, false},
        {"talking", eWalkStateStanding, eAnimStateTalking, false, false},
        {"explicit", eWalkStateStanding, eAnimStateExplicit, false, false},
    };
    for (const TCase& c : cases) {
        // 5000 gives a delay of 15000 ms; 1 picks the second candidate.
        TListedRandom numbers({5000, 1});
        TScopedRandomSource source(numbers);
        // Each case begins by clearing what the one before left playing. The timer is reset under
        // the listed numbers, so that the first one is used for the delay and the second for the
        // choice.
        hero.StopAnimation(false);
        hero.ResetIdleTimer();
        ASSERT_EQ(hero.GetIdleDelay(), 15000);
        // The state is forced quietly and after the reset, so that UpdateIdle() meets it without a
        // matching animation having been started.
        hero.SetInt(kFieldCharacterAnimState, c.animState, eChangeQuietlyIfDifferent);
        sceneHost.dialog = c.dialog;
        if (c.walkState == eWalkStateWalking)
            hero.SetPoint(kFieldCharacterWalkTarget, {900, 100}, eChangeAndNotify);
        ASSERT_EQ(hero.GetWalkState(), c.walkState) << c.what;
        // Exactly 15000 ms is still too early: the delay has to be exceeded, so the animation
        // comes with the one millisecond added below.
        clock.Advance(15000);
        hero.UpdateIdle();
        EXPECT_NE(CurrentName(hero), "scratch") << c.what << ": not before the delay";
        clock.Advance(1);
        hero.UpdateIdle();
        EXPECT_EQ(CurrentName(hero) == "scratch", c.plays) << c.what;
        EXPECT_EQ(hero.GetInt(kFieldCharacterAnimState) == eAnimStateRandom, c.plays) << c.what;
        sceneHost.dialog = false;
        // Putting the character back also ends the walk of the walking case; the next case asserts
        // that it stands.
        hero.SetPoint(kFieldCharacterPosition, {100, 100}, eChangeAndNotify);
    }
}

TEST_F(CharacterTest, FollowersStopWithinTheirScaledDistance)
{
    struct TCase {
        int followerPercent;
        int leaderPercent;
        int distance;
        TPoint leaderAt;
        bool near;
    };
    // Near means that the distances along x and y added together do not exceed the limit, which is
    // the average of both sizes in percent of the follow distance. The limit itself still counts
    // as near: 75 is, 76 is not.
    const TCase cases[] = {
        {100, 100, 100, {160, 140}, true},  // |60| + |40| = 100
        {100, 100, 100, {161, 140}, false},
        {50, 100, 100, {175, 100}, true},  // (50 + 100) x 100 / 200 = 75
        {50, 100, 100, {176, 100}, false},
        {100, 100, 0, {100, 100}, true},
        {100, 100, 0, {101, 100}, false},
        {33, 33, 3, {100, 100}, true},     // 66 x 3 / 200 = 0 in integers
        {33, 33, 3, {101, 100}, false},
    };
    THCharacter& follower = AddCharacter("Fisher", {100, 100});
    THCharacter& leader = AddCharacter("Hero", {100, 100});
    for (const TCase& c : cases) {
        follower.SetInt(kFieldCharacterSizePercent, c.followerPercent, eChangeAndNotify);
        leader.SetInt(kFieldCharacterSizePercent, c.leaderPercent, eChangeAndNotify);
        follower.SetInt(kFieldCharacterFollowDistance, c.distance, eChangeAndNotify);
        leader.SetPoint(kFieldCharacterPosition, c.leaderAt, eChangeAndNotify);
        EXPECT_EQ(follower.IsNear(leader, true), c.near) << c.leaderAt.x << "," << c.leaderAt.y;
    }
    // Another scene is never near.
    TQuistralenObject elsewhere = game.CreateObject(eTableScenes, root, kFieldGameScenes);
    // The coordinates are the same as the follower's, so only the scene can make the answer false.
    leader.PlaceOnScene(elsewhere, {100, 100}, 270);
    EXPECT_FALSE(follower.IsNear(leader, true));
}

TEST_F(CharacterTest, ArrivingCharactersTurnToWhomTheyReachAndToTheObject)
{
    struct TCase {
        TPoint at;
        int direction;
    };
    // The hero stays at (100, 100) and the fisher is placed to the right, above, left and below in
    // turn. Right gives 360 and not 0.
    const TCase cases[] = {{{200, 100}, 360}, {{100, 0}, 90}, {{0, 100}, 180}, {{100, 200}, 270}};
    THCharacter& fisher = AddCharacter("Fisher", {100, 100});
    THCharacter& hero = AddCharacter("Hero", {100, 100});
    for (const TCase& c : cases) {
        fisher.SetPoint(kFieldCharacterPosition, c.at, eChangeAndNotify);
        // The hero is the one arriving and the one who turns; the fisher is the one reached.
        fisher.OnCharacterArrived(hero);
        EXPECT_EQ(hero.GetInt(kFieldCharacterDirection), c.direction) << c.at.x << "," << c.at.y;
    }
    // Arriving at oneself gives no direction to turn to, so the 270 of the last case stays.
    hero.OnCharacterArrived(hero);
    EXPECT_EQ(hero.GetInt(kFieldCharacterDirection), 270);

    TQuistralenObject crate = AddSceneObject("Crate");
    crate.SetInt(kFieldObjectDirection, 90, eChangeAndNotify);
    hero.TurnToObject(crate);
    EXPECT_EQ(hero.GetInt(kFieldCharacterDirection), 90);
    // An object direction of -1 asks for no turn, so the character keeps the 90 from before.
    crate.SetInt(kFieldObjectDirection, -1, eChangeAndNotify);
    hero.TurnToObject(crate);
    EXPECT_EQ(hero.GetInt(kFieldCharacterDirection), 90);
}

TEST_F(CharacterTest, ItemsMoveBetweenCharactersButNotToTheGiverItself)
{
    THCharacter& hero = AddCharacter("Hero", {100, 100});
    THCharacter& fisher = AddCharacter("Fisher", {150, 100});
    TQuistralenObject rope = AddSceneObject("Rope"), hook = AddSceneObject("Hook");
    TQuistralenObjectList both;
    both.Add(rope);
    both.Add(hook);
    hero.SetLinkList(kFieldCharacterItems, both, true);
    // Moving to the giver itself must leave both items in place, neither losing nor doubling them.
    MoveAllItems(hero, hero);
    EXPECT_EQ(hero.GetListSize(kFieldCharacterItems), 2);
    MoveItem(hero, fisher, rope);
    EXPECT_EQ(hero.GetListSize(kFieldCharacterItems), 1);
    EXPECT_EQ(fisher.GetListSize(kFieldCharacterItems), 1);
    MoveAllItems(hero, fisher);
    EXPECT_EQ(hero.GetListSize(kFieldCharacterItems), 0);
    EXPECT_EQ(fisher.GetListSize(kFieldCharacterItems), 2);
    // Following oneself changes nothing.
    hero.SetLink(kFieldCharacterFollowing, hero, true);
    EXPECT_EQ(hero.GetFollowedCharacter(), nullptr);
}

TEST_F(CharacterTest, ScaleFollowsTheSizePercentOnlyForScaledCharacters)
{
    THCharacter& hero = AddCharacter("Hero", {100, 100});
    hero.SetInt(kFieldCharacterSizePercent, 150, eChangeAndNotify);
    EXPECT_EQ(hero.GetScale(), 150);
    // The size of 150 percent is still stored, but a character that is not scaled reports 100.
    hero.SetBool(kFieldCharacterScaled, false, eChangeAndNotify);
    EXPECT_EQ(hero.GetScale(), 100);
}

TEST_F(CharacterTest, WalksStepByTimeAndStopAtTheTarget)
{
    AddWalkArea();
    THCharacter& hero = AddCharacter("Hero", {100, 500});
    hero.SetPoint(kFieldCharacterWalkTarget, {600, 500}, eChangeAndNotify);
    EXPECT_TRUE(hero.IsWalking());
    EXPECT_EQ(hero.GetInt(kFieldCharacterWalkState), eWalkStateWalking);
    clock.Advance(600); // 350 px per second, at most half a second
    hero.StepWalking();
    // 600 ms count as 500, so the step is 350 x 0.5 = 175 px and leads from 100 to 275.
    EXPECT_EQ(hero.GetPosition(), TPoint(275, 500));
    hero.SetInt(kFieldCharacterSizePercent, 50, eChangeAndNotify);
    clock.Advance(100);
    hero.StepWalking();
    // At half size, 100 ms give 350 x 0.5 x 0.1 = 17.5 px. That makes 292.5, which is reported as
    // the whole number 292.
    EXPECT_EQ(hero.GetPosition(), TPoint(292, 500));
    WalkSteps(hero, 100);
    // The last step is cut at the target: the character stops on 600 exactly instead of passing
    // it.
    EXPECT_EQ(hero.GetPosition(), TPoint(600, 500));
    EXPECT_EQ(hero.GetPoint(kFieldCharacterPosition), TPoint(600, 500));
    EXPECT_EQ(hero.GetPoint(kFieldCharacterWalkTarget), TPoint(600, 500));
    EXPECT_EQ(hero.GetInt(kFieldCharacterWalkState), eWalkStateStanding);
    EXPECT_EQ(hero.GetInt(kFieldCharacterDirection), 360);
}

TEST_F(CharacterTest, TurningAWalkingCharacterStopsItsWalk)
{
    AddWalkArea();
    THCharacter& hero = AddCharacter("Hero", {100, 500});
    Dress(hero);
    hero.SetPoint(kFieldCharacterWalkTarget, {600, 500}, eChangeAndNotify);
    ASSERT_EQ(hero.GetInt(kFieldCharacterAnimState), eAnimStateWalking);
    // Walking to the right is direction 360, which wraps to the animation for 0.
    EXPECT_EQ(CurrentName(hero), "walk0");
    clock.Advance(100);
    hero.StepWalking();
    hero.SetInt(kFieldCharacterDirection, 90, eChangeAndNotify);
    EXPECT_FALSE(hero.IsWalking());
    // After 100 ms the character is 35 px along, at 135. Stopping moves the target to this point,
    // so no walk is left to resume.
    EXPECT_EQ(hero.GetPoint(kFieldCharacterWalkTarget), TPoint(135, 500));
    EXPECT_EQ(CurrentName(hero), "stand90");
}

TEST_F(CharacterTest, WithoutWalkAreaOrWayPointsAWalkGoesNowhere)
{
    // AddWalkArea() is left out on purpose here; it is the only difference from the walks that
    // succeed.
    THCharacter& hero = AddCharacter("Hero", {100, 500});
    hero.SetPoint(kFieldCharacterWalkTarget, {600, 500}, eChangeAndNotify);
    EXPECT_FALSE(hero.IsWalking());
    WalkSteps(hero, 100);
    EXPECT_EQ(hero.GetPosition(), TPoint(100, 500));
}

TEST_F(CharacterTest, ActionAreasRunWhenEnteredAndLeftInAStep)
{
    AddWalkArea();
    struct TCase {
        const char* what;
        int from;
        int to;
        int milliseconds;
        bool otherCharacter;
        int entered;
        int left;
    };
    // The area spans x 100 to 200. At 35 px a step, the walk from 50 to 300 lands inside it at
    // 120, 155 and 190, so both entering and leaving are counted once.
    const TCase cases[] = {
        {"walks in", 50, 150, 100, false, 1, 0},
        {"walks out", 150, 300, 100, false, 1, 1}, // placed inside: entered at once
        {"walks through", 50, 300, 100, false, 1, 1},
        {"jumps across", 50, 300, 1000, false, 0, 0},
        {"stands still", 150, 150, 100, false, 1, 0},
        {"another character's area", 50, 150, 100, true, 0, 0},
    };
    for (const TCase& c : cases) {
        // Together with the emptied list at the end of the round, this leaves each case with its
        // own two areas only.
        DeleteAllActionAreas();
        TQuistralenObject entered = AddValue("entered"), left = AddValue("left");
        THCharacter& hero = AddCharacter("Hero", {0, 500});
        // The other character exists only as data and never walks, so nobody in this case can set
        // off its actions.
        TQuistralenObject who = c.otherCharacter ? game.CreateObject(eTableCharacters, root, kFieldGameCharacters)
                                                 : TQuistralenObject();
        // Both areas cover the same rectangle: the one with type 29 counts into `entered`, the one
        // with type 30 into `left`.
        AddAreaAction(TRect(100, 400, 100, 200), 29, entered, who);
        AddAreaAction(TRect(100, 400, 100, 200), 30, left, who);
        // The areas are built once their actions are complete and before the character is placed,
        // so that a start inside the area is noticed as entering.
        BuildAllActionAreas(root);
        // The jumping case moves at 1000 px per second with the time cut at 500 ms, so a step can
        // be 500 px long. The 250 px to the target are done in one step, without a stop inside the
        // area.
        hero.SetWalkSpeed(c.milliseconds >= 500 ? 1000.0f : 350.0f);
        hero.PlaceOnScene(scene, {c.from, 500}, 0);
        hero.SetPoint(kFieldCharacterWalkTarget, {c.to, 500}, eChangeAndNotify);
        WalkSteps(hero, c.milliseconds);
        // The character that stands still gets no frame from WalkSteps(), so this one lets its
        // entering be counted. For the others it gives the last step's actions time to run.
        Frame();
        EXPECT_EQ(hero.GetPosition(), TPoint(c.to, 500)) << c.what;
        EXPECT_EQ(ValueOf(entered), c.entered) << c.what;
        EXPECT_EQ(ValueOf(left), c.left) << c.what;
        scene.SetLinkList(kFieldSceneActionAreas, TQuistralenObjectList(), false);
    }
}

TEST_F(CharacterTest, ArrivalAtTheObjectTurnsAndDeliversTheWaitingCommand)
{
    AddWalkArea();
    TArrivalLog state;
    // The log is a local object, so the pointer must be cleared at the end of the test, before the
    // fixture is taken down.
    sceneHost.state = &state;
    THCharacter& hero = AddCharacter("Hero", {100, 500});
    TQuistralenObject crate = AddSceneObject("Crate");
    crate.SetPoint(kFieldObjectWalkTo, {300, 500}, eChangeAndNotify);
    crate.SetInt(kFieldObjectDirection, 90, eChangeAndNotify);
    hero.SetLink(kFieldCharacterWalkObject, crate, true);
    // Setting the object to walk to takes the target from its walk-to point, not from the object's
    // own position.
    EXPECT_EQ(hero.GetPoint(kFieldCharacterWalkTarget), TPoint(300, 500));
    WalkSteps(hero, 100);
    EXPECT_EQ(hero.GetPosition(), TPoint(300, 500));
    EXPECT_EQ(hero.GetInt(kFieldCharacterDirection), 90);
    // The link is cleared on arrival, so the same crate can be set again below as a new request.
    EXPECT_TRUE(hero.GetLink(kFieldCharacterWalkObject).IsInvalid());
    EXPECT_EQ(state.arrivals, std::vector<std::string>{"Crate"});
    // A click on the object the character stands at is an arrival too.
    hero.SetInt(kFieldCharacterDirection, 270, eChangeAndNotify);
    hero.SetLink(kFieldCharacterWalkObject, crate, true);
    // No walk is needed this time: the turn and the second arrival happen while the link is being
    // set.
    EXPECT_FALSE(hero.IsWalking());
    EXPECT_EQ(hero.GetInt(kFieldCharacterDirection), 90);
    EXPECT_EQ(state.arrivals, (std::vector<std::string>{"Crate", "Crate"}));
    sceneHost.state = nullptr;
}

TEST_F(CharacterTest, FollowersRetargetOnceASecondAndKeepTheirAnimationsWhenNear)
{
    AddWalkArea();
    THCharacter& leader = AddCharacter("Hero", {500, 500});
    THCharacter& follower = AddCharacter("Fisher", {100, 500});
    Dress(follower);
    follower.SetInt(kFieldCharacterFollowDistance, 50, eChangeAndNotify);
    follower.SetLink(kFieldCharacterFollowing, leader, true);
    EXPECT_TRUE(follower.IsWalking());
    EXPECT_EQ(follower.GetPoint(kFieldCharacterWalkTarget), TPoint(500, 500));
    leader.SetPoint(kFieldCharacterPosition, {800, 500}, eChangeAndNotify);
    // Nine steps make 900 ms, so the follower still heads for the place where the leader stood.
    // The 101 ms below bring it to 1001, past the second, and the new place is taken over.
    for (int i = 0; i < 9; ++i) {
        clock.Advance(100);
        follower.UpdateApproachAndFollow();
    }
    EXPECT_EQ(follower.GetPoint(kFieldCharacterWalkTarget), TPoint(500, 500)) << "not within a second";
    clock.Advance(101);
    follower.UpdateApproachAndFollow();
    EXPECT_EQ(follower.GetPoint(kFieldCharacterWalkTarget), TPoint(800, 500));

    // Near and standing: an explicit animation keeps playing.
    follower.SetPoint(kFieldCharacterPosition, {790, 500}, eChangeAndNotify);
    TQuistralenObject wave = AddAnimation(follower.GetLink(kFieldCharacterCurrentOutfit),
        kFieldOutfitRandomAnimations, "wave", -1);
    ASSERT_NE(follower.PlayAnimation(wave, eAnimStateExplicit, false), nullptr);
    // Two seconds are enough for the next check to be due, so the update really decides and does
    // not just wait. The animation cannot end by itself, as ProcessAnimations() is not called.
    clock.Advance(2000);
    follower.UpdateApproachAndFollow();
    EXPECT_TRUE(follower.IsPlayingExplicitAnimation());
    EXPECT_FALSE(follower.IsWalking());
}

TEST_F(CharacterTest, HitTestsNeedAPositiveScaleAndAnOpaqueBlock)
{
    THCharacter& hero = AddCharacter("Hero", {100, 500});
    // Nothing to show: the whole (empty) rectangle is not hit.
    EXPECT_FALSE(hero.HitTest({100, 500}));
    THitFilter noCharacters;
    // With characters switched off in the filter, the test has to answer false for a character.
    noCharacters.characters = false;
    EXPECT_FALSE(hero.HitTestFiltered({0, 0}, noCharacters));
}

} // namespace
