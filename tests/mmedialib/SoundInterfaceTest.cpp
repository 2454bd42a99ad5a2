#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "SoundFakes.h"
#include "data/ComposedFileManager.h"
#include "mmedialib/SoundInterface.h"

namespace {

// Writes down every operation the interface hands on.
class TRecordingSound : public TSilentSound {
public:
    bool OpenAndPlay(const std::string& name, int volume, int balance, bool loop, bool keepInMemory, bool fadeIn,
        int kind) override
    {
        Add("open %s %d %d %d %d %d %d", name.c_str(), volume, balance, loop, keepInMemory, fadeIn, kind);
        return true;
    }
    void Stop(const std::string& name) override { Add("stop %s", name.c_str()); }
    bool IsPlaying(const std::string& name) override { return name == "playing.wav"; }
    void SetMuted(bool muted) override
    {
        TSilentSound::SetMuted(muted);
        Add("mute %d", muted);
    }
    void FadeTick(bool finish) override { Add("tick %d", finish); }
    void FadeOut(const std::string& name) override { Add("fade out %s", name.c_str()); }
    void Keep(const std::string& name) override { Add("keep %s", name.c_str()); }
    void ApplyVolumes(int music, int sound, int speech) override { Add("volumes %d %d %d", music, sound, speech); }

