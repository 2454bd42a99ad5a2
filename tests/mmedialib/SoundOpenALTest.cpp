#include <gtest/gtest.h>

#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "SoundFiles.h"
#include "data/ComposedFile.h"
#include "data/ComposedFileManager.h"
#include "mmedialib/SoundDecoder.h"
#include "mmedialib/SoundOpenAL.h"
#include "platform/Log.h"
#include "support/NotRegularFile.h"
#include "support/TempFolder.h"

namespace {

constexpr int kRate = 44100;

std::string ErrorFor(const std::string& name)
{
    return "Failed to open soundfile '" + name + "'. Audio format is probably not supported or file is corrupt.";
}

std::vector<uint8_t> Wav(int channels, int rate, int frames, float amplitude = 0.25f)
{
    return EncodeSound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, rate, frames, SineWave(440.0f, amplitude, rate));
}

std::vector<uint8_t> Ogg(int channels, int frames)
{
    return EncodeSound(SF_FORMAT_OGG | SF_FORMAT_VORBIS, channels, kRate, frames, SineWave(330.0f, 0.25f, kRate));
}

std::vector<uint8_t> Mp3(int frames)
{
    return EncodeSound(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, kRate, frames, SineWave(330.0f, 0.25f, kRate));
}

std::vector<uint8_t> Garbage(size_t size)
{
    std::mt19937 random(7);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

std::vector<uint8_t> Head(std::vector<uint8_t> bytes, size_t size)
{
    bytes.resize(std::min(bytes.size(), size));
    return bytes;
}

struct TLevels {
    double left = 0;
    double right = 0;
    float peak = 0;
};

// RMS of each channel and the largest sample.
TLevels Measure(const std::vector<float>& stereo)
{
    TLevels levels;
    for (size_t i = 0; i + 1 < stereo.size(); i += 2) {
        levels.left += double(stereo[i]) * stereo[i];
        levels.right += double(stereo[i + 1]) * stereo[i + 1];
        levels.peak = std::max({levels.peak, std::fabs(stereo[i]), std::fabs(stereo[i + 1])});
    }
    const double frames = double(stereo.size() / 2);
    levels.left = std::sqrt(levels.left / frames);
    levels.right = std::sqrt(levels.right / frames);
    return levels;
}

// The loudest sample of each 10 ms of the left channel.
std::vector<float> WindowPeaks(const std::vector<float>& stereo, int rate)
{
    const size_t window = size_t(rate / 100);
    std::vector<float> peaks;
    for (size_t start = 0; start + window <= stereo.size() / 2; start += window) {
        float peak = 0.0f;
        for (size_t i = start; i < start + window; ++i)
            peak = std::max(peak, std::fabs(stereo[2 * i]));
        peaks.push_back(peak);
    }
    return peaks;
}

// A module whose song leaves something behind at its end: row 10 slides towards its
// note by the tone-portamento speed last given, which the first pass has not been
// given yet, and row 60 gives it.
std::vector<uint8_t> ModuleWithMemory()
{
    return MakeModuleWith({{0, 0, 428, 1, 0xF, 6}, {10, 0, 200, 0, 0x3, 0}, {60, 0, 0, 0, 0x3, 0x10}});
}

// Mixes the next frames of the current loopback device with the feeder held back, as a
// busy machine holds it.
void RenderStarved(std::vector<float>& mix, int frames)
{
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ASSERT_NE(render, nullptr);
    const size_t start = mix.size();
    mix.resize(start + size_t(frames) * 2);
    render(alcGetContextsDevice(alcGetCurrentContext()), mix.data() + start, frames);
}

class SoundOpenALTest : public testing::Test {
protected:
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::string path = folder.Path() + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    // Mixes the next frames; the gain changes of OpenAL Soft settle in the first ones.
    TLevels Render(int frames, int settle = 2048)
    {
        std::vector<float> mix(size_t(settle) * 2);
        EXPECT_TRUE(sound.Render(mix.data(), settle));
        mix.assign(size_t(frames) * 2, 0.0f);
        EXPECT_TRUE(sound.Render(mix.data(), frames));
        return Measure(mix);
    }
    void RenderFed(std::vector<float>& mix, int frames)
    {
        const size_t start = mix.size();
        mix.resize(start + size_t(frames) * 2);
        EXPECT_TRUE(sound.Render(mix.data() + start, frames));
    }
    const TSoundItem* Item(size_t index)
    {
        return index < sound.GetItems().size() ? sound.GetItems()[index].get() : nullptr;
    }

    TTempFolder folder;
    TSoundOpenAL sound {TSoundOpenAL::TLoopback {kRate}};
};

struct TDecodeCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int channels;   // 0: the file cannot be decoded
    int sampleRate;
    int frames;     // -1: any number
};

