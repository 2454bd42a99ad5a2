/*
 * Checks what the loading control draws and plays while a game is being read. Pictures are written
 * as PNG files, handed over in a loading screen info, and the resulting draw calls are read back
 * from the graphics log as text. Each case sets the screen, then the progress, then paints. The
 * sound tests use a silent sound object that notes its calls, and follow the music name from the
 * start of loading to its end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/LoadingControl.h"
#include "graphics/PictureIOTestUtil.h"
#include "mmedialib/SoundInterface.h"

namespace {

// Remembers what the loading control asks of the sound object.
class TLoadingSound : public TSilentSound {
public:
    // Music started through Play ends up here too, so the notes cover both the loading sound and
    // the game's own music. Returning true reports that the sound was started.
    bool OpenAndPlay(const std::string& name, int volume, int balance, bool loop, bool keepInMemory, bool fadeIn,
        int kind) override
    {
        calls.push_back("play " + name + (loop ? " looped" : "") + (fadeIn ? " waiting for a fade-in" : "")
            + " kind " + std::to_string(kind));
        return true;
    }
    void Stop(const std::string& name) override { calls.push_back("stop " + name); }
    std::vector<std::string> calls;
};

class LoadingControlTest : public PictureIOFixture {
protected:
    // The draw lines of one painted frame.
    std::vector<std::string> Paint(TLoadingControl& control)
    {
        // Emptying the log first limits the result to this one frame.
        graphics->log.clear();
        control.Paint();
        std::vector<std::string> draws;
        for (const std::string& line : graphics->log) {
            // Searching backwards from position 0 can match only at the start, so this tests for
            // the prefix. What follows " a=" is cut off, leaving the picture's size, the source
            // and the target rectangle.
            if (line.rfind("Draw ", 0) == 0)
                draws.push_back(line.substr(0, line.find(" a=")));
        }
        return draws;
    }
};

struct TLoadingCase {
    const char* title;
    int gameWidth, gameHeight;
    int backgroundWidth, backgroundHeight;
    bool grows;
    int done, total;
    std::vector<std::string> draws;
};

// The background is centred: (1024 - 640) / 2 = 192 and (768 - 480) / 2 = 144, which puts the bar
// at (292, 544). With 3 of 36 done, 360 * 3 / 36 = 30 pixels: a growing bar shows its first 30, a
// sliding one starts 30 further right and loses 30 of its width. A background one pixel too wide
// starts at -1, not 0, so its first column is cut and the bar moves to 99. Progress is held
// between 0 and the total; an empty bar is not drawn.
TEST_F(LoadingControlTest, PlacesTheBackgroundAndTheBar)
{
    // The bar picture is 360 by 20 and sits at (100, 400) of the background.
    const TLoadingCase cases[] = {
        {"centred, nothing read yet", 1024, 768, 640, 480, true, 0, 36,
            {"Draw 640x480 (0,0,640,480)->(192,144,640,480)"}},
        {"growing bar", 1024, 768, 640, 480, true, 3, 36,
            {"Draw 640x480 (0,0,640,480)->(192,144,640,480)", "Draw 360x20 (0,0,30,20)->(292,544,30,20)"}},
        {"sliding bar", 1024, 768, 640, 480, false, 3, 36,
            {"Draw 640x480 (0,0,640,480)->(192,144,640,480)", "Draw 360x20 (0,0,330,20)->(322,544,330,20)"}},
        {"sliding bar at the start", 1024, 768, 640, 480, false, 0, 36,
            {"Draw 640x480 (0,0,640,480)->(192,144,640,480)", "Draw 360x20 (0,0,360,20)->(292,544,360,20)"}},
        {"one pixel wider than the game", 1024, 768, 1025, 768, true, 36, 36,
            {"Draw 1025x768 (1,0,1024,768)->(0,0,1024,768)", "Draw 360x20 (0,0,360,20)->(99,400,360,20)"}},
        {"total 0", 1024, 768, 640, 480, true, 0, 0, {"Draw 640x480 (0,0,640,480)->(192,144,640,480)"}},
        // A total of 0 or less counts as 1.
        {"total 0, one done", 1024, 768, 640, 480, true, 1, 0,
            {"Draw 640x480 (0,0,640,480)->(192,144,640,480)", "Draw 360x20 (0,0,360,20)->(292,544,360,20)"}},
        {"total 0, sliding", 1024, 768, 640, 480, false, 3, 0, {"Draw 640x480 (0,0,640,480)->(192,144,640,480)"}},
        {"negative total", 1024, 768, 640, 480, false, 0, -4,
            {"Draw 640x480 (0,0,640,480)->(192,144,640,480)", "Draw 360x20 (0,0,360,20)->(292,544,360,20)"}},
        {"more done than the total", 1024, 768, 640, 480, true, 40, 36,
            {"Draw 640x480 (0,0,640,480)->(192,144,640,480)", "Draw 360x20 (0,0,360,20)->(292,544,360,20)"}},
        {"negative progress", 1024, 768, 640, 480, false, -5, 36,
            {"Draw 640x480 (0,0,640,480)->(192,144,640,480)", "Draw 360x20 (0,0,360,20)->(292,544,360,20)"}},
    };
    const std::string bar = WritePng("bar.png", fixtures::Pattern(360, 20));
    for (const TLoadingCase& c : cases) {
        SCOPED_TRACE(c.title);
        // The paint view outlives a single case, so it is set before every paint, to the same size
        // as the info's screen.
        TestPaintView() = TPaintView {{0, 0}, {0, 0}, c.gameWidth, c.gameHeight};
        TLoadingScreenInfo info;
        // The file is named after the width alone. Cases of equal width must also share their
        // height, or they would write different pictures under one name.
        info.background = Sprite(WritePng(std::to_string(c.backgroundWidth) + ".png",
            fixtures::Pattern(c.backgroundWidth, c.backgroundHeight)));
        info.bar = Sprite(bar);
        info.barGrows = c.grows;
        info.barPosition = TPoint(100, 400);
        info.screenSize = TPaintSize {c.gameWidth, c.gameHeight};
        TLoadingControl control;
        control.SetLoadingScreen(info, nullptr);
        control.SetProgress(c.done, c.total);
        EXPECT_EQ(Paint(control), c.draws);
    }
}

// The game file places the bar: placed at either end of the int range, the sliding bar
// moves on from there, off the screen, and only the background is drawn.
TEST_F(LoadingControlTest, ABarPlacedAtTheEndsOfTheIntRangeMovesOnOffTheScreen)
{
    // The lowest int is written as -kMax - 1 because 2147483648 itself does not fit an int. At the
    // upper end, adding the background's 192 pixels already passes the range: 2147483637 + 192. A
    // sum that wrapped round would land at the far left, so the bar's place needs wider arithmetic
    // or a limit.
    constexpr int kMax = 2147483647;
    const std::string bar = WritePng("bar.png", fixtures::Pattern(360, 20));
    const std::string background = WritePng("background.png", fixtures::Pattern(640, 480));
    for (const int barX : {kMax - 10, kMax, -kMax - 1}) {
        SCOPED_TRACE(barX);
        TestPaintView() = TPaintView {{0, 0}, {0, 0}, 1024, 768};
        TLoadingScreenInfo info;
        info.background = Sprite(background);
        info.bar = Sprite(bar);
        info.barGrows = false;
        info.barPosition = TPoint(barX, 400);
        info.screenSize = TPaintSize {1024, 768};
        TLoadingControl control;
        control.SetLoadingScreen(info, nullptr);
        // Slides of 0, 30 and 360 pixels, so both the starting place and the farthest one are
        // covered.
        for (const int done : {0, 3, 36}) {
            control.SetProgress(done, 36);
            EXPECT_EQ(Paint(control), (std::vector<std::string> {"Draw 640x480 (0,0,640,480)->(192,144,640,480)"}))
                << done;
        }
    }
}

TEST_F(LoadingControlTest, WithoutPicturesNothingIsDrawn)
{
    TLoadingControl control;
    TLoadingScreenInfo info;
    info.screenSize = TPaintSize {640, 480};
    // An info without pictures is valid: progress can still be set and painting simply draws
    // nothing.
    control.SetLoadingScreen(info, nullptr);
    control.SetProgress(3, 36);
    EXPECT_TRUE(Paint(control).empty());
}

TEST_F(LoadingControlTest, TheLoadingSoundPlaysAtOnceUntilLoadingEnds)
{
    TLoadingSound sound;
    TLoadingScreenInfo info;
    info.sound = TFileName("/g/loading.ogg");
    info.screenSize = TPaintSize {640, 480};
    {
        // The block destroys the control before the calls are compared, so a second stop from its
        // destructor would fail the test.
        TLoadingControl control;
        control.SetLoadingScreen(info, &sound);
        EXPECT_EQ(sound.GetMusicName(), "/g/loading.ogg");
        control.EndLoading(&sound);
    }
    EXPECT_EQ(sound.calls, std::vector<std::string>({"play /g/loading.ogg looped kind 0", "stop /g/loading.ogg"}));
    EXPECT_EQ(sound.GetMusicName(), "");

    // Music the game started in the meantime plays on.
    sound.calls.clear();
    TLoadingControl control;
    control.SetLoadingScreen(info, &sound);
    // Starting other music stops the loading sound and replaces the music name. EndLoading then
    // finds a name that is not its own and leaves the music alone, hence a single stop in the
    // list.
    sound.Play("/g/harbour.ogg", 100, 0, true, eSoundMusic, false);
    control.EndLoading(&sound);
    EXPECT_EQ(sound.calls, std::vector<std::string>({"play /g/loading.ogg looped kind 0", "stop /g/loading.ogg",
                               "play /g/harbour.ogg looped kind 0"}));
    EXPECT_EQ(sound.GetMusicName(), "/g/harbour.ogg");

    // No sound object, no sound named: nothing to play or stop.
    TLoadingControl silent;
    // The info still names a sound here, so the missing sound object is what keeps it quiet; the
    // second round has the object but no name.
    silent.SetLoadingScreen(info, nullptr);
    silent.EndLoading(nullptr);
    info.sound = TFileName();
    sound.calls.clear();
    silent.SetLoadingScreen(info, &sound);
    silent.EndLoading(&sound);
    EXPECT_TRUE(sound.calls.empty());
}

} // namespace
