#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "control/CursorControl.h"
#include "control/GameControl.h"
#include "control/GameParts.h"
#include "control/InputTranslator.h"
#include "control/MouseEvents.h"
#include "data/ComposedFileManager.h"
#include "data/GameFields.h"
#include "data/Quistralen.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "data/XmlFileReader.h"
#include "graphics/GraphicsOGL.h"
#include "graphics/PictureIO.h"
#include "graphics/PictureLoadQueue.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "runtime/Character.h"
#include "runtime/Dialog.h"
#include "runtime/RunningActions.h"
#include "runtime/RunningAnimations.h"
#include "runtime/Scene.h"
#include "graphics/GraphicsOGLFixture.h"
#include "SdlEvents.h"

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
        TComposedFileManager::Reset();
        control = std::make_unique<THGameControl>(DefaultGameParts());
        TXMLFileReader reader;
        ASSERT_TRUE(control->PreLoad(QZ_BINARY_DIR "/games/demo/demo.qmd", reader, true));
        if (!context.Open(kWidth, kHeight))
            GTEST_SKIP() << "no OpenGL context: " << context.Error();
        // Picture buffers large enough for the wide background.
        graphics = std::make_unique<TGraphicsOGL>(nullptr, false, false, 1, 8192, 1, 8192);
        ASSERT_TRUE(graphics->Init(kWidth, kHeight, kWidth, kHeight, viewport));
        SetGraphicsInterface(graphics.get());
        InstallPictureServices(*graphics);
        ASSERT_TRUE(control->InitGame(reader, ""));
        control->WatchGameObject();
        control->EnterCurrentScene();
        control->RunStartAction();
    }
    void TearDown() override
    {
        std::unique_ptr<TQuistralenGame> game(control ? control->GetGame() : nullptr);
        input.reset();
        control.reset();
        game.reset();
        SetPaintViewProvider(nullptr);
        SetGraphicsInterface(nullptr);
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
    static std::unique_ptr<TPictureIO> Decoded(const std::string& name)
    {
        auto picture = std::make_unique<TPictureIO>();
        EXPECT_TRUE(picture->Load(TFileName(QZ_BINARY_DIR "/games/demo/pics/" + name), ePictureLoadDecodeOnly))
            << name;
        return picture;
    }
    static uint32_t Rgb(const TPictureIO& picture, int x, int y)
    {
        uint8_t red = 0, green = 0, blue = 0, alpha = 0;
        picture.ReadPixel(picture.GetRow(y) + size_t(x) * picture.GetBytesPerPixel(), red, green, blue, alpha);
        return (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
    }
    // Colours drawn through GL may be a step off.
    static bool Near(uint32_t a, uint32_t b)
    {
        for (int shift : {0, 8, 16}) {
            const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
            if (d < -2 || d > 2)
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

    // The mouse at the right edge scrolls the scene; the ship follows half of it.
    control->DispatchMouseEvent(eEvtMouseMove, kWidth - 1, 240);
    TestImage scrolled = later;
    for (int frame = 0; frame < 10; ++frame)
        scrolled = Frame(100);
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
    // The cursor pictures have their hot spot, the arrow's tip, at (2, 2); (5, 12) lies
    // inside the arrow, 3 right of and 10 below the tip.
    const TPoint tip(2, 2), inside(5, 12);
    ASSERT_FALSE(Near(Rgb(*arrow, inside.x, inside.y), Rgb(*grey, inside.x, inside.y)));
    auto cursorAt = [&](const TestImage& image, TPoint mouse, const TPictureIO& look) {
        return Near(image.At(mouse.x + inside.x - tip.x, mouse.y + inside.y - tip.y), Rgb(look, inside.x, inside.y)) &&
            Near(image.At(mouse.x, mouse.y), Rgb(look, tip.x, tip.y));
    };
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

TEST_F(DemoFrameTest, RainFallsOverTheHarbourAndSparksRiseFromTheChest)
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
    // Sparks: above the chest's lid, added to the picture, so redder than it.
    int sparks = 0;
    for (int y = 240; y < 336; ++y) {
        for (int x = 430; x < 530; ++x) {
            const int red = int(image.At(x, y) >> 16), under = int(Rgb(*background, x, y) >> 16);
            sparks += red > under + 40 ? 1 : 0;
        }
    }
    EXPECT_GT(sparks, 20);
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
    // The demo's script sets the fisher off after the hero (scripts do not run here).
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
    const TPoint behind(890 - scrolled.x, 312 - scrolled.y);
    control->DispatchMouseEvent(eEvtMouseMove, behind.x, behind.y);
    control->DispatchMouseEvent(eEvtMouseLeftButtonDown, behind.x, behind.y);
    control->DispatchMouseEvent(eEvtMouseLeftButtonUp, behind.x, behind.y);
    Frame(16);
    EXPECT_TRUE(hero->IsWalking());
    EXPECT_EQ(hero->GetDataObject().GetPoint(kFieldCharacterWalkTarget), TPoint(890, 312));
    const TRect crates(760, 322, 140, 56);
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
    EXPECT_EQ(hero->GetPosition(), TPoint(890, 312));
    EXPECT_TRUE(upTheLeft);
    // The fisher set off after him from his place at (320, 452).
    EXPECT_EQ(fisher->GetFollowedCharacter(), hero);
    EXPECT_GT(fisher->GetPosition().x, 400);
    EXPECT_EQ(hero->GetScale(), 60);
    // The standing frame (40 x 90) is drawn at 60 percent, its feet on the point.
    Frame(16);
    ASSERT_NE(hero->GetCurrentAnimation(), nullptr);
    TPictureIO* picture = hero->GetCurrentAnimation()->GetCurrentPicture();
    ASSERT_NE(picture, nullptr);
    const TRect drawn = picture->GetScreenRect();
    EXPECT_EQ(drawn.width, 24);
    EXPECT_EQ(drawn.height, 54);
    const TPoint scroll = control->GetScene().GetScrollPos();
    // The frame's centre (20, 89) scaled to (12, 53).
    EXPECT_EQ(drawn.x + scroll.x, 890 - 12);
    EXPECT_EQ(drawn.y + scroll.y, 312 - 53);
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

    // The action text stands in its rectangle only while the mouse is over the chest.
    TQuistralenObject game = control->GetGame()->GetGameObject();
    EXPECT_EQ(game.GetInt(kFieldGameActionTextMode), 2);
    const TRect text = game.GetRect(kFieldGameActionTextRect);
    ASSERT_GE(text.y, top);
    ASSERT_LE(text.y + text.height, kHeight);
    auto glyphPixels = [&](const TestImage& image) {
        int count = 0;
        for (int y = text.y; y < text.y + text.height; ++y) {
            for (int x = text.x; x < text.x + text.width; ++x)
                count += Near(image.At(x, y), 0xffffff) && !Near(Rgb(*bar, x, y - top), 0xffffff) ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(glyphPixels(frame), 0);
    frame = LoopFrame(16, {MotionEvent(470, 350)});
    EXPECT_GT(glyphPixels(frame), 100) << "Look at the old chest";
    EXPECT_EQ(capture.Count(eLogError), 0);
}

} // namespace

namespace {

TEST_F(DemoFrameTest, TheViewFollowsTheHeroWhenHeWalksRight)
{
    TLogCapture capture;
    TGCharacter* hero = Hero();
    ASSERT_NE(hero, nullptr);
    Frame(16);
    ASSERT_EQ(control->GetScene().GetScrollPos(), TPoint(0, 0));
    // The mouse rests mid-screen, out of the edge-scrolling zones.
    control->DispatchMouseEvent(eEvtMouseMove, kWidth / 2, 200);
    TQuistralenObject(hero->GetDataObject()).SetPoint(kFieldCharacterWalkTarget, TPoint(890, 312), eChangeAndNotify);
    for (int frames = 0; frames < 300 && hero->IsWalking(); ++frames)
        Frame(50);
    TestImage image = Frame(50);
    for (int frames = 0; frames < 20; ++frames)
        image = Frame(50);
    EXPECT_EQ(hero->GetPosition(), TPoint(890, 312));
    const int scroll = control->GetScene().GetScrollPos().x;
    EXPECT_GT(scroll, 890 - kWidth) << "the hero stays in view";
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

} // namespace
