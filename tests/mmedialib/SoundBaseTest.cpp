#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SoundFakes.h"
#include "platform/Clock.h"
#include "platform/Log.h"

namespace {

// Under a clock of our own: "old" plays, "kept" is kept through the fade, "new" waits
// for the fade-in; then a fade of 1000 ms marks the rest.
class SoundFadeTest : public testing::Test {
protected:
    void Start(int mode)
    {
        ASSERT_TRUE(sound.OpenAndPlay("/s/old.ogg", 100, 0, true, false, false, eSoundMusic));
        ASSERT_TRUE(sound.OpenAndPlay("/s/kept.ogg", 100, 0, true, false, false, eSoundEffect));
        sound.Keep("/s/kept.ogg");
        ASSERT_TRUE(sound.OpenAndPlay("/s/new.ogg", 100, 0, true, false, true, eSoundMusic));
        sound.StartFade(mode, 1000, true);
    }

    TManualClock clock;
    TScopedClock scoped {clock};
    TFakeSoundBase sound;
};

struct TFadeCase {
    int mode;
    int time;
    float oldOutput; // -1: removed
    float newOutput;
    bool newPlaying;
    int modeAfter;
};

TEST_F(SoundFadeTest, FactorsStatesAndTheListOverTime)
{
    const int times[] = {0, 250, 500, 750, 1000, 1001};
    // Per mode, at each time: old output, new output, new playing, fade mode.
    const TFadeCase cases[] = {
        {0, 0, -1, 1, true, 0}, {0, 250, -1, 1, true, 0}, {0, 500, -1, 1, true, 0}, {0, 750, -1, 1, true, 0},
        {0, 1000, -1, 1, true, 0}, {0, 1001, -1, 1, true, 0},
        {1, 0, -1, 0, true, 1}, {1, 250, -1, 0.25f, true, 1}, {1, 500, -1, 0.5f, true, 1},
        {1, 750, -1, 0.75f, true, 1}, {1, 1000, -1, 1, true, 0}, {1, 1001, -1, 1, true, 0},
        {2, 0, 1, 0, false, 2}, {2, 250, 0.75f, 0, false, 2}, {2, 500, 0.5f, 0, false, 2},
        {2, 750, 0.25f, 0, false, 2}, {2, 1000, -1, 1, true, 0}, {2, 1001, -1, 1, true, 0},
        // Out over the first half, in over the second.
        {3, 0, 1, 0, false, 3}, {3, 250, 0.5f, 0, false, 3}, {3, 500, -1, 0, true, 1},
        {3, 750, -1, 0.5f, true, 1}, {3, 1000, -1, 1, true, 0}, {3, 1001, -1, 1, true, 0},
        {4, 0, 1, 0, true, 4}, {4, 250, 0.75f, 0.25f, true, 4}, {4, 500, 0.5f, 0.5f, true, 4},
        {4, 750, 0.25f, 0.75f, true, 4}, {4, 1000, -1, 1, true, 0}, {4, 1001, -1, 1, true, 0},
    };
    ASSERT_EQ(std::size(cases), 5 * std::size(times));
    for (int mode = 0; mode <= 4; ++mode) {
        sound.StopAll();
        clock.Set(1000000);
        Start(mode);
        int now = 0;
        for (const TFadeCase& c : cases) {
            if (c.mode != mode)
                continue;
            clock.Advance(c.time - now);
            now = c.time;
            sound.FadeTick(false);
            SCOPED_TRACE(testing::Message() << "mode " << mode << " at " << c.time << " ms");
            TFakeSoundItem* old = sound.Item("/s/old.ogg");
            TFakeSoundItem* added = sound.Item("/s/new.ogg");
            TFakeSoundItem* kept = sound.Item("/s/kept.ogg");
            EXPECT_NEAR(old ? old->output : -1.0f, c.oldOutput, 1e-5);
            ASSERT_NE(added, nullptr);
            EXPECT_NEAR(added->output, c.newOutput, 1e-5);
            EXPECT_EQ(added->playing, c.newPlaying);
            EXPECT_EQ(sound.GetFadeMode(), c.modeAfter);
            ASSERT_NE(kept, nullptr) << "a kept sound survives the fade";
            EXPECT_EQ(kept->output, 1.0f);
            const int stateAfter = c.modeAfter == 0 ? eItemFadeNone : -1;
            if (stateAfter == eItemFadeNone) {
                EXPECT_EQ(added->m_Fade, eItemFadeNone);
                EXPECT_EQ(kept->m_Fade, eItemFadeNone);
            } else {
                EXPECT_EQ(added->m_Fade, eItemFadingIn);
                EXPECT_EQ(kept->m_Fade, eItemKept);
            }
        }
    }
}

TEST_F(SoundFadeTest, FinishingAtOnceLeavesTheNewSoundsAtFullVolume)
{
    for (int mode = 1; mode <= 4; ++mode) {
        sound.StopAll();
        Start(mode);
        clock.Advance(100);
        sound.FinishFade();
        SCOPED_TRACE(mode);
        EXPECT_EQ(sound.Item("/s/old.ogg"), nullptr);
        ASSERT_NE(sound.Item("/s/new.ogg"), nullptr);
        EXPECT_TRUE(sound.Item("/s/new.ogg")->playing);
        EXPECT_EQ(sound.Item("/s/new.ogg")->output, 1.0f);
        EXPECT_EQ(sound.GetFadeMode(), 0);
    }
}

TEST_F(SoundFadeTest, MutingSilencesTheFadeAndUnmutingRestoresFullVolumes)
{
    Start(eFadeToNew);
    sound.SetMuted(true);
    clock.Advance(500);
    sound.FadeTick(false);
    EXPECT_EQ(sound.Item("/s/old.ogg")->output, 0.0f);
    EXPECT_EQ(sound.Item("/s/new.ogg")->output, 0.0f);
    EXPECT_EQ(sound.Item("/s/kept.ogg")->output, 0.0f);
    EXPECT_TRUE(sound.Item("/s/old.ogg")->playing) << "muted sounds keep running";
    sound.SetMuted(false);
    EXPECT_EQ(sound.Item("/s/old.ogg")->output, 1.0f);
    EXPECT_EQ(sound.Item("/s/kept.ogg")->output, 1.0f);
    clock.Advance(250);
    sound.FadeTick(false);
    EXPECT_NEAR(sound.Item("/s/old.ogg")->output, 0.25f, 1e-5);
    EXPECT_NEAR(sound.Item("/s/new.ogg")->output, 0.75f, 1e-5);
}

TEST(SoundBase, EndOfASound)
{
    TFakeSoundBase sound;
    ASSERT_TRUE(sound.OpenAndPlay("/s/door.wav", 100, 0, false, false, false, eSoundEffect));
    ASSERT_TRUE(sound.OpenAndPlay("/s/sea.ogg", 100, 0, true, false, false, eSoundMusic));
    ASSERT_TRUE(sound.OpenAndPlay("/s/chest.wav", 100, 0, false, true, false, eSoundInMemory));
    EXPECT_EQ(sound.loads, 3);

    // A one-shot sound goes; a kept one stays, stopped, and is no longer found.
    sound.ItemEnded(sound.Item("/s/door.wav"));
    sound.ItemEnded(sound.Item("/s/chest.wav"));
    EXPECT_EQ(sound.Item("/s/door.wav"), nullptr);
    ASSERT_NE(sound.Item("/s/chest.wav"), nullptr);
    EXPECT_TRUE(sound.Item("/s/chest.wav")->m_Stopped);
    EXPECT_FALSE(sound.IsPlaying("/s/chest.wav"));
    EXPECT_EQ(sound.Count(), 2);

    // Played again, the kept sound is the same item: no second load.
    TFakeSoundItem* chest = sound.Item("/s/chest.wav");
    chest->position = 1234;
    ASSERT_TRUE(sound.OpenAndPlay("/s/chest.wav", 80, 0, false, true, false, eSoundInMemory));
    EXPECT_EQ(sound.loads, 3);
    EXPECT_EQ(sound.Count(), 2);
    EXPECT_EQ(sound.Item("/s/chest.wav"), chest);
    EXPECT_FALSE(chest->m_Stopped);
    EXPECT_EQ(chest->position, 0) << "played from its start";
    EXPECT_TRUE(sound.IsPlaying("/s/chest.wav"));

    // Stopped by name, it stays for the next play too; other sounds go.
    sound.Stop("/s/chest.wav");
    sound.Stop("/s/sea.ogg");
    EXPECT_EQ(sound.Count(), 1);
    ASSERT_TRUE(sound.OpenAndPlay("/s/chest.wav", 80, 0, false, true, false, eSoundInMemory));
    EXPECT_EQ(sound.loads, 3);
}

TEST(SoundBase, PausingAndResuming)
{
    TFakeSoundBase sound;
    ASSERT_TRUE(sound.OpenAndPlay("/s/a.wav", 100, 0, true, false, false, eSoundEffect));
    ASSERT_TRUE(sound.OpenAndPlay("/s/b.wav", 100, 0, true, false, true, eSoundEffect));
    sound.PauseAll();
    EXPECT_FALSE(sound.Item("/s/a.wav")->playing);
    EXPECT_FALSE(sound.IsPlaying("/s/a.wav"));
    sound.SetMuted(true);
    sound.ResumeAll();
    EXPECT_TRUE(sound.Item("/s/a.wav")->playing);
    EXPECT_EQ(sound.Item("/s/a.wav")->output, 0.0f);
    EXPECT_FALSE(sound.Item("/s/b.wav")->playing) << "still waits for its fade-in";
    EXPECT_TRUE(sound.IsPlaying("/s/a.wav"));
}

TEST(SoundBase, ItemVolumesAreClampedStoredAndScaled)
{
    TFakeSoundBase sound;
    sound.SetVolumes(50, 40, 100);
    ASSERT_TRUE(sound.OpenAndPlay("/s/a.wav", 150, -300, true, false, false, eSoundMusic));
    TFakeSoundItem* item = sound.Item("/s/a.wav");
    EXPECT_EQ(item->m_Volume, 100);
    EXPECT_EQ(item->m_Balance, -1.0f);
    EXPECT_FLOAT_EQ(item->output, 0.5f);
    sound.SetVolume("/s/a.wav", 60, 300, eSoundMusic);
    EXPECT_EQ(item->m_Balance, 1.0f);
    EXPECT_FLOAT_EQ(item->output, 0.3f);
    EXPECT_EQ(item->GetVolume(), 30);
    EXPECT_EQ(item->GetBalance(), 100);

    ASSERT_TRUE(sound.OpenAndPlay("/s/b.wav", 50, 0, true, false, false, eSoundEffect));
    sound.SetVolumes(-1, 100, -1);
    EXPECT_FLOAT_EQ(item->output, 0.3f) << "music is left alone";
    EXPECT_FLOAT_EQ(sound.Item("/s/b.wav")->output, 0.5f);
    sound.SetVolume("/s/none.wav", 10, 0, eSoundEffect);
}

TEST(SoundBase, DumpListsTheSoundsInItsOwnWords)
{
    TManualClock clock;
    TScopedClock scoped(clock);
    TFakeSoundBase sound;
    std::vector<std::string> lines;
    sound.Dump(lines);
    EXPECT_EQ(lines, std::vector<std::string>({"No Loaded Sounds"}));

    ASSERT_TRUE(sound.OpenAndPlay("/s/a.wav", 50, -25, true, false, false, eSoundEffect));
    ASSERT_TRUE(sound.OpenAndPlay("/s/b.wav", 100, 0, false, true, true, eSoundInMemory));
    sound.StartFade(eFadeInAndOut, 1000, false);
    sound.PauseAll();
    lines.clear();
    sound.Dump(lines);
    EXPECT_EQ(lines, std::vector<std::string>({"Current Sound Fade: Fade InAndOut", "", "Loaded Sounds:",
                         "Sound File: /s/a.wav", "Volume: 50, Balance: -25",
                         "Paused: True, Streamed: True, Stopped: False", "Sound Fade: No Fade", "",
                         "Sound File: /s/b.wav", "Volume: 100, Balance: 0",
                         "Paused: True, Streamed: False, Stopped: False", "Sound Fade: Fade In", ""}));
    EXPECT_STREQ(SoundFadeName(4), "Fade To New");
    EXPECT_STREQ(SoundFadeName(10), "Keep");
    EXPECT_STREQ(SoundFadeName(5), "");
}

TEST(SoundBase, WithoutADeviceEveryPlayFailsQuietly)
{
    TFakeSoundBase sound;
    sound.device = false;
    TLogCapture capture;
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_FALSE(sound.Play("/s/a.wav", 100, 0, true, kind, kind == 0));
    EXPECT_EQ(sound.loads, 0);
    EXPECT_EQ(sound.Count(), 0);
    EXPECT_EQ(capture.Lines().size(), 0u);
    EXPECT_FALSE(sound.IsPlaying("/s/a.wav"));
    sound.StartFade(eFadeToNew, 100, true);
    sound.FadeTick(true);
}

} // namespace
