// The preloader threads' speed-up: pictures of an animation decoded ahead by 1, 2 and
// 3 threads, against loading them one by one on the main thread.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "../tests/graphics/PictureFixtures.h"
#include "../tests/graphics/RecordingGraphics.h"
#include "graphics/PictureIO.h"
#include "graphics/PictureLoadQueue.h"
#include "graphics/SpriteCache.h"
#include "platform/Log.h"

namespace {

constexpr int kFrames = 24;
constexpr int kSide = 512;

// The frames of one animation, written once into a private folder.
const std::vector<std::string>& FrameFiles()
{
    // The lambda runs on the first call only; later calls return the same list. It stays empty if
    // the folder cannot be made.
    static std::vector<std::string> files = [] {
        // mkdtemp writes the real name over the six X, so this has to be a writable array.
        char folder[] = "/tmp/qz_bench_frames_XXXXXX";
        std::vector<std::string> paths;
        if (!mkdtemp(folder))
            return paths;
        for (int i = 0; i < kFrames; ++i) {
            fixtures::Image image = fixtures::Pattern(kSide, kSide);
            // Shifts blue by the frame's number, wrapping at 256, so that no two frames have the
            // same content.
            for (auto& p : image.pixels)
                p.b = uint8_t(p.b + i);
            fixtures::Bytes bytes = fixtures::MakePng(image, true);
            std::string path = std::string(folder) + "/frame" + std::to_string(i) + ".png";
            // The temporary stream closes at the end of this statement, so the file is written out
            // before its path is handed on.
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            paths.push_back(path);
        }
        // An atexit handler cannot capture, and the local array is gone by then, so the name is
        // kept in a static copy.
        static char removeAtExit[sizeof folder];
        std::memcpy(removeAtExit, folder, sizeof folder);
        std::atexit([] { std::filesystem::remove_all(removeAtExit); });
        return paths;
    }();
    return files;
}

// Set by the run with argument 1 and read by the runs after it. While it is 0, as in the run with
// argument 0 that comes first, no speed-up is reported.
double g_OneThreadSeconds = 0;

// threads 0: every frame loaded on the main thread when it is drawn.
void Preload(benchmark::State& state)
{
    const int threads = int(state.range(0));
    SetLogToStderr(false);
    // The thread count passed here is at least 1; with argument 0 the queue is simply given no
    // pictures.
    RecordingGraphics graphics(1920, 1080, true, 40000, threads > 0 ? threads : 1, 16384);
    SetGraphicsInterface(&graphics);
    InstallPictureServices(graphics);
    // These casts are unchecked: they rely on the services installed just above being of exactly
    // these classes.
    auto& queue = *static_cast<TPictureLoadQueue*>(graphics.GetLoadQueue());
    auto& cache = *static_cast<TSpriteCache*>(graphics.GetSpriteCache());
    const auto& files = FrameFiles();
    for (auto _ : state) {
        std::vector<std::unique_ptr<TPictureIO>> frames;
        std::vector<TPictureIO*> raw;
        for (const std::string& file : files) {
            TSprite sprite;
            sprite.SetPath(TFileName(file));
            frames.push_back(std::make_unique<TPictureIO>(sprite, false));
            // Plain pointers for the queue and the loops; frames keeps the ownership.
            raw.push_back(frames.back().get());
        }
        if (threads > 0)
            queue.AddPictures(raw);
        // The animation shows its frames in order.
        for (TPictureIO* frame : raw)
            if (!frame->EnsureTexture(false))
                state.SkipWithError("a frame failed");
        // Emptying the cache is not timed, but it is needed: otherwise the next iteration could
        // find its pictures there instead of decoding them. The keys are read from the frames, so
        // the frames are destroyed afterwards.
        state.PauseTiming();
        for (TPictureIO* frame : raw)
            cache.Remove(frame->GetCacheKey());
        frames.clear();
        state.ResumeTiming();
    }
    // The graphics object is local, so the global pointer to it is cleared before it goes.
    SetGraphicsInterface(nullptr);
    state.counters["frames/s"]
        = benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void PreloadWithSpeedUp(benchmark::State& state)
{
    auto start = std::chrono::steady_clock::now();
    Preload(state);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
        / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    // The library may call this several times with growing iteration counts; the last call's value
    // stays.
    if (state.range(0) == 1)
        g_OneThreadSeconds = seconds;
    // With 0.30 s for one thread and 0.12 s here, the counter shows 2.5.
    if (g_OneThreadSeconds > 0)
        state.counters["speed-up vs 1 thread"] = g_OneThreadSeconds / seconds;
}

} // namespace

// Argument: preloader threads (0: no preloading, the main thread loads every frame).
BENCHMARK(PreloadWithSpeedUp)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
