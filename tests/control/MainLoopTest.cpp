#include <gtest/gtest.h>

#include "control/MainLoop.h"
#include "data/Geometry.h"
#include "platform/Clock.h"
#include "RecordingControl.h"
#include "ScriptedEvents.h"
#include "SdlEvents.h"

namespace {

using TCalls = std::vector<std::string>;

TEST(FramePacing, SleepsWhatIsLeftOfFiveMillisecondsOrFiftyWithoutFocus)
{
    struct TCase {
        bool focus;
        int32_t frame;
        int sleep;
    } cases[] = {
        {true, 0, 5}, {true, 3, 2}, {true, 4, 1}, {true, 5, 0}, {true, 12, 0}, {true, -4, 5},
        {false, 0, 50}, {false, 100, 50},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FramePacingDelay(c.focus, c.frame), c.sleep) << c.focus << " " << c.frame;
}

class MainLoopTest : public ::testing::Test {
protected:
    MainLoopTest() : use(clock), events(clock, [this](const std::string& call) { control.Add(call); }) {}

    TCalls Run(std::vector<std::vector<SDL_Event>> batches)
    {
        for (auto& batch : batches)
            events.AddBatch(std::move(batch));
        events.Sleep(0); // loads the first batch
        control.Take();
        TMainLoop loop(control, events, settings);
        loop.Run();
        return control.Take();
    }

    TManualClock clock;
    TScopedClock use;
    TInputSettings settings;
    TRecordingControl control;
    TScriptedEvents events;
};

TEST_F(MainLoopTest, FrameDispatchesUpdatesPaintsAndPaces)
{
    control.onUpdate = [this] { clock.Advance(3); };
    TCalls calls = Run({{ButtonEvent(true, 3), ButtonEvent(false, 3)}, {QuitEvent()}});
    // The quit event still gets its frame.
    EXPECT_EQ(calls, (TCalls {"event 9", "click 0,0 k1", "update", "paint", "sleep 2", "update", "paint", "sleep 2"}));
}

TEST_F(MainLoopTest, SlowFrameIsNotFollowedBySleep)
{
    control.onUpdate = [this] { clock.Advance(7); };
    EXPECT_EQ(Run({{QuitEvent()}}), (TCalls {"update", "paint"}));
}

TEST_F(MainLoopTest, QuitRequestEndsTheLoopAfterThePaintWithoutPacing)
{
    control.onUpdate = [this] { control.quitRequested = true; };
    EXPECT_EQ(Run({{}, {}}), (TCalls {"update", "paint"}));
}

TEST_F(MainLoopTest, WithoutFocusTheLoopSleepsFiftyMilliseconds)
{
    EXPECT_EQ(Run({{WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}, {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), QuitEvent()}}),
              (TCalls {"mute", "update", "paint", "sleep 50", "unmute", "update", "paint", "sleep 5"}));
}

TEST_F(MainLoopTest, MinimisedWindowWaitsForEventsAndRunsNoFrame)
{
    EXPECT_EQ(Run({{WindowEvent(SDL_WINDOWEVENT_MINIMIZED)}, {WindowEvent(SDL_WINDOWEVENT_RESTORED)}, {QuitEvent()}}),
              (TCalls {"wait", "update", "paint", "sleep 5", "update", "paint", "sleep 5"}));
    EXPECT_EQ(Run({{WindowEvent(SDL_WINDOWEVENT_MINIMIZED)}, {QuitEvent()}}), (TCalls {"wait"}));
}

// A window destroyed by another program is hidden as it goes, and no event follows:
// the quit that came with it ends the loop instead of a wait for nothing.
TEST_F(MainLoopTest, AQuitThatCameWithTheHidingEndsTheLoopWithoutWaiting)
{
    for (SDL_WindowEventID hiding : {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_MINIMIZED}) {
        SCOPED_TRACE(hiding);
        // A wait would be noted as "wait".
        EXPECT_EQ(Run({{QuitEvent(), WindowEvent(hiding)}}), TCalls {});
        EXPECT_EQ(Run({{WindowEvent(hiding), QuitEvent()}}), TCalls {});
    }
}

// No motion event comes until the mouse moves: the pointer is read before the first
// frame and after a video ran its own event loop, in the game's pixels and never warped.
TEST_F(MainLoopTest, ThePointerIsReadAtTheStartAndAfterAVideo)
{
    control.recordMoves = true;
    events.recordReads = true;
    settings.viewport = {10, 20, 320, 240};
    events.pointer = TPoint(170, 140);
    control.onUpdate = [this] {
        if (control.calls.size() < 6)
            control.pointerStale = true;
        events.pointer = TPoint(5, 300);
    };
    EXPECT_EQ(Run({{}, {QuitEvent()}}),
        (TCalls {"read pointer", "event 1", "move 320,240", "update", "paint", "sleep 5", "read pointer", "event 1",
            "move 0,478", "update", "paint", "sleep 5"}));

    // Unknown, it stays where the last motion put it.
    events.pointerKnown = false;
    control.onUpdate = nullptr;
    EXPECT_EQ(Run({{MotionEvent(90, 80)}, {QuitEvent()}}),
        (TCalls {"read pointer", "event 1", "move 160,120", "update", "paint", "sleep 5", "event 1", "move 160,120",
            "update", "paint", "sleep 5"}));
}

TEST_F(MainLoopTest, KeyWaitingForTextIsDeliveredBeforeTheFrame)
{
    EXPECT_EQ(Run({{KeyEvent(true, SDLK_q, SDL_SCANCODE_Q)}, {QuitEvent()}}),
              (TCalls {"key 113 113 0", "update", "paint", "sleep 5", "update", "paint", "sleep 5"}));
}

TEST_F(MainLoopTest, AKeyReleasedDuringASlowFrameIsPressedOnce)
{
    // F9 goes down; its frame takes 600 ms, longer than the repeat delay, and the
    // release arrives meanwhile.
    bool first = true;
    control.onUpdate = [&] {
        if (!first)
            return;
        first = false;
        clock.Advance(600);
        events.Arrive({KeyEvent(false, SDLK_F9, SDL_SCANCODE_F9)});
    };
    EXPECT_EQ(Run({{KeyEvent(true, SDLK_F9, SDL_SCANCODE_F9)}, {QuitEvent()}}),
        (TCalls {"key 0 290 0", "update", "paint", "key 0 10290 0", "update", "paint", "sleep 5", "update", "paint",
            "sleep 5"}));
}

} // namespace
