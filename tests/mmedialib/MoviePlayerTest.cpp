// The video player's core with generated files: pictures at their time, keys, focus,
// sound, subtitles, broken and scrambled files. Also built on its own as
// test_video_threads for the ThreadSanitizer run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MovieFiles.h"
#include "data/ComposedFile.h"
#include "data/ComposedFileManager.h"
#include "data/FileHelpers.h"
#include "data/Md5.h"
#include "data/Passwords.h"
#include "mmedialib/MovieInput.h"
#include "mmedialib/MovieLanguage.h"
#include "mmedialib/MoviePictureConverter.h"
#include "mmedialib/MoviePlayer.h"
#include "mmedialib/MovieSubtitleText.h"
#include "mmedialib/VideoPlayer.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/SignalSlot.h"
#include "support/NotRegularFile.h"
#include "support/TempFolder.h"

#if defined(__SANITIZE_THREAD__)
// FFmpeg is not built with ThreadSanitizer: its decoding threads hand frames over
// through atomics the checker cannot see. Races inside it are not ours.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libavcodec.so\nrace:libavutil.so\nrace:libavformat.so\nrace:libswscale.so\n"
           "race:libswresample.so\n";
}
#endif

namespace {

constexpr int kPictureBytesPerPixel = TMoviePictureConverter::kBytesPerPixel;

struct TShownFrame {
    int64_t milliseconds;
    double due;
    int width;
    int height;
};

class TRecordingSink : public TMovieFrameSink {
public:
    bool CreatePicture(int width, int height) override
    {
        m_Width = width;
        m_Height = height;
        ++pictures;
        return !refusePicture;
    }
    void BeginFrame() override { inFrame = true; }
    void DrawPicture(const uint8_t* pixels, double due) override
    {
        EXPECT_TRUE(inFrame);
        // The pattern is never all black: the picture holds the converted frame.
        bool lit = false;
        for (int i = 0; i < m_Width * m_Height * kPictureBytesPerPixel && !lit; ++i)
            lit = pixels[i] != 0;
        EXPECT_TRUE(lit);
        if (shown.empty())
            first.assign(pixels, pixels + size_t(m_Width) * size_t(m_Height) * kPictureBytesPerPixel);
        shown.push_back({NowMilliseconds(), due, m_Width, m_Height});
        frames = int(shown.size());
    }
    void EndFrame() override { inFrame = false; }
    void GetRenderSize(int& width, int& height) override
    {
        width = 640;
        height = 480;
    }

    bool refusePicture = false;
    bool inFrame = false;
    int pictures = 0;
    std::atomic<int> frames {0};
    std::vector<TShownFrame> shown;
    std::vector<uint8_t> first; // the first picture's pixels

private:
    int m_Width = 0;
    int m_Height = 0;
};

// Gives its events in turn, each once its condition holds; focus as the test says.
class TScriptedEvents : public TMovieEventSource {
public:
    struct Step {
        int kind;
        std::function<bool()> when;
    };
    bool Poll(TMovieEvent& event) override
    {
        if (steps.empty() || !steps.front().when())
            return false;
        event.kind = steps.front().kind;
        steps.pop_front();
        return true;
    }
    bool HasInputFocus() override { return focus(); }

    std::deque<Step> steps;
    std::function<bool()> focus = [] { return true; };
};

// Pulls 1024-sample buffers at the pace of the sound, like a device would.
class TPacedAudio : public TMovieAudioOutput {
public:
    ~TPacedAudio() override { Close(); }
    bool Open(int sampleRate, int channels, TMovieAudioFill fill) override
    {
        rate = sampleRate;
        this->channels = channels;
        m_Running = true;
        m_Thread = std::thread([this, fill] {
            std::vector<uint8_t> buffer(size_t(kMovieAudioSamples) * size_t(this->channels) * 2);
            const auto period = std::chrono::microseconds(int64_t(kMovieAudioSamples) * 1000000 / rate);
            while (m_Running) {
                fill(buffer.data(), int(buffer.size()));
                int64_t lit = 0;
                for (uint8_t byte : buffer)
                    lit += byte != 0 ? 1 : 0;
                if (lit > 0 && loud == 0 && onFirstSound)
                    onFirstSound();
                loud += lit;
                bytes += int64_t(buffer.size());
                std::this_thread::sleep_for(period);
            }
        });
        return true;
    }
    void Close() override
    {
        m_Running = false;
        if (m_Thread.joinable())
            m_Thread.join();
    }