TEST(SoundDecoder, DecodesEachFormatFromMemory)
{
    const bool mp3 = !Mp3(100).empty();
    std::vector<TDecodeCase> cases = {
        {"tone.wav", Wav(1, 22050, 22050), 1, 22050, 22050},
        {"TONE.WAV", Wav(2, 48000, 1000), 2, 48000, 1000},
        {"tone.ogg", Ogg(2, 44100), 2, 44100, 44100},
        {"music/tone.Ogg#v#-01#00002#", Ogg(1, 4410), 1, 44100, 4410},
        {"song.mod", MakeModule(), 2, 44100, -1},
        {"SONG.MOD#s#003#00001#", MakeModule(), 2, 44100, -1},
        // Unknown extensions try the decoders in turn.
        {"tone.snd", Wav(1, 8000, 800), 1, 8000, 800},
        {"song.bin", MakeModule(), 2, 44100, -1},
        {"six.wav", EncodeSound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, 8000, 500, SineWave(100, 0.5f, 8000)), 2, 8000,
            500},
        {"empty.wav", {}, 0, 0, 0},
        {"head.wav", Head(Wav(1, 8000, 800), 30), 0, 0, 0},
        {"head.ogg", Head(Ogg(1, 4410), 200), 0, 0, 0},
        {"head.mod", Head(MakeModule(), 600), 0, 0, 0},
        {"garbage.ogg", Garbage(4096), 0, 0, 0},
        {"garbage.xm", Garbage(4096), 0, 0, 0},
        {"garbage.dat", Garbage(4096), 0, 0, 0},
    };
    if (mp3)
        cases.push_back({"tone.mp3", Mp3(44100), 1, 44100, -1});
    for (TDecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TSoundDecoder> decoder = OpenSoundDecoder(c.bytes, c.name);
        std::vector<int16_t> samples;
        const bool decoded = decoder && DecodeWholeSound(*decoder, samples);
        ASSERT_EQ(decoded, c.channels != 0);
        if (!decoded)
            continue;
        EXPECT_EQ(decoder->GetChannels(), c.channels);
        EXPECT_EQ(decoder->GetSampleRate(), c.sampleRate);
        const int frames = int(samples.size()) / c.channels;
        if (c.frames >= 0)
            EXPECT_EQ(frames, c.frames);
        else
            EXPECT_GT(frames, c.sampleRate / 2);
        int16_t peak = 0;
        for (int16_t s : samples)
            peak = std::max<int16_t>(peak, int16_t(std::abs(s)));
        EXPECT_GT(peak, 1000) << "not silence";
    }
}

TEST(SoundDecoder, WholeDecodingStopsAtItsLimit)
{
    // A decoder that never ends.
    class TEndless : public TSoundDecoder {
    public:
        TEndless()
        {
            m_Channels = 2;
            m_SampleRate = 44100;
        }
        int Read(int16_t* samples, int frames) override
        {
            std::fill(samples, samples + 2 * frames, int16_t(100));
            return frames;
        }
        bool Seek(int64_t) override { return true; }
        bool IsSeekable() const override { return true; }
    } endless;
    std::vector<int16_t> samples;
    bool tooLong = false;
    EXPECT_FALSE(DecodeWholeSound(endless, samples, &tooLong));
    EXPECT_TRUE(samples.empty());
    EXPECT_TRUE(tooLong);

    // A file that gives nothing is not too long.
    std::unique_ptr<TSoundDecoder> silent = OpenSoundDecoder(Wav(1, 8000, 0), "nothing.wav");
    ASSERT_TRUE(silent);
    EXPECT_FALSE(DecodeWholeSound(*silent, samples, &tooLong));
    EXPECT_FALSE(tooLong);
}

