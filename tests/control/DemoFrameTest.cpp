#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "control/GameControl.h"
#include "control/GameParts.h"
#include "control/MouseEvents.h"
#include "data/ComposedFileManager.h"
#include "data/GameFields.h"
#include "data/Quistralen.h"
#include "data/QuistralenGame.h"
#include "data/XmlFileReader.h"
#include "graphics/GraphicsOGL.h"
#include "graphics/PictureIO.h"
#include "graphics/PictureLoadQueue.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "runtime/Character.h"
#include "runtime/RunningAnimations.h"
#include "runtime/Scene.h"
#include "graphics/GraphicsOGLFixture.h"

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

    std::unique_ptr<THGameControl> control;
    TManualClock clock;
    TScopedClock scopedClock {clock};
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
    for (TPoint p : {TPoint(20, 20), TPoint(600, 250), TPoint(100, 470)})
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

} // namespace

namespace {

TEST_F(DemoFrameTest, TheHeroWalksRoundTheCratesAndIsDrawnSmallerBehindThem)
{
    TLogCapture capture;
    TQuistralenObject game = control->GetGame()->GetGameObject();
    TGCharacter* hero = control->FindCharacter(game.GetLink(kFieldGameStartCharacter));
    ASSERT_NE(hero, nullptr);
    Frame(16);
    const int frontScale = hero->GetScale();
    EXPECT_GT(frontScale, 90);
    // A click on the floor behind the crates writes the destination.
    TQuistralenObject(hero->GetDataObject()).SetPoint(kFieldCharacterWalkTarget, TPoint(630, 312), eChangeAndNotify);
    const TRect crates(560, 322, 140, 56);
    int frames = 0;
    while (hero->IsWalking() && frames < 300) {
        Frame(50);
        ++frames;
        const TPoint at = hero->GetPosition();
        EXPECT_FALSE(at.x > crates.x && at.x < crates.x + crates.width - 1 && at.y > crates.y &&
            at.y < crates.y + crates.height - 1)
            << "through the crates at " << at.x << "," << at.y;
    }
    EXPECT_FALSE(hero->IsWalking());
    EXPECT_EQ(hero->GetPosition(), TPoint(630, 312));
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
    EXPECT_EQ(drawn.x + scroll.x, 630 - 12);
    EXPECT_EQ(drawn.y + scroll.y, 312 - 53);
    EXPECT_EQ(capture.Count(eLogError), 0);
}

} // namespace
