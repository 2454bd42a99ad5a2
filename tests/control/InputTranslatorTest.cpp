/*
 * Feeds hand-made SDL events and manual clock time into the input translator and compares the text
 * lines that reach a recording control. The clock, the settings and the control belong to the
 * fixture and are shared with the translator, so a test steers it by changing them between events.
 * Mouse buttons and the wheel wait for a frame before they are dispatched, while a key may wait
 * for its text until it is flushed. Taking the recorded calls empties the record, so each check
 * sees what came since the last one. Most tests run a table of cases through the same steps.
 */
#include <gtest/gtest.h>

#include "control/InputTranslator.h"
#include "platform/Clock.h"
#include "RecordingControl.h"
#include "SdlEvents.h"

namespace {

using TCalls = std::vector<std::string>;

class InputTranslatorTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so the manual clock is already installed
    // when the translator starts. Warps are noted as "x,y" text for comparison with the tables.
    InputTranslatorTest()
        : use(clock), translator(control, settings, [this](int x, int y) { warps.push_back(Format("%d,%d", x, y)); })
    {
        // Well past the double-click time of the translator's start.
        clock.Advance(1000);
    }

    void Feed(const SDL_Event& event) { translator.HandleEvent(event); }
    // What one frame dispatches, moves left out.
    TCalls Frame()
    {
        // The flush comes first, so a key whose text never arrived is delivered ahead of the
        // frame's mouse input.
        translator.FlushPendingKey();
        translator.RunFrameInput();
        return control.Take();
    }

    // The clock and its scope must stay above the translator, and so must the settings and the
    // control: members are destroyed in reverse, which keeps all of them alive as long as the
    // translator.
    TManualClock clock;
    TScopedClock use;
    TInputSettings settings;
    TRecordingControl control;
    std::vector<std::string> warps;
    TInputTranslator translator;
};

// One step of a mouse script: an event, a frame, or time passing.
struct TMouseStep {
    enum TKind { ePress, eRelease, eWheel, eFrame, eWait, eDiscard } kind;
    // The button number, the wheel amount or the milliseconds, depending on the kind; frames and
    // discards ignore it. A wheel value of 100 stands for one step up with the flipped flag set.
    int value = 0;
};

struct TMouseCase {
    const char* name;
    std::vector<TMouseStep> steps;
    std::vector<int> events; // dispatched mouse events, in order, moves left out
};

constexpr auto P = TMouseStep::ePress;
constexpr auto R = TMouseStep::eRelease;
constexpr auto F = TMouseStep::eFrame;
constexpr auto W = TMouseStep::eWait;

// The long press counts from 600 ms and gives its hold event once, although a second frame
// follows. Double clicks are measured from release to release: 449 ms is one, 450 ms is not. In
// the triple click the releases come at 0, 300 and 600 ms and give 4, 2, 2, so the third is
// measured from the second, not from the first. A release that ends a long press gives 5 and
// leaves nothing for a later click to pair with.
const TMouseCase kMouseCases[] = {
    {"press and release in one frame deliver only the release", {{P, 1}, {R, 1}, {F}}, {4}},
    {"press and release in two frames", {{P, 1}, {F}, {R, 1}, {F}}, {3, 4}},
    {"long press holds once then releases as hold", {{P, 1}, {F}, {W, 600}, {F}, {F}, {R, 1}, {F}}, {3, 6, 5, }},
    {"release just before the threshold is a plain release", {{P, 1}, {W, 599}, {R, 1}, {F}}, {4}},
    {"two releases 449 ms apart make a double click", {{P, 1}, {R, 1}, {F}, {W, 449}, {P, 1}, {R, 1}, {F}}, {4, 2}},
    {"two releases 450 ms apart are two clicks", {{P, 1}, {R, 1}, {F}, {W, 450}, {P, 1}, {R, 1}, {F}}, {4, 4}},
    {"a third quick release is a double click again",
     {{P, 1}, {R, 1}, {F}, {W, 300}, {P, 1}, {R, 1}, {F}, {W, 300}, {P, 1}, {R, 1}, {F}},
     {4, 2, 2}},
    {"a long-press release does not start a double click",
     {{P, 1}, {W, 700}, {R, 1}, {F}, {W, 100}, {P, 1}, {R, 1}, {F}},
     {5, 4}},
    {"right button", {{P, 3}, {F}, {R, 3}, {F}}, {8, 9}},
    {"middle button", {{P, 2}, {F}, {R, 2}, {F}}, {10, 11}},
    {"side buttons give nothing", {{P, 4}, {R, 4}, {P, 5}, {R, 5}, {F}}, {}},
    {"wheel up and down", {{TMouseStep::eWheel, 1}, {F}, {TMouseStep::eWheel, -2}, {F}}, {12, 13}},
    {"flipped wheel", {{TMouseStep::eWheel, 100}, {F}}, {13}},
    {"the last button event before a frame wins", {{P, 3}, {P, 1}, {F}}, {3}},
    {"a discarded pending event is dropped", {{P, 1}, {R, 1}, {TMouseStep::eDiscard}, {F}, {F}}, {}},
};