TEST_F(SoundOpenALTest, PlaysEachFormatAndRefusesBrokenFiles)
{
    struct TCase {
        std::string name;
        std::vector<uint8_t> bytes;
        bool plays;
    };
    std::vector<TCase> cases = {
        {"tone.wav", Wav(1, 22050, 22050), true},
        {"tone.ogg", Ogg(2, 44100), true},
        {"song.MOD", MakeModule(), true},
        {"tone.snd", Wav(2, 44100, 4410), true},
        {"empty.ogg", {}, false},
        {"head.wav", Head(Wav(1, 8000, 800), 30), false},
        {"head.ogg", Head(Ogg(1, 44100), 300), false},
        {"garbage.wav", Garbage(2000), false},
        {"garbage.it", Garbage(2000), false},
    };
    if (!Mp3(100).empty())
        cases.push_back({"tone.mp3", Mp3(44100), true});
    for (const TCase& c : cases) {
        const std::string path = Write(c.name, c.bytes);
        for (bool keep : {false, true}) {
            SCOPED_TRACE(c.name + (keep ? " kept" : " streamed"));
            TLogCapture capture;
            EXPECT_EQ(sound.OpenAndPlay(path, 100, 0, true, keep, false, keep ? eSoundInMemory : eSoundEffect), c.plays);
            if (c.plays) {
                EXPECT_TRUE(sound.IsPlaying(path));
                EXPECT_GT(Render(4096).peak, 0.01f);
                EXPECT_EQ(capture.Count(eLogError), 0);
            } else {
                EXPECT_EQ(sound.GetItems().size(), 0u);
                EXPECT_TRUE(capture.Contains(ErrorFor(path)));
            }
            sound.StopAll();
        }
    }
    // A file that is not there says so, and nothing about its audio format.
    TLogCapture capture;
    EXPECT_FALSE(sound.OpenAndPlay(folder.Path() + "none.wav", 100, 0, false, false, false, eSoundEffect));
    EXPECT_TRUE(capture.Contains("Could not open file '" + folder.Path() + "none.wav'."));
    EXPECT_EQ(capture.Count(eLogError), 1);
    EXPECT_FALSE(capture.Contains("Audio format"));
}

TEST_F(SoundOpenALTest, AFileShorterThanItsSizeSaysItCouldNotBeReadWhole)
{
    // A kernel setting: its size says 4096 bytes, reading it gives a line.
    const std::string path = "/sys/kernel/mm/transparent_hugepage/enabled";
    std::ifstream in(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || content.empty() || content.size() >= size)
        GTEST_SKIP() << path << " is not there or not shorter than its size";
    TLogCapture capture;
    EXPECT_FALSE(sound.OpenAndPlay(path, 100, 0, false, false, false, eSoundEffect));
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Sound file '" + path + "' is not played: it could not be read whole.");
}

// A sound a game or a savegame names (a restored scene's music) that is a FIFO, a
// folder or a file the player may not read fails at once with the reason, and only
// that: its audio format is not at fault. The play returns, nothing plays, and the game
// goes on.
class SoundOpenALNamedTest : public SoundOpenALTest, public ::testing::WithParamInterface<TNotRegularKind> {};

TEST_P(SoundOpenALNamedTest, ThatIsNoRegularFileFailsWithTheReason)
{
    const std::string path = folder.Path() + "harbour.ogg";
    TNotRegularFile named(GetParam(), path);
    if (!named.SkipReason().empty())
        GTEST_SKIP() << named.SkipReason();
    for (int kind : {int(eSoundMusic), int(eSoundInMemory)}) {
        SCOPED_TRACE(kind);
        TLogCapture capture;
        EXPECT_FALSE(sound.Play(path, 100, 0, true, kind, false));
        EXPECT_FALSE(sound.IsPlaying(path));
        EXPECT_EQ(sound.GetItems().size(), 0u);
        EXPECT_TRUE(capture.Contains("Could not open file '" + path + "'. " + NotRegularReason(GetParam())));
        EXPECT_EQ(capture.Count(eLogError), 1);
        EXPECT_FALSE(capture.Contains("Audio format"));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SoundOpenALNamedTest, QZ_NOT_REGULAR_KINDS);

// A module of 465 s: one pattern of 64 rows, played three times, at 31 ticks a row and
// 32 beats a minute (2.4 s a row). Decoded it takes 82 MB, more than a kept sound may.
std::vector<uint8_t> LongModule()
{
    std::vector<uint8_t> bytes = MakeModuleWith({{0, 0, 428, 1, 0xF, 31}, {0, 1, 0, 0, 0xF, 32}});
    bytes[950] = 3; // the song's length: orders 0 to 2, each pattern 0
    return bytes;
}

TEST_F(SoundOpenALTest, ASoundTooLongToKeepIsRefusedWithTheReason)
{
    const std::string path = Write("voyage.mod", LongModule());
    TLogCapture capture;
    EXPECT_FALSE(sound.Play(path, 100, 0, false, eSoundInMemory, false));
    EXPECT_TRUE(sound.GetItems().empty());
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, eLogError);
    EXPECT_EQ(lines[0].text, "Sound file '" + path + "' is too long to be kept in memory: it decodes to more than "
        "64 MiB. Play it as music or as a streamed sound.");

    // As the message says, it plays as music.
    capture.Clear();
    ASSERT_TRUE(sound.Play(path, 100, 0, true, eSoundMusic, false));
    EXPECT_GT(Render(4096).peak, 0.01f);
    EXPECT_EQ(capture.Count(eLogError), 0);
}

