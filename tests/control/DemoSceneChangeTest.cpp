#include "DemoFrameFixture.h"

namespace {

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
