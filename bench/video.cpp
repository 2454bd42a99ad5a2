// Playing a generated 1280x720 clip without pacing: decoding, conversion to RGB and
// upload to the video texture (Mesa's software renderer when headless), as frames a
// second, next to the ffmpeg program's own decoding rate of the same file
// (`ffmpeg -benchmark -i clip -f null -`). The goal is at least 0.7 of ffmpeg's rate.

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../tests/graphics/GlTestContext.h"
#include "graphics/GraphicsOGL.h"
#include "mmedialib/MoviePictureConverter.h"
#include "mmedialib/SdlVideoPlayer.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFrames = 100;

// The clip lives in a private folder removed at exit.
const std::string& Clip()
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
        std::string clip = pattern + "/clip.mkv";
        std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=" + std::to_string(kWidth) +
            "x" + std::to_string(kHeight) + ":rate=25 -frames:v " + std::to_string(kFrames) +
            " -c:v mpeg4 -q:v 4 -fflags +bitexact -flags:v +bitexact " + clip;
        return std::system(command.c_str()) == 0 ? clip : std::string();
    }();
    return path;
}

// The real time ffmpeg reports for decoding the clip to nothing; 0 when unknown.
double FfmpegSeconds(const std::string& clip)
{
    std::string command = "ffmpeg -nostdin -benchmark -i " + clip + " -f null - 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return 0.0;
    char line[512];
    double seconds = 0.0;
    while (std::fgets(line, sizeof line, pipe)) {
        if (const char* rtime = std::strstr(line, "rtime="))
            seconds = std::atof(rtime + 6);
    }
    pclose(pipe);
    return seconds;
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
    void GetRenderSize(int& width, int& height) override
    {
        width = kWidth;
        height = kHeight;
    }
};

void ReportRates(benchmark::State& state, int64_t frames)
{
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    const double seconds = FfmpegSeconds(Clip());
    if (seconds > 0.0)
        state.counters["ffmpeg_fps"] = double(kFrames) / seconds;
}

void BM_DecodeClipUnpaced(benchmark::State& state)
{
    if (Clip().empty()) {
        state.SkipWithError("the ffmpeg program could not make the clip");
        return;
    }
    TNullSink sink;
    TNoEvents events;
    TMovieSettings settings;
    settings.path = Clip();
    settings.pacing = false;
    int64_t frames = 0;
    for (auto _ : state)
        frames += TMoviePlayer::Play(settings, sink, events, nullptr).framesShown;
    ReportRates(state, frames);
}
BENCHMARK(BM_DecodeClipUnpaced)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The drawing object set up for the clip's size; false with the reason given to the state.
bool OpenGraphics(benchmark::State& state, GlTestContext& context, std::unique_ptr<TGraphicsOGL>& graphics)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!context.Open(kWidth, kHeight)) {
        state.SkipWithError(("no GL context: " + context.Error()).c_str());
        return false;
    }
    graphics = std::make_unique<TGraphicsOGL>(nullptr, false, false, 1, 64, 1, 64);
    TRect viewport;
    if (!graphics->Init(kWidth, kHeight, kWidth, kHeight, viewport)) {
        state.SkipWithError("the drawing object could not start");
        return false;
    }
    return true;
}

// Upload and drawing alone: one picture of the clip's size a frame.
void BM_UploadFrames(benchmark::State& state)
{
    GlTestContext context;
    std::unique_ptr<TGraphicsOGL> graphics;
    if (!OpenGraphics(state, context, graphics))
        return;
    TGraphicsMovieSink sink(*graphics);
    std::vector<uint8_t> pixels(TMoviePictureConverter::GetBufferSize(kWidth, kHeight));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7);
    if (!sink.CreatePicture(kWidth, kHeight)) {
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
    sink.Finish();
}
BENCHMARK(BM_UploadFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlayClipUnpaced(benchmark::State& state)
{
    const std::string& clip = Clip();
    if (clip.empty()) {
        state.SkipWithError("the ffmpeg program could not make the clip");
        return;
    }
    GlTestContext context;
    std::unique_ptr<TGraphicsOGL> graphics;
    if (!OpenGraphics(state, context, graphics))
        return;
    TGraphicsMovieSink sink(*graphics);
    TNoEvents events;
    TMovieSettings settings;
    settings.path = clip;
    settings.pacing = false;
    int64_t frames = 0;
    for (auto _ : state) {
        TMovieResult result = TMoviePlayer::Play(settings, sink, events, nullptr);
        glFinish();
        frames += result.framesShown;
    }
    ReportRates(state, frames);
}
BENCHMARK(BM_PlayClipUnpaced)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