// A game whose sound container holds "bell.wav" as entry 0.
class SoundContainerTest : public SoundOpenALTest {
protected:
    void SetUp() override
    {
        TComposedFileManager::Reset();
        Write("note.txt", {'n', 'o', 't', 'e'});
        TComposedFile main;
        main.Create(-1, eComposedMain, true);
        ASSERT_TRUE(main.AddFile(TFileName(folder.Path() + "note.txt"), nullptr, 0, false));
        ASSERT_TRUE(main.Write(TFileName(folder.Path() + "game"), kPassword));
        Write("bell.wav", Wav(1, kRate, kRate / 2));
        TComposedFile sounds;
        sounds.Create(-1, eComposedKindS, true);
        TFileName entry;
        ASSERT_TRUE(sounds.AddFile(TFileName(folder.Path() + "bell.wav"), &entry, 0, false));
        ASSERT_TRUE(sounds.Write(TFileName(folder.Path() + "data"), kPassword));
        bell = entry.GetFullPath();
        container = folder.Path() + "data.qs";
    }
    void TearDown() override { TComposedFileManager::Reset(); }
    void OpenGame()
    {
        ASSERT_TRUE(TComposedFileManager::OpenMainFile(TFileName(folder.Path() + "game.qul"), kPassword));
        TComposedFileManager::Init(kPassword, {}, {1, TFileName(container)}, {}, {}, {});
    }

    static constexpr const char* kPassword = "GAMEPASS";
    std::string bell;      // the entry name
    std::string container; // the container's file
};

// A sound container refused when the game loaded is explained then, once; each sound
// named in it afterwards says that it lies in the refused container, never that its
// audio format would be at fault.
TEST_F(SoundContainerTest, EachSoundOfARefusedContainerSaysSoAndNothingMisleading)
{
    struct TCase {
        const char* name;
        std::function<std::string()> spoil; // the skip reason, if any
        std::string refusal;
    };
    std::unique_ptr<TNotRegularFile> fifo;
    const std::vector<TCase> cases = {
        {"cut short",
            [&] {
                // Its table names bytes past its end.
                std::filesystem::resize_file(container, std::filesystem::file_size(container) - 1000);
                return std::string();
            },
            "Failed to initialize the composed file '" + container + "'. Invalid header."},
        {"a FIFO",
            [&] {
                std::filesystem::remove(container);
                fifo = std::make_unique<TNotRegularFile>(eNamedFifo, container);
                return fifo->SkipReason();
            },
            "Failed to initialize the composed file '" + container + "'. " + NotRegularReason(eNamedFifo)},
    };
    const std::string line = "Sound file '" + folder.Path() + "bell.wav' is not played: its container '" + container
        + "' was refused when the game loaded.";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const std::string skip = c.spoil();
        if (!skip.empty()) {
            std::cout << "[ SKIPPED  ] " << c.name << ": " << skip << "\n";
            continue;
        }
        TLogCapture capture;
        OpenGame();
        EXPECT_TRUE(capture.Contains(c.refusal));
        capture.Clear();
        for (int kind : {int(eSoundEffect), int(eSoundInMemory), int(eSoundMusic), int(eSoundEffect)}) {
            SCOPED_TRACE(kind);
            capture.Clear();
            EXPECT_FALSE(sound.Play(bell, 100, 0, false, kind, false));
            const auto lines = capture.Lines();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].level, eLogError);
            EXPECT_EQ(lines[0].text, line);
        }
        EXPECT_TRUE(sound.GetItems().empty());
        fifo.reset();
    }
}

