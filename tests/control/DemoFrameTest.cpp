#include "DemoFrameFixture.h"

namespace {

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
        glints = 0;
        return path.empty() ? 0 : GlintsAt(image, *frames[path], corner, glints);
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
