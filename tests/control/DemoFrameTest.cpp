#include <gtest/gtest.h>
#include <lua.hpp>
#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "control/Console.h"
#include "control/CursorControl.h"
#include "control/GameControl.h"
#include "control/GameParts.h"
#include "control/InputTranslator.h"
#include "control/MainLoop.h"
#include "control/MouseEvents.h"
#include "data/ActionViews.h"
#include "data/ComposedFileManager.h"
#include "data/GameFields.h"
#include "data/MemoryBuffer.h"
#include "data/Quistralen.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "data/SText.h"
#include "data/XmlFileReader.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "graphics/GraphicsOGL.h"
#include "graphics/PictureIO.h"
#include "graphics/PictureLoadQueue.h"
#include "mmedialib/SoundDecoder.h"
#include "mmedialib/SoundInterface.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "runtime/ActionInterpreter.h"
#include "runtime/Character.h"
#include "runtime/CommandState.h"
#include "runtime/Dialog.h"
#include "runtime/Interface.h"
#include "runtime/Polygon.h"
#include "runtime/RunningActions.h"
#include "runtime/RunningAnimations.h"
#include "runtime/Savegame.h"
#include "runtime/Scene.h"
#include "runtime/SceneObject.h"
#include "graphics/GraphicsOGLFixture.h"
#include "IdleEvents.h"
#include "SdlEvents.h"
#include "script/LuaBridge.h"
#include "script/ScriptSystem.h"
#include "mmedialib/RecordingSound.h"
#include "support/TempFolder.h"
#include "SavegameReading.h"
#include "SceneChangeFrames.h"
#include "ScriptedEvents.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The demo as the player runs it: the real parts and the OpenGL back end on a hidden
// window, a manual clock, and frames read back after each paint.
class DemoFrameTest : public GraphicsOGLFixture {
protected:
    void SetUp() override
    {
        // As the player's start-up sets it.
        TQuistralen::SetLoadSaveSwitch(true);
        TXMLFileReader reader;
        PreLoadDemo(reader);
        if (HasFatalFailure())
            return;
        if (!context.Open(kWidth, kHeight))
            GTEST_SKIP() << "no OpenGL context: " << context.Error();
        // Picture buffers large enough for the wide background.
        graphics = std::make_unique<TSceneChangeFrames>(clock);
        ASSERT_TRUE(graphics->Init(kWidth, kHeight, kWidth, kHeight, viewport));
        SetGraphicsInterface(graphics.get());
        InstallPictureServices(*graphics);
        StartDemo(reader);
    }
    void PreLoadDemo(TXMLFileReader& reader)
    {
        TComposedFileManager::Reset();
        control = std::make_unique<THGameControl>(Parts());
        ASSERT_TRUE(control->PreLoad(GameFile(), reader, true));
    }
    void StartDemo(TXMLFileReader& reader)
    {
        ASSERT_TRUE(control->InitGame(reader, ""));
        // Savegames the demo writes stay in the test's own folder.
        TMSavegame::SetFolder(savegames.Path() + "Savegames");
        control->WatchGameObject();
        WhileLoading();
        control->EnterCurrentScene();
        control->RunStartAction();
    }
    // The player started again on the same window and folders: the game ends, and a new
    // control loads the project anew, so nothing made while the game before ran is there.
    void StartAnew()
    {
        EndDemo();
        TXMLFileReader reader;
        PreLoadDemo(reader);
        if (!HasFatalFailure())
            StartDemo(reader);
    }
    // The player's own parts unless a test records what the game does with one of them.
    virtual TGameParts& Parts() { return DefaultGameParts(); }
    // The demo as the build writes it, from its project file.
    virtual std::string GameFile() { return QZ_BINARY_DIR "/games/demo/demo.qmd"; }
    // What the game's scripts would do once the game is built, before its scene is shown.
    virtual void WhileLoading() {}
    // Takes down what WhileLoading set up, then the game.
    virtual void EndDemo()
    {
        std::unique_ptr<TQuistralenGame> game(control ? control->GetGame() : nullptr);
        input.reset();
        control.reset();
        game.reset();
    }
    void TearDown() override
    {
        EndDemo();
        SetPaintViewProvider(nullptr);
        SetGraphicsInterface(nullptr);
        TMSavegame::SetFolder(previousSavegames);
        GraphicsOGLFixture::TearDown();
    }

    // One frame: the game steps, then paints; the picture is read back.
    TestImage Frame(int milliseconds)
    {
        clock.Advance(milliseconds);
        control->Update();
        control->Paint(true);
        return Capture();
    }
    // One turn of the main loop: the queued SDL events are translated, then the frame's
    // mouse input is dispatched, the game steps and paints; the picture is read back.
    TestImage LoopFrame(int milliseconds, std::initializer_list<SDL_Event> events = {})
    {
        if (!input)
            input = std::make_unique<TInputTranslator>(*control, settings);
        for (const SDL_Event& event : events)
            input->HandleEvent(event);
        input->FlushPendingKey();
        clock.Advance(milliseconds);
        input->RunFrameInput();
        control->Update();
        control->Paint(true);
        return Capture();
    }
    // The character the game starts with.
    TGCharacter* Hero() const
    {
        return control->FindCharacter(control->GetGame()->GetGameObject().GetLink(kFieldGameStartCharacter));
    }
    // The demo's picture, decoded.
    static std::unique_ptr<TPictureIO> Decoded(const std::string& name) { return DecodedPath("pics/" + name); }
    // A picture as the project names it, relative to the game's folder.
    static std::unique_ptr<TPictureIO> DecodedPath(const std::string& path)
    {
        auto picture = std::make_unique<TPictureIO>();
        EXPECT_TRUE(picture->Load(TFileName(QZ_BINARY_DIR "/games/demo/" + path), ePictureLoadDecodeOnly)) << path;
        return picture;
    }
    static uint32_t Rgb(const TPictureIO& picture, int x, int y)
    {
        uint8_t red = 0, green = 0, blue = 0, alpha = 0;
        picture.ReadPixel(picture.GetRow(y) + size_t(x) * picture.GetBytesPerPixel(), red, green, blue, alpha);
        return (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
    }
    static int Alpha(const TPictureIO& picture, int x, int y)
    {
        uint8_t red = 0, green = 0, blue = 0, alpha = 0;
        picture.ReadPixel(picture.GetRow(y) + size_t(x) * picture.GetBytesPerPixel(), red, green, blue, alpha);
        return alpha;
    }
    // An object of the game by its table and name.
    TQuistralenObject Named(int table, const std::string& name) const
    {
        TQuistralenObject found;
        EXPECT_TRUE(control->GetGame()->GetObjectByName(name, table, found)) << name;
        return found;
    }
    TGCharacter* CharacterNamed(const std::string& name) const
    {
        return control->FindCharacter(Named(eTableCharacters, name));
    }
    TQuistralenObject Harbour() const { return control->GetGame()->GetGameObject().GetLink(kFieldGameStartScene); }
    // The harbour's walk border: the quay, then the crates cut out of it.
    std::vector<std::vector<TPoint>> WalkBorder() const
    {
        TPointList points;
        Harbour().GetLink(kFieldSceneActiveWaySystem).GetPointList(kFieldWaySystemWalkBorder, points);
        std::vector<std::vector<TPoint>> polygons(1);
        for (const TPoint& point : points) {
            if (point == TPoint(-10000, -10000))
                polygons.emplace_back();
            else
                polygons.back().push_back(point);
        }
        return polygons;
    }
    static TRect Bounds(const std::vector<TPoint>& polygon) { return BoundingBox(TPolygonList{polygon}); }
    // The crates' foot, cut out of the floor.
    TRect Crates() const { return Bounds(WalkBorder().at(1)); }
    std::vector<TPoint> WayPoints() const
    {
        TQuistralenObjectList points;
        Harbour().GetLink(kFieldSceneActiveWaySystem).GetLinks(kFieldWaySystemPoints, 0, points);
        std::vector<TPoint> positions;
        for (const TQuistralenObject& point : points)
            positions.push_back(point.GetPoint(kFieldPointPosition));
        return positions;
    }
    // On the back row of way points, behind the crates near their right end.
    TPoint BehindTheCrates() const
    {
        int back = INT_MAX;
        for (const TPoint& point : WayPoints())
            back = std::min(back, point.y);
        const TRect crates = Crates();
        return TPoint(crates.x + crates.width - 10, back);
    }
    // The cursor look drawn with its hot spot, the arrow's tip at (2, 2) of the cursor
    // pictures, at the mouse: (5, 12) lies inside the arrow, 3 right of and 10 below the tip.
    static bool CursorDrawnAt(const TestImage& image, TPoint mouse, const TPictureIO& look)
    {
        const TPoint tip(2, 2), inside(5, 12);
        return Near(image.At(mouse.x + inside.x - tip.x, mouse.y + inside.y - tip.y), Rgb(look, inside.x, inside.y)) &&
            Near(image.At(mouse.x, mouse.y), Rgb(look, tip.x, tip.y));
    }
    // Colours drawn through GL may be a step off.
    static bool Near(uint32_t a, uint32_t b) { return Close(a, b, 2); }
    static bool Close(uint32_t a, uint32_t b, int tolerance)
    {
        for (int shift : {0, 8, 16}) {
            const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
            if (d < -tolerance || d > tolerance)
                return false;
        }
        return true;
    }

    TManualClock clock;
    TScopedClock scopedClock {clock};
    std::unique_ptr<THGameControl> control;
    TInputSettings settings;
    // Made once the control exists; fed as the main loop feeds it.
    std::unique_ptr<TInputTranslator> input;
    TTempFolder savegames;
    std::string previousSavegames = TMSavegame::GetFolderName();
};

TEST_F(DemoFrameTest, TheHarbourDrawsItsBackgroundChestGullAndParallaxShip)
{
    TLogCapture capture;
    auto background = Decoded("harbour.png");
    auto chest = Decoded("chest.png");
    auto gull1 = Decoded("gull_1.png");
    ASSERT_NE(Rgb(*gull1, 3, 3), Rgb(*background, 303, 63));
    auto gull2 = Decoded("gull_2.png");
    auto ship = Decoded("ship.png");

    TestImage first = Frame(16);
    EXPECT_EQ(control->GetScene().GetScrollPos(), TPoint(0, 0));
    // Background: the sky and the sea where nothing stands.
    for (TPoint p : {TPoint(20, 20), TPoint(600, 250), TPoint(100, 410)})
        EXPECT_TRUE(Near(first.At(p.x, p.y), Rgb(*background, p.x, p.y))) << p.x << "," << p.y;
    // The closed chest at (440, 336).
    for (TPoint p : {TPoint(10, 30), TPoint(40, 20), TPoint(2, 2)})
        EXPECT_TRUE(Near(first.At(440 + p.x, 336 + p.y), Rgb(*chest, p.x, p.y))) << p.x << "," << p.y;

    // Two gull frames 200 ms apart: the wings are up (frame 1, drawn at y 60) or down
    // (frame 2, drawn at y 56).
    auto wingsUp = [&](const TestImage& image) { return Near(image.At(303, 63), Rgb(*gull1, 3, 3)); };
    auto wingsDown = [&](const TestImage& image) { return Near(image.At(303, 69), Rgb(*gull2, 3, 13)); };
    TestImage later = Frame(200);
    EXPECT_NE(wingsUp(first), wingsDown(first));
    EXPECT_EQ(wingsUp(later), wingsDown(first));
    EXPECT_EQ(wingsDown(later), wingsUp(first));

    // The view follows the hero and does not scroll at the screen's edges: the mouse at
    // the right edge leaves it where it is.
    EXPECT_FALSE(control->GetScene().GetSceneObject().GetBool(kFieldSceneEdgeScrolling));
    control->DispatchMouseEvent(eEvtMouseMove, kWidth - 1, 240);
    for (int frame = 0; frame < 10; ++frame)
        Frame(100);
    EXPECT_EQ(control->GetScene().GetScrollPos(), TPoint(0, 0));
    // Scrolled, the ship follows half of the scroll.
    control->DispatchMouseEvent(eEvtMouseMove, kWidth / 2, 240);
    control->GetScene().SetScrollPos(TPoint(200, 0));
    const TestImage scrolled = Frame(16);
    const int scroll = control->GetScene().GetScrollPos().x;
    ASSERT_GT(scroll, 20);
    EXPECT_TRUE(Near(scrolled.At(20, 20), Rgb(*background, 20 + scroll, 20)));
    const int shipX = 520 - scroll / 2;
    for (TPoint p : {TPoint(50, 20), TPoint(90, 30), TPoint(40, 70)})
        EXPECT_TRUE(Near(scrolled.At(shipX + p.x, 120 + p.y), Rgb(*ship, p.x, p.y))) << p.x << "," << p.y;
    EXPECT_EQ(capture.Count(eLogError), 0);
}

TEST_F(DemoFrameTest, TheChestAnswersTheMouseAndTheKeyboard)
{
    TLogCapture capture;
    auto background = Decoded("harbour.png");
    auto chest = Decoded("chest.png");
    auto open = Decoded("open_chest.png");
    auto lid = Decoded("lid_2.png");
    auto gold = Decoded("gold.png");
    auto arrow = Decoded("cursor.png");
    auto grey = Decoded("cursor_inactive.png");
    ASSERT_FALSE(Near(Rgb(*arrow, 5, 12), Rgb(*grey, 5, 12)));
    auto cursorAt = CursorDrawnAt;
    // Inside the chest, left of where the cursor is drawn.
    const TPoint box(445, 356);
    ASSERT_FALSE(Near(Rgb(*chest, 5, 20), Rgb(*open, 5, 20)));

    // Over the sea the arrow is grey; the first click comes long after the start, so it
    // is no double click.
    const TPoint sea(100, 200), onChest(470, 350), away(300, 150);
    TestImage frame = LoopFrame(600, {MotionEvent(sea.x, sea.y)});
    EXPECT_TRUE(cursorAt(frame, sea, *grey));
    EXPECT_TRUE(Near(frame.At(sea.x - 1, sea.y - 1), Rgb(*background, sea.x - 1, sea.y - 1)))
        << "nothing is drawn above and left of the hot spot";

    // Over the chest the arrow turns white, with its tip still at the mouse.
    frame = LoopFrame(16, {MotionEvent(onChest.x, onChest.y)});
    EXPECT_TRUE(cursorAt(frame, onChest, *arrow));
    EXPECT_TRUE(Near(frame.At(box.x, box.y), Rgb(*chest, box.x - 440, box.y - 336)));

    // A left click opens it: the lid plays, and its end shows the gold.
    LoopFrame(16, {ButtonEvent(true, SDL_BUTTON_LEFT)});
    frame = LoopFrame(16, {ButtonEvent(false, SDL_BUTTON_LEFT)});
    frame = LoopFrame(16, {MotionEvent(away.x, away.y)});
    EXPECT_TRUE(cursorAt(frame, away, *grey));
    EXPECT_TRUE(Near(frame.At(box.x, box.y), Rgb(*open, box.x - 440, box.y - 336)));
    bool lidRaised = false;
    for (int step = 0; step < 6 && !lidRaised; ++step) {
        frame = LoopFrame(50);
        lidRaised = Near(frame.At(450, 306 + 12), Rgb(*lid, 10, 12));
    }
    EXPECT_TRUE(lidRaised) << "the lid rises";
    for (int step = 0; step < 10; ++step)
        frame = LoopFrame(100);
    EXPECT_TRUE(Near(frame.At(480, 348), Rgb(*gold, 15, 8))) << "the gold";

    // The key c closes the chest, and the gold goes.
    LoopFrame(16, {KeyEvent(true, SDLK_c, SDL_SCANCODE_C), TextEvent("c")});
    frame = LoopFrame(16, {KeyEvent(false, SDLK_c, SDL_SCANCODE_C)});
    frame = LoopFrame(16);
    EXPECT_TRUE(Near(frame.At(box.x, box.y), Rgb(*chest, box.x - 440, box.y - 336)));
    EXPECT_FALSE(Near(frame.At(480, 348), Rgb(*gold, 15, 8)));
    EXPECT_EQ(capture.Count(eLogError), 0);
}

TEST_F(DemoFrameTest, RainFallsOverTheHarbour)
{
    TLogCapture capture;
    auto background = Decoded("harbour.png");
    TestImage image = Frame(16);
    for (int frame = 0; frame < 5; ++frame)
        image = Frame(100);
    ASSERT_EQ(control->GetScene().GetScrollPos(), TPoint(0, 0));
    // Drops: pixels of the open sky and sea that the background does not have.
    int drops = 0;
    for (int y = 40; y < 300; ++y) {
        for (int x = 0; x < 280; ++x)
            drops += Near(image.At(x, y), Rgb(*background, x, y)) ? 0 : 1;
    }
    EXPECT_GT(drops, 50);
    EXPECT_EQ(capture.Count(eLogError), 0);
    EXPECT_EQ(capture.Count(eLogWarning), 0);
}

// The chest's sparks are its overlay animation, drawn at the chest's overlay point in
// the scene: they stay over the lid as the view scrolls, unlike an effect fixed on the
// screen.
TEST_F(DemoFrameTest, SparksGlintOverTheChestWhereverTheViewScrolls)
{
    TLogCapture capture;
    const TQuistralenObject chest = Named(eTableObjects, "Chest");
    ASSERT_TRUE(chest.GetLink(kFieldObjectOverlayAnimation).IsValid());
    EXPECT_FALSE(chest.GetLink(kFieldObjectParticleContainer).IsValid());
    const TPoint at = chest.GetPoint(kFieldObjectOverlayOffset);
    auto* shown = dynamic_cast<TGObject*>(control->GetScene().FindManagedObject(chest));
    ASSERT_NE(shown, nullptr);
    // Entering the harbour fades its objects in, and with them the overlay.
    for (int frame = 0; frame < 10; ++frame)
        Frame(100);
    ASSERT_NE(shown->GetOverlayAnimation(), nullptr);
    // How many of the shown frame's glints stand at a point of the screen, of how many.
    std::map<std::string, std::unique_ptr<TPictureIO>> frames;
    auto glintsAt = [&](const TestImage& image, TPoint corner, int& glints) {
        const TPictureIO* drawn = shown->GetOverlayAnimation()->GetCurrentPicture();
        const std::string path = drawn ? drawn->GetPath().GetFullPath() : std::string();
        if (!path.empty() && !frames.count(path))
            frames[path] = DecodedPath(path);
        const TPictureIO* picture = path.empty() ? nullptr : frames[path].get();
        int found = 0;
        glints = 0;
        for (int y = 0; picture && y < picture->GetPixelHeight(); ++y) {
            for (int x = 0; x < picture->GetPixelWidth(); ++x) {
                if (Alpha(*picture, x, y) < 255)
                    continue;
                ++glints;
                found += Near(image.At(corner.x + x, corner.y + y), Rgb(*picture, x, y)) ? 1 : 0;
            }
        }
        return found;
    };
    // The view stays where it is put.
    control->GetGame()->GetGameObject().SetBool(kFieldGameFollowCharacter, false, eChangeAndNotify);
    control->DispatchMouseEvent(eEvtMouseMove, kWidth / 2, 200);
    for (int wanted : {0, 300}) {
        control->GetScene().SetScrollPos(TPoint(wanted, 0));
        const TestImage image = Frame(16);
        const TPoint scroll = control->GetScene().GetScrollPos();
        ASSERT_EQ(scroll.x, wanted);
        int glints = 0;
        const int found = glintsAt(image, TPoint(at.x - scroll.x, at.y - scroll.y), glints);
        ASSERT_GT(glints, 20);
        // A few may be under a raindrop.
        EXPECT_GE(found * 10, glints * 8) << "scrolled by " << scroll.x << ": " << found << " of " << glints;
        if (scroll.x > 0) {
            EXPECT_LE(glintsAt(image, at, glints) * 10, glints * 2) << "none where the unscrolled view had them";
        }
    }
    EXPECT_EQ(capture.Count(eLogError), 0);
    EXPECT_EQ(capture.Count(eLogWarning), 0);
}

} // namespace