TEST_F(SoundContainerTest, EntriesTheGameDoesNotHaveAreNamedAsSuch)
{
    TLogCapture capture;
    OpenGame();
    ASSERT_EQ(capture.Count(eLogError), 0);
    ASSERT_TRUE(sound.Play(bell, 100, 0, false, eSoundEffect, false));
    EXPECT_GT(Render(4096).peak, 0.01f);
    sound.StopAll();

    const std::string itemName = folder.Path() + "bell.wav";
    struct TCase {
        std::string name;
        std::string line;
    };
    const std::vector<TCase> cases = {
        {MakeComposedEntryName(TFileName(itemName), eComposedKindS, -1, 3).GetFullPath(),
            "Sound file '" + itemName + "' is not played: its container '" + container + "' has no entry 3."},
        {MakeComposedEntryName(TFileName(itemName), eComposedKindS, 4, 0).GetFullPath(),
            "Sound file '" + itemName + "' is not played: the game has no container of kind 's' numbered 4."},
        {MakeComposedEntryName(TFileName(itemName), eComposedKindC, -1, 0).GetFullPath(),
            "Sound file '" + itemName + "' is not played: the game has no container of kind 'c' numbered -1."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        capture.Clear();
        EXPECT_FALSE(sound.Play(c.name, 100, 0, false, eSoundEffect, false));
        const auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, c.line);
    }
}

TEST_F(SoundOpenALTest, VolumeBalanceAndMuteReachTheMix)
{
    const std::string mono = Write("mono.wav", Wav(1, kRate, kRate));
    const std::string stereo = Write("stereo.ogg", Ogg(2, kRate));
    for (const std::string& path : {mono, stereo}) {
        for (bool keep : {true, false}) {
            SCOPED_TRACE(path + (keep ? " kept" : " streamed"));
            ASSERT_TRUE(sound.OpenAndPlay(path, 100, 0, true, keep, false, eSoundEffect));
            const TLevels full = Render(8192);
            sound.SetVolume(path, 50, 0, eSoundEffect);
            const TLevels half = Render(8192);
            ASSERT_GT(full.left, 0.01);
            EXPECT_NEAR(half.left / full.left, 0.5, 0.01);
            EXPECT_NEAR(half.right / full.right, 0.5, 0.01);

            sound.SetVolume(path, 100, -100, eSoundEffect);
            const TLevels left = Render(8192);
            EXPECT_GT(left.left, 0.01);
            EXPECT_LT(left.right, left.left * 1e-3) << "the right channel is silent";

            sound.SetMuted(true);
            EXPECT_EQ(Render(8192).peak, 0.0f);
            EXPECT_TRUE(sound.IsPlaying(path)) << "muted sounds keep running";
            sound.SetMuted(false);
            sound.StopAll();
        }
    }
}