    int rate = 0;
    int channels = 0;
    std::atomic<int64_t> bytes {0};
    std::atomic<int64_t> loud {0};
    std::function<void()> onFirstSound; // on the sound's thread, with the first buffer not silent

private:
    std::atomic<bool> m_Running {false};
    std::thread m_Thread;
};

// A sound device that is the clock too: every buffer it takes moves the installed manual
// clock on by the buffer's length, so the player's times follow the sound alone and not
// how busy the machine is. It takes buffers at about the sound's pace.
class TClockedAudio : public TMovieAudioOutput {
public:
    explicit TClockedAudio(TManualClock& clock) : m_Clock(clock) {}
    ~TClockedAudio() override { Close(); }
    bool Open(int sampleRate, int channels, TMovieAudioFill fill) override
    {
        m_Running = true;
        m_Thread = std::thread([this, fill, sampleRate, channels] {
            std::vector<uint8_t> buffer(size_t(kMovieAudioSamples) * size_t(channels) * 2);
            const int64_t start = m_Clock.NowMilliseconds();
            int64_t samples = 0;
            while (m_Running) {
                fill(buffer.data(), int(buffer.size()));
                const bool silent = std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0; });
                samples += kMovieAudioSamples;
                const int64_t taken = bytes + int64_t(buffer.size());
                if (!silent) {
                    if (firstSound < 0) {
                        firstSound = bytes.load();
                        firstSoundAt = m_Clock.NowMilliseconds();
                    }
                    soundEnd = taken;
                }
                bytes = taken;
                m_Clock.Set(start + samples * 1000 / sampleRate);
                std::this_thread::sleep_for(std::chrono::microseconds(int64_t(kMovieAudioSamples) * 1000000 / sampleRate));
            }
        });
        return true;
    }
    void Close() override
    {
        m_Running = false;
        if (m_Thread.joinable())
            m_Thread.join();
    }

    // Bytes taken, and where the first and after the last buffer that was not silent lie.
    std::atomic<int64_t> bytes {0};
    std::atomic<int64_t> firstSound {-1};
    std::atomic<int64_t> soundEnd {0};
    std::atomic<int64_t> firstSoundAt {0}; // on the clock

private:
    TManualClock& m_Clock;
    std::atomic<bool> m_Running {false};
    std::thread m_Thread;
};

// The sound object's messages (from the main and the audio thread) and the font
// manager's (from the main thread).
class TRecordingSlot : public TSignalSlot {
public:
    void HandleMessage(const TSignalMessage& message, TSignalReply& reply) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (message.id == eSignalSoundIsMuted || message.id == eSignalSoundMusicVolume) {
            reply.id = message.id;
            reply.values[0] = message.id == eSignalSoundIsMuted ? int(muted) : 100;
            return;
        }
        if (message.id == eSignalSoundSetMuted)
            muted = message.values[0] != 0;
        received.push_back(message);
    }
    std::vector<TSignalMessage> Received()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return received;
    }

    bool muted = false;

private:
    std::mutex m_Mutex;
    std::vector<TSignalMessage> received;
};

class MoviePlayerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(MovieFiles().ok) << "the ffmpeg program could not make the test videos"; }

    TMovieResult Play(const std::string& path, TMovieAudioOutput* output)
    {
        settings.path = path;
        settings.sound = &sound;
        settings.fonts = &fonts;
        const int64_t start = NowMilliseconds();
        TMovieResult result = TMoviePlayer::Play(settings, sink, events, output);
        elapsed = NowMilliseconds() - start;
        return result;
    }

    TMovieSettings settings;
    TRecordingSink sink;
    TScriptedEvents events;
    TPacedAudio audio;
    TRecordingSlot sound;
    TRecordingSlot fonts;
    int64_t elapsed = 0;
};

std::string FileDigest(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Md5HexDigestOfString(bytes);
}