namespace {

TEST_F(DemoFrameTest, TheHeroWalksRoundTheCratesAndIsDrawnSmallerBehindThem)
{
    TLogCapture capture;
    TGCharacter* hero = Hero();
    ASSERT_NE(hero, nullptr);
    Frame(16);
    const int frontScale = hero->GetScale();
    EXPECT_GT(frontScale, 90);
    // The fisher stays at his place in the demo: here he is set off after the hero.
    TGCharacter* fisher = nullptr;
    for (const auto& character : control->GetCharacters()) {
        if (character->GetDataObject().GetName() == "Fisher")
            fisher = character.get();
    }
    ASSERT_NE(fisher, nullptr);
    TQuistralenObject(fisher->GetDataObject()).SetLink(kFieldCharacterFollowing, hero->GetDataObject(), true);
    // A click on the floor behind the crates, beside the top one: the way there goes
    // up the left side (the link up on the right runs down only).
    control->GetScene().SetScrollPos(TPoint(400, 0));
    const TPoint scrolled = control->GetScene().GetScrollPos();
    const TPoint target = BehindTheCrates();
    const TPoint behind(target.x - scrolled.x, target.y - scrolled.y);
    control->DispatchMouseEvent(eEvtMouseMove, behind.x, behind.y);
    control->DispatchMouseEvent(eEvtMouseLeftButtonDown, behind.x, behind.y);
    control->DispatchMouseEvent(eEvtMouseLeftButtonUp, behind.x, behind.y);
    Frame(16);
    EXPECT_TRUE(hero->IsWalking());
    EXPECT_EQ(hero->GetDataObject().GetPoint(kFieldCharacterWalkTarget), target);
    const TRect crates = Crates();
    int frames = 0;
    bool upTheLeft = false;
    while (hero->IsWalking() && frames < 300) {
        Frame(50);
        ++frames;
        const TPoint at = hero->GetPosition();
        upTheLeft = upTheLeft || (at.y < crates.y && at.x < crates.x);
        EXPECT_FALSE(at.x > crates.x && at.x < crates.x + crates.width - 1 && at.y > crates.y &&
            at.y < crates.y + crates.height - 1)
            << "through the crates at " << at.x << "," << at.y;
    }
    EXPECT_FALSE(hero->IsWalking());
    EXPECT_EQ(hero->GetPosition(), target);
    EXPECT_TRUE(upTheLeft);
    // The fisher set off after him from his place at (320, 404).
    EXPECT_EQ(fisher->GetFollowedCharacter(), hero);
    EXPECT_GT(fisher->GetPosition().x, 400);
    EXPECT_EQ(hero->GetScale(), 60);
    // The standing frame (40 x 90) is drawn at 60 percent, its feet on the point.
    Frame(16);
    ASSERT_NE(hero->GetCurrentAnimation(), nullptr);
    TPictureIO* picture = hero->GetCurrentAnimation()->GetCurrentPicture();
    ASSERT_NE(picture, nullptr);
    // Where it was drawn, in the scene's coordinates: the frame's centre (20, 89) scaled
    // to (12, 53) lies on his point, whatever the scroll.
    const TRect drawn = picture->GetScreenRect();
    EXPECT_EQ(drawn, TRect(target.x - 12, target.y - 53, 24, 54));
    EXPECT_EQ(capture.Count(eLogError), 0);
}

} // namespace

namespace {

TEST_F(DemoFrameTest, TheCommandBarFillsTheBottomRowsAndShowsTheActionText)
{
    TLogCapture capture;
    auto background = Decoded("harbour.png");
    auto bar = Decoded("bar.png");
    ASSERT_EQ(bar->GetPixelWidth(), kWidth);
    ASSERT_EQ(bar->GetPixelHeight(), 64);
    const int top = kHeight - 64;
    TestImage frame = LoopFrame(600, {MotionEvent(100, 200)});
    // The bar's own pixels (between and below the buttons) stand where the harbour was.
    for (TPoint p : {TPoint(2, 2), TPoint(600, 10), TPoint(320, 60), TPoint(70, 30)}) {
        ASSERT_FALSE(Near(Rgb(*bar, p.x, p.y), Rgb(*background, p.x, top + p.y)));
        EXPECT_TRUE(Near(frame.At(p.x, top + p.y), Rgb(*bar, p.x, p.y))) << p.x << "," << p.y;
    }
    EXPECT_TRUE(Near(frame.At(20, top - 1), Rgb(*background, 20, top - 1))) << "the harbour ends above it";

    // The action text, centred in its rectangle: the selected verb and the name of what
    // the mouse is over, as the game calls them; over the sky, the verb alone.
    TQuistralenObject game = control->GetGame()->GetGameObject();
    EXPECT_EQ(game.GetInt(kFieldGameActionTextMode), 2);
    const TRect text = game.GetRect(kFieldGameActionTextRect);
    ASSERT_GE(text.y, top);
    ASSERT_LE(text.y + text.height, kHeight);
    const TCFont font(game.GetLink(kFieldGameActionTextFont));
    // The columns of the rectangle where the text's white glyph pixels stand.
    auto span = [&](const TestImage& image) {
        int left = INT_MAX, right = INT_MIN;
        for (int y = text.y; y < text.y + text.height; ++y) {
            for (int x = text.x; x < text.x + text.width; ++x) {
                if (Near(image.At(x, y), 0xffffff) && !Near(Rgb(*bar, x, y - top), 0xffffff)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        return std::pair(left, right);
    };
    auto onScreen = [&](const TRect& box) {
        const TPoint scroll = control->GetScene().GetScrollPos();
        return TPoint(box.x + box.width / 2 - scroll.x, box.y + box.height / 2 - scroll.y);
    };
    TQuistralenObject master;
    ASSERT_TRUE(game.FindLinkByName("Harbour master", kFieldGameCharacters, master));
    const TRect masterBox(master.GetPoint(kFieldCharacterPosition).x - 20, master.GetPoint(kFieldCharacterPosition).y - 89,
        40, 90);
    const TRect chestBox(440, 336, 80, 60);
    // The verbs in the bar, 60 pixels wide from x 8, 68 apart.
    const TPoint lookButton(8 + 68 + 30, top + 16);
    // The game follows the verb with a space, also when nothing is named after it.
    struct Case {
        const char* text;
        std::function<TPoint()> mouse;
        bool selectLook;
    } cases[] = {
        {"Walk to ", [&] { return TPoint(100, 200); }, false},
        {"Walk to the old chest", [&] { return onScreen(chestBox); }, false},
        {"Walk to the harbour master", [&] { return onScreen(masterBox); }, false},
        {"Look at the old chest", [&] { return onScreen(chestBox); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.selectLook) {
            LoopFrame(16, {MotionEvent(lookButton.x, lookButton.y)});
            LoopFrame(16, {ButtonEvent(true, SDL_BUTTON_LEFT)});
            LoopFrame(16, {ButtonEvent(false, SDL_BUTTON_LEFT)});
        }
        const TPoint mouse = c.mouse();
        LoopFrame(16, {MotionEvent(mouse.x, mouse.y)});
        const auto [left, right] = span(LoopFrame(16, {MotionEvent(mouse.x, mouse.y)}));
        ASSERT_LT(left, right);
        // The measured width ends with the last glyph's step, a pixel or two past it.
        std::string glyphs = c.text;
        while (!glyphs.empty() && glyphs.back() == ' ')
            glyphs.pop_back();
        EXPECT_NEAR(right - left + 1, font.MeasureText(glyphs).width, 3);
        EXPECT_NEAR(left, text.x + (text.width >> 1) - (font.MeasureText(c.text).width >> 1), 2) << "centred";
    }
    EXPECT_EQ(capture.Count(eLogError), 0);
}

} // namespace

namespace {

// What is painted before the first scene is entered (the picture the intro video plays
// over, and the frame after it) already has the command bar along the window's bottom.
class DemoBeforeTheSceneTest : public DemoFrameTest {
protected:
    void WhileLoading() override { early = Frame(0); }
    TestImage early;
};

TEST_F(DemoBeforeTheSceneTest, TheCommandBarIsInItsPlaceFromTheFirstFrame)
{
    auto bar = Decoded("bar.png");
    ASSERT_NE(bar, nullptr);
    const int top = kHeight - bar->GetPixelHeight();
    int atBottom = 0, atTop = 0, total = 0;
    for (int y = 0; y < bar->GetPixelHeight(); y += 2) {
        for (int x = 0; x < bar->GetPixelWidth(); x += 2) {
            ++total;
            atBottom += Near(early.At(x, top + y), Rgb(*bar, x, y)) ? 1 : 0;
            atTop += Near(early.At(x, y), Rgb(*bar, x, y)) ? 1 : 0;
        }
    }
    // The verbs and the key in its slot cover some of it.
    EXPECT_GE(atBottom * 10, total * 7) << atBottom << " of " << total;
    EXPECT_LE(atTop * 10, total) << atTop << " of " << total;
}

TEST_F(DemoFrameTest, TheViewFollowsTheHeroWhenHeWalksRight)
{
    TLogCapture capture;
    TGCharacter* hero = Hero();
    ASSERT_NE(hero, nullptr);
    Frame(16);
    ASSERT_EQ(control->GetScene().GetScrollPos(), TPoint(0, 0));
    // The mouse rests mid-screen, out of the edge-scrolling zones.
    control->DispatchMouseEvent(eEvtMouseMove, kWidth / 2, 200);
    const TPoint target = BehindTheCrates();
    TQuistralenObject(hero->GetDataObject()).SetPoint(kFieldCharacterWalkTarget, target, eChangeAndNotify);
    for (int frames = 0; frames < 300 && hero->IsWalking(); ++frames)
        Frame(50);
    TestImage image = Frame(50);
    for (int frames = 0; frames < 20; ++frames)
        image = Frame(50);
    EXPECT_EQ(hero->GetPosition(), target);
    const int scroll = control->GetScene().GetScrollPos().x;
    EXPECT_GT(scroll, target.x - kWidth) << "the hero stays in view";
    auto background = Decoded("harbour.png");
    EXPECT_TRUE(Near(image.At(20, 20), Rgb(*background, 20 + scroll, 20)));
    EXPECT_EQ(capture.Count(eLogError), 0);
}


TEST_F(DemoFrameTest, TheHarbourMasterOffersHisLinesAndForgetsTheOnceOnlyOne)
{
    TLogCapture capture;
    Frame(16);
    TQuistralenObject talking;
    ASSERT_TRUE(control->GetGame()->GetObjectByName("Talk to the master", eTableActions, talking));
    StartAction(talking);
    const TGDialog& panel = control->GetDialogPanel();
    // The hero waves first; the dialog opens when the flag is down.
    Frame(16);
    EXPECT_FALSE(panel.IsRunning());
    for (int frames = 0; frames < 100 && !panel.IsRunning(); ++frames)
        Frame(50);
    ASSERT_TRUE(panel.IsRunning());
    const std::vector<std::string> lines = {"Nice weather today.", "The tide is high, isn't it?",
        "Tell me about the ships.", "Any work for me?", "Where is the lighthouse?", "Goodbye."};
    EXPECT_EQ(panel.GetLineTexts(), lines);
    EXPECT_TRUE(panel.CanScrollDown());

    const TRect first = panel.GetLineRects().front();
    control->DispatchMouseEvent(eEvtMouseMove, first.x + 4, first.y + first.height / 2);
    control->OnMouseClick(first.x + 4, first.y + first.height / 2, eClickLeft);
    EXPECT_FALSE(panel.IsRunning());
    // The chosen line's action: the hero says it, the master answers, the dialog returns.
    TQuistralenObjectList parts;
    control->GetGame()->GetGameObject().GetLink(kFieldGameDialogAction).GetLinks(kFieldActionParts, 0, parts);
    std::vector<int> codes;
    for (const TQuistralenObject& part : parts)
        codes.push_back(part.GetInt(kFieldActionPartCode));
    EXPECT_EQ(codes, (std::vector<int> {23, 23, 13}));
    for (int frames = 0; frames < 200 && !panel.IsRunning(); ++frames)
        Frame(50);
    ASSERT_TRUE(panel.IsRunning());
    EXPECT_EQ(panel.GetLineTexts(), std::vector<std::string>(lines.begin() + 1, lines.end()));

    // The arrow beside the panel scrolls the lines up by one, and the other one back.
    const TPoint down(kWidth - 20, 330 + 60 - 8);
    control->DispatchMouseEvent(eEvtMouseMove, down.x, down.y);
    control->OnMouseClick(down.x, down.y, eClickLeft);
    EXPECT_EQ(panel.GetFirstShownLine(), 1);
    EXPECT_TRUE(panel.CanScrollUp());
    EXPECT_TRUE(panel.IsRunning());
    const TPoint up(kWidth - 20, 330 + 8);
    control->DispatchMouseEvent(eEvtMouseMove, up.x, up.y);
    control->OnMouseClick(up.x, up.y, eClickLeft);
    EXPECT_EQ(panel.GetFirstShownLine(), 0);
    EXPECT_FALSE(panel.CanScrollUp());
    EXPECT_EQ(capture.Count(eLogError), 0);
}

TEST_F(DemoFrameTest, ChangingTheHerosInterfacesShowsTheNewOnesAtOnce)
{
    TLogCapture capture;
    auto background = Decoded("harbour.png");
    auto bar = Decoded("bar.png");
    TGCharacter* hero = Hero();
    ASSERT_NE(hero, nullptr);
    TQuistralenObject data = hero->GetDataObject();
    TQuistralenObjectList bars;
    data.GetLinks(kFieldCharacterInventoryInterfaces, 0, bars);
    ASSERT_EQ(bars.size(), 1u);
    const int top = kHeight - bar->GetPixelHeight();
    const TPoint inBar(2, top + 2);
    ASSERT_FALSE(Near(Rgb(*bar, 2, 2), Rgb(*background, inBar.x, inBar.y)));
    TestImage frame = Frame(16);
    ASSERT_TRUE(Near(frame.At(inBar.x, inBar.y), Rgb(*bar, 2, 2)));

    // Without interfaces the bar goes at once: not painted, not hit.
    data.SetLinkList(kFieldCharacterInventoryInterfaces, TQuistralenObjectList(), true);
    EXPECT_TRUE(control->GetActiveInterfaces().empty());
    frame = Frame(16);
    EXPECT_TRUE(Near(frame.At(inBar.x, inBar.y), Rgb(*background, inBar.x, inBar.y)));

    // Given back, it shows again and its selected command is the hero's and the game's.
    TQuistralenObject game = control->GetGame()->GetGameObject();
    const TQuistralenObject selected = bars.Front().GetLink(kFieldInterfaceCurrentCommand);
    ASSERT_TRUE(selected.IsValid());
    data.ClearLink(kFieldCharacterCurrentCommand, false);
    game.ClearLink(kFieldGameSelectedCommand, false);
    data.SetLinkList(kFieldCharacterInventoryInterfaces, bars, true);
    EXPECT_EQ(control->GetActiveInterfaces().size(), 1u);
    EXPECT_EQ(data.GetLink(kFieldCharacterCurrentCommand), selected);
    EXPECT_EQ(game.GetLink(kFieldGameSelectedCommand), selected);
    frame = Frame(16);
    EXPECT_TRUE(Near(frame.At(inBar.x, inBar.y), Rgb(*bar, 2, 2)));
    EXPECT_EQ(capture.Count(eLogError), 0);
}

TEST_F(DemoFrameTest, TheHeroWavesHisSignalFlagAndTheMastersDialogWaitsForIt)
{
    TLogCapture capture;
    TGCharacter* hero = Hero();
    ASSERT_NE(hero, nullptr);
    TestImage before = Frame(16);
    TQuistralenObject talking;
    ASSERT_TRUE(control->GetGame()->GetObjectByName("Talk to the master", eTableActions, talking));
    // Clicks wait while the hero plays an explicit animation.
    TQuistralenObject game = control->GetGame()->GetGameObject();
    game.SetInt(kFieldGameClickBlocking, 1, eChangeQuietlyIfDifferent);
    const TGDialog& panel = control->GetDialogPanel();
    StartAction(talking);

    // The flag held high: the red cloth right of his head, where the harbour showed
    // before. Its place is read from the wave picture as drawn.
    TestImage waving = Frame(16);
    ASSERT_TRUE(hero->IsPlayingExplicitAnimation());
    TGAnimation* wave = hero->GetCurrentAnimation();
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->GetDataObject().GetName(), "Wave");
    TPictureIO* picture = wave->GetCurrentPicture();
    ASSERT_NE(picture, nullptr);
    const TRect drawn = picture->GetScreenRect();
    const int scale = picture->GetScale();
    ASSERT_GT(scale, 0);
    // A point of the cloth in the wave picture, 8 pixels into it.
    auto up = Decoded("hero_wave_up.png");
    const uint32_t kDemoWaveFlag = Rgb(*up, 47, 7);
    ASSERT_NE(kDemoWaveFlag, Rgb(*up, 20, 40)) << "cloth, not coat";
    const TPoint cloth(drawn.x + 47 * scale / 100, drawn.y + 7 * scale / 100);
    EXPECT_TRUE(Near(waving.At(cloth.x, cloth.y), kDemoWaveFlag)) << cloth.x << "," << cloth.y;
    EXPECT_FALSE(Near(before.At(cloth.x, cloth.y), kDemoWaveFlag));

    // The action waits: no dialog while he waves, and a click does not walk him.
    const TPoint at = hero->GetPosition();
    control->DispatchMouseEvent(eEvtMouseMove, 100, 420);
    control->DispatchMouseEvent(eEvtMouseLeftButtonDown, 100, 420);
    control->DispatchMouseEvent(eEvtMouseLeftButtonUp, 100, 420);
    int frames = 0;
    bool lowered = false;
    while (hero->IsPlayingExplicitAnimation() && frames < 40) {
        EXPECT_FALSE(panel.IsRunning());
        EXPECT_FALSE(hero->IsWalking());
        TestImage image = Frame(50);
        lowered = lowered || !Near(image.At(cloth.x, cloth.y), kDemoWaveFlag);
        ++frames;
    }
    EXPECT_TRUE(lowered) << "the flag comes down between the high frames";
    // Two loops of two frames, 150 ms each.
    EXPECT_GE(frames * 50, 450);
    EXPECT_FALSE(hero->IsPlayingExplicitAnimation());
    EXPECT_EQ(hero->GetPosition(), at);
    for (int more = 0; more < 5 && !panel.IsRunning(); ++more)
        Frame(50);
    EXPECT_TRUE(panel.IsRunning());
    EXPECT_EQ(hero->GetDataObject().GetInt(kFieldCharacterAnimState), eAnimStateStanding);
    TestImage after = Frame(16);
    EXPECT_FALSE(Near(after.At(cloth.x, cloth.y), kDemoWaveFlag)) << "he stands without his flag";
    EXPECT_EQ(capture.Count(eLogError), 0);
}

} // namespace

namespace {

// The demo with a sound object that records what the game asks of it and knows what
// plays.
class DemoSoundTest : public DemoFrameTest {
protected:
    class TPlayingSound : public TRecordingSound {
    public:
        using TRecordingSound::TRecordingSound;
        bool OpenAndPlay(const std::string& name, int volume, int balance, bool loop, bool keepInMemory, bool fadeIn,
            int kind) override
        {
            playing.insert(name);
            return TRecordingSound::OpenAndPlay(name, volume, balance, loop, keepInMemory, fadeIn, kind);
        }
        void Stop(const std::string& name) override
        {
            playing.erase(name);
            TRecordingSound::Stop(name);
        }
        void StopAll() override
        {
            playing.clear();
            m_Calls.push_back("StopAll");
        }
        bool IsPlaying(const std::string& name) override { return playing.count(name) > 0; }

        std::set<std::string> playing;
    };
    class TRecordingParts : public TGameParts {
    public:
        explicit TRecordingParts(std::vector<std::string>& calls) : m_Calls(calls) {}
        std::unique_ptr<TSoundInterface> CreateSoundObject() override
        {
            return std::make_unique<TPlayingSound>(m_Calls);
        }

    private:
        std::vector<std::string>& m_Calls;
    };
    TGameParts& Parts() override { return parts; }

    std::vector<std::string> calls;
    TRecordingParts parts {calls};
};

TEST_F(DemoSoundTest, TheChestCreaksAsItOpensAndTheKeysChangeTheSoundVolume)
{
    TLogCapture capture;
    const std::string creak = "sounds/chest.wav";
    LoopFrame(600, {MotionEvent(470, 350)});
    LoopFrame(16, {ButtonEvent(true, SDL_BUTTON_LEFT)});
    LoopFrame(16, {ButtonEvent(false, SDL_BUTTON_LEFT)});
    // Once, as a sound at full volume in the middle, kept through a scene change's fade.
    const auto played = std::find(calls.begin(), calls.end(), "Play " + creak + " 100 0 0 1");
    ASSERT_NE(played, calls.end());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), *played), 1);
    EXPECT_NE(std::find(played, calls.end(), "Keep " + creak), calls.end());

    // - and + step the sound volume by 10 within 0..100; music and speech stay.
    TSoundInterface* sound = control->GetSoundInterface();
    ASSERT_NE(sound, nullptr);
    const struct {
        const char* key;
        int volume;
    } steps[] = {{"-", 90}, {"-", 80}, {"+", 90}, {"+", 100}, {"+", 100}};
    for (const auto& step : steps) {
        const bool minus = step.key[0] == '-';
        const SDL_Keycode symbol = minus ? SDLK_MINUS : SDLK_PLUS;
        const SDL_Scancode scancode = minus ? SDL_SCANCODE_MINUS : SDL_SCANCODE_EQUALS;
        LoopFrame(16, {KeyEvent(true, symbol, scancode), TextEvent(step.key)});
        LoopFrame(16, {KeyEvent(false, symbol, scancode)});
        EXPECT_EQ(sound->GetSoundVolume(), step.volume) << step.key;
        EXPECT_EQ(sound->GetMusicVolume(), 100);
        EXPECT_EQ(sound->GetSpeechVolume(), 100);
    }
    EXPECT_EQ(capture.Count(eLogError), 0);
}

// The game's text records whose segment is that text (the active text, remarks and
// object texts alike).
std::vector<TQuistralenObject> TextRecords(TQuistralenGame& game, const std::string& segment)
{
    TQuistralenObjectList records;
    game.GetObjects(eTableActiveTexts, records, false);
    std::vector<TQuistralenObject> found;
    for (const TQuistralenObject& record : records) {
        if (record.GetBool(kFieldActiveTextRunning) && record.GetString(kFieldActiveTextSegment) == segment)
            found.push_back(record);
    }
    return found;
}

// Pure white pixels (the font's glyphs) in a box of the frame.
int GlyphPixels(const TestImage& image, const TRect& box)
{
    int count = 0;
    for (int y = std::max(box.y, 0); y < std::min(box.y + box.height, kHeight); ++y) {
        for (int x = std::max(box.x, 0); x < std::min(box.x + box.width, kWidth); ++x)
            count += image.At(x, y) == 0xffffffu ? 1 : 0;
    }
    return count;
}

TEST_F(DemoSoundTest, TheKeyTMakesTheHeroSpeakAboveHimInTheScrolledView)
{
    TLogCapture capture;
    TQuistralenGame& game = *control->GetGame();
    // The view is scrolled right, the hero still in it; the mouse rests in the middle.
    LoopFrame(600, {MotionEvent(320, 200)});
    control->GetScene().SetScrollPos(TPoint(60, 0));
    LoopFrame(16);
    const TPoint scroll = control->GetScene().GetScrollPos();
    ASSERT_GE(scroll.x, 40);
    TQuistralenObject tide;
    ASSERT_TRUE(game.GetGameObject().GetLink(kFieldGameStartScene).FindLinkByName("Tide", kFieldSceneValues, tide));
    const std::string told = "the tide is " + std::to_string(tide.GetInt(kFieldValueValue));

    // The key t: a remark in the background, then the hero's "Ahoy" with the speech.
    TestImage frame = LoopFrame(16, {KeyEvent(true, SDLK_t, SDL_SCANCODE_T), TextEvent("t")});
    frame = LoopFrame(16, {KeyEvent(false, SDLK_t, SDL_SCANCODE_T)});
    const TQuistralenObject record = game.GetGameObject().GetLink(kFieldGameActiveText);
    ASSERT_TRUE(record.IsValid());
    EXPECT_EQ(record.GetString(kFieldActiveTextSegment), "Ahoy");
    EXPECT_EQ(record.GetInt(kFieldActiveTextDuration), 1500);
    auto* sound = static_cast<TPlayingSound*>(control->GetSoundInterface());
    const auto speech = std::find_if(sound->playing.begin(), sound->playing.end(),
        [](const std::string& name) { return name.find("speech.wav") != std::string::npos; });
    ASSERT_NE(speech, sound->playing.end()) << "the speech plays";
    const std::string speechName = *speech;
    const std::vector<TQuistralenObject> remarks = TextRecords(game, "Gulls circle.");
    ASSERT_EQ(remarks.size(), 1u);
    EXPECT_TRUE(remarks[0].GetBool(kFieldActiveTextBackground));

    // Centred above the hero, both in the scene's coordinates, and drawn there.
    const TRect hero = Hero()->GetScreenRect();
    const TPoint at = record.GetPoint(kFieldActiveTextPosition);
    EXPECT_LT(at.y, hero.y);
    EXPECT_EQ(at.x, hero.x + hero.width / 2);
    EXPECT_GT(GlyphPixels(frame, TRect(at.x - scroll.x - 30, at.y - scroll.y, 60, 20)), 10);

    // The first segment lasts 1500 ms from the frame the text started in.
    frame = LoopFrame(1500 - 16 - 1);
    EXPECT_EQ(record.GetString(kFieldActiveTextSegment), "Ahoy");
    LoopFrame(1);
    EXPECT_EQ(record.GetString(kFieldActiveTextSegment), told);
    // The last one lasts as long as the speech plays.
    for (int frames = 0; frames < 50; ++frames)
        LoopFrame(100);
    EXPECT_EQ(record.GetString(kFieldActiveTextSegment), told);
    const TQuistralenObject said = record.GetLink(kFieldActiveTextText);
    EXPECT_TRUE(control->IsActiveText(said));
    sound->playing.erase(speechName);
    LoopFrame(16);
    EXPECT_FALSE(control->IsActiveText(said));
    // Then the hero adds a line without speech: 130 ms a character.
    std::vector<TQuistralenObject> second;
    int waited = 0;
    for (; waited < 10 && second.empty(); ++waited) {
        second = TextRecords(game, "Fair winds.");
        if (second.empty())
            LoopFrame(1);
    }
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].GetInt(kFieldActiveTextDuration), 11 * TSText::kCharacterMilliseconds);
    LoopFrame(11 * 130 - 1);
    EXPECT_EQ(TextRecords(game, "Fair winds.").size(), 1u);
    LoopFrame(1);
    EXPECT_TRUE(TextRecords(game, "Fair winds.").empty());
    EXPECT_EQ(capture.Count(eLogError), 0);
    EXPECT_EQ(capture.Count(eLogWarning), 0);
}