TEST_F(InputTranslatorTest, MouseButtonsBecomeOnePendingEventPerFrame)
{
    for (const TMouseCase& c : kMouseCases) {
        SCOPED_TRACE(c.name);
        // A new translator for each case keeps pressed buttons and the last release time from
        // leaking into the next one. The second after it puts the case's first release beyond the
        // double-click time.
        TInputTranslator fresh(control, settings);
        control.Take();
        clock.Advance(1000);
        std::vector<int> seen;
        for (const TMouseStep& step : c.steps) {
            switch (step.kind) {
            case TMouseStep::ePress:
                fresh.HandleEvent(ButtonEvent(true, static_cast<Uint8>(step.value)));
                break;
            case TMouseStep::eRelease:
                fresh.HandleEvent(ButtonEvent(false, static_cast<Uint8>(step.value)));
                break;
            case TMouseStep::eWheel:
                fresh.HandleEvent(WheelEvent(step.value == 100 ? 1 : step.value, step.value == 100));
                break;
            case TMouseStep::eWait:
                clock.Advance(step.value);
                break;
            case TMouseStep::eDiscard:
                // The request is only noted here; it takes effect at the next frame. The case that
                // uses it runs two frames, to show that the dropped event does not come back
                // later.
                control.discardPending = true;
                break;
            case TMouseStep::eFrame:
                fresh.RunFrameInput();
                for (const std::string& call : control.Take()) {
                    int event = 0;
                    // Only the "event N" lines match; the "down", "click" and "hold" lines that an
                    // event leads to are passed over, since the next test covers them.
                    if (std::sscanf(call.c_str(), "event %d", &event) == 1)
                        seen.push_back(event);
                }
                break;
            }
        }
        EXPECT_EQ(seen, c.events);
    }
}

TEST_F(InputTranslatorTest, MouseEventsReachTheGameControlByKind)
{
    struct TCase {
        int event;
        const char* call; // empty: only the script handler sees it
    } cases[] = {
        {1, "move 7,9"},       {2, "click 7,9 k3"}, {3, "down 7,9 b0"}, {4, "click 7,9 k0"},
        {5, "click 7,9 k4"},   {6, "hold 7,9"},     {7, ""},            {8, "down 7,9 b1"},
        {9, "click 7,9 k1"},   {10, ""},            {11, ""},           {12, ""},
        {13, ""},
    };
    control.recordMoves = true;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.event);
        // The qualified name skips the recording control's override, so no "event N" line appears
        // and just the base class's choice of handler is seen. Kinds 7 and 10 to 13 reach no
        // handler at all.
        control.TMainLoopControl::DispatchMouseEvent(c.event, 7, 9);
        TCalls calls = control.Take();
        if (c.call[0])
            EXPECT_EQ(calls, TCalls {c.call});
        else
            EXPECT_TRUE(calls.empty());
    }
}