// Every frame of the file is shown, dropped late or skipped to catch up, most are
// shown, and none before it was due.
void ExpectFramesInTime(const TMovieResult& result, const std::vector<TShownFrame>& shown, int expected)
{
    EXPECT_EQ(result.framesShown + result.framesDropped + result.framesSkipped, expected);
    EXPECT_EQ(result.framesShown, int(shown.size()));
    EXPECT_GE(int(shown.size()), expected / 2);
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_GE(double(shown[i].milliseconds) / 1000.0, shown[i].due) << "frame " << i;
}

// Without sound the timestamps alone pace the pictures: each of a 25-frame-a-second
// file is due at least 40 ms after the one before (frames may be dropped, never hurried).
void ExpectPacedByTimestamps(const std::vector<TShownFrame>& shown)
{
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_GE(shown[i].due - shown[i - 1].due, 0.0399) << "frame " << i;
}

TEST_F(MoviePlayerTest, AVideoWithSoundAndSubtitlesShowsEveryFrameInTimeAndItsSubtitle)
{
    settings.subtitleLanguage = "en";
    TMovieResult result = Play(MovieFiles().full, &audio);
    EXPECT_TRUE(result.played);
    EXPECT_FALSE(result.quitRequested);
    ExpectFramesInTime(result, sink.shown, 25);
    EXPECT_EQ(sink.shown[0].width, 160);
    EXPECT_EQ(sink.shown[0].height, 120);
    EXPECT_EQ(sink.pictures, 1);
    // Stereo at the file's rate, and the tone was heard.
    EXPECT_EQ(audio.rate, 44100);
    EXPECT_EQ(audio.channels, 2);
    EXPECT_GT(audio.loud.load(), 10000);
    EXPECT_GE(elapsed, 900);

    std::vector<TSignalMessage> drawn = fonts.Received();
    ASSERT_FALSE(drawn.empty());
    for (const TSignalMessage& message : drawn) {
        EXPECT_EQ(message.id, eSignalDrawMultiLineText);
        EXPECT_EQ(message.text, "Hello\nworld");
        EXPECT_EQ(message.values[0], 320); // the default place: centred, 100 above the bottom
        EXPECT_EQ(message.values[1], 380);
    }
    // Shown with the frames of its 0.9 s, not after.
    EXPECT_GE(int(drawn.size()), 5);
    EXPECT_LE(int(drawn.size()), 23);
}

TEST_F(MoviePlayerTest, SubtitlesGoWhereTheGameSaysAndOnlyInTheWantedLanguage)
{
    settings.subtitleLanguage = "eng";
    settings.subtitlePosition = TPoint(10, 20);
    Play(MovieFiles().full, &audio);
    std::vector<TSignalMessage> drawn = fonts.Received();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0].values[0], 10);
    EXPECT_EQ(drawn[0].values[1], 20);

    TRecordingSlot others;
    settings.fonts = &others;
    settings.subtitleLanguage = "fre";
    TMovieResult result = TMoviePlayer::Play(settings, sink, events, nullptr);
    EXPECT_TRUE(result.played);
    EXPECT_TRUE(others.Received().empty());
}

TEST_F(MoviePlayerTest, AVideoWithoutSoundPlaysAtTheSpeedOfItsTimestamps)
{
    TMovieResult result = Play(MovieFiles().video, &audio);
    EXPECT_TRUE(result.played);
    ExpectFramesInTime(result, sink.shown, 25);
    ExpectPacedByTimestamps(sink.shown);
    EXPECT_EQ(audio.rate, 0) << "no sound device is opened";
    EXPECT_GE(elapsed, 900);
    EXPECT_LT(elapsed, 3000);
}

