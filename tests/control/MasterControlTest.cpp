/*
 * Runs the master control against fake parts and compares the order of what they do. The scene,
 * the interfaces, the parts, the script host and the master's own overrides write into one shared
 * log, while the graphics keep a separate log for the start and end of a frame. SetUp builds a
 * small game with a shown scene and two interfaces, and the tests then change game fields or fake
 * flags and paint. Shakes, edge scrolling and videos are checked through the same objects, with a
 * manual clock and known random numbers where time or chance matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "GameFakes.h"
#include "control/MasterControl.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "graphics/RecordingGraphics.h"
#include "platform/Clock.h"
#include "platform/Random.h"

namespace {

// The master control with the game's own operations written into the log.
class TTestMaster : public TMasterControl, public TLogged {
public:
    // The base class is built before the game member exists, so the game can be handed over only
    // in the body.
    TTestMaster(TGameParts& parts, TLog& log) : TMasterControl(parts), TLogged(log)
    {
        SetGame(&game);
        SetGameSize(640, 480);
    }
    void Update() override { Add("update"); }
    // Returning true means that a dialog is on the screen, which keeps the action text from being
    // drawn.
    bool PaintDialog() override
    {
        Add("paint dialog");
        return dialogShown;
    }
    // Returning true ends the text passes early: neither the dialog nor the action text follows,
    // as the "active text" case shows.
    bool PaintTexts() override
    {
        Add("paint texts");
        return textShown;
    }
    void PaintConsole() override { Add("paint console"); }
    void OnMouseDown(int x, int y, int button) override { Add(Format("down %d,%d b%d", x, y, button)); }
    // Moves, holds and keys are swallowed without a note, so the mouse moves that tests send to
    // place the pointer do not disturb the expected logs.
    void OnMouseMove(int x, int y) override {}
    void OnMouseClick(int x, int y, int kind) override { Add(Format("click %d,%d k%d", x, y, kind)); }
    void OnMouseHold(int x, int y) override {}
    void OnKeyDown(int unicode, int symbol, int modifiers) override {}

    using TMasterControl::AllInterfaces;
    using TMasterControl::DeleteLoadingControl;
    using TMasterControl::SetActiveControl;
    using TMasterControl::SetGameSize;
    using TMasterControl::SetScrollSpeed;
    using TMasterControl::ShownInterfaces;

    TQuistralenGame game;
    bool dialogShown = false;
    bool textShown = false;
};

class MasterControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The graphics are installed before the master is built and removed after it is gone, so
        // it has them for its whole life.
        SetGraphicsInterface(&graphics);
        // Graphics frames go into the same log as everything else.
        master = std::make_unique<TTestMaster>(parts, log);
        scene = std::make_unique<TFakeScene>(log);
        TQuistralenObject root = master->game.GetGameObject();
        hall = master->game.CreateObject(eTableScenes, root, kFieldGameScenes);
        hall.SetName("Hall");
        // Without a shown scene the interfaces would not be painted, and most expected frames in
        // these tests list them.
        root.SetLink(kFieldGameShownScene, hall, false);
        master->SetActiveControl(scene.get());
        for (const char* name : {"Verbs", "Inventory"}) {
            TQuistralenObject data = master->game.CreateObject(eTableInterfaces, root, kFieldGameInterfaces);
            data.SetName(name);
            interfaces.push_back(std::make_unique<TFakeInterface>(log, data));
            // The master gets a plain pointer; the fixture's vector owns the fake. Painting runs
            // through the list backwards, so Inventory comes before Verbs in the logs.
            master->ShownInterfaces().push_back(interfaces.back().get());
        }
        // This is where the action text appears in mode 1, unless a test moves the cursor.
        parts.cursor->position = TPoint(20, 30);
    }
    void TearDown() override
    {
        // The master goes first: its destructor still deletes parts, which write into the
        // fixture's log.
        master.reset();
        SetGraphicsInterface(nullptr);
    }
    // The frame's calls, with the graphics frames in place.
    TLog PaintFrame(bool present = true)
    {
        // Both logs are emptied, so the result holds this frame alone.
        log.clear();
        graphics.log.clear();
        master->Paint(present);
        TLog frame;
        // The graphics log is separate, so the frame's start and end are put round the other calls
        // here and checked on their own below. Without presenting, the graphics must not be
        // touched at all.
        if (present)
            frame.push_back("Begin");
        frame.insert(frame.end(), log.begin(), log.end());
        if (present)
            frame.push_back("End");
        EXPECT_EQ(graphics.log, present ? TLog({"Begin", "End"}) : TLog());
        return frame;
    }
    TQuistralenObject Game() { return master->game.GetGameObject(); }

    // The log comes first because the fakes below refer to it, and it must outlive them.
    TLog log;
    TFakeParts parts {log};
    TFakeScriptHost scripts {log};
    TScopedScriptHost scriptScope {scripts};
    RecordingGraphics graphics {640, 480};
    std::unique_ptr<TTestMaster> master;
    std::unique_ptr<TFakeScene> scene;
    std::vector<std::unique_ptr<TFakeInterface>> interfaces;
    TQuistralenObject hall;
};

TEST_F(MasterControlTest, ConstructionAndDestructionKeepTheirOrder)
{
    // SetUp built one; destroying it deletes the parts in the destructor's order.
    master.reset();
    // The log is compared whole and was not emptied before, so this also shows that SetUp itself
    // writes nothing into it. The later reset in TearDown finds an empty pointer and does nothing.
    EXPECT_EQ(log, (TLog {"delete cursor control", "delete loading control", "delete fonts", "delete sound",
                       "delete stats"}));
}

TEST_F(MasterControlTest, AFramePaintsItsPassesInOrderWithTheActionTextLast)
{
    TQuistralenObject font = master->game.CreateObject(eTableFonts, Game(), kFieldGameFonts);
    font.SetName("Sans");
    Game().SetLink(kFieldGameActionTextFont, font, false);
    // Mode 1 puts the text at the cursor. The font is selected before the console is painted, but
    // the text itself is drawn after the cursor and so lies on top of it.
    Game().SetInt(kFieldGameActionTextMode, 1, eChangeAndNotify);
    EXPECT_EQ(PaintFrame(), (TLog {"Begin", "paint scene", "paint interface Inventory", "paint interface Verbs",
                                "paint texts", "paint dialog", "select font Sans", "paint console", "paint cursor",
                                "draw text 'Use Key with Door' at 20,30", "End"}));
    EXPECT_EQ(TPaintControl::GetCurrent(), master.get());
}

struct OverlayCase {
    const char* name;
    bool activeShown;
    bool textShown;
    bool dialogShown;
    int mode;
    bool cursorShown;
    TLog expected;
};

TEST_F(MasterControlTest, WithoutTheActionTextTheConsoleAndCursorStillPaint)
{
    // The action text has several conditions, and each case breaks one. An active text also skips
    // the dialog pass. A dialog or mode 0 drops only the action text. A hidden cursor takes the
    // action text with it, although the mode is still 1. A hidden scene skips the texts and the
    // dialog too, while the interfaces, the console and the cursor are still painted.
    const OverlayCase cases[] = {
        {"active text", true, true, false, 1, true,
            {"paint scene", "paint interface Inventory", "paint interface Verbs", "paint texts", "paint console",
                "paint cursor"}},
        {"dialog", true, false, true, 1, true,
            {"paint scene", "paint interface Inventory", "paint interface Verbs", "paint texts", "paint dialog",
                "paint console", "paint cursor"}},
        {"mode 0", true, false, false, 0, true,
            {"paint scene", "paint interface Inventory", "paint interface Verbs", "paint texts", "paint dialog",
                "paint console", "paint cursor"}},
        {"cursor hidden", true, false, false, 1, false,
            {"paint scene", "paint interface Inventory", "paint interface Verbs", "paint texts", "paint dialog",
                "paint console"}},
        {"scene hidden", false, false, false, 1, true,
            {"paint scene", "paint interface Inventory", "paint interface Verbs", "paint console", "paint cursor"}},
    };
    // All the cases share one master, so every flag is set again each time and none carries over.
    for (const OverlayCase& c : cases) {
        scene->SetShown(c.activeShown);
        master->textShown = c.textShown;
        master->dialogShown = c.dialogShown;
        Game().SetInt(kFieldGameActionTextMode, c.mode, eChangeAndNotify);
        parts.cursor->SetShown(c.cursorShown);
        EXPECT_EQ(PaintFrame(false), c.expected) << c.name;
    }
}

struct PlacementCase {
    const char* name;
    int mode;
    TPoint cursor;
    int textWidth;
    TRect rect;
    TPoint expected;
};

TEST_F(MasterControlTest, TheActionTextIsPlacedByItsMode)
{
    // At the cursor the text is pushed back inside the screen: 640 - 50 = 590. Centring halves the
    // two widths separately, each rounded down: 100 + 200 / 2 - 51 / 2 = 100 + 100 - 25 = 175,
    // where halving the difference of 149 would give 174. The small case gives 2 - 1 = 1. Only x
    // is centred; y is the top of the rectangle.
    const PlacementCase cases[] = {
        {"at the cursor", 1, TPoint(100, 100), 50, TRect(), TPoint(100, 100)},
        {"kept on screen", 1, TPoint(630, 470), 50, TRect(), TPoint(590, 460)},
        {"centred in the rectangle", 2, TPoint(630, 470), 51, TRect(100, 400, 200, 30), TPoint(175, 400)},
        {"odd halves round down", 2, TPoint(0, 0), 3, TRect(0, 10, 5, 1), TPoint(1, 10)},
        {"other modes at the origin", 3, TPoint(630, 470), 50, TRect(100, 400, 200, 30), TPoint(0, 0)},
    };
    for (const PlacementCase& c : cases) {
        Game().SetInt(kFieldGameActionTextMode, c.mode, eChangeAndNotify);
        Game().SetRect(kFieldGameActionTextRect, c.rect, eChangeAndNotify);
        parts.cursor->position = c.cursor;
        parts.fonts->textWidth = c.textWidth;
        TLog frame = PaintFrame(false);
        // The action text is the last call of a frame, so the other passes need not be listed.
        EXPECT_EQ(frame.back(), Format("draw text 'Use Key with Door' at %d,%d", c.expected.x, c.expected.y))
            << c.name;
    }
}

TEST_F(MasterControlTest, TheScriptHookSuppliesTheActionText)
{
    // The hook is given the last dispatched mouse position, 7,9, while the text is drawn at the
    // cursor part's own position, 20,30. The two differ on purpose here, to tell them apart.
    master->DispatchMouseEvent(eEvtMouseMove, 7, 9);
    master->SetActionTextHook("getActionText");
    TLog frame = PaintFrame(false);
    ASSERT_GE(frame.size(), 2u);
    EXPECT_EQ(frame[frame.size() - 2], "hook getActionText at 7,9");
    EXPECT_EQ(frame.back(), "draw text 'hooked text' at 20,30");
}

TEST_F(MasterControlTest, InterfacesArePaintedOnlyWhenTheGameShowsThem)
{
    master->PaintInterfaces();
    EXPECT_EQ(log, (TLog {"paint interface Inventory", "paint interface Verbs"}));

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    // Changes are kept as functions because the fixture is rebuilt for every case. They capture by
    // reference and look up the game and the hall when called, so they act on the new ones.
    const Case cases[] = {
        {"interfaces hidden", [&] { Game().SetBool(kFieldGameInterfacesHidden, true, eChangeAndNotify); }},
        {"no scene", [&] { Game().ClearLink(kFieldGameShownScene, false); }},
        {"menu hides them", [&] {
             hall.SetBool(kFieldSceneIsMenu, true, eChangeAndNotify);
             Game().SetBool(kFieldGameMenuHidesInterfaces, true, eChangeAndNotify);
         }},
    };
    for (const Case& c : cases) {
        // Calling the fixture's own steps gives each case a fresh game, since the changes are not
        // undone. The vector keeps the earlier fakes, but the new master is handed only the two
        // added last.
        TearDown();
        SetUp();
        c.change();
        log.clear();
        master->PaintInterfaces();
        EXPECT_TRUE(log.empty()) << c.name;
    }
}

TEST_F(MasterControlTest, WithoutAnActiveControlTheFrameIsEmpty)
{
    master->SetActiveControl(nullptr);
    // The interfaces, the console and the cursor are left out as well, but the empty frame is
    // still begun and ended.
    EXPECT_EQ(PaintFrame(), (TLog {"Begin", "End"}));
}

TEST_F(MasterControlTest, MessagesDriveLoadingFramesUpdatesAndPaints)
{
    auto send = [&](int id, int a = -1, int b = -1) {
        TSignalMessage message;
        message.id = id;
        message.values[0] = a;
        message.values[1] = b;
        TSignalReply reply;
        // A value that no handler would leave by chance: finding 0 afterwards proves that the
        // reply was written, even for a message the master does nothing with.
        reply.id = 99;
        master->HandleMessage(message, reply);
        EXPECT_EQ(reply.id, 0) << id;
    };
    log.clear();
    // Progress is passed on before the loading control paints, so the frame shows the new state.
    // It is a presented frame of its own.
    send(eSignalLoadingProgress, 3, 36);
    EXPECT_EQ(log, (TLog {"progress 3/36", "paint loading"}));
    EXPECT_EQ(graphics.log, (TLog {"Begin", "End"}));

    log.clear();
    graphics.log.clear();
    send(eSignalUpdate);
    send(eSignalPaintInterfaces);
    // The sound message and the unknown number leave no trace in the log; both are still answered.
    send(eSignalSoundPlay);
    send(12345);
    EXPECT_EQ(log, (TLog {"update", "paint interface Inventory", "paint interface Verbs"}));
    EXPECT_TRUE(graphics.log.empty());

    log.clear();
    send(eSignalPaintNoPresent);
    EXPECT_EQ(log.front(), "paint scene");
    EXPECT_TRUE(graphics.log.empty());

    // Once loading is over the progress message draws nothing.
    master->DeleteLoadingControl();
    log.clear();
    send(eSignalLoadingProgress, 4, 36);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(graphics.log.empty());
}

TEST_F(MasterControlTest, ScriptMouseHandlerSeesItsKindsFirst)
{
    // The handler is registered for two kinds. The left release goes to the script and then on to
    // the click handler, the left press skips the script, and the wheel has a script call but no
    // handler of its own.
    master->SetMouseEventHandler("onMouse", {eEvtMouseLeftButtonUp, eEvtMouseWheelUp});
    log.clear();
    master->DispatchMouseEvent(eEvtMouseLeftButtonUp, 10, 20);
    master->DispatchMouseEvent(eEvtMouseLeftButtonDown, 11, 21);
    master->DispatchMouseEvent(eEvtMouseWheelUp, 12, 22);
    EXPECT_EQ(log, (TLog {"call onMouse 4 at 10,20", "click 10,20 k0", "down 11,21 b0", "call onMouse 12 at 12,22"}));
    int x = 0, y = 0;
    // The position follows every dispatched event here, whether or not a script asked for its
    // kind.
    master->GetMousePosition(x, y);
    EXPECT_EQ(TPoint(x, y), TPoint(12, 22));
}

// A random source that counts up, so offsets are known.
class TCountingRandom : public TRandomSource {
public:
    int Next() override { return m_Next++; }

private:
    int m_Next = 0;
};

TEST_F(MasterControlTest, ShakeOffsetsStayWithinTheAmplitude)
{
    // The fixed seed makes the 200 frames the same on every run, so the test can demand that both
    // ends are reached. With an amplitude of 5 the offset is a number modulo 10, minus 5, which
    // runs from -5 to 4 and not to 5.
    TLcgRandom random(7);
    TScopedRandomSource scope(random);
    TManualClock clock;
    TScopedClock clockScope(clock);
    master->StartQuake(5, 0);
    int low = 0, high = 0;
    for (int i = 0; i < 200; ++i) {
        clock.Advance(2); // more than the interval of 1 that 0 became
        PaintFrame(false);
        low = std::min(low, master->GetShakeOffset().x);
        high = std::max(high, master->GetShakeOffset().x);
        EXPECT_GE(master->GetShakeOffset().y, -5);
        EXPECT_LE(master->GetShakeOffset().y, 4);
    }
    EXPECT_EQ(low, -5);
    EXPECT_EQ(high, 4);
}

TEST_F(MasterControlTest, AShakeWithoutStrengthStandsStill)
{
    // The offset is taken modulo twice the amplitude, which cannot be done with 0. Such a quake
    // counts as running until it is stopped, but its offset stays at (0, 0).
    for (int amplitude : {0, -3}) {
        master->StartQuake(amplitude, 10);
        EXPECT_TRUE(master->IsShaking());
        EXPECT_EQ(master->GetShakeOffset(), TPoint(0, 0)) << amplitude;
        PaintFrame(false);
    }
    master->StopQuake();
    EXPECT_FALSE(master->IsShaking());
}

TEST_F(MasterControlTest, TheShakeMovesThePictureForOneFrameOnly)
{
    TCountingRandom random;
    TScopedRandomSource scope(random);
    TManualClock clock;
    TScopedClock clockScope(clock);
    // The limits leave plenty of room round the position, so the shake is not cut off at an edge
    // of the scene.
    scene->SetScrollLimits(TRect(0, 0, 2000, 2000), 2000, 2000);
    scene->SetViewSize(640, 480);
    scene->SetScrollX(100.5f);
    scene->SetScrollY(50.0f);
    // Offsets 0 % 20 - 10 = -10 and 1 % 20 - 10 = -9.
    master->StartQuake(10, 50);
    EXPECT_EQ(master->GetShakeOffset(), TPoint(-10, -9));

    struct TScrollSpy : TFakeScene {
        using TFakeScene::TFakeScene;
        // Reads the position while the scene is being painted, the only moment at which the shake
        // is applied.
        void Paint() override { seen = GetScrollPos(); }
        TPoint seen;
    };
    TScrollSpy spy(log);
    spy.SetScrollLimits(TRect(0, 0, 2000, 2000), 2000, 2000);
    spy.SetViewSize(640, 480);
    spy.SetScrollX(100.5f);
    spy.SetScrollY(50.0f);
    master->SetActiveControl(&spy);
    PaintFrame(false);
    // The offset is subtracted from the scroll position: 100 - (-10) = 110 and 50 - (-9) = 59.
    EXPECT_EQ(spy.seen, TPoint(110, 59));
    // Afterwards the exact position is back, fraction included.
    EXPECT_DOUBLE_EQ(spy.GetScrollPosF().x, 100.5);
    EXPECT_EQ(spy.GetScrollPos(), TPoint(100, 50));
    // The offsets are renewed only after the interval.
    clock.Advance(50);
    PaintFrame(false);
    // Exactly 50 ms is not yet past the interval. One more millisecond draws the next two numbers:
    // 2 - 10 = -8 and 3 - 10 = -7.
    EXPECT_EQ(master->GetShakeOffset(), TPoint(-10, -9));
    clock.Advance(1);
    PaintFrame(false);
    EXPECT_EQ(master->GetShakeOffset(), TPoint(-8, -7));
    // The spy is a local object and dies before the master, so the master must not keep pointing
    // to it.
    master->SetActiveControl(scene.get());
}

class EdgeScrollTest : public MasterControlTest {
protected:
    void SetUp() override
    {
        MasterControlTest::SetUp();
        // A scene of 1000 by 600 in a view of 640 by 480 can scroll by at most 360 and 120.
        scene->SetScrollLimits(TRect(0, 0, 1000, 600), 1000, 600);
        scene->SetViewSize(640, 480);
        scene->SetSceneFlag(true);
        // In pixels per millisecond: 100 ms at an edge move the scene by 30 pixels.
        master->SetScrollSpeed(0.3f);
        Game().SetInt(kFieldGameEdgeScrollWidthX, 5, eChangeAndNotify);
        Game().SetInt(kFieldGameEdgeScrollWidthY, 5, eChangeAndNotify);
    }
    void MoveTo(int x, int y) { master->DispatchMouseEvent(eEvtMouseMove, x, y); }

    TManualClock clock;
    // Built with the fixture, before SetUp runs, so the master never sees the real clock.
    TScopedClock clockScope {clock};
};

TEST_F(EdgeScrollTest, TheMouseAtAnEdgeScrollsByTimeAndSpeed)
{
    // With an edge 5 pixels wide, 638 lies in the right-hand zone.
    MoveTo(638, 240);
    master->ScrollAtScreenEdges(); // starts the stopwatch: no time has passed
    EXPECT_TRUE(master->IsMouseInScrollZone());
    EXPECT_DOUBLE_EQ(scene->GetScrollPosF().x, 0.0);
    clock.Advance(100);
    master->ScrollAtScreenEdges();
    EXPECT_NEAR(scene->GetScrollPosF().x, 30.0, 1e-4);
    // After a long pause the first step is one pixel.
    clock.Advance(501);
    master->ScrollAtScreenEdges();
    // At full speed 501 ms would have been about 150 pixels; the pause is treated as a new start
    // instead. The tolerance allows for 0.3 not being exact as a float.
    EXPECT_NEAR(scene->GetScrollPosF().x, 31.0, 1e-4);
    // Back to the left edge and up.
    MoveTo(0, 0);
    clock.Advance(10);
    master->ScrollAtScreenEdges();
    // 10 ms give 3 pixels back to the left. Upwards the scene already stands at its limit, so y
    // stays at 0.
    EXPECT_NEAR(scene->GetScrollPosF().x, 28.0, 1e-4);
    EXPECT_DOUBLE_EQ(scene->GetScrollPosF().y, 0.0);
}

TEST_F(EdgeScrollTest, ScrollingStopsAtTheLimitsAndInsideTheScreen)
{
    MoveTo(639, 479);
    master->ScrollAtScreenEdges();
    for (int i = 0; i < 100; ++i) {
        // Steps of 400 ms still count in full, 120 pixels each. If they were taken for long
        // pauses, 100 steps of one pixel would not reach 360.
        clock.Advance(400);
        master->ScrollAtScreenEdges();
    }
    EXPECT_EQ(scene->GetScrollPos(), TPoint(360, 120));

    MoveTo(320, 240);
    clock.Advance(100);
    master->ScrollAtScreenEdges();
    EXPECT_FALSE(master->IsMouseInScrollZone());
    EXPECT_EQ(scene->GetScrollPos(), TPoint(360, 120));
}

TEST_F(EdgeScrollTest, NothingScrollsWithoutTheFlagAWiderSceneOrAfterQuit)
{
    // A scene as wide as the game never scrolls sideways.
    scene->SetScrollLimits(TRect(0, 0, 640, 600), 640, 600);
    // The pointer stays at the right edge for the whole test, so the scene's width, its flag and
    // the quit request are what hold the scrolling back in turn.
    MoveTo(639, 240);
    master->ScrollAtScreenEdges();
    clock.Advance(100);
    master->ScrollAtScreenEdges();
    EXPECT_DOUBLE_EQ(scene->GetScrollPosF().x, 0.0);

    scene->SetScrollLimits(TRect(0, 0, 1000, 600), 1000, 600);
    scene->SetSceneFlag(false);
    clock.Advance(100);
    master->ScrollAtScreenEdges();
    EXPECT_FALSE(master->IsMouseInScrollZone());
    EXPECT_DOUBLE_EQ(scene->GetScrollPosF().x, 0.0);

    scene->SetSceneFlag(true);
    // The flag is on and the scene is wide again, so only the quit request is left to stop the
    // scroll.
    master->RequestQuit();
    clock.Advance(100);
    master->ScrollAtScreenEdges();
    EXPECT_DOUBLE_EQ(scene->GetScrollPosF().x, 0.0);
}

struct VideoCase {
    int soundMode;
    const char* before;
    const char* after; // nullptr: nothing after the video
};

TEST_F(MasterControlTest, VideosStopOrPauseTheSoundsByMode)
{
    // Modes 0 and 1 both pause the sounds, but only mode 1 resumes them afterwards; mode 2 stops
    // them for good.
    const VideoCase cases[] = {
        {0, "pause sounds", nullptr},
        {1, "pause sounds", "resume sounds"},
        {2, "stop sounds", nullptr},
    };
    for (const VideoCase& c : cases) {
        log.clear();
        graphics.log.clear();
        EXPECT_TRUE(master->PlayVideo(TFileName("intro.ogv"), true, c.soundMode));
        // One unpresented picture is painted first, then the subtitle font is chosen, "none" as
        // the game links no font, and only then are the sounds held and the video started.
        TLog expected {"paint scene", "paint interface Inventory", "paint interface Verbs", "select font none",
            c.before, "play video intro.ogv flag 1"};
        if (c.after)
            expected.push_back(c.after);
        EXPECT_EQ(log, expected) << c.soundMode;
        // The picture under the video is drawn, not presented.
        EXPECT_EQ(graphics.log, TLog {"Begin"});
        // The video's own event loop took the pointer's motion: the main loop reads it once.
        EXPECT_TRUE(master->TakePointerStale());
        EXPECT_FALSE(master->TakePointerStale());
    }
}

TEST_F(MasterControlTest, VideosAreRefusedWhenOffOrUnnamedAndReportFailure)
{
    log.clear();
    // An empty name and switched-off videos are both refused before anything is painted or any
    // sound is touched, so the log stays empty.
    EXPECT_FALSE(master->PlayVideo(TFileName(""), false, 2));
    master->SetVideosEnabled(false);
    EXPECT_FALSE(master->PlayVideo(TFileName("intro.ogv"), false, 2));
    EXPECT_TRUE(log.empty());
    // No video ran its own event loop: the main loop's pointer is still right.
    EXPECT_FALSE(master->TakePointerStale());

    master->SetVideosEnabled(true);
    parts.videoResult = false;
    EXPECT_FALSE(master->PlayVideo(TFileName("intro.ogv"), false, 1));
    // A video that fails still gets its sounds back in mode 1; otherwise the game would go on in
    // silence.
    EXPECT_EQ(log.back(), "resume sounds");
}

TEST_F(MasterControlTest, TheSubtitleFontFallsBackToTheActionTextFont)
{
    TQuistralenObject sans = master->game.CreateObject(eTableFonts, Game(), kFieldGameFonts);
    sans.SetName("Sans");
    TQuistralenObject serif = master->game.CreateObject(eTableFonts, Game(), kFieldGameFonts);
    serif.SetName("Serif");
    Game().SetLink(kFieldGameActionTextFont, sans, false);
    log.clear();
    master->PlayVideo(TFileName("a.ogv"), false, 2);
    EXPECT_TRUE(std::count(log.begin(), log.end(), "select font Sans"));
    // A font linked for the video wins over the action text font, which is still linked at this
    // point.
    Game().SetLink(kFieldGameVideoObject, serif, false);
    log.clear();
    master->PlayVideo(TFileName("a.ogv"), false, 2);
    EXPECT_TRUE(std::count(log.begin(), log.end(), "select font Serif"));
}

TEST_F(MasterControlTest, FocusMutesTheSoundAndQuitAndDiscardAreRemembered)
{
    master->SetSoundMuted(true);
    EXPECT_TRUE(parts.sound->IsMuted());
    master->SetSoundMuted(false);
    EXPECT_FALSE(parts.sound->IsMuted());

    EXPECT_FALSE(master->IsQuitRequested());
    master->RequestQuit();
    EXPECT_TRUE(master->IsQuitRequested());

    // The discard request is handed out once and cleared by the taking, whereas the quit request
    // above stays set however often it is asked for.
    EXPECT_FALSE(master->TakeDiscardPendingMouseEvent());
    master->DiscardPendingMouseEvent();
    EXPECT_TRUE(master->TakeDiscardPendingMouseEvent());
    EXPECT_FALSE(master->TakeDiscardPendingMouseEvent());
}

TEST_F(MasterControlTest, TheLoadingControlGetsTheScreenAtTheGameSize)
{
    TLoadingScreenInfo info;
    info.sound = TFileName("loading.ogg");
    master->SetLoadingScreen(info);
    // The size changes after the screen was set, so the resize has to use the current size, 800 by
    // 600, and keep the rest of the info, such as the sound.
    master->SetGameSize(800, 600);
    log.clear();
    master->ResizeLoadingControl();
    EXPECT_EQ(log, TLog {"loading screen 800x600"});
    EXPECT_EQ(parts.loading->info.sound.GetFullPath(), "loading.ogg");
}

} // namespace