TEST_F(InputTranslatorTest, MotionIsClampedWarpedAndScaledToTheGame)
{
    // The pointer is clamped to the viewport first, then scaled to 640 by 480 and rounded down. In
    // the viewport at (100, 50) of 800 by 600, the point (500, 350) gives 400 * 640 / 800 = 320
    // and 300 * 480 / 600 = 240. The point (50, 700) is clamped and warped to (100, 649), and 599
    // * 480 / 600 gives 479.
    struct TCase {
        TViewport viewport;
        int x, y;
        int gameX, gameY;
        const char* warp; // empty: no warp
    } cases[] = {
        {{0, 0, 1280, 960}, 3, 3, 1, 1, ""},
        {{0, 0, 1280, 960}, 1279, 959, 639, 479, ""},
        {{0, 0, 1280, 960}, 1500, -20, 639, 0, "1279,0"},
        {{100, 50, 800, 600}, 500, 350, 320, 240, ""},
        {{100, 50, 800, 600}, 50, 700, 0, 479, "100,649"},
        {{0, 0, 640, 480}, 639, 479, 639, 479, ""},
    };
    control.recordMoves = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(Format("%d,%d", c.x, c.y));
        // Changing the settings of a living translator is enough: it works with the viewport as it
        // stands when the motion is handled.
        settings.viewport = c.viewport;
        warps.clear();
        Feed(MotionEvent(c.x, c.y));
        EXPECT_EQ(Frame(), (TCalls {"event 1", Format("move %d,%d", c.gameX, c.gameY)}));
        EXPECT_EQ(warps, c.warp[0] ? std::vector<std::string> {c.warp} : std::vector<std::string> {});
    }
}

struct TKeyCase {
    const char* name;
    std::vector<SDL_Event> events;
    TCalls calls;
};

TEST_F(InputTranslatorTest, KeysBecomeClassicSymbolsWithUnicode)
{
    // Each line reads unicode, symbol, modifiers. Text that follows a press supplies the unicode,
    // so a shifted "a" gives 65 with symbol 97. A release adds 10000 to the symbol, and to the
    // unicode where there is one: keypad plus goes from 43 and 270 to 10043 and 10270. Text
    // without a key gives one line per character with symbol 0.
    const TKeyCase cases[] = {
        {"letter with its text", {KeyEvent(true, SDLK_a, SDL_SCANCODE_A), TextEvent("a")}, {"key 97 97 0"}},
        {"shifted letter", {KeyEvent(true, SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT), TextEvent("A")}, {"key 65 97 1"}},
        {"letter without text", {KeyEvent(true, SDLK_a, SDL_SCANCODE_A)}, {"key 97 97 0"}},
        {"escape", {KeyEvent(true, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE)}, {"key 27 27 0"}},
        {"return", {KeyEvent(true, SDLK_RETURN, SDL_SCANCODE_RETURN)}, {"key 13 13 0"}},
        {"F1", {KeyEvent(true, SDLK_F1, SDL_SCANCODE_F1)}, {"key 0 282 0"}},
        {"F15", {KeyEvent(true, SDLK_F15, SDL_SCANCODE_F15)}, {"key 0 296 0"}},
        {"arrows",
         {KeyEvent(true, SDLK_UP, SDL_SCANCODE_UP), KeyEvent(true, SDLK_DOWN, SDL_SCANCODE_DOWN),
          KeyEvent(true, SDLK_RIGHT, SDL_SCANCODE_RIGHT), KeyEvent(true, SDLK_LEFT, SDL_SCANCODE_LEFT)},
         {"key 0 273 0", "key 0 274 0", "key 0 275 0", "key 0 276 0"}},
        {"keypad plus", {KeyEvent(true, SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS), TextEvent("+")}, {"key 43 270 0"}},
        {"keypad minus", {KeyEvent(true, SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS), TextEvent("-")}, {"key 45 269 0"}},
        {"keypad digit", {KeyEvent(true, SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_NUM), TextEvent("7")}, {"key 55 263 4096"}},
        {"keypad 0 and 9 without text",
         {KeyEvent(true, SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NUM), KeyEvent(true, SDLK_KP_9, SDL_SCANCODE_KP_9, KMOD_NUM)},
         {"key 48 256 4096", "key 57 265 4096"}},
        {"control letter", {KeyEvent(true, SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL)}, {"key 3 99 64"}},
        {"Latin-1 letter", {KeyEvent(true, 0xE9, SDL_SCANCODE_2), TextEvent("\xC3\xA9")}, {"key 233 233 0"}},
        {"scroll lock is not a classic modifier",
         {KeyEvent(true, SDLK_b, SDL_SCANCODE_B, KMOD_CAPS | KMOD_SCROLL), TextEvent("B")},
         {"key 66 98 8192"}},
        {"text of an input method", {TextEvent("\xE6\x97\xA5\xE6\x9C\xAC")}, {"key 26085 0 0", "key 26412 0 0"}},
        {"a character beyond 16 bits has no key", {TextEvent("\xF0\x9F\x98\x80")}, {}},
        {"the system's repeats are dropped",
         {KeyEvent(true, SDLK_a, SDL_SCANCODE_A), TextEvent("a"), KeyEvent(true, SDLK_a, SDL_SCANCODE_A, 0, true),
          TextEvent("a")},
         {"key 97 97 0"}},
        {"release of a letter", {KeyEvent(false, SDLK_a, SDL_SCANCODE_A)}, {"key 0 10097 0"}},
        {"release of keypad plus", {KeyEvent(false, SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS)}, {"key 10043 10270 0"}},
        {"release of keypad minus", {KeyEvent(false, SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS)}, {"key 10045 10269 0"}},
        {"release of shift", {KeyEvent(false, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT)}, {"key 0 10304 0"}},
        {"release of a key the classic table lacks", {KeyEvent(false, SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY)},
         {"key 0 0 0"}},
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const SDL_Event& e : c.events)
            Feed(e);
        // Delivers a press still waiting for text, as in the case of the letter without text.
        translator.FlushPendingKey();
        EXPECT_EQ(control.Take(), c.calls);
        Feed(KeyEvent(false, SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN)); // ends any repeat
        // The extra release can leave a line of its own, which must not count for the next case.
        control.Take();
    }
}