TEST_F(SoundOpenALTest, SoundsEndOnlyWhenEverythingHasPlayed)
{
    const std::string shortWav = Write("short.wav", Wav(1, kRate, 2000));
    const std::string chest = Write("chest.wav", Wav(1, kRate, 2000));
    // Longer than the queued buffers, so the feeder refills it.
    const std::string loop = Write("loop.ogg", Ogg(1, 30000));
    const std::string waiting = Write("waiting.wav", Wav(1, kRate, 2000));
    const std::string paused = Write("paused.wav", Wav(1, kRate, 2000));
    ASSERT_TRUE(sound.OpenAndPlay(shortWav, 100, 0, false, false, false, eSoundEffect));
    ASSERT_TRUE(sound.OpenAndPlay(chest, 100, 0, false, true, false, eSoundInMemory));
    ASSERT_TRUE(sound.OpenAndPlay(loop, 100, 0, true, false, false, eSoundMusic));
    ASSERT_TRUE(sound.OpenAndPlay(waiting, 100, 0, false, false, true, eSoundEffect));
    ASSERT_TRUE(sound.OpenAndPlay(paused, 100, 0, false, false, false, eSoundEffect));
    const TSoundItem* chestItem = Item(1);
    sound.Stop(paused);
    ASSERT_TRUE(sound.OpenAndPlay(paused, 100, 0, false, false, false, eSoundEffect));
    sound.PauseAll();
    sound.ResumeAll();
    sound.PauseAll();
    // Only the looping stream plays on.
    ASSERT_TRUE(sound.OpenAndPlay(shortWav, 100, 0, false, false, false, eSoundEffect));
    ASSERT_TRUE(sound.OpenAndPlay(chest, 100, 0, false, true, false, eSoundInMemory));
    ASSERT_TRUE(sound.OpenAndPlay(loop, 100, 0, true, false, false, eSoundMusic));
    const size_t before = sound.GetItems().size();
    const TLevels levels = Render(kRate * 2);
    EXPECT_GT(levels.peak, 0.01f);

    std::vector<std::string> left;
    for (const auto& item : sound.GetItems())
        left.push_back(item->m_Name.substr(item->m_Name.rfind('/') + 1) + (item->m_Stopped ? " stopped" : ""));
    EXPECT_EQ(before, 8u);
    // The first chest, paused, stays; the second ended and stays for the next play.
    EXPECT_EQ(left, std::vector<std::string>({"short.wav", "chest.wav", "loop.ogg", "waiting.wav", "paused.wav",
                        "chest.wav stopped", "loop.ogg"}));
    EXPECT_EQ(Item(1), chestItem);
    const TSoundItem* ended = Item(5);
    ASSERT_TRUE(sound.OpenAndPlay(chest, 100, 0, false, true, false, eSoundInMemory));
    EXPECT_EQ(sound.GetItems().size(), 7u) << "the ended kept sound is played again";
    EXPECT_EQ(Item(5), ended);
    EXPECT_FALSE(ended->m_Stopped);
}

TEST_F(SoundOpenALTest, AShortStreamLoopsWithoutEnd)
{
    // Shorter than the queued buffers together.
    const std::string path = Write("short.ogg", Ogg(1, 2000));
    ASSERT_TRUE(sound.OpenAndPlay(path, 100, 0, true, false, false, eSoundEffect));
    Render(kRate);
    EXPECT_GT(Render(kRate / 4, 0).peak, 0.1f);
    EXPECT_TRUE(sound.IsPlaying(path));
}

TEST_F(SoundOpenALTest, AStarvedStreamPlaysOnToItsEnd)
{
    // Three seconds of speech whose level rises from start to end, so that the output
    // shows whether every part of it came, once and in order. Its queued buffers last
    // 0.74 s.
    const int rate = 22050;
    const int frames = rate * 3;
    const TSoundWave rising = [&](int frame, int) {
        return (0.1f + 0.4f * float(frame) / float(frames)) * ((frame / 25) % 2 ? 1.0f : -1.0f);
    };
    const std::string path =
        Write("speech.wav", EncodeSound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, rate, frames, rising));
    struct TCase {
        const char* name;
        bool pausedWhileStopped; // as the sounds are paused for a video
    };
    for (const TCase& c : {TCase {"starved", false}, TCase {"starved, then paused", true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sound.Play(path, 100, 0, false, eSoundSpeech, true));
        std::vector<float> mix;
        RenderStarved(mix, kRate);
        if (c.pausedWhileStopped)
            sound.PauseAll();
        // The feeder comes back and goes round a few times.
        for (int round = 0; round < 10; ++round)
            sound.FeedStreams();
        EXPECT_EQ(sound.GetItems().size(), 1u) << "a stream that has run dry is not at its end";
        if (c.pausedWhileStopped)
            sound.ResumeAll();
        EXPECT_TRUE(sound.IsPlaying(path));
        RenderFed(mix, kRate * 4);
        EXPECT_TRUE(sound.GetItems().empty()) << "ended once all of it has played";

        const std::vector<float> peaks = WindowPeaks(mix, kRate);
        std::vector<float> heard;
        for (float peak : peaks) {
            if (peak > 0.02f)
                heard.push_back(peak);
        }
        // Three seconds are 300 windows; the two ends may fall inside windows.
        EXPECT_NEAR(double(heard.size()), 300.0, 2.0);
        ASSERT_FALSE(heard.empty());
        EXPECT_GT(heard.back(), heard.front() * 4.0f) << "the end of the sound was heard";
        for (size_t i = 1; i + 1 < heard.size(); ++i)
            ASSERT_GE(heard[i], heard[i - 1] - 0.01f) << "a part came again or out of order at window " << i;
        sound.StopAll();
    }
}

