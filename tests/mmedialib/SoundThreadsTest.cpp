// The feeder thread against the main thread's calls; built on its own as
// test_sound_threads for the ThreadSanitizer run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>

#include "SoundFiles.h"
#include "mmedialib/SoundOpenAL.h"
#include "platform/Clock.h"
#include "support/TempFolder.h"

#if defined(__SANITIZE_THREAD__)
// OpenAL Soft is not built with ThreadSanitizer: its mixer thread and the calls into it
// synchronise through atomics the checker cannot see. Races inside it are not ours.
extern "C" const char* __tsan_default_suppressions() { return "race:libopenal.so\n"; }
#endif

namespace {

std::string WriteSound(const TTempFolder& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = folder.Path() + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

TEST(SoundThreads, TheFeederEndsSoundsWhileTheGameCallsIn)
{
    // Silent output that still plays in real time, unless the run chose another.
    setenv("ALSOFT_DRIVERS", "null", 0);
    TTempFolder folder;
    const std::string blip = WriteSound(folder, "blip.wav",
        EncodeSound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 441, SineWave(880, 0.2f, 44100)));
    const std::string chest = WriteSound(folder, "chest.wav",
        EncodeSound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 441, SineWave(440, 0.2f, 44100)));
    const std::string tune = WriteSound(folder, "tune.ogg",
        EncodeSound(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 20000, SineWave(220, 0.2f, 44100)));
    const std::string song = WriteSound(folder, "song.mod", MakeModule());

    TSoundOpenAL sound;
    ASSERT_TRUE(sound.Play(tune, 100, 0, true, eSoundMusic, false));
    for (int round = 0; round < 60; ++round) {
        sound.Play(blip, 100, round % 200 - 100, false, eSoundEffect, false);
        sound.Play(chest, 80, 0, false, eSoundInMemory, false);
        sound.SetVolume(tune, round % 100, 0, eSoundMusic);
        sound.IsPlaying(blip);
        if (round % 10 == 0) {
            sound.Play(round % 20 == 0 ? song : tune, 100, 0, true, eSoundMusic, true);
            sound.StartFade(eFadeToNew, 30, false);
        }
        if (round % 15 == 0) {
            sound.PauseAll();
            sound.ResumeAll();
        }
        if (round % 7 == 0)
            sound.Stop(blip);
        sound.FadeTick(false);
        sound.SetMuted(round % 13 == 0);
        SleepMilliseconds(5);
    }
    sound.FinishFade();
    // The short sounds end by themselves: the one music remains, and the kept chests
    // (one for each that played at the same time), stopped for the next play.
    auto rest = [&] {
        std::vector<std::string> names;
        std::lock_guard lock(sound.GetLock());
        for (const auto& item : sound.GetItems()) {
            if (item->m_Name != chest || !item->m_Stopped)
                names.push_back(item->m_Name);
        }
        return names;
    };
    for (int wait = 0; wait < 200 && rest().size() > 1; ++wait)
        SleepMilliseconds(10);
    EXPECT_EQ(rest(), std::vector<std::string>({tune}));
}

TEST(SoundThreads, AStreamStarvedAndPausedPlaysItsRestAfterwards)
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    TTempFolder folder;
    // Three seconds of speech; its queued buffers last 0.74 s.
    const std::string speech = WriteSound(folder, "speech.wav",
        EncodeSound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 22050 * 3, SineWave(440, 0.2f, 22050)));
    TSoundOpenAL sound;
    ASSERT_TRUE(sound.Play(speech, 100, 0, false, eSoundSpeech, true));
    {
        // A long call of the game holds the feeder back until the speech has run dry,
        // and a video then pauses the sounds.
        std::lock_guard lock(sound.GetLock());
        SleepMilliseconds(1200);
        EXPECT_TRUE(sound.IsPlaying(speech));
        sound.PauseAll();
    }
    // The feeder goes round while the sounds are paused.
    SleepMilliseconds(300);
    sound.ResumeAll();
    // More than two seconds are left; allow for a mixer that catches up after a delay.
    const int64_t resumed = NowMilliseconds();
    while (NowMilliseconds() - resumed < 1200) {
        ASSERT_TRUE(sound.IsPlaying(speech)) << "ended " << NowMilliseconds() - resumed << " ms after the resume";
        SleepMilliseconds(20);
    }
    for (int wait = 0; wait < 500 && sound.IsPlaying(speech); ++wait)
        SleepMilliseconds(20);
    EXPECT_FALSE(sound.IsPlaying(speech)) << "it ends once played";
    std::lock_guard lock(sound.GetLock());
    EXPECT_TRUE(sound.GetItems().empty());
}

} // namespace

namespace {

TSoundOpenAL* g_ExitingSound = nullptr;

// Runs after the exit handlers registered later: the feeder must be gone by then.
void CheckFeederStopped() { _exit(g_ExitingSound && g_ExitingSound->IsFeeding() ? 3 : 0); }

} // namespace

// An exit() while the feeder runs (a script's os.exit, a library's error handler) stops
// the feeder before OpenAL Soft's own clean-up at exit, which it would race.
TEST(SoundThreads, AnExitStopsTheFeederFirst)
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    // The child starts afresh, so the check is the first exit handler of its run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(CheckFeederStopped);
            g_ExitingSound = new TSoundOpenAL();
            if (!g_ExitingSound->IsFeeding())
                _exit(4);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