TEST_F(DemoFrameTest, ARightClickOnTheChestShowsAKnockAtTheChest)
{
    TLogCapture capture;
    TQuistralenGame& game = *control->GetGame();
    TQuistralenObject chest;
    ASSERT_TRUE(game.GetObjectByName("Chest", eTableObjects, chest));
    const TRect lid(440, 336, 80, 60);
    LoopFrame(600, {MotionEvent(470, 350)});
    const TestImage before = LoopFrame(16, {MotionEvent(300, 150)});
    LoopFrame(16, {MotionEvent(470, 350)});
    LoopFrame(16, {ButtonEvent(true, SDL_BUTTON_RIGHT)});
    LoopFrame(16, {ButtonEvent(false, SDL_BUTTON_RIGHT)});
    const TestImage shown = LoopFrame(16, {MotionEvent(300, 150)});
    const std::vector<TQuistralenObject> knocks = TextRecords(game, "Knock, knock.");
    ASSERT_EQ(knocks.size(), 1u);
    EXPECT_EQ(knocks[0].GetLink(kFieldActiveTextOwner), chest);
    // Drawn just above the lid, centred over the chest: the new glyph pixels there lie
    // as far left of the chest's centre as right of it.
    const TRect above(lid.x - 60, lid.y - 30, lid.width + 120, 30);
    EXPECT_GT(GlyphPixels(shown, above), GlyphPixels(before, above) + 20);
    int left = INT_MAX, right = INT_MIN;
    for (int y = above.y; y < above.y + above.height; ++y) {
        for (int x = above.x; x < above.x + above.width; ++x) {
            if (shown.At(x, y) == 0xffffffu && before.At(x, y) != 0xffffffu) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    ASSERT_LT(left, right);
    EXPECT_NEAR(left + right + 1, 2 * lid.x + lid.width, 4) << left << " to " << right;
    EXPECT_EQ(capture.Count(eLogError), 0);
}


// The demo's script sends the hero off while the game loads; the scene is shown after.
class DemoWalkSoundTest : public DemoSoundTest {
protected:
    void WhileLoading() override
    {
        TQuistralenObject(Hero()->GetDataObject()).SetPoint(kFieldCharacterWalkTarget, BehindTheCrates(),
            eChangeAndNotify);
        // No fade as the scene is shown: the sound starts where the hero stands then.
        control->GetGame()->GetGameObject().SetInt(kFieldGameSceneFadeKind, 0, eChangeAndNotify);
    }
};

TEST_F(DemoWalkSoundTest, WalkingLoopsTheWalkSoundBalancedWhereTheHeroIsAndArrivingStopsIt)
{
    TLogCapture capture;
    TGCharacter* hero = Hero();
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(hero->IsWalking());
    const std::string sound = hero->GetDataObject().GetPath(kFieldCharacterWalkSound).GetFullPath();
    ASSERT_FALSE(sound.empty());
    // What each call of a kind asked for the walk sound (after its name) since the
    // sounds were last all stopped as the scene was shown.
    auto callsOf = [&](const std::string& verb) {
        std::vector<std::string> found;
        const std::string prefix = verb + " " + sound;
        for (const std::string& call : calls) {
            if (call == "StopAll")
                found.clear();
            else if (call == prefix)
                found.push_back("");
            else if (call.rfind(prefix + " ", 0) == 0)
                found.push_back(call.substr(prefix.size() + 1));
        }
        return found;
    };
    ASSERT_NE(std::find(calls.begin(), calls.end(), "StopAll"), calls.end());
    // Looped, as a sound kept in memory, at the hero's scale, from where he stands.
    auto balanceAt = [&](int x, int scroll) {
        return int(float(std::clamp(x - scroll, 0, kWidth)) / kWidth * 200.0f - 100.0f);
    };
    const int startBalance = balanceAt(hero->GetPosition().x, control->GetScene().GetScrollPos().x);
    EXPECT_EQ(callsOf("Play"),
        (std::vector<std::string> {std::to_string(hero->GetScale()) + " " + std::to_string(startBalance) + " 1 3"}));

    // The mouse rests mid-screen, out of the edge-scrolling zones: the view follows him.
    control->DispatchMouseEvent(eEvtMouseMove, kWidth / 2, 200);
    // Each rebalancing, within a frame, places the sound where the hero stands in the
    // view, somewhere between his place and the view's before the frame and after it.
    int lowest = 100, highest = -100, rebalanced = 0;
    for (int frames = 0; frames < 300 && hero->IsWalking(); ++frames) {
        const size_t before = calls.size();
        const int xBefore = hero->GetPosition().x;
        const int scrollBefore = control->GetScene().GetScrollPos().x;
        const int scaleBefore = hero->GetScale();
        Frame(50);
        const int xAfter = hero->GetPosition().x;
        const int scrollAfter = control->GetScene().GetScrollPos().x;
        const int balances[] = {balanceAt(xBefore, scrollBefore), balanceAt(xBefore, scrollAfter),
            balanceAt(xAfter, scrollBefore), balanceAt(xAfter, scrollAfter)};
        for (size_t i = before; i < calls.size(); ++i) {
            if (calls[i].rfind("SetVolume " + sound + " ", 0) != 0)
                continue;
            int volume = 0, balance = 0, kind = 0;
            ASSERT_EQ(std::sscanf(calls[i].c_str() + 11 + sound.size(), "%d %d %d", &volume, &balance, &kind), 3)
                << calls[i];
            EXPECT_GE(balance, *std::min_element(std::begin(balances), std::end(balances)) - 1) << calls[i];
            EXPECT_LE(balance, *std::max_element(std::begin(balances), std::end(balances)) + 1) << calls[i];
            EXPECT_GE(volume, std::min(scaleBefore, hero->GetScale())) << calls[i];
            EXPECT_LE(volume, std::max(scaleBefore, hero->GetScale())) << calls[i];
            EXPECT_EQ(kind, 3) << calls[i];
            lowest = std::min(lowest, balance);
            highest = std::max(highest, balance);
            ++rebalanced;
        }
    }
    EXPECT_FALSE(hero->IsWalking());
    // Every 500 ms of his walk; how much of it is left after the start varies.
    EXPECT_GE(rebalanced, 3);
    EXPECT_GT(highest - lowest, 20) << "the balance follows the hero across the view";
    EXPECT_EQ(callsOf("Stop"), (std::vector<std::string> {""}));
    const size_t rebalancings = callsOf("SetVolume").size();
    for (int frames = 0; frames < 20; ++frames)
        Frame(50);
    EXPECT_EQ(callsOf("SetVolume").size(), rebalancings) << "no rebalancing once he stands";
    EXPECT_EQ(callsOf("Play").size(), 1u);
    EXPECT_EQ(capture.Count(eLogError), 0);
}

TEST_F(DemoFrameTest, TheStartActionGivesTheHeroAKeyThatTheCommandBarShows)
{
    TLogCapture capture;
    auto key = Decoded("key.png");
    auto bar = Decoded("bar.png");
    LoopFrame(16);
    // The second frame: the key's picture has its size once it has been drawn.
    TestImage frame = LoopFrame(16);
    TGCharacter* hero = Hero();
    ASSERT_NE(hero, nullptr);
    TQuistralenObjectList items;
    hero->GetDataObject().GetLinks(kFieldCharacterItems, 0, items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].GetName(), "Key");
    // The key (32 x 16) stands centred in the bar's item slot (440, 2, 40, 28).
    const int top = kHeight - 64;
    const TPoint centre(460, top + 16);
    for (TPoint p : {TPoint(20, 8), TPoint(1, 8), TPoint(25, 12)}) {
        const TPoint screen(centre.x - 16 + p.x, centre.y - 8 + p.y);
        ASSERT_FALSE(Near(Rgb(*key, p.x, p.y), Rgb(*bar, screen.x, screen.y - top)));
        EXPECT_TRUE(Near(frame.At(screen.x, screen.y), Rgb(*key, p.x, p.y))) << p.x << "," << p.y;
    }
    // The hero stands on his place, facing the player; the start action goes on.
    EXPECT_EQ(hero->GetPosition(), TPoint(200, 436));
    EXPECT_FALSE(hero->IsWalking());
    EXPECT_EQ(hero->GetDataObject().GetInt(kFieldCharacterDirection), 270);
    EXPECT_EQ(control->GetGame()->GetGameObject().GetInt(kFieldGameSceneFadeKind), 3);
    EXPECT_EQ(capture.Count(eLogError), 0);
}

} // namespace

namespace {

// The demo with its scripts: the arrival's script part runs a moment after the start.
class DemoArrivalScriptTest : public DemoFrameTest {
protected:
    void WhileLoading() override { ASSERT_TRUE(InitScriptCommands(control->GetGame(), "")); }
    void EndDemo() override
    {
        ShutdownScriptSystem();
        DemoFrameTest::EndDemo();
    }
    std::vector<std::string> LinesStarting(const TLogCapture& capture, const std::string& start) const
    {
        std::vector<std::string> found;
        for (const auto& line : capture.Lines()) {
            if (line.text.rfind(start, 0) == 0)
                found.push_back(line.text);
        }
        return found;
    }
    static std::string AllLines(const TLogCapture& capture)
    {
        std::string text;
        for (const auto& line : capture.Lines())
            text += line.text + "\n";
        return text;
    }
    std::string Global(const std::string& expression) const
    {
        lua_State* L = GetLuaState();
        if (luaL_dostring(L, ("return tostring(" + expression + ")").c_str()) != 0)
            return "<error>";
        std::string value = lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    }
};

TEST_F(DemoArrivalScriptTest, TheArrivalScriptKeepsTheDemoStateAndHearsClicks)
{
    TLogCapture capture;
    for (int frames = 0; frames < 10; ++frames)
        Frame(50);
    const std::vector<std::string> arrival = LinesStarting(capture, "Demo arrival: ");
    ASSERT_EQ(arrival.size(), 2u) << AllLines(capture);
    const std::string volume = "Demo arrival: the sound volume is 100, the gull flies back as ";
    EXPECT_EQ(arrival[0].rfind(volume, 0), 0u) << arrival[0];
    EXPECT_NE(arrival[0].find("Flying", volume.size()), std::string::npos) << arrival[0];
    // Without the stats library a stat reads -1 and an achievement false.
    EXPECT_EQ(arrival[1], "Demo arrival: visit 1, stat -1, achievement false");
    const struct {
        const char* expression;
        const char* value;
    } globals[] = {{"demoState.visits", "1"}, {"demoState.seen.chest", "true"},
        {"demoScratch._temporary_", "true"}, {"demoScratch.arrivedAt", "0"}};
    for (const auto& global : globals)
        EXPECT_EQ(Global(global.expression), global.value) << global.expression;

    // The handler hears left and right presses, not moves or releases.
    LoopFrame(600, {MotionEvent(100, 200)});
    LoopFrame(16, {ButtonEvent(true, SDL_BUTTON_LEFT)});
    LoopFrame(16, {ButtonEvent(false, SDL_BUTTON_LEFT)});
    LoopFrame(600, {MotionEvent(120, 220), ButtonEvent(true, SDL_BUTTON_RIGHT)});
    LoopFrame(16, {ButtonEvent(false, SDL_BUTTON_RIGHT)});
    const std::vector<std::string> clicks = LinesStarting(capture, "Demo mouse: ");
    ASSERT_EQ(clicks.size(), 2u) << AllLines(capture);
    EXPECT_EQ(clicks[0].rfind("Demo mouse: 3 at 100,200, ", 0), 0u) << clicks[0];
    EXPECT_EQ(clicks[1].rfind("Demo mouse: 8 at 120,220, ", 0), 0u) << clicks[1];
    // getTime counts from the arrival: the second press comes 616 ms after the first.
    int first = -1, second = -1;
    ASSERT_EQ(std::sscanf(clicks[0].c_str(), "Demo mouse: 3 at 100,200, %d ms after the arrival", &first), 1);
    ASSERT_EQ(std::sscanf(clicks[1].c_str(), "Demo mouse: 8 at 120,220, %d ms after the arrival", &second), 1);
    EXPECT_GT(first, 0);
    EXPECT_EQ(second - first, 616);
    EXPECT_EQ(capture.Count(eLogError), 0);
    EXPECT_EQ(capture.Count(eLogWarning), 0);
}

TEST_F(DemoFrameTest, TheFisherWearsTheSailorModelToonShadedWithAnOutline)
{
    TLogCapture capture;
    auto background = Decoded("harbour.png");
    auto chest = Decoded("chest.png");
    TGCharacter* fisher = nullptr;
    for (const auto& character : control->GetCharacters()) {
        if (character->GetDataObject().GetName() == "Fisher")
            fisher = character.get();
    }
    ASSERT_NE(fisher, nullptr);
    Frame(16);
    // The model turns once in 2 s and shows its dark side only part of the time: take a
    // frame of the turn that shows it.
    auto darkPixels = [&](const TestImage& frame) {
        const TRect at = fisher->GetScreenRect();
        int count = 0;
        for (int y = std::max(0, at.y); y < std::min(416, at.y + at.height); ++y) {
            for (int x = std::max(0, at.x); x < std::min(kWidth, at.x + at.width); ++x) {
                const uint32_t p = frame.At(x, y);
                const int r = int(p >> 16), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
                if (!Near(p, Rgb(*background, x, y)) && std::max({r, g, b}) - std::min({r, g, b}) <= 6 && r < 64)
                    ++count;
            }
        }
        return count;
    };
    TestImage image = Frame(100);
    for (int turn = 0; turn < 20 && darkPixels(image) <= 30; ++turn)
        image = Frame(100);
    ASSERT_EQ(control->GetScene().GetScrollPos(), TPoint(0, 0));
    ASSERT_NE(fisher->GetCurrentAnimation(), nullptr);
    ASSERT_TRUE(fisher->GetCurrentAnimation()->HasModel());
    const TRect rect = fisher->GetScreenRect();
    const TPoint feet = fisher->GetPosition();
    ASSERT_TRUE(rect.x < feet.x && feet.x < rect.x + rect.width) << rect.x << "+" << rect.width;
    ASSERT_TRUE(rect.y < feet.y && rect.width < 200) << rect.y << " " << rect.width;

    // Inside the rectangle: the two grey bands of the toon ramp, the brown outline and
    // the shadow darkening the sand round the feet.
    int light = 0, dark = 0, outline = 0, shadow = 0, collar = 0;
    long collarY = 0, lightY = 0;
    std::vector<int> modelRows(size_t(kHeight), 0);
    for (int y = std::max(0, rect.y); y < std::min(416, rect.y + rect.height); ++y) {
        for (int x = std::max(0, rect.x); x < std::min(kWidth, rect.x + rect.width); ++x) {
            const uint32_t p = image.At(x, y), under = Rgb(*background, x, y);
            if (Near(p, under))
                continue;
            const int r = int(p >> 16), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
            const bool grey = std::max({r, g, b}) - std::min({r, g, b}) <= 6;
            if (r > 150 && g < 90 && b < 90) {
                ++collar;
                collarY += y;
            }
            if (grey && r > 128) {
                ++light;
                lightY += y;
            }
            else if (grey && r < 64)
                ++dark;
            else if (r < 0x40 && r >= g && r > b + 12)
                ++outline;
            else if (r > 100 && r < int(under >> 16) - 15 && r > b)
                ++shadow;
            if (grey)
                ++modelRows[size_t(y)];
        }
    }
    EXPECT_GT(light, 200);
    EXPECT_GT(dark, 30);
    EXPECT_GT(outline, 30);
    EXPECT_GT(shadow, 30);
    // The jersey's red collar, the top rows of its texture, sits at the top.
    ASSERT_GT(collar, 5);
    EXPECT_LT(collarY / collar, lightY / light);
    // Upright: the wide upper body above the narrow legs, the legs down at the feet. The
    // legs make the lowest third of him at any scale.
    int highest = 0;
    while (highest < feet.y && modelRows[size_t(highest)] == 0)
        ++highest;
    const int legs = feet.y - (feet.y - highest) / 3;
    int top = 0, bottom = 0;
    for (int y = 0; y < kHeight; ++y) {
        if (modelRows[size_t(y)] > 0) {
            (y < legs ? top : bottom) = std::max(y < legs ? top : bottom, modelRows[size_t(y)]);
        }
    }
    EXPECT_GT(top, 2 * bottom);
    EXPECT_GT(bottom, 0);

    // The 2D drawing after the model is as before: background and chest unchanged.
    for (TPoint p : {TPoint(20, 20), TPoint(600, 250), TPoint(100, 410)})
        EXPECT_TRUE(Near(image.At(p.x, p.y), Rgb(*background, p.x, p.y))) << p.x << "," << p.y;
    for (TPoint p : {TPoint(10, 30), TPoint(40, 20), TPoint(2, 2)})
        EXPECT_TRUE(Near(image.At(440 + p.x, 336 + p.y), Rgb(*chest, p.x, p.y))) << p.x << "," << p.y;
    EXPECT_EQ(capture.Count(eLogError), 0);
    EXPECT_EQ(capture.Count(eLogWarning), 0);
}

} // namespace

