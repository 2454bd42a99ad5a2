#include "DemoFrameFixture.h"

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
