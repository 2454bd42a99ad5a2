/*
 * Runs script commands as Lua chunks against a loaded test game and checks what they change, what
 * they log and whether they raise a Lua error. The fixture builds a control and a Lua state for
 * each test; Run executes a chunk, and Eval builds on it to read one expression back as text.
 * Effects are then observed from the C++ side, in the sound volumes, the recorded graphics and
 * handler calls, and the captured program log. These records accumulate, so a test clears them
 * before the step it looks at.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "GameTestBed.h"
#include "control/GameControl.h"
#include "control/InputTranslator.h"
#include "data/SchemaTables.h"
#include "mmedialib/SoundInterface.h"
#include "platform/Log.h"
#include "runtime/DisplayedText.h"
#include "script/LuaBridge.h"
#include "script/PlayerCommands.h"
#include "script/ScriptSystem.h"

namespace {

// The test game loaded into a real game control, with the real Lua side started on it
// (handlers the commands register are called through the recording script host).
class PlayerCommandsTest : public ::testing::Test, protected TGameTestBed {
protected:
    void SetUp() override
    {
        control = std::make_unique<THGameControl>(parts);
        TGameTestBed::LoadGame(*control, files.projectFile);
        // The script side is started on the game, so the game must be loaded first. If this fails,
        // gtest skips the test body but still runs TearDown.
        ASSERT_TRUE(InitScriptCommands(control->GetGame(), ""));
        L = GetLuaState();
        // The level is set by a free function and outlives the fixture, so TearDown puts it back
        // to warnings for the tests that follow.
        SetLogLevel(eLogInfo);
    }
    void TearDown() override
    {
        SetLogLevel(eLogWarning);
        // The script side was started on the control's game, so it is shut down while that game
        // still exists.
        ShutdownScriptSystem();
        DeleteControl(control);
    }
    // Runs a chunk; false when it raised a Lua error (logged).
    bool Run(const std::string& code)
    {
        // A chunk that does not compile and one that fails while running both leave one message on
        // the stack, which is copied before the pop because its text belongs to Lua. Success
        // leaves the stack as it was and does not reset lastError, so that text counts only after
        // a false.
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            lastError = lua_tostring(L, -1);
            lua_pop(L, 1);
            return false;
        }
        return true;
    }
    std::string Eval(const std::string& expression)
    {
        // Run discards results, so the value travels through the Lua global "result". tostring
        // turns numbers and booleans into text, as in "-1" or "false". If the expression fails,
        // lastError holds the reason.
        if (!Run("result = tostring(" + expression + ")"))
            return "<error>";
        lua_getglobal(L, "result");
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }

    std::unique_ptr<THGameControl> control;
    // Borrowed from the script system; the fixture does not close it.
    lua_State* L = nullptr;
    std::string lastError;
    // Holds the program's log messages, whereas the inherited log holds the recorded handler
    // calls.
    TLogCapture logged;
};

TEST_F(PlayerCommandsTest, VolumesAreCheckedAndOnlyTheOneNamedChanges)
{
    struct Case {
        const char* call;
        const char* warning; // null: accepted
        int music, sound, speech;
    };
    // Types 0, 1 and 2 are music, sound and speech, and both 0 and 100 are accepted. Refused rows
    // expect the starting 100s, since a refused call must change nothing.
    const Case cases[] = {
        {"setVolume(1, 101)", "Invalid volume 101. Volume must be between 0 and 100.", 100, 100, 100},
        {"setVolume(0, -1)", "Invalid volume -1. Volume must be between 0 and 100.", 100, 100, 100},
        {"setVolume(3, 50)", "Invalid sound type 3.", 100, 100, 100},
        {"setVolume(-1, 50)", "Invalid sound type -1.", 100, 100, 100},
        {"setVolume(0, 40)", nullptr, 40, 100, 100},
        {"setVolume(1, 0)", nullptr, 100, 0, 100},
        {"setVolume(2, 100)", nullptr, 100, 100, 100},
    };
    TSoundInterface& sound = *control->GetSoundInterface();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Makes the rows independent: without it, the music volume of 40 from one row would still
        // be there in the next.
        sound.SetVolumes(100, 100, 100);
        logged.Clear();
        EXPECT_EQ(Run(c.call), c.warning == nullptr) << lastError;
        if (c.warning) {
            EXPECT_TRUE(logged.Contains(c.warning));
            // The reason goes to the log, while the Lua error names the command that failed, so
            // each is checked in its own place.
            EXPECT_NE(lastError.find("Failed to execute command setVolume"), std::string::npos) << lastError;
        }
        EXPECT_EQ(sound.GetMusicVolume(), c.music);
        EXPECT_EQ(sound.GetSoundVolume(), c.sound);
        EXPECT_EQ(sound.GetSpeechVolume(), c.speech);
    }
    // Three different values, so that a mix-up of the types would show.
    sound.SetVolumes(10, 20, 30);
    EXPECT_EQ(Eval("getVolume(0) .. ',' .. getVolume(1) .. ',' .. getVolume(2)"), "10,20,30");
    logged.Clear();
    EXPECT_FALSE(Run("getVolume(3)"));
    EXPECT_TRUE(logged.Contains("Invalid sound type 3."));
}

TEST_F(PlayerCommandsTest, ScreenshotNamesAndModes)
{
    TTempFolder target;
    // The upper-case ending shows that the check for .png ignores case.
    const std::string png = target.Path() + "shot.PNG";
    struct Case {
        std::string call;
        const char* error; // null: accepted
        const char* recorded;
    };
    const Case cases[] = {
        {"createScreenshot('" + png + "')", nullptr, "Capture screen to image"},
        {"createScreenshot('" + target.Path() + "shot.jpg')",
            "Screenshot can only be saved to a file with .png file extension.", nullptr},
        {"createScreenshot('" + target.Path() + "shot')",
            "Screenshot can only be saved to a file with .png file extension.", nullptr},
        {"createScreenshot('')", "'' is not a valid path.", nullptr},
        {"createScreenshot('" + png + "', {flags = true, clear = true})",
            "When the flag 'clear' is specified the 'saveTo' Parameter is not allowed.", nullptr},
        {"createScreenshot({flags = true, clear = true})", nullptr, "Release screenshot force 1"},
        {"createScreenshot({flags = true, clr = false})", nullptr, "Capture screen keep 1"},
        {"createScreenshot()", nullptr, "Capture screen keep 1"},
    };
    // A 2 x 1 capture, bottom row first: red, then green.
    graphics.captureImage.pixels = {255, 0, 0, 0, 255, 0};
    // Three bytes make a pixel, so 2 * 1 * 3 gives the six values above.
    graphics.captureImage.width = 2;
    graphics.captureImage.height = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        graphics.log.clear();
        logged.Clear();
        EXPECT_EQ(Run(c.call), c.error == nullptr) << lastError;
        if (c.error) {
            EXPECT_TRUE(logged.Contains(c.error));
        }
        // The search needs the exact line. A row without one skips the search and compares false
        // with false.
        const bool recorded = c.recorded &&
            std::find(graphics.log.begin(), graphics.log.end(), c.recorded) != graphics.log.end();
        EXPECT_EQ(recorded, c.recorded != nullptr);
    }
    // Of the eight rows only the first saves a file, so the refused names must not add to the
    // count below.
    EXPECT_TRUE(std::filesystem::exists(png));
    // Only the renamed file is left beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target.Path()), {}), 1);

    // A failed capture is only logged: the script goes on.
    graphics.captureImage = TScreenImage();
    logged.Clear();
    EXPECT_TRUE(Run("createScreenshot('" + target.Path() + "other.png')"));
    EXPECT_TRUE(logged.Contains("Creating screenshot failed."));
    logged.Clear();
    // One complete pixel lets the capture succeed, so that the missing folder makes the saving
    // fail instead.
    graphics.captureImage.pixels = {1, 2, 3};
    graphics.captureImage.width = graphics.captureImage.height = 1;
    EXPECT_TRUE(Run("createScreenshot('" + target.Path() + "no-such-folder/x.png')"));
    EXPECT_TRUE(logged.Contains("Saving screenshot failed."));
}

TEST_F(PlayerCommandsTest, EventHandlersAreNamedByCaseSensitiveEvents)
{
    struct Case {
        const char* call;
        const char* warning;
    };
    // 'mainLoop' in the second row passes the name check and is refused only for its list, so
    // 'MainLoop' in the first fails on its case alone.
    const Case refused[] = {
        {"registerEventHandler('MainLoop', 'f')", "Unsupported event 'MainLoop'."},
        {"registerEventHandler('mainLoop', 'f', {1, 2})",
            "The parameter \"eventFlags\" cannot be specified for the event 'mainLoop'."},
        {"registerHookFunction('GetActionText', 'f')", "Unsupported hook 'GetActionText'."},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.call);
        logged.Clear();
        EXPECT_FALSE(Run(c.call));
        EXPECT_TRUE(logged.Contains(c.warning));
    }

    // Without a list the mouse handler hears every one of the thirteen codes.
    ASSERT_TRUE(Run("registerEventHandler('mouseEvent', 'onMouse')"));
    log.clear();
    // Goes one past both ends of the valid codes: 0 and 14 must not reach the handler.
    for (int code = 0; code <= 14; ++code)
        control->DispatchMouseEvent(code, 3, 4);
    TLog expected;
    for (int code = 1; code <= 13; ++code)
        expected.push_back("call onMouse " + std::to_string(code) + " at 3,4");
    TLog calls;
    for (const std::string& line : log)
        if (line.rfind("call onMouse", 0) == 0)
            calls.push_back(line);
    EXPECT_EQ(calls, expected);

    // With a list only those; an empty name switches the event off.
    ASSERT_TRUE(Run("registerEventHandler('mouseEvent', 'onClick', {2})"));
    log.clear();
    control->DispatchMouseEvent(1, 0, 0);
    control->DispatchMouseEvent(2, 0, 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "call onClick 2 at 0,0"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "call onClick 1 at 0,0"), 0);

    ASSERT_TRUE(Run("registerEventHandler('textStarted', 'onText') registerHookFunction('setTextPosition', 'place')"));
    EXPECT_EQ(GetTextStartedHandler(), "onText");
    EXPECT_EQ(GetTextPositionHook(), "place");
    ASSERT_TRUE(Run("registerEventHandler('textStarted', '')"));
    EXPECT_EQ(GetTextStartedHandler(), "");
    SetTextPositionHook("");
}

TEST_F(PlayerCommandsTest, TheCursorIsPlacedThroughTheViewport)
{
    int x = 0, y = 0;
    ASSERT_TRUE(MapGamePointToWindow(100, 50, 1024, 768, 0, 0, 2048, 1536, x, y));
    EXPECT_EQ(TPoint(x, y), TPoint(200, 100));
    // The last game pixel lands on the last viewport pixel: 1023 * 800 / 1024 is 799.2 and 767 *
    // 600 / 768 is 599.2, then the offsets 10 and 20 are added.
    ASSERT_TRUE(MapGamePointToWindow(1023, 767, 1024, 768, 10, 20, 800, 600, x, y));
    EXPECT_EQ(TPoint(x, y), TPoint(10 + 799, 20 + 599));
    // A game without width has no scale to map by, so the call reports failure.
    EXPECT_FALSE(MapGamePointToWindow(1, 1, 0, 768, 0, 0, 800, 600, x, y));
    // Points far outside the game, as a script may give them, stay at the ends of the range.
    ASSERT_TRUE(MapGamePointToWindow(INT_MAX, INT_MIN, 640, 480, 100, 100, 2048, 1536, x, y));
    // Both scales are 3.2 (2048 / 640 and 1536 / 480), so the results would leave the range of int
    // and are clamped instead.
    EXPECT_EQ(TPoint(x, y), TPoint(INT_MAX, INT_MIN));

    std::vector<TPoint> warps;
    // The callback refers to the local warps, so it must be removed before the test returns.
    SetPointerWarp([&](int wx, int wy) { warps.emplace_back(wx, wy); });
    const TViewport saved = ProgramInputSettings().viewport;
    int width = 0, height = 0;
    control->GetGameSize(width, height);
    // Twice the game's size at offset 0 doubles each coordinate whatever that size is, so 10, 20
    // becomes 20, 40.
    ProgramInputSettings().viewport = {0, 0, width * 2, height * 2};
    // EXPECT carries on after a failure, so the shared viewport and the pointer callback are still
    // put back.
    EXPECT_TRUE(Run("setCursorPos({x = 10, y = 20})"));
    ProgramInputSettings().viewport = saved;
    SetPointerWarp(nullptr);
    EXPECT_EQ(warps, std::vector<TPoint>({TPoint(20, 40)}));

    // Code 0 is not passed to mouse handlers, yet its position becomes the one getCursorPos
    // returns.
    control->DispatchMouseEvent(0, 33, 44);
    EXPECT_EQ(Eval("getCursorPos().x .. ',' .. getCursorPos().y"), "33,44");
}

TEST_F(PlayerCommandsTest, ObjectsOfAnotherTableStartNothing)
{
    // An object that is no action gives an empty object back instead of a Lua error, so a script
    // can test the result with isEmpty.
    EXPECT_EQ(Eval("startAction(game):isEmpty()"), "true");
    EXPECT_EQ(Eval("startAnimation(emptyObject):isEmpty()"), "true");
    EXPECT_EQ(Eval("startAnimation(game, true):isEmpty()"), "true");
    EXPECT_TRUE(Run("stopAction(game) stopAnimation(emptyObject)"));
}

TEST_F(PlayerCommandsTest, StatsWithoutTheLibraryAnswerMinusOneAndFalse)
{
    logged.Clear();
    EXPECT_EQ(Eval("getSteamStat('wins')"), "-1") << lastError;
    EXPECT_EQ(Eval("setSteamStat('wins', 3)"), "false");
    EXPECT_EQ(Eval("resetSteamStats(true)"), "false");
    EXPECT_EQ(Eval("getSteamAchievement('first')"), "false");
    EXPECT_EQ(Eval("setSteamAchievement('first', {flags = true, clear = true})"), "false");
    // The log was cleared once at the top and the level is info, so a message at that level or
    // above from any of the five calls would show here.
    EXPECT_TRUE(logged.Lines().empty());
}

} // namespace