// A decoder that lets the test act once, just before the next piece is decoded.
class TWatchedDecoder : public TSoundDecoder {
public:
    TWatchedDecoder(std::unique_ptr<TSoundDecoder> inner, std::function<void()>& beforeRead)
        : m_Inner(std::move(inner))
        , m_BeforeRead(beforeRead)
    {
        m_Channels = m_Inner->GetChannels();
        m_SampleRate = m_Inner->GetSampleRate();
    }
    int Read(int16_t* samples, int frames) override
    {
        if (m_BeforeRead) {
            const std::function<void()> act = std::move(m_BeforeRead);
            m_BeforeRead = nullptr;
            act();
        }
        return m_Inner->Read(samples, frames);
    }
    bool Seek(int64_t frame) override { return m_Inner->Seek(frame); }
    bool IsSeekable() const override { return m_Inner->IsSeekable(); }

private:
    std::unique_ptr<TSoundDecoder> m_Inner;
    std::function<void()>& m_BeforeRead;
};

class TWatchedSound : public TSoundOpenAL {
public:
    TWatchedSound()
        : TSoundOpenAL(TLoopback {kRate})
    {
    }
    std::function<void()> beforeNextRead;

protected:
    std::unique_ptr<TSoundDecoder> OpenDecoder(std::vector<uint8_t> bytes, const std::string& name) override
    {
        std::unique_ptr<TSoundDecoder> inner = TSoundOpenAL::OpenDecoder(std::move(bytes), name);
        if (!inner)
            return nullptr;
        return std::make_unique<TWatchedDecoder>(std::move(inner), beforeNextRead);
    }
};

TEST(SoundOpenALStream, RunningDryWhileAPieceIsDecodedRepeatsNothing)
{
    // Each frame's sample tells which frame it is: 1000 + its number, the sign
    // alternating. The queue holds four pieces of 4096 frames.
    const int piece = 4096;
    const int frames = 7 * piece + 500;
    const TSoundWave numbered = [](int frame, int) {
        return float(1000 + frame) / 32767.0f * (frame % 2 ? -1.0f : 1.0f);
    };
    TTempFolder folder;
    const std::string path = folder.Path() + "numbered.wav";
    const std::vector<uint8_t> bytes = EncodeSound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate, frames, numbered);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    // The source runs dry while the first new piece is decoded, or the second, after
    // it has played the first.
    for (int queuedFirst : {0, 1}) {
        SCOPED_TRACE(queuedFirst);
        TWatchedSound sound;
        ASSERT_TRUE(sound.Play(path, 100, 0, false, eSoundSpeech, false));
        std::vector<float> mix;
        // Three pieces played, the fourth begun, nothing refilled yet.
        RenderStarved(mix, 3 * piece + 100);
        // The feeder takes back the three and decodes; meanwhile the source plays all
        // it holds and stops.
        const std::function<void()> runDry = [&] { RenderStarved(mix, (2 + queuedFirst) * piece); };
        if (queuedFirst == 0)
            sound.beforeNextRead = runDry;
        else
            sound.beforeNextRead = [&] { sound.beforeNextRead = runDry; };
        sound.FeedStreams();
        EXPECT_FALSE(sound.beforeNextRead) << "the pieces were decoded";
        for (int round = 0; round < 20 && !sound.GetItems().empty(); ++round) {
            const size_t start = mix.size();
            mix.resize(start + size_t(piece) * 2);
            ASSERT_TRUE(sound.Render(mix.data() + start, piece));
        }
        EXPECT_TRUE(sound.GetItems().empty()) << "the sound has ended";

        // The frames heard, by their numbers: the first heard is frame 0, which gives
        // the scale of the mix.
        std::vector<int> heard;
        size_t silentBetween = 0;
        float scale = 0.0f;
        for (size_t i = 0; i < mix.size(); i += 2) {
            if (mix[i] == 0.0f) {
                silentBetween += !heard.empty();
                continue;
            }
            if (scale == 0.0f)
                scale = 1000.0f / std::fabs(mix[i]);
            heard.push_back(int(std::lround(std::fabs(mix[i]) * scale)) - 1000);
        }
        EXPECT_GT(silentBetween, 0u) << "the stream ran dry";
        ASSERT_EQ(heard.size(), size_t(frames));
        for (int frame = 0; frame < frames; ++frame)
            ASSERT_EQ(heard[size_t(frame)], frame) << "frame " << frame << " is not where it belongs";
    }
}