    std::vector<std::string> calls;

private:
    template <typename... T>
    void Add(const char* format, T... values)
    {
        char line[256];
        std::snprintf(line, sizeof(line), format, values...);
        calls.push_back(line);
    }
};

struct TMessageCase {
    int id;
    std::string file;
    std::vector<int> values;
    bool disabled;
    bool muted;
    int replyId;
    int replyValue;
    std::vector<std::string> calls;
};

TEST(SoundInterface, AnswersAndActsOnEachMessage)
{
    const TMessageCase cases[] = {
        {4096, "playing.wav", {}, false, false, 4096, 1, {}},
        {4096, "other.wav", {}, false, false, 4096, 0, {}},
        {4097, "", {}, false, true, 4097, 1, {}},
        {4097, "", {}, false, false, 4097, 0, {}},
        {4098, "", {1}, false, false, 0, -1, {"mute 1"}},
        {4098, "", {0}, false, true, 0, -1, {"mute 0"}},
        {4099, "", {}, true, false, 4099, 1, {}},
        {4099, "", {}, false, false, 4099, 0, {}},
        {4100, "", {}, false, false, 4100, 70, {}},
        {4101, "", {}, false, false, 4101, 30, {}},
        {4102, "", {}, false, false, 0, -1, {}},
        {4103, "", {}, false, false, 0, -1, {}},
        // Played with fading on: music waits for the fade-in and always loops, other
        // kinds start at once.
        {4104, "/m/tune.ogg", {80, -20, 0, 0}, false, false, 0, -1, {"open /m/tune.ogg 80 -20 1 0 1 0"}},
        {4104, "/s/door.wav", {60, 10, 1, 1}, false, false, 0, -1, {"open /s/door.wav 60 10 1 0 0 1"}},
        {4104, "/s/talk.wav", {30, 0, 0, 2}, false, false, 0, -1, {"open /s/talk.wav 30 0 0 0 0 2"}},
        {4104, "/s/chest.wav", {100, 0, 0, 3}, false, false, 0, -1, {"open /s/chest.wav 100 0 0 1 0 3"}},
        {4104, "/s/door.wav", {60, 10, 1, 1}, true, false, 0, -1, {}},
        {4105, "/s/door.wav", {}, false, false, 0, -1, {}},
        {4110, "", {}, false, false, 0, -1, {}},
        {4111, "/s/door.wav", {}, false, false, 0, -1, {"stop /s/door.wav"}},
        {4112, "", {1}, false, false, 0, -1, {"tick 1"}},
        {4112, "", {0}, false, false, 0, -1, {"tick 0"}},
        {12345, "", {}, false, false, 0, -1, {}},
    };
    for (const TMessageCase& c : cases) {
        TRecordingSound sound;
        sound.SetVolumes(70, 50, 30);
        sound.SetDisabled(c.disabled);
        sound.TSilentSound::SetMuted(c.muted);
        sound.calls.clear();
        TSignalMessage message;
        message.id = c.id;
        message.file = c.file;
        for (size_t i = 0; i < c.values.size(); ++i)
            message.values[i] = c.values[i];
        TSignalReply reply;
        reply.id = 777;
        sound.HandleMessage(message, reply);
        SCOPED_TRACE(testing::Message() << "message " << c.id << " " << c.file);
        EXPECT_EQ(reply.id, c.replyId);
        if (c.replyId != 0) {
            EXPECT_EQ(reply.values[0], c.replyValue);
        }
        EXPECT_EQ(sound.calls, c.calls);
    }
}

TEST(SoundInterface, StoresOnlyVolumesInRangeAndPassesOnOnlyThose)
{
    struct TCase {
        int music, sound, speech;
        int storedMusic, storedSound, storedSpeech;
        std::string applied;
    };
    const TCase cases[] = {
        {150, -1, -1, 100, 100, 100, "volumes -1 -1 -1"},
        {-1, 50, -1, 100, 50, 100, "volumes -1 50 -1"},
        {0, 101, 100, 0, 100, 100, "volumes 0 -1 100"},
        {-5, 20, 7, 100, 20, 7, "volumes -1 20 7"},
    };
    for (const TCase& c : cases) {
        TRecordingSound sound;
        sound.SetVolumes(c.music, c.sound, c.speech);
        SCOPED_TRACE(c.applied);
        EXPECT_EQ(sound.GetMusicVolume(), c.storedMusic);
        EXPECT_EQ(sound.GetSoundVolume(), c.storedSound);
        EXPECT_EQ(sound.GetSpeechVolume(), c.storedSpeech);
        EXPECT_EQ(sound.calls, std::vector<std::string>({c.applied}));
    }
}

TEST(SoundInterface, ScalesEachKindByItsVolume)
{
    TRecordingSound sound;
    sound.SetVolumes(50, 20, 90);
    EXPECT_EQ(sound.ScaleVolume(80, eSoundMusic), 40);
    EXPECT_EQ(sound.ScaleVolume(80, eSoundEffect), 16);
    EXPECT_EQ(sound.ScaleVolume(80, eSoundInMemory), 16);
    // Speech texts play at the speech volume, which this scales again: games were
    // mixed with it squared.
    EXPECT_EQ(sound.ScaleVolume(90, eSoundSpeech), 81);
    EXPECT_EQ(sound.ScaleVolume(99, 4), 0);
    EXPECT_EQ(sound.ScaleVolume(99, -1), 0);
}

TEST(SoundInterface, ARelativeNameItsAbsoluteFormAndItsEntryNameAreOneSound)
{
    TComposedFileManager::SetGameFolder("/games/harbour");
    EXPECT_EQ(SoundKey("music/sea.ogg"), "/games/harbour/music/sea.ogg");
    EXPECT_EQ(SoundKey("/games/harbour/music/sea.ogg"), "/games/harbour/music/sea.ogg");
    EXPECT_EQ(SoundKey("music/sea.ogg#v#-01#00003#"), "/games/harbour/music/sea.ogg");
    EXPECT_EQ(SoundKey("./music/../music/sea.ogg"), "/games/harbour/music/sea.ogg");
    EXPECT_EQ(SoundKey(""), "");
    TComposedFileManager::SetGameFolder("");
}

// The music rules run against the list of a real sound object.
struct TMusicCase {
    const char* title;
    std::string second; // the music played after "sea.ogg"
    bool fade;
    bool oldFadingOut;  // the old music is already marked by a fade
    bool secondBroken;
    bool result;
    int oldFade;        // -1: the old music is gone
    int newFade;        // -1: no item for the new music
    bool newPlaying;
    std::string musicName;
};

TEST(SoundInterface, MusicRules)
{
    const TMusicCase cases[] = {
        {"same music with fade", "sea.ogg#v#-01#00002#", true, false, false, false, eItemKept, -1, false, "/g/sea.ogg"},
        {"same music without fade", "/g/sea.ogg", false, false, false, false, eItemFadeNone, -1, false, "/g/sea.ogg"},
        {"new music with fade", "wind.ogg", true, false, false, true, eItemFadingOut, eItemFadingIn, false,
            "/g/wind.ogg"},
        {"new music without fade", "wind.ogg", false, false, false, true, -1, eItemFadeNone, true, "/g/wind.ogg"},
        {"new music while the old fades out", "wind.ogg", false, true, false, true, eItemFadingOut, eItemFadeNone,
            true, "/g/wind.ogg"},
        {"new music that cannot be opened", "wind.ogg", false, false, true, false, -1, -1, false, ""},
    };
    TComposedFileManager::SetGameFolder("/g");
    for (const TMusicCase& c : cases) {
        SCOPED_TRACE(c.title);
        TFakeSoundBase sound;
        ASSERT_TRUE(sound.Play("sea.ogg", 100, 0, false, eSoundMusic, false));
        EXPECT_TRUE(sound.Item("sea.ogg")->loop) << "music always loops";
        if (c.oldFadingOut)
            sound.StartFade(eFadeOut, 1000, true);
        if (c.secondBroken)
            sound.broken.insert(c.second);
        EXPECT_EQ(sound.Play(c.second, 100, 0, false, eSoundMusic, c.fade), c.result);
        TFakeSoundItem* old = sound.Item("sea.ogg");
        EXPECT_EQ(old ? old->m_Fade : -1, c.oldFade);
        if (c.second.find("sea") == std::string::npos) {
            TFakeSoundItem* second = sound.Item(c.second);
            EXPECT_EQ(second ? second->m_Fade : -1, c.newFade);
            EXPECT_EQ(second && second->playing, c.newPlaying);
            if (second && c.fade) {
                EXPECT_EQ(second->output, 0.0f) << "a music for the fade-in starts silent";
            }
        }
        EXPECT_EQ(sound.GetMusicName(), c.musicName);
    }
    TComposedFileManager::SetGameFolder("");
}

TEST(SoundInterface, AMusicThatFailedToOpenIsTriedAgain)
{
    TFakeSoundBase sound;
    sound.broken.insert("/g/sea.ogg");
    EXPECT_FALSE(sound.Play("/g/sea.ogg", 100, 0, true, eSoundMusic, false));
    sound.broken.clear();
    EXPECT_TRUE(sound.Play("/g/sea.ogg", 100, 0, true, eSoundMusic, false));
    EXPECT_EQ(sound.loads, 2);
    EXPECT_EQ(sound.GetMusicName(), "/g/sea.ogg");
}

TEST(SoundInterface, EndingAndKeepingTheMusic)
{
    TFakeSoundBase sound;
    ASSERT_TRUE(sound.Play("/g/sea.ogg", 100, 0, true, eSoundMusic, false));
    sound.KeepMusicIfSame("/g/wind.ogg");
    EXPECT_EQ(sound.Item("/g/sea.ogg")->m_Fade, eItemFadeNone);
    sound.KeepMusicIfSame("/g/sea.ogg#v#-01#00001#");
    EXPECT_EQ(sound.Item("/g/sea.ogg")->m_Fade, eItemKept);
    sound.EndMusic(false);
    EXPECT_EQ(sound.Count(), 0);
    EXPECT_EQ(sound.GetMusicName(), "");

    ASSERT_TRUE(sound.Play("/g/sea.ogg", 100, 0, true, eSoundMusic, false));
    sound.EndMusic(true);
    EXPECT_EQ(sound.Item("/g/sea.ogg")->m_Fade, eItemFadingOut);
    EXPECT_EQ(sound.GetMusicName(), "");
}

TEST(SoundInterface, ADisabledSoundObjectPlaysNothing)
{
    TFakeSoundBase sound;
    sound.SetDisabled(true);
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_FALSE(sound.Play("/g/sea.ogg", 100, 0, true, kind, false));
    EXPECT_EQ(sound.loads, 0);
}

} // namespace