namespace {

// The harbour at three scroll positions, set through the scene's scroll. The view holds
// still (no following, no edge scrolling), the hero and the fisher stand where each
// view shows them, and every expectation comes from the scene's data and the one rule:
// a thing is drawn at its scene position minus the scroll (the ship at 50 % moves with
// half of it), fixed things keep their place in the window.
class DemoScrollTest : public DemoFrameTest {
protected:
    static constexpr int kScrolls[] = {0, 240, 572};
    // Out of everything's way; over the sky the cursor is grey.
    static constexpr TPoint kRestingMouse {630, 10};

    void SetUp() override
    {
        DemoFrameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        game = control->GetGame()->GetGameObject();
        // The arrival ends with the view following the hero; then the view is held and
        // the fisher (who follows no one) stays where he is put.
        for (int frames = 0; frames < 100 && FindRunningActionByName("Arrival").IsValid(); ++frames)
            LoopFrame(50);
        ASSERT_FALSE(FindRunningActionByName("Arrival").IsValid());
        game.SetBool(kFieldGameFollowCharacter, false, eChangeQuietlyIfDifferent);
        control->GetScene().SetSceneFlag(false);
        master = Character("Harbour master");
        fisher = Character("Fisher");
        ASSERT_NE(fisher, nullptr);
        TQuistralenObject(fisher->GetDataObject()).ClearLink(kFieldCharacterFollowing, true);
        barTop = kHeight - Decoded("bar.png")->GetPixelHeight();
        LoopFrame(16, {MotionEvent(kRestingMouse.x, kRestingMouse.y)});
    }
    TGCharacter* Character(const std::string& name) const
    {
        for (const auto& character : control->GetCharacters()) {
            if (character->GetDataObject().GetName() == name)
                return character.get();
        }
        return nullptr;
    }
    TQuistralenObject Object(const std::string& name) const
    {
        TQuistralenObject object;
        EXPECT_TRUE(control->GetGame()->GetObjectByName(name, eTableObjects, object)) << name;
        return object;
    }
    int Value(const std::string& name) const
    {
        TQuistralenObject value;
        game.GetLink(kFieldGameStartScene).FindLinkByName(name, kFieldSceneValues, value);
        return value.GetInt(kFieldValueValue);
    }
    static void Place(TGCharacter& character, TPoint point)
    {
        TQuistralenObject(character.GetDataObject()).SetPoint(kFieldCharacterPosition, point, eChangeAndNotify);
    }
    // The view at scroll s; the hero 200 and the fisher 120 pixels right of its left
    // edge, where nothing else stands at any of the scrolls.
    TestImage ScrollTo(int s)
    {
        control->GetScene().SetScrollX(float(s));
        EXPECT_EQ(control->GetScene().GetScrollPos(), TPoint(s, 0));
        Place(*Hero(), TPoint(s + 200, 436));
        Place(*fisher, TPoint(s + 120, 404));
        LoopFrame(16);
        return LoopFrame(16);
    }
    // Where a character's frame is drawn, in the scene's coordinates: the animation's
    // centre point, scaled by the character's scale, on the character's point.
    static TRect FrameRect(TGCharacter& character)
    {
        const TGAnimation* animation = character.GetCurrentAnimation();
        const TPictureIO* picture = animation ? animation->GetCurrentPicture() : nullptr;
        if (!picture)
            return TRect();
        const TPoint centre = animation->GetDataObject().GetPoint(kFieldAnimationCentre);
        const TPoint frame = picture->GetPosition();
        const int scale = character.GetScale();
        const float factor = float(scale) / 100.0f;
        const TPoint at = character.GetPosition();
        return TRect(at.x + int(std::lround(float(frame.x - centre.x) * factor)),
            at.y + int(std::lround(float(frame.y - centre.y) * factor)), (picture->GetWidth() * scale + 50) / 100,
            (picture->GetHeight() * scale + 50) / 100);
    }
    // How much of a picture the frame shows stretched into a window rectangle: of its
    // opaque pixels in flat patches (filtering keeps their colour), every third one that
    // lies in the window above the command bar, the share whose colour is there. Drops
    // of rain and what stands in front take a little of it.
    struct TShown {
        int looked = 0;
        int matched = 0;
        bool Mostly() const { return looked >= 20 && matched * 10 >= looked * 9; }
    };
    TShown Shown(const TestImage& frame, const TPictureIO& picture, const TRect& window) const
    {
        TShown shown;
        const int w = picture.GetPixelWidth(), h = picture.GetPixelHeight();
        auto pixel = [&](int x, int y, uint8_t& alpha) {
            uint8_t red = 0, green = 0, blue = 0;
            picture.ReadPixel(picture.GetRow(y) + size_t(x) * picture.GetBytesPerPixel(), red, green, blue, alpha);
            return (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
        };
        for (int py = 2; py + 2 < h; py += 3) {
            for (int px = 2; px + 2 < w; px += 3) {
                uint8_t alpha = 0;
                const uint32_t colour = pixel(px, py, alpha);
                bool flat = alpha == 255;
                for (int dy = -2; dy <= 2 && flat; ++dy) {
                    for (int dx = -2; dx <= 2 && flat; ++dx) {
                        uint8_t around = 0;
                        flat = pixel(px + dx, py + dy, around) == colour && around == 255;
                    }
                }
                const int x = window.x + int((px + 0.5) * window.width / w);
                const int y = window.y + int((py + 0.5) * window.height / h);
                if (!flat || x < 0 || y < 0 || x >= kWidth || y >= barTop)
                    continue;
                ++shown.looked;
                shown.matched += Close(frame.At(x, y), colour, 6) ? 1 : 0;
            }
        }
        return shown;
    }
    // The box of the glyphs (pure white) that came after `before` and stand in both
    // later frames, in a band of rows: a text, without the sparks and drops that move.
    static TRect NewGlyphs(const TestImage& before, const TestImage& first, const TestImage& second, int top,
        int bottom)
    {
        int left = kWidth, right = -1, up = bottom, down = -1;
        for (int y = std::max(top, 0); y < std::min(bottom, kHeight); ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (first.At(x, y) == 0xffffffu && second.At(x, y) == 0xffffffu && before.At(x, y) != 0xffffffu) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    up = std::min(up, y);
                    down = std::max(down, y);
                }
            }
        }
        return right < 0 ? TRect() : TRect(left, up, right - left + 1, down - up + 1);
    }
    // A text that appeared since `before`: its glyphs between the rows in two frames
    // 150 ms apart.
    TRect TextAfter(const TestImage& before, int top, int bottom)
    {
        const TestImage first = LoopFrame(16);
        const TestImage second = LoopFrame(150);
        return NewGlyphs(before, first, second, top, bottom);
    }
    void Click(TPoint at, uint8_t button)
    {
        // Long after the last click: no double click.
        LoopFrame(600, {MotionEvent(at.x, at.y)});
        LoopFrame(16, {ButtonEvent(true, button)});
        LoopFrame(16, {ButtonEvent(false, button)});
        LoopFrame(16, {MotionEvent(kRestingMouse.x, kRestingMouse.y)});
    }
    void ClearTextsAndActions()
    {
        DeleteAllActions();
        control->EndDialog();
        control->DeleteAllTexts();
        LoopFrame(16);
    }

    TQuistralenObject game;
    TGCharacter* master = nullptr;
    TGCharacter* fisher = nullptr;
    int barTop = kHeight;
};

TEST_F(DemoScrollTest, EverythingOfTheHarbourStandsWhereItsScenePositionPutsIt)
{
    TLogCapture capture;
    ASSERT_NE(master, nullptr);
    ASSERT_NE(fisher, nullptr);
    const TQuistralenObject chestData = Object("Chest");
    const TQuistralenObject shipData = Object("Ship");
    const TPoint chestAt = chestData.GetLink(kFieldObjectPicture).GetSprite(kFieldSpritePicture).GetPosition();
    const TPoint shipAt = shipData.GetLink(kFieldObjectPicture).GetSprite(kFieldSpritePicture).GetPosition();
    const int shipPercent = shipData.GetInt(kFieldObjectScrollPercentX);
    ASSERT_EQ(shipPercent, 50);
    auto chest = Decoded("chest.png");
    auto ship = Decoded("ship.png");
    auto arrow = Decoded("cursor_inactive.png");
    const TPoint tip(2, 2), inside(5, 12);

    TestImage first;
    for (const int s : kScrolls) {
        SCOPED_TRACE("scroll " + std::to_string(s));
        const TestImage frame = ScrollTo(s);
        // The chest at its place less the scroll, while any of it is in the view.
        const TRect chestWindow(chestAt.x - s, chestAt.y, chest->GetPixelWidth(), chest->GetPixelHeight());
        if (chestWindow.x + chestWindow.width > 0) {
            EXPECT_TRUE(Shown(frame, *chest, chestWindow).Mostly());
        }
        // The ship 50 % of the way: its place less half the scroll.
        const TRect shipWindow(shipAt.x - s * shipPercent / 100, shipAt.y, ship->GetPixelWidth(),
            ship->GetPixelHeight());
        EXPECT_TRUE(Shown(frame, *ship, shipWindow).Mostly()) << shipWindow.x;
        // The characters' frames where their animations put them, in the scene; drawn
        // there less the scroll.
        for (TGCharacter* character : {Hero(), master}) {
            SCOPED_TRACE(character->GetDataObject().GetName());
            const TRect rect = FrameRect(*character);
            EXPECT_EQ(character->GetScreenRect(), rect);
            auto picture = std::make_unique<TPictureIO>();
            ASSERT_TRUE(picture->Load(character->GetCurrentAnimation()->GetCurrentPicture()->GetPath(),
                ePictureLoadDecodeOnly));
            EXPECT_TRUE(Shown(frame, *picture, TRect(rect.x - s, rect.y, rect.width, rect.height)).Mostly());
        }
        // The fisher's model: its rectangle holds his point, and in the window his legs
        // stand on it less the scroll. The legs' stripes are navy or light grey; the
        // shadow round the feet only darkens the sand.
        const TPoint feet = fisher->GetPosition();
        const TRect model = fisher->GetScreenRect();
        EXPECT_TRUE(model.x < feet.x && feet.x < model.x + model.width) << model.x;
        EXPECT_TRUE(model.y < feet.y && feet.y < model.y + model.height) << model.y;
        auto isLeg = [&](int x, int y) {
            const uint32_t p = frame.At(x, y);
            const int r = int(p >> 16), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
            return (b > r + 24 && b > 60) || (r > 140 && std::abs(r - b) <= 24 && std::abs(r - g) <= 24);
        };
        const int legX = feet.x - s;
        int lowest = -1;
        long columns = 0, legPixels = 0;
        for (int y = feet.y - 40; y < std::min(feet.y + 30, barTop); ++y) {
            int count = 0;
            for (int x = legX - 30; x <= legX + 30; ++x) {
                if (!isLeg(x, y))
                    continue;
                count += std::abs(x - legX) <= 4 ? 1 : 0;
                columns += x;
                ++legPixels;
            }
            if (count >= 6)
                lowest = y;
        }
        EXPECT_NEAR(lowest, feet.y, 4) << "the legs end at the feet";
        ASSERT_GT(legPixels, 100);
        EXPECT_NEAR(double(columns) / double(legPixels), legX, 3.0);
        // The cursor's tip at the mouse, the command bar in the bottom rows as at scroll 0.
        EXPECT_TRUE(Near(frame.At(kRestingMouse.x + inside.x - tip.x, kRestingMouse.y + inside.y - tip.y),
            Rgb(*arrow, inside.x, inside.y)));
        if (s == kScrolls[0])
            first = frame;
        int moved = 0;
        for (int y = barTop; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x)
                moved += frame.At(x, y) == first.At(x, y) ? 0 : 1;
        }
        EXPECT_EQ(moved, 0);
    }
    EXPECT_EQ(capture.Count(eLogError), 0);
}

TEST_F(DemoScrollTest, TextsStandOverWhatSaysThemAndFreeTextsKeepTheirPlace)
{
    TLogCapture capture;
    ASSERT_NE(master, nullptr);
    const TQuistralenObject chestData = Object("Chest");
    const TPoint chestAt = chestData.GetLink(kFieldObjectPicture).GetSprite(kFieldSpritePicture).GetPosition();
    const int chestWidth = Decoded("chest.png")->GetPixelWidth();
    TQuistralenObject talking;
    ASSERT_TRUE(control->GetGame()->GetObjectByName("Talk to the master", eTableActions, talking));
    const struct {
        const char* line;
        const char* answer;
    } talks[] = {{"Nice weather today.", "Aye, for now."}, {"Tell me about the ships.", "Ask away."},
        {"Any work for me?", "Not today."}};
    // A text is centred over its speaker's frame (the glyphs' outer columns may leave a
    // pixel at either end), unless that would put it past an edge of the view: then it
    // is kept inside, its measured width from that edge (the right edge keeps a pixel).
    auto expectOver = [&](const TRect& glyphs, const TRect& rect, int s, const char* what) {
        ASSERT_GT(glyphs.width, 20) << what;
        EXPECT_LE(glyphs.y + glyphs.height, rect.y) << what;
        TFontManager& fonts = *control->GetFontManager();
        fonts.SelectFont(master->GetLink(kFieldCharacterTextFont));
        int width = 0, height = 0;
        fonts.GetTextExtent(what, width, height);
        const int centre = rect.x - s + rect.width / 2;
        int left = -1;
        if (centre - width / 2 < 0)
            left = 0;
        else if (centre - width / 2 + width - 1 > kWidth - 1)
            left = kWidth - width - 1;
        if (left >= 0) {
            EXPECT_GE(glyphs.x, left) << what;
            EXPECT_LE(glyphs.x, left + 2) << what;
        } else {
            EXPECT_NEAR(glyphs.x + glyphs.width / 2, centre, 2) << what;
        }
    };
    // The hero stands where his lines have room: they are centred over his head.
    auto expectCentredOver = [&](const TRect& glyphs, const TRect& rect, int s, const char* what) {
        const int centre = rect.x - s + rect.width / 2;
        EXPECT_GE(centre - glyphs.width / 2, 0) << what;
        EXPECT_LT(centre + glyphs.width / 2, kWidth) << what;
        expectOver(glyphs, rect, s, what);
    };
    // The fisher's model stays out of it (its stripes are white too), and so do the
    // chest's sparks, whose cores are white: they are drawn where the particles' own
    // screen space puts them, not in the scene.
    TQuistralenObject(fisher->GetDataObject()).SetBool(kFieldCharacterShown, false, eChangeAndNotify);
    TQuistralenObject(chestData).ClearLink(kFieldObjectParticleContainer, false);
    TManagedObject* chest = control->GetScene().FindManagedObject(chestData);
    ASSERT_NE(chest, nullptr);
    chest->SetShown(false);
    chest->SetShown(true);

    TRect remark;
    int talk = 0;
    for (const int s : kScrolls) {
        SCOPED_TRACE("scroll " + std::to_string(s));
        TestImage before = ScrollTo(s);
        const TRect hero = FrameRect(*Hero());

        // The key t: a remark at (20, 20) in the window, and the hero's "Ahoy".
        LoopFrame(16, {KeyEvent(true, SDLK_t, SDL_SCANCODE_T), TextEvent("t")});
        LoopFrame(16, {KeyEvent(false, SDLK_t, SDL_SCANCODE_T)});
        const TestImage first = LoopFrame(16);
        const TestImage second = LoopFrame(150);
        ASSERT_EQ(TextRecords(*control->GetGame(), "Ahoy").size(), 1u);
        const TRect gulls = NewGlyphs(before, first, second, 10, 45);
        EXPECT_GT(gulls.width, 40);
        EXPECT_NEAR(gulls.y, 20, 3);
        if (s == kScrolls[0])
            remark = gulls;
        EXPECT_EQ(gulls, remark) << "the free text stays where it is in the window";
        expectCentredOver(NewGlyphs(before, first, second, hero.y - 40, hero.y), hero, s, "Ahoy");
        ClearTextsAndActions();

        // A right click on the chest knocks: the knock is centred on its anchor (480, 316)
        // in the scene, the middle of the chest's drawn span.
        if (chestAt.x + chestWidth - s > 0) {
            before = LoopFrame(16);
            const TPoint onChest(chestAt.x + chestWidth / 2 - s, chestAt.y + 20);
            Click(onChest, SDL_BUTTON_RIGHT);
            ASSERT_EQ(TextRecords(*control->GetGame(), "Knock, knock.").size(), 1u);
            const TRect knock = TextAfter(before, chestAt.y - 40, chestAt.y);
            ASSERT_GT(knock.width, 40);
            EXPECT_NEAR(2 * knock.x + knock.width, 2 * (chestAt.x - s) + chestWidth, 4);
            EXPECT_LE(knock.y + knock.height, chestAt.y);
            ClearTextsAndActions();
        }

        // The master's dialog: the chosen line is the hero's, the answer the master's,
        // each over its speaker; near the view's left edge the answer is kept inside it.
        StartAction(talking);
        const TGDialog& panel = control->GetDialogPanel();
        for (int frames = 0; frames < 100 && !panel.IsRunning(); ++frames)
            LoopFrame(50);
        ASSERT_TRUE(panel.IsRunning());
        const std::vector<std::string>& lines = panel.GetLineTexts();
        const auto chosen = std::find(lines.begin(), lines.end(), talks[talk].line);
        ASSERT_NE(chosen, lines.end()) << talks[talk].line;
        const TRect line = panel.GetLineRects()[size_t(chosen - lines.begin())];
        before = LoopFrame(16);
        LoopFrame(16, {MotionEvent(line.x + 4, line.y + line.height / 2)});
        LoopFrame(16, {ButtonEvent(true, SDL_BUTTON_LEFT)});
        LoopFrame(16, {ButtonEvent(false, SDL_BUTTON_LEFT)});
        LoopFrame(16, {MotionEvent(kRestingMouse.x, kRestingMouse.y)});
        ASSERT_EQ(TextRecords(*control->GetGame(), talks[talk].line).size(), 1u);
        expectCentredOver(TextAfter(before, hero.y - 40, hero.y), hero, s, talks[talk].line);
        // The frame before the answer's.
        TestImage frame = LoopFrame(16);
        for (int frames = 0; frames < 100 && TextRecords(*control->GetGame(), talks[talk].answer).empty(); ++frames) {
            before = frame;
            frame = LoopFrame(50);
        }
        ASSERT_EQ(TextRecords(*control->GetGame(), talks[talk].answer).size(), 1u);
        const TRect speaker = FrameRect(*master);
        expectOver(TextAfter(before, speaker.y - 40, speaker.y), speaker, s, talks[talk].answer);
        ClearTextsAndActions();
        ++talk;
    }
    EXPECT_EQ(capture.Count(eLogError), 0);
}

// Clicks go the real way (SDL events, the input translation, the game control, the
// scene's hit test). The demo's commands leave their target kind (field 336) at its
// default, objects only: the Walk command is given kind 0 and use on the current
// character here, so that characters can be clicked at all.
TEST_F(DemoScrollTest, AClickWhereAThingIsDrawnActsOnItAtEveryScroll)
{
    TLogCapture capture;
    ASSERT_NE(master, nullptr);
    TQuistralenObject walk = game.GetLink(kFieldGameSelectedCommand);
    ASSERT_TRUE(walk.IsValid());
    walk.SetInt(kFieldButtonHitFilter, 0, eChangeAndNotify);
    walk.SetBool(kFieldButtonUsableOnCharacter, true, eChangeAndNotify);
    // The hero answers a left click by counting it.
    TQuistralenGame& project = *control->GetGame();
    TQuistralenObject harbour = game.GetLink(kFieldGameStartScene);
    TQuistralenObject pokes = project.CreateObject(eTableValues, harbour, kFieldSceneValues);
    pokes.SetName("HeroPokes");
    TQuistralenObject poke = project.CreateObject(eTableActions, Hero()->GetDataObject(), kFieldCharacterActions);
    poke.SetInt(kFieldActionExecutionType, 7, eChangeAndNotify);
    TQuistralenObject count = project.CreateObject(eTableActionParts, poke, kFieldActionParts);
    count.SetInt(kFieldActionPartCode, eActionPartSetValue, eChangeAndNotify);
    count.SetInt(kFieldActionPartValue1, 1, eChangeAndNotify); // +=
    count.SetInt(kFieldActionPartValue2, 1, eChangeAndNotify);
    count.SetLink(kFieldActionPartTarget, pokes, false);

    const TQuistralenObject chestData = Object("Chest");
    const TPoint chestAt = chestData.GetLink(kFieldObjectPicture).GetSprite(kFieldSpritePicture).GetPosition();
    const int chestWidth = Decoded("chest.png")->GetPixelWidth();
    // The middle of what of a rectangle of the scene the window shows.
    auto middle = [&](const TRect& rect, int s) {
        const int left = std::max(rect.x - s, 0), right = std::min(rect.x - s + rect.width, kWidth);
        return TPoint((left + right) / 2, rect.y + rect.height / 2);
    };
    auto under = [&]() {
        const TManagedObject* object = control->GetCommandState().GetObjectUnderCursor();
        return object ? object->GetName() : std::string();
    };
    int knocks = Value("ChestKnocks"), heroPokes = 0;
    for (const int s : kScrolls) {
        SCOPED_TRACE("scroll " + std::to_string(s));
        ScrollTo(s);
        if (chestAt.x + chestWidth - s > 0) {
            const TPoint onChest(middle(TRect(chestAt.x, chestAt.y, chestWidth, 40), s));
            LoopFrame(600, {MotionEvent(onChest.x, onChest.y)});
            EXPECT_EQ(under(), "Chest");
            Click(onChest, SDL_BUTTON_RIGHT);
            EXPECT_EQ(Value("ChestKnocks"), ++knocks);
            ClearTextsAndActions();
        }
        const TPoint onMaster = middle(FrameRect(*master), s);
        LoopFrame(600, {MotionEvent(onMaster.x, onMaster.y)});
        EXPECT_EQ(under(), "Harbour master");
        Click(onMaster, SDL_BUTTON_LEFT);
        EXPECT_TRUE(FindRunningActionByName("Talk to the master").IsValid());
        ClearTextsAndActions();

        const TPoint onHero = middle(FrameRect(*Hero()), s);
        LoopFrame(600, {MotionEvent(onHero.x, onHero.y)});
        EXPECT_EQ(under(), "Hero");
        Click(onHero, SDL_BUTTON_LEFT);
        EXPECT_EQ(pokes.GetInt(kFieldValueValue), ++heroPokes);
        ClearTextsAndActions();
    }
    EXPECT_EQ(capture.Count(eLogError), 0);
}