TEST(SoundDecoder, ARewoundModuleReplaysItsFirstPass)
{
    std::unique_ptr<TSoundDecoder> decoder = OpenSoundDecoder(ModuleWithMemory(), "memory.mod");
    ASSERT_TRUE(decoder);
    std::vector<int16_t> first;
    std::vector<int16_t> second;
    ASSERT_TRUE(DecodeWholeSound(*decoder, first));
    ASSERT_TRUE(decoder->Seek(0));
    ASSERT_TRUE(DecodeWholeSound(*decoder, second));
    ASSERT_EQ(second.size(), first.size());
    size_t differing = 0;
    for (size_t i = 0; i < first.size(); ++i)
        differing += first[i] != second[i];
    EXPECT_EQ(differing, 0u) << "of " << first.size() << " samples";
}

TEST_F(SoundOpenALTest, ALoopingModuleSoundsLikeItsFirstPassEachTime)
{
    const std::vector<uint8_t> bytes = ModuleWithMemory();
    std::vector<int16_t> pass;
    std::unique_ptr<TSoundDecoder> decoder = OpenSoundDecoder(bytes, "memory.mod");
    ASSERT_TRUE(decoder && DecodeWholeSound(*decoder, pass));
    const size_t passFrames = pass.size() / 2;
    const std::string path = Write("memory.mod", bytes);
    ASSERT_TRUE(sound.Play(path, 100, 0, true, eSoundMusic, false));
    std::vector<float> mix;
    RenderFed(mix, int(passFrames * 3));
    EXPECT_TRUE(sound.IsPlaying(path));
    float largest = 0.0f;
    float peak = 0.0f;
    // The first frames go by while OpenAL Soft settles the gains.
    for (size_t frame = 4096; frame < passFrames; ++frame) {
        for (size_t channel = 0; channel < 2; ++channel) {
            const float first = mix[2 * frame + channel];
            for (size_t later : {passFrames, 2 * passFrames}) {
                largest = std::max(largest, std::fabs(mix[2 * (frame + later) + channel] - first));
                peak = std::max(peak, std::fabs(mix[2 * (frame + later) + channel]));
            }
        }
    }
    EXPECT_GT(peak, 0.05f) << "the later passes are heard";
    EXPECT_EQ(largest, 0.0f) << "a later pass departs from the first";
}

TEST_F(SoundOpenALTest, PositionsAreSampleFrames)
{
    // Half a second of silence, then a tone.
    const TSoundWave wave = [](int frame, int) {
        return frame < kRate / 2 ? 0.0f : 0.25f * std::sin(6.2831853f * 440.0f * float(frame) / kRate);
    };
    const std::string path = Write("late.wav", EncodeSound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate, kRate, wave));
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "streamed");
        for (int position : {0, kRate / 2}) {
            ASSERT_TRUE(sound.OpenAndPlay(path, 100, 0, false, keep, true, eSoundEffect));
            EXPECT_EQ(sound.IsSeekable(path), true);
            sound.SetPosition(path, position);
            sound.StartFade(eFadeNone, 0, false);
            const TLevels start = Render(kRate / 4, 256);
            if (position == 0)
                EXPECT_EQ(start.peak, 0.0f);
            else
                EXPECT_GT(start.peak, 0.1f);
            sound.StopAll();
        }
    }
}

TEST(SoundOpenAL, WithoutADeviceTheErrorIsLoggedOnceAndNothingPlays)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
            TLogCapture capture;
            bool ok = true;
            {
                TSoundOpenAL sound;
                for (int kind = 0; kind < 4; ++kind)
                    ok = ok && !sound.Play(QZ_TEST_DATA_DIR "/none.wav", 100, 0, true, kind, kind == 0);
                sound.StartFade(eFadeToNew, 10, true);
                sound.FadeTick(true);
                ok = ok && !sound.IsPlaying(QZ_TEST_DATA_DIR "/none.wav");
            }
            const auto lines = capture.Lines();
            ok = ok && lines.size() == 1 && lines[0].text == "Unable to open Sound Device!";
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
