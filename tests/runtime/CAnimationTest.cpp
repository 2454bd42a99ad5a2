/*
 * Plays data animations through TCAnimation and checks the order and number of frames, their
 * timing, random order and pauses, frame positions and the removal of the active object. A typical
 * test fills the fixture's data object, builds an animation on it with Make(), calls Start() and
 * samples playback with Timeline(), which ticks and then moves a manual clock. Time passes only
 * where a test or Timeline() advances that clock, so the expected frames can be worked out
 * exactly. Range fields count frames from 1, while the frame shown counts from 0. Where known
 * random numbers matter, a scoped source goes in before Start().
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "graphics/PictureIO.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "runtime/CAnimation.h"

namespace {

// Answers a fixed list of values, then repeats the last one.
class TListRandom : public TRandomSource {
public:
    explicit TListRandom(std::vector<int> values) : m_Values(std::move(values)) {}
    int Next() override
    {
        // The index stops at the last entry: with {15000, 14999} the third and later calls still
        // give 14999. The list must hold at least one value, since size() - 1 is taken from it.
        const int value = m_Values[std::min(m_Next, m_Values.size() - 1)];
        ++m_Next;
        return value;
    }

private:
    std::vector<int> m_Values;
    size_t m_Next = 0;
};

// One scene object holding a data animation whose frames are sprites without files:
// playback needs their positions and pauses, not their pixels.
class CAnimationTest : public ::testing::Test {
protected:
    // The scoped clock is built from m_Clock, which works because m_Clock is declared first.
    // Members are destroyed in reverse order, so the game goes before the clocks do.
    CAnimationTest() : m_ScopedClock(m_Clock)
    {
        // The animation hangs below an object, which hangs below a scene of the game object, so
        // each parent has to exist before its child is created.
        TQuistralenObject scene = m_Game.CreateObject(eTableScenes, m_Game.GetGameObject(), kFieldGameScenes);
        TQuistralenObject object = m_Game.CreateObject(eTableObjects, scene, kFieldSceneObjects);
        m_Data = m_Game.CreateObject(eTableAnimations, object, kFieldObjectAnimations);
        m_Data.SetName("Gull");
        m_Data.SetInt(kFieldAnimationLoops, 0, eChangeAndNotify); // endless unless a test says

    }

    void SetFrames(int count, const std::vector<int>& pauses = {})
    {
        TSpriteList frames;
        // Frame i lies at (10 * i, 5 * i), so frame 2 is at (20, 10). A pause list shorter than
        // the count leaves the remaining sprites with their default pause.
        for (int i = 0; i < count; ++i) {
            TSprite sprite;
            sprite.SetPosition(TPoint(10 * i, 5 * i));
            if (i < static_cast<int>(pauses.size()))
                sprite.SetPause(pauses[i]);
            frames.push_back(sprite);
        }
        m_Data.SetSpriteList(kFieldAnimationFrames, frames, eChangeAndNotify);
    }

    std::unique_ptr<TCAnimation> Make()
    {
        // Each call creates a new active object for the same data, so a test can call Make() again
        // after changing m_Data and start from a fresh playback state.
        TQuistralenObject active = m_Game.CreateSaveGameObject(eTableActiveAnimations, m_Data);
        return std::make_unique<TCAnimation>(active, m_Data);
    }

    // The frame shown after each tick, one tick every `step` ms; -1 when none shows
    // and "end" once the animation is no longer active.
    std::vector<int> Timeline(TCAnimation& animation, int ticks, int step)
    {
        std::vector<int> shown;
        // The tick comes before the clock moves, so the first entry belongs to the moment of the
        // call, and the clock ends one step after the last entry. A step of 0 samples one frame
        // without moving time.
        for (int i = 0; i < ticks; ++i) {
            animation.Tick();
            if (!animation.GetBool(kFieldActiveAnimationActive)) {
                // This is the value of kEnded, which is declared below the class; the two must
                // stay equal. The break makes the result shorter than `ticks` when the animation
                // ends early.
                shown.push_back(-100);
                break;
            }
            shown.push_back(animation.GetCurrentPicture() ? animation.GetInt(kFieldActiveAnimationFrame) : -1);
            m_Clock.Advance(step);
        }
        return shown;
    }

    TManualClock m_Clock;
    TScopedClock m_ScopedClock;
    TQuistralenGame m_Game;
    TQuistralenObject m_Data;
};

constexpr int kEnded = -100;

TEST_F(CAnimationTest, LoopsAndDirections)
{
    struct Case {
        const char* name;
        int loops;
        int replayMode;
        bool reverse;
        int first, last; // range fields 644/645, 0 keeps what Start sets
        std::vector<int> expected;
    };
    // The reverse flag flips the direction that the data gives: eReplayReverse alone shows 2, 1,
    // 0, and together with the flag it shows 0, 1, 2 again. A finished animation gives kEnded on
    // the tick after its last frame.
    const Case cases[] = {
        {"two loops forward", 2, eReplayNormal, false, 0, 0, {0, 1, 2, 0, 1, 2, kEnded}},
        {"backward data", 1, eReplayReverse, false, 0, 0, {2, 1, 0, kEnded}},
        {"backward data started reversed plays forward", 1, eReplayReverse, true, 0, 0, {0, 1, 2, kEnded}},
        {"forward data started reversed", 1, eReplayNormal, true, 0, 0, {2, 1, 0, kEnded}},
        {"range 2..3 of four frames", 2, eReplayNormal, false, 2, 3, {1, 2, 1, 2, kEnded}},
        {"unknown replay mode plays forward", 1, 7, false, 0, 0, {0, 1, 2, kEnded}},
        {"endless", 0, eReplayNormal, false, 0, 0, {0, 1, 2, 0, 1, 2, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case with a range needs a frame on either side of it: the range 2..3 of four frames
        // shows indices 1 and 2, leaving out 0 and 3.
        SetFrames(c.first ? 4 : 3);
        m_Data.SetInt(kFieldAnimationLoops, c.loops, eChangeAndNotify);
        m_Data.SetInt(kFieldAnimationReplayMode, c.replayMode, eChangeAndNotify);
        m_Data.SetInt(kFieldAnimationPause, 100, eChangeAndNotify);
        auto animation = Make();
        animation->Start(c.reverse, 100);
        // The range has to be written after Start(), because Start() sets these fields itself and
        // would replace the values.
        if (c.first) {
            animation->SetInt(kFieldActiveAnimationFirstFrame, c.first, eChangeAndNotify);
            animation->SetInt(kFieldActiveAnimationLastFrame, c.last, eChangeAndNotify);
        }
        // The step equals the pause of 100 ms, so each tick moves on by exactly one frame. The
        // number of ticks comes from the expected list, which is what cuts off the endless case
        // after eight.
        EXPECT_EQ(Timeline(*animation, static_cast<int>(c.expected.size()), 100), c.expected);
    }
}

TEST_F(CAnimationTest, ARangeReadFromASavegameIsTakenWithinTheFrames)
{
    // A savegame sets the range and the random cycle's count without the range rule
    // running; playback takes them as that rule would have left them.
    struct Case {
        const char* name;
        int replayMode;
        int first, last, played;
        std::vector<int> expected; // empty: any frame of the four
    };
    const Case cases[] = {
        {"first below 1", eReplayNormal, INT32_MIN, 3, 0, {0, 1, 2, 0, 1, 2}},
        {"last past the frames", eReplayNormal, 2, INT32_MAX, 0, {1, 2, 3, 1, 2, 3}},
        {"both at the ends of the int range", eReplayNormal, INT32_MAX, INT32_MIN, 0, {0, 0, 0, 0}},
        {"random with first below 1", eReplayRandom, INT32_MIN, INT32_MAX, 0, {}},
        {"random with the largest count played", eReplayRandom, 1, 4, INT32_MAX, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFrames(4);
        m_Data.SetInt(kFieldAnimationReplayMode, c.replayMode, eChangeAndNotify);
        m_Data.SetInt(kFieldAnimationPause, 100, eChangeAndNotify);
        auto animation = Make();
        animation->Start(false, 100);
        // The quiet mode stands for loading: the values go in as they are. They are written after
        // Start(), so that playback meets them on its first tick.
        animation->SetInt(kFieldActiveAnimationFirstFrame, c.first, eChangeQuietlyIfDifferent);
        animation->SetInt(kFieldActiveAnimationLastFrame, c.last, eChangeQuietlyIfDifferent);
        animation->SetInt(kFieldActiveAnimationRandomCycleFrames, c.played, eChangeQuietlyIfDifferent);
        const std::vector<int> shown = Timeline(*animation, 6, 100);
        if (!c.expected.empty()) {
            // Six ticks are sampled, but only as many as the case lists are compared, so the case
            // with four expected zeros leaves the last two unchecked. The fixture's endless loop
            // count keeps `shown` long enough for this.
            EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + long(c.expected.size())), c.expected);
            continue;
        }
        // The order is random here, so only the bounds are checked. They also rule out an early
        // end (-100) and a missing picture (-1).
        for (int frame : shown) {
            EXPECT_GE(frame, 0);
            EXPECT_LT(frame, 4);
        }
    }
}

TEST_F(CAnimationTest, FramesChangeByTimeNotByTicks)
{
    SetFrames(3);
    m_Data.SetInt(kFieldAnimationPause, 100, eChangeAndNotify);
    auto animation = Make();
    animation->Start(false, 100);
    // Many ticks within one pause show the same frame; one long gap advances one frame.
    EXPECT_EQ(Timeline(*animation, 5, 10), (std::vector<int>{0, 0, 0, 0, 0}));
    // Five ticks of 10 ms left the clock at 50 ms after the first one, so 50 more complete the
    // pause of 100 ms and frame 1 is due.
    m_Clock.Advance(50);
    EXPECT_EQ(Timeline(*animation, 1, 0), (std::vector<int>{1}));
    m_Clock.Advance(1000);
    EXPECT_EQ(Timeline(*animation, 1, 0), (std::vector<int>{2}));
}

TEST_F(CAnimationTest, PerFramePausesAndANegativePauseHoldsForEver)
{
    SetFrames(3, {50, 200, -1});
    m_Data.SetBool(kFieldAnimationFramePauses, true, eChangeAndNotify);
    m_Data.SetInt(kFieldAnimationPause, 1, eChangeAndNotify); // ignored with own pauses
    auto animation = Make();
    animation->Start(false, 100);
    // Sampled every 50 ms: frame 0 lasts until 50, frame 1 from 50 until 250, which gives four
    // samples, and frame 2 from 250 on. The common pause of 1 ms would have changed frames on each
    // tick.
    EXPECT_EQ(Timeline(*animation, 8, 50), (std::vector<int>{0, 1, 1, 1, 1, 2, 2, 2}));
    m_Clock.Advance(1000000);
    EXPECT_EQ(Timeline(*animation, 1, 0), (std::vector<int>{2}));
}

TEST_F(CAnimationTest, NegativeLoopCountWarnsAndPlaysEndlessly)
{
    SetFrames(2);
    m_Data.SetInt(kFieldAnimationLoops, -3, eChangeAndNotify);
    m_Data.SetInt(kFieldAnimationPause, 10, eChangeAndNotify);
    // The capture has to exist before Start(), or the warning would not be counted. The ASSERT on
    // the count guards the access to Lines()[0].
    TLogCapture log;
    auto animation = Make();
    animation->Start(false, 100);
    ASSERT_EQ(log.Count(eLogWarning), 1);
    EXPECT_EQ(log.Lines()[0].text, "Animation \"Gull\" (data id: " + std::to_string(m_Data.GetKey().objectId) +
                               ") has an invalid number of loops (-3).");
    // Zero is the value for endless play, so the invalid -3 ends up as the same state as a loop
    // count of 0.
    EXPECT_EQ(animation->GetInt(kFieldActiveAnimationLoopsLeft), 0);
    EXPECT_EQ(Timeline(*animation, 6, 10), (std::vector<int>{0, 1, 0, 1, 0, 1}));
}

TEST_F(CAnimationTest, AnAnimationWithoutFramesEndsAtOnceAfterItsLoops)
{
    SetFrames(0);
    m_Data.SetInt(kFieldAnimationLoops, 2, eChangeAndNotify);
    auto animation = Make();
    animation->Start(false, 100);
    // Each tick uses up one loop. With two loops the first tick leaves the animation active
    // without a picture (-1) and the second ends it, so the third tick asked for is not made.
    EXPECT_EQ(Timeline(*animation, 3, 10), (std::vector<int>{-1, kEnded}));

    m_Data.SetInt(kFieldAnimationReplayMode, eReplayRandom, eChangeAndNotify);
    m_Data.SetInt(kFieldAnimationLoops, 1, eChangeAndNotify);
    auto random = Make();
    random->Start(false, 100);
    // One loop is used up by the very first tick, so no -1 comes before the end.
    EXPECT_EQ(Timeline(*random, 2, 10), (std::vector<int>{kEnded}));
}

TEST_F(CAnimationTest, RandomOrderNeverRepeatsAFrameAndNeverOpensWithTheLast)
{
    SetFrames(4);
    m_Data.SetInt(kFieldAnimationReplayMode, eReplayRandom, eChangeAndNotify);
    m_Data.SetInt(kFieldAnimationPause, 10, eChangeAndNotify);
    // A fixed seed keeps the drawn order the same from run to run, so a failure can be repeated.
    TLcgRandom generator(12345);
    TScopedRandomSource scoped(generator);
    auto animation = Make();
    animation->Start(false, 100);
    const std::vector<int> shown = Timeline(*animation, 400, 10);
    std::set<int> seen;
    for (size_t i = 0; i < shown.size(); ++i) {
        ASSERT_GE(shown[i], 0);
        ASSERT_LT(shown[i], 4);
        seen.insert(shown[i]);
        // Each cycle shows four frames: the first of each never is the range's last.
        if (i % 4 == 0)
            EXPECT_NE(shown[i], 3) << "cycle opening at tick " << i;
        else
            EXPECT_NE(shown[i], shown[i - 1]) << "tick " << i;
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(CAnimationTest, RandomOrderWithOneFrameShowsItEveryStep)
{
    SetFrames(3);
    m_Data.SetInt(kFieldAnimationReplayMode, eReplayRandom, eChangeAndNotify);
    m_Data.SetInt(kFieldAnimationPause, 10, eChangeAndNotify);
    auto animation = Make();
    animation->Start(false, 100);
    // First and last are both 2, counted from 1, so the only frame left to draw is index 1.
    // Drawing must not wait for a different frame, as there is none.
    animation->SetInt(kFieldActiveAnimationFirstFrame, 2, eChangeAndNotify);
    animation->SetInt(kFieldActiveAnimationLastFrame, 2, eChangeAndNotify);
    EXPECT_EQ(Timeline(*animation, 5, 10), (std::vector<int>{1, 1, 1, 1, 1}));
}

TEST_F(CAnimationTest, RandomPauseBeforeTheFirstFrameAndBetweenCycles)
{
    SetFrames(2);
    m_Data.SetBool(kFieldAnimationRandomPause, true, eChangeAndNotify);
    m_Data.SetInt(kFieldAnimationPause, 100, eChangeAndNotify);
    // rand() 15000 gives 15000 mod 15000 + 5000 = 5000 ms; 14999 gives 19999 ms.
    TListRandom values({15000, 14999});
    TScopedRandomSource scoped(values);
    auto animation = Make();
    animation->Start(false, 100);
    EXPECT_EQ(animation->GetInt(kFieldActiveAnimationRandomPauseLength), 5000);
    // Fifty ticks cover 0 to 4900 ms, all within the pause of 5000 ms. The next tick falls at 5000
    // ms and shows frame 0.
    EXPECT_EQ(Timeline(*animation, 50, 100), std::vector<int>(50, -1));
    EXPECT_EQ(Timeline(*animation, 3, 100), (std::vector<int>{0, 1, -1}));
    EXPECT_EQ(animation->GetInt(kFieldActiveAnimationRandomPauseLength), 19999);
    // The second pause began with the -1 tick at 5200 ms, and Timeline() left the clock at 5300.
    // After this step 19899 ms of the pause have passed, and one tick later 19999, which is when
    // frame 0 returns.
    m_Clock.Advance(19999 - 200);
    EXPECT_EQ(Timeline(*animation, 2, 100), (std::vector<int>{-1, 0}));
}

TEST_F(CAnimationTest, FramePosition)
{
    struct Case {
        const char* name;
        TPoint framePosition;
        bool mirrored;
        int width;
        int sizePercent;
        TPoint expected;
    };
    // Reference point (100, 50), offset (3, 4).
    const Case cases[] = {
        {"natural size", {111, 70}, false, 0, 100, {14, 24}},
        {"half size rounds 5.5 away from zero", {111, 70}, false, 0, 50, {9, 14}},
        {"half size of a negative half", {89, 39}, false, 0, 50, {-3, -2}},
        {"mirrored", {20, 70}, true, 30, 100, {53, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSprite sprite;
        sprite.SetPosition(c.framePosition);
        sprite.SetMirrored(c.mirrored);
        m_Data.SetSpriteList(kFieldAnimationFrames, {sprite}, eChangeAndNotify);
        m_Data.SetPoint(kFieldAnimationCentre, TPoint(100, 50), eChangeAndNotify);
        m_Data.SetPoint(kFieldAnimationPosition, TPoint(3, 4), eChangeAndNotify);
        auto animation = Make();
        // The width a loaded picture would have.
        animation->GetFramePicture(0)->SetSize(c.width, 10);
        animation->Start(false, c.sizePercent);
        // One tick is needed before there is a current picture whose position can be asked for.
        animation->Tick();
        ASSERT_NE(animation->GetCurrentPicture(), nullptr);
        EXPECT_EQ(animation->GetFramePosition(), c.expected);
    }
}

TEST_F(CAnimationTest, DestructionRemovesTheActiveObject)
{
    SetFrames(1);
    // The handle lives outside the inner block, so it can still be asked after the animation is
    // destroyed whether its object exists.
    TQuistralenObject active = m_Game.CreateSaveGameObject(eTableActiveAnimations, m_Data);
    {
        TCAnimation animation(active, m_Data);
        EXPECT_EQ(active.GetName(), "Gull");
    }
    EXPECT_FALSE(active.IsValid());
}

} // namespace

TEST_F(CAnimationTest, AModelClipWithoutADriverForModelsHasNoFrames)
{
    // No GL context here: the registry cannot be made, and the clip ends like an
    // animation without frames instead of failing.
    TQuistralenObject character =
        m_Game.CreateObject(eTableCharacters, m_Game.GetGameObject(), kFieldGameCharacters);
    // The test does not make an outfit: a new character already links to one, and the ASSERT below
    // makes sure that it has standing animations to play.
    TQuistralenObject outfit = character.GetLink(kFieldCharacterCurrentOutfit);
    // The model file has to be set before the clip is built, as the clip is asked for its model
    // right after construction.
    outfit.SetPath(kFieldOutfitModelFile, TFileName("models/none.gltf"), eChangeIfDifferent);
    TQuistralenObjectList stand;
    outfit.GetLinks(kFieldOutfitStandAnimations, 1, stand);
    ASSERT_FALSE(stand.empty());
    TQuistralenObject active = m_Game.CreateSaveGameObject(eTableActiveAnimations, stand[0]);
    TCAnimation clip(active, stand[0]);
    EXPECT_FALSE(clip.HasModel());
    EXPECT_EQ(clip.GetModelInstance(), nullptr);
    clip.Start(false, 100);
    EXPECT_EQ(clip.GetCurrentPicture(), nullptr);
}
