// The video player on generated H.264 clips through the drawing object (Mesa's software
// renderer when headless):
// - BM_PlayUnpacedAgainstFfmpeg: the whole playback without pacing (decoding, conversion,
//   upload, drawing) against `ffmpeg -benchmark -i clip -pix_fmt rgb24 -f null -` on
//   the same clip, in alternating rounds; the ratio of the frame rates of each pair of
//   rounds, its median and minimum (goal: at least 0.7), with the rate ffmpeg reports
//   and, beside it, the rate of ffmpeg's whole run (which includes opening the file, as
//   our playback's time does). At 720p also a clip in full colour (4:4:4), whose
//   conversion keeps a chroma sample a pixel.
// - BM_PlayInRealTime: paced playback as a game sees it, 720p at 25 frames a second with
//   sound and 1080p at 60 without; shown, skipped and dropped frames a run, how long the
//   first picture took and how far the sound's start lies after it (goals: 720p25 none
//   dropped or skipped, sound within 100 ms of the first picture; 1080p60 at most 1 %
//   dropped). The sound device takes its buffers at fixed times, as a sound card does.
// - BM_DecodeUnpaced and BM_UploadFrames: the two halves on their own.

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../tests/graphics/GlTestContext.h"
#include "graphics/GraphicsOGL.h"
#include "mmedialib/MoviePictureConverter.h"
#include "mmedialib/SdlVideoPlayer.h"
#include "platform/Clock.h"

namespace {

struct TClipKind {
    const char* name;
    int width;
    int height;
    int rate;
    int seconds;
    bool sound;
    const char* pixelFormat = "yuv420p";
};

const TClipKind kClips[] = {
    {"720p25_sound", 1280, 720, 25, 8, true},
    {"720p25", 1280, 720, 25, 8, false},
    {"1080p60", 1920, 1080, 60, 5, false},
    {"720p25_444", 1280, 720, 25, 8, false, "yuv444p"},
};

const std::string& ClipFolder()
{
    static std::filesystem::path folder;
    static const std::string path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qz_bench_XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return std::string();
        folder = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        return pattern;
    }();
    return path;
}

// The clip of that kind, made once in a private folder removed at exit; empty on failure.
std::string Clip(const TClipKind& kind)
{
    if (ClipFolder().empty())
        return std::string();
    const std::string clip = ClipFolder() + "/" + kind.name + ".mp4";
    if (std::filesystem::exists(clip))
        return clip;
    const std::string size = std::to_string(kind.width) + "x" + std::to_string(kind.height);
    const std::string duration = std::to_string(kind.seconds);
    std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" + size +
        ":rate=" + std::to_string(kind.rate) + ":duration=" + duration;
    if (kind.sound)
        command += " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=" + duration + " -c:a aac -ac 2";
    command += std::string(" -c:v libx264 -preset fast -crf 23 -pix_fmt ") + kind.pixelFormat + " -threads 3 " + clip;
    return std::system(command.c_str()) == 0 ? clip : std::string();
}

int ClipFrames(const TClipKind& kind) { return kind.rate * kind.seconds; }