// No motion event comes while the mouse rests: the main loop reads where the pointer
// is before its first frame, so the view follows the hero from the start.
TEST_F(DemoFrameTest, WithTheMouseLeftUntouchedTheViewFollowsTheHero)
{
    TLogCapture capture;
    TGCharacter* hero = Hero();
    ASSERT_NE(hero, nullptr);
    const TPoint target = BehindTheCrates();
    TQuistralenObject(hero->GetDataObject()).SetPoint(kFieldCharacterWalkTarget, target, eChangeAndNotify);
    // Frames of 50 ms, the mouse resting in the middle of the window.
    TIdleEvents events(clock, 120, 50);
    events.pointer = TPoint(kWidth / 2, 200);
    TMainLoop loop(*control, events, settings);
    loop.Run();
    EXPECT_EQ(hero->GetPosition(), target);
    EXPECT_GT(control->GetScene().GetScrollPos().x, target.x - kWidth) << "the hero stays in view";
    EXPECT_EQ(capture.Count(eLogError), 0);
}

} // namespace

namespace {

// The scene parts the lighthouse's doors and the pause menu use, as their rows say, for
// a build that does not have them yet; the built-in ones are left as they are.
class TSceneParts {
public:
    TSceneParts()
    {
        Install(10, [](TActionPass& pass, const TTActionPart& part) {
            GetShownSceneView()->ChangeSceneAtObject(part.GetLink(kFieldActionPartTarget2),
                part.GetLink(kFieldActionPartTarget), part.GetInt(kFieldActionPartValue1) != 0,
                part.GetInt(kFieldActionPartValue2));
        });
        Install(46, [](TActionPass& pass, const TTActionPart& part) {
            GetShownSceneView()->ShowScene(part.GetLink(kFieldActionPartTarget),
                part.GetInt(kFieldActionPartValue1) != 0);
        });
        Install(54, [](TActionPass& pass, const TTActionPart& part) {
            GetShownSceneView()->ShowScene(part.GetLink(kFieldActionPartTarget).GetLink(kFieldCharacterScene),
                part.GetInt(kFieldActionPartValue1) != 0);
        });
    }
    ~TSceneParts()
    {
        for (int code : m_Installed)
            SetActionPartFunction(code, nullptr);
    }

private:
    void Install(int code, TActionPartFunction function)
    {
        if (GetActionPartFunction(code))
            return;
        SetActionPartFunction(code, function);
        m_Installed.push_back(code);
    }
    std::vector<int> m_Installed;
};

double Distance(const TPoint& a, const TPoint& b) { return std::hypot(double(a.x - b.x), double(a.y - b.y)); }

TEST_F(DemoFrameTest, TheDoorLeadsIntoTheLighthouseAndTheMenuKeyPausesTheGame)
{
    TSceneParts parts;
    TLogCapture capture;
    TGCharacter* hero = Hero();
    ASSERT_NE(hero, nullptr);
    TQuistralenObject game = control->GetGame()->GetGameObject();
    auto value = [&](const char* name) {
        TQuistralenObject found;
        TQuistralenObjectList scenes;
        game.GetLinks(kFieldGameScenes, 0, scenes);
        for (const TQuistralenObject& scene : scenes) {
            TQuistralenObjectList values;
            scene.GetLinks(kFieldSceneValues, 0, values);
            for (const TQuistralenObject& candidate : values) {
                if (candidate.GetName() == name)
                    found = candidate;
            }
        }
        return found.IsValid() ? found.GetInt(kFieldValueValue) : -1;
    };
    auto shown = [&]() { return control->GetScene().GetSceneObject().GetName(); };
    auto click = [&](TPoint at) {
        LoopFrame(600, {MotionEvent(at.x, at.y)});
        LoopFrame(16, {ButtonEvent(true, SDL_BUTTON_LEFT)});
        return LoopFrame(16, {ButtonEvent(false, SDL_BUTTON_LEFT)});
    };
    ASSERT_EQ(shown(), "Harbour");
    ASSERT_EQ(control->GetScene().GetScrollPos(), TPoint(0, 0));
    EXPECT_NE(control->GetSoundInterface()->GetMusicName().find("harbour.ogg"), std::string::npos);
    EXPECT_EQ(game.GetInt(kFieldGameSceneFadeKind), 3);

    // The door on the harbour: after the fade the hero stands at the inner door's walk-to
    // point, facing away from it, and the lighthouse has counted him in. (Entering the
    // first scene left it too.)
    const int leaves = value("HarbourLeaves");
    click(TPoint(65, 375));
    EXPECT_EQ(shown(), "Lighthouse");
    EXPECT_EQ(hero->GetPosition(), TPoint(320, 440));
    EXPECT_EQ(hero->GetDataObject().GetInt(kFieldCharacterDirection), OppositeDirection(90));
    EXPECT_EQ(value("LighthouseVisits"), 1);
    EXPECT_EQ(value("HarbourLeaves"), leaves + 1);
    EXPECT_FALSE(control->GetScene().IsChangingScene());
    // Its own music took over from the harbour's.
    const std::string music = control->GetSoundInterface()->GetMusicName();
    EXPECT_NE(music.find("cove.mod"), std::string::npos) << music;
    TestImage frame = Frame(16);
    auto inside = Decoded("lighthouse.png");
    EXPECT_TRUE(Near(frame.At(20, 20), Rgb(*inside, 20, 20)));
    // The light map (half the background's size) tints him by the light at his feet.
    auto light = Decoded("lighthouse_light.png");
    EXPECT_EQ(hero->GetTintColour(), control->GetScene().GetLightAt(TPoint(320, 440)));
    const uint32_t lit = Rgb(*light, 160, 220);
    EXPECT_EQ(uint32_t(hero->GetTintColour()) & 0xFFFFFF,
        ((lit >> 16) & 0xFF) | (lit & 0xFF00) | ((lit & 0xFF) << 16));

    // Out again through the inner door, to the harbour's door.
    click(TPoint(320, 360));
    EXPECT_EQ(shown(), "Harbour");
    EXPECT_EQ(hero->GetPosition(), TPoint(65, 440));
    EXPECT_EQ(value("HarbourLeaves"), leaves + 1);

    // The key m shows the pause menu while the hero walks; its own cursor shows.
    const TPoint start = hero->GetPosition();
    // Far enough that he still walks after the menu's two half fades of the start action's
    // fade kind.
    TQuistralenObject(hero->GetDataObject()).SetPoint(kFieldCharacterWalkTarget, BehindTheCrates(), eChangeAndNotify);
    for (int frames = 0; frames < 10; ++frames)
        Frame(50);
    const double before = Distance(start, hero->GetPosition());
    ASSERT_GT(before, 0.0);
    ASSERT_TRUE(hero->IsWalking());
    LoopFrame(16, {KeyEvent(true, SDLK_m, SDL_SCANCODE_M), TextEvent("m")});
    LoopFrame(16, {KeyEvent(false, SDLK_m, SDL_SCANCODE_M)});
    EXPECT_EQ(shown(), "Pause");
    EXPECT_TRUE(control->GetScene().IsMenuShown());
    frame = LoopFrame(16, {MotionEvent(100, 100)});
    auto hand = Decoded("menu_cursor.png");
    EXPECT_TRUE(Near(frame.At(105, 105), Rgb(*hand, 5, 5)));
    const TPoint paused = hero->GetPosition();
    for (int frames = 0; frames < 20; ++frames)
        Frame(250);
    EXPECT_EQ(hero->GetPosition(), paused);

    // "Back" returns; the five seconds in the menu do not count for his walk.
    click(TPoint(320, 320));
    EXPECT_EQ(shown(), "Harbour");
    EXPECT_FALSE(control->GetScene().IsMenuShown());
    EXPECT_TRUE(hero->IsWalking());
    EXPECT_LT(Distance(paused, hero->GetPosition()), before);
    EXPECT_EQ(capture.Count(eLogError), 0);
}

} // namespace

namespace {

// The demo with its scripts, driven by keys and clicks: the logbook and the lighthouse's
// autosave.
class DemoLogbookTest : public DemoArrivalScriptTest {
protected:
    void Click(TPoint at)
    {
        LoopFrame(600, {MotionEvent(at.x, at.y)});
        LoopFrame(16, {ButtonEvent(true, SDL_BUTTON_LEFT)});
        LoopFrame(16, {ButtonEvent(false, SDL_BUTTON_LEFT)});
        // Actions started by the click run their parts in the next frame.
        LoopFrame(16);
    }
    void PressL()
    {
        LoopFrame(16, {KeyEvent(true, SDLK_l, SDL_SCANCODE_L), TextEvent("l")});
        LoopFrame(16, {KeyEvent(false, SDLK_l, SDL_SCANCODE_L)});
    }
    std::string Shown() const { return control->GetScene().GetSceneObject().GetName(); }
    void Press(SDL_Keycode key, SDL_Scancode code)
    {
        LoopFrame(16, {KeyEvent(true, key, code)});
        LoopFrame(16, {KeyEvent(false, key, code)});
    }
    // The master's dialog, once the hero has waved his flag.
    void TalkToTheMaster()
    {
        TQuistralenObject talking;
        ASSERT_TRUE(control->GetGame()->GetObjectByName("Talk to the master", eTableActions, talking));
        StartAction(talking);
        UntilTheDialogRuns();
    }
    void UntilTheDialogRuns()
    {
        for (int frames = 0; frames < 200 && !control->GetDialogPanel().IsRunning(); ++frames)
            LoopFrame(50);
        ASSERT_TRUE(control->GetDialogPanel().IsRunning());
    }
    // Clicks a line of the running dialog, scrolling the panel down to it first.
    void ChooseLine(const std::string& text)
    {
        const TGDialog& panel = control->GetDialogPanel();
        const std::vector<std::string>& lines = panel.GetLineTexts();
        const auto found = std::find(lines.begin(), lines.end(), text);
        ASSERT_NE(found, lines.end()) << text;
        const size_t index = size_t(found - lines.begin());
        const TRect& box = panel.GetPanelRect();
        auto inside = [&] {
            const TRect& line = panel.GetLineRects()[index];
            return line.y >= box.y && line.y + line.height <= box.y + box.height;
        };
        // The arrow below the panel's right end.
        const TPoint down(kWidth - 20, box.y + box.height - 8);
        for (int clicks = 0; clicks < 10 && !inside() && panel.CanScrollDown(); ++clicks)
            Click(down);
        ASSERT_TRUE(inside()) << text;
        const TRect line = panel.GetLineRects()[index];
        Click(TPoint(line.x + 4, line.y + line.height / 2));
        EXPECT_FALSE(panel.IsRunning());
    }
    // The codes of the parts of the action the chosen line runs.
    std::vector<int> ChosenLineParts() const
    {
        TQuistralenObjectList parts;
        control->GetGame()->GetGameObject().GetLink(kFieldGameDialogAction).GetLinks(kFieldActionParts, 0, parts);
        std::vector<int> codes;
        for (const TQuistralenObject& part : parts)
            codes.push_back(part.GetInt(kFieldActionPartCode));
        return codes;
    }
    const TSavegameList& List() const { return dynamic_cast<const THScene&>(control->GetScene()).GetSavegameList(); }
    std::string Savegame(const std::string& name) const { return TMSavegame::GetFolderName() + "/" + name; }
    int Value(const std::string& name) const
    {
        TQuistralenObjectList scenes, values;
        control->GetGame()->GetGameObject().GetLinks(kFieldGameScenes, 0, scenes);
        for (const TQuistralenObject& scene : scenes) {
            scene.GetLinks(kFieldSceneValues, 0, values);
            for (const TQuistralenObject& value : values) {
                if (value.GetName() == name)
                    return value.GetInt(kFieldValueValue);
            }
        }
        return -1;
    }
    // How many pixels of the rectangle differ from the same pixels of another frame.
    static int Changed(const TestImage& frame, const TestImage& before, const TRect& r)
    {
        int changed = 0;
        for (int y = r.y; y < r.y + r.height; y += 2) {
            for (int x = r.x; x < r.x + r.width; x += 2)
                changed += Close(frame.At(x, y), before.At(x, y), 8) ? 0 : 1;
        }
        return changed;
    }
    // Where the shown screen differs from the empty logbook, the snapshot in the savegame
    // area shows the screen at 120 x 90.
    static void ExpectSnapshot(const TestImage& frame, const TestImage& empty, const TestImage& screen, TPoint corner)
    {
        int differing = 0, matching = 0;
        for (int y = 1; y < 90; y += 4) {
            for (int x = 1; x < 120; x += 4) {
                const uint32_t expected = screen.At(x * 640 / 120 + 2, y * 480 / 90 + 2);
                if (Close(empty.At(corner.x + x, corner.y + y), expected, 40))
                    continue;
                ++differing;
                matching += Close(frame.At(corner.x + x, corner.y + y), expected, 40) ? 1 : 0;
            }
        }
        EXPECT_GT(differing, 50) << corner.y;
        EXPECT_GE(matching * 10, differing * 8) << corner.y << ": " << matching << " of " << differing;
    }
};

// The logbook's savegame areas (a snapshot each) and the lines of their texts below them;
// its buttons.
const TRect kAreas[] = {TRect(260, 20, 120, 90), TRect(260, 135, 120, 90), TRect(260, 250, 120, 90)};
TRect TextOf(const TRect& area) { return TRect(140, area.y + 91, 360, 16); }
TPoint Centre(const TRect& r) { return TPoint(r.x + r.width / 2, r.y + r.height / 2); }
const TPoint kPrevious(100, 390), kSave(240, 390), kDelete(380, 390), kNext(520, 390), kLoad(240, 445),
    kBackButton(380, 445);

TEST_F(DemoLogbookTest, TheKeyLOpensTheLogbookWhoseButtonsSaveDeleteAndPageTheSavegames)
{
    TSceneParts parts;
    TLogCapture capture;
    const TestImage harbour = LoopFrame(16);
    ASSERT_EQ(Shown(), "Harbour");
    PressL();
    ASSERT_EQ(Shown(), "Logbook");
    EXPECT_TRUE(control->GetScene().IsMenuShown());
    ASSERT_EQ(List().GetAreas().size(), 3u);
    EXPECT_TRUE(List().GetSlots().empty());
    const TestImage empty = LoopFrame(16);

    // An area chosen, "Save" writes a list savegame that shows in it: the harbour's
    // snapshot and the savegame's text.
    Click(Centre(kAreas[0]));
    Click(kSave);
    EXPECT_EQ(savegames.Names(), std::vector<std::string>{"Savegames"});
    EXPECT_TRUE(TFileName(Savegame("savegame00.dat")).FileExists());
    ASSERT_EQ(List().GetSlots().size(), 1u);
    EXPECT_EQ(List().GetSlots()[0]->GetText().rfind("Harbour ", 0), 0u) << List().GetSlots()[0]->GetText();
    TestImage frame = LoopFrame(16);
    ExpectSnapshot(frame, empty, harbour, TPoint(kAreas[0].x, kAreas[0].y));
    EXPECT_GT(Changed(frame, empty, TextOf(kAreas[0])), 20);
    EXPECT_EQ(Changed(frame, empty, kAreas[1]), 0);
    EXPECT_EQ(Changed(frame, empty, TextOf(kAreas[1])), 0);

    // "Delete" removes the chosen one.
    Click(kDelete);
    EXPECT_FALSE(TFileName(Savegame("savegame00.dat")).FileExists());
    EXPECT_TRUE(List().GetSlots().empty());
    frame = LoopFrame(16);
    EXPECT_EQ(Changed(frame, empty, kAreas[0]), 0);
    EXPECT_EQ(Changed(frame, empty, TextOf(kAreas[0])), 0);

    // Three savegames fill the page; "Next" turns to an empty one, where a fourth goes.
    for (const TRect& area : kAreas) {
        Click(Centre(area));
        Click(kSave);
    }
    frame = LoopFrame(16);
    for (const TRect& area : kAreas)
        EXPECT_GT(Changed(frame, empty, area), 100) << area.y;
    Click(kNext);
    EXPECT_EQ(List().GetFirstVisible(), 3);
    frame = LoopFrame(16);
    for (const TRect& area : kAreas)
        EXPECT_EQ(Changed(frame, empty, area), 0) << area.y;
    Click(Centre(kAreas[0]));
    Click(kSave);
    EXPECT_TRUE(TFileName(Savegame("savegame03.dat")).FileExists());
    ASSERT_EQ(List().GetSlots().size(), 4u);

    // Paging stops at either end: the second page shows the fourth alone.
    const struct {
        TPoint button;
        int first;
    } pages[] = {{kNext, 3}, {kPrevious, 0}, {kPrevious, 0}, {kNext, 3}};
    for (const auto& page : pages) {
        Click(page.button);
        EXPECT_EQ(List().GetFirstVisible(), page.first);
        frame = LoopFrame(16);
        EXPECT_GT(Changed(frame, empty, kAreas[0]), 100);
        for (const TRect& area : {kAreas[1], kAreas[2]})
            EXPECT_EQ(Changed(frame, empty, area) > 0, page.first == 0) << page.first << ", " << area.y;
    }
    std::vector<std::string> files;
    for (int slot = 0; slot < 4; ++slot)
        files.push_back("savegame0" + std::to_string(slot) + ".dat");
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(TMSavegame::GetFolderName()))
        found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, files);

    // "Back" returns to the harbour.
    Click(kBackButton);
    EXPECT_EQ(Shown(), "Harbour");
    EXPECT_FALSE(control->GetScene().IsMenuShown());
    EXPECT_EQ(capture.Count(eLogError), 0) << AllLines(capture);
    EXPECT_EQ(capture.Count(eLogWarning), 0) << AllLines(capture);
}

TEST_F(DemoLogbookTest, EnteringTheLighthouseKeepsAnAutosaveWhoseLoadLogsTheVisit)
{
    TSceneParts parts;
    TLogCapture capture;
    const TPoint outerDoor(65, 375), innerDoor(320, 360);
    const std::string autosave = Savegame("bookmark02.dat");
    for (int visit = 1; visit <= 2; ++visit) {
        Click(outerDoor);
        ASSERT_EQ(Shown(), "Lighthouse");
        EXPECT_EQ(Value("LighthouseVisits"), visit);
        // The welcome saves once the fade is well over.
        EXPECT_EQ(TFileName(autosave).FileExists(), visit > 1);
        for (int frames = 0; frames < 15; ++frames)
            LoopFrame(100);
        EXPECT_TRUE(TFileName(autosave).FileExists()) << visit;
        Click(innerDoor);
        ASSERT_EQ(Shown(), "Harbour");
    }
    // Its own slot, not the quick save's.
    EXPECT_FALSE(TFileName(Savegame("bookmark01.dat")).FileExists());
    EXPECT_TRUE(LinesStarting(capture, "Loaded the demo").empty()) << AllLines(capture);

    // F7 loads it.
    LoopFrame(16, {KeyEvent(true, SDLK_F7, SDL_SCANCODE_F7)});
    LoopFrame(16, {KeyEvent(false, SDLK_F7, SDL_SCANCODE_F7)});
    for (int frames = 0; frames < 3; ++frames)
        LoopFrame(16);
    EXPECT_EQ(Shown(), "Lighthouse");
    EXPECT_EQ(LinesStarting(capture, "Loaded the demo"), std::vector<std::string>{"Loaded the demo at visit 2"})
        << AllLines(capture);
    // The load counts no visit of its own.
    EXPECT_EQ(Value("LighthouseVisits"), 2);
    EXPECT_EQ(capture.Count(eLogError), 0) << AllLines(capture);
}