// Ogg writes a second of pictures, then a second of sound: reading must go on through a
// run of pictures while the sound waits for its packets.
TEST_F(MoviePlayerTest, AnOggVideoPlaysInItsOwnTimeWithItsSoundWhole)
{
    TManualClock clock;
    TScopedClock installed(clock);
    TClockedAudio clocked(clock);
    settings.path = MovieFiles().ogg;
    TMovieResult result = TMoviePlayer::Play(settings, sink, events, &clocked);
    const int64_t ended = clock.NowMilliseconds();
    ASSERT_TRUE(result.played);
    ExpectFramesInTime(result, sink.shown, 75);
    ASSERT_FALSE(sink.shown.empty());
    for (size_t i = 1; i < sink.shown.size(); ++i)
        EXPECT_GE(sink.shown[i].due, sink.shown[i - 1].due) << "frame " << i;
    // 3 s of 44100 stereo samples of two bytes without a gap, starting with the first
    // picture or after it; the pictures over the 2.96 s from the first to the last one.
    const int64_t soundBytes = 3 * 44100 * 2 * 2;
    ASSERT_GE(clocked.firstSound.load(), 0);
    EXPECT_NEAR(double(clocked.soundEnd - clocked.firstSound), double(soundBytes), soundBytes * 0.05);
    EXPECT_GE(clocked.firstSoundAt.load(), sink.shown[0].milliseconds);
    EXPECT_NEAR(double(sink.shown.back().milliseconds - sink.shown[0].milliseconds), 2960.0, 148.0);
    EXPECT_LT(ended - sink.shown[0].milliseconds, 4000);
}

TEST_F(MoviePlayerTest, TheFirstPictureIsShownBeforeTheSoundStarts)
{
    int framesAtFirstSound = -1;
    audio.onFirstSound = [&] { framesAtFirstSound = sink.frames; };
    TMovieResult result = Play(MovieFiles().full, &audio);
    audio.Close();
    EXPECT_TRUE(result.played);
    EXPECT_GE(framesAtFirstSound, 1);
}

TEST_F(MoviePlayerTest, ThePicturesHaveTheColoursOfTheTestPattern)
{
    // Colours of the pattern's first frame as its conversion to RGB24 gave them.
    const struct {
        int x, y;
        uint32_t rgb;
    } pixels[] = {{0, 0, 0x000000u}, {90, 0, 0xFDFD00u}, {110, 10, 0x00FF00u}, {60, 30, 0x0100FCu},
        {150, 30, 0xFFFFFFu}, {0, 90, 0xF41501u}, {90, 90, 0x0BC9E9u}, {110, 100, 0x001CFFu}};
    settings.pacing = false;
    ASSERT_TRUE(Play(MovieFiles().video, nullptr).played);
    ASSERT_EQ(sink.first.size(), size_t(160 * 120 * kPictureBytesPerPixel));
    for (const auto& pixel : pixels) {
        const uint8_t* p = &sink.first[(size_t(pixel.y) * 160 + size_t(pixel.x)) * kPictureBytesPerPixel];
        // Blue first, and opaque.
        EXPECT_EQ(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0], pixel.rgb) << pixel.x << "," << pixel.y;
        EXPECT_EQ(p[3], 255) << pixel.x << "," << pixel.y;
    }
}

// A clip in full colour (4:4:4) keeps its colour edges: every pixel shows its stripe's
// colour, within the clip's own small loss, also the columns beside an edge, where a
// conversion that halves the chroma draws fringes (pure red beside cyan turned cyan).
TEST_F(MoviePlayerTest, AFullColourVideoShowsItsColourEdgesSharp)
{
    // Theora at its best quality stays within a few levels of the picture it was made
    // from; a fringe is off by a hundred and more.
    constexpr int kLoss = 8;
    settings.pacing = false;
    ASSERT_TRUE(Play(MovieFiles().stripes, nullptr).played);
    ASSERT_EQ(sink.first.size(), size_t(kStripesWidth * kStripesHeight * kPictureBytesPerPixel));
    int worst = 0;
    int worstX = -1;
    for (int y = 0; y < kStripesHeight; ++y) {
        for (int x = 0; x < kStripesWidth; ++x) {
            const TColourStripe& stripe = ColourStripeAt(x);
            const uint8_t* p = &sink.first[(size_t(y) * kStripesWidth + size_t(x)) * kPictureBytesPerPixel];
            // Blue first, and opaque.
            for (const int difference : {p[2] - stripe.red, p[1] - stripe.green, p[0] - stripe.blue}) {
                if (std::abs(difference) > worst) {
                    worst = std::abs(difference);
                    worstX = x;
                }
            }
            ASSERT_EQ(p[3], 255) << x << "," << y;
        }
    }
    EXPECT_LE(worst, kLoss) << "at column " << worstX;
    const uint8_t* red = &sink.first[146 * kPictureBytesPerPixel];
    EXPECT_GE(red[2], 255 - kLoss);
    EXPECT_LE(std::max(red[1], red[0]), kLoss);
}