// The clip of the benchmark's first argument and the settings that play it; false with
// the reason given to the state.
bool PrepareClip(benchmark::State& state, const TClipKind*& kind, TMovieSettings& settings)
{
    kind = &kClips[state.range(0)];
    settings.path = Clip(*kind);
    if (settings.path.empty())
        state.SkipWithError("the ffmpeg program could not make the clip");
    state.SetLabel(kind->name);
    return !settings.path.empty();
}

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The real time ffmpeg reports for decoding and converting the clip (after it has opened
// the file), and the time its whole run took; 0 when unknown.
struct TFfmpegTimes {
    double reported = 0.0;
    double whole = 0.0;
};

TFfmpegTimes FfmpegSeconds(const std::string& clip)
{
    TFfmpegTimes times;
    std::string command = "ffmpeg -nostdin -benchmark -i " + clip + " -pix_fmt rgb24 -f null - 2>&1";
    const double start = SteadySeconds();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return times;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        if (const char* rtime = std::strstr(line, "rtime="))
            times.reported = std::atof(rtime + 6);
    }
    if (pclose(pipe) == 0)
        times.whole = SteadySeconds() - start;
    return times;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

class TNoEvents : public TMovieEventSource {
public:
    bool Poll(TMovieEvent&) override { return false; }
    bool HasInputFocus() override { return true; }
};

// Pictures that go nowhere: decoding and conversion alone.
class TNullSink : public TMovieFrameSink {
public:
    bool CreatePicture(int, int) override { return true; }
    void BeginFrame() override {}
    void DrawPicture(const uint8_t* pixels, double) override { benchmark::DoNotOptimize(pixels[0]); }
    void EndFrame() override {}
    void GetRenderSize(int& width, int& height) override { width = height = 0; }
};

// The drawing object, the size of the clip, with the window's buffer swap.
struct TBenchGraphics {
    GlTestContext context;
    std::unique_ptr<TGraphicsOGL> graphics;

    bool Open(benchmark::State& state, int width, int height)
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (!context.Open(width, height)) {
            state.SkipWithError(("no GL context: " + context.Error()).c_str());
            return false;
        }
        graphics = std::make_unique<TGraphicsOGL>([this] { context.Swap(); }, false, false, 1, 64, 1, 64);
        TRect viewport;
        if (!graphics->Init(width, height, width, height, viewport)) {
            state.SkipWithError("the drawing object could not start");
            return false;
        }
        return true;
    }
};

// The drawing object's sink, noting when the first picture is on the screen.
class TTimedSink : public TGraphicsMovieSink {
public:
    using TGraphicsMovieSink::TGraphicsMovieSink;
    void EndFrame() override
    {
        TGraphicsMovieSink::EndFrame();
        if (firstPicture < 0)
            firstPicture = NowMilliseconds();
    }
    int64_t firstPicture = -1;
};