TEST_F(InputTranslatorTest, HeldKeyRepeatsAfterTheDelayAtTheInterval)
{
    Feed(KeyEvent(true, SDLK_a, SDL_SCANCODE_A));
    Feed(TextEvent("a"));
    translator.FlushPendingKey();
    EXPECT_EQ(control.Take(), TCalls {"key 97 97 0"});

    // The delay is 500 ms and the interval 50 ms: nothing at 499, a repeat at 500, nothing at 549,
    // then repeats at 550 and 600. The last 10 ms are too short for another.
    struct TTick {
        int advance;
        bool repeats;
    } ticks[] = {{499, false}, {1, true}, {49, false}, {1, true}, {50, true}, {10, false}};
    for (const TTick& t : ticks) {
        clock.Advance(t.advance);
        translator.GenerateKeyRepeat();
        EXPECT_EQ(control.Take(), t.repeats ? TCalls {"key 97 97 0"} : TCalls {}) << "after " << t.advance;
    }
    Feed(KeyEvent(false, SDLK_a, SDL_SCANCODE_A));
    EXPECT_EQ(control.Take(), TCalls {"key 0 10097 0"});
    // Twice the delay passes after the release, so a repeat still running would show up here.
    clock.Advance(1000);
    translator.GenerateKeyRepeat();
    EXPECT_TRUE(control.Take().empty());
}

TEST_F(InputTranslatorTest, ModifiersDoNotRepeatAndFocusLossStopsTheRepeat)
{
    Feed(KeyEvent(true, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT));
    // Four times the repeat delay, yet the press stays the only line.
    clock.Advance(2000);
    translator.GenerateKeyRepeat();
    EXPECT_EQ(control.Take(), TCalls {"key 0 304 1"});

    Feed(KeyEvent(true, SDLK_LEFT, SDL_SCANCODE_LEFT));
    // The arrow key is still down when the focus goes. Its release may never be delivered to this
    // window, so the repeat has to end here; "mute" is the only line that follows the press.
    Feed(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    clock.Advance(2000);
    translator.GenerateKeyRepeat();
    EXPECT_EQ(control.Take(), (TCalls {"key 0 276 0", "mute"}));
}

TEST_F(InputTranslatorTest, FocusMinimiseAndQuit)
{
    Feed(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_FALSE(translator.HasInputFocus());
    Feed(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_TRUE(translator.HasInputFocus());
    EXPECT_EQ(control.Take(), (TCalls {"mute", "unmute"}));

    // Being minimised is tracked apart from the focus, and neither ends the run; that takes the
    // quit event.
    Feed(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_FALSE(translator.IsApplicationActive());
    Feed(WindowEvent(SDL_WINDOWEVENT_RESTORED));
    EXPECT_TRUE(translator.IsApplicationActive());
    EXPECT_TRUE(translator.IsRunning());
    Feed(QuitEvent());
    EXPECT_FALSE(translator.IsRunning());
}

} // namespace