TEST_F(MoviePlayerTest, SoundWithoutPicturesPlaysItsSoundAndDrawsNothing)
{
    TMovieResult result = Play(MovieFiles().audio, &audio);
    EXPECT_TRUE(result.played);
    EXPECT_EQ(sink.pictures, 0);
    EXPECT_TRUE(sink.shown.empty());
    EXPECT_EQ(audio.rate, 22050);
    EXPECT_EQ(audio.channels, 1);
    EXPECT_GT(audio.loud.load(), 1000);
    EXPECT_GE(elapsed, 400);
}

TEST_F(MoviePlayerTest, BytesThatAreNoVideoFailQuicklyWithAWarning)
{
    TLogCapture log;
    for (const std::string& path : {MovieFiles().garbage, MovieFiles().garbage + ".missing"}) {
        TMovieResult result = Play(path, &audio);
        EXPECT_FALSE(result.opened) << path;
        EXPECT_FALSE(result.played) << path;
        EXPECT_LT(elapsed, 1000) << path;
        EXPECT_TRUE(log.Contains("Could not open video file '" + path + "'")) << path;
    }
    EXPECT_TRUE(sink.shown.empty());
    EXPECT_EQ(audio.rate, 0);
}

// A video a game names that is a FIFO, a folder or a file the player may not read ends
// at once with the reason; nothing is shown and no sound is opened.
class MoviePlayerNamedTest : public MoviePlayerTest, public ::testing::WithParamInterface<TNotRegularKind> {};