// A sound card: buffers of 1024 samples taken at fixed times from the opening on, noting
// when the first one that is not silent was taken.
class TRealTimeAudio : public TMovieAudioOutput {
public:
    ~TRealTimeAudio() override { Close(); }
    bool Open(int sampleRate, int channels, TMovieAudioFill fill) override
    {
        firstSound = -1;
        m_Running = true;
        m_Thread = std::thread([this, sampleRate, channels, fill] {
            std::vector<uint8_t> buffer(size_t(kMovieAudioSamples) * size_t(channels) * 2);
            const auto period = std::chrono::nanoseconds(int64_t(kMovieAudioSamples) * 1000000000 / sampleRate);
            auto due = std::chrono::steady_clock::now();
            while (m_Running) {
                fill(buffer.data(), int(buffer.size()));
                if (firstSound < 0 && std::any_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b != 0; }))
                    firstSound = NowMilliseconds();
                due += period;
                std::this_thread::sleep_until(due);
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
    std::atomic<int64_t> firstSound {-1};

private:
    std::atomic<bool> m_Running {false};
    std::thread m_Thread;
};

void BM_PlayUnpacedAgainstFfmpeg(benchmark::State& state)
{
    const TClipKind* kind = nullptr;
    TMovieSettings settings;
    TBenchGraphics bench;
    if (!PrepareClip(state, kind, settings) || !bench.Open(state, kind->width, kind->height))
        return;
    TGraphicsMovieSink sink(*bench.graphics);
    TNoEvents events;
    settings.pacing = false;
    auto play = [&] {
        const double start = SteadySeconds();
        const int frames = TMoviePlayer::Play(settings, sink, events, nullptr).framesShown;
        glFinish();
        return frames / (SteadySeconds() - start);
    };
    std::vector<double> ours, theirs, ratios, wholeRatios;
    for (auto _ : state) {
        // Odd rounds run ffmpeg first, so that neither always finds the machine warmer.
        double our;
        TFfmpegTimes their;
        if (ours.size() % 2 == 0) {
            our = play();
            their = FfmpegSeconds(settings.path);
        } else {
            their = FfmpegSeconds(settings.path);
            our = play();
        }
        ours.push_back(our);
        if (their.reported > 0.0) {
            const double rate = ClipFrames(*kind) / their.reported;
            theirs.push_back(rate);
            ratios.push_back(our / rate);
        }
        if (their.whole > 0.0)
            wholeRatios.push_back(our / (ClipFrames(*kind) / their.whole));
    }
    auto least = [](const std::vector<double>& values) {
        return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
    };
    state.counters["fps_median"] = Median(ours);
    state.counters["ffmpeg_fps_median"] = Median(theirs);
    state.counters["ratio_median"] = Median(ratios);
    state.counters["ratio_min"] = least(ratios);
    // Our playback's time includes opening the file, ffmpeg's reported time does not:
    // the same against ffmpeg's whole run, for comparison.
    state.counters["whole_run_ratio_median"] = Median(wholeRatios);
    state.counters["whole_run_ratio_min"] = least(wholeRatios);
    bench.graphics->DeleteVideoTexture();
}
BENCHMARK(BM_PlayUnpacedAgainstFfmpeg)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlayUnpacedAgainstFfmpeg)->Arg(2)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlayUnpacedAgainstFfmpeg)->Arg(3)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlayInRealTime(benchmark::State& state)
{
    const TClipKind* kind = nullptr;
    TMovieSettings settings;
    TBenchGraphics bench;
    if (!PrepareClip(state, kind, settings) || !bench.Open(state, kind->width, kind->height))
        return;
    TNoEvents events;
    int runs = 0;
    double shown = 0, skipped = 0, dropped = 0, worstSkipped = 0, worstDropped = 0;
    std::vector<double> firstPicture, soundAfter;
    for (auto _ : state) {
        TTimedSink sink(*bench.graphics);
        TRealTimeAudio audio;
        const int64_t start = NowMilliseconds();
        TMovieResult result = TMoviePlayer::Play(settings, sink, events, kind->sound ? &audio : nullptr);
        ++runs;
        shown += result.framesShown;
        skipped += result.framesSkipped;
        dropped += result.framesDropped;
        worstSkipped = std::max(worstSkipped, double(result.framesSkipped));
        worstDropped = std::max(worstDropped, double(result.framesDropped));
        if (sink.firstPicture >= 0)
            firstPicture.push_back(double(sink.firstPicture - start));
        if (kind->sound && sink.firstPicture >= 0 && audio.firstSound >= 0)
            soundAfter.push_back(double(audio.firstSound - sink.firstPicture));
    }
    state.counters["shown"] = shown / runs;
    state.counters["skipped"] = skipped / runs;
    state.counters["dropped"] = dropped / runs;
    state.counters["skipped_max"] = worstSkipped;
    state.counters["dropped_max"] = worstDropped;
    state.counters["dropped_pct"] = 100.0 * dropped / (runs * double(ClipFrames(*kind)));
    state.counters["first_picture_ms"] = Median(firstPicture);
    if (!soundAfter.empty()) {
        state.counters["sound_after_picture_ms"] = Median(soundAfter);
        state.counters["sound_after_picture_ms_max"] = *std::max_element(soundAfter.begin(), soundAfter.end());
    }
    bench.graphics->DeleteVideoTexture();
}
BENCHMARK(BM_PlayInRealTime)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlayInRealTime)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Decoding and conversion alone, every frame as soon as it is there.
void BM_DecodeUnpaced(benchmark::State& state)
{
    const TClipKind* kind = nullptr;
    TMovieSettings settings;
    if (!PrepareClip(state, kind, settings))
        return;
    TNullSink sink;
    TNoEvents events;
    settings.pacing = false;
    int64_t frames = 0;
    for (auto _ : state)
        frames += TMoviePlayer::Play(settings, sink, events, nullptr).framesShown;
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeUnpaced)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Upload and drawing alone: one picture of the clip's size a frame.
void BM_UploadFrames(benchmark::State& state)
{
    const TClipKind& kind = kClips[state.range(0)];
    TBenchGraphics bench;
    if (!bench.Open(state, kind.width, kind.height))
        return;
    TGraphicsMovieSink sink(*bench.graphics);
    std::vector<uint8_t> pixels(TMoviePictureConverter::GetBufferSize(kind.width, kind.height));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7);
    if (!sink.CreatePicture(kind.width, kind.height)) {
        state.SkipWithError("no video texture");
        return;
    }
    for (auto _ : state) {
        sink.BeginFrame();
        sink.DrawPicture(pixels.data(), 0.0);
        sink.EndFrame();
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(kind.name);
    sink.Finish();
}
BENCHMARK(BM_UploadFrames)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
