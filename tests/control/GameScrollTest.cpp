/*
 * Checks how the game control moves the view over a scene larger than the window: following a
 * character, running to a target, centring, and switching the current character. The tests write
 * follow states, borders and hero data straight into the game's objects, call the control, and
 * read back the scroll position and the stored states. Time comes from a manual clock, so a timed
 * scroll covers an exact distance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "GameTestBed.h"
#include "control/GameControl.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "platform/Clock.h"
#include "runtime/Scene.h"

namespace {

class TScrollingControl : public THGameControl {
public:
    using THGameControl::THGameControl;
    using THGameControl::FollowScroll;
    using THGameControl::ScrollEdges;
    using THGameControl::SetScrollSpeed;
};

// A scene of 1280 x 960 seen through the 640 x 480 game, scrolled to (320, 240), the
// hero on it with follow borders of 50.
class GameScrollTest : public ::testing::Test, protected TGameTestBed {
protected:
    // The scene comes from the loaded game, so loading goes first. With a view of 640 x 480 on
    // 1280 x 960 the scroll position can range from (0, 0) to (640, 480), and (320, 240) leaves
    // equal room on all sides.
    void SetUp() override
    {
        control = std::make_unique<TScrollingControl>(parts);
        TGameTestBed::LoadGame(*control, files.projectFile);
        hero = parts.characters.front();
        TGScene& scene = control->GetScene();
        hero->data.SetLink(kFieldCharacterScene, scene.GetSceneObject(), false);
        scene.SetSceneSize(1280, 960);
        control->ArrangeInterfaces(false, nullptr);
        scene.SetScrollPos(TPoint(320, 240));
        Game().SetInt(kFieldGameFollowBorderX, 50, eChangeQuietlyIfDifferent);
        Game().SetInt(kFieldGameFollowBorderY, 50, eChangeQuietlyIfDifferent);
        Game().SetBool(kFieldGameFollowCharacter, true, eChangeQuietlyIfDifferent);
        // In pixels per millisecond: a step of 10 ms moves the view 3 pixels, hence the 323, 317,
        // 243 and 237 in the follow cases.
        control->SetScrollSpeed(0.3f);
        // The scene does not scroll at its edges, so the mouse is out of the edge zone.
        scene.SetSceneFlag(false);
        control->ScrollEdges();
    }
    // The control does not delete its game. DeleteControl fetches the game's pointer while the
    // control can still be asked, then deletes the control and last the game.
    void TearDown() override { TGameTestBed::DeleteControl(control); }
    TQuistralenObject Game() const { return control->GetGame()->GetGameObject(); }

    TManualClock clock;
    TScopedClock clockScope {clock};
    std::unique_ptr<TScrollingControl> control;
    TFakeCharacter* hero = nullptr;
};

// The two axes are decided apart. A follow starts when the hero stands or walks outward beyond a
// border, holds off while he walks back towards the middle, and stops once he is centred or turns
// round.
TEST_F(GameScrollTest, TheFollowStatesFollowTheBordersAndTheWalkingDirection)
{
    struct Case {
        const char* title;
        // 0 is no follow; 1 goes left and 2 right, 3 up and 4 down.
        int horizontal, vertical; // before
        TPoint position;
        int walkState; // 2 standing, 3 walking
        // In degrees: 0 walks right, 180 left, 270 down.
        int direction;
        int horizontalAfter, verticalAfter;
        TPoint scrollAfter;
        int border = 50;
    } cases[] = {
        {"standing past the right border", 0, 0, {1000, 480}, 2, 0, 2, 0, {323, 240}},
        {"walking left past the right border", 0, 0, {1000, 480}, 3, 180, 0, 0, {320, 240}},
        {"walking right past the right border", 0, 0, {1000, 480}, 3, 0, 2, 0, {323, 240}},
        {"turning left stops a right scroll", 2, 0, {1000, 480}, 3, 180, 0, 0, {320, 240}},
        {"a right scroll ends at the centre", 2, 0, {640, 480}, 2, 0, 0, 0, {320, 240}},
        {"standing past the left border", 0, 0, {300, 480}, 2, 0, 1, 0, {317, 240}},
        {"walking right past the left border", 0, 0, {300, 480}, 3, 0, 0, 0, {320, 240}},
        {"standing past the top border", 0, 0, {640, 200}, 2, 0, 0, 3, {320, 237}},
        {"walking down past the top border", 0, 0, {640, 200}, 3, 270, 0, 0, {320, 240}},
        {"standing past the bottom border", 0, 0, {640, 800}, 2, 0, 0, 4, {320, 243}},
        {"walking down stops an up scroll", 0, 3, {640, 200}, 3, 270, 0, 0, {320, 240}},
        // Positions and borders come from the game and from savegames anyone can write:
        // at the ends of the int range the view follows as it does nearby.
        {"far right and above", 0, 0, {2147483647, -2147483647 - 1}, 2, 0, 2, 3, {323, 237}},
        {"far left and below", 0, 0, {-2147483647 - 1, 2147483647}, 2, 0, 1, 4, {317, 243}},
        // Past a border of the largest int on every side: the follow turns right and up,
        // but only the hero's height (his centre a pixel above the view's) is off centre.
        {"borders of the largest int", 0, 0, {640, 480}, 2, 0, 0, 3, {320, 237}, 2147483647},
        // No position is past a border of the least int.
        {"borders of the least int", 0, 0, {640, 480}, 2, 0, 0, 0, {320, 240}, -2147483647 - 1},
    };
    // Example: at x 1000 with the view at 320 the hero is 680 pixels into it, beyond 640 - 50 =
    // 590, so the follow goes right. At x 640 he is 320 in, exactly the middle, so a running
    // follow ends.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        control->GetScene().SetScrollPos(TPoint(320, 240));
        Game().SetInt(kFieldGameHorizontalFollowState, c.horizontal, eChangeQuietlyIfDifferent);
        Game().SetInt(kFieldGameVerticalFollowState, c.vertical, eChangeQuietlyIfDifferent);
        Game().SetInt(kFieldGameFollowBorderX, c.border, eChangeQuietlyIfDifferent);
        Game().SetInt(kFieldGameFollowBorderY, c.border, eChangeQuietlyIfDifferent);
        hero->position = c.position;
        hero->data.SetInt(kFieldCharacterWalkState, c.walkState, eChangeQuietlyIfDifferent);
        hero->data.SetInt(kFieldCharacterDirection, c.direction, eChangeQuietlyIfDifferent);
        // No clock time has passed since the previous case, so this call settles the states
        // without moving the view; the second one then has exactly 10 ms to cover.
        control->FollowScroll();
        clock.Advance(10);
        control->FollowScroll();
        EXPECT_EQ(Game().GetInt(kFieldGameHorizontalFollowState), c.horizontalAfter);
        EXPECT_EQ(Game().GetInt(kFieldGameVerticalFollowState), c.verticalAfter);
        EXPECT_EQ(control->GetScene().GetScrollPos(), c.scrollAfter);
        EXPECT_EQ(Game().GetPoint(kFieldGameScrollPosition), c.scrollAfter);
    }
}

TEST_F(GameScrollTest, AScrollToATargetEndsOnItOrAtTheLimit)
{
    struct Case {
        TPoint target;
        TPoint end;
        // At 3 pixels a frame, 100 pixels need 33.3 frames, so 34, and the 320 pixels to the limit
        // need 106.7, so 107; one frame either way is allowed.
        int minFrames, maxFrames;
    } cases[] = {{{420, 240}, {420, 240}, 33, 35}, {{320, 140}, {320, 140}, 33, 35}, {{2000, 240}, {640, 240}, 106, 108}};
    for (const Case& c : cases) {
        control->GetScene().SetScrollPos(TPoint(320, 240));
        Game().SetPoint(kFieldGameScrollTarget, c.target, eChangeQuietlyIfDifferent);
        Game().SetBool(kFieldGameScrolling, true, eChangeQuietlyIfDifferent);
        control->FollowScroll();
        int frames = 0;
        // The control clears the flag itself on arrival; the limit of 1000 keeps a scroll that
        // never ends from hanging the test.
        while (Game().GetBool(kFieldGameScrolling) && frames < 1000) {
            clock.Advance(10);
            control->FollowScroll();
            ++frames;
            // Checked in every frame, since a view that runs past its end and is then pulled back
            // would pass the check after the loop.
            EXPECT_LE(control->GetScene().GetScrollPos().x, c.end.x);
        }
        EXPECT_EQ(control->GetScene().GetScrollPos(), c.end) << c.target.x;
        EXPECT_GE(frames, c.minFrames) << c.target.x;
        EXPECT_LE(frames, c.maxFrames) << c.target.x;
    }
}

TEST_F(GameScrollTest, CentringPutsTheCurrentCharacterInTheMiddle)
{
    hero->position = TPoint(900, 700);
    Game().SetInt(kFieldGameHorizontalFollowState, 2, eChangeQuietlyIfDifferent);
    control->CenterOnCurrentCharacter();
    EXPECT_EQ(control->GetScene().GetScrollPos(), TPoint(580, 460));
    EXPECT_EQ(Game().GetPoint(kFieldGameScrollPosition), TPoint(580, 460));
    EXPECT_EQ(Game().GetInt(kFieldGameHorizontalFollowState), 0);
}

// Positions and borders come from the game and from savegames anyone can write: centring
// on a hero at the ends of the int range puts the view at the scene's nearest edge.
TEST_F(GameScrollTest, CentringOnAHeroAtTheEndsOfTheIntRangeKeepsTheViewInTheScene)
{
    const int most = 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would not
    // be an int constant.
    const int least = -2147483647 - 1;
    // Taking half the view's height from the least int would overflow, so the limiting must not
    // wrap to the far edge: y ends at 0, not 480.
    hero->position = TPoint(most, least);
    control->CenterOnCurrentCharacter();
    EXPECT_EQ(control->GetScene().GetScrollPos(), TPoint(640, 0));
    hero->position = TPoint(least, most);
    control->CenterOnCurrentCharacter();
    EXPECT_EQ(control->GetScene().GetScrollPos(), TPoint(0, 480));
}

// The follow starts in the call itself, without a FollowScroll. An axis on which the hero is
// inside the borders keeps its state: at (1000, 480) he is 240 down the view, so vertical stays at
// 4.
TEST_F(GameScrollTest, ScrollingToTheFollowedCharacterStartsAtOnceOrLeavesTheStates)
{
    struct Case {
        TPoint position;
        int horizontal, vertical;
    } cases[] = {{{1000, 480}, 2, 4}, {{300, 900}, 1, 4}, {{640, 200}, 1, 3}};
    // Set once, not per case: the third case expects the horizontal 1 that the second left behind.
    Game().SetInt(kFieldGameVerticalFollowState, 4, eChangeQuietlyIfDifferent);
    Game().SetInt(kFieldGameHorizontalFollowState, 0, eChangeQuietlyIfDifferent);
    for (const Case& c : cases) {
        hero->position = c.position;
        hero->data.SetInt(kFieldCharacterWalkState, 3, eChangeQuietlyIfDifferent);
        control->ScrollToFollowedCharacter(hero->data);
        EXPECT_EQ(Game().GetInt(kFieldGameHorizontalFollowState), c.horizontal) << c.position.x;
        EXPECT_EQ(Game().GetInt(kFieldGameVerticalFollowState), c.vertical) << c.position.x;
    }
}

} // namespace

namespace {

// The hero is already current after loading, so the first case changes nothing. The cases build on
// each other, each starting from the character the one before selected.
TEST_F(GameScrollTest, OnlyARealChangeOfTheCurrentCharacterResetsTheCommandAndTheIdleTimers)
{
    // Both characters start their idle wait afresh: the one handed over and the new one.
    struct Case {
        size_t character;
        bool resets;
        TLog idleResets;
    } cases[] = {{0, false, {}}, {1, true, {"idle reset Hero", "idle reset Cat"}}, {1, false, {}},
        {0, true, {"idle reset Cat", "idle reset Hero"}}};
    for (const Case& c : cases) {
        log.clear();
        TFakeCharacter* character = parts.characters.at(c.character);
        control->SetCurrentCharacter(character->data, false, control->GetScene().GetSceneObject());
        EXPECT_EQ(control->GetCurrentCharacter(), character);
        EXPECT_EQ(std::count(log.begin(), log.end(), "reset command"), c.resets ? 1 : 0) << c.character;
        TLog idleResets;
        std::copy_if(log.begin(), log.end(), std::back_inserter(idleResets),
            [](const std::string& line) { return line.rfind("idle reset ", 0) == 0; });
        EXPECT_EQ(idleResets, c.idleResets) << c.character;
    }
}

} // namespace