TEST_P(MoviePlayerNamedTest, ThatIsNoRegularFileFailsWithTheReason)
{
    TTempFolder folder;
    const std::string path = folder / "intro.mkv";
    TNotRegularFile named(GetParam(), path);
    if (!named.SkipReason().empty())
        GTEST_SKIP() << named.SkipReason();
    TLogCapture log;
    TMovieResult result = Play(path, &audio);
    EXPECT_FALSE(result.opened);
    EXPECT_FALSE(result.played);
    EXPECT_TRUE(log.Contains("Could not open video file '" + path + "'. " + NotRegularReason(GetParam())));
    EXPECT_TRUE(sink.shown.empty());
    EXPECT_EQ(audio.rate, 0);
    EXPECT_EQ(TMovieInput::ProbeScore(path, ""), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MoviePlayerNamedTest, QZ_NOT_REGULAR_KINDS);

TEST_F(MoviePlayerTest, EscapeOrClosingTheWindowEndsTheVideoAtOnce)
{
    struct Case {
        int event;
        bool quit;
    };
    for (const Case& c : {Case {eMovieEventEscape, false}, Case {eMovieEventQuit, true}}) {
        sink.shown.clear();
        sink.frames = 0;
        int64_t pressed = 0;
        events.steps = {{c.event, [&] {
                             pressed = NowMilliseconds();
                             return sink.frames >= 5;
                         }}};
        TMovieResult result = Play(MovieFiles().full, &audio);
        const int64_t ended = NowMilliseconds();
        EXPECT_TRUE(result.played) << c.event;
        EXPECT_EQ(result.quitRequested, c.quit);
        EXPECT_EQ(sink.shown.size(), 5u) << c.event;
        // No picture after the fifth says it ended; the time is only a last guard, well
        // below the 800 ms the clip had left, so that a loaded machine cannot fail it.
        EXPECT_LT(ended - pressed, 600) << c.event;
        audio.Close();
    }
}

TEST_F(MoviePlayerTest, PauseStopsThePicturesUntilSpaceIsPressedAgain)
{
    // The second press comes 300 ms after the first.
    int64_t pausedAt = 0;
    events.steps = {{eMovieEventPause,
                        [&] {
                            pausedAt = NowMilliseconds();
                            return sink.frames >= 3;
                        }},
        {eMovieEventPause, [&] { return NowMilliseconds() - pausedAt >= 300; }}};
    TMovieResult result = Play(MovieFiles().video, nullptr);
    EXPECT_TRUE(result.played);
    ASSERT_GE(sink.shown.size(), 4u);
    EXPECT_GE(sink.shown[3].milliseconds - sink.shown[2].milliseconds, 300);
    EXPECT_GE(elapsed, 1200);
}

TEST_F(MoviePlayerTest, LosingTheFocusMutesTheSoundAndRegainingItUnmutes)
{
    std::atomic<bool> focus {true};
    events.focus = [&] {
        // Away from frame 3 to frame 8.
        focus = !(sink.frames >= 3 && sink.frames < 8);
        return focus.load();
    };
    Play(MovieFiles().full, &audio);
    std::vector<int> set;
    for (const TSignalMessage& message : sound.Received()) {
        if (message.id == eSignalSoundSetMuted)
            set.push_back(message.values[0]);
    }
    EXPECT_EQ(set, (std::vector<int> {1, 0}));
    EXPECT_FALSE(sound.muted);

    // A sound the player had muted stays muted.
    sound.muted = true;
    sink.frames = 0;
    sink.shown.clear();
    TRecordingSlot quiet;
    quiet.muted = true;
    settings.sound = &quiet;
    TMoviePlayer::Play(settings, sink, events, nullptr);
    EXPECT_TRUE(quiet.Received().empty());
    EXPECT_TRUE(quiet.muted);
}

TEST_F(MoviePlayerTest, APictureThatCannotBeShownEndsThePlaybackAsFailed)
{
    sink.refusePicture = true;
    TLogCapture log;
    TMovieResult result = Play(MovieFiles().video, &audio);
    EXPECT_TRUE(result.opened);
    EXPECT_FALSE(result.played);
    EXPECT_TRUE(sink.shown.empty());
    EXPECT_LT(elapsed, 1000);
    EXPECT_GT(log.Count(eLogError), 0);
}

TEST_F(MoviePlayerTest, StreamsAreChosenByLanguageTheLastMatchWinning)
{
    TMovieInput input;
    ASSERT_TRUE(input.Open(MovieFiles().full, ""));
    struct Case {
        const char* subtitle;
        const char* audio;
        int video, audioStream, subtitleStream;
    };
    const Case cases[] = {
        {"", "", 0, 1, -1},
        {"en", "fra", 0, 2, 3},
        {"ENG", "fr", 0, 2, 3},
        {"ger", "eng", 0, 1, -1},
        {"fre", "deu", 0, 1, -1}, // no German sound: the best one stays
    };
    for (const Case& c : cases) {
        int video, audioStream, subtitle;
        input.ChooseStreams(c.subtitle, c.audio, video, audioStream, subtitle);
        EXPECT_EQ(video, c.video) << c.subtitle << " " << c.audio;
        EXPECT_EQ(audioStream, c.audioStream) << c.subtitle << " " << c.audio;
        EXPECT_EQ(subtitle, c.subtitleStream) << c.subtitle << " " << c.audio;
    }
}

TEST(MovieLanguage, TwoAndThreeLetterCodesNameOneLanguage)
{
    struct Case {
        const char* code;
        const char* normalised;
    };
    const Case cases[] = {
        {"en", "eng"}, {"eng", "eng"}, {"EN", "eng"}, {"fre", "fre"}, {"fra", "fre"}, {"fr", "fre"},
        {"de", "ger"}, {"deu", "ger"}, {"zh", "chi"}, {"zho", "chi"}, {"und", "und"}, {"", ""}, {" es ", "spa"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormaliseLanguageCode(c.code), c.normalised) << c.code;
    EXPECT_TRUE(IsSameLanguage("en", "eng"));
    EXPECT_TRUE(IsSameLanguage("fre", "fra"));
    EXPECT_FALSE(IsSameLanguage("en", "fre"));
    EXPECT_FALSE(IsSameLanguage("", ""));
}

TEST(MovieSubtitleText, AssEventsBecomePlainLines)
{
    struct Case {
        const char* ass;
        const char* text;
    };
    const Case cases[] = {
        // A decoder's event line: the text after the eighth comma.
        {"0,0,Default,,0,0,0,,Hello\\Nworld", "Hello\nworld"},
        {"0,0,Default,,0,0,0,,Hello, you", "Hello, you"},
        // A file's dialogue line: after the ninth.
        {"Dialogue: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,,Hello\\nworld", "Hello\nworld"},
        {"0,0,Default,,0,0,0,,{\\i1}Big{\\i0}\\hstep\\N\\N", "Big step"},
        {"0,0,Default,,0,0,0,,a\\qb", "ab"},
        {"0,0,Default,,0,0,0,,One\n1,0,Default,,0,0,0,,Two", "One\nTwo"},
        {"0,0,Default,too few", ""},
        {"0,0,Default,,0,0,0,,{unclosed", ""},
        {"0,0,Default,,0,0,0,,end\\", "end"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertAssSubtitle(c.ass), c.text) << c.ass;
}

// A game with its intro video scrambled as the game's tools leave it, beside a main
// container, so that video entry names find it.
class ScrambledVideoTest : public MoviePlayerTest {
protected:
    void SetUp() override
    {
        MoviePlayerTest::SetUp();
        const std::string dir = m_Folder.Path();
        TComposedFile container;
        container.Create(-1, eComposedMain, true);
        TMemoryBuffer project;
        ASSERT_TRUE(project.Append("<project/>", 10));
        ASSERT_TRUE(container.AddBuffer(&project, TFileName("game.qmd"), nullptr, 0));
        ASSERT_TRUE(container.Write(TFileName(dir + "game.qul"), GetMainContainerPassword()));
        ASSERT_TRUE(TComposedFileManager::OpenMainFile(TFileName(dir + "game.qul"), GetMainContainerPassword()));
        TComposedFileManager::SetGameFolder(dir);
        TComposedFileManager::Init(GetMainContainerPassword(), {}, {}, {}, {}, {1, TFileName("game")});
        m_Video = dir + "game.qv000";
        std::filesystem::copy_file(MovieFiles().video, m_Video);
        ASSERT_TRUE(ScrambleFileHeader(TFileName(m_Video), GetVideoKey()));
        m_Digest = FileDigest(m_Video);
        request.file = TFileName("intro.mkv#m#000#00000#");
        request.scrambled = true;
    }
    void TearDown() override { TComposedFileManager::Reset(); }

    TTempFolder m_Folder;
    std::string m_Video;
    std::string m_Digest;
    TVideoRequest request;
};

TEST_F(ScrambledVideoTest, AScrambledVideoPlaysAndTheFileNeverChanges)
{
    TVideoSource source = ChooseVideoSource(request);
    EXPECT_EQ(source.path, m_Video);
    EXPECT_TRUE(source.scrambled);

    TMovieVideoPlayer player(sink, events, &audio);
    EXPECT_TRUE(player.Play(request));
    EXPECT_GE(sink.shown.size(), 12u);
    EXPECT_EQ(FileDigest(m_Video), m_Digest);

    // A playback that fails part way leaves it as it was too.
    sink.refusePicture = true;
    EXPECT_FALSE(player.Play(request));
    EXPECT_EQ(FileDigest(m_Video), m_Digest);
}

TEST_F(ScrambledVideoTest, APlainNameIsReadTheWayItsStartIsUnderstood)
{
    // The scrambled file passes for a bare MPEG-4 stream when read plain, but far less
    // surely than for the Matroska file it is.
    EXPECT_LT(TMovieInput::ProbeScore(m_Video, ""), TMovieInput::ProbeScore(m_Video, GetVideoKey()));
    EXPECT_LT(TMovieInput::ProbeScore(MovieFiles().video, GetVideoKey()), TMovieInput::ProbeScore(MovieFiles().video, ""));

    // The game names the scrambled file itself, or an unscrambled one.
    TMovieVideoPlayer player(sink, events, &audio);
    for (const std::string& name : {std::string("game.qv000"), MovieFiles().video}) {
        sink.shown.clear();
        request.file = TFileName(name);
        EXPECT_FALSE(ChooseVideoSource(request).scrambled);
        TLogCapture log;
        EXPECT_TRUE(player.Play(request)) << name;
        EXPECT_GE(sink.shown.size(), 12u) << name;
        EXPECT_EQ(log.Count(eLogWarning), 0) << name;
    }
    EXPECT_EQ(FileDigest(m_Video), m_Digest);
}

} // namespace