TEST_F(DemoLogbookTest, TheLoadButtonLoadsTheSavegameOfTheChosenArea)
{
    TSceneParts parts;
    TLogCapture capture;
    LoopFrame(16);
    TQuistralenObject chestOpen = Named(eTableConditions, "ChestOpen");
    ASSERT_FALSE(chestOpen.GetBool(kFieldConditionValue));
    // The first savegame with the chest closed, the second with it open.
    PressL();
    ASSERT_EQ(Shown(), "Logbook");
    Click(Centre(kAreas[0]));
    Click(kSave);
    chestOpen.SetBool(kFieldConditionValue, true, eChangeAndNotify);
    Click(Centre(kAreas[1]));
    Click(kSave);
    ASSERT_EQ(List().GetSlots().size(), 2u);
    Click(kBackButton);
    ASSERT_EQ(Shown(), "Harbour");

    PressL();
    ASSERT_EQ(Shown(), "Logbook");
    // With no savegame chosen, or an empty area chosen, there is nothing to load.
    Click(kLoad);
    EXPECT_EQ(Shown(), "Logbook");
    Click(Centre(kAreas[2]));
    Click(kLoad);
    EXPECT_EQ(Shown(), "Logbook");
    EXPECT_FALSE(capture.Contains(" is loaded")) << AllLines(capture);
    const struct {
        int area;
        const char* file;
        bool open;
    } loads[] = {{0, "savegame00.dat", false}, {1, "savegame01.dat", true}};
    for (const auto& load : loads) {
        SCOPED_TRACE(load.file);
        if (Shown() != "Logbook")
            PressL();
        ASSERT_EQ(Shown(), "Logbook");
        Click(Centre(kAreas[load.area]));
        Click(kLoad);
        // The game the savegame holds replaces the logbook.
        EXPECT_EQ(Shown(), "Harbour");
        EXPECT_FALSE(control->GetScene().IsMenuShown());
        EXPECT_EQ(chestOpen.GetBool(kFieldConditionValue), load.open);
        EXPECT_TRUE(capture.Contains("The savegame " + Savegame(load.file) + " is loaded")) << AllLines(capture);
    }
    EXPECT_EQ(capture.Count(eLogError), 0) << AllLines(capture);
    EXPECT_EQ(capture.Count(eLogWarning), 0) << AllLines(capture);
}

// The action a chosen dialog line runs is an object the game makes while it runs, which
// savegames do not hold. A savegame that names it reads in a new game without a warning,
// a running line's action it held is left out there, and the dialog works on.
TEST_F(DemoLogbookTest, SavegamesNamingAChosenLinesActionLoadCleanlyInANewGame)
{
    TSceneParts parts;
    TLogCapture capture;
    LoopFrame(16);
    TalkToTheMaster();
    ChooseLine("Where is the lighthouse?");
    const TQuistralenObject lineAction = control->GetGame()->GetGameObject().GetLink(kFieldGameDialogAction);
    ASSERT_TRUE(lineAction.IsValid());
    const int actionId = lineAction.GetKey().objectId;
    // While the hero says the line the quick slot keeps the game, as F5 would if keys
    // were not held back while he speaks.
    LoopFrame(16);
    control->SaveGame(1);
    // The line goes on, the dialog comes back and "Goodbye." ends it; the logbook then
    // keeps the game in a list savegame.
    UntilTheDialogRuns();
    ChooseLine("Goodbye.");
    auto lineRuns = [&] {
        for (size_t i = 0; i < GetRunningActionCount(); ++i) {
            if (GetRunningAction(i)->GetDataObject() == lineAction && !GetRunningAction(i)->IsFinished())
                return true;
        }
        return false;
    };
    for (int frames = 0; frames < 200 && lineRuns(); ++frames)
        LoopFrame(50);
    ASSERT_FALSE(lineRuns());
    EXPECT_FALSE(control->GetDialogPanel().IsRunning());
    PressL();
    ASSERT_EQ(Shown(), "Logbook");
    Click(Centre(kAreas[0]));
    Click(kSave);
    Click(kBackButton);
    ASSERT_EQ(Shown(), "Harbour");
    // Both name the line's action; the quick slot has it running too.
    const std::string named = Format("<T481 T21=\"T\" T13=\"%d\" T19=\"7\"", actionId);
    const std::string running = Format("<T625 T21=\"F\" T13=\"%d\" T19=\"7\"", actionId);
    const TReadSavegame quick = ReadByHand(Savegame("bookmark01.dat"));
    const TReadSavegame list = ReadByHand(Savegame("savegame00.dat"));
    ASSERT_FALSE(quick.entries.empty());
    ASSERT_FALSE(list.entries.empty());
    EXPECT_NE(quick.entries[0].find(named), std::string::npos);
    EXPECT_NE(quick.entries[0].find(running), std::string::npos);
    EXPECT_NE(list.entries[0].find(named), std::string::npos);
    EXPECT_EQ(capture.Count(eLogWarning), 0) << AllLines(capture);

    const struct {
        const char* file;
        bool fromTheLogbook;
    } loads[] = {{"bookmark01.dat", false}, {"savegame00.dat", true}};
    for (const auto& load : loads) {
        SCOPED_TRACE(load.file);
        StartAnew();
        ASSERT_FALSE(HasFatalFailure());
        capture.Clear();
        LoopFrame(16);
        TQuistralenObject none;
        ASSERT_FALSE(control->GetGame()->GetObject(TObjectKey(actionId, eTableActions), none, false));
        if (load.fromTheLogbook) {
            // The logbook reads the savegame for its text, then loads it.
            PressL();
            ASSERT_EQ(List().GetSlots().size(), 1u);
            EXPECT_EQ(List().GetSlots()[0]->GetText().rfind("Harbour ", 0), 0u);
            Click(Centre(kAreas[0]));
            Click(kLoad);
        } else {
            Press(SDLK_F9, SDL_SCANCODE_F9);
        }
        ASSERT_TRUE(capture.Contains("The savegame " + Savegame(load.file) + " is loaded")) << AllLines(capture);
        EXPECT_EQ(Shown(), "Harbour");
        EXPECT_TRUE(control->GetGame()->GetGameObject().GetLink(kFieldGameDialogAction).IsInvalid());
        LoopFrame(16);
        // Nothing runs, or is kept to be saved again, for the line's action it lacks.
        for (size_t i = 0; i < GetRunningActionCount(); ++i)
            EXPECT_TRUE(GetRunningAction(i)->GetDataObject().IsValid()) << i;
        TQuistralenObjectList records;
        control->GetGame()->GetObjects(eTableActiveActions, records, false);
        for (const TQuistralenObject& record : records)
            EXPECT_TRUE(record.GetLink(kFieldActiveActionAction).IsValid()) << record.GetName();

        // Choosing a line runs its action: the hero says it, the master answers, and
        // the dialog comes back.
        TalkToTheMaster();
        ChooseLine("Any work for me?");
        EXPECT_EQ(ChosenLineParts(), (std::vector<int>{23, 23, 13}));
        UntilTheDialogRuns();
        const std::vector<std::string>& lines = control->GetDialogPanel().GetLineTexts();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Goodbye."), lines.end());
        EXPECT_EQ(capture.Count(eLogError), 0) << AllLines(capture);
        EXPECT_EQ(capture.Count(eLogWarning), 0) << AllLines(capture);
    }
}

} // namespace

namespace {

TEST_F(DemoFrameTest, WithWalkTheCursorLightsUpOverTheMasterAndAClickOpensHisDialog)
{
    TLogCapture capture;
    auto arrow = Decoded("cursor.png");
    auto grey = Decoded("cursor_inactive.png");
    const TQuistralenObject game = control->GetGame()->GetGameObject();
    const TQuistralenObject master = Named(eTableCharacters, "Harbour master");
    LoopFrame(600, {MotionEvent(100, 200)});
    ASSERT_EQ(game.GetLink(kFieldGameSelectedCommand).GetName(), "Walk");
    // He stands at his start place; 40 pixels above his feet lies his coat at every scale
    // of the way system (60 to 100 percent of his 90 pixels).
    const TPoint feet = master.GetLink(kFieldCharacterStartObject).GetPoint(kFieldObjectWalkTo);
    const TPoint scroll = control->GetScene().GetScrollPos();
    const TPoint over(feet.x - scroll.x, feet.y - 40 - scroll.y);
    ASSERT_TRUE(over.x >= 0 && over.x < kWidth) << over.x;
    const TestImage frame = LoopFrame(16, {MotionEvent(over.x, over.y)});
    EXPECT_TRUE(CursorDrawnAt(frame, over, *arrow)) << "the cursor is active over him";
    EXPECT_FALSE(CursorDrawnAt(frame, over, *grey));

    LoopFrame(16, {ButtonEvent(true, SDL_BUTTON_LEFT)});
    LoopFrame(16, {ButtonEvent(false, SDL_BUTTON_LEFT)});
    const TGDialog& panel = control->GetDialogPanel();
    for (int frames = 0; frames < 100 && !panel.IsRunning(); ++frames)
        LoopFrame(50);
    EXPECT_TRUE(panel.IsRunning()) << "his dialog opens";
    EXPECT_EQ(capture.Count(eLogError), 0);
}

TEST_F(DemoFrameTest, TheChestIsDrawnOverACharacterBehindItAndUnderOneInFrontOfIt)
{
    TLogCapture capture;
    auto picture = Decoded("chest.png");
    const TQuistralenObject chest = Named(eTableObjects, "Chest");
    TPointList border;
    chest.GetPointList(kFieldObjectPolygon, border);
    const TRect box = Bounds(border);
    const TPoint corner = chest.GetLink(kFieldObjectPicture).GetSprite(kFieldSpritePicture).GetPosition();
    // Its paint order is its front edge, inside its picture: characters whose feet are
    // above it stand behind the chest.
    const int front = chest.GetInt(kFieldObjectPaintOrder);
    ASSERT_GT(front, box.y);
    ASSERT_LE(front, box.y + box.height);
    TGCharacter* master = CharacterNamed("Harbour master");
    ASSERT_NE(master, nullptr);
    Frame(16);
    ASSERT_EQ(control->GetScene().GetScrollPos(), TPoint(0, 0));
    const struct {
        int feet;
        bool chestOnTop;
    } cases[] = {{front - 10, true}, {front + 10, false}};
    for (const auto& place : cases) {
        TQuistralenObject(master->GetDataObject())
            .SetPoint(kFieldCharacterPosition, TPoint(box.x + box.width / 2, place.feet), eChangeAndNotify);
        Frame(16);
        const TestImage image = Frame(16);
        const TRect rect = master->GetScreenRect();
        // Where he and the chest's picture overlap, how much of the chest shows.
        int overlap = 0, chestShown = 0;
        for (int y = std::max(rect.y, corner.y); y < std::min(rect.y + rect.height, corner.y + 60); ++y) {
            for (int x = std::max(rect.x, corner.x); x < std::min(rect.x + rect.width, corner.x + 80); ++x) {
                if (Alpha(*picture, x - corner.x, y - corner.y) < 255)
                    continue;
                ++overlap;
                chestShown += Near(image.At(x, y), Rgb(*picture, x - corner.x, y - corner.y)) ? 1 : 0;
            }
        }
        ASSERT_GT(overlap, 100) << place.feet << ": he is drawn at " << rect.x << "," << rect.y << " " << rect.width
                                << "x" << rect.height;
        // Raindrops fall over both.
        if (place.chestOnTop) {
            EXPECT_GE(chestShown * 10, overlap * 9) << "behind, at " << place.feet << ": " << chestShown << " of "
                                                    << overlap;
        } else {
            EXPECT_LE(chestShown * 10, overlap * 8) << "in front, at " << place.feet << ": " << chestShown << " of "
                                                    << overlap;
        }
    }
    EXPECT_EQ(capture.Count(eLogError), 0);
}

TEST_F(DemoFrameTest, TheVerbsAreLabelledAndTheSelectedOneIsLit)
{
    TLogCapture capture;
    const TQuistralenObject game = control->GetGame()->GetGameObject();
    const TQuistralenObject bar = Named(eTableInterfaces, "Commands");
    const TPoint barAt = bar.GetPoint(kFieldInterfacePosition);
    struct TVerb {
        std::string name;
        TRect box;
        TPoint corner;
        std::unique_ptr<TPictureIO> active, normal;
    };
    std::vector<TVerb> verbs;
    TQuistralenObjectList buttons;
    bar.GetLinks(kFieldInterfaceButtons, 1, buttons);
    for (const TQuistralenObject& button : buttons) {
        if (button.GetInt(kFieldButtonType) != 3)
            continue;
        TPointList border;
        button.GetPointList(kFieldButtonPolygon, border);
        TVerb verb;
        verb.name = button.GetName();
        verb.box = Bounds(border);
        verb.box.x += barAt.x;
        verb.box.y += barAt.y;
        const TSprite active = button.GetLink(kFieldButtonPicture1).GetSprite(kFieldSpritePicture);
        const TSprite normal = button.GetLink(kFieldButtonPicture2).GetSprite(kFieldSpritePicture);
        verb.corner = TPoint(active.GetPosition().x + barAt.x, active.GetPosition().y + barAt.y);
        verb.active = DecodedPath(active.GetPath().GetFullPath());
        verb.normal = DecodedPath(normal.GetPath().GetFullPath());
        verbs.push_back(std::move(verb));
    }
    ASSERT_EQ(verbs.size(), 3u);
    // A label: pixels of neither the picture's frame nor its fill.
    auto labelPixels = [](const TPictureIO& picture) {
        const uint32_t frame = Rgb(picture, 0, 0), fill = Rgb(picture, 3, 3);
        int count = 0;
        for (int y = 0; y < picture.GetPixelHeight(); ++y) {
            for (int x = 0; x < picture.GetPixelWidth(); ++x)
                count += !Close(Rgb(picture, x, y), frame, 40) && !Close(Rgb(picture, x, y), fill, 40) ? 1 : 0;
        }
        return count;
    };
    for (const TVerb& verb : verbs) {
        EXPECT_GT(labelPixels(*verb.normal), 40) << verb.name;
        EXPECT_GT(labelPixels(*verb.active), 40) << verb.name;
    }
    // Which look a verb is drawn with.
    auto shows = [](const TestImage& image, const TVerb& verb, const TPictureIO& look) {
        int matching = 0, total = 0;
        for (int y = 0; y < look.GetPixelHeight(); ++y) {
            for (int x = 0; x < look.GetPixelWidth(); ++x) {
                ++total;
                matching += Near(image.At(verb.corner.x + x, verb.corner.y + y), Rgb(look, x, y)) ? 1 : 0;
            }
        }
        return matching * 20 >= total * 19;
    };
    auto expectSelected = [&](const TestImage& image, const std::string& selected) {
        EXPECT_EQ(game.GetLink(kFieldGameSelectedCommand).GetName(), selected);
        for (const TVerb& verb : verbs) {
            const bool lit = verb.name == selected;
            EXPECT_TRUE(shows(image, verb, lit ? *verb.active : *verb.normal)) << verb.name;
            EXPECT_FALSE(shows(image, verb, lit ? *verb.normal : *verb.active)) << verb.name;
        }
    };
    expectSelected(LoopFrame(600, {MotionEvent(100, 200)}), "Walk");
    // A click on Look selects it.
    const auto look = std::find_if(verbs.begin(), verbs.end(), [](const TVerb& verb) { return verb.name == "Look"; });
    ASSERT_NE(look, verbs.end());
    const TPoint centre(look->box.x + look->box.width / 2, look->box.y + look->box.height / 2);
    LoopFrame(16, {MotionEvent(centre.x, centre.y)});
    LoopFrame(16, {ButtonEvent(true, SDL_BUTTON_LEFT)});
    LoopFrame(16, {ButtonEvent(false, SDL_BUTTON_LEFT)});
    expectSelected(LoopFrame(16, {MotionEvent(100, 200)}), "Look");

    // The pause menu's button is labelled too.
    TQuistralenObject back;
    ASSERT_TRUE(Named(eTableScenes, "Pause").FindLinkByName("Back", kFieldSceneObjects, back));
    EXPECT_GT(labelPixels(*DecodedPath(
                  back.GetLink(kFieldObjectPicture).GetSprite(kFieldSpritePicture).GetPath().GetFullPath())),
        40);
    EXPECT_EQ(capture.Count(eLogError), 0);
}

TEST_F(DemoFrameTest, TheWaySystemKeepsTheHeroOnTheQuay)
{
    auto background = DecodedPath(Harbour().GetSprite(kFieldSceneBackground).GetPath().GetFullPath());
    // The harbour's sand is redder than blue; its sea and sky are bluer.
    auto onSand = [&](TPoint p) {
        const int x = std::clamp(p.x, 0, background->GetPixelWidth() - 1);
        const int y = std::clamp(p.y, 0, background->GetPixelHeight() - 1);
        const uint32_t rgb = Rgb(*background, x, y);
        return int(rgb >> 16) > int(rgb & 0xFF) + 20;
    };
    for (const TPoint& point : WayPoints())
        EXPECT_TRUE(onSand(point)) << "way point " << point.x << "," << point.y;
    for (const auto& polygon : WalkBorder()) {
        for (const TPoint& point : polygon)
            EXPECT_TRUE(onSand(point)) << "border " << point.x << "," << point.y;
    }
    EXPECT_TRUE(onSand(BehindTheCrates()));
}

TEST_F(DemoFrameTest, TheConsoleWritesItsHelpAndListingsWithTheDemoFontsGlyphs)
{
    TLogCapture capture;
    LoopFrame(600, {MotionEvent(320, 200)});
    auto press = [&](SDL_Keycode key, SDL_Scancode scancode, const std::string& text) {
        if (text.empty())
            LoopFrame(16, {KeyEvent(true, key, scancode)});
        else
            LoopFrame(16, {KeyEvent(true, key, scancode), TextEvent(text.c_str())});
        LoopFrame(16, {KeyEvent(false, key, scancode)});
    };
    auto enter = [&](const std::string& line) {
        for (char c : line) {
            if (c == ' ') {
                press(SDLK_SPACE, SDL_SCANCODE_SPACE, " ");
            } else {
                const char lower = char(std::tolower(static_cast<unsigned char>(c)));
                press(SDL_Keycode(lower), SDL_Scancode(SDL_SCANCODE_A + (lower - 'a')), std::string(1, c));
            }
        }
        press(SDLK_RETURN, SDL_SCANCODE_RETURN, "");
    };
    press(SDLK_TAB, SDL_SCANCODE_TAB, "");
    const TConsole& console = control->GetConsole();
    ASSERT_TRUE(console.IsOpen());
    TFontManager* fonts = control->GetFontManager();
    ASSERT_NE(fonts, nullptr);
    int index = console.GetFontIndex();
    fonts->SelectFontByIndex(index);
    const TCFont* font = fonts->GetCurrentFont();
    ASSERT_NE(font, nullptr);
    // A character the font lacks is drawn with its first glyph.
    auto missing = [&](const std::string& text) {
        std::string lacking;
        for (char c : text) {
            if (c != ' ' && font->FindGlyph(char32_t(static_cast<unsigned char>(c))).character != char32_t(c))
                lacking += c;
        }
        return lacking;
    };
    EXPECT_EQ(missing("> _"), "") << "the prompt and the cursor";
    for (const std::string command : {"HELP", "PRINT CHARACTERS"}) {
        enter(command);
        LoopFrame(16);
        ASSERT_FALSE(console.GetOutput().empty()) << command;
        for (const std::string& line : console.GetOutput())
            EXPECT_EQ(missing(line), "") << command << ": " << line;
        EXPECT_EQ(missing(console.GetPageText()), "") << console.GetPageText();
    }
    EXPECT_EQ(capture.Count(eLogError), 0);
}

TEST_F(DemoLogbookTest, TheLogbookShowsAllItsButtonsWhateverTheHarboursScroll)
{
    TSceneParts parts;
    TLogCapture capture;
    LoopFrame(16, {MotionEvent(320, 200)});
    control->GetScene().SetScrollPos(TPoint(400, 0));
    LoopFrame(16);
    ASSERT_GT(control->GetScene().GetScrollPos().x, 0);
    PressL();
    ASSERT_EQ(Shown(), "Logbook");
    const TestImage frame = LoopFrame(16);
    const TQuistralenObject logbook = control->GetScene().GetSceneObject();
    // Its scroll limit keeps the view within it.
    const TRect limit = logbook.GetRect(kFieldSceneScrollBounds);
    const TPoint scroll = control->GetScene().GetScrollPos();
    EXPECT_GE(scroll.x, limit.x);
    EXPECT_LE(scroll.x + kWidth, limit.x + limit.width);
    TQuistralenObjectList objects;
    logbook.GetLinks(kFieldSceneObjects, 0, objects);
    int buttons = 0;
    for (const TQuistralenObject& object : objects) {
        TPointList border;
        object.GetPointList(kFieldObjectPolygon, border);
        const TRect box = Bounds(border);
        const TRect shown(box.x - scroll.x, box.y - scroll.y, box.width, box.height);
        EXPECT_TRUE(shown.x >= 0 && shown.y >= 0 && shown.x + shown.width <= kWidth &&
            shown.y + shown.height <= kHeight)
            << object.GetName() << " at " << shown.x << "," << shown.y;
        // Drawn there.
        auto picture = DecodedPath(object.GetLink(kFieldObjectPicture).GetSprite(kFieldSpritePicture).GetPath().GetFullPath());
        int matching = 0, total = 0;
        for (int y = 0; y < picture->GetPixelHeight(); y += 2) {
            for (int x = 0; x < picture->GetPixelWidth(); x += 2) {
                ++total;
                const TPoint at(shown.x + x, shown.y + y);
                matching += at.x < kWidth && at.y < kHeight && Near(frame.At(at.x, at.y), Rgb(*picture, x, y)) ? 1 : 0;
            }
        }
        EXPECT_GE(matching * 10, total * 9) << object.GetName();
        ++buttons;
    }
    EXPECT_EQ(buttons, 6);
    EXPECT_EQ(capture.Count(eLogError), 0);
}

// A player learns the logbook from the README: its paragraph on savegames names every
// button, as the button's label reads.
TEST_F(DemoLogbookTest, TheReadmeTellsWhatEachButtonOfTheLogbookDoes)
{
    std::ifstream in(QZ_SOURCE_DIR "/README.md", std::ios::binary);
    const std::string readme((std::istreambuf_iterator<char>(in)), {});
    const size_t from = readme.find("The logbook (**l**)");
    ASSERT_NE(from, std::string::npos);
    const std::string paragraph = readme.substr(from, readme.find("\n\n", from) - from);
    TQuistralenObjectList objects;
    Named(eTableScenes, "Logbook").GetLinks(kFieldSceneObjects, 0, objects);
    ASSERT_EQ(objects.size(), 6u);
    for (const TQuistralenObject& button : objects)
        EXPECT_NE(paragraph.find("\"" + button.GetName() + "\""), std::string::npos) << button.GetName();
    EXPECT_NE(paragraph.find("\"Load\" loads the savegame there"), std::string::npos) << paragraph;
}

// The demo with a sound object that plays each sound for as long as its file lasts,
// counted on the test's clock, and keeps the names it could not read.
class DemoClipSoundTest : public DemoFrameTest {
protected:
    class TClipSound : public TRecordingSound {
    public:
        using TRecordingSound::TRecordingSound;
        bool OpenAndPlay(const std::string& name, int volume, int balance, bool loop, bool keepInMemory, bool fadeIn,
            int kind) override
        {
            played.push_back(name);
            const int64_t length = Length(name);
            if (length < 0) {
                unread.push_back(name);
                return false;
            }
            ends[name] = loop ? INT64_MAX : NowMilliseconds() + length;
            return TRecordingSound::OpenAndPlay(name, volume, balance, loop, keepInMemory, fadeIn, kind);
        }
        void Stop(const std::string& name) override
        {
            ends.erase(name);
            TRecordingSound::Stop(name);
        }
        void StopAll() override { ends.clear(); }
        bool IsPlaying(const std::string& name) override
        {
            const auto end = ends.find(name);
            return end != ends.end() && NowMilliseconds() < end->second;
        }
        // The milliseconds the file lasts, read as the player reads it; -1 when it cannot be.
        static int64_t Length(const std::string& name)
        {
            TMemoryBuffer buffer;
            if (!TComposedFileManager::LoadToMemory(buffer, TFileName(name)) || buffer.GetLength() <= 0)
                return -1;
            std::vector<uint8_t> bytes(buffer.Data(), buffer.Data() + buffer.GetLength());
            std::unique_ptr<TSoundDecoder> decoder = OpenSoundDecoder(std::move(bytes), name);
            std::vector<int16_t> samples;
            if (!decoder || !DecodeWholeSound(*decoder, samples))
                return -1;
            return int64_t(samples.size()) / decoder->GetChannels() * 1000 / decoder->GetSampleRate();
        }

