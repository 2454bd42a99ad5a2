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

#include "../tests/graphics/GlTestContext.h"
#include "graphics/GraphicsOGL.h"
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

void BM_PlayClipUnpaced(benchmark::State& state)
{
    const std::string& clip = Clip();
    if (clip.empty()) {
        state.SkipWithError("the ffmpeg program could not make the clip");
        return;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    GlTestContext context;
    if (!context.Open(kWidth, kHeight)) {
        state.SkipWithError(("no GL context: " + context.Error()).c_str());
        return;
    }
    TGraphicsOGL graphics(nullptr, false, false, 1, 64, 1, 64);
    TRect viewport;
    if (!graphics.Init(kWidth, kHeight, kWidth, kHeight, viewport)) {
        state.SkipWithError("the drawing object could not start");
        return;
    }
    TGraphicsMovieSink sink(graphics);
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
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    const double seconds = FfmpegSeconds(clip);
    if (seconds > 0.0)
        state.counters["ffmpeg_fps"] = double(kFrames) / seconds;
}
BENCHMARK(BM_PlayClipUnpaced)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