        std::map<std::string, int64_t> ends;
        std::vector<std::string> played, unread;
    };
    class TClipParts : public TGameParts {
    public:
        explicit TClipParts(std::vector<std::string>& calls) : m_Calls(calls) {}
        std::unique_ptr<TSoundInterface> CreateSoundObject() override { return std::make_unique<TClipSound>(m_Calls); }

    private:
        std::vector<std::string>& m_Calls;
    };
    TGameParts& Parts() override { return parts; }
    TClipSound& Sound() const { return *static_cast<TClipSound*>(control->GetSoundInterface()); }
    void Press(SDL_Keycode key, SDL_Scancode scancode, const char* text)
    {
        LoopFrame(16, {KeyEvent(true, key, scancode), TextEvent(text)});
        LoopFrame(16, {KeyEvent(false, key, scancode)});
    }

    std::vector<std::string> calls;
    TClipParts parts {calls};
};

TEST_F(DemoClipSoundTest, TheKeyTShowsTheHeroesThreeSegmentsInTurnWhileHisVoiceLasts)
{
    TLogCapture capture;
    TQuistralenGame& game = *control->GetGame();
    const TQuistralenObject hero = Hero()->GetDataObject();
    LoopFrame(600, {MotionEvent(320, 200)});
    TQuistralenObject tide;
    ASSERT_TRUE(Harbour().FindLinkByName("Tide", kFieldSceneValues, tide));
    const std::string told = "the tide is " + std::to_string(tide.GetInt(kFieldValueValue));
    Press(SDLK_t, SDL_SCANCODE_T, "t");
    // The hero's segments in turn: how long each showed and whether its glyphs were drawn.
    struct TShown {
        std::string segment;
        int milliseconds;
        bool drawn;
    };
    std::vector<TShown> shown;
    for (int frame = 0; frame < 160; ++frame) {
        const TestImage image = LoopFrame(50);
        TQuistralenObjectList records;
        game.GetObjects(eTableActiveTexts, records, false);
        for (const TQuistralenObject& record : records) {
            const std::string segment = record.GetString(kFieldActiveTextSegment);
            if (!record.GetBool(kFieldActiveTextRunning) || record.GetBool(kFieldActiveTextBackground) ||
                record.GetLink(kFieldActiveTextOwner) != hero || segment.empty())
                continue;
            if (shown.empty() || shown.back().segment != segment)
                shown.push_back({segment, 0, false});
            shown.back().milliseconds += 50;
            const TPoint at = record.GetPoint(kFieldActiveTextPosition);
            const TPoint scroll = control->GetScene().GetScrollPos();
            shown.back().drawn = shown.back().drawn ||
                GlyphPixels(image, TRect(at.x - scroll.x - 100, at.y - scroll.y - 20, 200, 50)) > 10;
        }
    }
    std::vector<std::string> segments;
    for (const TShown& one : shown) {
        segments.push_back(one.segment);
        EXPECT_TRUE(one.drawn) << one.segment;
    }
    EXPECT_EQ(segments, (std::vector<std::string> {"Ahoy", told, "Fair winds."}));
    // The voice goes on past the pause: the tide shows for the rest of it.
    const auto speech = std::find_if(Sound().played.begin(), Sound().played.end(),
        [](const std::string& name) { return name.find("speech.wav") != std::string::npos; });
    ASSERT_NE(speech, Sound().played.end());
    const int64_t voice = TClipSound::Length(*speech);
    EXPECT_GT(voice, 1500 + 1000);
    if (shown.size() == 3) {
        EXPECT_NEAR(shown[1].milliseconds, voice - 1500, 100);
    }
    EXPECT_TRUE(Sound().unread.empty());
    EXPECT_EQ(capture.Count(eLogError), 0);
    EXPECT_EQ(capture.Count(eLogWarning), 0);
}

// The game's containers and its models, alone in a folder of their own.
class DemoPackedTest : public DemoClipSoundTest {
protected:
    std::string GameFile() override
    {
        const std::string demo = QZ_BINARY_DIR "/games/demo/";
        for (const char* name : {"demo.qul", "demo.qs", "demo.qv000"})
            std::filesystem::copy_file(demo + name, folder / name);
        std::filesystem::copy(demo + "models", folder / "models", std::filesystem::copy_options::recursive);
        return folder / "demo.qul";
    }
    // The sounds the game names: the loading sound, the scenes' music, the walk sounds,
    // the action parts' sounds and the texts' speech.
    std::vector<std::string> NamedSounds() const
    {
        TQuistralenGame& game = *control->GetGame();
        std::vector<std::string> names;
        auto add = [&](const TFileName& path) {
            if (!path.GetFullPath().empty())
                names.push_back(path.GetFullPath());
        };
        const struct {
            int table;
            int field;
        } fields[] = {{eTableLoadings, kFieldLoadingFile}, {eTableScenes, kFieldSceneMusic},
            {eTableCharacters, kFieldCharacterWalkSound}, {eTableActionParts, kFieldActionPartFile},
            {eTableTextLanguages, kFieldTextLanguageSpeech}};
        for (const auto& field : fields) {
            TQuistralenObjectList objects;
            game.GetObjects(field.table, objects, false);
            for (const TQuistralenObject& object : objects) {
                const int code = field.table == eTableActionParts ? object.GetInt(kFieldActionPartCode) : -1;
                if (field.table != eTableActionParts || code == eActionPartPlaySound ||
                    code == eActionPartPlayLoopingSound)
                    add(object.GetPath(field.field));
            }
        }
        return names;
    }

    TTempFolder folder;
    // From the game's load on.
    TLogCapture log;
};

TEST_F(DemoPackedTest, AFolderOfItsContainersAndModelsPlaysWithItsSoundsAndNoError)
{
    const std::vector<std::string> named = NamedSounds();
    EXPECT_GE(named.size(), 6u);
    for (const std::string& name : named) {
        EXPECT_TRUE(TComposedFileManager::Exists(TFileName(name))) << name;
        EXPECT_GE(TClipSound::Length(name), 0) << name;
    }
    auto played = [&](const std::string& file) {
        return std::any_of(Sound().played.begin(), Sound().played.end(),
            [&](const std::string& name) { return name.find(file) != std::string::npos; });
    };
    // The chest creaks as it opens, the hero speaks, his footsteps sound as he walks.
    const TQuistralenObject chest = Named(eTableObjects, "Chest");
    TPointList border;
    chest.GetPointList(kFieldObjectPolygon, border);
    const TRect box = Bounds(border);
    const TPoint scroll = control->GetScene().GetScrollPos();
    const TPoint onChest(box.x + box.width / 2 - scroll.x, box.y + box.height / 2 - scroll.y);
    LoopFrame(600, {MotionEvent(onChest.x, onChest.y)});
    LoopFrame(16, {ButtonEvent(true, SDL_BUTTON_LEFT)});
    LoopFrame(16, {ButtonEvent(false, SDL_BUTTON_LEFT)});
    LoopFrame(16, {MotionEvent(320, 200)});
    Press(SDLK_t, SDL_SCANCODE_T, "t");
    TQuistralenObject(Hero()->GetDataObject()).SetPoint(kFieldCharacterWalkTarget, BehindTheCrates(), eChangeAndNotify);
    for (int frame = 0; frame < 20; ++frame)
        LoopFrame(50);
    for (const char* file : {"harbour.ogg", "chest.wav", "speech.wav", "walk."})
        EXPECT_TRUE(played(file)) << file;
    for (const std::string& name : Sound().played)
        EXPECT_NE(name.find('#'), std::string::npos) << name << " is not read from a container";
    EXPECT_TRUE(Sound().unread.empty());
    std::string lines;
    for (const auto& line : log.Lines())
        lines += line.text + "\n";
    EXPECT_EQ(log.Count(eLogError), 0) << lines;
    EXPECT_EQ(log.Count(eLogWarning), 0) << lines;
}

} // namespace

namespace {

// The demo's savegames through the real parts, with its scripts: a load brings back what
// the savegame holds, and a save right after it writes the same state again.
class DemoSavegameTest : public DemoArrivalScriptTest {
protected:
    void Press(SDL_Keycode key, SDL_Scancode code)
    {
        LoopFrame(16, {KeyEvent(true, key, code)});
        LoopFrame(16, {KeyEvent(false, key, code)});
    }
    void Click(TPoint at)
    {
        LoopFrame(600, {MotionEvent(at.x, at.y)});
        LoopFrame(16, {ButtonEvent(true, SDL_BUTTON_LEFT)});
        LoopFrame(16, {ButtonEvent(false, SDL_BUTTON_LEFT)});
    }
    THScene& Scene() const { return dynamic_cast<THScene&>(control->GetScene()); }
    TQuistralenObject Named(int table, const std::string& name) const
    {
        TQuistralenObject found;
        control->GetGame()->GetObjectByName(name, table, found);
        return found;
    }
    TGCharacter* Character(const std::string& name) const
    {
        return control->FindCharacter(Named(eTableCharacters, name));
    }
    // A scene point where the view shows it now.
    TPoint OnScreen(TPoint scenePoint) const
    {
        const TPoint scroll = control->GetScene().GetScrollPos();
        return TPoint(scenePoint.x - scroll.x, scenePoint.y - scroll.y);
    }
    static TPoint Centre(const TRect& r) { return TPoint(r.x + r.width / 2, r.y + r.height / 2); }
    static TRect Border(const TQuistralenObject& object)
    {
        TPointList points;
        object.GetPointList(kFieldObjectPolygon, points);
        TPolygonList polygons;
        SplitPolygons(points, polygons);
        return BoundingBox(polygons);
    }
    bool Walking() const
    {
        for (const auto& character : control->GetCharacters()) {
            if (character->IsWalking())
                return true;
        }
        return false;
    }
    void UntilEveryoneStands()
    {
        for (int frames = 0; frames < 600 && Walking(); ++frames)
            LoopFrame(50);
        ASSERT_FALSE(Walking());
    }
    // Every value and condition of the game, by its owner's and its own name.
    std::map<std::string, int> Values() const
    {
        std::map<std::string, int> values;
        for (const auto& [table, field] : {std::pair(eTableValues, kFieldValueValue),
                 std::pair(eTableConditions, kFieldConditionValue)}) {
            TQuistralenObjectList objects;
            control->GetGame()->GetObjects(table, objects, false);
            for (const TQuistralenObject& object : objects) {
                const int value = table == eTableValues ? object.GetInt(field) : int(object.GetBool(field));
                values[object.GetParent().GetName() + "/" + object.GetName()] = value;
            }
        }
        return values;
    }
    std::map<std::string, TPoint> Positions() const
    {
        std::map<std::string, TPoint> positions;
        for (const auto& character : control->GetCharacters())
            positions[character->GetDataObject().GetName()] = character->GetPosition();
        return positions;
    }
    std::vector<std::string> Items(const TGCharacter& character) const
    {
        TQuistralenObjectList items;
        character.GetDataObject().GetLinks(kFieldCharacterItems, 0, items);
        std::vector<std::string> names;
        for (const TQuistralenObject& item : items)
            names.push_back(item.GetName());
        return names;
    }
    // Whether most pixels of the chest's shown spark frame are drawn at its overlay point;
    // the fade that brings the overlay is given a second.
    bool SparksGlint(const TQuistralenObject& chest)
    {
        auto* shown = dynamic_cast<TGObject*>(Scene().FindManagedObject(chest));
        for (int frames = 0; frames < 20 && shown && !shown->GetOverlayAnimation(); ++frames)
            LoopFrame(50);
        if (!shown || !shown->GetOverlayAnimation())
            return false;
        const TestImage image = LoopFrame(16);
        const TPictureIO* drawn = shown->GetOverlayAnimation()->GetCurrentPicture();
        if (!drawn)
            return false;
        const std::unique_ptr<TPictureIO> picture = DecodedPath(drawn->GetPath().GetFullPath());
        const TPoint at = OnScreen(chest.GetPoint(kFieldObjectOverlayOffset));
        int glints = 0, found = 0;
        for (int y = 0; picture && y < picture->GetPixelHeight(); ++y) {
            for (int x = 0; x < picture->GetPixelWidth(); ++x) {
                if (Alpha(*picture, x, y) < 255 || at.x + x < 0 || at.x + x >= kWidth)
                    continue;
                ++glints;
                found += Near(image.At(at.x + x, at.y + y), Rgb(*picture, x, y)) ? 1 : 0;
            }
        }
        // A few may be under a raindrop or the fisher.
        return glints > 20 && found * 10 >= glints * 6;
    }
    std::string Savegame(const std::string& name) const { return TMSavegame::GetFolderName() + "/" + name; }
    // The state entry of an autosave.
    std::string StateOf(int slot) const
    {
        const TReadSavegame read = ReadByHand(Savegame(Format("bookmark%02d.dat", slot)));
        EXPECT_EQ(read.error, "");
        return read.entries.empty() ? std::string() : read.entries.front();
    }
    // Counts the savegames the game control loads; from the fourth on it takes the quick
    // slot away, so that a load that comes round again fails instead of never ending.
    struct TLoadCounter {
        explicit TLoadCounter(std::string quickSlot) : file(std::move(quickSlot))
        {
            handle = AddLogSink([this](int, const std::string& text) {
                if (text.rfind("The savegame ", 0) == 0 && text.find(" is loaded") != std::string::npos &&
                    ++loads > 3)
                    std::remove(file.c_str());
            });
        }
        ~TLoadCounter() { RemoveLogSink(handle); }
        std::string file;
        std::atomic<int> loads {0};
        int handle = 0;
    };
};

// The savegame's state attributes that move on with time or only count: the elapsed
// times of pauses, animation frames and texts, a fade's remaining time, the savegame's
// text (its date and time), and the tables' next ids (animations that restart with their
// objects take new ids).
const std::set<std::string> kMovingAttributes = {"T18", "T492", "T497", "T525", "T537", "T555"};

// The first place where two state documents differ, as a path of element names; empty
// when they hold the same elements and values.
std::string FirstDifference(const pugi::xml_node& a, const pugi::xml_node& b, const std::string& path)
{
    const std::string here =
        path + "/" + a.name() + "[" + a.attribute("T13").value() + " " + a.attribute("T12").value() + "]";
    if (std::string(a.name()) != b.name())
        return here + ": element " + b.name();
    for (pugi::xml_attribute attribute : a.attributes()) {
        if (kMovingAttributes.count(attribute.name()))
            continue;
        const pugi::xml_attribute other = b.attribute(attribute.name());
        if (!other || std::string(attribute.value()) != other.value())
            return here + " " + attribute.name() + ": " + attribute.value() + " / " + (other ? other.value() : "none");
    }
    for (pugi::xml_attribute attribute : b.attributes()) {
        if (!a.attribute(attribute.name()))
            return here + " " + attribute.name() + ": none / " + attribute.value();
    }
    pugi::xml_node x = a.first_child(), y = b.first_child();
    for (; x && y; x = x.next_sibling(), y = y.next_sibling()) {
        const std::string difference = FirstDifference(x, y, here);
        if (!difference.empty())
            return difference;
    }
    if (x || y)
        return here + ": " + (x ? std::string("more elements first") : std::string("more elements second"));
    return std::string();
}

TEST_F(DemoSavegameTest, AQuickLoadBringsBackTheHarbourAsItWasSaved)
{
    TLogCapture capture;
    UntilEveryoneStands();
    ASSERT_EQ(Scene().GetSceneObject().GetName(), "Harbour");
    TGCharacter* hero = Hero();
    TGCharacter* fisher = Character("Fisher");
    TGCharacter* master = Character("Harbour master");
    ASSERT_TRUE(hero && fisher && master);
    const std::map<std::string, int> values = Values();
    const std::map<std::string, TPoint> positions = Positions();
    const TPoint scroll = control->GetScene().GetScrollPos();
    const std::vector<std::string> items = Items(*hero);
    ASSERT_FALSE(items.empty());
    Press(SDLK_F5, SDL_SCANCODE_F5);
    ASSERT_TRUE(TFileName(Savegame("bookmark01.dat")).FileExists());

    // The chest opens and shows its gold.
    const TQuistralenObject chestOpen = Named(eTableConditions, "ChestOpen");
    const TQuistralenObject goldShown = Named(eTableConditions, "GoldShown");
    const TQuistralenObject chest = Named(eTableObjects, "Chest");
    ASSERT_FALSE(chestOpen.GetBool(kFieldConditionValue));
    Click(OnScreen(Centre(Border(chest))));
    for (int frames = 0; frames < 40 && !goldShown.GetBool(kFieldConditionValue); ++frames)
        LoopFrame(50);
    ASSERT_TRUE(chestOpen.GetBool(kFieldConditionValue));
    ASSERT_TRUE(goldShown.GetBool(kFieldConditionValue));

    // The master's dialog opens, and "Goodbye." closes it.
    const TGDialog& panel = control->GetDialogPanel();
    // What a click on the master starts with a command that reaches characters.
    StartAction(Named(eTableActions, "Talk to the master"));
    for (int frames = 0; frames < 100 && !panel.IsRunning(); ++frames)
        LoopFrame(50);
    ASSERT_TRUE(panel.IsRunning());
    const std::vector<std::string>& lines = panel.GetLineTexts();
    const size_t goodbye = size_t(std::find(lines.begin(), lines.end(), "Goodbye.") - lines.begin());
    ASSERT_LT(goodbye, lines.size());
    // Its arrow scrolls the lines down until it shows.
    const TSprite down = hero->GetDataObject().GetSprite(kFieldCharacterDialogPicture3);
    auto arrow = std::make_unique<TPictureIO>();
    ASSERT_TRUE(arrow->Load(down.GetPath(), ePictureLoadDecodeOnly));
    const TPoint arrowAt(down.GetPosition().x + arrow->GetWidth() / 2, down.GetPosition().y + arrow->GetHeight() / 2);
    auto showsGoodbye = [&] {
        const TRect line = panel.GetLineRects()[goodbye], box = panel.GetPanelRect();
        return line.y >= box.y && line.y + line.height <= box.y + box.height;
    };
    for (int steps = 0; steps < int(lines.size()) && !showsGoodbye(); ++steps)
        Click(arrowAt);
    ASSERT_TRUE(showsGoodbye());
    Click(Centre(panel.GetLineRects()[goodbye]));
    for (int frames = 0; frames < 100 && !control->IsTextAndDialogFree(); ++frames)
        LoopFrame(50);
    ASSERT_FALSE(panel.IsRunning());

    // The hero walks off to a free place of the floor above the command bar.
    TQuistralenObject waySystem = Scene().GetSceneObject().GetLink(kFieldSceneActiveWaySystem);
    TPointList walkBorder;
    waySystem.GetPointList(kFieldWaySystemWalkBorder, walkBorder);
    TPolygonList floor;
    SplitPolygons(walkBorder, floor);
    const int barTop = Named(eTableInterfaces, "Commands").GetPoint(kFieldInterfacePosition).y;
    TPoint target(-1, -1);
    for (int y = barTop - 20; y > 0 && target.x < 0; y -= 20) {
        for (int x = 20; x < kWidth - 20 && target.x < 0; x += 20) {
            const TPoint scenePoint(x + scroll.x, y + scroll.y);
            if (PointInPolygons(scenePoint, floor) && !control->GetScene().ObjectAt(TWindowPoint(x, y), THitFilter()) &&
                Distance(scenePoint, hero->GetPosition()) > 100)
                target = TPoint(x, y);
        }
    }
    ASSERT_GE(target.x, 0);
    Click(target);
    for (int frames = 0; frames < 10; ++frames)
        LoopFrame(50);
    ASSERT_NE(hero->GetPosition(), positions.at("Hero"));

    // F9: everything as it was at F5.
    LoopFrame(16, {KeyEvent(true, SDLK_F9, SDL_SCANCODE_F9)});
    const TestImage frame = LoopFrame(16, {KeyEvent(false, SDLK_F9, SDL_SCANCODE_F9)});
    // The load runs the harbour's enter action, as entering it does: that action only
    // fades the scene's objects in, so no value changes; the leave action of the scene
    // shown before the load does not run.
    EXPECT_EQ(Values(), values) << "no value changed, no leave action counted";
    EXPECT_EQ(Positions(), positions);
    EXPECT_FALSE(Walking());
    EXPECT_EQ(control->GetScene().GetScrollPos(), scroll);
    EXPECT_EQ(Items(*hero), items);
    EXPECT_FALSE(panel.IsRunning());

    // Every object of the harbour shows as its condition says, with its own animation
    // running, drawn where its pictures are.
    TQuistralenObjectList objects;
    Scene().GetSceneObject().GetLinks(kFieldSceneObjects, 0, objects);
    for (const TQuistralenObject& data : objects) {
        SCOPED_TRACE(data.GetName());
        TManagedObject* object = Scene().FindManagedObject(data);
        ASSERT_NE(object, nullptr);
        const bool shown = TTCondition(data.GetLink(kFieldObjectCondition)).Evaluate() !=
            data.GetBool(kFieldObjectInvertCondition);
        EXPECT_EQ(object->IsShown(), shown);
        const TQuistralenObject own = data.GetLink(kFieldObjectAnimation);
        if (!shown || own.IsInvalid())
            continue;
        ASSERT_NE(object->GetCurrentAnimation(), nullptr);
        EXPECT_EQ(object->GetCurrentAnimation()->GetDataObject(), own);
        EXPECT_TRUE(object->GetCurrentAnimation()->GetBool(kFieldActiveAnimationActive));
    }
    // The closed chest, without its gold.
    const TSprite closed = chest.GetLink(kFieldObjectPicture).GetSprite(kFieldSpritePicture);
    auto closedPicture = std::make_unique<TPictureIO>();
    ASSERT_TRUE(closedPicture->Load(closed.GetPath(), ePictureLoadDecodeOnly));
    const TPoint chestAt = OnScreen(closed.GetPosition());
    int chestPixels = 0, matching = 0;
    for (int y = 0; y < closedPicture->GetHeight(); y += 3) {
        for (int x = 0; x < closedPicture->GetWidth(); x += 3) {
            const TPoint p(chestAt.x + x, chestAt.y + y);
            if (p.x < 0 || p.y < 0 || p.x >= kWidth || p.y >= barTop)
                continue;
            ++chestPixels;
            matching += Near(frame.At(p.x, p.y), Rgb(*closedPicture, x, y)) ? 1 : 0;
        }
    }
    ASSERT_GT(chestPixels, 20);
    EXPECT_GE(matching * 10, chestPixels * 8) << matching << " of " << chestPixels;
    // The key in the command bar's slot: the picture the slot's item shows, centred.
    TGInterface* bar = nullptr;
    for (TGInterface* interface : control->GetAllInterfaces()) {
        if (interface->GetDataObject().GetName() == "Commands")
            bar = interface;
    }
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetItems().size(), items.size());
    EXPECT_TRUE(bar->GetItems().front()->IsShown());
    const TPoint barAt = bar->GetDataObject().GetPoint(kFieldInterfacePosition);
    TQuistralenObject slot;
    ASSERT_TRUE(bar->GetDataObject().FindLinkByName("Item slot", kFieldInterfaceButtons, slot));
    TPointList slotPoints;
    slot.GetPointList(kFieldButtonPolygon, slotPoints);
    TPolygonList slotBorder;
    SplitPolygons(slotPoints, slotBorder);
    const TPoint slotCentre = Centre(BoundingBox(slotBorder));
    const TSprite keySprite = Named(eTableObjects, items.front()).GetLink(kFieldObjectPicture).GetSprite(kFieldSpritePicture);
    auto key = std::make_unique<TPictureIO>();
    ASSERT_TRUE(key->Load(keySprite.GetPath(), ePictureLoadDecodeOnly));
    int keyPixels = 0, keyMatching = 0;
    for (int y = 0; y < key->GetHeight(); ++y) {
        for (int x = 0; x < key->GetWidth(); ++x) {
            uint8_t r, g, b, alpha = 255;
            key->ReadPixel(key->GetRow(y) + size_t(x) * key->GetBytesPerPixel(), r, g, b, alpha);
            if (alpha < 255)
                continue;
            ++keyPixels;
            const TPoint p(barAt.x + slotCentre.x - key->GetWidth() / 2 + x, barAt.y + slotCentre.y - key->GetHeight() / 2 + y);
            keyMatching += Near(frame.At(p.x, p.y), Rgb(*key, x, y)) ? 1 : 0;
        }
    }
    ASSERT_GT(keyPixels, 20);
    EXPECT_GE(keyMatching * 10, keyPixels * 9) << keyMatching << " of " << keyPixels;
    // The fisher, a 3D model, is drawn over the background where he stands.
    auto background = Decoded("harbour.png");
    const TRect rect = fisher->GetScreenRect();
    ASSERT_GT(rect.width, 0);
    int drawn = 0;
    for (int y = std::max(0, rect.y); y < std::min(barTop, rect.y + rect.height); ++y) {
        for (int x = std::max(0, rect.x); x < std::min(kWidth, rect.x + rect.width); ++x)
            drawn += Near(frame.At(x, y), Rgb(*background, x + scroll.x, y + scroll.y)) ? 0 : 1;
    }
    EXPECT_GT(drawn, 100);

    // The lantern flickers and the gull flies on: their frames change.
    for (const char* name : {"Lantern", "Gull"}) {
        TManagedObject* object = Scene().FindManagedObject(Named(eTableObjects, name));
        ASSERT_TRUE(object && object->GetCurrentAnimation()) << name;
        std::set<int> frames;
        for (int step = 0; step < 20; ++step) {
            frames.insert(object->GetCurrentAnimation()->GetInt(kFieldActiveAnimationFrame));
            LoopFrame(50);
        }
        EXPECT_GT(frames.size(), 1u) << name;
    }

    // The sparks glint over the closed chest again (the enter action's fade brings them
    // back), and after the chest is opened once more, c closes it and they glint again.
    EXPECT_TRUE(SparksGlint(chest)) << "after F9";
    Click(OnScreen(Centre(Border(chest))));
    for (int frames = 0; frames < 40 && !goldShown.GetBool(kFieldConditionValue); ++frames)
        LoopFrame(50);
    ASSERT_TRUE(goldShown.GetBool(kFieldConditionValue));
    Press(SDLK_c, SDL_SCANCODE_C);
    for (int frames = 0; frames < 10; ++frames)
        LoopFrame(50);
    EXPECT_FALSE(chestOpen.GetBool(kFieldConditionValue));
    EXPECT_TRUE(SparksGlint(chest)) << "after c";
    EXPECT_EQ(capture.Count(eLogError), 0) << AllLines(capture);
}

} // namespace

namespace {

TEST_F(DemoSavegameTest, ASaveRightAfterALoadWritesTheSameState)
{
    TLogCapture capture;
    LoopFrame(16);
    // With `leftMenu` the cursors' running animations are left out: a load leaves the
    // menu, whose cursor gives way to the scene's.
    auto expectSame = [&](const std::string& first, const std::string& second, bool leftMenu) {
        pugi::xml_document a, b;
        ASSERT_TRUE(a.load_string(first.c_str()));
        ASSERT_TRUE(b.load_string(second.c_str()));
        for (pugi::xml_document* doc : {&a, &b}) {
            pugi::xml_node animations =
                doc->document_element().find_child_by_attribute("T19", std::to_string(eTableActiveAnimations).c_str());
            for (pugi::xml_node active = animations.first_child(); leftMenu && active;) {
                const pugi::xml_node next = active.next_sibling();
                TQuistralenObject data;
                control->GetGame()->GetObject(TObjectKey(active.child("T626").attribute("T13").as_int(),
                                                  active.child("T626").attribute("T19").as_int()),
                    data, false);
                if (data.GetParent().GetKey().tableId == eTableCursors)
                    animations.remove_child(active);
                active = next;
            }
        }
        EXPECT_EQ(FirstDifference(a.document_element(), b.document_element(), ""), "");
    };
    auto roundTrip = [&](const std::string& when) {
        SCOPED_TRACE(when);
        control->SaveGame(11);
        const std::string first = StateOf(11);
        control->LoadGameSlot(11);
        control->SaveGame(12);
        expectSame(first, StateOf(12), false);
    };

    // In each scene of the demo. A savegame made in a menu holds the scene below it and
    // loads back into it. A load runs the loaded scene's enter actions: the harbour's
    // fades its objects in, which no savegame field holds, so nothing compared changes;
    // the lighthouse's counts the visit and keeps an autosave, but each save here comes
    // right after the scene is shown, while that action still waits for the fade, and
    // the load takes the saved one up instead of starting it again.
    const TQuistralenObject harbour = Named(eTableScenes, "Harbour");
    TQuistralenObjectList scenes;
    control->GetGame()->GetGameObject().GetLinks(kFieldGameScenes, 0, scenes);
    ASSERT_GT(scenes.size(), 1u);
    for (const TQuistralenObject& scene : scenes) {
        if (!scene.GetBool(kFieldSceneIsMenu)) {
            control->GetScene().ShowScene(scene, false);
            LoopFrame(16);
            roundTrip("in " + scene.GetName());
            continue;
        }
        SCOPED_TRACE("in the menu " + scene.GetName());
        control->GetScene().ShowScene(harbour, false);
        LoopFrame(16);
        control->GetScene().ShowScene(scene, false);
        control->SaveGame(11);
        control->LoadGameSlot(11);
        EXPECT_FALSE(control->GetScene().IsMenuShown());
        control->SaveGame(12);
        expectSame(StateOf(11), StateOf(12), true);
    }
    control->GetScene().ShowScene(harbour, false);
    LoopFrame(16);

    // During a dialog: it runs on after the load.
    const TQuistralenObject talk = Named(eTableDialogs, "Talk");
    control->StartDialog(talk);
    LoopFrame(16);
    ASSERT_TRUE(control->GetDialogPanel().IsRunning());
    roundTrip("during a dialog");
    EXPECT_EQ(control->GetDialog(), talk);
    control->EndDialog();

    // During a walk: the hero walks on after the load.
    TGCharacter* hero = Hero();
    TPointList border;
    harbour.GetLink(kFieldSceneActiveWaySystem).GetPointList(kFieldWaySystemWalkBorder, border);
    TPolygonList floor;
    SplitPolygons(border, floor);
    const TRect box = BoundingBox(floor);
    const TPoint far(hero->GetPosition().x < box.x + box.width / 2 ? box.x + box.width - 40 : box.x + 40,
        hero->GetPosition().y);
    TQuistralenObject(hero->GetDataObject()).SetPoint(kFieldCharacterWalkTarget, far, eChangeAndNotify);
    for (int frames = 0; frames < 5; ++frames)
        LoopFrame(50);
    ASSERT_TRUE(hero->IsWalking());
    roundTrip("during a walk");
    EXPECT_TRUE(hero->IsWalking());

    // While the hero says his text.
    UntilEveryoneStands();
    Press(SDLK_t, SDL_SCANCODE_T);
    LoopFrame(16);
    ASSERT_TRUE(control->IsCharacterSpeaking(hero->GetDataObject()));
    roundTrip("while a text is shown");
    EXPECT_TRUE(control->IsCharacterSpeaking(hero->GetDataObject()));
    EXPECT_EQ(capture.Count(eLogError), 0) << AllLines(capture);
}

// The harbour master and the fisher stay in the harbour while the hero is in the
// lighthouse. Saved and loaded there, each keeps the size his place in the harbour gives
// him, before the harbour is shown again (they walk and follow at that size) and once it
// is.
TEST_F(DemoSavegameTest, CharactersOfAnotherSceneKeepTheirSizeThroughAQuickLoad)
{
    TLogCapture capture;
    UntilEveryoneStands();
    Click(TPoint(65, 375)); // the door
    ASSERT_EQ(Scene().GetSceneObject().GetName(), "Lighthouse");
    UntilEveryoneStands();
    std::map<std::string, int> sizes;
    int smaller = 0;
    for (const auto& character : control->GetCharacters()) {
        sizes[character->GetDataObject().GetName()] = character->GetScale();
        if (character->GetDataObject().GetLink(kFieldCharacterScene).GetName() == "Harbour")
            smaller += character->GetScale() < 100 ? 1 : 0;
    }
    // Off the front row the harbour makes a character smaller: the sizes tell.
    ASSERT_GE(smaller, 1);
    auto expectSizes = [&](const std::string& when) {
        SCOPED_TRACE(when);
        for (const auto& character : control->GetCharacters())
            EXPECT_EQ(character->GetScale(), sizes[character->GetDataObject().GetName()])
                << character->GetDataObject().GetName();
    };

    Press(SDLK_F5, SDL_SCANCODE_F5);
    ASSERT_TRUE(TFileName(Savegame("bookmark01.dat")).FileExists());
    Press(SDLK_F9, SDL_SCANCODE_F9);
    ASSERT_EQ(Scene().GetSceneObject().GetName(), "Lighthouse");
    expectSizes("after the load, in the lighthouse");
    control->GetScene().ShowScene(Named(eTableScenes, "Harbour"), false);
    expectSizes("the harbour shown");
    EXPECT_EQ(capture.Count(eLogError), 0) << AllLines(capture);
    EXPECT_EQ(capture.Count(eLogWarning), 0) << AllLines(capture);
}

// Both keys in one frame: the quick save stores the quick load that has not run yet.
TEST_F(DemoSavegameTest, F5AndF9InOneFrameLoadTheQuickSlotOnceAndItStaysLoadable)
{
    TLogCapture capture;
    LoopFrame(16);
    TLoadCounter counter(Savegame("bookmark01.dat"));
    auto run = [&](std::vector<std::vector<SDL_Event>> batches) {
        TScriptedEvents events(clock);
        events.Arrive(batches.front());
        for (size_t i = 1; i < batches.size(); ++i)
            events.AddBatch(batches[i]);
        for (int frames = 0; frames < 20; ++frames)
            events.AddBatch({});
        TMainLoop loop(*control, events, settings);
        loop.Run();
    };
    run({{KeyEvent(true, SDLK_F5, SDL_SCANCODE_F5), KeyEvent(true, SDLK_F9, SDL_SCANCODE_F9)},
        {KeyEvent(false, SDLK_F5, SDL_SCANCODE_F5), KeyEvent(false, SDLK_F9, SDL_SCANCODE_F9)}});
    EXPECT_EQ(counter.loads, 1);
    ASSERT_TRUE(TFileName(Savegame("bookmark01.dat")).FileExists());
    // Loaded again, the quick load in it goes on after its part.
    run({{KeyEvent(true, SDLK_F9, SDL_SCANCODE_F9)}, {KeyEvent(false, SDLK_F9, SDL_SCANCODE_F9)}});
    EXPECT_EQ(counter.loads, 2);
    EXPECT_EQ(capture.Count(eLogError), 0) << AllLines(capture);
}

// A load that takes longer than the key repeat's delay: the key's release comes before
// the next frame, and the key acts once.
TEST_F(DemoSavegameTest, AQuickLoadSlowerThanTheKeyRepeatLoadsOnce)
{
    TLogCapture capture;
    Press(SDLK_F5, SDL_SCANCODE_F5);
    ASSERT_TRUE(TFileName(Savegame("bookmark01.dat")).FileExists());
    TLoadCounter counter(Savegame("bookmark01.dat"));
    TScriptedEvents events(clock);
    events.Arrive({KeyEvent(true, SDLK_F9, SDL_SCANCODE_F9)});
    events.Stall(settings.keyRepeatDelayMilliseconds + 100);
    events.AddBatch({KeyEvent(false, SDLK_F9, SDL_SCANCODE_F9)});
    for (int frames = 0; frames < 10; ++frames)
        events.AddBatch({});
    {
        TMainLoop loop(*control, events, settings);
        loop.Run();
    }
    EXPECT_EQ(counter.loads, 1);
    EXPECT_EQ(capture.Count(eLogError), 0) << AllLines(capture);
}

} // namespace

namespace {

// The dialog is drawn over everything of the scene: with the fisher (a 3D model) standing
// behind its lines, at any scroll of the view, every glyph pixel the lines show without
// him still shows.
TEST_F(DemoFrameTest, TheDialogsLinesStayWholeOverTheModelBehindThem)
{
    TLogCapture capture;
    Frame(16);
    StartAction(Named(eTableActions, "Talk to the master"));
    const TGDialog& panel = control->GetDialogPanel();
    for (int frames = 0; frames < 100 && !panel.IsRunning(); ++frames)
        Frame(50);
    ASSERT_TRUE(panel.IsRunning());
    TGCharacter* fisher = control->FindCharacter(Named(eTableCharacters, "Fisher"));
    ASSERT_NE(fisher, nullptr);
    TQuistralenObject fisherData = fisher->GetDataObject();
    // He stays where he is put, and so does the view.
    fisherData.SetLink(kFieldCharacterFollowing, TQuistralenObject(), true);
    control->GetGame()->GetGameObject().SetBool(kFieldGameFollowCharacter, false, eChangeAndNotify);
    // The lines the panel shows, as one box.
    const TRect& box = panel.GetPanelRect();
    TRect lines = panel.GetLineRects().front();
    for (const TRect& line : panel.GetLineRects()) {
        if (line.y + line.height <= box.y + box.height)
            lines.height = line.y + line.height - lines.y;
    }
    auto standAt = [&](TPoint scroll, int x) {
        control->GetScene().SetScrollPos(scroll);
        const TPoint feet(scroll.x + x, lines.y + lines.height + 80);
        fisherData.SetPoint(kFieldCharacterWalkTarget, feet, eChangeAndNotify);
        fisherData.SetPoint(kFieldCharacterPosition, feet, eChangeAndNotify);
        TestImage image;
        for (int frame = 0; frame < 4; ++frame)
            image = Frame(50);
        return image;
    };
    for (const TPoint scroll : {TPoint(0, 0), TPoint(300, 0), TPoint(640, 0)}) {
        SCOPED_TRACE(scroll.x);
        const TestImage alone = standAt(scroll, -300);
        for (int x = lines.x + 40; x < lines.x + lines.width; x += 120) {
            const TestImage behind = standAt(scroll, x);
            // Kept in the scene's coordinates.
            TRect model = fisher->GetScreenRect();
            model.x -= scroll.x;
            ASSERT_GT(model.width, 0);
            ASSERT_LT(model.y, lines.y + lines.height) << "the fisher stands behind the lines";
            int glyphs = 0, lost = 0;
            for (int y = std::max(lines.y, model.y); y < std::min(lines.y + lines.height, model.y + model.height); ++y) {
                for (int px = std::max(lines.x, model.x); px < std::min(lines.x + lines.width, model.x + model.width); ++px) {
                    if (alone.At(px, y) != 0xffffff)
                        continue;
                    ++glyphs;
                    lost += behind.At(px, y) == 0xffffff ? 0 : 1;
                }
            }
            EXPECT_GT(glyphs, 50) << "at " << x;
            EXPECT_EQ(lost, 0) << "at " << x;
        }
    }
    EXPECT_EQ(capture.Count(eLogError), 0);
}

} // namespace
